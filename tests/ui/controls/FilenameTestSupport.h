// The file-name picker's fixtures. The tool library loaded is the stand-in
// (standin/standin_tools.cpp) answering a tools object of the test's own,
// whose only service is a message-box service that records what each
// chooser was asked and answers a set path, or with real set shows the
// real GTK chooser. A temporary folder tree holds the folders suggested.
#pragma once

#include "ControlsTestSupport.h"

#include "core/KvTextConvert.h"
#include "system/IKvTools.h"
#include "system/KvLibrary.h"
#include "ui/controls/KvFilenameWnd.h"
#include "ui/menus/KvMessageBoxHelper.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace fntest {

using kvtest::Narrow;

// The choosers' arguments as "save <path> <title>", "open <folder> <title>
// <multiple>", "folder <title> <folder> <create>".
class RecordingChoosers : public KvMessageBoxHelper
{
public:
    std::vector<std::string> asked;
    std::wstring answer;   // what a chooser answers (empty: cancelled)
    bool real = false;     // show the real GTK chooser instead

    wchar_t* BrowseForFolder(KvNativeId owner, const wchar_t* title, const wchar_t* folder, bool create) override
    {
        asked.push_back("folder " + Narrow(title) + " " + Narrow(folder) + " " + (create ? "1" : "0"));
        return real ? KvMessageBoxHelper::BrowseForFolder(owner, title, folder, create) : Answer();
    }
    wchar_t* BrowseForOpenFile(KvNativeId owner, const wchar_t* folder, const wchar_t* title, bool multiple) override
    {
        asked.push_back("open " + Narrow(folder) + " " + Narrow(title) + " " + (multiple ? "1" : "0"));
        return real ? KvMessageBoxHelper::BrowseForOpenFile(owner, folder, title, multiple) : Answer();
    }
    wchar_t* BrowseForSaveFile(KvNativeId owner, const wchar_t* path, const wchar_t* title) override
    {
        asked.push_back("save " + Narrow(path) + " " + Narrow(title));
        return real ? KvMessageBoxHelper::BrowseForSaveFile(owner, path, title) : Answer();
    }

private:
    wchar_t* Answer() { return SysAllocString(answer.c_str()); }
};

// Every service but the message boxes is absent.
class StandInTools : public IKvTools
{
public:
    RecordingChoosers choosers;

    int AddClient(bool, int) override { return 1; }
    int RemoveClient(bool, int) override { return 1; }
    int GetVersion() override { return KV_TOOLS_INTERFACE_VERSION; }
    int Shutdown(int) override { return 1; }
    void Initialize(int) override {}
    CStringHelper* GetStringHelper(bool) override { return nullptr; }
    GlobalLockManager* GetGlobalLockManager(bool) override { return nullptr; }
    CTranslationHelper* GetTranslationHelper(bool) override { return nullptr; }
    IKvSkinning* GetSkinManager(bool) override { return nullptr; }
    CProductInfo* GetProductInfo(bool) override { return nullptr; }
    CLogManager* GetLogManager(bool) override { return nullptr; }
    KvMessageBoxHelper* GetMessageBoxHelper(bool) override { return &choosers; }
    KvSmallIconHelper* GetSmallIconHelper(bool) override { return nullptr; }
    CAudioInputPluginOwner* GetAudioInputPluginOwner(bool) override { return nullptr; }
    CFileTypeSettingsArray* GetFileTypeSettings(bool) override { return nullptr; }
    CMainThreadMessageManager* GetMainThreadMessageManager(bool) override { return nullptr; }
    CDateTimeHelper* GetDateTimeHelper(bool) override { return nullptr; }
    CComObjectLoader* GetComObjectLoader(bool) override { return nullptr; }
    CFileSystemManager* GetFileSystemManager(bool) override { return nullptr; }
    KvUI* GetUI(bool) override { return nullptr; }
    CSystemPowerManager* GetSystemPowerManager(bool) override { return nullptr; }
    IGetInternetImage* CreateInternetImage() override { return nullptr; }
    CSettingsFileOptionsHelper* CreateOptionsHelper(const wchar_t*, bool) override { return nullptr; }
    CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int, int) override { return nullptr; }
    void* CreateReserved24() override { return nullptr; }
    void* CreateReserved25() override { return nullptr; }
    CZLib* CreateZLib() override { return nullptr; }
    void* CreateReserved27(void*) override { return nullptr; }
    CSharedMemoryFile* CreateSharedMemoryFile(const wchar_t*, bool, int, int) override { return nullptr; }
    CSpellChecker* CreateSpellChecker() override { return nullptr; }
    void RefreshOptionTokens() override {}
    int CopySettingsFiles(bool, const wchar_t*) override { return 0; }
    int CopySettingsKey(bool, const wchar_t*, const wchar_t*, const wchar_t* const*, int, bool) override { return 0; }
    bool EnsureComponentsInstalled(int mask) override { return mask == 0; }
    void* Alloc(int size) override { return size > 0 ? std::malloc(size_t(size)) : nullptr; }
    void Free(void* block) override { std::free(block); }
    void ShowCriticalError(int) override {}
};

// Until the category's search has published, at most a minute.
inline bool WaitDone(KvSuggestionCategory* category)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!category->IsDone() || category->IsRunning())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The process's stand-in tools, loaded once as the tool library; null when
// the stand-in library does not load.
inline StandInTools* LoadStandInTools()
{
    static StandInTools tools;
    static bool loaded = false;
    if (!loaded)
    {
        const std::string path = std::string(KV_STANDIN_TOOLS_DIR) + "libKvTools.so";
        void* library = dlopen(path.c_str(), RTLD_NOW);
        auto set = library ? reinterpret_cast<void (*)(void*)>(dlsym(library, "KvTestSetStandInTools")) : nullptr;
        if (!set)
            return nullptr;
        set(static_cast<IKvTools*>(&tools));
        loaded = CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(kvtest::FromUTF8(KV_STANDIN_TOOLS_DIR));
    }
    return loaded ? &tools : nullptr;
}

// A host with the controls' makers and the stand-in tools; a folder tree
// made per test under root().
class FilenameTest : public ctltest::ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        tools = LoadStandInTools();
        ASSERT_NE(nullptr, tools) << "the stand-in tool library did not load";
        tools->choosers.asked.clear();
        tools->choosers.answer.clear();
        tools->choosers.real = false;
        KvRegisterControlMakers();
    }

    std::string Root() const { return m_dir.File("tree"); }
    void MakeFolders(const std::vector<std::string>& folders) const
    {
        for (const std::string& folder : folders)
            std::filesystem::create_directories(Root() + "/" + folder);
    }

    // A picker in the host over its whole width.
    KvTypedWndPtr<KvFilenameWnd> Add(int mode, const std::string& name = std::string(),
                                     const KvString& filter = KvString())
    {
        KvTypedWndPtr<KvFilenameWnd> picker = host.AddFilenameWnd(mode, 0, ctltest::K(name), filter);
        if (picker.IsValid())
            Place(picker, KvRect(0, 0, 400, 40));
        return picker;
    }
    // Takes the picker out of the host and frees it: a control the host no
    // longer holds is its remover's to delete.
    void Drop(KvTypedWndPtr<KvFilenameWnd>& picker)
    {
        KvFilenameWnd* window = picker.Get();
        host.RemoveControl(&picker, nullptr);
        picker.Release();
        if (window)
        {
            window->DestroyWindow();
            delete window;
        }
    }
    static void Type(KvFilenameWnd* picker, const std::string& text)
    {
        picker->GetField()->SetText(ctltest::K(text), KvEditCtrlData::ChangeNotify, false);
    }
    static std::string Shown(KvFilenameWnd* picker)
    {
        return Narrow(picker->GetField()->GetWindowText());
    }

    StandInTools* tools = nullptr;
};

}  // namespace fntest
