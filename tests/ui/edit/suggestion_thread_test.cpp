// The suggestion categories on their threads: what a search publishes, the
// cache and the narrowing shortcut, the caps of the edit field's category,
// stopping, and that a search works on its own copy of the candidates
// while the UI thread changes the field. Run under ThreadSanitizer too.
#include "common/KvStringTestSupport.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditSuggestion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::Narrow;

// A field whose candidates are a list the test changes; it notes the
// threads that asked for them.
class CandidateField : public KvEditCtrl
{
public:
    std::vector<std::wstring> items;
    KvString separators;
    // Guards askers, since a request could come from a search thread while the test reads the
    // list.
    std::mutex asked;
    // One entry per request, so its size also tells how often the candidates were fetched.
    std::vector<std::thread::id> askers;

    bool GetSuggestionCandidates(KvStringArray& out) override
    {
        {
            std::lock_guard<std::mutex> hold(asked);
            askers.push_back(std::this_thread::get_id());
        }
        // The items are read without the lock. That holds only while requests come on the thread
        // that changes the list, which the copy test checks through askers.
        for (const std::wstring& item : items)
            out.Add(KvString(item.c_str()));
        return !items.empty();
    }
    KvString GetSuggestionSeparators() override { return separators; }
};

// Until the category has published, at most a few seconds.
bool WaitDone(KvSuggestionCategory* category)
{
    // The limit only bounds a hanging search; a finished one ends the loop within about a
    // millisecond. The steady clock keeps a change of the system time from shortening or
    // stretching it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both are needed: a result may be done while its thread is still finishing, and a stopped
    // search is neither running nor done, so waiting for one ends in false.
    while (!category->IsDone() || category->IsRunning())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Copies the texts out between lock and unlock, so the caller holds nothing of the category's.
// Without a result array the list is empty and truncated is false, and the unlock still follows.
std::vector<std::string> Shown(KvSuggestionCategory* category, bool* truncated = nullptr)
{
    std::vector<std::string> texts;
    bool searching = false;
    KvSuggestionResultArray* shown = category->LockResults(&searching);
    for (int i = 0; shown && i < shown->GetCount(); ++i)
        texts.push_back(Narrow(shown->GetAt(i)->text));
    if (truncated)
        *truncated = shown && shown->truncated;
    category->UnlockResults();
    return texts;
}

// The category pointer is borrowed from the driver and is valid only until TearDown.
class EditCategoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.reset(new KvEditSuggestion(&field));
        driver->CreateCategories();
        ASSERT_EQ(1, driver->GetCategoryCount());
        category = driver->GetCategory(0);
    }
    // The driver goes first because it was given the field's address.
    void TearDown() override { driver.reset(); }

    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with
    // a result. After a timeout the rows shown at that moment are returned.
    std::vector<std::string> Search(const wchar_t* text, bool* truncated = nullptr)
    {
        category->StartSearch(text);
        EXPECT_TRUE(WaitDone(category)) << Narrow(text);
        return Shown(category, truncated);
    }

    CandidateField field;
    std::unique_ptr<KvEditSuggestion> driver;
    KvSuggestionCategory* category = nullptr;
};

TEST_F(EditCategoryTest, AnEmptyResultIsNotSearchedAgainForALongerText)
{
    field.items = {L"xylophone", L"yak"};
    EXPECT_TRUE(Search(L"ab").empty());
    EXPECT_EQ(1, category->GetSearchCount());
    // "abc" only grew from a complete empty result: answered at once.
    category->StartSearch(L"abc");
    // Checked with no wait in between: the answer has to be there when StartSearch returns.
    EXPECT_TRUE(category->IsDone());
    EXPECT_FALSE(category->IsRunning());
    EXPECT_EQ(1, category->GetSearchCount());
    EXPECT_TRUE(Shown(category).empty());
    // A text that does not extend the old one is searched.
    EXPECT_EQ(std::vector<std::string>{"yak"}, Search(L"ya"));
    // "ya" does not begin with "abc", so the empty result says nothing about it and "yak" has to
    // be found by a real search.
    EXPECT_EQ(2, category->GetSearchCount());
}

TEST_F(EditCategoryTest, GoingBackToAnEarlierTextShowsItsCachedRowsAtOnce)
{
    field.items = {L"abx", L"aby", L"zzz"};
    EXPECT_EQ((std::vector<std::string>{"abx", "aby"}), Search(L"ab"));
    EXPECT_TRUE(Search(L"abc").empty());
    // "abc" extends "ab" too, but the result for "ab" had rows, so the shortcut does not apply and
    // a second search runs.
    EXPECT_EQ(2, category->GetSearchCount());
    category->StartSearch(L"ab");
    EXPECT_TRUE(category->IsDone()) << "done at once from the cache";
    EXPECT_EQ(2, category->GetSearchCount());
    EXPECT_EQ((std::vector<std::string>{"abx", "aby"}), Shown(category));
    // Clearing the cache searches again.
    category->ClearCache();
    EXPECT_EQ((std::vector<std::string>{"abx", "aby"}), Search(L"ab"));
    EXPECT_EQ(3, category->GetSearchCount());
}

TEST_F(EditCategoryTest, ShortTextsAndLongListsAreCapped)
{
    struct Case
    {
        int matches;
        const wchar_t* text;
        size_t rows;
        // Set when the cap is reached, not only when rows are lost: 100 matches of "qua" show all
        // 100 rows and still count as truncated, 99 do not.
        bool truncated;
    };
    const Case cases[] = {
        {20, L"q", 20, false},   // up to 20 matches a letter lists them
        {21, L"q", 0, true},     // the 21st empties a one-letter result
        {21, L"qu", 0, true},    // and a two-letter one
        {25, L"qua", 25, false}, // three letters list them all
        {99, L"qua", 99, false},
        {100, L"qua", 100, true},
        {150, L"qua", 100, true},
    };
    for (const Case& c : cases)
    {
        field.items.clear();
        for (int i = 0; i < c.matches; ++i)
            field.items.push_back(L"quartz " + std::to_wstring(i));
        // Matches none of the texts, so it must not add to the rows: 20 matches of "q" stay 20 out
        // of 21 candidates.
        field.items.push_back(L"other");
        // Cases repeat the same text over different lists. Without this the 21 matches of "q"
        // could be answered with the 20 cached rows of the case before.
        category->ClearCache();
        bool truncated = false;
        const std::vector<std::string> rows = Search(c.text, &truncated);
        EXPECT_EQ(c.rows, rows.size()) << c.matches << " matches of " << Narrow(c.text);
        EXPECT_EQ(c.truncated, truncated) << c.matches << " matches of " << Narrow(c.text);
        if (!rows.empty())
        {
            EXPECT_EQ("quartz 0", rows[0]) << "candidate order";
        }
    }
}

TEST_F(EditCategoryTest, CaseFoldedDuplicatesAndTheTypedTextAreNotOffered)
{
    field.items = {L"Abc", L"abc", L"ABCD", L"abcd"};
    // "abc" and "abcd" repeat earlier rows in another letter case. "Abc" equals the typed text but
    // stays, because "ABCD" is offered beside it.
    EXPECT_EQ((std::vector<std::string>{"Abc", "ABCD"}), Search(L"abc"));
    // The only candidate left is what was typed, in any letter case.
    field.items = {L"Beta", L"BETA", L"alpha"};
    category->ClearCache();
    // "BETA" folds into "Beta", which leaves one row equal to the typed text, so nothing is shown.
    EXPECT_TRUE(Search(L"bEtA").empty());
    category->ClearCache();
    EXPECT_EQ(std::vector<std::string>{"Beta"}, Search(L"bet"));
}

TEST_F(EditCategoryTest, TheSearchWorksOnACopyTakenOnTheUiThread)
{
    // The long list makes it likely that the search is still running when the items are replaced.
    // The checks hold either way.
    for (int i = 0; i < 200000; ++i)
        field.items.push_back(L"old " + std::to_wstring(i));
    category->StartSearch(L"old 1999");
    // The field changes while the thread may still search: the thread
    // never reads the field (ThreadSanitizer would see the race).
    field.items.assign(5, L"new one");
    ASSERT_TRUE(WaitDone(category));
    const std::vector<std::string> rows = Shown(category);
    ASSERT_FALSE(rows.empty());
    // A row reading "new one" would mean that the search had seen the changed field.
    for (const std::string& row : rows)
        EXPECT_TRUE(row.find("old ") == 0 && row.find("1999") != std::string::npos) << row;
    std::lock_guard<std::mutex> hold(field.asked);
    // Exactly one request, made by the thread that called StartSearch: the copy is complete before
    // the search thread needs it.
    ASSERT_EQ(1u, field.askers.size());
    EXPECT_EQ(std::this_thread::get_id(), field.askers[0]);
}

// The rows a search publishes are the candidates ScoreText scores above 0,
// with those scores, in candidate order, whichever way the category matched
// them (several words, accents, letter case, punctuation, whole words).
TEST_F(EditCategoryTest, RowsCarryTheScoresOfScoreText)
{
    field.items = {L"Café de Flore",  L"cafe flore",        L"(Café) noir",     L"ÉCOLE des cafés",
                   L"flore café",     L"décaféiné",         L"Flore",           L"_flore_ café",
                   L"no match here",  L"CAFÉ",              L"café\tflore",     L"cafés flores",
                   L"Ωmega café",     L"\u0130stanbul cafe", L"cafe\u0301 flore"};
    const wchar_t* texts[] = {L"cafe",   L"café flore", L"flore cafe", L"(cafe",  L"fé fl",
                              L"istanb", L"\u0130st",   L"CAFE\u0301", L"cafés",  L"ecole caf"};
    for (const wchar_t* text : texts)
    {
        // Each text has to be matched afresh, not answered from rows or an empty result left by
        // the one before.
        category->ClearCache();
        Search(text);
        std::vector<std::pair<std::string, float>> expected;
        KvStringCRCUniqueList seen;
        const wchar_t* only = nullptr;
        for (const std::wstring& item : field.items)
        {
            // ScoreText takes no search text, so it scores against the category's current one and
            // has to be called after Search.
            const float score = category->ScoreText(item.c_str(), false);
            // The score is tested first, so a candidate that does not match never enters the seen
            // list.
            if (score > 0 && seen.Add(item.c_str()))
            {
                expected.emplace_back(Narrow(KvString(item.c_str())), score);
                // Holds the last accepted item, which is the only one when expected has a single
                // entry, the one case where it is read.
                only = item.c_str();
            }
        }
        // What was typed in full is no suggestion.
        if (expected.size() == 1 && KvString(only).CompareNoCase(text) == 0)
            expected.clear();
        std::vector<std::pair<std::string, float>> shown;
        bool searching = false;
        KvSuggestionResultArray* rows = category->LockResults(&searching);
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            shown.emplace_back(Narrow(rows->GetAt(i)->text), rows->GetAt(i)->score);
        category->UnlockResults();
        // Scores are compared exactly, with no tolerance, so both ways of matching must arrive at
        // the same float.
        EXPECT_EQ(expected, shown) << Narrow(text);
    }
}

// A category whose search runs until it is stopped, after publishing rows
// once when told to.
class SlowCategory : public KvSuggestionCategory
{
public:
    SlowCategory(KvSuggestion* owner, const wchar_t* name) : KvSuggestionCategory(owner, name) {}
    // The thread has to end here, while this class's members and its Search still exist; the base
    // destructor would be too late.
    ~SlowCategory() override { Stop(-1); }

    bool Search() override
    {
        started.store(true);
        // Added before the wait, so a stopped search leaves a pending row behind that must not be
        // published.
        pendingResults->Add(new KvSuggestionResult(L"pending row", 1.0f, L"0"));
        // Read once per search: setting quick later does not end one that is already waiting for
        // its stop flag.
        if (quick.load())
            return true;
        while (!GetStopFlag())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    bool OnChoose(KvSuggestionResult*) override { return true; }
    KvByte Stop(int timeoutMs = -1) override
    {
        // Looked at before the base class waits for this category's thread. The other one must by
        // then have its flag set or have ended.
        if (other)
            otherFlagSetFirst.store(other->GetStopFlag() || !other->IsRunning());
        return KvSuggestionCategory::Stop(timeoutMs);
    }
    // Gives up after 20000 sleeps of a millisecond. It does not reset started, so a test that
    // searches again clears the flag first.
    bool WaitStarted()
    {
        for (int i = 0; i < 20000 && !started.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return started.load();
    }

    std::atomic<bool> quick{false};
    std::atomic<bool> started{false};
    SlowCategory* other = nullptr;
    std::atomic<bool> otherFlagSetFirst{false};
};

class TwoSlowCategories : public KvSuggestion
{
public:
    void CreateCategories() override
    {
        categories.RemoveAll(true);
        a = new SlowCategory(this, L"A");
        b = new SlowCategory(this, L"B");
        // Only A watches its neighbour; B's pointer stays null and its Stop skips the check.
        a->other = b;
        categories.Add(a);
        categories.Add(b);
    }
    SlowCategory* a = nullptr;
    SlowCategory* b = nullptr;
};

TEST(SuggestionCategoryThreadTest, AStoppedSearchPublishesNothing)
{
    TwoSlowCategories driver;
    driver.CreateCategories();
    SlowCategory* c = driver.a;
    // A quick search first puts one published row on show, against which the stopped search is
    // compared.
    c->quick.store(true);
    c->StartSearch(L"first");
    ASSERT_TRUE(WaitDone(c));
    ASSERT_EQ(std::vector<std::string>{"pending row"}, Shown(c));

    c->quick.store(false);
    // Cleared before the start, or WaitStarted would return at once on the first search's flag and
    // the stop might come before Search is entered.
    c->started.store(false);
    c->StartSearch(L"second");
    ASSERT_TRUE(c->WaitStarted());
    c->Stop(-1);
    EXPECT_FALSE(c->IsRunning());
    EXPECT_FALSE(c->IsDone());
    bool searching = false;
    KvSuggestionResultArray* shown = c->LockResults(&searching);
    // A stopped search still counts as searching, while the array handed out is the one published
    // before it.
    EXPECT_TRUE(searching);
    ASSERT_EQ(1, shown->GetCount()) << "the first search's rows stay shown";
    c->UnlockResults();
    // The stopped search's text has no cached rows: it is searched again.
    const int searches = c->GetSearchCount();
    c->quick.store(true);
    c->StartSearch(L"second");
    ASSERT_TRUE(WaitDone(c));
    // One more search proves that the row pending at the stop did not reach the cache under
    // "second".
    EXPECT_EQ(searches + 1, c->GetSearchCount());
}

TEST(SuggestionCategoryThreadTest, StoppingSetsEveryStopFlagBeforeWaiting)
{
    TwoSlowCategories driver;
    driver.CreateCategories();
    driver.a->StartSearch(L"x");
    driver.b->StartSearch(L"x");
    ASSERT_TRUE(driver.a->WaitStarted());
    // B has to be inside its search as well, or A's check would pass merely because B is not
    // running.
    ASSERT_TRUE(driver.b->WaitStarted());
    driver.StopCategories(false, true, true);
    EXPECT_TRUE(driver.a->otherFlagSetFirst.load()) << "B's flag was set before A was waited for";
    EXPECT_FALSE(driver.a->IsRunning());
    EXPECT_FALSE(driver.b->IsRunning());
    driver.StopCategories(true, false, false);
    EXPECT_EQ(0, driver.GetCategoryCount());
}

TEST(SuggestionResultsTest, TheTopThreeKeepTheEarlierOfEqualScores)
{
    struct Case
    {
        std::vector<float> scores;
        // Row indexes, best first, with -1 for a place left empty. Scores of 0 and below take no
        // place.
        int top[3];
    };
    // In the first case 0.9 at 1 and 0.7 at 3 lead, and of the three rows with 0.5 the earliest,
    // 0, takes the last place.
    const Case cases[] = {
        {{0.5f, 0.9f, 0.5f, 0.7f, 0.5f}, {1, 3, 0}},
        {{0.2f, 0.2f, 0.2f, 0.2f}, {0, 1, 2}},
        {{0.0f, -1.0f, 0.3f}, {2, -1, -1}},
        {{}, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        KvSuggestionResultArray rows;
        for (float s : c.scores)
            rows.Add(new KvSuggestionResult(L"r", s, L""));
        int top[3];
        rows.GetTopThree(top);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.top[k], top[k]) << "place " << k << " of " << c.scores.size() << " rows";
    }
}

TEST(SuggestionResultsTest, TheArrayGoesWithItsLastHolderOnAnyThread)
{
    struct Watched : KvSuggestionResultArray
    {
        // Points to a flag outside the object, so that it can still be read after the array is
        // deleted.
        std::atomic<bool>* gone;
        ~Watched() override { gone->store(true); }
    };
    std::atomic<bool> gone{false};
    Watched* rows = new Watched();
    rows->gone = &gone;
    KvSuggestionResultsPtr first(rows);
    KvSuggestionResultsPtr second = first;
    EXPECT_EQ(2, rows->GetRefCount());
    // The capture is a third reference, dropped on the other thread. The lambda is mutable because
    // Clear changes the held copy.
    std::thread other([held = second]() mutable { held.Clear(); });
    other.join();
    second.Clear();
    // The thread's reference and second are gone, but first still keeps the array alive.
    EXPECT_FALSE(gone.load());
    first = nullptr;
    EXPECT_TRUE(gone.load());
}

}  // namespace
