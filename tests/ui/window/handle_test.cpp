// Window handles, delete probes, the focus keeper and the free functions on
// windows.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "ui/window/KvFocusKeeper.h"
#include "ui/window/KvWndFunctions.h"

using kvtest::FakeForeignWnd;
using kvtest::FakeNativeSide;
using kvtest::FakeWnd;

namespace {

// Notes the order in which probes hear of a deletion.
struct OrderProbe : IKvWndDeleteProbe
{
    // The list belongs to the test and must outlive the probe, which keeps only a bare pointer to
    // it.
    std::vector<int>* heard;
    int id;
    OrderProbe(std::vector<int>* h, int i) : heard(h), id(i) {}
    void OnWindowDeleted(KvWnd*) override { heard->push_back(id); }
};

// Both handles are weak, so the window does not know who points at it except through its probes.
// Deleting it must empty the copy as well as the handle it was copied from.
TEST(WindowHandle, DeletedTargetReadsEmpty)
{
    FakeWnd* w = new FakeWnd();
    w->handle = 5;
    KvWndPtr h(w);
    KvWndPtr copy = h;
    EXPECT_TRUE(h.IsValid());
    EXPECT_TRUE(h.IsWindow());
    EXPECT_EQ(5u, h.GetHandle());
    EXPECT_EQ(KvWndPtr::ModeWeak, h.GetMode());
    // The copy registers a probe of its own, hence two. With one shared probe, one of the handles
    // would still point at freed memory after the delete below.
    EXPECT_EQ(2, w->GetDeleteProbeCount());
    delete w;
    // The list holds pointers so that the loop releases h and copy themselves; a list of handles
    // would hold further copies.
    for (KvWndPtr* p : {&h, &copy})
    {
        EXPECT_FALSE(p->IsValid());
        EXPECT_FALSE(p->IsWindow());
        EXPECT_EQ(0u, p->GetHandle());
        EXPECT_EQ(KvWndPtr::ModeWeak, p->GetMode());  // until released
        p->Release();  // must not touch the deleted window
        EXPECT_EQ(KvWndPtr::ModeEmpty, p->GetMode());
    }
}

TEST(WindowHandle, AttachingTheSameWindowTwiceRegistersOneProbe)
{
    FakeWnd w, other;
    KvWndPtr h;
    h.Attach(&w);
    h.Attach(&w);
    h = &w;
    EXPECT_EQ(1, w.GetDeleteProbeCount());
    // Going through a reference assigns h to itself without spelling out h = h, which some
    // compilers warn about.
    KvWndPtr& same = h;
    h = same;  // self-assignment changes nothing
    EXPECT_EQ(1, w.GetDeleteProbeCount());
    // Moving to another window has to take the probe off the old one too, or w would later notify
    // a handle that no longer points to it.
    h.Attach(&other);
    EXPECT_EQ(0, w.GetDeleteProbeCount());
    EXPECT_EQ(1, other.GetDeleteProbeCount());
    h.Attach(nullptr);
    EXPECT_EQ(0, other.GetDeleteProbeCount());
    EXPECT_FALSE(h.IsValid());
}

TEST(WindowHandle, ProbesHearInRegistrationOrder)
{
    std::vector<int> heard;
    OrderProbe a(&heard, 1), b(&heard, 2), c(&heard, 3), stranger(&heard, 9);
    FakeWnd* w = new FakeWnd();
    w->AddDeleteProbe(&a);
    w->AddDeleteProbe(&b);
    w->AddDeleteProbe(&c);
    w->AddDeleteProbe(&a);  // twice: told twice
    w->RemoveDeleteProbe(&stranger);  // not registered: nothing changes
    EXPECT_EQ(4, w->GetDeleteProbeCount());
    // The list is 1, 2, 3, 1 at this point. Removing b leaves 1, 3, 1, and removing a takes out
    // the first match, which leaves 3, 1. Had the last match gone instead, the result would be 1,
    // 3.
    w->RemoveDeleteProbe(&b);
    w->RemoveDeleteProbe(&a);  // the first of the two
    delete w;
    EXPECT_EQ((std::vector<int>{3, 1}), heard);
}

// Covers both orders of destruction: first the probe goes before its window and must take itself
// off the list, then the window goes before its probe.
TEST(WindowHandle, StackProbe)
{
    FakeWnd* w = new FakeWnd();
    {
        KvWndDeleteProbe probe(w);
        EXPECT_EQ(1, w->GetDeleteProbeCount());
        EXPECT_FALSE(probe.IsDeleted());
    }
    EXPECT_EQ(0, w->GetDeleteProbeCount());
    {
        KvWndDeleteProbe probe(w);
        delete w;
        EXPECT_TRUE(probe.IsDeleted());
    }  // the destructor touches nothing now
    // A null window is accepted, and no deletion is ever reported for it.
    KvWndDeleteProbe none(nullptr);
    EXPECT_FALSE(none.IsDeleted());
}

TEST(WindowHandle, AttachHandle)
{
    FakeNativeSide native;
    // The counter of live wrappers is static and carries over from test to test, so it is reset
    // before anything is counted.
    FakeForeignWnd::live = 0;
    FakeWnd mine, theirs;
    mine.handle = 100;
    theirs.handle = 200;
    // The flag tells whether the window is this application's own. With true the handle takes the
    // window itself; with false it makes a wrapper, unless the caller passes true as second
    // argument.
    native.pool[100] = {&mine, true};
    native.pool[200] = {&theirs, false};  // belongs to another application object

    KvWndPtr h;
    h.AttachHandle(0);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(0, FakeForeignWnd::live);

    h.AttachHandle(100);
    EXPECT_EQ(&mine, h.Get());
    EXPECT_EQ(KvWndPtr::ModeWeak, h.GetMode());

    h.AttachHandle(200);  // not ours: a wrapper
    EXPECT_EQ(KvWndPtr::ModeOwned, h.GetMode());
    EXPECT_EQ(200u, h.GetHandle());
    EXPECT_EQ(1, FakeForeignWnd::live);
    KvWnd* wrapper = h.Get();
    h.AttachHandle(200);  // the id already held: nothing happens
    EXPECT_EQ(wrapper, h.Get());
    EXPECT_EQ(1, FakeForeignWnd::live);

    // The id is compared before the second argument matters, so h keeps its wrapper for 200. The
    // empty handle below has no id to match and gets the window itself.
    h.AttachHandle(200, true);  // the same id: still nothing
    EXPECT_EQ(wrapper, h.Get());
    KvWndPtr any;
    any.AttachHandle(200, true);
    EXPECT_EQ(&theirs, any.Get());

    // The count stays at 1 because the wrapper for 300 is made and the one for 200 is freed.
    h.AttachHandle(300);  // unknown id: a wrapper; the old one goes
    EXPECT_EQ(300u, h.GetHandle());
    EXPECT_EQ(1, FakeForeignWnd::live);
    h.AttachHandle(0);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(0, FakeForeignWnd::live);
}

// Each copy of an owning handle makes a wrapper of its own for the same id, so no wrapper has two
// owners. The count runs 3 after the copies, 2 after the delete, 1 after the release and 0 at the
// end.
TEST(WindowHandle, CopiesOfAnOwningHandleAreIndependent)
{
    FakeNativeSide native;
    FakeForeignWnd::live = 0;
    // On the heap, so that the source of the copies can die while they are still in use.
    KvWndPtr* first = new KvWndPtr();
    first->AttachHandle(555);
    KvWndPtr second(*first);
    KvWndPtr third;
    third = second;
    EXPECT_EQ(3, FakeForeignWnd::live);
    EXPECT_NE(first->Get(), second.Get());
    EXPECT_NE(second.Get(), third.Get());
    EXPECT_EQ(555u, second.GetHandle());
    delete first;
    EXPECT_EQ(2, FakeForeignWnd::live);
    EXPECT_TRUE(second.IsWindow());
    EXPECT_EQ(555u, second.GetHandle());
    second.Release();
    EXPECT_EQ(555u, third.GetHandle());
    third = KvWndPtr();
    EXPECT_EQ(0, FakeForeignWnd::live);
}

TEST(WindowHandle, AttachingAForeignWrapperMakesOwnWrapper)
{
    FakeNativeSide native;
    FakeForeignWnd::live = 0;
    {
        FakeForeignWnd foreign(777);
        // The handle does not adopt a wrapper that somebody else owns. It takes the id from it and
        // makes its own, so it needs no probe on the one passed in.
        KvWndPtr h(&foreign);
        EXPECT_EQ(KvWndPtr::ModeOwned, h.GetMode());
        EXPECT_NE(&foreign, h.Get());
        EXPECT_EQ(777u, h.GetHandle());
        EXPECT_EQ(0, foreign.GetDeleteProbeCount());
        EXPECT_EQ(2, FakeForeignWnd::live);
    }
    EXPECT_EQ(0, FakeForeignWnd::live);
}

TEST(WindowHandle, WithoutANativeSideForeignIdsStayEmpty)
{
    KvWndPtr h;
    // There is no FakeNativeSide in this test, so nothing can look the id up or wrap it. The
    // handle stays empty instead of keeping a bare number.
    h.AttachHandle(1234);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(KvWndPtr::ModeEmpty, h.GetMode());
}

TEST(WindowHandle, TypedHandlesAndTheirArray)
{
    struct ButtonWnd : FakeWnd
    {
        int presses = 0;
    };
    ButtonWnd* a = new ButtonWnd();
    ButtonWnd b;
    KvTypedWndPtr<ButtonWnd> typed(a);
    typed->presses = 3;
    EXPECT_EQ(3, a->presses);
    KvTypedWndPtrArray<ButtonWnd> array;
    EXPECT_EQ(0, array.AddWindow(a));
    EXPECT_EQ(1, array.AddWindow(&b));
    EXPECT_EQ(a, array.GetWindow(0));
    // Two probes on a, from typed and the array's first slot, and one on b.
    EXPECT_EQ(3, a->GetDeleteProbeCount() + b.GetDeleteProbeCount());
    delete a;
    EXPECT_EQ(nullptr, typed.Get());
    // The slot of a deleted window stays and reads null. Nothing moves up, so the indices that
    // AddWindow returned remain valid.
    EXPECT_EQ(nullptr, array.GetWindow(0));
    EXPECT_EQ(&b, array.GetWindow(1));
    array.RemoveAll();
    EXPECT_EQ(0, b.GetDeleteProbeCount());
}

TEST(WindowHandle, FocusKeeperGivesTheFocusBack)
{
    FakeNativeSide native;
    FakeWnd first, second;
    first.Create();
    second.Create();
    native.focus = &first;
    {
        KvFocusKeeper keeper(&second);
        EXPECT_EQ(&second, native.focus.Get());
        // The keeper holds the window to go back to, not the one it was asked to focus.
        EXPECT_EQ(&first, keeper.Get());
    }
    EXPECT_EQ(&first, native.focus.Get());
    // One request comes from the constructor and one from the destructor. Setting native.focus
    // directly, as above, is not recorded.
    EXPECT_EQ((std::vector<KvWnd*>{&second, &first}), native.focusRequests);

    // The remembered window went away meanwhile: the focus stays.
    FakeWnd* gone = new FakeWnd();
    gone->Create();
    native.focus = gone;
    native.focusRequests.clear();
    {
        // Without an argument the keeper only remembers the current focus and requests nothing, so
        // the list must still be empty at the end.
        KvFocusKeeper keeper;
        delete gone;
        EXPECT_FALSE(keeper.IsValid());
    }
    EXPECT_TRUE(native.focusRequests.empty());
}

TEST(WindowHandle, FreeFunctionsWithoutANativeSide)
{
    FakeWnd w;
    w.rect = KvRect(10, 20, 30, 60);
    EXPECT_EQ(KvRect(), GetWindowRectOf(KvWndPtr()));
    EXPECT_EQ(KvRect(), GetClientRectOf(KvWndPtr()));
    EXPECT_EQ(KvRect(10, 20, 30, 60), GetWindowRectOf(&w));
    // The client rectangle starts at the origin: 30 - 10 = 20 wide and 60 - 20 = 40 high.
    EXPECT_EQ(KvRect(0, 0, 20, 40), GetClientRectOf(&w));
    EXPECT_EQ(KvPoint(0, 0), GetCursorPos());
    // The cursor reads as (0, 0) here, and subtracting the window's corner (10, 20) gives (-10,
    // -20).
    EXPECT_EQ(KvPoint(-10, -20), GetCursorPosInWindow(&w));
    EXPECT_FALSE(GetFocusWindow(true).IsValid());
    int value = 7;
    EXPECT_EQ(7, ScaleValue(value));
    KvSize size(3, 4);
    EXPECT_EQ(KvSize(3, 4), ScaleSize(size));
}

TEST(WindowHandle, FreeFunctionsWithANativeSide)
{
    FakeNativeSide native;
    native.cursor = KvPoint(15, 25);
    native.scaleFactor = 2;
    FakeWnd top, panel, control;
    top.handle = 9;
    top.rect = KvRect(10, 20, 110, 120);
    panel.SetParent(&top);
    control.SetParent(&panel);
    EXPECT_EQ(KvPoint(15, 25), GetCursorPos());
    EXPECT_EQ(KvPoint(15, 25), GetCursorPosInWindow(KvWndPtr()));
    EXPECT_EQ(KvPoint(5, 5), GetCursorPosInWindow(&top));
    // The search climbs from control through panel, which have no handle, to top with handle 9. It
    // begins at the window itself, so top is its own answer.
    EXPECT_EQ(&top, GetNativeAncestor(&control).Get());
    EXPECT_EQ(&top, GetNativeAncestor(&top).Get());
    EXPECT_FALSE(GetNativeAncestor(KvWndPtr()).IsValid());
    native.focus = &panel;
    EXPECT_EQ(&panel, GetFocusWindow(true).Get());
    int value = 7;
    // The result is returned and also written back into the argument, so scaling the same variable
    // again would scale it twice.
    EXPECT_EQ(14, ScaleValue(value));
    EXPECT_EQ(14, value);
    KvSize size(3, 4);
    EXPECT_EQ(KvSize(6, 8), ScaleSize(size));
}

TEST(WindowHandle, Placement)
{
    FakeWnd w;
    w.rect = KvRect(1, 2, 3, 4);
    KvWindowPlacement p;
    // A leftover value, so that the check below proves the call resets the field.
    p.flags = 99;
    ASSERT_TRUE(GetWindowPlacement(&w, &p));
    EXPECT_EQ(44u, p.length);
    EXPECT_EQ(0u, p.flags);
    EXPECT_EQ(0u, p.showCommand);
    EXPECT_EQ(KvRect(1, 2, 3, 4), p.normalPosition);
    w.minimized = true;
    GetWindowPlacement(&w, &p);
    EXPECT_EQ(2u, p.showCommand);

    p.normalPosition = KvRect(50, 60, 70, 80);
    p.showCommand = 3;
    EXPECT_TRUE(SetWindowPlacement(&w, &p));
    EXPECT_EQ(KvRect(50, 60, 70, 80), w.rect);
    EXPECT_FALSE(GetWindowPlacement(nullptr, &p));
    EXPECT_FALSE(SetWindowPlacement(&w, nullptr));
}

}  // namespace
