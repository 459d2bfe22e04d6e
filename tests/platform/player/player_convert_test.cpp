// Conversion through the player library as the download worker drives it:
// every source kind to every encoder, checked with ffmpeg and ffprobe; the
// progress reports, a stop, and the failures that must leave no file.
#include "PlayerMatrixSupport.h"

#include "settings/KvDllString.h"
#include "runtime/CLogManager.h"
#include "system/KvSharedTools.h"

#include <mutex>

using namespace playertest;

namespace {

// The lines the tool library's log builds while it lives.
class LogCapture : public ILogManagerCustomOutput
{
public:
    // Registering hands the log manager a bare pointer to this object, so it has to stay at its
    // address until the destructor removes it. With no manager nothing is registered, and the
    // captured text simply stays empty.
    LogCapture() : m_manager(GetLogManager(true))
    {
        if (m_manager)
            m_manager->AddCustomOutput(this);
    }
    ~LogCapture() override
    {
        if (m_manager)
            m_manager->RemoveCustomOutput(this);
    }
    // The line is cut to the given length first, so the text does not depend on a terminator
    // behind it. Lines are joined as they come, with no separator added here. The lock keeps a
    // line logged on another thread from changing the string while Text() copies it.
    void OnLogLine(int, const wchar_t* line, int length) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text += Utf8(KvString(std::wstring(line, size_t(length)).c_str()));
    }
    // Returns a copy made under the lock, so the caller can search it while further lines arrive.
    // Inside this class the name hides the Text(KvString) helper, which is why OnLogLine converts
    // with Utf8 directly.
    std::string Text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

private:
    // Not owned, and null when there is no log manager; the destructor then has nothing to undo.
    CLogManager* m_manager;
    std::mutex m_lock;
    std::string m_text;
};

// What OnProgress gathers. A test passes its address as the callback's context, so it must outlive
// the conversion, and reports of several conversions pile up when one object is used again.
struct Progress
{
    std::vector<int> percents;
    std::vector<std::string> messages;
    // The first percentage that asks for a stop. The default lies above 100, so a run to the end
    // is never interrupted.
    int stopAt = 101;
};

// The callback handed to the encoder; context must point to a Progress. A call with a message is
// stored as text and its percentage dropped. Otherwise the percentage is stored before it is
// compared, so the value that caused a stop is the last in the list: with stopAt 30, a report of
// 29 returns true and 31 returns false.
bool OnProgress(const wchar_t* message, int percent, void* context)
{
    Progress& progress = *static_cast<Progress*>(context);
    if (message)
    {
        progress.messages.push_back(Text(KvString(message)));
        return false;
    }
    progress.percents.push_back(percent);
    return percent < progress.stopAt;
}

std::string Property(IKvPlayerEncoder& encoder, const wchar_t* name)
{
    KvString text;
    KvDllString out(text);
    return encoder.GetProperty(name, out) ? Text(text) : "<none>";
}

// The files in a folder whose name starts with prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // A name shorter than the prefix never matches, because compare then sees fewer
        // characters: "out-wav8.wav" is not found for the prefix "out-wav8.wav.part". This lets a
        // test look for leftovers beside a finished output.
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

class PlayerConvertTest : public PlayerTest
{
protected:
    // ASSERT macros cannot be used in a function that returns a value, so failures are only
    // recorded here and the pointer may come back null. Callers have to check it before they use
    // it.
    EncoderPtr NewEncoder()
    {
        EncoderPtr encoder(CreatePlayerEncoder());
        EXPECT_TRUE(encoder);
        if (encoder)
        {
            EXPECT_TRUE(encoder->Initialize(0));
        }
        return encoder;
    }
    // Source is the filename text that AsDownload returns, which carries the type, while output is
    // a plain path. The tests take 1 as success and 0 as failure. "File Conversion" is also the
    // name in brackets of the stored settings value that TheStoredFileConversionSettingsApply
    // writes.
    int Convert(IKvPlayerEncoder& encoder, const std::string& source, const std::string& output,
                const wchar_t* encoderName, Progress& progress)
    {
        return encoder.Convert(Wide(source), Wide(output), 2, &OnProgress, &progress, encoderName,
                               L"File Conversion", 0);
    }
};

struct EncoderCase
{
    const wchar_t* name;
    const char* extension;
};
// The position in this list is the index into SourceCase::probes. A new or moved encoder needs the
// same change in each row of kSources, in the size of probes and in the bound of the loop that
// walks them.
const EncoderCase kEncoders[] = {
    {L"FLAC Encoder", "flac"},
    {L"Uncompressed Wave", "wav"},
    {L"AIFF Encoder", "aiff"},
    {L"Apple Lossless Audio Codec (ALAC)", "m4a"},
};

// One source: kind selects the file MakeSource builds, type goes into the "FileType" property,
// since the download's temporary name does not end in a usable extension.
struct SourceCase
{
    const char* kind;
    const char* type;
    // What ffprobe reports of the output of each encoder, in kEncoders' order.
    const char* probes[4];
};
// The 20-bit source keeps its depth only in FLAC; the other three report the 24-bit container.
// "wavfloat" has no row because FLAC and Apple Lossless dither floats to 24 bits, so the checksums
// of source and output could not agree.
const SourceCase kSources[] = {
    {"flac16", "flac", {"flac 44100 2 16", "pcm_s16le 44100 2 16", "pcm_s16be 44100 2 16", "alac 44100 2 16"}},
    {"flac20", "flac", {"flac 44100 2 20", "pcm_s24le 44100 2 24", "pcm_s24be 44100 2 24", "alac 44100 2 24"}},
    // Apple Lossless holds 8-bit samples in 16 bits.
    {"wav8", "wav", {"flac 44100 2 8", "pcm_u8 44100 2 8", "pcm_s8 44100 2 8", "alac 44100 2 16"}},
    {"wav16", "wav", {"flac 44100 2 16", "pcm_s16le 44100 2 16", "pcm_s16be 44100 2 16", "alac 44100 2 16"}},
    {"wav24", "wav", {"flac 44100 2 24", "pcm_s24le 44100 2 24", "pcm_s24be 44100 2 24", "alac 44100 2 24"}},
    {"wav6", "wav", {"flac 44100 6 16", "pcm_s16le 44100 6 16", "pcm_s16be 44100 6 16", "alac 44100 6 16"}},
    {"aiff", "aiff", {"flac 44100 2 16", "pcm_s16le 44100 2 16", "pcm_s16be 44100 2 16", "alac 44100 2 16"}},
    {"m4a", "m4a", {"flac 44100 2 16", "pcm_s16le 44100 2 16", "pcm_s16be 44100 2 16", "alac 44100 2 16"}},
};

} // namespace

// Source and output are both hashed after decoding to 32 bits, so a change of container does not
// count as a difference: the 20-bit sample 0x12345 becomes 0x12345000 whether it was stored as 20
// bits or padded to 24.
TEST_F(PlayerConvertTest, EverySourceToEveryEncoderKeepsTheSamples)
{
    for (const SourceCase& source : kSources)
    {
        const std::string original = MakeSource(source.kind);
        const std::string expected = PcmMd5(original);
        const std::string download = AsDownload(original, source.type);
        for (size_t e = 0; e < 4; ++e)
        {
            SCOPED_TRACE(std::string(source.kind) + " -> " + kEncoders[e].extension);
            EncoderPtr encoder = NewEncoder();
            ASSERT_TRUE(encoder);
            const std::string output = File(std::string("out-") + source.kind + "." + kEncoders[e].extension);
            Progress progress;
            ASSERT_EQ(1, Convert(*encoder, download, output, kEncoders[e].name, progress))
                << Property(*encoder, L"Last Error");
            EXPECT_EQ(output, Property(*encoder, L"Output Filename"));
            EXPECT_EQ(expected, PcmMd5(output));
            EXPECT_EQ(source.probes[e], Probe(output));
            EXPECT_TRUE(progress.messages.empty());
            ASSERT_FALSE(progress.percents.empty());
            // Equal neighbours are allowed, so a percentage may be reported twice, but it may not
            // fall back.
            EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
            EXPECT_EQ(100, progress.percents.back());
            EXPECT_EQ(std::vector<std::string>{}, FilesStartingWith(m_work, "out-" + std::string(source.kind) + "." +
                                                                              kEncoders[e].extension + ".part"));
        }
    }
}

TEST_F(PlayerConvertTest, ToolsReadTheValidBitsOfPaddedSamples)
{
    // A 20-bit source in 24-bit containers: the WAV's extensible header and
    // the AIFF's sample size say 20, and flac reads the WAV back as 20-bit.
    const std::string download = AsDownload(MakeSource("flac20"), "flac");
    EncoderPtr encoder = NewEncoder();
    ASSERT_TRUE(encoder);
    Progress progress;
    const std::string wav = File("padded.wav");
    ASSERT_EQ(1, Convert(*encoder, download, wav, L"Uncompressed Wave", progress));
    const std::string bytes = ReadFile(wav);
    // Guards the fixed offsets read below. The format fields start at 20, after the 12-byte RIFF
    // header and the 8-byte chunk header; the extensible tag 0xFFFE is stored low byte first, and
    // the valid bits follow 18 bytes later, at 38.
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(0, bytes.compare(20, 2, "\xFE\xFF", 2));
    EXPECT_EQ(20, uint8_t(bytes[38]));
    ASSERT_EQ(0, RunQuiet({"flac", "-s", "-f", wav, "-o", File("again.flac")}));
    const std::string bps = File("bps.txt");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--show-bps", File("again.flac")}, bps));
    EXPECT_EQ("20\n", ReadFile(bps));

    const std::string aiff = File("padded.aiff");
    ASSERT_EQ(1, Convert(*encoder, download, aiff, L"AIFF Encoder", progress));
    const std::string bits = File("bits.txt");
    ASSERT_EQ(0, RunQuiet({"/usr/bin/python3", "-c", "import sys, mutagen.aiff; print(mutagen.aiff.AIFF(sys.argv[1]).info.bits_per_sample)",
                           aiff},
                          bits));
    EXPECT_EQ("20\n", ReadFile(bits));
}

TEST_F(PlayerConvertTest, SamplesDeeperThanTheTargetHoldsAreDitheredTo24Bits)
{
    // Floats beyond full scale, and 32-bit integers whose low bits count.
    const std::string floats = File("loud.wav");
    const std::string integers = File("deep.wav");
    // The left channel peaks at 1.3 and so must be clipped. The right one stays near 0.2, with a
    // little noise that gives its low bits something to lose.
    const std::string signal = "aevalsrc=1.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t)+0.001*random(0):s=44100:d=0.3";
    ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", signal, "-c:a", "pcm_f32le", floats}));
    ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", signal, "-c:a", "pcm_s32le", integers}));
    struct Case
    {
        const char* what;
        std::string source;
        const wchar_t* encoder;
        const char* extension;
        const char* probe;
    } cases[] = {
        {"floats to FLAC", floats, L"FLAC Encoder", "flac", "flac 44100 2 24"},
        {"floats to Apple Lossless", floats, L"Apple Lossless Audio Codec (ALAC)", "m4a", "alac 44100 2 24"},
        {"32-bit integers to Apple Lossless", integers, L"Apple Lossless Audio Codec (ALAC)", "m4a", "alac 44100 2 24"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool isFloat = c.source == floats;
        const std::string download = AsDownload(c.source, "wav");
        // A new capture for each case, so the line logged for an earlier conversion cannot satisfy
        // the search below.
        LogCapture log;
        std::vector<std::string> outputs;
        for (int run = 0; run < 2; ++run)
        {
            EncoderPtr encoder = NewEncoder();
            ASSERT_TRUE(encoder);
            Progress progress;
            outputs.push_back(File("out" + std::to_string(run) + "." + c.extension));
            ASSERT_EQ(1, Convert(*encoder, download, outputs.back(), c.encoder, progress))
                << Property(*encoder, L"Last Error");
        }
        EXPECT_EQ(c.probe, Probe(outputs[0]));
        // The reduction is no secret.
        const char* reduction = isFloat ? "32-bit float samples become 24-bit integers (TPDF dither)"
                                        : "32-bit integer samples become 24-bit integers (TPDF dither)";
        EXPECT_NE(std::string::npos, log.Text().find(reduction)) << log.Text();
        // The same noise on every run: the same file twice.
        EXPECT_EQ(PcmMd5(outputs[0]), PcmMd5(outputs[1]));

        const std::vector<double> in = DecodedSamples(c.source, isFloat, File("in.raw"));
        const std::vector<double> out = DecodedSamples(outputs[0], isFloat, File("out.raw"));
        ASSERT_EQ(in.size(), out.size());
        // One step of a 24-bit sample in the units of the decoded data: 2^-23 for floats, where
        // full scale is 1.0, and 2^8 = 256 for 32-bit integers. The largest 24-bit value lies one
        // step below full scale.
        const double step = isFloat ? std::ldexp(1.0, -23) : 256.0;
        const double top = isFloat ? 1.0 - step : 2147483648.0 - step;
        size_t offRounding = 0;
        double clippedPeak = 0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Beyond full scale the largest value stands; elsewhere at most
            // the step of rounding plus one of noise off.
            const double expected = std::min(std::max(in[i], -top - step), top);
            ASSERT_LE(std::fabs(out[i] - expected), 1.5 * step) << "sample " << i;
            // Counts samples that differ from plain rounding. An expected value of 2.3 steps
            // rounds to 2, so an output of 3 steps adds one. The exact comparison works because
            // the steps are powers of two, which a double holds without error.
            offRounding += out[i] != std::floor(expected / step + 0.5) * step;
            if (in[i] > 1.0 && isFloat)
                clippedPeak = std::max(clippedPeak, out[i]);
        }
        // Dithered, not merely rounded: many samples are a step away.
        EXPECT_GT(offRounding, in.size() / 10);
        if (isFloat)
        {
            // At least one sample above full scale must come out as the largest value. Had none
            // been found, the peak would still be 0 and this would fail.
            EXPECT_EQ(top, clippedPeak);
        }
    }
}

TEST_F(PlayerConvertTest, FloatsAndDeepIntegersStayAsTheyAreInWavAndAiff)
{
    struct Case
    {
        const char* codec;
        const char* wav;
        const char* aiff;
    } cases[] = {
        {"pcm_f32le", "pcm_f32le 44100 2 32", "pcm_f32be 44100 2 32"},
        {"pcm_f64le", "pcm_f64le 44100 2 64", "pcm_f64be 44100 2 64"},
        {"pcm_s32le", "pcm_s32le 44100 2 32", "pcm_s32be 44100 2 32"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.codec);
        const std::string source = File(std::string("source-") + c.codec + ".wav");
        ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "aevalsrc=1.2*sin(2*PI*440*t)|0.3*random(0)-0.15:s=44100:d=0.3", "-c:a", c.codec,
                               source}));
        const bool isFloat = std::string(c.codec) != "pcm_s32le";
        const std::vector<double> in = DecodedSamples(source, isFloat, File("in.raw"));
        // Without this, two empty decodes would pass as equal further down.
        ASSERT_FALSE(in.empty());
        const std::string download = AsDownload(source, "wav");
        const struct
        {
            const wchar_t* encoder;
            const char* type;
            const char* probe;
        } targets[] = {{L"Uncompressed Wave", "wav", c.wav}, {L"AIFF Encoder", "aiff", c.aiff}};
        for (const auto& target : targets)
        {
            EncoderPtr encoder = NewEncoder();
            ASSERT_TRUE(encoder);
            Progress progress;
            // The name is the same for each codec, so from the second codec on the conversion has
            // to replace the output of the one before.
            const std::string output = File(std::string("same.") + target.type);
            ASSERT_EQ(1, Convert(*encoder, download, output, target.encoder, progress))
                << Property(*encoder, L"Last Error");
            EXPECT_EQ(target.probe, Probe(output));
            // Compared as a bool so that a failure names the file instead of printing samples; 0.3
            // seconds in stereo are 26460 values.
            EXPECT_TRUE(in == DecodedSamples(output, isFloat, File("out.raw"))) << output;
            // The plug-in reads the file back (AIFF-C floats too) for the tag copy.
            AnalyzerPtr analyzer(CreatePlayerTagAnalyzer());
            ASSERT_TRUE(analyzer);
            EXPECT_EQ(1, analyzer->Open(Typed(output, target.type).c_str()));
        }
    }
}

TEST_F(PlayerConvertTest, AStopMidwayFailsAndLeavesNoFile)
{
    const std::string download = AsDownload(MakeSource("wav16"), "wav");
    for (const EncoderCase& target : kEncoders)
    {
        SCOPED_TRACE(target.extension);
        EncoderPtr encoder = NewEncoder();
        ASSERT_TRUE(encoder);
        Progress progress;
        progress.stopAt = 30;
        const std::string output = File(std::string("stopped.") + target.extension);
        EXPECT_EQ(0, Convert(*encoder, download, output, target.name, progress));
        ASSERT_FALSE(progress.percents.empty());
        // Reports may skip the exact value, as in 28 and then 31, so the last one is only bounded.
        // Staying below 100 shows that the encoder did not run on to the end after the refusal.
        EXPECT_GE(progress.percents.back(), 30);
        EXPECT_LT(progress.percents.back(), 100);
        EXPECT_EQ(1u, progress.messages.size());
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(std::vector<std::string>{}, FilesStartingWith(m_work, "stopped."));
        EXPECT_EQ("", Property(*encoder, L"Output Filename"));
    }
}

TEST_F(PlayerConvertTest, UnknownEncodersSourceTypesAndDamagedSourcesFailCleanly)
{
    const std::string wav = MakeSource("wav16");
    const std::string truncated = File("cut.flac");
    const std::string flac = ReadFile(MakeSource("flac16"));
    // The first half keeps the stream header, so the file still begins as proper FLAC and breaks
    // off later.
    WriteFile(truncated, flac.substr(0, flac.size() / 2));
    struct Case
    {
        const char* what;
        std::string source;
        const wchar_t* encoder;
    } cases[] = {
        {"unknown encoder", AsDownload(wav, "wav"), L"MP3 Encoder"},
        {"no plug-in for the type", AsDownload(wav, "xyz"), L"FLAC Encoder"},
        {"missing source", AsDownload(wav, "wav") + "-gone", L"FLAC Encoder"},
        {"truncated FLAC", AsDownload(truncated, "flac"), L"Uncompressed Wave"},
    };
    // AsDownload has to copy an existing file, so it cannot name a missing one. The third entry is
    // therefore replaced by the filename text of a path at which nothing was created.
    cases[2].source = Utf8(KvFilename(Wide(File("nothing.wav"))).GetXMLFNText());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EncoderPtr encoder = NewEncoder();
        ASSERT_TRUE(encoder);
        Progress progress;
        const std::string output = File("failed.out");
        EXPECT_EQ(0, Convert(*encoder, c.source, output, c.encoder, progress));
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(std::vector<std::string>{}, FilesStartingWith(m_work, "failed.out"));
        EXPECT_NE("", Property(*encoder, L"Last Error"));
        EXPECT_EQ(1u, progress.messages.size());
    }
}

TEST_F(PlayerConvertTest, TheStoredFileConversionSettingsApply)
{
    const std::string download = AsDownload(MakeSource("wav16"), "wav");
    // The block size tells the levels apart: 1152 at level 0, 4096 at 8.
    for (const auto& level : {std::make_pair("0", "1152\n"), std::make_pair("8", "4096\n")})
    {
        {
            // The inner block ends the key's life before the encoder is created, so the setting is
            // already written when the encoder starts up.
            KvOptionsKey key(L"Plugins\\Encoders\\FLAC Encoder", false);
            ASSERT_TRUE(
                key.WriteString(L"Settings (File Conversion)", Wide(std::string("Compression Level=") + level.first)));
        }
        EncoderPtr encoder = NewEncoder();
        ASSERT_TRUE(encoder);
        Progress progress;
        const std::string output = File(std::string("level") + level.first + ".flac");
        ASSERT_EQ(1, Convert(*encoder, download, output, L"FLAC Encoder", progress));
        const std::string blocks = File("blocksize.txt");
        ASSERT_EQ(0, RunQuiet({"metaflac", "--show-max-blocksize", output}, blocks));
        EXPECT_EQ(level.second, ReadFile(blocks)) << level.first;
    }
}

TEST_F(PlayerConvertTest, SpeakersSurviveAChainOfConversions)
{
    // 5.1 with the surround pair at the back, which FLAC names in a comment
    // and AIFF in a layout chunk: every file of the chain says 5.1, and the
    // channels stay in their places.
    const std::string first = File("chain.wav");
    ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", SignalOf("5.1", 6, 0.3), "-c:a",
                           "pcm_s16le", first}));
    ASSERT_EQ("5.1", ProbedLayout(first));
    const std::vector<double> samples = DecodedSamples(first, false, File("first.raw"));
    struct Step
    {
        const wchar_t* encoder;
        const char* type;
    } steps[] = {{L"FLAC Encoder", "flac"}, {L"AIFF Encoder", "aiff"}, {L"Uncompressed Wave", "wav"},
                 {L"FLAC Encoder", "flac"}, {L"Uncompressed Wave", "wav"}};
    std::string source = first;
    std::string type = "wav";
    int index = 0;
    // Each output is the next step's source, so a layout lost in one format shows up in the files
    // after it. The samples are compared with those of the first file, which keeps small changes
    // from adding up unnoticed.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(source + " -> " + step.type);
        const std::string output = File("chain" + std::to_string(++index) + "." + step.type);
        EncoderPtr encoder = NewEncoder();
        ASSERT_TRUE(encoder);
        Progress progress;
        // Called directly because Typed already returns the wide filename text with the type,
        // whereas the Convert helper would widen a narrow string. The temporaries live until the
        // call has returned.
        ASSERT_EQ(1, encoder->Convert(Typed(source, type).c_str(), Wide(output), 2, &OnProgress, &progress,
                                      step.encoder, L"File Conversion", 0))
            << Property(*encoder, L"Last Error");
        EXPECT_EQ("5.1", ProbedLayout(output));
        EXPECT_TRUE(samples == DecodedSamples(output, false, File("step.raw")));
        source = output;
        type = step.type;
    }
    // The comment is flac's own.
    const std::string tags = File("flac-tags.txt");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--export-tags-to=-", File("chain1.flac")}, tags));
    // 0x003F sets the six lowest speaker bits: front left, front right, front centre, low
    // frequency, back left and back right. The whole export is compared, so an additional tag in
    // the file would fail the test too.
    EXPECT_EQ("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x003F\n", ReadFile(tags));
}
