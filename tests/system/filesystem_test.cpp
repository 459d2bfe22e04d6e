/*
 * Runs KvFileSystem against real files and compares both its answers and what is left on disk.
 * Name and size texts are mostly checked as plain tests over tables; the rest use the
 * FileSystemTest fixture, which gives each test a fresh folder and removes it afterwards. Paths
 * are built as std::string, widened with Wide() for the call, and results are narrowed again for
 * comparison. Failures are forced with links, permissions, immutable flags or a file size limit,
 * and some tests skip themselves where the system does not offer the means.
 */
#include <gtest/gtest.h>

#include "common/KvTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "system/KvFileSystem.h"
#include "system/KvProcessInfo.h"

static std::wstring S(const KvString& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

// Widens one char at a time without decoding UTF-8, which is enough because the paths built in
// these tests are ASCII.
static std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

static std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}

using kvtest::ReadFile;
using kvtest::WriteFile;

static bool PathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as existing. With stat, a leftover
    // link would go unnoticed.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

using kvtest::ListFolder;

// Every test runs with HOME and TMPDIR in a fresh folder of its own.
class FileSystemTest : public testing::Test
{
protected:
    // The environment belongs to the process and is not restored in TearDown(), so each run of
    // SetUp() has to set every variable the tests rely on.
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kvfs-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        home = root + "/home";
        tmp = root + "/tmp";
        // Unlike the other folders, work ends in a slash, so tests append a file name to it
        // directly.
        work = root + "/work/";
        mkdir(home.c_str(), 0755);
        mkdir(tmp.c_str(), 0755);
        mkdir(work.c_str(), 0755);
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        // Some tests set this variable themselves. Clearing it here keeps their value from
        // reaching the next test, where the default install folder is expected.
        unsetenv("QUORVANE_INSTALL_DIR");
    }
    void TearDown() override
    {
        // These files lie outside root, such as in /dev/shm, so removing the tree does not reach
        // them. Names that are already gone just make remove fail, which is ignored.
        for (const std::string& f : extraCleanup)
            std::remove(f.c_str());
        kvtest::RemoveTree(root);
    }
    std::string root, home, tmp, work;
    std::vector<std::string> extraCleanup;
};

TEST(FileSystemNames, MakeValidFilenameTable)
{
    // With pathForm the slashes separate parts and each part is trimmed on its own; without it a
    // slash is one more character to replace, so AC/DC becomes AC_DC. A repl of 0 drops bad
    // characters instead of replacing them. The literals are split after some \x escapes because a
    // following letter such as c would otherwise be read as another hex digit.
    struct Case
    {
        const wchar_t* in;
        bool pathForm;
        wchar_t repl;
        int flags;
        const wchar_t* out;
    } cases[] = {
        {L"/music/ Artist / Album /01 Song.flac", true, L'-', 0, L"/music/Artist/Album/01 Song.flac"},
        {L"/m/What?*|\"<x>\".mp3", true, L'_', 0, L"/m/What_____x__.mp3"},
        {L"/m/a\tb\x01" L"c.txt", true, L'-', 0, L"/m/a-b-c.txt"},
        {L"/m/a?b", true, 0, 0, L"/m/ab"},
        {L"AC/DC", false, L'_', 0, L"AC_DC"},
        {L"AC/DC", true, L'_', 0, L"AC/DC"},
        {L"  padded  ", false, L'_', 0, L"padded"},
        {L"\U0001F3B5 Title", false, L'_', 0, L"\U0001F3B5 Title"},
        {L"D:Song", false, L'_', 0, L"D:Song"},
        // Names from outside: dot parts are refused, separators never survive.
        {L"..", false, L'_', KvFileSystem::ValidOutsideName, L""},
        {L" . ", false, L'_', KvFileSystem::ValidOutsideName, L""},
        {L"../../etc/passwd", false, L'_', KvFileSystem::ValidOutsideName, L".._.._etc_passwd"},
        {L"/music/../etc", true, L'_', KvFileSystem::ValidOutsideName, L""},
        {L"/music/./x", true, L'_', KvFileSystem::ValidOutsideName, L""},
        {L"/music/..x/y", true, L'_', KvFileSystem::ValidOutsideName, L"/music/..x/y"},
        {L"", false, L'_', KvFileSystem::ValidOutsideName, L""},
        // ... and lose what would make a file manager show another name.
        {L"Mira\u202Ecod.exe", false, L'_', KvFileSystem::ValidOutsideName, L"Miracod.exe"},
        {L"\u2066A\u2067B\u2068C\u2069 \u202A\u202B\u202C\u202Dx", false, L'_', KvFileSystem::ValidOutsideName,
         L"ABC x"},
        {L"a\tb\x01" L"c\x7f\x85\x9f" L"d", false, L'_', KvFileSystem::ValidOutsideName, L"abcd"},
        {L"/m/A\u202E/B\u202Eb", true, L'_', KvFileSystem::ValidOutsideName, L"/m/A/Bb"},
        {L"\u202E", false, L'_', KvFileSystem::ValidOutsideName, L""},
        {L"\u200FHebrew \u05E9\u05DC\u05D5\u05DD", false, L'_', KvFileSystem::ValidOutsideName,
         L"\u200FHebrew \u05E9\u05DC\u05D5\u05DD"}, // marks and right-to-left letters stay
        {L"/music/../etc", true, L'_', 0, L"/music/../etc"}, // trusted paths keep their form
    };
    // In the What row, five bad characters stand before the x and two after it, so the result has
    // five and two underscores: characters are replaced one for one, and runs are not merged. With
    // ValidOutsideName, control characters are dropped even though a replacement is given, and one
    // dot part empties the whole result.
    for (const Case& c : cases)
        EXPECT_EQ(S(KvFileSystem::MakeValidFilename(c.in, c.pathForm, c.repl, false, c.flags)), c.out)
            << Narrow(c.in);
}

TEST(FileSystemNames, MakeValidFilenameShortens)
{
    // The path has 6 + 300 + 4 = 310 characters. Shortening brings the whole path to 248 and takes
    // the loss from the stem, so the extension survives.
    std::wstring longName = L"/logs/" + std::wstring(300, L'x') + L".txt";
    std::wstring cut = S(KvFileSystem::MakeValidFilename(longName.c_str(), true, L'-', true));
    EXPECT_EQ(cut.size(), 248u);
    EXPECT_EQ(cut.substr(cut.size() - 4), L".txt");
    // Unshortened, the path keeps its length but its name fits the limit.
    EXPECT_EQ(S(KvFileSystem::MakeValidFilename(longName.c_str(), true, L'-', false)),
              L"/logs/" + std::wstring(251, L'x') + L".txt");
    // Exactly 1 + 247 = 248 characters, the longest path that shortening would leave alone, so a
    // cut made one character too early would show here.
    std::wstring exact = L"/" + std::wstring(247, L'y');
    EXPECT_EQ(S(KvFileSystem::MakeValidFilename(exact.c_str())), exact);
}

TEST_F(FileSystemTest, MakeValidFilenameKeepsEveryNameWithin255Bytes)
{
    // The limit is on UTF-8 bytes, not characters, and a character is never split. With .flac, 83
    // characters give 83 * 3 + 5 = 254 bytes, and one more would make 257. The emoji row ends at
    // 62 * 4 + 4 = 252, as 63 would make 256.
    const std::wstring cjk300(300, L'\u66F2');       // 3 bytes each
    const std::wstring emoji100(100, L'\U0001F3B5'); // 4 bytes each
    struct Case
    {
        std::wstring in;
        bool pathForm;
        bool shorten;
        std::wstring out;
    };
    // In the row with " b.txt" the name has 256 bytes. Dropping the b leaves a space at the end of
    // the stem, and that goes too, so the result has 254 bytes rather than 255. In the last row
    // the text after the dot is too long to be kept as an extension, so the cut comes off the end
    // of the name.
    const Case cases[] = {
        {cjk300 + L".flac", false, false, std::wstring(83, L'\u66F2') + L".flac"},
        {cjk300 + L".flac", false, true, std::wstring(83, L'\u66F2') + L".flac"},
        {cjk300, false, false, std::wstring(85, L'\u66F2')},
        {emoji100 + L".m4a", false, false, std::wstring(62, L'\U0001F3B5') + L".m4a"},
        {L"/Music/" + cjk300 + L"/" + cjk300 + L".wav", true, false,
         L"/Music/" + std::wstring(85, L'\u66F2') + L"/" + std::wstring(83, L'\u66F2') + L".wav"},
        {std::wstring(255, L'a'), false, false, std::wstring(255, L'a')},
        {std::wstring(250, L'a') + L" b.txt", false, false, std::wstring(250, L'a') + L".txt"},
        {L"x." + std::wstring(300, L'e'), false, false, L"x." + std::wstring(253, L'e')}, // no short extension
    };
    for (const Case& c : cases)
    {
        const std::wstring out = S(KvFileSystem::MakeValidFilename(c.in.c_str(), c.pathForm, L'_', c.shorten));
        EXPECT_EQ(out, c.out) << Narrow(c.in).size() << " bytes in";
        // The row in path form names folders that do not exist, so only bare names are tried on
        // disk.
        if (!c.pathForm)
        {
            // The name can be created.
            const std::string path = work + Narrow(out);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            EXPECT_GE(fd, 0) << Narrow(out).size() << " bytes";
            if (fd >= 0)
            {
                close(fd);
                // Removes the file at once, so that a later row giving the same name does not fail
                // on O_EXCL.
                unlink(path.c_str());
            }
        }
    }
}

TEST(FileSystemNames, GetSizeTextTable)
{
    // Values are shown with at most one decimal, and a zero decimal is left out: 10342 / 1024 =
    // 10.0996 gives 10.1 KB, while 1024 gives 1 KB. PB is the last unit, so 5000 PB is not carried
    // further. INT64_MIN is listed because its positive counterpart does not fit in int64_t; -2^63
    // / 2^50 is -8192.
    struct Case
    {
        int64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 bytes"},
        {1, L"1 bytes"},
        {1023, L"1023 bytes"},
        {1024, L"1 KB"},
        {1536, L"1.5 KB"},
        {10 * 1024 + 102, L"10.1 KB"},
        {1048575, L"1 MB"}, // 1023.999 KB rounds into the next unit
        {5LL * 1024 * 1024 * 1024 / 2, L"2.5 GB"},
        {3LL << 40, L"3 TB"},
        {1LL << 50, L"1 PB"},
        {5000LL << 50, L"5000 PB"},
        {-1, L"-1 bytes"},
        {-1536, L"-1.5 KB"},
        {INT64_MIN, L"-8192 PB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(KvFileSystem::GetSizeText(c.bytes)), c.text) << c.bytes;
}

TEST_F(FileSystemTest, GetUniqueFilenameTable)
{
    WriteFile(work + "a.txt", "x");
    WriteFile(work + "a (1).txt", "x");
    WriteFile(work + "b (7).mp3", "x");
    WriteFile(work + "noext", "x");
    WriteFile(work + "c (x).txt", "x");
    // A name that is free comes back unchanged. A taken one gets a number before the extension,
    // and a number already there is counted on from: b (7) becomes b (8), not b (7) (1). The x in
    // c (x) is not a number, so that name gets a (1) of its own.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a.txt", "a (2).txt"},   {"a (1).txt", "a (2).txt"}, {"b (7).mp3", "b (8).mp3"},
        {"noext", "noext (1)"},   {"free.txt", "free.txt"},   {"c (x).txt", "c (x) (1).txt"},
    };
    for (const Case& c : cases)
    {
        KvString p(Wide(work + c.in).c_str());
        // This overload changes the string in place and reports success, while the one used
        // further down returns the new name.
        EXPECT_TRUE(KvFileSystem::GetUniqueFilename(p));
        EXPECT_EQ(Narrow(S(p)), work + c.out);
    }
    // A dangling link still takes the name.
    ASSERT_EQ(symlink((work + "nowhere").c_str(), (work + "link.txt").c_str()), 0);
    // A lookup that followed the link would find nothing and hand out link.txt, although the name
    // is in use.
    EXPECT_EQ(Narrow(S(KvFileSystem::GetUniqueFilename(Wide(work + "link.txt").c_str()))), work + "link (1).txt");
}

TEST_F(FileSystemTest, TemporaryNamesLiveInAPrivateFolder)
{
    std::wstring name = S(KvFileSystem::GetTemporaryFilename(L"flac", L"tmp", false, false));
    // The folder name carries the effective user id, so users who share one TMPDIR get separate
    // folders. The call that builds the name also has to create the folder.
    std::string expectFolder = tmp + "/tavrin-" + std::to_string(geteuid()) + "/";
    EXPECT_EQ(Narrow(name), expectFolder + "flac.tmp");
    struct stat st;
    ASSERT_EQ(lstat(expectFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The third argument adds the id of the calling thread to the name, so the expected text must
    // be built on the same thread as the call.
    std::string id = std::to_string(static_cast<unsigned long long>(GetCurrentThreadId()));
    EXPECT_EQ(Narrow(S(KvFileSystem::GetTemporaryFilename(L"cover art", L"", true, false, Wide(work).c_str()))),
              work + "cover art - " + id);
    // Two slashes at the end of a given folder must collapse into one.
    EXPECT_EQ(Narrow(S(KvFileSystem::GetTemporaryFilename(L"x", L"dat", false, false, Wide(root + "//").c_str()))),
              root + "/x.dat");
    // The fourth argument asks for a free name. The file written here takes the first choice, so
    // the number (1) has to follow the thread id.
    WriteFile(work + "Kv File Loader - " + id + ".dat", "busy");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetTemporaryFilename(L"Kv File Loader", L"dat", true, true,
                                                          Wide(work).c_str()))),
              work + "Kv File Loader - " + id + " (1).dat");
}

TEST_F(FileSystemTest, PrivateFolderRefusesALinkPlantedByAnother)
{
    std::string shared = tmp + "/tavrin-" + std::to_string(geteuid());
    std::string elsewhere = root + "/elsewhere";
    mkdir(elsewhere.c_str(), 0777);
    // The usual folder name is already taken by a link to a folder with open permissions.
    // Accepting it would put temporary files wherever the link points.
    ASSERT_EQ(symlink(elsewhere.c_str(), shared.c_str()), 0);
    std::wstring folder = S(KvFileSystem::GetDirectoryTemp());
    ASSERT_FALSE(folder.empty());
    // The answer may be neither the link itself nor its target, yet it must still be a usable
    // folder, with the same 0700 mode as the usual one.
    EXPECT_NE(Narrow(folder), shared + "/");
    EXPECT_EQ(Narrow(folder).find(elsewhere), std::string::npos);
    struct stat st;
    ASSERT_EQ(lstat(Narrow(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileSystemTest, CreateTemporaryFileIsExclusive)
{
    KvString a, b;
    // The call creates the file, writes its path into the first argument and returns an open
    // descriptor, which the caller must close. As the file exists from then on, the same prefix
    // has to give another name the second time.
    int fa = KvFileSystem::CreateTemporaryFile(a, L"part", L".tmp");
    int fb = KvFileSystem::CreateTemporaryFile(b, L"part", L".tmp");
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_NE(S(a), S(b));
    struct stat st;
    ASSERT_EQ(fstat(fa, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Position 0 means that the path starts with the temporary folder.
    EXPECT_EQ(S(a).find(S(KvFileSystem::GetDirectoryTemp())), 0u);
    close(fa);
    close(fb);
    // A prefix cannot lead out of the folder.
    KvString c;
    int fc = KvFileSystem::CreateTemporaryFile(c, L"../../escape", L"", Wide(work).c_str());
    ASSERT_GE(fc, 0);
    close(fc);
    EXPECT_EQ(Narrow(S(c)).rfind(work, 0), 0u);
    // work ends in a slash, so the search starts at the file name. Any slash found there would
    // mean that the prefix had added a folder level.
    EXPECT_EQ(Narrow(S(c)).find('/', work.size()), std::string::npos);
}

TEST_F(FileSystemTest, SafeReplaceFileReplacesAndCleansUp)
{
    WriteFile(work + "song.flac", "old contents");
    WriteFile(work + "song.tmp", "new contents!");
    // The arguments after the two paths are the least size accepted for the new file, whether to
    // delete the new file on failure, and whether to keep a backup. The listing below also shows
    // that the original, which is moved aside during the swap, does not stay behind.
    EXPECT_TRUE(KvFileSystem::SafeReplaceFile(Wide(work + "song.flac").c_str(), Wide(work + "song.tmp").c_str(), 1,
                                              true, false));
    EXPECT_EQ(ReadFile(work + "song.flac"), "new contents!");
    EXPECT_EQ(ListFolder(work), std::vector<std::string>{"song.flac"});

    // No original: a plain move.
    WriteFile(work + "new.tmp", "fresh");
    EXPECT_TRUE(KvFileSystem::SafeReplaceFile(Wide(work + "absent.flac").c_str(), Wide(work + "new.tmp").c_str()));
    EXPECT_EQ(ReadFile(work + "absent.flac"), "fresh");
    EXPECT_FALSE(PathExists(work + "new.tmp"));

    // With a backup copy.
    WriteFile(work + "n2.tmp", "third");
    EXPECT_TRUE(KvFileSystem::SafeReplaceFile(Wide(work + "song.flac").c_str(), Wide(work + "n2.tmp").c_str(), 0,
                                              false, true));
    EXPECT_EQ(ReadFile(work + "song.flac"), "third");
    // The backup holds what the target had just before this call, which is the result of the first
    // replacement and not the oldest contents.
    EXPECT_EQ(ReadFile(work + "song.flac.bak"), "new contents!");
}

TEST_F(FileSystemTest, SafeReplaceFileFailuresKeepTheOldFile)
{
    // 18 letters and spaces plus three more bytes make 21. The length is given because a string
    // built from the literal alone would end at the zero byte.
    const std::string old("the original bytes\0\x01\xff", 21);
    const std::string target = work + "keep.m4a";
    // Whatever goes wrong, the target must keep its bytes. deleteNew decides only about a new file
    // that was refused: the 5 bytes of "short" are below the minimum of 1000, so that file stays
    // or goes by the flag. A folder in its place remains even with deleteNew set.
    struct Case
    {
        const char* what;
        bool makeNew;   // a new file exists
        bool newFolder; // the "new file" is a folder
        int64_t minimum;
        bool deleteNew;
        bool newRemains;
    } cases[] = {
        {"too small, kept", true, false, 1000, false, true},
        {"too small, deleted", true, false, 1000, true, false},
        {"missing new file", false, false, 0, true, false},
        {"new name is a folder", false, true, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(target, old);
        std::string fresh = work + "fresh.tmp";
        if (c.makeNew)
            WriteFile(fresh, "short");
        if (c.newFolder)
            mkdir(fresh.c_str(), 0755);
        EXPECT_FALSE(KvFileSystem::SafeReplaceFile(Wide(target).c_str(), Wide(fresh).c_str(), c.minimum,
                                                   c.deleteNew, false));
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(PathExists(fresh), c.newRemains);
        // Clears the name whether it is a file, a folder or already gone, so the next row starts
        // with the target alone. Calls that find nothing to remove fail without effect.
        rmdir(fresh.c_str());
        std::remove(fresh.c_str());
        // Also catches an original that was moved aside and never brought back under its own name.
        EXPECT_EQ(ListFolder(work), std::vector<std::string>{"keep.m4a"});
    }
    // A folder in the target's place is left alone.
    mkdir((work + "dir.m4a").c_str(), 0755);
    WriteFile(work + "dir.m4a/inside", "x");
    WriteFile(work + "n.tmp", "new");
    EXPECT_FALSE(KvFileSystem::SafeReplaceFile(Wide(work + "dir.m4a").c_str(), Wide(work + "n.tmp").c_str()));
    EXPECT_EQ(ReadFile(work + "dir.m4a/inside"), "x");
    EXPECT_EQ(ReadFile(work + "n.tmp"), "new");
}

// Sets or clears the immutable flag; false where the file system or the
// process cannot.
static bool SetImmutable(const std::string& path, bool on)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    // The present flags are read first so that only the immutable bit changes and the file keeps
    // its others.
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

TEST_F(FileSystemTest, SafeReplaceFileRenameFailuresPutTheOldFileBack)
{
    const std::string old("original\n\x00\x7f", 11);
    // The original cannot be moved aside: its aside name is too long.
    std::string longName = work + std::string(252, 'L');
    WriteFile(longName, old);
    WriteFile(work + "n.tmp", "replacement");
    EXPECT_FALSE(KvFileSystem::SafeReplaceFile(Wide(longName).c_str(), Wide(work + "n.tmp").c_str(), 1, false,
                                               false));
    EXPECT_EQ(ReadFile(longName), old);
    EXPECT_EQ(ReadFile(work + "n.tmp"), "replacement");
    std::remove(longName.c_str());

    // The new file cannot be moved into place: the original is moved back.
    const std::string target = work + "t.flac";
    WriteFile(target, old);
    // Setting the flag needs support from the file system and a privileged process. The checks
    // above have already run when the test is skipped here.
    if (!SetImmutable(work + "n.tmp", true))
        GTEST_SKIP() << "no immutable files here";
    // An immutable file can be neither renamed nor unlinked. The original has been moved aside by
    // the time this shows, so the call must undo that step. deleteNew is true, yet n.tmp survives
    // for the same reason.
    bool ok = KvFileSystem::SafeReplaceFile(Wide(target).c_str(), Wide(work + "n.tmp").c_str(), 1, true, false);
    // The flag must be off again before the fixture cleans up, or the folder could not be removed.
    // The checks therefore come after this line.
    SetImmutable(work + "n.tmp", false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(ListFolder(work), (std::vector<std::string>{"n.tmp", "t.flac"}));
}

TEST_F(FileSystemTest, SafeReplaceFileAcrossFileSystems)
{
    struct stat a, b;
    // A rename cannot cross file systems, so the new contents have to be copied next to the target
    // first. Equal device numbers would mean a plain rename, and the test would prove nothing.
    if (stat("/dev/shm", &a) != 0 || stat(work.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    std::string fresh = "/dev/shm/kvfs-test-" + std::to_string(getpid()) + ".tmp";
    // Registered before the file is written, so it is removed even if a later check ends the test
    // early.
    extraCleanup.push_back(fresh);
    const std::string target = work + "cross.flac";

    WriteFile(target, "old");
    WriteFile(fresh, std::string(5000, 'n'));
    EXPECT_TRUE(KvFileSystem::SafeReplaceFile(Wide(target).c_str(), Wide(fresh).c_str(), 1, true, false));
    EXPECT_EQ(ReadFile(target), std::string(5000, 'n'));
    EXPECT_FALSE(PathExists(fresh));
    EXPECT_EQ(ListFolder(work), std::vector<std::string>{"cross.flac"});

    // The copy beside the target fails part-way (file size limit): the old
    // file stays byte for byte and no partial copy is left.
    WriteFile(target, "old");
    WriteFile(fresh, std::string(5000, 'n'));
    // The limit is set in a child because it applies to the whole process, and a lowered hard
    // limit cannot be raised again without privileges.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // By default this signal kills the process at the limit. When it is ignored, the write
        // fails with an error that SafeReplaceFile has to handle.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes is less than the 5000 to be copied, so the copy starts and then stops
        // part-way.
        struct rlimit lim = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = KvFileSystem::SafeReplaceFile(Wide(target).c_str(), Wide(fresh).c_str(), 1, false, false);
        // _exit leaves at once, so the child neither runs the rest of the test nor flushes output
        // buffers inherited from the parent. It returns 1 if the replacement succeeded, which is
        // the unwanted result.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement should have failed";
    EXPECT_EQ(ReadFile(target), "old");
    // deleteNew was false, so the new file has to outlive the failure in full.
    EXPECT_EQ(ReadFile(fresh), std::string(5000, 'n'));
    EXPECT_EQ(ListFolder(work), std::vector<std::string>{"cross.flac"});
}

TEST_F(FileSystemTest, SafeReplaceFileInAReadOnlyFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    std::string ro = work + "ro/";
    mkdir(ro.c_str(), 0755);
    WriteFile(ro + "t.flac", "old");
    WriteFile(work + "n.tmp", "new");
    // Without write permission no name can be added, removed or renamed in this folder. The new
    // file lies in a writable one, so the refusal comes from the target's side.
    chmod(ro.c_str(), 0555);
    EXPECT_FALSE(KvFileSystem::SafeReplaceFile(Wide(ro + "t.flac").c_str(), Wide(work + "n.tmp").c_str(), 1, false,
                                               false));
    // Write permission has to come back before TearDown(), which could not remove t.flac
    // otherwise.
    chmod(ro.c_str(), 0755);
    EXPECT_EQ(ReadFile(ro + "t.flac"), "old");
    EXPECT_EQ(ReadFile(work + "n.tmp"), "new");
}

TEST_F(FileSystemTest, CopyMoveDelete)
{
    WriteFile(work + "src", "data");
    WriteFile(work + "dst", "other");
    // True as the third argument refuses to overwrite, and the existing file must keep its
    // contents. With false it is replaced.
    EXPECT_FALSE(KvFileSystem::CopyFile(Wide(work + "src").c_str(), Wide(work + "dst").c_str(), true));
    EXPECT_EQ(ReadFile(work + "dst"), "other");
    EXPECT_TRUE(KvFileSystem::CopyFile(Wide(work + "src").c_str(), Wide(work + "dst").c_str(), false));
    EXPECT_EQ(ReadFile(work + "dst"), "data");
    EXPECT_TRUE(KvFileSystem::CopyFile(Wide(work + "src").c_str(), Wide(work + "new").c_str(), true));
    EXPECT_EQ(ReadFile(work + "new"), "data");
    EXPECT_FALSE(KvFileSystem::CopyFile(Wide(work + "missing").c_str(), Wide(work + "x").c_str()));

    EXPECT_TRUE(KvFileSystem::MoveFile(Wide(work + "new").c_str(), Wide(work + "moved").c_str()));
    EXPECT_FALSE(PathExists(work + "new"));
    EXPECT_EQ(ReadFile(work + "moved"), "data");
    EXPECT_FALSE(KvFileSystem::MoveFile(Wide(work + "new").c_str(), Wide(work + "again").c_str()));

    struct stat a, b;
    // Only this block depends on a second file system, so it is passed over where there is none
    // and the deletions below still run.
    if (stat("/dev/shm", &a) == 0 && stat(work.c_str(), &b) == 0 && a.st_dev != b.st_dev)
    {
        std::string shm = "/dev/shm/kvfs-move-" + std::to_string(getpid());
        extraCleanup.push_back(shm);
        WriteFile(shm, "across");
        EXPECT_TRUE(KvFileSystem::MoveFile(Wide(shm).c_str(), Wide(work + "across").c_str()));
        EXPECT_EQ(ReadFile(work + "across"), "across");
        EXPECT_FALSE(PathExists(shm));
    }

    EXPECT_TRUE(KvFileSystem::DeleteFile(Wide(work + "moved").c_str()));
    // The file is gone by now, so deleting it again reports failure, as do an empty and a null
    // path.
    EXPECT_FALSE(KvFileSystem::DeleteFile(Wide(work + "moved").c_str()));
    EXPECT_FALSE(KvFileSystem::DeleteFile(L""));
    EXPECT_FALSE(KvFileSystem::DeleteFile(nullptr));
}

TEST_F(FileSystemTest, ExistenceAttributesAndSizes)
{
    WriteFile(work + "f.bin", "12345");
    WriteFile(work + "ro.bin", "1");
    chmod((work + "ro.bin").c_str(), 0444);
    EXPECT_TRUE(KvFileSystem::FileExists(Wide(work + "f.bin").c_str()));
    EXPECT_TRUE(KvFileSystem::FileExists(KvFilename(Wide(work + "f.bin").c_str()), true));
    // An existing folder is not a file and an existing file is not a folder: both checks look at
    // the kind, not just at the name.
    EXPECT_FALSE(KvFileSystem::FileExists(Wide(work).c_str()));
    EXPECT_FALSE(KvFileSystem::FileExists(L""));
    EXPECT_TRUE(KvFileSystem::DirectoryExists(Wide(root + "/work").c_str()));
    EXPECT_FALSE(KvFileSystem::DirectoryExists(Wide(work + "f.bin").c_str()));

    EXPECT_EQ(KvFileSystem::GetFileAttributes(Wide(work).c_str()), KvFileSystem::AttributeFolder);
    EXPECT_EQ(KvFileSystem::GetFileAttributes(Wide(work + "f.bin").c_str()), 0);
    EXPECT_EQ(KvFileSystem::GetFileAttributes(Wide(work + "ro.bin").c_str()), KvFileSystem::AttributeReadOnly);
    // Missing files give -1, which differs from the 0 of an ordinary file without attributes.
    // Callers must not read -1 as a set of flags, since all its bits are set.
    EXPECT_EQ(KvFileSystem::GetFileAttributes(Wide(work + "missing").c_str()), -1);
    EXPECT_EQ(KvFileSystem::GetFileAttributes(L""), -1);

    EXPECT_EQ(KvFileSystem::GetFileSize(Wide(work + "f.bin").c_str()), 5);
    EXPECT_EQ(KvFileSystem::GetFileSize(Wide(work + "missing").c_str()), -1);
    EXPECT_EQ(KvFileSystem::GetFileSize(Wide(work).c_str()), -1);
    EXPECT_EQ(KvFileSystem::GetFileSize(Wide("file://" + work + "f.bin").c_str()), 5);
    // No URL sizes unless asked, and none without the reader library.
    EXPECT_EQ(KvFileSystem::GetFileSize(L"http://127.0.0.1:9/x", false), -1);
    // The install folder now points at the test's own root, which holds no library, so asking for
    // the size of a URL has to end in -1.
    setenv("QUORVANE_INSTALL_DIR", root.c_str(), 1);
    EXPECT_EQ(KvFileSystem::GetFileSize(L"http://127.0.0.1:9/x", true), -1);
    EXPECT_EQ(KvFileSystem::GetDriveType(L"/"), 0);
}

TEST_F(FileSystemTest, CreateDirectoryAndWriteData)
{
    EXPECT_TRUE(KvFileSystem::CreateDirectory(Wide(work + "a/b/c").c_str(), true));
    EXPECT_TRUE(KvFileSystem::DirectoryExists(Wide(work + "a/b/c/").c_str()));
    EXPECT_TRUE(ListFolder(work + "a/b/c").empty()); // the write test leaves nothing
    // A folder that already exists counts as success, with or without a slash at the end.
    EXPECT_TRUE(KvFileSystem::CreateDirectory(Wide(work + "a/b/c/").c_str()));
    EXPECT_TRUE(KvFileSystem::CreateDirectory(L"~/.tavrin/Lock/"));
    EXPECT_TRUE(PathExists(home + "/.tavrin/Lock"));
    // Only full paths and those starting with a tilde are accepted here; a relative one would
    // depend on the current folder.
    EXPECT_FALSE(KvFileSystem::CreateDirectory(L"relative/dir"));
    EXPECT_FALSE(KvFileSystem::CreateDirectory(L""));
    WriteFile(work + "file", "x");
    // A file stands where a parent folder is needed, so the path cannot be completed.
    EXPECT_FALSE(KvFileSystem::CreateDirectory(Wide(work + "file/sub").c_str()));

    const char bytes[] = "payload";
    // Missing folders on the way are created. The length of 7 leaves out the zero byte that ends
    // the literal.
    EXPECT_TRUE(KvFileSystem::WriteDataToFile(Wide(work + "deep/er/x.jpg").c_str(), bytes, 7));
    EXPECT_EQ(ReadFile(work + "deep/er/x.jpg"), "payload");
    EXPECT_FALSE(KvFileSystem::WriteDataToFile(Wide(work + "zero.jpg").c_str(), bytes, 0));
}

TEST_F(FileSystemTest, PruneOldFilesKeepsTheNewest)
{
    for (int i = 0; i < 5; ++i)
    {
        std::string p = work + "pkg" + std::to_string(i) + ".deb";
        WriteFile(p, std::string(100, 'x'));
        // Files written in quick succession can share a time stamp, so the times are set by hand,
        // 10 seconds apart. pkg4 is the newest.
        struct timespec times[2] = {{1000000 + i * 10, 0}, {1000000 + i * 10, 0}};
        utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    mkdir((work + "sub").c_str(), 0755);
    KvFileSystem::PruneOldFilesFromDirectory(Wide(work).c_str(), 3);
    // The sub-folder neither counts towards the three files kept nor gets deleted.
    EXPECT_EQ(ListFolder(work), (std::vector<std::string>{"pkg2.deb", "pkg3.deb", "pkg4.deb", "sub"}));
    // Three files of 100 bytes remain. pkg4 fits into 150, pkg3 would bring the total to 200, so
    // it goes together with the older pkg2.
    KvFileSystem::PruneOldFilesFromDirectory(Wide(work).c_str(), 3, 150);
    EXPECT_EQ(ListFolder(work), (std::vector<std::string>{"pkg4.deb", "sub"}));
}

TEST_F(FileSystemTest, PruneWithAByteLimitGoesOldestFirst)
{
    struct Case
    {
        std::vector<int> sizes; // newest first
        int keep;
        int64_t limit;
        std::vector<std::string> kept;
    };
    // Sizes are added from the newest file on, and the first one that passes the limit goes with
    // everything older. With 10, 200, 10, 10 and a limit of 100 only f0 stays, although the last
    // two would fit by themselves. A limit of 0 is a real one that only empty files meet, while -1
    // means no limit.
    const Case cases[] = {
        {{100, 50, 10}, 3, 120, {"f0"}},               // f1 does not fit: f2 goes with it
        {{100, 50, 10}, 3, 160, {"f0", "f1", "f2"}},
        {{100, 50, 10}, 2, 1000, {"f0", "f1"}},
        {{10, 200, 10, 10}, 4, 100, {"f0"}},
        {{200, 10}, 2, 100, {}},                       // the newest is too big: nothing older stays
        {{0, 0, 5}, 3, 0, {"f0", "f1"}},
        {{30, 30}, 2, -1, {"f0", "f1"}},
    };
    for (const Case& c : cases)
    {
        const std::string folder = work + "prune/";
        mkdir(folder.c_str(), 0755);
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            const std::string p = folder + "f" + std::to_string(i);
            WriteFile(p, std::string(size_t(c.sizes[i]), 'x'));
            // f0 gets the latest time and each further file is 10 seconds older, matching the
            // order of the sizes.
            const time_t when = time_t(2000000 - 10 * int(i));
            struct timespec times[2] = {{when, 0}, {when, 0}};
            utimensat(AT_FDCWD, p.c_str(), times, 0);
        }
        KvFileSystem::PruneOldFilesFromDirectory(Wide(folder).c_str(), c.keep, c.limit);
        EXPECT_EQ(ListFolder(folder), c.kept) << c.sizes.size() << " files, limit " << c.limit;
        // The folder itself stays for the next row, where mkdir then fails without harm.
        for (const std::string& name : ListFolder(folder))
            unlink((folder + name).c_str());
    }
}

TEST_F(FileSystemTest, KnownFolders)
{
    std::string h = home + "/";
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryHome())), h);
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryMusic())), h + "Music/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryDesktop())), h + "Desktop/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryDocuments())), h + "Documents/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryPictures())), h + "Images/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryVideo())), h + "Video/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryAppdata())), h + ".tavrin/Generic/");
    // The given path takes the place of the one under home and gets a slash at its end.
    KvFileSystem::SetAppdataPath(L"/data/product");
    EXPECT_EQ(S(KvFileSystem::GetDirectoryAppdata()), L"/data/product/");
    // The path is held by KvFileSystem and not by the fixture, so it is emptied here instead of
    // staying for later tests.
    KvFileSystem::SetAppdataPath(L"");
    EXPECT_EQ(S(KvFileSystem::GetDirectoryAppdataCommon()), L"");
    EXPECT_EQ(S(KvFileSystem::GetDirectoryProgramFiles()), L"");
    EXPECT_EQ(S(KvFileSystem::GetDirectorySystem()), L"");

    // Depends on SetUp() having cleared QUORVANE_INSTALL_DIR. Once the variable is set below, it
    // decides the folder on the next call, so the answer is not kept from the first one.
    EXPECT_EQ(S(KvFileSystem::GetDirectoryInstall()), L"/usr/lib/QuorvaneDownloader/");
    EXPECT_EQ(S(KvFileSystem::GetDirectoryData(true)), L"/usr/lib/QuorvaneDownloader/Data/");
    setenv("QUORVANE_INSTALL_DIR", (root + "/inst//").c_str(), 1);
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryInstall())), root + "/inst/");
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryProgram())), root + "/inst/");
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    ASSERT_NE(info, nullptr);
    // The data path needs the block, so without one this part is passed over. Only
    // GetDirectoryData(true) follows the data path; with false the answer stays under the install
    // folder.
    if (info->HasBlock())
    {
        ASSERT_TRUE(info->SetDataPath(L"/var/data"));
        EXPECT_EQ(S(KvFileSystem::GetDirectoryData(true)), L"/var/data/Data/");
        EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryData(false))), root + "/inst/Data/");
        info->SetDataPath(L"");
    }
    // Pairs with GetInstance above, once info is no longer used.
    CProcessInfo::ReleaseInstance();

    // A home reached through a link answers its resolved form.
    std::string linked = root + "/homelink";
    ASSERT_EQ(symlink(home.c_str(), linked.c_str()), 0);
    setenv("HOME", linked.c_str(), 1);
    // The link is resolved, so the answer equals the real home. This presumes that /tmp is not a
    // link itself, as the resolved path would then differ from h.
    EXPECT_EQ(Narrow(S(KvFileSystem::GetDirectoryHome())), h);
}

TEST_F(FileSystemTest, DeleteDirectoryNeverFollowsLinks)
{
    std::string outside = root + "/outside/";
    mkdir(outside.c_str(), 0755);
    WriteFile(outside + "keep.txt", "safe");
    std::string d = work + "pkg/";
    mkdir(d.c_str(), 0755);
    mkdir((d + "sub").c_str(), 0755);
    WriteFile(d + "a.bin", "x");
    WriteFile(d + "sub/b.bin", "x");
    // The link sits one level down, so the recursion meets it. It must be removed as a link; going
    // through it would delete keep.txt outside the tree.
    ASSERT_EQ(symlink(outside.c_str(), (d + "sub/link").c_str()), 0);
    KvFileSystem::DeleteDirectory(Wide(work + "pkg").c_str());
    EXPECT_FALSE(PathExists(d));
    EXPECT_EQ(ReadFile(outside + "keep.txt"), "safe");

    // Spared names stay, and so do the folders holding them.
    mkdir(d.c_str(), 0755);
    mkdir((d + "sub").c_str(), 0755);
    WriteFile(d + "a.bin", "x");
    WriteFile(d + "sub/Settings.ini", "x");
    KvStringArray spare;
    // The case differs from the file on disk on purpose: spared names are compared without case,
    // at every depth.
    spare.Add(L"settings.INI");
    KvFileSystem::DeleteDirectory(Wide(d).c_str(), &spare);
    // a.bin is gone, but sub stays because it still holds a spared file.
    EXPECT_EQ(ListFolder(d), std::vector<std::string>{"sub"});
    EXPECT_EQ(ListFolder(d + "sub"), std::vector<std::string>{"Settings.ini"});
    // Nothing is checked after this call; it is only there to show that an empty path is accepted
    // and the call returns.
    KvFileSystem::DeleteDirectory(L"");
}

TEST_F(FileSystemTest, DeleteDirectoryContentsKeepsListedFiles)
{
    std::string d = work + "dep/";
    mkdir(d.c_str(), 0755);
    mkdir((d + "sub").c_str(), 0755);
    WriteFile(d + "lib.SO", "x");
    WriteFile(d + "id.txt", "x");
    WriteFile(d + "junk.tmp", "x");
    WriteFile(d + "sub/lib.so", "x"); // sub-folders get no keep lists
    KvStringArray exts, names;
    // Extensions are listed without a dot, and both lists ignore case, so lib.SO and id.txt are
    // kept.
    exts.Add(L"so");
    names.Add(L"ID.TXT");
    EXPECT_TRUE(KvFileSystem::DeleteDirectoryContents(Wide(d).c_str(), &exts, &names));
    EXPECT_EQ(ListFolder(d), (std::vector<std::string>{"id.txt", "lib.SO"}));
    // Without keep lists the folder itself goes as well, while the call with lists left it in
    // place.
    EXPECT_TRUE(KvFileSystem::DeleteDirectoryContents(Wide(work + "dep").c_str()));
    EXPECT_FALSE(PathExists(d));
    EXPECT_FALSE(KvFileSystem::DeleteDirectoryContents(L""));
}
