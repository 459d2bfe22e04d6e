// The start of a benchmark of the controls: HOME in the bench's temporary
// folder, the build's library folder as the install folder, the tool
// library with its product definition and a skin of the bench's own
// written into the folder and loaded by the tool library's skin manager
// (KvBenchLoadToolsAndSkin); then a controls dialog on a private Xvfb of
// 1024 x 768 with the controls module's makers (KvBenchDialog).
#pragma once

#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/menus/KvReportControls.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include "common/KvTestSupport.h"
#include "common/KvXvfb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

inline int KvBenchHostId()
{
    return 1;
}

// False, after saying why, when a library or the skin did not load.
inline bool KvBenchLoadToolsAndSkin(const char* bench, const kvtest::TempDir& home, const char* libraryFolder,
                                    const std::function<bool(const std::string& skinFolder)>& writeSkin)
{
    setenv("HOME", home.Path().c_str(), 1);
    setenv("QUORVANE_INSTALL_DIR", libraryFolder, 1);
    KvSetCurrentHostIdProc(&KvBenchHostId);
    KvInstallToolsServiceHooks();
    if (!GetImageApp() || !CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L"") ||
        !LoadProductInfo(L"", 1, false, false, 0, 0, 0))
    {
        printf("%s: the tool library or the image library did not load from %s\n", bench, libraryFolder);
        return false;
    }
    const std::string folder = home.File("skin") + "/";
    std::filesystem::create_directories(folder);
    IKvSkinning* skin = GetSkinning(true);
    if (!writeSkin(folder) || !skin || !skin->LoadSkinFolder(KvSysFromUtf8(folder.c_str()).c_str()))
    {
        printf("%s: the skin could not be made\n", bench);
        return false;
    }
    return true;
}

// The X server, the UI service on it and the dialog, ended in that order
// backwards when the object goes.
class KvBenchDialog
{
public:
    enum Outcome
    {
        Ready,
        Skipped,  // no X server here
        Failed,
    };

    KvBenchDialog() = default;
    ~KvBenchDialog()
    {
        if (dialog.IsWindow())
            dialog.DestroyWindow();
        KvSetCmdManagerSource(nullptr);
    }
    KvBenchDialog(const KvBenchDialog&) = delete;
    KvBenchDialog& operator=(const KvBenchDialog&) = delete;

    // The dialog at (0, 0) of the size, shown; says why when it is not Ready.
    Outcome Open(const char* bench, const wchar_t* windowClass, int width, int height)
    {
        kvtest::XvfbOptions options;
        options.width = 1024;
        options.height = 768;
        m_server.reset(new kvtest::XvfbServer(options));
        if (!m_server->IsReady())
        {
            printf("%s: skipped (%s)\n", bench, m_server->Error().c_str());
            return Skipped;
        }
        m_display.reset(new kvtest::ScopedDisplay(m_server->Name()));
        m_ui.reset(new KvUI());
        m_scopedUI.reset(new KvScopedUI(m_ui.get()));
        KvInstallUIHooks();
        KvInstallControlMakers();
        KvInstallReportMakers();
        if (!m_ui->GetDisplay(true) || !CreateControlsWindow(&dialog, KvWndPtr(), L"Bench", windowClass,
                                                             KV_WS_CAPTION | KV_WS_VISIBLE, 0, 0, width, height))
        {
            printf("%s: the dialog could not be made\n", bench);
            return Failed;
        }
        return Ready;
    }
    // What main answers for an outcome that is not Ready.
    static int ExitCode(Outcome outcome) { return outcome == Failed ? 1 : 0; }

private:
    std::unique_ptr<kvtest::XvfbServer> m_server;
    std::unique_ptr<kvtest::ScopedDisplay> m_display;
    std::unique_ptr<KvUI> m_ui;
    std::unique_ptr<KvScopedUI> m_scopedUI;

public:
    KvControlsWnd dialog;  // declared last: it ends first
};
