// The menu window on a 1000 pixel high screen: scrolling a long menu, the
// scroll arrows' hover, type-ahead and mnemonics typed with xdotool, the
// accelerator column, placement at the right edge and the hot item's
// colour in a capture of the window.
#include "MenuTestSupport.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/CTransparentPopupWnd.h"

#include <string>
#include <vector>

namespace {

using menutest::MenuXTest;

class MenuWindowTest : public MenuXTest
{
protected:
    // Ids run from 1 to count, so the item at index i has the id i + 1.
    static void Fill(KvMenu* menu, int count)
    {
        for (int i = 1; i <= count; ++i)
            menu->AppendItem(i, (L"Item " + std::to_wstring(i)).c_str(), 0, 0, nullptr);
    }
    // A scrolling menu keeps its scroller in the same list as its items, so GetCount is then
    // larger than the number of items filled in.
    static int ScrollItems(KvMenu* menu)
    {
        int n = 0;
        for (int i = 0; i < menu->GetItems().GetCount(); ++i)
            n += menu->GetItems()[i]->IsScroller() ? 1 : 0;
        return n;
    }
};

TEST_F(MenuWindowTest, ALongMenuIsAtMostHalfTheScreenHighAndScrolls)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    Fill(root, 60);
    std::vector<int> scrollItems;
    KvRect first;
    // The menu is shown three times in one tracking. Each showing has to reuse or replace the
    // scroller: adding another would give 1, 2, 3 instead of 1, 1, 1 and could change the window's
    // height.
    Then([&] {
        first = WindowRect(root);
        EXPECT_TRUE(root->GetWindow()->IsScrolling());
        scrollItems.push_back(ScrollItems(root));
        // Shown again, as a sub-menu is each time it opens.
        root->Popup(100, 100, 100, 100);
        scrollItems.push_back(ScrollItems(root));
        root->Popup(100, 100, 100, 100);
        scrollItems.push_back(ScrollItems(root));
        EXPECT_EQ(first, WindowRect(root));
        EXPECT_EQ(root->GetItems()[root->GetItems().GetCount() - 1]->IsScroller(), true) << "last";
        Key("Escape");
    });
    Track(m, KvPoint(100, 100));
    // Half of the 1000 pixel screen. The lower bound after it catches a menu that is cut much
    // shorter than it needs to be.
    EXPECT_LE(first.Height(), 500);
    EXPECT_GT(first.Height(), 400) << "as high as it may be";
    EXPECT_EQ(100, first.top) << "below the anchor";
    EXPECT_EQ((std::vector<int>{1, 1, 1}), scrollItems);
}

TEST_F(MenuWindowTest, ShortMenusDoNotScrollAndStayBelowOrGoAboveTheAnchor)
{
    if (Stopped())
        return;
    struct Case
    {
        int anchorY;
        bool below;
    };
    // Below an anchor at 980 only 20 pixels are left, too few for five items, so the menu has to
    // end at the anchor instead of starting there.
    for (const Case& c : std::vector<Case>{{100, true}, {980, false}})
    {
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        Fill(root, 5);
        KvRect r;
        bool scrolling = true;
        Then([&] {
            r = WindowRect(root);
            scrolling = root->GetWindow()->IsScrolling();
            Key("Escape");
        });
        Track(m, KvPoint(300, c.anchorY));
        EXPECT_FALSE(scrolling);
        EXPECT_EQ(c.anchorY, c.below ? r.top : r.bottom) << (c.below ? "below the anchor" : "flipped above it");
    }
}

TEST_F(MenuWindowTest, HoveringTheTopArrowScrollsTwoItemsEvery75Milliseconds)
{
    if (Stopped())
        return;
    UseManualClock();
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    Fill(root, 60);
    std::vector<int> offsets;
    int step = 0;
    Then([&] { Key("End"); });
    Then([&] {
        KvMenuWnd* w = root->GetWindow();
        // Two items a tick, measured from a real item, so the test does not depend on the font's
        // height.
        step = 2 * root->GetItems()[0]->itemRect.Height();
        offsets.push_back(w->GetScrollOffset());
        const KvRect r = WindowRect(root);
        // Five pixels below the window's top edge lies the arrow zone. The next step confirms it
        // by asking whether the hot item is a scroller.
        MoveTo(KvPoint((r.left + r.right) / 2, r.top + 5));
    });
    Then([&] {
        EXPECT_TRUE(m.GetHotItem() && m.GetHotItem()->IsScroller());
        offsets.push_back(root->GetWindow()->GetScrollOffset());
    });
    // Forty ticks of two items cover 80 items, more than the 60 in the menu, so the offset is sure
    // to reach 0 and the last ticks also check that it stays there.
    for (int i = 0; i < 40; ++i)
    {
        Then([&] { clock.Advance(75); });
        Then([&] { offsets.push_back(root->GetWindow()->GetScrollOffset()); });
    }
    Then([&] { Key("Escape"); });
    Track(m, KvPoint(100, 100));
    ASSERT_GT(step, 0);
    ASSERT_GE(offsets.size(), 3u);
    EXPECT_GT(offsets[0], 10 * step) << "End scrolled to the bottom";
    EXPECT_EQ(offsets[0], offsets[1]) << "no scrolling before the first 75 ms";
    // The first two offsets were read before the clock moved, so the ticks start at index 2. The
    // last step upwards may be shorter than the others, which the max allows for.
    for (size_t i = 2; i < offsets.size(); ++i)
        EXPECT_EQ(std::max(0, offsets[i - 1] - step), offsets[i]) << "tick " << i;
    EXPECT_EQ(0, offsets.back());
}

TEST_F(MenuWindowTest, TypedLettersFindTheNextItemAndAPauseStartsAgain)
{
    if (Stopped())
        return;
    UseManualClock();
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    // The id is worked out from the count before the item is added, which gives 1 to 5: Cat is 2,
    // Cow 3 and Copy 4.
    for (const wchar_t* t : {L"Apple", L"Cat", L"Cow", L"Copy", L"Dog"})
        root->AppendItem(int(root->GetItems().GetCount()) + 1, t, 0, 0, nullptr);
    std::vector<int> hot;
    // "c" finds Cat, and "o" after 300 ms makes it "co" and finds Cow. After 2001 ms the typing
    // starts afresh, so "c" means the next item after Cow, which is Copy; had the old letters been
    // kept, "coc" would match nothing and Cow would stay hot. "x" makes it "cx", which no item
    // has.
    Then([&] { Key("c"); });
    Then([&] {
        hot.push_back(HotId(m));
        clock.Advance(300);
        Key("o");
    });
    Then([&] {
        hot.push_back(HotId(m));
        clock.Advance(2001);
        Key("c");
    });
    Then([&] {
        hot.push_back(HotId(m));
        Key("x");
    });
    Then([&] {
        hot.push_back(HotId(m));
        Key("Escape");
    });
    EXPECT_EQ(-1, Track(m, KvPoint(100, 100)).id);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 4}), hot) << "Cat, Cow, then Copy after the pause; no match changes nothing";
}

TEST_F(MenuWindowTest, AfterAltAUniqueMnemonicChoosesAndASharedOneOnlyHighlights)
{
    if (Stopped())
        return;
    struct Case
    {
        const char* letter;
        int chosen;
        int hot;
    };
    // "o" belongs to Open alone and chooses it. "p" is shared by Print and Paste, so it makes the
    // first of them hot and the menu stays open.
    for (const Case& c : std::vector<Case>{{"o", 1, -100}, {"p", -1, 2}})
    {
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        root->AppendItem(1, L"&Open", 0, 0, nullptr);
        root->AppendItem(2, L"&Print", 0, 0, nullptr);
        root->AppendItem(3, L"&Paste", 0, 0, nullptr);
        int hot = -100;
        bool mnemonics = false;
        // Alt is pressed and let go as a key of its own, and the letter follows without it. The
        // mode has to last from one key to the next.
        Then([&] { Key("alt"); });
        Then([&] {
            mnemonics = m.mnemonicMode;
            Key(c.letter);
        });
        Then([&] {
            hot = HotId(m);
            Key("Escape");
        });
        EXPECT_EQ(c.chosen, Track(m, KvPoint(100, 100), nullptr, c.chosen < 0).id) << c.letter;
        EXPECT_TRUE(mnemonics);
        // When the letter chooses an item the menu ends before the third step, so there is no hot
        // item to compare.
        if (c.chosen < 0)
        {
            EXPECT_EQ(c.hot, hot);
        }
    }
}

TEST_F(MenuWindowTest, HeldAltWithALetterChoosesOrOpensAndSpaceChoosesTheHotItem)
{
    if (Stopped())
        return;
    struct Case
    {
        const char* what;
        std::vector<const char*> keys;  // one step each
        int chosen;
    };
    // In the last case Alt+F opens the sub-menu with Save hot, so one Down leads to Save As, 12.
    // In the third, two Downs lead from no hot item to Print, 2.
    const std::vector<Case> cases = {
        {"Alt+O held chooses Open", {"alt+o"}, 1},
        {"Alt+F held opens File, then Alt+S chooses Save", {"alt+f", "alt+s"}, 11},
        {"Space on the hot item chooses it", {"Down", "Down", "space"}, 2},
        {"Space in the opened sub-menu", {"alt+f", "Down", "space"}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        root->AppendItem(1, L"&Open", 0, 0, nullptr);
        root->AppendItem(2, L"&Print", 0, 0, nullptr);
        KvMenu* sub = root->AddSubMenu(L"&File", 3, false, 0, nullptr);
        ASSERT_NE(nullptr, sub);
        sub->AppendItem(11, L"&Save", 0, 0, nullptr);
        sub->AppendItem(12, L"Save &As", 0, 0, nullptr);
        // The key is captured by value: the steps run later, inside Track, when this loop variable
        // no longer exists.
        for (const char* key : c.keys)
            Then([this, key] { Key(key); });
        EXPECT_EQ(c.chosen, Track(m, KvPoint(100, 100), nullptr, false).id);
    }
}

TEST_F(MenuWindowTest, TheAcceleratorColumnStartsTwelvePixelsAfterTheWidestText)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    // The tab divides the item's text from its accelerator.
    root->AppendItem(1, L"Copy\tCtrl+C", 0, 0, nullptr);
    root->AppendItem(2, L"Paste without formatting\tCtrl+Shift+V", 0, 0, nullptr);
    root->AppendItem(3, L"Cut", 0, 0, nullptr);
    int accelX = 0;
    int width = 0;
    Then([&] {
        // Read in a step, since the menu window exists only during the tracking.
        accelX = root->GetWindow()->GetAccelX();
        width = root->GetWindow()->GetClientRect().Width();
        Key("Escape");
    });
    Track(m, KvPoint(100, 100));
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    int widest = 0;
    int accelerator = 0;
    for (const wchar_t* t : {L"&Copy", L"&Paste without formatting", L"C&ut"})
        widest = std::max(widest, int(fonts->MeasureText(t, nullptr, 0, KV_TEXT_NO_LIMIT).cx));
    accelerator = fonts->MeasureText(L"Ctrl+Shift+V", nullptr, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
    // Counted from where the texts start: the 14 pixels of the check column appear only in the
    // total width below, whose fixed parts add up to 62.
    EXPECT_EQ(widest + 12, accelX);
    // Check column, texts, gap, accelerators, 16 more, arrow column, borders.
    EXPECT_EQ(14 + widest + 12 + accelerator + 16 + 16 + 2 * 2, width);
}

TEST_F(MenuWindowTest, AtTheRightEdgeTheRootMovesLeftAndSubMenusOpenLeftwards)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    KvMenu* sub = root->AddSubMenu(L"Sub", 1, false, 0, nullptr);
    KvMenu* deeper = sub->AddSubMenu(L"Deeper", 2, false, 0, nullptr);
    deeper->AppendItem(3, L"Leaf", 0, 0, nullptr);
    KvRect r, s, d;
    // Down makes "Sub" hot, and each Right opens one level more, so all three windows are on the
    // screen when their rectangles are read. The three Escapes then close them one by one.
    Then([&] { Key("Down"); });
    Then([&] { Key("Right"); });
    Then([&] { Key("Right"); });
    Then([&] {
        r = WindowRect(root);
        s = WindowRect(sub);
        d = WindowRect(deeper);
        Key("Escape");
    });
    Then([&] { Key("Escape"); });
    Then([&] { Key("Escape"); });
    Track(m, KvPoint(1270, 100));
    // Makes sure that the step ran and the window was there, since the comparisons below mean
    // nothing for an empty rectangle.
    ASSERT_FALSE(r.IsEmpty());
    EXPECT_EQ(1270, r.right) << "moved left to end at the anchor, on the screen";
    ASSERT_FALSE(s.IsEmpty());
    ASSERT_FALSE(d.IsEmpty());
    // Allows two pixels of overlap between a sub-menu and its parent.
    EXPECT_LE(s.right, r.left + 2) << "the sub-menu ends at its parent item's left edge";
    EXPECT_LE(d.right, s.left + 2) << "and its own sub-menu follows leftwards";
    EXPECT_GE(s.left, 0);
}

TEST_F(MenuWindowTest, ACaptureShowsTheHotItemsBackColourWhereItsLayoutPutIt)
{
    if (Stopped())
        return;
    KvMenuManager m;
    // Skin colours are 0x00BBGGRR: 0x0000FF is red on the screen.
    m.SetColors(0x000000, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x808080, 0x404040, 0xC0C0C0, true, true, true, false);
    m.SetItemImages(nullptr, nullptr, 0, 1);
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    Fill(root, 4);
    kvtest::XCapture shot;
    KvRect hot;
    KvRect other;
    // From no hot item, two Downs lead to the second item, index 1. Index 2 stays plain for the
    // comparison.
    Then([&] { Key("Down"); });
    Then([&] { Key("Down"); });
    Then([&] {
        KvMenuWnd* w = root->GetWindow();
        hot = root->GetItems()[1]->itemRect;
        other = root->GetItems()[2]->itemRect;
        // Paints the whole window at once, so that the capture shows the present hot item and not
        // what was painted before.
        w->InvalidateRect(false, nullptr, 0);
        w->UpdateWindow();
        shot = kvtest::CaptureWindow(m_display, w->GetHandle());
        Key("Escape");
    });
    Track(m, KvPoint(100, 100));
    ASSERT_FALSE(shot.IsEmpty());
    const int y = (hot.top + hot.bottom) / 2;
    // The capture gives red as 0xFF0000, the reverse byte order of the colour set above. Pixels
    // are read at the item's own coordinates, as both start at the window's top left corner.
    EXPECT_EQ(0xFF0000u, shot.At(hot.left + 4, y)) << "inside the highlight, left of the text";
    EXPECT_EQ(0xFF0000u, shot.At(hot.right - 4, hot.top + 1)) << "the highlight's top right corner";
    // Together with the red pixel at left + 4 this pins down the inset: the highlight has not
    // begun at left + 2.
    EXPECT_EQ(0xFFFFFFu, shot.At(hot.left + 2, y)) << "3 px in from the item's edge";
    EXPECT_EQ(0xFFFFFFu, shot.At(other.left + 4, (other.top + other.bottom) / 2)) << "a plain item";
    EXPECT_EQ(0x404040u, shot.At(0, 0)) << "the border";
}

TEST_F(MenuWindowTest, TheWheelScrollsThreeLinesAndAClickOnAnArrowGoesToTheEnd)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    Fill(root, 60);
    std::vector<int> offsets;
    int line = 0;
    int maxScroll = 0;
    Then([&] {
        KvMenuWnd* w = root->GetWindow();
        line = w->GetTextHeight();
        maxScroll = w->GetMaxScroll();
        // The wheel turns over an item in the middle of the list, away from the arrow zones at the
        // edges.
        MoveTo(Centre(root->GetItems()[3]));
    });
    // X11 reports the wheel as buttons: 5 is a notch down and 4 a notch up.
    Then([&] { ASSERT_EQ(0, Xdotool({"click", "5"})); });
    Then([&] {
        offsets.push_back(root->GetWindow()->GetScrollOffset());
        ASSERT_EQ(0, Xdotool({"click", "4"}));
    });
    Then([&] {
        offsets.push_back(root->GetWindow()->GetScrollOffset());
        const KvRect r = WindowRect(root);
        ClickAt(KvPoint((r.left + r.right) / 2, r.bottom - 5));
    });
    Then([&] {
        offsets.push_back(root->GetWindow()->GetScrollOffset());
        EXPECT_FALSE(m.IsDone()) << "the arrow zone chooses nothing";
        Key("Escape");
    });
    Track(m, KvPoint(100, 100));
    ASSERT_GT(line, 0);
    // A notch is three text heights, not three item heights. The way up ends at 0, and the click
    // on the bottom arrow goes straight to the end.
    EXPECT_EQ((std::vector<int>{3 * line, 0, maxScroll}), offsets) << "down a notch, up again, a click at the bottom";
}

TEST_F(MenuWindowTest, ADoubleClickChoosesAChoosableSubMenuItem)
{
    if (Stopped())
        return;
    struct Case
    {
        bool choosable;
        int chosen;
    };
    for (const Case& c : std::vector<Case>{{true, 5}, {false, -1}})
    {
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        root->AddSubMenu(L"Folder", 5, c.choosable, 0, nullptr)->AppendItem(6, L"Inside", 0, 0, nullptr);
        root->AppendItem(7, L"Other", 0, 0, nullptr);
        Then([&] {
            MoveTo(Centre(root->GetItems()[0]));
            // Two clicks 50 ms apart, sent by one command so that they arrive as a double click.
            ASSERT_EQ(0, Xdotool({"click", "--repeat", "2", "--delay", "50", "1"}));
        });
        // Needed when the folder is not choosable: one Escape for its opened sub-menu and one for
        // the root, which gives -1.
        Then([&] { Key("Escape"); });
        Then([&] { Key("Escape"); });
        EXPECT_EQ(c.chosen, Track(m, KvPoint(100, 100), nullptr, false).id) << "choosable " << c.choosable;
    }
}

TEST_F(MenuWindowTest, TheBackgroundImageIsDrawnUnlessPopupTransparencyIsOff)
{
    if (Stopped())
        return;
    std::unique_ptr<IKvImage> green(CreateImage());
    ASSERT_TRUE(green && green->Create(8, 8, nullptr, 0, nullptr, false));
    // Green reads the same in both byte orders, so the expected value needs no swapping.
    green->Erase(0x00FF00, 255);
    // The mode is kept outside the manager and would carry over to other tests, so it is put back
    // at the end.
    const int before = GetPopupTransparencyMode();
    struct Case
    {
        int mode;
        uint32_t expected;
    };
    // Mode 1 shows the green image behind the items. Mode 2 leaves the image out, and the plain
    // white background set by SetColors appears.
    for (const Case& c : std::vector<Case>{{1, 0x00FF00u}, {2, 0xFFFFFFu}})
    {
        ASSERT_TRUE(SetPopupTransparencyMode(c.mode));
        KvMenuManager m;
        m.SetColors(0x000000, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x808080, 0x404040, 0xC0C0C0, true, true, true, false);
        // The menu gets a plain pointer and the test keeps the image, which is declared outside
        // the loop and so outlives each manager.
        m.SetBackgroundImage(green.get());
        m.SetItemImages(nullptr, nullptr, 0, 1);
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        Fill(root, 3);
        kvtest::XCapture shot;
        KvRect item;
        Then([&] {
            KvMenuWnd* w = root->GetWindow();
            // No key is pressed, so this item is not hot and its left part shows the bare
            // background.
            item = root->GetItems()[1]->itemRect;
            w->InvalidateRect(false, nullptr, 0);
            w->UpdateWindow();
            shot = kvtest::CaptureWindow(m_display, w->GetHandle());
            Key("Escape");
        });
        Track(m, KvPoint(100, 100));
        ASSERT_FALSE(shot.IsEmpty());
        EXPECT_EQ(c.expected, shot.At(item.left + 4, (item.top + item.bottom) / 2)) << "mode " << c.mode;
    }
    SetPopupTransparencyMode(before);
}

TEST_F(MenuWindowTest, AnItemsTooltipShowsBesideItWhileThePointerRestsThere)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    // The tooltip opens below its item: the item without one lies above.
    root->InsertItem(0, 1, L"Without", 0, 0, nullptr, nullptr);
    root->InsertItem(1, 2, L"With a tip", 0, 0, nullptr, L"What this does");
    bool shown = false;
    bool shownWithout = true;
    KvString tip;
    KvRect anchor;
    KvRect itemOnScreen;
    KvRect tooltipRect;
    Then([&] { MoveTo(Centre(root->GetItems()[1])); });
    Then([&] {
        KvMenuWnd* w = root->GetWindow();
        EXPECT_EQ(250, w->GetTooltip().defaultDelay);
        EXPECT_EQ(30000, w->GetTooltip().autoHideTime);
        // Waits in real time, as this test does not step the clock: 5000 ms leaves ample room for
        // the delay of 250.
        shown = PumpUntil([&] { return w->GetTooltip().IsShown(); }, 5000);
        tooltipRect = w->GetTooltip().GetWindowRect();
        const KvPoint p = Centre(root->GetItems()[1]);
        // The key carries the item's address as a number, which GetInfo and GetAnchorRect turn
        // back into the item.
        const KvTooltipKey key = w->GetKey(p);
        EXPECT_EQ(intptr_t(root->GetItems()[1]), key.item);
        EXPECT_TRUE(w->GetInfo(key, &tip, nullptr, nullptr));
        anchor = w->GetAnchorRect(key, p);
        itemOnScreen = root->GetItems()[1]->itemRect;
        // The item's rectangle is in the window's coordinates and the anchor in the screen's, so
        // it is converted before the two are compared.
        w->ClientToScreen(&itemOnScreen);
        // A key that names no item of the menu is none.
        KvString none;
        // The key holds the address of a string, which is no item. GetInfo has to look it up among
        // the menu's items and must not follow it.
        EXPECT_FALSE(w->GetInfo(KvTooltipKey(intptr_t(&none), -1, -1, 0), &none, nullptr, nullptr));
        MoveTo(Centre(root->GetItems()[0]));
    });
    Then([&] {
        KvMenuWnd* w = root->GetWindow();
        // The first tooltip has to be gone before the wait starts, or it would be taken for one of
        // the item without a tip.
        PumpUntil([&] { return !w->GetTooltip().IsShown(); }, 2000);
        // Longer than the show delay: nothing comes for this item.
        KvPumpUntil([] { return false; }, 600);
        shownWithout = w->GetTooltip().IsShown();
        Key("Escape");
    });
    Track(m, KvPoint(100, 100));
    EXPECT_TRUE(shown);
    EXPECT_STREQ(L"What this does", tip.GetString());
    EXPECT_EQ(itemOnScreen, anchor);
    // The tooltip may start at most 40 pixels above its item's top edge.
    EXPECT_GE(tooltipRect.top, itemOnScreen.top - 40) << "near its item";
    EXPECT_FALSE(shownWithout) << "an item without a tooltip shows none";
}

}  // namespace
