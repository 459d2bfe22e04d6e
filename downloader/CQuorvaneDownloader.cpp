#include "downloader/CQuorvaneDownloader.h"

#include "downloader/CEncoderHost.h"
#include "downloader/CInstallHelper.h"
#include "downloader/CReleaseChannels.h"
#include "downloader/KvDownloaderServices.h"

#include "runtime/CLogManager.h"
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvLog.h"
#include "system/GlobalLockManager.h"
#include "system/IKvSkinning.h"
#include "system/KvFileSystem.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/menus/KvPopupWnd.h"
#include "ui/menus/KvToolkit.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const wchar_t* const kEncoderPlugins[] = {L"Plugins/encodermain.so"};
const wchar_t* const kInputPlugins[] = {L"Plugins/wavesource.so", L"Plugins/flacsource.so", L"Plugins/mp4source.so",
                                        L"Plugins/dsdsource.so"};

// Held for the program's life: a second start with the same home finds it.
const wchar_t kInstanceLock[] = L"Quorvane Downloader Instance";

// The file beside the instance lock where its holder keeps its process id
// (the lock is an open-file-description lock, which names no process).
std::string InstancePidFile()
{
    char path[1024];
    if (!GlobalLockManager::GetLockFilePath(kInstanceLock, path, sizeof path))
        return std::string();
    return std::string(path) + ".pid";
}

// Whether another process holds the instance lock.
bool InstanceLockHeldElsewhere()
{
    char path[1024];
    if (!GlobalLockManager::GetLockFilePath(kInstanceLock, path, sizeof path))
        return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    ::close(fd);
    return asked && probe.l_type != F_UNLCK;
}

// Records this process as the holder: written whole beside, then renamed.
void WriteInstancePid()
{
    const std::string file = InstancePidFile();
    if (file.empty())
        return;
    const std::string temporary = file + "." + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const std::string text = std::to_string(getpid()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (::close(fd) == 0 && written && ::rename(temporary.c_str(), file.c_str()) == 0)
        return;
    ::unlink(temporary.c_str());
}

// The holder's process id as it recorded it; 0 when unknown.
pid_t ReadInstancePid()
{
    const std::string file = InstancePidFile();
    const int fd = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 ? pid_t(pid) : 0;
}

// The main window that process recorded in its process block; 0 without one.
uint64_t FindMainWindowOf(pid_t pid)
{
    CSharedMemoryFile memory;
    if (!memory.Open(CProcessInfo::GetBlockName(int(pid)), CSharedMemoryFile::OpenExisting, sizeof(KvProcessBlock), 0))
        return 0;
    const KvProcessBlock* block = static_cast<const KvProcessBlock*>(memory.GetData());
    if (block->version != KV_PROCESS_BLOCK_VERSION || block->size != KV_PROCESS_BLOCK_SIZE ||
        block->processId != int32_t(pid) || !block->ready)
        return 0;
    return block->mainWindow;
}

// Brings the window to the front, as a pager asks the window manager to,
// and raises it where there is none.
void RaiseWindow(uint64_t window)
{
    Display* display = KvGetUIDisplay();
    if (!display || !window)
        return;
    const unsigned long id = (unsigned long)window;
    // Source 2: a pager or similar tool, not the window's own program.
    KvSendClientMessage(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask, id,
                        KvAtom(display, "_NET_ACTIVE_WINDOW"), {2L, long(CurrentTime), 0L});
    XMapRaised(display, id);
    XFlush(display);
}

bool HasArgument(KvStringArray& arguments, const wchar_t* name)
{
    for (int i = 0; i < arguments.GetCount(); ++i)
        if (arguments[i].CompareNoCase(name) == 0)
            return true;
    return false;
}

} // namespace

const wchar_t CQuorvaneDownloader::kProductId[] = L"E04F1413-8C4A-41E6-876A-C54148F81DB4";
const wchar_t CQuorvaneDownloader::kInitFunction[] = L"CQuorvaneDownloader::InitInstance";

CQuorvaneDownloader::CQuorvaneDownloader() : m_window(nullptr), m_graphicsFailed(false) {}

CQuorvaneDownloader::~CQuorvaneDownloader()
{
    DestroyDownloadWindow();
}

void CQuorvaneDownloader::GetPluginLists(KvStringArray& encoders, KvStringArray& inputs)
{
    const KvString folder = KvFileSystem::GetDirectoryInstall();
    encoders.RemoveAll();
    inputs.RemoveAll();
    for (const wchar_t* name : kEncoderPlugins)
        encoders.Add(folder + name);
    for (const wchar_t* name : kInputPlugins)
        inputs.Add(folder + name);
}

bool CQuorvaneDownloader::LoadProductDefinition()
{
    return LoadProductInfo(kProductId, 1, false, false, 0, 0, 0);
}

bool CQuorvaneDownloader::InitGraphics()
{
    m_graphicsFailed = !KvGraphicalApp::InitGraphics();
    return !m_graphicsFailed;
}

void CQuorvaneDownloader::Fail(const KvString& step, const wchar_t* function)
{
    m_failedStep = step;
    SetExitCode(1);
    std::fprintf(stderr, "QuorvaneDownloader: cannot start: %s\n", KvSysToUtf8(step.GetString()).c_str());
    LogFormat(KV_LOG_GENERAL, function, L"cannot start: %s", step);
}

KvString CQuorvaneDownloader::DescribeStartFailure() const
{
    // The image and reader libraries are not needed this far: without the
    // tool library, step 4 has tried to load it again.
    if (!CKvSharedToolsHelper::GetInstance().IsModuleLoaded(KV_MODULE_TOOLS))
    {
        const KvSharedModuleInfo* info = KvGetSharedModuleInfo(KV_MODULE_TOOLS);
        return KvString(info ? info->fileName : L"the tool library") + L" did not load from " +
               KvFileSystem::GetDirectoryInstall();
    }
    if (m_graphicsFailed)
    {
        const char* display = std::getenv("DISPLAY");
        return KvString(L"the X display could not be opened (DISPLAY ") +
               (display && *display ? KvString::FromUTF8(display) + L")" : KvString(L"is not set)"));
    }
    return KvString(L"the product definition did not load from ") + KvFileSystem::GetDirectoryInstall() +
           L"Default Resources/";
}

void CQuorvaneDownloader::StartToolkit()
{
    // Worker threads of this program reach the UI thread through its own
    // manager, a command target whose timer the event pump runs.
    m_messages.reset(new CMainThreadMessageManager());
    // The window core's hooks are in since the start, for the display that
    // InitInstance opens; the toolkit sets them again with the rest.
    KvStartToolkit();
    KvSetEncoderHostWindowHooks({&KvNativeWindowExists, &KvPostAppCommand, &KvGetMainFrameId});
}

bool CQuorvaneDownloader::InitInstance()
{
    // 1. Registration is the package's business; nothing else happens.
    if (HasArgument(GetArguments(), L"/register") || HasArgument(GetArguments(), L"/unregister"))
        return false;
    // The window core, the display and the modal loop of this program's
    // copy of the window system.
    KvInstallUIHooks();

    // 2. The install folder, for every module of the process.
    if (CProcessInfo* info = CProcessInfo::GetInstance(true))
        info->SetInstallPath(KvFileSystem::GetDirectoryProgram(), false, false);
    // 3. and 4. Their results show in step 5.
    CKvSharedToolsHelper::GetInstance().LoadStartupLibraries(L"");
    // Making the font manager now starts the font library's set-up (several
    // milliseconds on a thread of its own) while the rest of the start runs;
    // made later, the window's first text waits for it.
    GetFontManager();
    LoadProductDefinition();
    // 5.
    if (!KvExecutableApp::InitInstance())
    {
        Fail(DescribeStartFailure());
        return false;
    }
    // One program a home: a second start raises the first's window and
    // ends, instead of fetching the same tracks into the same files.
    if (!TakeInstanceLock())
        return false;
    // 6. Every log type to the log file.
    if (CLogManager* log = GetLogManager(true))
        log->SetSettings(KV_LOG_ALL_TYPES, false, true);
    StartToolkit();
    KvDownloaderServicesOptions services;
    services.registerPlugins = false;
    KvString problem;
    if (!KvStartDownloaderServices(services, &problem))
        LogFormat(KV_LOG_GENERAL, kInitFunction, L"%s", problem);

    // 7.
    CLogScope scope(KV_LOG_GENERAL, kInitFunction);
    // 8. Once per product version; what fails is logged and stops nothing.
    // Loading every plug-in would hold up the window's first paint, so the
    // registration runs before the window's first check for downloads (or
    // at the end, without one); the waiting self-update it forgets is
    // forgotten now, before step 10 looks for it.
    m_registrationDue = CInstallHelper().IsRegistrationDue();
    if (m_registrationDue)
        CReleaseChannels::SetPendingInstall(L"", L"");

    // 9.
    IKvSkinning* skin = GetSkinning(true);
    if (!skin)
    {
        Fail(L"the tool library has no skin manager");
        return false;
    }
    skin->SetOption(L"Titlebar Icon", false);
    skin->LoadSkin();

    // 10. An update handed to the package installer ends this run.
    if (CReleaseChannels::InstallPendingUpdate(true))
    {
        scope.Log(L"the pending update is being installed");
        return false;
    }
    return true;
}

bool CQuorvaneDownloader::TakeInstanceLock()
{
    GlobalLockManager* locks = KvGetProcessLockManager();
    if (locks && locks->Lock(kInstanceLock, 0, true))
    {
        m_instanceLocked = true;
        WriteInstancePid();
        return true;
    }
    if (!InstanceLockHeldElsewhere())
    {
        // No lock file to be had (an unwritable home): one instance cannot
        // be told from two, and the program runs as before.
        LogFormat(KV_LOG_GENERAL, kInitFunction, L"the instance lock cannot be taken; running without it");
        return true;
    }
    const pid_t holder = ReadInstancePid();
    LogFormat(KV_LOG_GENERAL, kInitFunction, L"already running as process %d: raising its window", int(holder));
    if (holder > 0)
        RaiseWindow(FindMainWindowOf(holder));
    return false;
}

void CQuorvaneDownloader::RunMain()
{
    DestroyDownloadWindow();
    if (!RunDownloadWindow())
        Fail(L"the download window could not be created", L"CQuorvaneDownloader::RunMain");
    DestroyDownloadWindow();
}

bool CQuorvaneDownloader::CanClose()
{
    if (m_window && m_window->IsWindow())
    {
        m_window->EndDialog(2, false);
        return false;
    }
    return true;
}

void CQuorvaneDownloader::RunPendingRegistration()
{
    if (!m_registrationDue)
        return;
    m_registrationDue = false;
    KvStringArray encoders, inputs;
    GetPluginLists(encoders, inputs);
    CInstallHelper().CheckInstall(encoders, inputs);
}

bool CQuorvaneDownloader::ExitInstance()
{
    DestroyDownloadWindow();
    // A start that ended before the window's first check still registers.
    RunPendingRegistration();
    m_messages.reset();
    if (m_instanceLocked)
        if (GlobalLockManager* locks = KvGetProcessLockManager())
            locks->Unlock(kInstanceLock);
    m_instanceLocked = false;
    return KvGraphicalApp::ExitInstance();
}

void CQuorvaneDownloader::DestroyDownloadWindow()
{
    if (!m_window)
        return;
    KvPopupWnd* window = m_window;
    m_window = nullptr;
    if (window->IsWindow())
        window->DestroyWindow();
    delete window;
}
