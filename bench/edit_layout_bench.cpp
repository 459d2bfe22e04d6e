// The edit field's text layout on 100 KB of multi-line text (words of random
// lengths in paragraphs) at a fixed width of 400 pixels, measured with the
// built image library's font service, against Pango laying out the same text
// at the same width in the same font (pango_layout_set_text and its
// extents, on the image library's font settings), in the same run:
//
// - the layout pass: every piece measured (from the size cache after the
//   first pass), wrapped into lines;
// - the relayout after one inserted character: the character typed into the
//   middle of the text (the model's insertion with its change step) and the
//   text laid out again, against the character put into the peer's text and
//   Pango laying it out again.
//
// Printed as times per call and ratios, the peer's time / ours (> 1 faster;
// KvBenchRounds.h).
#if KV_EDIT_LAYOUT_BENCH
#include "KvBenchRounds.h"

#include "system/KvSharedTools.h"
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlLayout.h"

#include "common/KvTestSupport.h"

#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const size_t kTextBytes = 100 * 1024;
const int kWidth = 400;

// Words of 1 to 12 letters, a line break every 40 to 120 words.
std::string MakeText()
{
    std::mt19937 random(57);
    std::uniform_int_distribution<int> letters(1, 12), letter(0, 25), paragraph(40, 120);
    std::string text;
    int words = 0, breakAt = paragraph(random);
    while (text.size() < kTextBytes)
    {
        const int n = letters(random);
        for (int i = 0; i < n; ++i)
            text += char('a' + letter(random));
        text += ++words % breakAt == 0 ? '\n' : ' ';
    }
    return text;
}

// The peer: Pango with the font settings of the image library.
struct PeerLayout
{
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = nullptr;
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    PangoLayout* layout = nullptr;
    PeerLayout()
    {
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
        layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, kWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    ~PeerLayout()
    {
        g_object_unref(layout);
        pango_font_description_free(font);
        g_object_unref(context);
        g_object_unref(map);
    }
    PeerLayout(const PeerLayout&) = delete;
    PeerLayout& operator=(const PeerLayout&) = delete;

    int Lay(const std::string& text)
    {
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return logical.height;
    }
};

}  // namespace

int main()
{
    kvtest::TempDir home("kveditlayoutbench");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("QUORVANE_INSTALL_DIR", KV_BENCH_LIB_DIR, 1);
    if (!GetImageApp() || !GetFontManager())
    {
        printf("edit layout bench: the image library did not load from %s\n", KV_BENCH_LIB_DIR);
        return 1;
    }
    const std::string text = MakeText();
    KvString wide;
    wide.SetUTF8(text.c_str(), int(text.size()));

    KvEditCtrlData model;
    model.multiLine = true;
    model.SetText(wide, KvEditCtrlData::ChangeQuiet, false);
    const KvRect rect(0, 0, kWidth, 1 << 20);
    model.layout.Layout(rect);
    PeerLayout peer;
    printf("edit layout bench: %zu bytes, %d pieces in %d lines at %d px (Pango: %d lines)\n", text.size(),
           model.layout.GetPieceCount(), model.layout.GetLineCount() - 1, kWidth,
           pango_layout_get_line_count((peer.Lay(text), peer.layout)));

    int sink = 0;
    KvBenchSide oursPass{"layout pass, KvEditCtrlLayout", [&] {
                             model.layout.Layout(rect);
                             sink += model.layout.GetLineCount();
                         }};
    KvBenchSide peerPass{"layout, Pango", [&] { sink += peer.Lay(text); }};
    KvBenchRun("layout of 100 KB of multi-line text at a fixed width", oursPass, peerPass);

    // One character typed into the middle each call, on both sides.
    std::string peerText = text;
    size_t middle = peerText.size() / 2;
    KvBenchSide oursInsert{"insert and relayout, KvEditCtrlLayout", [&] {
                               model.selection.caret = KvEditCtrlPosition(&model, 0, int(middle));
                               model.selection.anchor = model.selection.caret;
                               model.InsertText(L"x", false, KvEditCtrlData::PlainInput, 0);
                               model.layout.Layout(rect);
                               sink += model.layout.GetLineCount();
                           }};
    KvBenchSide peerInsert{"insert and relayout, Pango", [&] {
                               peerText.insert(middle, 1, 'x');
                               sink += peer.Lay(peerText);
                           }};
    KvBenchRun("relayout after one character typed into 100 KB", oursInsert, peerInsert);
    return sink == -1 ? 1 : 0;
}
#else
#include <cstdio>

int main()
{
    printf("edit layout bench: built without kvui, Pango or the image library\n");
    return 0;
}
#endif
