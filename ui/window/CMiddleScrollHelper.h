// Middle-button auto-scroll: a small popup at the click point that holds
// the pointer and, on a timer, asks its owner to scroll by a speed that
// grows with the pointer's distance from the start point, until a click
// ends it. The helper owns itself: it deletes itself when it ends.
//
// On X11 the capture is an active pointer grab of the popup, so the moves
// outside its small window still reach it. Button 2 is not dispatched by
// the event loop, so the left or right button ends the scrolling there.
#pragma once

#include "core/KvRect.h"
#include "ui/window/KvSystemWnd.h"

class IMiddleScrollOwner
{
public:
    // Scrolls by the steps (either may be 0, not both); UI thread.
    virtual void OnMiddleScroll(int dx, int dy) = 0;

protected:
    ~IMiddleScrollOwner() {}
};

// The speeds for a pointer at (dx, dy) from the start point.
struct KvMiddleScrollSpeed
{
    int x = 0;
    int y = 0;
    bool moved = false;  // the pointer left the dead zone across the scrolling direction
};

class CMiddleScrollHelper : public KvSystemWnd
{
public:
    KV_DECLARE_WND_CLASS(CMiddleScrollHelper, KvSystemWnd)

    enum Mode
    {
        ModeNone = 0,
        ModeVertical = 1,
        ModeHorizontal = 2,
        ModeBoth = 3,
    };
    enum
    {
        DeadZone = 16,      // pixels either way that scroll nothing
        TimerId = 8171,
    };

    // Starts auto-scrolling the window (the popup's parent) for the owner
    // (not owned) from the screen point. The running helper, which deletes
    // itself when it ends; null when it could not start (mode 0, no window
    // made), and then nothing is left behind.
    static CMiddleScrollHelper* Begin(IMiddleScrollOwner* owner, const KvWndPtr& window, const KvPoint& start,
                                      int divisor, int intervalMs, int mode);
    // The helper that runs now; null when none.
    static CMiddleScrollHelper* GetActive();
    // The speeds of a mode for an offset: outside the dead zone offset /
    // divisor, at least 1 in the offset's direction.
    static KvMiddleScrollSpeed ComputeSpeed(int mode, int dx, int dy, int divisor);

    const KvPoint& GetStart() const { return m_start; }
    int GetSpeedX() const { return m_speedX; }
    int GetSpeedY() const { return m_speedY; }
    bool HasMoved() const { return m_moved; }
    int GetMode() const { return m_mode; }

    // --- events -------------------------------------------------------------------
    intptr_t OnTimer(unsigned id) override;
    void OnMouseMove(KvPoint* point) override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnMButtonDown(KvPoint* point) override;
    intptr_t OnRButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnMButtonUp(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    // Grabs the pointer for the popup.
    void SetCapture() override;
    // Lets the pointer go; the capture is lost, so the popup ends: its
    // window is destroyed and the helper deletes itself.
    void ReleaseCapture() override;

private:
    CMiddleScrollHelper(IMiddleScrollOwner* owner, const KvWndPtr& window, const KvPoint& start, int divisor,
                        int mode);
    ~CMiddleScrollHelper() override;

    bool Start(int intervalMs);
    // From the pointer's screen position.
    void UpdateSpeed(const KvPoint& screen);
    void ButtonDown();
    void ButtonUp();

    IMiddleScrollOwner* m_owner = nullptr;  // not owned
    KvWndPtr m_window;
    KvPoint m_start;
    int m_mode = ModeNone;
    int m_divisor = 0;
    int m_speedX = 0;
    int m_speedY = 0;
    bool m_moved = false;
    bool m_grabbed = false;
    bool m_ending = false;
};
