// DST-compressed DSDIFF files through the reader, decoded on the DST
// decoder's worker threads: the output of the plain twin to the last frame,
// in every output mode and read size, seeks by frames, and a decoder that
// cannot start a worker failing the open instead of hanging the reads.
#include "DSDFileTestSupport.h"
#include "DstTestSupport.h"

#include "plugins/dsd/CDstDecoder.h"

namespace {

using namespace dsdfile;

class DstFileTest : public DSDSettingsHomeTest
{
};

const size_t kFrame64 = 4704;

TEST_F(DstFileTest, ADSTFilePlaysAsItsPlainTwinToTheLastFrame)
{
    struct Case
    {
        const char* what;
        int channels;
        uint32_t rate;
        size_t frames;
        const char* form;
        int threads;
    } cases[] = {
        {"stereo DSD64", 2, kDsd64Rate, 9, "", 0},
        {"mono DSD64, one thread", 1, kDsd64Rate, 5, "", 1},
        {"six channels DSD128", 6, kDsd128Rate, 3, "segments=2", 4},
        {"five channels, per-channel maps", 5, kDsd64Rate, 4,
         "segments=2,filter-map=per-channel,table-map=per-channel,half", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetDSTDecodingThreads(c.threads);
        const size_t perChannel = c.frames * (c.rate / 600);
        const CDsdAudio audio = Audio(c.channels, c.rate, perChannel);
        const std::string plain = Dff(audio);
        const std::string dst = DstDff(audio, c.form);
        for (int mode : {int(CDSDFile::OutputNativeDSD), 0, int(CDSDFile::OutputDSDOverPCM)})
        {
            SCOPED_TRACE(mode);
            OpenedFile twin(plain, "plain.dff", mode);
            OpenedFile f(dst, "dst.dff", mode);
            ASSERT_TRUE(twin.opened);
            ASSERT_TRUE(f.opened);
            EXPECT_EQ(twin.file.GetTotalSamples(), f.file.GetTotalSamples());
            const std::string expected = ReadAll(twin.file);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(ReadAll(f.file) == expected);
            // Five channels come out as six.
            if (mode == CDSDFile::OutputNativeDSD && c.channels != 5)
            {
                EXPECT_TRUE(expected == Interleaved(audio));
            }
        }
    }
}

TEST_F(DstFileTest, ReadsOfAnySizeAndTheIdleEndOfTheLastFrame)
{
    // 3.5 frames of audio: the writer fills the last frame with the idle
    // pattern, which is played too.
    const size_t perChannel = 3 * kFrame64 + kFrame64 / 2;
    const CDsdAudio audio = Audio(2, kDsd64Rate, perChannel);
    const std::string dst = DstDff(audio);
    std::string expected = Interleaved(audio);
    expected.append(2 * (kFrame64 - kFrame64 / 2), '\x69');
    for (int64_t piece : {1, 13, 4096, 65536})
    {
        OpenedFile f(dst, "dst.dff", CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        EXPECT_TRUE(ReadAll(f.file, piece) == expected) << piece;
    }
}

TEST_F(DstFileTest, SeeksPassOverWholeFrames)
{
    const CDsdAudio audio = Audio(2, kDsd64Rate, 12 * kFrame64);
    OpenedFile f(DstDff(audio), "dst.dff", CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(f.opened);
    std::vector<char> out(100);
    ASSERT_EQ(100, f.file.ReadBytes(out.data(), 100));
    // 100 ms is 7.5 frames: the seek lands on frame 7.
    ASSERT_TRUE(f.file.Seek(100));
    const std::string rest = ReadAll(f.file);
    EXPECT_TRUE(rest == Interleaved(audio).substr(7 * 2 * kFrame64));
    // Back to the start, and past the end.
    ASSERT_TRUE(f.file.Seek(0));
    EXPECT_TRUE(ReadAll(f.file) == Interleaved(audio));
    ASSERT_TRUE(f.file.Seek(60000));
    EXPECT_EQ(0, f.file.ReadBytes(out.data(), 100));
}

int OpenWithoutWorkers(const std::string& bytes)
{
    CDstDecoder decoder(2, int(kDsd64Rate));
    if (decoder.GetWorkerCount() != 0)
        return 10;
    KvBuffer frame;
    frame.SetData("frame", 5);
    if (decoder.Submit(frame))
        return 11;
    KvBuffer out;
    // Returns at once: nothing is queued.
    decoder.Collect(out, true);
    OpenedFile f(bytes, "dst.dff", CDSDFile::OutputNativeDSD);
    if (f.opened)
        return 12;
    return 0;
}

TEST_F(DstFileTest, ADecoderWithoutWorkersFailsTheOpenAtOnce)
{
    const std::string dst = DstDff(Audio(2, kDsd64Rate, 4 * kFrame64));
    // The child is forked while this process runs no thread of its own.
    EXPECT_EQ(0, dsttest::WithoutThreads(&OpenWithoutWorkers, dst));
    OpenedFile f(dst, "dst.dff");
    EXPECT_TRUE(f.opened) << "the file opens where threads can start";
}

} // namespace
