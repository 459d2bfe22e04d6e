// The DSD reader's open half over exact-size memory readers: DSF and DSDIFF
// files of tools/dsd-gen's writers and hand-shaped ones around their sound
// data, the source and output formats they give, the refusals, every
// truncation of a valid header, sizes, durations and byte ranges.
#include "DSDFileTestSupport.h"

#include "plugins/dsd/CConvertToPCMContext.h"
#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/KvCpuInfo.h"

#include <algorithm>

namespace {

using namespace dsdfile;

// Gives these tests the settings fixture, since opening a file depends on stored settings such as
// the number of DST threads.
class DSDFileTest : public DSDSettingsHomeTest
{
};

// Writes a GUID in its usual text form, so a mismatch prints readable values. The text has 36
// characters and fits the buffer with its terminator.
std::string Guid(const CWaveFormatGUID& g)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(g.data1),
                  unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

// A plain DSDIFF with these properties around bytes of sound data.
std::string HandDff(const std::string& props, const std::string& sound)
{
    // The properties are passed in as ready-made chunks, so a test can leave one out, reorder them
    // or give them odd values.
    return DffForm(DffChunk("FVER", BE32(0x01050000)) + DffProp(props) + DffChunk("DSD ", sound));
}

// Opens one DSF and one DSDIFF file and checks what each says about its source, the differences in
// bit order and block size, and the PCM format offered by default.
TEST_F(DSDFileTest, ContainersGiveTheirSourceAndOutputFormats)
{
    // 16384 bytes per channel are exactly four DSF blocks of 4096, so the data length below
    // contains no padding.
    const CDsdAudio stereo128 = Audio(2, kDsd128Rate, 16384);
    OpenedFile dsf(Dsf(stereo128), "x.dsf");
    ASSERT_TRUE(dsf.opened);
    const CWaveFormat& source = dsf.file.GetSourceFormat();
    EXPECT_EQ(2, source.channels);
    EXPECT_EQ(5644800u, source.sampleRate);
    // One bit per sample: 5644800 * 2 channels / 8 = 1411200 bytes a second.
    EXPECT_EQ(1411200u, source.avgBytesPerSec);
    EXPECT_EQ(1, source.bitsPerSample);
    EXPECT_EQ(0, source.blockAlign);
    EXPECT_EQ(0u, source.channelMask);
    EXPECT_TRUE(dsf.file.IsLSBFirst());
    EXPECT_EQ(4096, dsf.file.GetBlockSize());
    EXPECT_EQ(int64_t(CDsfWriter::DataOffset()), dsf.file.GetDataStart());
    EXPECT_EQ(int64_t(2 * 16384), dsf.file.GetDataLength());
    const CWaveFormat& pcm = dsf.file.GetOutputFormat();
    EXPECT_EQ(KvWaveFormatFloat, pcm.formatTag);
    // PCM comes out at an eighth of the DSD rate: 5644800 / 8 = 705600. With 64-bit samples, a
    // stereo frame is 2 * 8 = 16 bytes.
    EXPECT_EQ(705600u, pcm.sampleRate);
    EXPECT_EQ(64, pcm.bitsPerSample);
    EXPECT_EQ(16, pcm.blockAlign);
    // Asserted first, as the next line dereferences it.
    ASSERT_NE(nullptr, dsf.file.GetContext());
    EXPECT_TRUE(dsf.file.GetContext()->Matches(2, 705600, 0));
    // The reader waits at the first sound byte.
    EXPECT_EQ(dsf.file.GetDataStart(), dsf.reader.Tell());
    EXPECT_TRUE(dsf.file.HasDSFHeader());

    const CDsdAudio five = Audio(5, kDsd64Rate, 4704);
    OpenedFile dff(Dff(five), "x.dff");
    ASSERT_TRUE(dff.opened);
    EXPECT_EQ(5, dff.file.GetSourceFormat().channels);
    EXPECT_EQ(0x607u, dff.file.GetSourceFormat().channelMask);
    EXPECT_FALSE(dff.file.IsLSBFirst());
    // DSDIFF interleaves the channels byte by byte, hence a block of 1 where DSF has 4096.
    EXPECT_EQ(1, dff.file.GetBlockSize());
    EXPECT_EQ(int64_t(5 * 4704), dff.file.GetDataLength());
    EXPECT_EQ(int64_t(CDffWriter(five).DataOffset()), dff.file.GetDataStart());
    EXPECT_FALSE(dff.file.HasDSFHeader());
    // The extension names the container in any case.
    OpenedFile upper(Dsf(stereo128), "X.DSF");
    EXPECT_TRUE(upper.opened);
}

// Runs each output mode against both containers and compares the whole output record. The fields
// are also checked against each other, as the byte rate must equal the sample rate times the block
// alignment.
TEST_F(DSDFileTest, OutputModesChooseTheOutputRecord)
{
    struct Case
    {
        const char* what;
        bool dsf;
        int channels;
        uint32_t rate;
        // The mode used for opening: 0 gives PCM, 1 the DSD bytes themselves, 2 DSD over PCM, and
        // adding 4 to 2 selects the second form with its own GUID.
        int mode;
        // 3 is the float format and 0xFFFE the extensible one, which names the real format by its
        // GUID.
        uint16_t tag;
        int outChannels;
        // The DSD rate divided by 8 for PCM and for DSD bytes, and by 16 for DSD over PCM: 2822400
        // gives 352800 or 176400.
        uint32_t outRate;
        int bits;
        int align;
        const char* guid; // empty: no DSD sub-format
        bool integer;
        // Speaker numbers of the enabled layout entries, in their order.
        std::vector<int32_t> speakers;
    } cases[] = {
        {"PCM", true, 2, kDsd64Rate, 0, 3, 2, 352800, 64, 16, "", false, {2, 3}},
        {"DSF bytes", true, 2, kDsd64Rate, 1, 0xFFFE, 2, 352800, 8, 2, "34CF0AEF-4A1B-4927-979D-DE4D4171A6B1", true,
         {2, 3}},
        {"DSDIFF bytes", false, 2, kDsd64Rate, 1, 0xFFFE, 2, 352800, 8, 2, "B3B3761C-48C9-46AE-B863-676DF6061DB5",
         true, {2, 3}},
        {"five channels become six", false, 5, kDsd64Rate, 1, 0xFFFE, 6, 352800, 8, 6,
         "B3B3761C-48C9-46AE-B863-676DF6061DB5", true, {2, 3, 4, 5, 6, 7}},
        {"DSD over PCM", true, 2, kDsd64Rate, 2, 0xFFFE, 2, 176400, 64, 16, "759FB349-E701-4AFB-9276-A2DDD87535D5",
         false, {2, 3}},
        {"DSD over PCM, second form", false, 6, kDsd128Rate, 4 | 2, 0xFFFE, 6, 352800, 64, 48,
         "274485C3-69F6-4912-8493-8953E70E1E74", false, {2, 3, 4, 5, 6, 7}},
        {"DSD over PCM at 11.2896 MHz falls back to PCM", false, 2, 11289600, 2, 3, 2, 1411200, 64, 16, "", false,
         {2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CDsdAudio audio = Audio(c.channels, c.rate, 4096);
        OpenedFile f(c.dsf ? Dsf(audio) : Dff(audio), c.dsf ? "m.dsf" : "m.dff", c.mode);
        ASSERT_TRUE(f.opened);
        const CWaveFormat& out = f.file.GetOutputFormat();
        EXPECT_EQ(c.tag, out.formatTag);
        EXPECT_EQ(c.outChannels, out.channels);
        EXPECT_EQ(c.outRate, out.sampleRate);
        EXPECT_EQ(c.bits, out.bitsPerSample);
        EXPECT_EQ(c.bits, out.validBitsPerSample);
        EXPECT_EQ(c.align, out.blockAlign);
        EXPECT_EQ(c.outRate * uint32_t(c.align), out.avgBytesPerSec);
        EXPECT_EQ(0u, out.channelMask);
        EXPECT_EQ(c.integer, !out.IsFloat());
        // An extensible record carries 22 further bytes, which include the GUID; a plain float
        // record carries none.
        EXPECT_EQ(c.guid[0] ? 22 : 0, out.extensionSize);
        if (c.guid[0])
        {
            EXPECT_EQ(c.guid, Guid(out.subFormat));
        }
        std::vector<int32_t> speakers;
        // Disabled entries are skipped, so only channels that really sound are compared.
        for (const CWaveFormatChannel& e : out.layout)
        {
            if (e.enabled)
                speakers.push_back(e.speaker);
        }
        EXPECT_EQ(c.speakers, speakers);
        // Only PCM takes a conversion context.
        EXPECT_EQ(c.tag == 3, f.file.GetContext() != nullptr);
    }
}

// Feeds hand-built files at the edges of what the reader accepts: block sizes, the wrong
// extension, absent or unusual property chunks and their order.
TEST_F(DSDFileTest, HandShapedFilesAndTheirEdges)
{
    const std::string sound = Interleaved(Audio(2, kDsd64Rate, 2048));
    {
        // Block size 0 reads as 1.
        DsfShape shape;
        shape.blockSize = 0;
        OpenedFile f(HandDsf(shape, sound), "b.dsf");
        ASSERT_TRUE(f.opened);
        EXPECT_EQ(1, f.file.GetBlockSize());
    }
    // 65536 is the largest block accepted; one more is already refused, as is the largest signed
    // 32-bit value.
    for (const uint32_t block : {65536u, 65537u, 0x7FFFFFFFu})
    {
        // A block far beyond the format's 4096 would be reserved by every
        // small read (2 GiB frames here): refused at the open.
        SCOPED_TRACE(block);
        DsfShape shape;
        shape.blockSize = block;
        OpenedFile f(HandDsf(shape, sound), "big.dsf", 1);
        EXPECT_EQ(block <= 65536u, f.opened);
    }
    {
        // A DSF file named as a DSDIFF one: only "dsf" tries DSF.
        OpenedFile f(HandDsf(DsfShape(), sound), "named.dff");
        EXPECT_FALSE(f.opened);
    }
    struct Case
    {
        const char* what;
        std::string file;
        bool opens;
        // Compared only for rows that open; the rows that are refused hold 0 here without it
        // meaning anything.
        uint32_t mask;
    } cases[] = {
        {"plain stereo", HandDff(Fs(2822400) + Chnl(2) + Cmpr("DSD "), sound), true, 0x3},
        {"no CMPR", HandDff(Fs(2822400) + Chnl(2), sound), false, 0},
        {"CMPR of another type", HandDff(Fs(2822400) + Chnl(2) + Cmpr("DSX "), sound), false, 0},
        {"six channels", HandDff(Fs(2822400) + Chnl(6) + Cmpr("DSD "), sound + sound + sound), true, 0x60F},
        {"three channels", HandDff(Fs(2822400) + Chnl(3) + Cmpr("DSD "), sound + sound.substr(0, 3000)), true,
         0x3FFFF},
        {"eighteen channels", HandDff(Fs(2822400) + Chnl(18) + Cmpr("DSD "), sound), true, 0x3FFFF},
        // A rate that differs after the channels clears their mask.
        {"CHNL before FS", HandDff(Chnl(6) + Fs(5644800) + Cmpr("DSD "), sound), true, 0},
        {"FS before CHNL", HandDff(Fs(5644800) + Chnl(6) + Cmpr("DSD "), sound), true, 0x60F},
        {"a sound chunk of length 0", HandDff(Fs(2822400) + Chnl(2) + Cmpr("DSD "), ""), false, 0},
        {"DST declared, FRTE of size 8",
         DffForm(DffProp(Fs(2822400) + Chnl(2) + Cmpr("DST ")) +
                 DffChunk("DST ", "FRTE" + BE64(8) + BE32(1) + BE16(75) + BE16(0) + DffChunk("DSTF", "x"))),
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedFile f(c.file, "h.dff");
        EXPECT_EQ(c.opens, f.opened);
        // Also asks f.opened, so a file that wrongly failed is reported once and its format is not
        // read.
        if (c.opens && f.opened)
        {
            EXPECT_EQ(c.mask, f.file.GetSourceFormat().channelMask);
        }
    }
}

// Goes through channel counts, rates and extensions the reader must turn down, and checks that the
// refused object then behaves as a closed one: it reads nothing, does not seek and holds no
// context.
TEST_F(DSDFileTest, SourcesThatCannotBeDescribedOrConvertedAreRefused)
{
    const std::string sound = Interleaved(Audio(2, kDsd64Rate, 2048));
    // Leaves the other fields of the shape at their defaults, so a refusal can be traced to the
    // three values given.
    auto dsf = [&](uint32_t channels, uint32_t rate, uint32_t bits) {
        DsfShape shape;
        shape.channels = channels;
        shape.rate = rate;
        shape.bits = bits;
        return HandDsf(shape, sound);
    };
    // Holds one frame of twenty meaningless bytes. Opening accepts such a file when its shape is
    // right, as the last lines of this test show, so the refusals come from channels and rate and
    // not from the frame.
    auto dst = [&](unsigned channels, uint32_t rate) {
        return DffForm(DffProp(Fs(rate) + Chnl(channels) + Cmpr("DST ")) +
                       DffChunk("DST ", "FRTE" + BE64(6) + BE32(1) + BE16(75) + DffChunk("DSTF", std::string(20, 'x'))));
    };
    struct Case
    {
        const char* what;
        std::string file;
        const char* name;
    } cases[] = {
        {"DSF with 0 channels", dsf(0, 2822400, 1), "r.dsf"},
        {"DSF with 33 channels", dsf(33, 2822400, 1), "r.dsf"},
        {"DSF at rate 0", dsf(2, 0, 1), "r.dsf"},
        {"DSF with 0 bits", dsf(2, 2822400, 0), "r.dsf"},
        {"DSF whose PCM rate is below 1000 Hz", dsf(2, 7999, 1), "r.dsf"},
        {"DSDIFF with 0 channels", HandDff(Fs(2822400) + Chnl(0) + Cmpr("DSD "), sound), "r.dff"},
        {"DSDIFF with 33 channels", HandDff(Fs(2822400) + Chnl(33) + Cmpr("DSD "), sound), "r.dff"},
        {"DSDIFF at rate 0", HandDff(Fs(0) + Chnl(2) + Cmpr("DSD "), sound), "r.dff"},
        {"DST with 7 channels", dst(7, 2822400), "r.dff"},
        {"DST at 44.1 kHz times 3", dst(2, 132300), "r.dff"},
        {"DST at 44.1 kHz times 512", dst(2, 22579200), "r.dff"},
        {"DST at a rate that is no multiple of 44.1 kHz", dst(2, 2822401), "r.dff"},
        {"a DSF file named as a disc image", dsf(2, 2822400, 1), "r.iso"},
        {"another extension", dsf(2, 2822400, 1), "r.wav"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedFile f(c.file, c.name);
        EXPECT_FALSE(f.opened);
        EXPECT_FALSE(f.file.IsOpen());
        std::vector<char> out(4096);
        // Zero bytes read, so a caller that ignores the failed open just sees the end of the data.
        EXPECT_EQ(0, f.file.ReadBytes(out.data(), int64_t(out.size())));
        EXPECT_FALSE(f.file.Seek(10));
        // No conversion context is held for a file that did not open.
        EXPECT_EQ(nullptr, f.file.GetContext());
    }
    // The refused rate above is a working one with the DSD rate (the factor
    // 64 of the same files).
    OpenedFile works(dst(6, 2822400), "w.dff");
    EXPECT_TRUE(works.opened);
}

// The size of the property chunk comes from the file and cannot be taken at its word. One file
// claims far more than it holds, one really holds more than the reader's cap, and one stays within
// it.
TEST_F(DSDFileTest, AHugePropertyChunkFailsWithoutBeingRead)
{
    // "PROP" claims 4 GiB in a file of a few bytes.
    const std::string file = "FRM8" + BE64(100) + "DSD " + "PROP" + BE64(uint64_t(1) << 32) + "SND " +
                             Fs(2822400) + Cmpr("DSD ") + DffChunk("DSD ", std::string(64, 'x'));
    OpenedFile f(file, "p.dff");
    EXPECT_FALSE(f.opened);
    // Chunk headers are small, so reads of at most 16 bytes show that the claimed 4 GiB were never
    // asked for.
    for (int read : f.reader.Reads())
        EXPECT_LE(read, 16) << "no body read";
    // Above the cap, though the file holds it.
    const std::string big = HandDff(Fs(2822400) + Chnl(2) + Cmpr("DSD ") + DffChunk("COMT", std::string(1 << 20, ' ')),
                                    std::string(64, 'x'));
    OpenedFile capped(big, "p.dff");
    EXPECT_FALSE(capped.opened);
    // Just below it.
    const std::string fits = HandDff(Fs(2822400) + Chnl(2) + Cmpr("DSD ") + DffChunk("COMT", std::string(1000, ' ')),
                                     std::string(64, 'x'));
    OpenedFile open(fits, "p.dff");
    EXPECT_TRUE(open.opened);
}

// Cuts a good file after each possible number of header bytes. The reader must notice the end
// wherever it falls, be it inside a chunk name, a size or a value.
TEST_F(DSDFileTest, EveryTruncationOfAValidHeaderFails)
{
    struct Case
    {
        const char* what;
        std::string file;
        const char* name;
        // Offset of the first sound byte; the loop stops one short of it, so the longest cut file
        // lacks just the last header byte.
        size_t headerEnd;
    } cases[] = {
        {"DSF", Dsf(Audio(2, kDsd64Rate, 4096)), "t.dsf", size_t(CDsfWriter::DataOffset())},
        {"DSDIFF", Dff(Audio(2, kDsd64Rate, 4096)), "t.dff", size_t(CDffWriter(Audio(2, kDsd64Rate, 4)).DataOffset())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Up to the first sound byte (a DSF file may hold no sound data).
        for (size_t length = 0; length < c.headerEnd; ++length)
        {
            OpenedFile f(c.file.substr(0, length), c.name);
            EXPECT_FALSE(f.opened) << length << " bytes";
        }
        // The uncut file has to open, otherwise the failures above would prove nothing about the
        // cuts.
        OpenedFile whole(c.file, c.name);
        EXPECT_TRUE(whole.opened);
    }
}

// Checks the arithmetic that turns sound bytes into samples, milliseconds and a byte range, for
// DSF with plenty, too little and no data, and for DST, where the count of frames takes the place
// of the byte length.
TEST_F(DSDFileTest, CountsDurationsAndByteRanges)
{
    {
        // Sound data at byte 92 holding 8,192,000 bytes.
        OpenedFile f(HandDsf(DsfShape(), std::string(8192000, '\x69')), "r.dsf");
        ASSERT_TRUE(f.opened);
        // The second number is the end just past the data: 92 + 8192000 = 8192092.
        EXPECT_EQ("92-8192092", kvtest::Narrow(f.file.GetMediaHashByteRange()));
        // Samples per channel: eight to the byte, shared by two channels, which makes 32768000.
        EXPECT_EQ(int64_t(8192000) * 8 / 2, f.file.GetTotalSamples());
        // In milliseconds. Stereo DSD64 uses 2822400 * 2 / 8 = 705600 bytes a second, so this is
        // about 11610 ms.
        EXPECT_DOUBLE_EQ(8192000.0 * 1000.0 / 705600.0, f.file.GetDuration());
    }
    {
        // A data chunk that claims more than the file holds ends with it.
        std::string file = HandDsf(DsfShape(), std::string(8192, 'x'));
        // Shortens the file but leaves the size in the data chunk as it was, so header and file
        // disagree by 100 bytes.
        file.resize(file.size() - 100);
        OpenedFile f(file, "cut.dsf");
        ASSERT_TRUE(f.opened);
        EXPECT_EQ(int64_t(8192 - 100), f.file.GetDataLength());
    }
    {
        // No sound data: no range.
        OpenedFile f(HandDsf(DsfShape(), ""), "empty.dsf");
        ASSERT_TRUE(f.opened);
        EXPECT_EQ("", kvtest::Narrow(f.file.GetMediaHashByteRange()));
    }
    {
        // A DST file counts its decoded frames: 12 frames of 1/75 s.
        const CDsdAudio audio = Audio(2, kDsd64Rate, 12 * 4704);
        OpenedFile f(DstDff(audio), "d.dff");
        ASSERT_TRUE(f.opened);
        EXPECT_TRUE(f.file.IsDST());
        // The compressed size plays no part: 12 frames of 2822400 / 75 = 37632 samples are 451584,
        // or 160 ms.
        EXPECT_EQ(int64_t(12) * 2822400 / 75, f.file.GetTotalSamples());
        EXPECT_DOUBLE_EQ(160.0, f.file.GetDuration());
    }
}

// The declared frame count decides the duration only while it is plausible. When it is zero or
// more than the data could hold, the frames present are counted instead.
TEST_F(DSDFileTest, ADSTFrameCountTheDataCannotHoldGivesWayToTheFramesPresent)
{
    // The FRTE chunk's count as written, replaced by a declared one.
    auto declaring = [](std::string file, uint32_t frames) {
        const size_t frte = file.find("FRTE");
        EXPECT_NE(std::string::npos, frte);
        return file.replace(frte + 12, 4, BE32(frames));
    };
    const std::string one = DstDff(Audio(2, kDsd64Rate, 4704));
    const std::string three = DstDff(Audio(2, kDsd64Rate, 3 * 4704));
    struct Case
    {
        const char* what;
        std::string file;
        // Frames the reader should settle on, from which samples and duration are computed below.
        int64_t frames;
    } cases[] = {
        {"one frame declaring 0xFFFFFFFF", declaring(one, 0xFFFFFFFFu), 1},
        {"three frames declaring a million", declaring(three, 1000000), 3},
        {"three frames declaring none", declaring(three, 0), 3},
        // Within what the data could hold the count is believed.
        {"three frames declaring two", declaring(three, 2), 2},
        {"three frames as written", three, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedFile f(c.file, "d.dff");
        ASSERT_TRUE(f.opened);
        // 2822400 / 75 = 37632 samples per frame, so three frames make 112896 samples and 40 ms.
        EXPECT_EQ(c.frames * 2822400 / 75, f.file.GetTotalSamples());
        EXPECT_DOUBLE_EQ(double(c.frames) * 1000.0 / 75.0, f.file.GetDuration());
    }
    // The count made while opening leaves the sound to be read from its start.
    const CDsdAudio audio = Audio(2, kDsd64Rate, 3 * 4704);
    // Opened in mode 1, whose output is the DSD bytes themselves, so it can be compared directly
    // with the source. If counting the frames left the reader elsewhere than at the start, the
    // beginning of the audio would be missing.
    OpenedFile native(declaring(DstDff(audio), 1000000), "d.dff", 1);
    ASSERT_TRUE(native.opened);
    EXPECT_TRUE(ReadAll(native.file) == Interleaved(audio));
}

// Checks at the level of the opened file that the setting reaches the decoder, where the thread
// test constructs the decoder directly.
TEST_F(DSDFileTest, AStoredThreadCountOutsideTheWindowsChoicesStartsTheAutomaticCount)
{
    const std::string file = DstDff(Audio(2, kDsd64Rate, 3 * 4704));
    // Asked of the decoder and not written as a number, because this test runs with the real
    // processor count of the machine.
    const int automatic = CDstDecoder::AutomaticWorkerCount(GetProcessorCount());
    for (int stored : {1000, -1, 5})
    {
        // Set before the file is opened, as the decoder with its workers exists once the open has
        // succeeded.
        SetDSTDecodingThreads(stored);
        OpenedFile f(file, "t.dff");
        ASSERT_TRUE(f.opened);
        ASSERT_NE(nullptr, f.file.GetDstDecoder());
        EXPECT_EQ(automatic, f.file.GetDstDecoder()->GetWorkerCount()) << stored;
    }
    // A count within the allowed range is used as it stands, whatever the machine has.
    SetDSTDecodingThreads(2);
    OpenedFile two(file, "t.dff");
    ASSERT_TRUE(two.opened);
    EXPECT_EQ(2, two.file.GetDstDecoder()->GetWorkerCount());
}

} // namespace
