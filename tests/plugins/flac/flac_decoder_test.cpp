// flacsource's input source at its edges: what it answers before and after
// the first frame, seeks, streams that change or break in the middle, the
// "Decode Through Errors" setting, a buffer without room and the packing of
// samples into PCM bytes.
#include "FlacTestFiles.h"

#include "plugins/flac/CFlacDecoder.h"

#include <cstring>

using namespace plugintest;
using namespace flactest;

namespace {

// STREAMINFO's 36-bit total sample count, replaced in a file's bytes: it is
// the low 36 bits of the 8 bytes after the block and frame sizes.
std::string WithTotalSamples(std::string bytes, uint64_t total)
{
    const size_t at = 4 + 4 + 10;
    uint64_t word = 0;
    for (size_t i = 0; i < 8; ++i)
        word = word << 8 | uint8_t(bytes[at + i]);
    word = (word & ~((uint64_t(1) << 36) - 1)) | (total & ((uint64_t(1) << 36) - 1));
    for (size_t i = 0; i < 8; ++i)
        bytes[at + i] = char(word >> (8 * (7 - i)));
    return bytes;
}

class FlacDecoderTest : public FlacTest
{
protected:
    static std::string ReadBytes(IKvAudioInput& input, int count)
    {
        std::string bytes(size_t(count), '\0');
        const int got = input.Read(&bytes[0], count);
        bytes.resize(got > 0 ? size_t(got) : 0);
        return bytes;
    }
    // A stereo file and flac's decode of it.
    std::string MakeStereo(const std::string& name, const char* seconds, std::string& reference)
    {
        const std::string path = FlacTest::MakeStereo(name, {}, seconds);
        reference = FlacDecode(path, 16);
        EXPECT_FALSE(reference.empty());
        return path;
    }
};

TEST_F(FlacDecoderTest, AnswersBeforeAndAfterTheFirstFrame)
{
    std::string reference;
    const std::string path = MakeStereo("a.flac", "1", reference);
    std::unique_ptr<IKvAudioInput> input = Plugin("flac").Input();
    ASSERT_TRUE(input);
    EXPECT_EQ("<-1>", Info(*input, 3));
    EXPECT_EQ("-1", Info(*input, 0));
    EXPECT_EQ("4", Info(*input, 24));
    EXPECT_EQ("FLAC input plug-in", Info(*input, 2));
    EXPECT_EQ("FLAC;Free Lossless Audio Codec (*.flac)", Info(*input, 4));
    // Type 16 is answered and writes nothing.
    KvString untouched(L"x");
    KvDllString out(untouched);
    EXPECT_EQ(0, input->GetInfo(16, out));
    EXPECT_EQ(L"x", untouched);
    EXPECT_EQ("<-1>", Info(*input, 11));

    ASSERT_EQ(0, input->Open(Wide(path)));
    EXPECT_EQ("0", Info(*input, 3));
    EXPECT_EQ("-1", Info(*input, 0));
    EXPECT_EQ("1000", Info(*input, 1));
    // The first frame (4,096 stereo samples of two bytes) is decoded.
    EXPECT_TRUE(ReadBytes(*input, 100) == reference.substr(0, 100));
    EXPECT_EQ("0", Info(*input, 3));
    const int kbps = std::stoi(Info(*input, 0));
    EXPECT_GT(kbps, 0);
    EXPECT_LT(kbps, 1500); // a frame of 16-bit stereo CD audio, compressed
    // Past its end the second one is.
    EXPECT_TRUE(ReadBytes(*input, 16384) == reference.substr(100, 16384));
    EXPECT_EQ(std::to_string(4096 * 1000 / 44100), Info(*input, 3));
    EXPECT_EQ("4", Info(*input, 24));
}

TEST_F(FlacDecoderTest, SeeksToTheSampleOfATime)
{
    std::string reference;
    const std::string path = MakeStereo("seek.flac", "2", reference);
    std::unique_ptr<IKvAudioInput> input = OpenInput(path);
    ASSERT_TRUE(input);
    ReadBytes(*input, 5000);
    // 44,100 * 1500.5 / 1000 + 0.5, truncated.
    ASSERT_EQ(0, input->SetValue(3, L"1500.5"));
    EXPECT_TRUE(ReadBytes(*input, 8000) == reference.substr(66172 * 4, 8000));
    EXPECT_EQ(std::to_string(66172 * 1000 / 44100), Info(*input, 3));
    // A time before the start is the start; one past the end is refused.
    ASSERT_EQ(0, input->SetValue(3, L"-20"));
    EXPECT_TRUE(ReadBytes(*input, 8000) == reference.substr(0, 8000));
    EXPECT_EQ(-1, input->SetValue(3, L"2500"));
    EXPECT_EQ(-1, input->SetValue(3, L"1e300"));
    // The decoder goes on where it stood.
    ASSERT_EQ(0, input->SetValue(3, L"1000"));
    EXPECT_TRUE(ReadAll(*input) == reference.substr(44100 * 4));
}

TEST_F(FlacDecoderTest, SeekTimesAreTakenAtFloatPrecision)
{
    // Four hours and a half of silence at 1,000 Hz (a sparse file of zeros
    // for flac to read): sample numbers are milliseconds, and 16,777,217 is
    // no float.
    const std::string raw = File("long.raw");
    const std::string path = File("long.flac");
    WriteFile(raw, "");
    ASSERT_EQ(0, truncate(raw.c_str(), 16800000));
    ASSERT_EQ(0, RunQuiet({"flac", "-s", "-f", "--force-raw-format", "--channels=1", "--bps=8", "--sample-rate=1000",
                           "--sign=signed", "--endian=little", raw, "-o", path}));
    unlink(raw.c_str());
    std::unique_ptr<IKvAudioInput> input = OpenInput(path);
    ASSERT_TRUE(input);
    ASSERT_EQ(0, input->SetValue(3, L"16777217"));
    EXPECT_EQ(1u, ReadBytes(*input, 1).size());
    EXPECT_EQ("16777216", Info(*input, 3));
}

TEST_F(FlacDecoderTest, TotalSamplesKeepAll36Bits)
{
    std::string reference;
    const std::string path = MakeStereo("big.flac", "0.2", reference);
    WriteFile(path, WithTotalSamples(ReadFile(path), 3000000000ull));
    std::unique_ptr<IKvAudioInput> input = OpenInput(path);
    ASSERT_TRUE(input);
    EXPECT_EQ("3000000000", Info(*input, 12));
    EXPECT_EQ("68027210", Info(*input, 1)); // 3e9 / 44,100 s
    EXPECT_TRUE(ReadAll(*input) == reference);
}

TEST_F(FlacDecoderTest, WithoutALengthASeekChangesNothing)
{
    std::string reference;
    const std::string path = MakeStereo("nolength.flac", "0.5", reference);
    WriteFile(path, WithTotalSamples(ReadFile(path), 0));
    std::unique_ptr<IKvAudioInput> input = OpenInput(path);
    ASSERT_TRUE(input);
    EXPECT_EQ("0", Info(*input, 1));
    const std::string first = ReadBytes(*input, 1000);
    EXPECT_EQ(-1, input->SetValue(3, L"100"));
    // The buffer was not emptied: the stream goes on after the first bytes.
    EXPECT_TRUE(first + ReadAll(*input) == reference);
}

TEST_F(FlacDecoderTest, AChannelChangeInTheMiddleStopsTheStream)
{
    std::string stereoPcm;
    const std::string stereo = MakeStereo("stereo.flac", "0.3", stereoPcm);
    const std::string mono = File("mono.flac");
    ASSERT_TRUE(MakeFlac(mono, 44100, 16, 1, "0.3"));
    const std::string joined = File("joined.flac");
    WriteFile(joined, ReadFile(stereo) + AudioFrames(mono));
    std::unique_ptr<IKvAudioInput> input = OpenInput(joined);
    ASSERT_TRUE(input);
    EXPECT_TRUE(ReadAll(*input) == stereoPcm);
    char byte = 0;
    EXPECT_EQ(0, input->Read(&byte, 1));
}

TEST_F(FlacDecoderTest, DecodeThroughErrorsDecidesWhatADamagedFrameDoes)
{
    std::string reference;
    const std::string path = MakeStereo("damaged.flac", "1", reference);
    std::string bytes = ReadFile(path);
    const size_t audio = size_t(FirstFrameOffset(path));
    ASSERT_GT(bytes.size(), audio + 1000);
    bytes[audio + (bytes.size() - audio) / 2] ^= 0x5A;
    WriteFile(path, bytes);
    const size_t lastFrame = reference.size() % 16384 ? reference.size() % 16384 : 16384;

    // The default: playback goes on past the damage to the last frame.
    {
        std::unique_ptr<IKvAudioInput> input = OpenInput(path);
        ASSERT_TRUE(input);
        const std::string pcm = ReadAll(*input);
        EXPECT_GE(pcm.size() + 16384, reference.size());
        ASSERT_GE(pcm.size(), lastFrame);
        EXPECT_TRUE(pcm.substr(pcm.size() - lastFrame) == reference.substr(reference.size() - lastFrame));
        EXPECT_FALSE(pcm == reference);
    }
    // Switched off: the first error ends decoding, also after a seek.
    SetSetting(L"Decode Through Errors", 0);
    {
        std::unique_ptr<IKvAudioInput> input = OpenInput(path);
        ASSERT_TRUE(input);
        const std::string pcm = ReadAll(*input);
        EXPECT_LT(pcm.size(), reference.size() / 2 + 16384);
        EXPECT_TRUE(reference.compare(0, pcm.size(), pcm) == 0);
        EXPECT_EQ(-1, input->SetValue(3, L"0"));
        EXPECT_TRUE(ReadAll(*input).empty());
    }
    // Another input source made after the change back reads the setting again.
    SetSetting(L"Decode Through Errors", 1);
    std::unique_ptr<IKvAudioInput> again = OpenInput(path);
    ASSERT_TRUE(again);
    EXPECT_GE(ReadAll(*again).size() + 16384, reference.size());
}

TEST_F(FlacDecoderTest, CommandsAndFilesThatAreNoStreams)
{
    std::string reference;
    // Longer than the decoder reads ahead.
    const std::string path = MakeStereo("c.flac", "3", reference);
    std::unique_ptr<IKvAudioInput> input = OpenInput(path);
    ASSERT_TRUE(input);
    EXPECT_EQ(0, input->Command(0, 0, 0));
    EXPECT_EQ(-1, input->Command(1, 0, 0)); // no settings dialog yet
    EXPECT_EQ(1, input->Command(3, 0, 0));
    EXPECT_EQ(1, input->Command(4, 0, 0));
    EXPECT_EQ(-1, input->Command(7, 0, 0));
    const std::string first = ReadBytes(*input, 100);
    EXPECT_EQ(100u, first.size());
    // Closing the reader early ends the stream after what was decoded.
    EXPECT_EQ(0, input->Command(2, 0, 0));
    EXPECT_LT(ReadAll(*input).size(), reference.size());

    WriteFile(File("text.flac"), std::string(20000, 'x'));
    WriteFile(File("empty.flac"), "");
    WriteFile(File("head.flac"), ReadFile(path).substr(0, 30));
    for (const char* name : {"text.flac", "empty.flac", "head.flac", "missing.flac"})
    {
        std::unique_ptr<IKvAudioInput> bad = Plugin("flac").Input();
        ASSERT_TRUE(bad);
        EXPECT_EQ(-1, bad->Open(Wide(File(name)))) << name;
        char byte = 0;
        EXPECT_GE(0, bad->Read(&byte, 1)) << name;
    }
}

// The input source in this program, to fill its buffer by hand.
class CFilledDecoder : public flacsource::CFlacDecoder
{
public:
    using CFlacDecoder::CFlacDecoder;
    // Marks the buffer but its last free bytes as holding unread PCM.
    void LeaveRoomFor(int free, int unread, char mark)
    {
        std::memset(GetBuffer(), mark, size_t(m_bufferSize));
        m_bufferFill = m_bufferSize - free;
        m_readPosition = m_bufferFill - unread;
    }
    int Fill() const { return m_bufferFill; }
};

TEST_F(FlacDecoderTest, AFillWithoutRoomForTheLargestFrameDecodesNothing)
{
    std::string reference;
    const std::string path = MakeStereo("room.flac", "0.5", reference);
    CAudioInputPluginOwner owner;
    CFilledDecoder decoder(&owner);
    ASSERT_EQ(0, decoder.Open(Wide(path)));
    // The largest frame: 4,096 samples of two channels of two bytes.
    decoder.LeaveRoomFor(16383, 100, 'm');
    EXPECT_EQ(0, decoder.FillBuffer());
    EXPECT_EQ(flacsource::CFlacDecoder::DecoderBufferSize - 16383, decoder.Fill());
    EXPECT_EQ("-1", Info(decoder, 0)); // no frame was decoded
    EXPECT_TRUE(ReadBytes(decoder, 100) == std::string(100, 'm'));
    EXPECT_TRUE(ReadAll(decoder) == reference);
}

TEST(FlacPackSamples, ContainersAndSigns)
{
    struct Case
    {
        const char* what;
        uint32_t bits;
        bool unsigned8;
        std::vector<int32_t> left, right; // right empty: mono
        std::string bytes;
    } cases[] = {
        {"8-bit unsigned", 8, true, {-128, 0, 127}, {}, std::string("\x00\x80\xFF", 3)},
        {"8-bit as stored", 8, false, {-128, 0, 127}, {}, std::string("\x80\x00\x7F", 3)},
        {"4-bit in a byte", 4, true, {-8, 7}, {}, std::string("\x78\x87", 2)},
        {"16-bit stereo interleaved", 16, false, {1, -2}, {0x1234, -32768}, std::string("\x01\x00\x34\x12\xFE\xFF\x00\x80", 8)},
        {"12-bit not rescaled", 12, false, {-2048, 2047}, {}, std::string("\x00\xF8\xFF\x07", 4)},
        {"20-bit in three bytes", 20, false, {-524288, 524287}, {}, std::string("\x00\x00\xF8\xFF\xFF\x07", 6)},
        {"24-bit", 24, false, {-8388608, 0x123456}, {}, std::string("\x00\x00\x80\x56\x34\x12", 6)},
        {"32-bit", 32, false, {INT32_MIN, 0x12345678}, {}, std::string("\x00\x00\x00\x80\x78\x56\x34\x12", 8)},
        {"28-bit in four bytes", 28, false, {-134217728, 1}, {}, std::string("\x00\x00\x00\xF8\x01\x00\x00\x00", 8)},
    };
    for (const Case& c : cases)
    {
        const int32_t* channels[2] = {c.left.data(), c.right.data()};
        const uint32_t count = c.right.empty() ? 1 : 2;
        std::string out(c.bytes.size() + 4, '\x55');
        uint32_t written = 0;
        ASSERT_TRUE(flacsource::CDecoderCommon::PackSamples(channels, uint32_t(c.left.size()), c.unsigned8, count,
                                                            c.bits, reinterpret_cast<KvByte*>(&out[0]), &written))
            << c.what;
        EXPECT_EQ(c.bytes.size(), written) << c.what;
        EXPECT_TRUE(out == c.bytes + std::string(4, '\x55')) << c.what;
    }
    // Whole frames: 4,096 stereo 16-bit samples, 1,152 mono 24-bit ones.
    std::vector<int32_t> zeros(4096, 0);
    const int32_t* two[2] = {zeros.data(), zeros.data()};
    std::vector<KvByte> big(4096 * 6);
    uint32_t written = 0;
    EXPECT_TRUE(flacsource::CDecoderCommon::PackSamples(two, 4096, false, 2, 16, big.data(), &written));
    EXPECT_EQ(16384u, written);
    EXPECT_TRUE(flacsource::CDecoderCommon::PackSamples(two, 1152, false, 1, 24, big.data(), &written));
    EXPECT_EQ(3456u, written);
    // No container above 32 bits: nothing is written.
    big[0] = 0x42;
    written = 7;
    EXPECT_FALSE(flacsource::CDecoderCommon::PackSamples(two, 1, false, 1, 33, big.data(), &written));
    EXPECT_EQ(0x42, big[0]);
    EXPECT_EQ(7u, written);
}

} // namespace
