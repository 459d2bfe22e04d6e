// Windows hosted by menus: a drop-down shown through the popup host, child
// items owned or not by the menu, a child-window flag given by a caller,
// and a menu tracked from inside another menu's callback.
#include "MenuTestSupport.h"

#include <string>
#include <vector>

namespace {

using menutest::MenuXTest;

class MenuPopupTest : public MenuXTest
{
};

// A drop-down list: a windowless control made in the menu window.
class ListPopup : public KvMenuPopupWindow
{
public:
    // Calls in the order they came. The tests compare the whole list, so a hook that comes twice
    // or out of order shows up.
    std::vector<std::string> log;
    // Owned by this object, although CreateWindow also hands it out in a KvWndPtr: OnClosed
    // deletes it, and the destructor deletes one that is still left.
    kvtest::TestControl* control = nullptr;

    ~ListPopup() override { delete control; }

    KvWndPtr CreateWindow(const KvWndPtr& parent) override
    {
        log.push_back("create");
        control = new kvtest::TestControl("list");
        control->colour = 0x00FF00;
        // After a failed Create the control stays in the member, so it is still deleted later,
        // while the caller gets an empty pointer.
        if (!control->Create(parent))
            return KvWndPtr();
        return KvWndPtr(control);
    }
    // The first test's numbers start here: 140 plus 2 * 2 of item spacing gives the height of 144,
    // and 220 is also the anchor's width, 370 - 150.
    KvSize GetIdealSize() override { return KvSize(220, 140); }
    void OnShown() override { log.push_back("shown"); }
    void OnHiding() override { log.push_back("hiding"); }
    void OnClosed() override
    {
        log.push_back("closed");
        delete control;
        // Without the null the destructor would delete the control a second time.
        control = nullptr;
    }
};

// A child item that notes its calls and its deletion.
class CountingChild : public IKvMenuChildWindow
{
public:
    // Optional. It points to a flag of the test that has to outlive this object, since the
    // destructor writes through it.
    bool* deleted = nullptr;
    int hides = 0;
    kvtest::TestControl* control = nullptr;
    ~CountingChild() override
    {
        delete control;
        if (deleted)
            *deleted = true;
    }
    KvSize GetSize() override { return KvSize(120, 30); }
    KvWndPtr Create(const KvWndPtr& menuWindow) override
    {
        control = new kvtest::TestControl("child");
        if (!control->Create(menuWindow))
            return KvWndPtr();
        return KvWndPtr(control);
    }
    bool SetRect(int left, int top, int right, int bottom) override
    {
        // Before Create has run there is no control to place, and the answer is then false.
        if (control)
            control->SetWindowPos(left, top, right, bottom, 0, nullptr);
        return control != nullptr;
    }
    int Hide() override
    {
        ++hides;
        return 1;
    }
};

TEST_F(MenuPopupTest, ADropDownIsPlacedThroughSetRectAndClosesWithItsHooksInOrder)
{
    if (Stopped())
        return;
    popuptest::OwnerWnd owner;
    ASSERT_TRUE(MakeOwner(&owner, KvRect(100, 100, 600, 400)));
    ListPopup popup;
    KvRect menuRect;
    KvRect placed;
    std::vector<std::string> whileOpen;
    // The rectangles and the log are copied while the menu is open: once TrackPopup has returned,
    // GetRect is empty and the manager is gone. The lambda captures by reference, so these locals
    // are declared before it and outlive the tracking.
    Then([&] {
        KvMenuManager* m = popup.GetOwnedManager();
        ASSERT_NE(nullptr, m);
        EXPECT_TRUE(m->noMargins && m->fixedPlacement);
        menuRect = WindowRect(m->GetRootMenu());
        placed = popup.GetRect();
        whileOpen = popup.log;
        // Painting again places it again: the rectangle is unchanged.
        m->GetRootMenu()->GetWindow()->UpdateWindow();
        popup.EndMenu();
    });
    StartSteps();
    bool cancelled = true;
    // The anchor spans 150 to 370 across and 200 to 220 down, so the menu starts at y 220 and ends
    // at 220 + 144 = 364. The flag starts as the opposite of the expected answer, which proves
    // that the call wrote it.
    EXPECT_TRUE(popup.TrackPopup(KvWndPtr(&owner), 7, 150, 200, 370, 220, -1, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(7, popup.GetValue());
    EXPECT_EQ((std::vector<std::string>{"create", "shown"}), whileOpen);
    EXPECT_EQ(KvRect(0, 0, 220, 144), placed) << "the child's height and the item spacing, no margins";
    EXPECT_EQ(KvRect(150, 220, 370, 364), menuRect) << "below the anchor and as wide as it";
    EXPECT_EQ((std::vector<std::string>{"create", "shown", "hiding", "closed"}), popup.log);
    EXPECT_TRUE(popup.GetRect().IsEmpty());
    EXPECT_EQ(nullptr, popup.GetOwnedManager());
    EXPECT_FALSE(popup.EndMenu()) << "nothing runs any more";
    owner.DestroyWindow();
}

TEST_F(MenuPopupTest, AnOwnerDeletedDuringTheTrackingAnswersFalseAndCancelled)
{
    if (Stopped())
        return;
    // On the heap, because a step deletes it while TrackPopup is still running with a KvWndPtr
    // made from it.
    popuptest::OwnerWnd* owner = new popuptest::OwnerWnd();
    ASSERT_TRUE(MakeOwner(owner, KvRect(100, 100, 600, 400)));
    ListPopup popup;
    Then([&] {
        owner->DestroyWindow();
        delete owner;
        owner = nullptr;
    });
    Then([&] { popup.EndMenu(); });
    StartSteps();
    bool cancelled = false;
    EXPECT_FALSE(popup.TrackPopup(KvWndPtr(owner), 1, 150, 200, 370, 220, -1, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_NE(nullptr, popup.GetOwnedManager()) << "kept until the next tracking or the popup's end";
}

TEST_F(MenuPopupTest, ChildItemsKeepTypedChildrenAndTheMenuDeletesOnlyTheOnesItOwns)
{
    if (Stopped())
        return;
    bool ownedGone = false;
    bool keptGone = false;
    CountingChild* owned = new CountingChild();
    owned->deleted = &ownedGone;
    // On the stack and added with false: a delete by the menu would set keptGone and free memory
    // that never came from new.
    CountingChild kept;
    kept.deleted = &keptGone;
    {
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        root->AppendItem(1, L"One", 0, 0, nullptr);
        root->AddChildWindow(owned, true);
        root->AddChildWindow(&kept, false);
        root->AddChildWindow(nullptr, true);
        // A caller's flag with a caller's text makes no child of it.
        root->AppendItem(-1, L"", KVMF_CHILD_WINDOW, 0, L"0x1234");
        // "One", the two children and the flagged text item make 4, so the null child added
        // nothing. The children sit at 1 and 2, the text item at 3.
        ASSERT_EQ(4, root->GetItems().GetCount());
        EXPECT_EQ(&m, owned->GetManager());
        EXPECT_EQ(owned, root->GetItems()[1]->child);
        EXPECT_TRUE(root->GetItems()[1]->value.IsEmpty());
        EXPECT_EQ(nullptr, root->GetItems()[3]->child);
        EXPECT_STREQ(L"0x1234", root->GetItems()[3]->value.GetString());
        KvRect childRect;
        bool callerItemWindow = true;
        Then([&] {
            ASSERT_NE(nullptr, owned->control);
            childRect = owned->control->GetRect();
            callerItemWindow = root->GetItems()[3]->childWindow.IsValid();
            EXPECT_STREQ(L"0x1234", root->GetItems()[3]->value.GetString());
            Key("Escape");
        });
        Track(m, KvPoint(100, 100));
        EXPECT_GE(childRect.Width(), 120) << "placed in its item";
        EXPECT_EQ(30 + 2 * 2, childRect.Height()) << "its height and the item spacing above and below";
        EXPECT_FALSE(callerItemWindow);
    }
    EXPECT_TRUE(ownedGone) << "the menu's own child goes with its window";
    EXPECT_FALSE(keptGone);
    // This child is still alive and can be asked. The owned one is deleted by now and must not be
    // touched again.
    EXPECT_EQ(1, kept.hides);
}

class NestedCallback : public IKvMenuCallback
{
public:
    // Set after construction, so that the function can capture locals declared later than the
    // callback.
    std::function<void()> onCommand;
    void OnMenuOpening(KvMenuInfoEx*) override {}
    int OnItemCommand(KvMenuItem*) override
    {
        if (onCommand)
            onCommand();
        return 0;
    }
};

TEST_F(MenuPopupTest, AMenuTrackedFromAMenuCallbackLeavesTheOuterMenuWorking)
{
    if (Stopped())
        return;
    UseManualClock();
    NestedCallback callback;
    KvMenuManager outer;
    KvMenu* root = outer.Init(KvWndPtr(), &callback);
    // With this flag Return calls OnItemCommand while the outer loop keeps running. A plain item
    // would end the outer tracking with its id.
    root->AppendItem(1, L"Nested", KVMF_STAY_OPEN, 0, nullptr);
    KvMenu* sub = root->AddSubMenu(L"Sub", 2, false, 0, nullptr);
    sub->AppendItem(3, L"Leaf", 0, 0, nullptr);
    KvMenu* stray = nullptr;
    int innerChoice = -100;
    int innerLevel = 0;
    // Runs inside the outer loop: the inner TrackPopup returns here when its menu has ended, and
    // the inner manager is destroyed at the closing brace, before the outer loop goes on.
    callback.onCommand = [&] {
        KvMenuManager inner;
        innerLevel = inner.GetLevel();
        KvMenu* innerRoot = inner.Init(KvWndPtr(), nullptr);
        innerRoot->AppendItem(9, L"Inner", 0, 0, nullptr);
        innerChoice = inner.TrackPopup(400, 400, 400, 400, nullptr).id;
    };
    bool subShown = false;
    bool strayHidden = false;
    KvMenuManager* currentAfter = nullptr;
    // Down makes "Nested" hot and Return enters the callback. The next Down and Return therefore
    // go to the inner menu and choose its item 9.
    Then([&] { Key("Down"); });
    Then([&] { Key("Return"); });
    // Inside the inner menu's loop.
    Then([&] { Key("Down"); });
    Then([&] { Key("Return"); });
    // The inner loop ends after the batch that chose its item.
    Settle();
    Then([&] {
        currentAfter = GetMenuGlobalState().currentManager;
        Key("Down");
    });
    // The Down before this made "Sub" hot, and no key opens it: the sub-menu comes by time, so the
    // clock is stepped before Shown is asked. The later Up leaves "Sub" again, and 500 ms on it
    // must be hidden.
    Then([&] { clock.Advance(250); });
    Then([&] {
        subShown = Shown(sub);
        stray = sub;
        Key("Up");
    });
    Then([&] { clock.Advance(500); });
    Then([&] {
        strayHidden = !Shown(stray);
        Key("Escape");
    });
    EXPECT_EQ(-1, Track(outer, KvPoint(100, 100)).id);
    EXPECT_EQ(9, innerChoice);
    EXPECT_EQ(outer.GetLevel() + 1, innerLevel);
    EXPECT_EQ(&outer, currentAfter) << "the outer manager is current again";
    EXPECT_TRUE(subShown) << "the outer menu's delayed sub-menu opens";
    EXPECT_TRUE(strayHidden) << "and its stray sub-menu closes";
}

TEST_F(MenuPopupTest, ManagersGoingAwayInAnyOrderLeaveTheNewestLiveOneCurrent)
{
    if (Stopped())
        return;
    KvMenuGlobalState& state = GetMenuGlobalState();
    // Counts are compared with this start value, so managers that are already alive do not disturb
    // the test.
    const int before = state.liveManagers;
    KvMenuManager* a = new KvMenuManager();
    KvMenuManager* b = new KvMenuManager();
    KvMenuManager* c = new KvMenuManager();
    EXPECT_EQ(before + 3, state.liveManagers);
    EXPECT_EQ(before + 3, c->GetLevel());
    EXPECT_EQ(c, state.currentManager);
    // The middle one goes first while the newest stays current. Deleting c then has to pass over b
    // and arrive at a.
    delete b;
    EXPECT_EQ(c, state.currentManager);
    delete c;
    EXPECT_EQ(a, state.currentManager) << "not the one deleted before";
    delete a;
    EXPECT_EQ(before, state.liveManagers);
}

}  // namespace
