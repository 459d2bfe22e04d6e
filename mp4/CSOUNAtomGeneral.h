// The sound sample entries "soun", "mp4a" and, under "stsd", "alac": the
// sound fields, then child boxes such as "esds", the ALAC cookie "alac",
// "wave" or "chan". Their descriptor child answers the stream questions
// it knows.
#pragma once

#include "mp4/CSOUNAtom.h"

class CESDescriptorAtom;

class CSOUNAtomGeneral : public CSOUNAtom
{
public:
    // The 2 fraction bytes of the rate are read unchecked (written as zero).
    CSOUNAtomGeneral(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new entry under its stsd: size 8, data-reference index 1, no
    // children (the new ALAC file builds its entry this way).
    CSOUNAtomGeneral(uint32_t code, CContainerAtom* stsd, uint16_t channels, uint16_t sampleSize, uint32_t sampleRate);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "SOUN channels %u, sample size %u sample rate %u", then the children.
    void Print(int detail, int indent, FILE* out) override;

    // The descriptor's channels, bits and rate when it gives them (the ALAC
    // cookie), else the entry's own. For an "esds" whose AudioSpecificConfig
    // says more than the fixed fields can hold, its channels, and its rate
    // where the field holds 0 or cannot hold the rate.
    uint32_t GetChannels() override;
    uint32_t GetBitsPerSample() override;
    uint32_t GetSampleRate() override;
    // The descriptor's object type when it parses, else 0.
    uint32_t GetCodecType() override;
    uint32_t GetAverageBitrate() override;
    uint32_t GetMaxBitrate() override;
    bool GetDecoderConfig(KvBuffer& config) override;

    // The first "esds" child, else the first "alac" child; null for none.
    CESDescriptorAtom* FindDescriptor() const;

private:
    CSOUNAtomGeneral(const CSOUNAtomGeneral& source, CContainerAtom* parent);
};
