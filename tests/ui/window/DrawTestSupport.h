// Drawn windows on a real X server: a UI service of the test's own on a
// private Xvfb (UITestSupport.h) and the built image library.
//
// PaintWnd is a drawn window whose OnDraw fills the area it is given with
// its colour, or runs a function instead, and counts its draws. The
// fixture makes such windows, lets the event loop settle (every Expose and
// deferred repaint handled) and steps a manual clock that starts at the
// machine's monotonic time, so timers armed before and after agree.
#pragma once

#include "UITestSupport.h"

#include "runtime/KvClock.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvDrawWnd.h"

#include <functional>
#include <memory>

namespace kvtest {

template <class Base>
class PaintWndT : public Base
{
public:
    uint32_t colour = kSkinRed;
    // Runs instead of the fill when set; its answer is OnDraw's.
    std::function<bool(CGDIBuffer*, const KvRect&)> draw;
    int draws = 0;
    std::vector<KvRect> clips;  // the buffer's clip box at each draw
    bool* gone = nullptr;

    ~PaintWndT() override
    {
        if (gone)
            *gone = true;
    }
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override
    {
        ++draws;
        clips.push_back(buffer->GetClipBox());
        const KvRect area(left, top, right, bottom);
        if (draw)
            return draw(buffer, area);
        if (colour)
            buffer->FillSolidRect(area, colour);
        return Base::OnDraw(buffer, left, top, right, bottom, cursor);
    }
    void ForceState(int state) { this->SetState(state); }
};
typedef PaintWndT<KvDrawWnd> PaintWnd;

class DrawXTest : public UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (!Stopped())
            LoadBuiltImageLibrary();
    }

    // A drawn window of the class made from the description; first painted
    // and settled when it is shown.
    template <class T>
    T* Make(uint32_t style, const KvRect& r, const KvWndPtr& parent = KvWndPtr(), uint32_t exStyle = 0)
    {
        T* w = new T();
        EXPECT_TRUE(CreateSystemWindow(Params(w, exStyle, style, r, KvString(), parent)));
        if (style & KV_WS_VISIBLE)
            Settle(w);
        return w;
    }
    // Creates the window as a shown child of the parent and settles it.
    template <class T>
    bool CreateChild(T* w, KvWnd* parent, const KvRect& r)
    {
        if (!CreateSystemWindow(Params(w, 0, KV_WS_CHILD | KV_WS_VISIBLE, r, KvString(), KvWndPtr(parent))))
            return false;
        Settle(w);
        return true;
    }

    // Pumps until the window has drawn and nothing is left to do: every
    // event handled, no repaint pending.
    template <class T>
    void Settle(T* w)
    {
        EXPECT_TRUE(PumpUntil([&] { return w->draws > 0; })) << "no first paint";
        int draws = -1;
        for (int round = 0; round < 50 && draws != w->draws; ++round)
        {
            draws = w->draws;
            KvPumpUntil([] { return false; }, 40);
        }
    }

    // Steps time for the command manager and the fade helper; the pump is
    // not run while it is installed (its time-outs read the same clock).
    struct SteppedClock
    {
        ManualClock clock;
        std::unique_ptr<KvScopedClock> scoped;
        SteppedClock()
        {
            CKvSystemClock system;
            clock.monotonicMs = system.GetMonotonicMs();
            clock.wallMs = system.GetWallClockMs();
            scoped.reset(new KvScopedClock(&clock));
        }
        void Advance(double ms) { clock.Advance(ms); }
        // The due timers of the UI service's command manager.
        static void RunTimers()
        {
            if (KvCmdManager* timers = KvGetCmdManager(false))
                timers->RunTimers();
        }
    };

    XCapture Capture(KvWnd* w) { return CaptureWindow(m_display, w->GetHandle()); }
    _XGC* Gc() const { return DefaultGC(m_display, DefaultScreen(m_display)); }
};

}  // namespace kvtest
