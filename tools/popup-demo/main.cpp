// popup-demo [--skin FOLDER] [--layout FILE] KIND...
//
// Opens one popup of each kind named, in order, each modally until it ends,
// with the tool library (skin manager, product definition, translation) and
// the image library of the install folder (the build's library folder when
// QUORVANE_INSTALL_DIR is unset):
//
//   ok-cancel   an OK/Cancel popup with a Help button
//   done        the same in OK-only mode (one "Done" button)
//   fixed       a fixed-size dialog of the default width with a label and a field
//   text        the text popup over a few lines of text, 480 x 320
//
//   --skin FOLDER   load this skin instead of the configured one
//   --layout FILE   appended once each popup has painted: "popup <kind> <X id>",
//                   then "<control> <left> <top> <right> <bottom>" in the
//                   popup's client coordinates for its buttons, its field and
//                   its separator, then "ready"
//
// Prints "<kind> <result>" on standard output when a popup ends (1 OK, 2
// Cancel, -1 closed without a result), and for the text popup after OK the
// text as "text: <line>" lines. Exit code 0, or 1 when a library or the
// display could not be had.
#include "app/KvApp.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditControls.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/menus/KvOkCancelPopupWnd.h"
#include "ui/menus/KvReportControls.h"
#include "ui/menus/KvTextPopupWnd.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/KvControlsWndLayouts.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndTools.h"

#include "common/KvToolLibraries.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under the image library's text drawing, keeps its caches behind
// offsets the leak checker cannot follow; the demo's test checks its exit code.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

int ProgramHostId()
{
    return 1;
}

std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

// Writes where the popup's parts are once it has painted.
class LayoutWriter
{
public:
    explicit LayoutWriter(std::string path) : m_path(std::move(path)) {}

    void Write(const std::string& kind, KvOkCancelPopupWnd& popup, const std::vector<std::pair<std::string, KvWndPtr>>& extra)
    {
        if (m_path.empty())
            return;
        FILE* file = std::fopen(m_path.c_str(), "a");
        if (!file)
            return;
        std::fprintf(file, "popup %s %lu\n", kind.c_str(), static_cast<unsigned long>(popup.GetHandle()));
        std::vector<std::pair<std::string, KvWndPtr>> parts = {
            {"ok", popup.okButton},     {"cancel", popup.cancelButton}, {"apply", popup.applyButton},
            {"help", popup.helpButton}, {"left", popup.leftButton},     {"separator", popup.separator}};
        parts.insert(parts.end(), extra.begin(), extra.end());
        for (const auto& part : parts)
        {
            if (!part.second.IsValid())
                continue;
            const KvRect r = part.second->GetRect();
            std::fprintf(file, "%s %d %d %d %d\n", part.first.c_str(), r.left, r.top, r.right, r.bottom);
        }
        std::fputs("ready\n", file);
        std::fclose(file);
    }

private:
    std::string m_path;
};

// Tells the layout once the popup painted for the first time; the popups
// below call it from their first paint.
template <class Base>
class Shown : public Base
{
public:
    std::function<void()> onFirstPaint;

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override
    {
        const bool drawn = Base::OnDraw(buffer, left, top, right, bottom, cursor);
        if (onFirstPaint && this->GetLayoutCount() > 0)
        {
            // Once the paint is on the screen: the next pass of the loop.
            std::function<void()> call = std::move(onFirstPaint);
            onFirstPaint = nullptr;
            m_pending = std::move(call);
            this->SetTimer(TimerLayout, 1);
        }
        return drawn;
    }
    intptr_t OnTimer(unsigned id) override
    {
        if (id != TimerLayout)
            return Base::OnTimer(id);
        this->KillTimer(TimerLayout);
        if (m_pending)
        {
            std::function<void()> call = std::move(m_pending);
            m_pending = nullptr;
            call();
        }
        return 0;
    }

private:
    enum { TimerLayout = 1 };
    std::function<void()> m_pending;
};

class DemoPopup : public Shown<KvOkCancelPopupWnd>
{
public:
    KvString GetTitle() override { return doneOnly ? L"Done only" : L"OK and Cancel"; }
    int GetPopupType() override { return TypeFree; }
    bool HasHelp() override { return !doneOnly; }
    void OnLayout(CLayoutHelper* layout) override
    {
        KvOkCancelPopupWnd::OnLayout(layout);
        if (message.IsValid())
            LayoutTop(message, layout);
    }
    void OnInitialize() override
    {
        KvOkCancelPopupWnd::OnInitialize();
        message = AddStatic(doneOnly ? L"Everything is downloaded." : L"Download the open orders now?");
    }

    KvTypedWndPtr<KvStatic> message;
};

class DemoFixed : public Shown<KvFixedSizeOkCancelPopupWnd>
{
public:
    KvString GetTitle() override { return L"Log In"; }
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override
    {
        label = AddStatic(L"User name");
        LayoutTop(label, &layout);
        field = AddEditCtrl(L"");
        LayoutTop(field, &layout);
    }

    KvTypedWndPtr<KvStatic> label;
    KvTypedWndPtr<KvEditCtrl> field;
};

class DemoText : public Shown<KvTextPopupWnd>
{
};

int Fail(const char* what)
{
    std::fprintf(stderr, "popup-demo: %s\n", what);
    return 1;
}

const char kUsage[] = "usage: popup-demo [--skin FOLDER] [--layout FILE] ok-cancel|done|fixed|text...";

}  // namespace

int main(int argc, char** argv)
{
    std::string skin, layoutPath;
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--skin" || argument == "--layout") && i + 1 < argc)
            (argument == "--skin" ? skin : layoutPath) = argv[++i];
        else if (argument == "ok-cancel" || argument == "done" || argument == "fixed" || argument == "text")
            kinds.push_back(argument);
        else
            return Fail(kUsage);
    }
    if (kinds.empty())
        return Fail(kUsage);
    KvSetCurrentHostIdProc(&ProgramHostId);
    KvInstallToolsServiceHooks();
    kvtool::UseBuildLibraries();
    if (!kvtool::LoadLibraryOrSay("popup-demo", KV_MODULE_IMAGE) ||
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
    KvUI ui;
    KvScopedUI scoped(&ui);
    KvInstallUIHooks();
    if (!ui.GetDisplay(true))
        return Fail("no X display");
    LayoutWriter layout(layoutPath);
    for (const std::string& kind : kinds)
    {
        int result = -1;
        if (kind == "ok-cancel" || kind == "done")
        {
            DemoPopup popup;
            popup.doneOnly = kind == "done";
            popup.onFirstPaint = [&] { layout.Write(kind, popup, {{"message", popup.message}}); };
            result = popup.DoModal(KvWndPtr(), KvSize(360, 140));
        }
        else if (kind == "fixed")
        {
            DemoFixed popup;
            popup.onFirstPaint = [&] { layout.Write(kind, popup, {{"label", popup.label}, {"field", popup.field}}); };
            result = popup.DoModal(KvWndPtr(), KvSize(0, 0));
        }
        else
        {
            DemoText popup;
            popup.onFirstPaint = [&] { layout.Write(kind, popup, {{"edit", popup.editCtrl}}); };
            result = popup.ShowText(L"Track 1\r\nTrack 2\r\nTrack 3", 0, L"Text", KvSize(480, 320));
            if (result == 1)
            {
                std::printf("%s %d\n", kind.c_str(), result);
                std::string all = Utf8(popup.text);
                for (size_t at; (at = all.find("\r\n")) != std::string::npos;)
                    all.replace(at, 2, "\n");
                size_t start = 0;
                for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
                    std::printf("text: %s\n", all.substr(start, end - start).c_str());
                std::printf("text: %s\n", all.substr(start).c_str());
                std::fflush(stdout);
                continue;
            }
        }
        std::printf("%s %d\n", kind.c_str(), result);
        std::fflush(stdout);
    }
    return 0;
}
