// A list report control for the header, column and list tests: cells are
// described from a table (text, progress, link, image, noText) by row and
// column, measured widths can be given per cell, and the owner hooks count
// what the header asks of them.
#pragma once

#include "ReportCtrlTestSupport.h"

#include "ui/report/KvListReportCtrl.h"

#include <map>
#include <utility>

namespace rpttest {

struct CellSpec
{
    std::wstring text;
    bool useText = false;
    int progress = -1;
    bool link = false;
    bool noText = false;
    int imageIndex = -1;
};

// The column numbers in display order.
inline std::vector<int> ColumnOrder(KvColumnReportCtrl* list)
{
    KvCoreArray<int, int> order;
    list->GetColumnOrderArray(order);
    std::vector<int> out;
    for (int i = 0; i < order.GetCount(); ++i)
        out.push_back(order[i]);
    return out;
}

class TestList : public KvListReportCtrl
{
public:
    std::map<std::pair<int, int>, CellSpec> cells;  // (row, column)
    std::map<std::pair<int, int>, int> widths;      // measured widths; unset: the list's own
    std::map<int, int> fixed;                       // GetFixedColumnWidth
    std::set<int> excluded;                         // IsColumnExcludedFromFit
    std::vector<std::wstring> virtualTexts;         // GetVirtualItemText by row
    int sizable = 1;
    int columnsChanged = 0;
    int headerDirty = 0;   // SetDirty calls carrying 0x400
    int virtualCalls = 0;
    int samples = 1000;
    int mode = -1;

    bool GetCellInfo(KvListCellInfo& info) override
    {
        auto it = cells.find({info.row, info.column});
        if (it == cells.end())
            return true;
        const CellSpec& c = it->second;
        if (c.useText)
        {
            info.useText = true;
            info.text = KvString(c.text.c_str());
        }
        info.progress = c.progress;
        info.noText = c.noText;
        info.imageIndex = c.imageIndex;
        if (c.link)
            info.MakeLink();
        return true;
    }
    bool GetVirtualItemText(int index, int /*column*/, KvString& text) override
    {
        ++virtualCalls;
        if (index < 0 || index >= int(virtualTexts.size()))
            return false;
        text = KvString(virtualTexts[size_t(index)].c_str());
        return true;
    }
    int MeasureCellWidth(int column, KvReportCtrlItem* item, IKvFont* font) override
    {
        auto it = widths.find({GetItemIndex(item), column});
        return it != widths.end() ? it->second : KvListReportCtrl::MeasureCellWidth(column, item, font);
    }
    int GetFixedColumnWidth(int column) override { return fixed.count(column) ? fixed[column] : 0; }
    bool IsColumnExcludedFromFit(int column) override { return excluded.count(column) != 0; }
    int GetWidthSampleCount() override { return samples; }
    int GetAutoSizeMode() override { return mode; }
    int IsColumnSizable(int /*column*/) override { return sizable; }
    int OnColumnsChanged() override { return ++columnsChanged; }
    void SetDirty(uint32_t flags) override
    {
        if (flags & 0x400)
            ++headerDirty;
        KvListReportCtrl::SetDirty(flags);
    }
};

class ListTest : public ReportCtrlTest
{
protected:
    // A list of the host at the rectangle with the columns (title, width).
    TestList* MakeList(std::initializer_list<std::pair<const wchar_t*, int>> columns,
                       const KvRect& r = KvRect(0, 0, 400, 200))
    {
        TestList* list = new TestList();
        EXPECT_TRUE(list->Create(KvWndPtr(&host), r.left, r.top, r.right, r.bottom));
        host.AddControl(list, true);
        for (const auto& c : columns)
            list->AddColumn(KvString(c.first), 0, c.second);
        Layout(list);
        return list;
    }
    static void Layout(TestList* list) { static_cast<KvReportCtrlData*>(list)->RecalcLayout(true); }
    static void AddRows(TestList* list, int count)
    {
        for (int i = 0; i < count; ++i)
            list->InsertItemAt(list->GetItemCount(), KvString(std::to_wstring(i).c_str()), -1);
        Layout(list);
    }
    static std::vector<int> Widths(TestList* list)
    {
        std::vector<int> out;
        for (int i = 0; i < list->GetColumnCount(); ++i)
            out.push_back(list->GetColumnWidth(i));
        return out;
    }
    static std::vector<int> Order(TestList* list) { return ColumnOrder(list); }
};

}  // namespace rpttest
