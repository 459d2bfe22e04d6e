// The window contract on the core: run-time identity by class name, states,
// event defaults, coordinates, relations, visibility and user data.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "WindowTestSupport.h"
#include "app/KvApp.h"

using kvtest::FakeNativeSide;
using kvtest::FakeWnd;

namespace {

// A class that declares its own name, as every window class of the toolkit does.
class PanelWnd : public FakeWnd
{
public:
    // Gives the class a name and links it to its base for IsKindOf. FakeWnd declares no name, so
    // the names this class answers to are PanelWnd, KvCoreWnd and KvWnd.
    KV_DECLARE_WND_CLASS(PanelWnd, FakeWnd)
};

TEST(WindowIdentity, ClassNames)
{
    FakeWnd core;
    PanelWnd panel;
    EXPECT_STREQ("KvCoreWnd", core.GetClassName());  // no name of its own: the nearest base's
    EXPECT_STREQ("PanelWnd", panel.GetClassName());
    struct Case
    {
        const char* name;
        // The expected IsKindOf answers for the two windows declared above. A name counts for a
        // class and for those derived from it, so only the panel answers to "PanelWnd".
        bool core, panel;
    } cases[] = {
        {"KvCoreWnd", true, true},
        {"KvWnd", true, true},
        {"PanelWnd", false, true},
        {"kvwnd", false, false},          // case counts
        {"KvWn", false, false},           // whole names only
        {"KvWndX", false, false},
        {"KvCallbackWnd", false, false},  // no class answers these two
        {"KvPopupWnd", false, false},
        {"KvCompositeWnd", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        // Keeps the null row readable in a failure message.
        const char* shown = c.name ? c.name : "(null)";
        EXPECT_EQ(c.core, core.IsKindOf(c.name)) << shown;
        EXPECT_EQ(c.panel, panel.IsKindOf(c.name)) << shown;
    }
}

// The classes between the core and the branches: each answers its own
// name and its bases'; the callback window declares none of its own.
TEST(WindowIdentity, ClassChain)
{
    kvtest::FakeLayoutWnd layout;
    kvtest::PlainCompositeWnd composite;
    kvtest::HostWnd callback;
    KvControlWnd control;
    struct Row
    {
        const char* name;
        const KvWnd* window;
        const char* className;
        // Character i answers for names[i] below, so the two orders must match. "00111" says the
        // layout window is no control and no composite, but is a KvLayoutWnd, a KvCoreWnd and a
        // KvWnd.
        const char* kinds;  // of "KvControlWnd KvCompositeWnd KvLayoutWnd KvCoreWnd KvWnd", 1 for yes
    } rows[] = {
        {"KvLayoutWnd", &layout, "KvLayoutWnd", "00111"},
        {"KvCompositeWnd", &composite, "KvCompositeWnd", "01111"},
        {"KvCallbackWnd", &callback, "KvCompositeWnd", "01111"},
        {"KvControlWnd", &control, "KvControlWnd", "11111"},
    };
    // Adding a name here means another character in each row's kinds and a higher bound in the
    // loop below.
    const char* names[] = {"KvControlWnd", "KvCompositeWnd", "KvLayoutWnd", "KvCoreWnd", "KvWnd"};
    for (const Row& r : rows)
    {
        EXPECT_STREQ(r.className, r.window->GetClassName()) << r.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(r.kinds[i] == '1', r.window->IsKindOf(names[i])) << r.name << " " << names[i];
        // Refused by all four windows: names that no class in the chain declares, a known name in
        // the wrong case, and one cut short.
        for (const char* never : {"KvCallbackWnd", "KvPopupWnd", "KvBasicWnd", "kvcompositewnd", "KvComposite"})
            EXPECT_FALSE(r.window->IsKindOf(never)) << r.name << " " << never;
    }
}

TEST(WindowIdentity, WithinClassLooksUpTheParentChainOnlyWhenAsked)
{
    PanelWnd panel;
    panel.Create();
    FakeWnd child;
    child.Create(&panel);
    // The child is a plain FakeWnd, so this name can only be found on its parent. With false the
    // child alone is asked.
    EXPECT_TRUE(child.IsWithinClass("PanelWnd", true));
    EXPECT_FALSE(child.IsWithinClass("PanelWnd", false));
    EXPECT_TRUE(child.IsWithinClass("KvCoreWnd", false));
    EXPECT_FALSE(child.IsWithinClass("KvMenuWnd", true));
    // A null or empty name matches nothing, with or without the climb to the parents.
    for (bool ancestors : {false, true})
    {
        EXPECT_FALSE(child.IsWithinClass(nullptr, ancestors));
        EXPECT_FALSE(child.IsWithinClass("", ancestors));
    }
}

TEST(WindowIdentity, States)
{
    struct Case
    {
        int state;
        // The second column expects IsDestroyed(true), which differs from IsDestroyed(false) only
        // while the window is being destroyed.
        bool destroyed, destroyedOrDestroying, created, messageOnly;
    } cases[] = {
        {KV_WND_NOT_CREATED, false, false, false, false},
        {KV_WND_CREATING, false, false, false, false},
        {KV_WND_CREATED, false, false, true, false},
        {KV_WND_DESTROYING, false, true, false, false},
        {KV_WND_DESTROYED, true, true, false, false},
        {KV_WND_FOREIGN, false, false, false, false},
        {KV_WND_MESSAGE_ONLY, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        FakeWnd w;
        // Sets the state directly, without going through Create or Destroy.
        w.ForceState(c.state);
        EXPECT_EQ(c.destroyed, w.IsDestroyed(false)) << c.state;
        EXPECT_EQ(c.destroyedOrDestroying, w.IsDestroyed(true)) << c.state;
        EXPECT_EQ(c.created, w.IsCreated(false)) << c.state;
        EXPECT_EQ(c.messageOnly, w.IsMessageOnly()) << c.state;
    }
    // A message-only window counts as created while it is a window.
    FakeWnd messageOnly;
    messageOnly.ForceState(KV_WND_MESSAGE_ONLY);
    messageOnly.handle = 9;
    // The table above expects IsCreated(false) to be false for this state. Asked with true, the
    // window passes because it also has a handle.
    EXPECT_TRUE(messageOnly.IsCreated(true));

    FakeWnd fresh;
    EXPECT_EQ(KV_WND_NOT_CREATED, fresh.GetState());
    EXPECT_TRUE(fresh.IsCurrentThread());
    EXPECT_TRUE(fresh.IsCurrentProcess());
    EXPECT_TRUE(fresh.IsActive());
}

TEST(WindowIdentity, CreatedWithAncestorsStopsAtTheNativeWindow)
{
    FakeWnd native;  // never created: native windows are not asked
    native.handle = 42;
    FakeWnd panel, control;
    // SetParent links the panel without creating it. The control is then created inside a parent
    // that is not, which only the check with ancestors notices.
    panel.SetParent(&native);
    control.Create(&panel);
    EXPECT_TRUE(control.IsCreated(false));
    EXPECT_FALSE(control.IsCreated(true));  // the windowless panel is not created
    // Now the walk from control passes the panel and ends at the native window, whose own state is
    // still not created and does not count.
    panel.Create(&native);
    EXPECT_TRUE(control.IsCreated(true));
    panel.Destroy();
    EXPECT_FALSE(control.IsCreated(true));
}

// Constructing one is enough to make it the current application; the test below makes no further
// call on it. The id passed in is what windows then record as their owner.
class TestApp : public KvApp
{
public:
    explicit TestApp(int host) { SetHostId(host); }
};

TEST(WindowIdentity, OwnerIsTheCurrentApplicationsHost)
{
    // A precondition: no application may have been created earlier in this process. The fatal form
    // ends the test here, because the checks that follow rely on starting without one.
    ASSERT_EQ(nullptr, KvApp::GetCurrentApp());
    FakeWnd before;
    before.Create();
    // The owner is recorded by Create. Without an application it is 0, which matches the current
    // state, so the window counts as owned.
    EXPECT_EQ(0, before.GetOwnerApp());
    EXPECT_TRUE(before.IsOwnedByCurrentApp());

    // The application object stays current for the rest of the process.
    static TestApp* app = new TestApp(4242);
    // The recorded 0 does not follow the new application, whose host is 4242, so the older window
    // is no longer owned by the current one.
    EXPECT_FALSE(before.IsOwnedByCurrentApp());
    FakeWnd after;
    after.Create();
    EXPECT_EQ(4242, after.GetOwnerApp());
    EXPECT_TRUE(after.IsOwnedByCurrentApp());
    after.Destroy();
    // Destroy clears the record.
    EXPECT_EQ(0, after.GetOwnerApp());
    (void)app;
}

// Every event the core does not handle itself, on a window that overrides
// none: the listed defaults, and nothing changes.
TEST(WindowIdentity, EventDefaultsChangeNothing)
{
    // Created first, so that the state compared at the end is one that a handler could have
    // disturbed.
    FakeWnd w;
    w.Create();
    w.rect = KvRect(0, 0, 50, 50);
    KvPoint p(3, 4);
    KvWndPtr other;
    KvMinMaxInfo info{};
    EXPECT_EQ(0, w.DefaultHandler());
    EXPECT_FALSE(w.PreTranslateMessage(nullptr));
    EXPECT_EQ(0, w.HandleMessage(KV_WM_ENABLE, 1, 2));
    EXPECT_EQ(0, w.OnMessage(KV_WM_APP_MESSAGE, 1, 2));
    EXPECT_EQ(0, w.OnAppMessage(1, 2));
    EXPECT_TRUE(w.OnCreate());
    EXPECT_EQ(0, w.OnDestroy());
    w.OnClose();
    EXPECT_EQ(0, w.OnShowWindow(false, 0));
    EXPECT_EQ(0, w.OnTimer(1234));
    // The drawing defaults must accept null here, since this test supplies nothing to draw on.
    w.OnPaint(nullptr, 0, nullptr, 0, 0, 10, 10);
    EXPECT_TRUE(w.OnDraw(nullptr, 0, 0, 10, 10, &p));
    w.UpdateVisualState(&p);
    w.OnBeforeLayout();
    w.OnLayout(nullptr);
    w.OnAfterLayout();
    w.OnSize(0, 10, 10);
    EXPECT_EQ(0, w.OnSizeChanged(0, 10, 10));
    EXPECT_EQ(0, w.OnGetMinMaxInfo(&info));
    EXPECT_FALSE(w.RenderImage(nullptr));
    w.OnMouseEnter();
    w.OnMouseLeave();
    EXPECT_EQ(0, w.OnXButtonDown(&p, 4));
    EXPECT_EQ(0, w.OnXButtonUp(&p, 4));
    w.OnLButtonClick(&p);
    w.OnLButtonDblClk(&p);
    w.OnLButtonTripleClk(&p);
    w.OnMButtonClick(&p);
    w.OnRButtonClick(&p);
    EXPECT_EQ(0, w.OnMouseWheel(KV_WHEEL_DELTA, &p));
    EXPECT_EQ(0, w.OnMouseHWheel(-KV_WHEEL_DELTA, &p));
    EXPECT_FALSE(w.OnContextMenu(&other, &p));
    EXPECT_EQ(0, w.GetCursor(&p));
    EXPECT_EQ(0, w.OnKeyDown(KV_VK_TAB, 0, 0));
    EXPECT_EQ(0, w.OnKeyUp(KV_VK_TAB, 0, 0));
    EXPECT_EQ(0, w.OnChar('a', 0, 0));
    w.OnSetFocus(&other);
    w.OnKillFocus(&other);
    EXPECT_EQ(nullptr, w.GetFont());
    EXPECT_EQ(0, w.OnChangeClipboardChain(&other, &other));

    // From here on come the checks for side effects: no timer started, no change of state, no
    // click counted, no pointer noted and no update made.
    EXPECT_TRUE(w.timers.empty());
    EXPECT_EQ(KV_WND_CREATED, w.GetState());
    EXPECT_EQ(0, w.GetClickCount());
    EXPECT_FALSE(w.IsPointerInside());
    EXPECT_EQ(0, w.updates);
    // The point went to the mouse handlers by address, so any of them could have altered it.
    EXPECT_EQ(KvPoint(3, 4), p);
}

// The events whose default forwards give what DefaultHandler gives; the
// others keep their fixed default.
TEST(WindowIdentity, ForwardingDefaultsAnswerDefaultHandler)
{
    // Only DefaultHandler is replaced. A handler that answers 42 must have forwarded to it, which
    // the zeros of the previous test cannot show, as a fixed 0 would look the same.
    struct OwnDefault : FakeWnd
    {
        intptr_t DefaultHandler() override { return 42; }
    } w;
    KvPoint p(1, 1);
    EXPECT_EQ(42, w.OnDestroy());
    EXPECT_EQ(42, w.OnShowWindow(true, 0));
    EXPECT_EQ(42, w.OnTimer(1234));
    EXPECT_EQ(42, w.OnSizeChanged(0, 1, 1));
    EXPECT_EQ(42, w.OnMouseWheel(KV_WHEEL_DELTA, &p));
    EXPECT_EQ(42, w.OnKeyDown(KV_VK_RETURN, 0, 0));
    EXPECT_EQ(42, w.OnChar('x', 0, 0));
    EXPECT_EQ(42, w.OnLButtonDown(&p));  // the core's own handlers still forward
    EXPECT_EQ(42, w.OnMouseMoveRaw(&p));
    // These four keep their own 0 although DefaultHandler now gives 42, so replacing it does not
    // change how unhandled messages or the cursor are answered.
    EXPECT_EQ(0, w.HandleMessage(1, 0, 0));
    EXPECT_EQ(0, w.OnMessage(1, 0, 0));
    EXPECT_EQ(0, w.OnAppMessage(0, 0));
    EXPECT_EQ(0, w.GetCursor(&p));
}

TEST(WindowIdentity, CoreOperationDefaults)
{
    FakeWnd w;
    EXPECT_EQ(KvSize(-1, -1), w.GetIdealSize(nullptr));
    EXPECT_EQ(KvSize(-1, -1), w.GetDefaultSize());
    EXPECT_TRUE(w.GetWindowClass().IsEmpty());
    EXPECT_TRUE(w.GetWindowText().IsEmpty());
    EXPECT_EQ(0u, w.GetStyle());
    EXPECT_FALSE(w.ModifyStyle(0, KV_WS_VISIBLE));
    EXPECT_EQ(0, w.SendMessage(KV_WM_APP_MESSAGE, 0, 0));
    EXPECT_FALSE(w.PostMessage(KV_WM_APP_MESSAGE, 0, 0));
    EXPECT_FALSE(w.CloseWindow());
    EXPECT_FALSE(w.DestroyWindow());
    EXPECT_TRUE(w.IsChildWindow());
    EXPECT_FALSE(w.GetOwnerWindow().IsValid());
    // Unless told otherwise, a window receives its own events.
    EXPECT_EQ(&w, w.GetEvents());
    EXPECT_EQ(KvRect(), w.GetNonClientBorders());
    // Static, so that it can be asked about a null window, for which it gives 0.
    EXPECT_EQ(0u, KvWnd::GetSafeHandle(nullptr));
    w.handle = 77;
    EXPECT_EQ(77u, KvWnd::GetSafeHandle(&w));
    EXPECT_EQ(77u, w.GetXWindow());

    w.Show(true);
    EXPECT_EQ(KV_SW_SHOWNOACTIVATE, w.lastShowCommand);  // shows without activating
    w.Show(false);
    EXPECT_EQ(KV_SW_HIDE, w.lastShowCommand);
    w.Show(true);
    w.Hide();
    EXPECT_EQ(KV_SW_HIDE, w.lastShowCommand);

    FakeWnd t;
    // Firing id 0 must not cause an update, so the single update counted at the end belongs to the
    // deferred update timer.
    t.Fire(0);
    t.SetTimer(KV_TIMER_DEFERRED_UPDATE, 1);
    t.Fire(KV_TIMER_DEFERRED_UPDATE);
    EXPECT_EQ(1, t.updates);
}

// A native top-level window at (100, 200) on the screen holds a windowless
// panel at (10, 20), which holds a control at (5, 6).
struct Tree
{
    // The order matters: members are destroyed in reverse, so the control goes before the panel
    // and the panel before the top window. No window outlives its parent.
    FakeWnd top, panel, control;
    Tree()
    {
        // The non-zero handle is what makes this window native; the other two are left without
        // one. Each window is created before it is passed as a parent.
        top.handle = 7;
        top.topLevel = true;
        top.rect = KvRect(100, 200, 500, 600);
        top.Create();
        panel.rect = KvRect(10, 20, 210, 120);
        panel.Create(&top);
        control.rect = KvRect(5, 6, 55, 26);
        control.Create(&panel);
    }
};

TEST(WindowIdentity, CoordinateConversions)
{
    Tree t;
    KvPoint p(1, 2);
    t.control.ClientToScreen(&p);
    // The offsets of the whole chain add up: 1 + 5 + 10 + 100 = 116 across and 2 + 6 + 20 + 200 =
    // 228 down.
    EXPECT_EQ(KvPoint(116, 228), p);
    t.control.ScreenToClient(&p);
    EXPECT_EQ(KvPoint(1, 2), p);
    KvRect r(0, 0, 3, 3);
    t.control.ClientToScreen(&r);
    // Both corners move by the same (115, 226), so the size of 3 by 3 is kept.
    EXPECT_EQ(KvRect(115, 226, 118, 229), r);
    t.control.ScreenToClient(&r);
    EXPECT_EQ(KvRect(0, 0, 3, 3), r);

    // The overloads that take a value return the result, while the pointer ones below change their
    // argument. One step up adds only the control's own corner: 1 + 5 = 6 and 2 + 6 = 8.
    EXPECT_EQ(KvPoint(6, 8), t.control.ClientToParent(KvPoint(1, 2)));
    EXPECT_EQ(KvPoint(1, 2), t.control.ParentToClient(KvPoint(6, 8)));
    p = KvPoint(1, 2);
    t.control.ClientToParent(&p);
    EXPECT_EQ(KvPoint(6, 8), p);
    t.control.ParentToClient(&p);
    EXPECT_EQ(KvPoint(1, 2), p);
    r = KvRect(0, 0, 3, 3);
    t.control.ClientToParent(&r);
    EXPECT_EQ(KvRect(5, 6, 8, 9), r);
    t.control.ParentToClient(&r);
    EXPECT_EQ(KvRect(0, 0, 3, 3), r);

    // The offset covers the windows between this one and the native window but not its own
    // position, so only the panel's (10, 20) counts. The rectangle adds its own: 5 + 10 = 15, 6 +
    // 20 = 26, 55 + 10 = 65, 26 + 20 = 46.
    EXPECT_EQ(KvPoint(10, 20), t.control.GetOffsetInNativeWindow());
    EXPECT_EQ(KvRect(15, 26, 65, 46), t.control.GetRectInNativeWindow());
    EXPECT_EQ(KvPoint(0, 0), t.panel.GetOffsetInNativeWindow());
    EXPECT_EQ(KvPoint(0, 0), t.top.GetOffsetInNativeWindow());  // no native window above it

    // The control is 50 wide and 20 high, so (49, 19) is its last point. The right and bottom
    // edges lie outside.
    KvPoint inside(49, 19), outside(50, 19);
    EXPECT_TRUE(t.control.HitTest(&inside, true));
    EXPECT_FALSE(t.control.HitTest(&outside, false));
    // The same last point in the panel's coordinates: 54 - 5 = 49 and 25 - 6 = 19.
    KvPoint parentPoint(54, 25);
    EXPECT_TRUE(t.control.HitTestParentPoint(&parentPoint, true));
    t.control.EnableWindow(false);
    // The second argument asks for enabled windows only; with false a disabled window is still
    // hit.
    EXPECT_FALSE(t.control.HitTest(&inside, true));
    EXPECT_TRUE(t.control.HitTest(&inside, false));
}

TEST(WindowIdentity, Relations)
{
    Tree t;
    // The argument says whether the window itself may be the answer. That makes no difference for
    // the control, but top finds itself with true and nothing with false.
    EXPECT_EQ(&t.top, t.control.GetNativeWindow(false).Get());
    EXPECT_EQ(&t.top, t.control.GetNativeWindow(true).Get());
    EXPECT_EQ(&t.top, t.top.GetNativeWindow(true).Get());
    EXPECT_FALSE(t.top.GetNativeWindow(false).IsValid());
    EXPECT_TRUE(t.panel.IsParentNative());
    // Looks one step up only: the control's parent is the windowless panel, even though a native
    // window stands above that.
    EXPECT_FALSE(t.control.IsParentNative());
    EXPECT_FALSE(t.top.IsParentNative());
    EXPECT_EQ(&t.top, t.control.GetTopLevelWindow().Get());
    EXPECT_EQ(&t.top, t.top.GetTopLevelWindow().Get());
    // A window on the way that is no window ends the search.
    t.panel.Destroy();
    EXPECT_FALSE(t.control.GetTopLevelWindow().IsValid());

    // Created, but with no parent, no handle and not top-level, so there is nothing for either
    // search to find.
    FakeWnd loose;
    loose.Create();
    EXPECT_FALSE(loose.GetTopLevelWindow().IsValid());
    EXPECT_FALSE(loose.GetNativeWindow(true).IsValid());
}

TEST(WindowIdentity, VisibilityAndInput)
{
    Tree t;
    EXPECT_TRUE(t.control.IsWindowVisible(true, true));
    EXPECT_TRUE(t.control.IsShowing());
    t.panel.Hide();
    // Hiding the panel leaves the control's own flag alone. The first argument decides whether the
    // parents are asked too.
    EXPECT_TRUE(t.control.IsWindowVisible(false, false));
    EXPECT_FALSE(t.control.IsWindowVisible(true, false));
    EXPECT_FALSE(t.control.IsInputAllowed(true, true));
    // With false as second argument the hidden panel is not taken into account.
    EXPECT_TRUE(t.control.IsInputAllowed(true, false));
    EXPECT_TRUE(t.control.IsInputAllowed(false, true));  // no check asked
    t.panel.Show(true);
    t.panel.EnableWindow(false);
    EXPECT_FALSE(t.control.IsInputAllowed(true, true));
    t.panel.EnableWindow(true);
    EXPECT_TRUE(t.control.IsInputAllowed(true, true));

    t.top.minimized = true;
    // A minimized top window does not count as hidden. Only the stricter check, with true as
    // second argument, refuses it.
    EXPECT_TRUE(t.control.IsWindowVisible(true, false));
    EXPECT_FALSE(t.control.IsWindowVisible(true, true));
    t.top.minimized = false;

    // Visible with an empty client area is not showing.
    t.control.rect = KvRect(5, 6, 5, 26);
    // The control is now 0 wide and still 20 high; one side of zero length is enough to make the
    // client area empty.
    EXPECT_TRUE(t.control.IsWindowVisible(false, false));
    EXPECT_FALSE(t.control.IsWindowVisible(false, true));
    EXPECT_FALSE(t.control.IsShowing());
}

struct Counted
{
    static int destroyed;
    // Counts every destruction, so an array of three adds three and the test can tell exactly what
    // was freed.
    ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(WindowIdentity, UserDataIsFreedByItsFlags)
{
    Counted::destroyed = 0;
    // Declared outside the block, so it outlives the window. Its own destructor runs after the
    // last check and does not enter the count.
    Counted kept;
    {
        FakeWnd w;
        EXPECT_EQ(nullptr, w.GetUserData());
        EXPECT_EQ(KvWnd::UserDataOwned, w.GetUserDataFlags());
        Counted* one = new Counted();
        w.SetOwnedUserData(one);
        w.SetOwnedUserData(one);  // the same data again is not freed
        EXPECT_EQ(0, Counted::destroyed);
        // Replacing the data frees the single object, which gives 1. The flag marks the new data
        // as an array, to be freed as one.
        w.SetOwnedUserData(new Counted[3], true);
        EXPECT_EQ(1, Counted::destroyed);
        w.SetUserData(&kept, 0);  // not owned
        // The array of three goes when it is replaced: 1 + 3 = 4.
        EXPECT_EQ(4, Counted::destroyed);
        EXPECT_EQ(&kept, w.GetUserData());
        w.SetUserData(nullptr, 0x1ff);
        EXPECT_EQ(0xff, w.GetUserDataFlags());  // the low byte
        // Setting owned data also replaces the flags from the line before. This object is freed
        // when the block ends: 4 + 1 = 5.
        w.SetOwnedUserData(new Counted());
    }
    EXPECT_EQ(5, Counted::destroyed);  // freed with the window; the unowned one never
}

TEST(WindowIdentity, FreezingSynchronisesTheDisplay)
{
    FakeNativeSide native;
    FakeWnd w;
    w.SetFrozen(true);
    EXPECT_TRUE(w.IsFrozen());
    EXPECT_EQ(1, native.syncs);
    w.SetFrozen(false);
    EXPECT_FALSE(w.IsFrozen());
    // Only freezing synchronises; thawing leaves the count at 1.
    EXPECT_EQ(1, native.syncs);
}

TEST(WindowIdentity, FocusGoesThroughTheFocusService)
{
    FakeWnd w;
    w.SetFocus();  // no native side: nothing
    EXPECT_FALSE(w.HasFocus(false, false));
    // Declared halfway on purpose: the calls above run without a focus service, those below with
    // one.
    FakeNativeSide native;
    w.SetFocus();
    // Fatal, because the next line reads the first element, which must exist.
    ASSERT_EQ(1u, native.focusRequests.size());
    EXPECT_EQ(&w, native.focusRequests[0]);
    EXPECT_TRUE(w.HasFocus(false, false));
}

}  // namespace
