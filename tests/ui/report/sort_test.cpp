// Sorting children by a column's texts: direction, modes, equal texts kept
// in their previous order, recursion, the flags and the comparison slot.
// (Large sorts that use the sort's worker thread: sort_thread_test.cpp.)
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Consistent;
using kvtest::Dump;
using kvtest::FromUTF8;
using kvtest::TestData;

namespace {

typedef KvReportChangeFlags F;

// Top-level rows "text#n" where n is the item data, so equal texts can be told apart.
std::string Rows(KvReportCtrlData& data, int column = 0)
{
    // Only top-level items are walked, so children never show up in the string. An empty tree
    // gives "", and a row such as "b" inserted first gives "b#0".
    std::string out;
    for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
        out += (out.empty() ? "" : " ") + kvtest::Narrow(data.GetItemTextString(item, column)) + "#" +
               std::to_string(item->GetItemData());
    return out;
}

// Item data counts up from 0 in the order of the texts, so the number after # in Rows is the
// insertion order: {"b", "a"} gives "b#0 a#1".
void Fill(KvReportCtrlData& data, const std::vector<const char*>& texts)
{
    int n = 0;
    for (const char* text : texts)
        data.InsertItem(nullptr, FromUTF8(text), -1, n++, KvReportCtrlData::InsertLast);
}

TEST(ReportSort, DirectionModeAndEqualTexts)
{
    // The input b, a, c, B, b is numbered 0 to 4. The three equal rows 0, 3 and 4 must keep that
    // order both ways; simply reversing the ascending result would give "c#2 b#4 B#3 b#0 a#1".
    struct Case
    {
        const char* what;
        int mode;
        bool ascending;
        const char* sorted;
    } cases[] = {
        {"ascending, b and B equal", 1, true, "a#1 b#0 B#3 b#4 c#2"},
        {"descending keeps equal texts in order", 1, false, "c#2 b#0 B#3 b#4 a#1"},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Fill(data, {"b", "a", "c", "B", "b"});
        data.ClearChangeFlags();
        EXPECT_TRUE(data.SortChildren(nullptr, false, 0, c.mode, c.ascending)) << c.what;
        EXPECT_EQ(c.sorted, Rows(data)) << c.what;
        EXPECT_EQ(0, data.GetSortColumn());
        EXPECT_EQ(c.ascending, data.GetSortAscending());
        EXPECT_TRUE(data.IsChangePending(F::OrderChanged)) << c.what;
        EXPECT_TRUE(Consistent(data)) << c.what;
    }
}

TEST(ReportSort, NumbersByValueWhenTheModeSaysSo)
{
    TestData data;
    Fill(data, {"track 10", "track 9", "track 100"});
    data.SortChildren(nullptr, false, 0, 1, true);
    // As plain text, the 1 of "10" and "100" sorts before the 9, and "track 10" is a prefix of
    // "track 100".
    EXPECT_EQ("track 10#0 track 100#2 track 9#1", Rows(data));
    // With 0x200 added to the mode, the digits compare as the numbers 9, 10 and 100.
    data.SortChildren(nullptr, false, 0, 1 | 0x200, true);
    EXPECT_EQ("track 9#1 track 10#0 track 100#2", Rows(data));
    EXPECT_EQ(0x201, data.GetSortMode());
}

TEST(ReportSort, ByAnotherColumn)
{
    TestData data;
    Fill(data, {"x", "y", "z"});
    const wchar_t* seconds[] = {L"3", L"1", L"2"};
    int i = 0;
    // Column 1 decides the order while Rows still prints column 0: x has 3, y has 1 and z has 2.
    for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
        item->SetText(seconds[i++], 1);
    data.SortChildren(nullptr, false, 1, 1, true);
    EXPECT_EQ("y#1 z#2 x#0", Rows(data));
    // Rows without a text in the column sort with the empty text.
    data.InsertItem(nullptr, L"w", -1, 3, KvReportCtrlData::InsertFirst);
    data.SortChildren(nullptr, false, 1, 1, false);
    // Only the start of the string is checked: position 0 means the three rows with texts lead,
    // which leaves w, inserted at the front, to go last.
    EXPECT_EQ(0, Rows(data).find("x#0 z#2 y#1")) << Rows(data);
}

TEST(ReportSort, OrderNumbersBreakTies)
{
    TestData data;
    Fill(data, {"same", "same", "same", "other"});
    // The rows get 3, 2, 1 and 0, so the equal rows #0, #1 and #2 carry 3, 2 and 1 and come out
    // reversed.
    int order = 3;
    for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
        item->order = order--;
    // The order numbers say the equal rows are shown the other way round.
    data.SortChildren(nullptr, false, 0, 1, true);
    EXPECT_EQ("other#3 same#2 same#1 same#0", Rows(data));
    KvReportCtrlItem* first = data.GetChild(nullptr, 1);
    KvReportCtrlItem* second = data.GetChild(nullptr, 2);
    // Compare takes pointers to item pointers and uses the column and direction stored by the last
    // sort.
    EXPECT_LT(data.Compare(&first, &second), 0);
    EXPECT_GT(data.Compare(&second, &first), 0);
    KvReportCtrlItem* other = data.GetFirstItem();
    EXPECT_LT(data.Compare(&other, &first), 0);
    // This changes the stored direction without moving a row, so only the results of Compare turn
    // round.
    data.SetSortState(0, false);
    EXPECT_GT(data.Compare(&other, &first), 0);
    // Equal texts keep their order whichever the direction.
    EXPECT_LT(data.Compare(&first, &second), 0);
    EXPECT_EQ(0, data.Compare(&first, &first));
}

TEST(ReportSort, RecursiveOrOnlyTheChildren)
{
    TestData data;
    Build(data, "c(z y) a(q p(n m)) b");
    EXPECT_TRUE(data.SortChildren(nullptr, false, 0, 1, true));
    EXPECT_EQ("a(q p(n m)) b c(z y)", Dump(data));
    // Recursion starts below the given item: p's children n and m are ordered too, while c(z y)
    // stays as it was.
    EXPECT_TRUE(data.SortChildren(At(data, "a"), true, 0, 1, true));
    EXPECT_EQ("a(p(m n) q) b c(z y)", Dump(data));
    EXPECT_TRUE(data.SortChildren(nullptr, true, 0, 1, false));
    EXPECT_EQ("c(z y) b a(q p(n m))", Dump(data));
    EXPECT_TRUE(Consistent(data));
    // An item without children gives false, unlike one with a single child, which gives true but
    // reports no change of order.
    EXPECT_FALSE(data.SortChildren(At(data, "b"), true, 0, 1, true));
    // One child: nothing to order.
    Build(data, "only", At(data, "b"));
    data.ClearChangeFlags();
    EXPECT_TRUE(data.SortChildren(At(data, "b"), false, 0, 1, true));
    EXPECT_FALSE(data.IsChangePending(F::OrderChanged));
}

TEST(ReportSort, SortLetsTheLayoutNumberTheRowsFirst)
{
    TestData data;
    data.layout = true;
    Fill(data, {"b", "a", "b", "a"});
    data.ClearChangeFlags();
    // The ties 0, 2 and 1, 3 stay in insertion order although the direction is descending.
    EXPECT_TRUE(data.Sort(nullptr, false, 0, 1, false));
    EXPECT_EQ(1, data.layouts);
    EXPECT_EQ("b#0 b#2 a#1 a#3", Rows(data));
    EXPECT_EQ(F::ContentChanged | F::OrderChanged, data.GetChangeFlags());
}

}  // namespace
