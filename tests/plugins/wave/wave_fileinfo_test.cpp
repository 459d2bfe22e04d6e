// wavesource's file information through the host: fields, the media-hash
// byte range, the format text, tag writing and its commands.
#include "plugins/common/PluginInstallTree.h"

#include "WaveTestFiles.h"


#include <cstdio>

using namespace plugintest;
using namespace ifftest;

namespace {

// The tests make a file by hand or with sox, open it through the host's wav plug-in, and compare
// the fields with known values. Tag tests set a field, call Close, which does the writing, and
// open the file again to see what reached the disk.
class WaveFileInfoTest : public PluginTest
{
protected:
    void TearDown() override
    {
        // Done here and not at the end of a test body, because a failed ASSERT leaves the body
        // early and the switch would stay on for the next test.
        SetDoNotWriteTags(0);
        PluginTest::TearDown();
    }
    // text is the path and expect the answer that Open has to give. The object comes back even
    // when Open refused, since some tests question it in that state. ASSERT cannot be used in a
    // function that returns a value, so callers check the pointer themselves.
    std::unique_ptr<IKvAudioFileInfo> OpenInfo(const std::string& text, int expect = 1)
    {
        std::unique_ptr<IKvAudioFileInfo> info = Plugin("wav").FileInfo();
        EXPECT_TRUE(info);
        if (info)
        {
            EXPECT_EQ(expect, info->Open(Wide(text))) << text;
        }
        return info;
    }
    // "<0>" stands for a refusal, which keeps it apart from a format text that is empty.
    static std::string FormatText(IKvAudioFileInfo& info)
    {
        KvString text;
        KvDllString out(text);
        return info.GetFormatText(out) ? Utf8(text) : std::string("<0>");
    }
    // sox picks the container from the extension in name. seconds is passed on as sox's length
    // argument, so "3000s" means 3,000 samples and not seconds.
    std::string SoxFile(const std::string& name, int rate, int bits, int channels,
                        const char* encoding = "signed-integer", const char* seconds = "0.1")
    {
        const std::string path = File(name);
        EXPECT_EQ(0, RunQuiet({"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b",
                               std::to_string(bits), "-e", encoding, path, "synth", seconds, "sine", "440"}));
        return path;
    }
    // The audio as sox decodes it.
    std::string SoxAudio(const std::string& path)
    {
        // Raw output has samples and no header or chunks, so a tag added to the container does not
        // change the result while a damaged sample does.
        const std::string raw = File("audio.raw");
        if (RunQuiet({"sox", path, "-t", "raw", "-L", raw}) != 0)
            return "sox failed";
        return ReadFile(raw);
    }
};

TEST_F(WaveFileInfoTest, TechnicalFields)
{
    // The bit rate is rate * bits * channels in whole kbit/s: 96000 * 24 * 2 gives 4608, and 44100
    // * 16 * 2 = 1,411,200 gives 1411. The last duration is 3,000 samples / 8,000 Hz = 0.375 s.
    struct Case
    {
        const char* name;
        int rate, bits, channels;
        const char* encoding;
        const char* seconds;
        const char* bitrate;
        const char* duration;
    } cases[] = {
        {"hi.wav", 96000, 24, 2, "signed-integer", "0.5", "4608", "0.5"},
        {"cd.aiff", 44100, 16, 2, "signed-integer", "1", "1411", "1"},
        {"float.caf", 48000, 32, 1, "floating-point", "0.25", "1536", "0.25"},
        {"mono.au", 8000, 8, 1, "signed-integer", "3000s", "64", "0.375"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = SoxFile(c.name, c.rate, c.bits, c.channels, c.encoding, c.seconds);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(c.bitrate, Field(*info, L"Bitrate"));
        EXPECT_EQ(c.duration, Field(*info, L"Duration"));
        EXPECT_EQ(std::to_string(c.channels), Field(*info, L"Channels"));
        EXPECT_EQ(std::to_string(c.rate), Field(*info, L"Sample Rate"));
        EXPECT_EQ(std::to_string(c.bits), Field(*info, L"Bit Depth"));
        // Also for float data.
        EXPECT_EQ("None (PCM)", Field(*info, L"Compression"));
        // Names compare exactly; a tag field without a value is not answered.
        EXPECT_EQ("<0>", Field(*info, L"bitrate"));
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ("<0>", Field(*info, L"UITS Payload"));
        EXPECT_EQ(1, info->Close());
    }
    // No frames: a duration of 0.
    WriteFile(File("empty.wav"), Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", "")));
    std::unique_ptr<IKvAudioFileInfo> empty = OpenInfo(File("empty.wav"));
    ASSERT_TRUE(empty);
    EXPECT_EQ("0", Field(*empty, L"Duration"));
    // The rate follows from the format alone; bytes divided by a duration of 0 could not give it.
    EXPECT_EQ("1411", Field(*empty, L"Bitrate"));
}

TEST_F(WaveFileInfoTest, MediaHashByteRange)
{
    // The end of a range is exclusive: 1,000 bytes from 54 end at 1054. For AIFF the range begins
    // at 46, so it takes in the 8 bytes of offset and block-size words ahead of the samples. The
    // upper-case extension and the unknown .bin must not change the answer.
    const std::string audio = Pattern(1000);
    const std::string aiff = wavetest::AiffWithDataAt54(audio);
    const std::string wave = wavetest::WaveWithDataAt54(audio);
    struct Case
    {
        const char* name;
        const std::string& bytes;
        const char* range;
    } cases[] = {
        {"x.aiff", aiff, "46-1054"}, {"x.aif", aiff, "46-1054"}, {"X.AIF", aiff, "46-1054"},
        {"x.wav", wave, "54-1054"},  {"x.bin", wave, "54-1054"},
    };
    for (const Case& c : cases)
    {
        WriteFile(File(c.name), c.bytes);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(File(c.name));
        ASSERT_TRUE(info);
        EXPECT_EQ(c.range, Field(*info, L"UITS Media Hash Byte Range")) << c.name;
    }

    // Where the data is not known the range is one the hash refuses, not
    // the empty text that would mean the whole file.
    WriteFile(File("broken.wav"), "RIFF\x04\0\0\0WAVE");
    std::unique_ptr<IKvAudioFileInfo> broken = OpenInfo(File("broken.wav"), 0);
    ASSERT_TRUE(broken);
    EXPECT_EQ("0-0", Field(*broken, L"UITS Media Hash Byte Range"));
    EXPECT_EQ("<0>", Field(*broken, L"Name"));
}

TEST_F(WaveFileInfoTest, FormatText)
{
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(SoxFile("x.wav", 44100, 16, 2));
    ASSERT_TRUE(info);
    EXPECT_EQ("Uncompressed Audio File (wav)\r\n44.1 kHz, 16 bit, 2 ch\r\n\r\nID3v2 Tag: none\r\n", FormatText(*info));

    std::unique_ptr<IKvAudioFileInfo> aiff = OpenInfo(SoxFile("Song.AIFF", 96000, 24, 1));
    ASSERT_TRUE(aiff);
    EXPECT_EQ(1, aiff->SetField(L"Name", L"Night Train"));
    EXPECT_EQ(1, aiff->Close());
    aiff = OpenInfo(File("Song.AIFF"));
    ASSERT_TRUE(aiff);
    const std::string text = FormatText(*aiff);
    // Position 0 means that the text starts with these lines. The match stops after "ID3v2." and
    // so leaves the tag's minor version open.
    EXPECT_EQ(0u, text.find("Uncompressed Audio File (AIFF)\r\n96.0 kHz, 24 bit, 1 ch\r\n\r\nID3v2.")) << text;
    EXPECT_NE(std::string::npos, text.find(" Tag: (")) << text;
    EXPECT_NE(std::string::npos, text.find("Night Train")) << text;
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));

    // The temporary pointer lives until the end of the full expression, so the reference is valid
    // during the call. An object that was never opened has no format text.
    EXPECT_EQ("<0>", FormatText(*Plugin("wav").FileInfo()));
}

TEST_F(WaveFileInfoTest, TagsAreWrittenAndRemovedWithoutTouchingTheAudio)
{
    for (const char* name : {"t.wav", "t.aiff"})
    {
        SCOPED_TRACE(name);
        const std::string path = SoxFile(name, 44100, 16, 2);
        const std::string audio = SoxAudio(path);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        // The second special character lies beyond U+FFFF: one 4-byte sequence in UTF-8, a
        // surrogate pair in UTF-16. It shows that such text survives the tag in both directions.
        EXPECT_EQ(1, info->SetField(L"Name", L"Caf\u00e9 \U0001F3B5"));
        EXPECT_EQ(1, info->SetField(L"Artist", L"Someone"));
        EXPECT_EQ(1, info->Close());
        EXPECT_EQ(0, RunQuiet({"sox", "--i", path}));
        EXPECT_TRUE(SoxAudio(path) == audio);

        info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ("Caf\xC3\xA9 \xF0\x9F\x8E\xB5", Field(*info, L"Name"));
        EXPECT_EQ("Someone", Field(*info, L"Artist"));
        // Command 0 removes the tag at once and reads the file again.
        EXPECT_EQ(0, info->Command(0));
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ("44100", Field(*info, L"Sample Rate"));
        EXPECT_EQ(1, info->Close());
        EXPECT_TRUE(SoxAudio(path) == audio);
        // A new object has to read the disk, so this proves that the removal reached the file and
        // not just the fields in memory.
        info = OpenInfo(path);
        EXPECT_EQ("<0>", Field(*info, L"Artist"));
    }
    // Formats without tags refuse them and stay as they are.
    for (const char* name : {"t.w64", "t.caf"})
    {
        const std::string path = SoxFile(name, 44100, 16, 2);
        const std::string before = ReadFile(path);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        EXPECT_EQ(0, info->SetField(L"Name", L"x")) << name;
        // The refused field left nothing to write, so Close still reports success.
        EXPECT_EQ(1, info->Close()) << name;
        EXPECT_TRUE(ReadFile(path) == before) << name;
    }
}

TEST_F(WaveFileInfoTest, ALinkedFileStaysALinkAndItsTargetIsWritten)
{
    // A tag or a payload through a link, for each container with tags; the
    // rewrite goes through a new file, which must replace the link's target.
    for (const char* name : {"t.wav", "t.aiff"})
    {
        for (const wchar_t* field : {L"Artist", L"UITS Payload"})
        {
            SCOPED_TRACE(std::string(name) + " " + Utf8(field));
            const std::string target = SoxFile(name, 44100, 16, 2);
            const std::string audio = SoxAudio(target);
            // The result is not checked: from the second round on the folder already exists.
            // Keeping the link apart from its target lets the listing below expect exactly one
            // name.
            mkdir(File("links").c_str(), 0700);
            const std::string link = File("links/") + name;
            ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
            std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(link);
            ASSERT_TRUE(info);
            ASSERT_EQ(1, info->SetField(field, L"<uits>through the link</uits>"));
            ASSERT_EQ(1, info->Close());
            info.reset();
            struct stat st;
            // lstat describes the link itself; stat would follow it and report a regular file in
            // either case.
            ASSERT_EQ(0, lstat(link.c_str(), &st));
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
            EXPECT_TRUE(SoxAudio(target) == audio);
            info = OpenInfo(target);
            ASSERT_TRUE(info);
            EXPECT_EQ("<uits>through the link</uits>", Field(*info, field));
            info.reset();
            EXPECT_EQ(std::vector<std::string>{name}, kvtest::ListFolder(File("links"))) << "nothing left beside it";
            // The next round uses the same names, and symlink fails on a path that exists.
            unlink(link.c_str());
            unlink(target.c_str());
        }
    }
}

TEST_F(WaveFileInfoTest, TagWritingSwitchedOffLeavesTheFileAlone)
{
    // With the switch on, SetField itself refuses, so Close has no change to save and answers 1.
    SetDoNotWriteTags(1);
    for (const char* name : {"off.wav", "off.aiff"})
    {
        const std::string path = SoxFile(name, 44100, 16, 2);
        const std::string before = ReadFile(path);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(0, info->SetField(L"UITS Payload", L"<uits/>")) << name;
        EXPECT_EQ(0, info->SetField(L"Name", L"x")) << name;
        EXPECT_EQ(1, info->Close()) << name;
        EXPECT_EQ(0, info->Command(0)) << name; // nothing to remove, nothing written
        info.reset();
        EXPECT_TRUE(ReadFile(path) == before) << name;
    }
}

TEST_F(WaveFileInfoTest, CloseReportsAWriteThatFailed)
{
    const std::string folder = File("album");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string path = folder + "/song.wav";
    // The source file stays outside the album folder, so that song.wav is the one entry the final
    // listing may show.
    WriteFile(path, ReadFile(SoxFile("src.wav", 44100, 16, 2)));
    const std::string before = ReadFile(path);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(1, info->SetField(L"UITS Payload", L"<uits/>"));
    // The new file cannot be made beside the old one any more.
    ASSERT_EQ(0, std::rename(folder.c_str(), File("moved").c_str()));
    // SetField could answer 1 because it only notes the change. The write happens in Close, whose
    // path no longer exists after the rename, so the failure shows up here.
    EXPECT_EQ(0, info->Close());
    info.reset();
    EXPECT_TRUE(ReadFile(File("moved/song.wav")) == before);
    EXPECT_EQ(std::vector<std::string>{"song.wav"}, kvtest::ListFolder(File("moved")));
}

TEST_F(WaveFileInfoTest, Commands)
{
    // Never opened, this object answers Command 0 with -1 and refuses fields, yet Close succeeds.
    // Compare the file that failed to open at the end of the test, where Command 3 still answers
    // 1.
    std::unique_ptr<IKvAudioFileInfo> closed = Plugin("wav").FileInfo();
    ASSERT_TRUE(closed);
    EXPECT_EQ(-1, closed->Command(0));
    EXPECT_EQ(0, closed->SetField(L"Name", L"x"));
    EXPECT_EQ("<0>", Field(*closed, L"Bitrate"));
    EXPECT_EQ(1, closed->Close());
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(SoxFile("c.wav", 44100, 16, 2));
    ASSERT_TRUE(info);
    struct Case
    {
        int type;
        int answer;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, -1}, {5, -1}, {-1, -1}, {0, 0}};
    // Command 0 answers 0 on an open file even without a tag to remove; numbers outside 0 to 3
    // answer -1.
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, info->Command(c.type)) << c.type;
    // A file that did not open keeps its parser: fixed answers stay.
    std::unique_ptr<IKvAudioFileInfo> missing = OpenInfo(File("missing.wav"), 0);
    ASSERT_TRUE(missing);
    EXPECT_EQ(1, missing->Command(3));
    EXPECT_EQ(1, missing->Close());
}

} // namespace
