// The PCM of wavesource through the host, against what sox decodes from the
// same files, and the answers that describe the stream.
#include "plugins/common/PluginInstallTree.h"

#include "app/CAudioInputPluginOwner.h"
#include "plugins/wave/CZWWAVInputSource.h"
#include "system/KvFilename.h"

#include <cmath>
#include <cstring>

using namespace plugintest;

namespace {

// Makes small audio files with sox or ffmpeg, opens them through the plug-in and holds the
// delivered bytes and the described format against an independent decode by those tools. MakeSox
// writes a file, OpenInput opens it, and SoxWaveOrder or FfmpegFloats supplies the bytes that
// reading to the end must equal. A decoder that fails returns a short text in place of data, so
// the trouble surfaces as a mismatch. CountingSource drives the source class directly to watch
// buffer fills and frame positions, and RecordFields unpacks the binary format record of answer
// 30.
class WavePcmTest : public PluginTest
{
protected:
    // A file of sox's synthesised signal, a different one in each of up to
    // six channels; false when sox refused.
    bool MakeSox(const std::string& path, int rate, int bits, const char* encoding, int channels,
                 const std::vector<std::string>& typeArgs = {}, const char* seconds = "0.25")
    {
        // sox applies format options to the file named after them: rate and channels describe the
        // null input -n, while bits and encoding belong to the output path. The order of the
        // arguments therefore matters.
        std::vector<std::string> args = {"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n",
                                         "-b", std::to_string(bits), "-e", encoding};
        // Must precede the path for the same reason; the L16 test passes its raw type and byte
        // order here.
        args.insert(args.end(), typeArgs.begin(), typeArgs.end());
        // Each type and frequency pair feeds one channel in turn, so swapped or repeated channels
        // change the bytes. The volume keeps peaks below full scale.
        args.insert(args.end(), {path, "synth", seconds, "sine", "300-3000", "sine", "500", "square", "200",
                                 "triangle", "350", "sawtooth", "440", "sine", "800", "vol", "0.9"});
        return RunQuiet(args) == 0;
    }
    // What sox decodes from a file, in WAVE order: little-endian, 8-bit
    // unsigned, floats as floats.
    std::string SoxWaveOrder(const std::vector<std::string>& input, int bits, bool isFloat)
    {
        const std::string raw = File("reference.raw");
        std::vector<std::string> args = {"sox"};
        args.insert(args.end(), input.begin(), input.end());
        // isFloat is tested first, because 32 bits alone could mean either kind. 8-bit data is
        // asked for as unsigned even when the file stores it signed, so silence stored as 0x00 in
        // an AIFF is expected as 0x80.
        const char* encoding = isFloat ? "floating-point" : bits == 8 ? "unsigned-integer" : "signed-integer";
        args.insert(args.end(), {"-t", "raw", "-L", "-e", encoding, "-b", std::to_string(bits), raw});
        if (RunQuiet(args) != 0)
            return "sox failed";
        const std::string bytes = ReadFile(raw);
        unlink(raw.c_str());
        return bytes;
    }
    // The stored floats as ffmpeg decodes them, little-endian.
    std::string FfmpegFloats(const std::string& path)
    {
        const std::string raw = File("reference.f32");
        if (RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "f32le", raw}) != 0)
            return "ffmpeg failed";
        const std::string bytes = ReadFile(raw);
        unlink(raw.c_str());
        return bytes;
    }
    // The count is per channel: 0.25 s at 44,100 Hz gives "11025" for one channel and for six.
    std::string SoxFrames(const std::string& path)
    {
        const std::string out = File("frames.txt");
        if (RunQuiet({"soxi", "-s", path}, out) != 0)
            return "soxi failed";
        std::string frames = ReadFile(out);
        // Without the line end stripped, the text would never equal the plug-in's answer.
        while (!frames.empty() && frames.back() == '\n')
            frames.pop_back();
        return frames;
    }

    // A wrong result from Open is recorded but does not stop the test, and the object is returned
    // all the same. The callers' ASSERT_TRUE on it guards against null only.
    std::unique_ptr<IKvAudioInput> OpenInput(const std::string& text, int expect = 0)
    {
        std::unique_ptr<IKvAudioInput> input = Plugin("wav").Input();
        EXPECT_TRUE(input);
        if (input)
        {
            EXPECT_EQ(expect, input->Open(Wide(text))) << text;
        }
        return input;
    }

    // Target for one-byte reads that must deliver nothing: 0 at the end of the data, -1 when no
    // file was opened.
    char m_byte = 0;
};

// One file type, every sample kind and channel count.
class WaveFormatsTest : public WavePcmTest, public ::testing::WithParamInterface<const char*>
{
};

// Five sample kinds by three channel counts make 15 files for a type, or 12 for aiff, which skips
// floats.
TEST_P(WaveFormatsTest, PcmEqualsWhatSoxDecodes)
{
    const std::string type = GetParam();
    struct Kind
    {
        int bits;
        const char* encoding;
        bool isFloat; // how the plug-in describes and delivers it
    };
    // 32-bit integers stay integers in every type, AIFF's included.
    std::vector<Kind> kinds = {{8, type == "wav" || type == "w64" ? "unsigned-integer" : "signed-integer", false},
                               {16, "signed-integer", false},
                               {24, "signed-integer", false},
                               {32, "signed-integer", false}};
    // Plain AIFF has no float samples.
    if (type != "aiff")
        kinds.push_back({32, "floating-point", true});
    ASSERT_TRUE(Plugin("wav").IsLoaded());
    for (const Kind& kind : kinds)
        for (int channels : {1, 2, 6})
        {
            // The encoding is part of the name because the two 32-bit kinds would otherwise share
            // one file.
            const std::string name = "k" + std::to_string(kind.bits) + kind.encoding + "-" + std::to_string(channels) +
                                     "." + type;
            SCOPED_TRACE(name);
            const std::string path = File(name);
            ASSERT_TRUE(MakeSox(path, 44100, kind.bits, kind.encoding, channels));
            std::unique_ptr<IKvAudioInput> input = OpenInput(path);
            ASSERT_TRUE(input);
            const std::string frames = SoxFrames(path);
            EXPECT_EQ("44100", Info(*input, 8));
            EXPECT_EQ(std::to_string(channels), Info(*input, 9));
            EXPECT_EQ(std::to_string(kind.bits), Info(*input, 10));
            EXPECT_EQ(frames, Info(*input, 12));
            // Length in milliseconds, rounded to the nearest: 11025 frames * 1000 / 44100 = 250.
            EXPECT_EQ(std::to_string(std::llround(std::stod(frames) * 1000.0 / 44100.0)), Info(*input, 1));
            // Bytes per second over 125 are kilobits per second, with the fraction cut off: 16-bit
            // stereo is 176400 / 125 = 1411, and 8-bit mono is 352 rather than 353.
            EXPECT_EQ(std::to_string(44100 * channels * kind.bits / 8 / 125), Info(*input, 0));
            // An odd read size, so reads end inside frames and across fills.
            const std::string pcm = ReadAll(*input, 7777);
            std::string reference;
            if (kind.isFloat && (type == "caf" || type == "w64"))
                reference = FfmpegFloats(path); // sox's reader of these rescales floats by their peak
            else
                reference = SoxWaveOrder({path}, kind.bits, kind.isFloat);
            // The sizes are compared first because they print as two readable numbers; the
            // contents are compared as a bool, since EXPECT_EQ on the strings would print binary
            // data.
            EXPECT_EQ(reference.size(), pcm.size());
            EXPECT_TRUE(reference == pcm);
            // Past the end a read answers 0, which differs from the -1 of an input without an open
            // file.
            EXPECT_EQ(0, input->Read(&m_byte, 1));
        }
}

INSTANTIATE_TEST_SUITE_P(Types, WaveFormatsTest, ::testing::Values("wav", "aiff", "aifc", "au", "w64", "caf"));

TEST_F(WavePcmTest, L16TakesItsFormatFromTheNameProperties)
{
    const std::string path = File("voice.l16");
    // The result is 12000 big-endian samples, 24000 bytes, with no header to say what they are.
    ASSERT_TRUE(MakeSox(path, 48000, 16, "signed-integer", 1, {"-t", "raw", "-B"}));
    KvFilename named(Wide(path).GetString());
    named.SetPropertyInt(L"SampleRate", 48000);
    named.SetPropertyInt(L"Channels", 1);
    const std::string text = Utf8(named.GetXMLFNText());
    // If the properties were lost from the text, the bare path would be opened and only the
    // defaults below would be tested.
    ASSERT_NE(text, path);
    std::unique_ptr<IKvAudioInput> input = OpenInput(text);
    ASSERT_TRUE(input);
    EXPECT_EQ("48000", Info(*input, 8));
    EXPECT_EQ("1", Info(*input, 9));
    EXPECT_EQ("16", Info(*input, 10));
    EXPECT_EQ("12000", Info(*input, 12));
    // sox needs the input's format spelled out as well. It reads with -B and writes with the -L
    // that SoxWaveOrder adds, so the match shows that the plug-in swaps the bytes.
    EXPECT_TRUE(ReadAll(*input) ==
                SoxWaveOrder({"-t", "raw", "-r", "48000", "-b", "16", "-e", "signed-integer", "-c", "1", "-B", path},
                             16, false));

    // Without properties: 44,100 Hz, 16 bits, two channels.
    std::unique_ptr<IKvAudioInput> plain = OpenInput(path);
    ASSERT_TRUE(plain);
    EXPECT_EQ("44100", Info(*plain, 8));
    EXPECT_EQ("2", Info(*plain, 9));
    EXPECT_EQ("16", Info(*plain, 10));
    // The same 24000 bytes at 4 bytes a frame make 6000 frames.
    EXPECT_EQ("6000", Info(*plain, 12));
}

TEST_F(WavePcmTest, TheExtensionChoosesTheParser)
{
    ASSERT_TRUE(MakeSox(File("src.aiff"), 44100, 16, "signed-integer", 2));
    ASSERT_TRUE(MakeSox(File("src.w64"), 44100, 16, "signed-integer", 2));
    ASSERT_TRUE(MakeSox(File("src.wav"), 44100, 16, "signed-integer", 2));
    // Known extensions match in any letter case, and unknown or absent ones are read as WAVE. A
    // known extension over another type's contents is refused; the contents are not used to pick a
    // different parser.
    struct Case
    {
        const char* from;
        const char* to;
        bool opens;
    } cases[] = {
        {"src.aiff", "upper.AIFF", true}, {"src.w64", "upper.W64", true},  {"src.wav", "other.bin", true},
        {"src.wav", "noext", true},       {"src.aiff", "aiff.wav", false}, {"src.wav", "wave.aif", false},
        {"src.w64", "w64.wav", false},
    };
    for (const Case& c : cases)
    {
        kvtest::WriteFile(File(c.to), ReadFile(File(c.from)));
        std::unique_ptr<IKvAudioInput> input = Plugin("wav").Input();
        ASSERT_TRUE(input);
        const int result = input->Open(Wide(File(c.to)));
        EXPECT_EQ(c.opens, result == 0) << c.to;
        if (c.opens)
        {
            // The reference comes from the source file, whose extension names its real format to
            // sox as well.
            EXPECT_TRUE(ReadAll(*input) == SoxWaveOrder({File(c.from)}, 16, false)) << c.to;
        }
        else
        {
            EXPECT_EQ(-1, input->Read(&m_byte, 1)) << c.to;
        }
    }
    std::unique_ptr<IKvAudioInput> missing = Plugin("wav").Input();
    EXPECT_EQ(-1, missing->Open(Wide(File("missing.wav"))));
    EXPECT_EQ("<-1>", Info(*missing, 30));
}

// The source itself, to see its fills, its frame position and its seeks.
class CountingSource : public CZWWAVInputSource
{
public:
    explicit CountingSource(IKvAudioInputOwner* owner) : CZWWAVInputSource(owner) {}
    // Records how many bytes the fill added to the buffer, not its result, so a fill at the end of
    // the data shows up as 0.
    int FillBuffer() override
    {
        const int before = m_bufferFill;
        const int result = CZWWAVInputSource::FillBuffer();
        fills.push_back(m_bufferFill - before);
        return result;
    }
    std::vector<int> fills;
};

TEST_F(WavePcmTest, FillsSeeksAndBitRate)
{
    ASSERT_TRUE(MakeSox(File("long.wav"), 44100, 16, "signed-integer", 2, {}, "2"));
    // The "s" suffix counts samples: 1000 frames of 4 bytes, 4000 bytes in all, far less than one
    // fill.
    ASSERT_EQ(0, RunQuiet({"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", File("short.wav"), "synth", "1000s",
                           "sine", "440"}));
    // Declared before both sources, so it is destroyed after them; they are constructed with its
    // address.
    CAudioInputPluginOwner owner;
    {
        CountingSource source(&owner);
        ASSERT_EQ(0, source.Open(Wide(File("short.wav"))));
        EXPECT_EQ("1411", Info(source, 0));
        std::vector<char> bytes(10000);
        EXPECT_EQ(4000, source.Read(bytes.data(), 10000));
        EXPECT_EQ(0, source.Read(bytes.data(), 10000));
        // Over both reads there is one fill with all the data and one that finds the end. A third
        // entry would mean the source keeps asking after it.
        EXPECT_EQ((std::vector<int>{4000, 0}), source.fills);
    }

    const std::string reference = SoxWaveOrder({File("long.wav")}, 16, false);
    ASSERT_EQ(size_t(88200 * 4), reference.size());
    CountingSource source(&owner);
    ASSERT_EQ(0, source.Open(Wide(File("long.wav"))));
    std::vector<char> bytes(70000);
    EXPECT_EQ(70000, source.Read(bytes.data(), 70000));
    EXPECT_EQ((std::vector<int>{65536, 65536}), source.fills); // 16,384 frames a fill
    // The position counts frames taken into the buffer, not those handed out: 2 * 16384 = 32768,
    // though the caller has received only 70000 / 4 = 17500.
    EXPECT_EQ(32768, source.GetFramePosition());

    // The text is a time in milliseconds and the frame is cut to a whole number: 100.5 * 44.1 =
    // 4432.05 gives 4432. Negative times and text that is no number go to 0. A time past the end
    // is kept, not clamped to the 88200 frames, and a huge one saturates at INT64_MAX.
    struct Seek
    {
        const wchar_t* text;
        int64_t frame;
    } seeks[] = {
        {L"100.5", 4432}, {L"1000.5", 44122}, {L"0", 0},        {L"-5", 0},           {L"-1e300", 0},
        {L"junk", 0},     {L"2000", 88200},   {L"2500", 110250}, {L"1e300", INT64_MAX},
    };
    for (const Seek& s : seeks)
    {
        // The first seek comes while 131072 - 70000 = 61072 bytes are still unread in the buffer;
        // had they survived it, the rest read below would start with them.
        EXPECT_EQ(0, source.SetValue(3, s.text));
        EXPECT_EQ(s.frame, source.GetFramePosition()) << kvtest::Narrow(s.text);
        const std::string rest = ReadAll(source, 30000);
        // Clamping avoids overflow in the multiplication and an exception from substr, which
        // accepts an offset equal to the size and then returns an empty string.
        const size_t from = size_t(std::min<int64_t>(s.frame, 88200)) * 4;
        EXPECT_TRUE(rest == reference.substr(from)) << kvtest::Narrow(s.text);
    }
    EXPECT_EQ(-1, source.SetValue(4, L"0"));
}

// Decodes a GetInfo 30 answer with base64 and reads the record with
// python's struct at its fixed offsets.
std::string RecordFields(const std::string& base64Text, const std::string& folder)
{
    // The folder is joined without a separator, so it has to end with a slash.
    const std::string text = folder + "record.b64";
    const std::string bytes = folder + "record.bin";
    const std::string fields = folder + "record.txt";
    WriteFile(text, base64Text);
    if (RunQuiet({"base64", "-d", text}, bytes) != 0)
        return "base64 failed";
    // The nine leading fields take 24 bytes and the 16-byte identifier ends at 40. Then 32 entries
    // of 44 bytes reach 1448, where a last 4-byte field brings the record to 1452. An entry is
    // printed only when its byte at offset 4 is nonzero.
    const std::string script =
        "import struct, sys\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "print(len(d))\n"
        "print(*struct.unpack_from('<HHIIHHHHI', d, 0))\n"
        "a, b, c, e = struct.unpack_from('<IHH8s', d, 24)\n"
        "print('%08X-%04X-%04X-%s' % (a, b, c, e.hex().upper()))\n"
        "print(*[struct.unpack_from('<iB3xf', d, 40 + 44 * i) for i in range(32)\n"
        "        if struct.unpack_from('<B', d, 44 + 44 * i)[0]])\n"
        "print(struct.unpack_from('<I', d, 1448)[0] & 4)\n";
    if (RunQuiet({"python3", "-c", script, bytes}, fields) != 0)
        return "python failed";
    return ReadFile(fields);
}

TEST_F(WavePcmTest, FormatRecordInBase64)
{
    ASSERT_TRUE(MakeSox(File("six.wav"), 44100, 24, "signed-integer", 6));
    ASSERT_TRUE(MakeSox(File("float.caf"), 48000, 32, "floating-point", 2));
    ASSERT_TRUE(MakeSox(File("mono.aiff"), 22050, 16, "signed-integer", 1));
    ASSERT_TRUE(MakeSox(File("int32.aiff"), 44100, 32, "signed-integer", 2));
    struct Case
    {
        const char* name;
        // For six.wav, 6 channels * 3 bytes = 18 bytes a frame and 44100 * 18 = 793800 a second;
        // 63 has the six lowest bits set, one for each channel.
        const char* fields;
    } cases[] = {
        // The extensible header's speakers (5.1) come along.
        {"six.wav", "1452\n1 6 44100 793800 18 24 0 24 63\n00000001-0000-0010-800000AA00389B71\n"
                    "(2, 1, 0.0) (3, 1, 0.0) (4, 1, 0.0) (5, 1, 10.0) (6, 1, 0.0) (7, 1, 0.0)\n4\n"},
        {"float.caf", "1452\n3 2 48000 384000 8 32 0 32 0\n00000003-0000-0010-800000AA00389B47\n"
                      "(2, 1, 0.0) (3, 1, 0.0)\n0\n"},
        {"mono.aiff", "1452\n1 1 22050 44100 2 16 0 16 0\n00000001-0000-0010-800000AA00389B71\n(1, 1, 0.0)\n4\n"},
        // 32-bit integers are described as integers.
        {"int32.aiff", "1452\n1 2 44100 352800 8 32 0 32 0\n00000001-0000-0010-800000AA00389B71\n"
                       "(2, 1, 0.0) (3, 1, 0.0)\n4\n"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IKvAudioInput> input = OpenInput(File(c.name));
        ASSERT_TRUE(input);
        const std::string text = Info(*input, 30);
        // Lines of 64 characters.
        EXPECT_EQ(64u, text.find('\n')) << c.name;
        EXPECT_EQ(c.fields, RecordFields(text, m_work)) << c.name;
    }
}

} // namespace

TEST_F(WavePcmTest, Wave64FilesWithTheExtensibleFormatOpen)
{
    // ffmpeg writes the 40-byte extensible fmt for every W64 file above 16
    // bits, of floats or of more than two channels.
    struct Case
    {
        const char* what;
        const char* codec;
        int channels;
        // Names ffmpeg's headerless format with the same sample layout as the codec, so the
        // reference involves no conversion.
        const char* raw;
        const char* info;
        const char* header;
    } cases[] = {
        {"16-bit mono", "pcm_s16le", 1, "s16le", "44100/1/16", "1 1 44100 88200 2 16 0 16 0"},
        {"24-bit stereo", "pcm_s24le", 2, "s24le", "44100/2/24", "1 2 44100 264600 6 24 0 24 3"},
        {"32-bit integers", "pcm_s32le", 2, "s32le", "44100/2/32", "1 2 44100 352800 8 32 0 32 3"},
        {"32-bit floats", "pcm_f32le", 2, "f32le", "44100/2/32", "3 2 44100 352800 8 32 0 32 3"},
        {"16-bit 5.1", "pcm_s16le", 6, "s16le", "44100/6/16", "1 6 44100 529200 12 16 0 16 63"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("ffmpeg.w64");
        // The noise need not be repeatable, because the reference is decoded later from this very
        // file. Each case overwrites the last one's file, which -y permits.
        ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "aevalsrc=0.8*sin(2*PI*440*t)+0.1*random(0):d=0.3", "-ac",
                               std::to_string(c.channels), "-c:a", c.codec, path}));
        std::unique_ptr<IKvAudioInput> input = OpenInput(path);
        ASSERT_TRUE(input);
        EXPECT_EQ(c.info, Info(*input, 8) + "/" + Info(*input, 9) + "/" + Info(*input, 10));
        const std::string fields = RecordFields(Info(*input, 30), m_work);
        // Skips the five characters of "1452" and its line end, then takes the second line, which
        // holds the nine leading fields.
        EXPECT_EQ(c.header, fields.substr(5, fields.find('\n', 5) - 5));
        const std::string raw = File("ffmpeg.raw");
        ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", c.raw, raw}));
        const std::string reference = ReadFile(raw);
        const std::string pcm = ReadAll(*input, 7777);
        EXPECT_EQ(reference.size(), pcm.size());
        EXPECT_TRUE(reference == pcm);
    }
}
