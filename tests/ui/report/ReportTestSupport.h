// The report tests' helpers.
//
// Trees are written as text: "a(b c(d e)) f" is a top-level a with the
// children b and c (c with d and e) and a top-level f; a name written with
// a leading "!" is a header row (Unselectable, set before it is linked). Items are found by
// their path "a/c/d"; Dump writes a tree back in the same form, Selected and
// Expanded list the paths of the selected and expanded items in full tree
// order.
//
// TestData is a report data whose hooks log what they are asked ("expanding
// a 1", "select a 1 0", ...) and can veto or fill children on demand. With
// layout on it also stands in for the layout: RecalcLayout gives every
// shown item (through expanded, not hidden ones) a row rectangle 19 pixels
// high, a row number and an order number, and display indexes count the
// shown selectable items, so navigation and ranges work as they will under
// the real layout.
#pragma once

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"
#include "ui/report/KvReportCtrlData.h"
#include "ui/report/KvTreeReportCtrlItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kvtest {

// Every report test program runs with a throw-away HOME and install folder
// (the image library is then not found: widths are estimated).
class ReportEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", m_home.Path().c_str(), 1);
    }

private:
    TempDir m_home{"kvreport-test"};
};
inline ::testing::Environment* const g_reportEnv = ::testing::AddGlobalTestEnvironment(new ReportEnv);

inline std::string TextOf(KvReportCtrlItem* item)
{
    if (!item)
        return "(null)";
    KvString text;
    item->GetText(text, 0);
    return Narrow(text);
}

inline std::string PathOf(KvReportCtrlData& data, KvReportCtrlItem* item)
{
    if (!item)
        return "(null)";
    if (data.IsRoot(item))
        return "(root)";
    std::string path;
    for (; item && !data.IsRoot(item); item = item->GetParent())
        path = path.empty() ? TextOf(item) : TextOf(item) + "/" + path;
    return path;
}

class TestData : public KvReportCtrlData
{
public:
    std::vector<std::string> log;
    bool layout = false;  // stand in for the layout (see above)
    std::set<std::string> vetoExpand;  // paths whose expansion change is refused
    std::set<std::string> vetoSelect;  // paths CanSelectItem refuses
    // Runs inside OnItemExpanding (fills children on demand).
    std::function<void(KvReportCtrlItem*, bool)> onExpanding;
    // Runs inside CanSelectItem before it answers.
    std::function<void(KvReportCtrlItem*, bool)> onCanSelect;
    int scrollChanges = 0;
    int selectionChanges = 0;
    int layouts = 0;

    std::string Path(KvReportCtrlItem* item) { return PathOf(*this, item); }

    bool OnItemExpanding(KvReportCtrlItem* item, bool expand) override
    {
        log.push_back("expanding " + Path(item) + (expand ? " 1" : " 0"));
        if (onExpanding)
            onExpanding(item, expand);
        return true;
    }
    bool CanExpandItem(KvReportCtrlItem* item, bool expand) override
    {
        return !vetoExpand.count(Path(item)) && KvReportCtrlData::CanExpandItem(item, expand);
    }
    bool OnItemExpanded(KvReportCtrlItem* item, bool expand) override
    {
        log.push_back("expanded " + Path(item) + (expand ? " 1" : " 0"));
        return true;
    }
    bool CanSelectItem(KvReportCtrlItem* item, bool select, int notifyFlags) override
    {
        const std::string path = Path(item);
        log.push_back("select " + path + (select ? " 1 " : " 0 ") + std::to_string(notifyFlags));
        if (onCanSelect)
            onCanSelect(item, select);  // may delete the item
        return !vetoSelect.count(path);
    }
    bool OnSelectionChanged() override
    {
        ++selectionChanges;
        return true;
    }
    bool OnFocusItemDeleted() override
    {
        log.push_back("focus deleted");
        return true;
    }
    bool OnAllItemsDeleted() override
    {
        log.push_back("all deleted");
        return true;
    }
    bool OnScrollChanged() override
    {
        ++scrollChanges;
        return true;
    }
    bool EnsureVisible(KvReportCtrlItem* item, bool showChildren, int mode, int margin) override
    {
        log.push_back("visible " + Path(item) + (showChildren ? " 1" : " 0"));
        (void)mode;
        (void)margin;
        return true;
    }

    // The stand-in layout.
    void RecalcLayout(bool force) override
    {
        (void)force;
        if (!layout)
            return;
        ++layouts;
        for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item;
             item = GetNextItem(item, true, true, 0))
        {
            item->rect.SetEmpty();
            item->order = item->row = item->column = -1;
        }
        int y = 0, row = 0, order = 0;
        for (KvReportCtrlItem* item = GetNextItem(nullptr, false, true, 0); item;
             item = GetNextItem(item, false, true, 0))
        {
            if (item->HasFlag(KvReportItemFlags::Hidden))
                continue;
            item->rect = KvRect(0, y, 200, y + item->GetHeight());
            item->row = row++;
            item->column = 0;
            if (!item->HasFlag(KvReportItemFlags::Unselectable))
                item->order = order++;
            y = item->rect.bottom;
        }
    }
    KvSize GetContentSize(bool withFooter) override
    {
        (void)withFooter;
        int height = 0;
        for (KvReportCtrlItem* item = GetNextItem(nullptr, false, true, 0); item;
             item = GetNextItem(item, false, true, 0))
            height += item->GetHeight();
        return KvSize(200, height);
    }
    int GetItemIndex(KvReportCtrlItem* item) override
    {
        if (!layout || !item || item->HasFlag(KvReportItemFlags::Unselectable))
            return -1;
        RecalcLayout(false);
        return item->order;
    }
    KvReportCtrlItem* GetItemByIndex(int index) override
    {
        if (!layout || index < 0)
            return nullptr;
        RecalcLayout(false);
        for (KvReportCtrlItem* item = GetNextItem(nullptr, false, true, 0); item;
             item = GetNextItem(item, false, true, 0))
        {
            if (item->order == index)
                return item;
        }
        return nullptr;
    }

    using KvReportCtrlData::ApplySelection;
};

// Builds "a(b c(d e)) f" under parent (null: the root), appending.
inline void Build(KvReportCtrlData& data, const std::string& tree, KvReportCtrlItem* parent = nullptr)
{
    std::vector<KvReportCtrlItem*> parents{parent};
    KvReportCtrlItem* last = nullptr;
    size_t i = 0;
    while (i < tree.size())
    {
        const char c = tree[i];
        if (c == ' ')
        {
            ++i;
        }
        else if (c == '(')
        {
            parents.push_back(last);
            ++i;
        }
        else if (c == ')')
        {
            parents.pop_back();
            ++i;
        }
        else
        {
            size_t end = tree.find_first_of(" ()", i);
            if (end == std::string::npos)
                end = tree.size();
            std::string name = tree.substr(i, end - i);
            last = data.CreateItem(parents.back());
            if (name[0] == '!')
            {
                last->ModifyFlags(0, KvReportItemFlags::Unselectable);
                name = name.substr(1);
            }
            last->SetText(FromUTF8(name), 0);
            data.LinkItem(last, parents.back(), KvReportCtrlData::InsertLast, true);
            i = end;
        }
    }
}

// The item at "a/c/d", or null.
inline KvReportCtrlItem* At(KvReportCtrlData& data, const std::string& path)
{
    KvReportCtrlItem* item = nullptr;
    size_t start = 0;
    for (;;)
    {
        size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        item = data.FindItemByText(FromUTF8(part), item, true, false);
        if (!item || end == std::string::npos)
            return item;
        start = end + 1;
    }
}

// The tree (or parent's subtree) in the Build form.
inline std::string Dump(KvReportCtrlData& data, KvReportCtrlItem* parent = nullptr)
{
    std::string out;
    const int count = data.GetChildCount(parent);
    for (int i = 0; i < count; ++i)
    {
        KvReportCtrlItem* child = data.GetChild(parent, i);
        if (!out.empty())
            out += ' ';
        out += TextOf(child);
        if (child->GetChildCount())
            out += "(" + Dump(data, child) + ")";
    }
    return out;
}

// Paths of the items (full tree order) whose flags hold flag, joined by spaces.
inline std::string WithFlag(KvReportCtrlData& data, uint32_t flag)
{
    std::string out;
    for (KvReportCtrlItem* item = data.GetNextItem(nullptr, true, true, 0); item;
         item = data.GetNextItem(item, true, true, 0))
    {
        if (item->HasFlag(flag))
            out += (out.empty() ? "" : " ") + PathOf(data, item);
    }
    return out;
}
inline std::string Selected(KvReportCtrlData& data)
{
    return WithFlag(data, KvReportItemFlags::Selected);
}
inline std::string Expanded(KvReportCtrlData& data)
{
    return WithFlag(data, KvReportItemFlags::Expanded);
}

// Items of a list of paths, as a request.
inline KvReportItemArray Items(KvReportCtrlData& data, const std::vector<std::string>& paths)
{
    KvReportItemArray items;
    for (const std::string& path : paths)
        items.Add(At(data, path));
    return items;
}

// Every children array against the sibling and parent links, and the
// counters against the items the tree holds.
inline ::testing::AssertionResult Consistent(KvReportCtrlData& data)
{
    int items = 0, unselectable = 0;
    std::vector<KvReportCtrlItem*> pending{data.GetRoot()};
    while (!pending.empty())
    {
        KvReportCtrlItem* parent = pending.back();
        pending.pop_back();
        const int count = parent->GetChildCount();
        if (parent->GetChildArray() && count == 0)
            return ::testing::AssertionFailure() << PathOf(data, parent) << " keeps an empty children array";
        for (int i = 0; i < count; ++i)
        {
            KvReportCtrlItem* child = parent->GetChild(i);
            const std::string where = PathOf(data, child);
            if (child->GetParent() != parent)
                return ::testing::AssertionFailure() << where << ": wrong parent";
            if (child->GetPrevSibling() != (i > 0 ? parent->GetChild(i - 1) : nullptr))
                return ::testing::AssertionFailure() << where << ": wrong previous sibling";
            if (child->GetNextSibling() != (i + 1 < count ? parent->GetChild(i + 1) : nullptr))
                return ::testing::AssertionFailure() << where << ": wrong next sibling";
            if (!data.IsInTree(child))
                return ::testing::AssertionFailure() << where << ": not in the set of linked items";
            ++items;
            if (child->HasFlag(KvReportItemFlags::Unselectable))
                ++unselectable;
            pending.push_back(child);
        }
    }
    if (items != data.GetItemCount() || unselectable != data.GetUnselectableCount())
        return ::testing::AssertionFailure() << "counters " << data.GetItemCount() << "/"
                                             << data.GetUnselectableCount() << " for " << items << "/"
                                             << unselectable << " items";
    return ::testing::AssertionSuccess();
}

}  // namespace kvtest
