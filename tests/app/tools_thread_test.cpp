// Concurrency: services made once under concurrent first requests, attaches
// serialised, and translation while the language changes.
#include "app_test_env.h"

#include "app/CTranslationHelper.h"
#include "app/KvApp.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvTools.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// Also the number of arrivals that opens a StartGate. A test that starts fewer threads on a gate
// would sit out the full five seconds.
const int kThreads = 8;

// Starts the threads' bodies together; the wait is bounded.
class StartGate
{
public:
    // Counts the caller in, then yields until all kThreads have arrived or five seconds are over.
    // The count never goes down, so a gate serves for one start only.
    void Arrive()
    {
        m_waiting.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_waiting.load() < kThreads && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_waiting{0};
};

TEST(ToolsThreads, ConcurrentFirstRequestsGetTheSameServices)
{
    AppTestEnv env;
    int flags = RTLD_LAZY | RTLD_LOCAL;
#ifndef KV_NO_DEEPBIND
    flags |= RTLD_DEEPBIND;
#endif
    void* handle = dlopen(env.ToolsPath().c_str(), flags);
    ASSERT_NE(nullptr, handle) << dlerror();
    auto getTools = reinterpret_cast<KvGetKvToolsDLLProc>(dlsym(handle, "GetKvToolsDLL"));
    auto attach = reinterpret_cast<KvAttachProc>(dlsym(handle, "Attach"));
    auto detach = reinterpret_cast<KvDetachProc>(dlsym(handle, "Detach"));
    ASSERT_TRUE(getTools && attach && detach);
    // The library is attached and a client added before the threads start, so they compete only
    // for the making of the services.
    ASSERT_EQ(1, attach(5));
    IKvTools* tools = getTools(KV_TOOLS_INTERFACE_VERSION);
    tools->AddClient(false, 1);

    struct Seen
    {
        void* strings = nullptr;
        void* translation = nullptr;
        void* dates = nullptr;
        void* product = nullptr;
        void* owner = nullptr;
    };
    // Sized before the threads start. Each thread writes only its own element and the vector never
    // grows meanwhile, so no lock is needed.
    std::vector<Seen> seen(kThreads);
    StartGate gate;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop changes it while the threads run.
        // Everything else is shared by reference and outlives the joins.
        threads.emplace_back([&, i] {
            gate.Arrive();
            seen[i].translation = tools->GetTranslationHelper(true);
            seen[i].strings = tools->GetStringHelper(true);
            seen[i].product = tools->GetProductInfo(true);
            seen[i].dates = tools->GetDateTimeHelper(true);
            seen[i].owner = tools->GetAudioInputPluginOwner(true);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins, which make the threads' writes visible here.
    for (const Seen& s : seen)
    {
        EXPECT_NE(nullptr, s.translation);
        EXPECT_EQ(seen[0].translation, s.translation);
        EXPECT_EQ(seen[0].strings, s.strings);
        EXPECT_EQ(seen[0].product, s.product);
        EXPECT_EQ(seen[0].dates, s.dates);
        EXPECT_EQ(seen[0].owner, s.owner);
    }
    EXPECT_EQ(seen[0].dates, static_cast<void*>(tools->GetDateTimeHelper(false)));

    EXPECT_EQ(1, tools->Shutdown(1));
    tools->RemoveClient(false, 1);
    EXPECT_EQ(1, detach());
    // Left open: see the plug-in host tests.
}

// Its start-up takes a while; every attach must return after it is done.
class CSlowStartApp : public KvApp
{
public:
    std::atomic<int> inits{0};
    std::atomic<int> exits{0};
    std::atomic<bool> started{false};

    // The sleep widens the time in which a second attach could slip through, and started is set
    // only after it. A caller that returns during the sleep therefore sees false.
    bool InitInstance() override
    {
        inits.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started.store(true);
        return true;
    }
    bool ExitInstance() override
    {
        exits.fetch_add(1);
        started.store(false);
        return true;
    }
};

// Eight threads attach at once. One of them runs InitInstance and the other seven must be held
// inside AttachCount until it is done, so each finds started set when it returns.
TEST(ToolsThreads, ConcurrentAttachesWaitForTheFirstOnesStart)
{
    CSlowStartApp app;
    std::atomic<int> returnedEarly{0};
    StartGate gate;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&, i] {
            gate.Arrive();
            EXPECT_EQ(1, app.AttachCount(10 + i, KvApp::AttachModeAttach));
            if (!app.started.load())
                returnedEarly.fetch_add(1);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, returnedEarly.load());
    EXPECT_EQ(1, app.inits.load());
    EXPECT_EQ(kThreads, app.GetAttachCount());

    // Drops the joined thread objects so that the vector can be used again.
    threads.clear();
    // Ten detaches meet eight attaches. The two extra ones must neither take the count below zero
    // nor run ExitInstance a second time.
    for (int i = 0; i < kThreads + 2; ++i)
        threads.emplace_back([&] { app.AttachCount(0, KvApp::AttachModeDetach); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, app.exits.load());
    EXPECT_EQ(0, app.GetAttachCount());
}

TEST(ToolsThreads, WorkersTranslateWhileTheLanguageChanges)
{
    AppTestEnv env;
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    KvResetDirectOptionsHelpers();
    {
        // The helper lives in an inner block so that it is destroyed before the options helpers it
        // may use are reset.
        CTranslationHelper helper;
        const std::string languages = AppTestEnv::Utf8(helper.GetLanguagesFolderPath());
        AppTestEnv::WriteFile(languages + "Spanish/Language.txt", "Complete\r\nCompleto\r\nNext\r\nSiguiente\r\n");
        AppTestEnv::WriteFile(languages + "French/Language.txt", "Complete\r\nTermin\xC3\xA9\r\nNext\r\nSuivant\r\n");
        // Loaded before the workers start. Otherwise their first texts would stay English, which
        // is neither accepted result, and be counted as wrong.
        helper.SetLanguage(L"Spanish", false, true);

        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i)
        {
            workers.emplace_back([&] {
                while (!stop.load())
                {
                    // A fresh string each round, because TranslateText changes it in place through
                    // the adapter. Its two phrases are looked up in one call, so a table swapped
                    // halfway would show as a mix such as "Completo - Suivant".
                    KvString text(L"Complete - Next");
                    KvDllString adapter(text);
                    helper.TranslateText(adapter);
                    // A language change is seen whole or not at all.
                    if (text != L"Completo - Siguiente" && text != L"Termin\u00e9 - Suivant")
                        wrong.fetch_add(1);
                }
            });
        }
        // Starts with French because Spanish is already loaded, so each of the 40 passes is a real
        // change.
        for (int i = 0; i < 40; ++i)
        {
            helper.SetLanguage(i % 2 ? L"Spanish" : L"French", false, true);
            helper.GetGeneration();
        }
        // Must come before the joins, since the workers loop until they see it.
        stop.store(true);
        for (std::thread& t : workers)
            t.join();
        EXPECT_EQ(0, wrong.load());
    }
    KvResetDirectOptionsHelpers();
    KvSetOptionsHelperFactory(nullptr);
}

} // namespace
