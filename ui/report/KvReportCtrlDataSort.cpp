// Sorting children by a column's texts.
//
// The sort hands sub-ranges of large arrays to its worker thread, so the
// comparison runs on two threads at once. It therefore reads nothing but its
// two keys and the string helper: every text (also those a derived row
// supplies through its GetText) is read here, on the calling thread, before
// the sort starts, and the mode and direction are copies.
#include "ui/report/KvReportCtrlData.h"

#include "core/CStringHelper.h"

#include <vector>

namespace {

// The order of two rows: their texts, negated when descending; equal texts
// by their order numbers, then by their places before the sort, so that
// they keep their previous order whichever the direction.
int CompareRows(const CStringHelper* helper, int mode, bool ascending, const wchar_t* textA, int orderA, int indexA,
                const wchar_t* textB, int orderB, int indexB)
{
    int result = helper->Compare(textA, textB, mode, true, -1);
    if (!ascending)
        result = -result;
    if (result != 0)
        return result;
    if (orderA != orderB)
        return orderA < orderB ? -1 : 1;
    return indexA < indexB ? -1 : (indexA > indexB ? 1 : 0);
}

}  // namespace

struct KvReportCtrlData::SortKey
{
    KvReportCtrlItem* item;
    const wchar_t* text;  // held by the caller's array of texts
    int order;
    int index;
};

class KvReportCtrlData::SortKeyCompare : public IKvQSortCompare<SortKey>
{
public:
    SortKeyCompare(const CStringHelper* helper, int mode, bool ascending)
        : m_helper(helper), m_mode(mode), m_ascending(ascending)
    {
    }
    int Compare(const SortKey* a, const SortKey* b) override
    {
        return CompareRows(m_helper, m_mode, m_ascending, a->text, a->order, a->index, b->text, b->order, b->index);
    }

private:
    const CStringHelper* const m_helper;
    const int m_mode;
    const bool m_ascending;
};

int KvReportCtrlData::Compare(KvReportCtrlItem* const* a, KvReportCtrlItem* const* b)
{
    if (!a || !b || !*a || !*b)
        return 0;
    KvString textA, textB;
    (*a)->GetText(textA, m_sortColumn);
    (*b)->GetText(textB, m_sortColumn);
    return CompareRows(Helper(), m_sortMode, m_sortAscending, textA, (*a)->order, 0, textB, (*b)->order, 0);
}

bool KvReportCtrlData::Sort(KvReportCtrlItem* parent, bool recursive, int column, int mode, bool ascending)
{
    MarkChanged(KvReportChangeFlags::ContentChanged);
    RecalcLayout(false);
    MarkChanged(KvReportChangeFlags::OrderChanged);
    return SortChildren(parent, recursive, column, mode, ascending);
}

bool KvReportCtrlData::SortChildren(KvReportCtrlItem* parent, bool recursive, int column, int mode, bool ascending)
{
    if (!parent)
        parent = m_root;
    if (!parent || !parent->GetChildArray())
        return false;
    m_sortColumn = column;
    m_sortMode = mode;
    m_sortAscending = ascending;
    return SortChildArray(parent, recursive, Helper());
}

bool KvReportCtrlData::SortChildArray(KvReportCtrlItem* parent, bool recursive, CStringHelper* helper)
{
    // A list of parents still to sort instead of recursion: trees may be deep.
    KvReportItemArray pending;
    pending.Add(parent);
    while (!pending.IsEmpty())
    {
        KvReportCtrlItem* next = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        KvReportItemArray* children = next->GetChildArray();
        if (!children)
            continue;
        const int count = children->GetCount();
        if (count >= 2)
        {
            std::vector<KvString> texts(static_cast<size_t>(count));
            std::vector<SortKey> keys(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                KvReportCtrlItem* child = children->GetAt(i);
                child->GetText(texts[size_t(i)], m_sortColumn);
                keys[size_t(i)] = SortKey{child, texts[size_t(i)].GetString(), child->order, i};
            }
            SortKeyCompare comparer(helper, m_sortMode, m_sortAscending);
            KvQSort<SortKey> sorter;
            sorter.Sort(&comparer, keys.data(), keys.data() + count - 1);
            for (int i = 0; i < count; ++i)
                (*children)[i] = keys[size_t(i)].item;
            RelinkChildren(next, 0, count - 1);
            MarkChanged(KvReportChangeFlags::OrderChanged);
        }
        if (recursive)
        {
            for (int i = 0; i < count; ++i)
            {
                if (children->GetAt(i)->GetChildArray())
                    pending.Add(children->GetAt(i));
            }
        }
    }
    return true;
}

void KvReportCtrlData::SetSortState(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
}
