// The suggestion popup under a real field on a private Xvfb: what it lists,
// its keys, choosing, closing by itself, and the window it is on the X
// server (class, override-redirect, type, stacking above the field).
#include "ui/edit/EditWindowTestSupport.h"

#include "runtime/CMainThreadMessageManager.h"
#include "ui/edit/KvEditSuggestion.h"
#include "ui/menus/KvSuggestionWnd.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <thread>

namespace {

using namespace edittest;

// Feeds candidates to the suggestion popup and follows them from a text change to the rows on
// screen. A change made with notification starts the search, category threads publish results, the
// UI queue carries them back, and a delayed refill fills the list. Tests therefore wait through
// Type or Settled before they read rows. CandidateField goes through the field's own driver, while
// ListDriver and ListCategory replace the categories where a test must hold up a search or expand
// a category. The popup also depends on the focus and the pointer, so both are placed with care.
class CandidateField : public KvEditCtrl
{
public:
    std::vector<std::wstring> items;
    KvString separators;
    // Hands over the whole list whatever was typed; matching, scoring and cutting happen on the
    // suggestion side. That is why "none" or "zzz" can be among the items and never show up.
    bool GetSuggestionCandidates(KvStringArray& out) override
    {
        for (const std::wstring& item : items)
            out.Add(KvString(item.c_str()));
        return true;
    }
    KvString GetSuggestionSeparators() override { return separators; }
};

// A named category over fixed texts; expanded until reset.
class ListCategory : public KvSuggestionCategory
{
public:
    ListCategory(KvSuggestion* owner, const wchar_t* name, std::vector<std::wstring> texts)
        : KvSuggestionCategory(owner, name), texts(std::move(texts))
    {
    }
    // Stops the search while the members still exist. Search reads texts and blocked from the
    // category's thread, and both are destroyed before the base class destructor runs.
    ~ListCategory() override { Stop(-1); }
    // Answers true only after all texts were added; a search that was stopped answers false. The
    // texts are not compared with the typed text, so a test must choose texts that suit its
    // search.
    bool Search() override
    {
        KvStringCRCUniqueList seen;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (GetStopFlag())
                return false;
            if (blocked.load())
            {
                // Only the stop flag ends this wait. Clearing blocked afterwards does not release
                // a search that is already here, so a blocked category has to be stopped by
                // closing or destroying it.
                while (!GetStopFlag())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            }
            AddResult(texts[i].c_str(), false, &seen, int(i));
        }
        return true;
    }
    bool OnChoose(KvSuggestionResult* result) override
    {
        chosen.push_back(Narrow(result->text));
        return true;
    }
    bool IsExpanded() override { return expanded; }
    // Lets Escape return from one expanded category to all of them. While expanded is true only
    // that category's rows are listed.
    bool Reset() override
    {
        expanded = false;
        return true;
    }

    std::vector<std::wstring> texts;
    std::atomic<bool> blocked{false};
    bool expanded = false;
    std::vector<std::string> chosen;
};

class ListDriver : public KvSuggestion
{
public:
    // Takes the categories from made, so a test fills made before it calls Show. The pointers stay
    // in made so that the test can still reach the categories.
    void CreateCategories() override
    {
        categories.RemoveAll(true);
        for (ListCategory* c : made)
            categories.Add(c);
    }
    std::vector<ListCategory*> made;
};

class SuggestionXTest : public EditWindowTest
{
protected:
    // The category threads' news reaches the popup through the UI thread's
    // queue, as in a program.
    void SetUp() override
    {
        EditWindowTest::SetUp();
        // Created after the base set-up and released after the base teardown, so the queue is
        // there for as long as the fixture's windows may need it.
        m_messages.reset(new CMainThreadMessageManager());
    }
    void TearDown() override
    {
        EditWindowTest::TearDown();
        m_messages.reset();
    }
    std::unique_ptr<CMainThreadMessageManager> m_messages;

    CandidateField* MakeField(std::vector<std::wstring> items, const wchar_t* separators = L"")
    {
        CandidateField* f = new CandidateField();
        f->items = std::move(items);
        f->separators = separators;
        // Set before the field gets any text, so the first change already leads to a search.
        f->suggestionsEnabled = true;
        EXPECT_TRUE(f->Create(KvWndPtr(w)));
        w->AddControl(f, true);
        f->SetWindowPos(10, 10, 210, 33, 0, nullptr);
        // Window and field both take the focus before anything is typed, because the popup closes
        // by itself when the focus is elsewhere.
        Focus(w);
        f->SetFocus();
        EXPECT_TRUE(Sentinel(w));
        return f;
    }
    // Types the text as the user's edit and waits for the popup's refill.
    bool Type(CandidateField* f, const wchar_t* text)
    {
        // ChangeNotify makes the new text count as an edit, and the notification is what starts
        // the search.
        f->SetText(text, KvEditCtrlData::ChangeNotify, false);
        return Settled(f->suggestion.Get());
    }
    // Waits in two steps, first for the category threads and then for the refill. True means only
    // that the searches ended, not that a popup is open; tests check that separately. Without a
    // driver it answers false at once.
    bool Settled(KvSuggestion* s)
    {
        if (!s)
            return false;
        const bool done = PumpUntil([s] {
            for (int i = 0; i < s->GetCategoryCount(); ++i)
                if (s->GetCategory(i)->IsRunning())
                    return false;
            return true;
        });
        // The refill follows 50 ms after the last search published.
        Idle(150);
        return done;
    }
    // The condition is never true, so the full time passes while messages are still handled. A
    // plain sleep would hold up the refill and the closing ticks that the tests wait for.
    void Idle(int ms) { PumpUntil([] { return false; }, ms); }
    static KvSuggestionReportCtrl* List(KvSuggestion* s)
    {
        // Null when there is no driver or no popup; Rows turns that into an empty list instead of
        // failing.
        return s && s->GetPopup() ? s->GetPopup()->GetList() : nullptr;
    }
    // The rows shown (or under, the rows of that row) in tree order as
    // "text" and, for a row with children, "+text" (collapsed) or "-text"
    // (expanded); children are indented by ". ".
    static std::vector<std::string> Rows(KvSuggestionReportCtrl* list, KvReportCtrlItem* under = nullptr)
    {
        std::vector<std::string> rows;
        if (!list)
            return rows;
        // Reads the children straight from the row, so the full list can be checked while the
        // see-all row is still collapsed. These texts carry no indent or sign.
        if (under)
        {
            for (int i = 0; i < under->GetChildCount(); ++i)
            {
                KvString text;
                under->GetChild(i)->GetText(text, 0);
                rows.push_back(Narrow(text));
            }
            return rows;
        }
        for (KvReportCtrlItem* row = list->GetNextItem(nullptr, false, true, 0); row;
             row = list->GetNextItem(row, false, true, 0))
        {
            std::string prefix;
            // One ". " for each ancestor below the invisible root: "quarry" under "Places" has one
            // such ancestor and becomes ". quarry".
            for (KvReportCtrlItem* p = row->GetParent(); p && p != list->GetRoot(); p = p->GetParent())
                prefix += ". ";
            KvString text;
            row->GetText(text, 0);
            if (row->GetChildCount() > 0)
                prefix += row->IsExpandedFlag() ? "-" : "+";
            rows.push_back(prefix + Narrow(text));
        }
        return rows;
    }
    static std::vector<std::wstring> Numbered(const wchar_t* stem, int count)
    {
        std::vector<std::wstring> items;
        for (int i = 0; i < count; ++i)
            items.push_back(stem + std::to_wstring(i));
        return items;
    }
};

// Five of the six candidates contain the word. The top rows are ordered by score, while the
// see-all row counts and holds all five, the three best included, in the order of the candidates.
TEST_F(SuggestionXTest, FiveResultsListTheBestThreeAndASeeAllRow)
{
    CandidateField* f = MakeField({L"a quartz", L"quartz", L"b quartz", L"quartzite", L"rose quartz", L"none"});
    ASSERT_TRUE(Type(f, L"quartz"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    EXPECT_TRUE(f->HasSuggestion());
    // "quartz" itself scores best, then the early whole-word matches.
    KvSuggestionReportCtrl* list = List(s);
    EXPECT_EQ((std::vector<std::string>{"quartz", "a quartz", "b quartz", "+See all 5 results"}), Rows(list));
    EXPECT_EQ((std::vector<std::string>{"a quartz", "quartz", "b quartz", "quartzite", "rose quartz"}),
              Rows(list, list->GetLastItem(false)))
        << "the full list in candidate order";

    // Exactly three: no see-all row.
    f->items = {L"quartz one", L"quartz two", L"quartz three"};
    s->Close();  // which clears the cache
    // The trailing space makes this a different text from the last one, and it still occurs in all
    // three items.
    ASSERT_TRUE(Type(f, L"quartz "));
    EXPECT_EQ(3u, Rows(List(s)).size()) << ::testing::PrintToString(Rows(List(s)));
}

// All 150 candidates match, but only 100 results are kept, and the label says so instead of giving
// a total. The three best rows stay above it, hence four rows.
TEST_F(SuggestionXTest, ATruncatedListIsLabelledWithItsFirstRows)
{
    CandidateField* f = MakeField(Numbered(L"quartz ", 150));
    ASSERT_TRUE(Type(f, L"qua"));
    KvSuggestionReportCtrl* list = List(f->suggestion.Get());
    const std::vector<std::string> rows = Rows(list);
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("+See first 100 results", rows[3]);
    EXPECT_EQ(100u, Rows(list, list->GetLastItem(false)).size());
}

TEST_F(SuggestionXTest, NothingToListKeepsThePopupHidden)
{
    ListDriver driver;
    driver.made = {new ListCategory(&driver, L"Slow", {L"alpha"}), new ListCategory(&driver, L"Slower", {L"alps"})};
    // Blocked before Show, so neither search can publish a result before the wait begins.
    for (ListCategory* c : driver.made)
        c->blocked.store(true);
    CandidateField* f = MakeField({});
    driver.Show(L"al", KvWndPtr(f));
    // Idle and not Settled: these searches end only when they are stopped, so waiting for them
    // would run into the time limit.
    Idle(200);
    ASSERT_NE(nullptr, driver.GetPopup()) << "the popup exists";
    EXPECT_FALSE(driver.IsVisible()) << "searching alone is not shown";
    // The hidden popup's list already has its "Searching..." row. The popup is kept back because
    // there are no results, not because the list is empty.
    EXPECT_EQ((std::vector<std::string>{"Searching..."}), Rows(List(&driver)));
    driver.Close();
    EXPECT_EQ(nullptr, driver.GetPopup());

    // A field without matches gets a driver but never a popup.
    f->items = {L"zzz"};
    // Type succeeds because the field does have a driver and its search ends; it is the result
    // that is empty.
    ASSERT_TRUE(Type(f, L"al"));
    EXPECT_FALSE(f->HasSuggestion());
}

TEST_F(SuggestionXTest, TheArrowKeysCloseAtTheEndsAndUnfoldTheSeeAllRow)
{
    CandidateField* f = MakeField(Numbered(L"quartz ", 5));
    ASSERT_TRUE(Type(f, L"quartz"));
    KvSuggestion* s = f->suggestion.Get();
    KvSuggestionReportCtrl* list = List(s);
    ASSERT_TRUE(s->IsVisible());
    ASSERT_EQ(4u, Rows(list).size());

    // Down walks to the see-all row; Down there unfolds it.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(s->HandleKey(40));
    KvString text;
    list->GetSelectedItem(false)->GetText(text, 0);
    ASSERT_EQ("See all 5 results", Narrow(text));
    // This is the last row too, but a collapsed see-all row unfolds before the rule of closing at
    // the end can apply.
    EXPECT_TRUE(s->HandleKey(40));
    EXPECT_TRUE(list->GetSelectedItem(false)->IsExpandedFlag());
    EXPECT_TRUE(s->IsVisible());

    // Up on the first row closes.
    list->SelectTopItem(true);
    EXPECT_TRUE(s->HandleKey(38));
    EXPECT_FALSE(s->IsVisible());
    EXPECT_EQ(nullptr, s->GetPopup());

    // Down on the last row of an unscrolled list closes.
    f->items = Numbered(L"quartz ", 2);
    // Needs a new text and the closed popup from the step before, which cleared the cache;
    // together they make the driver ask for the two new items.
    ASSERT_TRUE(Type(f, L"quartz "));
    list = List(s);
    ASSERT_EQ(2u, Rows(list).size());
    list->SelectItem(list->GetLastItem(false), false, 1, false, 0);
    EXPECT_TRUE(s->HandleKey(40));
    EXPECT_FALSE(s->IsVisible());
    // False tells the caller that the key was not used, so the caret can move as usual.
    EXPECT_FALSE(s->HandleKey(40)) << "no popup: the field's own key";
}

// WantsKey and HandleKey answer different questions. Enter is wanted, so the popup gets to see it,
// but without a selected row HandleKey closes the popup and answers false, and the field's text
// stays as typed.
TEST_F(SuggestionXTest, EnterWithoutSelectionClosesAndLeavesTheKeyToTheField)
{
    CandidateField* f = MakeField(Numbered(L"quartz ", 2));
    ASSERT_TRUE(Type(f, L"qua"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    EXPECT_TRUE(s->WantsKey(13));
    EXPECT_FALSE(s->WantsKey(9)) << "Tab only with a selected row";
    EXPECT_FALSE(s->HandleKey(13));
    EXPECT_FALSE(s->IsVisible());
    EXPECT_EQ("qua", Narrow(f->GetText(false, KvEditCtrlData::TextPlain)));
}

TEST_F(SuggestionXTest, ShiftEnterChoosesTheTopRowReplacingTheLastValue)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // With "; " as separator, "a; bc" holds two values and only "bc" is searched. It occurs at the
    // end of "abc" and at the start of "bcx".
    CandidateField* f = MakeField({L"abc", L"bcx", L"zzz"}, L"; ");
    Heard heard;
    Listen(f, &heard);
    KvCallbackHandlers chosen;
    // Adds its own code 24 to the list of notifications heard, so the count below shows that a
    // choice is reported exactly once.
    chosen.plain = [&heard] { heard.codes.push_back(24); };
    f->AddNotificationCallback(nullptr, KvEditCtrl::NotifySuggestionChosen, chosen);
    ASSERT_TRUE(Type(f, L"a; bc"));
    KvSuggestion* s = f->suggestion.Get();
    EXPECT_EQ("bc", Narrow(s->GetSearchText())) << "only the last value is searched";
    ASSERT_TRUE(s->IsVisible());
    // A whole-word end doubles the score.
    EXPECT_EQ((std::vector<std::string>{"abc", "bcx"}), Rows(List(s))) << "best first";
    Keys({"shift+Return"});
    EXPECT_EQ("a; abc", Narrow(f->GetText(false, KvEditCtrlData::TextPlain)));
    // Only the last value is replaced: "a; " keeps its 3 characters, "abc" adds 3, and the caret
    // stands after them at 6.
    EXPECT_EQ(6, f->selection.caret.offset);
    EXPECT_FALSE(f->selection.HasSelection());
    EXPECT_EQ(1, heard.Count(24));
    EXPECT_FALSE(s->IsVisible());
    // Must be off again after the choice. Left on, the next edit would close the popup instead of
    // searching.
    EXPECT_FALSE(*KvSuggestion::GetChoosingFlag());
}

TEST_F(SuggestionXTest, AClickOnARowChoosesIt)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    CandidateField* f = MakeField({L"quartz", L"quartzite"});
    ASSERT_TRUE(Type(f, L"quar"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    KvSuggestionReportCtrl* list = List(s);
    // The inner call with a null item gives the first row, the outer one the row after it.
    KvReportCtrlItem* second = list->GetNextItem(list->GetNextItem(nullptr, false, false, 0), false, false, 0);
    ASSERT_NE(nullptr, second);
    const KvRect row = list->GetItemRect(second, true, true, false);
    ASSERT_FALSE(row.IsEmpty());
    // The row's rectangle is relative to the list, while xdotool moves the pointer in screen
    // coordinates.
    const KvPoint at = OnScreen(list, KvPoint(row.left + 20, (row.top + row.bottom) / 2));
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
    // Messages are pumped while xdotool clicks, since the popup lives in this process and has to
    // handle the click itself.
    ASSERT_EQ(0, XdotoolPumping({"click", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ("quartzite", Narrow(f->GetText(false, KvEditCtrlData::TextPlain)));
    EXPECT_EQ(nullptr, s->GetPopup()) << "closed by the choice";
}

TEST_F(SuggestionXTest, EscapeWithAnExpandedCategoryListsTheSameTextAgain)
{
    ListDriver driver;
    ListCategory* a = new ListCategory(&driver, L"Stones", {L"quartz", L"quartzite"});
    ListCategory* b = new ListCategory(&driver, L"Places", {L"quarry"});
    driver.made = {a, b};
    CandidateField* f = MakeField({});
    // Set before Show, so the first listing already leaves out "Places" even though its search
    // finds "quarry".
    a->expanded = true;
    driver.Show(L"quar", KvWndPtr(f));
    ASSERT_TRUE(Settled(&driver));
    ASSERT_TRUE(driver.IsVisible());
    EXPECT_EQ((std::vector<std::string>{"-Stones", ". quartz", ". quartzite"}), Rows(List(&driver)));
    // The first Escape only resets the expanded category and lists the same text again, now with
    // both categories. It counts as handled, so the field does not see the key.
    EXPECT_TRUE(driver.HandleKey(27));
    ASSERT_TRUE(Settled(&driver));
    EXPECT_TRUE(driver.IsVisible()) << "shown again, not closed";
    EXPECT_EQ("quar", Narrow(driver.GetSearchText()));
    EXPECT_EQ((std::vector<std::string>{"-Stones", ". quartz", ". quartzite", "-Places", ". quarry"}),
              Rows(List(&driver)));
    // Without an expanded category Escape closes.
    EXPECT_TRUE(driver.HandleKey(27));
    EXPECT_EQ(nullptr, driver.GetPopup());
}

// The two reasons for closing are tested apart: the focus stays in the field while the pointer
// leaves, and the pointer is back at the field when the focus leaves.
TEST_F(SuggestionXTest, ThePointerFarAwayOrTheFocusElsewhereClosesIt)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    CandidateField* f = MakeField(Numbered(L"quartz ", 2));
    const KvPoint near = OnScreen(f, KvPoint(20, 10));
    // The pointer is put on the field before typing. Left anywhere else it could close the popup
    // before the test begins.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(near.x), std::to_string(near.y)}));
    ASSERT_TRUE(Type(f, L"qua"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    // Within the grown area: it stays over several ticks.
    const KvRect keep = s->GetKeepOpenRect();
    // Five pixels inside the corner of the area that keeps the popup open, then 600 ms to show
    // that the ticks leave it alone.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(keep.right - 5), std::to_string(keep.bottom - 5)}));
    Idle(600);
    EXPECT_TRUE(s->IsVisible());
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(keep.right + 150), std::to_string(keep.bottom + 150)}));
    // Closing waits for a tick, so it is given up to two seconds instead of being expected at
    // once.
    EXPECT_TRUE(PumpUntil([s] { return s->GetPopup() == nullptr; }, 2000));

    // The focus going to another field closes it too.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(near.x), std::to_string(near.y)}));
    ASSERT_TRUE(Type(f, L"quar"));
    ASSERT_TRUE(s->IsVisible());
    KvEditCtrl* other = Field(L"other", KvRect(10, 100, 210, 123));
    // The pointer has not moved since the popup opened, so the lost focus is the only thing that
    // can close it here.
    other->SetFocus();
    EXPECT_TRUE(PumpUntil([s] { return s->GetPopup() == nullptr; }, 2000));
}

TEST_F(SuggestionXTest, AKeystrokeWhileChoosingClosesInsteadOfSearching)
{
    CandidateField* f = MakeField(Numbered(L"quartz ", 2));
    ASSERT_TRUE(Type(f, L"qua"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    // Taken before the edit; the same number afterwards proves that no search was started, which a
    // closed popup alone would not show.
    const int searches = s->GetCategory(0)->GetSearchCount();
    *KvSuggestion::GetChoosingFlag() = true;
    // Changes the text directly instead of through Type, because no search follows that could be
    // waited for. The popup must be gone as soon as the call returns, without any messages pumped.
    f->SetText(L"quar", KvEditCtrlData::ChangeNotify, false);
    *KvSuggestion::GetChoosingFlag() = false;
    EXPECT_EQ(nullptr, s->GetPopup());
    Idle(100);
    EXPECT_EQ(searches, s->GetCategory(0)->GetSearchCount());
}

TEST_F(SuggestionXTest, ThePopupIsAnOverrideRedirectTooltipAboveItsField)
{
    CandidateField* f = MakeField(Numbered(L"quartz ", 4));
    ASSERT_TRUE(Type(f, L"qua"));
    KvSuggestion* s = f->suggestion.Get();
    ASSERT_TRUE(s->IsVisible());
    Display* d = Connect();
    ASSERT_NE(nullptr, d);
    const Window popup = s->GetPopup()->GetHandle();

    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(d, popup, &hint));
    EXPECT_STREQ("Tavrin Popup Class", hint.res_class);
    // XGetClassHint allocates both strings, and the caller frees each of them.
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(d, popup, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_NE(std::string::npos, Xprop(popup, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_TOOLTIP"));

    // Under the field, 150 wider, its height from the rows.
    const KvRect field = f->GetWindowRect();
    const KvRect placed = s->GetPopup()->GetWindowRect();
    EXPECT_EQ(field.left, placed.left);
    EXPECT_EQ(field.bottom, placed.top);
    EXPECT_EQ(field.Width() + 150, placed.Width());
    // The height follows the number of rows and the font, so only its limits are checked, 16 to
    // 320.
    EXPECT_GE(placed.Height(), 16);
    EXPECT_LE(placed.Height(), 320);

    // XQueryTree lists the children of the root from bottom to top, so the higher index is the
    // window in front. Both windows must be direct children of the root for this to work.
    auto above = [&]() {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XSync(d, False);
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
            return false;
        int popupAt = -1, fieldAt = -1;
        for (unsigned i = 0; i < count; ++i)
        {
            if (children[i] == popup)
                popupAt = int(i);
            if (children[i] == w->GetHandle())
                fieldAt = int(i);
        }
        XFree(children);
        // Without the second condition a field window that was not found, at -1, would count as
        // lying under the popup.
        return popupAt > fieldAt && fieldAt >= 0;
    };
    EXPECT_TRUE(above());
    // The field's window raised over it: the next refill raises the popup.
    XRaiseWindow(d, w->GetHandle());
    XSync(d, False);
    // Shows that the raise really covered the popup; otherwise the last check would pass even if
    // the refill never raised it.
    EXPECT_FALSE(above());
    ASSERT_TRUE(Type(f, L"quar"));
    EXPECT_EQ(popup, s->GetPopup()->GetHandle()) << "the same window, refilled";
    EXPECT_TRUE(above());
}

}  // namespace
