// The uncompressed and simple sound entries "raw ", "twos", "sowt", "ulaw"
// and "QDM2": the sound fields with a rate fraction that must be zero, and
// the 16-byte extension of a QuickTime version-1 description when at least
// 16 bytes follow the rate.
#pragma once

#include "mp4/CSOUNAtom.h"

class CSWOTAtom : public CSOUNAtom
{
public:
    enum
    {
        ExtensionBytes = 16
    };

    CSWOTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "SOWT channels %u, sample size %u sample rate %u", then the children.
    void Print(int detail, int indent, FILE* out) override;

    // The entry's own fields; the codec type comes from the code.
    uint32_t GetChannels() override;
    uint32_t GetBitsPerSample() override;
    uint32_t GetSampleRate() override;
    uint32_t GetCodecType() override;
    uint32_t GetAverageBitrate() override;
    uint32_t GetMaxBitrate() override;
    bool GetDecoderConfig(KvBuffer& config) override;

    bool HasExtension() const { return m_hasExtension; }
    const KvByte* GetExtension() const { return m_extension; }

private:
    CSWOTAtom(const CSWOTAtom& source, CContainerAtom* parent);

    KvByte m_extension[ExtensionBytes];
    bool m_hasExtension;
};
