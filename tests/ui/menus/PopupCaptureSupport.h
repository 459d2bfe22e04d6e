// Captures of shown popups for the tests that check where their controls
// are drawn: the popup fixture with a capture taken once the window has
// settled, and checks of the push buttons' state pictures in it.
#pragma once

#include "PopupTestSupport.h"

#include "CaptureFiles.h"

namespace popuptest {

using kvtest::XCapture;

class PopupCaptureXTest : public PopupXTest
{
protected:

    // The popup's window painted after its layout, with the pointer away,
    // once the cross-fades of its states have ended (two captures a while
    // apart are the same).
    XCapture CaptureShown(KvPopupWnd& p)
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 630, 470);
        XSync(m_display, False);
        EXPECT_TRUE(WaitShown(&p));
        PumpUntil([&] { return p.GetLayoutCount() > 0; });
        XCapture shot;
        for (int i = 0; i < 40; ++i)
        {
            p.InvalidateRect(true, nullptr, 0);
            XCapture next = kvtest::CaptureWindow(m_display, p.GetHandle());
            if (!next.IsEmpty() && next.rgb == shot.rgb)
                break;
            shot = next;
            PumpUntil([] { return false; }, 100);
        }
        return shot;
    }

    // A state picture of a push button fills the rectangle: its corners
    // (beside the caption) show one of the button's state colours (the
    // focused button its own), one pixel outside each edge does not.
    static void ExpectButtonAt(const XCapture& shot, const KvRect& r, const char* what, bool focused = false)
    {
        SCOPED_TRACE(what);
        const uint32_t colour = ctltest::Palette::button[focused ? 1 : 0] & 0xFFFFFF;
        ASSERT_FALSE(r.IsEmpty());
        ASSERT_LE(r.right, shot.width);
        ASSERT_LE(r.bottom, shot.height);
        for (const KvPoint& p : {KvPoint(r.left, r.top), KvPoint(r.right - 1, r.top), KvPoint(r.left, r.bottom - 1),
                                 KvPoint(r.right - 1, r.bottom - 1), KvPoint(r.left + 2, (r.top + r.bottom) / 2)})
            EXPECT_EQ(colour, shot.At(p.x, p.y)) << p.x << "," << p.y;
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        for (const KvPoint& p : {KvPoint(r.left - 1, midY), KvPoint(r.right, midY), KvPoint(midX, r.top - 1),
                                 KvPoint(midX, r.bottom)})
        {
            if (p.x >= 0 && p.y >= 0 && p.x < shot.width && p.y < shot.height)
            {
                EXPECT_NE(colour, shot.At(p.x, p.y)) << p.x << "," << p.y;
            }
        }
    }
    // Pixels of a button state colour outside the given rectangles.
    static int ButtonPixelsOutside(const XCapture& shot, const std::vector<KvRect>& rects)
    {
        const uint32_t normal = ctltest::Palette::button[0] & 0xFFFFFF;
        const uint32_t hot = ctltest::Palette::button[1] & 0xFFFFFF;
        int count = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                if (shot.At(x, y) != normal && shot.At(x, y) != hot)
                    continue;
                bool inside = false;
                for (const KvRect& r : rects)
                    inside = inside || r.Contains(x, y);
                count += inside ? 0 : 1;
            }
        return count;
    }
};

} // namespace popuptest
