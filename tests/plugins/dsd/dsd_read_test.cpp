// The DSD reader's read half: PCM against ffmpeg's decoding of the same
// files, the DSD bytes themselves, DSD over PCM, the end of a DSF file's
// padded blocks, seeks, and reads of every size giving one stream.
#include "DSDFileTestSupport.h"

#include "plugins/dsd/CConvertToPCMContextPool.h"

#include <cmath>

namespace {

using namespace dsdfile;

class DSDReadTest : public DSDSettingsHomeTest
{
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_home.File(name);
        kvtest::WriteFile(path, bytes);
        return path;
    }
};

uint8_t Reverse(uint8_t b)
{
    return dsdtest::ReverseBits(b);
}

TEST_F(DSDReadTest, PCMWithoutLowPassIsFfmpegsDecoding)
{
    SetDSDLowPassMode(3);
    struct Case
    {
        const char* what;
        const char* name;
        int channels;
        uint32_t rate;
    } cases[] = {
        {"DSF, DSD64 stereo", "a.dsf", 2, kDsd64Rate},
        {"DSF, DSD128 stereo", "b.dsf", 2, kDsd128Rate},
        {"DSDIFF, DSD64 stereo", "c.dff", 2, kDsd64Rate},
        {"DSDIFF, DSD128 five channels", "d.dff", 5, kDsd128Rate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Whole DSF blocks, so that no padding ends the file.
        const CDsdAudio audio = Audio(c.channels, c.rate, 4 * 4096);
        const std::string bytes = std::string(c.name).find(".dsf") != std::string::npos ? Dsf(audio) : Dff(audio);
        const std::string path = Write(c.name, bytes);
        OpenedFile f(bytes, c.name);
        ASSERT_TRUE(f.opened);
        const std::vector<double> ours = Doubles(ReadAll(f.file));
        const std::vector<double> theirs = FfmpegDoubles(path, m_home);
        ASSERT_EQ(size_t(4 * 4096 * c.channels), ours.size());
        ASSERT_EQ(ours.size(), theirs.size());
        // Both run the same filter; the first samples differ in the history
        // each starts from.
        double worst = 0;
        for (size_t i = size_t(16 * c.channels); i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(ours[i] - theirs[i]));
        EXPECT_LT(worst, 1e-6);
    }
}

TEST_F(DSDReadTest, TheDSDBytesThemselves)
{
    {
        // A stereo DSDIFF gives its sound data unchanged.
        const CDsdAudio audio = Audio(2, kDsd64Rate, 10000);
        OpenedFile f(Dff(audio), "n.dff", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        EXPECT_TRUE(ReadAll(f.file) == Interleaved(audio));
    }
    {
        // Five channels become six: the low-frequency one (the fourth) idles.
        const CDsdAudio audio = Audio(5, kDsd64Rate, 3000);
        OpenedFile f(Dff(audio), "n.dff", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        const std::string out = ReadAll(f.file);
        ASSERT_EQ(size_t(6 * 3000), out.size());
        const int fromSource[6] = {0, 1, 2, -1, 3, 4};
        for (size_t k = 0; k < 3000; ++k)
        {
            for (int o = 0; o < 6; ++o)
            {
                const uint8_t expected = fromSource[o] < 0 ? 0x69 : audio.channels[size_t(fromSource[o])][k];
                ASSERT_EQ(expected, uint8_t(out[k * 6 + size_t(o)])) << "frame " << k << " channel " << o;
            }
        }
    }
    {
        // A DSF file's blocks come out interleaved, as stored (first bit in
        // bit 0); the padding of the last blocks is cut off.
        const CDsdAudio audio = Audio(2, kDsd64Rate, 10000);
        OpenedFile f(Dsf(audio), "n.dsf", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        const std::string out = ReadAll(f.file);
        ASSERT_EQ(size_t(2 * 10000), out.size());
        for (size_t k = 0; k < 10000; ++k)
        {
            ASSERT_EQ(Reverse(audio.channels[0][k]), uint8_t(out[2 * k])) << k;
            ASSERT_EQ(Reverse(audio.channels[1][k]), uint8_t(out[2 * k + 1])) << k;
        }
    }
}

TEST_F(DSDReadTest, DSDOverPCMPacksTwoBytesOfAChannel)
{
    {
        const CDsdAudio audio = Audio(2, kDsd64Rate, 8192);
        OpenedFile f(Dsf(audio), "p.dsf", CDSDFile::OutputDSDOverPCM);
        ASSERT_TRUE(f.opened);
        const std::vector<double> out = Doubles(ReadAll(f.file));
        ASSERT_EQ(size_t(8192), out.size());
        for (size_t k = 0; k < 4096; ++k)
        {
            for (int c = 0; c < 2; ++c)
            {
                // The file stores the bytes with the first bit in bit 0; the
                // sample takes them with the first bit in bit 7.
                const unsigned hi = audio.channels[size_t(c)][2 * k];
                const unsigned lo = audio.channels[size_t(c)][2 * k + 1];
                ASSERT_EQ(double(hi * 256 + lo) * std::ldexp(1.0, -23), out[2 * k + size_t(c)]) << k;
            }
        }
        // R(b0) x 256 + R(b1), from the bytes as stored.
        const std::string stored = Dsf(audio);
        const size_t data = size_t(CDsfWriter::DataOffset());
        EXPECT_EQ(double(Reverse(uint8_t(stored[data])) * 256 + Reverse(uint8_t(stored[data + 1]))) *
                      std::ldexp(1.0, -23),
                  out[0]);
    }
    {
        // Six channels: H bytes give H / 12 frames.
        const CDsdAudio audio = Audio(6, kDsd64Rate, 1001);
        OpenedFile f(Dff(audio), "p.dff", CDSDFile::OutputDSDOverPCMAlternate);
        ASSERT_TRUE(f.opened);
        const std::vector<double> out = Doubles(ReadAll(f.file, 48 * 7));
        ASSERT_EQ(size_t(6006 / 12 * 6), out.size());
        for (size_t k = 0; k < 500; ++k)
        {
            for (int c = 0; c < 6; ++c)
            {
                const unsigned hi = audio.channels[size_t(c)][2 * k];
                const unsigned lo = audio.channels[size_t(c)][2 * k + 1];
                ASSERT_EQ(double(hi * 256 + lo) * std::ldexp(1.0, -23), out[6 * k + size_t(c)]) << k << " " << c;
            }
        }
    }
}

TEST_F(DSDReadTest, TheLastBlocksPaddingIsCutByTheShortestChannel)
{
    // Two groups; the last blocks end in 1,000 zero bytes (1,100 in the
    // second channel: it decides).
    std::string left(8192, '\x5A');
    std::string right = std::string(8192, '\x3C');
    std::fill(left.end() - 1000, left.end(), '\0');
    std::fill(right.end() - 1100, right.end(), '\0');
    const std::string data = left.substr(0, 4096) + right.substr(0, 4096) + left.substr(4096) + right.substr(4096);
    for (int mode : {0, int(CDSDFile::OutputNativeDSD)})
    {
        SCOPED_TRACE(mode);
        OpenedFile f(HandDsf(DsfShape(), data), "z.dsf", mode);
        ASSERT_TRUE(f.opened);
        const int64_t frameBytes = f.file.GetOutputFrameBytes();
        std::vector<char> out(size_t(4096 * frameBytes));
        EXPECT_EQ(4096 * frameBytes, f.file.ReadBytes(out.data(), 4096 * frameBytes));
        EXPECT_EQ((4096 - 1100) * frameBytes, f.file.ReadBytes(out.data(), 4096 * frameBytes));
        EXPECT_EQ(0, f.file.ReadBytes(out.data(), 4096 * frameBytes));
    }
    // 1,000 zeros in every channel's last block: block size - 1000 frames.
    std::fill(right.end() - 1100, right.end() - 1000, '\x3C');
    const std::string even = left.substr(0, 4096) + right.substr(0, 4096) + left.substr(4096) + right.substr(4096);
    OpenedFile f(HandDsf(DsfShape(), even), "z.dsf");
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(size_t(4096 + 3096) * 16, ReadAll(f.file).size());
}

TEST_F(DSDReadTest, AReadOfAWholeGroupFillsItAndSmallerOnesAreServedFromIt)
{
    const CDsdAudio audio = Audio(2, kDsd64Rate, 3 * 4096);
    OpenedFile f(Dsf(audio), "g.dsf");
    ASSERT_TRUE(f.opened);
    std::vector<char> out(65536 * 2);
    // 65,536 bytes of PCM: one 8,192-byte group, 4,096 frames.
    EXPECT_EQ(65536, f.file.ReadBytes(out.data(), 65536));
    EXPECT_EQ(8192, f.reader.Reads().back());
    // More than a group still takes one group a read.
    EXPECT_EQ(65536, f.file.ReadBytes(out.data(), 65536 * 2));
    // Less than a group: a group is read and converted, its first 100 bytes
    // handed out, the rest kept for the next reads.
    f.reader.ClearLogs();
    EXPECT_EQ(100, f.file.ReadBytes(out.data(), 100));
    EXPECT_EQ(65436, f.file.ReadBytes(out.data(), 65536));
    EXPECT_EQ(std::vector<int>({8192}), f.reader.Reads());
    EXPECT_EQ(0, f.file.ReadBytes(out.data(), 65536));
    // Frames count as the host counts them.
    OpenedFile g(Dsf(audio), "g.dsf");
    ASSERT_TRUE(g.opened);
    EXPECT_EQ(65536, g.file.Read(out.data(), 4096));
    EXPECT_EQ(16, g.file.Read(out.data(), 1));
}

TEST_F(DSDReadTest, ReadsOfAnySizeGiveTheSameStream)
{
    const CDsdAudio stereo = Audio(2, kDsd64Rate, 3 * 4096 + 1000);
    const CDsdAudio three = Audio(3, kDsd64Rate, 5000);
    struct Case
    {
        const char* what;
        std::string file;
        const char* name;
        int mode;
    } cases[] = {
        {"DSF PCM", Dsf(stereo), "s.dsf", 0},
        {"DSF bytes", Dsf(stereo), "s.dsf", CDSDFile::OutputNativeDSD},
        {"DSF DSD over PCM", Dsf(stereo), "s.dsf", CDSDFile::OutputDSDOverPCM},
        {"DSDIFF PCM, three channels", Dff(three), "t.dff", 0},
        {"DSDIFF DSD over PCM, three channels", Dff(three), "t.dff", CDSDFile::OutputDSDOverPCM},
        {"DSDIFF bytes", Dff(stereo), "s.dff", CDSDFile::OutputNativeDSD},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedFile whole(c.file, c.name, c.mode);
        ASSERT_TRUE(whole.opened);
        const std::string stream = ReadAll(whole.file, 1 << 20);
        ASSERT_FALSE(stream.empty());
        for (int64_t piece : {1, 7, 16, 1000, 4095, 65536})
        {
            OpenedFile f(c.file, c.name, c.mode);
            ASSERT_TRUE(f.opened);
            EXPECT_TRUE(ReadAll(f.file, piece) == stream) << piece << "-byte reads";
        }
    }
}

TEST_F(DSDReadTest, SeeksLandOnWholeGroupsAndFrames)
{
    {
        // 1,000 ms of stereo DSD64 is 705,600 bytes: a group boundary below.
        const CDsdAudio audio = Audio(2, kDsd64Rate, 400 * 4096);
        OpenedFile f(Dsf(audio), "s.dsf", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        ASSERT_TRUE(f.file.Seek(1000));
        EXPECT_EQ(f.file.GetDataStart() + 704512, f.reader.Tell());
        std::vector<char> out(8192);
        ASSERT_EQ(8192, f.file.ReadBytes(out.data(), 8192));
        EXPECT_EQ(Reverse(audio.channels[0][704512 / 2]), uint8_t(out[0]));
        EXPECT_EQ(Reverse(audio.channels[1][704512 / 2]), uint8_t(out[1]));
        // Before the start, after the end, and no number.
        ASSERT_TRUE(f.file.Seek(-5));
        EXPECT_EQ(f.file.GetDataStart(), f.reader.Tell());
        ASSERT_TRUE(f.file.Seek(1e300));
        EXPECT_EQ(0, f.file.ReadBytes(out.data(), 8192));
        ASSERT_TRUE(f.file.Seek(std::nan("")));
        EXPECT_EQ(f.file.GetDataStart(), f.reader.Tell());
    }
    {
        // DSDIFF: whole frames of all channels; a partly read group is dropped.
        const CDsdAudio audio = Audio(3, kDsd64Rate, 400000);
        OpenedFile f(Dff(audio), "s.dff", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        std::vector<char> out(30);
        ASSERT_EQ(1, f.file.ReadBytes(out.data(), 1));
        ASSERT_TRUE(f.file.Seek(250));
        // 3 x 352,800 bytes a second: 264,600 at 250 ms.
        EXPECT_EQ(f.file.GetDataStart() + 264600, f.reader.Tell());
        ASSERT_EQ(30, f.file.ReadBytes(out.data(), 30));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(audio.channels[size_t(c)][88200], uint8_t(out[size_t(c)])) << c;
    }
    {
        // PCM restarts the conversion: the same as a new file read from there.
        SetDSDLowPassMode(0);
        const CDsdAudio audio = Audio(2, kDsd64Rate, 20 * 4096);
        OpenedFile f(Dsf(audio), "s.dsf");
        ASSERT_TRUE(f.opened);
        ReadAll(f.file);
        ASSERT_TRUE(f.file.Seek(0));
        OpenedFile fresh(Dsf(audio), "s.dsf");
        ASSERT_TRUE(fresh.opened);
        EXPECT_TRUE(ReadAll(f.file) == ReadAll(fresh.file));
    }
}

TEST_F(DSDReadTest, LowPassModesRunTheContextsFilters)
{
    const CDsdAudio audio = Audio(3, kDsd64Rate, 2 * 4096);
    for (int mode : {0, 1, 2, 3, 7})
    {
        SCOPED_TRACE(mode);
        SetDSDLowPassMode(mode);
        OpenedFile f(Dsf(audio), "l.dsf");
        ASSERT_TRUE(f.opened);
        const std::vector<double> out = Doubles(ReadAll(f.file));
        ASSERT_EQ(size_t(3 * 2 * 4096), out.size());
        // Each channel by itself through a context of the same mode.
        CDSDFile::CConvertToPCMContext reference(3, 352800, uint32_t(mode));
        for (int c = 0; c < 3; ++c)
        {
            std::vector<uint8_t> stored(audio.channels[size_t(c)].size());
            for (size_t i = 0; i < stored.size(); ++i)
                stored[i] = Reverse(audio.channels[size_t(c)][i]);
            const std::vector<double> expected = dsdtest::Convert(reference, c, stored);
            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(expected[k], out[3 * k + size_t(c)]) << "channel " << c << " sample " << k;
        }
    }
}

} // namespace
