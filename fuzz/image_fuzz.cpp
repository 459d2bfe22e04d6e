// Picture files over bytes: the type from the first bytes, the declared size
// and the one gdk-pixbuf loader that type allows, then every pixel of what
// came out. The pixel budget is smaller than the library's so each run stays
// quick; the checks are the same code.
#include "platform/image/KvImageDecoder.h"
#include "system/IKvImage.h"

#include <cstddef>
#include <cstdint>

namespace {
volatile uint32_t g_sink; // keeps the pixel reads
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t width = 0, height = 0;
    size_t frameEnd = 0;
    kvimage::ReadDeclaredSize(data, size, width, height, &frameEnd);

    kvimage::DecodedPicture picture;
    if (kvimage::DecodePicture(data, size, KV_IMAGE_DEFAULT_TRANSPARENCY, int64_t(1) << 20, picture) !=
        KV_IMAGE_LOAD_OK)
        return 0;
    cairo_surface_t* surface = picture.surface;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    if (w > width || h > height)
        __builtin_trap(); // larger than the header allowed
    uint32_t sum = 0;
    for (int y = 0; y < h; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<int64_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            sum += row[x];
    }
    g_sink = sum;
    cairo_surface_destroy(surface);
    return 0;
}
