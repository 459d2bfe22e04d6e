/*
 * Creates X windows from Win32-style descriptions and carries them through creation and
 * destruction. CreateSystemWindow picks the connection and the X parent, makes the window and
 * attaches its id; FinishCreation then sets hints and events, runs the initialise step, shows the
 * window if asked and lays it out. Destruction starts in DestroyWindow or in OnDestroy, and both
 * go through Terminate while the window still counts as created. Handlers may delete the object on
 * the way, which the delete probes detect. Cursors are made on demand and kept until the
 * destructor.
 */
#include "ui/window/KvSystemWnd.h"

#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/KvWndTrace.h"
#include "ui/window/KvXGeometry.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace {

// Events of every window that is not transparent: KeyPress, KeyRelease,
// ButtonPress, ButtonRelease, PointerMotion, Exposure, StructureNotify,
// FocusChange.
// Keys, buttons, motion, the pointer entering and leaving (so that where it
// is stays known without asking the server), exposure, structure and focus.
const long kInputMask = 0x22807F;
// Attribute masks: backing store, save-under and override-redirect; or the
// first two alone.
const unsigned long kOverrideMask = 0x640;
const unsigned long kSaveUnderMask = 0x440;

// Links a cursor id to a slot. The same slot number indexes m_cursors and kShapes, so kShapes must
// keep the order of the Cursor enum.
struct CursorRow
{
    int id;
    int index;  // into the window's cursors
};

const CursorRow kCursorIds[] = {
    {KV_CURSOR_ARROW, KvSystemWnd::CursorArrow},     {KV_CURSOR_SIZE_NWSE, KvSystemWnd::CursorSizeNWSE},
    {KV_CURSOR_SIZE_NESW, KvSystemWnd::CursorSizeNESW}, {KV_CURSOR_SIZE_WE, KvSystemWnd::CursorSizeWE},
    {KV_CURSOR_SIZE_NS, KvSystemWnd::CursorSizeNS},   {KV_CURSOR_HAND, KvSystemWnd::CursorHand},
};

// Cursor-font shapes by cursor index. The hand is the pointing hand
// (hand2); the four-way arrow (fleur) would say "move".
const unsigned kShapes[KvSystemWnd::CursorCount] = {XC_hand2,  XC_arrow,  XC_sb_h_double_arrow,
                                                    XC_sb_v_double_arrow, XC_sizing, XC_sizing};

}  // namespace

KvSystemWnd::KvSystemWnd() {}

KvSystemWnd::~KvSystemWnd()
{
    Display* display = GetXDisplay();
    if (GetHandle())
    {
        // Nobody else owns the X window; it must not outlive its object.
        if (display)
        {
            XDestroyWindow(display, GetHandle());
            // Xlib queues requests; the flush sends the destroy now instead of with some later
            // call.
            XFlush(display);
        }
        AttachHandle(0);
    }
    if (display)
    {
        for (unsigned long cursor : m_cursors)
        {
            if (cursor)
                XFreeCursor(display, cursor);
        }
    }
    m_nextViewer.Release();
}

// For example, KV_CURSOR_SIZE_WE finds slot CursorSizeWE, which is 2, and kShapes[2] is
// XC_sb_h_double_arrow. Both diagonal ids end at XC_sizing, through slots of their own.
int KvSystemWnd::GetCursorShape(int id)
{
    for (const CursorRow& row : kCursorIds)
    {
        if (row.id == id)
            return int(kShapes[row.index]);
    }
    return -1;
}

void KvSystemWnd::SetCursorById(int id)
{
    Display* display = GetXDisplay();
    if (!display || !GetHandle())
        return;
    Cursor cursor = 0;
    for (const CursorRow& row : kCursorIds)
    {
        if (row.id != id)
            continue;
        // Made when first shown: each cursor is a search through the cursor
        // themes' folders, which a window's start need not wait for.
        if (!m_cursors[row.index])
            m_cursors[row.index] = XCreateFontCursor(display, kShapes[row.index]);
        cursor = m_cursors[row.index];
    }
    if (cursor)
        XDefineCursor(display, GetHandle(), cursor);
    else
        XUndefineCursor(display, GetHandle());
}

// ---- creation ----

bool CreateSystemWindow(const SystemWindowParams& params)
{
    KvSystemWnd* window = params.window;
    if (!window || window->IsWindow())
        return false;
    KvUI* ui = KvGetUI(true);
    Display* display = params.display ? params.display : ui ? ui->GetDisplay(true) : nullptr;
    if (!display)
        return false;
    window->SetXDisplay(params.display);
    KvWndPtr nativeParent;
    if (params.parent.IsValid() && params.parent->IsWindow())
    {
        window->StoreParent(params.parent);
        nativeParent = GetNativeAncestor(params.parent);
    }
    window->RecordOwner();
    const bool child = (params.style & KV_WS_CHILD) != 0;
    const int screen = DefaultScreen(display);
    // The toolkit parent is stored as given, but the X window goes under the native ancestor found
    // for it. Without the child style the root stays the X parent, even when a parent was passed.
    Window xParent = RootWindow(display, screen);
    if (child && nativeParent.IsValid() && nativeParent->GetHandle())
        xParent = nativeParent->GetHandle();
    // The rectangle is in toolkit units, as every size a window sees; X
    // geometry is at least 1 x 1 and within X's 16 bits.
    IKvUI::CScaler* scaler = ui ? ui->GetScaler(true) : nullptr;
    const KvRect rect(params.left, params.top, params.right, params.bottom);
    const KvRect x = scaler ? scaler->UnscaleRect(rect) : rect;
    // CreateChildWindow and CreateContainerWindow leave the rectangle at zeros, so the size has to
    // be raised to 1 x 1 here: X rejects a width or height of 0.
    const Window id = XCreateSimpleWindow(display, xParent, KvClampXCoordinate(x.left), KvClampXCoordinate(x.top),
                                          KvClampXSize(x.Width()), KvClampXSize(x.Height()), 0,
                                          BlackPixel(display, screen), WhitePixel(display, screen));
    // Attached before FinishCreation, which reads the id back through GetHandle and gives up when
    // it is 0.
    window->AttachHandle(id);
    return window->FinishCreation(params, xParent);
}

bool KvSystemWnd::FinishCreation(const SystemWindowParams& params, unsigned long xParent)
{
    Display* display = GetXDisplay();
    const Window id = GetHandle();
    if (!display || !id)
        return false;
    // The allocation returns null when memory runs out, and the window then simply has no resize
    // step. The step of 8 pixels is also set on children, although window managers read it from
    // top-level windows only.
    if (XSizeHints* hints = XAllocSizeHints())
    {
        hints->flags = PResizeInc;
        hints->width_inc = 8;
        hints->height_inc = 8;
        XSetWMNormalHints(display, id, hints);
        XFree(hints);
    }
    const bool child = (params.style & KV_WS_CHILD) != 0;
    SetHasParentFlag(child);
    const bool tool = (params.exStyle & KV_WS_EX_TOOLWINDOW) != 0;
    const bool transparent = (params.exStyle & KV_WS_EX_TRANSPARENT) != 0;
    if (!child)
    {
        if (!params.title.IsEmpty())
            SetWindowText(params.title);
        // One caption bit is enough to keep the decorations: style 0x00800000 without the
        // tool-window bit skips this whole block. A transparent window with a caption therefore
        // does not become override-redirect.
        if (tool || !(params.style & KV_WS_CAPTION))
        {
            // flags 2: the decorations field is given, and it says none.
            KvSetCardinals(display, id, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {2, 0, 0, 0, 0});
            if (!(params.style & KV_WS_MINMAX_BOX))
                SetSkipTaskbar();
            XSetWindowAttributes attributes = {};
            if (tool || transparent)
            {
                if (tool && KvAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP") && KvAtom(display, "_NET_WM_WINDOW_TYPE"))
                {
                    KvWndTrace(L"Changing window attributes - tooltip\r\n");
                    KvSetAtomList(display, id, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_TOOLTIP"});
                }
                XSetTransientForHint(display, id, xParent);
                attributes.backing_store = WhenMapped;
                attributes.save_under = True;
                // Keeps the window manager from framing or placing the window. X looks at this
                // when the window is mapped, so it must be set before Show.
                attributes.override_redirect = True;
                XChangeWindowAttributes(display, id, kOverrideMask, &attributes);
            }
            else
            {
                attributes.backing_store = Always;
                attributes.save_under = True;
                XChangeWindowAttributes(display, id, kSaveUnderMask, &attributes);
            }
        }
    }
    // X passes key and pointer events that a window does not select on to its parent, which is
    // what lets them through a transparent window.
    if (!transparent)
    {
        XSelectInput(display, id, kInputMask);
        // Its structure events come to the event loop: where it lies is kept from them.
        KvXGeometry::Get().Track(display, id, xParent);
    }
    // With this protocol the window manager sends a client message on close instead of cutting the
    // connection.
    Atom deleteWindow = KvAtom(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, id, &deleteWindow, 1);

    // OnInitialize, Show and RecalcLayout can run code that deletes this object. The probe is a
    // local, so it can still be asked afterwards, when members can not.
    KvWndDeleteProbe probe(this);
    SetState(KV_WND_CREATING);
    OnInitialize();
    if (probe.IsDeleted())
        return false;
    SetState(KV_WND_CREATED);
    const bool visible = (params.style & KV_WS_VISIBLE) != 0;
    SetVisibleFlag(visible);
    if (visible)
        Show(true);
    if (probe.IsDeleted())
        return false;
    RecalcLayout(false);
    // The probe comes first so that IsWindow is not called on a deleted object. IsWindow covers
    // the other case, where the object lives on but has lost its X window.
    return !probe.IsDeleted() && IsWindow();
}

bool CreateChildWindow(KvSystemWnd* window, const KvWndPtr& parent, const KvString& className)
{
    SystemWindowParams params;
    params.window = window;
    params.exStyle = KV_WS_EX_NOACTIVATE;
    params.className = className;
    params.style = KV_WS_CHILD | KV_WS_VISIBLE;
    params.parent = parent;
    return CreateSystemWindow(params);
}

bool CreateContainerWindow(KvSystemWnd* window, const KvWndPtr& parent, const KvString& className, bool visible)
{
    SystemWindowParams params;
    params.window = window;
    params.exStyle = KV_WS_EX_NOACTIVATE | KV_WS_EX_CONTROLPARENT;
    params.className = className;
    params.style = KV_WS_CHILD | KV_WS_CLIPCHILDREN | (visible ? uint32_t(KV_WS_VISIBLE) : 0u);
    params.parent = parent;
    return CreateSystemWindow(params);
}

// ---- life ----

bool KvSystemWnd::OnCreate()
{
    SetState(KV_WND_CREATING);
    OnInitialize();
    SetState(KV_WND_CREATED);
    return true;
}

// Both callers test IsCreated(false) first, which keeps the step from running a second time when
// DestroyWindow is followed by the server's DestroyNotify.
void KvSystemWnd::Terminate()
{
    SetState(KV_WND_DESTROYING);
    OnTerminate();
    SetState(KV_WND_DESTROYED);
}

intptr_t KvSystemWnd::OnDestroy()
{
    KvWndDeleteProbe probe(this);
    if (IsCreated(false) && !IsMessageOnly())
    {
        Terminate();
        if (probe.IsDeleted())
            return 0;
    }
    // The X window is gone: its id names nothing of ours any more.
    AttachHandle(0);
    return DefaultHandler();
}

bool KvSystemWnd::DestroyWindow()
{
    KvWndDeleteProbe probe(this);
    if (IsCreated(false))
    {
        // Runs before DestroyNativeWindow, so OnTerminate can still use the X window.
        Terminate();
        if (probe.IsDeleted())
            return false;
    }
    // Reached without an X window when none was made or when OnTerminate already got rid of it;
    // there is nothing to destroy, so the result is false.
    if (!IsWindow())
    {
        AttachHandle(0);
        return false;
    }
    const bool destroyed = DestroyNativeWindow();
    if (destroyed)
        OnNativeWindowDestroyed();
    return destroyed;
}

bool KvSystemWnd::SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter)
{
    // The count shows whether the base call already ran a layout pass. If it was 3 and is still 3
    // with a layout pending, the pass runs here; if it is 4, a second one is not forced.
    const int layouts = GetLayoutCount();
    KvWndDeleteProbe probe(this);
    const bool moved = KvMessageWnd::SetWindowPos(left, top, right, bottom, flags, insertAfter);
    if (!probe.IsDeleted() && IsLayoutPending() && GetLayoutCount() == layouts)
        RecalcLayout(false);
    return moved;
}

bool KvSystemWnd::UpdateCursor()
{
    KvPoint point = GetCursorPosInWindow(KvWndPtr(this));
    // Id 0 means the handler names no cursor, and the one in use stays defined.
    const int id = GetEvents()->GetCursor(&point);
    if (!id)
        return false;
    SetCursorById(id);
    return true;
}

intptr_t KvSystemWnd::OnChangeClipboardChain(KvWndPtr* removed, KvWndPtr* next)
{
    const intptr_t result = DefaultHandler();
    const KvWndPtr none;
    const KvWndPtr& gone = removed ? *removed : none;
    const KvWndPtr& after = next ? *next : none;
    // In a chain A, B, C where B leaves, A finds its own next viewer gone and links to C. If C
    // leaves instead, A keeps B and forwards the message, so that B can drop C. Null arguments
    // count as empty handles.
    if (IsSameWindow(gone, m_nextViewer))
        m_nextViewer = after;
    else if (m_nextViewer.IsWindow())
        m_nextViewer->SendMessage(KV_WM_CHANGECBCHAIN, intptr_t(gone.GetHandle()), intptr_t(after.GetHandle()));
    return result;
}
