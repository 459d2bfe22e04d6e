// The report window and the keyboard: keys, typed characters with their
// type-ahead search and its clock, and the timers of the window layer.
#include "ui/report/KvReportCtrl.h"

#include "ui/window/KvWndFunctions.h"

#include <algorithm>
#include <cwctype>

intptr_t KvReportCtrl::OnKeyDown(int virtualKey, int repeat, int flags)
{
    if (!IsEditing(true))
    {
        KvWndDeleteProbe probe(this);
        const bool used = HandleKey(virtualKey, false);
        if (probe.IsDeleted() || used)
            return 0;
    }
    return KvReportCtrlDraw::OnKeyDown(virtualKey, repeat, flags);
}

intptr_t KvReportCtrl::OnChar(int character, int repeat, int flags)
{
    // Return and space act on their key press.
    if (character != KV_VK_RETURN && character != KV_VK_SPACE && !IsEditing(true))
    {
        KvWndDeleteProbe probe(this);
        const bool used = HandleKey(character, true);
        if (probe.IsDeleted() || used)
            return 0;
    }
    return KvReportCtrlDraw::OnChar(character, repeat, flags);
}

bool KvReportCtrl::HandleKey(int key, bool isChar)
{
    if (key == KV_VK_SPACE)
    {
        // A running type-ahead takes the space as part of its text.
        if (!GetHasCheckboxes() && m_typeAheadElapsed >= 0)
            return TypeAhead(KV_VK_SPACE);
        if (KvReportCtrlItem* item = GetSelectedItem(false))
        {
            if (GetHasCheckboxes())
                ToggleCheck(item);
            else if (item->GetChildCount() > 0 || item->HasFlag(KvReportItemFlags::Expandable))
                ToggleExpand(item, false);
            else if (IsKeyDown(KV_VK_CONTROL))
                ToggleSelection(GetAnchorItem(), true);
            else
                SelectItem(GetAnchorItem(), true, 1, true, 0);
        }
        // Space also reaches the composite's handling.
        return false;
    }
    if (isChar)
    {
        if (key > 127 || std::iswprint(wint_t(key)))
            return IsKeyDown(KV_VK_CONTROL) ? false : TypeAhead(key);
        // Other characters below 128 go on as keys.
    }
    switch (key)
    {
    case KV_VK_HOME:
        if (IsKeyDown(KV_VK_SHIFT))
        {
            SelectRange(FirstShownItem(), false);
            return true;
        }
    {
        MarkChanged(KvReportChangeFlags::ContentChanged);
        KvWndDeleteProbe probe(this);
        SelectItem(FirstShownItem(), false, 1, true, 0);
        if (!probe.IsDeleted())
            SetScrollPosition(-1, 0, true);
        return true;
    }
    case KV_VK_END:
        if (IsKeyDown(KV_VK_SHIFT))
            SelectRange(LastShownItem(), false);
        else
            SelectItem(LastShownItem(), false, 1, true, 0);
        return true;
    case KV_VK_UP:
    case KV_VK_DOWN:
    case KV_VK_LEFT:
    case KV_VK_RIGHT:
    case KV_VK_PRIOR:
    case KV_VK_NEXT:
    {
        KvWndDeleteProbe probe(this);
        HandleNavigationKey(key);
        if (!probe.IsDeleted())
            UpdateNow();
        return true;
    }
    case KV_VK_RETURN:
    {
        KvReportCtrlItem* item = GetSelectedItem(false);
        if (!item)
            return true;
        KvWndDeleteProbe probe(this);
        KvPoint point = GetItemMenuPoint(item);
        ScreenToClient(&point);
        OnItemActivate(item, point, true);
        if (!probe.IsDeleted() && IsWindow())
            SetFocus();
        return true;
    }
    default:
        return false;
    }
}

bool KvReportCtrl::HandleNavigationKey(int key)
{
    KvReportCtrlItem* start = GetRangeEndItem();
    if (!IsItemValid(start) || !IsShown(start))
        start = GetSelectedItem(false);
    KvReportCtrlItem* target = nullptr;
    if (!start)
    {
        // Nothing to start from: the first shown item is where the key goes.
        start = target = FirstShownItem();
        if (!start)
            return false;
    }
    else
    {
        switch (key)
        {
        case KV_VK_UP:
        case KV_VK_DOWN:
            target = GetItemInRowOffset(start, key == KV_VK_UP ? -1 : 1, false, 0);
            break;
        case KV_VK_PRIOR:
        case KV_VK_NEXT:
        {
            int count = 0, lowest = 0, highest = 0;
            GetVisibleRows(&count, &lowest, &highest);
            const int step = std::max(1, highest - lowest);
            target = GetItemInRowOffset(start, key == KV_VK_PRIOR ? -step : step, false, 0);
            break;
        }
        case KV_VK_LEFT:
            if (GetHorizontalNavigation())
            {
                KvReportCtrlItem* previous = GetPrevSibling(start);
                if (previous && (previous->row != start->row || previous->column != start->column))
                    target = previous;
                else
                    target = KvReportCtrlWindowLayout::IsTopLevel(start) ? start : start->GetParent();
                break;
            }
            if (start->IsExpandedFlag())
                CollapseItem(start);
            else if (!KvReportCtrlWindowLayout::IsTopLevel(start))
                SelectItem(start->GetParent(), false, 1, true, 0);
            return true;
        case KV_VK_RIGHT:
            if (GetHorizontalNavigation())
            {
                KvReportCtrlItem* next = GetNextSibling(start);
                target = next && (next->row != start->row || next->column != start->column) ? next : start;
                break;
            }
            ExpandItem(start, 1, false);
            return true;
        default:
            return false;
        }
        if (!target)
            target = start;
    }

    if (IsKeyDown(KV_VK_SHIFT))
    {
        SelectRange(target, false);
    }
    else if (IsKeyDown(KV_VK_CONTROL))
    {
        MarkChanged(KvReportChangeFlags::ContentChanged);
        SetAnchorItem(target);
    }
    else
    {
        // Moving through a tree with the keys leaves the rows passed closed.
        const bool autoExpand = GetAutoExpandOnSelect();
        SetAutoExpandOnSelect(false);
        SelectItem(target, false, 1, true, 0);
        SetAutoExpandOnSelect(autoExpand);
    }
    return true;
}

bool KvReportCtrl::TypeAhead(int character)
{
    const wchar_t text[2] = {wchar_t(character), 0};
    if (m_typeAheadElapsed < 0)
        m_typeAheadText = text;
    else
        m_typeAheadText += text;
    if (KvReportCtrlItem* found = FindItemByPrefix(m_typeAheadText, GetSelectedItem(false)))
    {
        KvWndDeleteProbe probe(this);
        SelectItem(found, false, 1, true, 0);
        if (probe.IsDeleted())
            return true;
    }
    m_typeAheadElapsed = 0;
    SetTimer(TypeAheadTimer, TypeAheadStepMs);
    return true;
}

intptr_t KvReportCtrl::OnTimer(unsigned id)
{
    switch (id)
    {
    case ContextMenuTimer:
        KillTimer(ContextMenuTimer);
        ShowContextMenu();
        return 0;
    case TypeAheadTimer:
        m_typeAheadElapsed += TypeAheadStepMs;
        if (m_typeAheadElapsed >= TypeAheadPauseMs)
        {
            m_typeAheadElapsed = -1;
            KillTimer(TypeAheadTimer);
        }
        return 0;
    default:
        return KvReportCtrlDraw::OnTimer(id);
    }
}
