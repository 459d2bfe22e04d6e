// The real libKvTools.so, opened with dlopen as a client opens it. Each
// scenario runs in its own child process so it meets a fresh library.
#include "app_test_env.h"

#include "app/KvApp.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "system/IKvTools.h"
#include "system/KvSharedMemory.h"
#include "system/KvSharedTools.h"
#include "web/CZLib.h"

#include <dlfcn.h>

namespace
{

// The handle is never closed here, so the library stays loaded until the child process ends. The
// three entry points are null until Open has looked them up, and Tools must not be called before
// that.
struct ToolsLibrary
{
    void* handle = nullptr;
    KvGetKvToolsDLLProc getTools = nullptr;
    KvAttachProc attach = nullptr;
    KvDetachProc detach = nullptr;

    bool Open(const std::string& path)
    {
        int flags = RTLD_LAZY | RTLD_LOCAL;
#ifndef KV_NO_DEEPBIND
        // RTLD_LOCAL keeps the library's symbols from the rest of the process; RTLD_DEEPBIND makes
        // the library look up its own symbols before the program's, which matters because this
        // program contains the same application code.
        flags |= RTLD_DEEPBIND;
#endif
        handle = dlopen(path.c_str(), flags);
        if (!handle)
            return false;
        getTools = reinterpret_cast<KvGetKvToolsDLLProc>(dlsym(handle, "GetKvToolsDLL"));
        attach = reinterpret_cast<KvAttachProc>(dlsym(handle, "Attach"));
        detach = reinterpret_cast<KvDetachProc>(dlsym(handle, "Detach"));
        return getTools && attach && detach;
    }
    IKvTools* Tools()
    {
        return getTools(KV_TOOLS_INTERFACE_VERSION);
    }
};

class ToolsLibraryTest : public ::testing::Test
{
protected:
    AppTestEnv m_env;
};

TEST_F(ToolsLibraryTest, ExportsOnlyTheThreeEntryPointsAndRefusesOtherVersions)
{
    {
        // Only the child opens the library, so its static state ends with the child and the next
        // scenario starts afresh. The checks run there; the parent only compares the result of
        // RunInChild with 0.
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            // One below the accepted 190079, so a caller built for the version just before is
            // refused; -190079 below shows that the sign counts as well.
            KV_CHILD_CHECK(lib.getTools(190078) == nullptr);
            KV_CHILD_CHECK(lib.getTools(0) == nullptr);
            KV_CHILD_CHECK(lib.getTools(-190079) == nullptr);
            IKvTools* tools = lib.Tools();
            KV_CHILD_CHECK(tools != nullptr);
            // No attach has happened in this scenario: the interface is handed out before it, and
            // as the same object on both requests.
            KV_CHILD_CHECK(tools == lib.Tools());
            KV_CHILD_CHECK(tools->GetVersion() == 190079);
            // Hidden visibility: nothing of the compiled-in code is reachable.
            KV_CHILD_CHECK(dlsym(lib.handle, "_ZN6KvApp13GetCurrentAppEv") == nullptr);
            // dlsym wants the mangled name, so both strings must follow the declarations; after a
            // change of name or parameters an old string would give null whatever the visibility.
            KV_CHILD_CHECK(dlsym(lib.handle, "_ZN11CKvToolsApp11GetInstanceEv") == nullptr);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, ItsApplicationObjectDoesNotClashWithTheCallersCopy)
{
    {
        auto scenario = [&] {
            // This program carries the same application code; the library must
            // keep to its own.
            KV_CHILD_CHECK(KvApp::GetCurrentApp() == nullptr);
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            KV_CHILD_CHECK(KvApp::GetCurrentApp() == nullptr);
            // The 5 given to attach must stay within the library's own copy of the code; the
            // program's copy still answers 0.
            KV_CHILD_CHECK(KvGetCurrentHostId() == 0);
            KV_CHILD_CHECK(reinterpret_cast<void*>(lib.Tools()) != reinterpret_cast<void*>(KvApp::GetCurrentApp()));
            KV_CHILD_CHECK(lib.detach() == 1);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, FirstCountedClientIsTheHostWhoseShutdownActs)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            KV_CHILD_CHECK(tools->AddClient(true, 3) == 1); // uncounted: not the first host
            // The first argument false makes the client counted, so 9, not 3, becomes the first
            // host even though 3 was added earlier.
            KV_CHILD_CHECK(tools->AddClient(false, 9) == 1);
            KV_CHILD_CHECK(tools->AddClient(false, 11) == 1);
            CStringHelper* strings = tools->GetStringHelper(true);
            KV_CHILD_CHECK(strings != nullptr);
            // An uncounted client, a later counted one and a number never added. Shutdown answers
            // 1 to all three while the services stay, so its result does not tell whether it
            // acted.
            for (int host : {3, 11, 12})
            {
                KV_CHILD_CHECK(tools->Shutdown(host) == 1);
                KV_CHILD_CHECK(tools->GetStringHelper(false) == strings);
            }
            // The first host stays fixed after it removed itself.
            KV_CHILD_CHECK(tools->RemoveClient(false, 9) == 1);
            // Client 11 is still counted at this point, so it neither inherits the role of first
            // host nor keeps 9 from ending the services.
            KV_CHILD_CHECK(tools->Shutdown(9) == 1);
            KV_CHILD_CHECK(tools->GetStringHelper(false) == nullptr);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, ServicesAreMadeOnceAndAnswerNullAfterShutdownExceptTheSurvivors)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            tools->AddClient(false, 1);
            // With false a getter only reports what exists; the object is made by the first call
            // with true.
            KV_CHILD_CHECK(tools->GetDateTimeHelper(false) == nullptr);
            CDateTimeHelper* dates = tools->GetDateTimeHelper(true);
            KV_CHILD_CHECK(dates != nullptr);
            KV_CHILD_CHECK(tools->GetDateTimeHelper(false) == dates);
            KV_CHILD_CHECK(tools->GetDateTimeHelper(true) == dates);
            GlobalLockManager* locks = tools->GetGlobalLockManager(true);
            KV_CHILD_CHECK(locks != nullptr);
            KV_CHILD_CHECK(tools->GetTranslationHelper(true) != nullptr);
            KV_CHILD_CHECK(tools->GetAudioInputPluginOwner(true) != nullptr);

            // Host 0 is not held to the first-host rule: client 1 was the first counted one, yet
            // this call releases the services.
            KV_CHILD_CHECK(tools->Shutdown(0) == 1);
            // Nothing released is handed out again, not even on request.
            KV_CHILD_CHECK(tools->GetDateTimeHelper(false) == nullptr);
            KV_CHILD_CHECK(tools->GetDateTimeHelper(true) == nullptr);
            KV_CHILD_CHECK(tools->GetTranslationHelper(true) == nullptr);
            KV_CHILD_CHECK(tools->CreateOptionsHelper(L"Properties", false) == nullptr);
            KV_CHILD_CHECK(tools->GetGlobalLockManager(false) == locks);
            KV_CHILD_CHECK(tools->Shutdown(0) == 1);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, InitializeActsOnceAndHonoursItsFlags)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            // The flags switch services off: 6 is 4 + 2, and the two services missing after it are
            // the two that Initialize(0) makes in the second scenario.
            tools->Initialize(6);
            KV_CHILD_CHECK(tools->GetLogManager(false) != nullptr);
            KV_CHILD_CHECK(tools->GetStringHelper(false) != nullptr);
            KV_CHILD_CHECK(tools->GetMainThreadMessageManager(false) == nullptr);
            KV_CHILD_CHECK(tools->GetSystemPowerManager(false) == nullptr);
            // With 0 this call would make both services if it acted, so the nulls after it show
            // that only the first Initialize counts.
            tools->Initialize(0);
            KV_CHILD_CHECK(tools->GetMainThreadMessageManager(false) == nullptr);
            KV_CHILD_CHECK(tools->GetSystemPowerManager(false) == nullptr);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            tools->Initialize(0);
            KV_CHILD_CHECK(tools->GetMainThreadMessageManager(false) != nullptr);
            KV_CHILD_CHECK(tools->GetSystemPowerManager(false) != nullptr);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, ProductDefinitionTakesASelfReferenceUntilTheLastClientGoes)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            tools->AddClient(false, 1);
            // In references: attach makes one, the product definition adds a second, detach leaves
            // one, and removing client 1 takes the last.
            KV_CHILD_CHECK(tools->GetProductInfo(true) != nullptr);
            // The log manager serves as the probe: the same pointer means the services are still
            // held, null means they were released.
            CLogManager* log = tools->GetLogManager(true);
            KV_CHILD_CHECK(log != nullptr);
            // Our detach alone does not end the library: it holds itself.
            KV_CHILD_CHECK(lib.detach() == 1);
            KV_CHILD_CHECK(tools->GetLogManager(false) == log);
            // The last client's removal drops the self-reference, whose detach
            // ends the library's run and releases the services.
            KV_CHILD_CHECK(tools->RemoveClient(false, 1) == 1);
            KV_CHILD_CHECK(tools->GetLogManager(false) == nullptr);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, UnmatchedDetachesNeitherUnderflowNorRepeatTheExit)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            IKvTools* tools = lib.Tools();
            KV_CHILD_CHECK(lib.attach(5) == 1);
            KV_CHILD_CHECK(tools->GetStringHelper(true) != nullptr);
            KV_CHILD_CHECK(lib.detach() == 1); // the last one: the library's run ends
            KV_CHILD_CHECK(tools->GetStringHelper(true) == nullptr);
            // The count must stop at zero. Were these two to take it to -2, attach(6) would reach
            // only -1 and not count as a first attach, and the string helper would stay null.
            KV_CHILD_CHECK(lib.detach() == 1);
            KV_CHILD_CHECK(lib.detach() == 1);
            // The next attach is a first attach again and starts a new run.
            KV_CHILD_CHECK(lib.attach(6) == 1);
            KV_CHILD_CHECK(tools->GetStringHelper(true) != nullptr);
            // A client removed twice does not hide the next one's count.
            tools->AddClient(false, 1);
            tools->RemoveClient(false, 1);
            tools->RemoveClient(false, 1);
            // If the second removal had taken the count to -1, this client would bring it back to
            // 0, the library would not hold itself, and the detach below would release the string
            // helper.
            tools->AddClient(false, 2);
            KV_CHILD_CHECK(tools->GetProductInfo(true) != nullptr);
            KV_CHILD_CHECK(lib.detach() == 1);
            KV_CHILD_CHECK(tools->GetStringHelper(false) != nullptr); // still held by itself
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

TEST_F(ToolsLibraryTest, FactoriesHandOutCallerOwnedObjects)
{
    {
        auto scenario = [&] {
            ToolsLibrary lib;
            KV_CHILD_CHECK(lib.Open(m_env.ToolsPath()));
            KV_CHILD_CHECK(lib.attach(5) == 1);
            IKvTools* tools = lib.Tools();
            tools->AddClient(false, 1);

            CZLib* zlib = tools->CreateZLib();
            KV_CHILD_CHECK(zlib != nullptr);
            delete static_cast<IZLib*>(zlib);

            KV_CHILD_CHECK(tools->CreateOptionsHelperReserved(1, 2) == nullptr);
            KV_CHILD_CHECK(tools->CreateReserved24() == nullptr);
            KV_CHILD_CHECK(tools->CreateReserved25() == nullptr);
            KV_CHILD_CHECK(tools->CreateReserved27(tools) == nullptr);
            KV_CHILD_CHECK(tools->EnsureComponentsInstalled(0));

            void* block = tools->Alloc(64);
            KV_CHILD_CHECK(block != nullptr);
            // Fills the whole block, so one shorter than requested can show up as heap damage. The
            // block goes back through the library's Free, not free() here, as the two must match.
            memset(block, 0xAB, 64);
            tools->Free(block);
            tools->Free(nullptr);

            const std::string name = "kvapp-test-" + std::to_string(getpid());
            CSharedMemoryFile* shared = tools->CreateSharedMemoryFile(AppTestEnv::Wide(name), true, 4096, 1);
            KV_CHILD_CHECK(shared != nullptr);
            KV_CHILD_CHECK(shared->IsOpen());
            KV_CHILD_CHECK(shared->GetSize() >= 4096);
            delete shared;

            // Options go to the user settings file under HOME.
            CSettingsFileOptionsHelper* made = tools->CreateOptionsHelper(L"Check\\Key", false);
            KV_CHILD_CHECK(made != nullptr);
            IOptionsHelper* helper = made;
            KV_CHILD_CHECK(helper->WriteString(L"Greeting", L"hello", 0, nullptr, 0));
            // Deleted before the file is read, while the library is still running, so the value
            // must be on disk without a Shutdown.
            delete helper;
            const std::string file = AppTestEnv::ReadFile(m_env.Home() + "/.tavrin/Generic/Settings/User Settings.ini");
            // The key passed in has one backslash, Check\Key; the raw string here holds two, so
            // the file must store it doubled.
            KV_CHILD_CHECK(file.find(R"([Check\\Key])") != std::string::npos);
            KV_CHILD_CHECK(file.find(R"(Greeting="hello")") != std::string::npos);

            // Importing from a folder without the settings files changes nothing.
            KV_CHILD_CHECK(tools->CopySettingsFiles(false, AppTestEnv::Wide(m_env.Home() + "/empty/")) == 0);
            KV_CHILD_CHECK(AppTestEnv::ReadFile(m_env.Home() + "/.tavrin/Generic/Settings/User Settings.ini") == file);
            return 0;
        };
        EXPECT_EQ(0, RunInChild(scenario));
    }
}

} // namespace
