// The soft edges of a scrolled list, one frame: the 4-pixel bands at the top
// and bottom of a 1000 x 600 list view captured from the background (with
// their opacity ramps) and painted back over the rows, through the toolkit
// (KvSoftEdges over the built image library) against the same fade done with
// cairo straight: each band copied into a surface of its own and painted
// back through a linear-gradient mask from opacity 1.0 to 0.2. Printed as
// frames per second and as ratios, the peer's time / ours (> 1 faster;
// KvBenchRounds.h).
#if KV_SOFT_EDGES_BENCH
#include "KvBenchRounds.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvSoftEdges.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

const int kWidth = 1000, kHeight = 600, kBand = KvSoftEdges::BandHeight;

// One band of the list surface into a surface of its own, then back through
// the gradient, as the toolkit's bands go.
void CairoBand(cairo_surface_t* list, int top, bool fadeDown)
{
    cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kBand);
    cairo_t* copy = cairo_create(band);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, list, 0, -top);
    cairo_paint(copy);
    cairo_destroy(copy);

    cairo_t* cr = cairo_create(list);
    cairo_pattern_t* mask = cairo_pattern_create_linear(0, top, 0, top + kBand - 1);
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, fadeDown ? 1.0 : 0.2);
    cairo_pattern_add_color_stop_rgba(mask, 1, 0, 0, 0, fadeDown ? 0.2 : 1.0);
    cairo_set_source_surface(cr, band, 0, top);
    cairo_rectangle(cr, 0, top, kWidth, kBand);
    cairo_clip(cr);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_destroy(cr);
    cairo_surface_destroy(band);
}

}  // namespace

int main()
{
    char home[] = "/tmp/kvsoftedgesbenchXXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    if (!GetImageApp())
    {
        printf("soft edges bench: libKvImage.so did not load from %s\n", KV_IMAGE_LIB_DIR);
        return 1;
    }
    std::unique_ptr<IKvImage> list(CreateImage());
    if (!list || !list->Create(kWidth, kHeight, nullptr, 0, nullptr, false))
        return 1;
    list->FillRect(list->GetRect(), 0xF3F3F3, 255);
    const KvRect area = list->GetRect();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* fill = cairo_create(surface);
    cairo_set_source_rgb(fill, 0.95, 0.95, 0.95);
    cairo_paint(fill);
    cairo_destroy(fill);

    KvBenchSide ours{"KvSoftEdges", [&] {
                         KvSoftEdges::CEdgeArray edges;
                         KvSoftEdges::Capture(edges, list.get(), area, area, true, true);
                         KvSoftEdges::Draw(edges, list.get());
                     }};
    KvBenchSide peer{"cairo gradient mask", [&] {
                         CairoBand(surface, 0, true);
                         CairoBand(surface, kHeight - kBand, false);
                         cairo_surface_flush(surface);
                     }};
    const KvBenchResult result = KvBenchRun("soft edges of a 1000 x 600 list view, one frame", ours, peer);
    printf("  frames per second (median): %s %.0f, cairo %.0f; cairo time / ours (> 1 faster) %.2f\n",
           ours.name.c_str(), 1.0 / result.ours.median, 1.0 / result.peer.median,
           result.peer.median / result.ours.median);
    cairo_surface_destroy(surface);
    rmdir(home);
    return 0;
}
#else
#include <cstdio>

int main()
{
    printf("soft edges bench: built without kvui, cairo or the image library\n");
    return 0;
}
#endif
