// The controls gallery: one controls dialog with a section per group of the
// toolkit's controls, each logging what its controls report on the standard
// output. It loads the tool library of its install folder (the
// QUORVANE_INSTALL_DIR folder) for the product definition and the skin, and
// runs without them in plain colours when it is not there. It ends when its
// window is closed or on SIGTERM.
//
//   controls-gallery        prints "ready 0x<window id>" once it is shown
#include "tools/controls-gallery/GallerySection.h"
#include "tools/controls-gallery/ScrollingSection.h"

#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlMakers.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndTools.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

void GalleryLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    putchar('\n');
    fflush(stdout);
}

namespace {

const int kWidth = 520, kHeight = 360;

class GalleryWnd : public KvControlsWnd
{
public:
    void AddSection(GallerySection* section) { m_sections.emplace_back(section); }
    void CreateSections()
    {
        for (const auto& section : m_sections)
            section->Create(this);
        m_created = true;
    }
    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlsWnd::OnLayout(layout);
        // The window's first layout comes with its creation, before the sections.
        if (!m_created)
            return;
        layout->Deflate(GetSpacing(1));
        for (const auto& section : m_sections)
            section->Layout(this, layout);
    }

private:
    std::vector<std::unique_ptr<GallerySection>> m_sections;
    bool m_created = false;
};

}  // namespace

int main()
{
    // The product definition and the skin come from the tool library.
    KvInstallToolsServiceHooks();
    const bool tools = CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L"") &&
                       LoadProductInfo(L"", 1, false, false, 0, 0, 0);
    if (!tools)
        fprintf(stderr, "controls-gallery: no tool library; plain colours\n");
    KvRegisterControlMakers();

    KvUI ui;
    KvScopedUI scoped(&ui);
    KvInstallUIHooks();
    if (!ui.GetDisplay(true))
    {
        fprintf(stderr, "controls-gallery: no X display\n");
        return 1;
    }
    {
        GalleryWnd dialog;
        dialog.AddSection(new ScrollingSection());
        if (!CreateControlsWindow(&dialog, KvWndPtr(), L"Controls gallery", L"KvControlsGallery",
                                  KV_WS_CAPTION | KV_WS_VISIBLE, 0, 0, kWidth, kHeight))
        {
            fprintf(stderr, "controls-gallery: the window could not be made\n");
            return 1;
        }
        dialog.CreateSections();
        dialog.RecalcLayout(true);
        dialog.InvalidateRect(false, nullptr, 0);
        KvPumpUntil([] { return false; }, 200);
        GalleryLog("ready 0x%lx", static_cast<unsigned long>(dialog.GetHandle()));
        KvRunModalLoop(dialog.GetHandle());
    }
    KvSetCmdManagerSource(nullptr);
    return 0;
}
