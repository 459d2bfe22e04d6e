// The layout's fast lookups against brute-force walks, over random trees
// with expanded, collapsed, Hidden, Unselectable, tile and spanning rows,
// random spacing, client sizes, bars, headers, grids and scroll positions:
// display indexes both ways, the items in view (from the top and from each
// of them) and the item under a point.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace kvtest;

namespace {

// Generates a report from a seed and checks the layout's lookups against plain loops over the
// items. RandomTree supplies all the random numbers: first the layout settings, then the rows,
// then the scroll positions and probe points. BruteInView lists what should be visible, and
// BruteHit picks the item under a point from such a list, using WindowRect to place each
// candidate. Because everything draws from one generator, adding or moving a single draw changes
// all that follows it for that seed.
class RandomTree
{
public:
    explicit RandomTree(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1. n must be at least 1, since the remainder by 0 is undefined, so callers
    // with a computed range add 1 to it.
    int Pick(int n) { return int(m_random() % unsigned(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // Adds rows under parent and calls itself for some of them, down to depth 3, which makes four
    // levels at most. A row takes its number before its children are made, so the names n0, n1 and
    // so on follow tree order.
    void Fill(TestLayout& layout, KvReportCtrlItem* parent, int depth)
    {
        // The top level gets 0 to 13 rows and deeper levels 0 to 5, so an empty report is among
        // the cases. The limit of 120 counts the whole tree, not one level.
        const int count = Pick(depth == 0 ? 14 : 6);
        int tilesLeft = 0;
        for (int i = 0; i < count && m_items < 120; ++i)
        {
            LayoutRow* row = static_cast<LayoutRow*>(layout.CreateItem(parent));
            row->SetText(FromUTF8("n" + std::to_string(m_items++)), 0);
            // Tiles come in runs of 1 to 4 siblings, so that several can stand side by side. The
            // counter belongs to this call, so a run is not carried into the children.
            if (tilesLeft == 0 && Chance(20))
                tilesLeft = 1 + Pick(4);
            if (tilesLeft > 0)
            {
                row->tile = true;
                row->height = 30;
                --tilesLeft;
            }
            if (Chance(10))
                row->ModifyFlags(0, KvReportItemFlags::Unselectable);
            if (Chance(8))
                row->ModifyFlags(0, KvReportItemFlags::Hidden);
            if (Chance(15))
                row->spaceAfter = Pick(5);
            if (Chance(10))
                row->fullRow = true;
            row->ideal = Pick(300);
            layout.LinkItem(row, parent, KvReportCtrlData::InsertLast, true);
            if (depth < 3 && Chance(35))
            {
                Fill(layout, row, depth + 1);
                // The call above may have added nothing, because it drew a count of 0 or the limit
                // was reached. The settings that concern children are then left out.
                if (row->GetChildCount() > 0)
                {
                    if (Chance(60))
                        row->ModifyFlags(0, KvReportItemFlags::Expanded);
                    if (Chance(20))
                        row->spans = true;
                    if (Chance(20))
                        row->spaceBefore = Pick(6);
                    if (Chance(20))
                        row->spaceAfterChildren = Pick(6);
                }
            }
        }
    }

private:
    std::mt19937 m_random;
    int m_items = 0;
};

// The item's window rectangle worked out from its content rectangle.
KvRect WindowRect(TestLayout& layout, KvReportCtrlItem* item)
{
    KvRect r = item->rect;
    // An item without a place in the layout keeps its empty rectangle and is not moved or widened,
    // so callers can still recognize it.
    if (r.IsEmpty())
        return r;
    const KvRect area = layout.GetItemArea();
    // Content coordinates become window coordinates: with the area's left at 2 and a horizontal
    // scroll of 10, a content left of 15 becomes 7.
    r.Translate(area.left - layout.GetScrollX(), area.top - layout.GetScrollY());
    if (layout.GetFullWidthRows() && layout.GetContentWidth() > r.Width())
        r.right = r.left + layout.GetContentWidth();
    return r;
}

std::vector<KvReportCtrlItem*> BruteInView(TestLayout& layout)
{
    std::vector<KvReportCtrlItem*> out;
    const int top = layout.GetScrollY(), height = layout.GetItemArea().Height();
    if (height <= 0 || layout.GetItemArea().Width() <= 0)
        return out;
    for (KvReportCtrlItem* item = layout.GetNextItem(nullptr, false, true, 0); item;
         item = layout.GetNextItem(item, false, true, 0))
    {
        const KvRect& r = item->rect;
        // Only the vertical position counts, so a row scrolled out sideways is still in view. With
        // a scroll of 100 and a height of 50, a row from 80 to 100 is out, one from 80 to 101 is
        // in, and one starting at 150 is out.
        if (!r.IsEmpty() && r.bottom - top > 0 && r.top - top < height)
            out.push_back(item);
    }
    return out;
}

// The hit rule over candidates in tree order: a deeper hit that does not
// span its children wins at once, a spanning one only when nothing deeper follows.
KvReportCtrlItem* BruteHit(TestLayout& layout, const std::vector<KvReportCtrlItem*>& candidates,
                           const KvPoint& point)
{
    KvReportCtrlItem* best = nullptr;
    int bestLevel = -1;
    for (KvReportCtrlItem* item : candidates)
    {
        const KvRect r = WindowRect(layout, item);
        if (r.IsEmpty() || !r.Contains(point))
            continue;
        const int level = layout.GetLevel(item);
        // At equal depth the earlier candidate stays, so the order of the list matters.
        if (best && level <= bestLevel)
            continue;
        best = item;
        bestLevel = level;
        if (!item->SpansChildren())
            return item;
    }
    return best;
}

// Comparing names instead of pointers makes a failed check print the two lists of rows in readable
// form.
std::string Names(TestLayout& layout, const std::vector<KvReportCtrlItem*>& items)
{
    std::string out;
    for (KvReportCtrlItem* item : items)
        out += (out.empty() ? "" : " ") + TextOf(item);
    (void)layout;
    return out;
}

}  // namespace

TEST(ReportLayoutRandom, LookupsMatchBruteForceWalks)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        RandomTree random(seed);
        TestLayout layout;
        layout.SetClient(40 + random.Pick(280), 20 + random.Pick(220));
        layout.SetBorder(random.Chance(30));
        if (random.Chance(30))
            layout.SetMargins(random.Pick(4), random.Pick(4), random.Pick(4), random.Pick(4));
        layout.header = random.Chance(30) ? random.Pick(16) : 0;
        layout.verticalBar = layout.horizontalBar = random.Chance(50) ? 12 : 0;
        layout.SetCompactIndent(random.Chance(30), random.Chance(30));
        layout.SetItemsPerRow(random.Chance(70) ? 1 : 2 + random.Pick(3));
        layout.SetFullWidthRows(random.Chance(30));
        layout.minItemWidth = random.Chance(20) ? random.Pick(150) : -1;
        random.Fill(layout, nullptr, 0);
        layout.SetLayoutOption(true, false);

        // Display indexes: order numbers count the selectable items in full tree order.
        std::vector<KvReportCtrlItem*> byIndex;
        for (KvReportCtrlItem* item = layout.GetNextItem(nullptr, true, true, 0); item;
             item = layout.GetNextItem(item, true, true, 0))
        {
            const bool selectable = !item->HasFlag(KvReportItemFlags::Unselectable);
            // The size of byIndex before the item is added is the index it should have. For a
            // selectable, an unselectable and a selectable item the indexes are 0, -1 and 1.
            ASSERT_EQ(selectable ? int(byIndex.size()) : -1, layout.GetItemIndex(item))
                << "seed " << seed << " " << TextOf(item);
            if (selectable)
                byIndex.push_back(item);
        }
        // The range includes -1 and the item count itself, so indexes outside the valid ones are
        // asked for too and must give null.
        for (int index = -1; index <= layout.GetItemCount(); ++index)
        {
            KvReportCtrlItem* expected = index >= 0 && index < int(byIndex.size()) ? byIndex[index] : nullptr;
            ASSERT_EQ(expected, layout.GetItemByIndex(index)) << "seed " << seed << " index " << index;
        }

        // Held to at least 0, so that adding 1 below gives Pick a valid range when there is
        // nothing to scroll.
        const int maxX = std::max(0, layout.GetMaxScrollX()), maxY = std::max(0, layout.GetMaxScrollY());
        for (int position = 0; position < 5; ++position)
        {
            layout.SetScrollPosition(random.Pick(maxX + 1), position == 0 ? 0 : random.Pick(maxY + 1));
            const std::string where = "seed " + std::to_string(seed) + " scroll " +
                                      std::to_string(layout.GetScrollX()) + "," + std::to_string(layout.GetScrollY()) +
                                      " area " + Describe(layout.GetItemArea()) + "\n" + Rects(layout);

            // The items in view, from the top and from each of them.
            const std::vector<KvReportCtrlItem*> expected = BruteInView(layout);
            std::vector<KvReportCtrlItem*> walked;
            // The size check lets the walk go one item beyond the expected number. A walk that
            // never ended would stop there, and the extra name would fail the comparison.
            for (KvReportCtrlItem* item = layout.GetFirstItemInView(); item && walked.size() <= expected.size();
                 item = layout.GetNextItemInView(item))
                walked.push_back(item);
            ASSERT_EQ(Names(layout, expected), Names(layout, walked)) << where;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                ASSERT_EQ(i + 1 < expected.size() ? expected[i + 1] : nullptr, layout.GetNextItemInView(expected[i]))
                    << TextOf(expected[i]) << " " << where;
            }
            // The top index is -1 when nothing is in view, and also when the first item in view is
            // unselectable, as GetItemIndex gives -1 for it.
            ASSERT_EQ(expected.empty() ? -1 : layout.GetItemIndex(expected[0]), layout.GetTopIndex()) << where;

            // The item under points inside and around the item area.
            std::vector<KvReportCtrlItem*> all;
            for (KvReportCtrlItem* item = layout.GetNextItem(nullptr, true, true, 0); item;
                 item = layout.GetNextItem(item, true, true, 0))
                all.push_back(item);
            const KvRect area = layout.GetItemArea();
            const KvRect client = layout.GetClientRect();
            for (int probe = 0; probe < 40; ++probe)
            {
                // Points range from 5 pixels before the client area to 5 pixels past its last one,
                // so borders, headers and bars are probed as well.
                const KvPoint point(client.left - 5 + random.Pick(client.Width() + 10),
                                    client.top - 5 + random.Pick(client.Height() + 10));
                const bool anyItem = random.Chance(30);
                KvReportCtrlItem* hit = nullptr;
                // Inside the item area only items in view can be hit. Outside it the answer is
                // null unless any item is allowed, and then the whole tree is searched, including
                // items scrolled out of view.
                if (area.Contains(point))
                    hit = BruteHit(layout, expected, point);
                else if (anyItem)
                    hit = BruteHit(layout, all, point);
                ASSERT_EQ(hit, layout.GetItemAtPoint(point, nullptr, anyItem))
                    << "point " << point.x << "," << point.y << " any " << anyItem << " expected " << TextOf(hit)
                    << " " << where;
            }
        }
    }
}
