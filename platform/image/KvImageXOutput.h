// Output of ARGB32 pixels to an X drawable with XPutImage: straight from the
// image's memory for 24- and 32-bit TrueColor targets, converted pixel by
// pixel for every other visual.
#pragma once

#include <cstdint>

struct _XDisplay;
struct _XGC;

namespace kvimage {

class KvXOutput
{
public:
    // width x height pixels from pixels (premultiplied ARGB32, strideBytes
    // apart) to (x, y) of drawable; gc null uses a temporary one. False when
    // the drawable's format cannot be found.
    bool Put(_XDisplay* display, unsigned long drawable, _XGC* gc, const uint8_t* pixels, int strideBytes,
             int width, int height, int x, int y);

private:
    struct Format
    {
        _XDisplay* display = nullptr;
        unsigned long drawable = 0;
        int screen = 0;
        int depth = 0;
        int bitsPerPixel = 0;
        void* visual = nullptr; // Xlib's Visual*
        bool direct = false; // the image's bytes are the target's pixels
    };
    bool Describe(_XDisplay* display, unsigned long drawable, Format& format);
    bool PutConverted(const Format& format, _XGC* gc, const uint8_t* pixels, int strideBytes, int width,
                      int height, int x, int y) const;

    // The last drawable's format: repeated paints skip the round trip.
    Format m_last;
};

} // namespace kvimage
