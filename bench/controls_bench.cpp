// A dialog of 100 controls of the controls module (push buttons, image
// buttons with an alpha hit mask, check boxes, radio buttons and links, ten
// by ten) on a private Xvfb (the test helper), with a skin of flat pictures
// loaded by the built tool library:
//
// - pointer moves: each move goes through the dialog to the control under
//   the pointer (its hit test, the mask read for image buttons) and then
//   every control works out its visual state; against cairo finding the
//   cell under the point and, over an image button, drawing its mask cell
//   into a scratch surface and reading the alpha there;
// - one paint: the visual states and every control drawn into an off-screen
//   800 x 600 buffer; against cairo and Pango drawing the same state images
//   stretched into the same rectangles and the same captions, each laid out
//   as it is drawn.
//
// Printed as times per call and ratios, the peer's time / ours (> 1 faster;
// KvBenchRounds.h).
#if KV_CONTROLS_BENCH
#include "KvBenchRounds.h"
#include "KvBenchTools.h"

#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvControlMakers.h"
#include "ui/controls/KvRadio.h"
#include "ui/controls/KvStatic.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include "common/KvTestSupport.h"
#include "common/KvXvfb.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The grid fits the window: 10 * (70 + 8) + 8 = 788 of 800 pixels across and 10 * (30 + 8) + 8 =
// 388 of 600 down.
const int kWidth = 800, kHeight = 600;
const int kColumns = 10, kRows = 10;
const int kCellWidth = 70, kCellHeight = 30, kGap = 8;
const int kMaskSide = 24;

// A control's kind is its index % KindCount. With five kinds and ten columns each column holds a
// single kind. The order also indexes captionText in main.
enum Kind
{
    PushButton,
    MaskedButton,
    CheckBox,
    Radio,
    Link,
    KindCount
};

// Places the dialog's controls and the peer's drawing and hit tests alike, so both sides work on
// the same layout. Index 11 is column 1, row 1, and a masked button (11 % 5 = 1): x = 8 + 78 = 86,
// y = 8 + 38 = 46, giving the rectangle (86, 46, 110, 70).
KvRect CellOf(int index)
{
    const int x = kGap + (index % kColumns) * (kCellWidth + kGap);
    const int y = kGap + (index / kColumns) * (kCellHeight + kGap);
    const int width = index % KindCount == MaskedButton ? kMaskSide : kCellWidth;
    const int height = index % KindCount == MaskedButton ? kMaskSide : kCellHeight;
    return KvRect(x, y, x + width, y + height);
}

// A PNG of flat cells (the last one, for a mask, transparent on its left half).
bool WriteCells(const std::string& path, int cell, const std::vector<uint32_t>& argb, bool maskLast)
{
    const std::string pam = path + ".pam";
    const int width = cell * int(argb.size());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint32_t p = argb[size_t(x / cell)];
            // Clears only the alpha byte. With 24-pixel cells, columns 0 to 11 of the last cell
            // become transparent and 12 to 23 stay opaque.
            if (maskLast && x / cell == int(argb.size()) - 1 && x % cell < cell / 2)
                p &= 0x00FFFFFF;
            pixels.push_back(p);
        }
    kvtest::WriteFile(pam, kvtest::Pam(width, cell, pixels));
    // The PNG32 prefix makes convert store an alpha channel even for a strip that is opaque
    // throughout.
    return kvtest::RunQuiet({"convert", pam, "PNG32:" + path}) == 0;
}

// One ARGB colour for each cell of a strip, so each list's length must equal NumberImages of its
// entry in main.xml. Cell 0 is what the peer draws at rest and cell 1 under the pointer.
const std::vector<uint32_t> kButton = {0xFF2050A0, 0xFF30A040, 0xFFA03020, 0xFF707070};
// The fifth cell is the hit mask, not a state picture; the peer reads it at offset 4 * kMaskSide.
const std::vector<uint32_t> kMasked = {0xFF6040A0, 0xFF60A040, 0xFFA06020, 0xFF707070, 0xFFFFFFFF};
// Toggles take two cells for each state; the peer picks 2 * state + checked.
const std::vector<uint32_t> kToggle = {0xFF101080, 0xFF1010F0, 0xFF108010, 0xFF10F010,
                                       0xFF801010, 0xFFF01010, 0xFF505050, 0xFFB0B0B0};

// File names are appended directly, so the folder must end in a slash. If a strip can't be
// written, it returns false before main.xml exists.
bool WriteSkin(const std::string& folder)
{
    if (!WriteCells(folder + "button.png", 24, kButton, false) ||
        !WriteCells(folder + "masked.png", kMaskSide, kMasked, true) ||
        !WriteCells(folder + "toggle.png", 14, kToggle, false))
        return false;
    // Main asks for the image button by the section and entry names "Bench" and "Masked", so a
    // rename here must be made there too.
    kvtest::WriteFile(folder + "main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3" style="Standard"><Skin Name="Bench"/>
  <Frame>
    <Colors Text="000000" Face3D="F0F0F0" Hilight3D="FFFFFF" Shadow3D="808080"/>
    <Entry Name="Button" Bitmap="button.png" NumberImages="4" TextColor="FFFFFF"/>
    <Entry Name="CheckBox" Bitmap="toggle.png" NumberImages="8" TextColor="101010"/>
    <Entry Name="RadioButton" Bitmap="toggle.png" NumberImages="8" TextColor="101010"/>
    <Entry Name="TextBox" TextColor="302010"/>
  </Frame>
  <Bench><Entry Name="Masked" Bitmap="masked.png" NumberImages="5"/></Bench>
</ZWMS>
)");
    return true;
}

// The pointer's path: a zigzag over the whole grid, a point every 3 pixels.
std::vector<KvPoint> PointerPath()
{
    std::vector<KvPoint> path;
    for (int row = 0; row < kRows; ++row)
    {
        // Ten pixels below the top of the row lies inside both the 30-pixel cells and the 24-pixel
        // image buttons.
        const int y = kGap + row * (kCellHeight + kGap) + 10;
        // Gives 260 points a row, 2600 in all. Odd rows run from x = 780 down to 3, so the pointer
        // goes on from the side where the last row ended. Points between the cells are kept too,
        // so some moves hit nothing.
        for (int x = 0; x < kColumns * (kCellWidth + kGap); x += 3)
            path.push_back(KvPoint(row % 2 ? kColumns * (kCellWidth + kGap) - x : x, y));
    }
    return path;
}

// The peer's font: the image library's settings, through Pango's own objects.
struct PeerText
{
    // Created new rather than taken as Pango's shared default map, so this struct owns it and must
    // release it.
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = nullptr;
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    PeerText()
    {
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
        context = pango_font_map_create_context(map);
        // An absolute size is in device units: 12 * PANGO_SCALE means 12 pixels, and the
        // resolution set above doesn't scale it.
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    }
    ~PeerText()
    {
        pango_font_description_free(font);
        g_object_unref(context);
        g_object_unref(map);
    }
};

}  // namespace

int main()
{
    kvtest::TempDir home("kvcontrolsbench");
    if (!KvBenchLoadToolsAndSkin("controls bench", home, KV_BENCH_LIB_DIR, &WriteSkin))
        return 1;
    const std::string skinFolder = home.File("skin") + "/";
    {
        // This block ends before the service hooks are reset at the bottom, so the dialog, the
        // radio array and the buffer are destroyed while the hooks are still in place.
        KvBenchDialog bench;
        const KvBenchDialog::Outcome outcome = bench.Open("controls bench", L"KvControlsBench", kWidth, kHeight);
        if (outcome != KvBenchDialog::Ready)
            return KvBenchDialog::ExitCode(outcome);
        KvControlsWnd& dialog = bench.dialog;
        // Declared after the dialog it points to, and so destroyed before it.
        KvRadioArray radios(&dialog);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            KvWndPtr control;
            switch (i % KindCount)
            {
            case PushButton: control = dialog.AddButton(L"Button"); break;
            case MaskedButton: control = dialog.AddSkinButton(L"Bench", L"Masked", L""); break;
            // Check boxes have indices 2, 7, 12 and so on, so i % 2 leaves every other one
            // checked; the peer picks its toggle cell by the same parity.
            case CheckBox: control = dialog.AddCheckbox(L"Check", i % 2); break;
            case Radio: control = radios.AddRadio(L"Radio"); break;
            default: control = dialog.AddLinkStatic(L"A link", L"example.com"); break;
            }
            const KvRect r = CellOf(i);
            control->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        }
        const std::vector<KvPoint> path = PointerPath();
        // Both pointer benchmarks advance this one counter, so each picks up the path where the
        // previous call stopped. The modulo at its use wraps it to the start of the path.
        size_t step = 0;
        CGDIBuffer buffer(kWidth, kHeight, nullptr, 0, nullptr, false);
        // Column (300 - 8) / 78 = 3 and row (200 - 8) / 38 = 5 make this control 53, a radio
        // button, so the pointer rests on a control during each paint.
        KvPoint cursor(300, 200);
        // Used for the paint below and again as the timed paint. The visual states are brought up
        // to date for the cursor before the controls are drawn.
        auto paint = [&] {
            buffer.Erase(0xF3F3F3, 255);
            dialog.UpdateVisualState(&cursor);
            dialog.DrawControls(&buffer, 0, 0, kWidth, kHeight, &cursor);
        };
        paint();  // the hit rectangles of check boxes, radios and links come from a paint

        // The peer's pictures and text.
        cairo_surface_t* buttonCells = cairo_image_surface_create_from_png((skinFolder + "button.png").c_str());
        cairo_surface_t* maskedCells = cairo_image_surface_create_from_png((skinFolder + "masked.png").c_str());
        cairo_surface_t* toggleCells = cairo_image_surface_create_from_png((skinFolder + "toggle.png").c_str());
        // Exactly one mask cell in size, so painting the shifted strip into it is cut to that cell
        // without a clip.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMaskSide, kMaskSide);
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        PeerText text;
        const char* captionText[KindCount] = {"Button", "", "Check", "Radio", "A link"};
        // Cell n of a strip stretched over r.
        auto drawCell = [](cairo_t* cr, cairo_surface_t* cells, int side, int cell, const KvRect& r) {
            // The source holds the whole strip, so the clip keeps neighbouring cells from spilling
            // out of r. Cell 1 of a 24-pixel strip is shifted by -24 to the origin, then stretched
            // by 70 / 24 across and 30 / 24 down for a push button. Save and restore keep clip and
            // scale from reaching the next control.
            cairo_save(cr);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_clip(cr);
            cairo_translate(cr, r.left, r.top);
            cairo_scale(cr, double(r.Width()) / side, double(r.Height()) / side);
            cairo_set_source_surface(cr, cells, -cell * side, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        };
        // Index of the cell the peer last found under the pointer, or -1 for none. The peer's
        // paint reads it too, to draw that cell in state 1, so it carries over from the pointer
        // runs.
        int peerHot = -1;

        KvBenchSide oursMove{"pointer move, KvControlsWnd", [&] {
                                 // A copy, since the dialog's handler takes a pointer to a
                                 // non-const point and the path must stay unchanged.
                                 KvPoint p = path[step++ % path.size()];
                                 dialog.OnMouseMoveRaw(&p);
                                 dialog.UpdateVisualState(&p);
                             }};
        KvBenchSide peerMove{"pointer move, cairo", [&] {
                                 const KvPoint p = path[step++ % path.size()];
                                 peerHot = -1;
                                 // Cells don't overlap, so the first rectangle that contains the
                                 // point settles the search, whether or not its mask then accepts
                                 // it.
                                 for (int i = kColumns * kRows - 1; i >= 0 && peerHot < 0; --i)
                                 {
                                     const KvRect r = CellOf(i);
                                     if (!r.Contains(p))
                                         continue;
                                     if (i % KindCount != MaskedButton)
                                     {
                                         peerHot = i;
                                         break;
                                     }
                                     cairo_t* cr = cairo_create(scratch);
                                     // SOURCE replaces the scratch pixels, alpha included. With
                                     // the default OVER, what an earlier move left would show
                                     // through the transparent half of the mask.
                                     cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                                     cairo_set_source_surface(cr, maskedCells, -4 * kMaskSide, 0);
                                     cairo_paint(cr);
                                     cairo_destroy(cr);
                                     // Cairo requires a flush before its pixels are read directly.
                                     cairo_surface_flush(scratch);
                                     // The stride counts bytes, so the row offset is added before
                                     // the cast to 32-bit pixels.
                                     const uint32_t* row = reinterpret_cast<const uint32_t*>(
                                         cairo_image_surface_get_data(scratch) +
                                         (p.y - r.top) * cairo_image_surface_get_stride(scratch));
                                     // Alpha is the top byte of an ARGB32 pixel. Column 11 of the
                                     // mask has alpha 0 and misses, leaving peerHot at -1; column
                                     // 12 has 255 and hits.
                                     if ((row[p.x - r.left] >> 24) >= 100)
                                         peerHot = i;
                                     break;
                                 }
                             }};
        KvBenchRun("pointer moves over 100 controls (hit tests, masks, visual states)", oursMove, peerMove);

        KvBenchSide oursPaint{"paint, KvControlsWnd", paint};
        KvBenchSide peerPaint{"paint, cairo and Pango", [&] {
                                  cairo_t* cr = cairo_create(target);
                                  // The same grey that paint erases the buffer with, so both sides
                                  // start from an equal background.
                                  cairo_set_source_rgb(cr, 0xF3 / 255.0, 0xF3 / 255.0, 0xF3 / 255.0);
                                  cairo_paint(cr);
                                  for (int i = 0; i < kColumns * kRows; ++i)
                                  {
                                      const KvRect r = CellOf(i);
                                      const int kind = i % KindCount;
                                      const int state = i == peerHot ? 1 : 0;
                                      // Toggles are drawn unscaled, 14 by 14, centred in the
                                      // 30-pixel height (8 above, 8 below). A checked one under
                                      // the pointer takes cell 2 * 1 + 1 = 3. Links match no
                                      // branch and get only their caption.
                                      if (kind == PushButton)
                                          drawCell(cr, buttonCells, 24, state, r);
                                      else if (kind == MaskedButton)
                                          drawCell(cr, maskedCells, kMaskSide, state, r);
                                      else if (kind == CheckBox || kind == Radio)
                                          drawCell(cr, toggleCells, 14, 2 * state + (i % 2),
                                                   KvRect(r.left, r.top + 8, r.left + 14, r.top + 22));
                                      if (kind == MaskedButton)
                                          continue;
                                      // Clips the caption to its control's rectangle; the restore
                                      // lifts the clip before the next control.
                                      cairo_save(cr);
                                      cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
                                      cairo_clip(cr);
                                      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
                                      // Laid out at each draw, as the drawing context does.
                                      PangoLayout* caption = pango_layout_new(text.context);
                                      pango_layout_set_font_description(caption, text.font);
                                      pango_layout_set_text(caption, captionText[kind], -1);
                                      PangoRectangle logical;
                                      pango_layout_get_extents(caption, nullptr, &logical);
                                      // An offset of 18 leaves 4 pixels between a 14-pixel toggle
                                      // and its caption.
                                      cairo_move_to(cr, r.left + (kind == PushButton ? 12 : 18), r.top + 8);
                                      pango_cairo_show_layout(cr, caption);
                                      g_object_unref(caption);
                                      cairo_restore(cr);
                                  }
                                  cairo_destroy(cr);
                                  // Completes any pending drawing inside the timed call.
                                  cairo_surface_flush(target);
                              }};
        KvBenchRun("one paint of 100 controls into an 800 x 600 buffer", oursPaint, peerPaint);

        // Cairo surfaces are released by hand; the PeerText struct frees its own objects at the
        // end of the block.
        for (cairo_surface_t* s : {buttonCells, maskedCells, toggleCells, scratch, target})
            cairo_surface_destroy(s);
    }
    KvSetToolsServiceHooks(KvToolsServiceHooks());
    return 0;
}
#else
#include <cstdio>

// Taken when KV_CONTROLS_BENCH is zero or undefined. It returns 0, so a build without the
// libraries doesn't count as a failed run.
int main()
{
    printf("controls bench: built without kvui, cairo, Pango or the tool and image libraries\n");
    return 0;
}
#endif
