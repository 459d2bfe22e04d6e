// A fake tool library: GetKvToolsDLL hands out an IKvTools that records the
// calls the loader and the forwarders make. KV_FAKE_TOOLS_MODE=null makes
// GetKvToolsDLL answer null.
#include "core/KvTypes.h"
#include "system/IKvTools.h"
#include "trace.h"

#include <cstdlib>
#include <cstring>

namespace {

// Distinct addresses that stand for the services; a service exists once it
// was asked for with create set.
char g_services[32];
bool g_created[32];

template <typename T>
T* Service(int slot, bool create, const char* name)
{
    TestTrace("tools:%s(%d)", name, create ? 1 : 0);
    if (create)
        g_created[slot] = true;
    return g_created[slot] ? reinterpret_cast<T*>(&g_services[slot]) : nullptr;
}

class CFakeTools : public IKvTools
{
public:
    int AddClient(bool noCount, int host) override
    {
        TestTrace("tools:AddClient(%d,%d)", noCount ? 1 : 0, host);
        return 1;
    }
    int RemoveClient(bool noCount, int host) override
    {
        TestTrace("tools:RemoveClient(%d,%d)", noCount ? 1 : 0, host);
        return 1;
    }
    int GetVersion() override { return KV_TOOLS_INTERFACE_VERSION; }
    int Shutdown(int host) override
    {
        TestTrace("tools:Shutdown(%d)", host);
        return 1;
    }
    void Initialize(int flags) override { TestTrace("tools:Initialize(%d)", flags); }
    CStringHelper* GetStringHelper(bool c) override { return Service<CStringHelper>(5, c, "GetStringHelper"); }
    GlobalLockManager* GetGlobalLockManager(bool c) override { return Service<GlobalLockManager>(6, c, "GetGlobalLockManager"); }
    CTranslationHelper* GetTranslationHelper(bool c) override { return Service<CTranslationHelper>(7, c, "GetTranslationHelper"); }
    IKvSkinning* GetSkinManager(bool c) override { return Service<IKvSkinning>(8, c, "GetSkinManager"); }
    CProductInfo* GetProductInfo(bool c) override { return Service<CProductInfo>(9, c, "GetProductInfo"); }
    CLogManager* GetLogManager(bool c) override { return Service<CLogManager>(10, c, "GetLogManager"); }
    KvMessageBoxHelper* GetMessageBoxHelper(bool c) override { return Service<KvMessageBoxHelper>(11, c, "GetMessageBoxHelper"); }
    KvSmallIconHelper* GetSmallIconHelper(bool c) override { return Service<KvSmallIconHelper>(12, c, "GetSmallIconHelper"); }
    CAudioInputPluginOwner* GetAudioInputPluginOwner(bool c) override { return Service<CAudioInputPluginOwner>(13, c, "GetAudioInputPluginOwner"); }
    CFileTypeSettingsArray* GetFileTypeSettings(bool c) override { return Service<CFileTypeSettingsArray>(14, c, "GetFileTypeSettings"); }
    CMainThreadMessageManager* GetMainThreadMessageManager(bool c) override { return Service<CMainThreadMessageManager>(15, c, "GetMainThreadMessageManager"); }
    CDateTimeHelper* GetDateTimeHelper(bool c) override { return Service<CDateTimeHelper>(16, c, "GetDateTimeHelper"); }
    CComObjectLoader* GetComObjectLoader(bool c) override { return Service<CComObjectLoader>(17, c, "GetComObjectLoader"); }
    CFileSystemManager* GetFileSystemManager(bool c) override { return Service<CFileSystemManager>(18, c, "GetFileSystemManager"); }
    KvUI* GetUI(bool c) override { return Service<KvUI>(19, c, "GetUI"); }
    CSystemPowerManager* GetSystemPowerManager(bool c) override { return Service<CSystemPowerManager>(20, c, "GetSystemPowerManager"); }
    IGetInternetImage* CreateInternetImage() override { return nullptr; }
    CSettingsFileOptionsHelper* CreateOptionsHelper(const wchar_t* keyPath, bool machine) override
    {
        TestTrace("tools:CreateOptionsHelper(%ls,%d)", keyPath ? keyPath : L"(null)", machine ? 1 : 0);
        return reinterpret_cast<CSettingsFileOptionsHelper*>(&g_services[22]);
    }
    CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int a, int b) override
    {
        TestTrace("tools:CreateOptionsHelperReserved(%d,%d)", a, b);
        return nullptr;
    }
    void* CreateReserved24() override { return nullptr; }
    void* CreateReserved25() override { return nullptr; }
    CZLib* CreateZLib() override
    {
        TestTrace("tools:CreateZLib()");
        return reinterpret_cast<CZLib*>(&g_services[26]);
    }
    void* CreateReserved27(void*) override { return nullptr; }
    CSharedMemoryFile* CreateSharedMemoryFile(const wchar_t*, bool, int, int) override { return nullptr; }
    CSpellChecker* CreateSpellChecker() override
    {
        TestTrace("tools:CreateSpellChecker()");
        return reinterpret_cast<CSpellChecker*>(&g_services[29]);
    }
    void RefreshOptionTokens() override {}
    int CopySettingsFiles(bool, const wchar_t*) override { return 0; }
    int CopySettingsKey(bool, const wchar_t*, const wchar_t*, const wchar_t* const*, int, bool) override { return 0; }
    bool EnsureComponentsInstalled(int mask) override { return mask == 0; }
    void* Alloc(int size) override
    {
        TestTrace("tools:Alloc(%d)", size);
        return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    }
    void Free(void* block) override
    {
        TestTrace("tools:Free(%d)", block ? 1 : 0);
        std::free(block);
    }
    void ShowCriticalError(int) override {}
};

CFakeTools g_tools;

} // namespace

extern "C" {

KV_EXPORT int Attach(int host)
{
    TestTrace("tools:Attach(%d)", host);
    return 1;
}

KV_EXPORT int Detach()
{
    TestTrace("tools:Detach()");
    return 1;
}

KV_EXPORT IKvTools* GetKvToolsDLL(int version)
{
    TestTrace("tools:GetKvToolsDLL(%d)", version);
    const char* mode = std::getenv("KV_FAKE_TOOLS_MODE");
    if (mode && std::strcmp(mode, "null") == 0)
        return nullptr;
    return version == KV_TOOLS_INTERFACE_VERSION ? &g_tools : nullptr;
}

} // extern "C"
