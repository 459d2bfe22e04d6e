// Full repaints of an 800 x 600 drawn dialog with 100 filled windowless
// child controls: the toolkit's KvControlsWnd (its background and controls
// drawn into the off-screen buffer, then copied to the window with one
// XPutImage) against the same fills drawn with cairo straight onto an Xlib
// surface of the same window, on a private Xvfb (the test helper). Each
// repaint ends with XSync, so the server has done its part too. Printed as
// repaints per second and as ratios, the peer's time / ours (> 1 faster;
// KvBenchRounds.h).
#if KV_DRAW_WND_BENCH
#include "KvBenchRounds.h"

#include "runtime/KvCommandManager.h"

#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include "common/KvXvfb.h"

#include <cairo-xlib.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int kWidth = 800, kHeight = 600;
const int kColumns = 10, kRows = 10;       // 100 controls
// The grid ends exactly at the window's edges: the last column spans 730 to 800 and the last row
// 550 to 600. Larger cells or gaps would push controls outside the window and make the two sides'
// work differ.
const int kCellWidth = 70, kCellHeight = 50, kGap = 10;
const uint32_t kBackground = 0xF3F3F3;     // skin colour 0x00BBGGRR

// Gives each control its own colour: index 0 is 0x202020, index 1 is 0x222426 and index 99 is
// 0xE7AE72, still within 24 bits. Low bytes carry into the next one on the way, which does no harm
// as both sides use the same value.
uint32_t ColourOf(int index)
{
    return 0x202020u + uint32_t(index) * 0x010203u * 2;
}

// Fills row by row. Index 23 is column 3, row 2, so its cell is left 250, top 130, right 320,
// bottom 180.
KvRect CellOf(int index)
{
    const int x = kGap + (index % kColumns) * (kCellWidth + kGap);
    const int y = kGap + (index / kColumns) * (kCellHeight + kGap);
    return KvRect(x, y, x + kCellWidth, y + kCellHeight);
}

// A windowless control that fills its client area with its colour.
class FilledControl : public KvControlWnd
{
public:
    uint32_t colour = 0;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint*) override
    {
        buffer->FillSolidRect(KvRect(left, top, right, bottom), colour);
        return true;
    }
};

}  // namespace

int main()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char home[] = "/tmp/kvdrawbenchXXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    // Both variables have to be set before GetImageApp, which loads the image library.
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    if (!GetImageApp())
    {
        printf("draw bench: libKvImage.so did not load from %s\n", KV_IMAGE_LIB_DIR);
        return 1;
    }
    kvtest::XvfbOptions options;
    // The screen is larger than the 800 x 600 dialog, so the window at 0, 0 fits on it completely.
    options.width = 1024;
    options.height = 768;
    kvtest::XvfbServer server(options);
    // A missing server counts as a skip with exit code 0, unlike the failures around it, which
    // return 1.
    if (!server.IsReady())
    {
        printf("draw bench: skipped (%s)\n", server.Error().c_str());
        return 0;
    }
    kvtest::ScopedDisplay env(server.Name());
    {
        // The toolkit objects live in this inner block, so they are gone before env and server,
        // declared outside it, are destroyed.
        KvUI ui;
        KvScopedUI scoped(&ui);
        KvInstallUIHooks();
        Display* display = ui.GetDisplay(true);
        KvControlsWnd dialog;
        dialog.GetBackground().SetColor(kBackground);
        if (!display || !CreateControlsWindow(&dialog, KvWndPtr(), L"Bench", L"KvDrawBench",
                                              KV_WS_CAPTION | KV_WS_VISIBLE, 0, 0, kWidth, kHeight))
        {
            printf("draw bench: the dialog could not be made\n");
            return 1;
        }
        // Owns the controls. The dialog is given raw pointers to them, so they have to stay alive
        // until its window is destroyed.
        std::vector<std::unique_ptr<FilledControl>> controls;
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            controls.emplace_back(new FilledControl());
            FilledControl* control = controls.back().get();
            control->colour = ColourOf(i);
            control->Create(KvWndPtr(&dialog));
            dialog.AddControl(control, false);
            const KvRect r = CellOf(i);
            // Takes the cell's right and bottom edges, not its width and height.
            control->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        }
        // Lets the server finish creating and showing the window, so that this work does not fall
        // into the first measured repaint.
        XSync(display, False);
        const Window window = dialog.GetHandle();
        GC gc = DefaultGC(display, DefaultScreen(display));

        // Cairo cannot find out a window's size by itself, so the size given here must equal the
        // dialog's.
        cairo_surface_t* xlib =
            cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)), kWidth, kHeight);
        // Splits a skin colour, red in the lowest byte, into cairo's 0 to 1 range: 0x222426 gives
        // red 38/255, green 36/255 and blue 34/255.
        auto rgb = [](uint32_t skin, double* r, double* g, double* b) {
            *r = (skin & 0xFF) / 255.0;
            *g = ((skin >> 8) & 0xFF) / 255.0;
            *b = ((skin >> 16) & 0xFF) / 255.0;
        };
        KvBenchSide ours{"KvControlsWnd repaint", [&] {
                             // Paints by a direct call: no event loop runs here, so no Expose
                             // event is needed or waited for.
                             dialog.PaintWindow(display, window, gc, KvRect());
                             XSync(display, False);
                         }};
        KvBenchSide peer{"cairo on an Xlib surface", [&] {
                             cairo_t* cr = cairo_create(xlib);
                             double r, g, b;
                             rgb(kBackground, &r, &g, &b);
                             cairo_set_source_rgb(cr, r, g, b);
                             cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                             cairo_fill(cr);
                             // Same order as a dialog paint, background first and cells over it:
                             // 101 fills per repaint.
                             for (int i = 0; i < kColumns * kRows; ++i)
                             {
                                 const KvRect c = CellOf(i);
                                 rgb(ColourOf(i), &r, &g, &b);
                                 cairo_set_source_rgb(cr, r, g, b);
                                 cairo_rectangle(cr, c.left, c.top, c.Width(), c.Height());
                                 cairo_fill(cr);
                             }
                             cairo_destroy(cr);
                             // Hands over anything cairo still holds back, so it must come before
                             // XSync; otherwise the wait could end with drawing outstanding.
                             cairo_surface_flush(xlib);
                             XSync(display, False);
                         }};
        const KvBenchResult result = KvBenchRun("800 x 600 dialog, 100 filled controls, full repaint", ours, peer);
        // The medians are seconds per repaint, so 0.004 s prints as 250 repaints per second.
        printf("  repaints per second (median): %s %.0f, cairo %.0f; cairo time / ours (> 1 faster) %.2f\n",
               ours.name.c_str(), 1.0 / result.ours.median, 1.0 / result.peer.median,
               result.peer.median / result.ours.median);
        // Teardown order matters: the surface goes before the window it draws on, and the window
        // before the controls it points to.
        cairo_surface_destroy(xlib);
        dialog.DestroyWindow();
        controls.clear();
        KvSetCmdManagerSource(nullptr);
    }
    rmdir(home);
    return 0;
}
#else
#include <cstdio>

// Keeps the target buildable without the libraries; it reports that and exits with 0.
int main()
{
    printf("draw bench: built without kvui, cairo-xlib or the image library\n");
    return 0;
}
#endif
