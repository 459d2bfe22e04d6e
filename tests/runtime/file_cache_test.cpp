// The file cache: file names from keys, expiry by age against the current
// clock (a fixed test clock and real file times set with utimes), what a
// lookup deletes, and stores that make a private folder and replace files
// whole.
#include "runtime/KvClock.h"
#include "runtime/KvFileCache.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using kvtest::FromUTF8;
using kvtest::ReadFile;
using kvtest::TempDir;
using kvtest::W;
using kvtest::WriteFile;

namespace {

// Both readings come from the one field, so seconds and milliseconds can't drift apart, and a test
// moves time by assigning to it.
class FixedClock : public CKvSystemClock
{
public:
    int64_t now = 1700000000;
    int64_t GetTimeT() override { return now; }
    double GetWallClockMs() override { return (double)now * 1000.0; }
};

// utimes sets the access time and the modification time together, here to the same whole second.
bool SetModified(const std::string& path, int64_t seconds)
{
    struct timeval times[2] = {{(time_t)seconds, 0}, {(time_t)seconds, 0}};
    return utimes(path.c_str(), times) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The clock is declared before the scoped clock that points at it. Members are destroyed in
// reverse order, so the scoped clock is gone before the clock it refers to. The cache folder
// itself is not made here; the first store has to create it.
class FileCacheTest : public ::testing::Test
{
protected:
    FileCacheTest() : m_scoped(&m_clock) {}

    std::string Folder() const { return m_dir.Path() + "/cache/"; }

    TempDir m_dir{"kvcache"};
    FixedClock m_clock;
    KvScopedClock m_scoped;
};

} // namespace

TEST_F(FileCacheTest, AKeyNamesOneFileInTheFolder)
{
    struct Case
    {
        const char* folder;
        uint64_t key;
        const char* path;
    } cases[] = {
        {"/c", 0, "/c/0000000000000000.xml"},
        {"/c/", 0x1234abcdULL, "/c/000000001234ABCD.xml"},
        {"/c///", 0xFEDCBA9876543210ULL, "/c/FEDCBA9876543210.xml"},
        {"/c/", ~0ULL, "/c/FFFFFFFFFFFFFFFF.xml"},
    };
    for (const Case& c : cases)
    {
        KvFileCache cache(FromUTF8(c.folder), 60, L"xml");
        // The key is written as sixteen uppercase hexadecimal digits with leading zeros, so
        // 0x1234abcd becomes 000000001234ABCD. Missing or repeated slashes at the end of the
        // folder come out as exactly one.
        EXPECT_EQ(W(cache.GetPath(c.key)), kvtest::Wide(c.path)) << c.folder;
        EXPECT_EQ(W(cache.GetFolder()), L"/c/");
    }
}

TEST_F(FileCacheTest, AFileExpiresOneSecondAfterTheMaximumAge)
{
    // This is 90 days of 86400 seconds. The file name used below comes from the key: 42 is 2A in
    // hexadecimal.
    const int64_t maximumAge = 7776000;
    KvFileCache cache(FromUTF8(Folder()), maximumAge, L"xml");
    ASSERT_TRUE(cache.Store(42, L"<lfm/>"));
    const std::string path = Folder() + "000000000000002A.xml";
    const int64_t written = 1600000000;
    ASSERT_TRUE(SetModified(path, written));

    KvString found, text;
    // Exactly the maximum age and younger: still used, and kept.
    for (int64_t age : {(int64_t)0, maximumAge - 1, maximumAge})
    {
        m_clock.now = written + age;
        EXPECT_TRUE(cache.Lookup(42, found, text)) << age;
        EXPECT_EQ(W(text), L"<lfm/>") << age;
        EXPECT_EQ(kvtest::Narrow(found), path);
    }
    // A second older: deleted.
    m_clock.now = written + maximumAge + 1;
    // An expired lookup empties the text left from the previous call but still fills in the path,
    // so a caller knows where a fresh copy would go.
    EXPECT_FALSE(cache.Lookup(42, found, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(kvtest::Narrow(found), path);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(cache.Lookup(42, found, text)) << "nothing to find any more";
}

TEST_F(FileCacheTest, WithoutAMaximumAgeFilesNeverExpire)
{
    // Zero and negative ages both switch expiry off. The file is dated 1000 seconds after 1970, so
    // an age check of any ordinary length would have dropped it.
    for (int64_t maximumAge : {(int64_t)0, (int64_t)-5})
    {
        KvFileCache cache(FromUTF8(Folder()), maximumAge, L"txt");
        ASSERT_TRUE(cache.Store(7, L"kept"));
        ASSERT_TRUE(SetModified(Folder() + "0000000000000007.txt", 1000));
        KvString path, text;
        EXPECT_TRUE(cache.Lookup(7, path, text)) << maximumAge;
        EXPECT_EQ(W(text), L"kept");
    }
}

TEST_F(FileCacheTest, EmptyOrUnreadableFilesAreDeleted)
{
    KvFileCache cache(FromUTF8(Folder()), 60, L"xml");
    ASSERT_TRUE(cache.Store(1, L"x"));
    const std::string path = Folder() + "0000000000000001.xml";
    WriteFile(path, "");
    // Dating the file to the test clock makes its age zero, so the deletion below can be due to
    // nothing but the empty content.
    SetModified(path, m_clock.now);
    KvString found, text;
    EXPECT_FALSE(cache.Lookup(1, found, text));
    EXPECT_FALSE(Exists(path));

    // A folder in the file's place is not a cached text, and stays.
    ASSERT_EQ(mkdir((Folder() + "0000000000000002.xml").c_str(), 0700), 0);
    EXPECT_FALSE(cache.Lookup(2, found, text));
    EXPECT_TRUE(Exists(Folder() + "0000000000000002.xml"));

    // Without the folder nothing is found and nothing breaks.
    KvFileCache missing(FromUTF8(m_dir.Path() + "/none"), 60, L"xml");
    EXPECT_FALSE(missing.Lookup(3, found, text));
}

TEST_F(FileCacheTest, StoresWriteUTF8WithoutAMarkIntoAPrivateFolder)
{
    // Inside the per-user data folder new folders are private.
    const std::string data = m_dir.Path() + "/home/.tavrin/Generic/Cache/Some Cache/1/";
    KvFileCache cache(FromUTF8(data), 60, L"xml");
    const KvString text = FromUTF8(u8"<lfm>Björk 東京 \U0001F3B5</lfm>");
    ASSERT_TRUE(cache.Store(0xABC, text));
    const std::string path = data + "0000000000000ABC.xml";
    EXPECT_EQ(ReadFile(path), u8"<lfm>Björk 東京 \U0001F3B5</lfm>");
    // Both a folder on the way and the last one are checked, since a store may have to create
    // several levels and each must be closed to other users.
    for (const std::string& folder : {m_dir.Path() + "/home/.tavrin/Generic/Cache", data})
    {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    KvString found, read;
    ASSERT_TRUE(cache.Lookup(0xABC, found, read));
    EXPECT_EQ(W(read), W(text));

    // A store replaces the file, and leaves no other file beside it.
    ASSERT_TRUE(cache.Store(0xABC, L"<lfm>new</lfm>"));
    EXPECT_EQ(ReadFile(path), "<lfm>new</lfm>");
    // The full listing is compared, so a temporary file left behind by the replacing store would
    // fail the test.
    EXPECT_EQ(kvtest::ListFolder(data), std::vector<std::string>{"0000000000000ABC.xml"});
}

TEST_F(FileCacheTest, AStoreWhereNoFolderCanBeMadeFails)
{
    // A plain file stands where the parent folder should be, so creating a folder below it fails.
    // The store has to report this and must not remove the file to make room.
    WriteFile(m_dir.File("plain"), "a file, not a folder");
    KvFileCache cache(FromUTF8(m_dir.File("plain") + "/cache"), 60, L"xml");
    EXPECT_FALSE(cache.Store(5, L"text"));
    KvString path, text;
    EXPECT_FALSE(cache.Lookup(5, path, text));
    EXPECT_EQ(ReadFile(m_dir.File("plain")), "a file, not a folder");
}
