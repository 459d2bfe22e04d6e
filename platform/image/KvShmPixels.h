// Pixel memory shared with the X server (MIT-SHM). An image bound to a
// display keeps its pixels in a System V segment that the server has
// attached, so a paint hands the server a rectangle of that memory
// (XShmPutImage) instead of sending every byte through the connection.
//
// Whether a display takes shared memory is found out once per connection:
// the server must offer the extension and be able to attach a segment of
// ours (a server on another machine cannot, and says so with an error that
// is caught here). Where it cannot, or while the environment variable
// KV_IMAGE_NO_SHM is set to anything but "0", Create answers null and the
// image keeps ordinary memory, sent with XPutImage.
//
// The server reads a shared put when it gets to the request, not when the
// call returns: WaitUntilRead must run before the pixels are written again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct _XDisplay;
struct _XGC;

namespace kvimage {

class KvShmPixels
{
public:
    // A zeroed segment of width x height 32-bit pixels (rows stride bytes
    // apart) attached to the display; null when the display cannot share
    // memory or the segment cannot be made.
    static std::unique_ptr<KvShmPixels> Create(_XDisplay* display, int width, int height, int stride);
    // Whether the display takes shared pixels (asked of the server once).
    static bool IsUsable(_XDisplay* display);
    ~KvShmPixels();

    KvShmPixels(const KvShmPixels&) = delete;
    KvShmPixels& operator=(const KvShmPixels&) = delete;

    uint8_t* GetData() const { return m_data; }
    _XDisplay* GetDisplay() const { return m_display; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // width x height pixels at (sourceX, sourceY) of the segment to (x, y)
    // of the drawable, whose visual (Xlib's Visual*) and depth take the
    // pixels as they are. False when the connection has closed.
    bool Put(unsigned long drawable, _XGC* gc, void* visual, int depth, int sourceX, int sourceY, int width,
             int height, int x, int y);
    // Returns once the server has read every pixel a Put handed it (at once
    // when an answer or event of the server has shown it already).
    void WaitUntilRead();

    struct DisplayState;

private:
    KvShmPixels() = default;

    _XDisplay* m_display = nullptr;
    std::shared_ptr<DisplayState> m_state;
    int m_id = -1;             // the segment
    unsigned long m_seg = 0;   // the server's name for it
    uint8_t* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The request number of the last Put while the server may not have read it.
    std::atomic<unsigned long> m_pendingSerial{0};
    std::atomic<bool> m_pending{false};
};

} // namespace kvimage
