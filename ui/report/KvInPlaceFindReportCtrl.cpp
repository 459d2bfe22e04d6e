/*
 * Searches the report's items for a text and shows a bar with the find controls. The bar keeps no
 * search state: its handlers store the typed text in the report's findText and call Find there.
 * ShowFindBar only sets findBarShown and forces a layout, and LayoutFindBar then creates or
 * deletes the bar to match. Find walks on from the selected item, wraps at most once, selects what
 * it found and reports to the bar's status field if there is one. The selection is therefore also
 * the position from which the next search continues.
 */
#include "ui/report/KvInPlaceFindReportCtrl.h"

#include "system/KvPath.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/report/KvReportCtrlItem.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndBackground.h"

#include <algorithm>

// ---- the bar ----

KvInPlaceFindToolbarWnd::~KvInPlaceFindToolbarWnd()
{
    for (KvWndPtr* handle :
         {static_cast<KvWndPtr*>(&closeButton), static_cast<KvWndPtr*>(&findEdit), static_cast<KvWndPtr*>(&findNextButton),
          static_cast<KvWndPtr*>(&findPreviousButton), static_cast<KvWndPtr*>(&findAllButton),
          static_cast<KvWndPtr*>(&statusStatic)})
        handle->Release();
}

void KvInPlaceFindToolbarWnd::OnInitialize()
{
    KvControlWnd::OnInitialize();
    closeButton = AddButton(Translate(L"Close"));
    // findText belongs to the report and outlives the bar, so a bar opened again starts with the
    // last search text.
    findEdit = AddEditCtrl(owner ? owner->findText : KvString());
    if (findEdit.IsValid())
        AddAttachedLabel(findEdit, Translate(L"Find:"), 0);
    findNextButton = AddButton(Translate(L"Find Next (F3)"));
    findPreviousButton = AddButton(Translate(L"Find Previous"));
    findAllButton = AddButton(Translate(L"Find All"));
    statusStatic = AddStatic(KvString());

    // The table copies the handles, so it has to follow the creation of all controls.
    const struct
    {
        KvWndPtr control;
        int code;
        bool (KvInPlaceFindToolbarWnd::*handler)();
    } callbacks[] = {
        {closeButton, KV_NOTIFY_CLICK, &KvInPlaceFindToolbarWnd::OnCloseClicked},
        {findNextButton, KV_NOTIFY_CLICK, &KvInPlaceFindToolbarWnd::OnFindNextClicked},
        {findPreviousButton, KV_NOTIFY_CLICK, &KvInPlaceFindToolbarWnd::OnFindPreviousClicked},
        {findAllButton, KV_NOTIFY_CLICK, &KvInPlaceFindToolbarWnd::OnFindAllClicked},
        {findEdit, KvEditCtrl::NotifyChange, &KvInPlaceFindToolbarWnd::OnFindTextChanged},
    };
    for (const auto& entry : callbacks)
    {
        // A control that could not be created gets no callback; the rest of the bar still works.
        if (!entry.control.IsValid())
            continue;
        KvCallbackHandlers handlers;
        // Copied out of the entry because the lambda outlives this local table. The handler's bool
        // result is dropped.
        auto handler = entry.handler;
        handlers.plain = [this, handler] { (this->*handler)(); };
        static_cast<KvCallbackWnd*>(entry.control.Get())->AddNotificationCallback(this, entry.code, handlers);
    }
}

bool KvInPlaceFindToolbarWnd::OnCloseClicked()
{
    // Hiding the bar leads to a layout that hands this very window to DeleteControl, so no member
    // may be used after the call.
    return owner->ShowFindBar(false);
}

bool KvInPlaceFindToolbarWnd::OnFindNextClicked()
{
    return owner->Find(FindNext) != 0;
}

bool KvInPlaceFindToolbarWnd::OnFindPreviousClicked()
{
    return owner->Find(FindPrevious) != 0;
}

bool KvInPlaceFindToolbarWnd::OnFindAllClicked()
{
    return owner->Find(FindAll) != 0;
}

bool KvInPlaceFindToolbarWnd::OnFindTextChanged()
{
    // Find reads only the report's findText, so the new text must be stored before the search.
    if (findEdit.IsValid())
        owner->findText = findEdit->GetWindowText();
    return owner->Find(FindIncremental) != 0;
}

KvSize KvInPlaceFindToolbarWnd::GetIdealSize(const KvSizeRequest* /*request*/)
{
    return KvSize(-1, std::max(GetDefaultControlHeight(), GetLinesHeight(1)) + ExtraHeight);
}

void KvInPlaceFindToolbarWnd::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    if (!layout)
        return;
    // The controls take their places from left to right in the order of these calls, and the
    // status text fills what is left, so it must stay last.
    layout->Deflate(Inset);
    if (closeButton.IsValid())
        LayoutLeft(closeButton, layout, 0);
    if (findEdit.IsValid())
    {
        // The attached label "Find:" takes its room from the field's.
        const KvRect r = layout->PlaceLeft(FieldWidth, -1, GetSpacing(1));
        SetChildRect(findEdit, r.left, r.top, r.right, r.bottom, true);
    }
    for (KvTypedWndPtr<KvButton>* button : {&findNextButton, &findPreviousButton, &findAllButton})
    {
        if (button->IsValid())
            LayoutLeft(*button, layout);
    }
    if (statusStatic.IsValid())
        LayoutFill(statusStatic, layout);
}

bool KvInPlaceFindToolbarWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    IKvSkinning* skin = GetSkinning(false);
    // The skin's background goes first, or it would cover the controls. Without a matching skin
    // item only the controls are drawn.
    if (buffer && skin && skin->HasItem(L"List", L"InPlaceFindToolbar"))
    {
        if (IKvSkinningItem* item = skin->GetItem(L"List", L"InPlaceFindToolbar", false))
            item->Draw(buffer->GetImage(), buffer->ToImage(GetClientRect()), 0);
    }
    DrawControls(buffer, left, top, right, bottom, cursor);
    return true;
}

// ---- the report ----

KvInPlaceFindReportCtrl::~KvInPlaceFindReportCtrl()
{
    findToolbar.Release();
    findWords.RemoveAll();
    findText.Empty();
}

void KvInPlaceFindReportCtrl::OnTerminate()
{
    KvTooltipReportCtrl::OnTerminate();
}

bool KvInPlaceFindReportCtrl::LayoutHeader(CLayoutHelper& layout)
{
    // The bar takes its strip before the base lays out the header, which then works with the
    // remaining room.
    LayoutFindBar(&layout);
    return KvTooltipReportCtrl::LayoutHeader(layout);
}

int KvInPlaceFindReportCtrl::LayoutFindBar(CLayoutHelper* layout)
{
    if (!findBarShown)
    {
        if (findToolbar.IsValid())
        {
            // The member is released before the deletion and a local handle carries the window, so
            // code run meanwhile sees no bar.
            KvWndPtr bar = findToolbar;
            findToolbar.Release();
            DeleteControl(&bar, true);
        }
        return 1;
    }
    if (!findToolbar.IsValid())
    {
        KvInPlaceFindToolbarWnd* bar = new KvInPlaceFindToolbarWnd(this);
        if (!bar->Create(KvWndPtr(this)))
        {
            // The bar was not yet added as a control, so it is deleted here. findBarShown stays
            // true, and the next layout tries again.
            delete bar;
            return 1;
        }
        AddControl(bar, true);
        findToolbar = KvTypedWndPtr<KvInPlaceFindToolbarWnd>(bar);
        InvalidateRect(false, nullptr, 0);
    }
    if (layout)
        LayoutBottom(findToolbar, layout, 0);
    return 1;
}

bool KvInPlaceFindReportCtrl::SplitFindText(const KvString& text, KvStringArray& words)
{
    words.Split(text, L" ", 0, true);
    return true;
}

bool KvInPlaceFindReportCtrl::ItemMatchesFindText(KvReportCtrlItem* item, const KvString& text)
{
    return MatchesSearchText(text, item);
}

bool KvInPlaceFindReportCtrl::OnFindFinished()
{
    return true;
}

bool KvInPlaceFindReportCtrl::ShowFindBar(bool show)
{
    // Asking for a bar that is already shown acts as Find Next.
    if (show && findBarShown)
    {
        Find(FindNext);
        return true;
    }
    findBarShown = show;
    // This layout pass creates or deletes the bar, so findToolbar can be given the focus only
    // afterwards.
    static_cast<KvReportCtrlData*>(this)->RecalcLayout(true);
    if (show && findToolbar.IsValid() && findToolbar->findEdit.IsValid())
        findToolbar->findEdit->SetFocus();
    return true;
}

// Gives the item after or before the given one, going round the end once. wrapped is both input
// and output: the first passage over the end sets it, the second returns null and ends the search.
// FindAll begins at the first item and so needs no wrap.
KvReportCtrlItem* KvInPlaceFindReportCtrl::GetNextFindItem(KvReportCtrlItem* item, KvFindDirection direction,
                                                          bool& wrapped)
{
    KvReportCtrlItem* next = direction == FindPrevious ? GetPreviousItem(item, true, true, 0)
                                                       : GetNextItem(item, true, true, 0);
    // Walking can arrive at the root, which is not a searchable row; it is treated as the end of
    // the list.
    if (next && IsRoot(next))
        next = nullptr;
    if (next)
        return next;
    if (wrapped || direction == FindAll)
        return nullptr;
    wrapped = true;
    return direction == FindPrevious ? GetLastItem(true) : GetFirstItem();
}

int KvInPlaceFindReportCtrl::Find(KvFindDirection direction)
{
    KvInPlaceFindToolbarWnd* bar = findToolbar.Get();
    // The search also works with no bar open; only the status text is then left out.
    KvStatic* status = bar && bar->statusStatic.IsValid() ? bar->statusStatic.Get() : nullptr;
    // An empty text is not searched; the words and the status of the previous search are cleared.
    if (findText.IsEmpty())
    {
        findWords.RemoveAll();
        SelectAll(0);
        if (status)
            status->SetWindowText(KvString());
        InvalidateRect(false, nullptr, 0);
        return 0;
    }

    KvReportCtrlItem* current = GetSelectedItem(false);
    bool wrapped = false;
    KvReportCtrlItem* start = nullptr;
    if (direction == FindAll)
        start = GetFirstItem();
    else if (!current)
        start = direction == FindPrevious ? GetLastItem(true) : GetFirstItem();
    else if (direction == FindIncremental)
        start = current;
    else
    {
        // Next and Previous begin one item beyond the selection, and this step may already wrap.
        // With A, B, C and D and C selected, Find Next tests D, wraps, then tests A, B and finally
        // C, so a sole match finds itself again.
        start = GetNextFindItem(current, direction, wrapped);
        if (!start)
            start = direction == FindPrevious ? GetLastItem(true) : GetFirstItem();
    }

    findWords.RemoveAll();
    // The words are stored before the first item is tested, although the test below is given the
    // whole text.
    SplitFindText(findText, findWords);

    KvReportItemArray matches;
    for (KvReportCtrlItem* item = start; item;)
    {
        if (ItemMatchesFindText(item, findText))
        {
            matches.Add(item);
            if (direction != FindAll)
                break;
        }
        item = GetNextFindItem(item, direction, wrapped);
        // A search begun in the middle meets its starting item again after the wrap; every item
        // has been tested by then.
        if (item == start)
            break;
    }
    OnFindFinished();
    SetSelection(matches, false, 1, false, 0);
    if (matches.GetCount() > 0)
    {
        KvReportCtrlItem* first = matches.GetAt(0);
        KvReportCtrlItem* parent = first->GetParent();
        if (IsItemInView(first, true, true))
            EnsureVisible(first, true, 0, true);
        else if (parent && !IsRoot(parent))
        {
            // The parent is brought into view first and the match second, so the match has the
            // last word on the scroll position.
            EnsureVisible(parent, false, 2, true);
            EnsureVisible(first, true, 0, true);
        }
        else
            EnsureVisible(first, false, 2, true);
    }
    if (status)
    {
        KvString text;
        // The order sets the priority: no match outranks the wrap message, and the wrap message
        // outranks the count. A single match found without wrapping leaves the text empty, which
        // clears an older message.
        if (matches.GetCount() == 0)
            text = Translate(L"No matches found");
        else if (wrapped)
            text = Translate(direction == FindPrevious ? L"Reached top of list, continued from bottom"
                                                       : L"Reached end of list, continued from top");
        else if (matches.GetCount() > 1)
        {
            text = Translate(L"Found %s");
            // The count is put in after translation, so a translated sentence may hold %s at any
            // position.
            text.Replace(L"%s", FormatCount(matches.GetCount(), L"match", L"es"));
        }
        status->SetWindowText(text);
    }
    InvalidateRect(false, nullptr, 0);
    return 0;
}
