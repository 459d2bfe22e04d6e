/*
 * Runs dialog-like popup windows on X11, from creation and placement to the modal wait and the
 * result. Create makes the system window and hands over to Place, which uses a stored placement or
 * centres the popup, lays it out, shows it and starts the timer that raises it. RunModal disables
 * the parent and waits until the window is gone; EndDialog stores the result, enables the parent,
 * gives the focus back and then destroys the window, which ends that wait. The window manager's
 * hints and size limits are derived from m_style and the popup type. Handlers may delete the popup
 * during a call, so a KvWndDeleteProbe is asked before members are touched again.
 */
#include "ui/menus/KvPopupWnd.h"

#include "settings/KvOptionsKey.h"
#include "system/IKvImage.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButtonBase.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvFocusKeeper.h"
#include "ui/window/KvMonitor.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndHooks.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <cstring>

namespace {

const wchar_t kPopupClass[] = L"Tavrin Popup Class";
// Two bits: a test has to compare the whole mask, since one of them alone does not make a caption.
const uint32_t kCaption = 0x00C00000;

// _MOTIF_WM_HINTS: which fields are given, the functions the window manager
// offers and the decorations it draws.
enum : long
{
    // The two MwmHints bits go into the property's first field, the MwmFunc bits into the second
    // and the MwmDecor bits into the third. The groups number the same feature differently:
    // resizing is 2 as a function but 4 as a decoration.
    MwmHintsFunctions = 1,
    MwmHintsDecorations = 2,
    MwmFuncResize = 2,
    MwmFuncMove = 4,
    MwmFuncMinimize = 8,
    MwmFuncMaximize = 16,
    MwmFuncClose = 32,
    MwmDecorBorder = 2,
    MwmDecorResizeH = 4,
    MwmDecorTitle = 8,
    MwmDecorMenu = 16,
    MwmDecorMinimize = 32,
    MwmDecorMaximize = 64,
};

// Sets the flag for the scope and puts the earlier value back, also when
// the call unwinds; nothing once the window (and the flag) is gone.
class FlagScope
{
public:
    // m_saved is read in the initializer list, before the body sets the flag. A nested scope
    // therefore puts back true, and the flag drops only when the outermost scope ends.
    FlagScope(KvWnd* window, bool& flag) : m_probe(window), m_flag(flag), m_saved(flag) { flag = true; }
    ~FlagScope()
    {
        if (!m_probe.IsDeleted())
            m_flag = m_saved;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    KvWndDeleteProbe m_probe;
    bool& m_flag;
    bool m_saved;
};

}  // namespace

KvPopupWnd::KvPopupWnd()
{
    SetTabNavigation(true);
    SetArrowNavigation(true);
}

KvPopupWnd::~KvPopupWnd()
{
    // Deleting the popup moves no focus; only the end of the dialog does.
    if (m_focusRestore)
        m_focusRestore->Release();
    // Release has to come first, because a keeper that is merely reset gives the focus back, which
    // is what EndDialog relies on.
    m_focusRestore.reset();
}

void KvPopupWnd::OnOK()
{
    EndDialog(1, false);
}

// Goes round EndDialog: in a modal run m_endCode keeps the -1 set at its start, and RunModal
// itself enables the owner afterwards.
void KvPopupWnd::OnCancel()
{
    if (IsWindow())
        DestroyWindow();
}

// ---- owner and geometry ----

KvWndPtr KvPopupWnd::ResolveOwner(const KvWndPtr& given)
{
    // Candidates in order: the given window, the top-level window of the one with the focus, then
    // the main frame. The result may still be invalid, and the popup then has no owner.
    KvWndPtr owner(given);
    if (!owner.IsValid())
    {
        KvWndPtr focus = GetFocusWindow(false);
        if (focus.IsValid())
            owner = focus->GetTopLevelWindow();
    }
    if (!owner.IsValid())
    {
        if (const KvNativeId main = GetMainFrameWindow())
        {
            owner.AttachHandle(main);
            // Another thread's window cannot own a window of this one.
            if (owner.IsValid() && !owner->IsCurrentThread())
                owner.Release();
        }
    }
    // Climbs until a window without the child style is reached or no parent is left.
    while (owner.IsValid() && KvHasChildStyle(owner.Get()))
    {
        KvWndPtr parent = owner->GetParent();
        owner = parent;
    }
    if (owner.IsValid())
    {
        // Goes one step up only: a popup opened from an owned window gets that window's owner. If
        // that owner is a KvMenuWnd, the window found so far is kept.
        KvWndPtr ownerOfOwner = owner->GetOwnerWindow();
        if (ownerOfOwner.IsValid() && !ownerOfOwner->IsWithinClass("KvMenuWnd", false))
            owner = ownerOfOwner;
    }
    return owner;
}

// Judges the rectangle by its centre. With the centre on some monitor it is only moved inside the
// union of all monitors, so it may straddle two: with monitors at x 0 to 1920 and 1920 to 3840, a
// popup from 1800 to 2200 has its centre at 2000 and stays there. Otherwise it is centred on the
// first monitor at the same size.
KvRect KvPopupWnd::KeepOnMonitors(const KvRect& rect)
{
    KvMonitor monitors;
    const KvPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    KvRect all;
    bool onOne = false;
    for (int i = 0; i < monitors.GetCount(); ++i)
    {
        monitors.Select(i);
        const KvRect r = monitors.GetMonitorRect();
        all.Union(all, r);
        onOne = onOne || r.Contains(centre);
    }
    KvRect result = rect;
    if (onOne)
    {
        result.MoveInside(all);
        return result;
    }
    // With no monitor known there is nothing to hold the rectangle to, so it is returned as given.
    if (monitors.GetCount() == 0)
        return result;
    monitors.Select(0);
    CLayoutHelper first(monitors.GetMonitorRect(), CLayoutHelper(0, 0));
    return first.PlaceCenter(rect.Width(), rect.Height(), 0, true, false);
}

bool KvPopupWnd::IsPlacementRecord(const KvBuffer& value)
{
    // A shorter value would leave fields unset, a longer one is some other
    // record: both count as none.
    if (value.GetLength() != int64_t(sizeof(KvWindowPlacement)))
        return false;
    // Copied out instead of cast, as the buffer's bytes need not be aligned for the structure.
    KvWindowPlacement record;
    std::memcpy(&record, value.GetData(), sizeof(record));
    return record.length == sizeof(KvWindowPlacement);
}

// Writes to placement only on success. An empty placement name means that this popup has no stored
// position.
bool KvPopupWnd::ReadPlacement(KvWindowPlacement* placement)
{
    const KvString name = GetPlacementName();
    if (name.IsEmpty())
        return false;
    KvOptionsKey key(GetSettingsKey().GetString());
    KvBuffer value;
    if (!key.ReadBinary(name.GetString(), value) || !IsPlacementRecord(value))
        return false;
    std::memcpy(placement, value.GetData(), sizeof(*placement));
    return true;
}

// Centres over the parent, or over a monitor when the parent has no usable rectangle, as for a
// top-level popup.
KvRect KvPopupWnd::CenteredRect(const KvSize& size)
{
    KvRect reference = GetWindowRectOf(GetParent());
    if (reference.IsEmpty())
        reference = KvMonitor().GetMonitorRect();
    CLayoutHelper layout(reference, CLayoutHelper(0, 0));
    return KeepOnMonitors(layout.PlaceCenter(size.cx, size.cy, 0, true, false));
}

// Judges the rectangle that was asked for, not the one the window has now. It passes when both
// extents exceed TinyExtent and its centre lies on a monitor; otherwise the popup gets the given
// size, is centred and is shown.
void KvPopupWnd::HoldOnScreen(const KvRect& applied, const KvSize& size)
{
    if (IsMinimized())
        return;
    const KvPoint centre((applied.left + applied.right) / 2, (applied.top + applied.bottom) / 2);
    bool onMonitor = false;
    KvMonitor monitors;
    for (int i = 0; i < monitors.GetCount() && !onMonitor; ++i)
    {
        monitors.Select(i);
        onMonitor = monitors.GetMonitorRect().Contains(centre);
    }
    if (applied.Width() > TinyExtent && applied.Height() > TinyExtent && onMonitor)
        return;
    SetWindowPos(0, 0, size.cx, size.cy, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE, nullptr);
    const KvRect r = CenteredRect(size);
    SetWindowPos(r.left, r.top, r.right, r.bottom, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE | KV_SWP_SHOWWINDOW, nullptr);
}

// ---- creation and placement ----

bool KvPopupWnd::Create(const KvWndPtr& owner, const KvSize& size, bool topLevel, bool place)
{
    // Stays set during creation and placement. Place clears it before its layout; the end of this
    // method covers a failed creation and a call without placement.
    m_positioning = true;
    // Without the release, replacing a keeper left from an earlier run would move the focus.
    if (m_focusRestore)
        m_focusRestore->Release();
    // Made before the window exists, while the focus is still where it was before the popup.
    m_focusRestore.reset(new KvFocusKeeper());
    const KvWndPtr parent = topLevel ? KvWndPtr() : ResolveOwner(owner);
    const bool fixed = GetPopupType() == TypeFixed;
    // Only TypeFixed starts without a sizing frame; OnInitialize takes the frame from a borderless
    // popup.
    m_style = topLevel ? (fixed ? StyleTopLevelFixed : StyleTopLevelSizable)
                       : (fixed ? StyleOwnedFixed : StyleOwnedSizable);
    SystemWindowParams params;
    params.window = this;
    params.exStyle = 0;
    params.className = kPopupClass;
    params.title = GetTitle();
    params.style = m_style;
    params.right = size.cx;
    params.bottom = size.cy;
    params.parent = parent;
    KvWndDeleteProbe probe(this);
    const bool created = CreateSystemWindow(params);
    // The result is a local, so it can be returned even when the object is gone; no member may be
    // touched here.
    if (probe.IsDeleted())
        return created;
    if (created)
    {
        // Needs the handle, and has to come before Place shows the window, since window managers
        // read these properties when a window is mapped.
        ApplyWindowHints();
        if (place)
            Place(size);
        if (probe.IsDeleted())
            return created;
    }
    m_positioning = false;
    return created;
}

void KvPopupWnd::Place(KvSize size)
{
    // A size of 0 x 0 asks for the ideal size. If either extent is still below 1, both are
    // replaced: 300 x 0 becomes the full fallback size, not 300 wide.
    if (size.cx == 0 && size.cy == 0)
        size = GetIdealSize(nullptr);
    if (size.cx < 1 || size.cy < 1)
        size = KvSize(FallbackWidth, FallbackHeight);
    int show = GetShowCommand();
    if (!IsWindow())
    {
        m_positioning = false;
        return;
    }
    KvWindowPlacement placement;
    if (ReadPlacement(&placement))
    {
        KvRect& normal = placement.normalPosition;
        // Keeps only the stored corner when the size is not to be restored. A record of 200,100 to
        // 800,500 with a size of 400 x 300 becomes 200,100 to 600,400. normal is a reference, so
        // this changes the record applied below.
        if (!RestoresSize() || GetPopupType() == TypeFixed)
            normal = KvRect(normal.left, normal.top, normal.left + size.cx, normal.top + size.cy);
        // The stored show state is dropped; the window is shown further down, once its controls
        // are laid out.
        placement.showCommand = 0;
        SetWindowPlacement(this, &placement);
        // A placement that cannot be used gives the size asked for, centred.
        HoldOnScreen(normal, size);
        show = KV_SW_SHOW;
    }
    else
    {
        const KvRect r = CenteredRect(size);
        SetWindowPos(r.left, r.top, r.right, r.bottom, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE, nullptr);
    }
    if (!IsWindow())
        return;
    m_positioning = false;
    KvWndDeleteProbe probe(this);
    RecalcLayout(false);
    if (probe.IsDeleted() || !IsWindow())
        return;
    // Tab moves through the dialog as it reads, whatever order the controls
    // were made in.
    SetTabOrderFromScreenPosition();
    ShowWindow(show);
    if (probe.IsDeleted() || !IsWindow())
        return;
    // Raising and focusing wait for the timer, because X maps a window asynchronously and refuses
    // the input focus to one that is not viewable yet.
    SetTimer(TimerRaise, RaiseDelayMs);
}

// Returns -1 when creation fails as well as when the popup closes without a result. The probe is
// needed because Create can report success for a popup deleted meanwhile.
int KvPopupWnd::DoModal(const KvWndPtr& owner, const KvSize& size)
{
    KvWndDeleteProbe probe(this);
    if (!Create(owner, size, false, true) || probe.IsDeleted())
        return -1;
    return RunModal();
}

int KvPopupWnd::RunModal()
{
    if (!IsWindow() || !IsMainThread())
        return -1;
    // Saved so that a run started inside another one leaves the outer state as it was.
    const bool wasInModalLoop = m_inModalLoop;
    m_inModalLoop = true;
    // The result when the window goes away without EndDialog.
    m_endCode = -1;
    m_ownerDisabled = false;
    KvWndPtr parent = GetParent();
    // An owner that is already disabled, say by an outer dialog, is not touched, so the end of
    // this run does not enable it too early.
    if (parent.IsValid() && parent.GetHandle() != 0 && parent->IsWindowEnabled(false))
    {
        parent->EnableWindow(false);
        m_ownerDisabled = true;
    }
    // The loop ends when this window is gone; the object lives on (its
    // creator deletes it after the run).
    const volatile uint8_t never = 0;
    const KvWndPtr self(this);
    KvWaitForFlag(&never, &self, -1);
    // A popup destroyed without EndDialog (closed, or OnCancel's plain
    // destruction) must not leave its owner without input.
    if (m_ownerDisabled)
    {
        // The owner may itself have been destroyed during the wait.
        if (parent.IsValid())
            parent->EnableWindow(true);
        m_ownerDisabled = false;
    }
    m_inModalLoop = wasInModalLoop;
    return m_endCode;
}

void KvPopupWnd::EndDialog(int result, bool deferred)
{
    // The deferred form posts the result and returns, so the caller's own code finishes before the
    // window is destroyed; WindowProc then calls back with deferred false.
    if (deferred)
    {
        PostMessage(KV_WM_POPUP_END, intptr_t(result), 0);
        return;
    }
    m_endCode = result;
    // The owner is enabled before the focus goes back, so that it can take input again. Clearing
    // m_ownerDisabled keeps RunModal from enabling it a second time.
    if (m_ownerDisabled)
    {
        KvWndPtr parent = GetParent();
        if (parent.IsValid())
            parent->EnableWindow(true);
        m_ownerDisabled = false;
    }
    KvWndDeleteProbe probe(this);
    // The keeper gives the focus back as it goes.
    m_focusRestore.reset();
    if (probe.IsDeleted())
        return;
    DestroyWindow();
}

// ---- style and the window manager ----

bool KvPopupWnd::ModifyStyle(uint32_t remove, uint32_t add)
{
    // add is applied after remove, so a bit in both masks ends up set.
    const uint32_t style = (m_style & ~remove) | add;
    if (style != m_style)
    {
        m_style = style;
        ApplyWindowHints();
        // The sizing frame decides whether the size limits are pinned, so a style change has to
        // renew them too.
        ApplySizeHints();
    }
    return true;
}

void KvPopupWnd::ApplyWindowHints()
{
    Display* display = GetXDisplay();
    const KvNativeId id = GetHandle();
    // Before the window exists the style is only kept in m_style; Create applies it once there is
    // a handle.
    if (!display || !id)
        return;
    const uint32_t s = m_style;
    const bool caption = (s & kCaption) == kCaption;
    // A style with just a caption, a system menu and a minimize box gives functions 4 + 32 + 8 =
    // 44, so the window can be moved, closed and minimized but not resized.
    long functions = 0;
    long decorations = 0;
    if (caption)
    {
        functions |= MwmFuncMove;
        decorations |= MwmDecorTitle;
    }
    if (s & StyleSysMenu)
        functions |= MwmFuncClose;
    if (s & StyleSizingFrame)
    {
        functions |= MwmFuncResize;
        decorations |= MwmDecorResizeH | MwmDecorBorder;
    }
    if (s & StyleBorder)
        decorations |= MwmDecorBorder;
    if (s & StyleMinimizeBox)
        functions |= MwmFuncMinimize;
    if (s & StyleMaximizeBox)
        functions |= MwmFuncMaximize;
    // The menu and the boxes sit on the title bar: without one, none.
    if (caption)
    {
        if (s & StyleSysMenu)
            decorations |= MwmDecorMenu;
        if (s & StyleMinimizeBox)
            decorations |= MwmDecorMinimize;
        if (s & StyleMaximizeBox)
            decorations |= MwmDecorMaximize;
    }
    // The last two fields, input mode and status, stay 0 and are not announced in the first one,
    // so they are ignored.
    KvSetCardinals(display, id, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS",
                   {MwmHintsFunctions | MwmHintsDecorations, functions, decorations, 0, 0});
    KvWndPtr owner = GetParent();
    const KvWndPtr ownerNative = owner.IsValid() ? owner->GetNativeWindow(true) : KvWndPtr();
    if (ownerNative.IsValid() && ownerNative.GetHandle())
    {
        // The hint needs the X window that holds the owner, which is why the owner's native window
        // is looked up first. Window managers keep a transient window above the one it names.
        XSetTransientForHint(display, id, ownerNative.GetHandle());
        KvSetAtomList(display, id, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    }
    else
    {
        // Removes a hint left from a time when the popup had an owner.
        XDeleteProperty(display, id, KvAtom(display, "WM_TRANSIENT_FOR"));
        KvSetAtomList(display, id, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_NORMAL"});
    }
    XFlush(display);
}

void KvPopupWnd::ApplySizeHints()
{
    Display* display = GetXDisplay();
    const KvNativeId id = GetHandle();
    if (!display || !id || IsFrozen())
        return;
    const KvRect r = GetWindowRect();
    if (r.IsEmpty())
        return;
    KvMinMaxInfo info;
    info.minTrackSize = KvPoint(1, 1);
    // INT_MAX marks an axis without an upper limit and is tested for again below.
    info.maxTrackSize = KvPoint(INT_MAX, INT_MAX);
    // Without a sizing frame the window keeps its size.
    if (!(m_style & StyleSizingFrame) && GetPopupType() != TypeBorderless)
    {
        // A 400 x 300 window gets 400 x 300 as both limits. A borderless popup has no sizing frame
        // either, but is left out so that its limits stay open.
        info.minTrackSize = info.maxTrackSize = KvPoint(r.Width(), r.Height());
    }
    OnGetMinMaxInfo(&info);
    XSizeHints hints;
    std::memset(&hints, 0, sizeof(hints));
    long supplied = 0;
    // Reads the present hints first, so that fields such as position and gravity survive; only the
    // size limits are replaced.
    XGetWMNormalHints(display, id, &hints, &supplied);
    hints.flags &= ~(PMinSize | PMaxSize);
    IKvUI::CScaler* scaler = KvGetUIScaler();
    const auto toX = [scaler](const KvPoint& p) {
        return scaler ? scaler->UnscalePoint(p) : p;
    };
    const KvPoint minimum = toX(info.minTrackSize);
    hints.flags |= PMinSize;
    hints.min_width = KvClampXSize(minimum.x);
    hints.min_height = KvClampXSize(minimum.y);
    // The maximum is given when at least one axis has a limit. The open axis gets 32767 without
    // passing through the scaler: (400, INT_MAX) with no scaler becomes 400 x 32767.
    if (info.maxTrackSize.x != INT_MAX || info.maxTrackSize.y != INT_MAX)
    {
        const KvPoint maximum(info.maxTrackSize.x == INT_MAX ? 32767 : toX(info.maxTrackSize).x,
                              info.maxTrackSize.y == INT_MAX ? 32767 : toX(info.maxTrackSize).y);
        hints.flags |= PMaxSize;
        hints.max_width = KvClampXSize(maximum.x);
        hints.max_height = KvClampXSize(maximum.y);
    }
    XSetWMNormalHints(display, id, &hints);
    XFlush(display);
}

intptr_t KvPopupWnd::OnGetMinMaxInfo(KvMinMaxInfo* info)
{
    // While the popup's own SetWindowPosInternal runs, nothing is pinned here, so code can still
    // change the extent that the user cannot.
    if (info && !m_inSetWindowPos)
    {
        const int type = GetPopupType();
        if (type == TypeWidthFixed || type == TypeHeightFixed)
        {
            const KvRect r = GetWindowRect();
            if (type == TypeWidthFixed)
                info->minTrackSize.x = info->maxTrackSize.x = r.Width();
            else
                info->minTrackSize.y = info->maxTrackSize.y = r.Height();
        }
    }
    return KvControlsWnd::OnGetMinMaxInfo(info);
}

bool KvPopupWnd::SetWindowPosInternal(KvWndPtr* insertAfter, int x, int y, int width, int height, uint32_t flags)
{
    KvWndDeleteProbe probe(this);
    bool moved = false;
    {
        // The inner block ends the flag before the size hints are renewed. If it were still set
        // then, OnGetMinMaxInfo would skip the pinning and the hints would lose the fixed extent.
        FlagScope own(this, m_inSetWindowPos);
        moved = KvControlsWnd::SetWindowPosInternal(insertAfter, x, y, width, height, flags);
    }
    // The move wrote WM_NORMAL_HINTS anew: the limits follow the new size.
    if (moved && !probe.IsDeleted() && !(flags & KV_SWP_NOSIZE))
        ApplySizeHints();
    return moved;
}

bool KvPopupWnd::IsPinnedEdge(int popupType, int hitCode)
{
    switch (popupType)
    {
    case TypeHeightFixed:
        // Relies on the codes from HitTop to HitBottomRight being contiguous. Corners are pinned
        // for both types, as dragging one changes both extents.
        return hitCode >= HitTop && hitCode <= HitBottomRight;
    case TypeWidthFixed:
        return hitCode == HitLeft || hitCode == HitRight || hitCode == HitTopLeft || hitCode == HitTopRight ||
               hitCode == HitBottomLeft || hitCode == HitBottomRight;
    default:
        return false;
    }
}

bool KvPopupWnd::UpdateCursor(const KvWndPtr& /*window*/, int hitCode, unsigned /*mouseMessage*/)
{
    // An edge that cannot be dragged shows the arrow in place of a resize cursor.
    if (IsPinnedEdge(GetPopupType(), hitCode))
    {
        SetCursorById(KV_CURSOR_ARROW);
        return true;
    }
    return KvControlsWnd::UpdateCursor();
}

// ---- events ----

void KvPopupWnd::OnInitialize()
{
    KvControlsWnd::OnInitialize();
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetDefaultFont() : nullptr, false, false);
    switch (GetPopupType())
    {
    case TypeBorderless:
        ModifyStyle(StyleBorder | StyleSizingFrame, 0);
        break;
    case TypeFixed:
        ModifyStyle(StyleSizingFrame, StyleBorder);
        break;
    default:
        break;
    }
    // Measured last, because the font and the frame set above both bear on the size.
    KvSize ideal(0, 0);
    CalcWindowSize(&ideal, true, true);
    SetFixedIdealSize(ideal.cx, ideal.cy);
}

bool KvPopupWnd::PreTranslateMessage(_XEvent* event)
{
    PreTranslateHook();
    const KvWndHooks& hooks = KvGetWndHooks();
    // Without a hook or an event the key is 0, which matches neither dialog key, and the event
    // goes to the base class.
    const int key = hooks.keyOfEvent && event ? hooks.keyOfEvent(event) : 0;
    // With Alt held, Return and Escape are not taken as dialog keys.
    if ((key == KV_VK_RETURN || key == KV_VK_ESCAPE) && !IsKeyDown(KV_VK_MENU) && HandleDialogKey(key))
        return true;
    return KvControlsWnd::PreTranslateMessage(event);
}

// Returns false to leave the key to the normal handling, as when the focused control wants it or
// no usable default button exists.
bool KvPopupWnd::HandleDialogKey(int virtualKey)
{
    KvWndPtr focus = GetFocusWindow(false);
    if (focus.IsValid() && focus.Get() != this)
    {
        // A check box or radio button toggles with Space; Return is the dialog's.
        const bool toggle =
            virtualKey == KV_VK_RETURN && (focus->IsKindOf("KvCheckbox") || focus->IsKindOf("KvRadio"));
        // The focused control must lie in this popup's own native window; one inside a nested
        // native window keeps its keys.
        if (!IsDescendant(focus) || GetNativeAncestor(focus).Get() != this ||
            (focus->WantsKey(virtualKey) && !toggle))
            return false;
    }
    if (virtualKey == KV_VK_ESCAPE)
        return OnEscape();
    KvWndPtr button = GetDefaultButton();
    if (!button.IsValid() || !button->IsKindOf("KvButton") || !button->IsWindowEnabled(true) ||
        !button->IsWindowVisible(false, false))
        return false;
    // The cast rests on the kind check above. The click may end the dialog and delete the popup,
    // so no member is used after it.
    static_cast<KvButtonBase*>(button.Get())->Click();
    return true;
}

void KvPopupWnd::OnClose()
{
    // A modal run ends through EndDialog, which also gives the focus back and enables the owner; a
    // modeless popup is simply destroyed.
    if (m_inModalLoop)
        EndDialog(-1, false);
    else
        DestroyWindow();
}

intptr_t KvPopupWnd::OnTimer(unsigned id)
{
    if (id != TimerRaise)
        return KvControlsWnd::OnTimer(id);
    // The timer runs once; left alive, it would keep raising the popup over other windows.
    KillTimer(TimerRaise);
    KvWndDeleteProbe probe(this);
    KvWndPtr top = GetTopLevelWindow();
    if (top.IsValid())
        top->BringWindowToTop(false);
    if (probe.IsDeleted() || !IsWindow())
        return 0;
    // A control of the popup took the focus before the window was mapped:
    // the X input focus follows it now.
    KvWndPtr focus = GetFocusWindow(false);
    // Only a focus inside this popup is renewed, so one that has moved to another window meanwhile
    // is not pulled back.
    if (focus.IsValid() && IsSelfOrAncestor(KvWndPtr(this), focus))
        focus->SetFocus();
    return 0;
}

bool KvPopupWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    const KvRect area(left, top, right, bottom);
    KvWndDeleteProbe probe(this);
    // The background goes first, as the controls are painted over it.
    PaintDialogBackground(buffer, &area);
    if (probe.IsDeleted())
        return true;
    DrawControls(buffer, left, top, right, bottom, cursor);
    return true;
}

intptr_t KvPopupWnd::OnMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    // A range test, so the popup messages need contiguous numbers between these two. The end
    // message is already taken in WindowProc.
    if (message >= KV_WM_POPUP_END && message <= KV_WM_POPUP_CLICK_CANCEL)
        return HandleMessage(message, wParam, lParam);
    return KvControlsWnd::OnMessage(message, wParam, lParam);
}

intptr_t KvPopupWnd::WindowProc(unsigned message, intptr_t wParam, intptr_t lParam)
{
    if (message == KV_WM_POPUP_END)
    {
        // Carries out a deferred EndDialog, with the result in wParam. The popup may be gone
        // afterwards, so a constant is returned.
        EndDialog(int(wParam), false);
        return 1;
    }
    return KvControlsWnd::WindowProc(message, wParam, lParam);
}
