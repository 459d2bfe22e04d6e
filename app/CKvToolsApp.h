// The tool library's one application object: the library's KvApp (its
// attach count drives InitInstance and ExitInstance) and the service
// locator IKvTools through which every deliverable reaches the services the
// library owns. Services are made on first request under the object's
// recursive lock and released by Shutdown.
#pragma once

#include "app/KvApp.h"
#include "system/IKvTools.h"

#include "core/KvString.h"
#include "core/KvThread.h"

#include <atomic>

class COptionsHelperTokenReplacer;
class CSettingsFile;

class CKvToolsApp : public IKvTools, public KvApp
{
public:
    CKvToolsApp();
    ~CKvToolsApp();

    int AddClient(bool noCount, int host) override;
    int RemoveClient(bool noCount, int host) override;
    int GetVersion() override;
    int Shutdown(int host) override;
    void Initialize(int flags) override;

    CStringHelper* GetStringHelper(bool create) override;
    GlobalLockManager* GetGlobalLockManager(bool create) override;
    CTranslationHelper* GetTranslationHelper(bool create) override;
    IKvSkinning* GetSkinManager(bool create) override;
    CProductInfo* GetProductInfo(bool create) override;
    CLogManager* GetLogManager(bool create) override;
    KvMessageBoxHelper* GetMessageBoxHelper(bool create) override;
    KvSmallIconHelper* GetSmallIconHelper(bool create) override;
    CAudioInputPluginOwner* GetAudioInputPluginOwner(bool create) override;
    CFileTypeSettingsArray* GetFileTypeSettings(bool create) override;
    CMainThreadMessageManager* GetMainThreadMessageManager(bool create) override;
    CDateTimeHelper* GetDateTimeHelper(bool create) override;
    CComObjectLoader* GetComObjectLoader(bool create) override;
    CFileSystemManager* GetFileSystemManager(bool create) override;
    KvUI* GetUI(bool create) override;
    CSystemPowerManager* GetSystemPowerManager(bool create) override;

    IGetInternetImage* CreateInternetImage() override;
    CSettingsFileOptionsHelper* CreateOptionsHelper(const wchar_t* keyPath, bool machine) override;
    CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int a, int b) override;
    void* CreateReserved24() override;
    void* CreateReserved25() override;
    CZLib* CreateZLib() override;
    void* CreateReserved27(void* argument) override;
    CSharedMemoryFile* CreateSharedMemoryFile(const wchar_t* fileName, bool flag, int a, int b) override;
    CSpellChecker* CreateSpellChecker() override;

    void RefreshOptionTokens() override;
    int CopySettingsFiles(bool exportFiles, const wchar_t* folder) override;
    int CopySettingsKey(bool exportKey, const wchar_t* filePath, const wchar_t* keyPath,
                        const wchar_t* const* names, int nameCount, bool machine) override;
    bool EnsureComponentsInstalled(int mask) override;
    void* Alloc(int size) override;
    void Free(void* block) override;
    void ShowCriticalError(int code) override;

    bool InitInstance() override;
    bool ExitInstance() override;

    // True from the start of Shutdown until the next first attach: the
    // released services are not made again meanwhile.
    bool IsShutDown() const { return m_shutDown.load(std::memory_order_acquire); }

    // The critical-error page for a code under a base address: the base
    // without trailing '/', "/critical_error_19.html?error=" and the code,
    // percent-encoded. Empty when the base is not an http or https address.
    static KvString BuildCriticalErrorURL(const wchar_t* base, int code);

    // Tells an observer the name of each service as it is released (for
    // checking the order); null for none.
    typedef void (*ReleaseObserver)(const char* service);
    static void SetReleaseObserver(ReleaseObserver observer);

private:
    CKvToolsApp(const CKvToolsApp&) = delete;
    CKvToolsApp& operator=(const CKvToolsApp&) = delete;

    template <class T>
    struct Holder
    {
        std::atomic<T*> object{nullptr};
    };

    // Step 1 and 2 of every service operation: the object, or null when
    // it must not or need not be made.
    template <class T>
    T* Peek(Holder<T>& holder, bool create, bool& mustCreate);
    template <class T, class Make>
    T* GetService(Holder<T>& holder, bool create, Make make);
    // Releases the services in the one order of the release table; the
    // services that outlive Shutdown only with survivorsToo.
    void ReleaseServices(bool survivorsToo);

    CSettingsFile* GetSettingsFile(bool machine);
    COptionsHelperTokenReplacer* GetTokenReplacer(bool create);

    KvMutex m_lock;
    int m_clientCount;
    bool m_initialized;
    int m_firstHost;
    std::atomic<bool> m_shutDown;

    Holder<CStringHelper> m_stringHelper;
    Holder<GlobalLockManager> m_globalLockManager;
    Holder<CTranslationHelper> m_translationHelper;
    Holder<IKvSkinning> m_skinManager;
    Holder<CProductInfo> m_productInfo;
    Holder<CLogManager> m_logManager;
    Holder<KvMessageBoxHelper> m_messageBoxes;
    Holder<KvSmallIconHelper> m_smallIcons;
    Holder<CAudioInputPluginOwner> m_pluginOwner;
    Holder<COptionsHelperTokenReplacer> m_tokenReplacer;
    Holder<CSettingsFile> m_userSettings;
    Holder<CSettingsFile> m_machineSettings;
    Holder<CFileTypeSettingsArray> m_fileTypes;
    Holder<CMainThreadMessageManager> m_mainThreadMessages;
    Holder<CDateTimeHelper> m_dateTimeHelper;
    Holder<CComObjectLoader> m_objectLoader;
    Holder<CFileSystemManager> m_fileSystemManager;
    Holder<KvUI> m_ui;
    Holder<CSystemPowerManager> m_powerManager;
};

// The IKvTools that code of this module should use: the module's own
// application object when it is the tool library, else the loader's kept
// interface (null while the tool library is not loaded).
IKvTools* KvGetLocalTools();

// Services and factories of subsystems above this folder. Each registers
// its maker when the tool library is put together; until then the slot
// answers null. A service's destroy is called by Shutdown and by the
// application object's destructor.
struct KvToolsServiceFactory
{
    void* (*create)();
    void (*destroy)(void* service);
};
struct KvToolsFactories
{
    KvToolsServiceFactory skinManager;
    KvToolsServiceFactory messageBoxes;
    KvToolsServiceFactory smallIcons;
    KvToolsServiceFactory fileTypes;
    KvToolsServiceFactory ui;
    // Objects that belong to the caller.
    IGetInternetImage* (*createInternetImage)();
    CSpellChecker* (*createSpellChecker)();
    // The optional-component installer: the installed file of a component
    // (installing it when allowed), empty when there is none.
    KvString (*getInstalledComponent)(int component, bool installAllowed);
    // Posts the application message to the main frame window; false when
    // there is none.
    bool (*notifyMainFrame)(unsigned message, uintptr_t wParam, intptr_t lParam);
    // The translation service's popups: the language picker, run modally,
    // and the translation builder, true when it wrote a translation file.
    void (*showLanguagePicker)(CTranslationHelper* service);
    bool (*buildTranslation)(CTranslationHelper* service);
};
void KvSetToolsFactories(const KvToolsFactories& factories);
KvToolsFactories KvGetToolsFactories();
