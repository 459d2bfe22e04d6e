/*
 * Holds the module's current application object and runs its life cycle. A program goes through
 * Run and RunSequence; a library goes through AttachCount, which calls InitInstance for the first
 * attach and ExitInstance for the last detach. The executable and library bases override that pair
 * to prepare locale, random seed and product definition. KvGraphicalApp reaches the display only
 * through the installed KvGraphicsHooks, so these must be set before InitInstance runs.
 */
#include "app/KvApp.h"

#include "core/KvStringGlobals.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <sys/time.h>

namespace {

std::atomic<KvApp*> g_currentApp{nullptr};
std::atomic<KvGraphicalApp*> g_graphicalApp{nullptr};

// Guards the hook table only while it is copied in or out. Callers invoke the hooks from their own
// copy, so the lock is not held while a hook runs.
std::mutex g_graphicsHooksLock;
KvGraphicsHooks g_graphicsHooks = {};

// Registered by the KvApp constructor as the source of the host id; gives 0 while no application
// object exists.
int CurrentHostId()
{
    KvApp* app = g_currentApp.load(std::memory_order_acquire);
    return app ? app->GetHostId() : 0;
}

// A program sets its locale from the environment while it is still alone;
// a library loaded later reads the environment's locale for its table only.
void PrepareProcessState(bool isProgram)
{
    if (isProgram)
        KvStringGlobals::GetInstance()->BuildCharacterTable(true);
    else
        KvStringGlobals::GetInstance()->BuildCharacterTableFromEnvironment();
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Mixing in the microseconds gives two processes started within the same second different
    // seeds.
    const long seed = long(now.tv_sec) ^ long(now.tv_usec);
    srand(unsigned(seed));
    srand48(seed);
}

} // namespace

KvApp::KvApp()
    : m_hostId(0), m_show(0), m_exitCode(0), m_uniqueList(), m_attachCount(0), m_attachBusy(false),
      m_attachOwner()
{
    // Stored before the host id callback is registered, so the callback finds this object from its
    // first call.
    g_currentApp.store(this, std::memory_order_release);
    KvSetCurrentHostIdProc(&CurrentHostId);
    KvInstallToolsServiceHooks();
}

KvApp::~KvApp()
{
    // Nothing clears the current application: code that runs at exit may
    // still ask for it, and each deliverable has exactly one.
}

KvApp* KvApp::GetCurrentApp()
{
    return g_currentApp.load(std::memory_order_acquire);
}

int KvApp::AttachCount(int host, int mode, int /*reserved*/)
{
    // An unknown mode reports success and leaves the count alone.
    if (mode != AttachModeAttach && mode != AttachModeDetach)
        return 1;
    const KvThreadId self = GetCurrentThreadId();
    std::unique_lock<std::mutex> guard(m_attachMutex);
    // The owner is meaningful only while m_attachBusy is set. Without this test, a start-up that
    // attaches its own library would wait for itself forever.
    const bool nested = m_attachBusy && pthread_equal(m_attachOwner, self);
    if (!nested)
        m_attachDone.wait(guard, [this] { return !m_attachBusy; });

    if (mode == AttachModeAttach)
    {
        if (nested || m_attachCount.load() > 0)
        {
            m_attachCount.fetch_add(1);
            return 1;
        }
        // The first attach counts only once its start-up succeeded, so a
        // failure leaves nothing to undo and the next attach tries again.
        m_attachCount.store(1);
        // Set before InitInstance so that start-up code can read GetHostId. Later attaches only
        // count and leave the first host's id in place.
        m_hostId.store(host);
        m_attachBusy = true;
        m_attachOwner = self;
        guard.unlock();
        const bool started = InitInstance();
        // Start-up may have failed halfway, so ExitInstance must cope with steps that never ran.
        if (!started)
            ExitInstance();
        guard.lock();
        if (!started)
            m_attachCount.fetch_sub(1);
        m_attachBusy = false;
        // Several threads may be waiting; each checks the flag again under the lock before it goes
        // on.
        m_attachDone.notify_all();
        return started ? 1 : 0;
    }

    // An unmatched detach must not take the count below zero.
    if (m_attachCount.load() <= 0)
        return 1;
    // fetch_sub returns the old value, so 1 marks the last detach: going from 2 to 1 returns here,
    // going from 1 to 0 continues. The decrement comes first in the condition, so a nested detach
    // is counted too.
    if (m_attachCount.fetch_sub(1) != 1 || nested)
        return 1;
    m_attachBusy = true;
    m_attachOwner = self;
    guard.unlock();
    ExitInstance();
    guard.lock();
    m_attachBusy = false;
    m_attachDone.notify_all();
    return 1;
}

int KvApp::Run(int host, int /*reserved*/, int show)
{
    m_hostId.store(host);
    m_show = show;
    return RunSequence();
}

int KvApp::RunAgain()
{
    return RunSequence();
}

int KvApp::RunSequence()
{
    if (InitInstance())
        RunMain();
    ExitInstance();
    return m_exitCode;
}

bool KvApp::InitInstance()
{
    return true;
}

bool KvApp::ExitInstance()
{
    return true;
}

void KvApp::RunMain() {}

bool KvApp::CanClose()
{
    return true;
}

bool KvApp::Reserved9()
{
    return true;
}

// ---- executables ----

void KvSetGraphicsHooks(const KvGraphicsHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_graphicsHooksLock);
    g_graphicsHooks = hooks;
}

KvGraphicsHooks KvGetGraphicsHooks()
{
    std::lock_guard<std::mutex> guard(g_graphicsHooksLock);
    return g_graphicsHooks;
}

KvExecutableApp::KvExecutableApp() {}

KvExecutableApp::~KvExecutableApp() {}

bool KvExecutableApp::InitInstance()
{
    if (!KvApp::InitInstance())
        return false;
    PrepareProcessState(true);
    SetCurrentApp();
    if (!InitGraphics())
        return false;
    return LoadProductDefinition();
}

bool KvExecutableApp::ExitInstance()
{
    CKvSharedToolsHelper::GetInstance().UnloadAll(true);
    ShutdownGraphics();
    return KvApp::ExitInstance();
}

bool KvExecutableApp::LoadProductDefinition()
{
    return LoadProductInfo(L"", 1, false, false, 0, 0, 0);
}

bool KvExecutableApp::InitGraphics()
{
    // The setting applies to the whole process. It discards a SIGABRT sent by another process, but
    // abort() still ends the program.
    signal(SIGABRT, SIG_IGN);
    return true;
}

void KvExecutableApp::ShutdownGraphics() {}

void KvExecutableApp::SetCurrentApp() {}

KvGraphicalApp::KvGraphicalApp() : m_display(nullptr) {}

KvGraphicalApp::~KvGraphicalApp()
{
    // The exchange overwrites its expected value on failure, hence the local copy. The pointer is
    // cleared only if it still names this object, so a later application stays registered.
    KvGraphicalApp* self = this;
    g_graphicalApp.compare_exchange_strong(self, nullptr);
}

bool KvGraphicalApp::InitGraphics()
{
    if (!KvExecutableApp::InitGraphics())
        return false;
    KvGraphicsHooks hooks = KvGetGraphicsHooks();
    // Failing here makes InitInstance fail, and ExitInstance then meets a null m_display, which
    // ShutdownGraphics accepts.
    if (!hooks.openDisplay)
        return false;
    m_display = hooks.openDisplay();
    return m_display != nullptr;
}

void KvGraphicalApp::ShutdownGraphics()
{
    KvGraphicsHooks hooks = KvGetGraphicsHooks();
    if (m_display && hooks.closeDisplay)
        hooks.closeDisplay(m_display);
    // Cleared so that a second shutdown does not close the same display again.
    m_display = nullptr;
}

void KvGraphicalApp::RunMain()
{
    KvGraphicsHooks hooks = KvGetGraphicsHooks();
    CProcessInfo* info = CProcessInfo::GetInstance(false);
    const uint64_t window = info ? info->GetMainWindow() : 0;
    if (hooks.runModalLoop && window)
        hooks.runModalLoop(window);
}

void KvGraphicalApp::SetCurrentApp()
{
    g_graphicalApp.store(this, std::memory_order_release);
}

// ---- libraries ----

KvDllApp::KvDllApp() {}

KvDllApp::~KvDllApp() {}

bool KvDllApp::InitInstance()
{
    if (!KvApp::InitInstance())
        return false;
    PrepareProcessState(false);
    return LoadProductDefinition();
}

bool KvDllApp::ExitInstance()
{
    CKvSharedToolsHelper::GetInstance().UnloadAll(true);
    return KvApp::ExitInstance();
}

bool KvDllApp::LoadProductDefinition()
{
    return LoadProductInfo(L"", 1, false, false, 0, 0, 0);
}

bool KvDllApp::InitGraphics()
{
    signal(SIGABRT, SIG_IGN);
    return true;
}

void KvDllApp::ExitGraphics() {}
