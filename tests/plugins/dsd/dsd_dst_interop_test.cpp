// The independent check of the DST material: ffmpeg's own DST decoder on the
// twins made by tools/dsd-gen, against ffmpeg on the plain files. ffmpeg reads
// the forms below: one segment for all channels shared by filters and tables,
// filter and table mappings shared or per channel, plain or coded filters and
// tables, half-probability bits. It refuses separate segmentations ("Not Same
// Segmentation is not implemented"), misreads plain frames (it copies them
// packed and reads them with a 4-byte stride) and reads a probability table
// of length 1 with a coded bit and an entry where a frame holds none; those
// forms are checked by the round trip of dsd_dst_roundtrip_test alone.
// Also the dsd-gen command's DST files and fuzz seeds.
#include "tools/dsd-gen/lib/CDffWriter.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include "DstTestSupport.h"

namespace {

const size_t kFrames = 5;

const char* const kFfmpegForms[] = {
    "",
    "half",
    "orders=1",
    "orders=128,filter-coding=plain",
    "orders=64,filter-coding=0,lengths=2,table-coding=0",
    "orders=64,filter-coding=1,lengths=64,table-coding=1",
    "orders=100,filter-coding=2,lengths=40,table-coding=2",
    "lengths=64,table-coding=plain",
    "table-map=shared",
    "table-map=per-channel,half",
    "filter-map=per-channel,table-map=per-channel,orders=128:7:33,lengths=64:3:17,filter-coding=best:plain,"
    "table-coding=0:plain:best",
    "filter-map=per-channel,table-map=shared,half,orders=9",
};

struct Shape
{
    int channels;
    uint32_t rate;
    const char* second;
};

std::string Decoded(const std::string& file, const kvtest::TempDir& dir)
{
    const std::string out = dir.File("ffmpeg.f64");
    if (kvtest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "f64le", out}) != 0)
        return "ffmpeg failed on " + file;
    return kvtest::ReadFile(out);
}

void CompareWithFfmpeg(const Shape& shape)
{
    kvtest::TempDir dir("kvdst-ffmpeg");
    ASSERT_FALSE(dir.Path().empty());
    const CDsdAudio audio = dsttest::Audio(shape.channels, shape.rate, kFrames, shape.second);
    const std::string plainFile = dir.File("plain.dff");
    ASSERT_TRUE(CDffWriter(audio).WriteFile(plainFile));
    const std::string plain = Decoded(plainFile, dir);
    // Doubles of every channel at an eighth of the DSD rate.
    ASSERT_EQ(kFrames * dsttest::BytesPerChannel(shape.rate) * size_t(shape.channels) * 8, plain.size());
    for (const char* text : kFfmpegForms)
    {
        const std::string what = std::to_string(shape.channels) + " channels at " +
                                 std::to_string(shape.rate / 44100) + "x, " + shape.second + ", form \"" + text + "\"";
        CDstForm form;
        ASSERT_TRUE(CDstForm::Parse(text, form)) << what;
        CDstDffWriter writer(audio, form);
        writer.SetChecksums(true);
        const std::vector<CDstEncodedFrame> frames = writer.EncodeFrames();
        for (const CDstEncodedFrame& f : frames)
            ASSERT_TRUE(f.coded) << what << ": ffmpeg misreads plain frames";
        const std::string twinFile = dir.File("twin.dff");
        ASSERT_TRUE(writer.WriteFramesFile(twinFile, frames)) << what;
        EXPECT_TRUE(plain == Decoded(twinFile, dir)) << what;
    }
}

} // namespace

TEST(DstFfmpeg, MonoAndStereoTwinsDecodeAsThePlainFiles)
{
    CompareWithFfmpeg({1, kDsd64Rate, "noise:0.3"});
    CompareWithFfmpeg({2, kDsd64Rate, "noise:0.3"});
    CompareWithFfmpeg({2, kDsd128Rate, "sine:5000:0.3"});
}

TEST(DstFfmpeg, FiveAndSixChannelTwinsDecodeAsThePlainFiles)
{
    CompareWithFfmpeg({5, kDsd64Rate, "noise:0.5"});
    CompareWithFfmpeg({6, kDsd128Rate, "noise:0.2"});
}

TEST(DstFfmpeg, TwinsWithRandomChannelsDecodeAsThePlainFiles)
{
    CompareWithFfmpeg({2, kDsd64Rate, "random"});
}

TEST(DstFfmpeg, FfprobeSeesDstAtTheDsdRate)
{
    kvtest::TempDir dir("kvdst-probe");
    ASSERT_FALSE(dir.Path().empty());
    for (const Shape& shape : {Shape{2, kDsd64Rate, "noise:0.3"}, Shape{6, kDsd128Rate, "noise:0.3"}})
    {
        const CDsdAudio audio = dsttest::Audio(shape.channels, shape.rate, 3, shape.second);
        const std::string file = dir.File("probe.dff");
        ASSERT_TRUE(CDstDffWriter(audio, CDstForm()).WriteFile(file));
        const std::string out = dir.File("probe.txt");
        ASSERT_EQ(0, kvtest::RunQuiet({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                       "stream=codec_name,sample_rate,channels", "-of", "default=nw=1", file},
                                      out));
        EXPECT_EQ("codec_name=dst\nsample_rate=" + std::to_string(shape.rate / 8) +
                      "\nchannels=" + std::to_string(shape.channels) + "\n",
                  kvtest::ReadFile(out));
    }
}

TEST(DstGenCommand, WritesDstFilesAndFrameSeeds)
{
    kvtest::TempDir dir("kvdst-gen");
    ASSERT_FALSE(dir.Path().empty());
    const std::string seeds = dir.File("seeds");
    ASSERT_EQ(0, mkdir(seeds.c_str(), 0700));
    const std::vector<std::string> common = {KV_DSD_GEN, "--rate", "128", "--channels", "5", "--bytes",
                                             std::to_string(9408 * 3), "--signal", "sine:440", "--signal",
                                             "noise:0.2"};
    std::vector<std::string> plainArgs = common;
    plainArgs.insert(plainArgs.end(), {"--out", dir.File("plain.dff")});
    ASSERT_EQ(0, kvtest::RunQuiet(plainArgs));
    std::vector<std::string> dstArgs = common;
    dstArgs.insert(dstArgs.end(), {"--out", dir.File("twin.dff"), "--dst", "segments=2,half", "--dst-checksums",
                                   "--dst-frames", seeds});
    ASSERT_EQ(0, kvtest::RunQuiet(dstArgs));

    const dsttest::DffContents plain = dsttest::ReadDff(dir.File("plain.dff"));
    const dsttest::DffContents twin = dsttest::ReadDff(dir.File("twin.dff"));
    ASSERT_EQ("", twin.layout);
    EXPECT_EQ("DST ", twin.compression);
    EXPECT_EQ(3, twin.checksums);
    ASSERT_EQ(3u, twin.frames.size());
    const std::vector<std::string> names = kvtest::ListFolder(seeds);
    ASSERT_EQ((std::vector<std::string>{"frame-00000.dst", "frame-00001.dst", "frame-00002.dst"}), names);
    dsttest::StateHolder state(5, 128);
    for (size_t i = 0; i < 3; ++i)
    {
        const std::string seed = kvtest::ReadFile(seeds + "/" + names[i]);
        // The shape byte: channels - 1, plus 8 for DSD128.
        ASSERT_FALSE(seed.empty());
        EXPECT_EQ(4 + 8, uint8_t(seed[0]));
        EXPECT_EQ(twin.frames[i], std::vector<uint8_t>(seed.begin() + 1, seed.end()));
        std::vector<uint8_t> out;
        ASSERT_EQ(0, dsttest::Decode(state.Get(), twin.frames[i], out));
        EXPECT_EQ(std::vector<uint8_t>(plain.sound.begin() + long(i * out.size()),
                                       plain.sound.begin() + long((i + 1) * out.size())),
                  out);
    }

    struct Refused
    {
        const char* what;
        std::vector<std::string> extra;
    };
    const Refused refused[] = {
        {"a DSF file", {"--out", dir.File("x.dsf"), "--dst", ""}},
        {"an unknown form word", {"--out", dir.File("x.dff"), "--dst", "segments=2,glitter"}},
        {"checksums without DST", {"--out", dir.File("x.dff"), "--dst-checksums"}},
        {"seven channels", {"--out", dir.File("x.dff"), "--dst", "", "--channels", "7"}},
    };
    for (const Refused& r : refused)
    {
        std::vector<std::string> args = common;
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        EXPECT_EQ(2, kvtest::RunQuiet(args)) << r.what;
    }
}
