/*
 * Loads small test libraries through the real dynamic loader and checks what gets loaded, called,
 * logged and released, and in which order. The libraries record their calls in a trace file named
 * by an environment variable, and log messages are captured through a replaced sink. The base
 * fixture points the environment at a fresh temporary folder before a test and unloads the
 * process-wide helper after it, because the forwarders all work on that one object. Tests of the
 * helper itself mostly use a local instance. A derived fixture installs service hooks that write
 * into one shared record, so tests can see which arguments reached a service.
 */
#include "system/KvLibrary.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "ui/menus/KvMessageBoxInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Guards g_log in the sink, in the search and in the reset in SetUp, so a message logged on
// another thread cannot disturb a test that reads the log.
std::mutex g_logLock;
std::vector<std::wstring> g_log;

// Joins the function name and the message, so a search can match either: L"Load" and L"failed"
// become L"Load: failed". Both pointers must be non-null, since a std::wstring is built from them.
void CaptureLog(int, const wchar_t* function, const wchar_t* message)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log.push_back(std::wstring(function) + L": " + message);
}

// Searches everything logged since SetUp. The log is not cleared within a test, so a check that
// something was not logged has to come before the step that logs it.
bool LogContains(const std::wstring& part)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    for (const std::wstring& line : g_log)
    {
        if (line.find(part) != std::wstring::npos)
            return true;
    }
    return false;
}

// Host id that the code under test sees through TestHostId. It comes back as a number in the
// trace, for example the 7 in "tools:AddClient(0,7)".
int g_hostId = 7;
int TestHostId()
{
    return g_hostId;
}

// Widens char by char without decoding, so the result is right for ASCII text only; a multi-byte
// UTF-8 character would turn into several wide ones.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Has to end with a separator: the tests append file names to it directly, and one test cuts off
// the last character to get the form without it.
const std::string kLibDir = KV_TESTLIB_DIR;

// Gives each test its own folder, an empty log and known environment values. The install folder
// named here is never created, so loading from the default place fails until a test points the
// variable elsewhere.
class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kvloader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_trace = m_dir + "/trace.txt";
        setenv("HOME", m_dir.c_str(), 1);
        // Has to be set before a test loads a library, because the expected calls are read back
        // from this file.
        setenv("KV_TESTLIB_TRACE", m_trace.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (m_dir + "/empty-install/").c_str(), 1);
        // One test sets this variable and does not take it back, so it is cleared here to keep the
        // mode from reaching later tests.
        unsetenv("KV_FAKE_TOOLS_MODE");
        {
            std::lock_guard<std::mutex> guard(g_logLock);
            g_log.clear();
        }
        m_previousSink = KvSetSysLogSink(CaptureLog);
        g_hostId = 7;
        KvSetCurrentHostIdProc(TestHostId);
    }

    void TearDown() override
    {
        // The helper instance outlives the test. A library left loaded in it would break tests
        // that expect an empty slot, such as the one where every forwarder gives null. It goes
        // first, while the host id, the log sink and the trace path used during unloading are
        // still in place.
        CKvSharedToolsHelper::GetInstance().UnloadAll(false);
        KvSetCurrentHostIdProc(nullptr);
        KvSetSysLogSink(m_previousSink);
        unsetenv("KV_TESTLIB_TRACE");
        std::string command = m_dir;
        // rmdir removes only an empty folder, so the trace file has to go first. It may not exist,
        // and the result is ignored.
        unlink(m_trace.c_str());
        rmdir(m_dir.c_str());
    }

    // The recorded calls since the last call of Trace.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> lines;
        // A file that was never written just fails to open, the loop ends at once and the result
        // is empty. Tests rely on this to show that no call was made.
        std::ifstream in(m_trace);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        // Removing the file makes the next call start from nothing, so a test can drop the lines
        // of its set-up by calling Trace and ignoring the result.
        unlink(m_trace.c_str());
        return lines;
    }

    std::string m_dir;
    std::string m_trace;
    KvSysLogSink m_previousSink = nullptr;
};

typedef std::vector<std::string> Lines;

// ---- KvLibrary ----

TEST_F(LoaderTest, LibraryWithAttachAndDetach)
{
    KvLibrary library;
    ASSERT_TRUE(library.Load(Wide(kLibDir + "libKvImage.so").c_str()));
    EXPECT_TRUE(library.IsLoaded());
    // The serial depends on how many libraries were attached earlier in the process, so the
    // expected line is built from the object and not written as a fixed number.
    EXPECT_EQ(Trace(), Lines({"image:Attach(" + std::to_string(library.GetAttachSerial()) + ")"}));
    EXPECT_NE(library.GetProcAddress(L"ReleaseKvImageDLL"), nullptr);
    EXPECT_NE(library.GetProcAddress("Detach"), nullptr);
    EXPECT_EQ(library.GetProcAddress(L"NoSuchExport"), nullptr);
    EXPECT_EQ(library.Unload(), 0);
    EXPECT_EQ(Trace(), Lines({"image:Detach()"}));
    EXPECT_FALSE(library.IsLoaded());
    // After Unload the same name that was found before gives null, and a second Unload returns 0
    // without calling Detach again.
    EXPECT_EQ(library.GetProcAddress(L"ReleaseKvImageDLL"), nullptr);
    EXPECT_EQ(library.Unload(), 0);
    EXPECT_TRUE(Trace().empty());

    // Serials are handed out process-wide and never repeat; 1 is the program's host id.
    KvLibrary first, second;
    ASSERT_TRUE(first.Load(Wide(kLibDir + "libKvPlayer.so").c_str()));
    ASSERT_TRUE(second.Load(Wide(kLibDir + "libKvDisc.so").c_str()));
    // Only a lower bound and the order are checked, because the exact serials depend on which
    // tests ran before in this process.
    EXPECT_GE(first.GetAttachSerial(), 2);
    EXPECT_GT(second.GetAttachSerial(), first.GetAttachSerial());
}

TEST_F(LoaderTest, LibraryWithoutAttachOrDetach)
{
    for (int mode : {KvLibrary::KV_LOAD_DEEPBIND, KvLibrary::KV_LOAD_LAZY})
    {
        KvLibrary library;
        // Both exports are optional. Without Attach the load still succeeds, no serial is taken
        // and GetAttachSerial stays 0, in either load mode.
        ASSERT_TRUE(library.Load(Wide(kLibDir + "libNoAttach.so").c_str(), mode));
        typedef int (*TestValueProc)();
        TestValueProc proc = reinterpret_cast<TestValueProc>(library.GetProcAddress(L"TestValue"));
        ASSERT_NE(proc, nullptr);
        EXPECT_EQ(proc(), 42);
        EXPECT_EQ(library.GetAttachSerial(), 0);
        EXPECT_EQ(library.Unload(), 0);
    }
    EXPECT_TRUE(Trace().empty());
}

// Whether the loader still has the library mapped, without loading it.
bool IsMapped(const std::string& path)
{
    // With RTLD_NOLOAD dlopen gives a handle only if the library is already resident, but that
    // handle counts as a reference. Without the dlclose below, the check itself would keep the
    // library mapped.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST_F(LoaderTest, OnlyAKeptLibraryStaysMappedAfterItsLastUnload)
{
    const std::string path = kLibDir + "libNoAttach.so";
    for (int mode : {KvLibrary::KV_LOAD_DEEPBIND, KvLibrary::KV_LOAD_LAZY})
    {
        // Declared inside the loop so that each mode starts with a fresh object and no earlier
        // reference holds the library.
        KvLibrary library;
        ASSERT_TRUE(library.Load(Wide(path).c_str(), mode));
        EXPECT_TRUE(IsMapped(path));
        library.Unload();
        EXPECT_FALSE(IsMapped(path)) << mode;
    }
    // The kept case has to come after the loop: it leaves the library mapped, so the unmapped
    // checks above would fail if they ran later.
    KvLibrary library;
    ASSERT_TRUE(library.Load(Wide(path).c_str(), KvLibrary::KV_LOAD_DEEPBIND | KvLibrary::KV_LOAD_KEEP));
    library.Unload();
    EXPECT_TRUE(IsMapped(path));
}

TEST_F(LoaderTest, LoadReplacesThePreviousLibraryAndDestructorUnloads)
{
    {
        // The inner block ends the object's life before the trace is read, so the last Detach can
        // only come from the destructor.
        KvLibrary library;
        ASSERT_TRUE(library.Load(Wide(kLibDir + "libKvPlayer.so").c_str()));
        ASSERT_TRUE(library.Load(Wide(kLibDir + "libKvDisc.so").c_str()));
    }
    Lines trace = Trace();
    ASSERT_EQ(trace.size(), 4u);
    // rfind with position 0 is a prefix test; it leaves out the serial, which varies. The order of
    // the four lines shows that the old library is detached before the new one is attached.
    EXPECT_EQ(trace[0].rfind("player:Attach(", 0), 0u);
    EXPECT_EQ(trace[1], "player:Detach()");
    EXPECT_EQ(trace[2].rfind("disc:Attach(", 0), 0u);
    EXPECT_EQ(trace[3], "disc:Detach()");
}

TEST_F(LoaderTest, MissingLibraryFailsCleanlyWithTheLoaderErrorLogged)
{
    KvLibrary library;
    const std::wstring path = Wide(m_dir) + L"/libMissing.so";
    EXPECT_FALSE(library.Load(path.c_str()));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetProcAddress(L"Attach"), nullptr);
    EXPECT_EQ(library.Unload(), 0);
    EXPECT_TRUE(LogContains(L"libMissing.so"));
    // This is the wording of the system loader's own message, so the check ties the test to the
    // text that dlerror gives on this platform.
    EXPECT_TRUE(LogContains(L"cannot open shared object file"));

    // A null or empty path is refused with false.
    EXPECT_FALSE(library.Load(nullptr));
    EXPECT_FALSE(library.Load(L""));
}

TEST_F(LoaderTest, FailedLoadLeavesThePreviousLibraryUnloaded)
{
    KvLibrary library;
    ASSERT_TRUE(library.Load(Wide(kLibDir + "libKvPlayer.so").c_str()));
    // The old library is given up before the new one is tried, so a failed Load does not fall back
    // to it: the trace holds one Attach and one Detach, and nothing is loaded afterwards.
    EXPECT_FALSE(library.Load(L"/nonexistent/libX.so"));
    EXPECT_FALSE(library.IsLoaded());
    Lines trace = Trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1], "player:Detach()");
}

// ---- CKvSharedToolsHelper ----

TEST_F(LoaderTest, ModuleTableNames)
{
    // The order is that of the module indices. If KV_MODULE_COUNT grows without a name being added
    // here, the extra entries are null and the comparison below fails.
    const wchar_t* names[KV_MODULE_COUNT] = {L"libKvTools.so", L"libKvImage.so", L"libKvReader.so",
                                             L"libKvPlayer.so", L"libKvDisc.so", L"libKvWMFactory.so"};
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
    {
        ASSERT_NE(KvGetSharedModuleInfo(i), nullptr);
        EXPECT_STREQ(KvGetSharedModuleInfo(i)->fileName, names[i]);
    }
    // Just below the first and just past the last index; both give null.
    EXPECT_EQ(KvGetSharedModuleInfo(-1), nullptr);
    EXPECT_EQ(KvGetSharedModuleInfo(KV_MODULE_COUNT), nullptr);
}

TEST_F(LoaderTest, LoadToolsLibraryAttachesChecksVersionAndRegisters)
{
    CKvSharedToolsHelper helper;
    ASSERT_TRUE(helper.LoadToolsLibrary(Wide(kLibDir).c_str()));
    ASSERT_NE(helper.GetTools(), nullptr);
    EXPECT_EQ(helper.GetTools()->GetVersion(), KV_TOOLS_INTERFACE_VERSION);
    const int serial = helper.GetToolsLibrary()->GetAttachSerial();
    // In AddClient the first number is the self flag and the second the host id, so a plain helper
    // under host 7 shows (0,7).
    EXPECT_EQ(Trace(), Lines({"tools:Attach(" + std::to_string(serial) + ")", "tools:GetKvToolsDLL(190079)",
                              "tools:AddClient(0,7)"}));

    // Already loaded: nothing more happens.
    EXPECT_TRUE(helper.LoadToolsLibrary(L"/elsewhere/"));
    EXPECT_TRUE(Trace().empty());

    helper.UnloadToolsLibrary();
    // The client is taken out while the library is still attached; after Detach the interface
    // could no longer be used for it.
    EXPECT_EQ(Trace(), Lines({"tools:RemoveClient(0,7)", "tools:Detach()"}));
    EXPECT_EQ(helper.GetTools(), nullptr);
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_TOOLS));
    helper.UnloadToolsLibrary();
    EXPECT_TRUE(Trace().empty());
}

TEST_F(LoaderTest, SelfFlagIsPassedAsNoCount)
{
    CKvSharedToolsHelper helper;
    helper.SetSelfFlag(true);
    g_hostId = 0;
    KvSetCurrentHostIdProc(nullptr); // no application: host 0
    ASSERT_TRUE(helper.LoadToolsLibrary(Wide(kLibDir).c_str()));
    helper.UnloadToolsLibrary();
    Lines trace = Trace();
    // The five lines are Attach, GetKvToolsDLL, AddClient, RemoveClient and Detach. Flag and host
    // id have to match in both client calls.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[2], "tools:AddClient(1,0)");
    EXPECT_EQ(trace[3], "tools:RemoveClient(1,0)");
}

TEST_F(LoaderTest, ToolsLibraryWithoutInterfaceIsUnloadedAgain)
{
    // In this mode the library loads and its getter is called, but the helper ends up with no
    // interface.
    setenv("KV_FAKE_TOOLS_MODE", "null", 1);
    CKvSharedToolsHelper helper;
    EXPECT_FALSE(helper.LoadToolsLibrary(Wide(kLibDir).c_str()));
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_TOOLS));
    EXPECT_EQ(helper.GetTools(), nullptr);
    Lines trace = Trace();
    // Three lines only: Attach, the getter and Detach. No client was added, so none is removed on
    // the way out.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1], "tools:GetKvToolsDLL(190079)");
    EXPECT_EQ(trace[2], "tools:Detach()");
    EXPECT_TRUE(LogContains(L"GetKvToolsDLL"));
}

TEST_F(LoaderTest, ToolsLibraryWithoutTheExportIsUnloadedAgain)
{
    const std::string folder = m_dir + "/noexport/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Puts a library without the getter under the tools file name. Loading itself succeeds, and
    // the failure comes from looking up the export.
    ASSERT_EQ(symlink((kLibDir + "libNoAttach.so").c_str(), (folder + "libKvTools.so").c_str()), 0);
    CKvSharedToolsHelper helper;
    EXPECT_FALSE(helper.LoadToolsLibrary(Wide(folder).c_str()));
    // GetToolsLibrary still answers an object after the failure; only the library inside it is
    // unloaded.
    EXPECT_FALSE(helper.GetToolsLibrary()->IsLoaded());
    EXPECT_EQ(helper.GetTools(), nullptr);
    EXPECT_TRUE(LogContains(L"GetKvToolsDLL"));
}

TEST_F(LoaderTest, MissingToolsLibraryLogsAndLeavesTheSlotEmpty)
{
    CKvSharedToolsHelper helper;
    EXPECT_FALSE(helper.LoadToolsLibrary(Wide(m_dir + "/nowhere/").c_str()));
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_TOOLS));
    EXPECT_TRUE(LogContains(L"nowhere/libKvTools.so"));
    // The empty folder means the install folder, which is empty here.
    EXPECT_FALSE(helper.LoadToolsLibrary(L""));
    EXPECT_TRUE(LogContains(L"empty-install/libKvTools.so"));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(LoaderTest, EmptyFolderMeansTheInstallFolder)
{
    // Without a trailing separator in the variable as well.
    std::string dir = kLibDir.substr(0, kLibDir.size() - 1);
    setenv("QUORVANE_INSTALL_DIR", dir.c_str(), 1);
    CKvSharedToolsHelper helper;
    EXPECT_TRUE(helper.LoadModule(KV_MODULE_PLAYER, L""));
    // A null folder is treated like an empty one.
    EXPECT_TRUE(helper.LoadModule(KV_MODULE_TOOLS, nullptr));
    helper.UnloadAll(false);
}

TEST_F(LoaderTest, StartupLibrariesLoadInOrderAndUnloadAllGivesThemBackInOrder)
{
    CKvSharedToolsHelper helper;
    const std::wstring dir = Wide(kLibDir);
    ASSERT_TRUE(helper.LoadStartupLibraries(dir.c_str()));
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_DISC, dir.c_str()));
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_PLAYER, dir.c_str()));
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_WMFACTORY, dir.c_str()));
    Lines loaded = Trace();
    std::vector<std::string> calls;
    // Cuts each line at the bracket, so "disc:Attach(9)" becomes "disc:Attach" and the varying
    // serials do not matter for the order.
    for (const std::string& line : loaded)
        calls.push_back(line.substr(0, line.find('(')));
    // The start-up order is image, reader, tools, which differs from the index order, where tools
    // is first. The disc library has an extra initialising call after Attach.
    EXPECT_EQ(calls, Lines({"image:Attach", "reader:Attach", "tools:Attach", "tools:GetKvToolsDLL",
                            "tools:AddClient", "disc:Attach", "disc:InitializeDiscDLL", "player:Attach",
                            "wmfactory:Attach"}));
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
        EXPECT_TRUE(helper.IsModuleLoaded(i)) << i;

    helper.UnloadAll(true);
    // Shutdown reaches the tools library first, yet that library is released last, after the
    // others are gone. The rest go in a fixed order, with each library's own release call before
    // its Detach.
    EXPECT_EQ(Trace(), Lines({"tools:Shutdown(7)", "disc:UninitializeDiscDLL()", "disc:Detach()",
                              "player:ReleaseKvPlayerDLL()", "player:Detach()", "wmfactory:Detach()",
                              "image:ReleaseKvImageDLL()", "image:Detach()", "reader:UninitializeReaderDLL()",
                              "reader:Detach()", "tools:RemoveClient(0,7)", "tools:Detach()"}));
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
        EXPECT_FALSE(helper.IsModuleLoaded(i)) << i;
    EXPECT_EQ(helper.GetModuleProc(KV_MODULE_READER, "CreateGenericReaderDLL"), nullptr);

    // Nothing left: a second call does nothing.
    helper.UnloadAll(true);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(LoaderTest, UnloadAllWithoutShutDownSkipsTheShutdown)
{
    CKvSharedToolsHelper helper;
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_TOOLS, Wide(kLibDir).c_str()));
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_READER, Wide(kLibDir).c_str()));
    // Drops the lines from loading, so the comparison below sees only the unloading.
    Trace();
    helper.UnloadAll(false);
    EXPECT_EQ(Trace(), Lines({"reader:UninitializeReaderDLL()", "reader:Detach()", "tools:RemoveClient(0,7)",
                              "tools:Detach()"}));
}

TEST_F(LoaderTest, StartupLibrariesStopAtTheFirstFailure)
{
    CKvSharedToolsHelper helper;
    // The folder exists but holds no libraries, so the first one, the image library, already
    // fails. The log checks show that the reader and tools libraries were not even tried.
    EXPECT_FALSE(helper.LoadStartupLibraries(Wide(m_dir + "/").c_str()));
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
        EXPECT_FALSE(helper.IsModuleLoaded(i));
    EXPECT_TRUE(LogContains(L"libKvImage.so"));
    EXPECT_FALSE(LogContains(L"libKvReader.so"));
    EXPECT_FALSE(LogContains(L"libKvTools.so"));
}

TEST_F(LoaderTest, PlatformStandInsLoadAndUnload)
{
    CKvSharedToolsHelper helper;
    const std::wstring dir = Wide(KV_PLATFORM_LIB_DIR);
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_DISC, dir.c_str()));
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_WMFACTORY, dir.c_str()));
    for (const char* name : {"Attach", "Detach", "InitializeDiscDLL", "UninitializeDiscDLL"})
        EXPECT_NE(helper.GetModuleProc(KV_MODULE_DISC, name), nullptr) << name;
    EXPECT_NE(helper.GetModuleProc(KV_MODULE_WMFACTORY, "Attach"), nullptr);
    EXPECT_NE(helper.GetModuleProc(KV_MODULE_WMFACTORY, "Detach"), nullptr);
    helper.UnloadAll(true);
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_DISC));
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_WMFACTORY));
}

// ---- forwarders ----

TEST_F(LoaderTest, ForwardersAnswerNothingWithoutTheToolLibrary)
{
    EXPECT_EQ(GetTools(false), nullptr);
    EXPECT_EQ(GetStringHelper(true), nullptr);
    EXPECT_EQ(GetGlobalLockManager(true), nullptr);
    EXPECT_EQ(GetTranslationHelper(true), nullptr);
    EXPECT_EQ(GetSkinning(true), nullptr);
    EXPECT_EQ(GetProductInfo(true), nullptr);
    EXPECT_EQ(GetLogManager(true), nullptr);
    EXPECT_EQ(GetMessageBoxHelper(true), nullptr);
    EXPECT_EQ(GetSmallIconHelper(true), nullptr);
    EXPECT_EQ(GetAudioInputPluginOwner(true), nullptr);
    EXPECT_EQ(GetFileTypeSettingsArray(true), nullptr);
    EXPECT_EQ(GetMainThreadMessageManager(true), nullptr);
    EXPECT_EQ(GetDateTimeHelper(true), nullptr);
    EXPECT_EQ(GetComObjectLoader(true), nullptr);
    EXPECT_EQ(GetFileSystemManager(true), nullptr);
    EXPECT_EQ(GetUI(true), nullptr);
    EXPECT_EQ(GetSystemPowerManager(true), nullptr);
    // The service forwarders never try to load the library.
    EXPECT_FALSE(LogContains(L"libKvTools.so"));

    // The factories try to load it (the install folder is empty) and give null.
    EXPECT_EQ(CreateZLib(), nullptr);
    EXPECT_TRUE(LogContains(L"empty-install/libKvTools.so"));
    EXPECT_EQ(CreateSpellChecker(), nullptr);
    EXPECT_EQ(CreateSettingsFileOptionsHelper(L"Key", false), nullptr);
    EXPECT_EQ(CreateOptionsHelperReserved(1, 2), nullptr);
    EXPECT_EQ(ToolsAlloc(16), nullptr);
    // Freeing null is accepted with no library loaded.
    ToolsFree(nullptr);
    EXPECT_EQ(GetTools(true), nullptr);

    EXPECT_EQ(CreateGenericReaderDLL(L"/tmp/file"), nullptr);
    EXPECT_EQ(CreateLocalReaderDLL(L"/tmp/file"), nullptr);
    EXPECT_EQ(CreateBufferedInternetReaderDLL(L"http://localhost/", 0), nullptr);
    EXPECT_EQ(CreateBufferedReaderDLL(nullptr), nullptr);
    EXPECT_FALSE(IsImageLibraryFile(L"/tmp/a.png"));
    // Loading attempts were made, but no test library was reached, so nothing was recorded.
    EXPECT_TRUE(Trace().empty());
}

TEST_F(LoaderTest, ForwardersReachTheLoadedToolLibrary)
{
    // Turns the empty install folder into the one with the test libraries, so loading on demand
    // now succeeds.
    setenv("QUORVANE_INSTALL_DIR", kLibDir.c_str(), 1);
    // A factory forwarder loads the library first.
    EXPECT_NE(CreateZLib(), nullptr);
    ASSERT_NE(GetTools(false), nullptr);
    Lines trace = Trace();
    // Three lines come from loading (Attach, the getter, AddClient); the fourth is the factory
    // call that caused it.
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[2], "tools:AddClient(0,7)");
    EXPECT_EQ(trace[3], "tools:CreateZLib()");

    // With false only an existing object is given, so the first answer is null. With true the
    // object is made, and later calls with either value give the same one.
    EXPECT_EQ(GetStringHelper(false), nullptr);
    EXPECT_NE(GetStringHelper(true), nullptr);
    CStringHelper* existing = GetStringHelper(false);
    EXPECT_EQ(existing, GetStringHelper(true));
    EXPECT_NE(GetSkinning(true), nullptr);
    EXPECT_NE(GetFileTypeSettingsArray(true), nullptr);
    EXPECT_NE(CreateSettingsFileOptionsHelper(L"Options\\Key", true), nullptr);
    EXPECT_EQ(CreateOptionsHelperReserved(3, 4), nullptr);
    void* block = ToolsAlloc(16);
    EXPECT_NE(block, nullptr);
    ToolsFree(block);
    ToolsFree(nullptr);
    // The flags are recorded as 0 or 1. ToolsFree was called twice but left a single Free line, so
    // null does not reach the library.
    EXPECT_EQ(Trace(), Lines({"tools:GetStringHelper(0)", "tools:GetStringHelper(1)", "tools:GetStringHelper(0)",
                              "tools:GetStringHelper(1)", "tools:GetSkinManager(1)",
                              "tools:GetFileTypeSettings(1)", "tools:CreateOptionsHelper(Options\\Key,1)",
                              "tools:CreateOptionsHelperReserved(3,4)", "tools:Alloc(16)", "tools:Free(1)"}));
}

TEST_F(LoaderTest, ReaderAndImageForwardersLoadTheirLibraries)
{
    setenv("QUORVANE_INSTALL_DIR", kLibDir.c_str(), 1);
    IKvReader* reader = CreateGenericReaderDLL(L"/music/a.flac");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetSize(), 1234);
    // The caller owns the reader. It has to be deleted while its library is loaded, since the
    // destructor runs there, as the "reader:delete()" line shows.
    delete reader;
    Lines trace = Trace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1], "reader:new(/music/a.flac)");
    EXPECT_EQ(trace[2], "reader:delete()");

    // The test reader library has no local or buffered factory.
    EXPECT_EQ(CreateLocalReaderDLL(L"/music/a.flac"), nullptr);
    // The library loads but lacks the export; the answer is null and the missing name is logged.
    EXPECT_TRUE(LogContains(L"CreateLocalReaderDLL"));
    EXPECT_EQ(CreateBufferedReaderDLL(nullptr), nullptr);

    EXPECT_TRUE(IsImageLibraryFile(L"/pictures/cover.png"));
    EXPECT_FALSE(IsImageLibraryFile(L"/pictures/cover.txt"));
    EXPECT_FALSE(IsImageLibraryFile(nullptr));
}

// ---- forwarders through the service seams ----

struct HookCalls
{
    // Counts calls of UpperCase, also those it refuses. AppendNumber does not count here.
    int translate = 0;
    // Shared by all three message box hooks, so tests set it back to 0 between kinds of box.
    int messageBox = 0;
    void* helper = nullptr;
    std::wstring text, caption, key;
    // Starts at -1 so that a passed 0 can be told from no call at all.
    int buttons = -1, flags = -1;
    // Set by the tests, not by the hooks: it decides what LoadDefinition answers.
    bool loadResult = true;
    std::wstring productId;
} g_calls;

// Upper-cases the text in place, so a translated text is easy to recognise. For L"untranslated" it
// answers false and leaves the text alone, which lets a test check that the caller keeps the
// original.
bool UpperCase(CTranslationHelper*, KvString& text)
{
    ++g_calls.translate;
    if (text.Compare(L"untranslated") == 0)
        return false;
    std::wstring upper(text.GetString());
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    text = upper.c_str();
    return true;
}

void AppendNumber(CTranslationHelper*, KvString& text, int value)
{
    text += std::to_wstring(value).c_str();
}

// Copies the strings, so the record stays valid after the call. Text, caption and key must not be
// null.
void RecordMessageBox(KvMessageBoxHelper* helper, const wchar_t* text, const wchar_t* caption, const wchar_t* key,
                      int buttons, int flags)
{
    ++g_calls.messageBox;
    g_calls.helper = helper;
    g_calls.text = text;
    g_calls.caption = caption;
    g_calls.key = key;
    g_calls.buttons = buttons;
    g_calls.flags = flags;
}

// Gives the second answer for type 4 and -1 for other types: type 4 with answers 6 and 7 returns
// 7.
int AnswerNo(KvMessageBoxHelper*, const wchar_t*, const wchar_t*, int type, int, int answer2, const wchar_t*, int,
             int, int, int)
{
    ++g_calls.messageBox;
    return type == 4 ? answer2 : -1;
}

// Answers a described box with its last answer, refusing without factory.
bool AnswerLast(KvMessageBoxHelper* helper, KvMessageBoxInfo* info, bool allowFactory)
{
    ++g_calls.messageBox;
    g_calls.helper = helper;
    g_calls.text = KvMessageBoxInfo::Text(info->text);
    // Returns before the result is written, but after the call is counted and the text recorded.
    if (!allowFactory)
        return false;
    // Needs at least one answer, or the index would be -1. With L"One" and L"Two" the index is 1
    // and the result L"Two".
    KvMessageBoxInfo::SetText(info->result, info->answers[info->GetAnswerCount() - 1]);
    return true;
}

bool LoadDefinition(CProductInfo*, const wchar_t* productId, KvString&, bool, int, int)
{
    g_calls.productId = productId;
    return g_calls.loadResult;
}

// Packs both arguments into the number: index 4 without section gives 40, index 5 with a section
// gives 51.
int ColourByIndex(CProductInfo*, int index, const wchar_t* section)
{
    return index * 10 + (section ? 1 : 0);
}

KvString German()
{
    return KvString(L"German");
}

class ServiceSeamTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        g_calls = HookCalls();
        // Members not set below stay null, so those services keep their default behaviour in these
        // tests.
        KvToolsServiceHooks hooks = {};
        hooks.translateText = UpperCase;
        hooks.translateTextEx = AppendNumber;
        hooks.showMessageBox = RecordMessageBox;
        hooks.showMessageBoxEx = AnswerNo;
        hooks.showMessageBoxInfo = AnswerLast;
        hooks.loadProductDefinition = LoadDefinition;
        hooks.getProductColor = ColourByIndex;
        KvSetToolsServiceHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks are process-wide; left in place they would also answer in tests that use only
        // the base fixture.
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        LoaderTest::TearDown();
    }
};

TEST_F(ServiceSeamTest, WithoutTheToolLibraryTextsStayAndNothingShows)
{
    EXPECT_STREQ(Translate(L"Cancel").GetString(), L"Cancel");
    EXPECT_STREQ(Translate(nullptr).GetString(), L"");
    KvString text(L"Open");
    TranslateInPlace(text);
    TranslateEx(text, 3);
    EXPECT_STREQ(text.GetString(), L"Open");
    ShowMessageBox(L"Text", L"Caption");
    // Gives 0, not the 7 that AnswerNo would return, because the hook is not asked without the
    // tools library.
    EXPECT_EQ(ShowMessageBoxEx(L"Sure?", L"Caption", 4, 6, 7, L"", -1, 0, 6, 0), 0);
    KvMessageBoxInfo info;
    info.AddAnswer(L"Go");
    EXPECT_FALSE(ShowMessageBox(&info, true));
    EXPECT_EQ(info.result, nullptr);
    EXPECT_EQ(GetSkinColor(4, nullptr), -1);
    EXPECT_EQ(g_calls.translate, 0);
    EXPECT_EQ(g_calls.messageBox, 0);
    EXPECT_FALSE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
    EXPECT_TRUE(g_calls.productId.empty());
}

TEST_F(ServiceSeamTest, WithTheToolLibraryTheServicesAnswer)
{
    setenv("QUORVANE_INSTALL_DIR", kLibDir.c_str(), 1);
    // The forwarders look at the shared instance, so the library has to be loaded there and not in
    // a local helper.
    ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));

    EXPECT_STREQ(Translate(L"Cancel").GetString(), L"CANCEL");
    EXPECT_STREQ(Translate(L"untranslated").GetString(), L"untranslated");
    KvString empty;
    TranslateInPlace(empty);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(g_calls.translate, 2); // the empty text never reaches the service
    KvString text(L"Item");
    TranslateEx(text, 5);
    EXPECT_STREQ(text.GetString(), L"Item5");

    ShowMessageBox(L"Done", L"Title", L"", 0, 0);
    EXPECT_EQ(g_calls.messageBox, 1);
    EXPECT_EQ(g_calls.helper, static_cast<void*>(GetMessageBoxHelper(false)));
    EXPECT_EQ(g_calls.text, L"Done");
    EXPECT_EQ(g_calls.caption, L"Title");
    EXPECT_EQ(g_calls.key, L"");
    EXPECT_EQ(ShowMessageBoxEx(L"Sure?", L"Title", 4, 6, 7, L"", -1, 0, 6, 0), 7);

    // A described box goes to the service with the record.
    KvMessageBoxInfo info;
    KvMessageBoxInfo::SetText(info.text, L"Which?");
    info.AddAnswer(L"One");
    info.AddAnswer(L"Two");
    g_calls.messageBox = 0;
    EXPECT_TRUE(ShowMessageBox(&info, true));
    EXPECT_STREQ(KvMessageBoxInfo::Text(info.result), L"Two");
    EXPECT_EQ(g_calls.text, L"Which?");
    EXPECT_EQ(g_calls.helper, static_cast<void*>(GetMessageBoxHelper(false)));
    EXPECT_FALSE(ShowMessageBox(&info, false));
    EXPECT_FALSE(ShowMessageBox(nullptr, true));
    // Counted from the reset above: one call with the factory allowed and one without.
    EXPECT_EQ(g_calls.messageBox, 2); // a null record never reaches the service

    // No product definition yet.
    EXPECT_EQ(GetSkinColor(4, nullptr), -1);
    Trace();
    EXPECT_TRUE(LoadProductInfo(L"Product", 1, false, false, 0, 0, 6));
    EXPECT_EQ(g_calls.productId, L"Product");
    // First asks for an existing object, then has one made, and initialises it with the last
    // argument once the definition is loaded.
    EXPECT_EQ(Trace(), Lines({"tools:GetProductInfo(0)", "tools:GetProductInfo(1)", "tools:Initialize(6)"}));
    EXPECT_EQ(GetSkinColor(4, nullptr), 40);
    EXPECT_EQ(GetSkinColor(5, L"List"), 51);

    // The definition exists: nothing more happens unless forced.
    g_calls.productId.clear();
    EXPECT_TRUE(LoadProductInfo(L"Other", 1, false, false, 0, 0, 0));
    EXPECT_TRUE(g_calls.productId.empty());
    g_calls.loadResult = false;
    EXPECT_FALSE(LoadProductInfo(L"Forced", 1, false, true, 0, 0, 0));
    EXPECT_EQ(g_calls.productId, L"Forced");
    Lines trace = Trace();
    // Neither the call that found a definition nor the forced one that failed went on to
    // Initialize.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("tools:Initialize(0)")), 0);
}

// The definition object of the fake library holds no definition.
bool NothingLoaded(CProductInfo*)
{
    return false;
}

TEST_F(ServiceSeamTest, AFailedLoadIsNoDefinitionForTheNextCall)
{
    setenv("QUORVANE_INSTALL_DIR", kLibDir.c_str(), 1);
    ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
    // Starts from the hooks in place and changes one, so the fixture's other hooks keep working.
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.isProductDefinitionLoaded = NothingLoaded;
    KvSetToolsServiceHooks(hooks);
    g_calls.loadResult = false;
    EXPECT_FALSE(LoadProductInfo(L"First", 1, false, false, 0, 0, 0));
    EXPECT_EQ(g_calls.productId, L"First");
    // The object the failed load made is there, but holds nothing: the next
    // call loads again and fails again, instead of answering true at once.
    g_calls.productId.clear();
    EXPECT_FALSE(LoadProductInfo(L"Second", 1, false, false, 0, 0, 0));
    EXPECT_EQ(g_calls.productId, L"Second");
    g_calls.loadResult = true;
    EXPECT_TRUE(LoadProductInfo(L"Third", 1, false, false, 0, 0, 0));
    EXPECT_EQ(g_calls.productId, L"Third");
}

bool LoadDefinitionFails(CProductInfo*, const wchar_t*, KvString& scratch, bool, int, int)
{
    // The text goes out through the scratch argument with \r\n line ends; the exit test expects it
    // with plain \n.
    scratch = L"A component failed to load the product info file:\r\n\r\n/x/Options.xml\r\n\r\n";
    return false;
}

TEST_F(ServiceSeamTest, FailedProductLoadEndsTheProcessWithAReasonWhenAsked)
{
    // A fresh child process each: nothing of the earlier tests is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Never exit code 0, and the reason on stderr.
    EXPECT_EXIT(LoadProductInfo(L"", 1, true, false, 0, 0, 0), ::testing::ExitedWithCode(1),
                "libKvTools.so could not be loaded");
    setenv("QUORVANE_INSTALL_DIR", kLibDir.c_str(), 1);
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.loadProductDefinition = LoadDefinitionFails;
    KvSetToolsServiceHooks(hooks);
    EXPECT_EXIT(LoadProductInfo(L"", 1, true, false, 0, 0, 0), ::testing::ExitedWithCode(1),
                "failed to load the product info file:\n\n/x/Options.xml");
}

TEST_F(LoaderTest, ResourceFilesAreFoundInFolderOrder)
{
    const std::string base = m_dir + "/install/";
    setenv("QUORVANE_INSTALL_DIR", base.c_str(), 1);
    auto make = [&](const std::string& relative) {
        const std::string path = base + relative;
        // The folder names contain spaces, hence the quotes around the path. Parent folders are
        // made as needed.
        const std::string command = "mkdir -p \"$(dirname '" + path + "')\" && touch '" + path + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    };
    make("Custom Resources/English/both.txt");
    make("Default Resources/English/both.txt");
    make("Default Resources/English/default.txt");
    make("Default Resources/German/default.txt");
    make("Default Art/English/Logo.png");
    make("Custom Art/English/Sub/Icon.jpg");
    make("secret.txt");
    // A folder with a file's name in the place searched first; it must not count as a match.
    ASSERT_EQ(mkdir((base + "Custom Resources/English/folder.txt").c_str(), 0700), 0);

    // Kind 0 looks in the custom folder and then the default one, 1 only in the default, 2 only in
    // the custom, and 3 finds art by an "image:" name in any case, adding the extension.
    // L"../../secret.txt" would lead from a language folder to a file that exists, so its empty
    // result means that the path is refused.
    const struct
    {
        const wchar_t* name;
        int kind;
        std::string found; // relative to base, empty: not found
    } cases[] = {
        {L"both.txt", 0, "Custom Resources/English/both.txt"},
        {L"both.txt", 1, "Default Resources/English/both.txt"},
        {L"both.txt", 2, "Custom Resources/English/both.txt"},
        {L"default.txt", 0, "Default Resources/English/default.txt"},
        {L"default.txt", 2, ""},
        {L"image:Logo", 3, "Default Art/English/Logo.png"},
        {L"IMAGE:Sub/Icon", 3, "Custom Art/English/Sub/Icon.jpg"},
        {L"image:Logo", 0, ""},
        {L"folder.txt", 0, ""},
        {L"missing.txt", 0, ""},
        {L"../../secret.txt", 0, ""},
        {L"English/../../../secret.txt", 1, ""},
        {L"/etc/passwd", 0, ""},
        {L"", 0, ""},
        {L"both.txt", 4, ""},
    };
    for (const auto& c : cases)
    {
        // An empty expectation has to stay empty; adding the base folder would turn "not found"
        // into a path.
        const std::wstring expected = c.found.empty() ? L"" : Wide(base + c.found);
        EXPECT_EQ(std::wstring(GetResourceFilename(c.name, c.kind).GetString()), expected)
            << std::string(c.name, c.name + wcslen(c.name)) << " kind " << c.kind;
    }
    EXPECT_STREQ(GetResourceFilename(nullptr, 0).GetString(), L"");

    // The user's language folder comes before English.
    KvToolsServiceHooks hooks = {};
    hooks.getResourceLanguage = German;
    KvSetToolsServiceHooks(hooks);
    EXPECT_EQ(std::wstring(GetResourceFilename(L"default.txt", 1).GetString()),
              Wide(base + "Default Resources/German/default.txt"));
    // There is no German both.txt, so the search falls back to the English folder.
    EXPECT_EQ(std::wstring(GetResourceFilename(L"both.txt", 1).GetString()),
              Wide(base + "Default Resources/English/both.txt"));
    // The base fixture does not reset hooks, so this test has to do it itself.
    KvSetToolsServiceHooks(KvToolsServiceHooks());
}

TEST_F(LoaderTest, SystemColors)
{
    // Only 13 and 14 have a colour of their own. Their neighbours 12 and 15, index 0 and a
    // negative index give 0.
    const struct
    {
        int index;
        int colour;
    } cases[] = {{13, 0xFF0000}, {14, 0xFFFFFF}, {0, 0}, {12, 0}, {15, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSystemColor(c.index), c.colour) << c.index;
}

} // namespace
