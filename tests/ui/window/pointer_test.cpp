// Pointer moves, the leave poll and hover items of the core window, with a
// fake native side for the pointer position and a manual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowTestSupport.h"
#include "ui/window/KvMenuGlobalState.h"

using kvtest::FakeNativeSide;
using kvtest::ManualClock;
using kvtest::RecordingWnd;
using kvtest::WindowHolder;

namespace {

typedef std::vector<std::string> Log;

// A created window at (100, 100)-(300, 200) on the screen; hover item A is
// its left half, B its right half. The anchor starts where a new process has it.
struct WindowPointer : ::testing::Test
{
    ManualClock clock;
    KvScopedClock scoped{&clock};
    FakeNativeSide native;
    WindowHolder<RecordingWnd> w;

    WindowPointer()
    {
        w->rect = KvRect(100, 100, 300, 200);
        w->hoverItems = true;
        w->Create();
        GetMenuGlobalState().hoverAnchor = KvPoint(-1, -1);
    }

    // The pointer moves to a client point of the window.
    void MoveTo(int x, int y)
    {
        native.cursor = KvPoint(w->rect.left + x, w->rect.top + y);
        KvPoint p(x, y);
        w->OnMouseMoveRaw(&p);
    }
};

TEST_F(WindowPointer, ARawMoveToTheSamePointTwiceMovesOnce)
{
    MoveTo(10, 10);
    MoveTo(10, 10);
    EXPECT_EQ((Log{"move 10,10", "enter"}), w->log);
    EXPECT_EQ(50u, w->TimerInterval(KV_TIMER_LEAVE_POLL));
    MoveTo(11, 10);
    EXPECT_EQ((Log{"move 10,10", "enter", "move 11,10"}), w->log);
    EXPECT_EQ(KvPoint(11, 10), w->GetLastMovePoint());
    EXPECT_TRUE(w->IsPointerInside());
}

TEST_F(WindowPointer, LeavePoll)
{
    MoveTo(10, 10);
    w->log.clear();
    w->Fire(KV_TIMER_LEAVE_POLL);  // still inside
    native.cursor = KvPoint(299, 199);
    w->Fire(KV_TIMER_LEAVE_POLL);  // the last pixel is inside too
    EXPECT_TRUE(w->log.empty());

    native.cursor = KvPoint(300, 150);
    w->Fire(KV_TIMER_LEAVE_POLL);
    EXPECT_EQ((Log{"leave"}), w->log);
    EXPECT_FALSE(w->HasTimer(KV_TIMER_LEAVE_POLL));
    EXPECT_FALSE(w->IsPointerInside());
    EXPECT_EQ(KvPoint(-1, 1), w->GetLastMovePoint());

    // Coming back to the old point is a move and an enter again.
    MoveTo(10, 10);
    EXPECT_EQ((Log{"leave", "move 10,10", "enter"}), w->log);
}

TEST_F(WindowPointer, LeavePollIsSilentWhileTheCaptureIsHeld)
{
    MoveTo(10, 10);
    w->log.clear();
    w->SetCapture();
    native.cursor = KvPoint(500, 500);
    w->Fire(KV_TIMER_LEAVE_POLL);
    w->Fire(KV_TIMER_LEAVE_POLL);
    EXPECT_TRUE(w->log.empty());
    EXPECT_TRUE(w->HasTimer(KV_TIMER_LEAVE_POLL));
    EXPECT_TRUE(w->IsPointerInside());
    w->ReleaseCapture();
    w->Fire(KV_TIMER_LEAVE_POLL);
    EXPECT_EQ((Log{"leave"}), w->log);
}

TEST_F(WindowPointer, LeavePollWithoutAPointerPositionWaits)
{
    MoveTo(10, 10);
    w->log.clear();
    native.hasCursor = false;
    w->Fire(KV_TIMER_LEAVE_POLL);
    EXPECT_TRUE(w->log.empty());
    EXPECT_TRUE(w->HasTimer(KV_TIMER_LEAVE_POLL));
}

TEST_F(WindowPointer, RestingOnAHoverItemFiresOnceAndNotAgainAtTheSameScreenPoint)
{
    MoveTo(10, 10);
    EXPECT_EQ(&w->itemA, w->GetPendingHoverItem());
    EXPECT_EQ(200u, w->TimerInterval(KV_TIMER_HOVER_CANDIDATE));
    clock.Advance(200);
    w->Fire(KV_TIMER_HOVER_CANDIDATE);
    EXPECT_EQ((Log{"move 10,10", "enter", "hover A"}), w->log);
    EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE));
    EXPECT_EQ(nullptr, w->GetActiveHoverItem());
    EXPECT_EQ(0u, w->GetHoverTime());
    EXPECT_EQ(KvPoint(110, 110), GetMenuGlobalState().hoverAnchor);

    // The watch ends with the action.
    EXPECT_EQ(100u, w->TimerInterval(KV_TIMER_HOVER_WATCH));
    w->Fire(KV_TIMER_HOVER_WATCH);
    EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_WATCH));

    // The window moves under the resting pointer: a new client point, the
    // same screen point, no new hover.
    w->rect.Translate(-5, 0);
    KvPoint p(15, 10);
    w->OnMouseMoveRaw(&p);
    EXPECT_EQ("move 15,10", w->log.back());
    EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE));
    w->Fire(KV_TIMER_HOVER_CANDIDATE);
    EXPECT_EQ(1, std::count(w->log.begin(), w->log.end(), "hover A"));

    // A real move on the item starts the next one.
    MoveTo(20, 10);
    EXPECT_EQ(200u, w->TimerInterval(KV_TIMER_HOVER_CANDIDATE));
}

TEST_F(WindowPointer, HoverNeedsThePointerStillOnTheItemAndTheWindowUnderIt)
{
    struct Case
    {
        const char* what;
        std::function<void(WindowPointer&)> change;
    } cases[] = {
        {"the pointer went on to item B", [](WindowPointer& f) { f.native.cursor = KvPoint(250, 110); }},
        {"the pointer left the window", [](WindowPointer& f) { f.native.cursor = KvPoint(50, 50); }},
        {"another window covers this one there", [](WindowPointer& f) { f.native.windowAtPoint = false; }},
        {"the pointer position cannot be read", [](WindowPointer& f) { f.native.hasCursor = false; }},
    };
    int x = 10;
    for (const Case& c : cases)
    {
        MoveTo(++x, 10);
        ASSERT_TRUE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE)) << c.what;
        c.change(*this);
        w->Fire(KV_TIMER_HOVER_CANDIDATE);
        EXPECT_EQ(0, std::count(w->log.begin(), w->log.end(), "hover A")) << c.what;
        EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE)) << c.what;
        EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_WATCH)) << c.what;
        native.windowAtPoint = true;
        native.hasCursor = true;
    }
}

TEST_F(WindowPointer, LeftPressOnAnItemStartsAtOnceElsewhereCancels)
{
    native.cursor = KvPoint(110, 110);
    KvPoint onItem(10, 10);
    w->OnLButtonDown(&onItem);
    EXPECT_EQ(1u, w->TimerInterval(KV_TIMER_HOVER_CANDIDATE));
    EXPECT_EQ(&w->itemA, w->GetPendingHoverItem());

    // A press off the items ends the candidate and sets the anchor.
    w->hoverItems = false;
    native.cursor = KvPoint(111, 112);
    w->OnLButtonDown(&onItem);
    EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE));
    EXPECT_EQ(KvPoint(111, 112), GetMenuGlobalState().hoverAnchor);
    // Moving to the anchor starts nothing.
    w->hoverItems = true;
    MoveTo(11, 12);
    EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_CANDIDATE));
}

// A candidate arriving while an action runs (say a drop-down's modal loop)
// waits until the action has ended.
TEST_F(WindowPointer, CandidateDuringARunningActionWaitsForItsEnd)
{
    bool nested = false;
    w->duringHover = [&] {
        if (nested)
            return;
        nested = true;
        EXPECT_EQ(&w->itemA, w->GetActiveHoverItem());
        EXPECT_NE(0u, w->GetHoverTime());
        MoveTo(150, 10);  // onto item B
        EXPECT_EQ(&w->itemB, w->GetPendingHoverItem());
        EXPECT_EQ(1u, w->TimerInterval(KV_TIMER_HOVER_CANDIDATE));
        EXPECT_FALSE(w->HasTimer(KV_TIMER_HOVER_WATCH));  // the new candidate ended the watch
        w->Fire(KV_TIMER_HOVER_CANDIDATE);  // still running: try again later
        EXPECT_EQ(1u, w->TimerInterval(KV_TIMER_HOVER_CANDIDATE));
    };
    MoveTo(10, 10);
    w->Fire(KV_TIMER_HOVER_CANDIDATE);
    EXPECT_EQ((Log{"move 10,10", "enter", "move 150,10", "hover A"}), w->log);
    w->Fire(KV_TIMER_HOVER_CANDIDATE);
    EXPECT_EQ("hover B", w->log.back());
}

TEST_F(WindowPointer, HandlersDeletingTheirWindow)
{
    struct Case
    {
        const char* deleteOn;
        std::function<void(WindowPointer&)> run;
    } cases[] = {
        {"hover A",
         [](WindowPointer& f) {
             f.MoveTo(10, 10);
             f.w->Fire(KV_TIMER_HOVER_CANDIDATE);
         }},
        {"leave",
         [](WindowPointer& f) {
             f.MoveTo(10, 10);
             f.native.cursor = KvPoint(0, 0);
             f.w->Fire(KV_TIMER_LEAVE_POLL);
         }},
        {"move", [](WindowPointer& f) { f.MoveTo(10, 10); }},
    };
    for (const Case& c : cases)
    {
        if (!w.gone)
            delete w.window;
        w.gone = false;
        w.window = new RecordingWnd();
        w->gone = &w.gone;
        w->rect = KvRect(100, 100, 300, 200);
        w->hoverItems = true;
        w->Create();
        w->deleteOn = c.deleteOn;
        c.run(*this);
        EXPECT_TRUE(w.gone) << c.deleteOn;
        GetMenuGlobalState().hoverAnchor = KvPoint(-1, -1);
    }
}

TEST(WindowPointerHeadless, WithoutANativeSideNothingHovers)
{
    WindowHolder<RecordingWnd> w;
    w->rect = KvRect(0, 0, 100, 100);
    w->hoverItems = true;
    w->Create();
    KvPoint p(5, 5);
    w->OnMouseMoveRaw(&p);
    w->Fire(KV_TIMER_HOVER_CANDIDATE);
    w->Fire(KV_TIMER_LEAVE_POLL);
    EXPECT_EQ((Log{"move 5,5", "enter"}), w->log);
}

}  // namespace
