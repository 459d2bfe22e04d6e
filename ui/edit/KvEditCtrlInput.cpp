// The edit field's keyboard and pointer events: keys to the model's key
// table, typed characters, presses, dragging, multiple clicks and links.
#include "ui/edit/KvEditCtrl.h"

#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"

#include <cwctype>

intptr_t KvEditCtrl::OnKeyDown(int virtualKey, int repeat, int flags)
{
    // Alt chords are the dialog's (its mnemonics and menus).
    if (IsKeyDown(KV_VK_MENU))
        return KvCompositeWnd::OnKeyDown(virtualKey, repeat, flags);
    KvWndDeleteProbe probe(this);
    bool handled = HandleKey(virtualKey, IsKeyDown(KV_VK_CONTROL), IsKeyDown(KV_VK_SHIFT));
    if (probe.IsDeleted() || !IsWindow())
        return 0;
    // The key path gives no character for Tab: a field that types tabs
    // types it from the key.
    if (!handled && virtualKey == KV_VK_TAB && tabTyped && hasFocus && !IsKeyDown(KV_VK_CONTROL))
    {
        OnChar(L'\t', repeat, flags);
        return 0;
    }
    if (handled)
        return 0;
    return KvCompositeWnd::OnKeyDown(virtualKey, repeat, flags);
}

intptr_t KvEditCtrl::OnChar(int character, int repeat, int flags)
{
    bool typed = false;
    if (hasFocus)
    {
        if (character == L'\t')
            typed = tabTyped;
        else
            typed = character >= 128 || (character > 0 && std::iswprint(wint_t(character)));
    }
    if (!typed)
        return KvCompositeWnd::OnChar(character, repeat, flags);
    const wchar_t one[2] = {wchar_t(character), 0};
    InsertText(KvString(one), false, PlainInput, 0);
    return 0;
}

intptr_t KvEditCtrl::OnLButtonDown(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvCompositeWnd::OnLButtonDown(point);
    if (probe.IsDeleted() || !IsWindow())
        return 0;
    // The buttons and the scroll bar took it.
    if (ChildFromPoint(*point, CheckButton, false, false))
        return 0;
    KvEditCtrlPosition position(this);
    position.FromPoint(*point, true, false, true);
    OnPressAt(*point, position);
    return 0;
}

bool KvEditCtrl::OnPressAt(const KvPoint& point, const KvEditCtrlPosition& position)
{
    if (const KvEditCtrlTextDrawPiece* piece = layout.GetPiece(position.piece))
    {
        if (KvEditCtrlIsActiveLink(piece))
        {
            KvEditCtrlMarkupReader reader(this);
            reader.ReadUpTo(GetText(false, TextModel), piece->sourcePos >= 0 ? piece->sourcePos : piece->index);
            return OnLinkClicked(&reader);
        }
    }
    if (hasFocus)
    {
        selection.SetEndsFromPoint(point, true,
                                   IsKeyDown(KV_VK_SHIFT) ? KvEditCtrlSelection::CaretEnd : KvEditCtrlSelection::BothEnds,
                                   false);
        selection.Validate();
        SetFocus();
        InvalidateRect(false, nullptr, 0);
    }
    else
    {
        KvEditCtrlPosition at(this);
        at.FromPoint(point, true, true, false);
        KvWndDeleteProbe probe(this);
        SetCaret(&at, -1);
        if (probe.IsDeleted())
            return true;
    }
    dragging = true;
    SetCapture();
    return true;
}

intptr_t KvEditCtrl::OnLButtonUp(KvPoint* point)
{
    // A drag that lost the focus on the way no longer counts as dragging,
    // but still holds the pointer.
    if (dragging || HasCapture())
    {
        ReleaseCapture();
        dragging = false;
    }
    return KvCompositeWnd::OnLButtonUp(point);
}

void KvEditCtrl::OnLButtonDblClk(KvPoint* /*point*/)
{
    selection.MoveBackward(KvEditCtrlPosition::UnitWord, KvEditCtrlSelection::AnchorEnd);
    selection.MoveForward(KvEditCtrlPosition::UnitWord, KvEditCtrlSelection::CaretEnd);
    InvalidateRect(false, nullptr, 0);
}

void KvEditCtrl::OnLButtonTripleClk(KvPoint* /*point*/)
{
    selection.MoveBackward(KvEditCtrlPosition::UnitText, KvEditCtrlSelection::AnchorEnd);
    selection.MoveForward(KvEditCtrlPosition::UnitText, KvEditCtrlSelection::CaretEnd);
    InvalidateRect(false, nullptr, 0);
}
