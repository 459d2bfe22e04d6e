// KvCoreWnd: state, identity, relations, geometry and user data. The input
// logic (moves, clicks, hover items, timers) is in KvCoreWndInput.cpp.
#include "ui/window/KvCoreWnd.h"

#include "ui/window/KvWndDeleteProbe.h"

#include "app/KvApp.h"
#include "ui/window/KvWndHooks.h"

#include <unistd.h>

KvCoreWnd::KvCoreWnd() = default;

// Probes are told before the user data goes, so code that the destroy callback runs already finds
// the window reported as deleted.
KvCoreWnd::~KvCoreWnd()
{
    NotifyDeleteProbes();
    FreeUserData();
}

bool KvCoreWnd::IsWithinClass(const char* name, bool searchAncestors)
{
    // A null or empty name matches no class, not even with ancestors.
    if (!name || !*name)
        return false;
    if (IsKindOf(name))
        return true;
    if (!searchAncestors)
        return false;
    for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
    {
        // Each parent is asked about itself only; passing true here would make every step walk the
        // rest of the chain again.
        if (p->IsWithinClass(name, false))
            return true;
    }
    return false;
}

bool KvCoreWnd::IsCreated(bool withAncestors)
{
    // A message-only window never counts as KV_WND_CREATED, so the existence of the window itself
    // decides.
    if (m_state == KV_WND_MESSAGE_ONLY)
        return IsWindow();
    if (m_state != KV_WND_CREATED)
        return false;
    if (!withAncestors)
        return true;
    // Windowless ancestors only: the first native or top-level one ends the walk.
    for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
    {
        // Tested before the ancestor's state, so the native or top-level window that ends the walk
        // is not itself required to be created.
        if (p->IsNativeWindow() || p->IsTopLevel())
            break;
        if (!p->IsCreated(false))
            return false;
    }
    return true;
}

bool KvCoreWnd::IsDestroyed(bool includeDestroying) const
{
    return m_state == KV_WND_DESTROYED || (includeDestroying && m_state == KV_WND_DESTROYING);
}

bool KvCoreWnd::IsCurrentThread() const
{
    return pthread_equal(GetThreadId(), GetCurrentThreadId()) != 0;
}

bool KvCoreWnd::IsCurrentProcess() const
{
    return GetProcessId() == getpid();
}

bool KvCoreWnd::IsOwnedByCurrentApp() const
{
    KvApp* app = KvApp::GetCurrentApp();
    // Without an application object the expected id is 0, so a window whose recorded owner is 0
    // then counts as owned.
    return m_owner == (app ? app->GetHostId() : 0);
}

void KvCoreWnd::OnInitialize()
{
    KvApp* app = KvApp::GetCurrentApp();
    m_owner = app ? app->GetHostId() : 0;
}

bool KvCoreWnd::IsWindowVisible(bool withAncestors, bool reallyShown)
{
    if (!m_visible)
        return false;
    if (withAncestors)
    {
        for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
        {
            // Only the parent's own flag is asked for here; this loop does the climbing.
            if (!p->IsWindowVisible(false, false))
                return false;
        }
    }
    if (reallyShown)
    {
        KvWndPtr top = GetTopLevelWindow();
        // Without a top-level window there is nothing to be minimized, and only the client
        // rectangle test below remains.
        if (top.IsValid() && top->IsMinimized())
            return false;
        if (GetClientRect().IsEmpty())
            return false;
    }
    return true;
}

bool KvCoreWnd::IsInputAllowed(bool check, bool withAncestors)
{
    if (!check)
        return true;
    if (!IsWindowEnabled(false) || !IsWindowVisible(false, false))
        return false;
    if (withAncestors)
    {
        for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
        {
            // One disabled or hidden ancestor blocks input to the whole branch beneath it.
            if (!p->IsInputAllowed(true, false))
                return false;
        }
    }
    return true;
}

bool KvCoreWnd::AcceptsInput(int kind, bool includeAncestors)
{
    return kind == KV_INPUT_ANY || IsInputAllowed(true, includeAncestors);
}

bool KvCoreWnd::IsAlive(bool checkAncestors)
{
    const int state = GetState();
    // Foreign and message-only windows count as alive by their state alone, even when IsWindow is
    // false.
    if (!IsWindow() && state != KV_WND_FOREIGN && state != KV_WND_MESSAGE_ONLY)
        return false;
    if (!checkAncestors || IsTopLevel())
        return true;
    // Parent chains are short; a cycle must not hang the walk.
    int depth = 0;
    // After 4096 parents the walk gives up and the window is reported alive.
    for (KvWndPtr p = GetParent(); p.IsValid() && depth < 4096; p = p->GetParent(), ++depth)
    {
        // Comes before the top-level test, so the top-level window must be alive too.
        if (!p->IsAlive(false))
            return false;
        if (p->IsTopLevel())
            break;
    }
    return true;
}

void KvCoreWnd::Activate(bool raiseSelf)
{
    if (!IsWindowVisible(false, false))
        return;
    KvWndDeleteProbe probe(this);
    KvWndPtr native = GetNativeWindow(true);
    // The raiseSelf wish is passed on only when this window is the native one; a windowless
    // control never asks its host to raise itself.
    if (native.IsValid())
        native->BringWindowToTop(raiseSelf && native.Get() == this);
    // Raising may run handlers that delete this window. The probe has to be asked first, because
    // IsAlive already touches the object.
    if (probe.IsDeleted() || !IsAlive(false))
        return;
    // Focus on a descendant counts as well, so activating a container does not take the focus away
    // from its child.
    if (!HasFocus(true, false))
        SetFocus();
}

bool KvCoreWnd::IsShowing()
{
    return IsWindowVisible(false, false) && !GetClientRect().IsEmpty();
}

// --- geometry ---------------------------------------------------------------------------

KvRect KvCoreWnd::GetRectInNativeWindow()
{
    const KvPoint offset = GetOffsetInNativeWindow();
    return GetRect().Translated(offset.x, offset.y);
}

// Sums the corners of the ancestors strictly between this window and the native one. For a control
// at (10, 5) in a panel at (20, 30) inside a native window the offset is (20, 30), and
// GetRectInNativeWindow starts at (30, 35). The control's own corner is left out because GetRect
// already contains it.
KvPoint KvCoreWnd::GetOffsetInNativeWindow()
{
    KvPoint offset(0, 0);
    KvWndPtr native = GetNativeWindow(false);
    // Without a native ancestor the offset stays (0, 0), and the rectangle remains in parent
    // coordinates.
    if (!native.IsValid())
        return offset;
    for (KvWndPtr p = GetParent(); p.IsValid() && p != native; p = p->GetParent())
    {
        const KvPoint corner = p->GetRect().TopLeft();
        offset.x += corner.x;
        offset.y += corner.y;
    }
    return offset;
}

void KvCoreWnd::ClientToScreen(KvPoint* point)
{
    const KvPoint origin = GetScreenOrigin();
    point->x += origin.x;
    point->y += origin.y;
}

void KvCoreWnd::ClientToScreen(KvRect* rect)
{
    const KvPoint origin = GetScreenOrigin();
    rect->Translate(origin.x, origin.y);
}

void KvCoreWnd::ScreenToClient(KvPoint* point)
{
    const KvPoint origin = GetScreenOrigin();
    point->x -= origin.x;
    point->y -= origin.y;
}

void KvCoreWnd::ScreenToClient(KvRect* rect)
{
    const KvPoint origin = GetScreenOrigin();
    rect->Translate(-origin.x, -origin.y);
}

void KvCoreWnd::ClientToParent(KvPoint* point)
{
    *point = ClientToParent(*point);
}

void KvCoreWnd::ClientToParent(KvRect* rect)
{
    const KvPoint corner = GetRect().TopLeft();
    rect->Translate(corner.x, corner.y);
}

void KvCoreWnd::ParentToClient(KvPoint* point)
{
    *point = ParentToClient(*point);
}

void KvCoreWnd::ParentToClient(KvRect* rect)
{
    const KvPoint corner = GetRect().TopLeft();
    rect->Translate(-corner.x, -corner.y);
}

// GetRect is in parent coordinates, so adding its corner converts: with the corner at (20, 30),
// client point (5, 5) becomes (25, 35). ParentToClient is the exact inverse.
KvPoint KvCoreWnd::ClientToParent(KvPoint point)
{
    const KvPoint corner = GetRect().TopLeft();
    return KvPoint(point.x + corner.x, point.y + corner.y);
}

KvPoint KvCoreWnd::ParentToClient(KvPoint point)
{
    const KvPoint corner = GetRect().TopLeft();
    return KvPoint(point.x - corner.x, point.y - corner.y);
}

bool KvCoreWnd::HitTest(KvPoint* point, int kind)
{
    // Ancestors are not asked, so a control in a disabled parent can still be hit.
    return GetClientRect().Contains(*point) && AcceptsInput(kind, false);
}

bool KvCoreWnd::HitTestParentPoint(KvPoint* point, int kind)
{
    // Works on a copy, so the caller's point stays in parent coordinates even if an override of
    // HitTest changes its argument.
    KvPoint client = ParentToClient(*point);
    return HitTest(&client, kind);
}

// --- relations --------------------------------------------------------------------------

KvWndPtr KvCoreWnd::GetNativeWindow(bool includeSelf)
{
    // A top-level window ends the search at once: its parent is never consulted, and without
    // includeSelf the result is null.
    if (IsTopLevel())
        return includeSelf ? KvWndPtr(this) : KvWndPtr();
    for (KvWndPtr w = includeSelf ? KvWndPtr(this) : GetParent(); w.IsValid(); w = w->GetParent())
    {
        if (w->GetHandle() != 0)
            return w;
    }
    return KvWndPtr();
}

bool KvCoreWnd::IsParentNative()
{
    KvWndPtr parent = GetParent();
    // The validity test keeps a window without a parent from matching a null native window.
    return parent.IsValid() && parent == GetNativeWindow(false);
}

KvWndPtr KvCoreWnd::GetTopLevelWindow()
{
    for (KvWndPtr w(this); w.IsValid(); w = w->GetParent())
    {
        // A link that is no window breaks the chain and gives null, even if a top-level window
        // lies further up. The test covers this window as well.
        if (!w->IsWindow())
            break;
        if (w->IsTopLevel())
            return w;
    }
    return KvWndPtr();
}

// --- focus ------------------------------------------------------------------------------

void KvCoreWnd::SetFocus()
{
    const KvWndHooks& hooks = KvGetWndHooks();
    if (hooks.setFocus)
        hooks.setFocus(this);
}

bool KvCoreWnd::HasFocus(bool includeDescendants, bool activeOnly)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    return hooks.isFocus && hooks.isFocus(this, includeDescendants, activeOnly);
}

// --- user data and freezing -------------------------------------------------------------

void KvCoreWnd::SetUserData(void* data, int flags, KvUserDataDestroy destroy)
{
    // Setting the same pointer again keeps the data alive and only replaces its flags and destroy
    // function. Other data is freed before the new pointer is stored.
    if (data != m_userData)
        FreeUserData();
    m_userData = data;
    // Only the low eight bits are kept: 0x101 is stored as 0x01.
    m_userDataFlags = flags & 0xff;
    m_userDataDestroy = destroy;
}

void KvCoreWnd::FreeUserData()
{
    // The fields are copied and cleared before the callback runs, so a callback that reaches back
    // into this window finds no data and cannot cause a second destroy.
    void* data = m_userData;
    const int flags = m_userDataFlags;
    KvUserDataDestroy destroy = m_userDataDestroy;
    m_userData = nullptr;
    m_userDataFlags = UserDataOwned;
    m_userDataDestroy = nullptr;
    // Owned data without a way to destroy it cannot be freed soundly; it is left alone.
    if (data && (flags & UserDataOwned) && destroy)
        destroy(data, flags);
}

void KvCoreWnd::SetFrozen(bool frozen)
{
    // The display is synchronized before the flag changes, and on each call with true, even if the
    // window is already frozen. Unfreezing only clears the flag.
    if (frozen)
    {
        const KvWndHooks& hooks = KvGetWndHooks();
        if (hooks.syncDisplay)
            hooks.syncDisplay();
    }
    m_frozen = frozen;
}
