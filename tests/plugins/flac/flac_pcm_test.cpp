// The PCM of flacsource through the host against what flac decodes from the
// same files (sox for the unsigned 8-bit bytes), and the answers that
// describe the stream.
#include "FlacTestFiles.h"

using namespace plugintest;
using namespace flactest;

namespace {

class FlacPcmTest : public FlacTest
{
protected:
    char m_byte = 0;
};

TEST_F(FlacPcmTest, PcmEqualsWhatFlacDecodes)
{
    ASSERT_TRUE(Plugin("flac").IsLoaded());
    // 32 bits since libFLAC 1.4.
    for (int bits : {12, 16, 20, 24, 32})
        for (int channels : {1, 2, 6})
        {
            const std::string what = std::to_string(bits) + " bit, " + std::to_string(channels) + " ch";
            SCOPED_TRACE(what);
            const std::string path = File("s" + std::to_string(bits) + "-" + std::to_string(channels) + ".flac");
            ASSERT_TRUE(MakeFlac(path, 44100, bits, channels));
            const std::string reference = FlacDecode(path, bits);
            ASSERT_FALSE(reference.empty());
            std::unique_ptr<IKvAudioInput> input = OpenInput(path);
            ASSERT_TRUE(input);
            EXPECT_EQ("44100", Info(*input, 8));
            EXPECT_EQ(std::to_string(channels), Info(*input, 9));
            // The depth, not the container.
            EXPECT_EQ(std::to_string(bits), Info(*input, 10));
            EXPECT_EQ(std::to_string(44100 * 3 / 10), Info(*input, 12));
            EXPECT_EQ("300", Info(*input, 1));
            // Odd piece sizes cut frames and samples apart.
            const std::string pcm = ReadAll(*input, 9999);
            EXPECT_EQ(reference.size(), pcm.size());
            EXPECT_TRUE(pcm == reference);
            EXPECT_EQ(0, input->Read(&m_byte, 1)) << "the end stays the end";
        }
}

TEST_F(FlacPcmTest, EightBitSamplesAreUnsignedBytes)
{
    for (int channels : {1, 2})
    {
        const std::string path = File("s8-" + std::to_string(channels) + ".flac");
        ASSERT_TRUE(MakeFlac(path, 22050, 8, channels));
        const std::string raw = File("s8.raw");
        ASSERT_EQ(0, RunQuiet({"sox", path, "-t", "raw", "-e", "unsigned-integer", "-b", "8", raw}));
        const std::string reference = ReadFile(raw);
        std::unique_ptr<IKvAudioInput> input = OpenInput(path);
        ASSERT_TRUE(input);
        const std::string pcm = ReadAll(*input);
        EXPECT_EQ(reference.size(), pcm.size());
        EXPECT_TRUE(pcm == reference) << channels << " ch";
        EXPECT_EQ("8", Info(*input, 10));
    }
}

} // namespace
