#include "platform/image/KvImageDecoder.h"

#include "platform/image/KvPixels.h"
#include "system/IKvImage.h"
#include "system/KvSysUtf8.h"

#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <sys/stat.h>

namespace kvimage {

namespace {

inline uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t BE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t LE16(const uint8_t* p)
{
    return uint32_t(p[1]) << 8 | p[0];
}
inline uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

int PngSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height)
{
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return KV_IMAGE_LOAD_BAD_HEADER;
    width = BE32(data + 16);
    height = BE32(data + 20);
    return width && height ? KV_IMAGE_LOAD_OK : KV_IMAGE_LOAD_BAD_HEADER;
}

// The most scans a JPEG may have: each one is a pass over the whole picture,
// so a small file of thousands of scans would keep the decoder busy for
// minutes (the limit libjpeg-turbo suggests).
const int kMaxJpegScans = 500;

// Moves p past entropy-coded data to the next marker (0xFF that is neither
// a stuffed zero, a fill byte nor a restart marker).
void SkipEntropyData(const uint8_t* data, size_t size, size_t& p)
{
    while (p + 1 < size)
    {
        if (data[p] == 0xFF && data[p + 1] != 0x00 && data[p + 1] != 0xFF &&
            !(data[p + 1] >= 0xD0 && data[p + 1] <= 0xD7))
            return;
        ++p;
    }
    p = size;
}

// The first frame header (SOFn) gives the size; every segment is skipped by
// its length, checked against the bytes left. Arithmetic coding is refused:
// almost no picture uses it, and the decoder can spin without end on a
// damaged one. Too many scans are refused as well.
int JpegSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height)
{
    size_t p = 2;
    int scans = 0;
    bool frame = false;
    while (p < size)
    {
        if (data[p] != 0xFF)
            return KV_IMAGE_LOAD_BAD_HEADER;
        while (p < size && data[p] == 0xFF)
            ++p; // fill bytes
        if (p >= size)
            break;
        const uint8_t marker = data[p++];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD9)
            break;
        if (size - p < 2)
            break;
        const size_t length = BE16(data + p);
        if (length < 2 || length > size - p)
            return frame ? KV_IMAGE_LOAD_OK : KV_IMAGE_LOAD_BAD_HEADER; // cut short: for the decoder to judge
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && marker >= 0xC9)
            return KV_IMAGE_LOAD_BAD_HEADER; // arithmetic coding
        if (frameHeader && !frame)
        {
            // length, precision, height, width, components.
            if (length < 8)
                return KV_IMAGE_LOAD_BAD_HEADER;
            height = BE16(data + p + 3);
            width = BE16(data + p + 5);
            if (!width || !height)
                return KV_IMAGE_LOAD_BAD_HEADER;
            frame = true;
        }
        p += length;
        if (marker == 0xDA)
        {
            if (!frame)
                return KV_IMAGE_LOAD_BAD_HEADER; // image data before any frame header
            if (++scans > kMaxJpegScans)
                return KV_IMAGE_LOAD_TOO_LARGE;
            SkipEntropyData(data, size, p);
        }
    }
    return frame ? KV_IMAGE_LOAD_OK : KV_IMAGE_LOAD_BAD_HEADER;
}

// Skips a chain of data sub-blocks; false when it runs past the end.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& p)
{
    while (p < size)
    {
        const size_t n = data[p++];
        if (n == 0)
            return true;
        if (n > size - p)
            return false;
        p += n;
    }
    return false;
}

int GifSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height, size_t* frameEnd)
{
    if (size < 13)
        return KV_IMAGE_LOAD_BAD_HEADER;
    width = LE16(data + 6);
    height = LE16(data + 8);
    size_t p = 13;
    if (data[10] & 0x80)
        p += size_t(3) << ((data[10] & 7) + 1); // global colour table
    while (p < size)
    {
        const uint8_t block = data[p++];
        if (block == 0x21)
        {
            if (p >= size)
                break;
            ++p; // label
            if (!SkipSubBlocks(data, size, p))
                break;
        }
        else if (block == 0x2C)
        {
            if (size - p < 9)
                break;
            const int64_t right = int64_t(LE16(data + p)) + LE16(data + p + 4);
            const int64_t bottom = int64_t(LE16(data + p + 2)) + LE16(data + p + 6);
            const uint8_t flags = data[p + 8];
            if (!LE16(data + p + 4) || !LE16(data + p + 6))
                return KV_IMAGE_LOAD_BAD_HEADER;
            p += 9;
            if (flags & 0x80)
                p += size_t(3) << ((flags & 7) + 1); // local colour table
            if (p >= size)
                break;
            ++p; // LZW code size
            if (!SkipSubBlocks(data, size, p))
                break;
            // A frame reaching past the logical screen grows the picture.
            width = std::max(width, right);
            height = std::max(height, bottom);
            if (frameEnd)
                *frameEnd = p;
            return KV_IMAGE_LOAD_OK;
        }
        else
        {
            break; // the trailer or garbage before any frame
        }
    }
    return KV_IMAGE_LOAD_BAD_HEADER;
}

int BmpSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height)
{
    if (size < 26)
        return KV_IMAGE_LOAD_BAD_HEADER;
    // The decoder keeps everything up to the pixels in memory: an offset
    // past the end would have it ask for up to 4 GiB for a few bytes.
    const uint32_t pixelOffset = LE32(data + 10);
    const uint32_t header = LE32(data + 14);
    if (pixelOffset > size || header > size - 14)
        return KV_IMAGE_LOAD_BAD_HEADER;
    // So would a colour count whose palette does not fit in the file.
    if (header >= 40 && 14 + int64_t(header) + int64_t(LE32(data + 46)) * 4 > int64_t(size))
        return KV_IMAGE_LOAD_BAD_HEADER;
    if (header == 12)
    {
        width = LE16(data + 18);
        height = LE16(data + 20);
    }
    else if (header >= 16 && header <= 124)
    {
        width = static_cast<int32_t>(LE32(data + 18));
        // A negative height is a top-down picture.
        height = std::llabs(int64_t(static_cast<int32_t>(LE32(data + 22))));
    }
    else
    {
        return KV_IMAGE_LOAD_BAD_HEADER;
    }
    return width > 0 && height > 0 ? KV_IMAGE_LOAD_OK : KV_IMAGE_LOAD_BAD_HEADER;
}

const char* LoaderName(PictureType type)
{
    switch (type)
    {
    case PictureType::Png:
        return "png";
    case PictureType::Jpeg:
        return "jpeg";
    case PictureType::Gif:
        return "gif";
    case PictureType::Bmp:
        return "bmp";
    default:
        return nullptr;
    }
}

// What the decoder reports while it works: the size it announces (checked
// once more against the header's) and the rows it has filled. The loaders
// accept data that ends early and leave the missing rows as they were
// allocated, so the pixels are cleared first and a picture counts only when
// every row was filled.
struct LoadWatch
{
    int64_t width;
    int64_t height;
    int64_t maxPixels;
    bool refused = false;
    std::vector<bool> rows;
    int64_t rowsFilled = 0;

    bool Complete() const { return !rows.empty() && rowsFilled == static_cast<int64_t>(rows.size()); }
};

void OnSizePrepared(GdkPixbufLoader*, gint width, gint height, gpointer data)
{
    LoadWatch* watch = static_cast<LoadWatch*>(data);
    if (width > watch->width || height > watch->height || !IsAllowedSize(width, height, watch->maxPixels))
        watch->refused = true;
}

void OnAreaPrepared(GdkPixbufLoader* loader, gpointer data)
{
    LoadWatch* watch = static_cast<LoadWatch*>(data);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
    {
        gdk_pixbuf_fill(pixbuf, 0);
        watch->rows.assign(static_cast<size_t>(std::max(0, gdk_pixbuf_get_height(pixbuf))), false);
        watch->rowsFilled = 0;
    }
}

void OnAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data)
{
    LoadWatch* watch = static_cast<LoadWatch*>(data);
    const int64_t first = std::max<int64_t>(0, y);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(watch->rows.size()), int64_t(y) + height);
    for (int64_t row = first; row < end; ++row)
    {
        if (!watch->rows[static_cast<size_t>(row)])
        {
            watch->rows[static_cast<size_t>(row)] = true;
            ++watch->rowsFilled;
        }
    }
}

// The pixbuf's pixels as premultiplied ARGB32 with the key made transparent.
int ToSurface(GdkPixbuf* pixbuf, uint32_t transparentColour, DecodedPicture& out)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4) || rowstride < width * channels)
        return KV_IMAGE_LOAD_BAD_DATA;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return KV_IMAGE_LOAD_TOO_LARGE;
    }
    const bool keyed = transparentColour != KV_IMAGE_NO_TRANSPARENCY;
    const uint32_t key = SwapRedBlue(transparentColour & 0xFFFFFFu);
    const uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
    uint8_t* target = cairo_image_surface_get_data(surface);
    const int targetStride = cairo_image_surface_get_stride(surface);
    bool alpha = channels == 4;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = pixels + static_cast<int64_t>(y) * rowstride;
        uint32_t* row = reinterpret_cast<uint32_t*>(target + static_cast<int64_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels)
        {
            const uint32_t rgb = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            if (keyed && rgb == key)
            {
                row[x] = 0;
                alpha = true;
                continue;
            }
            const uint32_t a = channels == 4 ? in[3] : 255u;
            row[x] = Premultiply(a << 24 | rgb);
        }
    }
    cairo_surface_mark_dirty(surface);
    out.surface = surface;
    out.hasAlpha = alpha;
    return KV_IMAGE_LOAD_OK;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

PictureType SniffPictureType(const uint8_t* data, size_t size)
{
    if (!data)
        return PictureType::None;
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PictureType::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureType::Jpeg;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return PictureType::Gif;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return PictureType::Bmp;
    return PictureType::None;
}

int ReadDeclaredSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height, size_t* gifFirstFrameEnd)
{
    width = height = 0;
    switch (SniffPictureType(data, size))
    {
    case PictureType::Png:
        return PngSize(data, size, width, height);
    case PictureType::Jpeg:
        return JpegSize(data, size, width, height);
    case PictureType::Gif:
        return GifSize(data, size, width, height, gifFirstFrameEnd);
    case PictureType::Bmp:
        return BmpSize(data, size, width, height);
    default:
        return KV_IMAGE_LOAD_UNKNOWN_TYPE;
    }
}

int DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour, int64_t maxPixels,
                  DecodedPicture& out)
{
    out = DecodedPicture();
    const PictureType type = SniffPictureType(data, size);
    int64_t width = 0, height = 0;
    size_t length = size;
    const int header = ReadDeclaredSize(data, size, width, height, &length);
    if (header != KV_IMAGE_LOAD_OK)
        return header;
    if (!IsAllowedSize(width, height, maxPixels))
        return KV_IMAGE_LOAD_TOO_LARGE;

    // Only the loader of the type the first bytes show ever sees the data.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(LoaderName(type), nullptr);
    if (!loader)
        return KV_IMAGE_LOAD_UNKNOWN_TYPE;
    LoadWatch watch;
    watch.width = width;
    watch.height = height;
    watch.maxPixels = maxPixels;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &watch);
    g_signal_connect(loader, "area-prepared", G_CALLBACK(OnAreaPrepared), &watch);
    g_signal_connect(loader, "area-updated", G_CALLBACK(OnAreaUpdated), &watch);
    // A GIF is fed its first frame and a trailer: later frames are never
    // decoded, so their sizes cannot cost memory.
    static const guchar trailer = 0x3B;
    bool ok = gdk_pixbuf_loader_write(loader, data, length, nullptr) &&
              (type != PictureType::Gif || gdk_pixbuf_loader_write(loader, &trailer, 1, nullptr));
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    int result = KV_IMAGE_LOAD_BAD_DATA;
    GdkPixbuf* pixbuf = ok && !watch.refused && watch.Complete() ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && gdk_pixbuf_get_width(pixbuf) <= width && gdk_pixbuf_get_height(pixbuf) <= height)
        result = ToSurface(pixbuf, transparentColour, out);
    else if (watch.refused)
        result = KV_IMAGE_LOAD_TOO_LARGE;
    g_object_unref(loader);
    return result;
}

int ReadPictureFile(const wchar_t* path, KvBuffer& bytes)
{
    if (!IsRegularFile(KvSysToUtf8(path)))
        return KV_IMAGE_LOAD_NO_FILE;
    KvBuffer loaded;
    if (!loaded.LoadFile(KvString(path), static_cast<int64_t>(kMaxFileBytes) + 1))
        return KV_IMAGE_LOAD_NO_FILE;
    if (loaded.GetLength() > static_cast<int64_t>(kMaxFileBytes))
        return KV_IMAGE_LOAD_TOO_LARGE;
    bytes.Swap(loaded);
    return KV_IMAGE_LOAD_OK;
}

bool ReadFileStart(const wchar_t* path, size_t count, KvBuffer& bytes)
{
    return IsRegularFile(KvSysToUtf8(path)) && bytes.LoadFile(KvString(path), static_cast<int64_t>(count));
}

} // namespace kvimage
