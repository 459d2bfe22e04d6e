// Service interface of the shared tool library, reached through its export
// GetKvToolsDLL. The slot order is a binary contract between deliverables:
// never reorder, insert or remove operations.
#pragma once

#include <cstdint>

// Services owned by the tool library (never deleted by callers).
class CStringHelper;
class GlobalLockManager;
class CTranslationHelper;
class IKvSkinning;
class CProductInfo;
class CLogManager;
class KvMessageBoxHelper;
class KvSmallIconHelper;
class CAudioInputPluginOwner;
class CFileTypeSettingsArray;
class CMainThreadMessageManager;
class CDateTimeHelper;
class CComObjectLoader;
class CFileSystemManager;
class KvUI;
class CSystemPowerManager;

// Objects made by the factories (owned by the caller, deleted through their
// virtual destructors).
class IGetInternetImage; // made by the online services' CGetInternetImage
class CSettingsFileOptionsHelper;
class CZLib;
class CSharedMemoryFile;
class CSpellChecker;

// The one interface version GetKvToolsDLL answers.
enum
{
    KV_TOOLS_INTERFACE_VERSION = 190079
};

// No virtual destructor on purpose: objects are never deleted through it.
class IKvTools
{
public:
    // Client registration and start-up.
    virtual int AddClient(bool noCount, int host) = 0;                 // 0
    virtual int RemoveClient(bool noCount, int host) = 0;              // 1
    virtual int GetVersion() = 0;                                      // 2
    virtual int Shutdown(int host) = 0;                                // 3
    virtual void Initialize(int flags) = 0;                            // 4

    // Library-owned services, created on first request when create is set.
    virtual CStringHelper* GetStringHelper(bool create) = 0;                         // 5
    virtual GlobalLockManager* GetGlobalLockManager(bool create) = 0;                // 6
    virtual CTranslationHelper* GetTranslationHelper(bool create) = 0;               // 7
    virtual IKvSkinning* GetSkinManager(bool create) = 0;                            // 8
    virtual CProductInfo* GetProductInfo(bool create) = 0;                           // 9
    virtual CLogManager* GetLogManager(bool create) = 0;                             // 10
    virtual KvMessageBoxHelper* GetMessageBoxHelper(bool create) = 0;                // 11
    virtual KvSmallIconHelper* GetSmallIconHelper(bool create) = 0;                  // 12
    virtual CAudioInputPluginOwner* GetAudioInputPluginOwner(bool create) = 0;       // 13
    virtual CFileTypeSettingsArray* GetFileTypeSettings(bool create) = 0;            // 14
    virtual CMainThreadMessageManager* GetMainThreadMessageManager(bool create) = 0; // 15
    virtual CDateTimeHelper* GetDateTimeHelper(bool create) = 0;                     // 16
    virtual CComObjectLoader* GetComObjectLoader(bool create) = 0;                   // 17
    virtual CFileSystemManager* GetFileSystemManager(bool create) = 0;               // 18
    virtual KvUI* GetUI(bool create) = 0;                                            // 19
    virtual CSystemPowerManager* GetSystemPowerManager(bool create) = 0;             // 20

    // Factories: the caller owns the result.
    virtual IGetInternetImage* CreateInternetImage() = 0;                                      // 21
    virtual CSettingsFileOptionsHelper* CreateOptionsHelper(const wchar_t* keyPath, bool machine) = 0; // 22
    virtual CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int a, int b) = 0;          // 23
    virtual void* CreateReserved24() = 0;                                                       // 24
    virtual void* CreateReserved25() = 0;                                                       // 25
    virtual CZLib* CreateZLib() = 0;                                                            // 26
    virtual void* CreateReserved27(void* argument) = 0;                                         // 27
    virtual CSharedMemoryFile* CreateSharedMemoryFile(const wchar_t* fileName, bool flag, int a, int b) = 0; // 28
    virtual CSpellChecker* CreateSpellChecker() = 0;                                            // 29

    // Settings and components.
    virtual void RefreshOptionTokens() = 0;                                                     // 30
    virtual int CopySettingsFiles(bool exportFiles, const wchar_t* folder) = 0;                 // 31
    virtual int CopySettingsKey(bool exportKey, const wchar_t* filePath, const wchar_t* keyPath,
                                const wchar_t* const* names, int nameCount, bool machine) = 0;  // 32
    virtual bool EnsureComponentsInstalled(int mask) = 0;                                       // 33

    // Memory that crosses the library boundary is freed by the side that allocated it.
    virtual void* Alloc(int size) = 0;                                                          // 34
    virtual void Free(void* block) = 0;                                                         // 35

    virtual void ShowCriticalError(int code) = 0;                                               // 36

protected:
    IKvTools() = default;
    IKvTools(const IKvTools&) = default;
    IKvTools& operator=(const IKvTools&) = default;
    ~IKvTools() = default;
};

// The tool library's exports, looked up by name.
extern "C" {
typedef IKvTools* (*KvGetKvToolsDLLProc)(int version);
typedef int (*KvAttachProc)(int host);
typedef int (*KvDetachProc)();
}
