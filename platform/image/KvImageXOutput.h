// Output of ARGB32 pixels to an X drawable: for 24- and 32-bit TrueColor
// targets straight from the image's memory (by XShmPutImage when that memory
// is shared with the server, else XPutImage), converted pixel by pixel for
// every other visual.
#pragma once

#include <cstdint>

struct _XDisplay;
struct _XGC;

namespace kvimage {

class KvShmPixels;

class KvXOutput
{
public:
    // width x height pixels from pixels (premultiplied ARGB32, strideBytes
    // apart) to (x, y) of drawable; gc null uses a temporary one. When the
    // pixels lie in shared memory of this display, at (sharedX, sharedY) of
    // it, the server reads them there. False when the drawable's format
    // cannot be found.
    bool Put(_XDisplay* display, unsigned long drawable, _XGC* gc, const uint8_t* pixels, int strideBytes,
             int width, int height, int x, int y, KvShmPixels* shared = nullptr, int sharedX = 0,
             int sharedY = 0);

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
