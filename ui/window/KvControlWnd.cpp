/*
 * Carries a windowless control through its life: Create enters the creating state, attaches the
 * parent, runs OnInitialize and marks the control created, and DestroyWindow takes a created
 * control down through OnTerminate. Capture, timers and repainting are passed to the parent; when
 * that parent is itself a control, an invalidation runs the same code again one level up. Handlers
 * run on the way may delete the control, so a KvWndDeleteProbe is set up before them and the
 * method returns without touching members once it reports deletion.
 */
#include "ui/window/KvControlWnd.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

#include <unistd.h>

KvControlWnd::~KvControlWnd() = default;

bool KvControlWnd::Create(const KvWndPtr& parent)
{
    DestroyWindow();
    SetState(KV_WND_CREATING);
    SetParent(parent);
    m_thread = GetCurrentThreadId();
    // OnInitialize may delete this control. The probe is a local, so it can still be asked
    // afterwards, whereas SetState would then write to freed memory.
    KvWndDeleteProbe probe(this);
    OnInitialize();
    if (probe.IsDeleted())
        return false;
    SetState(KV_WND_CREATED);
    return true;
}

void KvControlWnd::GetFont(KvOwnedPtr<IKvFont>* holder)
{
    m_font.Lend(holder);
}

void KvControlWnd::SetFont(IKvFont* font, bool redraw, bool owned)
{
    m_font.Set(font, owned);
    if (redraw)
        InvalidateRect(false, nullptr, 0);
}

void KvControlWnd::SetFontBySize(int size, int weight, bool italic)
{
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetScaledFont(size, weight, italic) : nullptr, false, true);
}

void KvControlWnd::SetTooltipText(const KvString& text)
{
    m_tooltip.SetText(text);
}

void KvControlWnd::SetTooltipDelay(int milliseconds)
{
    m_tooltip.SetDelay(milliseconds);
}

void KvControlWnd::SetTooltipPosition(int x, int y)
{
    m_tooltip.SetPosition(KvPoint(x, y));
}

void KvControlWnd::HideTooltip()
{
    m_tooltip.Hide();
}

KvString KvControlWnd::GetTooltipText()
{
    return m_tooltip.GetText();
}

// --- state ---------------------------------------------------------------------------------

bool KvControlWnd::IsWindow() const
{
    // The creating state counts, so OnInitialize already sees a window and can invalidate or set
    // itself up as one.
    return GetState() == KV_WND_CREATING || GetState() == KV_WND_CREATED;
}

pid_t KvControlWnd::GetProcessId() const
{
    return getpid();
}

bool KvControlWnd::DestroyWindow()
{
    if (GetState() == KV_WND_CREATED)
    {
        // Leaving the created state before OnTerminate makes a nested DestroyWindow fall through
        // without running OnTerminate twice. IsWindow is false from here on, so invalidations made
        // during teardown stop early.
        SetState(KV_WND_DESTROYING);
        KvWndDeleteProbe probe(this);
        OnTerminate();
        if (probe.IsDeleted())
            return true;
        SetState(KV_WND_DESTROYED);
    }
    return true;
}

void KvControlWnd::EnableWindow(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    InvalidateRect(false, nullptr, 0);
}

bool KvControlWnd::IsWindowEnabled(bool withAncestors)
{
    if (!m_enabled || !withAncestors)
        return m_enabled;
    // Up to the top-level window, not past it to its owner: a modal
    // dialog's controls stay usable while its owner is disabled.
    for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
    {
        // Each ancestor is asked about its own flag, because this loop does the climbing. The
        // top-level window is tested before the break, so disabling it disables the controls
        // inside.
        if (!p->IsWindowEnabled(false))
            return false;
        if (p->IsTopLevel())
            break;
    }
    return true;
}

void KvControlWnd::ShowNativeChildren(KvCompositeWnd* composite, bool show)
{
    for (int i = 0; i < composite->GetControlCount(); ++i)
    {
        KvWndPtr child = composite->GetControl(i);
        if (!child.IsValid())
            continue;
        if (child->IsKindOf("KvBasicWnd"))
        {
            if (!child->IsTopLevel())
                child->Show(show);
        }
        else if (child->IsKindOf("KvControlWnd"))
        {
            // A windowless child has no native window to switch, so the search goes on among its
            // own children.
            ShowNativeChildren(static_cast<KvControlWnd*>(child.Get()), show);
        }
    }
}

bool KvControlWnd::ShowWindow(int showCommand)
{
    bool visible;
    if (showCommand == KV_SW_SHOW || showCommand == KV_SW_SHOWNOACTIVATE)
        visible = true;
    else if (showCommand == KV_SW_HIDE)
        visible = false;
    else
        return true;
    // Asking for the current state ends here, so OnShowWindow runs on real changes and not on
    // repeated calls.
    if (visible == GetVisibleFlag())
        return true;
    SetVisibleFlag(visible);
    KvWndDeleteProbe probe(this);
    ShowNativeChildren(this, visible);
    OnShowWindow(visible, 0);
    if (probe.IsDeleted())
        return true;
    InvalidateRect(false, nullptr, 0);
    return true;
}

bool KvControlWnd::SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* /*insertAfter*/)
{
    const KvRect rect(left, top, right, bottom);
    KvWndDeleteProbe probe(this);
    if (rect != m_rect)
    {
        // The rectangle is stored before the layout pass because GetClientRect is derived from it;
        // the other order would lay the children out in the old size.
        m_rect = rect;
        RecalcLayout(false);
    }
    else if (IsLayoutPending())
    {
        RecalcLayout(false);
    }
    if (probe.IsDeleted())
        return true;
    // When both flags are given, showing wins.
    if (flags & KV_SWP_SHOWWINDOW)
        Show(true);
    else if (flags & KV_SWP_HIDEWINDOW)
        Hide();
    if (probe.IsDeleted())
        return true;
    CountMove();
    return true;
}

bool KvControlWnd::ModifyStyle(uint32_t remove, uint32_t add)
{
    // Bits are removed before others are added, so a bit named in both ends up set: style 5,
    // remove 1, add 3 gives 4 | 3 = 7.
    m_style = (m_style & ~remove) | add;
    return true;
}

// --- geometry and painting -------------------------------------------------------------------

KvRect KvControlWnd::GetWindowRect()
{
    KvWndPtr parent = GetParent();
    if (!parent.IsValid())
        return m_rect;
    const KvPoint origin = parent->GetScreenOrigin();
    // A control at (10, 20, 110, 43) whose parent's origin is (300, 200) on screen answers (310,
    // 220, 410, 243).
    return m_rect.Translated(origin.x, origin.y);
}

void KvControlWnd::InvalidateRect(bool updateNow, const KvRect* rect, int /*flags*/)
{
    if (!IsWindow() || !GetVisibleFlag() || m_rect.IsEmpty())
        return;
    const KvRect client = GetClientRect();
    KvRect area;
    area.Intersect(rect ? *rect : client, client);
    // The hook is called even for an empty area, which gives an override the chance to widen it.
    // The result is not cut to the client area again.
    OnInvalidate(&area);
    if (area.IsEmpty())
        return;
    KvWndPtr parent = GetParent();
    if (!parent.IsValid())
        return;
    ClientToParent(&area);
    parent->InvalidateRect(updateNow, &area, 0);
}

void KvControlWnd::UpdateWindow()
{
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->UpdateWindow();
}

bool KvControlWnd::InvalidateAnimated(int durationMs, int left, int top, int right, int bottom)
{
    KvWndPtr parent = GetParent();
    if (!parent.IsValid())
        return false;
    KvRect area(left, top, right, bottom);
    if (area.IsEmpty())
        area = GetClientRect();
    ClientToParent(&area);
    return parent->InvalidateAnimated(durationMs, area.left, area.top, area.right, area.bottom);
}

void KvControlWnd::StopAnimation()
{
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->StopAnimation();
}

bool KvControlWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    DrawControls(buffer, left, top, right, bottom, cursor);
    return true;
}

// --- what the parent lends ------------------------------------------------------------------

void KvControlWnd::SetParent(const KvWndPtr& parent)
{
    KvWndPtr old = GetParent();
    // The old parent is told while GetParent still returns it; after the base call below it could
    // no longer be reached from here.
    if (old.IsValid())
        old->OnControlParentChanged(this, parent);
    KvCallbackWnd::SetParent(parent);
}

bool KvControlWnd::HasCapture()
{
    KvWndPtr parent = GetParent();
    return parent.IsValid() && parent->GetCaptureControl() == this;
}

void KvControlWnd::SetCapture()
{
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->SetCaptureControl(this);
}

void KvControlWnd::ReleaseCapture()
{
    KvWndPtr parent = GetParent();
    // The capture is cleared after checking the holder, since clearing it blindly would take it
    // from another control of the same parent.
    if (parent.IsValid() && parent->GetCaptureControl() == this)
        parent->SetCaptureControl(nullptr);
}

void KvControlWnd::SetTimer(unsigned id, unsigned milliseconds)
{
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->SetControlTimer(this, id, milliseconds);
}

void KvControlWnd::KillTimer(unsigned id)
{
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->KillControlTimer(this, id);
}

bool KvControlWnd::CanTakeFocus()
{
    // The tab-stop style a control adds for itself counts as the flag.
    return (m_tabStop || (m_style & KV_WS_TABSTOP)) && IsWindow() && IsWindowEnabled(false) &&
           IsWindowVisible(false, false) && !m_rect.IsEmpty();
}

// --- events --------------------------------------------------------------------------------

void KvControlWnd::OnMouseMove(KvPoint* point)
{
    // The position is copied first because the base handler receives a pointer it may write
    // through, and the tooltip is to follow the point as it arrived.
    const KvPoint at = *point;
    KvWndDeleteProbe probe(this);
    KvCallbackWnd::OnMouseMove(point);
    if (probe.IsDeleted())
        return;
    // GetTooltipText is virtual, so asking again on each move lets a derived control change its
    // text with the pointer's position.
    m_tooltip.SetText(GetTooltipText());
    m_tooltip.Track(this, at);
}

void KvControlWnd::OnMouseLeave()
{
    m_tooltip.Hide();
}
