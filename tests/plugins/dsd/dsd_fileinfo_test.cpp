// dsdsource.so's file information, loaded by the host: the fields of DSF and
// DSDIFF files, the format text, the DSF tag read and written (checked with
// mutagen and ffprobe both ways), its removal, and rewrites that cannot
// complete leaving the file as it was.
#include "DSDPluginTestSupport.h"

#include "plugins/dsd/DSDLayouts.h"

#include "audioinfo/CID3FieldTable.h"

#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dsdplugin;

namespace {

// Decodes eight little-endian bytes; the string must hold at least at + 8 bytes, as nothing here
// checks it. The tests read offset 12, the file size, and offset 20, the metadata offset.
uint64_t HeaderField(const std::string& bytes, size_t at)
{
    return KvGet64LE(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

class DSDFileInfoTest : public DSDPluginTest
{
protected:
    // Asks the "dsf" plugin for a new object each time, DSDIFF paths included. Both checks are
    // non-fatal, so the result can be null and callers that must go on safely assert it first.
    // Pass 0 as expected for a file that Open should refuse; the object is still returned.
    std::unique_ptr<IKvAudioFileInfo> OpenInfo(const std::string& path, int expected = 1)
    {
        std::unique_ptr<IKvAudioFileInfo> info = Plugin("dsf").FileInfo();
        EXPECT_TRUE(info);
        if (info)
        {
            EXPECT_EQ(expected, info->Open(Wide(path))) << path;
        }
        return info;
    }
    std::string FormatText(IKvAudioFileInfo& info)
    {
        KvString text;
        KvDllString out(text);
        EXPECT_EQ(1, info.GetFormatText(out));
        return Utf8(text);
    }
};

TEST_F(DSDFileInfoTest, FieldsOfDSFAndDSDIFFFiles)
{
    // One minute in whole blocks of 4704 bytes: no padding.
    const std::string minute = Gen("m.dsf", {"--seconds", "60", "--signal", "idle", "--block-size", "4704"});
    const std::string dff = Gen("m.dff", {"--seconds", "0.25", "--channels", "6", "--rate", "128"});
    KvString sixty;
    // The expected duration goes through the library's own double formatting, so the comparison
    // does not depend on how 60 is spelled.
    sixty.SetDouble(60.0, 16);
    struct Case
    {
        std::string path;
        const wchar_t* field;
        std::string answer;
    } cases[] = {
        {minute, L"Bitrate", "5644"},
        {minute, L"Duration", Utf8(sixty)},
        {minute, L"Channels", "2"},
        {minute, L"Sample Rate", "2822400"},
        {minute, L"Bit Depth", "1"},
        {minute, L"Compression", "DSD"},
        {minute, L"UITS Media Hash Byte Range", "92-42336092"},
        {minute, L"Artist", "<0>"},
        {dff, L"Compression", "DSD"},
        {dff, L"Channels", "6"},
        {dff, L"Sample Rate", "5644800"},
        {dff, L"Bitrate", "33868"},
        {dff, L"Duration", "0.25"},
        {dff, L"Artist", "<0>"},
        {dff, L"UITS Payload", "<0>"},
    };
    // The bitrate is channels times rate in whole thousands, cut off: 2 * 2822400 = 5644800 gives
    // 5644, and 6 * 5644800 = 33868800 gives 33868. The hash range starts after 92 header bytes
    // and covers 60 * 352800 * 2 = 42336000 bytes of sound, so it ends at 42336092.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(c.field));
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(c.path);
        ASSERT_TRUE(info);
        EXPECT_EQ(c.answer, Field(*info, c.field)) << c.path;
    }
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(dff);
        EXPECT_EQ("ID3v2 Tag: none", FormatText(*info));
        // No tag: nothing to set or remove.
        EXPECT_EQ(0, info->SetField(L"UITS Payload", L"<uits/>"));
        // Command 0 is the tag removal and answers 0 when it succeeds, so -1 here is the refusal.
        EXPECT_EQ(-1, info->Command(0));
        EXPECT_EQ(0, info->Command(1));
        EXPECT_EQ(1, info->Close());
        // After Close nothing is answered.
        EXPECT_EQ("<0>", Field(*info, L"Compression"));
    }
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(minute);
        EXPECT_EQ("ID3v2 Tag: (0 bytes)", FormatText(*info));
        EXPECT_EQ(-1, info->Command(5));
    }
    {
        // A file no container takes still answers the fixed names.
        WriteFile(File("bad.dsf"), "nothing of the kind");
        // Open is expected to answer 0, yet the object is queried afterwards: stream fields give
        // defaults, while a tag field such as Name gives no answer.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(File("bad.dsf"), 0);
        EXPECT_EQ("2822400", Field(*info, L"Sample Rate"));
        EXPECT_EQ("0", Field(*info, L"Duration"));
        EXPECT_EQ("0-0", Field(*info, L"UITS Media Hash Byte Range"));
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ(-1, info->Command(0));
    }
}

TEST_F(DSDFileInfoTest, APayloadOnAFileWithoutMetadataAppendsATag)
{
    const std::string path = Gen("p.dsf", {"--seconds", "0.2"});
    const std::string before = ReadFile(path);
    // A metadata offset of zero is how a DSF header says that it has no tag.
    ASSERT_EQ(0u, HeaderField(before, 20));
    {
        // Closing without a change writes nothing.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        EXPECT_EQ(1, info->Close());
        EXPECT_TRUE(ReadFile(path) == before);
    }
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    // Taken before the tag exists and compared again after the rewrite: an appended tag must not
    // shift or lengthen the range of hashed audio.
    const std::string range = Field(*info, L"UITS Media Hash Byte Range");
    EXPECT_EQ(1, info->SetField(L"UITS Payload", L"<uits:UITS>signed</uits:UITS>"));
    EXPECT_EQ(1, info->SetField(L"Name", L"Evening Étude"));
    EXPECT_EQ(1, info->Close());

    const std::string after = ReadFile(path);
    // Fatal, because the comparisons below index the new file at positions up to the old file's
    // length.
    ASSERT_GT(after.size(), before.size());
    // The old file is the start of the new one but for the header's sizes.
    EXPECT_TRUE(after.compare(28, before.size() - 28, before, 28, std::string::npos) == 0);
    EXPECT_EQ(before.size(), HeaderField(after, 20)) << "the tag's offset";
    EXPECT_EQ(after.size(), HeaderField(after, 12)) << "the file size";
    // The tag starts exactly where the old file ended, which is also what the offset at byte 20
    // has to say.
    EXPECT_EQ(0, after.compare(before.size(), 3, "ID3"));

    const std::string tags = Mutagen(path);
    EXPECT_TRUE(Has(tags, "PRIV " + Utf8(GetID3UITSOwnerIdentifier()) + " <uits:UITS>signed</uits:UITS>")) << tags;
    EXPECT_TRUE(Has(tags, "TIT2 Evening Étude")) << tags;
    // A second, independent reader checks that the accented title survives the encoding.
    EXPECT_EQ(0, RunQuiet({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0", path},
                          File("probe.txt")));
    EXPECT_EQ("Evening Étude\n", ReadFile(File("probe.txt")));

    // Read back: the payload, the title and the tag's description.
    info = OpenInfo(path);
    EXPECT_EQ("<uits:UITS>signed</uits:UITS>", Field(*info, L"UITS Payload"));
    EXPECT_EQ("Evening Étude", Field(*info, L"Name"));
    EXPECT_EQ(range, Field(*info, L"UITS Media Hash Byte Range"));
    const std::string text = FormatText(*info);
    // The reported size is everything the file grew by, so it includes the tag's own header.
    // Finding the text at position 0 means that the description begins with it.
    EXPECT_EQ(0u, text.find("ID3v2.3 Tag: (" + std::to_string(after.size() - before.size()) + " bytes)\r\n  ")) << text;
    EXPECT_NE(std::string::npos, text.find("TIT2")) << text;

    // A field set to nothing is removed from the file too.
    EXPECT_EQ(0, info->SetField(L"Name", L""));
    // SetField answered 0 for the removal, the same value the untagged DSDIFF file gave for a
    // refusal, so only the file written by Close shows that the title went.
    EXPECT_EQ(1, info->Close());
    EXPECT_FALSE(Has(Mutagen(path), "TIT2 Evening Étude"));
    EXPECT_TRUE(Has(Mutagen(path), "PRIV " + Utf8(GetID3UITSOwnerIdentifier()) + " <uits:UITS>signed</uits:UITS>"));
}

TEST_F(DSDFileInfoTest, TagsMutagenWroteAreReadAndRemoved)
{
    const std::string path = Gen("g.dsf", {"--seconds", "0.2"});
    const std::string plain = ReadFile(path);
    MutagenWrite({path, "Gleam", "Nadia Ø", Picture("cover.png", "red")});
    const std::string tagged = ReadFile(path);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    EXPECT_EQ("Gleam", Field(*info, L"Name"));
    EXPECT_EQ("Nadia Ø", Field(*info, L"Artist"));
    // This tag is version 2.4, while those the plugin creates are 2.3; both have to be read.
    EXPECT_EQ(0u, FormatText(*info).find("ID3v2.4 Tag: (" + std::to_string(tagged.size() - plain.size()) + " bytes)"));
    // The cover comes out as a file of its own, the picture mutagen stored.
    const std::string cover = Field(*info, L"Image File");
    EXPECT_TRUE(ReadFile(cover) == ReadFile(File("cover.png"))) << cover;
    // The test deletes the extracted picture itself.
    std::filesystem::remove(cover);

    // Command 0 removes the tag at once; the file stays open.
    EXPECT_EQ(0, info->Command(0));
    // Read before Close, which proves that the removal does not wait for it.
    const std::string removed = ReadFile(path);
    EXPECT_EQ(plain.size(), removed.size());
    EXPECT_EQ(0u, HeaderField(removed, 20));
    // The first 28 bytes are left out here because size and offset are checked on their own;
    // everything after them must equal the file from before mutagen touched it.
    EXPECT_TRUE(removed.compare(28, std::string::npos, plain, 28, std::string::npos) == 0);
    EXPECT_EQ("none\n", Mutagen(path));
    EXPECT_EQ("DSD", Field(*info, L"Compression"));
    EXPECT_EQ(1, info->Close());
}

// Sound data starts at byte 92 and runs for over 140000 bytes, so offset 5000 lies well inside it.
// Taking that offset as the start of a tag would cut off all audio behind it on the next rewrite.
TEST_F(DSDFileInfoTest, AMetadataOffsetIntoTheAudioIsNoTagToCut)
{
    const std::string path = Gen("o.dsf", {"--seconds", "0.2"});
    std::string bytes = ReadFile(path);
    // The header points into the sound data.
    KvPut64LE(reinterpret_cast<uint8_t*>(&bytes[20]), 5000);
    WriteFile(path, bytes);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    EXPECT_EQ("ID3v2 Tag: (0 bytes)", FormatText(*info));
    EXPECT_EQ(1, info->SetField(L"Name", L"kept"));
    EXPECT_EQ(1, info->Close());
    const std::string after = ReadFile(path);
    EXPECT_TRUE(after.compare(28, bytes.size() - 28, bytes, 28, std::string::npos) == 0) << "the audio is whole";
    // The misleading offset is replaced: the new tag goes after the old end of the file and the
    // header points there.
    EXPECT_EQ(bytes.size(), HeaderField(after, 20));
    EXPECT_TRUE(Has(Mutagen(path), "TIT2 kept"));
}

TEST_F(DSDFileInfoTest, ARewriteThatCannotCompleteLeavesTheFileAsItWas)
{
    const std::string folder = File("locked/");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "l.dsf";
    ASSERT_EQ(0, RunQuiet({KV_DSD_GEN, "--out", path, "--seconds", "0.1"}));
    // The file itself may be written; only its folder may not.
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    const std::string before = ReadFile(path);
    // Taken before the attempt, so that any leftover in the folder shows up as a difference.
    const std::vector<std::string> listing = kvtest::ListFolder(folder);
    const std::vector<std::string> args = {KV_PLUGIN_CHECK, Tree().PluginPath("dsdsource.so"), path, "--set",
                                           "UITS Payload=<uits/>"};
    // No process exits with -1, so a status that was never set cannot pass for a result.
    int status = -1;
    if (geteuid() == 0)
    {
        // Root writes everywhere: the check runs as "nobody", which may read
        // the tree but not write the folder.
        const struct passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no user \"nobody\"";
        // Another user needs search permission on the directories leading to the program, the
        // plugin and the file. Mode 0755 grants that and keeps writing to the owner.
        for (const std::string& open : {Tree().Home() + "/..", Tree().Home(), Tree().Install(), m_work})
            ASSERT_EQ(0, chmod(open.c_str(), 0755)) << open;
        // The change of user is confined to a child; the parent stays root for the second write
        // below.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            // The order matters: after setuid the process may no longer change its groups. Using
            // _exit keeps the child from running the test program's exit handlers.
            if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(100);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs a null pointer after the last argument.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. Both 100 and 101 differ from the expected 1, so a
            // broken setup is not mistaken for a failed write.
            _exit(101);
        }
        int raw = 0;
        ASSERT_EQ(child, waitpid(child, &raw, 0));
        ASSERT_TRUE(WIFEXITED(raw));
        status = WEXITSTATUS(raw);
    }
    else
    {
        ASSERT_EQ(0, chmod(folder.c_str(), 0555));
        status = RunQuiet(args);
        // Restored before any check, since the second write needs the folder writable again.
        chmod(folder.c_str(), 0755);
    }
    EXPECT_EQ(1, status) << "Close reports the failed write";
    EXPECT_TRUE(ReadFile(path) == before);
    EXPECT_EQ(listing, kvtest::ListFolder(folder)) << "no temporary file is left";

    // With nothing in the way the same write works.
    std::string out;
    EXPECT_EQ(0, Check({path, "--set", "UITS Payload=<uits/>"}, out)) << out;
    EXPECT_TRUE(Has(out, "Close: 1")) << out;
    EXPECT_EQ(listing, kvtest::ListFolder(folder));
    EXPECT_TRUE(Has(Mutagen(path), "PRIV " + Utf8(GetID3UITSOwnerIdentifier()) + " <uits/>"));
}

} // namespace
