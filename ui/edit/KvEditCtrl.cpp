// The edit field as a window: construction, its buttons, focus and
// activation, notifications and timers, the scroll bar, the ideal size, the
// cursor, the tooltip and the font.
#include "ui/edit/KvEditCtrl.h"

#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "ui/edit/KvEditSuggestion.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvControlMetrics.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>
#include <cstdint>

namespace {

enum
{
    kBoldWeight = 700,
    kClickNotification = 70,
    kScrollNotification = 90,
    kKeyDownMessage = 256,
    kKeyUpMessage = 257,
    kTab = 9,
    kEnter = 13,
    kEscape = 27,
    kLeft = 37,
    kDown = 40,
    kCtrl = 17,
};

}  // namespace

KvEditCtrl::KvEditCtrl() : scrollbars(GetSkinning(false))
{
    if (IKvSkinning* skin = GetSkinning(false))
        textIndent = skin->GetRect(L"Frame::Edit", L"Indent", 4, 0, 4, 0, false);
    SetHideUnplacedControls(true);
}

// The tooltip text, the bars' set, the model and the control go in that
// order, as members and bases are destroyed.
KvEditCtrl::~KvEditCtrl() = default;

KvControlWnd* KvEditCtrl::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    KvEditCtrl* edit = new KvEditCtrl();
    edit->Create(KvWndPtr(parent));
    if (!spec.text.IsEmpty())
        edit->SetText(spec.text, ChangeQuiet, false);
    return edit;
}

// --- creation -------------------------------------------------------------------------

KvTypedWndPtr<KvButton> KvEditCtrl::AddEditButton(const wchar_t* section, const wchar_t* item,
                                                  const wchar_t* tooltip, void (KvEditCtrl::*handler)())
{
    KvTypedWndPtr<KvButton> button = AddSkinButton(section, item, KvString());
    if (!button.IsValid())
        return button;
    if (tooltip)
        button->SetTooltipText(Translate(tooltip));
    button->AddNotificationCallback(this, kClickNotification, KvCallbackHandlers::Bind(this, handler));
    return button;
}

void KvEditCtrl::OnInitialize()
{
    KvControlWnd::OnInitialize();
    SetTabStop(true);
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetDefaultFont() : nullptr, false, false);
    menuButton =
        AddEditButton(L"PlayerBar", L"SearchMenuButton", L"Wizards, options and more", &KvEditCtrl::OnMenuButtonClick);
    clearButton = AddEditButton(L"PlayerBar", L"SearchClearButton", L"Clear search", &KvEditCtrl::OnClearButtonClick);
    goButton = AddEditButton(L"PlayerBar", L"SearchGoButton", L"Execute search", &KvEditCtrl::OnGoButtonClick);
    arrowButton = AddEditButton(L"Frame", L"ComboBox", nullptr, &KvEditCtrl::OnArrowButtonClick);
    // The search buttons show their pictures at their own size.
    for (KvTypedWndPtr<KvButton>* button : {&menuButton, &clearButton, &goButton})
        if (button->IsValid())
            (*button)->SetStretch(false);
}

void KvEditCtrl::OnTerminate()
{
    KillTimer(TimerChangeDelay);
    changePending = false;
    KvControlWnd::OnTerminate();
}

// --- the buttons --------------------------------------------------------------------------

void KvEditCtrl::OnMenuButtonClick()
{
    ShowSearchMenu();
}

void KvEditCtrl::OnClearButtonClick()
{
    Clear();
}

void KvEditCtrl::OnGoButtonClick()
{
    OnGoButton();
}

void KvEditCtrl::OnArrowButtonClick()
{
    OnArrowButton();
}

// --- notifications and timers ----------------------------------------------------------------

void KvEditCtrl::NotifyChanged()
{
    FireNotification(NotifyChange, false, 0);
}

void KvEditCtrl::NotifyChangedDelayed()
{
    FireNotification(NotifyChangeDelayed, false, 0);
}

void KvEditCtrl::NotifyFocusLost()
{
    FireNotification(NotifyEditEnd, false, 0);
}

KvSuggestion* KvEditCtrl::CreateSuggestion()
{
    return new KvEditSuggestion(this);
}

bool KvEditCtrl::HasSuggestion()
{
    return suggestion && suggestion->IsVisible();
}

intptr_t KvEditCtrl::OnTimer(unsigned id)
{
    if (id == TimerChangeDelay)
    {
        KillTimer(TimerChangeDelay);
        const bool pending = changePending;
        changePending = false;
        if (pending)
            NotifyChangedDelayed();
        return 0;
    }
    if (id == TimerCaretBlink)
    {
        ++blinkCount;
        if (!caretRect.IsEmpty())
            InvalidateRect(false, &caretRect, 0);
        return 0;
    }
    return KvControlWnd::OnTimer(id);
}

// --- focus ---------------------------------------------------------------------------------------

void KvEditCtrl::OnSetFocus(KvWndPtr* /*previousFocus*/)
{
    SetCaretIfNotFocused(-1);
    UpdateSuggestion();
}

void KvEditCtrl::OnKillFocus(KvWndPtr* nextFocus)
{
    const KvWndPtr next = nextFocus ? *nextFocus : KvWndPtr();
    if (suggestion)
        suggestion->CheckAutoClose();
    if (ignoreFocusLoss)
        return;
    // The focus stays inside: a button of the field, its list, its popup.
    if (next.IsValid() && IsSelfOrAncestor(KvWndPtr(this), next))
        return;
    if (dropDownOpen || *KvSuggestion::GetChoosingFlag() || SuggestionHasFocus())
        return;
    KvWndDeleteProbe probe(this);
    if (hasFocus)
        LoseFocus(true);
    if (probe.IsDeleted())
        return;
    InvalidateRect(false, nullptr, 0);
    FireNotification(NotifyFocusOutside, false, 0);
}

bool KvEditCtrl::CanTakeFocus()
{
    if (!KvControlWnd::CanTakeFocus())
        return false;
    return editMode == Editable || HasArrowButton();
}

bool KvEditCtrl::WantsKey(int virtualKey)
{
    switch (virtualKey)
    {
    case kTab:
        if (tabTyped)
            return true;
        // Tab takes a proposed completion that stands selected.
        if (completionToken >= 0 && selection.HasSelection() && selection.caret < selection.anchor)
            return true;
        if (HasSuggestion())
            return true;
        break;
    case kEnter:
        if (multiLine || wantsEnter || wantsEnter2)
            return true;
        break;
    case kEscape:
        // Only an open suggestion list keeps Escape: otherwise it is the
        // dialog's (Cancel).
        if (HasSuggestion())
            return true;
        break;
    default:
        if (virtualKey >= kLeft && virtualKey <= kDown)
            return true;
        break;
    }
    return suggestion && suggestion->WantsKey(virtualKey);
}

void KvEditCtrl::EnableWindow(bool enable)
{
    KvControlWnd::EnableWindow(enable);
    if (menuButton.IsValid())
        menuButton->EnableWindow(IsEnabled());
    InvalidateRect(false, nullptr, 0);
}

// --- text, font and tooltip --------------------------------------------------------------------

KvString KvEditCtrl::GetWindowText()
{
    return GetText(false, TextPlain);
}

void KvEditCtrl::SetWindowText(const KvString& text)
{
    SetText(text, ChangeNotify, false);
}

void KvEditCtrl::SetFont(IKvFont* font, bool redraw, bool owned)
{
    IKvFont* source = font;
    if (!source)
    {
        IKvFontManager* fonts = GetFontManager();
        source = fonts ? fonts->GetDefaultFont() : nullptr;
    }
    KvFontDescriptor bold;
    IKvFont* boldVariant = nullptr;
    if (bold.FromFont(source))
    {
        bold.Weight = kBoldWeight;
        boldVariant = bold.CreateFont();
    }
    boldFont.Set(boldVariant, true);
    charWidths.RemoveAll();
    KvControlWnd::SetFont(font, redraw, owned);
}

void KvEditCtrl::SetTooltipText(const KvString& text)
{
    tooltipText = text;
}

KvString KvEditCtrl::GetTooltipText()
{
    return GetTooltipText(m_lastPointer);
}

KvString KvEditCtrl::GetTooltipText(const KvPoint& point)
{
    KvString tip;
    KvEditCtrlPosition under(this);
    under.FromPoint(point, true, false, false);
    if (const KvEditCtrlTextDrawPiece* piece = layout.GetPiece(under.piece))
    {
        KvEditCtrlMarkupReader reader(this);
        reader.ReadUpTo(GetText(false, TextModel), piece->sourcePos >= 0 ? piece->sourcePos : piece->index);
        if (const KvEditCtrlTag* link = reader.GetOpen(L"a"))
        {
            tip = link->GetAttribute(L"title");
            tip.DecodeHTMLEntities();
            tip.ReplaceLineBreaks(false, L"\r\n");
        }
    }
    return tip.IsEmpty() ? tooltipText : tip;
}

// --- the pointer --------------------------------------------------------------------------------

int KvEditCtrl::GetCursor(KvPoint* point)
{
    if (KvControlWnd* child = ChildFromPoint(*point, CheckMove, false, false))
        return child == goButton.Get() ? CursorIBeam : CursorArrow;
    KvEditCtrlPosition under(this);
    under.FromPoint(*point, true, false, true);
    if (KvEditCtrlIsActiveLink(layout.GetPiece(under.piece)))
        return CursorHand;
    return editMode != DisplayOnly ? CursorIBeam : CursorArrow;
}

bool KvEditCtrl::OnContextMenu(KvWndPtr* /*window*/, KvPoint* /*screenPoint*/)
{
    ShowContextMenu(::GetCursorPos());
    SetCaretIfNotFocused(0);
    return true;
}

bool KvEditCtrl::OnKeyStateMessage(unsigned message, int virtualKey)
{
    if ((message != kKeyDownMessage && message != kKeyUpMessage) || virtualKey != kCtrl)
        return false;
    InvalidateLinesAt(GetCursorPosInWindow(KvWndPtr(this)));
    return true;
}

void KvEditCtrl::InvalidateLinesAt(const KvPoint& point)
{
    for (int i = 0; i < layout.GetLineCount(); ++i)
    {
        const KvRect line = layout.GetLineRect(i, true);
        if (line.Contains(point))
            InvalidateRect(false, &line, 0);
    }
}

void KvEditCtrl::OnMouseEnter()
{
    KvControlWnd::OnMouseEnter();
    InvalidateRect(false, nullptr, 0);
}

void KvEditCtrl::OnMouseLeave()
{
    KvControlWnd::OnMouseLeave();
    InvalidateRect(false, nullptr, 0);
}

void KvEditCtrl::OnMouseMove(KvPoint* point)
{
    if (dragging)
    {
        selection.SetEndsFromPoint(*point, true, KvEditCtrlSelection::CaretEnd, false);
        selection.caret.Validate();
        InvalidateRect(false, nullptr, 0);
    }
    const KvPoint previous = m_lastPointer;
    m_lastPointer = *point;
    // Link colours follow the pointer.
    if (look == LookDropDown)
    {
        InvalidateRect(false, nullptr, 0);
    }
    else
    {
        InvalidateLinesAt(previous);
        InvalidateLinesAt(*point);
    }
    KvControlWnd::OnMouseMove(point);
}

// --- scroll bars -------------------------------------------------------------------------------

bool KvEditCtrl::LayoutScrollBars(CLayoutHelper* helper)
{
    if (scrollbars.Create(this))
    {
        if (KvScrollbar* vertical = scrollbars.GetVertical())
            vertical->AddNotificationCallback(this, kScrollNotification,
                                              KvCallbackHandlers::Bind(this, &KvEditCtrl::OnScrollbarNotify));
    }
    if (KvScrollbar* horizontal = scrollbars.GetHorizontal())
        horizontal->SetMode(KvScrollbar::ModeNever);
    if (KvScrollbar* vertical = scrollbars.GetVertical())
        vertical->SetMode(multiLine ? KvScrollbar::ModeAlways : KvScrollbar::ModeNever);
    scrollbars.Layout(helper, 1);
    return true;
}

bool KvEditCtrl::UpdateScrollBars()
{
    const int h = GetLineHeight();
    const KvRect last = layout.GetLineRect(layout.GetLineCount() - 1, false);
    const int extent = last.bottom + textRect.top + h - textRect.bottom;
    scrollbars.Update(this, KvScrollbar::ModeNever, 0, 0, 0, 0,
                      multiLine ? KvScrollbar::ModeAutomatic : KvScrollbar::ModeNever, extent, scrollY,
                      textRect.Height(), h, false);
    return true;
}

void KvEditCtrl::OnScrollbarNotify()
{
    if (KvScrollbar* vertical = scrollbars.GetVertical())
        scrollY = vertical->GetPos();
    InvalidateRect(true, nullptr, 0);
}

intptr_t KvEditCtrl::OnMouseWheel(int delta, KvPoint* point)
{
    KvScrollbar* vertical = scrollbars.GetVertical();
    if (vertical && vertical->IsNeeded(nullptr, false))
    {
        vertical->ScrollByWheel(int16_t(uint32_t(delta) & 0xFFFF));
        UpdateScrollBars();
        return 1;
    }
    return KvControlWnd::OnMouseWheel(delta, point);
}

// --- the ideal size -------------------------------------------------------------------------

KvSize KvEditCtrl::GetIdealSize(const KvSizeRequest* /*request*/)
{
    const int lineHeight = GetLineHeight();
    const int h = lineHeight * (multiLine ? 4 : 1);
    IKvFont* font = GetControlFont();
    const int w = font ? widthInCharacters * font->GetAverageCharWidth() : 0;
    if (layout.generation == 0)
    {
        CLayoutHelper helper(0, 0, w, lineHeight + IdealLayoutExtra);
        OnLayout(&helper);
    }
    int cx = w;
    int ch = h;
    if (layout.GetPieceCount() > 0)
    {
        const int top = layout.GetPieceRect(0, false).top;
        for (int i = 0; i < layout.GetPieceCount(); ++i)
        {
            const KvRect r = layout.GetPieceRect(i, false);
            cx = std::max(cx, r.right);
            ch = std::max(ch, r.bottom - top);
        }
    }
    const int horizontal = controlRect.Width() - textRect.Width();
    int vertical = controlRect.Height() - textRect.Height();
    switch (look)
    {
    case LookSearchBox:
    {
        IKvSkinning* skin = GetSkinning(false);
        vertical = std::max(vertical,
                            skin ? skin->GetValue(L"Playerbar::Search", L"PaddingY", SearchBoxPaddingY, false, false)
                                 : int(SearchBoxPaddingY));
        break;
    }
    case LookDropDown:
    {
        // The insets a closed field gives its text above and below.
        const KvRect padding = GetEditTextPadding();
        vertical = std::max(vertical, padding.top + padding.bottom);
        break;
    }
    default:
        vertical = std::max(vertical, int(PlainMinMargin));
        break;
    }
    KvSize size(cx + horizontal, ch + vertical);
    size.cy = std::max(size.cy, GetSkinnedControlSize(KvString(), true, L"Frame", L"Window").cy);
    return size;
}
