// https through the built reader library: a throw-away CA made with openssl,
// the test server speaking TLS with a certificate for "localhost".
#include "ReaderTestSupport.h"

using namespace readertest;

namespace {

// Checks certificate handling against two local servers, one speaking TLS and one plain. The
// certificates and servers are made once for the whole suite and shared through static members,
// while SetUp sets KV_CA_BUNDLE anew before each test, because one test removes it. Each test
// builds a URL with Secure, gets a reader from Reader and looks at whether Open succeeds.
class TlsReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UseBuiltReaderLibrary();
        s_dir = new TempDir();
        // If making the certificates fails, the servers are not even created and their pointers
        // stay null, which delete accepts. The result is kept for SetUp, which then fails each
        // test with a message.
        s_ready = MakeCertificates(*s_dir, "/CN=Reader Test CA") && StartServers();
    }
    static void TearDownTestSuite()
    {
        delete s_tls;
        delete s_plain;
        delete s_dir;
        s_tls = s_plain = nullptr;
        s_dir = nullptr;
        // Keeps the setting from reaching suites that run later in the same program.
        unsetenv("KV_CA_BUNDLE");
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "openssl or the test server failed";
        setenv("KV_CA_BUNDLE", s_dir->File("ca.pem").c_str(), 1);
    }

    static bool StartServers()
    {
        s_tls = new TestServer();
        s_plain = new TestServer();
        return s_tls->Start({"--cert", s_dir->File("server.pem"), "--key", s_dir->File("server.key")}) &&
               s_plain->Start();
    }

    static std::wstring Secure(const std::string& path, const std::string& host = "localhost")
    {
        return s_tls->Url(path, "https", host);
    }
    static ReaderPtr Reader(const std::wstring& url)
    {
        ReaderPtr reader = MakeReader(url);
        // EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function.
        EXPECT_TRUE(reader);
        if (reader)
            reader->SetTimeout(10000);
        return reader;
    }

    static TempDir* s_dir;
    static TestServer* s_tls;
    static TestServer* s_plain;
    static bool s_ready;
};

TempDir* TlsReaderTest::s_dir = nullptr;
TestServer* TlsReaderTest::s_tls = nullptr;
TestServer* TlsReaderTest::s_plain = nullptr;
bool TlsReaderTest::s_ready = false;

} // namespace

TEST_F(TlsReaderTest, TrustedCertificateForTheHostOpens)
{
    ReaderPtr reader = Reader(Secure("/file?size=50000"));
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(Prop(*reader, L"StatusCode"), L"200");
    bool failed = false;
    // Compared inside EXPECT_TRUE so that a mismatch does not print 50000 bytes.
    EXPECT_TRUE(ReadAll(*reader, &failed) == Pattern(50000));
    EXPECT_FALSE(failed);
}

TEST_F(TlsReaderTest, PostOverTlsArrivesIntact)
{
    const std::string body = "uid=someone&hashid=0123456789abcdef&password=secret";
    ReaderPtr reader = Reader(Secure("/echo"));
    reader->SetPostData(body.data(), static_cast<int>(body.size()));
    reader->SetProperties(L"HTTPREQUEST_TYPE|POST|INFO_HEADERS|Content-Type: application/x-www-form-urlencoded");
    ASSERT_TRUE(reader->Open());
    const std::string echo = ReadAll(*reader);
    // "POST /echo " is 11 characters long, so this covers the method and the path.
    EXPECT_EQ(echo.compare(0, 11, "POST /echo "), 0) << echo;
    EXPECT_EQ(echo.substr(echo.size() - body.size()), body);
}

TEST_F(TlsReaderTest, WrongHostNameIsRefused)
{
    // The certificate names localhost, not the address.
    ReaderPtr reader = Reader(Secure("/file?size=10", "127.0.0.1"));
    EXPECT_FALSE(reader->Open());
    bool present = true;
    Prop(*reader, L"StatusCode", &present);
    EXPECT_FALSE(present) << "no request went out";
}

TEST_F(TlsReaderTest, UnknownAuthorityIsRefused)
{
    // SetUp has just set it; without it the test CA is unknown. The next test's SetUp puts it
    // back.
    unsetenv("KV_CA_BUNDLE");
    ReaderPtr reader = Reader(Secure("/file?size=10"));
    EXPECT_FALSE(reader->Open());
}

TEST_F(TlsReaderTest, RedirectFromHttpsToPlainHttpIsRefused)
{
    // The target server is running, so a dead address cannot be the cause of the refusal.
    const std::string plain = "http://127.0.0.1:" + std::to_string(s_plain->Port()) + "/file?size=10";
    ReaderPtr down = Reader(Secure("/moved?status=302&location=" + plain));
    EXPECT_FALSE(down->Open());

    // Within https a redirect is followed.
    const std::string secure = "https://localhost:" + std::to_string(s_tls->Port()) + "/file?size=10";
    ReaderPtr up = Reader(Secure("/moved?status=302&location=" + secure));
    ASSERT_TRUE(up->Open());
    EXPECT_EQ(ReadAll(*up), Pattern(10));
}
