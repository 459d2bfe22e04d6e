// KvBuffer: storage rules, range checks, search, text forms and files.
#include "core/KvBuffer.h"
#include "core/KvString.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Uses the stored length and not a terminator, so zero bytes inside the data are compared as well.
std::string Bytes(const KvBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), (size_t)b.GetLength());
}

// s must not be empty: SetData returns false for a length of 0, and the assertion would fail. A
// failure here leaves only this helper, not the calling test.
void Put(KvBuffer& b, const std::string& s) { ASSERT_TRUE(b.SetData(s.data(), (int64_t)s.size())); }

} // namespace

TEST(KvBufferStorage, ConstructionAndFree)
{
    KvBuffer empty;
    EXPECT_EQ(nullptr, empty.GetData());
    EXPECT_EQ(0, empty.GetLength());
    EXPECT_EQ(0, empty.GetCapacity());

    KvBuffer zeroed(100, true);
    ASSERT_EQ(100, zeroed.GetLength());
    ASSERT_GE(zeroed.GetCapacity(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0, zeroed.GetData()[i]);
    zeroed.Empty();
    EXPECT_EQ(0, zeroed.GetLength());
    EXPECT_GE(zeroed.GetCapacity(), 100); // storage kept for reuse
    zeroed.Free();
    EXPECT_EQ(nullptr, zeroed.GetData());
    EXPECT_EQ(0, zeroed.GetCapacity());

    // A negative size counts as 0 in the constructor, while AddSpace refuses one.
    KvBuffer negative(-5);
    EXPECT_EQ(0, negative.GetLength());
}

TEST(KvBufferStorage, AddSpaceGrowthRule)
{
    // The arguments of AddSpace act as the bytes to add, whether to zero them, the smallest growth
    // step and whether the length grows too.
    KvBuffer b;
    // Empty: capacity is the larger of needed and old capacity + step.
    KvByte* p = b.AddSpace(10, true, 16384, true);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(10, b.GetLength());
    EXPECT_EQ(16384, b.GetCapacity());
    // Fits: no growth, the new part follows the old bytes.
    KvByte* q = b.AddSpace(100, false, 16384, true);
    EXPECT_EQ(b.GetData() + 10, q);
    EXPECT_EQ(16384, b.GetCapacity());
    // Needed size above old capacity + step wins.
    b.AddSpace(40000, false, 16384, true);
    // 110 + 40000 = 40110 is more than 16384 + 16384 = 32768, so the capacity is exactly the need.
    EXPECT_EQ(40110, b.GetLength());
    EXPECT_EQ(40110, b.GetCapacity());
    // Step above need wins.
    b.AddSpace(1, false, 1000, true);
    // The need is only 40111, but old capacity plus step gives 40110 + 1000 = 41110.
    EXPECT_EQ(41110, b.GetCapacity());
    // Without extending: room only, length kept.
    int64_t len = b.GetLength();
    // Length 40111 plus 5000 passes the capacity of 41110, so the storage grows although the
    // length stays. The returned room starts right behind the length.
    KvByte* room = b.AddSpace(5000, true, 0, false);
    ASSERT_NE(nullptr, room);
    EXPECT_EQ(len, b.GetLength());
    EXPECT_GE(b.GetCapacity(), len + 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(0, room[i]);
}

TEST(KvBufferStorage, AddSpaceKeepsOldBytesAndZeroesOnlyNewPart)
{
    KvBuffer b;
    Put(b, "abc");
    // Zeroing has to begin at the returned pointer; from the start of the storage it would wipe
    // out "abc".
    KvByte* p = b.AddSpace(1000, true, 0, true);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, memcmp(b.GetData(), "abc", 3));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(0, p[i]);
}

TEST(KvBufferStorage, SizesAreRangeChecked)
{
    KvBuffer b;
    Put(b, "hello");
    EXPECT_EQ(nullptr, b.AddSpace(-1));
    EXPECT_EQ(nullptr, b.AddSpace(INT64_MAX));          // would wrap when added
    EXPECT_EQ(nullptr, b.AddSpace(KvBuffer::MaxSize));  // past the cap
    EXPECT_EQ(nullptr, b.AddSpace(INT64_MAX - 2, false, INT64_MAX));
    EXPECT_EQ("hello", Bytes(b)); // untouched by the refusals
    EXPECT_FALSE(b.Append("x", -1));
    EXPECT_FALSE(b.SetSize(INT64_MAX));
    // Rounding 5 up to a multiple of INT64_MAX would ask for INT64_MAX bytes. The zero below must
    // be caught before it is used as a divisor.
    EXPECT_FALSE(b.PadToMultiple(INT64_MAX));
    EXPECT_FALSE(b.PadToMultiple(0));
    EXPECT_FALSE(b.PadToMultiple(-4));
    EXPECT_EQ("hello", Bytes(b));
}

TEST(KvBufferStorage, SetDataRules)
{
    KvBuffer b;
    EXPECT_TRUE(b.SetData("abc", 3));
    EXPECT_EQ("abc", Bytes(b));
    // A refused SetData also drops the old contents, unlike a refused AddSpace or Append, which
    // leaves them alone. A length of 0 counts as refused even with a valid source.
    EXPECT_FALSE(b.SetData("abc", 0));
    EXPECT_EQ(nullptr, b.GetData());
    Put(b, "abc");
    EXPECT_FALSE(b.SetData(nullptr, 3));
    EXPECT_EQ(0, b.GetCapacity());
    Put(b, "abc");
    EXPECT_FALSE(b.SetData("abc", -2));
    EXPECT_EQ(0, b.GetLength());

    // A source inside the buffer itself.
    Put(b, "0123456789");
    // Source and target overlap by two bytes here, so the old storage may not be released or
    // overwritten before the source has been read.
    EXPECT_TRUE(b.SetData(b.GetData() + 4, 6));
    EXPECT_EQ("456789", Bytes(b));
    // The storage is freed so that room left over from the ten bytes cannot let the Append below
    // fit without growing.
    b.Free();
    Put(b, "xy");
    EXPECT_TRUE(b.Append(b.GetData(), 2)); // grows while reading itself
    EXPECT_EQ("xyxy", Bytes(b));
}

TEST(KvBufferStorage, CopyFromRanges)
{
    KvBuffer src;
    Put(src, "0123456789");
    // A length of -1 takes everything from the position on. Position 10 is the end and still valid
    // with nothing left to copy, while 11 lies outside. In the last row, adding position and
    // length would wrap.
    struct Case
    {
        int64_t position, length;
        bool ok;
        const char* result;
    } cases[] = {
        {0, -1, true, "0123456789"}, {3, -1, true, "3456789"}, {3, 4, true, "3456"},
        {9, 1, true, "9"},           {10, -1, true, ""},       {10, 0, true, ""},
        {10, 1, false, ""},          {11, -1, false, ""},      {-1, 2, false, ""},
        {2, -2, false, ""},          {5, 6, false, ""},        {1, INT64_MAX, false, ""},
    };
    for (const Case& c : cases) {
        KvBuffer dst;
        // The target starts with other contents, so the empty results also show that a failed copy
        // clears it.
        Put(dst, "old");
        EXPECT_EQ(c.ok, dst.CopyFrom(src, c.position, c.length)) << c.position << "," << c.length;
        EXPECT_EQ(c.result, Bytes(dst)) << c.position << "," << c.length;
    }
    KvBuffer empty, dst;
    Put(dst, "old");
    // An empty source fails even with the default range, although position 10 of the ten-byte
    // source above succeeds with no bytes.
    EXPECT_FALSE(dst.CopyFrom(empty));
    EXPECT_EQ(0, dst.GetLength());
    // From itself.
    EXPECT_TRUE(src.CopyFrom(src, 2, 3));
    EXPECT_EQ("234", Bytes(src));
}

TEST(KvBufferStorage, RemoveSizePadAndSwap)
{
    KvBuffer b;
    Put(b, "abcdef");
    b.RemoveFromEnd(2);
    EXPECT_EQ("abcd", Bytes(b));
    // A negative count must be ignored: subtracting -3 from the length would make the buffer
    // longer.
    b.RemoveFromEnd(-3);
    EXPECT_EQ("abcd", Bytes(b));
    b.RemoveFromStart(1);
    EXPECT_EQ("bcd", Bytes(b));
    b.RemoveFromEnd(100);
    EXPECT_EQ(0, b.GetLength());

    Put(b, "abcdef");
    b.RemoveFromStart(100);
    EXPECT_EQ(0, b.GetLength());

    Put(b, "ab");
    EXPECT_TRUE(b.SetSize(5, 'x'));
    EXPECT_EQ("abxxx", Bytes(b));
    EXPECT_TRUE(b.SetSize(1));
    EXPECT_EQ("a", Bytes(b));
    // SetSize treats a negative size as 0 and reports success.
    EXPECT_TRUE(b.SetSize(-1));
    EXPECT_EQ(0, b.GetLength());

    // 3 bytes need one fill byte to reach 4, and 5 need one to reach 6. A length that is already a
    // multiple, as any length is of 1, stays as it is.
    struct Pad
    {
        const char* start;
        int64_t n;
        const char* result;
    } pads[] = {{"abc", 4, "abc."}, {"abcd", 4, "abcd"}, {"abcde", 2, "abcde."}, {"a", 1, "a"}};
    for (const Pad& p : pads) {
        Put(b, p.start);
        EXPECT_TRUE(b.PadToMultiple(p.n, '.'));
        EXPECT_EQ(p.result, Bytes(b));
    }
    b.Free();
    EXPECT_TRUE(b.PadToMultiple(8)); // 0 is already a multiple
    EXPECT_EQ(0, b.GetLength());

    KvBuffer x, y;
    Put(x, "first");
    // The address is kept to show that Swap exchanges the storage itself and copies no bytes.
    const KvByte* xData = x.GetData();
    y.Swap(x);
    EXPECT_EQ(nullptr, x.GetData());
    EXPECT_EQ(xData, y.GetData());
    EXPECT_EQ("first", Bytes(y));
}

TEST(KvBufferFind, StartAndStep)
{
    KvBuffer b;
    // "ab" at offsets 1, 4 and 8.
    Put(b, "xabxab__ab");
    // Only start, start + step and so on are tried. From 0 by 2 the hit at 1 is skipped and 4 is
    // found; from 0 by 3 the places 0, 3, 6 and 9 all miss; from 2 by 3 the search reaches 8. At 9
    // a single byte is left, too few for "ab". A negative start or a step below 1 finds nothing.
    struct Case
    {
        const char* pattern;
        int64_t start, step, found;
    } cases[] = {
        {"ab", 0, 1, 1},   {"ab", 2, 1, 4},   {"ab", 5, 1, 8},    {"ab", 9, 1, -1},
        {"ab", 0, 2, 4},   {"ab", 0, 4, 4},   {"ab", 1, 3, 1},    {"ab", 2, 3, 8},
        {"ab", 0, 8, 8},   {"ab", 0, 3, -1},  {"xabxab__ab", 0, 1, 0},
        {"xabxab__abc", 0, 1, -1}, {"b", 9, 1, 9}, {"ab", 100, 1, -1},
        {"ab", -1, 1, -1}, {"ab", 0, 0, -1},  {"ab", 0, -2, -1},  {"zz", 0, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, b.Find(c.pattern, (int64_t)strlen(c.pattern), c.start, c.step))
            << c.pattern << " " << c.start << " " << c.step;
    EXPECT_EQ(-1, b.Find("ab", 0));
    EXPECT_EQ(-1, b.Find(nullptr, 2));
    EXPECT_EQ(-1, b.Find("ab", 2, 0, INT64_MAX)); // a huge step must not wrap
    KvBuffer empty;
    EXPECT_EQ(-1, empty.Find("a", 1));

    // A 32-bit character searched on 4-byte boundaries skips the unaligned hit.
    const KvByte wide[] = {0, 0x41, 0, 0, 0, 0, 0, 0, 0x41, 0, 0, 0};
    KvBuffer w;
    ASSERT_TRUE(w.SetData(wide, sizeof wide));
    // The test expects little-endian order, in which this value is stored as 41 00 00 00. Step 1
    // meets these bytes at offset 1, while step 4 looks at 0, 4 and 8 only.
    const uint32_t a = 0x41;
    EXPECT_EQ(1, w.Find(&a, 4, 0, 1));
    EXPECT_EQ(8, w.Find(&a, 4, 0, 4));
}

// ---- text forms ----

namespace {

// Cuts each character to one byte, which is enough for Base64 and hex text as these are plain
// ASCII.
std::string Narrow(const KvString& s)
{
    std::string r;
    for (int i = 0; i < s.GetLength(); ++i)
        r += (char)s[i];
    return r;
}

std::string ReadAll(const std::string& path)
{
    std::string r;
    int fd = open(path.c_str(), O_RDONLY);
    // A marker instead of an empty string, because some tests expect an existing file with no
    // bytes in it.
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        r.append(buf, (size_t)n);
    close(fd);
    return r;
}

void WriteAllTo(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    close(fd);
}

// Runs a program with an argument vector (no shell) and gives its output.
std::string RunTool(const std::vector<std::string>& args)
{
    return kvtest::RunOutput(args);
}

// A throw-away folder that lists what was left in it.
class TempDir : public kvtest::TempDir
{
public:
    // The base class is constructed before the member path, so Path() can already be asked here.
    TempDir() : kvtest::TempDir("kvbuffer_test"), path(Path()) {}
    std::vector<std::string> Names() const { return kvtest::ListFolder(path); }
    const std::string path;
};

KvString Wide(const std::string& s)
{
    KvString r;
    r.SetUTF8(s.c_str(), (int)s.size());
    return r;
}

// Gives the same bytes for the same n and seed, so a failure can be repeated. The unsigned product
// wraps on purpose. Bits 16 to 23 are taken because the lowest bits of such a generator repeat
// after a few steps.
std::string Pseudo(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed + 7;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

} // namespace

TEST(KvBufferText, Base64MatchesTheBase64Tool)
{
    TempDir dir;
    // 1, 2 and 3 bytes cover both padding forms and none. 48 bytes fill exactly one line of 64
    // characters, so 47 and 49 test either side of a line break.
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(47), size_t(48), size_t(49),
                     size_t(96), size_t(1000)}) {
        std::string bytes = Pseudo(n, (unsigned)n);
        std::string file = dir.path + "/in.bin";
        WriteAllTo(file, bytes);
        std::string tool = RunTool({"base64", "-w", "64", file});
        KvBuffer b;
        // SetData refuses a length of 0, so for n = 0 the buffer stays as constructed.
        if (n) {
            ASSERT_TRUE(b.SetData(bytes.data(), (int64_t)n));
        }
        std::string ours = Narrow(b.ToBase64());
        // The tool ends with a line feed; ours has breaks only between lines.
        EXPECT_EQ(tool, n ? ours + "\n" : ours) << n;

        KvBuffer back;
        ASSERT_TRUE(back.FromBase64(Wide(tool))) << n;
        EXPECT_EQ(bytes, Bytes(back)) << n;
    }
}

TEST(KvBufferText, FromBase64Rules)
{
    // Each character carries 6 bits. Two leftover characters give 12 bits and so one byte, three
    // give 18 bits and two bytes, but a single one, as in "Q" or "QUJDR", cannot fill a byte and
    // fails.
    struct Case
    {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"QUI", true, "AB"},        // padding may be missing
        {"QQ", true, "A"},
        {"QU JD\r\nRA==", true, "ABCD"}, // line breaks and blanks are skipped
        {"QQ==!!garbage", true, "A"},     // "=" ends the data
        {"====", true, ""},
        {"Q", false, ""},          // six bits make no byte
        {"QUJDR", false, ""},
        {"QU*D", false, ""},
        {"QUJD\x01", false, ""},
        {"QUJ\xC3\xA9", false, ""}, // a letter outside the alphabet
    };
    for (const Case& c : cases) {
        KvBuffer b;
        // The old bytes show that a failed decoding leaves the buffer empty, neither unchanged nor
        // partly filled.
        ASSERT_TRUE(b.SetData("old", 3));
        EXPECT_EQ(c.ok, b.FromBase64(Wide(c.text))) << c.text;
        EXPECT_EQ(c.bytes, Bytes(b)) << c.text;
    }
}

TEST(KvBufferText, HexBothWays)
{
    KvBuffer b;
    const KvByte bytes[] = {0x00, 0x01, 0xAB, 0xFF, 0x7E};
    ASSERT_TRUE(b.SetData(bytes, sizeof bytes));
    EXPECT_EQ("0001ABFF7E", Narrow(b.ToHex()));
    KvBuffer empty;
    EXPECT_EQ(0, empty.ToHex().GetLength());

    struct Case
    {
        const char* text;
        bool ok;
        // A std::string with a given length is needed because a plain C string would end at the
        // first zero byte of the expected result.
        std::string bytes;
    } cases[] = {
        {"", true, ""},
        {"00ff", true, std::string("\x00\xff", 2)},
        {"00FF", true, std::string("\x00\xff", 2)},
        {"ABC", true, "\x0a\xbc"},   // odd count: a 0 in front
        {"a", true, "\x0a"},
        {"0g", false, ""},
        {"12 34", false, ""},
        {"0x12", false, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b.SetData("old", 3));
        EXPECT_EQ(c.ok, b.FromHex(Wide(c.text))) << c.text;
        EXPECT_EQ(c.bytes, Bytes(b)) << c.text;
    }
}

TEST(KvBufferText, SetUTF8TextCoversEveryCodePoint)
{
    KvBuffer b;
    ASSERT_TRUE(b.SetData("previous contents", 17));
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, 10 in all.
    ASSERT_TRUE(b.SetUTF8Text(KvString(L"A\x00E9\x20AC\U0001F600")));
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", Bytes(b));
    // The second argument adds a closing zero byte, which counts in the length: 3 for "ok".
    ASSERT_TRUE(b.SetUTF8Text(KvString(L"ok"), true));
    EXPECT_EQ(std::string("ok\0", 3), Bytes(b));
    // Empty text succeeds and empties the buffer, where SetData with a length of 0 returns false.
    ASSERT_TRUE(b.SetUTF8Text(KvString()));
    EXPECT_EQ(0, b.GetLength());
}

// ---- files ----

TEST(KvBufferFile, SaveWritesReplacesAndCreatesFolders)
{
    TempDir dir;
    std::string target = dir.path + "/a/b/out.dat";
    KvBuffer b;
    ASSERT_TRUE(b.SetData("0123456789", 10));
    ASSERT_TRUE(b.SaveFile(Wide(target)));
    EXPECT_EQ("0123456789", ReadAll(target));
    // The limit caps the count; a limit past the length writes the length.
    ASSERT_TRUE(b.SaveFile(Wide(target), 4));
    // The shorter save must leave nothing of the ten bytes that were in the file before.
    EXPECT_EQ("0123", ReadAll(target));
    ASSERT_TRUE(b.SaveFile(Wide(target), 1000));
    EXPECT_EQ("0123456789", ReadAll(target));
    KvBuffer empty;
    ASSERT_TRUE(empty.SaveFile(Wide(target)));
    EXPECT_EQ("", ReadAll(target));

    // A replaced file keeps its permissions.
    ASSERT_EQ(0, chmod(target.c_str(), 0600));
    ASSERT_TRUE(b.SaveFile(Wide(target)));
    struct stat st;
    ASSERT_EQ(0, stat(target.c_str(), &st));
    // 0600 is narrower than what a newly created file usually gets, so replacing the file without
    // carrying its mode over would show here.
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // Non-ASCII names are UTF-8 on disk.
    std::string named = dir.path + "/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5.bin";
    ASSERT_TRUE(b.SaveFile(Wide(named)));
    EXPECT_EQ("0123456789", ReadAll(named));
}

TEST(KvBufferFile, FailedSaveLeavesOldFileAndNoStrayCopy)
{
    TempDir dir;
    std::string target = dir.path + "/keep.dat";
    WriteAllTo(target, "old contents");

    // A write that fails part-way: the file size limit of a child process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Past the size limit the kernel sends SIGXFSZ, which would end the child. With the signal
        // ignored, the write fails with an error that SaveFile can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit of 1000 lies below the 5000 bytes to be saved. It is set in a child process
        // because an ordinary process cannot raise a lowered hard limit again.
        struct rlimit lim = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        KvBuffer big(5000, true);
        // The exit code is 0 when SaveFile failed, which is the wanted outcome. _exit keeps the
        // child from running the exit handlers it shares with the test program.
        _exit(big.SaveFile(Wide(target)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "a failed write was reported as success";
    EXPECT_EQ("old contents", ReadAll(target));
    // keep.dat must be the only name, so a partly written temporary file would be noticed.
    EXPECT_EQ(std::vector<std::string>{"keep.dat"}, dir.Names());

    // The target is a folder: the rename fails, nothing is left behind.
    std::string folder = dir.path + "/folder";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder + "/inner").c_str(), 0755));
    KvBuffer b;
    ASSERT_TRUE(b.SetData("x", 1));
    EXPECT_FALSE(b.SaveFile(Wide(folder)));
    // The two names are keep.dat and folder.
    EXPECT_EQ(2u, dir.Names().size());

    // A path through a regular file cannot be made.
    EXPECT_FALSE(b.SaveFile(Wide(target + "/sub/x.dat")));
    EXPECT_EQ("old contents", ReadAll(target));
    EXPECT_FALSE(b.SaveFile(KvString()));
}

TEST(KvBufferFile, LoadReadsLocalFilesWithinTheLimit)
{
    TempDir dir;
    std::string file = dir.path + "/in.dat";
    std::string bytes = Pseudo(200000, 5);
    WriteAllTo(file, bytes);

    KvBuffer b;
    ASSERT_TRUE(b.LoadFile(Wide(file)));
    EXPECT_EQ(bytes, Bytes(b));
    ASSERT_TRUE(b.LoadFile(Wide(file), 1000));
    EXPECT_EQ(bytes.substr(0, 1000), Bytes(b));
    // The limit is only an upper bound, so the length is still that of the file, 200000.
    ASSERT_TRUE(b.LoadFile(Wide(file), 2147483647));
    EXPECT_EQ(bytes.size(), (size_t)b.GetLength());

    std::string emptyFile = dir.path + "/empty.dat";
    WriteAllTo(emptyFile, "");
    ASSERT_TRUE(b.LoadFile(Wide(emptyFile)));
    EXPECT_EQ(0, b.GetLength());

    // Failures leave the buffer alone.
    ASSERT_TRUE(b.SetData("kept", 4));
    EXPECT_FALSE(b.LoadFile(Wide(dir.path + "/missing")));
    EXPECT_FALSE(b.LoadFile(Wide(dir.path)));
    // No loader is installed during this test, so a web address cannot be loaded. Unlike a refused
    // SetData, each failed load leaves the contents as they were.
    EXPECT_FALSE(b.LoadFile(Wide("http://example.invalid/x")));
    EXPECT_EQ("kept", Bytes(b));

    // A file whose size is not known beforehand is read to its end.
    ASSERT_TRUE(b.LoadFile(Wide("/proc/self/status")));
    // Files under /proc report a size of 0, so reading only as many bytes as that would give an
    // empty buffer.
    EXPECT_NE(-1, b.Find("Name:", 5));
}

namespace {
// FakeLoader is a plain function with no object to keep state in, so it records its arguments in
// these globals for the test to compare.
std::wstring g_loadedName;
int64_t g_loadedLimit;
int g_loadedFlags;
bool FakeLoader(KvBuffer& buffer, const KvString& name, int64_t limit, int flags)
{
    g_loadedName.assign(name.GetString(), (size_t)name.GetLength());
    g_loadedLimit = limit;
    g_loadedFlags = flags;
    return buffer.SetData("from loader", 11);
}
} // namespace

TEST(KvBufferFile, LoadGoesThroughTheInstalledLoader)
{
    // The handler is set on the class and so holds for every buffer in the process. The test has
    // to put null back at its end, or later tests would load through the fake.
    KvBuffer::SetLoadFileHandler(FakeLoader);
    KvBuffer b;
    EXPECT_TRUE(b.LoadFile(KvString(L"https://host/x"), 77, 3));
    EXPECT_EQ(L"https://host/x", g_loadedName);
    EXPECT_EQ(77, g_loadedLimit);
    EXPECT_EQ(3, g_loadedFlags);
    EXPECT_EQ("from loader", Bytes(b));
    KvBuffer::SetLoadFileHandler(nullptr);
    // With the handler gone the same address fails again, which shows that the earlier success
    // came from the loader.
    EXPECT_FALSE(b.LoadFile(KvString(L"https://host/x")));
}
