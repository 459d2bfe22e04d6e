/*
 * Checks how CWaveFormat::Set derives a wave descriptor from a sample size with option bits, a
 * rate, a channel count and an optional subformat. The derived parts are the format tag, container
 * and valid bits, byte rates, flags and speaker table. Several tests call Set repeatedly on one
 * object, so values left over from the previous call would show.
 */
#include "audioinfo/CWaveFormat.h"

#include <gtest/gtest.h>

namespace {

// Returns speaker numbers in channel order and expects each record read to be enabled. The count
// must stay within the 32 records of the table.
std::vector<int> Speakers(const CWaveFormat& f, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(f.layout[i].enabled, 1) << i;
        out.push_back(f.layout[i].speaker);
    }
    return out;
}

TEST(WaveFormat, CdAudioDescriptor)
{
    CWaveFormat f;
    f.Set(16, 44100, 2, false, nullptr, true);
    EXPECT_EQ(f.formatTag, 1);
    // Two channels of 2 bytes give 4 per frame, and 44100 * 4 = 176400 bytes per second.
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 176400u);
    EXPECT_EQ(f.validBitsPerSample, 16);
    EXPECT_EQ(f.extensionSize, 0);
    EXPECT_TRUE(f.sampleFlags & KvWaveSampleInteger);
    EXPECT_EQ(Speakers(f, 2), (std::vector<int>{2, 3}));
    // The record after the last channel must be off.
    EXPECT_EQ(f.layout[2].enabled, 0);
    EXPECT_EQ(f.subFormat, GetSubFormatForTag(1));
}

TEST(WaveFormat, ThirtyTwoBitsFloatUnlessIntegerIsSaid)
{
    const CWaveFormatGUID pcm = GetSubFormatForTag(1);
    CWaveFormat f;
    // Without a subformat, 32 bits mean float; the PCM subformat or KvWaveSetInteger turns that
    // into integer.
    f.Set(32, 48000, 2, false, nullptr, true);
    EXPECT_EQ(f.formatTag, 3);
    EXPECT_TRUE(f.IsFloat());
    EXPECT_EQ(f.subFormat.data4[7], 0x47);
    f.Set(32, 48000, 2, false, &pcm, true);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_FALSE(f.IsFloat());
    f.Set(32 | KvWaveSetInteger, 48000, 2, false, nullptr, true);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_FALSE(f.IsFloat());
    f.Set(64, 352800, 2, false, nullptr, true);
    EXPECT_EQ(f.formatTag, 3);
    EXPECT_EQ(f.blockAlign, 16);
    EXPECT_EQ(f.avgBytesPerSec, 5644800u);
}

TEST(WaveFormat, ContainersAndValidBits)
{
    // The container is the size rounded up to whole bytes, so 20 bits occupy 24 and stay 20 valid.
    // A ValidLess option lowers the valid bits only: 24 less 4 leaves 20.
    struct Case
    {
        uint32_t bits;
        int channels;
        int container;
        int valid;
        int align;
    } cases[] = {
        {24, 2, 24, 24, 6},
        {20, 2, 24, 20, 6},
        {24 | KvWaveSetValidLess4, 1, 24, 20, 3},
        {12, 1, 16, 12, 2},
        {32 | KvWaveSetValidLess8 | KvWaveSetInteger, 2, 32, 24, 8},
        {8 | KvWaveSetValidLess12, 1, 8, 8, 1}, // 12 only above 15 bits
    };
    for (const Case& c : cases)
    {
        CWaveFormat f;
        f.Set(c.bits, 44100, c.channels, false, nullptr, true);
        EXPECT_EQ(f.bitsPerSample, c.container) << c.bits;
        EXPECT_EQ(f.validBitsPerSample, c.valid) << c.bits;
        EXPECT_EQ(f.blockAlign, c.align) << c.bits;
    }
}

TEST(WaveFormat, OneBitStreams)
{
    CWaveFormat f;
    f.Set(1, 2822400, 2, false, nullptr, true);
    // A frame has 2 bits, less than a byte, so the alignment is 0 and the byte rate comes from
    // bits: 2822400 * 2 / 8 = 705600.
    EXPECT_EQ(f.blockAlign, 0);
    EXPECT_EQ(f.avgBytesPerSec, 705600u);
    EXPECT_EQ(f.validBitsPerSample, 1);
    EXPECT_EQ(f.GetBitsPerFrame(), 2);
    EXPECT_EQ(f.formatTag, 1);
}

TEST(WaveFormat, ExtensibleAndOtherSubformats)
{
    CWaveFormat f;
    const CWaveFormatGUID ac3 = GetSubFormatForTag(0x92);
    f.Set(16, 48000, 6, true, &ac3, true);
    // The extensible form puts 0xFFFE in the tag and leaves the real format to subFormat;
    // otherwise the tag itself names it.
    EXPECT_EQ(f.formatTag, 0xFFFE);
    EXPECT_EQ(f.extensionSize, 22);
    EXPECT_EQ(f.subFormat, ac3);
    f.Set(16, 48000, 2, false, &ac3, true);
    EXPECT_EQ(f.formatTag, 0x92);
    const CWaveFormatGUID mulaw = GetSubFormatForTag(7);
    f.Set(8, 8000, 1, false, &mulaw, true);
    EXPECT_EQ(f.formatTag, 7);
    EXPECT_TRUE(GetSubFormatForTag(0xFFFE).IsZero());
    EXPECT_TRUE(GetSubFormatForTag(2).IsZero());
}

TEST(WaveFormat, ChannelLayouts)
{
    CWaveFormat f;
    f.Set(16, 48000, 6, false, nullptr, true);
    EXPECT_EQ(Speakers(f, 6), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_FLOAT_EQ(f.layout[3].gain, 10.0f);
    EXPECT_FLOAT_EQ(f.layout[0].gain, 0.0f);
    f.Set(16, 48000, 3, false, nullptr, true);
    EXPECT_EQ(Speakers(f, 3), (std::vector<int>{2, 3, 5}));
    // Speaker 5 has gain 10 among six channels but 0 among three, so the gain depends on the
    // layout, not on the speaker alone.
    EXPECT_FLOAT_EQ(f.layout[2].gain, 0.0f);
    f.Set(16, 48000, 8, false, nullptr, true);
    EXPECT_EQ(Speakers(f, 8), (std::vector<int>{2, 3, 4, 5, 8, 9, 6, 7}));
    f.Set(16, 48000, 10, false, nullptr, true);
    EXPECT_EQ(Speakers(f, 10), (std::vector<int>{2, 3, 4, 5, 8, 9, 6, 7, 13, 14}));
    // More than 32 channels: the first 32 records only, nothing beyond the table.
    f.Set(16, 48000, 40, false, nullptr, true);
    EXPECT_EQ(f.layout[31].speaker, 36);
    EXPECT_EQ(f.channels, 40);
    f.SetChannelLayout(0);
    // Zero channels must also switch off records set by the previous call.
    EXPECT_EQ(f.layout[0].enabled, 0);
}

TEST(WaveFormat, DefaultAndFlags)
{
    CWaveFormat f;
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.sampleRate, 44100u);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.formatTag, 1);
    f.Set(24 | KvWaveSetBigEndian | KvWaveSetExtraFlag, 96000, 2, false, nullptr, true);
    EXPECT_TRUE(f.IsBigEndian());
    EXPECT_TRUE(f.sampleFlags & KvWaveSampleExtra);
    f.Set(24, 96000, 2, false, nullptr, true);
    // Set rebuilds the flags on each call, so options from the call before do not linger.
    EXPECT_FALSE(f.IsBigEndian());
    EXPECT_FALSE(f.sampleFlags & KvWaveSampleExtra);
    EXPECT_EQ(f.avgBytesPerSec, 576000u);
}

} // namespace
