// The fade helper of a drawn window: it lays images over regions of the
// window's picture and fades them out. The window hands it a snapshot of a
// region before the region changes; on every paint, after the window drew
// its new picture, the helper lays the snapshot over it with falling
// opacity until it has vanished (a cross-fade).
//
// The fade follows the square root of the elapsed share of its duration,
// read from the monotonic clock of KvGetClock(), so that setting the wall
// clock neither freezes nor skips a fade. While entries run, the window's
// timer (the helper's id) ticks every 30 ms and asks for a repaint of their
// regions; once every entry has ended the entries go and the timer stops.
#pragma once

#include "core/KvArray.h"
#include "core/KvRect.h"
#include "ui/window/KvWndPtr.h"

#include <cstdint>

class CGDIBuffer;
class IKvImage;
class KvWnd;

// One faded region.
struct VAnimationHelperInfo
{
    VAnimationHelperInfo() = default;
    ~VAnimationHelperInfo();
    VAnimationHelperInfo(const VAnimationHelperInfo&) = delete;
    VAnimationHelperInfo& operator=(const VAnimationHelperInfo&) = delete;

    KvRect rect;               // in the window's client coordinates
    IKvImage* image = nullptr;  // owned; laid over rect
    bool started = false;      // startMs holds the start
    double startMs = 0;        // monotonic clock
    int durationMs = 0;
};

class VAnimationHelper
{
public:
    enum
    {
        TickMs = 30,
    };

    // For the window (weakly held) with the timer id it runs on there.
    VAnimationHelper(KvWnd* window, unsigned timerId);
    // Stop.
    virtual ~VAnimationHelper();

    VAnimationHelper(const VAnimationHelper&) = delete;
    VAnimationHelper& operator=(const VAnimationHelper&) = delete;

    // Fades the image out over rect, starting now; the helper takes the
    // image in every case (a refused one is deleted). Refused (false) when
    // the window is gone, the duration is not above 0, the rectangle is
    // empty or there is no image. An entry of exactly the same rectangle is
    // reused (its old image freed). The timer is (re)started.
    bool AddImage(const KvRect& rect, IKvImage* image, int durationMs);
    // The same with a copy of the buffer's rect (relative to its origin).
    bool AddSnapshot(CGDIBuffer* buffer, const KvRect& rect, int durationMs);
    // The same with an image of the rect's size filled with the skin colour.
    bool AddSolid(const KvRect& rect, uint32_t colour, int durationMs);

    // 0 to 1: the square root of the elapsed share of the duration (a
    // duration below 1 ms counts as 1); 1 for an entry that never started.
    static double GetProgress(const VAnimationHelperInfo& entry);
    // The opacity the entry's image is drawn with now: 255 - progress x 255, truncated.
    static int GetOpacity(const VAnimationHelperInfo& entry);
    // Lays every entry's image over the buffer, cut to its clip box.
    void Draw(CGDIBuffer* buffer);
    // Kills the timer (when the window exists) and frees every entry.
    void Stop();
    // A tick of the helper's timer: repaints the entries' regions, and stops
    // once all of them have ended. False for any other id.
    bool OnTimer(unsigned id);

    unsigned GetTimerId() const { return m_timerId; }
    int GetCount() const { return m_entries.GetCount(); }
    const VAnimationHelperInfo* GetEntry(int index) const
    {
        return index >= 0 && index < m_entries.GetCount() ? m_entries.GetAt(index) : nullptr;
    }

private:
    // The image of the entry of exactly rect when it has rect's size, taken
    // out of the entry and reset to a plain target; else null.
    IKvImage* TakeImageOf(const KvRect& rect);

    KvWndPtr m_window;  // weak
    unsigned m_timerId;
    KvOwnedPtrArray<VAnimationHelperInfo> m_entries;
};
