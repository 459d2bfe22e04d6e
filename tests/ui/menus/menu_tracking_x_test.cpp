// The manager's tracking loop driven as a user drives it: xdotool's keys
// and clicks on a real menu window, the stepped clock for the intervals.
#include "MenuTestSupport.h"

#include <string>
#include <vector>

namespace {

using menutest::MenuXTest;

class MenuTrackingTest : public MenuXTest
{
};

class Recorder : public IKvMenuCallback
{
public:
    // The text of the item each menu was opened from. The root has no such item and is noted as an
    // empty string.
    std::vector<std::wstring> opened;
    // Ids of items whose command came through the callback. A tracking's final choice is checked
    // through the value Track returns instead.
    std::vector<int> commands;
    void OnMenuOpening(KvMenuInfoEx* info) override { opened.push_back(info->itemText.GetString()); }
    int OnItemCommand(KvMenuItem* item) override
    {
        commands.push_back(item->id);
        return 0;
    }
};

TEST_F(MenuTrackingTest, DownStepsOverGrayedItemsAndSeparatorsAndWraps)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"First", 0, 0, nullptr);
    root->AppendItem(2, L"Grayed", KVMF_GRAYED, 0, nullptr);
    root->AppendSeparator();
    root->AppendItem(4, L"Fourth", 0, 0, nullptr);
    std::vector<int> hot;
    // The key and the question are separate steps, so that the key has taken effect before the hot
    // item is read. Three rounds give 1, then 4 past the grayed item and the separator, then 1
    // again by wrapping. Return then chooses that 1.
    for (int i = 0; i < 3; ++i)
    {
        Then([&] { Key("Down"); });
        Then([&] { hot.push_back(HotId(m)); });
    }
    Then([&] { Key("Return"); });
    EXPECT_EQ(1, Track(m, KvPoint(200, 200)).id) << "Enter chooses the hot item";
    EXPECT_EQ((std::vector<int>{1, 4, 1}), hot);
}

TEST_F(MenuTrackingTest, PageKeysStopAtTheEndsAndUpWithNoneHotWraps)
{
    if (Stopped())
        return;
    struct Case
    {
        const char* key;
        int expected;
    };
    // With no item hot, Page Down and End go to the last of five items and Page Up and Home to the
    // first, while Up wraps to the last. The steps refer to the case by reference, which works
    // because Track runs them before the loop moves on.
    for (const Case& c : std::vector<Case>{{"Next", 5}, {"Up", 5}, {"Prior", 1}, {"End", 5}, {"Home", 1}})
    {
        // A new manager for each case: the menus are gone after a tracking, so one filling serves
        // one Track.
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        for (int i = 1; i <= 5; ++i)
            root->AppendItem(i, (L"Item " + std::to_wstring(i)).c_str(), 0, 0, nullptr);
        // Neither an item id nor the -1 of no choice, so a step that never ran cannot pass for a
        // result.
        int hot = -100;
        Then([&] { Key(c.key); });
        Then([&] { hot = HotId(m); });
        Then([&] { Key("Escape"); });
        EXPECT_EQ(-1, Track(m, KvPoint(200, 200)).id);
        EXPECT_EQ(c.expected, hot) << c.key << " with no item hot";
    }
}

TEST_F(MenuTrackingTest, RightWithinHalfASecondOnlyRestartsAndChoosesAfterAPause)
{
    if (Stopped())
        return;
    UseManualClock();
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"One", 0, 0, nullptr);
    root->AppendItem(2, L"Two", 0, 0, nullptr);
    bool stillOpen = false;
    // The Rights come at 400, 800 and 1301 ms on the stepped clock. The one at 800 is 400 ms after
    // the last Right and only restarts the wait, although more than 500 ms have passed in all. The
    // one at 1301 is 501 ms after its predecessor and chooses item 1.
    Then([&] { Key("Down"); });
    Then([&] {
        clock.Advance(400);
        Key("Right");
    });
    Then([&] {
        stillOpen = !m.IsDone() && Shown(root);
        clock.Advance(400);
        Key("Right");
    });
    Then([&] {
        EXPECT_FALSE(m.IsDone()) << "400 ms after the restart";
        clock.Advance(501);
        Key("Right");
    });
    EXPECT_EQ(1, Track(m, KvPoint(200, 200)).id);
    EXPECT_TRUE(stillOpen);
}

TEST_F(MenuTrackingTest, EscapeReturnsFromASubMenuToItsParentAndEndsInTheRoot)
{
    if (Stopped())
        return;
    Recorder recorder;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), &recorder);
    KvMenu* sub = root->AddSubMenu(L"File", 10, false, 0, nullptr);
    sub->AppendItem(11, L"Open", 0, 0, nullptr);
    sub->AppendItem(12, L"Save", 0, 0, nullptr);
    root->AppendItem(20, L"Edit", 0, 0, nullptr);
    // Down makes "File" hot, and Right opens its sub-menu with the first entry, 11, already hot.
    Then([&] { Key("Down"); });
    Then([&] { Key("Right"); });
    Then([&] {
        EXPECT_EQ(11, HotId(m)) << "the sub-menu's first item";
        EXPECT_TRUE(Shown(sub));
        const KvRect r = WindowRect(root);
        // Allows the sub-menu to overlap its parent's right edge by up to 4 pixels.
        EXPECT_GE(WindowRect(sub).left, r.right - 4) << "to the right of its parent";
        Key("Escape");
    });
    Then([&] {
        EXPECT_EQ(10, HotId(m)) << "back on the parent item";
        EXPECT_FALSE(Shown(sub));
        EXPECT_TRUE(Shown(root));
        Key("Escape");
    });
    // Starts true to show that the call writes it: leaving with Escape gives id -1 but does not
    // count as cancelled.
    bool cancelled = true;
    const KvMenuInfoEx choice = Track(m, KvPoint(200, 200), &cancelled);
    EXPECT_EQ(-1, choice.id);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ((std::vector<std::wstring>{L"", L"File"}), recorder.opened) << "each menu told once as it opens";
    // After the tracking, root and sub must not be used any more. That is why the steps look at
    // them while the menu is open.
    EXPECT_EQ(0, m.GetMenus().GetCount()) << "the menus go with the tracking";
}

TEST_F(MenuTrackingTest, AChoiceInASubMenuCarriesItsPathAndData)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    KvMenu* sub = root->AddSubMenu(L"&Tools", 10, false, 3, nullptr);
    sub->AppendItem(11, L"Options...", 0, 4, L"options");
    Then([&] { Key("Down"); });
    Then([&] { Key("Right"); });
    Then([&] { Key("Return"); });
    const KvMenuInfoEx choice = Track(m, KvPoint(200, 200));
    EXPECT_EQ(11, choice.id);
    // The texts from the root down, joined by one backslash and with their ampersands kept.
    EXPECT_STREQ(L"&Tools\\Options...", choice.path.GetString());
    EXPECT_STREQ(L"options", choice.value.GetString());
    // One entry for each level, here 3 for the sub-menu item and 4 for the chosen one. The count
    // is asserted first because the next check reads index 1.
    ASSERT_EQ(2, choice.dataPath.GetCount());
    EXPECT_EQ(4, choice.dataPath[1]);
}

TEST_F(MenuTrackingTest, AStayOpenItemCallsTheOwnerAndKeepsEverythingOpen)
{
    if (Stopped())
        return;
    Recorder recorder;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), &recorder);
    KvMenu* sub = root->AddSubMenu(L"View", 1, false, 0, nullptr);
    sub->AppendItem(2, L"Grid", KVMF_STAY_OPEN, 0, nullptr);
    // The first Return notes command 2 and leaves both menus open with the item still hot, so a
    // second Return notes it again. It then takes two Escapes, one for the sub-menu and one for
    // the root, and the answer is -1 because a stay-open item is never the choice.
    Then([&] { Key("Down"); });
    Then([&] { Key("Right"); });
    Then([&] { Key("Return"); });
    Then([&] {
        EXPECT_EQ((std::vector<int>{2}), recorder.commands);
        EXPECT_FALSE(m.IsDone());
        EXPECT_TRUE(Shown(root));
        EXPECT_TRUE(Shown(sub));
        EXPECT_EQ(2, HotId(m));
        Key("Return");
    });
    Then([&] { Key("Escape"); });
    Then([&] { Key("Escape"); });
    EXPECT_EQ(-1, Track(m, KvPoint(200, 200)).id);
    EXPECT_EQ((std::vector<int>{2, 2}), recorder.commands);
}

TEST_F(MenuTrackingTest, AClickChoosesTheItemUnderThePointer)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"One", 0, 0, nullptr);
    root->AppendItem(2, L"Two", 0, 0, nullptr);
    root->AppendItem(3, L"Grayed", KVMF_GRAYED, 0, nullptr);
    // Indexes start at 0 and ids at 1: index 2 is the grayed item 3. The pointer makes it hot,
    // which the arrow keys do not do, but the click leaves the menu open for the next step.
    Then([&] { ClickAt(Centre(root->GetItems()[2])); });
    Then([&] {
        EXPECT_FALSE(m.IsDone()) << "a grayed item is never chosen";
        EXPECT_EQ(3, HotId(m)) << "though the pointer makes it hot";
        ClickAt(Centre(root->GetItems()[1]));
    });
    EXPECT_EQ(2, Track(m, KvPoint(200, 200)).id);
}

TEST_F(MenuTrackingTest, APressOutsideEndsTheMenuExceptOnTheOwnerWithinTheGrace)
{
    if (Stopped())
        return;
    UseManualClock();
    popuptest::OwnerWnd owner;
    // Both windows lie at y 600 and below, clear of the small menu opened at (100, 100), and the
    // two points are their centres. A press there cannot hit the menu.
    ASSERT_TRUE(MakeOwner(&owner, KvRect(700, 600, 1000, 800)));
    popuptest::OwnerWnd other;
    ASSERT_TRUE(MakeOwner(&other, KvRect(50, 600, 350, 800)));
    const KvPoint onOwner(850, 700);
    const KvPoint onOther(200, 700);
    struct Case
    {
        int graceMs;
        int advanceMs;
        bool pressOwner;
        bool ends;
    };
    // With -1 there is no grace and a press ends the menu on either window. With 500 a press on
    // the owner is ignored after 100 ms and ends the menu after 600, while a press on the other
    // window ends it even within the grace.
    for (const Case& c : std::vector<Case>{{-1, 0, true, true},
                                           {-1, 0, false, true},
                                           {500, 100, true, false},
                                           {500, 600, true, true},
                                           {500, 100, false, true}})
    {
        KvMenuManager m;
        m.clickGraceMs = c.graceMs;
        KvMenu* root = m.Init(KvWndPtr(&owner), nullptr);
        root->AppendItem(1, L"One", 0, 0, nullptr);
        // Tells whether the press closed the menu: it is set to true just before Track, and the
        // last step, which runs if the menu is still open, sets it back to false and leaves with
        // Escape.
        bool ended = false;
        Then([&] {
            clock.Advance(c.advanceMs);
            ClickAt(c.pressOwner ? onOwner : onOther);
        });
        // Gives the press time to take effect before the next step takes the menu for still open.
        Settle();
        Then([&] {
            ended = false;
            Key("Escape");
        });
        ended = true;
        EXPECT_EQ(-1, Track(m, KvPoint(100, 100), nullptr, false).id);
        EXPECT_EQ(c.ends, ended) << "grace " << c.graceMs << ", " << c.advanceMs << " ms, on the owner "
                                 << c.pressOwner;
    }
    owner.DestroyWindow();
    other.DestroyWindow();
}

TEST_F(MenuTrackingTest, ASecondTrackingWithoutANewFillingAnswersAtOnce)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"One", 0, 0, nullptr);
    Then([&] { Key("Down"); });
    Then([&] { Key("Return"); });
    EXPECT_EQ(1, Track(m, KvPoint(200, 200)).id);
    bool cancelled = true;
    // Called without any steps queued: nothing here would close a menu, so the call has to return
    // by itself.
    const KvMenuInfoEx again = m.TrackPopup(200, 200, 200, 200, &cancelled);
    EXPECT_EQ(-1, again.id);
    EXPECT_FALSE(cancelled);
    // An empty root shows nothing either.
    KvMenuManager empty;
    empty.Init(KvWndPtr(), nullptr);
    EXPECT_EQ(-1, empty.TrackPopup(10, 10, 10, 10, nullptr).id);
}

TEST_F(MenuTrackingTest, AManagerDeletedDuringTheTrackingEndsItCancelled)
{
    if (Stopped())
        return;
    KvMenuManager* m = new KvMenuManager();
    KvMenu* root = m->Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"One", 0, 0, nullptr);
    root->AddSubMenu(L"Sub", 2, false, 0, nullptr)->AppendItem(3, L"Three", 0, 0, nullptr);
    // Taken with this manager already counted, so its deletion must lower the number by exactly
    // one.
    const int liveBefore = GetMenuGlobalState().liveManagers;
    Then([&] { Key("Down"); });
    // From a timer, as an owner's own teardown would.
    Then([&] { Later(1, [&] { delete m; }); });
    bool cancelled = false;
    StartSteps();
    // The manager is deleted while this call is still running, so the result has to come back
    // without it. From here on the pointer is dangling, and the checks use the returned value and
    // the global state.
    const KvMenuInfoEx choice = m->TrackPopup(200, 200, 200, 200, &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(-1, choice.id);
    EXPECT_EQ(liveBefore - 1, GetMenuGlobalState().liveManagers);
    EXPECT_FALSE(GetMenuGlobalState().openRootMenu.IsValid());
}

TEST_F(MenuTrackingTest, SelectFirstOnOpenAndHorizontalKeysForwardedToTheOwner)
{
    if (Stopped())
        return;
    kvtest::Owned<kvtest::LogWnd> owner(MakeShownWindow(KvRect(600, 600, 900, 800)));
    KvMenuManager m;
    // Both options are set before the tracking. The first makes item 1 hot without a key, and the
    // second sends Right to the owner instead of letting it choose the item, so the answer stays
    // -1.
    m.selectFirstOnOpen = true;
    m.forwardHorizontalKeys = true;
    KvMenu* root = m.Init(KvWndPtr(owner.get()), nullptr);
    root->AppendItem(1, L"One", 0, 0, nullptr);
    root->AppendItem(2, L"Two", 0, 0, nullptr);
    int hotAtOpen = -100;
    Then([&] {
        hotAtOpen = HotId(m);
        Key("Right");
    });
    Then([&] { Key("Escape"); });
    EXPECT_EQ(-1, Track(m, KvPoint(200, 200)).id);
    EXPECT_EQ(1, hotAtOpen);
    // The messages may reach the owner after the tracking has ended, so the queue is pumped. The
    // wait is for 257, and 256 must then be in the log as well.
    ASSERT_TRUE(PumpUntil([&] { return owner->Has("message 257 39 0"); })) << owner->Joined();
    EXPECT_TRUE(owner->Has("message 256 39 0"));
}

TEST_F(MenuTrackingTest, TheFocusMovingToAnotherWindowClosesTheMenus)
{
    if (Stopped())
        return;
    kvtest::Owned<kvtest::LogWnd> other(MakeShownWindow(KvRect(600, 600, 900, 800)));
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    KvMenu* sub = root->AddSubMenu(L"Sub", 1, false, 0, nullptr);
    sub->AppendItem(2, L"Two", 0, 0, nullptr);
    bool openWithSubMenu = false;
    Then([&] { Key("Down"); });
    Then([&] { Key("Right"); });
    // Right has opened the sub-menu and moved the focus there, and the root must have stayed open.
    // The focus then goes to a window outside the tree, which ends the tracking with -1 but not as
    // cancelled.
    Then([&] {
        // The focus in the sub-menu keeps every menu of the tree.
        openWithSubMenu = Shown(root) && Shown(sub) && !m.IsDone();
        Focus(other.get());
    });
    bool cancelled = true;
    EXPECT_EQ(-1, Track(m, KvPoint(200, 200), &cancelled, false).id);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(openWithSubMenu);
    EXPECT_TRUE(m.IsDone());
}

}  // namespace
