// Pointer moves across a row of ten shaped split-view tabs (each tab's
// "Button" picture with transparent slanted sides, the tabs overlapping) in
// a controls dialog on a private Xvfb (the test helper), with a skin loaded
// by the built tool library: each move goes through the dialog to the tab
// control and then asks which tab is under the pointer (the shape hit test
// every paint and click makes); the hit test is also timed alone. Against
// cairo reading the alpha of the same shapes, drawn once at each tab's size
// into image surfaces, in the same order.
//
// Printed as times per call, as hit tests per second, and as ratios,
// the peer's time / ours (> 1 faster; KvBenchRounds.h).
#if KV_TABS_BENCH
#include "KvBenchRounds.h"
#include "KvBenchTools.h"

#include "ui/controls/KvTabCtrl.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int kWidth = 900, kHeight = 200;
const int kTabs = 10;
const int kCellWidth = 28, kCellHeight = 22, kSlant = 6;
const KvRect kStrip(10, 40, 890, 66);  // the tab control in the dialog

// Three cells (normal, selected, under the pointer), each a trapezoid with
// transparent slanted sides.
bool WriteTabPicture(const std::string& path)
{
    std::vector<uint32_t> pixels;
    const uint32_t colours[3] = {0xFFD6DAE0u, 0xFFFFFFFFu, 0xFFE5F1FBu};
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < 3 * kCellWidth; ++x)
        {
            const int inCell = x % kCellWidth;
            // The slant narrows the tab toward its top.
            const int inset = kSlant * (kCellHeight - y) / kCellHeight;
            const bool inside = inCell >= inset && inCell < kCellWidth - inset;
            pixels.push_back(inside ? colours[x / kCellWidth] : 0u);
        }
    const std::string pam = path + ".pam";
    kvtest::WriteFile(pam, kvtest::Pam(3 * kCellWidth, kCellHeight, pixels));
    const bool made = kvtest::RunQuiet({"convert", pam, "PNG32:" + path}) == 0;
    std::filesystem::remove(pam);
    return made;
}

bool WriteSkin(const std::string& folder)
{
    if (!WriteTabPicture(folder + "tab.png"))
        return false;
    kvtest::WriteFile(folder + "row.png.pam", kvtest::Pam(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)));
    if (kvtest::RunQuiet({"convert", folder + "row.png.pam", "PNG32:" + folder + "row.png"}) != 0)
        return false;
    kvtest::WriteFile(folder + "main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3" style="Standard"><Skin Name="Bench"/>
  <Frame><Colors Text="000000" Face3D="F0F0F0" Hilight3D="FFFFFF" Shadow3D="808080"/></Frame>
  <SplitViewTab OverlapLeft="6" OverlapRight="6">
    <Entry Name="Button" Bitmap="tab.png" NumberImages="3"/>
    <Entry Name="BorderRow" Bitmap="row.png"/>
  </SplitViewTab>
</ZWMS>
)");
    return true;
}

// The pointer's path: back and forth across the row at three heights (in
// the slanted part, the middle and near the bottom), a point every 2 pixels.
std::vector<KvPoint> PointerPath()
{
    std::vector<KvPoint> path;
    for (int y : {3, 11, 19})
        for (int x = 0; x < kStrip.Width(); x += 2)
            path.push_back(KvPoint(kStrip.left + (y == 11 ? kStrip.Width() - 1 - x : x), kStrip.top + y));
    return path;
}

}  // namespace

int main()
{
    kvtest::TempDir home("kvtabsbench");
    if (!KvBenchLoadToolsAndSkin("tabs bench", home, KV_BENCH_LIB_DIR, &WriteSkin))
        return 1;
    const std::string skinFolder = home.File("skin") + "/";
    {
        KvBenchDialog bench;
        const KvBenchDialog::Outcome outcome = bench.Open("tabs bench", L"KvTabsBench", kWidth, kHeight);
        if (outcome != KvBenchDialog::Ready)
            return KvBenchDialog::ExitCode(outcome);
        KvControlsWnd& dialog = bench.dialog;
        KvTypedWndPtr<KvTabCtrl> tabs = dialog.AddTabCtrl(KvTabCtrl::StyleSplitView, 100, 100);
        if (!tabs.IsValid())
        {
            printf("tabs bench: the tab control could not be made\n");
            return 1;
        }
        for (int i = 0; i < kTabs; ++i)
        {
            auto* tab = new KvTabCtrlTab(KvString(L"Tab ") + KvString(std::to_wstring(i + 1).c_str()));
            tab->fixedTextWidth = 50;  // no labels: the hit test alone
            tabs->InsertTab(tab, i);
        }
        tabs->SetSelected(4, false, false);
        tabs->SetWindowPos(kStrip.left, kStrip.top, kStrip.right, kStrip.bottom, 0, nullptr);
        tabs->RecalcLayout(true);

        // The peer's shapes: each tab's cell stretched to its rectangle, once.
        cairo_surface_t* cells = cairo_image_surface_create_from_png((skinFolder + "tab.png").c_str());
        struct PeerTab
        {
            KvRect rect;
            cairo_surface_t* shape;
        };
        std::vector<PeerTab> peerTabs;
        for (int i = 0; i < kTabs; ++i)
        {
            const KvRect r = tabs->GetTab(i)->tabRect;
            cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.Width(), r.Height());
            cairo_t* cr = cairo_create(shape);
            cairo_scale(cr, double(r.Width()) / kCellWidth, double(r.Height()) / kCellHeight);
            const int cell = i == tabs->GetSelected() ? 1 : 2;
            cairo_set_source_surface(cr, cells, -cell * kCellWidth, 0);
            cairo_rectangle(cr, 0, 0, kCellWidth, kCellHeight);
            cairo_clip(cr);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(shape);
            peerTabs.push_back({r, shape});
        }
        KvNumberArray<int> drawOrder;
        tabs->GetTabsInDrawOrder(drawOrder, true);
        const std::vector<int> order(drawOrder.GetData(), drawOrder.GetData() + drawOrder.GetCount());
        const KvRect client = tabs->GetClientRect();

        const std::vector<KvPoint> path = PointerPath();
        size_t step = 0;
        long found = 0, peerFound = 0;
        auto peerHit = [&](const KvPoint& p) {
            const KvPoint local(p.x - kStrip.left, p.y - kStrip.top);
            int hit = -1;
            if (client.Contains(local))
                for (int i : order)
                {
                    const PeerTab& t = peerTabs[size_t(i)];
                    if (!t.rect.Contains(local))
                        continue;
                    const uint32_t* row = reinterpret_cast<const uint32_t*>(
                        cairo_image_surface_get_data(t.shape) +
                        (local.y - t.rect.top) * cairo_image_surface_get_stride(t.shape));
                    if (row[local.x - t.rect.left] >> 24)
                        hit = i;
                }
            peerFound += hit >= 0;
        };
        KvBenchSide peer{"alpha read, cairo surfaces", [&] { peerHit(path[step++ % path.size()]); }};

        // The hit test alone, as every paint and click asks it.
        KvBenchSide hitTest{"KvTabCtrl::TabFromPoint", [&] {
                                const KvPoint p = path[step++ % path.size()];
                                found += tabs->TabFromPoint(KvPoint(p.x - kStrip.left, p.y - kStrip.top)) >= 0;
                            }};
        KvBenchResult r = KvBenchRun("shape hit tests across ten shaped split-view tabs", hitTest, peer);
        printf("  hit tests per second: %.0f KvTabCtrl, %.0f cairo (median)\n", 1.0 / r.ours.median,
               1.0 / r.peer.median);
        // A pointer move through the dialog to the tab control, then the hit test.
        KvBenchSide move{"pointer move and hit test", [&] {
                             KvPoint p = path[step++ % path.size()];
                             dialog.OnMouseMoveRaw(&p);
                             found += tabs->TabFromPoint(KvPoint(p.x - kStrip.left, p.y - kStrip.top)) >= 0;
                         }};
        r = KvBenchRun("pointer moves across ten shaped split-view tabs", move, peer);
        printf("  moves per second: %.0f KvTabCtrl, hit tests per second %.0f cairo (median)\n", 1.0 / r.ours.median,
               1.0 / r.peer.median);
        if (found == 0 || peerFound == 0)
            printf("  (no tab was ever found: the row is not where the bench looks)\n");

        for (const PeerTab& t : peerTabs)
            cairo_surface_destroy(t.shape);
        cairo_surface_destroy(cells);
    }
    KvSetToolsServiceHooks(KvToolsServiceHooks());
    return 0;
}
#else
#include <cstdio>

int main()
{
    printf("tabs bench: built without kvui, cairo or the tool and image libraries\n");
    return 0;
}
#endif
