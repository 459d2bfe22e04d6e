/*
 * Lists the suggestion categories' results in a popup and hands the row the user picks back to its
 * category. FillList rebuilds the list: it locks each listed category in turn, stores a reference
 * to its result array in heldResults and adds rows whose item data is a bare pointer to a result,
 * with the category's index as text in a second column. ChooseItem reads both back on a click or
 * activation. Rows must therefore be deleted before heldResults is cleared.
 */
#include "ui/edit/KvSuggestionWnd.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/window/CLayoutHelper.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>

const wchar_t* const KvSuggestionWnd::ClassName = L"Tavrin Popup Class";

// --- header row ------------------------------------------------------------------------------------

KvSuggestionReportCtrlHeaderItem::KvSuggestionReportCtrlHeaderItem(KvReportCtrlData* data, bool italic)
    : KvTreeReportCtrlItem(data), italic(italic)
{
}

KvSuggestionReportCtrlHeaderItem::~KvSuggestionReportCtrlHeaderItem() = default;

int KvSuggestionReportCtrlHeaderItem::GetHeight()
{
    // Dividing as a double and rounding gives the nearest whole height: a base of 18 makes 2160 /
    // 100.0 = 21.6, so 22, where integer division would give 21.
    const int base = KvTreeReportCtrlItem::GetHeight();
    return int(std::lround(base * 120 / 100.0));
}

int KvSuggestionReportCtrlHeaderItem::GetSpaceBeforeItem()
{
    return SpaceBetweenCategories;
}

bool KvSuggestionReportCtrlHeaderItem::AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font)
{
    KvTreeReportCtrlItem::AdjustFont(control, font);
    if (italic)
        font.Italic = true;
    else
        font.Weight = 600;
    return true;
}

// --- list ------------------------------------------------------------------------------------------

KvSuggestionReportCtrl::~KvSuggestionReportCtrl() = default;

// Header, see-all and searching rows get no text in CategoryColumn and drop out at the empty
// check; a see-all row also has 0 as its item data. On false the callers pass the event to the
// base class.
bool KvSuggestionReportCtrl::ChooseItem(KvReportCtrlItem* item)
{
    if (!item || !owner)
        return false;
    KvString column;
    item->GetText(column, CategoryColumn);
    if (column.IsEmpty())
        return false;
    const int index = column.ToInt();
    KvSuggestionCategory* category = owner->GetCategory(index);
    KvSuggestionResult* result = reinterpret_cast<KvSuggestionResult*>(item->GetItemData());
    if (!category || !result)
        return false;
    // Choose gets a clone because the row's own result is only sure to live while heldResults
    // keeps its array, and a refill or the popup's end clears that. The item is not touched after
    // the call.
    std::unique_ptr<KvSuggestionResult> copy(result->Clone());
    category->Choose(copy.get());
    return true;
}

bool KvSuggestionReportCtrl::OnItemClick(KvReportCtrlItem* item, const KvPoint& point)
{
    if (ChooseItem(item))
        return true;
    return KvReportCtrlEx::OnItemClick(item, point);
}

bool KvSuggestionReportCtrl::OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard)
{
    if (ChooseItem(item))
        return true;
    return KvReportCtrlEx::OnItemActivate(item, point, byKeyboard);
}

// --- popup -----------------------------------------------------------------------------------------

KvSuggestionWnd::~KvSuggestionWnd()
{
    // The rows point into the held arrays: they go first.
    if (list.IsValid())
        list->DeleteAllItems();
    heldResults.RemoveAll(true);
}

void KvSuggestionWnd::OnInitialize()
{
    KvPopupWnd::OnInitialize();
    // The class the window manager and tools see.
    if (Display* display = GetXDisplay())
    {
        static char resName[] = "Tavrin Popup Class";
        XClassHint hint;
        hint.res_name = resName;
        hint.res_class = resName;
        XSetClassHint(display, GetHandle(), &hint);
    }
    KvSuggestionReportCtrl* report = new KvSuggestionReportCtrl(owner);
    // On failure the list pointer stays unset and no timer starts; OnLayout, FillList and the
    // destructor all test for that.
    if (!report->Create(KvWndPtr(this), 0, 0, 0, 0))
    {
        delete report;
        return;
    }
    report->SetIndentLeafItems(true);
    report->SetBorder(true);
    report->SetAutoExpandOnSelect(true);
    report->SetHorizontalNavigation(true);
    report->SetNoScrollAnimation(true);
    AddControl(report, true);
    list = report;
    SetTimer(KvSuggestion::TimerAutoClose, KvSuggestion::AutoCloseMs);
}

void KvSuggestionWnd::OnLayout(CLayoutHelper* layout)
{
    KvPopupWnd::OnLayout(layout);
    if (list.IsValid())
        LayoutFill(list, layout);
}

intptr_t KvSuggestionWnd::OnTimer(unsigned id)
{
    if (id == KvSuggestion::TimerAutoClose)
    {
        // Closing destroys this window: nothing of it is touched after.
        if (owner)
            owner->CheckAutoClose();
        return 0;
    }
    if (id == KvSuggestion::TimerRefill)
    {
        // Killing the timer first makes the refill one-shot; done after the call, it would also
        // cancel a refill timer started during it.
        KillTimer(KvSuggestion::TimerRefill);
        if (owner)
            owner->FillAndPositionWindow();
        return 0;
    }
    return KvPopupWnd::OnTimer(id);
}

// hasContent turns true once a listed category has results or asks to be shown when empty, even if
// that adds just a header. The searching row at the end does not set it.
void KvSuggestionWnd::FillList(bool* hasContent)
{
    *hasContent = false;
    KvSuggestionReportCtrl* report = list.Get();
    if (!report || !owner)
        return;
    report->MarkChanged(0x1000);
    report->DeleteAllItems();
    heldResults.RemoveAll(true);
    bool gotHeader = false;
    bool anySearching = false;
    const int expanded = owner->GetExpandedCategory();
    for (int j = 0; j < owner->GetCategoryCount(); ++j)
    {
        // -1 lists all categories, any other value just that one: with 1 out of three, categories
        // 0 and 2 are skipped.
        if (expanded != -1 && expanded != j)
            continue;
        KvSuggestionCategory* category = owner->GetCategory(j);
        bool searching = false;
        KvSuggestionResultArray* shown = category->LockResults(&searching);
        const int count = shown ? shown->GetCount() : 0;
        // The reference is taken while the category is still locked and keeps the array alive for
        // the rows after UnlockResults. A null array adds an entry too.
        heldResults.Add(new KvSuggestionResultsPtr(shown));
        if (count > 0 || category->ShowWhenEmpty())
        {
            bool italic = false;
            const KvString header = category->GetHeaderText(searching, count, &italic);
            KvReportCtrlItem* parent = nullptr;
            if (!header.IsEmpty())
            {
                KvSuggestionReportCtrlHeaderItem* row = new KvSuggestionReportCtrlHeaderItem(report, italic);
                row->SetText(header.GetString(), 0);
                row->ModifyFlags(0, KvReportItemFlags::Unselectable);
                parent = report->LinkItem(row, nullptr, KvReportCtrlData::InsertLast, true);
                gotHeader = true;
            }
            KvString index;
            index.SetInt(j);
            // The stored index is j, the category's place in the owner and not among the listed
            // ones, because ChooseItem passes it to GetCategory: if only category 2 is listed, its
            // rows still carry "2".
            auto addRow = [&](KvReportCtrlItem* under, KvSuggestionResult* result) {
                KvReportCtrlItem* row = report->InsertItem(under, result->text.GetString(), -1,
                                                           reinterpret_cast<intptr_t>(result),
                                                           KvReportCtrlData::InsertLast);
                if (row)
                    row->SetText(index.GetString(), KvSuggestionReportCtrl::CategoryColumn);
            };
            if (category->ShowTopResults())
            {
                int top[3];
                shown->GetTopThree(top);
                for (int k = 0; k < 3; ++k)
                {
                    if (top[k] >= 0)
                        addRow(parent, shown->GetAt(top[k]));
                }
                // With five results the best three come first, then a folded row "See all 5
                // results" with all five beneath it, those three included. Exactly three results
                // get no such row. For a truncated array the text says "first", since count covers
                // just the results held.
                if (count > 3)
                {
                    KvString text;
                    text.Format(Translate(shown->truncated ? L"See first %d results" : L"See all %d results")
                                    .GetString(),
                                count);
                    KvReportCtrlItem* all = report->InsertItem(parent, text.GetString(), -1, 0,
                                                               KvReportCtrlData::InsertLast);
                    for (int k = 0; all && k < count; ++k)
                        addRow(all, shown->GetAt(k));
                    if (all)
                        report->ExpandItem(all, 0, false);
                }
            }
            else
            {
                for (int k = 0; k < count; ++k)
                    addRow(parent, shown->GetAt(k));
            }
            if (parent)
                report->ExpandItem(parent, 1, false);
            *hasContent = true;
        }
        category->UnlockResults();
        anySearching = anySearching || searching;
    }
    // The walk stops at the first row without the Unselectable flag, which a see-all row lacks
    // too. An empty list leaves onlyHeaders true, so it can get the searching row as well.
    bool onlyHeaders = true;
    for (KvReportCtrlItem* row = report->GetNextItem(nullptr, true, true, 0); row;
         row = report->GetNextItem(row, true, true, 0))
    {
        if (!row->HasFlag(KvReportItemFlags::Unselectable))
        {
            onlyHeaders = false;
            break;
        }
    }
    if (onlyHeaders && anySearching)
    {
        KvSuggestionReportCtrlHeaderItem* row = new KvSuggestionReportCtrlHeaderItem(report, false);
        row->SetText(Translate(L"Searching...").GetString(), 0);
        row->ModifyFlags(0, KvReportItemFlags::Unselectable);
        report->LinkItem(row, nullptr, KvReportCtrlData::InsertLast, true);
    }
    // Below headers the results are indented and the headers show no expander. Without headers a
    // see-all row stands at the top level and needs one to unfold. The searching row does not
    // count as a header here.
    report->SetIndentLeafItems(gotHeader);
    report->SetShowTopLevelExpanders(!gotHeader);
    report->SetScrollPosition(-1, 0);
    if (owner->AutoSelectFirst())
        report->SelectTopItem(true);
    else
        report->DeselectAll();
}
