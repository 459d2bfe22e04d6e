// The find bar and in-place editing of the report controls in a real
// window: typing into the bar with xdotool, its buttons clicked, the slow
// second click over the stepped clock, the editor's keys and focus loss.
#include "ReportWindowTestSupport.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/report/KvReportCtrlEx.h"

using namespace kvtest;
using rpttest::At;
using rpttest::Selected;
using rpttest::TextOf;

namespace {

// An editable report that records what it writes back.
class EditReport : public KvReportCtrlEx
{
public:
    std::vector<std::string> written;  // "<items> = <text>"
    bool multiLine = false;
    std::function<void()> onWrite;     // may delete the report (and with it itself)

    EditReport() { editable = true; }
    bool SetEditText(const KvReportItemArray& items, int column, const KvString& text) override
    {
        std::string line;
        for (int i = 0; i < items.GetCount(); ++i)
            line += (i ? " " : "") + TextOf(items.GetAt(i));
        written.push_back(line + " = " + Narrow(text));
        if (onWrite)
        {
            onWrite();
            return true;
        }
        return KvReportCtrlEx::SetEditText(items, column, text);
    }
    CUniversalEditCtrl* CreateEditor(const KvReportItemArray& items, int column) override
    {
        if (!multiLine || items.GetCount() == 0)
            return KvReportCtrlEx::CreateEditor(items, column);
        CUniversalEditCtrl* made = new CUniversalEditCtrl(-1, -1, 0, true);
        if (!made->CreateByKind(CUniversalEditCtrl::KindMultiLineEdit, KvWndPtr(this)))
        {
            delete made;
            return nullptr;
        }
        made->SetValueAndChoices(GetEditText(items.GetAt(0), column), nullptr);
        return made;
    }
};

class InPlaceTest : public rpttest::ReportXTest
{
protected:
    template <class R = EditReport>
    R* MakeReport(const std::string& tree, const KvRect& r = KvRect(10, 10, 390, 190), bool focus = false)
    {
        return Place(new R(), tree, r, std::function<void(R*)>(), focus);
    }
    // A report wide enough for the whole find bar, in a window widened for it.
    EditReport* MakeFindReport(const std::string& tree)
    {
        w->SetWindowPos(20, 20, 820, 320, 0, nullptr);
        EXPECT_TRUE(Sentinel(w));
        return MakeReport(tree, KvRect(10, 10, 790, 250));
    }
    // The bar shown and laid out, its field focused.
    KvInPlaceFindToolbarWnd* OpenBar(KvInPlaceFindReportCtrl* r)
    {
        r->ShowFindBar(true);
        EXPECT_TRUE(Sentinel(w));
        KvInPlaceFindToolbarWnd* bar = r->GetFindToolbar();
        EXPECT_NE(nullptr, bar);
        return bar;
    }
    static std::string StatusOf(KvInPlaceFindToolbarWnd* bar) { return Narrow(bar->statusStatic->GetWindowText()); }
    void Type(const std::string& text)
    {
        ASSERT_EQ(0, Xdotool({"type", "--delay", "0", text}));
        ASSERT_TRUE(Sentinel(w));
    }
    // The middle of a child control of the report.
    static KvPoint MiddleOf(KvWnd* report, KvWnd* child)
    {
        KvRect r = child->GetWindowRect();
        KvPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        report->ScreenToClient(&p);
        return p;
    }
    static bool Selects(KvReportCtrlData& r, const std::string& item)
    {
        KvReportCtrlItem* found = At(r, item);
        return found && found->IsSelected();
    }
    // A second click on the cell after ms, dx to the right; the edit timer's delay run.
    void SecondClick(KvReportCtrl* r, KvPoint p, int ms, int dx)
    {
        ClickAt(r, p);
        Advance(ms);
        ClickAt(r, KvPoint(p.x + dx, p.y));
        Advance(300);
    }
};

// --- the find bar ------------------------------------------------------------------------------

TEST_F(InPlaceTest, TypingFindsFromTheCurrentItemAndClearingClearsTheSelection)
{
    EditReport* r = MakeFindReport("Abba Beck Blur");
    ASSERT_EQ("", Selected(*r));
    KvInPlaceFindToolbarWnd* bar = OpenBar(r);
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->findEdit->HasFocus(false, false));
    // The bar takes the bottom of the control: the items end above it.
    EXPECT_LE(r->GetItemArea(true).bottom, bar->GetRect().top);
    Type("B");
    EXPECT_EQ("Beck", Selected(*r));
    EXPECT_EQ("", StatusOf(bar));
    // From Beck itself, which no longer matches.
    Type("l");
    EXPECT_EQ("Blur", Selected(*r));
    EXPECT_EQ("Bl", Narrow(r->GetFindText()));
    Type("x");
    EXPECT_EQ("", Selected(*r));
    EXPECT_EQ("No matches found", StatusOf(bar));
    for (int i = 0; i < 3; ++i)
        Key("BackSpace");
    EXPECT_EQ("", Narrow(r->GetFindText()));
    EXPECT_EQ("", Selected(*r));
    EXPECT_EQ("", StatusOf(bar));
    // Leading punctuation counts on neither side.
    Type("(Beck");
    EXPECT_EQ("Beck", Selected(*r));
}

TEST_F(InPlaceTest, NextAndPreviousWrapOnceAndSayWhere)
{
    EditReport* r = MakeFindReport("Abba Beck Blur Cake");
    KvInPlaceFindToolbarWnd* bar = OpenBar(r);
    ASSERT_NE(nullptr, bar);
    const struct
    {
        const char* selected;
        const char* text;
        KvFindDirection direction;
        const char* found;
        const char* status;
    } cases[] = {
        {"Beck", "B", FindNext, "Blur", ""},
        {"Blur", "B", FindNext, "Beck", "Reached end of list, continued from top"},
        // Only the current item matches: the walk comes back to it.
        {"Blur", "Bl", FindNext, "Blur", "Reached end of list, continued from top"},
        {"Blur", "B", FindPrevious, "Beck", ""},
        {"Abba", "A", FindPrevious, "Abba", "Reached top of list, continued from bottom"},
        {"Beck", "Z", FindNext, "", "No matches found"},
        {"Beck", "be", FindIncremental, "Beck", ""},
        {nullptr, "C", FindPrevious, "Cake", ""},
    };
    for (const auto& c : cases)
    {
        if (c.selected)
            r->SelectItem(At(*r, c.selected), false, 1, false, 0);
        else
            r->DeselectAll();
        r->findText = FromUTF8(c.text);
        r->Find(c.direction);
        EXPECT_EQ(c.found, Selected(*r)) << c.text << " " << c.direction;
        EXPECT_EQ(c.status, StatusOf(bar)) << c.text << " " << c.direction;
    }
    // The buttons do the same through their clicks.
    r->SelectItem(At(*r, "Abba"), false, 1, false, 0);
    r->findText = L"B";
    ClickAt(r, MiddleOf(r, bar->findNextButton.Get()));
    EXPECT_EQ("Beck", Selected(*r));
    // Apart, so that the clicks make no double click.
    Advance(1000);
    ClickAt(r, MiddleOf(r, bar->findNextButton.Get()));
    EXPECT_EQ("Blur", Selected(*r));
    Advance(1000);
    ClickAt(r, MiddleOf(r, bar->findPreviousButton.Get()));
    EXPECT_EQ("Beck", Selected(*r));
}

TEST_F(InPlaceTest, FindAllSelectsEveryMatchAndScrollsTheFirstIntoView)
{
    std::string tree;
    for (int i = 0; i < 40; ++i)
        tree += "row" + std::to_string(i) + " ";
    tree += "Bark Bell Bolt Cedar";
    EditReport* r = MakeFindReport(tree);
    KvInPlaceFindToolbarWnd* bar = OpenBar(r);
    ASSERT_NE(nullptr, bar);
    // Every child of the bar lies inside it.
    for (KvWnd* child : {static_cast<KvWnd*>(bar->closeButton.Get()), static_cast<KvWnd*>(bar->findEdit.Get()),
                         static_cast<KvWnd*>(bar->findNextButton.Get()), static_cast<KvWnd*>(bar->findPreviousButton.Get()),
                         static_cast<KvWnd*>(bar->findAllButton.Get())})
    {
        KvRect inside;
        EXPECT_TRUE(inside.Intersect(child->GetWindowRect(), bar->GetWindowRect()) && inside == child->GetWindowRect());
    }
    ASSERT_FALSE(r->IsItemInView(At(*r, "Bark"), true, true));
    r->findText = L"B";
    ClickAt(r, MiddleOf(r, bar->findAllButton.Get()));
    EXPECT_EQ("Bark Bell Bolt", Selected(*r));
    EXPECT_TRUE(r->IsItemInView(At(*r, "Bark"), true, true));
    EXPECT_EQ("Found 3 matches", StatusOf(bar));
    r->findText = L"Ce";
    r->Find(FindAll);
    EXPECT_EQ("Cedar", Selected(*r));
    EXPECT_EQ("", StatusOf(bar));
    // The words of the text, for the cells to highlight.
    r->findText = L"two words";
    r->Find(FindAll);
    ASSERT_EQ(2, r->GetFindWords().GetCount());
    EXPECT_EQ("words", Narrow(r->GetFindWords().GetAt(1)));
}

TEST_F(InPlaceTest, ClosingTheBarKeepsItsTextForTheNextShowing)
{
    EditReport* r = MakeFindReport("Abba Beck Blur");
    KvInPlaceFindToolbarWnd* bar = OpenBar(r);
    ASSERT_NE(nullptr, bar);
    Type("Be");
    const KvRect withBar = r->GetItemArea(true);
    ClickAt(r, MiddleOf(r, bar->closeButton.Get()));
    EXPECT_FALSE(r->IsFindBarShown());
    EXPECT_EQ(nullptr, r->GetFindToolbar());
    EXPECT_GT(r->GetItemArea(true).bottom, withBar.bottom);
    bar = OpenBar(r);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("Be", Narrow(bar->findEdit->GetWindowText()));
    // Showing a shown bar finds the next match.
    r->SelectItem(At(*r, "Abba"), false, 1, false, 0);
    r->findText = L"B";
    r->ShowFindBar(true);
    EXPECT_EQ("Beck", Selected(*r));
}

// --- opening the editor ---------------------------------------------------------------------------

TEST_F(InPlaceTest, OnlyASlowSecondClickOnTheSameCellOpensTheEditor)
{
    const struct
    {
        bool editable;
        int ms;
        int dx;
        bool opens;
    } cases[] = {
        {true, 1000, 0, true},
        {false, 1000, 0, false},
        {true, 400, 0, false},   // a double click
        {true, 600, 0, false},
        {true, 3600, 0, false},
        {true, 1000, 25, false},
        {true, 1000, 12, true},
    };
    for (const auto& c : cases)
    {
        EditReport* r = MakeReport("alpha beta gamma");
        r->editable = c.editable;
        const KvPoint p = rpttest::ReportXTest::TextPoint(r, At(*r, "beta"));
        ClickAt(r, p);
        Advance(c.ms);
        ClickAt(r, KvPoint(p.x + c.dx, p.y));
        Advance(200);
        // Never before the 250 ms are up.
        EXPECT_EQ(nullptr, r->GetEditor()) << c.ms << " " << c.dx;
        Advance(100);
        EXPECT_EQ(c.opens, r->GetEditor() != nullptr) << c.ms << " " << c.dx;
        if (r->GetEditor())
        {
            EXPECT_EQ("beta", Narrow(r->GetEditor()->GetValueText()));
            // The report takes no keys meanwhile.
            EXPECT_FALSE(r->HandleKey(KvReportCtrl::KeyDown, false));
        }
        KvWndPtr handle(r);
        w->DeleteControl(&handle);
    }
}

TEST_F(InPlaceTest, EnterWritesAlwaysEscapeNeverAndFocusLossOnlyAChange)
{
    const struct
    {
        const char* typed;
        const char* end;  // a key, or "click" on another row
        const char* written;
    } cases[] = {
        {"", "Escape", nullptr},
        {"new", "Escape", nullptr},
        {"", "Return", "beta = beta"},
        {"new", "Return", "beta = new"},
        {"", "click", nullptr},
        {"new", "click", "beta = new"},
    };
    for (const auto& c : cases)
    {
        EditReport* r = MakeReport("alpha beta gamma", KvRect(10, 10, 390, 190), true);
        ASSERT_TRUE(r->BeginEditItem(At(*r, "beta"), 0, false));
        ASSERT_NE(nullptr, r->GetEditor());
        ASSERT_TRUE(PumpUntil([&] { return r->GetEditor()->IsWindowVisible(false, true); }));
        ASSERT_TRUE(Sentinel(w));
        if (*c.typed)
            Type(c.typed);
        if (std::string(c.end) == "click")
            ClickAt(r, rpttest::ReportXTest::TextPoint(r, At(*r, "gamma")));
        else
            Key(c.end);
        EXPECT_EQ(nullptr, r->GetEditor()) << c.typed << " " << c.end;
        EXPECT_EQ(c.written ? 1u : 0u, r->written.size()) << c.typed << " " << c.end;
        if (c.written && !r->written.empty())
        {
            EXPECT_EQ(c.written, r->written[0]);
        }
        const std::string expected = c.written ? std::string(c.written).substr(7) : "beta";
        EXPECT_EQ(expected, TextOf(r->GetItemByIndex(1))) << c.typed << " " << c.end;
        KvWndPtr handle(r);
        w->DeleteControl(&handle);
    }
}

TEST_F(InPlaceTest, NavigationKeysMoveTheEditorBetweenRows)
{
    EditReport* r = MakeReport("a b c", KvRect(10, 10, 390, 190), true);
    const struct
    {
        const char* from;
        const char* key;
        const char* to;
    } cases[] = {
        {"c", "Tab", "a"},         // past the last row to the first
        {"a", "shift+Tab", "c"},
        {"a", "Up", "a"},          // the top keeps the editor
        {"a", "Down", "b"},
        {"b", "ctrl+End", "c"},
        {"c", "ctrl+Home", "a"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(r->BeginEditItem(At(*r, c.from), 0, false));
        ASSERT_TRUE(Sentinel(w));
        Key(c.key);
        ASSERT_NE(nullptr, r->GetEditor()) << c.from << " " << c.key;
        EXPECT_EQ(c.to, TextOf(r->GetPendingItem())) << c.from << " " << c.key;
        EXPECT_EQ(c.to, Narrow(r->GetEditor()->GetValueText())) << c.from << " " << c.key;
        Key("Escape");
    }
    EXPECT_TRUE(r->written.empty());
}

TEST_F(InPlaceTest, ATallEditorStaysWithinTheView)
{
    EditReport* r = MakeReport("a b c d e f", KvRect(10, 10, 390, 110), true);
    r->multiLine = true;
    KvReportCtrlItem* last = At(*r, "f");
    ASSERT_TRUE(r->BeginEditItem(last, 0, false));
    ASSERT_NE(nullptr, r->GetEditor());
    ASSERT_TRUE(Sentinel(w));
    const KvRect view = r->GetItemArea(true);
    KvRect screen = r->GetEditor()->GetWindowRect();
    KvPoint corner(screen.left, screen.top);
    r->ScreenToClient(&corner);
    const KvRect placed(corner, screen.Size());
    KvRect row, button, image, text, background, check;
    ASSERT_TRUE(last->GetRects(r, &row, &button, &image, &text, &background, &check));
    EXPECT_GT(placed.Height(), text.Height());
    EXPECT_LE(placed.Height(), std::max(int(view.Height() * 0.65f), text.Height()) + 1);
    EXPECT_LE(placed.bottom, view.bottom);
    EXPECT_GE(placed.top, view.top);
    EXPECT_EQ(text.left, placed.left);
}

TEST_F(InPlaceTest, AReportDeletedWhileWritingBackIsNotTouchedAgain)
{
    EditReport* r = MakeReport("alpha beta", KvRect(10, 10, 390, 190), true);
    ASSERT_TRUE(r->BeginEditItem(At(*r, "beta"), 0, false));
    ASSERT_TRUE(Sentinel(w));
    bool gone = false;
    // The closure goes with the report: nothing of it is touched after the deletion.
    r->onWrite = [&gone, r, host = w] {
        gone = true;
        KvWndPtr handle(r);
        host->DeleteControl(&handle);
    };
    Key("Return");
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, w->GetControlCount());
}

}  // namespace
