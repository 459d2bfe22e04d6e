// The video sample entries ("vide", "rle ", "cvid", "civd", "avc1", "SVQ1",
// "SVQ3", "jpeg", "mp4v"): picture size, resolutions, frame count, depth,
// the raw leading bytes and compressor name, then child boxes.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CSampleEntryAtom.h"

class CVIDEAtom : public CSampleEntryAtom
{
public:
    enum
    {
        LeadingBytes = 16,
        NameBytes = 32
    };

    CVIDEAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Codes, then size, resolutions, frame count and depth must agree.
    void AppendRoot(CAtom* other) override;

    // The object type of an "esds" child that parses, else by code.
    uint32_t GetCodecType();

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint32_t GetHorizontalResolution() const { return m_horizontalResolution; }
    uint32_t GetVerticalResolution() const { return m_verticalResolution; }
    uint16_t GetFrameCount() const { return m_frameCount; }
    uint16_t GetDepth() const { return m_depth; }

private:
    CVIDEAtom(const CVIDEAtom& source, CContainerAtom* parent);

    KvByte m_leading[LeadingBytes];
    uint16_t m_width;
    uint16_t m_height;
    uint32_t m_horizontalResolution;
    uint32_t m_verticalResolution;
    uint16_t m_frameCount;
    KvByte m_name[NameBytes];
    uint16_t m_depth;
    uint16_t m_predefined;
    KvBuffer m_trailing;
};
