// flacsource's file information through the host: technical fields, track
// paths, the blocks it adds in memory, files it refuses, its commands, the
// UITS block it reads and the byte range of the audio frames.
#include "FlacTestFiles.h"

#include "plugins/flac/CFileInfo.h"

#include <algorithm>
#include <filesystem>

using namespace plugintest;
using namespace flactest;

namespace {

// Helpers that get the expected values from the file itself or from metaflac, so that the
// plug-in's answers are not compared with its own reading of the blocks.
class FlacFileInfoTest : public FlacTest
{
protected:
    // Block types in file order, by FLAC's numbers: 0 STREAMINFO, 1 PADDING, 2 APPLICATION, 3
    // SEEKTABLE, 4 VORBIS_COMMENT and 6 PICTURE.
    static std::vector<int> Types(const std::string& path)
    {
        std::vector<int> types;
        for (const Block& block : ListBlocks(path))
            types.push_back(block.type);
        return types;
    }
    // The expected "first-end" text: the offset of the first frame and the file's size, so the end
    // is one past the last byte. A file without frames has two equal numbers.
    static std::string Range(const std::string& path)
    {
        return std::to_string(FirstFrameOffset(path)) + "-" + std::to_string(FileSize(path));
    }
    // A failed metaflac run gives a text of its own, so that an empty result can only mean a file
    // without tags.
    std::string Tags(const std::string& path)
    {
        const std::string out = File("tags.txt");
        return RunQuiet({"metaflac", "--export-tags-to=-", path}, out) == 0 ? ReadFile(out) : "metaflac failed";
    }
};

TEST_F(FlacFileInfoTest, TechnicalFields)
{
    const std::string path = MakeStereo("t.flac", {}, "1");
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    // Bits of the audio frames per millisecond.
    const long long audio = FileSize(path) - FirstFrameOffset(path);
    // The file lasts one second, so dividing the bits by 1,000 ms gives kilobits per second,
    // rounded down: 90,000 bytes of frames would be 720. Another length would need another
    // divisor.
    EXPECT_EQ(std::to_string(audio * 8 / 1000), Field(*info, L"Bitrate"));
    EXPECT_DOUBLE_EQ(1.0, std::stod(Field(*info, L"Duration")));
    EXPECT_EQ("2", Field(*info, L"Channels"));
    // This name and the next are in unusual letter case on purpose of the check: technical fields
    // are found whatever their case, unlike the UITS names below.
    EXPECT_EQ("44100", Field(*info, L"sample rate"));
    EXPECT_EQ("16", Field(*info, L"BIT DEPTH"));
    EXPECT_EQ("FLAC", Field(*info, L"Compression"));
    EXPECT_EQ(Range(path), Field(*info, L"UITS Media Hash Byte Range"));
    // The UITS names match exactly; in other letter case they are tags.
    EXPECT_EQ("<0>", Field(*info, L"uits media hash byte range"));
    // Empty and not "<0>": the field is answered even when the file has no such block.
    EXPECT_EQ("", Field(*info, L"UITS Application Block"));
    ASSERT_EQ(1, info->SetField(L"uits media hash byte range", L"x"));
    EXPECT_EQ("x", Field(*info, L"uits media hash byte range"));
    // The tag just set differs from this name only in letter case and must not hide the computed
    // range.
    EXPECT_EQ(Range(path), Field(*info, L"UITS Media Hash Byte Range"));

    const std::string half = MakeStereo("h.flac", {}, "0.25");
    std::unique_ptr<IKvAudioFileInfo> second = OpenInfo(half);
    ASSERT_TRUE(second);
    // A quarter of a second shows that the duration keeps its fraction and is not cut to whole
    // seconds.
    EXPECT_DOUBLE_EQ(0.25, std::stod(Field(*second, L"Duration")));
}

// The first ".flac;" splits the path, and the digits after it are the track: "/m/a.flac;12.flac;4"
// is track 12 of "/m/a.flac". A mark without digits still counts and gives track 0. Without a mark
// the path comes back unchanged with track -1.
TEST(FlacTrackPaths, OnlyTheLowerCaseMarkNamesATrack)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* path;
        int track;
    } cases[] = {
        {L"/m/song.flac;3", L"/m/song.flac", 3},
        {L"/m/song.FLAC;3", L"/m/song.FLAC;3", -1},
        {L"/m/song.flac", L"/m/song.flac", -1},
        {L"/m/a.flac;12.flac;4", L"/m/a.flac", 12},
        {L"/m/song.flac;", L"/m/song.flac", 0},
    };
    for (const Case& c : cases)
    {
        KvString path;
        // Neither a track of any case nor -1, so a call that forgot to set the number would be
        // noticed.
        int track = 99;
        EXPECT_EQ(c.track != -1, flacsource::CDecoderCommon::SplitTrackPath(c.text, path, track)) << Utf8(c.text);
        EXPECT_EQ(KvString(c.path), path) << Utf8(c.text);
        EXPECT_EQ(c.track, track) << Utf8(c.text);
    }
}

TEST_F(FlacFileInfoTest, ATrackPathOpensItsFile)
{
    const std::string path = MakeStereo("song.flac");
    CAudioInputPluginOwner owner;
    // Created directly and not through the host helper, because the test asks for the track mode,
    // number and path of the class itself.
    flacsource::CFileInfo track(&owner);
    EXPECT_EQ(1, track.Open(Wide(path + ";3")));
    EXPECT_TRUE(track.IsTrackMode());
    EXPECT_EQ(3, track.GetTrackNumber());
    EXPECT_EQ(Wide(path), track.GetPath());
    // Upper case is no track mark: the name is taken as it is.
    const std::string upper = File("song.FLAC");
    ASSERT_EQ(0, rename(path.c_str(), upper.c_str()));
    // The 0 is the expected result of Open: ";3" is part of the name here, and no file is called
    // that yet. After the next rename one is, and the same path opens as an ordinary file.
    EXPECT_TRUE(OpenInfo(upper + ";3", 0));
    ASSERT_EQ(0, rename(upper.c_str(), (upper + ";3").c_str()));
    flacsource::CFileInfo literal(&owner);
    EXPECT_EQ(1, literal.Open(Wide(upper + ";3")));
    EXPECT_FALSE(literal.IsTrackMode());
    EXPECT_EQ(-1, literal.GetTrackNumber());
}

TEST_F(FlacFileInfoTest, AddedBlocksStayInMemoryUntilSomethingChanges)
{
    // No comment block and no padding.
    const std::string path = MakeStereo("bare.flac", {"--no-padding"});
    // --dont-use-padding makes metaflac rewrite the file without the block; otherwise it would
    // leave padding in its place, and the file would not be as bare as the next check requires.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path}));
    ASSERT_EQ((std::vector<int>{0, 3}), Types(path));
    const std::string before = ReadFile(path);
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        // The answer is 1 although the file on disk has no comment block, so the block was added
        // in memory. An object that was never opened answers 0.
        EXPECT_EQ(1, info->Command(2)); // the comment block now exists
        EXPECT_EQ(1, info->Close());
    }
    EXPECT_TRUE(ReadFile(path) == before);

    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    // The first real change. Close now writes the payload together with the blocks that had
    // existed only in memory.
    ASSERT_EQ(1, info->SetField(L"UITS Payload", L"<uits/>"));
    EXPECT_EQ(1, info->Close());
    const std::vector<Block> blocks = ListBlocks(path);
    ASSERT_EQ(5u, blocks.size());
    // STREAMINFO and the seek table stay in front, followed by the new comment block, the
    // payload's APPLICATION block and the padding. Padding has to come last for the length check
    // on blocks[4] to look at the right block.
    EXPECT_EQ((std::vector<int>{0, 3, 4, 2, 1}), Types(path));
    EXPECT_EQ(4096, blocks[4].length);
    // The frames began at byte 64 of the old file: 4 for the marker, 4 + 34 for STREAMINFO and 4 +
    // 18 for a seek table of one point. A longer file could have more seek points and would move
    // that offset.
    EXPECT_TRUE(AudioFrames(path) == before.substr(size_t(4 + 4 + 34 + 4 + 18)));
    EXPECT_TRUE(FlacTestPasses(path));
}

TEST_F(FlacFileInfoTest, BrokenFilesAreRefusedAndNeverWritten)
{
    const std::string good = MakeStereo("good.flac", {"--padding=64"});
    const std::string bytes = ReadFile(good);
    const size_t metadataEnd = size_t(FirstFrameOffset(good));
    // Guards the loop below: with a wrong, tiny offset it would run through few cuts or none and
    // still pass.
    ASSERT_GT(metadataEnd, 64u);
    const std::string path = File("cut.flac");
    // Every cut inside the blocks, the padding's last byte included.
    for (size_t length = 0; length < metadataEnd; ++length)
    {
        const std::string cut = bytes.substr(0, length);
        WriteFile(path, cut);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path, 0);
        ASSERT_TRUE(info);
        EXPECT_EQ(0, info->SetField(L"UITS Payload", L"x")) << length;
        EXPECT_EQ("0-0", Field(*info, L"UITS Media Hash Byte Range")) << length;
        // Destroyed without a Close, so a write made on destruction would be caught by the
        // comparison that follows.
        info.reset();
        EXPECT_TRUE(ReadFile(path) == cut) << length;
    }
    // Whole blocks and no audio: a file whose frames take no bytes.
    WriteFile(path, bytes.substr(0, metadataEnd));
    std::unique_ptr<IKvAudioFileInfo> empty = OpenInfo(path);
    ASSERT_TRUE(empty);
    // Start and end are both the file's size: an empty range at the right place, unlike the "0-0"
    // of a file that was refused.
    EXPECT_EQ(std::to_string(metadataEnd) + "-" + std::to_string(metadataEnd),
              Field(*empty, L"UITS Media Hash Byte Range"));

    // No STREAMINFO first, and not FLAC at all.
    std::string noInfo = bytes;
    // Byte 4 follows the "fLaC" marker and holds the first block's type. The lengths stay intact,
    // so the wrong type alone is the reason for the refusal.
    noInfo[4] = char(0x01); // the first block claims to be padding
    for (const std::string& broken : {noInfo, std::string("RIFF") + bytes.substr(4), std::string()})
    {
        WriteFile(path, broken);
        EXPECT_TRUE(OpenInfo(path, 0));
    }
    EXPECT_TRUE(OpenInfo(File("missing.flac"), 0));
}

TEST_F(FlacFileInfoTest, RemovingTagsKeepsPicturesUnlessTheSettingSaysSo)
{
    const std::string cover = File("cover.png");
    ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1",
                           cover}));
    // One round for each value of the setting. The file is made again each time, since the round
    // before has stripped its tags.
    for (int removeImages : {0, 1})
    {
        SCOPED_TRACE(removeImages);
        SetSetting(L"Remove Image Block", removeImages);
        const std::string path = MakeStereo("tagged.flac");
        ASSERT_EQ(0, RunQuiet({"metaflac", "--set-tag=TITLE=Song", "--set-tag=ARTIST=Someone",
                               "--import-picture-from=3||||" + cover, path}));
        const std::string audio = AudioFrames(path);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        // 0 is the success of this command, while -1 is the answer of an object without a file, as
        // checked at the end of the test.
        EXPECT_EQ(0, info->Command(0));
        EXPECT_EQ(1, info->Close());
        EXPECT_EQ("", Tags(path));
        const std::vector<int> types = Types(path);
        // Type 6 is PICTURE. The block must be there when the setting is 0 and gone when it is 1,
        // while the text tags go in both rounds.
        EXPECT_EQ(removeImages == 0, std::find(types.begin(), types.end(), 6) != types.end());
        EXPECT_TRUE(AudioFrames(path) == audio);
        EXPECT_TRUE(FlacTestPasses(path));
    }
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(MakeStereo("c.flac"));
    ASSERT_TRUE(info);
    EXPECT_EQ(0, info->Command(1));
    EXPECT_EQ(1, info->Command(2));
    EXPECT_EQ(1, info->Command(3));
    EXPECT_EQ(-1, info->Command(4));
    // Without a file the commands still answer: removal fails with -1, there is no comment block,
    // the range is "0-0", and Close succeeds with nothing to save.
    std::unique_ptr<IKvAudioFileInfo> unopened = Plugin("flac").FileInfo();
    ASSERT_TRUE(unopened);
    EXPECT_EQ(-1, unopened->Command(0));
    EXPECT_EQ(0, unopened->Command(2));
    EXPECT_EQ("0-0", Field(*unopened, L"UITS Media Hash Byte Range"));
    EXPECT_EQ(1, unopened->Close());
}

// A file with APPLICATION blocks inserted after STREAMINFO by hand.
std::string WithApplications(const std::string& flac, const std::vector<std::pair<std::string, std::string>>& blocks)
{
    std::string inserted;
    for (const auto& block : blocks)
    {
        const std::string data = block.first + block.second;
        const uint32_t length = uint32_t(data.size());
        // The header is the type byte 2 without the last-block bit, then the length in three
        // bytes, high byte first. The length counts the 4-byte id: "UITS" with "first" and a zero
        // byte is 10, so 02 00 00 0A.
        inserted += std::string{char(0x02), char(length >> 16), char(length >> 8), char(length)} + data;
    }
    // STREAMINFO is not the last block in flac's files.
    return flac.substr(0, 4 + 4 + 34) + inserted + flac.substr(4 + 4 + 34);
}

TEST_F(FlacFileInfoTest, TheLastUITSBlockIsTheText)
{
    const std::string flac = ReadFile(MakeStereo("u.flac"));
    // The length is given because a string built from "\0" alone would be empty, and the
    // terminators in the cases would vanish.
    const std::string zero("\0", 1);
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> blocks;
        // The text ends at the first zero byte, so "pad" is dropped, or at the block's end if
        // there is none. "UITS" and "UITZ" both count and the later one wins; other ids in between
        // or after are passed over.
        const char* text;
    } cases[] = {
        {"one", {{"UITS", "<uits>1</uits>" + zero + "pad"}}, "<uits>1</uits>"},
        {"the last of two", {{"UITS", "first" + zero}, {"UITZ", "second" + zero}}, "second"},
        {"Z then S", {{"UITZ", "first" + zero}, {"UITS", "second" + zero}}, "second"},
        {"others are not UITS", {{"UITS", "mine" + zero}, {"UITX", "other" + zero}, {"ABCD", "x"}}, "mine"},
        {"UTF-8, no terminator", {{"UITS", "caf\xC3\xA9"}}, "caf\xC3\xA9"},
        {"no data", {{"UITS", ""}}, ""},
    };
    const std::string path = File("apps.flac");
    for (const Case& c : cases)
    {
        WriteFile(path, WithApplications(flac, c.blocks));
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(c.text, Field(*info, L"UITS Application Block")) << c.what;
        // A file that has a payload takes no second one.
        EXPECT_EQ(0, info->SetField(L"UITS Payload", L"<uits/>")) << c.what;
        // The inserted blocks have pushed the frames back, and the range must follow them. The
        // refused payload must not have shifted it.
        EXPECT_EQ(Range(path), Field(*info, L"UITS Media Hash Byte Range")) << c.what;
    }
    // "UITZ" alone is read but is no payload of this plug-in's own.
    WriteFile(path, WithApplications(flac, {{"UITZ", "z" + zero}}));
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ("z", Field(*info, L"UITS Application Block"));
    // Accepted, because only a "UITS" block counts as an existing payload, although the "UITZ"
    // text was readable a line earlier.
    EXPECT_EQ(1, info->SetField(L"UITS Payload", L"<uits/>"));
}

TEST_F(FlacFileInfoTest, TheByteRangeIsTheAudioFrames)
{
    const std::string cover = File("cover.png");
    ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=blue:s=16x16", "-frames:v",
                           "1", cover}));
    const std::string padded = MakeStereo("padded.flac", {"--padding=8192"}, "2");
    const std::string bare = MakeStereo("bare.flac", {"--no-padding", "--no-seektable"}, "0.1");
    const std::string tagged = MakeStereo("tagged.flac", {}, "0.7");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--set-tag=TITLE=x", "--import-picture-from=3||||" + cover, tagged}));
    // An odd frame size and a trailing byte that is no frame.
    const std::string odd = MakeStereo("odd.flac", {"--blocksize=1152"}, "0.3");
    // The extra byte belongs to no frame, yet the range runs to the end of the file and includes
    // it. An end taken from the last decoded frame would be one byte short.
    WriteFile(odd, ReadFile(odd) + "!");
    for (const std::string& path : {padded, bare, tagged, odd})
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(Range(path), Field(*info, L"UITS Media Hash Byte Range")) << path;
        // Asked again, the same: the decode starts from the beginning.
        EXPECT_EQ(Range(path), Field(*info, L"UITS Media Hash Byte Range")) << path;
    }
}

// This program's install tree has no image library (the cover tests link
// one into theirs), so the plug-in cannot read a picture file.
TEST_F(FlacFileInfoTest, WithoutTheImageLibraryAPictureImportFailsAndTheCoverStays)
{
    // The rest of the test depends on this: with the library installed the import could succeed
    // and the expected 0 would be wrong.
    ASSERT_FALSE(std::filesystem::exists(Tree().Install() + "libKvImage.so"));
    const std::string old = File("old.png");
    const std::string png = File("new.png");
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "8x8", "xc:red", "PNG24:" + old}));
    // Another colour than the old cover, so the two files differ in their bytes and a swapped
    // cover could not go unnoticed.
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "8x8", "xc:blue", "PNG24:" + png}));
    const std::string path = MakeStereo("covered.flac");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--import-picture-from=3||||" + old, path}));
    const std::string before = ReadFile(path);
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(0, info->SetField(L"Image File", Wide(png)));
        // Reading the field exports the cover to a file and returns its path. The bytes must be
        // those of old.png, and the test deletes the exported file itself.
        const std::string exported = Field(*info, L"Image File");
        EXPECT_TRUE(ReadFile(exported) == ReadFile(old));
        unlink(exported.c_str());
        // A refused import does not count as a change, so Close reports success and leaves the
        // file as it was.
        EXPECT_EQ(1, info->Close());
    }
    EXPECT_TRUE(ReadFile(path) == before);
}

} // namespace
