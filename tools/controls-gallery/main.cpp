// controls-gallery [--skin FOLDER] [--log FILE] [--layout FILE]
//
// Shows every control of the toolkit's controls module and its edit fields in
// one controls dialog, section by section, as a program of the system shows them: the
// tool library (its skin manager and product definition) and the image
// library from the install folder (the build's library folder when
// QUORVANE_INSTALL_DIR is unset), the windows made in this process.
//
//   --skin FOLDER   load this skin instead of the configured one
//   --log FILE      append one line per notification a control fires,
//                   "<control> <notification>" (70 click, 71 repeat step,
//                   72 hover, 73 double click) or with the value it reports
//                   (the scroll bars' 90, the slider's 50 and 51, the tabs'
//                   80 and 81), or an edit field's 21, 22 and 1002, flushed at
//                   once (Gallery.h has the lines)
//   --layout FILE   written once the dialog has painted: "window <X id>", then
//                   "<control> <left> <top> <right> <bottom>" in the dialog's
//                   client coordinates for every control and the parts the
//                   sections name, then "ready"
//
// It runs until the dialog is closed or the process is told to end (SIGTERM).
// Exit code 0, or 1 when a library or the dialog could not be made.
#include "Gallery.h"

#include "app/KvApp.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvSpinButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditControls.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/menus/KvReportControls.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndTools.h"

#include "common/KvToolLibraries.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnTerminate(int)
{
    g_stop = 1;
}

int ProgramHostId()
{
    return 1;
}

// --- the sections --------------------------------------------------------------------------

void AddButtons(Gallery& g)
{
    g.Add("button", g.AddButton(L"OK"));
    KvTypedWndPtr<KvButton> disabled = g.Add("disabled", g.AddButton(L"Disabled"));
    if (disabled.IsValid())
        disabled->EnableWindow(false);
    KvTypedWndPtr<KvButton> repeat = g.Add("repeat", g.AddButton(L"Hold me"));
    if (repeat.IsValid())
        repeat->SetAutoRepeat(300, 80);
    KvTypedWndPtr<KvButton> hover = g.AddButton(L"Hover");
    if (hover.IsValid())
    {
        KvCallbackHandlers none;
        none.plain = [] {};
        hover->AddHoverCallback(nullptr, none);
        g.Add("hover", hover);
    }
}

void AddCheckboxes(Gallery& g)
{
    g.Add("check", g.AddCheckbox(L"Unchecked", KV_CHECK_UNCHECKED));
    g.Add("checked", g.AddCheckbox(L"Checked", KV_CHECK_CHECKED));
    g.Add("mixed", g.AddCheckbox(L"Indeterminate", KV_CHECK_INDETERMINATE));
}

void AddRadios(Gallery& g)
{
    for (int i = 0; i < 3; ++i)
    {
        const std::wstring n = std::to_wstring(i);
        g.Add("radio" + std::to_string(i), g.Radios().AddRadio((L"Choice " + n).c_str(), (L"v" + n).c_str()));
    }
    g.Radios().CheckFirst();
}

void AddSpinButtons(Gallery& g)
{
    g.Add("up", g.AddSpinButton(KV_SPIN_UP), KvSize(20, 12));
    g.Add("down", g.AddSpinButton(KV_SPIN_DOWN), KvSize(20, 12));
}

void AddStatics(Gallery& g)
{
    g.Add("label", g.AddStatic(L"A label"));
    g.Add("framed", g.AddStaticEx(L"Framed", false, true, false));
    g.Add("command", g.AddSelfLinkStatic(L"Command"));
    g.Add("link", g.AddLinkStatic(L"A link", L"example.com"));
}

// Each entry a section of the dialog, in this order.
const GallerySection kSections[] = {
    {L"Buttons", &AddButtons},
    {L"Check boxes", &AddCheckboxes},
    {L"Radio buttons", &AddRadios},
    {L"Spin buttons", &AddSpinButtons},
    {L"Labels and links", &AddStatics},
    {L"Scroll bars and slider", &AddScrollingSection},
    {L"Tabs", &AddTabsSection},
    {L"Group box and picture", &AddGroupSection},
    {L"Progress bars", &AddProgressSection},
    {L"Edit fields", &AddEditSection},
    {L"Combo boxes", &AddComboSection},
};

int Fail(const char* what)
{
    std::fprintf(stderr, "controls-gallery: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string skin, logPath, layoutPath;
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 == argc)
            return Fail("usage: controls-gallery [--skin FOLDER] [--log FILE] [--layout FILE]");
        if (option == "--skin")
            skin = argv[i + 1];
        else if (option == "--log")
            logPath = argv[i + 1];
        else if (option == "--layout")
            layoutPath = argv[i + 1];
        else
            return Fail("usage: controls-gallery [--skin FOLDER] [--log FILE] [--layout FILE]");
    }
    std::signal(SIGTERM, &OnTerminate);
    KvSetCurrentHostIdProc(&ProgramHostId);
    KvInstallToolsServiceHooks();
    kvtool::UseBuildLibraries();
    if (!kvtool::LoadLibraryOrSay("controls-gallery", KV_MODULE_IMAGE) ||
        !CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L"") || !LoadProductInfo(L"", 1, false, false, 0, 0, 0))
        return Fail("the tool library or its product definition did not load");

    KvInstallControlMakers();
    KvInstallReportMakers();
    KvInstallEditMakers();
    KvInstallSkinControlHooks();
    if (!skin.empty())
    {
        IKvSkinning* skinning = GetSkinning(true);
        if (!skinning || !skinning->LoadSkinFolder(KvSysFromUtf8(skin.c_str()).c_str()))
            return Fail("the skin did not load");
    }
    FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "a");
    if (!logPath.empty() && !log)
        return Fail("the log cannot be written");
    int result = 0;
    {
        KvUI ui;
        KvScopedUI scoped(&ui);
        KvInstallUIHooks();
        if (!ui.GetDisplay(true))
            return Fail("no X display");
        Gallery gallery(log);
        if (!CreateControlsWindow(&gallery, KvWndPtr(), L"Controls", L"KvControlsGallery", KV_WS_CAPTION | KV_WS_VISIBLE,
                                  40, 40, 680, 1060))
            return Fail("the dialog could not be made");
        for (const GallerySection& section : kSections)
        {
            gallery.BeginSection(section.caption);
            section.add(gallery);
        }
        gallery.RecalcLayout(true);
        gallery.InvalidateRect(false, nullptr, 0);
        KvPumpUntil([&] { return gallery.draws > 0 || gallery.closed || g_stop; }, 10000);
        if (!layoutPath.empty() && !gallery.WriteLayout(layoutPath))
            result = Fail("the layout cannot be written");
        while (!g_stop && !gallery.closed && result == 0 &&
               KvPumpUntil([&] { return g_stop != 0 || gallery.closed; }, 200))
        {
        }
        gallery.DestroyWindow();
    }
    if (log)
        std::fclose(log);
    return result;
}
