// The base of the boxes that carry a decoder configuration in descriptor
// bytes ("esds" and the ALAC cookie "alac"): the bytes after the full-box
// header, kept exactly as read and written back unchanged, parsed only when
// a question needs them.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

class CESDescriptorAtom : public CFullAtom
{
public:
    // 4 for version and flags, then the descriptor bytes.
    uint64_t CalculateSize() override;
    // The header, version and flags, then the descriptor bytes unchanged.
    void Write(CGeneralReader& stream) override;
    // "ESDS " and every descriptor byte as "%x ", then the full-box dump.
    void Print(int detail, int indent, FILE* out) override;
    // The other file's box is accepted as it is; this one stays.
    void AppendRoot(CAtom* other) override;

    // Parses once and remembers success; false (and still unparsed) when
    // there are no descriptor bytes or they do not parse. Never throws.
    virtual bool Parse() = 0;
    virtual uint32_t GetObjectType() = 0;
    virtual uint32_t GetBitsPerSample();
    virtual uint32_t GetSampleRate();
    virtual uint32_t GetChannels();
    virtual uint32_t GetAverageBitrate();
    virtual uint32_t GetMaxBitrate();
    // Empties config and copies the decoder configuration into it; false
    // when there is none. Does not parse by itself.
    virtual bool GetDecoderConfig(KvBuffer& config);

    const KvBuffer& GetDescriptorBytes() const { return m_descriptor; }
    bool IsParsed() const { return m_parsed; }

protected:
    // A box built in memory: version as given, flags 0, size 12, no bytes.
    CESDescriptorAtom(uint32_t code, CContainerAtom* parent, uint8_t version);
    // The full-box header, then every remaining byte of the box.
    CESDescriptorAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // Copies the descriptor bytes and the parsed flag.
    CESDescriptorAtom(const CESDescriptorAtom& source, CContainerAtom* parent);

    KvBuffer m_descriptor;
    bool m_parsed;
};
