/*
 * Fills the wave format record from a bit depth, flags, rate and channel count, and converts
 * between format tags and subformat identifiers. Set does the main work: it decides between float
 * and integer, derives the sizes and rates, then picks the subformat and from that the tag. It
 * builds its identifiers through GetSubFormatForTag and hands the speaker table to
 * SetChannelLayout. The sample flags carry over between calls, so they must be initialised before
 * the first Set, as the constructor does.
 */
#include "audioinfo/CWaveFormat.h"

#include <cstring>

namespace {

CWaveFormatGUID MakeGUID(uint32_t data1, uint8_t last)
{
    CWaveFormatGUID g;
    g.data1 = data1;
    g.data2 = 0x0000;
    g.data3 = 0x0010;
    const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, last};
    std::memcpy(g.data4, tail, 8);
    return g;
}

} // namespace

bool CWaveFormatGUID::IsZero() const
{
    // Comparing raw bytes works because the packed struct has no padding.
    static const uint8_t zero[16] = {0};
    return std::memcmp(this, zero, 16) == 0;
}

bool CWaveFormatGUID::operator==(const CWaveFormatGUID& other) const
{
    return std::memcmp(this, &other, 16) == 0;
}

CWaveFormatGUID GetSubFormatForTag(int tag)
{
    switch (tag)
    {
    case KvWaveFormatPCM:
    case KvWaveFormatMuLaw:
    case KvWaveFormatMPEG:
    case KvWaveFormatDolbyAC3:
        return MakeGUID(static_cast<uint32_t>(tag), 0x71);
    case KvWaveFormatFloat:
        // The float identifier ends in 0x47.
        return MakeGUID(3, 0x47);
    default:
    {
        CWaveFormatGUID zero;
        std::memset(&zero, 0, sizeof(zero));
        return zero;
    }
    }
}

CWaveFormat::CWaveFormat()
{
    // Set changes just three bits of sampleFlags and leaves the rest, so the record has to be
    // zeroed first.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    Set(16, 44100, 2, false, nullptr, true);
}

int64_t CWaveFormat::GetBitsPerFrame() const
{
    if (blockAlign != 0)
        return int64_t(blockAlign) * 8;
    // A 1-bit stereo stream gives 2 × 1 = 2 bits per frame.
    return int64_t(channels) * bitsPerSample;
}

void CWaveFormat::SetChannelLayout(int count)
{
    std::memset(layout, 0, sizeof(layout));
    static const int32_t rows[9][8] = {
        {0},
        {1},
        {2, 3},
        {2, 3, 5},
        {2, 3, 6, 7},
        {2, 3, 4, 6, 7},
        {2, 3, 4, 5, 6, 7},
        {2, 3, 4, 5, 6, 7, 10},
        {2, 3, 4, 5, 8, 9, 6, 7},
    };
    if (count <= 0)
        return;
    // Channels past the 32nd get no entry: a count of 40 fills 32.
    const int filled = count > KvWaveMaxLayoutChannels ? KvWaveMaxLayoutChannels : count;
    for (int i = 0; i < filled; ++i)
    {
        int32_t code;
        if (count <= 8)
            code = rows[count][i];
        else
            code = i < 8 ? rows[8][i] : (i + 1) + 4;
        layout[i].speaker = code;
        layout[i].enabled = 1;
        layout[i].gain = (count >= 6 && i == 3) ? 10.0f : 0.0f;
    }
}

void CWaveFormat::Set(uint32_t bitsAndFlags, uint32_t rate, int channelCount, bool extensible,
                      const CWaveFormatGUID* givenSubFormat, bool fillLayout)
{
    const uint32_t bits = bitsAndFlags & 0xFFFF;
    const CWaveFormatGUID pcm = GetSubFormatForTag(KvWaveFormatPCM);
    const CWaveFormatGUID flt = GetSubFormatForTag(KvWaveFormatFloat);
    const bool givenIsPCM = givenSubFormat && *givenSubFormat == pcm;

    // Float needs 32 or 64 bits, no integer flag and no PCM subformat from the caller.
    const bool isFloat = !(bitsAndFlags & KvWaveSetInteger) && !givenIsPCM && (bits == 32 || bits == 64);
    sampleFlags &= ~uint32_t(KvWaveSampleInteger | KvWaveSampleBigEndian | KvWaveSampleExtra);
    if (!isFloat)
        sampleFlags |= KvWaveSampleInteger;
    if (bitsAndFlags & KvWaveSetBigEndian)
        sampleFlags |= KvWaveSampleBigEndian;
    if (bitsAndFlags & KvWaveSetExtraFlag)
        sampleFlags |= KvWaveSampleExtra;

    // The first flag whose depth test passes wins. The tests keep the reduction below the bit
    // count, so the subtraction further down cannot wrap; 24 bits with KvWaveSetValidLess4 leaves
    // 20 valid bits.
    uint32_t reduction = 0;
    if ((bitsAndFlags & KvWaveSetValidLess4) && bits > 7)
        reduction = 4;
    else if ((bitsAndFlags & KvWaveSetValidLess8) && bits > 8)
        reduction = 8;
    else if ((bitsAndFlags & KvWaveSetValidLess12) && bits > 15)
        reduction = 12;
    else if ((bitsAndFlags & KvWaveSetValidLess14) && bits > 15)
        reduction = 14;
    else if ((bitsAndFlags & KvWaveSetValidLess16) && bits > 16)
        reduction = 16;

    bitsPerSample = static_cast<uint16_t>(bits);
    extensionSize = extensible ? 22 : 0;
    channels = static_cast<uint16_t>(channelCount < 0 ? 0 : channelCount);

    uint32_t bitsPerFrame;
    if (bits == 1)
    {
        // One-bit samples do not fill whole bytes per channel, so a zero block align makes
        // GetBitsPerFrame count channels × bits.
        blockAlign = 0;
        bitsPerFrame = channels;
    }
    else
    {
        // Rounds up to whole bytes: 20 bits are stored in 24, so stereo has a block align of 6,
        // while validBitsPerSample stays 20.
        const uint32_t container = (bits + 7) / 8 * 8;
        bitsPerSample = static_cast<uint16_t>(container);
        blockAlign = static_cast<uint16_t>(uint32_t(channels) * container / 8);
        bitsPerFrame = blockAlign != 0 ? uint32_t(blockAlign) * 8 : uint32_t(channels) * container;
    }

    sampleRate = rate;
    validBitsPerSample = static_cast<uint16_t>(bits - reduction);
    avgBytesPerSec = static_cast<uint32_t>(uint32_t(rate) * bitsPerFrame / 8u);

    // Without fillLayout the previous mask and speaker table stay.
    if (fillLayout)
    {
        channelMask = 0;
        SetChannelLayout(channelCount);
    }

    // A given PCM or float identifier is not copied but chosen again from isFloat, so it agrees
    // with the integer flag.
    if (givenSubFormat && !givenSubFormat->IsZero() && *givenSubFormat != flt && *givenSubFormat != pcm)
        subFormat = *givenSubFormat;
    else
        subFormat = isFloat ? flt : pcm;

    if (extensible)
    {
        formatTag = KvWaveFormatExtensible;
        return;
    }
    if (subFormat == flt)
        formatTag = KvWaveFormatFloat;
    else if (subFormat == GetSubFormatForTag(KvWaveFormatDolbyAC3))
        formatTag = KvWaveFormatDolbyAC3;
    else if (subFormat == GetSubFormatForTag(KvWaveFormatMuLaw))
        formatTag = KvWaveFormatMuLaw;
    else if (subFormat == GetSubFormatForTag(KvWaveFormatMPEG))
        formatTag = KvWaveFormatMPEG;
    else
        formatTag = KvWaveFormatPCM;
}
