// The "data" box of a metadata item: version, the value-type indicator in
// the flags, then the payload (a 4-byte locale word and the value bytes).
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

class CTagDataAtom : public CFullAtom
{
public:
    // Value-type indicators the setters write.
    enum : uint32_t
    {
        TypeImplicit = 0,
        TypeUTF8 = 1,
        TypeJPEG = 13,
        TypePNG = 14,
        TypeInteger = 21
    };
    // The locale word that opens every payload.
    enum
    {
        LocaleBytes = 4
    };

    // Takes the rest of the body as the payload. A payload of 4 GiB or
    // more, or one larger than the data left, is refused with the stream
    // at the end of the box.
    CTagDataAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: size 12, no payload.
    CTagDataAtom(uint8_t version, uint32_t valueType, CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 12 plus the payload.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // A value merges into this one by being dropped.
    void AppendRoot(CAtom* other) override;

    uint32_t GetPayloadLength() const { return uint32_t(m_payload.GetLength()); }
    const KvByte* GetPayload() const { return m_payload.GetData(); }
    // The payload becomes the bytes; the size field follows.
    void SetPayload(const void* bytes, uint32_t count);
    // The payload becomes count bytes: a grown one is all zeros, a shorter
    // one keeps its first bytes.
    void ResizePayload(uint32_t count);
    // Copies the bytes in at offset when they fit in the payload.
    void CopyToPayload(uint32_t offset, const void* bytes, uint32_t count);

private:
    CTagDataAtom(const CTagDataAtom& source, CContainerAtom* parent);

    KvBuffer m_payload;
};
