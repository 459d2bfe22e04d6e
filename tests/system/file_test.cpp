#include <gtest/gtest.h>

#include "common/KvTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/KvBuffer.h"
#include "core/KvStringArray.h"
#include "system/KvFile.h"
#include "system/KvFileInfo.h"

static std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

using kvtest::ReadFile;
using kvtest::WriteFile;

static bool PathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        setenv("HOME", tmpl, 1);
    }
    void TearDown() override
    {
        kvtest::RemoveTree(dir);
    }
    KvFilename Name(const char* leaf) { return KvFilename(Wide(dir + leaf).c_str()); }
    std::string dir;
};

TEST_F(FileTest, DispositionsTable)
{
    struct Case
    {
        int disposition;
        bool exists;
        bool opens;
        const char* contentAfter; // null: no file
    } cases[] = {
        {KvFile::CreateAlways, false, true, ""},
        {KvFile::CreateAlways, true, true, ""},
        {KvFile::CreateNew, false, true, ""},
        {KvFile::CreateNew, true, false, "old"},
        {KvFile::OpenAlways, false, true, ""},
        {KvFile::OpenAlways, true, true, "old"},
        {KvFile::OpenExisting, false, false, nullptr},
        {KvFile::OpenExisting, true, true, "old"},
        {KvFile::TruncateExisting, false, false, nullptr},
        {KvFile::TruncateExisting, true, true, ""},
        {99, true, false, "old"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        std::string path = dir + "d" + std::to_string(n++);
        if (c.exists)
            WriteFile(path, "old");
        KvFile f(KvFilename(Wide(path).c_str()), KvFile::AccessReadWrite, KvFile::ShareNone, c.disposition);
        EXPECT_EQ(f.Open(), c.opens);
        EXPECT_EQ(f.IsOpen(), c.opens);
        f.Close();
        if (c.contentAfter)
            EXPECT_EQ(ReadFile(path), c.contentAfter);
        else
            EXPECT_FALSE(PathExists(path));
        if (c.opens && !c.exists)
        {
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());
        }
    }
    KvFile folder(KvFilename(Wide(dir).c_str()), KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting);
    EXPECT_FALSE(folder.Open());
    KvFile unnamed;
    EXPECT_FALSE(unnamed.Open());
    EXPECT_TRUE(unnamed.Close());
}

// A second process holds the file open for writing without sharing until told.
class LockHolder
{
public:
    LockHolder(const std::string& path, int share)
    {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            KvFile f(KvFilename(Wide(path).c_str()), KvFile::AccessReadWrite, share, KvFile::OpenAlways);
            char ok = f.Open() ? 'y' : 'n';
            (void)!write(up[1], &ok, 1);
            char c;
            (void)!read(down[0], &c, 1);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        release = down[1];
        char c = 0;
        opened = read(up[0], &c, 1) == 1 && c == 'y';
        close(up[0]);
    }
    ~LockHolder() { Release(); }
    void Release()
    {
        if (pid <= 0)
            return;
        (void)!write(release, "x", 1);
        close(release);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    bool opened = false;

private:
    pid_t pid = -1;
    int release = -1;
};

TEST_F(FileTest, WriteLockCompetesAcrossProcesses)
{
    std::string path = dir + "locked.bin";
    WriteFile(path, "precious");
    LockHolder holder(path, KvFile::ShareNone);
    ASSERT_TRUE(holder.opened);

    struct Case
    {
        int access;
        int share;
        int disposition;
        bool opens;
    } cases[] = {
        {KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::OpenExisting, false},
        {KvFile::AccessWrite, KvFile::ShareRead, KvFile::OpenExisting, false},
        // The failed open must not have emptied the file first.
        {KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::CreateAlways, false},
        {KvFile::AccessWrite, KvFile::ShareRead, KvFile::TruncateExisting, false},
        {KvFile::AccessReadWrite, 3, KvFile::OpenExisting, true},
        {KvFile::AccessReadWrite, 7, KvFile::OpenExisting, true},
        {KvFile::AccessRead, KvFile::ShareNone, KvFile::OpenExisting, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "access " << c.access << " share " << c.share << " disp "
                                        << c.disposition);
        KvFile f(KvFilename(Wide(path).c_str()), c.access, c.share, c.disposition);
        EXPECT_EQ(f.Open(), c.opens);
        EXPECT_EQ(ReadFile(path), "precious");
    }

    holder.Release();
    KvFile after(KvFilename(Wide(path).c_str()), KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::CreateAlways);
    EXPECT_TRUE(after.Open());
    EXPECT_EQ(after.GetSize(), 0);
}

TEST_F(FileTest, WriteLockWithinOneProcess)
{
    std::string path = dir + "one.bin";
    KvFile first(Name("one.bin"), KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::CreateAlways);
    ASSERT_TRUE(first.Open());
    KvFile second(Name("one.bin"), KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::OpenExisting);
    EXPECT_FALSE(second.Open());

    // Closing another descriptor of the same file does not drop the lock.
    int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    close(other);
    LockHolder elsewhere(path, KvFile::ShareNone);
    EXPECT_FALSE(elsewhere.opened);
    elsewhere.Release();

    first.Close();
    EXPECT_TRUE(second.Open());
    // A shared writer does not lock.
    KvFile shared(Name("one.bin"), KvFile::AccessWrite, 3, KvFile::OpenExisting);
    EXPECT_TRUE(shared.Open());
}

TEST_F(FileTest, ReadWriteSeekAndSizes)
{
    KvFile f(Name("data.bin"), KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::CreateAlways);
    EXPECT_EQ(f.GetSize(), -1);
    EXPECT_EQ(f.GetPosition(), -1);
    int n = -1;
    EXPECT_FALSE(f.Read(nullptr, 0, &n));
    ASSERT_TRUE(f.Open());
    int written = 0;
    EXPECT_TRUE(f.Write("hello world", 11, &written));
    EXPECT_EQ(written, 11);
    EXPECT_EQ(f.GetPosition(), 11);
    EXPECT_EQ(f.Seek(6, 0), 6);
    char buf[16] = {};
    int got = 0;
    EXPECT_TRUE(f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(std::string(buf, got), "world");
    EXPECT_TRUE(f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(f.Seek(-5, 2), 6);
    EXPECT_EQ(f.Seek(-100, 0), -1);

    // Offsets beyond 32 bits (a sparse file).
    const int64_t far = (int64_t(5) << 30) + 3;
    EXPECT_EQ(f.Seek(far, 0), far);
    EXPECT_TRUE(f.WriteAll("!", 1));
    EXPECT_EQ(f.GetSize(), far + 1);
    EXPECT_EQ(f.Seek(0, 2), far + 1);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.WriteAll("x", 1));
    truncate((dir + "data.bin").c_str(), 0);

    KvFile ro(Name("data.bin"), KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting);
    ASSERT_TRUE(ro.Open());
    EXPECT_FALSE(ro.Write("x", 1, &written));
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(ro.WriteAll("x", 1));
}

TEST_F(FileTest, WriteStringAsUTF8AndReadLine)
{
    {
        KvFile f(Name("text.txt"), KvFile::AccessWrite, KvFile::ShareNone, KvFile::CreateAlways);
        ASSERT_TRUE(f.Open());
        KvBuffer scratch;
        EXPECT_TRUE(f.WriteString(KvString(L"caf\u00e9 \U0001F3B5"), scratch));
        EXPECT_TRUE(f.WriteString(KvString(), scratch));
    }
    EXPECT_EQ(ReadFile(dir + "text.txt"), "caf\xc3\xa9 \xf0\x9f\x8e\xb5");

    // 32-bit characters, lines ended by line feeds or zeros.
    const uint32_t chars[] = {'a', 0x1F3B5, '\n', '\n', 'b', 0, 'c'};
    {
        std::ofstream out(dir + "wide.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(chars), sizeof chars);
        out.write("xy", 2); // a stray half character at the end
    }
    KvFile f(Name("wide.bin"), KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting);
    ASSERT_TRUE(f.Open());
    KvString line;
    const wchar_t* expect[] = {L"a\U0001F3B5", L"", L"b", L"c"};
    for (const wchar_t* e : expect)
    {
        EXPECT_TRUE(f.ReadLine(line));
        EXPECT_EQ(std::wstring(line.GetString(), line.GetLength()), e);
    }
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST_F(FileTest, FileTimeAndInfo)
{
    WriteFile(dir + "t.bin", "12345");
    KvFile f(Name("t.bin"), KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting);
    struct timeval when = {1234567890, 0};
    EXPECT_TRUE(f.SetFileTime(when)); // by name while closed
    KvFileInfo info(Name("t.bin"));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.GetModifiedTime(), 1234567890);
    EXPECT_EQ(info.GetSize(), 5);
    EXPECT_FALSE(info.IsFolder());
    EXPECT_EQ(std::wstring(info.GetName().GetString()), L"t.bin");
    ASSERT_TRUE(f.Open());
    when.tv_sec = 1500000000;
    EXPECT_TRUE(f.SetFileTime(when));
    EXPECT_EQ(KvFileInfo::GetFileModifiedTime(Name("t.bin")), 1500000000);
    EXPECT_EQ(KvFileInfo::GetFileModifiedTime(Name("missing")), 0);
    KvFileInfo folder(KvFilename(Wide(dir).c_str()));
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.GetMode() & 0xF000, 0x4000u);
    KvFile missing(Name("missing"));
    EXPECT_FALSE(missing.SetFileTime(when));
}

TEST_F(FileTest, GlobListsMatchingEntries)
{
    mkdir((dir + "English").c_str(), 0755);
    mkdir((dir + "Deutsch").c_str(), 0755);
    WriteFile(dir + "readme.txt", "x");
    WriteFile(dir + ".hidden", "x");
    int folders = 0, files = 0, total = 0;
    {
        KvFileGlob glob(Wide(dir + "*").c_str());
        KvFileInfo info;
        while (glob.FindNext(info))
        {
            ++total;
            if ((info.GetMode() & 0xF000) == 0x4000)
                ++folders;
            else
                ++files;
            EXPECT_EQ(std::wstring(info.GetPath().GetString()).find(Wide(dir)), 0u);
        }
    }
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(files, 1); // the dot file is not matched by "*"
    EXPECT_EQ(total, 3);
    KvFileGlob txt(Wide(dir + "*.txt").c_str());
    KvFileInfo info;
    ASSERT_TRUE(txt.FindNext(info));
    EXPECT_EQ(std::wstring(info.GetName().GetString()), L"readme.txt");
    EXPECT_FALSE(txt.FindNext(info));
    KvFileGlob none(Wide(dir + "nowhere/").c_str());
    EXPECT_FALSE(none.FindNext(info));
}

TEST_F(FileTest, GathererCollectsByExtension)
{
    mkdir((dir + "VIDEO_TS").c_str(), 0755);
    mkdir((dir + "VIDEO_TS/sub").c_str(), 0755);
    WriteFile(dir + "VIDEO_TS/VIDEO_TS.IFO", "x");
    WriteFile(dir + "VIDEO_TS/VTS_01_1.VOB", "x");
    WriteFile(dir + "VIDEO_TS/notes.txt", "x");
    WriteFile(dir + "VIDEO_TS/sub/deep.bup", "x");
    ASSERT_EQ(symlink((dir + "VIDEO_TS").c_str(), (dir + "VIDEO_TS/sub/loop").c_str()), 0);

    KvFileGatherer flat(Wide(dir + "VIDEO_TS").c_str(), L"ifo;vob;bup", false);
    EXPECT_EQ(flat.GetCount(), 2);
    KvFileGatherer deep(Wide(dir + "VIDEO_TS/").c_str(), L"*.IFO|.bup", true);
    ASSERT_EQ(deep.GetCount(), 2);
    for (int i = 0; i < deep.GetCount(); ++i)
    {
        std::wstring p = deep.GetPath(i).GetString();
        EXPECT_TRUE(p == Wide(dir + "VIDEO_TS/VIDEO_TS.IFO") || p == Wide(dir + "VIDEO_TS/sub/deep.bup"));
    }
    EXPECT_TRUE(deep.GetPath(5).IsEmpty());

    KvFileGatherer foldersOnly(Wide(dir).c_str(), L"", false);
    foldersOnly.SetIncludeFolders(true);
    foldersOnly.SetIncludeFiles(false);
    ASSERT_EQ(foldersOnly.GetCount(), 1);
    EXPECT_EQ(std::wstring(foldersOnly.GetPath(0).GetString()), Wide(dir + "VIDEO_TS"));

    KvFileGatherer all(Wide(dir).c_str(), L"*.*", true);
    all.SetIncludeFolders(true);
    EXPECT_EQ(all.GetCount(), 7); // three folders (the link too), four files; the link is not entered

    KvFileGatherer missing(Wide(dir + "nope").c_str(), L"", true);
    EXPECT_FALSE(missing.Gather());
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST_F(FileTest, GathererIntoArrays)
{
    WriteFile(dir + "a.ifo", "x");
    WriteFile(dir + "b.VOB", "x");
    WriteFile(dir + "c.txt", "x");
    KvStringArray masks, result;
    masks.Add(L"ifo");
    masks.Add(L"vob");
    result.Add(L"already there");
    KvFileGatherer g(Wide(dir).c_str(), masks, false, result);
    EXPECT_EQ(result.GetCount(), 3);
    EXPECT_EQ(result[0], KvString(L"already there"));
    KvStringArray again;
    EXPECT_EQ(g.GetFiles(again), 2);
    EXPECT_EQ(again.GetCount(), 2);
    KvStringArray none;
    KvFileGatherer missing(Wide(dir + "nope/").c_str(), L"", false);
    EXPECT_EQ(missing.GetFiles(none), 0);
}
