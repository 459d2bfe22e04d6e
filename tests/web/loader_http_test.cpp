// Loads over HTTP and HTTPS against the scripted test server.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvFileDates.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "web/CFileLoader.h"
#include "web/CFormData.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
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
using loadertest::Narrow;

// Runs CFileLoader against the scripted server and checks both ends of the exchange: what the
// request looked like, and what reached the buffer or the file. Requests are checked through the
// /echo path, whose reply is the request text itself. File tests set contents and modification
// times first, load, then compare the bytes, the times and the folder listing. The server and the
// date helper are shared by the LoaderHttp suite, while the folder is new for each test. The HTTPS
// test stands apart, since it needs a server started with its own certificate.
void SetMTime(const std::string& path, time_t when)
{
    struct utimbuf times = {when, when};
    utime(path.c_str(), &times);
}

time_t MTime(const std::string& path)
{
    struct stat st;
    // A missing file gives 0, which differs from the times the tests set.
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Records the reported fractions and signals the first report to a waiting thread. The vector has
// no lock, so tests read it only after the load has returned.
class Progress : public IFileLoaderProgressCallback
{
public:
    bool IsCanceled() override { return false; }
    void OnProgress(float fraction) override
    {
        fractions.push_back(fraction);
        // A promise can be fulfilled once; a second set_value would throw, and OnProgress is
        // called many times.
        if (!started.load())
        {
            started.store(true);
            startedPromise.set_value();
        }
    }
    std::vector<float> fractions;
    std::atomic<bool> started{false};
    // Lets the cancel test wait until data is arriving, in place of a fixed sleep.
    std::promise<void> startedPromise;
};

// Sets up what loads need around them: the reader library, a fixed time zone, the date helper and
// the server.
class LoaderHttp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        readertest::UseBuiltReaderLibrary();
        // Fixes local time to GMT, so that results do not depend on the machine's time zone. tzset
        // makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        s_helper = new CDateTimeHelper;
        KvSetDateTimeHelper(s_helper);
        s_server = new TestServer;
        s_serverUp = s_server->Start();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        // Cleared before the helper is deleted, so the global pointer never refers to a dead
        // object.
        KvSetDateTimeHelper(nullptr);
        delete s_helper;
    }
    void SetUp() override
    {
        ASSERT_EQ(access((LoaderTestLibDir() + "libKvReader.so").c_str(), R_OK), 0) << "build KvReader first";
        ASSERT_TRUE(s_serverUp);
    }
    static KvFilename Url(const std::string& path) { return KvFilename(s_server->Url(path).c_str()); }
    // The request as the server's echo saw it.
    std::string Echo(CFileLoader& loader)
    {
        KvBuffer reply;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(loader.LoadToBuffer(Url("/echo"), reply));
        return Bytes(reply);
    }

    static CDateTimeHelper* s_helper;
    static TestServer* s_server;
    static bool s_serverUp;
    // Not static: the framework builds a new fixture object for each test, so each starts with an
    // empty folder.
    TempDir dir;
};

CDateTimeHelper* LoaderHttp::s_helper = nullptr;
TestServer* LoaderHttp::s_server = nullptr;
bool LoaderHttp::s_serverUp = false;

}  // namespace

// One loader sends five requests in a row. Method, body and headers set for one load must be gone
// in the next, so the order of the requests is part of the test.
TEST_F(LoaderHttp, DefaultHeadersAndResetAfterEveryLoad)
{
    CFileLoader loader;
    std::string request = Echo(loader);
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(request.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos);

    const char body[] = "<a/>";
    // No method is given; the body alone turns the request into a POST. The length 4 leaves out
    // the closing zero of the array.
    loader.SetRequest(nullptr, body, 4, false);
    loader.AddHeader(L"X-One", L"1");
    request = Echo(loader);
    EXPECT_EQ(request.rfind("POST /echo", 0), 0u);
    EXPECT_NE(request.find("X-One: 1\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 4), "<a/>");

    // The next load is a plain GET again.
    request = Echo(loader);
    EXPECT_EQ(request.rfind("GET /echo", 0), 0u);
    EXPECT_EQ(request.find("X-One"), std::string::npos);

    KvStringArray lines;
    lines.Add(L"X-Dup: first");
    lines.Add(L"x-dup: FIRST");
    lines.Add(L"X-Dup: second");
    // Names are compared without regard to case, and so are the values: the second line repeats
    // the first and is dropped, while the third has another value and is sent as well.
    loader.SetHeaders(lines, true);
    request = Echo(loader);
    EXPECT_NE(request.find("X-Dup: first\r\n"), std::string::npos);
    EXPECT_EQ(request.find("FIRST"), std::string::npos);
    EXPECT_NE(request.find("X-Dup: second\r\n"), std::string::npos);
}

// Sends a raw, a JSON, a PUT and a multipart body. Each is compared with the tail of the echoed
// request, since the body comes last.
TEST_F(LoaderHttp, BodiesAreSentByteForByte)
{
    CFileLoader loader;
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once. The 12 bytes are the eleven written ones and the literal's closing zero.
    std::string binary("\x00\x01\r\n|\xff\xfe end", 12);
    loader.SetPostData(binary.data(), (int)binary.size(), true);
    loader.SetOption(L"HTTPREQUEST_TYPE", L"POST");
    std::string request = Echo(loader);
    EXPECT_EQ(request.substr(request.size() - binary.size()), binary);
    EXPECT_NE(request.find("Content-Length: 12\r\n"), std::string::npos);

    loader.SetPostJSON(L"{\"k\":\"\u00e9\"}");
    request = Echo(loader);
    EXPECT_EQ(request.rfind("POST", 0), 0u);
    EXPECT_NE(request.find("Content-Type: application/json; charset=UTF-8\r\n"), std::string::npos);
    // The accented letter must go out as the two UTF-8 bytes C3 A9, which brings the nine
    // characters to 10 bytes.
    EXPECT_EQ(request.substr(request.size() - 10), "{\"k\":\"\xc3\xa9\"}");

    KvBuffer put;
    put.Append("put-bytes", 9);
    loader.SetPutBuffer(put);
    request = Echo(loader);
    EXPECT_EQ(request.rfind("PUT /echo", 0), 0u);
    EXPECT_EQ(request.substr(request.size() - 9), "put-bytes");

    CFormData form(true);
    form.AddField(L"name", L"value");
    KvBuffer data;
    data.Append(binary.data(), (int64_t)binary.size());
    form.AddDataPart(data, L"name=\"file\"; filename=\"a.bin\"", L"application/octet-stream");
    loader.SetPostForm(form, false, false);
    request = Echo(loader);
    // The expected body is taken from the form itself, so the test does not depend on how the
    // parts are laid out.
    const std::string sent(reinterpret_cast<const char*>(form.GetData()), (size_t)form.GetLength());
    EXPECT_EQ(request.substr(request.size() - sent.size()), sent);
    // The header must name the very boundary used in the body, or the receiver could not split the
    // parts.
    EXPECT_NE(request.find("multipart/form-data; boundary=" + Narrow(form.GetBoundary()) + "\r\n"), std::string::npos);
}

// The wrong header comes first and contains the wanted name, so a plain text search would return
// its value. The lookup must ignore case, match the full name and give an empty string when there
// is no such header.
TEST_F(LoaderHttp, ResponseHeadersMatchByNameAtLineStart)
{
    CFileLoader loader;
    KvBuffer reply;
    ASSERT_TRUE(loader.LoadToBuffer(
        Url("/h?size=3&header=X-Last-Modified:wrong&header=Last-Modified:Wed,%205%20Mar%202008%2011:00:00%20GMT"),
        reply));
    EXPECT_EQ(Narrow(loader.GetResponseHeader(L"last-modified")), "Wed, 5 Mar 2008 11:00:00 GMT");
    EXPECT_EQ(Narrow(loader.GetResponseHeader(L"Modified")), "");
    EXPECT_EQ(Narrow(loader.GetResponseHeader(L"X-Missing")), "");
    EXPECT_EQ(Narrow(loader.GetStatusCode()), "200");
}

// Goes through the limit and the offset for memory loads, with and without an announced length.
// The same reply buffer is used throughout, so a failed load must also clear what an earlier one
// left there.
TEST_F(LoaderHttp, SizeLimitsAndOffsets)
{
    const std::string data = Pattern(100000);
    for (const char* path : {"/s?size=100000", "/s?size=100000&nolength=1"})
    {
        SCOPED_TRACE(path);
        // Derived from the path, as the last check in the loop depends on whether the server sends
        // a length.
        const bool known = std::string(path).find("nolength") == std::string::npos;
        CFileLoader loader;
        KvBuffer reply;
        ASSERT_TRUE(loader.LoadToBuffer(Url(path), reply));
        EXPECT_EQ(Bytes(reply), data);

        loader.SetMaximumSize(5000, false);
        ASSERT_TRUE(loader.LoadToBuffer(Url(path), reply));
        // Without the strict flag the body is cut at the limit and the load still counts as a
        // success.
        EXPECT_EQ(Bytes(reply), data.substr(0, 5000));
        // A known size above the limit fails; an unknown one is cut.
        loader.SetMaximumSize(5000, true);
        EXPECT_EQ(loader.LoadToBuffer(Url(path), reply), !known);
        EXPECT_EQ(Bytes(reply), known ? "" : data.substr(0, 5000));
        loader.SetMaximumSize(-1, false);
    }
    CFileLoader loader;
    KvBuffer reply;
    loader.m_startOffset = 99000;
    ASSERT_TRUE(loader.LoadToBuffer(Url("/s?size=100000"), reply));
    // Starting at 99000 of 100000 leaves the last 1000 bytes.
    EXPECT_EQ(Bytes(reply), data.substr(99000));
    loader.m_startOffset = 200000;
    ASSERT_TRUE(loader.LoadToBuffer(Url("/s?size=100000"), reply));
    EXPECT_EQ(reply.GetLength(), 0);
    // An offset past the end is not an error: the load gives nothing and sets the offset back from
    // 200000 to the resource's real size.
    EXPECT_EQ(loader.m_startOffset, 100000);

    // A stream of known size that ends early fails and leaves nothing.
    loader.m_startOffset = 0;
    EXPECT_FALSE(loader.LoadToBuffer(Url("/s?size=100000&drop=30000"), reply));
    EXPECT_EQ(reply.GetLength(), 0);
}

// A caller may take 1.0 as the sign that the load is finished, so it must come once, and last.
TEST_F(LoaderHttp, ProgressReachesOneExactlyOnce)
{
    CFileLoader loader;
    Progress progress;
    loader.SetProgressCallback(&progress);
    KvBuffer reply;
    ASSERT_TRUE(loader.LoadToBuffer(Url("/p?size=1000000&block=65536"), reply));
    int ones = 0;
    // Compares exactly and adds the result as 0 or 1; a value merely close to one is not counted.
    for (float f : progress.fractions)
        ones += f == 1.0f;
    EXPECT_EQ(ones, 1);
    EXPECT_EQ(progress.fractions.back(), 1.0f);
    // Strictly greater, so a repeated fraction fails as well as a falling one. The loop starts at
    // 1 because each value is compared with the one before.
    for (size_t i = 1; i < progress.fractions.size(); ++i)
        EXPECT_GT(progress.fractions[i], progress.fractions[i - 1]);
}

// Checks decoding into memory and into a file, then the failures, which must leave neither part of
// the output nor a working file.
TEST_F(LoaderHttp, GzipRepliesAreDecoded)
{
    const std::string data = Pattern(300000);
    const std::string temp = Narrow(KvFileSystem::GetDirectoryTemp());
    CFileLoader loader;
    KvBuffer reply;
    ASSERT_TRUE(loader.LoadToBuffer(Url("/g?size=300000&gzip=1"), reply));
    EXPECT_EQ(Bytes(reply), data);
    // The temp folder is shared with other programs, so only names with the loader's own text are
    // looked for, not an empty folder.
    for (const std::string& name : ListFolder(temp))
        EXPECT_EQ(name.find("File Loader Decompress"), std::string::npos) << name;

    KvFilename destination = Name(dir.File("g.bin"));
    ASSERT_TRUE(loader.LoadToFile(Url("/g?size=300000&gzip=1"), destination, CFileLoader::ModePlain));
    EXPECT_EQ(ReadFile(dir.File("g.bin")), data);

    // A body that claims gzip but is none, or inflates past the limit, fails.
    EXPECT_FALSE(loader.LoadToBuffer(Url("/g?size=3000&header=Content-Encoding:gzip"), reply));
    EXPECT_EQ(reply.GetLength(), 0);
    loader.SetMaximumSize(100000, false);
    // The limit applies to the 300000 decoded bytes. Unlike a plain body under the same setting, a
    // decoded one is not cut at 100000 but refused.
    EXPECT_FALSE(loader.LoadToBuffer(Url("/g?size=300000&gzip=1"), reply));
    loader.SetMaximumSize(-1, false);
    WriteFile(dir.File("kept.bin"), "good");
    destination = Name(dir.File("kept.bin"));
    EXPECT_FALSE(loader.LoadToFile(Url("/g?size=3000&header=Content-Encoding:gzip"), destination, 0));
    // Decoding failed after the transfer had begun, and still the old file must be whole.
    EXPECT_EQ(ReadFile(dir.File("kept.bin")), "good");
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"g.bin", "kept.bin"}));
}

// An existing file may be replaced only by a complete, successful download. Both a cut transfer
// and a 404 must leave it alone, with no working copy beside it.
TEST_F(LoaderHttp, FailedDownloadsKeepTheOldFile)
{
    CFileLoader loader;
    WriteFile(dir.File("t.bin"), "good");
    KvFilename destination = Name(dir.File("t.bin"));
    EXPECT_FALSE(loader.LoadToFile(Url("/f?size=200000&drop=50000"), destination, CFileLoader::ModePlain));
    // A failed load empties the destination, which is why it is set again before each of the next
    // loads.
    EXPECT_TRUE(destination.IsEmpty());
    EXPECT_EQ(ReadFile(dir.File("t.bin")), "good");
    destination = Name(dir.File("t.bin"));
    EXPECT_FALSE(loader.LoadToFile(Url("/f?status=404"), destination, CFileLoader::ModePlain));
    EXPECT_EQ(ReadFile(dir.File("t.bin")), "good");
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"t.bin"});

    destination = Name(dir.File("t.bin"));
    ASSERT_TRUE(loader.LoadToFile(Url("/f?size=2000"), destination, CFileLoader::ModeUniqueName));
    // t.bin is taken, so the loader picks a free name and reports it through the destination.
    EXPECT_EQ(Narrow(destination.GetPath()), dir.File("t (1).bin"));
    EXPECT_EQ(ReadFile(dir.File("t (1).bin")), Pattern(2000));
    EXPECT_EQ(ReadFile(dir.File("t.bin")), "good");
}

// The date for the header must be built without the helper, which is removed for this test. The
// header is sent only if there is a copy with content: with none, or with an empty one, a 304
// would leave the caller without data.
TEST_F(LoaderHttp, ConditionalLoadSendsAnHTTPDateOrNoHeader)
{
    // Without the date-time service, as before the tool library starts it.
    KvSetDateTimeHelper(nullptr);
    struct Case
    {
        const char* what;
        const char* copy; // the local copy's bytes, null: none
        time_t modified;
        // The texts begin and end with a line break, so they match only as one whole header line.
        const char* header; // null: no If-Modified-Since at all
    };
    const Case cases[] = {
        {"local copy", "local copy", 1300000000, "\r\nIf-Modified-Since: Sun, 13 Mar 2011 07:06:40 GMT\r\n"},
        {"older copy", "x", 946684799, "\r\nIf-Modified-Since: Fri, 31 Dec 1999 23:59:59 GMT\r\n"},
        {"no copy", nullptr, 0, nullptr},
        {"empty copy", "", 1300000000, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir.File("echo.bin");
        // The folder lasts for the whole test, so the file of the previous case has to go first.
        unlink(path.c_str());
        if (c.copy)
        {
            WriteFile(path, c.copy);
            // Comes after the write, because writing sets the time to now.
            SetMTime(path, c.modified);
        }
        CFileLoader loader;
        KvFilename destination = Name(path);
        ASSERT_TRUE(loader.LoadToFile(Url("/echo"), destination, CFileLoader::ModeIfModified)) << c.what;
        // The echoed request is the body that was loaded, so the file now holds the headers to
        // check.
        const std::string request = ReadFile(path);
        if (c.header)
            EXPECT_NE(request.find(c.header), std::string::npos) << c.what << ":\n" << request;
        else
            EXPECT_EQ(request.find("If-Modified-Since"), std::string::npos) << c.what << ":\n" << request;
    }
    // The helper is shared by the suite and must be back in place for the tests that follow.
    KvSetDateTimeHelper(s_helper);
}

// Four loads on one file, in order: a 304, an unchanged reply with status 200, another size, and a
// newer date. The first two must leave the content and the time alone, the last two must replace
// the content.
TEST_F(LoaderHttp, ConditionalLoads)
{
    const std::string path = dir.File("c.bin");
    WriteFile(path, "local copy");
    const time_t newer = 1300000000;  // 2011, after the server's date
    SetMTime(path, newer);
    CFileLoader loader;

    // The server answers 304 to If-Modified-Since.
    KvFilename destination = Name(path);
    // The resource has 50 bytes and the copy 10, so only the 304 can explain why the file stays.
    // It counts as a success even though no body came.
    ASSERT_TRUE(loader.LoadToFile(Url("/c?size=50&lastmod=Wed,%205%20Mar%202008%2011:00:00%20GMT"), destination,
                                  CFileLoader::ModeIfModified));
    EXPECT_EQ(Narrow(loader.GetStatusCode()), "304");
    EXPECT_EQ(ReadFile(path), "local copy");
    EXPECT_EQ(MTime(path), newer);

    // A server that ignores it: the same size and an older Last-Modified
    // count as not modified, and the file is not opened for writing.
    destination = Name(path);
    // The date is given as a plain header here, so the server states it but sends the body all the
    // same. The size of 10 equals the length of the local copy.
    ASSERT_TRUE(loader.LoadToFile(Url("/c?size=10&header=Last-Modified:Wed,%205%20Mar%202008%2011:00:00%20GMT"),
                                  destination, CFileLoader::ModeIfModified));
    EXPECT_EQ(ReadFile(path), "local copy");
    // An unchanged time shows that the file was not written again with the same bytes.
    EXPECT_EQ(MTime(path), newer);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"c.bin"});

    // Another size is a change: the body replaces the file.
    destination = Name(path);
    // The date is still older than the copy; 11 bytes against 10 are enough to count as a change.
    ASSERT_TRUE(loader.LoadToFile(Url("/c?size=11&header=Last-Modified:Wed,%205%20Mar%202008%2011:00:00%20GMT"),
                                  destination, CFileLoader::ModeIfModified));
    EXPECT_EQ(ReadFile(path), Pattern(11));

    // A newer resource replaces the file too.
    WriteFile(path, "0123456789");
    // This time lies in 2004, before the resource's date in 2008. The sizes are both 10, so the
    // date alone must decide.
    SetMTime(path, 1100000000);
    destination = Name(path);
    ASSERT_TRUE(loader.LoadToFile(Url("/c?size=10&lastmod=Wed,%205%20Mar%202008%2011:00:00%20GMT"), destination,
                                  CFileLoader::ModeIfModified));
    EXPECT_EQ(ReadFile(path), Pattern(10));
}

// Follows one file through the replies a resume can meet. New bytes may be added only if the
// server continues at exactly the length on disk; otherwise the file is replaced whole or left as
// it was.
TEST_F(LoaderHttp, ResumeAppendsOnlyAMatchingPartialReply)
{
    const std::string data = Pattern(300000);
    const std::string path = dir.File("r.bin");
    CFileLoader loader;

    // 206 from the bytes on disk: the rest follows them.
    WriteFile(path, data.substr(0, 123457));
    KvFilename destination = Name(path);
    // Of 300000 bytes, 123457 are on disk, so 176543 have to be fetched and added.
    ASSERT_TRUE(loader.LoadToFile(Url("/r?size=300000"), destination, CFileLoader::ModeResumeKeep));
    EXPECT_EQ(ReadFile(path), data);

    // Complete already: no transfer at all (the server would send garbage).
    destination = Name(path);
    // The file is complete from the load before. With drop=10 any transfer of the body would be
    // cut and fail, so success shows that none was needed.
    ASSERT_TRUE(loader.LoadToFile(Url("/r?size=300000&drop=10"), destination, CFileLoader::ModeResumeKeep));
    EXPECT_EQ(ReadFile(path), data);

    // A server that ignores Range sends everything: the file starts over.
    WriteFile(path, data.substr(0, 1000));
    destination = Name(path);
    // The old 1000 bytes must not stay in front of the full body, or the file would be 301000
    // bytes long.
    ASSERT_TRUE(loader.LoadToFile(Url("/r?size=300000&range=0"), destination, CFileLoader::ModeResume));
    EXPECT_EQ(ReadFile(path), data);

    // ... and when that restart fails, the partial copy stays as it was.
    WriteFile(path, data.substr(0, 1000));
    destination = Name(path);
    EXPECT_FALSE(loader.LoadToFile(Url("/r?size=300000&range=0&drop=5000"), destination, CFileLoader::ModeResumeKeep));
    // The full body must not overwrite the part before it has arrived whole, as a failure would
    // otherwise lose bytes that were already fetched.
    EXPECT_EQ(ReadFile(path), data.substr(0, 1000));
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"r.bin"});

    // An encoded partial reply cannot continue the file.
    destination = Name(path);
    EXPECT_FALSE(loader.LoadToFile(Url("/r?size=300000&gzip=1"), destination, CFileLoader::ModeResumeKeep));
    EXPECT_EQ(ReadFile(path), data.substr(0, 1000));

    // The ranged request asks for no gzip (the echo ignores Range, so the
    // file restarts with the request text).
    destination = Name(path);
    ASSERT_TRUE(loader.LoadToFile(Url("/echo"), destination, CFileLoader::ModeResume));
    const std::string request = ReadFile(path);
    // Positions count from zero, so with 1000 bytes on disk the first missing one is number 1000.
    EXPECT_NE(request.find("Range: bytes=1000-\r\n"), std::string::npos) << request;
    // The offset counts stored bytes. In an encoded body the same position would mean something
    // else, so the loader must not offer gzip here.
    EXPECT_EQ(request.find("Accept-Encoding"), std::string::npos) << request;
}

// When there was no file before, the two resume modes differ only in what a failure leaves:
// ModeResume removes the part, ModeResumeKeep leaves it for the next try.
TEST_F(LoaderHttp, FreshResumeFilesOnFailure)
{
    CFileLoader loader;
    KvFilename destination = Name(dir.File("m2.bin"));
    EXPECT_FALSE(loader.LoadToFile(Url("/x?size=100000&drop=20000"), destination, CFileLoader::ModeResume));
    EXPECT_NE(access(dir.File("m2.bin").c_str(), F_OK), 0);
    destination = Name(dir.File("m4.bin"));
    EXPECT_FALSE(loader.LoadToFile(Url("/x?size=100000&drop=20000"), destination, CFileLoader::ModeResumeKeep));
    ASSERT_EQ(access(dir.File("m4.bin").c_str(), F_OK), 0);
    const std::string partial = ReadFile(dir.File("m4.bin"));
    // How much arrived before the cut is not fixed, so the part is compared with the same length
    // of the resource.
    EXPECT_EQ(partial, Pattern(100000).substr(0, partial.size()));

    // The kept part is continued by the next try.
    destination = Name(dir.File("m4.bin"));
    // The connection may have ended before any byte was written. A correct start of 100 bytes is
    // put there then, so the next load always has something to continue.
    if (partial.empty())
        WriteFile(dir.File("m4.bin"), Pattern(100));
    ASSERT_TRUE(loader.LoadToFile(Url("/x?size=100000"), destination, CFileLoader::ModeResumeKeep));
    EXPECT_EQ(ReadFile(dir.File("m4.bin")), Pattern(100000));
}

// The load runs on a second thread and stalls after 70000 bytes. Cancel must end it from this
// thread, and the bytes already received must be thrown away.
TEST_F(LoaderHttp, CancelDuringABlockedReadFails)
{
    CFileLoader loader;
    Progress progress;
    loader.SetProgressCallback(&progress);
    // Taken before the load starts, so the first report cannot be missed.
    std::future<void> started = progress.startedPromise.get_future();
    KvBuffer reply;
    // Uses loader, progress and reply by reference. The result is declared last and so destroyed
    // first, and its destructor waits for the thread; the objects therefore outlive the load even
    // if an assertion leaves the test early.
    auto result = std::async(std::launch::async, [&] {
        return loader.LoadToBuffer(Url("/b?size=1000000&stallat=70000&stall=100&block=65536"), reply);
    });
    // The first report shows that the body is under way, so the cancel meets a running load and
    // not one still to begin.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    loader.Cancel(true);
    // The time limit is the real check: get() alone would also accept a load that ended long after
    // the cancel.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(reply.GetLength(), 0);
    EXPECT_EQ(loader.GetOptions().GetCount(), 2);
}

// The last argument chooses what an error status gives: with true the reply's body is returned,
// with false an empty string. The third form is echoed to check the encoding.
TEST_F(LoaderHttp, PostFormDataWithAndWithoutErrorReplies)
{
    CFormData form(false);
    form.AddField(L"a", L"1");
    EXPECT_EQ(Narrow(PostFormData(form, s_server->Url("/e?status=500&body=oops").c_str(), 5000, true)), "oops");
    CFormData other(false);
    other.AddField(L"a", L"1");
    EXPECT_EQ(Narrow(PostFormData(other, s_server->Url("/e?status=500&body=oops").c_str(), 5000, false)), "");
    CFormData echo(false);
    echo.AddField(L"x y", L"z");
    std::string request = Narrow(PostFormData(echo, s_server->Url("/echo").c_str(), 5000, false));
    EXPECT_EQ(request.rfind("POST /echo", 0), 0u);
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    // The blank line before it marks the start of the body. The space in the name is sent as %20,
    // not as a plus sign.
    EXPECT_NE(request.find("\r\n\r\nx%20y=z"), std::string::npos);
}

// Makes a certificate authority and a server certificate signed by it, then loads with and without
// that authority in KV_CA_BUNDLE. It does not use the LoaderHttp fixture, so it has to select the
// reader library itself.
TEST(LoaderHttps, TrustsOnlyTheConfiguredAuthority)
{
    readertest::UseBuiltReaderLibrary();
    TempDir pki;
    // openssl with an argument vector, its output kept out of the test log.
    auto run = [](const std::vector<std::string>& args) {
        // Holds pointers into args, which stays alive until the child has ended. The list must
        // close with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // The p variant looks the program up in PATH, so no fixed location for openssl is needed.
        int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Gives -1 if the program could not be started or waited for, or was ended by a signal;
        // otherwise its exit code, which the callers compare with 0.
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    };
    // The self-signed root comes first, since its key and certificate are needed to sign the
    // server's.
    ASSERT_EQ(run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=Loader Test CA", "-keyout", pki.File("ca.key"), "-out", pki.File("ca.pem")}),
              0);
    ASSERT_EQ(run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                   pki.File("server.key"), "-out", pki.File("server.csr")}),
              0);
    // The loads below use both the address and the name localhost, so the certificate has to list
    // both.
    WriteFile(pki.File("ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // The signing request carries no alternative names; they enter the certificate here, through
    // the ext file.
    ASSERT_EQ(run({"openssl", "x509", "-req", "-in", pki.File("server.csr"), "-CA", pki.File("ca.pem"), "-CAkey",
                   pki.File("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", pki.File("ext"), "-out",
                   pki.File("server.pem")}),
              0);
    TestServer server;
    ASSERT_TRUE(server.Start({"--cert", pki.File("server.pem"), "--key", pki.File("server.key")}));

    CFileLoader loader;
    KvBuffer reply;
    // Set before the first load, since the server's issuer is known to this test alone and would
    // otherwise be refused.
    setenv("KV_CA_BUNDLE", pki.File("ca.pem").c_str(), 1);
    ASSERT_TRUE(loader.LoadToBuffer(KvFilename(server.Url("/t?size=70000&gzip=1", "https").c_str()), reply));
    EXPECT_EQ(Bytes(reply), Pattern(70000));
    // The certificate names 127.0.0.1 and localhost, nothing else.
    EXPECT_TRUE(loader.LoadToBuffer(KvFilename(server.Url("/t?size=5", "https", "localhost").c_str()), reply));

    // Without the test authority the server is not trusted.
    unsetenv("KV_CA_BUNDLE");
    // The same loader has just succeeded with this server, so the failure also shows that earlier
    // acceptance is not carried over once the variable is gone.
    EXPECT_FALSE(loader.LoadToBuffer(KvFilename(server.Url("/t?size=5", "https").c_str()), reply));
    EXPECT_EQ(reply.GetLength(), 0);
}
