// Click synthesis of the core window: sequences of presses, releases and
// pauses, and the click events each must give. Time is a manual clock.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"

using kvtest::ManualClock;
using kvtest::RecordingWnd;
using kvtest::WindowHolder;

namespace {

// Down and Up are handed to Deliver, while Wait touches no window and only moves the manual clock.
enum Kind
{
    Down,
    Up,
    Wait,
};

// The helpers below fill this with brace lists in field order, so reordering the fields would
// silently swap numbers between them.
struct Step
{
    Kind kind;
    int button;  // 1 left, 2 middle, 3 right; for Wait the milliseconds
    int x, y;
};

// Delivers one press or release.
void Deliver(RecordingWnd* w, int button, KvPoint p, bool down)
{
    // The handlers get the address of this call's own copy of the point, which lives only until
    // Deliver returns. The default branch takes the right button and also any other value.
    switch (button)
    {
    case KV_BUTTON_LEFT:
        down ? w->OnLButtonDown(&p) : w->OnLButtonUp(&p);
        break;
    case KV_BUTTON_MIDDLE:
        down ? w->OnMButtonDown(&p) : w->OnMButtonUp(&p);
        break;
    default:
        down ? w->OnRButtonDown(&p) : w->OnRButtonUp(&p);
        break;
    }
}

// The window pointer is used again for each later step, so a sequence whose handler deletes the
// window cannot go through here. The deletion test has its own loop for that.
void Play(RecordingWnd* w, ManualClock& clock, const std::vector<Step>& steps)
{
    for (const Step& s : steps)
    {
        if (s.kind == Wait)
            clock.Advance(s.button);
        else
            Deliver(w, s.button, KvPoint(s.x, s.y), s.kind == Down);
    }
}

// Both steps happen at the same clock reading, so a Pause between two clicks is exactly the time
// from the release to the next press.
std::vector<Step> Click(int button, int x, int y)
{
    return {{Down, button, x, y}, {Up, button, x, y}};
}

// The left side is taken by value and extended, so a chain of + keeps its steps in written order.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Step> Pause(int ms)
{
    return {{Wait, ms, 0, 0}};
}

std::vector<Step> Press(int button, int x, int y)
{
    return {{Down, button, x, y}};
}

std::vector<Step> Release(int button, int x, int y)
{
    return {{Up, button, x, y}};
}

// The limits show in the rows: 500 ms and 6 px still count. Distance is taken from the first press
// of the sequence: with clicks at x 10, 14 and 6 the third lies 8 px from the second but 4 px from
// the first, so it is a triple. The time runs from the last release: 450 ms held plus a 400 ms
// pause is 850 ms between presses, yet still a double click.
TEST(WindowClicks, Sequences)
{
    const int L = KV_BUTTON_LEFT, M = KV_BUTTON_MIDDLE, R = KV_BUTTON_RIGHT;
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        // The whole log is compared, so an extra event fails as well as a missing one, and an
        // empty list means no event at all. The point in an entry is that of the release.
        std::vector<std::string> expected;
    } cases[] = {
        {"4 px apart, the second press 300 ms after the first release",
         Click(L, 10, 10) + Pause(300) + Click(L, 14, 10),
         {"L click 10,10", "L dblclk 14,10"}},
        {"600 ms between them: two clicks", Click(L, 10, 10) + Pause(600) + Click(L, 14, 10),
         {"L click 10,10", "L click 14,10"}},
        {"exactly 500 ms still counts", Click(L, 10, 10) + Pause(500) + Click(L, 10, 10),
         {"L click 10,10", "L dblclk 10,10"}},
        {"7 px away starts a new sequence", Click(L, 10, 10) + Pause(100) + Click(L, 17, 10),
         {"L click 10,10", "L click 17,10"}},
        {"exactly 6 px still counts", Click(L, 10, 10) + Pause(100) + Click(L, 10, 16),
         {"L click 10,10", "L dblclk 10,16"}},
        {"4 and 5 px make 6.4 px: a new sequence", Click(L, 10, 10) + Pause(100) + Click(L, 14, 15),
         {"L click 10,10", "L click 14,15"}},
        {"press and release 10 px apart give no click", Press(L, 10, 10) + Release(L, 20, 10), {}},
        {"a release within 6 px of the press still clicks", Press(L, 10, 10) + Release(L, 15, 10),
         {"L click 15,10"}},
        {"the pause counts from the last release",
         Press(L, 10, 10) + Pause(450) + Release(L, 10, 10) + Pause(400) + Click(L, 10, 10),
         {"L click 10,10", "L dblclk 10,10"}},
        {"three quick clicks", Click(L, 1, 1) + Click(L, 1, 1) + Click(L, 1, 1),
         {"L click 1,1", "L dblclk 1,1", "L triple 1,1"}},
        {"a fourth quick click gives nothing, a fifth after 600 ms a single click",
         Click(L, 1, 1) + Click(L, 1, 1) + Click(L, 1, 1) + Click(L, 1, 1) + Pause(600) + Click(L, 1, 1),
         {"L click 1,1", "L dblclk 1,1", "L triple 1,1", "L click 1,1"}},
        {"the sequence keeps its first press's point", Click(L, 10, 10) + Click(L, 14, 10) + Click(L, 6, 10),
         {"L click 10,10", "L dblclk 14,10", "L triple 6,10"}},
        {"right button", Click(R, 3, 3), {"R click 3,3"}},
        {"a right double click has no event of its own", Click(R, 3, 3) + Click(R, 3, 3), {"R click 3,3"}},
        {"middle button", Click(M, 3, 3), {"M click 3,3"}},
        {"another button starts a new sequence", Click(L, 3, 3) + Click(R, 3, 3) + Click(L, 3, 3),
         {"L click 3,3", "R click 3,3", "L click 3,3"}},
        {"a release of another button ends the sequence", Press(L, 3, 3) + Release(R, 3, 3) + Release(L, 3, 3), {}},
    };
    for (const Case& c : cases)
    {
        // A new clock and window for each row keep one sequence from running into the next. The
        // clock is declared first because it must outlive the scope that points to it and the
        // window.
        ManualClock clock;
        KvScopedClock scoped(&clock);
        WindowHolder<RecordingWnd> w;
        // Without this the double click rows would fail: a window that was not created gives two
        // single clicks.
        w->Create();
        Play(w.get(), clock, c.steps);
        EXPECT_EQ(c.expected, w->log) << c.what;
    }
}

TEST(WindowClicks, NoClickResetsTheCount)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    WindowHolder<RecordingWnd> w;
    w->Create();
    Play(w.get(), clock, Press(KV_BUTTON_LEFT, 10, 10));
    // The count rises with the press, before any click event is given.
    EXPECT_EQ(1, w->GetClickCount());
    EXPECT_EQ(KV_BUTTON_LEFT, w->GetClickButton());
    // The release is 20 px from the press, beyond the 6 px allowed, so it clears both the count
    // and the button.
    Play(w.get(), clock, Release(KV_BUTTON_LEFT, 30, 10));
    EXPECT_EQ(0, w->GetClickCount());
    EXPECT_EQ(0, w->GetClickButton());
}

// A window that is no window (not created, or destroyed) records no click
// time, so its next press starts a sequence of its own.
TEST(WindowClicks, OnlyAWindowRemembersItsLastClick)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    WindowHolder<RecordingWnd> w;
    clock.Advance(10000);
    // Create is left out on purpose here. Both clicks come at one clock reading and one point, so
    // neither time nor distance can be what separates them.
    Play(w.get(), clock, Click(KV_BUTTON_LEFT, 5, 5) + Click(KV_BUTTON_LEFT, 5, 5));
    EXPECT_EQ((std::vector<std::string>{"L click 5,5", "L click 5,5"}), w->log);
    EXPECT_EQ(KvPoint(0, 0), w->GetLastClickPoint());
}

// The handler deletes the window; the core must not touch it afterwards
// (the ASan build shows any access).
TEST(WindowClicks, HandlerDeletingItsWindow)
{
    struct Case
    {
        // The event name without its point. In each row it is the event that the last step gives.
        const char* deleteOn;
        std::vector<Step> steps;
    } cases[] = {
        {"L click", Click(KV_BUTTON_LEFT, 5, 5)},
        {"L dblclk", Click(KV_BUTTON_LEFT, 5, 5) + Click(KV_BUTTON_LEFT, 5, 5)},
        {"L triple", Click(KV_BUTTON_LEFT, 5, 5) + Click(KV_BUTTON_LEFT, 5, 5) + Click(KV_BUTTON_LEFT, 5, 5)},
        {"R click", Click(KV_BUTTON_RIGHT, 5, 5)},
    };
    for (const Case& c : cases)
    {
        ManualClock clock;
        KvScopedClock scoped(&clock);
        WindowHolder<RecordingWnd> w;
        w->Create();
        w->deleteOn = c.deleteOn;
        RecordingWnd* raw = w.get();
        for (const Step& s : c.steps)
        {
            // The flag belongs to the holder, not the window, so it can be read after the
            // deletion. Checking before each step keeps a deleted window from being passed to
            // Deliver, and proves that only the last release deletes it: the sixth step for the
            // triple click.
            ASSERT_FALSE(w.gone) << c.deleteOn << ": deleted too early";
            Deliver(raw, s.button, KvPoint(s.x, s.y), s.kind == Down);
        }
        EXPECT_TRUE(w.gone) << c.deleteOn;
    }
}

}  // namespace
