// The tab control, headless, with the test skin's shaped split-view tabs
// (24 x 20 cells, their top corners transparent, overlapping 4 px each way)
// and its standard tabs: fitting the captions to a maximum width (the
// selected one spared while that is enough, the widest first, the lowest
// index first among equals), the labels and close buttons each layout makes,
// the shape hit test and the topmost tab, clicks and their notifications,
// the deselecting toggle, the strip right of the tabs, the page margins,
// painting of both looks with the selected split-view tab colour-adjusted,
// a skin without the items, and the maker's caption font.
#include "ControlsTestSupport.h"

#include "ui/controls/KvTabCtrl.h"

using namespace ctltest;

namespace {

// Probes expect this colour wherever the control has drawn nothing, so a pixel that still shows it
// belongs to whatever lies behind the tabs.
const uint32_t kMagenta = 0xFFFF00FF;
typedef DisplayPalette D;

// The grey Tint(0x808080) makes of an opaque pixel.
uint32_t Grey(uint32_t argb)
{
    // The alpha byte is not read here, which is why the result holds for opaque pixels only.
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    // The weights add up to 1000 and the 500 rounds to nearest. Pure red 0xFFFF0000 gives (299 *
    // 255 + 500) / 1000 = 76, so 0xFF4C4C4C, and white stays 255.
    const uint32_t l = (299 * r + 587 * g + 114 * b + 500) / 1000;
    return 0xFF000000u | l << 16 | l << 8 | l;
}

// A tab as a test describes it. A fixed width of 0 or more reserves that much room for the caption
// and makes no label, so layouts can be checked without depending on font metrics.
struct TabSpec
{
    const wchar_t* text;
    int fixedWidth;  // -1: measured
};

// Fixture with the makers and the log that the tests below share. The log collects from each
// control made in a test, so a test with several cases has to clear it between them. GoogleTest
// builds a new fixture for each test, so nothing carries over from one test to another.
class TabTest : public DisplayControlsTest
{
protected:

    // A tab control of the style at the rectangle of the host with the tabs
    // and the selection, laid out.
    KvTabCtrl* Make(int style, const KvRect& r, const std::vector<TabSpec>& tabs, int selected = 0,
                    const std::function<void(KvTabCtrl*)>& configure = nullptr)
    {
        // The two numbers are the caption font's size and weight in percent; 100 and 100 leave the
        // default font unscaled.
        KvTypedWndPtr<KvTabCtrl> control = host.AddTabCtrl(style, 100, 100);
        EXPECT_TRUE(control.IsValid());
        for (const TabSpec& t : tabs)
        {
            // The control takes over the tab and frees it, so the raw new has no matching delete
            // here.
            auto* tab = new KvTabCtrlTab(t.text);
            tab->fixedTextWidth = t.fixedWidth;
            control->InsertTab(tab, control->GetTabCount());
        }
        // The last argument switches the index check off, which lets a case start with -1, no tab
        // selected. The tabs are inserted first, so that a valid index already names a tab.
        control->SetSelected(selected, false, true);
        // Runs after the tabs and the selection exist but before the layout, so fields set here
        // take effect without a further RecalcLayout.
        if (configure)
            configure(control.Get());
        Place(control, r);
        control->RecalcLayout(true);
        // Listening starts last, so nothing that happens during the set-up can get into the log.
        Listen(control.Get());
        return control.Get();
    }

    // Three 24 px split-view tabs from -4, 20 px high (the cell's own size),
    // in a 200 x 23 control at (10, 10): (-4, 0, 20, 20), (12, 0, 36, 20),
    // (28, 0, 52, 20). Each is 4 + 6 + a caption of 4 + 4 + 4 + 6 - 4 wide.
    KvTabCtrl* MakeShaped(int selected = 0)
    {
        // Fixed widths of 4 make the geometry independent of the font. Neighbours share 8 px, x 12
        // to 19 and 28 to 35, and the overlap cases of the later tests aim at these two bands.
        return Make(KvTabCtrl::StyleSplitView, KvRect(10, 10, 210, 33), {{L"", 4}, {L"", 4}, {L"", 4}}, selected);
    }

    void Listen(KvTabCtrl* control)
    {
        // Plain clicks are logged as well as selecting and closing. An expected log of one entry
        // therefore also proves that no click notification came with it.
        for (int code : {int(KvTabCtrl::NotifySelected), int(KvTabCtrl::NotifyClose), int(KV_NOTIFY_CLICK)})
        {
            KvCallbackHandlers h;
            // The code is captured by value because the handler outlives the loop. An entry reads
            // code, colon, value, so "80:2" says that tab 2 was selected.
            h.withParams = [this, code](KvCallbackParams* p) {
                // The entry is stored before onNote runs, so it is kept even if that handler
                // removes the tab or lays the control out again.
                notes.push_back(std::to_string(code) + ":" + std::to_string(p->value));
                if (onNote)
                    onNote(code, p->value);
            };
            control->AddNotificationCallback(nullptr, code, h);
        }
    }

    // Takes the room given to each caption rather than the label's size, so it also works for
    // fixed widths and for captions shrunk to 0, which have no label.
    std::vector<int> CaptionWidths(KvTabCtrl* control)
    {
        std::vector<int> widths;
        for (int i = 0; i < control->GetTabCount(); ++i)
            widths.push_back(control->GetTabTextRect(i).Width());
        return widths;
    }

    // A press and a release of the left button at points of the control.
    void PressRelease(KvTabCtrl* control, KvPoint press, KvPoint release)
    {
        // Separate points let a case press on one tab and let go on another, which must not count
        // as a click on either.
        Press(control, press);
        Release(control, release);
    }

    // Entries stay until a test clears them; the tests that expect an exact list depend on that.
    std::vector<std::string> notes;
    // Optional hook that lets a test act from inside a notification, as an owner would. It is
    // empty unless a test sets it.
    std::function<void(int code, int value)> onNote;
};

// First case: 200 px must fit into 150. The selected 100 is spared, 60 comes down to 40, and the
// two 40s then share the last 30 px, giving 25 and 25. With room for 90 the excess is 110, more
// than the 100 the unselected ones have, so all three are levelled to 30.
TEST_F(TabTest, CaptionsShrinkToTheRoomSparingTheSelectedTab)
{
    const struct Case
    {
        const char* what;
        std::vector<int> natural;
        // With the last tab selected and too little room, the others go to 0 first: 10, 10, 100 in
        // 50 px gives 0, 0, 50, where plain levelling would give 10, 10, 30.
        int selected;
        // INT_MIN marks the missing limit because 0 and negative rooms are real cases here.
        int room;         // for the captions; INT_MIN: no maximum width
        // Uniform widths are applied after the fitting: 100, 25, 25 becomes three times 100, so
        // the row may end up wider than the maximum.
        bool uniform;
        // In the last case the widths add up to 3000000007, which does not fit a 32-bit int, and
        // shrinking pixel by pixel would take about three billion steps. The 93 px beside the
        // selected 7 split into 46 and 47, the lower index losing the odd one.
        std::vector<int> fitted;
    } cases[] = {
        {"the unselected ones give way, the widest first", {100, 60, 40}, 0, 150, false, {100, 25, 25}},
        {"when they cannot, all of them do", {100, 60, 40}, 0, 90, false, {30, 30, 30}},
        {"another tab selected", {100, 60, 40}, 1, 150, false, {50, 60, 40}},
        {"the last tab selected takes what is left", {10, 10, 100}, 2, 50, false, {0, 0, 50}},
        {"the lower index loses the odd pixel", {50, 50}, -1, 61, false, {30, 31}},
        {"room for all", {100, 60, 40}, 0, 200, false, {100, 60, 40}},
        {"more room", {100, 60, 40}, 0, 500, false, {100, 60, 40}},
        {"no room", {100, 60, 40}, 0, 0, false, {0, 0, 0}},
        {"less than none", {100, 60, 40}, 0, -5, false, {0, 0, 0}},
        {"no maximum", {100, 60, 40}, 2, INT_MIN, false, {100, 60, 40}},
        {"uniform: each as wide as the widest fitted", {100, 60, 40}, 0, 150, true, {100, 100, 100}},
        {"huge captions cost no time", {2000000000, 1000000000, 7}, 2, 100, false, {46, 47, 7}},
    };
    for (const Case& c : cases)
    {
        // Empty captions of width 0 come first, so that the row can be measured without any
        // caption room.
        std::vector<TabSpec> bare(c.natural.size(), TabSpec{L"", 0});
        KvTabCtrl* control = Make(KvTabCtrl::StyleStandard, KvRect(0, 0, 400, 40), bare, c.selected,
                                  [](KvTabCtrl* t) { t->SetFirstTabOverlapsStart(false); });
        // What margins, spacings and overlaps take up. The limit set below is this plus the room
        // under test, so the expected numbers hold whatever those metrics are.
        const int bareRow = control->GetTabsExtent(0).cx;
        // The widths are written straight into the tabs, which the control cannot notice; the
        // RecalcLayout below is what applies them.
        for (size_t i = 0; i < c.natural.size(); ++i)
            control->GetTab(int(i))->fixedTextWidth = c.natural[i];
        control->uniformWidth = c.uniform;
        if (c.room != INT_MIN)
            control->SetMaxWidth(bareRow + c.room);
        control->RecalcLayout(true);
        EXPECT_EQ(c.fitted, CaptionWidths(control)) << c.what;
        for (int i = 0; i < control->GetTabCount(); ++i)
            EXPECT_EQ(nullptr, control->GetLabel(i)) << c.what << ": a fixed width makes no label";
        // DeleteControl wants a handle. The control has to go before the next case puts its own in
        // the same rectangle.
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
}

TEST_F(TabTest, EachLayoutMakesTheLabelsAgain)
{
    KvTabCtrl* control = Make(KvTabCtrl::StyleStandard, KvRect(5, 5, 395, 45),
                              {{L"Alpha", -1}, {L"Reserved", 30}, {L"Gamma ray", -1}}, 0);
    std::vector<KvWndPtr> first;
    for (int i : {0, 2})
    {
        KvStatic* label = control->GetLabel(i);
        ASSERT_NE(nullptr, label) << i;
        // The handles show later whether the labels still exist; raw pointers could not tell a
        // deleted label from a living one.
        first.push_back(KvWndPtr(label));
        const KvTabCtrlTab& tab = *control->GetTab(i);
        EXPECT_STREQ(tab.text.GetString(), label->GetWindowText().GetString());
        EXPECT_EQ(control->GetFont(), label->GetFont()) << "the control's font, lent";
        EXPECT_FALSE(label->IsFontOwned());
        EXPECT_TRUE(label->textFlags & KV_TEXT_VCENTER);
        EXPECT_EQ(1, label->lineCount);
        // Measured with the same font, with markup on and no width limit. As the control has no
        // maximum width either, the caption must get exactly this width.
        const KvSize natural = GetFontManager()->MeasureText(tab.text.GetString(), control->GetFont(), KV_TEXT_MARKUP,
                                                             KV_TEXT_NO_LIMIT);
        EXPECT_EQ(natural.cx, tab.textRect.Width()) << i;
        // One pixel lower on the selected tab, whose strip lies below it.
        const int down = i == 0 ? 1 : 0;
        EXPECT_EQ(Describe(tab.textRect.Translated(0, down)), Describe(label->GetRect())) << i;
    }
    // A fixed width keeps its room and gets no label.
    EXPECT_EQ(nullptr, control->GetLabel(1));
    // The fixed width stands although the text "Reserved" would measure differently; the text
    // plays no part in it.
    EXPECT_EQ(30, control->GetTabTextRect(1).Width());
    // A label offset moves the label only.
    control->GetTab(2)->labelOffset = 5;
    // Changing the selection lays out again, which applies the offset just set and replaces the
    // old labels. Tab 2 is not selected, so its label moves 5 px sideways and nothing downwards.
    control->SetSelected(1, false, false);
    for (const KvWndPtr& old : first)
        EXPECT_FALSE(old.IsValid()) << "deleted by the layout";
    ASSERT_NE(nullptr, control->GetLabel(2));
    EXPECT_EQ(Describe(control->GetTabTextRect(2).Translated(5, 0)), Describe(control->GetLabel(2)->GetRect()));
    // An index without a tab yields an empty rectangle, so callers need not check the range first.
    EXPECT_EQ(Describe(KvRect()), Describe(control->GetTabTextRect(7)));

    // No room for the captions: no labels at all.
    control->SetMaxWidth(10);
    // The limit of 10 px is less than the row needs without captions, so even the fixed 30 px of
    // tab 1 are given up.
    control->RecalcLayout(true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nullptr, control->GetLabel(i)) << i;
        EXPECT_EQ(0, control->GetTabTextRect(i).Width()) << i;
    }
    // Text changed through the control lays out at once.
    control->SetMaxWidth(0);
    // The limit of 0 set above means no maximum. The -1 turns the fixed width back into a measured
    // one, which is why tab 1 gets a label now, without a RecalcLayout call.
    control->SetTabText(1, L"Now measured", -1);
    ASSERT_NE(nullptr, control->GetLabel(1));
    EXPECT_STREQ(L"Now measured", control->GetLabel(1)->GetWindowText().GetString());
}

// A transparent pixel of a tab's cell does not count as the tab. At (12, 1) tab 1 is at its own x
// 0, inside its cut corner, while tab 0 is at x 16 and solid. At (16, 1) they are at 4 and 20,
// both transparent, so there is no tab.
TEST_F(TabTest, TheShapeDecidesWhichTabIsUnderThePointer)
{
    const struct Case
    {
        const char* what;
        int selected;
        KvPoint point;  // in the control
        int tab;
    } cases[] = {
        {"the middle of a tab", 0, {40, 10}, 2},
        {"tab 1's transparent corner over tab 0", 0, {12, 1}, 0},
        {"tab 2's transparent corner over tab 1", 0, {28, 1}, 1},
        {"two transparent corners", 0, {16, 1}, -1},
        {"tab 2's corner alone", 0, {50, 1}, -1},
        {"overlap: the selected tab is drawn last", 0, {16, 10}, 0},
        {"overlap of two unselected: the earlier lies on top", 0, {30, 10}, 1},
        {"overlap: the selected tab again", 1, {16, 10}, 1},
        {"overlap: the selected tab again", 2, {30, 10}, 2},
        {"right of the tabs", 0, {60, 10}, -1},
        {"in the border strip", 0, {10, 21}, -1},
        {"left of the control", 0, {-2, 10}, -1},
    };
    for (const Case& c : cases)
    {
        KvTabCtrl* control = MakeShaped(c.selected);
        // The points of the cases are only right for this geometry, so a changed skin or metric
        // stops the test here instead of producing puzzling misses.
        ASSERT_EQ(Describe(KvRect(-4, 0, 20, 20)), Describe(control->GetTab(0)->tabRect));
        ASSERT_EQ(Describe(KvRect(28, 0, 52, 20)), Describe(control->GetTab(2)->tabRect));
        EXPECT_EQ(c.tab, control->TabFromPoint(c.point)) << c.what << " (tab " << c.selected << " selected)";
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
    KvTabCtrl* control = MakeShaped(1);
    KvNumberArray<int> order;
    // Painting runs from the highest index down with the selected tab put last, so the last one
    // drawn lies on top. The hit test has to agree with this order, or a click would reach a tab
    // the user does not see there.
    control->GetTabsInDrawOrder(order, true);
    EXPECT_EQ((std::vector<int>{2, 0, 1}), std::vector<int>(order.GetData(), order.GetData() + order.GetCount()));
    control->GetTabsInDrawOrder(order, false);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(order.GetData(), order.GetData() + order.GetCount()));
    control->SetSelected(-1, false, true);
    control->GetTabsInDrawOrder(order, true);
    EXPECT_EQ((std::vector<int>{2, 1, 0}), std::vector<int>(order.GetData(), order.GetData() + order.GetCount()));
}

// The drag case works because of the shape: at (34, 2) tab 1's corner is transparent and tab 2 is
// hit, while at (32, 6) both are solid and tab 1, the earlier one, lies on top. Press and release
// thus meet different tabs and nothing is selected.
TEST_F(TabTest, AClickOnAnotherTabSelectsIt)
{
    const struct Case
    {
        const char* what;
        KvPoint press, release;  // in the control
        int selected;
        std::vector<std::string> notes;
    } cases[] = {
        {"a click on tab 2", {40, 10}, {40, 10}, 2, {"80:2"}},
        {"on a corner: the tab below", {28, 1}, {28, 1}, 1, {"80:1"}},
        {"on the selected tab", {2, 10}, {2, 10}, 0, {}},
        {"pressed on tab 2, released 4 px away on tab 1", {34, 2}, {32, 6}, 0, {}},
        {"pressed and released there on tab 2", {34, 2}, {34, 2}, 2, {"80:2"}},
        {"right of the tabs, within 32 px", {60, 10}, {60, 10}, 0, {}},
        {"far right of the tabs", {120, 10}, {120, 10}, 0, {}},
    };
    for (const Case& c : cases)
    {
        // The fixture's log runs on through the loop, so it is emptied before each case is
        // compared.
        notes.clear();
        KvTabCtrl* control = MakeShaped(0);
        PressRelease(control, c.press, c.release);
        EXPECT_EQ(c.selected, control->GetSelected()) << c.what;
        EXPECT_EQ(c.notes, notes) << c.what;
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
        // The clicks of one case do not run into the next.
        Advance(1000);
    }
}

TEST_F(TabTest, TheStripFarRightOfTheTabsIsNotTaken)
{
    KvTabCtrl* control = MakeShaped(0);
    ASSERT_EQ(4, control->GetBorderHeight());
    // The tabs end at 52 and the argument adds 32 px to the right; the height is the 20 px row
    // plus the 4 px border strip.
    EXPECT_EQ(KvSize(52 + 32, 20 + 4), control->GetTabsExtent(32));
    // With the first argument true the border strip is left out. The control is 23 px high and the
    // strip 4, so the free area ends at 19.
    EXPECT_EQ(Describe(KvRect(84, 0, 200, 19)), Describe(control->GetEmptyStripRect(true, 32)));
    EXPECT_EQ(Describe(KvRect(52, 0, 200, 23)), Describe(control->GetEmptyStripRect(false, 0)));
    // The free area begins at x 84, so a press at 83 is still taken and one at 84 is not.
    // KV_INPUT_ANY ignores the free area but still ends at the control's own rectangle.
    const struct Case
    {
        KvPoint point;
        int kind;
        bool taken;
    } cases[] = {
        {{83, 10}, KV_INPUT_PRESS, true},  {{84, 10}, KV_INPUT_PRESS, false}, {{150, 5}, KV_INPUT_HOVER, false},
        {{150, 5}, KV_INPUT_CURSOR, false}, {{150, 5}, KV_INPUT_ANY, true},   {{150, 20}, KV_INPUT_PRESS, true},
        {{10, 10}, KV_INPUT_PRESS, true},  {{250, 10}, KV_INPUT_ANY, false},
    };
    for (const Case& c : cases)
    {
        // HitTest takes a pointer to a modifiable point, so it gets a copy and the failure text
        // prints the original one.
        KvPoint p = c.point;
        EXPECT_EQ(c.taken, control->HitTest(&p, c.kind)) << c.point.x << ", " << c.point.y << " kind " << c.kind;
    }
    // The host passes a press there to what lies below.
    EXPECT_EQ(nullptr, host.ChildFromPoint(KvPoint(10 + 100, 10 + 10), KvCompositeWnd::CheckButton, false, false));
    // Host coordinates: the control sits at (10, 10), so this is x 60 in the control, inside the
    // 32 px kept beside the tabs, while the 100 above lies beyond 84.
    EXPECT_EQ(control, host.ChildFromPoint(KvPoint(10 + 60, 10 + 10), KvCompositeWnd::CheckButton, false, false));
    // Without a selection there is no strip to leave out.
    control->SetSelected(-1, false, true);
    EXPECT_EQ(0, control->GetBorderHeight());
    EXPECT_EQ(Describe(KvRect(84, 0, 200, 23)), Describe(control->GetEmptyStripRect(true, 32)));
}

// The toggle clears the selection only if the control is deselectable and the index is the one
// already selected. Indices without a tab are refused unless the control is deselectable or the
// caller passes unchecked.
TEST_F(TabTest, TheToggleDeselectsOnlyADeselectableControl)
{
    const struct Case
    {
        const char* what;
        bool deselectable;
        int start, index;
        // With unchecked the control stores even an index that has no tab, such as 7 of three
        // tabs, so code that reads GetSelected must be ready for one.
        bool toggle, unchecked;
        // The return value tells whether the selection changed, not whether the index was valid:
        // selecting the same tab again returns false too.
        bool changed;
        int after;
    } cases[] = {
        {"another tab", false, 0, 1, false, false, true, 1},
        {"the same tab", false, 0, 0, false, false, false, 0},
        {"the toggle alone does not deselect", false, 0, 0, true, false, false, 0},
        {"deselectable: the toggle clears", true, 0, 0, true, false, true, -1},
        {"deselectable and unchecked: the same", true, 2, 2, true, true, true, -1},
        {"the toggle on another tab selects it", true, 0, 1, true, false, true, 1},
        {"out of range is refused", false, 0, 3, false, false, false, 0},
        {"none is refused", false, 0, -1, false, false, false, 0},
        {"unchecked takes any index", false, 0, 7, false, true, true, 7},
        {"deselectable takes any index", true, 0, -1, false, false, true, -1},
    };
    for (const Case& c : cases)
    {
        KvTabCtrl* control = MakeShaped(c.start);
        control->deselectable = c.deselectable;
        EXPECT_EQ(c.changed, control->SetSelected(c.index, c.toggle, c.unchecked)) << c.what;
        EXPECT_EQ(c.after, control->GetSelected()) << c.what;
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
    // By a point: the tab there, toggled off again.
    KvTabCtrl* control = MakeShaped(0);
    control->deselectable = true;
    // The point lies on tab 2. The first call moves the selection there from tab 0, and the second
    // finds it selected and toggles it off.
    EXPECT_TRUE(control->SelectTabAt(KvPoint(40, 10), true));
    EXPECT_EQ(2, control->GetSelected());
    EXPECT_TRUE(control->SelectTabAt(KvPoint(40, 10), true));
    EXPECT_EQ(-1, control->GetSelected());
    EXPECT_EQ(0, control->GetBorderHeight()) << "laid out again";
    // Nothing clears the log in this test, so this covers the changes made in the loop above as
    // well.
    EXPECT_TRUE(notes.empty()) << "no notification for the program's own changes";
}

// A close button needs both the tab's flag and the selection. Tab 0 has the flag but is not
// selected, and tab 2 has neither.
TEST_F(TabTest, OnlyTheSelectedTabShowsItsCloseButton)
{
    KvTabCtrl* control = Make(KvTabCtrl::StyleSplitView, KvRect(0, 0, 390, 30),
                              {{L"One", -1}, {L"Two", -1}, {L"Three", -1}}, 1, [](KvTabCtrl* t) {
                                  t->GetTab(0)->hasCloseButton = true;
                                  t->GetTab(1)->hasCloseButton = true;
                              });
    EXPECT_EQ(nullptr, control->GetCloseButton(0));
    EXPECT_EQ(nullptr, control->GetCloseButton(2));
    KvButton* close = control->GetCloseButton(1);
    ASSERT_NE(nullptr, close);
    // This reference dies with the tab: the handler below removes tab 1, so nothing may be read
    // through it after the click.
    const KvTabCtrlTab& tab = *control->GetTab(1);
    EXPECT_EQ(Describe(tab.closeRect), Describe(close->GetRect()));
    EXPECT_EQ(KvSize(10, 10), KvSize(tab.closeRect.Width(), tab.closeRect.Height()));
    EXPECT_EQ(tab.textRect.right + D::spacing, tab.closeRect.left) << "after the caption and a spacing";
    // The two spacings cancel out, which leaves the overlap and the margin between the button and
    // the tab's right edge.
    EXPECT_EQ(tab.tabRect.right, tab.closeRect.right + D::spacing + D::overlap + D::margin - D::spacing);
    EXPECT_STREQ(L"SplitViewTab", close->GetSkinSection().GetString());
    EXPECT_STREQ(L"Close", close->GetSkinName().GetString());
    EXPECT_TRUE(tab.closeRect.IsEmpty() == false);
    EXPECT_TRUE(control->GetTab(0)->closeRect.IsEmpty());

    // The owner closes the tab from its handler, which deletes the button
    // being clicked.
    onNote = [control](int code, int value) {
        // The hook is called for each logged code, so anything but a close must leave the tabs
        // alone.
        if (code != KvTabCtrl::NotifyClose)
            return;
        control->RemoveTab(value);
        control->RecalcLayout(true);
    };
    // Worked out before the click, while the tab it is taken from still exists.
    const KvPoint centre((tab.closeRect.left + tab.closeRect.right) / 2, (tab.closeRect.top + tab.closeRect.bottom) / 2);
    Click(control, centre);
    EXPECT_EQ((std::vector<std::string>{"81:1"}), notes);
    EXPECT_EQ(2, control->GetTabCount());
    EXPECT_STREQ(L"Three", control->GetTab(1)->text.GetString());
    // The selected index is still 1, but that is now the former tab 2, so the new layout makes no
    // button.
    EXPECT_EQ(nullptr, control->GetCloseButton(1)) << "tab 1 is now one without the flag";
    onNote = nullptr;

    // Selecting tab 0 moves the button there.
    Advance(1000);
    notes.clear();
    control->SetSelected(0, false, false);
    ASSERT_NE(nullptr, control->GetCloseButton(0));
    EXPECT_EQ(nullptr, control->GetCloseButton(1));
    // A click notification of something else is no close.
    KvCallbackParams stranger;
    // The sender is the control itself and not the tab's close button, so the handler must not
    // report a close.
    stranger.source = control;
    control->OnCloseClicked(&stranger);
    EXPECT_TRUE(notes.empty());
}

// The indices of D::split are 0 normal, 1 selected and 2 under the pointer. The standard look's
// D::tab has the last two the other way round.
TEST_F(TabTest, TheSplitViewLookComposesEachTabAndAdjustsTheSelectedOne)
{
    KvTabCtrl* control = MakeShaped(1);
    // Read when painting, so no layout is needed after setting it.
    control->GetTab(1)->colourC = 0x808080;  // tinted grey when selected
    control->GetTab(0)->colourC = 0x0000FF;  // not used while not selected
    // Paint takes host coordinates: x 48 in the control is right of tab 1, which ends at 36, so
    // only tab 2 is under the pointer.
    std::unique_ptr<CGDIBuffer> shot = Paint(KvPoint(10 + 48, 10 + 10));  // over tab 2
    const struct Probe
    {
        const char* what;
        int x, y;  // in the control
        uint32_t colour;
    } probes[] = {
        {"tab 0, normal", 2, 10, D::split[0]},
        {"tab 1, selected and grey", 24, 10, Grey(D::split[1])},
        {"tab 1 over tab 0", 16, 10, Grey(D::split[1])},
        {"tab 2 under the pointer", 45, 10, D::split[2]},
        {"tab 1 over tab 2", 30, 10, Grey(D::split[1])},
        {"the border strip under the selected tab, grey too", 100, 21, Grey(D::borderRow)},
        {"the border strip's first row", 100, 19, Grey(D::borderRow)},
        {"above it, right of the tabs", 100, 18, kMagenta},
        {"two transparent corners", 16, 1, kMagenta},
    };
    for (const Probe& p : probes)
    {
        // The probes are in control coordinates and the shot is of the host, hence the 10 px added
        // each way.
        const uint32_t pixel = PixelAt(shot, 10 + p.x, 10 + p.y);
        EXPECT_EQ(p.colour, pixel) << p.what << ": " << std::hex << pixel;
    }
    // Without a selection there is no strip and nothing is adjusted.
    control->SetSelected(-1, false, true);
    // Painted without a pointer position, so no tab is hot. Tab 1 keeps its colour value, yet
    // shows the plain normal image because it is no longer selected.
    shot = Paint();
    EXPECT_EQ(D::split[0], PixelAt(shot, 10 + 24, 10 + 10)) << "tab 1, normal";
    EXPECT_EQ(kMagenta, PixelAt(shot, 10 + 100, 10 + 21));
}

TEST_F(TabTest, TheStandardLookFramesThePageAndColoursTheCaptions)
{
    // Placed at (0, 0), so control and shot coordinates are the same and the probes need no
    // offset.
    KvTabCtrl* control = Make(KvTabCtrl::StyleStandard, KvRect(0, 0, 300, 120),
                              {{L"First", -1}, {L"Second", -1}, {L"Third", -1}}, 1);
    control->GetTab(2)->textColour = 0x00AA00;
    const int rowHeight = host.GetDefaultControlHeight();
    ASSERT_GT(rowHeight, 4);
    const KvRect second = control->GetTab(1)->tabRect;
    EXPECT_EQ(Describe(KvRect(second.left, 0, second.right, rowHeight)), Describe(second));
    const KvRect third = control->GetTab(2)->tabRect;
    std::unique_ptr<CGDIBuffer> shot = Paint(KvPoint(control->GetTab(0)->tabRect.left + 2, 5));  // over tab 0
    EXPECT_EQ(D::tab[1], PixelAt(shot, control->GetTab(0)->tabRect.left + 2, 2)) << "hot";
    EXPECT_EQ(D::tab[2], PixelAt(shot, second.left + 2, 2)) << "selected";
    EXPECT_EQ(D::tab[0], PixelAt(shot, third.right - 2, 2)) << "normal";
    // The page frame: 2 px borders from the row's last 2 px down.
    EXPECT_EQ(D::tabPage, PixelAt(shot, 1, 60));
    EXPECT_EQ(D::tabPage, PixelAt(shot, 298, 60));
    EXPECT_EQ(D::tabPage, PixelAt(shot, 150, 119));
    // The frame reaches 2 px up into the tab row, so right of the tabs it begins at rowHeight - 2
    // and the row above it stays untouched.
    EXPECT_EQ(D::tabPage, PixelAt(shot, 290, rowHeight - 2));
    EXPECT_EQ(kMagenta, PixelAt(shot, 290, rowHeight - 3));
    EXPECT_EQ(kMagenta, PixelAt(shot, 150, 60)) << "the page itself is the owner's";
    // Caption colours: the skin's for selected and hot, the tab's own else.
    EXPECT_EQ(D::tabOverText, control->GetLabel(0)->GetNormalColor());
    EXPECT_EQ(D::tabSelectedText, control->GetLabel(1)->GetNormalColor());
    EXPECT_EQ(0x00AA00u, control->GetLabel(2)->GetNormalColor());
    // A second paint without a pointer ends the hot state, and the label's colour goes back with
    // it.
    Paint();
    EXPECT_EQ(D::tabText, control->GetLabel(0)->GetNormalColor()) << "no longer hot";

    // The rectangle carries four margins, not a position: left, top, right and bottom. The tab row
    // counts as the top margin, and the other sides are the 2 px of the frame.
    EXPECT_EQ(Describe(KvRect(2, rowHeight, 2, 2)), Describe(control->GetPageMargins(false)));
    const int s = host.GetSpacing(1);
    // The spacing is added on each of the four sides, the top included.
    EXPECT_EQ(Describe(KvRect(2 + s, rowHeight + s, 2 + s, 2 + s)), Describe(control->GetPageMargins(true)));
    KvTabCtrl* split = MakeShaped(0);
    EXPECT_EQ(Describe(KvRect()), Describe(split->GetPageMargins(true)));
}

// Within a tab the order is image, caption, decoration, with one spacing between neighbours.
TEST_F(TabTest, ImagesAndDecorationsFollowTheCaption)
{
    KvTabCtrl* control = Make(KvTabCtrl::StyleSplitView, KvRect(0, 0, 390, 30), {{L"", 20}, {L"", 20}}, 0,
                              [](KvTabCtrl* t) {
                                  t->GetTab(0)->imageElement = L"Groupbox";
                                  t->GetTab(0)->imageItem = L"CaptionArea";
                                  // The first pair of names is for the selected tab and the second
                                  // for the others while the tabs are on top. Their widths of 3
                                  // and 4 px tell the layout checks which one was used.
                                  t->SetDecorationItems(L"Groupbox", L"LeftBorder", L"Groupbox", L"RightBorder");
                                  t->showImages = true;
                              });
    const KvTabCtrlTab& first = *control->GetTab(0);
    const KvTabCtrlTab& second = *control->GetTab(1);
    // Tab 0: its image 8 x 8 after the lead and margin, then the caption, then
    // the decoration of the selected tab (A, 3 x 8); tab 1 decoration B (4 x 8).
    EXPECT_EQ(-4 + D::firstOffset + D::margin, first.imageRect.left);
    EXPECT_EQ(KvSize(8, 8), KvSize(first.imageRect.Width(), first.imageRect.Height()));
    EXPECT_EQ(first.imageRect.right + D::spacing, first.textRect.left);
    EXPECT_EQ(first.textRect.right + D::spacing, first.decorationRect.left);
    EXPECT_EQ(3, first.decorationRect.Width());
    EXPECT_EQ(4, second.decorationRect.Width());
    // Images are switched on for the control, but a tab that names none gets an empty rectangle.
    EXPECT_TRUE(second.imageRect.IsEmpty());
    std::unique_ptr<CGDIBuffer> shot = Paint();
    EXPECT_EQ(D::captionArea, PixelAt(shot, first.imageRect.left + 4, first.imageRect.top + 4));
    EXPECT_EQ(D::groupLeft, PixelAt(shot, first.decorationRect.left + 1, first.decorationRect.top + 4));
    EXPECT_EQ(D::groupRight, PixelAt(shot, second.decorationRect.left + 1, second.decorationRect.top + 4));
    // Tabs below the strip swap the decorations.
    control->tabsOnTop = false;
    control->RecalcLayout(true);
    EXPECT_EQ(4, control->GetTab(0)->decorationRect.Width());
    EXPECT_EQ(3, control->GetTab(1)->decorationRect.Width());
    // The strip is 4 px high and shares one row with the tabs, so they begin at 4 - 1 = 3. With
    // the tabs on top the same row is shared at y 19.
    EXPECT_EQ(3, control->GetTab(0)->tabRect.top) << "below the strip";
}

TEST_F(TabTest, ASkinWithoutTheItemsDrawsNothing)
{
    // Replaces the fixture's skin by one without the tab items, so the control has neither images
    // nor shapes to work with.
    ASSERT_TRUE(LoadTestSkin(SkinOptions()));
    for (int style : {int(KvTabCtrl::StyleStandard), int(KvTabCtrl::StyleSplitView)})
    {
        KvTabCtrl* control = Make(style, KvRect(0, 0, 300, 100), {{L"One", -1}, {L"Two", -1}}, 0, [](KvTabCtrl* t) {
            t->GetTab(0)->hasCloseButton = true;
        });
        // Without a shape no pixel of a tab is solid, so no tab can be hit although the captions
        // are laid out.
        EXPECT_EQ(-1, control->TabFromPoint(KvPoint(10, 5))) << style;
        EXPECT_EQ(nullptr, control->GetCloseButton(0)) << style;
        EXPECT_EQ(0, control->GetBorderHeight()) << style;
        // Metrics the skin does not supply fall back to a default that depends on the style, here
        // 8 for split view and 0 for standard.
        EXPECT_EQ(style == KvTabCtrl::StyleSplitView ? 8 : 0, control->GetMetrics().firstItemTextOffset)
            << style << ": the look's default";
        std::unique_ptr<CGDIBuffer> shot = Paint();
        int painted = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
            {
                const uint32_t pixel = PixelAt(shot, x, y);
                // A tab without a label counts as an empty rectangle that contains no pixel.
                // Caption areas are left out because text is still drawn without the skin's items.
                const KvRect label0 = control->GetLabel(0) ? control->GetLabel(0)->GetRect() : KvRect();
                const KvRect label1 = control->GetLabel(1) ? control->GetLabel(1)->GetRect() : KvRect();
                if (pixel != kMagenta && !label0.Contains(x, y) && !label1.Contains(x, y))
                    ++painted;
            }
        EXPECT_EQ(0, painted) << style << ": only the captions";
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
}

TEST_F(TabTest, TheMakerMakesTheCaptionFontOfItsPercentages)
{
    KvTypedWndPtr<KvTabCtrl> control = host.AddTabCtrl(KvTabCtrl::StyleStandard, 90, 175);
    ASSERT_TRUE(control.IsValid());
    EXPECT_STREQ("KvControlWnd", control->GetClassName());
    EXPECT_TRUE(host.HasControl(control));
    EXPECT_EQ(90, control->GetFontSize());
    EXPECT_EQ(175, control->GetFontWeight());
    ASSERT_NE(nullptr, control->GetFont());
    EXPECT_TRUE(control->IsFontOwned());
    // The font manager hands this font over to the caller, so the unique_ptr frees it. It serves
    // as the reference the control's own font is compared with.
    std::unique_ptr<IKvFont> expected(GetFontManager()->GetScaledFont(90, 175, false));
    KvFontRecord made, wanted;
    ASSERT_TRUE(control->GetFont()->GetRecord(&made));
    ASSERT_TRUE(expected->GetRecord(&wanted));
    EXPECT_EQ(wanted.height, made.height);
    EXPECT_EQ(wanted.weight, made.weight);
    EXPECT_FALSE(made.italic);
    EXPECT_STREQ(L"Tab", control->GetElement().GetString());
    EXPECT_EQ(0, control->GetSelected());
    EXPECT_TRUE(control->GetClickOverChildren()) << "a click on a caption is a click on its tab";

    KvTypedWndPtr<KvTabCtrl> split = host.AddTabCtrl(KvTabCtrl::StyleSplitView, 100, 100);
    EXPECT_STREQ(L"SplitViewTab", split->GetElement().GetString());
    // No tab has been added and no layout run yet, so the height has to be right as soon as the
    // maker returns.
    EXPECT_EQ(4, split->GetBorderHeight()) << "the strip's height from the start";
    const KvTabCtrl::Metrics m = split->GetMetrics();
    EXPECT_EQ(D::overlap, m.overlapLeft);
    EXPECT_EQ(D::overlap, m.overlapRight);
    EXPECT_EQ(D::firstOffset, m.firstItemTextOffset);
    EXPECT_EQ(0, control->GetMetrics().firstItemTextOffset) << "the standard look's";
    EXPECT_EQ(8, control->GetMetrics().internalMarginLeft);
    EXPECT_EQ(1, control->GetMetrics().makeFinalItemSameWidth);

    // Tabs are held and freed by the control.
    EXPECT_TRUE(split->InsertTab(new KvTabCtrlTab(L"b"), 5));
    // Indices out of range are clamped: 5 on the empty control becomes 0, and -3 goes to the
    // front, so the order is a, b.
    EXPECT_TRUE(split->InsertTab(new KvTabCtrlTab(L"a"), -3));
    EXPECT_STREQ(L"a", split->GetTab(0)->text.GetString());
    // Removing a tab that does not exist returns true and changes nothing, so the result does not
    // tell whether a tab was removed.
    EXPECT_TRUE(split->RemoveTab(9));
    EXPECT_EQ(2, split->GetTabCount());
    EXPECT_TRUE(split->RemoveAllTabs());
    EXPECT_EQ(0, split->GetTabCount());
    EXPECT_EQ(nullptr, split->GetTab(0));
}

}  // namespace
