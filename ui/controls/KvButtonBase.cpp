#include "ui/controls/KvButtonBase.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWndFunctions.h"

namespace {

bool IsClickKey(int virtualKey)
{
    return virtualKey == KV_VK_SPACE || virtualKey == KV_VK_RETURN;
}

}  // namespace

KvButtonBase::~KvButtonBase() = default;

bool KvButtonBase::CreateWithText(const KvWndPtr& parent, const KvString& caption)
{
    SetTabStop(true);
    m_caption = caption;
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetDefaultFont() : nullptr, false, false);
    return Create(parent);
}

void KvButtonBase::SetPressedLook(bool on)
{
    if (on == m_pressedLook)
        return;
    m_pressedLook = on;
    InvalidateRect(false, nullptr, 0);
}

void KvButtonBase::SetHotLook(bool on)
{
    if (on == m_hotLook)
        return;
    m_hotLook = on;
    InvalidateRect(false, nullptr, 0);
}

void KvButtonBase::SetAutoRepeat(int firstDelayMs, int intervalMs)
{
    m_firstRepeatDelay = firstDelayMs;
    m_repeatInterval = intervalMs;
}

void KvButtonBase::CancelPress()
{
    if (!m_mousePressed)
        return;
    ReleaseCapture();
    KillTimer(AutoRepeatTimer);
    m_repeatSteps = 0;
    m_mousePressed = false;
    InvalidateRect(false, nullptr, 0);
}

void KvButtonBase::AddHoverCallback(KvWnd* target, KvCallbackHandlers handlers)
{
    m_hoverMode = true;
    AddNotificationCallback(target, KV_NOTIFY_HOVER, std::move(handlers));
}

uint32_t KvButtonBase::GetTextColor(int state, const KvString& element)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!skin)
        return uint32_t(-1);
    const int base = skin->GetValue(element.GetString(), L"TextColor", -1, true, true);
    const wchar_t* key = state == KV_BUTTON_HOT       ? L"OverTextColor"
                         : state == KV_BUTTON_PRESSED  ? L"PressedTextColor"
                         : state == KV_BUTTON_DISABLED ? L"DisabledTextColor"
                                                       : nullptr;
    return uint32_t(key ? skin->GetValue(element.GetString(), key, base, true, false) : base);
}

void KvButtonBase::DrawButtonText(CGDIBuffer* buffer, KvRect* rect, const KvString& text, const KvString& element,
                                  bool centred)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!GetSkinning(false) || !image || !rect)
        return;
    // Only a doubled ampersand is special: no control underlines a mnemonic.
    KvString caption(text);
    caption.Replace(L"&&", L"&");
    const uint32_t colour = GetTextColor(m_visualState, element.IsEmpty() ? KvString(L"Frame::Button") : element);
    const int flags = centred ? KV_TEXT_MARKUP | KV_TEXT_SINGLE_LINE | KV_TEXT_VCENTER | KV_TEXT_CENTER
                              : KV_TEXT_MARKUP | KV_TEXT_VCENTER;
    const KvRect area = buffer->ToImage(*rect);
    KvRect drawn = area;
    image->DrawText(caption.GetString(), &drawn, colour, GetFont(), flags, -1, -1);
    image->SetAlphaChannel(255, area);
    const KvPoint origin = buffer->GetOrigin();
    *rect = drawn.Translated(-origin.x, -origin.y);
}

void KvButtonBase::Click()
{
    if (m_hoverMode)
        SetHoverCandidate(this, 0);
    else
        FireNotification(KV_NOTIFY_CLICK, false, 0);
}

// --- hit tests and the visual state -----------------------------------------------------

bool KvButtonBase::IsUnderPoint(KvPoint point)
{
    // Every control asks on every pointer move; hit tests only narrow the
    // client area, so the controls away from the point stop here.
    return GetClientRect().Contains(point) && HitTest(&point, KV_INPUT_PRESS);
}

void KvButtonBase::UpdateVisualState(KvPoint* cursor)
{
    int state = KV_BUTTON_NORMAL;
    if (!IsWindowEnabled(false))
    {
        state = KV_BUTTON_DISABLED;
    }
    else if (IsClickable())
    {
        if (m_pressedLook || m_mousePressed)
            state = KV_BUTTON_PRESSED;
        else if (m_hotLook || HasFocus(false, true) || (cursor && IsUnderPoint(*cursor)))
            state = KV_BUTTON_HOT;
    }
    if (state == m_visualState)
        return;
    InvalidateAnimated(state == KV_BUTTON_NORMAL ? FadeOutMs : FadeInMs, 0, 0, 0, 0);
    m_visualState = state;
}

void KvButtonBase::OnMouseEnter()
{
    if (IsClickable())
        InvalidateRect(false, nullptr, 0);
}

void KvButtonBase::OnMouseLeave()
{
    KvControlWnd::OnMouseLeave();
    if (IsClickable())
        InvalidateRect(false, nullptr, 0);
}

// --- press, release and clicks ------------------------------------------------------------

intptr_t KvButtonBase::OnLButtonDown(KvPoint* point)
{
    KvPoint at = *point;
    KvWndDeleteProbe probe(this);
    const intptr_t result = KvControlWnd::OnLButtonDown(point);
    if (probe.IsDeleted() || !IsWindow() || !HitTest(&at, KV_INPUT_PRESS))
        return result;
    m_mousePressed = true;
    if (CanTakeFocus())
    {
        SetFocus();
        if (probe.IsDeleted())
            return result;
    }
    SetCapture();
    m_repeatSteps = 0;
    if (m_firstRepeatDelay > 0)
        SetTimer(AutoRepeatTimer, unsigned(m_firstRepeatDelay));
    InvalidateRect(false, nullptr, 0);
    return result;
}

intptr_t KvButtonBase::OnLButtonUp(KvPoint* point)
{
    if (m_mousePressed)
    {
        ReleaseCapture();
        KillTimer(AutoRepeatTimer);
        if (m_repeatSteps != 0)
        {
            m_repeatSteps = 0;
            // The last step; then this release is no click.
            KvWndDeleteProbe probe(this);
            AutoRepeatStep();
            if (probe.IsDeleted())
                return 0;
            ResetClicks();
        }
        m_mousePressed = false;
        InvalidateRect(false, nullptr, 0);
    }
    return KvControlWnd::OnLButtonUp(point);
}

bool KvButtonBase::IsMultiClick(KvPoint* point, int button, bool checkTime)
{
    return KvControlWnd::IsMultiClick(point, button, checkTime) && IsClickable() && HitTest(point, KV_INPUT_PRESS) &&
           m_repeatSteps == 0;
}

void KvButtonBase::OnLButtonClick(KvPoint* /*point*/)
{
    Click();
}

void KvButtonBase::OnLButtonDblClk(KvPoint* /*point*/)
{
    FireNotification(KV_NOTIFY_DBLCLK, false, 0);
}

intptr_t KvButtonBase::OnTimer(unsigned id)
{
    if (id != AutoRepeatTimer)
        return KvControlWnd::OnTimer(id);
    KillTimer(AutoRepeatTimer);
    ++m_repeatSteps;
    KvWndDeleteProbe probe(this);
    AutoRepeatStep();
    // A handler may have ended the press (or the control).
    if (!probe.IsDeleted() && m_mousePressed && m_repeatInterval > 0)
        SetTimer(AutoRepeatTimer, unsigned(m_repeatInterval));
    return 0;
}

// --- keys and focus -----------------------------------------------------------------------

intptr_t KvButtonBase::OnKeyDown(int virtualKey, int repeat, int flags)
{
    KvWndDeleteProbe probe(this);
    const intptr_t result = KvControlWnd::OnKeyDown(virtualKey, repeat, flags);
    if (!probe.IsDeleted() && IsClickable() && IsClickKey(virtualKey))
        Click();
    return result;
}

bool KvButtonBase::WantsKey(int virtualKey)
{
    return IsClickable() && IsClickKey(virtualKey);
}

bool KvButtonBase::CanTakeFocus()
{
    return KvControlWnd::CanTakeFocus() && IsClickable();
}

void KvButtonBase::OnSetFocus(KvWndPtr* /*previousFocus*/)
{
    // The hot state shows the focus too.
    if (IsClickable())
        InvalidateRect(false, nullptr, 0);
}

void KvButtonBase::OnKillFocus(KvWndPtr* /*nextFocus*/)
{
    if (IsClickable())
        InvalidateRect(false, nullptr, 0);
}

// --- text, cursor and hover ----------------------------------------------------------------

void KvButtonBase::SetWindowText(const KvString& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    RequestLayout();
    InvalidateRect(false, nullptr, 0);
}

int KvButtonBase::GetCursor(KvPoint* /*point*/)
{
    KvPoint at = GetCursorPosInWindow(KvWndPtr(this));
    return HitTest(&at, KV_INPUT_CURSOR) && UsesHandCursor() ? HandCursor : ArrowCursor;
}

KvHoverItem KvButtonBase::GetHoverItem(KvPoint* point)
{
    return m_hoverMode && HitTest(point, KV_INPUT_HOVER) ? static_cast<KvHoverItem>(this) : nullptr;
}

int KvButtonBase::OnHoverItem(KvHoverItem item)
{
    if (item != static_cast<KvHoverItem>(this))
        return 0;
    FireNotification(KV_NOTIFY_HOVER, false, 0);
    return 1;
}
