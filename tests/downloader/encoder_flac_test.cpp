/*
 * Drives the FLAC encoder through CEncoderPlugin and lets the flac command-line tool judge the
 * files. Audio goes in by two paths, both after Load. EncodeFile takes a WAV, returns once the
 * work has started and reports to a RecordingOwner while PumpUntil runs; BeginBufferEncoding,
 * Write and then Finish or Abort take raw PCM and answer directly. The buffer test also runs the
 * wave and AIFF encoders, which have to treat incomplete input in the same way.
 */
#include "EncoderTestSupport.h"

#include "downloader/CEncoderHost.h"
#include "system/KvLibrary.h"

using namespace encodertest;

namespace {

class EncoderFlacTest : public EncoderMainTest
{
protected:
    // Temporary outputs are recognised by ".part-" in their names. The callers test only for
    // emptiness, so the list is left unsorted.
    std::vector<std::string> StrayFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_work))
            if (entry.path().filename().string().find(".part-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(EncoderFlacTest, AWavEncodedThroughTheHostDecodesToTheSamePCM)
{
    struct Case
    {
        int rate;
        int bits;
        int channels;
    } cases[] = {{44100, 16, 2}, {96000, 24, 2}, {22050, 8, 1}, {48000, 24, 6}, {44100, 32, 2}};
    for (const Case& c : cases)
    {
        const std::string tag = std::to_string(c.rate) + "-" + std::to_string(c.bits) + "-" + std::to_string(c.channels);
        const std::string source = m_work + "src-" + tag + ".wav";
        ASSERT_TRUE(MakeWav(source, c.rate, c.bits, c.channels, 2.5));
        RecordingOwner owner;
        CEncoderPlugin plugin(L"FLAC Encoder", L"File Conversion");
        ASSERT_TRUE(plugin.Load(&owner, true));
        ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + "track-" + tag), false)) << tag;
        ASSERT_TRUE(PumpUntil([&] { return owner.Ended(); }));
        EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events) << tag;
        // Reaching the "finished" event is not enough: the last progress value reported has to be
        // 100 as well.
        EXPECT_EQ(100, owner.progress.back());

        const std::string flacFile = m_work + "track-" + tag + ".flac";
        const std::string decoded = m_work + "dec-" + tag + ".wav";
        ASSERT_EQ(0, RunQuiet({"flac", "-s", "-d", "-f", "-o", decoded, flacFile})) << tag;
        // The decoded WAV may have a different header from the source, so only the sample data of
        // the two files is hashed and compared.
        const std::string expected = DataMd5(source);
        ASSERT_EQ(32u, expected.size());
        EXPECT_EQ(expected, DataMd5(decoded)) << tag;
    }
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(EncoderFlacTest, AnExistingOutputIsNotOverwritten)
{
    const std::string source = m_work + "in.wav";
    ASSERT_TRUE(MakeWav(source, 44100, 16, 2, 0.5));
    WriteFile(m_work + "song.flac", "keep me");
    RecordingOwner owner;
    CEncoderPlugin plugin(L"FLAC Encoder");
    ASSERT_TRUE(plugin.Load(&owner, true));
    ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + "song"), false));
    ASSERT_TRUE(PumpUntil([&] { return owner.Ended(); }));
    EXPECT_EQ("keep me", ReadFile(m_work + "song.flac"));
    // With song.flac taken, the output moves to the next free name, "song (1).flac". flac -t
    // decodes it completely without writing anything, so a truncated file would fail here.
    EXPECT_EQ(0, RunQuiet({"flac", "-s", "-t", m_work + "song (1).flac"}));
}

TEST_F(EncoderFlacTest, UnsupportedAudioIsRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        int bits;
        int channels;
        const char* encoding;
        const wchar_t* reason;
        int rate;
    } cases[] = {
        {"nine channels", 16, 9, "signed-integer", L"at most 8 channels", 44100},
        {"two megahertz", 16, 1, "signed-integer", L"sample rate is too high", 2000000},
    };
    for (const Case& c : cases)
    {
        const std::string source = m_work + c.name + ".wav";
        // The short duration keeps the extreme rate cheap: 2000000 Hz * 0.01 s = 20000 samples, or
        // 40000 bytes of 16-bit mono.
        ASSERT_TRUE(MakeWav(source, c.rate, c.bits, c.channels, 0.01, c.encoding)) << c.name;
        RecordingOwner owner;
        CEncoderPlugin plugin(L"FLAC Encoder");
        ASSERT_TRUE(plugin.Load(&owner, true));
        EXPECT_EQ(-1, plugin.EncodeFile(Wide(source), Wide(m_work + "refused"), false)) << c.name;
        EXPECT_NE(std::wstring::npos, std::wstring(plugin.GetProperty(L"Last Error")).find(c.reason))
            << c.name << ": " << Utf8(plugin.GetProperty(L"Last Error"));
        EXPECT_TRUE(owner.events.empty());
        EXPECT_FALSE(std::filesystem::exists(m_work + "refused.flac"));
        kvtest::RemoveTree(source);
    }
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(EncoderFlacTest, AnAbortedOrIncompleteEncodingLeavesNoFile)
{
    // All three encoders have to meet the same rules: an aborted or unfinished output disappears,
    // and the same target can then be used again by the same plug-in object.
    for (const wchar_t* name : {L"FLAC Encoder", L"Uncompressed Wave", L"AIFF Encoder"})
    {
        CEncoderPlugin plugin(name);
        ASSERT_TRUE(plugin.Load(nullptr, true));
        const std::string target = m_work + "part." + Utf8(plugin.GetProperty(L"Extension"));
        const std::string pcm(4000, '\x05');
        // Aborted after some data.
        ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 8000, false));
        ASSERT_EQ(0, plugin.Write(pcm.data(), int32_t(pcm.size())));
        plugin.Abort();
        EXPECT_FALSE(std::filesystem::exists(target)) << Utf8(name);
        // Ending inside a frame is no complete output either.
        ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 8000, false));
        ASSERT_EQ(0, plugin.Write(pcm.data(), 3));
        EXPECT_FALSE(plugin.Finish()) << Utf8(name);
        EXPECT_FALSE(std::filesystem::exists(target)) << Utf8(name);
        // A frame split between two writes is joined.
        ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 8000, false));
        ASSERT_EQ(0, plugin.Write(pcm.data(), 3));
        // 3 + 3997 = 4000 bytes, which is 1000 whole frames of 4 bytes in the default CD format.
        // The 8000 bytes announced are no minimum, since Finish succeeds with half of them.
        ASSERT_EQ(0, plugin.Write(pcm.data(), 3997));
        EXPECT_TRUE(plugin.Finish()) << Utf8(name);
        EXPECT_TRUE(std::filesystem::exists(target)) << Utf8(name);
    }
    EXPECT_TRUE(StrayFiles().empty());
}

} // namespace
