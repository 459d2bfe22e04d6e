// Report rows on their own: the children array's life, heights of the row
// classes, ideal widths (estimated here: the test runs without the image
// library), the font of top-level rows, the slots' defaults, and the three
// ways the data stores item texts.
#include "ReportTestSupport.h"

#include "ui/controls/KvFontDescriptor.h"

#include <cstring>
#include <map>
#include <vector>

using kvtest::At;
using kvtest::Build;
using kvtest::Consistent;
using kvtest::Dump;
using kvtest::TestData;
using kvtest::TextOf;

namespace {

// Exercises rows and the data object that creates, links and deletes them, comparing each result
// with a literal value or a small model kept beside it. Tests of measured sizes override a getter
// of the data, such as the text height, and change what it returns between cases. The others build
// a tree from a string, where "a(b) c" puts b under a and c beside a, then change it and compare
// texts, flags or the log. Choosing a text mode deletes the items, so a test sets the mode before
// it builds.
typedef KvReportChangeFlags F;

// The array comes into being on request and goes with the last child. In between, lookups and
// deletions with an index out of range must fail without changing anything.
TEST(ReportItems, ChildrenArrayLivesWhileThereAreChildren)
{
    TestData data;
    KvReportCtrlItem* item = data.CreateItem(nullptr);
    EXPECT_EQ(nullptr, item->GetChildren(false, 0));
    EXPECT_EQ(0, item->GetChildCount());
    EXPECT_EQ(nullptr, item->GetChild(0));
    // The first argument asks for the array to be made and the second for room in it. The array
    // exists from here on although it is still empty, which the call with false then confirms by
    // returning the same pointer.
    KvReportItemArray* children = item->GetChildren(true, 50);
    ASSERT_NE(nullptr, children);
    EXPECT_GE(children->GetCapacity(), 50);
    EXPECT_EQ(children, item->GetChildren(false, 0));
    EXPECT_FALSE(item->DeleteChild(0));
    data.LinkItem(item, nullptr, KvReportCtrlData::InsertLast, true);
    Build(data, "x y", item);
    EXPECT_EQ(2, item->GetChildCount());
    EXPECT_EQ("y", TextOf(item->GetChild(1)));
    EXPECT_EQ(nullptr, item->GetChild(2));
    EXPECT_EQ(nullptr, item->GetChild(-1));
    EXPECT_FALSE(item->DeleteChild(2));
    // Index 0 is deleted twice on purpose: once x is gone, y has moved down from index 1 to 0.
    EXPECT_TRUE(item->DeleteChild(0));
    EXPECT_TRUE(item->DeleteChild(0));
    // The last child took the array with it.
    EXPECT_EQ(nullptr, item->GetChildren(false, 0));
    EXPECT_EQ(0, item->GetChildCount());
    Build(data, "x y", item);
    // Deleting all children at once must drop the array just as deleting them singly does. The
    // parent itself stays, so it is the one item still counted.
    EXPECT_TRUE(item->DeleteAllChildren());
    EXPECT_EQ(nullptr, item->GetChildren(false, 0));
    EXPECT_EQ(1, data.GetItemCount());
    EXPECT_TRUE(Consistent(data));
}

// A tree row is 3 higher than the text, and the two root classes multiply that row height and
// round to the nearest integer. For text height 7 the row is 10, the root 10 x 1.2 = 12 and the
// media root 10 x 2.5 = 25.
TEST(ReportItems, HeightsOfTheRowClasses)
{
    // Overriding the getter lets one set of row objects serve all the cases. This works because a
    // row asks its data for the text height on each call and does not keep an earlier result.
    struct Height : KvReportCtrlData
    {
        int text = 16;
        int GetTextHeight() override { return text; }
    } data;
    KvTreeReportCtrlItem tree(&data);
    KvRootReportCtrlItem root(&data);
    KvMediaRootReportCtrlItem media(&data);
    struct Case
    {
        int textHeight;
        int tree, root, media;
    } cases[] = {
        {16, 19, 23, 48},  // 19 x 1.2 = 22.8, 19 x 2.5 = 47.5
        {1, 4, 5, 10},     // 4.8 and 10
        {7, 10, 12, 25},
    };
    for (const Case& c : cases)
    {
        data.text = c.textHeight;
        EXPECT_EQ(c.tree, tree.GetHeight()) << c.textHeight;
        EXPECT_EQ(c.root, root.GetHeight()) << c.textHeight;
        EXPECT_EQ(c.media, media.GetHeight()) << c.textHeight;
    }
    // Hidden rows are 0 high in every class.
    for (KvReportCtrlItem* item : std::initializer_list<KvReportCtrlItem*>{&tree, &root, &media})
    {
        // Hidden goes in the second argument, the one with the bits to set. The rows had nonzero
        // heights in the loop above, so the 0 comes from this flag alone.
        item->ModifyFlags(0, KvReportItemFlags::Hidden);
        EXPECT_EQ(0, item->GetHeight());
    }
    EXPECT_TRUE(media.IsTile());
    EXPECT_TRUE(media.HasFlag(KvReportItemFlags::CenterText));
    EXPECT_FALSE(root.IsTile());
    // Without a skin the header row keeps the plain image margin.
    EXPECT_EQ(4, root.GetImageMargin());
    EXPECT_EQ(4, tree.GetImageMargin());
}

// The estimate is characters x average width x 1.1, rounded and held between 0 and 640. Unless the
// caller asks to leave it out, 44 is added before the upper limit applies: 54 characters give 594
// + 44 = 638, while 55 give 605 + 44 = 649, which is cut to 640.
TEST(ReportItems, IdealWidthIsTheEstimatedTextWidthHeldToTheLimits)
{
    struct Width : KvReportCtrlData
    {
        int charWidth = 10;
        int GetAverageCharWidth() override { return charWidth; }
    } data;
    struct Case
    {
        std::wstring text;
        int charWidth;
        bool withoutExtra;
        int width;
    } cases[] = {
        {L"", 10, false, 44},
        {L"", 10, true, 0},
        {L"abcde", 10, true, 55},     // 5 x 10 x 1.1
        {L"abcde", 10, false, 99},
        {L"abc", 5, true, 17},        // 16.5 rounds away from zero
        {L"abc", -5, true, 0},        // never below 0
        {std::wstring(100, L'x'), 10, true, 640},
        {std::wstring(55, L'x'), 10, false, 640},  // 605 + 44
        {std::wstring(54, L'x'), 10, false, 638},
    };
    for (const Case& c : cases)
    {
        // A new row for each case keeps a width measured for one text or character width from
        // reaching the next case.
        KvTreeReportCtrlItem item(&data);
        item.SetText(c.text.c_str(), 0);
        data.charWidth = c.charWidth;
        // Without the font service measuring falls back to the estimate.
        EXPECT_EQ(c.width, item.GetIdealWidth(true, c.withoutExtra)) << c.text.size() << " " << c.charWidth;
        // The first argument must make no difference to the result here, so both of its values are
        // checked against the same width.
        EXPECT_EQ(c.width, item.GetIdealWidth(false, c.withoutExtra));
    }
    // The base row wants nothing.
    KvReportCtrlItem plain(&data);
    plain.SetText(L"abc", 0);
    EXPECT_EQ(0, plain.GetIdealWidth(false, false));
}

// ScaleTopLevelFont takes percentages for height and weight and looks at the row's depth itself.
// With 150 and 175, a height of 15 becomes 22.5 and then 23, and a weight of 400 becomes 700, but
// only for a row without a parent row.
TEST(ReportItems, TopLevelRowsScaleTheirFont)
{
    struct Scaled : KvTreeReportCtrlItem
    {
        using KvTreeReportCtrlItem::KvTreeReportCtrlItem;
        // The override calls the scaling for every row and returns true either way. That the
        // nested row keeps its font is therefore decided inside ScaleTopLevelFont, not here.
        bool AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font) override
        {
            (void)control;
            ScaleTopLevelFont(font, 150, 175);
            return true;
        }
    };
    struct Maker : TestData
    {
        // Build gets its rows through this virtual method, so replacing it is enough to have the
        // whole tree made of Scaled rows.
        KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent) override
        {
            (void)parent;
            return new Scaled(this);
        }
    } data;
    Build(data, "a(b)");
    KvFontDescriptor top, deep, plain;
    top.Height = deep.Height = plain.Height = 15;
    top.Weight = deep.Weight = plain.Weight = 400;
    EXPECT_TRUE(At(data, "a")->AdjustFont(nullptr, top));
    EXPECT_TRUE(At(data, "a/b")->AdjustFont(nullptr, deep));
    EXPECT_EQ(23, top.Height);  // 22.5 rounded away from zero
    EXPECT_EQ(700, top.Weight);
    EXPECT_EQ(15, deep.Height);
    EXPECT_EQ(400, deep.Weight);
    // The base row at the default percentages keeps the font as it is.
    KvTreeReportCtrlItem base(&data);
    // Linking without a parent makes this a top-level row. The unchanged 15 and 400 thus come from
    // the percentages and not from the row's depth.
    data.LinkItem(&base, nullptr, KvReportCtrlData::InsertLast, false);
    EXPECT_TRUE(base.AdjustFont(nullptr, plain));
    EXPECT_EQ(15, plain.Height);
    EXPECT_EQ(400, plain.Weight);
}

// Derived rows override these slots one at a time, so a changed default reaches each class that
// does not override it. The values are read from a row that has not been linked, which is why row,
// column and order are still -1.
TEST(ReportItems, DefaultsOfTheRowSlots)
{
    KvReportCtrlData data;
    KvReportCtrlItem item(&data);
    EXPECT_FALSE(item.IsTile());
    EXPECT_FALSE(item.IsFullRow());
    EXPECT_FALSE(item.SpansChildren());
    EXPECT_FALSE(item.IsSpecial());
    EXPECT_TRUE(item.CanDrawInParallel());
    EXPECT_EQ(0, item.GetSpaceBeforeChildren());
    EXPECT_EQ(0, item.GetSpaceAfterChildren());
    EXPECT_EQ(0, item.GetSpaceAfterItem());
    EXPECT_EQ(0, item.GetTileSpacing());
    EXPECT_EQ(14, item.GetChildIndent(nullptr));
    EXPECT_EQ(4, item.GetImageMargin());
    EXPECT_EQ(1, item.GetExpandButtonMargin());
    // This is the default text height of 16 plus 3.
    EXPECT_EQ(19, item.GetHeight());
    EXPECT_EQ(-1, item.GetImage());
    EXPECT_EQ(0, item.GetItemData());
    EXPECT_EQ(0u, item.GetFlags());
    EXPECT_EQ(-1, item.row);
    EXPECT_EQ(-1, item.column);
    EXPECT_EQ(-1, item.order);
    EXPECT_TRUE(item.rect.IsEmpty());

    // Hit tests: left and top inclusive, right and bottom exclusive.
    EXPECT_FALSE(item.HitTest(KvPoint(0, 0)));
    // With right at 30 and bottom at 40, the last point inside is (29, 39). The probes at x = 30
    // and y = 40 each leave by one edge only, so a mistake in either bound shows separately.
    item.rect = KvRect(10, 20, 30, 40);
    struct Probe
    {
        int x, y;
        bool inside;
    } probes[] = {{10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(p.inside, item.HitTest(KvPoint(p.x, p.y))) << p.x << "," << p.y;

    KvRect wide(10, 20, 30, 40);
    const KvRect other(5, 25, 50, 35);
    // The result is the smallest rectangle around both: left 5 and right 50 come from the other
    // one, top 20 and bottom 40 from the first. A null second rectangle leaves the first as it
    // was.
    item.ExtendRect(&wide, &other);
    EXPECT_EQ(KvRect(5, 20, 50, 40), wide);
    item.ExtendRect(&wide, nullptr);
    EXPECT_EQ(KvRect(5, 20, 50, 40), wide);

    // Both rectangles start out non-empty, so finding them empty proves that GetRects clears its
    // outputs even when it returns false. The null arguments show that a caller may ask for just
    // some of them.
    KvRect row(1, 2, 3, 4), button(1, 2, 3, 4);
    EXPECT_FALSE(item.GetRects(nullptr, &row, &button, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(row.IsEmpty());
    EXPECT_TRUE(button.IsEmpty());
}

// Only the map mode has room for a second column. The other two modes drop a text for column 1,
// and the text of column 0 must survive that in every mode.
TEST(ReportItems, TextModesStoreWhatTheyHold)
{
    struct Case
    {
        int mode;
        bool keepsColumn1;
    } cases[] = {{KvReportCtrlData::TextMap, true},
                 {KvReportCtrlData::TextSingle, false},
                 {KvReportCtrlData::TextPooled, false}};
    for (const Case& c : cases)
    {
        TestData data;
        ASSERT_TRUE(data.SetTextMode(c.mode));
        Build(data, "a b");
        KvReportCtrlItem* a = At(data, "a");
        // Building the tree has raised flags of its own. They are cleared here so that the check
        // below sees only what SetText adds.
        data.ClearChangeFlags();
        a->SetText(L"second", 1);
        EXPECT_EQ(c.keepsColumn1 ? "second" : "", kvtest::Narrow(data.GetItemTextString(a, 1))) << c.mode;
        // A text that was not stored must not report a change either, or a view would refresh for
        // nothing.
        EXPECT_EQ(c.keepsColumn1 ? F::ContentChanged : 0u, data.GetChangeFlags()) << c.mode;
        EXPECT_EQ("a", TextOf(a)) << c.mode;
        data.SetItemTextString(a, 0, L"renamed");
        EXPECT_EQ("renamed", TextOf(a)) << c.mode;
        a->SetText(L"", 0);
        EXPECT_EQ("", TextOf(a)) << c.mode;
        EXPECT_EQ(c.keepsColumn1 ? "second" : "", kvtest::Narrow(data.GetItemTextString(a, 1))) << c.mode;
        // A null text has the same effect as an empty one: the column reads back as empty.
        a->SetText(nullptr, 1);
        EXPECT_EQ("", kvtest::Narrow(data.GetItemTextString(a, 1))) << c.mode;
        a->SetText(L"again", 0);
        EXPECT_EQ("again b", Dump(data)) << c.mode;
        EXPECT_EQ("", kvtest::Narrow(data.GetItemTextString(a, 7))) << c.mode;
    }
}

TEST(ReportItems, ARowKeepsEveryColumnItIsGiven)
{
    // Columns set out of order, replaced, removed from the middle and the
    // end, and set again: each column keeps its own text throughout.
    TestData data;
    Build(data, "a");
    KvReportCtrlItem* a = At(data, "a");
    // This map is the model the row is compared with. It holds just the columns that have a text,
    // so a column missing from it must read back as empty.
    std::map<int, std::string> expected{{0, "a"}};
    struct Step
    {
        int column;
        const char* text;  // "" removes the column
    } steps[] = {{5, "five"}, {1, "one"}, {9, "nine"}, {-3, "minus"}, {2, "two"}, {1, "uno"},
                 {5, ""},     {-3, ""},   {9, ""},     {7, "seven"},  {0, ""},  {0, "back"},
                 {5, "cinq"}, {2, ""},    {1, ""},     {7, ""},       {5, ""},  {3, "three"}};
    for (const Step& step : steps)
    {
        KvString text;
        text.SetUTF8(step.text, int(strlen(step.text)));
        a->SetText(text, step.column);
        if (*step.text)
            expected[step.column] = step.text;
        else
            expected.erase(step.column);
        // All columns are read after each step, not only the one just set, to catch a change that
        // disturbs a neighbour. The range -4 to 10 goes one past the lowest and highest columns
        // used, -3 and 9.
        for (int column = -4; column < 11; ++column)
        {
            const auto found = expected.find(column);
            EXPECT_EQ(found == expected.end() ? "" : found->second,
                      kvtest::Narrow(data.GetItemTextString(a, column)))
                << "after column " << step.column << " = \"" << step.text << "\", column " << column;
        }
    }
    // At this point the row still has texts in columns 0 and 3, so deleting it also covers a row
    // with several stored texts.
    EXPECT_TRUE(data.DeleteItem(a));
    EXPECT_EQ(0, data.GetItemCount());
}

TEST(ReportItems, RowsMadeButNotLinkedOutliveDeleteAllItems)
{
    // An owner refilling the report makes its rows, with their texts,
    // before it empties the report and links them.
    for (int mode : {int(KvReportCtrlData::TextMap), int(KvReportCtrlData::TextSingle)})
    {
        TestData data;
        ASSERT_TRUE(data.SetTextMode(mode));
        Build(data, "a b c");
        KvReportItemArray fresh;
        for (const wchar_t* text : {L"x", L"y"})
        {
            // CreateItem only makes the row. Until AppendItems links it, the tree does not know
            // it, and the array fresh holds the only pointer to it.
            KvReportCtrlItem* item = data.CreateItem(nullptr);
            item->SetText(text, 0);
            fresh.Add(item);
        }
        EXPECT_TRUE(data.DeleteAllItems());
        // Writing to an unlinked row after the report was emptied shows that its text storage is
        // still usable. Had DeleteAllItems released everything, both this call and the x read back
        // below would touch storage that is gone.
        fresh.GetAt(1)->SetText(L"z", 0);
        EXPECT_TRUE(data.AppendItems(fresh, nullptr));
        EXPECT_EQ("x z", Dump(data)) << mode;
        EXPECT_TRUE(Consistent(data));
        // Emptied again with nothing left outside, the pools start over.
        EXPECT_TRUE(data.DeleteAllItems());
        Build(data, "p q");
        EXPECT_EQ("p q", Dump(data)) << mode;
    }
}

TEST(ReportItems, DeletedRowsAreNoLongerInTheTree)
{
    // Rows deleted one by one, in order and out of it; the deleted ones are
    // asked about by their old addresses.
    TestData data;
    Build(data, "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9");
    std::vector<KvReportCtrlItem*> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(data.GetChild(nullptr, i));
    // The order covers the first row, two neighbours, the last row, and then a step back to one in
    // the middle.
    for (int i : {0, 3, 4, 9, 6})
    {
        // DeleteItem sets the pointer it is given to null. Passing a copy keeps the old address in
        // rows, where the checks below need it.
        KvReportCtrlItem* doomed = rows[size_t(i)];
        EXPECT_TRUE(data.DeleteItem(doomed));
        EXPECT_EQ(nullptr, doomed);
    }
    for (int i = 0; i < 10; ++i)
    {
        const bool deleted = i == 0 || i == 3 || i == 4 || i == 9 || i == 6;
        EXPECT_EQ(!deleted, data.IsInTree(rows[size_t(i)])) << i;
        KvReportCtrlItem* again = rows[size_t(i)];
        if (deleted)
        {
            EXPECT_FALSE(data.DeleteItem(again)) << i;
        }
    }
    EXPECT_EQ("r1 r2 r5 r7 r8", Dump(data));
    KvReportItemArray mixed;
    for (KvReportCtrlItem* row : rows)
        mixed.Add(row);
    // Pruning takes out the rows that are no longer in the tree and keeps the rest in order. Of
    // the ten, r1, r2, r5, r7 and r8 remain, so r1 is at index 0 and r8 at index 4.
    data.PruneItemArray(mixed);
    ASSERT_EQ(5, mixed.GetCount());
    EXPECT_EQ(rows[1], mixed.GetAt(0));
    EXPECT_EQ(rows[8], mixed.GetAt(4));
    EXPECT_TRUE(Consistent(data));
}

TEST(ReportItems, SetTextModeDeletesEveryItem)
{
    TestData data;
    Build(data, "a(b) c");
    // Selecting c makes it the focused item, so emptying the report has a focus to lose. That loss
    // must be logged before the deletion of all items.
    data.SelectItem(At(data, "c"), false, 1, false, 0);
    data.log.clear();
    EXPECT_TRUE(data.SetTextMode(KvReportCtrlData::TextPooled));
    EXPECT_EQ(0, data.GetItemCount());
    EXPECT_EQ(nullptr, data.GetFirstItem());
    EXPECT_EQ(KvReportCtrlData::TextPooled, data.GetTextMode());
    EXPECT_EQ((std::vector<std::string>{"focus deleted", "all deleted"}), data.log);
    Build(data, "x y");
    EXPECT_EQ("x y", Dump(data));
    // 3 is not a text mode. The call must be refused before anything is deleted, so x and y are
    // still there afterwards.
    EXPECT_FALSE(data.SetTextMode(3));
    EXPECT_EQ("x y", Dump(data));
    EXPECT_TRUE(data.SetTextMode(KvReportCtrlData::TextMap));
    EXPECT_EQ("", Dump(data));
}

TEST(ReportItems, DefaultsOfTheData)
{
    KvReportCtrlData data;
    EXPECT_EQ(16, data.GetTextHeight());
    EXPECT_EQ(19, data.GetRowHeight());
    EXPECT_EQ(10, data.GetAverageCharWidth());
    EXPECT_EQ(nullptr, data.GetOwnerWindow());
    EXPECT_EQ(nullptr, data.GetMeasureFont());
    EXPECT_EQ(-1, data.GetItemIndex(nullptr));
    EXPECT_EQ(nullptr, data.GetItemByIndex(0));
    EXPECT_EQ(KvSize(0, 0), data.GetContentSize(true));
    // The values start at 9 so that a call that wrote nothing would leave a sum of 27 and fail.
    int count = 9, first = 9, last = 9;
    data.GetVisibleRows(&count, &first, &last);
    EXPECT_EQ(0, count + first + last);
    EXPECT_EQ(-1, data.GetSortColumn());
    EXPECT_EQ(1, data.GetSortMode());
    EXPECT_TRUE(data.GetSortAscending());
    EXPECT_EQ(KvReportCtrlData::TextMap, data.GetTextMode());
    EXPECT_EQ(0u, data.GetChangeFlags());
    EXPECT_TRUE(data.GetRoot()->IsExpandedFlag());
    // Pointers to the getter and setter let one loop check every option. A new option needs a row
    // here and a higher count at the end of the test.
    struct Option
    {
        const char* name;
        bool (KvReportCtrlData::*get)();
        void (KvReportCtrlData::*set)(bool);
        bool initial;
    } options[] = {
        {"SingleSelection", &KvReportCtrlData::GetSingleSelection, &KvReportCtrlData::SetSingleSelection, false},
        {"AutoCollapse", &KvReportCtrlData::GetAutoCollapse, &KvReportCtrlData::SetAutoCollapse, true},
        {"AutoExpandOnSelect", &KvReportCtrlData::GetAutoExpandOnSelect, &KvReportCtrlData::SetAutoExpandOnSelect,
         true},
        {"HorizontalNavigation", &KvReportCtrlData::GetHorizontalNavigation,
         &KvReportCtrlData::SetHorizontalNavigation, false},
        {"HasCheckboxes", &KvReportCtrlData::GetHasCheckboxes, &KvReportCtrlData::SetHasCheckboxes, false},
        {"PropagateChecks", &KvReportCtrlData::GetPropagateChecks, &KvReportCtrlData::SetPropagateChecks, false},
        {"SelectNextAfterDelete", &KvReportCtrlData::GetSelectNextAfterDelete,
         &KvReportCtrlData::SetSelectNextAfterDelete, true},
        {"SeparateFocus", &KvReportCtrlData::GetSeparateFocus, &KvReportCtrlData::SetSeparateFocus, true},
        {"TypeAheadExpands", &KvReportCtrlData::GetTypeAheadExpands, &KvReportCtrlData::SetTypeAheadExpands, false},
        {"SelectOnCheck", &KvReportCtrlData::GetSelectOnCheck, &KvReportCtrlData::SetSelectOnCheck, false},
    };
    for (const Option& o : options)
    {
        EXPECT_EQ(o.initial, (data.*o.get)()) << o.name;
        (data.*o.set)(!o.initial);
        EXPECT_EQ(!o.initial, (data.*o.get)()) << o.name;
    }
    // Each option is its own.
    int changed = 0;
    // All options were left flipped, so each must still differ from its initial value. If
    // SingleSelection and AutoCollapse shared a flag, the loop above would pass, but setting
    // AutoCollapse to false would put SingleSelection back to its initial false, and the count
    // would be 9.
    for (const Option& o : options)
        changed += (data.*o.get)() != o.initial;
    EXPECT_EQ(10, changed);
}

TEST(ReportItems, ItemValuesThroughTheData)
{
    TestData data;
    Build(data, "a");
    KvReportCtrlItem* a = At(data, "a");
    data.SetItemData(a, 77);
    data.SetItemImage(a, 3);
    EXPECT_EQ(77, data.GetItemData(a));
    EXPECT_EQ(3, data.GetItemImage(a));
    // A null item is a valid question and gives the same values as a fresh row: data 0 and image
    // -1.
    EXPECT_EQ(0, data.GetItemData(nullptr));
    EXPECT_EQ(-1, data.GetItemImage(nullptr));
    EXPECT_EQ(a, data.FindChildByData(77, nullptr));
    data.ClearChangeFlags();
    data.SetExpandable(a, true);
    EXPECT_TRUE(a->HasFlag(KvReportItemFlags::Expandable));
    EXPECT_EQ(F::ExpandableChanged, data.GetChangeFlags());
    data.SetExpandable(a, false);
    EXPECT_FALSE(a->HasFlag(KvReportItemFlags::Expandable));
    // Display indexes come with the layout.
    EXPECT_EQ("", kvtest::Narrow(data.GetItemTextByIndex(0, 0)));
    EXPECT_FALSE(data.SetItemTextByIndex(0, 0, L"x"));
    // Switching the layout on is all that changes between the refused call above and the same call
    // below, which now finds the row at index 0.
    data.layout = true;
    EXPECT_TRUE(data.SetItemTextByIndex(0, 0, L"x"));
    EXPECT_EQ("x", kvtest::Narrow(data.GetItemTextByIndex(0, 0)));
}

}  // namespace
