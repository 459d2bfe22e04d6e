/*
 * Checks packing, listing, testing and unpacking of ZIP archives on real files, with zip, unzip
 * and Python's zipfile as the independent other side. Each test works in the temporary folder that
 * its fixture provides, makes its input with the small generators, and reads the result back
 * either as a list of entries or as a map of a whole folder that compares in one step. Refusals
 * are checked on disk as well as by return value: what was there before must survive, and no
 * partial output may remain. The outside programs must be installed, because a run that fails also
 * fails the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "core/KvString.h"
#include "web/CZLib.h"
#include "web/KvZip.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

namespace fs = std::filesystem;

namespace {

using kvtest::FromUTF8;
using kvtest::InFolder;
using kvtest::ReadFile;
using kvtest::RunProgram;

// Writes a file, making its folders first.
void WriteFile(const std::string& path, const std::string& data)
{
    // Lets a test name a file in folders that do not exist yet. Unqualified calls in these tests
    // come here, since kvtest::WriteFile is not brought in by a using declaration.
    fs::create_directories(fs::path(path).parent_path());
    kvtest::WriteFile(path, data);
}

// Makes repeatable data that compresses in part. When the two bits tested are zero, one step in
// four on average, ten fixed characters are added, and otherwise one byte from the top of the
// generator's state. That byte can be zero, so this data suits files but not program arguments.
std::string SampleData(size_t size, unsigned seed)
{
    std::string s;
    unsigned x = seed;
    while (s.size() < size)
    {
        x = x * 1103515245u + 12345u;
        s += (x >> 16) % 4 == 0 ? std::string("zip entry ") : std::string(1, static_cast<char>(x >> 24));
    }
    // The last step may overshoot by up to nine characters, which are cut off here.
    s.resize(size);
    return s;
}

// Every file (with its content) and folder (content "<dir>") under root, by
// relative path.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    // A missing root gives an empty map, the same as an empty folder, so a test that cares about
    // the difference must check for existence itself.
    if (!fs::exists(root))
        return tree;
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        std::string rel = fs::relative(e.path(), root).string();
        tree[rel] = e.is_directory() ? std::string("<dir>") : ReadFile(e.path().string());
    }
    return tree;
}

// Writes an archive with Python's zipfile: pairs of entry name and data; a
// name ending in "/" is a folder entry.
void PythonZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries,
               bool stored = false)
{
    // A name given twice is meant: no warning about it.
    std::vector<std::string> args = {
        "python3", "-W", "ignore", "-c",
        "import sys,zipfile\n"
        "m = zipfile.ZIP_STORED if sys.argv[2] == 's' else zipfile.ZIP_DEFLATED\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', m) as z:\n"
        "    for i in range(3, len(sys.argv), 2):\n"
        "        z.writestr(sys.argv[i], sys.argv[i + 1].encode('utf-8', 'surrogateescape'))\n",
        archive, stored ? "s" : "d"};
    // The script sees the archive as argument 1 and the mode as argument 2, then name and data by
    // turns from argument 3 on. Data passed this way cannot hold a zero byte.
    for (const auto& e : entries)
    {
        args.push_back(e.first);
        args.push_back(e.second);
    }
    // A fatal failure in a helper ends only the helper, so the calling test runs on and may report
    // further failures that follow from this one.
    ASSERT_EQ(RunProgram(args), 0);
}

struct Entry
{
    std::string name;
    // The entry's general purpose flags from the ZIP format; bit 0x800 says that the name is
    // stored as UTF-8.
    uint32_t flag;
    bool isFolder;
};

// Walks the archive with the cursor of CUnzipper and copies what each step shows. An archive that
// cannot be opened and one without entries both give an empty list, and a failure midway gives a
// shorter one, so callers compare sizes or whole lists.
std::vector<Entry> ListEntries(const std::string& archive)
{
    std::vector<Entry> list;
    CUnzipper u;
    if (!u.Open(FromUTF8(archive)))
        return list;
    if (u.GetEntryCount() == 0 || !u.GoToFirstFile())
        return list;
    // GoToFirstFile has already placed the cursor on an entry, so that entry is read before the
    // first move.
    do
    {
        KvZipEntryInfo info;
        if (!u.GetCurrentFileInfo(info))
            break;
        list.push_back({info.name, info.flag, info.isFolder});
    } while (u.GoToNextFile());
    return list;
}

std::vector<std::string> EntryNames(const std::string& archive)
{
    std::vector<std::string> names;
    for (const auto& e : ListEntries(archive))
        names.push_back(e.name);
    // Sorted, so that the expected lists do not depend on the order in which a folder was read. A
    // name that occurs twice stays twice.
    std::sort(names.begin(), names.end());
    return names;
}

// Googletest builds a new fixture object for each test, so no files or state pass from one test to
// another through these members.
class ZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = temp.Path();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to build
        // its paths on an empty folder name.
        ASSERT_FALSE(dir.empty());
    }

    // in/a.txt, in/sub/b.txt, in/sub/deep/c.bin, in/empty/ and a UTF-8 name.
    void MakeTree()
    {
        WriteFile(dir + "/in/a.txt", "alpha\n");
        WriteFile(dir + "/in/sub/b.txt", SampleData(5000, 2));
        WriteFile(dir + "/in/sub/deep/c.bin", SampleData(200000, 3));
        // The literal is split before the e because a hex escape takes in as many hex digits as
        // follow, and e is one. The name mixes characters of one, two and four bytes.
        WriteFile(dir + "/in/Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80.txt", "utf-8 name");
        // With no file inside, this folder can survive packing only through a folder entry of its
        // own.
        fs::create_directories(dir + "/in/empty");
    }

    kvtest::TempDir temp{"kvziptest"};
    std::string dir;
    CZLib zlib;
};

} // namespace

TEST_F(ZipTest, EntryNamesAreRelativeToTheBaseFolder)
{
    WriteFile(dir + "/data/in/sub/a.txt", "a");
    WriteFile(dir + "/data/in/top.txt", "t");
    // The rows cover a plain base, one with trailing slashes, none at all, where just the file's
    // own name is kept, and one in other letter case, which must still match.
    struct
    {
        std::string base;
        std::string file;
        std::string entry;
    } cases[] = {{dir + "/data/in", "/data/in/sub/a.txt", "sub/a.txt"},
                 {dir + "/data/in///", "/data/in/sub/a.txt", "sub/a.txt"},
                 {"", "/data/in/sub/a.txt", "a.txt"},
                 {dir + "/DATA/IN", "/data/in/top.txt", "top.txt"}};
    for (const auto& t : cases)
    {
        std::string archive = dir + "/names.zip";
        KvString file = FromUTF8(dir + t.file);
        // The array holds pointers into the KvString objects, so these must stay alive and
        // unchanged until the call returns.
        const wchar_t* files[] = {file};
        KvString base = FromUTF8(t.base);
        ASSERT_TRUE(zlib.ZipFiles(FromUTF8(archive), files, 1, t.base.empty() ? nullptr : (const wchar_t*)base, -1, false))
            << t.file;
        std::vector<Entry> entries = ListEntries(archive);
        // The same archive path is used for every row, so a single entry also shows that packing
        // without append replaced the earlier archive.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, t.entry);
        // The UTF-8 flag is expected even though these names are plain ASCII.
        EXPECT_TRUE(entries[0].flag & 0x800);
    }
}

TEST_F(ZipTest, FileOutsideTheBaseFailsAndLeavesNoArchive)
{
    WriteFile(dir + "/other/x.txt", "x");
    KvString file = FromUTF8(dir + "/other/x.txt");
    const wchar_t* files[] = {file};
    EXPECT_FALSE(zlib.ZipFiles(FromUTF8(dir + "/new.zip"), files, 1, FromUTF8(dir + "/data"), -1, false));
    EXPECT_FALSE(fs::exists(dir + "/new.zip"));

    // A file of that name before the failure stays as it was.
    WriteFile(dir + "/old.zip", "not replaced");
    EXPECT_FALSE(zlib.ZipFiles(FromUTF8(dir + "/old.zip"), files, 1, FromUTF8(dir + "/data"), -1, false));
    EXPECT_EQ(ReadFile(dir + "/old.zip"), "not replaced");
    // The three items are the folder other, the file in it and old.zip.
    EXPECT_EQ(Tree(dir).size(), 3u) << "temporary archive left behind";
}

TEST_F(ZipTest, ArchiveDoesNotSwallowItself)
{
    CZipper z;
    std::string archive = dir + "/self.zip";
    ASSERT_TRUE(z.Open(FromUTF8(archive), false));
    // Adding the archive to itself counts as success but must add no entry, as the list at the end
    // shows.
    EXPECT_TRUE(z.AddFile(FromUTF8(archive), L"", -1));
    // The whole folder, which holds the archive being written.
    WriteFile(dir + "/a.txt", "a");
    EXPECT_TRUE(z.AddFolder(FromUTF8(dir), L"", false, -1));
    // The archive has to be closed before it is listed, because a ZIP file's directory is written
    // at its end.
    ASSERT_TRUE(z.Close());
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ZipTest, FolderArchivePassesUnzipAndHoldsFolderEntries)
{
    MakeTree();
    std::string archive = dir + "/tree.zip";
    // With a null base the names are relative to the packed folder itself, so they start with
    // a.txt and sub/ and not with in/.
    ASSERT_TRUE(zlib.ZipFolder(FromUTF8(archive), FromUTF8(dir + "/in"), nullptr, true, 6, false));
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}), 0);
    EXPECT_EQ(EntryNames(archive),
              (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80.txt", "a.txt", "empty/", "sub/",
                                        "sub/b.txt", "sub/deep/", "sub/deep/c.bin"}));
    for (const auto& e : ListEntries(archive))
    {
        EXPECT_TRUE(e.flag & 0x800) << e.name;
        // A trailing slash in the name and the folder mark must agree for every entry.
        EXPECT_EQ(e.isFolder, e.name.back() == '/') << e.name;
    }

    // unzip rebuilds the same tree, the empty folder included.
    ASSERT_EQ(RunProgram({"unzip", "-q", archive, "-d", dir + "/by-unzip"}), 0);
    std::map<std::string, std::string> expected = Tree(dir + "/in");
    std::map<std::string, std::string> got = Tree(dir + "/by-unzip");
    for (const auto& f : expected)
    {
        // unzip's rendering of non-ASCII names depends on the locale.
        if (f.first.find("Gr") != 0)
        {
            // Indexing the map adds an empty string for a missing path. No item of the tree is
            // empty, so a file that was not unpacked shows up as a difference.
            EXPECT_EQ(got[f.first], f.second) << f.first;
        }
    }

    // And so do we.
    ASSERT_TRUE(zlib.UnzipArchive(FromUTF8(archive), FromUTF8(dir + "/by-us"), true));
    EXPECT_EQ(Tree(dir + "/by-us"), expected);
}

TEST_F(ZipTest, FolderArchiveWithoutRecursion)
{
    MakeTree();
    std::string archive = dir + "/flat.zip";
    // The base is the parent folder, so the names carry the in/ prefix. Without recursion the
    // direct subfolders still get entries, but nothing below them does, and in/ itself gets none.
    ASSERT_TRUE(zlib.ZipFolder(FromUTF8(archive), FromUTF8(dir + "/in/"), FromUTF8(dir), false, -1, false));
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"in/Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80.txt",
                                                             "in/a.txt", "in/empty/", "in/sub/"}));
}

TEST_F(ZipTest, MissingFolderGivesAnEmptyArchive)
{
    // The folder sub does not exist yet, so packing must also make the archive's parent folder.
    std::string archive = dir + "/sub/empty.zip";
    ASSERT_TRUE(zlib.ZipFolder(FromUTF8(archive), FromUTF8(dir + "/nothing"), nullptr, true, -1, false));
    // An archive without entries is just the end record of the ZIP format, which takes 22 bytes
    // when it has no comment.
    EXPECT_EQ(fs::file_size(archive), 22u);
    CUnzipper u;
    ASSERT_TRUE(u.Open(FromUTF8(archive)));
    EXPECT_EQ(u.GetEntryCount(), 0);
    EXPECT_FALSE(u.GoToFirstFile());

    // Extracting it only makes the destination.
    EXPECT_TRUE(u.ExtractAll(FromUTF8(dir + "/dest/inner"), true));
    EXPECT_TRUE(fs::is_directory(dir + "/dest/inner"));

    EXPECT_TRUE(zlib.ZipFiles(FromUTF8(dir + "/none.zip"), nullptr, 0, nullptr, -1, false));
    EXPECT_EQ(fs::file_size(dir + "/none.zip"), 22u);
}

TEST_F(ZipTest, AppendAddsToARealArchiveOnly)
{
    WriteFile(dir + "/a.txt", "a");
    WriteFile(dir + "/b.txt", "b");
    KvString a = FromUTF8(dir + "/a.txt"), b = FromUTF8(dir + "/b.txt");
    const wchar_t* first[] = {a};
    const wchar_t* second[] = {b};
    std::string archive = dir + "/app.zip";

    // An empty archive (22 bytes) is started over.
    ASSERT_TRUE(zlib.ZipFiles(FromUTF8(archive), nullptr, 0, nullptr, -1, false));
    // Append is asked for both times, first on an empty archive and then, after the removal, on a
    // missing one. In neither case is there anything to append to, so a new archive is started and
    // IsAppending says no.
    CZipper z;
    ASSERT_TRUE(z.Open(FromUTF8(archive), true));
    EXPECT_FALSE(z.IsAppending());
    z.Close();
    fs::remove(archive);
    ASSERT_TRUE(z.Open(FromUTF8(archive), true));
    EXPECT_FALSE(z.IsAppending());
    z.Close();

    // The first call finds no entries to keep and creates the content; the second has to add to
    // it, which the two names below confirm.
    ASSERT_TRUE(zlib.ZipFiles(FromUTF8(archive), first, 1, nullptr, -1, true));
    ASSERT_TRUE(zlib.ZipFiles(FromUTF8(archive), second, 1, nullptr, -1, true));
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}), 0);

    // A failed append keeps the archive with what it held.
    KvString missing = FromUTF8(dir + "/missing.txt");
    const wchar_t* bad[] = {missing};
    // The archive must still list both names afterwards, so a failed append may not damage the
    // directory already there.
    EXPECT_FALSE(zlib.ZipFiles(FromUTF8(archive), bad, 1, nullptr, -1, true));
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"a.txt", "b.txt"}));

    // Without append the archive is replaced.
    ASSERT_TRUE(zlib.ZipFiles(FromUTF8(archive), second, 1, nullptr, -1, false));
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"b.txt"}));
}

TEST_F(ZipTest, AnyFailedFileFailsTheArchive)
{
    WriteFile(dir + "/a.txt", "a");
    WriteFile(dir + "/b.txt", "b");
    KvString a = FromUTF8(dir + "/a.txt"), b = FromUTF8(dir + "/b.txt"), m = FromUTF8(dir + "/missing.txt");
    // The missing file stands in the middle: one good file before it and another after it must not
    // turn the failure into an archive that lacks an entry.
    const wchar_t* files[] = {a, m, b};
    EXPECT_FALSE(zlib.ZipFiles(FromUTF8(dir + "/out.zip"), files, 3, nullptr, -1, false));
    EXPECT_FALSE(fs::exists(dir + "/out.zip"));
    // A bad level fails too.
    const wchar_t* good[] = {a, b};
    // The same two files are packed with level 9 right after, so the level alone explains this
    // failure. Zlib's own levels run from 0 to 9, with -1 for the default.
    EXPECT_FALSE(zlib.ZipFiles(FromUTF8(dir + "/out.zip"), good, 2, nullptr, 42, false));
    EXPECT_FALSE(fs::exists(dir + "/out.zip"));
    EXPECT_TRUE(zlib.ZipFiles(FromUTF8(dir + "/out.zip"), good, 2, nullptr, 9, false));
    EXPECT_EQ(EntryNames(dir + "/out.zip"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ZipTest, ExtractsArchivesOfTheZipCommand)
{
    MakeTree();
    // Run inside the folder with a relative argument, so the entry names begin with in/ and the
    // unpacked tree is compared below that prefix.
    ASSERT_EQ(RunProgram({"zip", "-q", "-r", dir + "/cmd.zip", "in"}, InFolder(dir)), 0);
    ASSERT_TRUE(zlib.UnzipArchive(FromUTF8(dir + "/cmd.zip"), FromUTF8(dir + "/keep"), true));
    EXPECT_EQ(Tree(dir + "/keep/in"), Tree(dir + "/in"));

    // Without paths every file lands in the destination, folders skipped.
    ASSERT_TRUE(zlib.UnzipArchive(FromUTF8(dir + "/cmd.zip"), FromUTF8(dir + "/flat"), false));
    std::map<std::string, std::string> flat = Tree(dir + "/flat");
    // Four files remain of the tree: a.txt, b.txt, c.bin and the one with the UTF-8 name. The
    // empty folder leaves no trace.
    EXPECT_EQ(flat.size(), 4u);
    EXPECT_EQ(flat["c.bin"], ReadFile(dir + "/in/sub/deep/c.bin"));
    EXPECT_EQ(flat["b.txt"], ReadFile(dir + "/in/sub/b.txt"));
    EXPECT_EQ(flat["a.txt"], "alpha\n");
}

TEST_F(ZipTest, ExtractsPythonArchivesAndDecodesNames)
{
    std::string archive = dir + "/py.zip";
    // No folder entries: the missing folders are made.
    PythonZip(archive, {{"x/y/z.txt", "deep"}, {"caf\xc3\xa9/\xe2\x82\xac.txt", "euro"}, {"cafQ.txt", "latin"}});
    // Rename the last entry to a byte name without the UTF-8 flag (Python
    // would flag it); such names are read byte for byte.
    std::string bytes = ReadFile(archive);
    // The name occurs in the entry's local header and again in the central directory, and both
    // must change together. Each replacement removes one match, so the loop ends. The new byte
    // takes the place of the Q, so no length or offset in the archive moves.
    for (size_t at; (at = bytes.find("cafQ.txt")) != std::string::npos;)
        bytes[at + 3] = '\xe9';
    WriteFile(archive, bytes);

    std::vector<Entry> entries = ListEntries(archive);
    ASSERT_EQ(entries.size(), 3u);
    // Python sets the flag only for names beyond ASCII, so the first entry lacks it, and the third
    // kept its unflagged state when its byte was changed.
    EXPECT_FALSE(entries[0].flag & 0x800);
    EXPECT_TRUE(entries[1].flag & 0x800);
    EXPECT_FALSE(entries[2].flag & 0x800);

    ASSERT_TRUE(zlib.UnzipArchive(FromUTF8(archive), FromUTF8(dir + "/out"), true));
    // The unflagged byte 0xE9 becomes the character U+00E9, so the file name appears on disk as
    // the UTF-8 pair C3 A9, just like the folder from the flagged entry.
    std::map<std::string, std::string> expected = {{"x", "<dir>"},
                                                   {"x/y", "<dir>"},
                                                   {"x/y/z.txt", "deep"},
                                                   {"caf\xc3\xa9", "<dir>"},
                                                   {"caf\xc3\xa9/\xe2\x82\xac.txt", "euro"},
                                                   {"caf\xc3\xa9.txt", "latin"}};
    EXPECT_EQ(Tree(dir + "/out"), expected);

    CUnzipper u;
    ASSERT_TRUE(u.Open(FromUTF8(archive)));
    ASSERT_TRUE(u.GoToFirstFile());
    KvZipEntryInfo info;
    ASSERT_TRUE(u.GetCurrentFileInfo(info));
    EXPECT_STREQ(info.name, "x/y/z.txt");
    // Method 8 is deflate in the ZIP format. The size and the CRC belong to the unpacked data, the
    // four bytes of the word deep.
    EXPECT_EQ(info.compressionMethod, 8u);
    EXPECT_EQ(info.uncompressedSize, 4u);
    EXPECT_EQ(info.crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("deep"), 4)));
    EXPECT_FALSE(info.isFolder);
    // Without paths the entry goes straight into the destination.
    ASSERT_TRUE(u.ExtractCurrentFile(FromUTF8(dir + "/single"), false));
    EXPECT_EQ(Tree(dir + "/single"), (std::map<std::string, std::string>{{"z.txt", "deep"}}));
}

TEST_F(ZipTest, EscapingNamesAreRefused)
{
    fs::create_directories(dir + "/outside");
    fs::create_directories(dir + "/dest");
    // A link inside the destination that leads out of it. For link/../evil.txt the text of the
    // path seems to stay inside, but the system follows the link first and would end up in the
    // parent of outside.
    fs::create_directory_symlink(dir + "/outside", dir + "/dest/link");
    std::string absolute = dir + "/outside/abs.txt";
    const char* names[] = {"../evil.txt",
                           "a/../../evil.txt",
                           "..\\evil.txt",
                           "a\\..\\..\\evil.txt",
                           "link/evil.txt",
                           "link/../evil.txt",
                           "C:/evil.txt",
                           absolute.c_str()};
    for (const char* name : names)
    {
        // Five of the eight names hold two dots and must be refused in both modes, the other three
        // are tried with paths, which makes 13 runs.
        for (bool keepPaths : {true, false})
        {
            if (!keepPaths && std::string(name).find("..") == std::string::npos)
                continue; // without paths only the last part counts
            std::string archive = dir + "/evil.zip";
            PythonZip(archive, {{"ok.txt", "fine"}, {name, "evil"}});
            EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(archive), FromUTF8(dir + "/dest"), keepPaths)) << name;
            EXPECT_TRUE(fs::is_empty(dir + "/outside")) << name;
            EXPECT_FALSE(fs::exists(dir + "/evil.txt")) << name;
            EXPECT_FALSE(fs::exists(dir + "/dest/C:")) << name;
            // The first entry is written before the bad one is reached, and a refusal does not
            // take it back.
            EXPECT_EQ(ReadFile(dir + "/dest/ok.txt"), "fine");
        }
    }
    // A link that stays inside the destination is fine.
    fs::create_directories(dir + "/dest/real");
    fs::create_directory_symlink(dir + "/dest/real", dir + "/dest/inner");
    PythonZip(dir + "/good.zip", {{"inner/file.txt", "ok"}});
    EXPECT_TRUE(zlib.UnzipArchive(FromUTF8(dir + "/good.zip"), FromUTF8(dir + "/dest"), true));
    EXPECT_EQ(ReadFile(dir + "/dest/real/file.txt"), "ok");
}

TEST_F(ZipTest, FoldersMadeInTheDataFolderArePrivate)
{
    // The mask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = umask(022);
    umask(mask);
    // The folders a and a/b have no entries and are made on the way to the file, while d comes
    // from an entry of its own. Both ways must give the same mode.
    PythonZip(dir + "/tree.zip", {{"a/b/c.txt", "deep"}, {"d/", ""}});
    struct Case
    {
        std::string destination;
        mode_t mode;
    } cases[] = {
        {dir + "/.tavrin/Generic/Cache/x", 0700},
        {dir + "/plain", mode_t(0777 & ~mask)},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(zlib.UnzipArchive(FromUTF8(dir + "/tree.zip"), FromUTF8(c.destination), true)) << c.destination;
        EXPECT_EQ(ReadFile(c.destination + "/a/b/c.txt"), "deep");
        for (const char* folder : {"a", "a/b", "d"})
        {
            struct stat st;
            ASSERT_EQ(stat((c.destination + "/" + folder).c_str(), &st), 0) << folder;
            // The mask 07777 keeps the set-id and sticky bits in the comparison along with the
            // permissions.
            EXPECT_EQ(st.st_mode & 07777, c.mode) << c.destination << " " << folder;
        }
    }
}

TEST_F(ZipTest, DamagedEntryLeavesNoFileBehind)
{
    std::string big = SampleData(300000, 11);
    WriteFile(dir + "/src/big.dat", big);
    struct
    {
        const char* what;
        const char* level;
    } cases[] = {{"deflated", "-6"}, {"stored", "-0"}};
    for (const auto& t : cases)
    {
        std::string archive = dir + "/damaged.zip";
        // The zip program adds to an archive that already exists, so the one from the previous
        // round is removed first.
        fs::remove(archive);
        ASSERT_EQ(RunProgram({"zip", "-q", t.level, archive, "big.dat"}, InFolder(dir + "/src")), 0);
        std::string bytes = ReadFile(archive);
        // Changes 64 bytes in the middle, well inside the data of the only entry, and leaves the
        // headers intact. In the stored case the length still fits and just the CRC can reveal the
        // damage.
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        WriteFile(archive, bytes);

        fs::remove_all(dir + "/out");
        WriteFile(dir + "/out/kept/big.dat", "previous");
        EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(archive), FromUTF8(dir + "/out/new"), true)) << t.what;
        // The destination folder itself is made, and is_empty would throw if it were missing, but
        // neither a partial nor a temporary file may be in it.
        EXPECT_TRUE(fs::is_empty(dir + "/out/new")) << t.what;
        // An existing file of that name is not touched either.
        EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(archive), FromUTF8(dir + "/out/kept"), true)) << t.what;
        EXPECT_EQ(Tree(dir + "/out/kept"), (std::map<std::string, std::string>{{"big.dat", "previous"}}));
    }
}

TEST_F(ZipTest, MissingArchiveCreatesNothing)
{
    EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(dir + "/none.zip"), FromUTF8(dir + "/dest"), true));
    EXPECT_FALSE(fs::exists(dir + "/dest"));
    WriteFile(dir + "/junk.zip", "this is not an archive at all, just some bytes");
    EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(dir + "/junk.zip"), FromUTF8(dir + "/dest"), true));
    // Without an archive opened first, the calls must answer with false or zero.
    CUnzipper u;
    EXPECT_FALSE(u.ExtractAll(FromUTF8(dir + "/dest"), true));
    EXPECT_EQ(u.GetEntryCount(), 0);
    KvZipEntryInfo info;
    EXPECT_FALSE(u.GetCurrentFileInfo(info));
}

namespace {

// An archive of generated entries, written by Python's zipfile: each entry
// is (name, kind, size) with kind 'z' for zero bytes or 'r' for seeded
// random bytes. claimed, when not 0, replaces the uncompressed size that the
// central directory gives for the first entry (a lying archive).
void GeneratedZip(const std::string& archive, const std::vector<std::tuple<std::string, char, int>>& entries,
                  int claimed = 0)
{
    // The script takes the archive, the claimed size and then three arguments per entry. Only
    // sizes are passed and the data is made in Python, so large entries and zero bytes are no
    // trouble. The random bytes are seeded with the argument index, which keeps them the same in
    // each run. The false size goes 24 bytes into the first central directory record, where the
    // ZIP format keeps the uncompressed size; the local header is left alone.
    std::vector<std::string> args = {
        "python3", "-c",
        "import random,struct,sys,zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(3, len(sys.argv), 3):\n"
        "        n = int(sys.argv[i + 2])\n"
        "        data = bytes(n) if sys.argv[i + 1] == 'z' else random.Random(i).randbytes(n)\n"
        "        z.writestr(sys.argv[i], data)\n"
        "claimed = int(sys.argv[2])\n"
        "if claimed:\n"
        "    b = bytearray(open(sys.argv[1], 'rb').read())\n"
        "    at = b.find(b'PK\\x01\\x02')\n"
        "    b[at + 24:at + 28] = struct.pack('<I', claimed)\n"
        "    open(sys.argv[1], 'wb').write(b)\n",
        archive, std::to_string(claimed)};
    for (const auto& e : entries)
    {
        args.push_back(std::get<0>(e));
        args.push_back(std::string(1, std::get<1>(e)));
        args.push_back(std::to_string(std::get<2>(e)));
    }
    ASSERT_EQ(RunProgram(args), 0);
}

} // namespace

TEST_F(ZipTest, ArchivesThatInflateTooFarAreRefused)
{
    // The rows pair a refusal with a close neighbour that passes. Two entries of 600,000 bytes
    // exceed a total of 1,000,000, so the second is refused and the first stays, while 600,000 +
    // 300,000 fits. The last archive claims 1000 bytes but inflates to 3,000,000, so the claim
    // cannot be relied on for the limits.
    struct Case
    {
        const char* what;
        std::vector<std::tuple<std::string, char, int>> entries;
        int claimed;
        uint64_t totalLimit; // 0: the default
        uint32_t ratioLimit;
        bool extracts;
        std::vector<std::string> left; // files in the destination afterwards
    } cases[] = {
        {"50 MB of zeros", {{"bomb.bin", 'z', 50000000}}, 0, 0, 0, false, {}},
        {"zeros past a lower ratio", {{"zeros.bin", 'z', 3000000}}, 0, 0, 50, false, {}},
        {"small zeros pass any ratio", {{"zeros.bin", 'z', 500000}}, 0, 0, 0, true, {"zeros.bin"}},
        {"second entry past the total", {{"a.bin", 'r', 600000}, {"b.bin", 'r', 600000}}, 0, 1000000, 0, false,
         {"a.bin"}},
        {"both entries within the total", {{"a.bin", 'r', 600000}, {"b.bin", 'r', 300000}}, 0, 1000000, 0, true,
         {"a.bin", "b.bin"}},
        {"a size that lies", {{"liar.bin", 'z', 3000000}}, 1000, 0, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string archive = dir + "/gen.zip";
        fs::remove(archive);
        fs::remove_all(dir + "/out");
        GeneratedZip(archive, c.entries, c.claimed);
        CUnzipper unzipper;
        ASSERT_TRUE(unzipper.Open(FromUTF8(archive)));
        // Untouched when both values are zero, so those rows run with the limits a new CUnzipper
        // starts with.
        if (c.totalLimit || c.ratioLimit)
            unzipper.SetLimits(c.totalLimit, c.ratioLimit);
        EXPECT_EQ(unzipper.ExtractAll(FromUTF8(dir + "/out"), true), c.extracts);
        // No partial file and no temporary file: only whole entries are left.
        EXPECT_EQ(kvtest::ListFolder(dir + "/out"), c.left);
        for (const auto& e : c.entries)
        {
            const std::string path = dir + "/out/" + std::get<0>(e);
            if (fs::exists(path))
            {
                // A file that is present must have its full size, so an entry cut off at a limit
                // would be noticed even under its proper name.
                EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(std::get<2>(e))) << std::get<0>(e);
            }
        }
    }
    // The archive operation of the zlib service keeps the default limits.
    GeneratedZip(dir + "/bomb.zip", {{"bomb.bin", 'z', 50000000}});
    EXPECT_FALSE(zlib.UnzipArchive(FromUTF8(dir + "/bomb.zip"), FromUTF8(dir + "/out2"), true));
    EXPECT_EQ(kvtest::ListFolder(dir + "/out2"), std::vector<std::string>{});
}

namespace {

// Letters in a seeded order: data that goes through a program's argument
// vector (no zero byte) and hardly compresses.
std::string Letters(size_t size, unsigned seed)
{
    // Each letter comes from the higher bits of the generator's state, and the same seed gives the
    // same text. Different seeds keep the entries of one archive from being equal.
    std::string s(size, 'a');
    unsigned x = seed;
    for (char& c : s)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

// Flips a bit of the first entry's CRC in its local header and in the
// central directory alike, so that the archive stays coherent and only the
// data fails its check.
void AlterFirstCRC(const std::string& archive)
{
    std::string bytes = ReadFile(archive);
    // The fixed offset below is right only if the file begins with a local header, so that is
    // checked first.
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The ZIP format keeps the CRC 14 bytes into the local header and 16 bytes into the central
    // directory record. Both get the same flip, so comparing the two finds no difference.
    bytes[14] = static_cast<char>(bytes[14] ^ 1);
    bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 1);
    WriteFile(archive, bytes);
}

} // namespace

TEST_F(ZipTest, TestPassReadsEverythingWritesNothingAndAgreesWithExtraction)
{
    // 255 bytes is the usual limit for one name on Linux file systems; the rows use it exactly and
    // then with one letter more.
    const std::string longPart(255, 'n');
    // Eleven folders of 200 letters: every part fits, the whole does not.
    const auto LongPath = [] {
        std::string path;
        // Eleven parts of 200 letters and a slash make 2211 characters, and the file name brings
        // the path to 2216.
        for (int i = 0; i < 11; ++i)
            path += std::string(200, char('a' + i)) + "/";
        return path + "x.txt";
    };
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Each row gives one expected result per mode, since dropping the paths can remove a conflict:
    // a and a/b.txt collide as file and folder, but become a and b.txt without paths.
    struct Case
    {
        const char* what;
        Entries entries;
        bool passesWithPaths;
        bool passesWithoutPaths;
        // Null leaves the archive as Python wrote it. The lambda below captures nothing, so it
        // converts to this plain function pointer as AlterFirstCRC does.
        void (*damage)(const std::string& archive);
        uint64_t totalLimit;
    } cases[] = {
        {"a tree of files and folders", {{"a.txt", "a"}, {"d/", ""}, {"d/e/f.txt", Letters(70000, 5)}}, true, true,
         nullptr, 0},
        {"an empty archive", {}, true, true, nullptr, 0},
        {"the longest name part", {{longPart, "n"}, {"sub/" + longPart, "m"}}, true, true, nullptr, 0},
        {"a name part too long", {{longPart + "x", "n"}}, false, false, nullptr, 0},
        {"a path too long for the destination", {{LongPath(), "x"}},
         false, true, nullptr, 0},
        {"a name that climbs out", {{"ok.txt", "fine"}, {"../evil.txt", "evil"}}, false, false, nullptr, 0},
        {"a name that climbs out through a backslash", {{"a\\..\\..\\evil.txt", "evil"}}, false, false, nullptr,
         0},
        {"an absolute name", {{"/tmp/evil.txt", "evil"}}, false, false, nullptr, 0},
        {"a drive name", {{"C:/evil.txt", "evil"}}, false, false, nullptr, 0},
        {"a file where a folder must go", {{"a", "file"}, {"a/b.txt", "below"}}, false, true, nullptr, 0},
        {"a folder entry where a file goes later", {{"d/", ""}, {"d", "file"}}, false, true, nullptr, 0},
        {"a file below a folder made by an earlier name", {{"x/y.txt", "1"}, {"x", "2"}}, false, true, nullptr, 0},
        {"one file twice", {{"same.txt", "1"}, {"same.txt", "2"}}, true, true, nullptr, 0},
        {"a CRC that does not match", {{"data.bin", Letters(5000, 7)}, {"b.txt", "b"}}, false, false,
         &AlterFirstCRC, 0},
        {"a cut archive",
         {{"big.bin", Letters(100000, 9)}},
         false,
         false,
         [](const std::string& archive) {
             // The last 200 bytes hold the whole directory and end record, because the single
             // entry has a short name. The first 1000 bytes keep the local header and the
             // beginning of the data.
             std::string bytes = ReadFile(archive);
             // Part of the data gone, the directory kept: the entry reads short.
             WriteFile(archive, bytes.substr(0, 1000) + bytes.substr(bytes.size() - 200));
         },
         0},
        {"entries past the total", {{"a.bin", Letters(40000, 1)}, {"b.bin", Letters(40000, 2)}}, false, false,
         nullptr, 50000},
    };
    for (const Case& c : cases)
    {
        for (bool keepPaths : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (keepPaths ? " (with paths)" : " (without paths)"));
            // Clears the whole test folder, so each mode starts without output from the round
            // before and the listings below can be exact.
            fs::remove_all(dir);
            fs::create_directories(dir + "/in");
            const std::string archive = dir + "/in/test.zip";
            PythonZip(archive, c.entries);
            if (c.damage)
                c.damage(archive);
            // Read after the damage, so the later comparison checks the archive as the tester
            // found it.
            const std::string before = ReadFile(archive);

            CUnzipper tester;
            if (c.totalLimit)
                tester.SetLimits(c.totalLimit, 0);
            const bool opened = tester.Open(FromUTF8(archive));
            // Either step may refuse a damaged archive; the rows fix the combined outcome and not
            // which of the two notices.
            const bool passed = opened && tester.TestAll(keepPaths);
            EXPECT_EQ(passed, keepPaths ? c.passesWithPaths : c.passesWithoutPaths);
            tester.Close();
            // Nothing written, nothing made: the archive alone in its folder.
            EXPECT_EQ(kvtest::ListFolder(dir), std::vector<std::string>{"in"});
            EXPECT_EQ(kvtest::ListFolder(dir + "/in"), std::vector<std::string>{"test.zip"});
            EXPECT_EQ(ReadFile(archive), before);
            // A file of this name may already be there for other reasons, so only one with the
            // entry's content counts as a failure.
            EXPECT_FALSE(fs::exists("/tmp/evil.txt") && ReadFile("/tmp/evil.txt") == "evil");

            // What passes extracts whole into an empty folder.
            if (passed)
            {
                CUnzipper extractor;
                if (c.totalLimit)
                    extractor.SetLimits(c.totalLimit, 0);
                ASSERT_TRUE(extractor.Open(FromUTF8(archive)));
                EXPECT_TRUE(extractor.ExtractAll(FromUTF8(dir + "/out"), keepPaths));
            }
        }
    }

    // Inflating past the ratio fails the pass as it fails extraction, after
    // reading no more than the limits allow.
    GeneratedZip(dir + "/bomb.zip", {{"bomb.bin", 'z', 50000000}});
    GeneratedZip(dir + "/liar.zip", {{"liar.bin", 'z', 3000000}}, 1000);
    for (const char* name : {"bomb.zip", "liar.zip"})
    {
        CUnzipper tester;
        // Both archives open without complaint, so the refusal has to come from reading the data.
        ASSERT_TRUE(tester.Open(FromUTF8(dir + "/" + name))) << name;
        EXPECT_FALSE(tester.TestAll(true)) << name;
    }
    // Not an archive at all: nothing to test.
    WriteFile(dir + "/junk.zip", "no archive here");
    CUnzipper junk;
    EXPECT_FALSE(junk.Open(FromUTF8(dir + "/junk.zip")));
    // A failed Open must leave the object in a state where testing reports failure, not an empty
    // success.
    EXPECT_FALSE(junk.TestAll(true));
}
