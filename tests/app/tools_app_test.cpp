// The application object in this process, for what a client cannot see:
// the order in which services are released, and the critical-error address.
#include "app_test_env.h"

#include "app/CKvToolsApp.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "settings/CSettingsFile.h"
#include "system/GlobalLockManager.h"

#include <string>
#include <vector>

namespace
{

// The observer is a plain function without a context argument, so the names it receives have to go
// to a variable at file scope; SetUp empties it for each test.
std::vector<std::string> g_released;

void RecordRelease(const char* service)
{
    g_released.push_back(service);
}

class ToolsAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_released.clear();
        CKvToolsApp::SetReleaseObserver(&RecordRelease);
    }
    // The observer is set through a static function and would otherwise stay in place for apps
    // made after this test.
    void TearDown() override { CKvToolsApp::SetReleaseObserver(nullptr); }

    // An ASSERT that fails here leaves only this function, not the calling test, and it compiles
    // only because the return type is void.
    static void MakeServices(CKvToolsApp& app)
    {
        ASSERT_NE(nullptr, app.GetSystemPowerManager(true));
        ASSERT_NE(nullptr, app.GetTranslationHelper(true));
        ASSERT_NE(nullptr, app.GetStringHelper(true));
        ASSERT_NE(nullptr, app.GetProductInfo(true));
        ASSERT_NE(nullptr, app.GetLogManager(true));
        ASSERT_NE(nullptr, app.GetAudioInputPluginOwner(true));
        // The helpers belong to the caller, but the file services made for them stay with the app:
        // these two calls account for three names in kReleaseOrder, the replacer and both settings
        // files.
        delete app.CreateOptionsHelper(L"Properties", false); // user file and replacer
        delete app.CreateOptionsHelper(L"Properties", true);  // machine file
        ASSERT_NE(nullptr, app.GetMainThreadMessageManager(true));
        ASSERT_NE(nullptr, app.GetFileSystemManager(true));
        ASSERT_NE(nullptr, app.GetDateTimeHelper(true));
        ASSERT_NE(nullptr, app.GetComObjectLoader(true));
        ASSERT_NE(nullptr, app.GetGlobalLockManager(true));
    }

    AppTestEnv m_env;
};

// Both ways out release in one order, dependents before what they use:
// the application layer's services, the settings, the runtime, the system
// and the string service; the lock manager outlives Shutdown.
const std::vector<std::string> kReleaseOrder = {
    "plug-in owner", "translation helper", "product definition", "option token replacer",
    "user settings file", "machine settings file", "main-thread messages", "log manager",
    "date-time helper", "power manager", "file-system manager", "object loader", "string helper"};

TEST_F(ToolsAppTest, ShutdownReleasesInItsOrderAndKeepsTheLockManager)
{
    CKvToolsApp app;
    MakeServices(app);
    // Drops whatever was recorded while the services were made, so the comparison sees the
    // releases of Shutdown alone.
    g_released.clear();
    EXPECT_EQ(1, app.Shutdown(0));
    EXPECT_EQ(kReleaseOrder, g_released);
    EXPECT_NE(nullptr, app.GetGlobalLockManager(false));
    g_released.clear();
    EXPECT_EQ(1, app.Shutdown(0));
    EXPECT_TRUE(g_released.empty());
}

TEST_F(ToolsAppTest, DestructionReleasesInTheSameOrderThenTheSurvivors)
{
    {
        // The inner scope ends the app before the comparison, so its destructor has already
        // reported.
        CKvToolsApp app;
        MakeServices(app);
        g_released.clear();
    }
    std::vector<std::string> expected = kReleaseOrder;
    expected.push_back("global lock manager");
    EXPECT_EQ(expected, g_released);
}

TEST_F(ToolsAppTest, OptionsHelpersGoToTheSettingsFileOfTheirKind)
{
    CKvToolsApp app;
    // Both helpers use the same section and value name, so only the file can tell them apart: 1
    // must land in the user file and 2 in the machine file.
    CSettingsFileOptionsHelper* user = app.CreateOptionsHelper(L"Kind", false);
    CSettingsFileOptionsHelper* machine = app.CreateOptionsHelper(L"Kind", true);
    ASSERT_NE(nullptr, user);
    ASSERT_NE(nullptr, machine);
    EXPECT_TRUE(user->WriteInt(L"Which", 1, 0, 0));
    EXPECT_TRUE(machine->WriteInt(L"Which", 2, 0, 0));
    delete user;
    delete machine;
    const std::string folder = m_env.Home() + "/.tavrin/Generic/Settings/";
    EXPECT_NE(std::string::npos, AppTestEnv::ReadFile(folder + "User Settings.ini").find(R"(Which=i:"1")"));
    EXPECT_NE(std::string::npos, AppTestEnv::ReadFile(folder + "Machine Settings.ini").find(R"(Which=i:"2")"));
}

TEST_F(ToolsAppTest, OneLockManagerSoAHeldLockNeverBlocksItsOwnThread)
{
    // The settings file takes its lock through the process's manager; the
    // library hands out its service. With two managers the second would wait
    // for the first one's lock file for ever, on the thread that holds it.
    const int result = RunInChild([] {
        // SIGALRM ends the child after 20 seconds, which turns an endless wait into a failed test;
        // it is signal 14, hence the 1014 in the message below.
        alarm(20);
        CKvToolsApp app;
        GlobalLockManager* service = app.GetGlobalLockManager(true);
        KV_CHILD_CHECK(service == KvGetProcessLockManager());
        KV_CHILD_CHECK(service->Lock(CSettingsFile::LockName, -1, true));
        CSettingsFileOptionsHelper* user = app.CreateOptionsHelper(L"Locked", false);
        KV_CHILD_CHECK(user != nullptr);
        KV_CHILD_CHECK(user->WriteInt(L"Written", 1, 0, 0));
        delete user;
        KV_CHILD_CHECK(service->Unlock(CSettingsFile::LockName));
        // One Unlock must be enough to give up the lock file, so the settings write has to have
        // balanced any hold it added of its own.
        KV_CHILD_CHECK(!service->HoldsLockFile(CSettingsFile::LockName));
        return 0;
    });
    EXPECT_EQ(0, result) << "1014 means the settings write waited for its own lock";
}

TEST(CriticalErrorURL, IsBuiltFromAPlainWebAddressAndTheEncodedCode)
{
    struct Case
    {
        const wchar_t* base;
        int code;
        const wchar_t* expected;
    };
    // In the third case the outer spaces go, the two trailing slashes become one and the scheme
    // keeps its capitals. Another scheme, a query, an inner space, a quote or an empty base gives
    // an empty text, not a partly built address.
    const Case cases[] = {
        {L"https://www.example.test", 12, L"https://www.example.test/critical_error_19.html?error=12"},
        {L"http://example.test/", -3, L"http://example.test/critical_error_19.html?error=-3"},
        {L"  HTTPS://example.test/support//  ", 0, L"HTTPS://example.test/support/critical_error_19.html?error=0"},
        {L"javascript:alert(1)", 1, L""},
        {L"file:///etc/passwd", 1, L""},
        {L"https://example.test/?x=1", 1, L""},
        {L"https://example.test/a b", 1, L""},
        {L"https://example.test/\"onload", 1, L""},
        {L"", 1, L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, CKvToolsApp::BuildCriticalErrorURL(c.base, c.code).GetString()) << c.base;
}

} // namespace
