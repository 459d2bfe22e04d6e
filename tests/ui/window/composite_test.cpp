// The composite window: which child gets pointer events, capture, control
// timers on host ids, adding, moving and deleting children, and handlers
// that delete the composite while it forwards an event.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"

using kvtest::Describe;
using kvtest::EventLog;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::TestControl;

namespace {

// A host 200 x 100 with a (10, 10, 110, 60) and b (50, 30, 150, 90) overlapping.
class CompositeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.Create();
        a.In(&host, KvRect(10, 10, 110, 60));
        b.In(&host, KvRect(50, 30, 150, 90));
        log.clear();
    }

    FakeNativeSide native;
    EventLog log;
    HostWnd host;
    TestControl a{"a", &log}, b{"b", &log};
};

TEST_F(CompositeTest, TheChildAddedLaterGetsTheClick)
{
    struct Case
    {
        KvPoint at;
        EventLog expected;
        int hostClicks;  // the composite's own click sequence
    } cases[] = {
        {KvPoint(60, 40), {"b L down 10,10", "b L up 10,10", "b L click 10,10"}, 0},  // both: b lies on top
        {KvPoint(20, 20), {"a L down 10,10", "a L up 10,10", "a L click 10,10"}, 0},
        {KvPoint(190, 5), {}, 1},  // over no child: only the composite counts a click
    };
    for (const Case& c : cases)
    {
        log.clear();
        host.ResetClicks();
        KvPoint p = c.at;
        host.OnLButtonDown(&p);
        EXPECT_EQ(c.hostClicks, host.GetClickCount()) << p.x;
        host.OnLButtonUp(&p);
        EXPECT_EQ(c.expected, log) << p.x;
    }
    // With clicks over children the composite counts its own as well.
    host.SetClickOverChildren(true);
    host.ResetClicks();
    KvPoint p(60, 40);
    host.OnLButtonDown(&p);
    EXPECT_EQ(1, host.GetClickCount());

    // A disabled or hidden child is passed over.
    log.clear();
    b.EnableWindow(false);
    host.OnRButtonDown(&p);
    b.EnableWindow(true);
    b.Hide();
    host.OnMouseMoveRaw(&p);
    EXPECT_EQ((EventLog{"a R down 50,30", "b hidden", "a move 50,30"}), log);
}

TEST_F(CompositeTest, OtherEventsFollowThePointer)
{
    KvPoint p(60, 40);
    b.cursor = 7;
    EXPECT_EQ(7, host.GetCursor(&p));
    EXPECT_EQ(KV_WHEEL_DELTA, 120);
    host.OnMouseWheel(-120, &p);
    host.OnXButtonDown(&p, 1);
    host.OnMButtonUp(&p);
    EXPECT_EQ((EventLog{"b cursor 10,10", "b wheel -120 10,10", "b X down 1 10,10", "b M up 10,10"}), log);
    KvPoint outside(199, 99);
    EXPECT_EQ(0, host.GetCursor(&outside));

    EXPECT_EQ(&b, host.ChildFromPoint(KvPoint(60, 40), KvCompositeWnd::CheckButton, true, false));
    EXPECT_EQ(nullptr, host.ChildFromPoint(KvPoint(0, 0), KvCompositeWnd::CheckButton, true, false));

    // With recurse the deepest control: one inside b.
    TestControl inner("inner", &log);
    inner.In(&b, KvRect(5, 5, 20, 20));
    EXPECT_EQ(&inner, host.ChildFromPoint(KvPoint(60, 40), KvCompositeWnd::CheckButton, true, true));
    EXPECT_EQ(&b, host.ChildFromPoint(KvPoint(100, 80), KvCompositeWnd::CheckButton, true, true));
}

TEST_F(CompositeTest, TheCaptureGetsEveryPointerEvent)
{
    a.SetCapture();
    EXPECT_TRUE(host.capture);  // passed up to the native window
    EXPECT_TRUE(a.HasCapture());
    EXPECT_EQ(&a, host.GetCaptureControl());
    KvPoint overB(140, 80), outside(195, 95);
    host.OnLButtonDown(&overB);
    host.OnMouseMoveRaw(&outside);
    host.OnMouseWheel(120, &outside);
    EXPECT_EQ((EventLog{"a L down 130,70", "a move 185,85", "a wheel 120 185,85"}), log);

    // Another control's release leaves it alone.
    b.ReleaseCapture();
    EXPECT_EQ(&a, host.GetCaptureControl());
    EXPECT_TRUE(host.capture);
    a.ReleaseCapture();
    EXPECT_EQ(nullptr, host.GetCaptureControl());
    EXPECT_FALSE(host.capture);

    // A capture whose control is deleted is gone with it.
    TestControl* temporary = (new TestControl("t", &log))->In(&host, KvRect(0, 0, 5, 5));
    temporary->SetCapture();
    delete temporary;
    EXPECT_EQ(nullptr, host.GetCaptureControl());
    log.clear();
    host.OnLButtonDown(&overB);
    EXPECT_EQ((EventLog{"b L down 90,50"}), log);
}

TEST_F(CompositeTest, ControlTimersRunOnHostIds)
{
    a.SetTimer(1, 100);
    b.SetTimer(1, 200);
    EXPECT_EQ((std::map<unsigned, unsigned>{{6000, 100}, {6001, 200}}), host.timers);
    host.Fire(6001);
    host.Fire(6000);
    EXPECT_EQ((EventLog{"b timer 1", "a timer 1"}), log);

    a.SetTimer(1, 50);  // the same timer again: restarted, same host id
    EXPECT_EQ(50u, host.timers.at(6000));
    EXPECT_EQ(2u, host.timers.size());

    a.KillTimer(1);
    EXPECT_FALSE(host.HasTimer(6000));
    a.SetTimer(2, 10);  // the lowest free host id again
    EXPECT_EQ(10u, host.timers.at(6000));

    // A host timer without an entry is killed when it fires.
    host.SetTimer(6005, 10);
    log.clear();
    host.Fire(6005);
    EXPECT_FALSE(host.HasTimer(6005));
    EXPECT_TRUE(log.empty());

    // So is one whose control was deleted behind the composite's back.
    TestControl* temporary = (new TestControl("t", &log))->In(&host, KvRect(0, 0, 5, 5));
    temporary->SetTimer(9, 30);
    EXPECT_TRUE(host.HasTimer(6002));
    delete temporary;
    log.clear();
    host.Fire(6002);
    EXPECT_FALSE(host.HasTimer(6002));
    EXPECT_TRUE(log.empty());

    // Other ids are the core's: 5007 repaints.
    host.OnTimer(KV_TIMER_DEFERRED_UPDATE);
    EXPECT_EQ(1, host.updates);

    // Termination kills every host timer.
    host.Destroy();
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(CompositeTest, AllThousandHostIdsInUseMakeNoMore)
{
    for (unsigned id = 0; id < 1000; ++id)
        a.SetTimer(id, 10);
    EXPECT_EQ(1000u, host.timers.size());
    EXPECT_TRUE(host.HasTimer(6999));
    b.SetTimer(1, 10);
    EXPECT_EQ(1000u, host.timers.size());
    EXPECT_FALSE(host.HasTimer(7000));
    host.Fire(6999);
    EXPECT_EQ((EventLog{"a timer 999"}), log);
}

TEST_F(CompositeTest, AddingChildren)
{
    KvTypedWndPtr<KvControlWnd> empty;
    EXPECT_FALSE(host.AddControl(&empty, 1));
    EXPECT_FALSE(host.AddControl(nullptr, 1));
    EXPECT_FALSE(host.AddControl(&a, false));  // a child already: a second record would delete it twice
    EXPECT_EQ(2, host.GetControlCount());
    EXPECT_EQ(0, host.GetControlRecord(0)->tabIndex);
    EXPECT_EQ(1, host.GetControlRecord(1)->tabIndex);
    EXPECT_EQ(-1, host.GetControlRecord(1)->savedMoveCount);
    EXPECT_EQ(1, host.IndexOfControl(KvWndPtr(&b)));
    EXPECT_FALSE(host.HasControl(KvWndPtr()));
    EXPECT_FALSE(host.GetControl(2).IsValid());
    EXPECT_TRUE(host.IsDescendant(KvWndPtr(&a)));
    EXPECT_TRUE(host.IsDescendant(KvWndPtr(&host)));
    HostWnd other;
    EXPECT_FALSE(host.IsDescendant(KvWndPtr(&other)));
}

TEST_F(CompositeTest, DeletingAControlDeletesItsLabelsAndKillsItsTimers)
{
    kvtest::TestMakers makers;
    kvtest::TestStatic::makeLog = &log;
    for (bool destroy : {true, false})
    {
        bool gone = false, labelGone = false;
        TestControl* x = (new TestControl("x", &log))->In(&host, KvRect(0, 0, 50, 20), true);
        x->gone = &gone;
        KvWndPtr label = host.AddAttachedLabel(KvWndPtr(x), L"Name", KV_LABEL_LEFT);
        ASSERT_TRUE(label.IsValid());
        static_cast<TestControl*>(label.Get())->gone = &labelGone;
        x->SetTimer(4, 25);
        x->SetCapture();
        log.clear();

        KvWndPtr handle(x);
        host.DeleteControl(&handle, destroy);
        EXPECT_FALSE(handle.IsValid()) << destroy;  // the caller's handle is emptied
        EXPECT_EQ(2, host.GetControlCount()) << destroy;  // a and b
        EXPECT_TRUE(host.timers.empty()) << destroy;
        EXPECT_EQ(nullptr, host.GetCaptureControl()) << destroy;
        EXPECT_FALSE(host.capture) << destroy;
        EXPECT_EQ(destroy, gone) << destroy;
        EXPECT_EQ(destroy, labelGone) << destroy;
        if (destroy)
        {
            EXPECT_EQ((EventLog{"static terminate state 3", "x terminate state 3"}), log);  // destroyed before deleted
        }
        else
        {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(0, host.GetAttachedLabelCount(KvWndPtr(x)));
            delete label.Get();
            delete x;
        }
    }

    kvtest::TestStatic::makeLog = nullptr;

    // A control that is not a child: nothing happens but the handle empties.
    TestControl stranger;
    KvWndPtr handle(&stranger);
    host.DeleteControl(&handle);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(CompositeTest, DeleteAllControlsDeletesOnlyTheOwnedOnes)
{
    bool gone = false;
    TestControl* owned = (new TestControl("o", &log))->In(&host, KvRect(0, 0, 5, 5), true);
    owned->gone = &gone;
    owned->SetTimer(1, 10);
    b.SetCapture();
    host.DeleteAllControls();
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, host.GetControlCount());
    EXPECT_EQ(nullptr, host.GetCaptureControl());
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(a.IsWindow());  // not owned: still there
}

TEST_F(CompositeTest, TerminatingDestroysAndDeletesOwnedChildren)
{
    bool gone = false;
    TestControl* owned = (new TestControl("o", &log))->In(&host, KvRect(0, 0, 5, 5), true);
    owned->gone = &gone;
    log.clear();
    host.Destroy();
    EXPECT_TRUE(gone);
    EXPECT_EQ((EventLog{"o terminate state 3"}), log);
    EXPECT_EQ(0, host.GetControlCount());
}

TEST_F(CompositeTest, RemoveControlMovesAChildWithItsOwnedFlagAndTimers)
{
    HostWnd target;
    target.Create();
    bool gone = false;
    TestControl* x = (new TestControl("x", &log))->In(&host, KvRect(0, 0, 50, 20), true);
    x->gone = &gone;
    x->SetTimer(3, 40);
    x->SetTimer(4, 80);
    EXPECT_EQ(2u, host.timers.size());

    KvWndPtr handle(x);
    EXPECT_TRUE(host.RemoveControl(&handle, &target));
    EXPECT_FALSE(host.HasControl(handle));
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(0, target.IndexOfControl(handle));
    EXPECT_TRUE(target.GetControlRecord(0)->owned);
    EXPECT_EQ(&target, x->GetParent().Get());
    EXPECT_EQ((std::map<unsigned, unsigned>{{6000, 40}, {6001, 80}}), target.timers);
    log.clear();
    target.Fire(6001);
    EXPECT_EQ((EventLog{"x timer 4"}), log);

    // Already there, to itself, not a child, no control.
    EXPECT_TRUE(host.RemoveControl(&handle, &target));
    EXPECT_TRUE(target.RemoveControl(&handle, &target));
    KvWndPtr other(&a);
    HostWnd third;
    EXPECT_FALSE(target.RemoveControl(&other, &third));
    KvWndPtr none;
    EXPECT_FALSE(host.RemoveControl(&none, &target));

    // The owned flag travelled: the new parent deletes it.
    target.Destroy();
    EXPECT_TRUE(gone);
}

// A handler closes the dialog while the composite forwards its event: the
// composite touches nothing of itself afterwards (clean under ASan).
TEST(CompositeDeletion, AHandlerDeletingTheCompositeEndsTheForwarding)
{
    FakeNativeSide native;
    struct Case
    {
        const char* event;
        bool owned;
        std::function<void(HostWnd*)> send;
    } cases[] = {
        {"L down", true, [](HostWnd* h) { KvPoint p(5, 5); EXPECT_EQ(0, h->OnLButtonDown(&p)); }},
        {"L down", false, [](HostWnd* h) { KvPoint p(5, 5); EXPECT_EQ(0, h->OnLButtonDown(&p)); }},
        {"L up", true, [](HostWnd* h) { KvPoint p(5, 5); h->OnLButtonUp(&p); }},
        {"move", true, [](HostWnd* h) { KvPoint p(5, 5); h->OnMouseMoveRaw(&p); }},
        {"wheel 120", true, [](HostWnd* h) { KvPoint p(5, 5); EXPECT_EQ(0, h->OnMouseWheel(120, &p)); }},
        {"key 65", true, [](HostWnd* h) { EXPECT_EQ(0, h->OnKeyDown(65, 0, 0)); }},
        {"char 97", true, [](HostWnd* h) { h->OnChar(97, 0, 0); }},
        {"timer 2", true, [](HostWnd* h) { h->Fire(6000); }},
    };
    for (const Case& c : cases)
    {
        EventLog log;
        auto* host = new HostWnd();
        host->Create();
        bool hostGone = false, childGone = false;
        TestControl* child = new TestControl("c", &log);
        child->In(host, KvRect(0, 0, 50, 50), c.owned);
        child->gone = &childGone;
        child->SetTimer(2, 10);
        native.focus = child;
        child->hook = [&, host](const std::string& what) {
            if (what == c.event)
            {
                // The host's destructor reports through a probe of our own.
                KvWndDeleteProbe watch(host);
                delete host;
                hostGone = watch.IsDeleted();
            }
        };
        c.send(host);
        EXPECT_TRUE(hostGone) << c.event;
        EXPECT_EQ(c.owned, childGone) << c.event << " owned " << c.owned;
        if (!c.owned)
        {
            EXPECT_FALSE(child->GetParent().IsValid());
            delete child;
        }
        native.focus.Release();
    }
}

}  // namespace
