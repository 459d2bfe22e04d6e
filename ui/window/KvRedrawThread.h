// Steady repainting of one window: a thread that asks for a frame at the
// frame rate, optionally waits until the window reports that it painted,
// and sleeps for the rest of the frame (at least 5 ms).
//
// The thread never calls the window. Each frame it posts a message to the
// UI thread (KvThread's main-thread messages); the handler there
// invalidates the window's rectangle while the weak handle still holds the
// window, so a window deleted meanwhile is never touched. Without a
// main-thread message manager no frame reaches the window.
#pragma once

#include "core/KvRect.h"
#include "core/KvThread.h"
#include "ui/window/KvWndPtr.h"

#include <atomic>

class KvRedrawThread : public KvThread
{
public:
    enum
    {
        FrameMessage = 1,        // wParam of a frame's message; lParam is its start in microseconds
        PaintWaitMs = 1000,      // the longest wait for a paint report
        MinimumSleepMs = 5,      // every frame sleeps at least this long
    };

    // Stopped; 30 frames per second, no paint wait, no window.
    KvRedrawThread();
    // Stops the thread, then lets the window go.
    ~KvRedrawThread() override;

    // Stops the thread, keeps the arguments and starts it again; the start's
    // result. A rate below 1 counts as 1 frame per second. UI thread.
    bool Start(float frameRate, const KvWndPtr& window, bool waitForPaint, int left, int top, int right,
               int bottom);
    // Stops with the default time-out.
    void Stop();
    // The window painted: the thread sleeps extraDelayMs (when above 0) and
    // goes on with its next frame. Any thread.
    void OnPainted(int extraDelayMs);
    // A new rate restarts the thread; false (and nothing happens) for the
    // rate in use.
    bool SetFrameRate(float frameRate);

    float GetFrameRate() const { return m_frameRate.load(); }
    bool GetWaitForPaint() const { return m_waitForPaint.load(); }
    const KvRect& GetRect() const { return m_rect; }
    const KvWndPtr& GetWindow() const { return m_window; }
    // The time one frame takes at the rate: 1000 / max(rate, 1) ms.
    static float GetInterval(float frameRate);

protected:
    int Run() override;
    // A frame on the UI thread: the window's rectangle is invalidated.
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override;

private:
    using KvThread::Start;
    // KvThread's own stop stays reachable for the base only; a using
    // declaration would make Stop() ambiguous with its defaulted argument.
    KvByte Stop(int timeoutMs) override { return KvThread::Stop(timeoutMs); }

    // Waits ms on the wake event (ends at a stop).
    void SleepFor(double ms);

    std::atomic<float> m_frameRate{30.0f};
    std::atomic<bool> m_waitForPaint{false};
    KvWndPtr m_window;  // weak; read and written on the UI thread only
    KvEvent m_painted{false, false};  // manual reset: cleared at each frame's start
    std::atomic<int> m_extraDelayMs{0};
    KvRect m_rect;  // written by Start while the thread is stopped
};
