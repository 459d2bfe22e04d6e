// What the update check lets through: a package is recorded only when it
// came over https with a trusted certificate and dpkg-deb names this
// program's package and the announced version in its control fields;
// anything else is refused and leaves no file and no record behind.
#include "ReleaseTestSupport.h"

using namespace releasetest;

namespace {

// The file name a recorded package must have in the download folder, whatever name the feed serves
// it under (here p.deb). The tests append it straight to DefaultFolder(), so that text has to end
// with a slash.
const std::string kTarget = "QuorvaneDownloader11000.deb";

// Both servers read one script.json, so a path gives the same answer over either scheme and a case
// can move a single address to plain http without changing any content.
class ReleasePackageTest : public ReleaseTest
{
protected:
    // A second server on plain http with the same script.
    void StartPlainServer()
    {
        ASSERT_TRUE(m_plain.Start({"--script", m_work.File("script.json")}));
    }
    std::string PlainUrl(const std::string& path) const
    {
        // The start names no port, so it is read from the server: call this after
        // StartPlainServer().
        return "http://localhost:" + std::to_string(m_plain.Port()) + path;
    }
    void TearDown() override
    {
        // Runs after each test of the fixture, also those that start no plain server, so Stop()
        // has to accept one that was not started.
        m_plain.Stop();
        ReleaseTest::TearDown();
    }
    readertest::TestServer m_plain;
};

TEST_F(ReleasePackageTest, OnlyThisProgramsPackageOfTheAnnouncedVersionOverHttpsIsRecorded)
{
    // Both paths exist with empty bodies before the servers start; each case puts its own bytes
    // there while they run.
    Serve("/ch/stable/index.xml", "");
    Serve("/ch/stable/pkg/p.deb", "");
    StartServer();
    StartPlainServer();
    const std::string goodPackage = MakePackage("quorvane-downloader", "1.1.0");
    // What a link at the package path points to: not ours to touch.
    const std::string elsewhere = m_work.File("elsewhere.deb");

    // The one address of the chain that is plain http: the release address leads to the base URL,
    // that to the feed, and the feed to the package. The others stay https, so a refusal points at
    // one step.
    enum Gate
    {
        None,
        HttpReleaseAddress,
        HttpBase,
        HttpPackage
    };
    struct Case
    {
        const char* what;
        std::string package; // "junk": bytes that are no package
        Gate gate;
        bool allowHttp;
        bool linkAtTarget;
        bool recorded;
    } cases[] = {
        {"this program's package", "quorvane-downloader 1.1.0", None, false, false, true},
        {"a Debian revision of the version", "quorvane-downloader 1.1.0-3", None, false, false, true},
        {"another package", "quorvane-extras 1.1.0", None, false, false, false},
        {"another version", "quorvane-downloader 1.1.1", None, false, false, false},
        {"not a package", "junk", None, false, false, false},
        {"a link at the package path", "quorvane-downloader 1.1.0", None, false, true, false},
        {"an http release address", "quorvane-downloader 1.1.0", HttpReleaseAddress, false, false, false},
        {"an http base URL", "quorvane-downloader 1.1.0", HttpBase, false, false, false},
        {"an http package URL", "quorvane-downloader 1.1.0", HttpPackage, false, false, false},
        {"an http release address, allowed", "quorvane-downloader 1.1.0", HttpReleaseAddress, true, false, true},
        {"an http base URL, allowed", "quorvane-downloader 1.1.0", HttpBase, true, false, true},
        {"an http package URL, allowed", "quorvane-downloader 1.1.0", HttpPackage, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share the settings and the download folder, so what the case before left must
        // go first; otherwise an earlier success would pass for this one.
        CReleaseChannels::SetPendingInstall(L"", L"");
        std::filesystem::remove_all(DefaultFolder());
        KvSetStoreAllowPlainHTTP(c.allowHttp);

        if (c.package == "junk")
            Serve("/ch/stable/pkg/p.deb", std::string(5000, 'j'));
        else
        {
            // Splits at the first blank: "quorvane-downloader 1.1.0-3" has it at 19, giving the
            // name from characters 0 to 18 and the version "1.1.0-3" from 20 on.
            const size_t blank = c.package.find(' ');
            Serve("/ch/stable/pkg/p.deb",
                  ReadFile(MakePackage(c.package.substr(0, blank), c.package.substr(blank + 1))));
        }
        // The relative form resolves against the feed's folder, to /ch/stable/pkg/p.deb.
        const std::string packageURL = c.gate == HttpPackage ? PlainUrl("/ch/stable/pkg/p.deb") : "pkg/p.deb";
        Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", packageURL)}));
        WriteFile(m_work.File("served/ReleaseChannels.txt"), (c.gate == HttpBase ? PlainUrl("/ch/") : Url("/ch/")) + "\n");
        // The running version 1.0.0 is below the announced 1.1.0, so each case has an update on
        // offer and a refusal comes from the package, the link or an address.
        UseProduct("QuorvaneDownloader", "1.0.0",
                   c.gate == HttpReleaseAddress ? PlainUrl("/ReleaseChannels.txt") : std::string());
        if (c.linkAtTarget)
        {
            // remove_all() above took the folder away, and a symlink cannot be created in a
            // missing one.
            std::filesystem::create_directories(DefaultFolder());
            std::filesystem::copy_file(goodPackage, elsewhere, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::create_symlink(elsewhere, DefaultFolder() + kTarget);
        }

        // A new object for each case: a valid base URL is kept by the object and would hide the
        // next case's address.
        CReleaseChannels channels(nullptr);
        EXPECT_EQ(channels.RunCheck(), c.recorded);
        KvString path;
        EXPECT_EQ(CReleaseChannels::GetPendingInstall(&path, nullptr), c.recorded);
        EXPECT_EQ(Exists(DefaultFolder() + kTarget), c.recorded);
        if (c.recorded)
        {
            EXPECT_EQ(Narrow(path), DefaultFolder() + kTarget);
            EXPECT_STREQ(channels.GetStatusText().GetString(), L"An update is ready to install.");
        }
        else
            EXPECT_STREQ(channels.GetStatusText().GetString(), L"There was a problem checking for updates.");
        if (c.linkAtTarget)
        {
            // Refusing the link must not write through it. A plain bool also keeps the package
            // bytes out of a failure message.
            EXPECT_TRUE(ReadFile(elsewhere) == ReadFile(goodPackage));
        }
    }
}

TEST_F(ReleasePackageTest, APackageLargerThanTheSizeCapIsRefusedAndDeleted)
{
    Serve("/ch/stable/index.xml", "");
    Serve("/ch/stable/pkg/p.deb", "");
    StartServer();
    // The cap is a setting (512 MiB unless set): 2 MiB here.
    KvOptionsKey(L"Installer").WriteInt(L"Release Channel - Maximum Package MiB", 2);
    struct Case
    {
        const char* what;
        // Bytes handed to MakePackage(): 1 << 20 is 1 MiB, below the 2 MiB cap, and 3 << 20 is 3
        // MiB, above it.
        size_t payload;
        bool recorded;
    } cases[] = {
        {"a small package", 0, true},
        {"a package under the cap", 1 << 20, true},
        {"a package over the cap", 3 << 20, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CReleaseChannels::SetPendingInstall(L"", L"");
        std::filesystem::remove_all(DefaultFolder());
        Serve("/ch/stable/pkg/p.deb", ReadFile(MakePackage("quorvane-downloader", "1.1.0", c.payload)));
        Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
        ServeBaseAndProduct();
        CReleaseChannels channels(nullptr);
        EXPECT_EQ(c.recorded, channels.RunCheck());
        EXPECT_EQ(c.recorded, CReleaseChannels::GetPendingInstall(nullptr, nullptr));
        EXPECT_EQ(c.recorded, Exists(DefaultFolder() + kTarget)) << "a refused package leaves no file";
    }
    KvOptionsKey(L"Installer").DeleteValue(L"Release Channel - Maximum Package MiB");
}

TEST_F(ReleasePackageTest, AServerCertificateOfAnotherAuthorityIsRefused)
{
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", MakePackage("quorvane-downloader", "1.1.0"));
    // Feed and package are good ones, so the server's certificate is what fails the check.
    StartServer("other-ca");
    ServeBaseAndProduct();
    // Whatever the plain-http switch says.
    KvSetStoreAllowPlainHTTP(true);
    CReleaseChannels channels(nullptr);
    EXPECT_FALSE(channels.RunCheck());
    // The refusal comes as early as the fetch of the base URL, so there is no address from which
    // to reach the feed or the package.
    EXPECT_EQ(channels.GetBaseURL(), L"");
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));
    EXPECT_FALSE(Exists(DefaultFolder() + kTarget));
}

TEST_F(ReleasePackageTest, TheBaseURLIsTheTrimmedTextAndMustBeValid)
{
    // The entry names no package, so true from RunCheck() means here that the check went through,
    // not that an update was recorded.
    Serve("/ch/stable/index.xml", Feed({Entry("1.0.0", "")}));
    StartServer();
    ServeBaseAndProduct();
    struct Case
    {
        std::string text;
        bool valid;
    } cases[] = {
        {"  " + Url("/ch/") + "\r\n\r\n", true},
        {"\t" + Url("/ch/"), true},
        {"", false},
        {"https://bad host/ch/", false},
        {"/local/folder/", false},
        {"ftp://localhost/ch/", false},
    };
    for (const Case& c : cases)
    {
        WriteFile(m_work.File("served/ReleaseChannels.txt"), c.text);
        CReleaseChannels channels(nullptr);
        EXPECT_EQ(Narrow(channels.GetBaseURL()), c.valid ? Url("/ch/") : "") << c.text;
        EXPECT_EQ(channels.RunCheck(), c.valid) << c.text;
        // A valid one is kept for the object's life, an invalid one fetched again.
        WriteFile(m_work.File("served/ReleaseChannels.txt"), Url("/other/"));
        EXPECT_EQ(Narrow(channels.GetBaseURL()), c.valid ? Url("/ch/") : Url("/other/")) << c.text;
    }
}

} // namespace
