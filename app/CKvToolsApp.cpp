#include "app/CKvToolsApp.h"

#include "app/CAudioInputPluginOwner.h"
#include "app/CFileTypeSettings.h"
#include "app/CSpellChecker.h"
#include "app/CTranslationHelper.h"
#include "app/KvArticles.h"
#include "core/CStringHelper.h"
#include "core/KvTextConvert.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/CLogManager.h"
#include "runtime/CMainThreadMessageManager.h"
#include "settings/BigNum.h"
#include "settings/COptionsHelperTokenReplacer.h"
#include "settings/CProductInfo.h"
#include "settings/CSettingsFile.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "settings/KvOptionsKey.h"
#include "system/GlobalLockManager.h"
#include "system/KvFileSystem.h"
#include "system/KvPowerManager.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedMemory.h"
#include "system/KvSharedTools.h"
#include "system/KvSystemServices.h"
#include "web/CZLib.h"
#include "web/KvOpenURL.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

std::atomic<CKvToolsApp*> g_instance{nullptr};
std::atomic<CKvToolsApp::ReleaseObserver> g_releaseObserver{nullptr};

std::mutex g_factoriesLock;
KvToolsFactories g_factories = {};

// The maker's web site when the product definition names none.
const wchar_t* const kDefaultWebSite = L"https://www.tavrin.example";

// The string service with its sorting options from the user settings.
class CKvToolsStringHelper : public CStringHelper
{
public:
    CKvToolsStringHelper() { SetArticlesService(&m_articles); }
    ~CKvToolsStringHelper() override { SetArticlesService(nullptr); }

    void LoadSettings() override
    {
        KvOptionsKey key(L"Properties");
        SetSortFlags(key.ReadInt(L"Sorting - Ignore Articles", 0) != 0,
                     key.ReadInt(L"Sorting - Empty Values Last", 1) != 0);
        m_articles.LoadArticles(key);
    }

private:
    KvArticles m_articles;
};

// The log's "Debug" section in the user settings.
class CLogOptionsStore : public ILogSettingsStore
{
public:
    bool OpenDebugSection() override
    {
        KvOptionsKey key(L"Debug");
        return key.IsOpen();
    }
    int ReadInt(const wchar_t* name, int defaultValue) override
    {
        KvOptionsKey key(L"Debug");
        return key.ReadInt(name, defaultValue);
    }
    void WriteInt(const wchar_t* name, int value) override
    {
        KvOptionsKey key(L"Debug");
        key.WriteInt(name, value);
    }
};

CLogOptionsStore g_logStore;

CSettingsFileOptionsHelper* CreateOptionsHelperHere(const wchar_t* keyPath, bool machine)
{
    CKvToolsApp* app = g_instance.load(std::memory_order_acquire);
    return app ? app->CreateOptionsHelper(keyPath, machine) : nullptr;
}

bool GetProductTexts(KvString& internalName, KvString& version)
{
    CKvToolsApp* app = g_instance.load(std::memory_order_acquire);
    CProductInfo* info = app ? app->GetProductInfo(false) : nullptr;
    if (!info || !info->IsLoaded())
        return false;
    internalName = info->GetNameString(2);
    version = info->GetVersionString();
    return true;
}

void NotifyRelease(const char* name)
{
    if (CKvToolsApp::ReleaseObserver observer = g_releaseObserver.load())
        observer(name);
}

// One row of the release table: the holder is emptied, the observer hears
// the name, and destroy ends the object (null: not ours, only let go).
struct CServiceRelease
{
    const char* name;
    void* (*take)(void* holder);
    void* holder;
    void (*destroy)(void* object);
    bool survivesShutdown;
};

template <class T>
void* TakeService(void* holder)
{
    // The holder is emptied before the object goes.
    return static_cast<std::atomic<T*>*>(holder)->exchange(nullptr, std::memory_order_acq_rel);
}

template <class T>
void DeleteService(void* object)
{
    delete static_cast<T*>(object);
}

// A service this object made and deletes.
template <class T>
CServiceRelease Owned(std::atomic<T*>& holder, const char* name)
{
    return {name, &TakeService<T>, &holder, &DeleteService<T>, false};
}

// A service a higher subsystem's factory made and destroys.
template <class T>
CServiceRelease Made(std::atomic<T*>& holder, const char* name, void (*destroy)(void*), bool survivesShutdown = false)
{
    return {name, &TakeService<T>, &holder, destroy, survivesShutdown};
}

// A service that is not ours (the module's one lock manager): let go of, never
// destroyed, and kept through Shutdown.
template <class T>
CServiceRelease Kept(std::atomic<T*>& holder, const char* name)
{
    return {name, &TakeService<T>, &holder, nullptr, true};
}

bool IsUnreserved(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' ||
           c == L'.' || c == L'_' || c == L'~';
}

KvString EncodeQueryValue(const KvString& value)
{
    KvString encoded;
    KvUTF8Text utf8(value);
    const char* bytes = utf8.GetText();
    for (int i = 0; i < utf8.GetLength(); ++i)
    {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80 && IsUnreserved(wchar_t(b)))
        {
            encoded += wchar_t(b);
        }
        else
        {
            static const wchar_t kHex[] = L"0123456789ABCDEF";
            encoded += L'%';
            encoded += kHex[b >> 4];
            encoded += kHex[b & 15];
        }
    }
    return encoded;
}

} // namespace

// ---- seams for higher subsystems ----

void KvSetToolsFactories(const KvToolsFactories& factories)
{
    std::lock_guard<std::mutex> guard(g_factoriesLock);
    g_factories = factories;
}

KvToolsFactories KvGetToolsFactories()
{
    std::lock_guard<std::mutex> guard(g_factoriesLock);
    return g_factories;
}

IKvTools* KvGetLocalTools()
{
    if (CKvToolsApp* app = g_instance.load(std::memory_order_acquire))
        return app;
    return GetTools(false);
}

// ---- construction ----

CKvToolsApp::CKvToolsApp() : m_clientCount(0), m_initialized(false), m_firstHost(0), m_shutDown(false)
{
    g_instance.store(this, std::memory_order_release);
    // The library's own options keys, log settings and signature checks go
    // straight to this object instead of through the loader.
    KvSetOptionsHelperFactory(&CreateOptionsHelperHere);
    CLogManager::SetSettingsStore(&g_logStore);
    KvLogManagerHooks logHooks = CLogManager::GetDefaultHooks();
    logHooks.getProductTexts = &GetProductTexts;
    CLogManager::SetHooks(logHooks);
    BigNumRegisterSignatureCheck();
    // The services of this folder are the library's own; slots a higher
    // subsystem or a test has filled already are kept.
    KvToolsFactories factories = KvGetToolsFactories();
    if (!factories.fileTypes.create)
        factories.fileTypes = {&KvCreateFileTypeSettingsService, &KvDestroyFileTypeSettingsService};
    if (!factories.createSpellChecker)
        factories.createSpellChecker = &KvCreateSpellChecker;
    KvSetToolsFactories(factories);
}

CKvToolsApp::~CKvToolsApp()
{
    // What Shutdown left, and the two services that outlive it.
    ReleaseServices(true);

    CKvToolsApp* self = this;
    if (g_instance.compare_exchange_strong(self, nullptr))
    {
        if (KvGetOptionsHelperFactory() == &CreateOptionsHelperHere)
            KvSetOptionsHelperFactory(nullptr);
        if (CLogManager::GetSettingsStore() == &g_logStore)
            CLogManager::SetSettingsStore(nullptr);
    }
}

void CKvToolsApp::SetReleaseObserver(ReleaseObserver observer)
{
    g_releaseObserver.store(observer);
}

void CKvToolsApp::ReleaseServices(bool survivorsToo)
{
    const KvToolsFactories made = KvGetToolsFactories();
    // Dependents before what they use: the toolkit's services, then those of
    // the application layer, the settings, the runtime, the system and the
    // string service last, each layer before the ones below it. A lower
    // service reaches a higher one only through a hook that answers nothing
    // once that one is gone. The UI service and the global lock manager
    // outlive Shutdown and go at the very end: timers of the main-thread
    // messages live in the UI's command table, and the settings files lock
    // through the lock manager.
    const CServiceRelease table[] = {
        Made(m_messageBoxes.object, "message boxes", made.messageBoxes.destroy),
        Made(m_smallIcons.object, "small icons", made.smallIcons.destroy),
        Made(m_skinManager.object, "skin manager", made.skinManager.destroy),
        Owned(m_pluginOwner.object, "plug-in owner"),
        Made(m_fileTypes.object, "file-type settings", made.fileTypes.destroy),
        Owned(m_translationHelper.object, "translation helper"),
        Owned(m_productInfo.object, "product definition"),
        Owned(m_tokenReplacer.object, "option token replacer"),
        Owned(m_userSettings.object, "user settings file"),
        Owned(m_machineSettings.object, "machine settings file"),
        Owned(m_mainThreadMessages.object, "main-thread messages"),
        Owned(m_logManager.object, "log manager"),
        Owned(m_dateTimeHelper.object, "date-time helper"),
        Owned(m_powerManager.object, "power manager"),
        Owned(m_fileSystemManager.object, "file-system manager"),
        Owned(m_objectLoader.object, "object loader"),
        Owned(m_stringHelper.object, "string helper"),
        Made(m_ui.object, "UI", made.ui.destroy, true),
        Kept(m_globalLockManager.object, "global lock manager"),
    };
    for (const CServiceRelease& row : table)
    {
        if (row.survivesShutdown && !survivorsToo)
            continue;
        if (void* object = row.take(row.holder))
        {
            NotifyRelease(row.name);
            if (row.destroy)
                row.destroy(object);
        }
    }
}

// A service that a higher subsystem makes through its factory slot; null
// while no factory is registered.
template <class T>
static T* MakeFromFactory(KvToolsServiceFactory KvToolsFactories::*slot)
{
    const KvToolsServiceFactory factory = KvGetToolsFactories().*slot;
    return factory.create ? static_cast<T*>(factory.create()) : nullptr;
}

template <class T, class Make>
T* CKvToolsApp::GetService(Holder<T>& holder, bool create, Make make)
{
    // Released services are not handed out while and after they go.
    if (IsShutDown())
        return nullptr;
    T* object = holder.object.load(std::memory_order_acquire);
    if (object || !create)
        return IsShutDown() ? nullptr : object;
    KvMutexLock guard(m_lock);
    if (IsShutDown())
        return nullptr;
    object = holder.object.load(std::memory_order_acquire);
    if (object)
        return object;
    try
    {
        object = make();
    }
    catch (...)
    {
        object = nullptr;
    }
    if (object)
        holder.object.store(object, std::memory_order_release);
    return object;
}

// ---- clients ----

int CKvToolsApp::AddClient(bool noCount, int host)
{
    KvMutexLock guard(m_lock);
    if (!noCount)
    {
        if (m_firstHost == 0)
            m_firstHost = host;
        ++m_clientCount;
    }
    return 1;
}

namespace {

// Set while this thread drops the library's reference to itself: the
// detach inside may end the library's run, and that Shutdown must not
// unload the same handle a second time.
thread_local bool t_droppingSelf = false;

} // namespace

int CKvToolsApp::RemoveClient(bool noCount, int /*host*/)
{
    KvMutexLock guard(m_lock);
    if (!noCount)
    {
        // The count never goes below zero, so a client that removes itself
        // twice cannot hide a later client.
        if (m_clientCount > 0)
            --m_clientCount;
        if (m_clientCount == 0 && !t_droppingSelf)
        {
            t_droppingSelf = true;
            CKvSharedToolsHelper::GetInstance().UnloadToolsLibrary();
            t_droppingSelf = false;
        }
    }
    return 1;
}

int CKvToolsApp::GetVersion()
{
    return KV_TOOLS_INTERFACE_VERSION;
}

void CKvToolsApp::Initialize(int flags)
{
    KvMutexLock guard(m_lock);
    if (m_initialized || IsShutDown())
        return;
    m_initialized = true;

    // The message manager's owner is the thread that makes it, so the main
    // thread's id need not be handed over.
    GetLogManager(true);
    if (!(flags & 2))
    {
        CMainThreadMessageManager* existing = m_mainThreadMessages.object.load(std::memory_order_acquire);
        if (!existing || !existing->IsCreated())
        {
            CMainThreadMessageManager* made = new (std::nothrow) CMainThreadMessageManager();
            if (made)
            {
                CMainThreadMessageManager* old = m_mainThreadMessages.object.exchange(made, std::memory_order_acq_rel);
                delete old;
            }
        }
    }
    if (!(flags & 4))
        GetSystemPowerManager(true);
    if (CStringHelper* helper = GetStringHelper(true))
        helper->LoadSettings();
}

int CKvToolsApp::Shutdown(int host)
{
    KvMutexLock guard(m_lock);
    if (host != 0 && host != m_firstHost)
        return 1;
    // A Shutdown reached again through the unload below has nothing to add.
    static thread_local int depth = 0;
    if (depth > 0)
        return 1;
    ++depth;
    m_shutDown.store(true, std::memory_order_release);

    if (CProductInfo* info = m_productInfo.object.load())
        info->ReleaseResources();

    // The UI service and the global lock manager stay.
    ReleaseServices(false);

    CKvSharedToolsHelper& loader = CKvSharedToolsHelper::GetInstance();
    if (t_droppingSelf)
    {
        // The self-reference is on its way out already.
        for (int module : {KV_MODULE_DISC, KV_MODULE_PLAYER, KV_MODULE_WMFACTORY, KV_MODULE_IMAGE, KV_MODULE_READER})
            loader.UnloadModule(module);
    }
    else
    {
        loader.UnloadAll(false);
    }
    --depth;
    return 1;
}

bool CKvToolsApp::InitInstance()
{
    // A new life of the library: services may be made again.
    m_shutDown.store(false, std::memory_order_release);
    CKvSharedToolsHelper::GetInstance().SetSelfFlag(true);
    return KvApp::InitInstance();
}

bool CKvToolsApp::ExitInstance()
{
    Shutdown(0);
    return KvApp::ExitInstance();
}

// ---- services ----

CStringHelper* CKvToolsApp::GetStringHelper(bool create)
{
    return GetService(m_stringHelper, create, [] { return static_cast<CStringHelper*>(new CKvToolsStringHelper()); });
}

GlobalLockManager* CKvToolsApp::GetGlobalLockManager(bool create)
{
    // It survives Shutdown, so it is handed out afterwards too.
    GlobalLockManager* manager = m_globalLockManager.object.load(std::memory_order_acquire);
    if (manager || !create)
        return manager;
    KvMutexLock guard(m_lock);
    manager = m_globalLockManager.object.load(std::memory_order_acquire);
    if (!manager)
    {
        // The module's one manager, not one of its own: the library's code
        // that reaches locks without this object meets the same one.
        manager = GlobalLockManager::GetModuleInstance();
        m_globalLockManager.object.store(manager, std::memory_order_release);
    }
    return manager;
}

CTranslationHelper* CKvToolsApp::GetTranslationHelper(bool create)
{
    return GetService(m_translationHelper, create, [] { return new CTranslationHelper(); });
}

IKvSkinning* CKvToolsApp::GetSkinManager(bool create)
{
    return GetService(m_skinManager, create,
                      [] { return MakeFromFactory<IKvSkinning>(&KvToolsFactories::skinManager); });
}

CProductInfo* CKvToolsApp::GetProductInfo(bool create)
{
    return GetService(m_productInfo, create, [] {
        // The library holds itself open while its product definition exists.
        CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L"");
        return new CProductInfo();
    });
}

CLogManager* CKvToolsApp::GetLogManager(bool create)
{
    return GetService(m_logManager, create, [] { return new CLogManager(); });
}

KvMessageBoxHelper* CKvToolsApp::GetMessageBoxHelper(bool create)
{
    return GetService(m_messageBoxes, create,
                      [] { return MakeFromFactory<KvMessageBoxHelper>(&KvToolsFactories::messageBoxes); });
}

KvSmallIconHelper* CKvToolsApp::GetSmallIconHelper(bool create)
{
    return GetService(m_smallIcons, create,
                      [] { return MakeFromFactory<KvSmallIconHelper>(&KvToolsFactories::smallIcons); });
}

CAudioInputPluginOwner* CKvToolsApp::GetAudioInputPluginOwner(bool create)
{
    return GetService(m_pluginOwner, create, [] { return new CAudioInputPluginOwner(); });
}

CFileTypeSettingsArray* CKvToolsApp::GetFileTypeSettings(bool create)
{
    return GetService(m_fileTypes, create,
                      [] { return MakeFromFactory<CFileTypeSettingsArray>(&KvToolsFactories::fileTypes); });
}

CMainThreadMessageManager* CKvToolsApp::GetMainThreadMessageManager(bool create)
{
    return GetService(m_mainThreadMessages, create, [] { return new CMainThreadMessageManager(); });
}

CDateTimeHelper* CKvToolsApp::GetDateTimeHelper(bool create)
{
    return GetService(m_dateTimeHelper, create, [] { return new CDateTimeHelper(); });
}

CComObjectLoader* CKvToolsApp::GetComObjectLoader(bool create)
{
    return GetService(m_objectLoader, create, [] { return new CComObjectLoader(); });
}

CFileSystemManager* CKvToolsApp::GetFileSystemManager(bool create)
{
    return GetService(m_fileSystemManager, create, [] { return new CFileSystemManager(); });
}

KvUI* CKvToolsApp::GetUI(bool create)
{
    // Survives Shutdown like the global lock manager.
    KvUI* ui = m_ui.object.load(std::memory_order_acquire);
    if (ui || !create)
        return ui;
    KvMutexLock guard(m_lock);
    ui = m_ui.object.load(std::memory_order_acquire);
    if (!ui)
    {
        ui = MakeFromFactory<KvUI>(&KvToolsFactories::ui);
        if (ui)
            m_ui.object.store(ui, std::memory_order_release);
    }
    return ui;
}

CSystemPowerManager* CKvToolsApp::GetSystemPowerManager(bool create)
{
    return GetService(m_powerManager, create, [] { return new CSystemPowerManager(); });
}

// ---- factories ----

IGetInternetImage* CKvToolsApp::CreateInternetImage()
{
    KvToolsFactories factories = KvGetToolsFactories();
    return factories.createInternetImage ? factories.createInternetImage() : nullptr;
}

CSettingsFile* CKvToolsApp::GetSettingsFile(bool machine)
{
    KvMutexLock guard(m_lock);
    Holder<CSettingsFile>& holder = machine ? m_machineSettings : m_userSettings;
    CSettingsFile* file = holder.object.load(std::memory_order_acquire);
    if (!file)
    {
        KvString path = KvFileSystem::GetDirectoryAppdata();
        path.AppendPathComponent(L"Settings");
        path.EnsureSingleTrailingChar(L'/');
        path += machine ? L"Machine Settings.ini" : L"User Settings.ini";
        file = new (std::nothrow) CSettingsFile(KvFilename(path));
        if (file)
            holder.object.store(file, std::memory_order_release);
    }
    return file;
}

COptionsHelperTokenReplacer* CKvToolsApp::GetTokenReplacer(bool create)
{
    KvMutexLock guard(m_lock);
    COptionsHelperTokenReplacer* replacer = m_tokenReplacer.object.load(std::memory_order_acquire);
    if (!replacer && create)
    {
        replacer = new (std::nothrow) COptionsHelperTokenReplacer();
        if (replacer)
            m_tokenReplacer.object.store(replacer, std::memory_order_release);
    }
    return replacer;
}

CSettingsFileOptionsHelper* CKvToolsApp::CreateOptionsHelper(const wchar_t* keyPath, bool machine)
{
    KvMutexLock guard(m_lock);
    // The settings files and the replacer go at Shutdown; no helper may
    // point at them afterwards.
    if (IsShutDown())
        return nullptr;
    CSettingsFile* file = GetSettingsFile(machine);
    if (!file)
        return nullptr;
    return NewSettingsFileOptionsHelper(GetTokenReplacer(true), keyPath ? keyPath : L"", file);
}

CSettingsFileOptionsHelper* CKvToolsApp::CreateOptionsHelperReserved(int /*a*/, int /*b*/)
{
    return nullptr;
}

void* CKvToolsApp::CreateReserved24()
{
    return nullptr;
}

void* CKvToolsApp::CreateReserved25()
{
    return nullptr;
}

CZLib* CKvToolsApp::CreateZLib()
{
    return new (std::nothrow) CZLib();
}

void* CKvToolsApp::CreateReserved27(void* /*argument*/)
{
    return nullptr;
}

CSharedMemoryFile* CKvToolsApp::CreateSharedMemoryFile(const wchar_t* fileName, bool flag, int a, int b)
{
    return new (std::nothrow) CSharedMemoryFile(KvFilename(fileName ? fileName : L""), flag, a, b);
}

CSpellChecker* CKvToolsApp::CreateSpellChecker()
{
    KvToolsFactories factories = KvGetToolsFactories();
    return factories.createSpellChecker ? factories.createSpellChecker() : nullptr;
}

// ---- settings and components ----

void CKvToolsApp::RefreshOptionTokens()
{
    KvMutexLock guard(m_lock);
    if (COptionsHelperTokenReplacer* replacer = GetTokenReplacer(false))
        replacer->Refresh();
}

int CKvToolsApp::CopySettingsFiles(bool exportFiles, const wchar_t* folder)
{
    KvMutexLock guard(m_lock);
    if (IsShutDown())
        return 0;
    return ::CopySettingsFiles(GetTokenReplacer(true), exportFiles, folder ? folder : L"", GetSettingsFile(true),
                               GetSettingsFile(false));
}

int CKvToolsApp::CopySettingsKey(bool exportKey, const wchar_t* filePath, const wchar_t* keyPath,
                                 const wchar_t* const* names, int nameCount, bool machine)
{
    KvMutexLock guard(m_lock);
    if (IsShutDown())
        return 0;
    return ::CopySettingsKey(GetTokenReplacer(true), exportKey, filePath ? filePath : L"", keyPath ? keyPath : L"",
                             names, nameCount, GetSettingsFile(machine));
}

bool CKvToolsApp::EnsureComponentsInstalled(int mask)
{
    if (mask == 0)
        return true;
    KvToolsFactories factories = KvGetToolsFactories();
    if (!factories.getInstalledComponent)
        return false;
    // Component 9 is the audio codec library.
    bool result = !factories.getInstalledComponent(9, true).IsEmpty();
    if (mask & 16)
        result = !factories.getInstalledComponent(9, true).IsEmpty();
    return result;
}

void* CKvToolsApp::Alloc(int size)
{
    if (size < 0)
        return nullptr;
    return std::malloc(size > 0 ? size_t(size) : 1);
}

void CKvToolsApp::Free(void* block)
{
    std::free(block);
}

KvString CKvToolsApp::BuildCriticalErrorURL(const wchar_t* base, int code)
{
    KvString address(base ? base : L"");
    address.Trim();
    if (!address.StartsWith(L"http://", true) && !address.StartsWith(L"https://", true))
        return KvString();
    for (int i = 0; i < address.GetLength(); ++i)
    {
        const wchar_t c = address[i];
        // The base is a plain address: no query, fragment, blanks or controls.
        if (c <= L' ' || c == 0x7F || c == L'?' || c == L'#' || c == L'"' || c == L'<' || c == L'>')
            return KvString();
    }
    address.TrimRightChar(L'/');
    KvString number;
    number.Format(L"%d", code);
    return address + L"/critical_error_19.html?error=" + EncodeQueryValue(number);
}

void CKvToolsApp::ShowCriticalError(int code)
{
    KvString base;
    if (CProductInfo* info = GetProductInfo(false))
    {
        wchar_t* block = info->GetProductURL();
        base = block ? block : L"";
        SysFreeString(block);
    }
    if (base.IsEmpty())
        base = kDefaultWebSite;
    const KvString url = BuildCriticalErrorURL(base, code);
    if (!url.IsEmpty())
        OpenURLInBrowser(url);
    KvToolsFactories factories = KvGetToolsFactories();
    if (factories.notifyMainFrame)
        factories.notifyMainFrame(33768, 10039, 0);
}
