// The image library stand-in against the libraries it is built on, measured
// in the same run and printed as ratios (peer time / stand-in time, > 1
// faster):
//  - a 1920 x 1080 image onto a window of a private Xvfb: PaintTo (XPutImage)
//    against cairo's Xlib surface painting the same pixels;
//  - a 9-slice draw (96 x 96 cell, 16-pixel margins, into 800 x 600) against
//    pixman compositing the same nine pieces with the same filter.
// A plain program: each side runs a fixed number of rounds, the median counts.
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

#if KV_IMAGE_BENCH
#include "common/KvXvfb.h"

#include <cairo-xlib.h>
#include <cairo.h>
#include <pixman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#if KV_IMAGE_BENCH
namespace {

// Median wall time of rounds runs of f, in milliseconds.
double Median(int rounds, const std::function<void()>& f)
{
    std::vector<double> times;
    // This call is not timed, so first-use costs such as cold caches stay out of the samples.
    f(); // warm up
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // No averaging for an even count: 40 rounds give index 20, the 21st smallest time. At least
    // one round is required, since an empty vector has no element 0.
    return times[times.size() / 2];
}

// The value depends only on the position, so both sides can be filled separately and still hold
// equal pixels. The top byte is forced to 0xFF, which makes every pixel opaque: Noise(1, 0) is
// 0xFF3779B1.
uint32_t Noise(int x, int y)
{
    uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    return 0xFF000000u | (v & 0xFFFFFFu);
}

void PaintToWindow()
{
    kvtest::XvfbOptions options;
    options.width = 1920;
    options.height = 1080;
    kvtest::XvfbServer server(options);
    // A missing server skips this measurement with a message; main still goes on to return 0.
    if (!server.IsReady())
    {
        printf("image to window: skipped (%s)\n", server.Error().c_str());
        return;
    }
    Display* display = XOpenDisplay(server.Name().c_str());
    const int width = 1920, height = 1080;
    Window window = kvtest::CreateTestWindow(display, width, height);
    std::unique_ptr<IKvImage> image(CreateImage());
    if (!display || !window || !image || !image->Create(width, height, display, window, nullptr, false))
    {
        printf("image to window: skipped (no window or image)\n");
        return;
    }
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Only every seventh row and fifth column is written, 155 x 384 = 59520 pixels, the same ones
    // on both sides.
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 5)
        {
            image->SetPixel(x, y, Noise(x, y));
            // The stride counts bytes, so the row offset is added to the byte pointer before the
            // cast; x then counts whole 32-bit pixels.
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(pixels) +
                                        y * cairo_image_surface_get_stride(pixels))[x] = Noise(x, y);
        }
    // Cairo must be told that its pixels were changed directly, or it may go on using cached
    // contents.
    cairo_surface_mark_dirty(pixels);
    cairo_surface_t* xlib = cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)),
                                                      width, height);
    const int rounds = 40;
    // XSync waits until the server has processed the requests. Without it the time would cover
    // little more than queueing them; the cairo side ends the same way.
    const double own = Median(rounds, [&] {
        image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr);
        XSync(display, False);
    });
    const double peer = Median(rounds, [&] {
        cairo_t* cr = cairo_create(xlib);
        cairo_set_source_surface(cr, pixels, 0, 0);
        // SOURCE replaces the window's pixels instead of blending over them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Pending cairo drawing has to reach the X connection before XSync can wait for it.
        cairo_surface_flush(xlib);
        XSync(display, False);
    });
    printf("1920 x 1080 image to an Xvfb window: stand-in %.2f ms, cairo Xlib surface %.2f ms, "
           "cairo / stand-in (> 1 faster) %.2f\n",
           own, peer, peer / own);
    // The surface and the image were created with this display, so both go before the connection
    // closes.
    cairo_surface_destroy(xlib);
    cairo_surface_destroy(pixels);
    image.reset();
    XCloseDisplay(display);
}

// Both images are created without a display or window, so this part needs no X server.
void NineSlice()
{
    const int cell = 96, margin = 16, width = 800, height = 600;
    std::unique_ptr<IKvImage> source(CreateImage());
    std::unique_ptr<IKvImage> target(CreateImage());
    if (!source || !source->Create(cell, cell, nullptr, 0, nullptr, false) ||
        !target->Create(width, height, nullptr, 0, nullptr, false) ||
        !source->SetMargins(cell, cell, margin, margin, margin, margin, 0))
    {
        printf("9-slice: skipped\n");
        return;
    }
    std::vector<uint32_t> sourceBits(size_t(cell) * cell);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
        {
            source->SetPixel(x, y, Noise(x, y));
            sourceBits[size_t(y) * cell + x] = Noise(x, y);
        }
    std::vector<uint32_t> targetBits(size_t(width) * height);
    // Pixman draws straight into targetBits and takes no ownership, so the vector must outlive
    // dest. The stride is in bytes, here 3200.
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, targetBits.data(), width * 4);
    // The cuts fall at 0, 16, 80, 96 in the cell, at 0, 16, 784, 800 across the target and at 0,
    // 16, 584, 600 down it. Corners keep their 16 x 16 size while the centre grows from 64 x 64 to
    // 768 x 568.
    const int src[4] = {0, margin, cell - margin, cell};
    const int dst[2][4] = {{0, margin, width - margin, width}, {0, margin, height - margin, height}};
    const int rounds = 200;
    const double own = Median(rounds, [&] { source->DrawCell(target.get(), KvRect(0, 0, width, height), 0, 1.0); });
    const double peer = Median(rounds, [&] {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const int sw = src[c + 1] - src[c], sh = src[r + 1] - src[r];
                const int dw = dst[0][c + 1] - dst[0][c], dh = dst[1][r + 1] - dst[1][r];
                // A piece is a view into the cell, not a copy: it starts at its first pixel, index
                // 16 * 96 + 16 = 1552 for the centre, and keeps the full cell's stride to step
                // between rows.
                pixman_image_t* piece = pixman_image_create_bits(
                    PIXMAN_a8r8g8b8, sw, sh, sourceBits.data() + size_t(src[r]) * cell + src[c], cell * 4);
                pixman_transform_t transform;
                // Pixman transforms map destination to source, so the scale is source over
                // destination: 64 / 768, about 0.083, across the centre and 1 in the corners.
                pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(sw) / dw),
                                            pixman_double_to_fixed(double(sh) / dh));
                pixman_image_set_transform(piece, &transform);
                pixman_image_set_filter(piece, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                // Bilinear sampling reaches past a stretched piece's border. PAD repeats the edge
                // pixel there; with no repeat, transparent samples would fade the seams.
                pixman_image_set_repeat(piece, PIXMAN_REPEAT_PAD);
                pixman_image_composite32(PIXMAN_OP_OVER, piece, nullptr, dest, 0, 0, 0, 0, dst[0][c], dst[1][r], dw,
                                         dh);
                pixman_image_unref(piece);
            }
    });
    printf("9-slice 96 x 96 cell into 800 x 600: stand-in %.3f ms, pixman %.3f ms, pixman / stand-in (> 1 faster) "
           "%.2f\n",
           own, peer, peer / own);
    pixman_image_unref(dest);
}

} // namespace
#endif

int main()
{
#if KV_IMAGE_BENCH
    // mkdtemp replaces the X characters in place, so this has to be a writable array; afterwards
    // it holds the real path.
    char home[] = "/tmp/kvimagebenchXXXXXX";
    if (!mkdtemp(home))
        return 1;
    // Both variables are set before GetImageApp is called, and the final 1 overwrites values
    // inherited from the shell.
    setenv("HOME", home, 1);
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    if (!GetImageApp())
    {
        printf("image bench: libKvImage.so did not load from %s\n", KV_IMAGE_LIB_DIR);
        return 1;
    }
    NineSlice();
    PaintToWindow();
    // rmdir removes the directory only if it is empty.
    rmdir(home);
#else
    printf("image bench: built without cairo-xlib and pixman\n");
#endif
    return 0;
}
