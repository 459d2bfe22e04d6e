/*
 * Lays premultiplied pixels over white in a temporary RGB pixbuf, has gdk-pixbuf compress them to
 * JPEG in memory, and only then hands the finished bytes to KvSaveFileAtomically. An encoding
 * failure therefore ends before the file at path is touched.
 */
#include "platform/image/KvImageEncoder.h"

#include "core/KvFileSave.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace kvimage {

namespace {

// Premultiplied over white: c + 255 - a, which stays within 0..255 because no
// premultiplied channel exceeds its alpha.
inline guchar OverWhite(uint32_t pixel, int shift)
{
    // Half-transparent red 0x80800000 has alpha 128: red gives 128 + 255 - 128 = 255, green and
    // blue 0 + 127 = 127, a light red.
    return guchar(((pixel >> shift) & 0xFF) + 255 - (pixel >> 24));
}

} // namespace

bool SaveJpegFile(const PixelView& pixels, const char* path, int quality)
{
    if (!pixels.data || pixels.width < 1 || pixels.height < 1 || !path || !*path || quality < 1 ||
        quality > kMaxJpegQuality)
        return false;
    GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, pixels.width, pixels.height);
    if (!rgb)
        return false;
    guchar* base = gdk_pixbuf_get_pixels(rgb);
    const int rowBytes = gdk_pixbuf_get_rowstride(rgb);
    for (int y = 0; y < pixels.height; ++y)
    {
        const uint32_t* in = pixels.Row(y);
        // The pixbuf may pad its rows, so each row starts from the row stride rather than from
        // where the last one ended.
        guchar* out = base + static_cast<int64_t>(y) * rowBytes;
        for (int x = 0; x < pixels.width; ++x, out += 3)
        {
            out[0] = OverWhite(in[x], 16);
            out[1] = OverWhite(in[x], 8);
            out[2] = OverWhite(in[x], 0);
        }
    }
    gchar* bytes = nullptr;
    gsize count = 0;
    GError* error = nullptr;
    const std::string qualityText = std::to_string(quality);
    const bool encoded = gdk_pixbuf_save_to_buffer(rgb, &bytes, &count, "jpeg", &error, "quality",
                                                   qualityText.c_str(), nullptr) != FALSE;
    g_object_unref(rgb);
    if (error)
        g_error_free(error);
    const bool ok = encoded && count > 0 && KvSaveFileAtomically(path, bytes, int64_t(count), false);
    g_free(bytes);
    return ok;
}

} // namespace kvimage
