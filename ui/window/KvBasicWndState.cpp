// KvBasicWnd: moving, sizing and stacking, showing, the window manager's
// states, the title and the icon.
#include "ui/window/KvBasicWnd.h"

#include "core/KvTextConvert.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvXGeometry.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Each side adds two size items and side times side pixels, so the four sizes come to 258 + 1026 +
// 4098 + 16386 = 21768 items.
const int kIconSides[] = {16, 32, 64, 128};

// _NET_WM_ICON's items for the logo: width, height and the ARGB pixels of
// each size. Drawn once per process; empty while the logo cannot be had.
std::vector<long> LogoIconItems()
{
    // The lock covers drawing as well as reading, so two threads asking at once do not both render
    // the logo. Callers get a copy they can use after it is released.
    static std::mutex lock;
    static std::vector<long> items;
    std::lock_guard<std::mutex> guard(lock);
    if (!items.empty())
        return items;
    std::unique_ptr<IKvImage> logo(LoadImage(L"image:Logo"));
    if (!logo)
        return items;
    // Sizes are collected aside and swapped in at the end. If one cannot be drawn, the shared list
    // stays empty and the next call tries again, so a partial icon is never kept.
    std::vector<long> made;
    for (int side : kIconSides)
    {
        std::vector<uint32_t> pixels(size_t(side) * side);
        if (!logo->GetARGB(side, pixels.data(), pixels.size()))
            return items;
        made.push_back(side);
        made.push_back(side);
        made.insert(made.end(), pixels.begin(), pixels.end());
    }
    items.swap(made);
    return items;
}

// The name properties of the ICCCM are Latin-1.
void SetLatin1Names(Display* display, Window window, const KvString& text, bool iconName)
{
    KvCharBuffer latin1;
    char* bytes = WideTextToLatin1(text.GetString());
    latin1.Attach(bytes, bytes ? int(std::strlen(bytes)) : 0);
    if (!bytes)
        return;
    char* list[1] = {bytes};
    XTextProperty property;
    // Xlib allocates the property's value here, which is why it is freed after use.
    if (XStringListToTextProperty(list, 1, &property))
    {
        if (iconName)
            XSetWMIconName(display, window, &property);
        else
            XSetWMName(display, window, &property);
        XFree(property.value);
    }
    if (iconName)
        XSetIconName(display, window, bytes);
    else
        XStoreName(display, window, bytes);
}

}  // namespace

// ---- moving and sizing ----

bool KvBasicWnd::SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter)
{
    uint32_t f = uint32_t(flags);
    // Without a valid window to stack against, the order is left alone, and any stacking flag
    // among the Pos values has no effect.
    if (!insertAfter || !insertAfter->IsValid())
        f |= KV_SWP_NOZORDER;
    // Edges become a size: left 10 and right 110 give a width of 100.
    return SetWindowPosInternal(insertAfter, left, top, right - left, bottom - top, f);
}

void KvBasicWnd::ApplyStacking(uint32_t flags, unsigned* mask, int* stackMode)
{
    if (flags & KV_SWP_NOZORDER)
        return;
    // If several stacking flags are set, the first in this order wins. With none the mask is
    // unchanged, so X ignores the stack mode.
    if (flags & PosAbove)
        *stackMode = Above;
    else if (flags & PosTopIf)
        *stackMode = TopIf;
    else if (flags & PosBottomIf)
        *stackMode = BottomIf;
    else if (flags & PosBelow)
        *stackMode = Below;
    else
        return;
    *mask |= CWStackMode;
}

bool KvBasicWnd::SetWindowPosInternal(KvWndPtr* /*insertAfter*/, int x, int y, int width, int height,
                                      uint32_t flags)
{
    // Layout and showing below can run handlers that call back here. The nested call is refused,
    // so it cannot change the geometry halfway through this one.
    if (m_inSetWindowPos)
    {
        std::fputs("trying to reenter KvBasicWnd::SetWindowPosInternal\n", stderr);
        return false;
    }
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return false;
    m_inSetWindowPos = true;
    KvWndDeleteProbe probe(this);

    // All four values zero mean that no geometry was given: the move and size bits, the layout
    // pass and the size hints are then skipped, while stacking, focus and showing still follow the
    // flags.
    const bool any = x != 0 || y != 0 || width != 0 || height != 0;
    KvRect rect(x, y, x + width, y + height);
    const KvPoint offset = GetOffsetInNativeWindow();
    // The caller's position is shifted by the offset in the native window before it is scaled for
    // X.
    rect.Translate(offset.x, offset.y);
    bool show = false;
    if (flags & KV_SWP_HIDEWINDOW)
    {
        Hide();
        // Hiding wins when both flags are given: show stays false, so the window is not mapped
        // again at the end.
        flags &= ~uint32_t(KV_SWP_SHOWWINDOW | KV_SWP_HIDEWINDOW);
    }
    else
    {
        show = (flags & KV_SWP_SHOWWINDOW) != 0;
        flags &= ~uint32_t(KV_SWP_SHOWWINDOW);
    }
    if (flags & (KV_SWP_NOMOVE | KV_SWP_NOSIZE))
    {
        // The missing half comes from the current window. Asking for 200 by 100 with KV_SWP_NOMOVE
        // while it stands at 300,300 gives 300,300,500,400.
        const KvRect now = GetWindowRect();
        if (flags & KV_SWP_NOMOVE)
            rect = KvRect(now.left, now.top, now.left + rect.Width(), now.top + rect.Height());
        if (flags & KV_SWP_NOSIZE)
            rect = KvRect(rect.left, rect.top, rect.left + now.Width(), rect.top + now.Height());
    }

    IKvUI::CScaler* scaler = KvGetUIScaler();
    // The rectangle stays in toolkit units until here; from now on the request and the hints both
    // use X pixels, so at system scale 2.0 a width of 400 is sent as 200.
    const KvRect xr = scaler ? scaler->UnscaleRect(rect) : rect;
    XWindowChanges changes;
    std::memset(&changes, 0, sizeof(changes));
    // X holds 16 bits: larger values are clamped (the wire would wrap them),
    // and it refuses a zero size, and with it the whole request.
    changes.x = KvClampXCoordinate(xr.left);
    changes.y = KvClampXCoordinate(xr.top);
    changes.width = KvClampXSize(xr.Width());
    changes.height = KvClampXSize(xr.Height());
    unsigned mask = 0;
    if (any)
    {
        if (!(flags & KV_SWP_NOMOVE))
            mask |= CWX | CWY;
        if (!(flags & KV_SWP_NOSIZE))
            mask |= CWWidth | CWHeight;
    }
    ApplyStacking(flags, &mask, &changes.stack_mode);
    // X acts on the fields named in the mask alone, and with an empty mask there is no request to
    // send.
    if (mask)
    {
        XConfigureWindow(display, m_id, mask, &changes);
        // Read again at the next question: the server has it before the event comes.
        KvXGeometry::Get().Forget(display, m_id);
    }

    if (!(flags & KV_SWP_NOSIZE) && any)
    {
        // Children are placed after the new size was requested. A layout handler may delete this
        // window, in which case no member, the re-entry guard included, may be touched.
        RecalcLayout();
        if (probe.IsDeleted())
            return true;
    }
    if (any && !IsFrozen())
    {
        // The hints tell the window manager the same clamped numbers as the request.
        // XAllocSizeHints gives null when memory is short, and the move then goes on without them.
        if (XSizeHints* hints = XAllocSizeHints())
        {
            if (!(flags & KV_SWP_NOMOVE))
            {
                hints->flags |= PPosition;
                hints->x = changes.x;
                hints->y = changes.y;
            }
            if (!(flags & KV_SWP_NOSIZE))
            {
                hints->flags |= PSize | PBaseSize;
                hints->width = hints->base_width = changes.width;
                hints->height = hints->base_height = changes.height;
            }
            XSetWMNormalHints(display, m_id, hints);
            XFree(hints);
        }
    }
    if (!(flags & KV_SWP_NOSIZE))
    {
        const bool fullscreen = (flags & PosFullscreen) != 0;
        // A sizing call without PosFullscreen ends the fullscreen state, and one with
        // KV_SWP_NOSIZE leaves it as it is. Windows that were never fullscreen send nothing.
        if (fullscreen || m_fullscreen)
        {
            m_fullscreen = fullscreen;
            KvSendWMState(display, m_id, fullscreen ? 1 : 0, "_NET_WM_STATE_FULLSCREEN");
        }
    }
    if (!(flags & KV_SWP_NOACTIVATE))
        XSetInputFocus(display, m_id, RevertToParent, CurrentTime);
    if (show)
    {
        // Showing comes last, so the window appears with its new geometry and state. This too can
        // end in its deletion, hence the second probe.
        ShowWindow((flags & KV_SWP_NOACTIVATE) ? KV_SW_SHOWNOACTIVATE : KV_SW_SHOW);
        if (probe.IsDeleted())
            return true;
    }
    CountMove();
    m_inSetWindowPos = false;
    return true;
}

// ---- showing and the window manager's states ----

void KvBasicWnd::SetSkipTaskbar()
{
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return;
    KvSetAtomList(display, m_id, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    // Remembered because ShowWindow has to write the state again before it maps the window.
    m_skipTaskbar = true;
}

bool KvBasicWnd::ShowWindow(int showCommand)
{
    if (showCommand != KV_SW_HIDE)
    {
        // Inside a hidden windowless control a native window stays hidden.
        for (KvWndPtr p = GetParent(); p.IsValid() && p->IsKindOf("KvControlWnd"); p = p->GetParent())
        {
            // The climb goes through consecutive KvControlWnd parents and stops at the first of
            // another kind. One hidden control on the way turns the request into a hide.
            if (!p->IsWindowVisible(false, false))
            {
                showCommand = KV_SW_HIDE;
                break;
            }
        }
    }
    // Set before the display test, so a window without an X window yet still records whether it is
    // meant to be visible.
    SetVisibleFlag(showCommand != KV_SW_HIDE);
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return true;
    switch (showCommand)
    {
    case ShowRestore:
        // IsMaximized accepts either direction, so both atoms are removed together and a
        // half-maximised window is restored as well.
        if (IsMaximized())
            KvSendWMState(display, m_id, 0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        else if (IsMinimized())
            XMapWindow(display, m_id);  // leaves the iconic state
        break;
    case ShowMaximize:
        KvSendWMState(display, m_id, 1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        break;
    case ShowMinimized:
    case ShowMinimize:
    case ShowMinNoActive:
        // Minimising is a request to the window manager, sent to the root window as the ICCCM
        // asks; the substructure masks are what make it reach the manager.
        KvSendClientMessage(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask,
                            m_id, KvAtom(display, "WM_CHANGE_STATE"), {IconicState});
        break;
    case KV_SW_HIDE:
        // A top-level window is withdrawn, which also sends the manager a synthetic unmap event,
        // so it lets go of a window that is already iconic. A child has no manager to tell and is
        // just unmapped.
        if (IsTopLevel())
            XWithdrawWindow(display, m_id, DefaultScreen(display));
        else
            XUnmapWindow(display, m_id);
        break;
    default:
    {
        // The focus is read before mapping and put back after it, so that showing a window does
        // not take the keyboard from its holder.
        Window focus = 0;
        int revert = RevertToParent;
        XGetInputFocus(display, &focus, &revert);
        // Window managers drop _NET_WM_STATE when a window is withdrawn, so the skip atoms must be
        // back before the map request is seen.
        if (m_skipTaskbar)
            SetSkipTaskbar();
        XMapWindow(display, m_id);
        XSetInputFocus(display, focus, revert, CurrentTime);
        break;
    }
    }
    return true;
}

bool KvBasicWnd::IsMaximized() const
{
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return false;
    return KvHasAtom(display, m_id, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ") ||
           KvHasAtom(display, m_id, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT");
}

bool KvBasicWnd::IsMinimized() const
{
    Display* display = GetXDisplay();
    // Relies on the window manager keeping _NET_WM_STATE_HIDDEN up to date; without a manager that
    // does, the answer stays false.
    return display && m_id && KvHasAtom(display, m_id, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
}

// ---- title and icon ----

KvString KvBasicWnd::GetWindowText()
{
    KvString text;
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return text;
    const std::string utf8 = KvGetTextProperty(display, m_id, "_NET_WM_NAME", "UTF8_STRING");
    // An empty UTF-8 name counts as absent and falls through to the older property.
    if (!utf8.empty())
    {
        text.SetUTF8(utf8.data(), int(utf8.size()));
        return text;
    }
    char* name = nullptr;
    if (XFetchName(display, m_id, &name) && name)
    {
        const int length = int(std::strlen(name));
        std::wstring wide;
        // The unsigned cast keeps high bytes in range: 0xE9 becomes U+00E9, whereas a signed char
        // would turn negative. Latin-1 codes equal the first 256 Unicode ones.
        for (int i = 0; i < length; ++i)
            wide += wchar_t(static_cast<unsigned char>(name[i]));  // STRING is Latin-1
        text = KvString(wide.c_str(), int(wide.size()));
        XFree(name);
    }
    return text;
}

void KvBasicWnd::SetWindowText(const KvString& text)
{
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return;
    XClassHint hint;
    // Both parts of the hint are the program's name, so a desktop groups all its windows together.
    // The strings belong to the C library and are not freed.
    hint.res_name = program_invocation_short_name;
    hint.res_class = program_invocation_short_name;
    XSetClassHint(display, m_id, &hint);
    KvUTF8Text utf8(text);
    const std::string bytes(utf8.GetText(), size_t(utf8.GetLength()));
    if (KvAtom(display, "_NET_WM_NAME") && KvAtom(display, "UTF8_STRING"))
    {
        // The UTF-8 property keeps the full text for managers that read it; the Latin-1 names
        // serve older ones.
        KvSetUtf8Property(display, m_id, "_NET_WM_NAME", bytes);
        SetLatin1Names(display, m_id, text, false);
    }
    if (KvAtom(display, "_NET_WM_ICON_NAME") && KvAtom(display, "UTF8_STRING"))
    {
        KvSetUtf8Property(display, m_id, "_NET_WM_ICON_NAME", bytes);
        SetLatin1Names(display, m_id, text, true);
    }
    SetIcon();
}

void KvBasicWnd::SetIcon()
{
    Display* display = GetXDisplay();
    const std::vector<long> items = LogoIconItems();
    // Without a logo the icon property is left untouched, and the next title change tries again.
    if (!display || !m_id || items.empty())
        return;
    KvSetCardinals(display, m_id, "_NET_WM_ICON", "CARDINAL", items);
}
