// Sorts large enough for the sort's worker thread to take part (from
// 32,768 rows): the order must be the one a single-threaded stable sort
// gives with the same comparison, also for rows that supply their texts
// through a hook, whose texts must be read on the calling thread only.
// CI runs this program under ThreadSanitizer.
#include "ReportTestSupport.h"

#include "core/CStringHelper.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

using kvtest::FromUTF8;

namespace {

const int kRows = 40000;

// A row whose column-0 text comes from its item data, not from the data's
// storage, and which notes the threads it is asked on.
struct HookRow : KvTreeReportCtrlItem
{
    static std::atomic<int> offThread;
    static std::thread::id uiThread;
    using KvTreeReportCtrlItem::KvTreeReportCtrlItem;
    void GetText(KvString& text, int column) override
    {
        if (std::this_thread::get_id() != uiThread)
            offThread.fetch_add(1);
        if (column != 0)
        {
            KvTreeReportCtrlItem::GetText(text, column);
            return;
        }
        wchar_t buffer[32];
        swprintf(buffer, 32, L"hook %d", int(GetItemData() % 997));
        text = buffer;
    }
};
std::atomic<int> HookRow::offThread{0};
std::thread::id HookRow::uiThread;

struct Data : KvReportCtrlData
{
    bool hookRows = false;
    KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent) override
    {
        if (!hookRows)
            return KvReportCtrlData::CreateItem(parent);
        return new HookRow(this);
    }
};

struct Row
{
    KvReportCtrlItem* item;
    KvString text;
    int order;
    int index;
};

// What the rows must come out as: a stable sort by the same comparison.
std::vector<KvReportCtrlItem*> Expected(KvReportCtrlData& data, int mode, bool ascending)
{
    std::vector<Row> rows;
    int index = 0;
    for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
    {
        Row row{item, KvString(), item->order, index++};
        item->GetText(row.text, 0);
        rows.push_back(row);
    }
    const CStringHelper* helper = CStringHelper::GetCurrent();
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        int c = helper->Compare(a.text, b.text, mode, true, -1);
        if (!ascending)
            c = -c;
        if (c != 0)
            return c < 0;
        return a.order < b.order;
    });
    std::vector<KvReportCtrlItem*> items;
    for (const Row& row : rows)
        items.push_back(row.item);
    return items;
}

std::vector<KvReportCtrlItem*> Children(KvReportCtrlData& data)
{
    std::vector<KvReportCtrlItem*> items;
    for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
        items.push_back(item);
    return items;
}

TEST(ReportSortThreads, LargeSortsGiveTheSingleThreadedOrder)
{
    HookRow::uiThread = std::this_thread::get_id();
    struct Case
    {
        const char* what;
        bool hookRows;
        bool ascending;
        bool orders;  // order numbers set (shuffled), else -1 for every row
        int mode;
    } cases[] = {
        {"stored texts, ascending", false, true, false, 1},
        {"stored texts, descending, order numbers", false, false, true, 1},
        {"stored texts, numbers by value", false, true, true, 1 | 0x200},
        {"texts by hook, ascending", true, true, false, 1},
        {"texts by hook, descending", true, false, true, 1},
    };
    for (const Case& c : cases)
    {
        Data data;
        data.hookRows = c.hookRows;
        std::mt19937 random(7);
        static const char* const words[] = {"Apple", "apple", "banana", "Cherry", "date 9", "date 10", "", "éclair"};
        std::vector<int> orders(kRows);
        for (int i = 0; i < kRows; ++i)
            orders[size_t(i)] = i;
        std::shuffle(orders.begin(), orders.end(), random);
        KvReportItemArray items;
        for (int i = 0; i < kRows; ++i)
        {
            KvReportCtrlItem* item = data.CreateItem(nullptr);
            // Few distinct texts: most comparisons end in the tie-break.
            item->SetText(FromUTF8(std::string(words[random() % 8]) + " " + std::to_string(random() % 50)), 0);
            item->SetItemData(intptr_t(random()));
            item->order = c.orders ? orders[size_t(i)] : -1;
            items.Add(item);
        }
        ASSERT_TRUE(data.AppendItems(items, nullptr));
        const std::vector<KvReportCtrlItem*> expected = Expected(data, c.mode, c.ascending);

        HookRow::offThread = 0;
        ASSERT_TRUE(data.SortChildren(nullptr, false, 0, c.mode, c.ascending)) << c.what;
        EXPECT_EQ(0, HookRow::offThread.load()) << c.what << ": texts read on the worker thread";
        EXPECT_TRUE(Children(data) == expected) << c.what;
        EXPECT_TRUE(kvtest::Consistent(data)) << c.what;
        EXPECT_EQ(kRows, data.GetItemCount());

        // The comparison slot itself, with the data as the comparer of the
        // sort's threads, agrees wherever the order numbers decide ties.
        if (c.orders && !c.hookRows)
        {
            KvReportItemArray copy;
            for (KvReportCtrlItem* item = data.GetFirstItem(); item; item = item->GetNextSibling())
                copy.Add(item);
            std::shuffle(copy.GetData(), copy.GetData() + copy.GetCount(), random);
            KvQSort<KvReportCtrlItem*> sorter;
            sorter.Sort(&data, copy.GetData(), copy.GetData() + copy.GetCount() - 1);
            std::vector<KvReportCtrlItem*> bySlot(copy.GetData(), copy.GetData() + copy.GetCount());
            EXPECT_TRUE(bySlot == expected) << c.what;
        }
    }
}

}  // namespace
