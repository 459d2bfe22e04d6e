/*
 * Paces repaints from a worker thread that posts a frame message, waits for the paint report if
 * asked to, then sleeps out the interval. OnMainThreadMessage turns the message into an
 * invalidation on the UI thread, and OnPainted answers through an event and an atomic delay. Start
 * stops the thread before it replaces the window and the rectangle, which have no lock.
 */
#include "ui/window/KvRedrawThread.h"

#include "runtime/KvClock.h"
#include "ui/window/KvWnd.h"

#include <cmath>

KvRedrawThread::KvRedrawThread() : KvThread(false, true) {}

KvRedrawThread::~KvRedrawThread()
{
    Stop();
    m_window.Release();
}

float KvRedrawThread::GetInterval(float frameRate)
{
    // A rate of 60 gives about 16.7 ms; 0 or NaN fails the comparison and gives 1000 ms.
    return 1000.0f / (frameRate >= 1.0f ? frameRate : 1.0f);
}

bool KvRedrawThread::Start(float frameRate, const KvWndPtr& window, bool waitForPaint, int left, int top,
                           int right, int bottom)
{
    Stop();
    m_frameRate.store(frameRate);
    m_window = window;
    m_waitForPaint.store(waitForPaint);
    m_rect = KvRect(left, top, right, bottom);
    return KvThread::Start(0, false);
}

void KvRedrawThread::Stop()
{
    KvThread::Stop(-1);
}

void KvRedrawThread::OnPainted(int extraDelayMs)
{
    // The delay is stored before the event is set, so the thread that sees the event reads this
    // paint's delay.
    m_extraDelayMs.store(extraDelayMs);
    m_painted.Set();
    GetWakeEvent().Set();  // the paint wait notices it at once
}

bool KvRedrawThread::SetFrameRate(float frameRate)
{
    if (frameRate == m_frameRate.load())
        return false;
    m_frameRate.store(frameRate);
    KvThread::Start(0, true);
    return true;
}

void KvRedrawThread::SleepFor(double ms)
{
    // Against the fine clock: the thread's wait counts whole milliseconds
    // and could wake up to one early. A stop ends it at once.
    const double until = KvGetClock()->GetMonotonicMs() + ms;
    for (double left = ms; left > 0 && !GetStopFlag(); left = until - KvGetClock()->GetMonotonicMs())
        Wait(int(std::ceil(left)));
}

int KvRedrawThread::Run()
{
    while (!GetStopFlag())
    {
        const float interval = GetInterval(m_frameRate.load());
        // Cleared before the post; otherwise a quick paint's report would be wiped and the wait
        // could run its full second.
        m_painted.Reset();
        const double start = KvGetClock()->GetMonotonicMs();
        PostToMainThread(FrameMessage, KvLParam(std::llround(start * 1000.0)));
        if (m_waitForPaint.load())
        {
            Wait(PaintWaitMs, &m_painted);
            if (GetStopFlag())
                break;
            const int delay = m_extraDelayMs.load();
            if (delay > 0)
                SleepFor(delay);
        }
        // At 30 frames per second the interval is 33.3 ms: 10 ms spent leaves 23, while 31 ms
        // spent leaves 2, which is raised to 5.
        const double rest = std::trunc(double(interval) - (KvGetClock()->GetMonotonicMs() - start));
        SleepFor(rest > MinimumSleepMs ? rest : double(MinimumSleepMs));
    }
    return 0;
}

int KvRedrawThread::OnMainThreadMessage(KvWParam wparam, KvLParam /*lparam*/)
{
    if (wparam == FrameMessage && m_window.IsValid())
        m_window->InvalidateRect(false, &m_rect, 0);
    return 0;
}
