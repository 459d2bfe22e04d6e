// The UITS payload in a FLAC file: the APPLICATION block as metaflac sees
// it, writes in place or through a new file as the padding decides, the file
// left alone when a rewrite cannot complete, and the whole road through the
// plug-in-backed file access: byte range, media hash, signed payload.
#include "plugins/common/UITSRoadTest.h"

#include "FlacTestFiles.h"
#include "FlacTestOwner.h"

#include "core/KvBuffer.h"
#include "plugins/flac/CFileInfo.h"

using namespace plugintest;
using namespace flactest;

namespace {

// Fixture for the FLAC payload tests: StorePayload runs one open, set and close cycle through the
// plug-in, and FindBlock searches a block listing. Results are judged from outside the plug-in as
// well, by the listed blocks, the audio frames, the inode and the folder's contents.
class FlacUITSTest : public FlacTestOf<UITSRoadTest>
{
protected:
    // Sets the payload through the plug-in and closes: Close's answer.
    int StorePayload(const std::string& path, const wchar_t* payload)
    {
        // The negative codes tell the stages apart: -100 is a failed open, -200 a refused field,
        // and anything else is Close's own answer. The object is destroyed on return, after that
        // answer has been taken.
        std::unique_ptr<IKvAudioFileInfo> info = Plugin("flac").FileInfo();
        if (!info || info->Open(Wide(path)) != 1)
            return -100;
        if (info->SetField(L"UITS Payload", payload) != 1)
            return -200;
        return info->Close();
    }
    // Returns the first block of the type, or null. The pointer leads into the caller's vector, so
    // it is valid only while that vector lives unchanged.
    static const Block* FindBlock(const std::vector<Block>& blocks, int type)
    {
        for (const Block& block : blocks)
            if (block.type == type)
                return &block;
        return nullptr;
    }
};

TEST_F(FlacUITSTest, APayloadIsOneApplicationBlock)
{
    const std::string path = MakeStereo("p.flac", {});
    const std::string audio = AudioFrames(path);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    // The lower-case name is accepted here, and the next call uses the other spelling, so both
    // must reach the same field. That second call is refused although nothing has been written
    // yet: a pending payload already counts as the file's one payload.
    ASSERT_EQ(1, info->SetField(L"uits payload", L"abc"));
    EXPECT_EQ(0, info->SetField(L"UITS Payload", L"second"));
    // The payload is set under one name and read back under another, and it can be read before
    // Close writes it.
    EXPECT_EQ("abc", Field(*info, L"UITS Application Block"));
    EXPECT_EQ(1, info->Close());
    info.reset();
    // 3 characters, a zero byte and four filler bytes after the identifier.
    const std::vector<Block> apps = ListBlocks(path, {"--block-type=APPLICATION"});
    ASSERT_EQ(1u, apps.size());
    // 4 bytes of identifier plus 8 bytes of padded text; the length leaves out the block's own
    // 4-byte header.
    EXPECT_EQ(12, apps[0].length);
    const std::string listing = File("app.txt");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--list", "--block-type=APPLICATION", "--application-data-format=hexdump", path},
                          listing));
    EXPECT_NE(std::string::npos, ReadFile(listing).find("application ID: 55495453"));
    EXPECT_NE(std::string::npos, ReadFile(listing).find("61 62 63 00 00 00 00 00"));
    EXPECT_TRUE(AudioFrames(path) == audio);
    EXPECT_TRUE(FlacTestPasses(path));
    // The file has one now: a second payload is refused.
    EXPECT_EQ(-200, StorePayload(path, L"again"));
    info = OpenInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ("abc", Field(*info, L"UITS Application Block"));
}

TEST_F(FlacUITSTest, ThePaddingDecidesBetweenInPlaceAndARewrite)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> flacArgs;
        bool inPlace;
        // The new block takes 32 bytes: a 4-byte header, a 4-byte identifier and 24 bytes of text.
        // In place, they come out of the padding, so 8,192 becomes 8,160. Fitting is not enough to
        // stay in place: 100 bytes would hold the block too, yet that file is rewritten.
        long long padding; // after the write
    } cases[] = {
        {"8,192 bytes of padding take the block", {"--padding=8192"}, true, 8192 - 32},
        {"100 bytes are reset to 4,096", {"--padding=100"}, false, 4096},
        {"100,000 bytes are reset to 4,096", {"--padding=100000"}, false, 4096},
        {"no padding gets 4,096", {"--no-padding"}, false, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = MakeStereo("pad.flac", c.flacArgs);
        // A mode set by hand, so that the check after the write shows it was carried over to a new
        // file.
        ASSERT_EQ(0, chmod(path.c_str(), 0640));
        const std::string audio = AudioFrames(path);
        // A write in place keeps the inode, while a new file put under the old name has another
        // one. The size tells the same story: going from 100 bytes of padding to 4,096 and adding
        // the block makes the file 4,028 bytes longer.
        const ino_t inode = Inode(path);
        const long long size = FileSize(path);
        const std::vector<std::string> before = kvtest::ListFolder(m_work);
        ASSERT_EQ(1, StorePayload(path, L"<uits>payload</uits>"));
        EXPECT_EQ(c.inPlace, Inode(path) == inode);
        EXPECT_EQ(c.inPlace, FileSize(path) == size);
        const std::vector<Block> blocks = ListBlocks(path);
        ASSERT_FALSE(blocks.empty());
        // Type 1 is PADDING, which has to be the last block after either kind of write.
        EXPECT_EQ(1, blocks.back().type);
        EXPECT_EQ(c.padding, blocks.back().length);
        // Type 2 is APPLICATION. The assertion stops the test before the next check would follow a
        // null pointer.
        ASSERT_TRUE(FindBlock(blocks, 2));
        // 20 characters and a zero byte, filled to 24, after the identifier.
        EXPECT_EQ(28, FindBlock(blocks, 2)->length);
        EXPECT_TRUE(AudioFrames(path) == audio);
        EXPECT_TRUE(FlacTestPasses(path));
        struct stat st;
        ASSERT_EQ(0, stat(path.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777);
        EXPECT_EQ(before, kvtest::ListFolder(m_work)) << "no file left beside it";
        unlink(path.c_str());
    }
}

// Makes the rewrite fail at chosen points and compares the file's bytes and the folder's listing
// with those taken at the start. A trial run on a copy with the same bytes counts the writes
// first, so that a case can aim at the last one.
TEST_F(FlacUITSTest, ARewriteThatCannotCompleteLeavesTheFileAlone)
{
    const std::string path = MakeStereo("keep.flac", {"--no-padding"});
    const std::string bytes = ReadFile(path);
    // Taken before the trial copy exists; the copy is deleted again, so this listing stays the
    // right one to compare with.
    const std::vector<std::string> listing = kvtest::ListFolder(m_work);
    // How many writes a rewrite of this file takes, the last one copying audio.
    int writes = 0;
    {
        const std::string copy = File("copy.flac");
        WriteFile(copy, bytes);
        // Declared before the file object, so it is destroyed after it: the file object's
        // destructor may still need its owner.
        CFaultyOwner counting(Wide(copy).GetString());
        counting.writeCount = &writes;
        flacsource::CFileInfo info(&counting);
        ASSERT_EQ(1, info.Open(Wide(copy)));
        ASSERT_EQ(1, info.SetField(L"UITS Payload", L"<uits/>"));
        ASSERT_EQ(1, info.Close());
        unlink(copy.c_str());
    }
    // More than four writes keep the failing indexes 0, 2 and writes - 1 distinct.
    ASSERT_GT(writes, 4);
    struct Case
    {
        const char* what;
        // Index of the write that fails, counted from 0; -1 is used where the writer itself is
        // refused. With 10 writes, the last one would be index 9.
        int failWrite;
        bool lie;
        bool refuseWriter;
        // A failed write leaves the change pending, so the destructor tries
        // again; once libFLAC took the new file as written, the file is closed.
        bool triedAgain;
    } cases[] = {
        {"no writer", -1, false, true, true},
        {"the first write fails", 0, false, false, true},
        {"a write among the blocks fails", 2, false, false, true},
        {"the last write of the audio fails", writes - 1, false, false, true},
        {"a write that says it worked and wrote nothing", writes - 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFaultyOwner owner(Wide(path).GetString());
        owner.failWrite = c.failWrite;
        owner.lie = c.lie;
        owner.refuseWriter = c.refuseWriter;
        {
            flacsource::CFileInfo info(&owner);
            ASSERT_EQ(1, info.Open(Wide(path)));
            ASSERT_EQ(1, info.SetField(L"UITS Payload", L"<uits/>"));
            EXPECT_EQ(0, info.Close());
            EXPECT_EQ(1, owner.writersMade);
            // The byte range shows whether the file is still open: real offsets after a failure
            // that leaves the change pending, "0-0" once it is closed.
            EXPECT_EQ(c.triedAgain ? std::to_string(FirstFrameOffset(path)) + "-" + std::to_string(bytes.size())
                                   : std::string("0-0"),
                      Field(info, L"UITS Media Hash Byte Range"));
        }
        // Checked after the inner scope, because the second attempt comes from the destructor. A
        // refused writer is counted too, so that case also reaches 2.
        EXPECT_EQ(c.triedAgain ? 2 : 1, owner.writersMade);
        EXPECT_TRUE(ReadFile(path) == bytes);
        EXPECT_EQ(listing, kvtest::ListFolder(m_work));
    }

    // A folder nobody may write to; root writes anyway.
    if (geteuid() != 0)
    {
        // Without write permission on the folder no new file can be created beside the old one,
        // although the file itself stays writable. Open and SetField still succeed, so the
        // expected answer is Close's 0 and not a negative code.
        ASSERT_EQ(0, chmod(m_work.c_str(), 0555));
        EXPECT_EQ(0, StorePayload(path, L"<uits/>"));
        // Restored at once, since the successful write at the end needs to create a file in this
        // folder.
        ASSERT_EQ(0, chmod(m_work.c_str(), 0755));
        EXPECT_TRUE(ReadFile(path) == bytes);
        EXPECT_EQ(listing, kvtest::ListFolder(m_work));
    }
    // With nothing in the way the same write works.
    EXPECT_EQ(1, StorePayload(path, L"<uits/>"));
    EXPECT_TRUE(FlacTestPasses(path));
}

TEST_F(FlacUITSTest, ALinkedFileStaysALinkAndItsTargetIsWritten)
{
    // A payload or a tag through a link, in place or through a new file;
    // links beside the file, in another folder, and a chain of two.
    struct Case
    {
        const char* what;
        const char* padding;
        const wchar_t* field;
        bool otherFolder;
        bool chain;
    } cases[] = {
        {"a payload through a new file", "--no-padding", L"UITS Payload", false, false},
        {"a tag through a new file", "--no-padding", L"Artist", false, false},
        {"a link in another folder", "--no-padding", L"UITS Payload", true, false},
        {"a chain of links", "--no-padding", L"Artist", true, true},
        {"a payload in place", "--padding=8192", L"UITS Payload", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string target = MakeStereo("target.flac", {c.padding});
        ASSERT_EQ(0, chmod(target.c_str(), 0640));
        const std::string audio = AudioFrames(target);
        const std::string links = c.otherFolder ? File("links/") : File("");
        // The result is ignored on purpose of the loop's shape: where the links lie beside the
        // target the folder exists already and the call changes nothing.
        mkdir(links.c_str(), 0700);
        const std::string link = links + "link.flac";
        // A relative link beside the file, an absolute one elsewhere.
        const std::string first = c.chain ? links + "middle.flac" : link;
        // A relative link is resolved from the folder that holds it, so the bare name works only
        // beside the target. In a chain this is the middle link, and the one opened points to it;
        // otherwise both names are the same.
        ASSERT_EQ(0, symlink(c.otherFolder ? target.c_str() : "target.flac", first.c_str()));
        if (c.chain)
        {
            ASSERT_EQ(0, symlink("middle.flac", link.c_str()));
        }
        // Both listings are taken once the links exist, so a later difference can come only from
        // the write.
        const std::vector<std::string> targetFolder = kvtest::ListFolder(File(""));
        const std::vector<std::string> linkFolder = kvtest::ListFolder(links);

        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(link);
        ASSERT_TRUE(info);
        ASSERT_EQ(1, info->SetField(c.field, L"<uits>through the link</uits>"));
        ASSERT_EQ(1, info->Close());
        info.reset();

        struct stat st;
        // lstat looks at the link itself; stat would follow it and report a regular file even if
        // the link were intact.
        ASSERT_EQ(0, lstat(link.c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
        ASSERT_EQ(0, lstat(target.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0640u, st.st_mode & 07777);
        // The target holds the change, read without the link.
        info = OpenInfo(target);
        ASSERT_TRUE(info);
        // The wstring makes this a comparison of text, not of pointers. A tag is read back under
        // its own name, a payload under the application block's.
        EXPECT_EQ("<uits>through the link</uits>",
                  Field(*info, c.field == std::wstring(L"Artist") ? L"Artist" : L"UITS Application Block"));
        info.reset();
        EXPECT_TRUE(AudioFrames(target) == audio);
        EXPECT_TRUE(FlacTestPasses(target));
        EXPECT_EQ(targetFolder, kvtest::ListFolder(File(""))) << "no file left beside the target";
        EXPECT_EQ(linkFolder, kvtest::ListFolder(links)) << "no file left beside the link";
        // Without a chain, link and first are the same path and the second unlink simply fails.
        // The names must be free again, as the next case creates them anew.
        for (const std::string& name : {link, first, target})
            unlink(name.c_str());
        rmdir(File("links").c_str());
    }
}

// A successful rewrite leaves the object without a file: the range reads "0-0", the payload reads
// empty, and another Close still answers 1.
TEST_F(FlacUITSTest, AfterARewriteTheFileIsClosed)
{
    const std::string path = MakeStereo("closed.flac", {"--no-padding"});
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    ASSERT_EQ(1, info->SetField(L"UITS Payload", L"<uits/>"));
    ASSERT_EQ(1, info->Close());
    EXPECT_EQ("0-0", Field(*info, L"UITS Media Hash Byte Range"));
    EXPECT_EQ("", Field(*info, L"UITS Application Block"));
    EXPECT_EQ(1, info->Close()); // nothing left to write
}

TEST_F(FlacUITSTest, PayloadRoadThroughThePlugin)
{
    KvBuffer key;
    uitstest::LoadPrivateKey(key);
    for (const char* padding : {"--padding=8192", "--no-padding"})
    {
        SCOPED_TRACE(padding);
        const std::string path = MakeStereo("road.flac", {padding}, "1");
        const std::string audio = AudioFrames(path);
        const KvFilename file(Wide(path).GetString());

        const std::string range = AccessField(file, L"UITS Media Hash Byte Range");
        // The range runs from the first frame to the file size, which is one past the last byte
        // counted from 0.
        EXPECT_EQ(std::to_string(FirstFrameOffset(path)) + "-" + std::to_string(FileSize(path)), range);
        KvString metadata(Metadata);
        // The hash goes into the metadata before the payload is created, so the signed document
        // can carry it. It is then compared with a hash computed separately over the same byte
        // range.
        ASSERT_TRUE(AddUITSMediaHash(file, metadata));
        const std::string hash = MediaElementHash(metadata);
        EXPECT_EQ(DdSha256(path, range), hash);

        const KvString document = CreateUITSPayload(metadata, key, KeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(1, SetUITSPayloadInFile(file, document));
        EXPECT_EQ(Utf8(document), AccessField(file, L"UITS Application Block"));
        const std::vector<Block> apps = ListBlocks(path, {"--block-type=APPLICATION"});
        ASSERT_EQ(1u, apps.size());
        EXPECT_EQ(0, (apps[0].length - 4) % 8) << "the identifier and whole 8-byte groups";
        EXPECT_TRUE(AudioFrames(path) == audio);
        EXPECT_TRUE(FlacTestPasses(path));
        // The frames did not change, so neither did their hash.
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        // Verified against the metadata as it stands with the media hash added, the same text the
        // payload was created from.
        EXPECT_TRUE(SignatureVerifies(document, metadata));
        // One payload per file.
        EXPECT_EQ(0, SetUITSPayloadInFile(file, document));
        unlink(path.c_str());
    }
}

} // namespace
