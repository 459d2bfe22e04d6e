#include "system/KvSharedTools.h"

#include "system/KvFileSystem.h"
#include "system/KvProcessInfo.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace {

const KvSharedModuleInfo g_modules[KV_MODULE_COUNT] = {
    {L"libKvTools.so", nullptr, nullptr},
    {L"libKvImage.so", nullptr, "ReleaseKvImageDLL"},
    {L"libKvReader.so", nullptr, "UninitializeReaderDLL"},
    {L"libKvPlayer.so", nullptr, "ReleaseKvPlayerDLL"},
    {L"libKvDisc.so", "InitializeDiscDLL", "UninitializeDiscDLL"},
    {L"libKvWMFactory.so", nullptr, nullptr},
};

// Order in which UnloadAll gives the libraries back.
const int g_unloadOrder[KV_MODULE_COUNT] = {
    KV_MODULE_DISC, KV_MODULE_PLAYER, KV_MODULE_WMFACTORY, KV_MODULE_IMAGE, KV_MODULE_READER, KV_MODULE_TOOLS,
};

std::atomic<KvCurrentHostIdProc> g_hostIdProc{nullptr};

typedef int (*KvModuleCallProc)();

// The install folder with one trailing '/': the one recorded in the process
// information when known, else the configured install folder.
std::wstring InstallFolder()
{
    std::wstring folder;
    if (CProcessInfo* info = CProcessInfo::GetInstance(false))
        folder = info->GetInstallPath().GetString();
    if (folder.empty())
        folder = KvFileSystem::GetDirectoryInstall().GetString();
    if (folder.empty())
        folder = L"/usr/lib/QuorvaneDownloader/";
    if (folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring ModulePath(const wchar_t* folder, const wchar_t* fileName)
{
    std::wstring path = (folder && *folder) ? std::wstring(folder) : InstallFolder();
    if (!path.empty() && path.back() != L'/')
        path += L'/';
    return path + fileName;
}

void CallModuleExport(KvLibrary& library, const char* name)
{
    if (!name)
        return;
    if (KvModuleCallProc proc = reinterpret_cast<KvModuleCallProc>(library.GetProcAddress(name)))
    {
        try
        {
            proc();
        }
        catch (...)
        {
            KvSysLog(L"CKvSharedToolsHelper", L"Exception in %s", name);
        }
    }
}

} // namespace

const KvSharedModuleInfo* KvGetSharedModuleInfo(int module)
{
    if (module < 0 || module >= KV_MODULE_COUNT)
        return nullptr;
    return &g_modules[module];
}

void KvSetCurrentHostIdProc(KvCurrentHostIdProc proc)
{
    g_hostIdProc.store(proc, std::memory_order_release);
}

int KvGetCurrentHostId()
{
    KvCurrentHostIdProc proc = g_hostIdProc.load(std::memory_order_acquire);
    return proc ? proc() : 0;
}

struct CKvSharedToolsHelper::Impl
{
    std::recursive_mutex lock;
    // Made on first load and never freed by the destructor (see there).
    KvLibrary* modules[KV_MODULE_COUNT] = {};
    std::atomic<IKvTools*> tools{nullptr};
    std::atomic<bool> self{false};

    KvLibrary& Module(int module)
    {
        if (!modules[module])
            modules[module] = new KvLibrary();
        return *modules[module];
    }
};

CKvSharedToolsHelper::CKvSharedToolsHelper() : m_impl(new Impl) {}

CKvSharedToolsHelper::~CKvSharedToolsHelper()
{
    // Only the bookkeeping of libraries that are no longer loaded is freed;
    // a loaded library keeps its handle so nothing calls into it at exit.
    bool anyLoaded = false;
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
    {
        if (m_impl->modules[i] && m_impl->modules[i]->IsLoaded())
            anyLoaded = true;
    }
    if (anyLoaded)
        return;
    for (int i = 0; i < KV_MODULE_COUNT; ++i)
        delete m_impl->modules[i];
    delete m_impl;
}

CKvSharedToolsHelper& CKvSharedToolsHelper::GetInstance()
{
    // Built on first use and never destroyed, so that code running at exit
    // still finds a loader.
    static CKvSharedToolsHelper* instance = new CKvSharedToolsHelper();
    return *instance;
}

void CKvSharedToolsHelper::Lock()
{
    m_impl->lock.lock();
}

void CKvSharedToolsHelper::Unlock()
{
    m_impl->lock.unlock();
}

bool CKvSharedToolsHelper::LoadToolsLibrary(const wchar_t* folder)
{
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    KvLibrary& library = m_impl->Module(KV_MODULE_TOOLS);
    if (library.IsLoaded())
        return true;
    const std::wstring path = ModulePath(folder, g_modules[KV_MODULE_TOOLS].fileName);
    if (!library.Load(path.c_str(), KvLibrary::KV_LOAD_DEEPBIND))
        return false;
    KvGetKvToolsDLLProc getTools = reinterpret_cast<KvGetKvToolsDLLProc>(library.GetProcAddress("GetKvToolsDLL"));
    IKvTools* tools = getTools ? getTools(KV_TOOLS_INTERFACE_VERSION) : nullptr;
    if (!tools)
    {
        KvSysLog(L"CKvSharedToolsHelper::LoadToolsLibrary", L"%ls has no usable GetKvToolsDLL", path.c_str());
        library.Unload();
        return false;
    }
    m_impl->tools.store(tools, std::memory_order_release);
    tools->AddClient(m_impl->self.load(), KvGetCurrentHostId());
    return true;
}

void CKvSharedToolsHelper::UnloadToolsLibrary()
{
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    // Forget the interface before calling out, so that a nested unload on
    // this thread does not remove the client twice.
    if (IKvTools* tools = m_impl->tools.exchange(nullptr, std::memory_order_acq_rel))
        tools->RemoveClient(m_impl->self.load(), KvGetCurrentHostId());
    if (m_impl->modules[KV_MODULE_TOOLS])
        m_impl->modules[KV_MODULE_TOOLS]->Unload();
}

bool CKvSharedToolsHelper::LoadModule(int module, const wchar_t* folder)
{
    if (module == KV_MODULE_TOOLS)
        return LoadToolsLibrary(folder);
    if (module < 0 || module >= KV_MODULE_COUNT)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    KvLibrary& library = m_impl->Module(module);
    if (library.IsLoaded())
        return true;
    const std::wstring path = ModulePath(folder, g_modules[module].fileName);
    if (!library.Load(path.c_str(), KvLibrary::KV_LOAD_DEEPBIND))
        return false;
    CallModuleExport(library, g_modules[module].initializeExport);
    return true;
}

void CKvSharedToolsHelper::UnloadModule(int module)
{
    if (module == KV_MODULE_TOOLS)
    {
        UnloadToolsLibrary();
        return;
    }
    if (module < 0 || module >= KV_MODULE_COUNT)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    KvLibrary* library = m_impl->modules[module];
    if (!library || !library->IsLoaded())
        return;
    CallModuleExport(*library, g_modules[module].releaseExport);
    library->Unload();
}

bool CKvSharedToolsHelper::LoadStartupLibraries(const wchar_t* folder)
{
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    return LoadModule(KV_MODULE_IMAGE, folder) && LoadModule(KV_MODULE_READER, folder) &&
           LoadToolsLibrary(folder);
}

void CKvSharedToolsHelper::UnloadAll(bool shutDown)
{
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    if (shutDown && IsModuleLoaded(KV_MODULE_TOOLS))
    {
        if (IKvTools* tools = m_impl->tools.load(std::memory_order_acquire))
            tools->Shutdown(KvGetCurrentHostId());
    }
    for (int module : g_unloadOrder)
        UnloadModule(module);
}

bool CKvSharedToolsHelper::IsModuleLoaded(int module) const
{
    if (module < 0 || module >= KV_MODULE_COUNT)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    return m_impl->modules[module] && m_impl->modules[module]->IsLoaded();
}

void* CKvSharedToolsHelper::GetModuleProc(int module, const char* name) const
{
    if (module < 0 || module >= KV_MODULE_COUNT)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    return m_impl->modules[module] ? m_impl->modules[module]->GetProcAddress(name) : nullptr;
}

KvLibrary* CKvSharedToolsHelper::GetToolsLibrary()
{
    std::lock_guard<std::recursive_mutex> guard(m_impl->lock);
    return &m_impl->Module(KV_MODULE_TOOLS);
}

IKvTools* CKvSharedToolsHelper::GetTools() const
{
    return m_impl->tools.load(std::memory_order_acquire);
}

void CKvSharedToolsHelper::SetSelfFlag(bool self)
{
    m_impl->self.store(self);
}

// ---- forwarders ----

IKvTools* GetTools(bool load)
{
    CKvSharedToolsHelper& helper = CKvSharedToolsHelper::GetInstance();
    if (IKvTools* tools = helper.GetTools())
        return tools;
    if (!load || !helper.LoadToolsLibrary(L""))
        return nullptr;
    return helper.GetTools();
}

#define KV_SERVICE_FORWARDER(Type, Name, Slot)                      \
    Type* Name(bool create)                                         \
    {                                                               \
        IKvTools* tools = GetTools(false);                          \
        return tools ? tools->Slot(create) : nullptr;               \
    }

KV_SERVICE_FORWARDER(CStringHelper, GetStringHelper, GetStringHelper)
KV_SERVICE_FORWARDER(GlobalLockManager, GetGlobalLockManager, GetGlobalLockManager)
KV_SERVICE_FORWARDER(CTranslationHelper, GetTranslationHelper, GetTranslationHelper)
KV_SERVICE_FORWARDER(IKvSkinning, GetSkinning, GetSkinManager)
KV_SERVICE_FORWARDER(CProductInfo, GetProductInfo, GetProductInfo)
KV_SERVICE_FORWARDER(CLogManager, GetLogManager, GetLogManager)
KV_SERVICE_FORWARDER(KvMessageBoxHelper, GetMessageBoxHelper, GetMessageBoxHelper)
KV_SERVICE_FORWARDER(KvSmallIconHelper, GetSmallIconHelper, GetSmallIconHelper)
KV_SERVICE_FORWARDER(CAudioInputPluginOwner, GetAudioInputPluginOwner, GetAudioInputPluginOwner)
KV_SERVICE_FORWARDER(CFileTypeSettingsArray, GetFileTypeSettingsArray, GetFileTypeSettings)
KV_SERVICE_FORWARDER(CMainThreadMessageManager, GetMainThreadMessageManager, GetMainThreadMessageManager)
KV_SERVICE_FORWARDER(CDateTimeHelper, GetDateTimeHelper, GetDateTimeHelper)
KV_SERVICE_FORWARDER(CComObjectLoader, GetComObjectLoader, GetComObjectLoader)
KV_SERVICE_FORWARDER(CFileSystemManager, GetFileSystemManager, GetFileSystemManager)
KV_SERVICE_FORWARDER(KvUI, GetUI, GetUI)
KV_SERVICE_FORWARDER(CSystemPowerManager, GetSystemPowerManager, GetSystemPowerManager)

#undef KV_SERVICE_FORWARDER

CSettingsFileOptionsHelper* CreateSettingsFileOptionsHelper(const wchar_t* keyPath, bool machine)
{
    IKvTools* tools = GetTools(true);
    return tools ? tools->CreateOptionsHelper(keyPath, machine) : nullptr;
}

CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int a, int b)
{
    IKvTools* tools = GetTools(true);
    return tools ? tools->CreateOptionsHelperReserved(a, b) : nullptr;
}

CZLib* CreateZLib()
{
    IKvTools* tools = GetTools(true);
    return tools ? tools->CreateZLib() : nullptr;
}

CSpellChecker* CreateSpellChecker()
{
    IKvTools* tools = GetTools(true);
    return tools ? tools->CreateSpellChecker() : nullptr;
}

void* ToolsAlloc(int size)
{
    IKvTools* tools = GetTools(true);
    return tools ? tools->Alloc(size) : nullptr;
}

void ToolsFree(void* block)
{
    if (!block)
        return;
    if (IKvTools* tools = GetTools(true))
        tools->Free(block);
}

namespace {

// An export of a library of the module table, loaded first when needed.
void* ModuleExport(int module, const char* name)
{
    CKvSharedToolsHelper& helper = CKvSharedToolsHelper::GetInstance();
    if (!helper.LoadModule(module, L""))
        return nullptr;
    void* proc = helper.GetModuleProc(module, name);
    if (!proc)
        KvSysLog(L"CKvSharedToolsHelper", L"The library of module %d has no %s", module, name);
    return proc;
}

void* ReaderExport(const char* name)
{
    return ModuleExport(KV_MODULE_READER, name);
}

// The application interface an export answers, when it has the version
// this build speaks; null otherwise.
template <class App, class Proc>
App* ModuleApp(int module, const char* name, int version)
{
    Proc proc = reinterpret_cast<Proc>(ModuleExport(module, name));
    App* app = proc ? proc() : nullptr;
    if (app && app->GetInterfaceVersion() != version)
    {
        KvSysLog(L"CKvSharedToolsHelper", L"The library of module %d answers interface version %d", module,
                 app->GetInterfaceVersion());
        return nullptr;
    }
    return app;
}

} // namespace

IKvReader* CreateGenericReaderDLL(const wchar_t* path)
{
    KvCreateReaderProc proc = reinterpret_cast<KvCreateReaderProc>(ReaderExport("CreateGenericReaderDLL"));
    return proc ? proc(path) : nullptr;
}

IKvReader* CreateBufferedInternetReaderDLL(const wchar_t* path, int flags)
{
    KvCreateBufferedInternetReaderProc proc =
        reinterpret_cast<KvCreateBufferedInternetReaderProc>(ReaderExport("CreateBufferedInternetReaderDLL"));
    return proc ? proc(path, flags) : nullptr;
}

IKvReader* CreateLocalReaderDLL(const wchar_t* path)
{
    KvCreateReaderProc proc = reinterpret_cast<KvCreateReaderProc>(ReaderExport("CreateLocalReaderDLL"));
    return proc ? proc(path) : nullptr;
}

IKvReader* CreateBufferedReaderDLL(IKvReader* inner)
{
    KvCreateBufferedReaderProc proc =
        reinterpret_cast<KvCreateBufferedReaderProc>(ReaderExport("CreateBufferedReaderDLL"));
    return proc ? proc(inner) : nullptr;
}

IKvImageApp* GetImageApp()
{
    return ModuleApp<IKvImageApp, KvGetKvImageDLLProc>(KV_MODULE_IMAGE, "GetKvImageDLL", KV_IMAGE_INTERFACE_VERSION);
}

IKvPlayerApp* GetPlayerApp()
{
    return ModuleApp<IKvPlayerApp, KvGetKvPlayerDLLProc>(KV_MODULE_PLAYER, "GetKvPlayerDLL",
                                                         KV_PLAYER_INTERFACE_VERSION);
}

IKvPlayerEncoder* CreatePlayerEncoder()
{
    IKvPlayerApp* app = GetPlayerApp();
    return app ? app->CreateEncoder() : nullptr;
}

IKvPlayerTagAnalyzer* CreatePlayerTagAnalyzer()
{
    IKvPlayerApp* app = GetPlayerApp();
    return app ? app->CreateTagAnalyzer() : nullptr;
}

IKvImage* CreateImage()
{
    IKvImageApp* app = GetImageApp();
    return app ? app->CreateImage() : nullptr;
}

IKvImage* LoadImageFile(const wchar_t* path, uint32_t transparentColour)
{
    IKvImageApp* app = path && *path ? GetImageApp() : nullptr;
    return app ? app->LoadImageFile(path, transparentColour) : nullptr;
}

IKvImage* LoadImage(const wchar_t* name, uint32_t transparentColour)
{
    if (!name || !*name)
        return nullptr;
    if (wcsncasecmp(name, L"image:", 6) == 0)
    {
        const KvString path = GetResourceFilename(name, 3);
        return path.IsEmpty() ? nullptr : LoadImageFile(path.GetString(), transparentColour);
    }
    return LoadImageFile(name, transparentColour);
}

IKvFontManager* GetFontManager()
{
    IKvImageApp* app = GetImageApp();
    return app ? app->GetFontManager() : nullptr;
}

bool IsImageLibraryFile(const wchar_t* path)
{
    IKvImageApp* app = path ? GetImageApp() : nullptr;
    return app && app->IsImageFile(path);
}

int GetSystemColor(int index)
{
    switch (index)
    {
    case 13:
        return 0xFF0000;
    case 14:
        return 0xFFFFFF;
    default:
        return 0;
    }
}

// ---- services through the seams ----

namespace {

std::mutex g_hooksLock;
KvToolsServiceHooks g_hooks = {};

} // namespace

KvToolsServiceHooks KvGetToolsServiceHooks()
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    return g_hooks;
}

void KvSetToolsServiceHooks(const KvToolsServiceHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_hooks = hooks;
}

KvString Translate(const wchar_t* text)
{
    KvString result(text ? text : L"");
    TranslateInPlace(result);
    return result;
}

void TranslateInPlace(KvString& text)
{
    if (text.IsEmpty())
        return;
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (!hooks.translateText)
        return;
    if (CTranslationHelper* helper = GetTranslationHelper(true))
    {
        KvString translated(text);
        if (hooks.translateText(helper, translated))
            text = translated;
    }
}

void TranslateEx(KvString& text, int value)
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (!hooks.translateTextEx)
        return;
    if (CTranslationHelper* helper = GetTranslationHelper(true))
        hooks.translateTextEx(helper, text, value);
}

void ShowMessageBox(const wchar_t* text, const wchar_t* caption, const wchar_t* rememberKey, int buttons, int flags)
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (!hooks.showMessageBox)
        return;
    if (KvMessageBoxHelper* helper = GetMessageBoxHelper(true))
        hooks.showMessageBox(helper, text ? text : L"", caption ? caption : L"", rememberKey ? rememberKey : L"",
                             buttons, flags);
}

int ShowMessageBoxEx(const wchar_t* text, const wchar_t* caption, int type, int answer1, int answer2,
                     const wchar_t* rememberKey, int option1, int option2, int option3, int option4)
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (!hooks.showMessageBoxEx)
        return 0;
    KvMessageBoxHelper* helper = GetMessageBoxHelper(true);
    if (!helper)
        return 0;
    return hooks.showMessageBoxEx(helper, text ? text : L"", caption ? caption : L"", type, answer1, answer2,
                                  rememberKey ? rememberKey : L"", option1, option2, option3, option4);
}

bool ShowMessageBox(KvMessageBoxInfo* info, bool allowFactory)
{
    if (!info)
        return false;
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (!hooks.showMessageBoxInfo)
        return false;
    KvMessageBoxHelper* helper = GetMessageBoxHelper(true);
    return helper && hooks.showMessageBoxInfo(helper, info, allowFactory);
}

bool LoadProductInfo(const wchar_t* productId, int /*unused*/, bool exitOnFailure, bool force, int a, int b,
                     int initializeFlags)
{
    IKvTools* tools = GetTools(false);
    // A definition object left by a failed load is no definition.
    if (CProductInfo* existing = tools && !force ? tools->GetProductInfo(false) : nullptr)
    {
        const KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        if (!hooks.isProductDefinitionLoaded || hooks.isProductDefinitionLoaded(existing))
            return true;
    }
    bool loaded = false;
    // Why it failed, for the standard error stream.
    KvString reason;
    tools = GetTools(true);
    if (!tools)
    {
        reason = L"The tool library libKvTools.so could not be loaded.";
    }
    else
    {
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        CProductInfo* info = tools->GetProductInfo(true);
        KvString scratch;
        if (info && hooks.loadProductDefinition &&
            hooks.loadProductDefinition(info, productId ? productId : L"", scratch, force, a, b))
        {
            tools->Initialize(initializeFlags);
            loaded = true;
        }
        else if (!info || !hooks.loadProductDefinition)
        {
            reason = L"The tool library has no product definition service.";
        }
        else
        {
            reason = scratch;
            reason.Replace(L"\r\n", L"\n");
            reason.Trim();
            if (reason.IsEmpty())
                reason = L"The product definition could not be loaded.";
        }
    }
    if (!loaded)
    {
        KvSysLog(L"LoadProductInfo", L"Could not load the product definition \"%ls\"", productId ? productId : L"");
        if (exitOnFailure)
        {
            // A program that cannot start says why and never ends with 0.
            std::fprintf(stderr, "%s\n", KvSysToUtf8(reason.GetString()).c_str());
            std::fflush(stderr);
            std::exit(1);
        }
    }
    return loaded;
}

int GetSkinColor(int index, const wchar_t* section)
{
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    CProductInfo* info = GetProductInfo(false);
    if (!info || !hooks.getProductColor)
        return -1;
    return hooks.getProductColor(info, index, section);
}

namespace {

bool IsRegularFile(const std::wstring& path)
{
    struct stat st;
    return ::stat(KvSysToUtf8(path.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A resource name stays inside its folder: relative, no "." or ".." part.
bool IsSafeResourceName(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/' || name.find(L'\\') != std::wstring::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find(L'/', start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring part = name.substr(start, end - start);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

KvString GetResourceFilename(const wchar_t* name, int kind)
{
    static const wchar_t* const kFolders[4][2] = {
        {L"Custom Resources", L"Default Resources"},
        {L"Default Resources", nullptr},
        {L"Custom Resources", nullptr},
        {L"Custom Art", L"Default Art"},
    };
    if (!name || !*name || kind < 0 || kind > 3)
        return KvString();
    std::wstring file(name);
    bool image = false;
    if (file.size() >= 6 && KvString(file.substr(0, 6).c_str()).CompareNoCase(L"image:") == 0)
    {
        file = file.substr(6);
        image = true;
    }
    if (!IsSafeResourceName(file))
        return KvString();

    std::vector<std::wstring> names{file};
    const size_t slash = file.rfind(L'/');
    const bool hasExtension = file.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) != std::wstring::npos;
    if (image && !hasExtension)
    {
        for (const wchar_t* extension : {L".png", L".jpg", L".gif", L".bmp"})
            names.push_back(file + extension);
    }

    std::vector<std::wstring> languages;
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    if (hooks.getResourceLanguage)
    {
        KvString language = hooks.getResourceLanguage();
        std::wstring lang(language.GetString());
        if (IsSafeResourceName(lang) && lang.find(L'/') == std::wstring::npos && lang != L"English")
            languages.push_back(lang);
    }
    languages.push_back(L"English");

    const std::wstring base = InstallFolder();
    for (const wchar_t* folder : kFolders[kind])
    {
        if (!folder)
            continue;
        for (const std::wstring& language : languages)
        {
            for (const std::wstring& candidate : names)
            {
                const std::wstring path = base + folder + L"/" + language + L"/" + candidate;
                if (IsRegularFile(path))
                    return KvString(path.c_str());
            }
        }
    }
    return KvString();
}
