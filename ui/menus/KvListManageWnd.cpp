// KvListManageWnd: the owner-backed list, its commands, the tree rules of
// moving and nesting, and the button column or "Commands..." menu.
#include "ui/menus/KvListManageWnd.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>

namespace
{

const wchar_t* const DividerText = L"<divider>";

bool Is(const KvString& text, const wchar_t* command)
{
    return text == Translate(command);
}

}  // namespace

// --- the owner's defaults ------------------------------------------------------------------

bool IKvListManageCallback::AddItem(KvListManageWnd*, int, int, int, int, int, int*)
{
    return false;
}

bool IKvListManageCallback::EditItem(KvListManageWnd*, int, int, int, int, int)
{
    return false;
}

bool IKvListManageCallback::RemoveItem(KvListManageWnd*, int, int, int, int, int)
{
    return false;
}

bool IKvListManageCallback::MoveItem(KvListManageWnd*, int, int)
{
    return false;
}

bool IKvListManageCallback::NestItem(KvListManageWnd*, bool, int, int, int*)
{
    return false;
}

bool IKvListManageCallback::HandleCommand(KvListManageWnd*, int, const KvString&, int, int, int, int)
{
    return false;
}

int IKvListManageCallback::IsCommandEnabled(KvListManageWnd*, int, const KvString&)
{
    return -1;
}

// --- the window ---------------------------------------------------------------------------

KvListManageWnd::~KvListManageWnd() = default;

KvControlWnd* KvListManageWnd::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    KvListManageWnd* wnd = new KvListManageWnd();
    // The handle is there before the first Refill calls the owner, who may use it.
    if (spec.outHandle)
        *spec.outHandle = KvWndPtr(wnd);
    wnd->Create(KvWndPtr(parent),
                static_cast<IKvListManageCallback*>(const_cast<void*>(spec.settings)));
    return wnd;
}

bool KvListManageWnd::Create(const KvWndPtr& parent, IKvListManageCallback* ownerCallback)
{
    callback = ownerCallback;
    return KvControlWnd::Create(parent);
}

void KvListManageWnd::OnInitialize()
{
    KvControlWnd::OnInitialize();
    KvListManageList* made = new KvListManageList(this);
    made->Create(KvWndPtr(this), 0, 0, 0, 0);
    AddControl(made, true);
    list = KvTypedWndPtr<KvListManageList>(KvWndPtr(made));
    made->showHeader = false;
    made->SetSingleSelection(true);
    // Toggling a check box selects its row.
    made->SetSelectOnCheck(true);
    made->editable = false;
    made->AddNotificationCallback(this, KvReportCtrl::ItemActivatedCode, KvCallbackHandlers::Bind(this, &KvListManageWnd::OnListActivate));

    commandsButton = KvControlWnd::AddButton(Translate(L"Commands..."));
    if (commandsButton.IsValid())
    {
        commandsButton->AddNotificationCallback(this, KV_NOTIFY_CLICK,
                                                KvCallbackHandlers::Bind(this, &KvListManageWnd::OnCommandsButton));
        commandsButton->Show(false);
    }
    Refill(true, 0);
}

void KvListManageWnd::SetButtons(bool add, bool edit, bool remove, bool preset, bool showMoveUp, bool showMoveDown)
{
    DestroyButtons();
    if (add)
        AddButton(Translate(L"Add..."), 1, true, true);
    if (edit)
        AddButton(Translate(L"Edit..."), 1, true, true);
    if (remove)
        AddButton(Translate(L"Remove"), 1, true, true);
    if (preset)
        AddButton(Translate(L"Preset"), 1, true, false);
    AddButton(DividerText, 0, false, true);
    if (allowReorder)
    {
        AddButton(Translate(L"Move Up"), 0, showMoveUp, true);
        AddButton(Translate(L"Move Down"), 0, showMoveDown, true);
    }
    if (allowNest)
    {
        AddButton(DividerText, 0, false, true);
        AddButton(Translate(L"Nest"), 0, true, true);
        AddButton(Translate(L"Unnest"), 0, true, true);
    }
    RequestLayout();
}

void KvListManageWnd::AddButton(const KvString& text, int topGroup, bool inColumn, bool inMenu)
{
    KvListManageButtonInfo* info = new KvListManageButtonInfo();
    info->text = text;
    info->topGroup = topGroup;
    info->inColumn = inColumn;
    info->inMenu = inMenu;
    info->button = KvControlWnd::AddButton(text);
    if (info->button.IsValid())
    {
        info->button->AddNotificationCallback(this, KV_NOTIFY_CLICK,
                                              KvCallbackHandlers::Bind(this, &KvListManageWnd::OnButtonClick));
        // A divider or a menu-only command has no place in the column.
        info->button->Show(inColumn && IsWindowEnabled(false));
    }
    buttons.Add(info);
    UpdateButton(buttons.GetCount() - 1);
}

void KvListManageWnd::DestroyButtons()
{
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        KvWndPtr button(buttons[i]->button);
        if (button.IsValid())
            DeleteControl(&button, true);
    }
    buttons.RemoveAll();
}

int KvListManageWnd::GetItemCount()
{
    return callback ? std::max(0, callback->GetItemCount(this)) : 0;
}

int KvListManageWnd::GetItemLevel(int index)
{
    return callback ? callback->GetItemLevel(this, index) : 0;
}

KvString KvListManageWnd::GetRowText(int index)
{
    KvString text;
    for (int level = GetItemLevel(index); level > 0; --level)
        text += indent;
    return text + (callback ? callback->GetItemText(this, index) : KvString());
}

int KvListManageWnd::GetSelectedIndex()
{
    return list.IsValid() ? list->GetSelectedIndex(false) : -1;
}

void KvListManageWnd::Refill(bool rebuild, int selectIndex)
{
    if (filling || !list.IsValid())
        return;
    filling = true;
    KvListManageList* rows = list.Get();
    rows->MarkChanged(KvReportChangeFlags::ContentChanged);
    const int count = GetItemCount();
    if (rebuild)
    {
        if (selectIndex == -1 || selectIndex == -2)
        {
            const int current = GetSelectedIndex();
            selectIndex = current == -1 && selectIndex == -1 ? 0 : current;
        }
        const KvPoint scroll = rows->GetScrollPosition();
        rows->DeleteAllItems();
        rows->DeleteAllColumns();
        rows->SetCheckBoxes(showCheckBoxes ? 1 : 0);
        rows->InsertColumn(0, Translate(L"Name"), 0, -1);
        for (int i = 0; i < count; ++i)
        {
            KvReportCtrlItem* item = rows->InsertItemAt(i, GetRowText(i), -1);
            if (item)
                item->SetCheckBits(callback->GetItemCheck(this, i) & 3);
        }
        static_cast<KvReportCtrlData*>(rows)->RecalcLayout(true);
        rows->SetScrollPosition(rows->GetScrollPosition().x, scroll.y);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            KvReportCtrlItem* item = rows->GetItemByIndex(i);
            if (!item)
                continue;
            rows->SetItemTextString(item, 0, GetRowText(i));
            item->SetCheckBits(callback->GetItemCheck(this, i) & 3);
        }
        rows->MarkChanged(KvReportChangeFlags::ChecksChanged);
    }
    if (selectIndex >= 0)
    {
        KvReportCtrlItem* item = rows->GetItemByIndex(selectIndex);
        const bool changed = item && rows->SelectItem(item, false, 1, true, 0);
        if (!changed && callback && IsCreated(true))
            callback->OnSelectionChanged(this, GetSelectedIndex());
    }
    for (int i = 0; i < buttons.GetCount(); ++i)
        UpdateButton(i);
    rows->InvalidateRect(false, nullptr, 0);
    filling = false;
}

// --- the tree ------------------------------------------------------------------------------

int KvListManageWnd::GetDescendantCount(int index)
{
    const int count = GetItemCount();
    if (index < 0 || index >= count)
        return 0;
    const int level = GetItemLevel(index);
    int n = 0;
    while (index + 1 + n < count && GetItemLevel(index + 1 + n) > level)
        ++n;
    return n;
}

int KvListManageWnd::GetParentIndex(int index)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    const int level = GetItemLevel(index);
    for (int i = index - 1; i >= 0; --i)
    {
        if (GetItemLevel(i) < level)
            return i;
    }
    return -1;
}

int KvListManageWnd::FindMoveTarget(int index, int direction, int* newIndex)
{
    if (newIndex)
        *newIndex = -1;
    const int count = GetItemCount();
    if (index < 0 || index >= count)
        return -1;
    const int step = direction < 1 ? -1 : 1;
    const int level = GetItemLevel(index);
    int d = index;
    for (;;)
    {
        const int next = std::min(std::max(d + step, 0), count - 1);
        if (next == d)
            return -1;  // the list ends
        d = next;
        const int at = GetItemLevel(d);
        if (at < level)
            return -1;  // the parent ends
        if (at > level)
            continue;   // inside a sibling's subtree, or the entry's own
        if (newIndex)
            *newIndex = step < 0 ? d : d + GetDescendantCount(d) - GetDescendantCount(index);
        return d;
    }
}

bool KvListManageWnd::GetNestTarget(bool nest, int index, int* newParent)
{
    const int count = GetItemCount();
    if (index < 0 || index >= count)
        return false;
    if (nest)
    {
        // Only below an earlier sibling (or a deeper entry of one), never below the parent.
        if (index < 1 || GetItemLevel(index - 1) < GetItemLevel(index))
            return false;
        *newParent = FindMoveTarget(index, -1, nullptr);
        return true;
    }
    if (GetItemLevel(index) < 1)
        return false;
    *newParent = GetParentIndex(GetParentIndex(index));
    return true;
}

// --- commands ------------------------------------------------------------------------------

bool KvListManageWnd::IsCommandEnabled(const KvString& text, int selected)
{
    if (callback)
    {
        const int answer = callback->IsCommandEnabled(this, selected, text);
        if (answer != -1)
            return answer != 0;
    }
    if (Is(text, L"Add..."))
        return true;
    if (Is(text, L"Remove") || Is(text, L"Edit..."))
        return selected >= 0;
    if (Is(text, L"Move Up") || Is(text, L"Move Down"))
        return allowReorder && FindMoveTarget(selected, Is(text, L"Move Up") ? -1 : 1, nullptr) >= 0;
    const bool nest = Is(text, L"Nest");
    if (nest || Is(text, L"Unnest"))
    {
        int newParent = -1;
        if (!callback || !GetNestTarget(nest, selected, &newParent))
            return false;
        int select = nest ? -1 : 0;
        return callback->NestItem(this, true, selected, newParent, &select);
    }
    return true;
}

void KvListManageWnd::UpdateButton(int index)
{
    if (index < 0 || index >= buttons.GetCount())
        return;
    KvListManageButtonInfo* info = buttons[index];
    if (!info->button.IsValid())
        return;
    const bool enabled = IsWindowEnabled(false) && IsCommandEnabled(info->text, GetSelectedIndex());
    info->button->EnableWindow(enabled);
}

void KvListManageWnd::EnableWindow(bool enable)
{
    KvControlWnd::EnableWindow(enable);
    if (list.IsValid())
        list->EnableWindow(enable);
    for (int i = 0; i < buttons.GetCount(); ++i)
        UpdateButton(i);
    RequestLayout();
}

void KvListManageWnd::ExecuteCommand(const KvString& text, int left, int top, int right, int bottom)
{
    if (!callback)
        return;
    // The owner may close the window from inside any of its answers.
    KvWndDeleteProbe probe(this);
    const int s = GetSelectedIndex();
    const bool handled = callback->HandleCommand(this, s, text, left, top, right, bottom);
    if (probe.IsDeleted())
        return;
    if (handled)
    {
        Refill(true, s);
        return;
    }
    const int count = GetItemCount();
    const bool inRange = s >= 0 && s < count;
    if (Is(text, L"Add..."))
    {
        int p = (s == -1 ? count - 1 : s) + 1;
        if (callback->AddItem(this, p, left, top, right, bottom, &p) && !probe.IsDeleted())
            Refill(true, p);
    }
    else if (Is(text, L"Edit..."))
    {
        if (inRange && callback->EditItem(this, s, left, top, right, bottom) && !probe.IsDeleted())
            Refill(true, s);
    }
    else if (Is(text, L"Remove"))
    {
        if (!inRange)
            return;
        const bool removed = callback->RemoveItem(this, s, left, top, right, bottom);
        if (!removed || probe.IsDeleted())
            return;
        Refill(true, std::max(0, std::min(s, GetItemCount() - 1)));
    }
    else if (Is(text, L"Move Down") || Is(text, L"Move Up"))
    {
        if (!inRange)
            return;
        int n = -1;
        const int target = FindMoveTarget(s, Is(text, L"Move Up") ? -1 : 1, &n);
        if (target == s)
            return;
        if (callback->MoveItem(this, s, target) && !probe.IsDeleted())
            Refill(true, n);
    }
    else if (Is(text, L"Nest") || Is(text, L"Unnest"))
    {
        int newParent = -1;
        if (!GetNestTarget(Is(text, L"Nest"), s, &newParent))
            return;
        int n = s;
        if (callback->NestItem(this, false, s, newParent, &n) && !probe.IsDeleted())
            Refill(true, n);
    }
}

void KvListManageWnd::CheckAll(bool checked)
{
    if (list.IsValid())
        list->CheckAll(checked ? 1 : 0);
}

int KvListManageWnd::GetButtonColumnHeight()
{
    int n = 0;
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        if (buttons[i]->inColumn)
            ++n;
    }
    return n ? n * GetDefaultControlHeight() + (n - 1) * ButtonGap : 0;
}

void KvListManageWnd::OnButtonClick(KvCallbackParams* params)
{
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        KvButton* button = buttons[i]->button.Get();
        if (!button || !params || params->source != button)
            continue;
        const KvRect rect = button->GetWindowRect();
        ExecuteCommand(button->GetWindowText(), rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
}

void KvListManageWnd::OnCommandsButton()
{
    if (list.IsValid() && commandsButton.IsValid())
        list->ShowCommandsMenu(commandsButton->GetWindowRect());
}

void KvListManageWnd::OnListActivate()
{
    if (!list.IsValid())
        return;
    const KvPoint pointer = GetCursorPos();
    const int s = list->activatedIndex;
    if (s >= 0)
    {
        if (IsCommandEnabled(Translate(L"Edit..."), s))
            ExecuteCommand(Translate(L"Edit..."), pointer.x, pointer.y, pointer.x, pointer.y);
    }
    else if (IsCommandEnabled(Translate(L"Add..."), -1))
    {
        ExecuteCommand(Translate(L"Add..."), pointer.x, pointer.y, pointer.x, pointer.y);
    }
}

void KvListManageWnd::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    int needed = 0;
    int width = 0;
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        KvListManageButtonInfo* info = buttons[i];
        if (!info->inColumn || !info->button.IsValid())
            continue;
        needed += GetDefaultControlHeight() + ButtonGap;
        width = std::max(width, GetChildIdealWidth(KvWndPtr(info->button)));
    }
    needed = std::max(0, needed - ButtonGap);
    const int most = int(layout->GetWidth(0.6));
    const bool shortOfRoom = needed > 0 && layout->GetHeight() < needed;
    if (shortOfRoom && commandsButton.IsValid())
    {
        const int commandsWidth = std::min(GetChildIdealWidth(KvWndPtr(commandsButton)), most);
        CLayoutHelper column = layout->SplitRight(commandsWidth, GetSpacing(1));
        LayoutTop(KvWndPtr(commandsButton), &column, ButtonGap);
    }
    else if (needed > 0)
    {
        CLayoutHelper column = layout->SplitRight(std::min(width, most), GetSpacing(1));
        for (int i = 0; i < buttons.GetCount(); ++i)
        {
            KvListManageButtonInfo* info = buttons[i];
            if (info->inColumn && info->topGroup == 1 && info->button.IsValid())
                LayoutTop(KvWndPtr(info->button), &column, ButtonGap);
        }
        for (int i = buttons.GetCount() - 1; i >= 0; --i)
        {
            KvListManageButtonInfo* info = buttons[i];
            if (info->inColumn && info->topGroup == 0 && info->button.IsValid())
                LayoutBottom(KvWndPtr(info->button), &column, ButtonGap);
        }
    }
    if (list.IsValid())
        LayoutFill(KvWndPtr(list), layout);
    // Placing shows a child: the visibility comes last. A disabled window
    // shows no commands at all.
    const bool enabled = IsWindowEnabled(false);
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        KvListManageButtonInfo* info = buttons[i];
        if (info->button.IsValid())
            info->button->Show(enabled && info->inColumn && !shortOfRoom);
    }
    if (commandsButton.IsValid())
        commandsButton->Show(enabled && shortOfRoom);
}

// --- the list ------------------------------------------------------------------------------

KvListManageList::~KvListManageList() = default;

void KvListManageList::OnInitialize()
{
    KvListReportCtrl::OnInitialize();
    SetSeparateFocus(false);
}

KvRect KvListManageList::GetRowScreenRect(int index)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return KvRect();
    KvRect rect = GetItemRect(item, true, true, false);
    ClientToScreen(&rect);
    return rect;
}

bool KvListManageList::HandleKey(int key, bool isChar)
{
    if (!isChar && key == KV_VK_DELETE && owner)
    {
        const int s = owner->GetSelectedIndex();
        if (owner->IsCommandEnabled(Translate(L"Remove"), s))
        {
            const KvRect rect = GetRowScreenRect(s);
            owner->ExecuteCommand(Translate(L"Remove"), rect.left, rect.top, rect.right, rect.bottom);
            return true;
        }
    }
    return KvListReportCtrl::HandleKey(key, isChar);
}

void KvListManageList::NotifySelectionChanged()
{
    KvListReportCtrl::NotifySelectionChanged();
    if (!owner || !owner->IsCreated(true))
        return;
    if (!owner->filling)
        owner->Refill(false, -1);
    if (owner->callback)
        owner->callback->OnSelectionChanged(owner, owner->GetSelectedIndex());
}

bool KvListManageList::ValidateSelection(const KvReportItemArray& items, bool add)
{
    if (!KvListReportCtrl::ValidateSelection(items, add))
        return false;
    if (owner && !owner->filling && owner->callback)
        return owner->callback->CanChangeSelection(owner);
    return true;
}

bool KvListManageList::SetCheckState(KvReportCtrlItem* item, int state)
{
    const bool done = KvListReportCtrl::SetCheckState(item, state);
    if (owner && owner->callback && item)
        owner->callback->OnItemCheckChanged(owner, GetItemIndex(item), state);
    return done;
}

bool KvListManageList::OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard)
{
    activatedIndex = item ? GetItemIndex(item) : -1;
    return KvListReportCtrl::OnItemActivate(item, point, byKeyboard);
}

bool KvListManageList::GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4,
                                      KvString* text, std::unique_ptr<IKvImage>* image, bool* fetchLater)
{
    (void)column, (void)key3, (void)key4, (void)image;
    if (!item || !text || !owner || !owner->allowReorder)
        return false;
    *text = Translate(L"Drag items to reorder list");
    if (fetchLater)
        *fetchLater = false;
    return true;
}

int KvListManageList::BeginDragItems(const KvReportItemArray& items, const KvPoint& point)
{
    if (!owner || !owner->allowReorder || items.GetCount() == 0)
        return 0;
    const int rows = GetItemCount();
    int a = -1;
    int column = -1;
    if (KvReportCtrlItem* under = GetItemAtPoint(point, &column, false))
        a = GetItemIndex(under);
    if (a < 0)
        a = point.y < 0 ? 0 : rows - 1;
    int b = GetItemIndex(items.GetAt(0));
    if (b < 0 || a < 0)
        return 0;
    const int direction = b < a ? 1 : -1;
    int n = -1;
    const int target = owner->FindMoveTarget(b, direction, &n);
    // One sibling step per call, and only when it does not pass the pointer's row.
    if (target >= 0 && (direction > 0 ? a >= n : n >= a) && owner->callback)
    {
        KvWndDeleteProbe probe(this);
        if (owner->callback->MoveItem(owner, b, target) && !probe.IsDeleted())
        {
            b = n;
            owner->Refill(true, n);
        }
        if (probe.IsDeleted())
            return 0;
    }
    // The drag goes on from the entry's row.
    ContinueDrag(GetItemByIndex(b), column);
    return 1;
}

void KvListManageList::FillCommandsMenu(KvMenu* root)
{
    if (!root || !owner)
        return;
    const int selected = owner->GetSelectedIndex();
    for (int i = 0; i < owner->buttons.GetCount(); ++i)
    {
        const KvListManageButtonInfo* info = owner->buttons[i];
        if (!info->inMenu)
            continue;
        if (info->text == DividerText)
        {
            root->AppendSeparator();
            continue;
        }
        const bool enabled = owner->IsCommandEnabled(info->text, selected);
        root->AppendItem(KvListManageWnd::CommandMenuId, info->text, enabled ? 0u : uint32_t(KVMF_GRAYED), 0, nullptr);
    }
    if (owner->allowReorder)
    {
        root->AppendSeparator();
        root->AppendItem(0, Translate(L"Drag items to reorder list"), KVMF_GRAYED, 0, nullptr);
    }
}

void KvListManageList::ShowCommandsMenu(KvRect rect)
{
    if (!owner)
        return;
    KvMenuManager manager;
    FillCommandsMenu(manager.Init(KvWndPtr(this), nullptr));
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        rect = GetRowScreenRect(owner->GetSelectedIndex());
    KvListManageWnd* wnd = owner;
    KvWndDeleteProbe probe(wnd);
    wnd->menuOpen = true;
    bool cancelled = false;
    const KvMenuInfoEx chosen = manager.TrackPopup(rect.left, rect.top, rect.right, rect.bottom, &cancelled);
    if (cancelled || probe.IsDeleted())
        return;
    wnd->menuOpen = false;
    if (chosen.id == KvListManageWnd::CommandMenuId)
        wnd->ExecuteCommand(chosen.itemText, rect.left, rect.top, rect.right, rect.bottom);
}

bool KvListManageList::OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint)
{
    (void)items, (void)screenPoint;
    ShowCommandsMenu(KvRect());
    return true;
}
