/*
 * Copies premultiplied ARGB32 pixels to an X drawable. Put asks Describe for the drawable's
 * format; when its colour channels sit where the source has them, the shared memory is tried first
 * and XPutImage on the caller's own rows second. For other formats PutConverted builds a second
 * image in the target's pixel layout. Describe keeps only the last drawable in m_last, so
 * alternating between drawables costs new server queries.
 */
#include "platform/image/KvImageXOutput.h"

#include "platform/image/KvShmPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace kvimage {

namespace {

// A little-endian host stores the 1 in the first byte. Put needs the answer because its pixels are
// host-order words, whatever the server uses.
int HostByteOrder()
{
    const uint32_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first ? LSBFirst : MSBFirst;
}

// Shifts and widths of a colour mask.
struct MaskPart
{
    int shift = 0;
    unsigned long max = 0;
};

// The 5-bit mask 0xF800 gives shift 11 and max 31. An empty mask must return early, since the loop
// would never find a set bit; its max of 0 then makes Scale return 0.
MaskPart Part(unsigned long mask)
{
    MaskPart part;
    if (!mask)
        return part;
    while (!((mask >> part.shift) & 1))
        ++part.shift;
    part.max = mask >> part.shift;
    return part;
}

inline unsigned long Scale(uint32_t channel, const MaskPart& part)
{
    // Adding 127 rounds to nearest: channel 128 with max 31 gives 4095 / 255 = 16, then shifted
    // into place.
    return ((channel * part.max + 127) / 255) << part.shift;
}

// Nearest colours of a palette visual, asked of the server once per colour
// of a 6 x 6 x 6 cube.
class PaletteCache
{
public:
    PaletteCache(Display* display, int screen) : m_display(display), m_screen(screen) {}
    unsigned long Pixel(uint32_t r, uint32_t g, uint32_t b)
    {
        // Each channel is rounded to one of 6 steps and the three become one base-6 number: (255,
        // 128, 0) gives steps 5, 3 and 0, so key 198. The divisions below take it apart again.
        const uint32_t key = ((r * 5 + 127) / 255) * 36 + ((g * 5 + 127) / 255) * 6 + (b * 5 + 127) / 255;
        auto found = m_pixels.find(key);
        if (found != m_pixels.end())
            return found->second;
        XColor colour = {};
        colour.red = static_cast<unsigned short>(key / 36 * 65535 / 5);
        colour.green = static_cast<unsigned short>(key / 6 % 6 * 65535 / 5);
        colour.blue = static_cast<unsigned short>(key % 6 * 65535 / 5);
        unsigned long pixel;
        // When no colormap entry can be had, the colour's weighted brightness picks white (128 and
        // up) or black. That result is cached too, so this palette does not ask the server again
        // for the key.
        if (XAllocColor(m_display, DefaultColormap(m_display, m_screen), &colour))
            pixel = colour.pixel;
        else
            pixel = (r * 299 + g * 587 + b * 114) / 1000 >= 128 ? WhitePixel(m_display, m_screen)
                                                                 : BlackPixel(m_display, m_screen);
        m_pixels[key] = pixel;
        return pixel;
    }

private:
    Display* m_display;
    int m_screen;
    std::unordered_map<uint32_t, unsigned long> m_pixels;
};

} // namespace

bool KvXOutput::Describe(Display* display, unsigned long drawable, Format& format)
{
    if (m_last.display == display && m_last.drawable == drawable && m_last.visual)
    {
        format = m_last;
        return true;
    }
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        return false;
    format = Format();
    format.display = display;
    format.drawable = drawable;
    format.depth = static_cast<int>(depth);
    for (int s = 0; s < ScreenCount(display); ++s)
    {
        if (RootWindow(display, s) == root)
            format.screen = s;
    }
    Visual* visual = nullptr;
    // XGetGeometry tells the depth but not the visual, so the visual is inferred: the screen's
    // default at its default depth, else a TrueColor one of the drawable's depth.
    if (format.depth == DefaultDepth(display, format.screen))
    {
        visual = DefaultVisual(display, format.screen);
    }
    else
    {
        XVisualInfo info;
        if (!XMatchVisualInfo(display, format.screen, format.depth, TrueColor, &info))
            return false;
        visual = info.visual;
    }
    format.visual = visual;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count))
    {
        for (int i = 0; i < count; ++i)
        {
            // Depth is not storage size: depth 24 can take 32 or 24 bits a pixel, and only 32
            // matches the source words.
            if (formats[i].depth == format.depth)
                format.bitsPerPixel = formats[i].bits_per_pixel;
        }
        XFree(formats);
    }
    const Visual* v = visual;
    format.direct = (format.depth == 24 || format.depth == 32) && format.bitsPerPixel == 32 &&
                    v->c_class == TrueColor && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
                    v->blue_mask == 0xFF;
    m_last = format;
    return true;
}

bool KvXOutput::Put(Display* display, unsigned long drawable, GC gc, const uint8_t* pixels, int strideBytes,
                    int width, int height, int x, int y, KvShmPixels* shared, int sharedX, int sharedY)
{
    Format format;
    if (!display || !drawable || !pixels || width <= 0 || height <= 0 || !Describe(display, drawable, format))
        return false;
    GC own = nullptr;
    if (!gc)
        gc = own = XCreateGC(display, drawable, 0, nullptr);
    bool ok;
    // A false from the shared path is not final: the next branch sends the same pixels with
    // XPutImage.
    if (format.direct && shared &&
        shared->Put(drawable, gc, format.visual, format.depth, sharedX, sharedY, width, height, x, y))
    {
        ok = true;
    }
    else if (format.direct)
    {
        // The rows are handed over in place; Xlib splits large requests.
        XImage* image = XCreateImage(display, static_cast<Visual*>(format.visual), static_cast<unsigned>(format.depth),
                                     ZPixmap, 0, reinterpret_cast<char*>(const_cast<uint8_t*>(pixels)),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, strideBytes);
        ok = image != nullptr;
        if (image)
        {
            // XCreateImage assumes the server's byte order; naming the host's lets Xlib swap bytes
            // when the two differ.
            image->byte_order = HostByteOrder();
            XPutImage(display, drawable, gc, image, 0, 0, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr; // not Xlib's to free
            XDestroyImage(image);
        }
    }
    else
    {
        ok = PutConverted(format, gc, pixels, strideBytes, width, height, x, y);
    }
    if (own)
        XFreeGC(display, own);
    return ok;
}

bool KvXOutput::PutConverted(const Format& format, GC gc, const uint8_t* pixels, int strideBytes, int width,
                             int height, int x, int y) const
{
    Display* display = format.display;
    const Visual* v = static_cast<const Visual*>(format.visual);
    XImage* image = XCreateImage(display, const_cast<Visual*>(v), static_cast<unsigned>(format.depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return false;
    // The image is created without data because Xlib works out bytes_per_line, on which the buffer
    // size depends. The buffer must come from malloc, as XDestroyImage frees it.
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (!image->data)
    {
        XDestroyImage(image);
        return false;
    }
    // Only these classes describe a pixel by colour masks; the others need a pixel value from the
    // palette.
    const bool masks = v->c_class == TrueColor || v->c_class == DirectColor;
    const MaskPart red = Part(v->red_mask), green = Part(v->green_mask), blue = Part(v->blue_mask);
    PaletteCache palette(display, format.screen);
    for (int row = 0; row < height; ++row)
    {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(pixels + static_cast<int64_t>(row) * strideBytes);
        for (int column = 0; column < width; ++column)
        {
            // Premultiplied values are the picture over black.
            const uint32_t r = in[column] >> 16 & 0xFF, g = in[column] >> 8 & 0xFF, b = in[column] & 0xFF;
            const unsigned long value =
                masks ? (Scale(r, red) | Scale(g, green) | Scale(b, blue)) : palette.Pixel(r, g, b);
            XPutPixel(image, column, row, value);
        }
    }
    XPutImage(display, format.drawable, gc, image, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image); // frees the converted rows
    return true;
}

} // namespace kvimage
