// Loads against a server that misbehaves: partial replies to whole requests,
// encoded bodies cut short, bodies without end, transfers that crawl, files
// that change between two tries, and links planted where a file is written.
// Every case runs against the scripted test server on 127.0.0.1.
#include "system/KvFileSystem.h"
#include "web/CFileLoader.h"
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "LoaderTestSupport.h"

using readertest::Pattern;
using readertest::ReadFile;
using readertest::TempDir;
using readertest::TestServer;
using readertest::WriteFile;

namespace {

using loadertest::Bytes;
using loadertest::ListFolder;
using loadertest::Name;

// Checks what CFileLoader does when the server's reply is wrong, too long, too slow or no longer
// fits the bytes on disk. The tests are mostly tables of cases: the query string tells the server
// how to misbehave, Load sends the request to memory or to a file in a fresh folder, and the test
// compares the result, the bytes and the folder listing. The listing matters as much as the
// result, since a failed load must leave no stray copy. The server is started once and shared,
// while loaders and folders are made per case. The last test also loads local files, to show that
// they are not held to the limit set for network bodies.
const int64_t MiB = 1 << 20;

// Where a load puts its bytes.
enum Target
{
    // The values index the names in TargetName, so the order here and there must stay the same.
    Memory,
    Plain,
    Unique,
    IfModified,
    Resume,
    ResumeKeep
};

// A new target must be added here too, or the partial reply test will not run it.
const Target AllTargets[] = {Memory, Plain, Unique, IfModified, Resume, ResumeKeep};

const char* TargetName(Target target)
{
    // Indexed by the enum value without a range check, so a target added without a name reads past
    // the end.
    static const char* const names[] = {"memory", "plain", "unique", "if-modified", "resume", "resume-keep"};
    return names[target];
}

int ModeOf(Target target)
{
    // Plain takes the default branch. Memory would too, but Load returns before it asks for a
    // mode.
    switch (target)
    {
    case Unique:
        return CFileLoader::ModeUniqueName;
    case IfModified:
        return CFileLoader::ModeIfModified;
    case Resume:
        return CFileLoader::ModeResume;
    case ResumeKeep:
        return CFileLoader::ModeResumeKeep;
    default:
        return CFileLoader::ModePlain;
    }
}

// Holds the server for the whole suite. Tests share nothing else through the fixture: each makes
// its own folders and loaders, so no load sees files left by another test.
class LoaderHostile : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        readertest::UseBuiltReaderLibrary();
        s_server = new TestServer;
        // A failed start is only remembered here; SetUp turns it into a failure of each test.
        s_serverUp = s_server->Start();
    }
    static void TearDownTestSuite() { delete s_server; }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing library shows up
        // as this message and not as a row of failed loads.
        ASSERT_EQ(access((LoaderTestLibDir() + "libKvReader.so").c_str(), R_OK), 0) << "build KvReader first";
        ASSERT_TRUE(s_serverUp);
    }
    static KvFilename Url(const std::string& path) { return KvFilename(s_server->Url(path).c_str()); }

    // One load of path into memory or into folder/name; the bytes loaded in *bytes.
    static bool Load(CFileLoader& loader, Target target, const std::string& path, const TempDir& folder,
                     std::string* bytes = nullptr, const std::string& name = "t.bin")
    {
        if (target == Memory)
        {
            KvBuffer buffer;
            const bool ok = loader.LoadToBuffer(Url(path), buffer);
            // Copied even when the load failed, so that a test can see whether a failed load left
            // bytes in the buffer.
            if (bytes)
                *bytes = Bytes(buffer);
            return ok;
        }
        // The loader may change the destination, as it does when it picks a unique name, so the
        // bytes are read back from the path it holds afterwards and not from the name passed in.
        KvFilename destination = Name(folder.File(name));
        const bool ok = loader.LoadToFile(Url(path), destination, ModeOf(target));
        if (bytes)
            *bytes = ok ? ReadFile(loadertest::Narrow(destination.GetPath())) : std::string();
        return ok;
    }

    static TestServer* s_server;
    static bool s_serverUp;
};

TestServer* LoaderHostile::s_server = nullptr;
bool LoaderHostile::s_serverUp = false;

}  // namespace

// Runs three replies against six targets, 18 loads in all. None of them asked for a range, so a
// 206 counts as success only if it covers the whole resource: 4999 of 5000 bytes must fail just as
// 1000 do.
TEST_F(LoaderHostile, PartialReplyToAWholeRequestIsRefused)
{
    struct Case
    {
        const char* what;
        const char* path;
        bool loads;
    } cases[] = {
        {"the first fifth", "/p?size=5000&partial=1000", false},
        {"all but the last byte", "/p?size=5000&partial=4999", false},
        {"the whole resource as a range", "/p?size=5000&partial=5000", true},
    };
    for (const Case& c : cases)
    {
        for (Target target : AllTargets)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + TargetName(target));
            // Made anew for each target, so the listing below shows the work of this one load.
            TempDir folder;
            CFileLoader loader;
            std::string bytes;
            EXPECT_EQ(Load(loader, target, c.path, folder, &bytes), c.loads);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of pattern
            // bytes into the log.
            if (c.loads)
                EXPECT_TRUE(bytes == Pattern(5000));
            else
            {
                EXPECT_EQ(bytes, "");
                // Nothing at the final name, and no copy beside it.
                EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{});
            }
        }
    }
}

// Each case loads twice into the same folder, with the same loader. The first path has drop=300
// added and must fail; the second is the plain path and must give all 300000 bytes, whether it
// continues a part or starts over.
TEST_F(LoaderHostile, EncodedBytesAreNeverContinued)
{
    // The first try is cut early in the body; the second must give the
    // resource itself, never encoded bytes followed by plain ones. A resume
    // asks for the bytes as stored, so a server that encodes only when asked
    // leaves a part that can be continued; one that always encodes leaves none.
    struct Case
    {
        const char* what;
        const char* path;
        Target target;
        // Whether t.bin may remain after the first try. It is true for one case only: a keeping
        // mode with a server that sent the bytes as stored.
        bool partKept;
    } cases[] = {
        {"gzip when asked, kept", "/z?size=300000&gzip=accept", ResumeKeep, true},
        {"gzip when asked", "/z?size=300000&gzip=accept", Resume, false},
        {"gzip always, kept", "/z?size=300000&gzip=1", ResumeKeep, false},
        {"gzip always", "/z?size=300000&gzip=1", Resume, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        CFileLoader loader;
        EXPECT_FALSE(Load(loader, c.target, std::string(c.path) + "&drop=300", folder));
        if (c.partKept)
        {
            // Fatal, because the part is read next and the check on it means nothing if the file
            // is missing.
            ASSERT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"t.bin"});
            const std::string part = ReadFile(folder.File("t.bin"));
            // The cut may fall anywhere, so the part is compared with a pattern of its own length.
            // Encoded bytes would differ from it.
            EXPECT_TRUE(part == Pattern(part.size())) << "the kept part is not the resource's first bytes";
        }
        else
        {
            EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{});
        }
        std::string bytes;
        ASSERT_TRUE(Load(loader, c.target, c.path, folder, &bytes));
        EXPECT_TRUE(bytes == Pattern(300000));
        // The name is the same in all modes, and no working copy may remain beside it.
        EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"t.bin"});
    }
}

// A limit is inclusive: 1048576 bytes against a limit of 1 MiB load, while larger or endless
// bodies fail. The memory cases set the memory limit and the file cases the maximum size, so each
// limit is tested without the other.
TEST_F(LoaderHostile, EndlessAndOversizedBodiesStopAtTheLimit)
{
    struct Case
    {
        const char* what;
        Target target;
        int64_t maximum;     // of the loader; -1 none
        int64_t memoryLimit; // 0 keeps the default
        const char* path;
        bool loads;
    } cases[] = {
        {"endless, into memory", Memory, -1, 0, "/e?endless=1", false},
        {"endless, into memory with a set limit", Memory, -1, MiB, "/e?endless=1", false},
        {"known size above the memory limit", Memory, -1, MiB, "/e?size=2000000", false},
        {"gzip inflating past the memory limit", Memory, -1, MiB, "/e?size=4000000&gzip=1", false},
        {"unknown size, exactly the memory limit", Memory, -1, MiB, "/e?size=1048576&nolength=1", true},
        {"endless, to a file", Plain, MiB, 0, "/e?endless=1", false},
        {"endless, to a new name", Unique, MiB, 0, "/e?endless=1", false},
        {"chunked, larger than the maximum, to a file", Plain, MiB, 0, "/e?size=3000000&chunked=1", false},
        {"known size above the maximum, to a file", Plain, MiB, 0, "/e?size=2000000", false},
        {"unknown size, exactly the maximum, to a file", Plain, MiB, 0, "/e?size=1048576&nolength=1", true},
        {"endless, resumable", ResumeKeep, MiB, 0, "/e?endless=1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        CFileLoader loader;
        // With false, a plain body loaded to memory is cut at the maximum and succeeds, as the
        // HTTP tests show. A load to a file with the same setting is expected to fail instead.
        loader.SetMaximumSize(c.maximum, false);
        // Zero skips the call, so the first case runs into the loader's own default limit.
        if (c.memoryLimit)
            loader.SetMemoryLimit(c.memoryLimit);
        std::string bytes;
        EXPECT_EQ(Load(loader, c.target, c.path, folder, &bytes), c.loads);
        if (c.loads)
        {
            // Both cases that load have a body of exactly 1048576 bytes, so one pattern serves for
            // both.
            EXPECT_TRUE(bytes == Pattern(1048576));
            continue;
        }
        EXPECT_EQ(bytes, "");
        const std::vector<std::string> left = ListFolder(folder.Path());
        // Only the keeping mode may leave a file after a failure; for the others, memory included,
        // the folder must be empty.
        if (c.target != ResumeKeep)
        {
            EXPECT_EQ(left, std::vector<std::string>{});
            continue;
        }
        // A kept part never holds more than the maximum.
        ASSERT_EQ(left, std::vector<std::string>{"t.bin"});
        // The length of the part is not fixed; it may be anything from nothing up to the maximum.
        EXPECT_LE((int64_t)ReadFile(folder.File("t.bin")).size(), c.maximum);
    }
}

TEST_F(LoaderHostile, TransfersBelowTheMinimumRateFail)
{
    struct Case
    {
        const char* what;
        Target target;
        // Read together with windowMs: at least this many bytes must arrive in each window.
        int64_t minimumBytes;
        int windowMs;
        const char* path;
        bool loads;
    } cases[] = {
        // One byte every half second against 100 bytes per 1.5 s.
        {"a trickle, into memory", Memory, 100, 1500, "/s?size=40&block=1&drip=500", false},
        {"a trickle, to a file", Plain, 100, 1500, "/s?size=40&block=1&drip=500", false},
        {"nothing for a whole window", Memory, 1, 1500, "/s?size=20&stallat=5&stall=6", false},
        {"slow but above the minimum", Memory, 1, 1500, "/s?size=6&block=1&drip=250", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        CFileLoader loader;
        loader.SetMinimumRate(c.minimumBytes, c.windowMs);
        std::string bytes;
        EXPECT_EQ(Load(loader, c.target, c.path, folder, &bytes), c.loads);
        if (c.loads)
        {
            // The one case that loads asks for size=6.
            EXPECT_TRUE(bytes == Pattern(6));
        }
        else
        {
            EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{});
        }
    }
}

// A partial file may be continued only if its bytes still belong to the resource; otherwise the
// load starts over and still succeeds. Shifted patterns make the difference visible: old bytes
// left in front of new ones would not match the expected pattern.
TEST_F(LoaderHostile, ResumeContinuesOnlyWhatIsStillAPartOfTheResource)
{
    // Written with %20 for the spaces because the dates become part of a query string. The two lie
    // one day apart.
    const char* const march5 = "Wed,%205%20Mar%202008%2011:00:00%20GMT";
    const char* const march6 = "Thu,%206%20Mar%202008%2011:00:00%20GMT";
    struct Case
    {
        const char* what;
        // A partial made by a real load lets the loader see the first reply's tag or date. One
        // written straight to disk comes with neither, so only its size can speak against it.
        std::string firstTry; // a load cut short that leaves the partial file; empty: partial below
        // Uses shift 3, which the resource never has, so any of these bytes that survive the
        // resume spoil the comparison.
        std::string partial;
        std::string path;     // the resume
        std::string expected;
    } cases[] = {
        {"same tag", "/v?size=300000&etag=v1&drop=100000", "", "/v?size=300000&etag=v1", Pattern(300000)},
        {"changed tag", "/v?size=300000&etag=v1&drop=100000", "", "/v?size=300000&etag=v2&shift=7",
         Pattern(300000, 7)},
        {"same date", std::string("/v?size=300000&drop=100000&lastmod=") + march5, "",
         std::string("/v?size=300000&lastmod=") + march5, Pattern(300000)},
        {"changed date", std::string("/v?size=300000&drop=100000&lastmod=") + march5, "",
         std::string("/v?size=300000&shift=7&lastmod=") + march6, Pattern(300000, 7)},
        {"size changed after the size check", "", Pattern(1000, 3), "/v?size=300000&headsize=290000",
         Pattern(300000)},
        {"partial longer than the resource", "", Pattern(5000, 3), "/v?size=3000", Pattern(3000)},
        {"partial longer, no size check", "", Pattern(5000, 3), "/v?size=3000&nohead=1", Pattern(3000)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        CFileLoader loader;
        if (!c.firstTry.empty())
        {
            ASSERT_FALSE(Load(loader, ResumeKeep, c.firstTry, folder));
            ASSERT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"t.bin"});
            // An empty part would make the second load a plain one, and the case would prove
            // nothing about resuming.
            ASSERT_GT(ReadFile(folder.File("t.bin")).size(), 0u);
        }
        else
            WriteFile(folder.File("t.bin"), c.partial);
        std::string bytes;
        ASSERT_TRUE(Load(loader, ResumeKeep, c.path, folder, &bytes));
        EXPECT_TRUE(bytes == c.expected) << bytes.size() << " bytes";
        EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"t.bin"});
    }
}

// The link t.bin points at a file in another folder. A resume must refuse it, since continuing
// would mean writing to the target; a plain load succeeds by replacing the link itself. In neither
// case may the target change or come into being.
TEST_F(LoaderHostile, NoLoadWritesThroughAPlantedLink)
{
    struct Case
    {
        const char* what;
        Target target;
        bool dangling; // the link names a file that does not exist
        bool loads;
    } cases[] = {
        {"resume into a link", Resume, false, false},
        {"resume and keep into a link", ResumeKeep, false, false},
        {"resume into a dangling link", Resume, true, false},
        {"resume and keep into a dangling link", ResumeKeep, true, false},
        // A new file takes the link's place; the target is never opened.
        {"plain load over a link", Plain, false, true},
        {"plain load over a dangling link", Plain, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Two folders keep the link and its target apart, so the listing of the first shows only
        // what the load did there.
        TempDir folder, elsewhere;
        const std::string victim = elsewhere.File("victim");
        if (!c.dangling)
            WriteFile(victim, Pattern(1000));
        // symlink does not need its target to exist, which is how the dangling cases are made.
        ASSERT_EQ(symlink(victim.c_str(), folder.File("t.bin").c_str()), 0);
        CFileLoader loader;
        EXPECT_EQ(Load(loader, c.target, "/l?size=5000", folder), c.loads);
        // Opening a dangling link with permission to create would make the target, so its absence
        // is the thing to check.
        if (c.dangling)
            EXPECT_NE(access(victim.c_str(), F_OK), 0) << "the link's target was created";
        else
            EXPECT_TRUE(ReadFile(victim) == Pattern(1000)) << "the link's target was written";
        struct stat st;
        // lstat looks at the link itself; stat would follow it and fail on a dangling one.
        ASSERT_EQ(lstat(folder.File("t.bin").c_str(), &st), 0);
        // A refused load leaves the link in place, and a successful one leaves a regular file
        // there.
        EXPECT_EQ(S_ISLNK(st.st_mode), !c.loads);
        if (c.loads)
        {
            EXPECT_TRUE(ReadFile(folder.File("t.bin")) == Pattern(5000));
        }
        EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"t.bin"});
    }
}

// The memory limit is for bodies of unknown origin and length, so a local file 4 MiB above it must
// load whole by each route, while the same number of bytes from the server must fail.
TEST_F(LoaderHostile, LocalFilesLoadToTheirSizeWhileNetworkBodiesStopAtTheLimit)
{
    // Bigger than the memory limit of loads without a maximum.
    const int64_t size = CFileLoader::DefaultMemoryLimit + 4 * MiB;
    TempDir folder;
    const std::string body = Pattern(size_t(size));
    const std::string file = folder.File("big.bin");
    WriteFile(file, body);
    std::string xml = "<r>";
    // Each step adds 18 bytes, so the text ends at most 17 bytes above size before the closing tag
    // is added.
    while ((int64_t)xml.size() < size)
        xml += "<i>0123456789</i>\n";
    xml += "</r>";
    const std::string xmlFile = folder.File("big.xml");
    WriteFile(xmlFile, xml);
    // Must come before the LoadFile and LoadFromFile calls below, which are meant to run with the
    // hooks in place.
    KvInstallFileLoaderHooks();

    // The core types' file loads, as the tools and the program use them.
    KvBuffer buffer;
    ASSERT_TRUE(buffer.LoadFile(KvString::FromUTF8(file.c_str())));
    EXPECT_EQ((int64_t)buffer.GetLength(), size);
    EXPECT_TRUE(Bytes(buffer) == body);
    ASSERT_TRUE(buffer.LoadFile(KvString::FromUTF8(file.c_str()), 1000)) << "a limit of the caller still holds";
    // The same buffer held the whole file before, so a length of 1000 also shows that a load
    // replaces the old content and does not append to it.
    EXPECT_EQ(buffer.GetLength(), 1000);
    KvString text;
    ASSERT_TRUE(text.LoadFromFile(KvString::FromUTF8(xmlFile.c_str()), 2));
    // The text is plain ASCII, so the number of characters equals the number of bytes.
    EXPECT_EQ((size_t)text.GetLength(), xml.size());
    KvXMLDocument document;
    ASSERT_TRUE(document.LoadFile(KvString::FromUTF8(xmlFile.c_str())));
    ASSERT_TRUE(document.FindElement(L"r"));

    // The loader itself, through the reader, by path and as a file:// URL.
    for (const std::string& name : {file, "file://" + file})
    {
        SCOPED_TRACE(name);
        CFileLoader loader;
        KvBuffer loaded;
        ASSERT_TRUE(loader.LoadToBuffer(Name(name), loaded));
        EXPECT_TRUE(Bytes(loaded) == body);
    }

    // The same bytes as a network body, with and without a length.
    for (const char* path : {"/big?size=", "/big?nolength=1&size="})
    {
        SCOPED_TRACE(path);
        CFileLoader loader;
        std::string bytes;
        // Both paths end in size=, so the number can simply be appended. No limit is set here,
        // which leaves the default one, 4 MiB below this size.
        EXPECT_FALSE(Load(loader, Memory, path + std::to_string(size), folder, &bytes));
        EXPECT_EQ(bytes, "");
    }
}
