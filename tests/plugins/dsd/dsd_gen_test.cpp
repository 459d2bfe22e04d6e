// DSD test material from tools/dsd-gen: the files read back by ffprobe and
// ffmpeg, field by field by the test, and decimated by ffmpeg and by our
// decimator to the same samples; the modulator's signals.
#include "plugins/dsd/CIIRFilter.h"
#include "tools/dsd-gen/lib/CDffWriter.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDsfWriter.h"

#include "DSDTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Starts at the last byte and shifts down to the first: bytes 34 12 with width 2 give 0x1234. The
// cast to uint8_t keeps bytes of 0x80 and above from being sign-extended. Width may be at most 8,
// and the bytes must exist.
uint64_t LE(const std::string& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// The same for DSDIFF's byte order, first byte highest: bytes 00 06 with width 2 give 6.
uint64_t BE(const std::string& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// The length is in bytes per channel, each byte holding eight one-bit samples. The fixed last
// argument seeds the noise, so every run gets the same bits.
CDsdAudio TestAudio(int channels, uint32_t rate, uint64_t bytes)
{
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:997:0.5", signals[0]);
    CDsdSignal::Parse("noise:0.3", signals[1]);
    return MakeDsdAudio(signals, 2, channels, rate, bytes, 7);
}

// "key=value" lines of ffprobe for the first audio stream.
std::string Probe(const std::string& file, const kvtest::TempDir& dir)
{
    // The title is asked for as well, though a file without one yields no line for it. On failure
    // the returned text matches none of the expected answers, so callers need no separate check.
    const std::string out = dir.File("probe.txt");
    if (kvtest::RunQuiet({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=codec_name,sample_rate,channels:format_tags=title", "-of", "default=nw=1", file},
                         out) != 0)
        return "ffprobe failed";
    return kvtest::ReadFile(out);
}

// The samples ffmpeg decodes, interleaved doubles.
std::vector<double> FfmpegDecode(const std::string& file, const kvtest::TempDir& dir)
{
    // A failed run gives an empty vector, which the caller's minimum length check turns into a
    // test failure.
    const std::string out = dir.File("ffmpeg.f64");
    if (kvtest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "f64le", out}) != 0)
        return {};
    return dsdtest::ReadDoubles(out);
}

// Returns the amplitude of the given frequency whatever its phase, and through residualRMS what
// remains once that sine is taken out. The stretch before from is ignored so that a filter can
// settle; from must be below x.size(), and a frequency of 0 would make the determinant zero.
double Level(const std::vector<double>& x, size_t from, double frequency, double rate, double* residualRMS)
{
    // Least squares fit of a sine and a cosine over the stretch.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t n = from; n < x.size(); ++n)
    {
        const double s = std::sin(2 * M_PI * frequency * double(n) / rate);
        const double c = std::cos(2 * M_PI * frequency * double(n) / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[n] * s;
        xc += x[n] * c;
    }
    // Solves the two normal equations by Cramer's rule. Keeping the cross term sc makes the fit
    // right even when the stretch is not a whole number of periods.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double residual = 0;
    // The fit has no constant term, so a DC offset counts as residual, along with noise and
    // distortion.
    for (size_t n = from; n < x.size(); ++n)
    {
        const double e = x[n] - a * std::sin(2 * M_PI * frequency * double(n) / rate) -
                         b * std::cos(2 * M_PI * frequency * double(n) / rate);
        residual += e * e;
    }
    *residualRMS = std::sqrt(residual / double(x.size() - from));
    // With a = 0.3 and b = 0.4 the amplitude is 0.5.
    return std::hypot(a, b);
}

} // namespace

TEST(DsdGen, FfprobeReadsEveryGeneratedFile)
{
    kvtest::TempDir dir("kvdsd-gen");
    ASSERT_FALSE(dir.Path().empty());
    struct Case
    {
        const char* format;
        const char* rate;
        int channels;
        const char* codec;
        // ffprobe counts one sample for each byte of a channel, so the rate is the bit rate
        // divided by eight: 2822400 / 8 = 352800 and 5644800 / 8 = 705600.
        int pcmRate;
    };
    const Case cases[] = {
        {"dsf", "64", 2, "dsd_lsbf_planar", 352800}, {"dsf", "128", 1, "dsd_lsbf_planar", 705600},
        {"dsf", "64", 6, "dsd_lsbf_planar", 352800}, {"dff", "64", 2, "dsd_msbf", 352800},
        {"dff", "128", 5, "dsd_msbf", 705600},       {"dff", "64", 1, "dsd_msbf", 352800},
    };
    for (const Case& c : cases)
    {
        // Cases of one format share a name, so the generator also has to replace an existing file.
        const std::string file = dir.File(std::string("x.") + c.format);
        ASSERT_EQ(0, kvtest::RunQuiet({KV_DSD_GEN, "--out", file, "--rate", c.rate, "--channels",
                                       std::to_string(c.channels), "--seconds", "0.1", "--signal", "sine:440",
                                       "--signal", "noise:0.2"}))
            << c.format;
        const std::string probe = Probe(file, dir);
        const std::string want = "codec_name=" + std::string(c.codec) + "\nsample_rate=" + std::to_string(c.pcmRate) +
                                 "\nchannels=" + std::to_string(c.channels) + "\n";
        // The whole output is compared, so an unexpected title line would fail too.
        EXPECT_EQ(want, probe) << c.format << " " << c.rate << " " << c.channels;
    }
}

TEST(DsdGen, FfmpegAndOurDecimatorAgreeOnTheSameBits)
{
    kvtest::TempDir dir("kvdsd-ffmpeg");
    ASSERT_FALSE(dir.Path().empty());
    // Not a whole number of DSF blocks: the last ones are padded.
    const uint64_t bytes = 3 * 4096 + 1001;
    // Each channel has 13289 bytes, which DSF fills up to four blocks, 16384 bytes, with 3095
    // bytes of padding.
    const CDsdAudio audio = TestAudio(2, kDsd64Rate, bytes);
    for (const char* format : {"dsf", "dff"})
    {
        const std::string file = dir.File(std::string("same.") + format);
        ASSERT_TRUE(std::string(format) == "dsf" ? CDsfWriter(audio).WriteFile(file) : CDffWriter(audio).WriteFile(file));
        const std::vector<double> theirs = FfmpegDecode(file, dir);
        // One sample per byte and channel, so at least 26578 doubles. Fatal, because the loop
        // below indexes that far.
        ASSERT_GE(theirs.size(), 2 * bytes) << format;
        // DSF pads the last blocks; ffmpeg may decode the padding too.
        EXPECT_LE(theirs.size(), 2 * (bytes + 4096)) << format;
        double worst = 0;
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<double> ours = dsdtest::Decimate(audio.channels[size_t(c)]);
            // Each output sample depends on earlier bytes as well. The first 16 are skipped
            // because there the filters still reach back before the start of the data, where the
            // two need not agree.
            for (size_t n = 16; n < bytes; ++n)
                worst = std::max(worst, std::fabs(ours[n] - theirs[2 * n + size_t(c)]));
        }
        // ffmpeg uses the same taps in single precision.
        EXPECT_LT(worst, 1e-6) << format;
        // The largest difference goes into the test report, so a drift towards the limit can be
        // seen before it fails.
        char text[32];
        std::snprintf(text, sizeof(text), "%.3g", worst);
        RecordProperty(std::string(format) + "_worst", text);
    }
}

TEST(DsdGen, DsfFieldsAndBlocks)
{
    kvtest::TempDir dir("kvdsd-dsf");
    ASSERT_FALSE(dir.Path().empty());
    // That is 8525 bytes per channel: two full blocks and a third with 333 bytes of sound and 3763
    // of padding.
    const uint64_t bytes = 2 * 4096 + 333;
    const CDsdAudio audio = TestAudio(2, kDsd128Rate, bytes);
    // A small ID3v2.3 tag with a title, for the metadata pointer.
    std::string tag = "ID3\x03";
    // The lengths are given because the literals contain zero bytes, at which a plain conversion
    // would stop. 0x14 is the tag size without its ten-byte header: ten bytes of frame header and
    // ten of frame body.
    tag += std::string("\0\0\0\0\0\x14", 6);
    // The frame size 0x0a is one encoding byte plus the nine letters of the title. Change the
    // title and both sizes must follow.
    tag += std::string("TIT2\0\0\0\x0a\0\0\0", 11) + "Generated";
    CDsfWriter writer(audio);
    writer.SetMetadata(DsdBytes(tag.begin(), tag.end()));
    const std::string file = dir.File("fields.dsf");
    ASSERT_TRUE(writer.WriteFile(file));
    const std::string b = kvtest::ReadFile(file);

    // Three blocks of 4096 bytes for each of two channels, 24576 bytes, padding included.
    const uint64_t dataSize = 3 * 4096 * 2;
    ASSERT_EQ(28 + 52 + 12 + dataSize + tag.size(), b.size());
    EXPECT_EQ("DSD ", b.substr(0, 4));
    EXPECT_EQ(28u, LE(b, 4, 8));
    EXPECT_EQ(b.size(), LE(b, 12, 8));
    // The metadata pointer is counted from the start of the file: 92 + 24576 = 24668, just behind
    // the sound data.
    EXPECT_EQ(28 + 52 + 12 + dataSize, LE(b, 20, 8));
    EXPECT_EQ("fmt ", b.substr(28, 4));
    struct Field
    {
        const char* what;
        // Counted from the start of the "fmt " chunk, which itself sits at byte 28.
        size_t at;
        int width;
        uint64_t value;
    };
    // The sample count is per channel and leaves out the padding: 8525 * 8 = 68200.
    const Field fields[] = {
        {"chunk size", 4, 8, 52}, {"version", 12, 4, 1}, {"format id", 16, 4, 0},
        {"channel type", 20, 4, 2}, {"channels", 24, 4, 2}, {"rate", 28, 4, kDsd128Rate},
        {"bits", 32, 4, 1}, {"samples", 36, 8, bytes * 8}, {"block size", 44, 4, 4096},
        {"reserved", 48, 4, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.value, LE(b, 28 + f.at, f.width)) << f.what;
    EXPECT_EQ("data", b.substr(80, 4));
    // Unlike a DSDIFF chunk size, this one includes the chunk's own 12-byte header.
    EXPECT_EQ(12 + dataSize, LE(b, 84, 8));
    EXPECT_EQ(92u, CDsfWriter::DataOffset());

    // Blocks of 4096 bytes, left then right, least significant bit first,
    // the rest of the last blocks zero.
    for (int c = 0; c < 2; ++c)
    {
        for (uint64_t i = 0; i < 3 * 4096; ++i)
        {
            // Two blocks, one per channel, make a group of 8192 bytes. Byte 5000 of channel 1 is
            // byte 904 of its second block: 92 + 8192 + 4096 + 904 = 13284.
            const uint64_t at = 92 + (i / 4096) * 8192 + uint64_t(c) * 4096 + i % 4096;
            // The audio in memory has its first sample in the highest bit, so each byte is
            // mirrored for DSF.
            const uint8_t want = i < bytes ? dsdtest::ReverseBits(audio.channels[size_t(c)][i]) : 0;
            ASSERT_EQ(want, uint8_t(b[at])) << "channel " << c << " byte " << i;
        }
    }
    EXPECT_EQ(tag, b.substr(b.size() - tag.size()));
    EXPECT_NE(std::string::npos, Probe(file, dir).find("TAG:title=Generated")) << Probe(file, dir);
}

TEST(DsdGen, DsdiffChunks)
{
    kvtest::TempDir dir("kvdsd-dff");
    ASSERT_FALSE(dir.Path().empty());
    struct Case
    {
        int channels;
        uint64_t bytes;
        std::vector<std::string> ids;
        // The expected loudspeaker setup. Mono and three channels have none of their own in this
        // table and expect 65535.
        uint16_t setup;
    };
    // Odd amounts of sound data are included on purpose to the walk below: 1 * 777 and 3 * 9 = 27
    // bytes both need a pad byte.
    const Case cases[] = {
        {2, 1000, {"SLFT", "SRGT"}, 0},
        {1, 777, {"C   "}, 65535},
        {5, 100, {"MLFT", "MRGT", "C   ", "LS  ", "RS  "}, 3},
        {6, 10, {"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "}, 4},
        {3, 9, {"C000", "C001", "C002"}, 65535},
    };
    for (const Case& c : cases)
    {
        const CDsdAudio audio = TestAudio(c.channels, kDsd64Rate, c.bytes);
        const std::string file = dir.File("chunks.dff");
        ASSERT_TRUE(CDffWriter(audio).WriteFile(file));
        const std::string b = kvtest::ReadFile(file);
        const std::string what = std::to_string(c.channels) + " channels";
        ASSERT_GE(b.size(), 16u);
        EXPECT_EQ("FRM8", b.substr(0, 4)) << what;
        // DSDIFF sizes leave out the 12 bytes of chunk id and size.
        EXPECT_EQ(b.size() - 12, BE(b, 4, 8)) << what;
        EXPECT_EQ("DSD ", b.substr(12, 4)) << what;

        // Walk the top-level chunks, then the property chunks.
        std::string seen;
        // Skips the 12-byte FRM8 header and the four-byte form type.
        size_t at = 16;
        while (at + 12 <= b.size())
        {
            const std::string id = b.substr(at, 4);
            const uint64_t size = BE(b, at + 4, 8);
            // Fatal, since a size running past the end would send the reads below out of the
            // string.
            ASSERT_LE(at + 12 + size, b.size()) << what << " " << id;
            const size_t body = at + 12;
            seen += id + ";";
            if (id == "FVER")
            {
                EXPECT_EQ(0x01050000u, BE(b, body, 4));
            }
            if (id == "PROP")
            {
                EXPECT_EQ("SND ", b.substr(body, 4));
                // The property chunk opens with a four-byte type, and its own chunks follow.
                size_t sub = body + 4;
                while (sub + 12 <= body + size)
                {
                    const std::string sid = b.substr(sub, 4);
                    const uint64_t ssize = BE(b, sub + 4, 8);
                    const size_t sbody = sub + 12;
                    seen += sid + ";";
                    if (sid == "FS  ")
                    {
                        EXPECT_EQ(kDsd64Rate, BE(b, sbody, 4)) << what;
                    }
                    if (sid == "CHNL")
                    {
                        // A two-byte count and four bytes per channel id, so 26 for six channels.
                        EXPECT_EQ(2 + 4 * c.ids.size(), ssize);
                        EXPECT_EQ(uint64_t(c.channels), BE(b, sbody, 2));
                        for (size_t i = 0; i < c.ids.size(); ++i)
                            EXPECT_EQ(c.ids[i], b.substr(sbody + 2 + 4 * i, 4)) << what;
                    }
                    if (sid == "CMPR")
                    {
                        // Four bytes of compression id, a length byte of 14, the 14 letters and
                        // one pad byte, which this size counts.
                        EXPECT_EQ(20u, ssize);
                        EXPECT_EQ(std::string("DSD \x0enot compressed\0", 20), b.substr(sbody, 20));
                    }
                    if (sid == "LSCO")
                    {
                        EXPECT_EQ(c.setup, BE(b, sbody, 2)) << what;
                    }
                    // An odd chunk is followed by a pad byte that its size does not count; without
                    // this step the walk would read the next id one byte early.
                    sub = sbody + ssize + (ssize & 1);
                }
                EXPECT_EQ(body + size, sub);
            }
            if (id == "DSD ")
            {
                EXPECT_EQ(CDffWriter(audio).DataOffset(), body);
                ASSERT_EQ(c.bytes * uint64_t(c.channels), size);
                // Channels alternate byte by byte, and the bits stay in memory order, unlike DSF.
                // With five channels, byte 7 is byte 1 of channel 2.
                for (uint64_t i = 0; i < size; ++i)
                    ASSERT_EQ(audio.channels[i % uint64_t(c.channels)][i / uint64_t(c.channels)], uint8_t(b[body + i]))
                        << what << " byte " << i;
            }
            at = body + size + (size & 1);
        }
        // The walk must end exactly at the end of the file, so neither stray bytes nor a missing
        // pad byte go unnoticed.
        EXPECT_EQ(b.size(), at) << what;
        // Fixes the order of the chunks as well as their presence; a repeated chunk would fail
        // too.
        EXPECT_EQ("FVER;PROP;FS  ;CHNL;CMPR;ABSS;LSCO;DSD ;", seen) << what;
    }
}

TEST(DsdGen, TheModulatorsSignals)
{
    for (uint32_t rate : {kDsd64Rate, kDsd128Rate})
    {
        const uint64_t bytes = rate / 8 / 5;  // 0.2 s
        CDsdSignal sine;
        ASSERT_TRUE(CDsdSignal::Parse("sine:1000:0.5", sine));
        const CDsdAudio audio = MakeDsdAudio(&sine, 1, 1, rate, bytes, 1);
        std::vector<double> pcm = dsdtest::Decimate(audio.channels[0]);
        CIIRFilter filter;
        // The decimated signal still carries the modulator's noise above the audio band. Without
        // this low-pass at 24 kHz it would count as residual.
        ASSERT_TRUE(filter.Design(IIR_BUTTERWORTH_LOWPASS_8, rate / 8.0, 24000, 0, 1, true));
        for (double& v : pcm)
            v = filter.Process(v);
        double residual = 0;
        // The first quarter is left out while decimator and filter settle: at the lower rate,
        // 17640 of 70560 samples.
        const double level = Level(pcm, pcm.size() / 4, 1000, rate / 8.0, &residual);
        EXPECT_NEAR(0.5, level, 0.005) << rate;
        // Noise and distortion in 0-24 kHz at least 60 dB below the sine.
        EXPECT_LT(residual, 0.5 * 1e-3) << rate;
    }

    // Idle is the pattern itself; silence and noise are balanced on average;
    // the seed picks the noise.
    CDsdSignal idle, silence, noise;
    ASSERT_TRUE(CDsdSignal::Parse("idle", idle));
    ASSERT_TRUE(CDsdSignal::Parse("silence", silence));
    ASSERT_TRUE(CDsdSignal::Parse("noise:0.4", noise));
    // 0x69 is 01101001, four ones in eight bits, so the idle pattern is balanced within each byte.
    EXPECT_EQ(std::vector<uint8_t>(4096, 0x69), MakeDsdAudio(&idle, 1, 1, kDsd64Rate, 4096, 1).channels[0]);
    for (const CDsdSignal& s : {silence, noise})
    {
        const std::vector<uint8_t> bits = MakeDsdAudio(&s, 1, 1, kDsd64Rate, 40000, 3).channels[0];
        long ones = 0;
        for (uint8_t b : bits)
            ones += __builtin_popcount(b);
        // Of 320000 bits, the ones may be at most 640 away from half.
        EXPECT_NEAR(0.5, double(ones) / (8.0 * 40000), 0.002);
    }
    EXPECT_EQ(MakeDsdAudio(&noise, 1, 1, kDsd64Rate, 1000, 5).channels[0],
              MakeDsdAudio(&noise, 1, 1, kDsd64Rate, 1000, 5).channels[0]);
    EXPECT_NE(MakeDsdAudio(&noise, 1, 1, kDsd64Rate, 1000, 5).channels[0],
              MakeDsdAudio(&noise, 1, 1, kDsd64Rate, 1000, 6).channels[0]);

    // Covers an empty text, frequencies that are not positive, too high an amplitude, a value that
    // is no number, an unknown name and surplus parameters.
    for (const char* bad : {"", "sine:0", "sine:-5", "sine:1000:0.9", "noise:x", "square", "idle:1", "sine:1:0.1:3"})
    {
        CDsdSignal s;
        EXPECT_FALSE(CDsdSignal::Parse(bad, s)) << bad;
    }
}

TEST(DsdGen, TheCommandRefusesBadArguments)
{
    kvtest::TempDir dir("kvdsd-args");
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.File("x.dsf");
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--out", dir.File("x.wav")},
        {"--out", out, "--rate", "256"},
        {"--out", out, "--channels", "7"},
        {"--out", out, "--channels", "0"},
        {"--out", out, "--seconds", "-1"},
        {"--out", out, "--signal", "sine:1000:2"},
        {"--out", out, "--block-size", "0"},
        {"--out", out, "--bogus", "1"},
        {"--out"},
    };
    for (const std::vector<std::string>& args : bad)
    {
        std::vector<std::string> argv = {KV_DSD_GEN};
        argv.insert(argv.end(), args.begin(), args.end());
        // Exit status 2 is required exactly, so a crash or another kind of failure does not pass
        // as a refusal.
        EXPECT_EQ(2, kvtest::RunQuiet(argv)) << (args.empty() ? "no arguments" : args.back());
    }
    // A refused command must not leave even an empty output file behind.
    EXPECT_TRUE(kvtest::ListFolder(dir.Path()).empty());
    EXPECT_EQ(0, kvtest::RunQuiet({KV_DSD_GEN, "--out", out, "--bytes", "5000", "--block-size", "1000"}));
    // The byte count is per channel, and 5000 fills five blocks of 1000, so nothing is padded: 92
    // + 10000 = 10092.
    EXPECT_EQ(28u + 52 + 12 + 2 * 5000, kvtest::ReadFile(out).size());
}
