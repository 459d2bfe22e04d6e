// http through the built reader library against the scripted test server.
#include "ReaderTestSupport.h"

#include <atomic>
#include <cstring>

using namespace readertest;

namespace {

// All tests share one server process, and what it answers is scripted by the query of each
// address. Readers are made anew in each test, so no property or position carries over from one to
// the next.
class HttpReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Comes before any reader is made, since the loader finds the library through the variable
        // set here.
        UseBuiltReaderLibrary();
        s_server = new TestServer();
        s_started = s_server->Start();
    }
    static void TearDownTestSuite()
    {
        // The destructor of TestServer stops the server process.
        delete s_server;
        s_server = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // is not there.
    void SetUp() override { ASSERT_TRUE(s_started) << "the test server did not start"; }

    static std::wstring Url(const std::string& path) { return s_server->Url(path); }
    static ReaderPtr Reader(const std::string& path)
    {
        ReaderPtr reader = MakeReader(Url(path));
        EXPECT_TRUE(reader);
        // The long timeout is the default for every test; those about stalls set a shorter one
        // afterwards.
        if (reader)
            reader->SetTimeout(20000);
        return reader;
    }
    // The request as the server's /echo saw it.
    static std::string Echo(IKvReader& reader)
    {
        // Opens the reader itself, so headers, method and body have to be set before the call.
        EXPECT_TRUE(reader.Open());
        bool failed = false;
        std::string text = ReadAll(reader, &failed);
        EXPECT_FALSE(failed);
        return text;
    }

    static TestServer* s_server;
    static bool s_started;
};

TestServer* HttpReaderTest::s_server = nullptr;
bool HttpReaderTest::s_started = false;

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The tests use it to see that a header is sent once and not twice.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(HttpReaderTest, GetDeliversTheBodyWithStatusAndHeaders)
{
    ReaderPtr reader = Reader("/file?size=70000&header=X-Library:abc&type=audio/flac");
    ASSERT_TRUE(reader->Open());
    EXPECT_TRUE(reader->IsOpen());
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"200");
    EXPECT_EQ(reader->GetSize(), 70000);

    const std::wstring all = Prop(*reader, L"AllHeaders");
    EXPECT_NE(all.find(L"X-Library: abc\r\n"), std::wstring::npos) << std::string(all.begin(), all.end());
    EXPECT_NE(all.find(L"Content-Length: 70000\r\n"), std::wstring::npos);
    EXPECT_EQ(all.find(L"HTTP/1.1"), std::wstring::npos) << "header lines only, no status line";
    // The server was told to send X-Library; the lookup in lower case must find it all the same.
    EXPECT_EQ(Prop(*reader, L"ResponseHeader:x-library"), L"abc");
    EXPECT_EQ(Prop(*reader, L"Content-Type"), L"audio/flac");
    // Starts true, so Prop has to clear it for the check to pass.
    bool present = true;
    Prop(*reader, L"ContentEncoding", &present);
    EXPECT_FALSE(present) << "a plain body has no encoding";
    Prop(*reader, L"Location", &present);
    EXPECT_FALSE(present);

    bool failed = false;
    // 70000 bytes are 17 pieces of 4096 and a last one of 368. ReadAll takes a short piece as the
    // end, so each read before it has to fill its buffer.
    EXPECT_EQ(ReadAll(*reader, &failed, 4096), Pattern(70000));
    EXPECT_FALSE(failed);
    EXPECT_EQ(reader->Tell(), 70000);
    reader->Close();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"200") << "the response stays readable after Close";
}

TEST_F(HttpReaderTest, LargeBodyStreamsInPiecesIntact)
{
    // Far more than the reader keeps in memory at once.
    const size_t size = 6 * 1024 * 1024 + 17;
    // 96 full pieces of 65536 bytes and a last one of 17, so the body does not end on a piece
    // boundary.
    ReaderPtr reader = Reader("/big?size=" + std::to_string(size) + "&block=65536");
    ASSERT_TRUE(reader->Open());
    bool failed = false;
    const std::string body = ReadAll(*reader, &failed, 65536);
    EXPECT_FALSE(failed);
    ASSERT_EQ(body.size(), size);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(body == Pattern(size));
}

TEST_F(HttpReaderTest, RequestCarriesTheGivenHeadersAndAgent)
{
    ReaderPtr reader = Reader("/echo");
    // Names and values alternate between the bars. Within INFO_HEADERS the lines may end in CR LF
    // or in LF alone, and both must go out ending in CR LF.
    reader->SetProperties(L"INFO_HEADERS|Accept-Encoding: gzip\r\nX-First: 1\nX-Second: two words|USER_AGENT|Test Agent/2");
    const std::string echo = Echo(*reader);
    EXPECT_EQ(echo.compare(0, 20, "GET /echo HTTP/1.1\r\n"), 0) << echo;
    // Exactly one: a reader that added its own line beside the given one would give 2.
    EXPECT_EQ(Count(echo, "Accept-Encoding: gzip\r\n"), 1u) << echo;
    EXPECT_EQ(Count(echo, "X-First: 1\r\n"), 1u);
    EXPECT_EQ(Count(echo, "X-Second: two words\r\n"), 1u);
    EXPECT_EQ(Count(echo, "User-Agent: Test Agent/2\r\n"), 1u);
    EXPECT_EQ(echo.find("Content-Length"), std::string::npos) << "a GET has no body";
    EXPECT_EQ(echo.find("Expect"), std::string::npos);
}

TEST_F(HttpReaderTest, PostAndPutSendTheBodyByteForByte)
{
    // 33 characters of form text, the zero byte and four more bytes make 38. The zero would cut
    // the body short if its length were taken as that of a C string, and the escaped %26 must not
    // be decoded on the way.
    std::string body = "orderid=12&uid=abc&password=p%26w";
    body.push_back('\0'); // a terminated form counts its zero byte
    body += std::string("\x01\xff\r\n", 4);
    for (const char* method : {"POST", "PUT"})
    {
        SCOPED_TRACE(method);
        ReaderPtr reader = Reader("/echo");
        reader->SetPostData(body.data(), static_cast<int>(body.size()));
        // The stated length disagrees with the body: the body's own is sent.
        reader->SetProperties((L"HTTPREQUEST_TYPE|" + Wide(method) +
                               L"|INFO_HEADERS|Content-Type: application/x-www-form-urlencoded\r\nContent-length: 3")
                                  .c_str());
        const std::string echo = Echo(*reader);
        // The 7 is the length of " /echo ", so for POST the first 11 characters are compared.
        EXPECT_EQ(echo.compare(0, std::strlen(method) + 7, std::string(method) + " /echo "), 0) << echo;
        EXPECT_EQ(Count(echo, "Content-Length: " + std::to_string(body.size()) + "\r\n"), 1u) << echo;
        // The spelling with a small l is the caller's line with the wrong length 3. It must be
        // gone, while the reader's own Content-Length states 38.
        EXPECT_EQ(Count(echo, "Content-length"), 0u);
        EXPECT_EQ(Count(echo, "Content-Type: application/x-www-form-urlencoded\r\n"), 1u);
        // The first blank line ends the headers; the 4 skips its two line ends, and the rest is
        // the body.
        const size_t split = echo.find("\r\n\r\n");
        ASSERT_NE(split, std::string::npos);
        EXPECT_EQ(echo.substr(split + 4), body);
    }
}

TEST_F(HttpReaderTest, HeadGivesTheSizeWithoutABody)
{
    ReaderPtr reader = Reader("/file?size=123456");
    reader->SetProperty(L"HTTPREQUEST_TYPE", L"HEAD");
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(reader->GetSize(), 123456);
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"200");
    char byte;
    // 0 is the ordinary end of the data. A negative value would report the missing body as an
    // error.
    EXPECT_EQ(reader->Read(&byte, 1), 0);
}

TEST_F(HttpReaderTest, RefusedOptionsMakeTheRequestFail)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* value;
    };
    // Each entry breaks one rule: a header line needs a colon and a plain name, no value may
    // smuggle in a line break or a bar, the method must be a known one, and a range start is
    // digits only.
    const Case cases[] = {
        {L"INFO_HEADERS", L"X-Ok: 1\r\nX-Bad: a\rInjected: yes"}, // a lone CR inside a line
        {L"INFO_HEADERS", L"no colon here"},
        {L"INFO_HEADERS", L"Bad Name: x"},
        {L"INFO_HEADERS", L"X-A: 1|X-B: 2"},
        {L"USER_AGENT", L"agent\r\nInjected: yes"},
        {L"X-Key\n", L"1"},
        {L"HTTPREQUEST_TYPE", L"DELETE"},
        {L"RANGE_START", L"12x"},
        {L"RANGE_START", L"-5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value, c.value + std::wcslen(c.value)));
        ReaderPtr reader = Reader("/echo");
        reader->SetProperty(c.name, c.value);
        // SetProperty reports nothing here; the refusal shows when the request is to be made.
        EXPECT_FALSE(reader->Open());
    }
    // Line breaks in the address are refused too.
    ReaderPtr reader = MakeReader(Url("/echo\r\nX: 1"));
    // Creating the reader succeeds even for this address, and only Open refuses it.
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Open());
}

TEST_F(HttpReaderTest, ErrorRepliesFailUnlessAskedToSucceed)
{
    ReaderPtr plain = Reader("/missing?status=404&body=not%20here");
    EXPECT_FALSE(plain->Open());
    EXPECT_FALSE(plain->IsOpen());
    EXPECT_EQ(Prop(*plain, L"StatusCode"), L"404");

    // The same address as before; only the property differs, so it alone decides between failure
    // and a readable body.
    ReaderPtr lenient = Reader("/missing?status=404&body=not%20here");
    lenient->SetProperty(L"SUCCEED_ON_ERROR", L"1");
    ASSERT_TRUE(lenient->Open());
    EXPECT_EQ(Prop(*lenient, L"StatusCode"), L"404");
    EXPECT_EQ(ReadAll(*lenient), "not here");

    ReaderPtr server = Reader("/broken?status=500");
    EXPECT_FALSE(server->Open());
    EXPECT_EQ(Prop(*server, L"StatusCode"), L"500");
}

TEST_F(HttpReaderTest, NotModifiedReplyFailsWithItsStatus)
{
    // The spaces are escaped because the date travels in the address; the header below carries the
    // same date in plain form.
    const std::string lastModified = "Wed,%2001%20Jan%202020%2010:00:00%20GMT";
    ReaderPtr current = Reader("/cond?size=10&lastmod=" + lastModified);
    current->SetProperties(L"INFO_HEADERS|If-Modified-Since: Wed, 01 Jan 2020 10:00:00 GMT|USE_CACHE|1");
    EXPECT_FALSE(current->Open());
    EXPECT_EQ(Prop(*current, L"StatusCode"), L"304");
    // The loader finds Last-Modified in the header text.
    EXPECT_NE(Prop(*current, L"AllHeaders").find(L"Last-Modified: Wed, 01 Jan 2020 10:00:00 GMT"), std::wstring::npos);

    // Even a caller that takes error replies gets no empty body for it.
    ReaderPtr lenient = Reader("/cond?size=10&lastmod=" + lastModified);
    // SUCCEED_ON_ERROR covers replies such as 404, but a 304 stays a failure.
    lenient->SetProperties(L"INFO_HEADERS|If-Modified-Since: Wed, 01 Jan 2020 10:00:00 GMT|SUCCEED_ON_ERROR|1");
    EXPECT_FALSE(lenient->Open());

    ReaderPtr stale = Reader("/cond?size=10&lastmod=" + lastModified);
    // This date is a day older than the server's, so the file counts as changed and comes whole.
    stale->SetProperties(L"INFO_HEADERS|If-Modified-Since: Tue, 31 Dec 2019 10:00:00 GMT");
    ASSERT_TRUE(stale->Open());
    EXPECT_EQ(ReadAll(*stale), Pattern(10));
}

TEST_F(HttpReaderTest, RangeStartIsHonouredOrReportedAsIgnored)
{
    ReaderPtr honoured = Reader("/track?size=5000");
    honoured->SetProperty(L"RANGE_START", L"1200");
    ASSERT_TRUE(honoured->Open());
    EXPECT_EQ(Prop(*honoured, L"StatusCode"), L"206");
    EXPECT_EQ(Prop(*honoured, L"Content-Range"), L"bytes 1200-4999/5000");
    EXPECT_EQ(honoured->GetSize(), 3800) << "the size of what this reply delivers";
    // The expected bytes start at 1200, whose value is 1200 % 251 = 196, so a body that began at
    // byte 0 would not match.
    EXPECT_EQ(ReadAll(*honoured), Pattern(3800, 1200));

    // A server that ignores the range sends everything; the reader says so
    // by the status and does not pass the whole body off as the rest.
    ReaderPtr ignored = Reader("/track?size=5000&range=0");
    ignored->SetProperty(L"RANGE_START", L"1200");
    ASSERT_TRUE(ignored->Open());
    EXPECT_EQ(Prop(*ignored, L"StatusCode"), L"200");
    EXPECT_EQ(ignored->GetSize(), 5000);
    EXPECT_EQ(ReadAll(*ignored), Pattern(5000));

    // Beyond the end: 416 with the known size.
    ReaderPtr beyond = Reader("/track?size=5000");
    // The last byte of the file is 4999, so 5000 is the first position with nothing behind it.
    beyond->SetProperty(L"RANGE_START", L"5000");
    EXPECT_FALSE(beyond->Open());
    EXPECT_EQ(Prop(*beyond, L"StatusCode"), L"416");
    EXPECT_EQ(Prop(*beyond, L"Content-Range"), L"bytes */5000");
}

TEST_F(HttpReaderTest, PartialReplyFromTheWrongByteIsRefused)
{
    ReaderPtr reader = Reader("/odd?status=206&body=0123456789&header=Content-Range:bytes%200-9/10&range=0");
    // The reply announces bytes 0 to 9 although 5 was asked for. The 206 alone is not enough: the
    // start in Content-Range has to match the request.
    reader->SetProperty(L"RANGE_START", L"5");
    EXPECT_FALSE(reader->Open()) << "its bytes would land in the wrong place";
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"206");
}

TEST_F(HttpReaderTest, APartialReplyDeliversNoMoreThanItsRange)
{
    // Bytes 5 to 9 announced, twenty sent before the connection closes.
    ReaderPtr reader = Reader("/odd?status=206&body=0123456789ABCDEFGHIJ&header=Content-Range:bytes%205-9/100"
                              "&range=0&nolength=1");
    reader->SetProperty(L"RANGE_START", L"5");
    ASSERT_TRUE(reader->Open());
    // 9 - 5 + 1 = 5. The reply has no Content-Length, so the size has to come from Content-Range.
    EXPECT_EQ(reader->GetSize(), 5);
    bool failed = false;
    EXPECT_EQ(ReadAll(*reader, &failed), "01234");
    EXPECT_FALSE(failed);
    EXPECT_EQ(reader->Tell(), 5);
    // ReadAll stopped at a short piece and never saw a 0, so the end is asked for separately.
    char more = 0;
    EXPECT_EQ(reader->Read(&more, 1), 0) << "the range has ended";
}

TEST_F(HttpReaderTest, GzipBodyComesAsSentAndIsReported)
{
    const size_t size = 100000;
    ReaderPtr reader = Reader("/packed?gzip=1&size=" + std::to_string(size));
    reader->SetProperty(L"INFO_HEADERS", L"Accept-Encoding: gzip");
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(Prop(*reader, L"ContentEncoding"), L"gzip");
    const std::string packed = ReadAll(*reader);
    // Guards the look at the first two bytes, 1f 8b, which open every gzip stream.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
    // The size is that of the packed bytes on the wire, not of the 100000 they unpack to.
    EXPECT_EQ(static_cast<int64_t>(packed.size()), reader->GetSize());

    TempDir dir;
    WriteFile(dir.File("body.gz"), packed);
    // gzip itself unpacks the body, which shows that the reader passed it on whole.
    ASSERT_EQ(RunQuiet({"gzip", "-dc", dir.File("body.gz")}, dir.File("body")), 0);
    EXPECT_TRUE(ReadFile(dir.File("body")) == Pattern(size));
}

TEST_F(HttpReaderTest, ChunkedBodyHasUnknownSize)
{
    ReaderPtr reader = Reader("/stream?chunked=1&size=150000&block=7000");
    ASSERT_TRUE(reader->Open());
    // A negative size stands for unknown; GetSizeOrZero turns that into 0 for callers that cannot
    // take a negative number.
    EXPECT_LT(reader->GetSize(), 0);
    EXPECT_EQ(reader->GetSizeOrZero(), 0);
    bool failed = false;
    // The chunks are of 7000 bytes and the reads of 65536. A Read that returned one chunk at a
    // time would end ReadAll at the first short piece, so it has to gather several.
    EXPECT_TRUE(ReadAll(*reader, &failed, 65536) == Pattern(150000));
    EXPECT_FALSE(failed);
}

TEST_F(HttpReaderTest, DroppedConnectionIsAFailureNotAShortSuccess)
{
    // With a stated length the loss shows as too few bytes, and with chunks as a missing last
    // chunk. Both have to be noticed.
    for (const char* path : {"/cut?size=200000&drop=70000", "/cut?size=200000&drop=70000&chunked=1"})
    {
        SCOPED_TRACE(path);
        ReaderPtr reader = Reader(path);
        ASSERT_TRUE(reader->Open());
        bool failed = false;
        const std::string body = ReadAll(*reader, &failed, 65536);
        // ReadAll sets failed only on a negative result and stops at a short count. The read that
        // meets the break must therefore return the error and not the few bytes it already has.
        EXPECT_TRUE(failed) << "got " << body.size() << " bytes as if complete";
        EXPECT_LT(body.size(), 200000u);
        char byte;
        EXPECT_LT(reader->Read(&byte, 1), 0) << "a failed stream stays failed";
    }
}

TEST_F(HttpReaderTest, StallEndsTheTransferAfterTheTimeout)
{
    // The headers and the first bytes come at once and then the server falls silent, so Open
    // succeeds and the wait falls into Read.
    ReaderPtr body = Reader("/slow?size=100000&stallat=1000&stall=60");
    body->SetTimeout(700);
    ASSERT_TRUE(body->Open());
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    ReadAll(*body, &failed, 65536);
    EXPECT_TRUE(failed);
    // Ten seconds leave room for a slow machine and are still far below the 60 seconds the server
    // would stall.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A server that never answers.
    ReaderPtr silent = Reader("/slow?delay=60000");
    // Here nothing comes at all, so Open itself has to give up.
    silent->SetTimeout(700);
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent->Open());
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(10));

    // A slow but steady drip is no stall.
    ReaderPtr drip = Reader("/drip?size=6000&block=1000&drip=300");
    // Six blocks, 300 ms apart, take well over 700 ms together. The timeout therefore has to
    // measure the silence between bytes and not the whole transfer.
    drip->SetTimeout(700);
    ASSERT_TRUE(drip->Open());
    EXPECT_EQ(ReadAll(*drip), Pattern(6000));
}

TEST_F(HttpReaderTest, PartialReadsHandOverWhatHasCome)
{
    // Five bytes, one every 300 ms, read with one request for all of them.
    struct Case
    {
        const char* what;
        const wchar_t* partialMs; // null: property not set
        bool whole;               // the first read brings all five
    } cases[] = {
        {"without the property", nullptr, true},
        {"after 100 ms", L"100", false},
        {"after longer than the body takes", L"10000", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReaderPtr reader = Reader("/drip?size=5&block=1&drip=300");
        if (c.partialMs)
            reader->SetProperty(L"PARTIAL_READ_MS", c.partialMs);
        ASSERT_TRUE(reader->Open());
        std::string bytes(5, '\0');
        const int first = reader->Read(&bytes[0], 5);
        ASSERT_GT(first, 0);
        // Ties the two together: a complete first read is as wrong in the 100 ms case as a partial
        // one is in the others.
        EXPECT_EQ(first == 5, c.whole) << first;
        // Later reads bring the rest; only the end reads as 0.
        int done = first;
        while (done < 5)
        {
            const int got = reader->Read(&bytes[done], 5 - done);
            // Even when the partial wait is over before a byte arrives, Read must not return 0,
            // because callers take that for the end.
            ASSERT_GT(got, 0);
            done += got;
        }
        EXPECT_EQ(bytes, Pattern(5));
        char more;
        EXPECT_EQ(reader->Read(&more, 1), 0);
    }
}

TEST_F(HttpReaderTest, CloseFromAnotherThreadEndsABlockedReadOrOpen)
{
    // openFirst picks the call that blocks: Read in the middle of a body, or Open while it waits
    // for the reply.
    struct Blocked
    {
        const char* path;
        bool openFirst;
    };
    for (const Blocked& b : {Blocked{"/hang?size=100000&stallat=1000&stall=60", true},
                             Blocked{"/hang?delay=60000", false}})
    {
        SCOPED_TRACE(b.path);
        ReaderPtr reader = Reader(b.path);
        // As long as the server's own silence, so within the five seconds allowed below only Close
        // can end the call.
        reader->SetTimeout(60000);
        if (b.openFirst)
        {
            ASSERT_TRUE(reader->Open());
        }
        std::atomic<bool> finished{false};
        // Starts as a success, so the check for 0 or less passes only if the worker stored a
        // failure.
        std::atomic<int> result{1};
        std::thread worker([&] {
            if (b.openFirst)
            {
                std::vector<char> buffer(65536);
                int got = reader->Read(buffer.data(), 65536);
                // A full buffer counts as success and is stored as 1; a short positive count fails
                // the check below as well.
                result = got == 65536 ? 1 : got;
            }
            else
                result = reader->Open() ? 1 : 0;
            finished = true;
        });
        // Gives the worker time to get into the blocking call; otherwise Close could come before
        // it and prove nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(finished.load()) << "the transfer was meant to block";
        const auto start = std::chrono::steady_clock::now();
        reader->Close();
        // The worker uses the reader, the flags and b by reference, so it has to end before they
        // go out of scope and before the result is judged.
        worker.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_LE(result.load(), 0);
        EXPECT_FALSE(reader->IsOpen());
        EXPECT_FALSE(reader->Open()) << "a closed network reader stays closed";
    }
}

TEST_F(HttpReaderTest, RedirectIsFollowedAndReported)
{
    // Given unescaped inside another query, so the target has a single parameter: an & would end
    // the location value.
    const std::string target = "http://127.0.0.1:" + std::to_string(s_server->Port()) + "/final?size=300";
    ReaderPtr reader = Reader("/moved?status=302&location=" + target);
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"200");
    // Location is the address that was followed, and it is present only after a redirect; the
    // first test expects none.
    EXPECT_EQ(Prop(*reader, L"Location"), Wide(target));
    EXPECT_EQ(ReadAll(*reader), Pattern(300));
}

TEST_F(HttpReaderTest, SeeksForwardBackAndFromTheEnd)
{
    // With 1 the server honours ranges and with 0 it ignores them. The seeks must land on the same
    // bytes either way.
    for (const char* range : {"1", "0"})
    {
        SCOPED_TRACE(range);
        const size_t size = 3 * 1024 * 1024;
        ReaderPtr reader = Reader("/seek?size=" + std::to_string(size) + "&range=" + range);
        ASSERT_TRUE(reader->Open());
        std::vector<char> buffer(100);
        // Checks the reported position before the read and the bytes after it, so a seek that
        // moves only one of the two is caught. Each call also moves the position on by 100.
        auto readAt = [&](int64_t expected) {
            EXPECT_EQ(reader->Tell(), expected);
            EXPECT_EQ(reader->Read(buffer.data(), 100), 100);
            EXPECT_EQ(std::string(buffer.data(), 100), Pattern(100, static_cast<size_t>(expected)));
        };
        readAt(0);
        EXPECT_EQ(reader->Seek(5000, 0), 5000);
        readAt(5000);
        EXPECT_EQ(reader->Seek(10, 0), 10) << "back: asked again";
        readAt(10);
        // Origin 2 counts back from the end with a positive distance: 3145728 - 100 = 3145628.
        EXPECT_EQ(reader->Seek(100, 2), static_cast<int64_t>(size) - 100) << "far ahead: asked again";
        readAt(static_cast<int64_t>(size) - 100);
        // The 100 bytes just read were the last, so the position is at the end and the read gives
        // 0.
        EXPECT_EQ(reader->Read(buffer.data(), 100), 0);
        EXPECT_EQ(reader->Seek(static_cast<int64_t>(size) + 1, 0), -1) << "beyond the end";
    }
}

TEST_F(HttpReaderTest, BufferedReaderOverTheNetworkSeeksBackInMemory)
{
    // release() gives up ownership before the plain pointer goes to the buffered reader; nothing
    // in this test deletes inner itself.
    IKvReader* inner = MakeReader(Url("/media?size=90000")).release();
    ASSERT_TRUE(inner);
    ReaderPtr reader(CreateBufferedReaderDLL(inner));
    ASSERT_TRUE(reader->Open());
    EXPECT_TRUE(reader->IsRemote());
    char head[8];
    ASSERT_EQ(reader->Read(head, 8), 8);
    EXPECT_EQ(reader->Seek(0, 0), 0);
    // After the seek the eight bytes of the head must come again, or the body would be short at
    // the front. 90000 is 90 full pieces of 1000, so here a read of 0 ends the loop.
    EXPECT_EQ(ReadAll(*reader, nullptr, 1000), Pattern(90000));
}

TEST_F(HttpReaderTest, ConnectionRefusedFailsToOpen)
{
    // A port that was just free: nothing listens there.
    TestServer gone;
    // Started only to be given a port; the address is built from it before the server is stopped.
    ASSERT_TRUE(gone.Start());
    const std::wstring url = gone.Url("/x?size=10");
    gone.Stop();
    // Made without the fixture's Reader, which would point at the shared server that is still
    // running.
    ReaderPtr reader = MakeReader(url);
    reader->SetTimeout(3000);
    EXPECT_FALSE(reader->Open());
    // No reply came, so there is no status at all, unlike a 404, which fails to open but leaves
    // its number.
    bool present = true;
    Prop(*reader, L"StatusCode", &present);
    EXPECT_FALSE(present);
}
