/*
 * Runs the window of one popup menu: it measures and places the items, scrolls and draws them, and
 * turns pointer and keys into requests to the menu's manager. Show works out the size, picks a
 * place on the monitor, lays the items out for it and then makes the window visible. The
 * rectangles stored in the items are unscrolled client coordinates, which drawing, hit testing and
 * tooltips shift by m_scrollOffset. Manager calls may end with this window deleted, so a
 * KvWndDeleteProbe guards code that continues after them. The menu windows share a global state
 * with the last pointer position and the open root menu.
 */
#include "ui/menus/KvMenuWnd.h"

#include "runtime/KvClock.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvMonitor.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <vector>

namespace {

// The text with its mnemonic ampersands gone: "&&" reads as one "&".
KvString WithoutMnemonics(const KvString& text)
{
    // "&File" gives "File" and "A&&B" gives "A&B"; a final "&" has no partner and is copied as it
    // is. Type-ahead compares against this form, so a typed text matches what the user sees.
    KvString out;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        if (text[i] == L'&' && i + 1 < n)
        {
            ++i;
            out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// A single "&" goes, "&&" stays for the text drawing to show as one, a
// final "&" stays.
KvString RemoveSingleAmpersands(const KvString& text)
{
    KvString out;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        if (text[i] == L'&' && i + 1 < n)
        {
            // The pair is copied whole and both characters are passed over; otherwise its second
            // "&" would be taken for a mnemonic mark. "A&&B &C" becomes "A&&B C".
            if (text[i + 1] == L'&')
            {
                out += L"&&";
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Without a font manager the size is zero, so the layout falls back on its fixed parts such as
// borders, spacing and minimum height.
KvSize Measure(const KvString& text, IKvFont* font, int flags, int maxWidth)
{
    IKvFontManager* fonts = GetFontManager();
    if (!fonts)
        return KvSize(0, 0);
    return fonts->MeasureText(text, font, flags, maxWidth);
}

// An item's text holds label and accelerator in one string, parted by the first tab:
// "Copy\tCtrl+C" gives "Copy" and sets hasTab. hasTab may be null.
KvString TextBeforeTab(const KvString& text, bool* hasTab)
{
    const int tab = text.Find(L'\t');
    if (hasTab)
        *hasTab = tab >= 0;
    return tab >= 0 ? text.Left(tab) : text;
}

}  // namespace

KvMenuWnd::KvMenuWnd(KvMenu* menu) : m_menu(menu)
{
}

KvMenuWnd::~KvMenuWnd()
{
    // The window has to go here and not in a base destructor: virtual calls reach this class's
    // overrides only until this destructor has finished.
    if (IsWindow())
        DestroyWindow();
}

KvMenuManager* KvMenuWnd::GetManager() const
{
    return m_menu ? m_menu->GetManager() : nullptr;
}

// A root menu hangs on no parent item. The difference decides the placement, the minimum width and
// whether HideIfOffHotPath may hide the window.
bool KvMenuWnd::IsRoot() const
{
    return m_menu && !m_menu->GetParentItem();
}

bool KvMenuWnd::Create()
{
    KvMenuManager* manager = GetManager();
    SystemWindowParams params;
    params.window = this;
    params.exStyle = ExStyle;
    params.className = L"Tavrin Menu Class";
    params.style = Style;
    if (manager)
        params.parent = manager->GetOwner();
    return CreateSystemWindow(params);
}

// Sets the column widths that CalcSize, LayoutItems and DrawItem share; they must agree on them,
// or text and marks would drift apart. With noMargins all four are zero.
void KvMenuWnd::OnInitialize()
{
    KvDrawWnd::OnInitialize();
    KvMenuManager* manager = GetManager();
    const bool none = manager && manager->noMargins;
    m_borderX = none ? 0 : 2;
    m_checkColumn = none ? 0 : 14;
    m_arrowColumn = none ? 0 : 16;
    m_borderY = none ? 0 : 3;
    m_scrollOffset = 0;
    m_maxScroll = 0;
    m_scrolling = false;
    m_accelX = 0;
    m_showing = false;
    m_lastTypeTime = 0;
    // The present position counts as already seen, so a menu that opens under a resting pointer
    // doesn't highlight the item there until the pointer moves.
    GetMenuGlobalState().lastPointer = GetCursorPos();
    m_tooltip.SetOwner(KvWndPtr(this));
    m_tooltip.defaultDelay = TooltipDelayMs;
    m_tooltip.autoHideTime = TooltipHideMs;
    SetTimer(TimerFocus, FocusPollMs);
}

void KvMenuWnd::OnTerminate()
{
    if (m_menu)
    {
        KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
        for (int i = 0; i < items.GetCount(); ++i)
        {
            // Takes hosted children apart in a fixed order: first the control leaves this window,
            // then the item lets go of its window reference, and the child object itself comes
            // last.
            KvMenuItem* item = items[i];
            if (!(item->flags & KVMF_CHILD_WINDOW))
                continue;
            if (item->childWindow.IsValid())
                DeleteControl(&item->childWindow, true);
            item->childWindow.Release();
            IKvMenuChildWindow* child = item->child;
            // The item forgets the child before Hide and delete run, so whatever they set off
            // finds no half-destroyed child through the item.
            item->child = nullptr;
            if (!child)
                continue;
            child->Hide();
            // A child flagged KVMF_CHILD_NOT_OWNED is hidden and dropped but stays alive; its
            // owner must delete it. The others belong to the item and end here.
            if (!(item->flags & KVMF_CHILD_NOT_OWNED))
                delete child;
        }
    }
    KvMenuGlobalState& state = GetMenuGlobalState();
    // The global state must not go on naming a root menu that is being terminated. The comparison
    // keeps the entry of another menu untouched.
    if (state.openRootMenu.IsValid() && state.openRootMenu.Get() == static_cast<KvWnd*>(this))
        state.openRootMenu.Release();
    m_tooltip.Reset();
    if (m_tooltip.IsWindow())
        m_tooltip.DestroyWindow();
    KvDrawWnd::OnTerminate();
}

int KvMenuWnd::GetCursor(KvPoint*)
{
    return KV_CURSOR_ARROW;
}

void KvMenuWnd::Redraw()
{
    if (IsWindow())
        InvalidateRect(false, nullptr, 0);
}

// --- measuring and layout --------------------------------------------------------------

KvSize KvMenuWnd::MeasureItems()
{
    KvMenuManager* manager = GetManager();
    IKvFont* font = manager ? manager->GetFont() : nullptr;
    const KvSize wy = Measure(L"Wy", font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT);
    // The row is at least as tall as a line with both a capital and a descender, even if no item
    // has either, and never below the manager's minimum.
    int height = std::max(wy.cy, manager ? manager->minItemHeight : 0);
    int width = 0;
    m_accelX = 0;
    bool anyAccelerator = false;
    bool heading = false;
    bool anyText = false;
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        KvMenuItem* item = items[i];
        if (item->flags & KVMF_CHILD_WINDOW)
        {
            // The child must exist before its size is asked for. Its height stays out of the
            // shared row height, because LayoutItems gives such an item a height of its own.
            CreateChildWindow(i);
            if (item->child)
                width = std::max(width, int(item->child->GetSize().cx));
            continue;
        }
        if (item->IsScroller())
            continue;
        if (!(item->flags & KVMF_SEPARATOR))
            anyText = true;
        bool tab = false;
        const KvString text = TextBeforeTab(item->displayText, &tab);
        anyAccelerator = anyAccelerator || tab;
        if (item->flags & KVMF_HEADING)
        {
            const KvSize s = Measure(text, manager ? manager->GetBoldFont() : nullptr, 0, KV_TEXT_NO_LIMIT);
            width = std::max(width, int(s.cx) + 16);
            height = std::max(height, int(s.cy));
            heading = true;
        }
        else if (item->flags & KVMF_WRAP)
        {
            // A wrapped item may use the width reached by the items before it, but at least 320,
            // so its result depends on the item order. Its height is left out here, so one long
            // paragraph doesn't stretch the other rows.
            const KvSize s = Measure(text, font, 0, std::max(width, 320));
            width = std::max(width, int(s.cx));
        }
        else
        {
            KvSize s = Measure(text, font, 0, KV_TEXT_NO_LIMIT);
            // Items below a heading are indented by four blanks in LayoutItems, so the width has
            // to include that indent.
            if (heading)
                s.cx += Measure(L"    ", font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
            width = std::max(width, int(s.cx));
            height = std::max(height, int(s.cy));
        }
    }
    if (anyAccelerator)
    {
        // Accelerators share one column that starts behind the widest label. If the labels need
        // 100, the column starts at 100 + AccelGap, and an accelerator 40 wide makes the content
        // 140 + AccelGap. This needs a second pass, since the widest label is known only after the
        // first.
        m_accelX = width + AccelGap;
        for (int i = 0; i < items.GetCount(); ++i)
        {
            const KvString& text = items[i]->displayText;
            const int tab = text.Find(L'\t');
            if (tab < 0)
                continue;
            const KvSize s = Measure(text.MidFrom(tab + 1), font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT);
            width = std::max(width, m_accelX + int(s.cx));
            height = std::max(height, int(s.cy));
        }
    }
    // The cap counts in widths of "W" and comes after the accelerators are included: with 30
    // characters and a "W" of 11 the content stops at 330, before the 16 extra for text is added.
    if (manager && manager->maxWidthChars > 0)
        width = std::min(width, manager->maxWidthChars * int(Measure(L"W", font, KV_TEXT_SINGLE_LINE,
                                                                            KV_TEXT_NO_LIMIT).cx));
    if (anyText)
        width += 16;
    m_textHeight = height;
    return KvSize(width, height);
}

void KvMenuWnd::LayoutItems(const KvSize& size, int windowWidth, bool withScrollArrows)
{
    KvMenuManager* manager = GetManager();
    const KvRect margins = manager ? manager->textMargins : KvRect();
    const int spacing = manager ? manager->itemSpacing : 2;
    IKvFont* font = manager ? manager->GetFont() : nullptr;
    // With borders of 2, columns of 14 and 16 and no text margins, a measured width of 100 makes a
    // window of 134 in CalcSize; the text then starts at 16 and is again 100 wide.
    const int textLeft = m_borderX + m_checkColumn + margins.left;
    const int textWidth = windowWidth - textLeft - m_arrowColumn - m_borderX - margins.left - margins.right;
    // Room for the upper arrow is part of the layout itself, so at scroll offset 0 the first item
    // lies just below the arrow zone.
    int y = m_borderY + (withScrollArrows ? ArrowZone : 0);
    int indent = 0;
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        KvMenuItem* item = items[i];
        // The scroller takes no room and its rectangles are not set here, which is why other code
        // must test IsScroller before using them.
        if (item->IsScroller())
            continue;
        int height;
        if (item->flags & KVMF_SEPARATOR)
        {
            height = 2 * spacing + 6;
            item->itemRect = KvRect(indent, y, windowWidth - indent, y + height);
            item->textRect = KvRect(indent + textLeft, y, textLeft + textWidth, y + height);
        }
        else if (item->flags & KVMF_CHILD_WINDOW)
        {
            height = (item->child ? int(item->child->GetSize().cy) : 0) + 2 * spacing;
            item->itemRect = KvRect(indent, y, windowWidth - indent, y + height);
            item->textRect = KvRect(indent + textLeft, y, textLeft + textWidth, y + height);
        }
        else
        {
            const bool heading = (item->flags & KVMF_HEADING) != 0;
            height = size.cy + 2 * spacing;
            // A heading is half as tall again as a normal row: text 16 high with spacing 2 gives
            // 20, and the heading gets 30.
            if (heading)
                height = int(std::lround(height * 1.5));
            else if (item->flags & KVMF_WRAP)
                height = int(Measure(TextBeforeTab(item->displayText, nullptr), font, 0, textWidth + 12).cy) +
                         2 * spacing;
            // Headings go back to the left edge, while the items after them keep the indent that
            // the heading sets below.
            const int left = heading ? 0 : indent;
            item->itemRect = KvRect(left, y, windowWidth, y + height);
            item->textRect = KvRect(left + textLeft, y + margins.top, textLeft + textWidth, y + height - margins.bottom);
            if (heading)
                indent = int(Measure(L"    ", font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx);
        }
        y += height;
    }
}

// Measures, lays out and returns the client size. A negative maxWidth or minWidth means no limit;
// where both apply, the minimum wins because it is applied last. The item rectangles are rewritten
// on each call, so the last call decides what is drawn and hit.
KvSize KvMenuWnd::CalcSize(bool withScrollArrows, int maxWidth, int minWidth)
{
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    // The height comes from the bottom of the last laid-out item, so trailing scrollers are passed
    // over. A menu with nothing else returns before anything is measured.
    int last = items.GetCount() - 1;
    while (last >= 0 && items[last]->IsScroller())
        --last;
    if (last < 0)
        return KvSize(0, m_borderY);
    const KvSize measured = MeasureItems();
    int width = m_arrowColumn + measured.cx + 2 * m_borderX + m_checkColumn;
    if (maxWidth >= 0)
        width = std::min(width, maxWidth);
    if (minWidth >= 0)
        width = std::max(width, minWidth);
    LayoutItems(measured, width, withScrollArrows);
    return KvSize(width, items[last]->itemRect.bottom + m_borderY);
}

// --- placement ----------------------------------------------------------------------------

void KvMenuWnd::PlaceVertically(const KvRect& anchor, const KvRect& monitor, int fullHeight, int* y, int* height)
{
    KvMenuManager* manager = GetManager();
    const bool root = IsRoot();
    const int maxHeight = m_menu->GetMaxHeight();
    // A sub-menu's first item lines up with its parent item.
    const int lineTop = root ? anchor.top : anchor.bottom;
    const int lineBottom = root ? anchor.bottom : anchor.top;
    // The sub-menu is moved by its own border so that the items line up, not the frames: with a
    // border of 3 and a parent item at 200 the window starts at 197 and its first item at 200.
    const int gap = root ? 0 : m_borderY;
    if (!manager || !manager->fixedPlacement)
    {
        const KvVerticalPlacement v = KvPlaceVertically(monitor.top, monitor.bottom, lineTop, lineBottom,
                                                        fullHeight, gap, maxHeight, 50, true);
        *y = v.top;
        *height = v.height;
        return;
    }
    // A drop-down stays where it starts and is cut instead of moved.
    int h = fullHeight;
    if (maxHeight > 0)
        h = std::min(h, maxHeight);
    // A fixed drop-down takes at most half the monitor: 700 of content on a monitor 1000 high is
    // cut to 500. Show turns scrolling off for this kind, so the cut part can't be scrolled to.
    h = std::min(h, monitor.Height() / 2);
    const int y0 = lineBottom - gap;
    if (y0 + h <= monitor.bottom)
    {
        *y = std::max(y0, int(monitor.top));
        *height = std::min(h, int(monitor.bottom) - *y);
    }
    else if (monitor.bottom - lineBottom < lineBottom - monitor.top)
    {
        // Too little room below and more above: the menu goes upwards. A root anchor at 900 to 920
        // on a monitor from 0 to 1000 with a height of 400 gives a top of 500, so the menu ends at
        // the anchor's top edge.
        const int edge = root ? anchor.top : anchor.bottom;
        *y = std::max(int(monitor.top), edge + gap - h);
        *height = std::max(0, std::min(h, edge + gap - *y));
    }
    else
    {
        *y = std::max(y0, int(monitor.top));
        *height = std::max(0, std::min(h, int(monitor.bottom) - *y));
    }
}

// Places and shows a window that Create has already made. The anchor is in screen coordinates: the
// control's rectangle for a root menu, the parent item's for a sub-menu. direction may be null;
// otherwise it gives the preferred side and receives the one used, so that further sub-menus can
// go on the same way.
void KvMenuWnd::Show(int left, int top, int right, int bottom, int* direction)
{
    KvMenuManager* manager = GetManager();
    if (!manager || !IsWindow())
        return;
    // CheckFocus leaves the menu alone while this is set; focus changes caused by showing the
    // window would otherwise end the menu.
    m_showing = true;
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    // A scroller from an earlier showing is taken off first. It is added again below if still
    // needed, so there is at most one, and it is last, where HitTestItem looks for it.
    while (items.GetCount() && items[items.GetCount() - 1]->IsScroller())
        items.RemoveAt(items.GetCount() - 1);
    // An empty menu gets a grayed entry, so there is something to show and the item loops have a
    // row to work on.
    if (!items.GetCount())
        m_menu->AppendItem(-1, Translate(L"n/a"), KVMF_GRAYED, 0, nullptr);
    const bool root = IsRoot();
    const KvRect anchor(left, top, right, bottom);
    const int minWidth = root ? std::max(0, right - left) : -1;
    // The first pass gives the full height without arrows; only placement can tell whether that
    // fits.
    const KvSize full = CalcSize(false, -1, minWidth);

    KvMonitor monitor;
    monitor.SelectMonitorFromRect(anchor, 2);
    const KvRect screen = monitor.GetMonitorRect();
    int y = 0;
    int height = 0;
    PlaceVertically(anchor, screen, full.cy, &y, &height);
    if (!manager->fixedPlacement)
    {
        m_scrolling = height < full.cy;
        // If 700 of content has to fit into 500, the limit is 200 plus two arrow zones: one
        // because the layout then starts a zone lower, one so that the last item can rise above
        // the lower zone.
        m_maxScroll = m_scrolling ? full.cy - height + 2 * ArrowZone : 0;
    }
    else
    {
        m_scrolling = false;
        m_maxScroll = 0;
    }
    m_scrollOffset = std::max(0, std::min(m_scrollOffset, m_maxScroll));
    // The second pass moves the items down if arrows are needed. It must come after m_scrolling is
    // settled, as the rectangles of this pass are the ones in use from now on.
    const KvSize size = CalcSize(m_scrolling, -1, minWidth);

    // The root drops from the anchor's left edge; a sub-menu opens at its
    // parent item's right edge, or ends at its left edge going leftwards.
    const int start = root ? left : right;
    // For a sub-menu the near edge is the parent item's right side and the far edge its left, the
    // reverse of a root menu.
    const int end = root ? right : left;
    int dir = direction ? *direction : 1;
    const KvHorizontalPlacement h = KvPlaceHorizontally(screen.left, screen.right, start, end, size.cx, dir);
    dir = h.direction;
    if (direction)
        *direction = dir;

    // The borders are asked for next, so a window that still has an empty rectangle first gets a
    // provisional one.
    if (GetWindowRect().IsEmpty())
        SetWindowPos(0, 0, 100, 100, 0, nullptr);
    const KvRect borders = GetNonClientBorders();
    // Placement worked on the client area; the window rectangle is larger by the non-client
    // borders on each side, so the client area ends up exactly at the place found.
    KvRect final(h.left - borders.left, y - borders.top, h.left + h.width + borders.right,
                 y + height + borders.bottom);
    // The scroller stands for both arrow zones. It is appended after the layout and carries no
    // rectangle; HitTestItem recognises the zones by position.
    if (m_scrolling)
        m_menu->AppendItem(0, L"", KVMF_SCROLLER, 0, nullptr);

    // The owner is drawn first, so the menu never shows over a stale owner.
    KvWndPtr owner = manager->GetOwner();
    if (!owner.IsValid())
    {
        if (const KvNativeId frame = GetMainFrameWindow())
            owner.AttachHandle(frame, false);
    }
    if (owner.IsValid())
    {
        KvWndPtr top = owner->GetTopLevelWindow();
        if (top.IsValid())
            top->UpdateWindow();
        else
            owner->UpdateWindow();
    }

    if (!m_decoration)
        MakeDecoration(final);

    // Showing and raising a window runs message handlers, which may end the menu. After each such
    // step the members may be used only if the window still exists.
    KvWndDeleteProbe probe(this);
    SetWindowPos(final.left, final.top, final.right, final.bottom, ShowFlags, nullptr);
    if (probe.IsDeleted() || !IsWindow())
        return;
    KvDrawWnd::Show(true);
    BringWindowToTop(true);
    if (probe.IsDeleted() || !IsWindow())
        return;
    if (root)
        GetMenuGlobalState().openRootMenu.Attach(this);
    m_showing = false;
    Redraw();
}

bool KvMenuWnd::HideMenuWindow()
{
    // Read before Hide, since the result tells whether this call made a visible menu disappear.
    const bool wasVisible = IsWindow() && IsWindowVisible(false, false);
    if (IsWindow())
        Hide();
    KvMenuGlobalState& state = GetMenuGlobalState();
    if (state.openRootMenu.IsValid() && state.openRootMenu.Get() == static_cast<KvWnd*>(this))
        state.openRootMenu.Release();
    return wasVisible;
}

// Keeps a sub-menu if the hot item opens it, or if the hot item or one of its parent items lies in
// it. Say item X opens menu B, and Y in B opens menu C: with Y hot both stay; with another plain
// item of B hot, C is hidden. Without a hot item a sub-menu is hidden.
void KvMenuWnd::HideIfOffHotPath()
{
    KvMenuManager* manager = GetManager();
    if (!manager || IsRoot())
        return;
    KvMenuItem* hot = manager->GetHotItem();
    if (hot && hot->subMenu == m_menu)
        return;
    for (const KvMenuItem* p = hot; p; p = p->parentItem)
        if (p->menu == m_menu)
            return;
    HideMenuWindow();
}

// --- scrolling and the pointer -------------------------------------------------------------------

KvMenuItem* KvMenuWnd::HitTestItem(const KvPoint& screen)
{
    // Takes a screen point and returns the item below it, the scroller for an arrow zone, or null.
    if (!IsWindow())
        return nullptr;
    KvPoint p = screen;
    ScreenToClient(&p);
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    const int n = items.GetCount();
    // The zones are tested before the items, because scrolled items also have rectangles beneath
    // them.
    if (m_scrolling && n && items[n - 1]->IsScroller())
    {
        const int h = GetClientRect().Height();
        KvMenuItem* scroller = items[n - 1];
        // The scroller's id carries a signed distance of two rows: with a first item 20 high it is
        // -40 for the upper zone and 40 for the lower. It changes with each hit, so use it right
        // after the hit test.
        const int step = 2 * (n > 1 ? items[0]->itemRect.Height() : 0);
        if (p.y <= ArrowZone - 1)
        {
            scroller->id = -step;
            return scroller;
        }
        if (p.y >= h - (ArrowZone - 1))
        {
            scroller->id = step;
            return scroller;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        KvMenuItem* item = items[i];
        if (item->IsScroller())
            continue;
        KvRect r = item->itemRect;
        r.top -= m_scrollOffset;
        r.bottom -= m_scrollOffset;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return item;
    }
    return nullptr;
}

void KvMenuWnd::ScrollBy(int delta)
{
    // The limit is 0 for a menu that doesn't scroll, so any delta is harmless there.
    m_scrollOffset = std::max(0, std::min(m_scrollOffset + delta, m_maxScroll));
    KvWndDeleteProbe probe(this);
    // The pointer rests but another item is now below it, so the check for movement has to be
    // bypassed. This may change the hot item and delete the window.
    TrackMouse(true);
    if (probe.IsDeleted())
        return;
    Redraw();
}

void KvMenuWnd::EnsureVisible(KvMenuItem* item, int context)
{
    if (!item || item->menu != m_menu || item->IsScroller())
        return;
    const int top = item->itemRect.top;
    const int bottom = item->itemRect.bottom;
    const int h = GetClientRect().Height();
    // An item is fully visible while its top lies below the upper zone and its bottom above the
    // lower one. This line enforces the first condition, the next one the second.
    int offset = std::min(m_scrollOffset, top - ArrowZone);
    // context asks for that many more rows below the item: in a client 500 high, an item at 600 to
    // 620 with context 2 needs an offset of at least 160 plus the zone.
    offset = std::max(offset, bottom - h + ArrowZone + context * (bottom - top));
    // Applied again because the line before may have pushed the top out of view; if both can't
    // hold, the item's top wins.
    offset = std::min(offset, top - ArrowZone);
    offset = std::min(offset, m_maxScroll);
    offset = std::max(offset, 0);
    m_scrollOffset = offset;
    Redraw();
}

void KvMenuWnd::TrackMouse(bool force)
{
    KvMenuManager* manager = GetManager();
    if (!manager)
        return;
    const KvPoint pointer = GetCursorPos();
    KvMenuGlobalState& state = GetMenuGlobalState();
    // Mouse messages can arrive without any movement, for example when a window appears under the
    // pointer. Ignoring them keeps a hot item that was chosen by key from jumping back to the
    // pointer.
    if (!force && pointer == state.lastPointer)
    {
        m_tooltip.PointerMoved();
        return;
    }
    state.lastPointer = pointer;
    KvWndDeleteProbe probe(this);
    // A point outside the items passes null as the hot item.
    manager->SetHotItem(HitTestItem(pointer), KvMenuManager::ActionHighlight, true, 0);
    if (probe.IsDeleted() || !IsWindow())
        return;
    m_tooltip.SetInfoProvider(this);
}

void KvMenuWnd::ClickAt(const KvPoint& screen)
{
    KvMenuManager* manager = GetManager();
    KvMenuItem* item = HitTestItem(screen);
    if (!manager || !item)
        return;
    // A click on an arrow goes a hundred times the hit distance, 4000 for an id of 40; ScrollBy
    // clamps it, so in most menus it lands at the end.
    if (item->IsScroller())
        ScrollBy(100 * item->id);
    else if (item->IsSelectable())
        manager->SetHotItem(item, KvMenuManager::ActionOpenOrChoose, true, 0);
}

void KvMenuWnd::OnMouseMove(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvDrawWnd::OnMouseMove(point);
    if (probe.IsDeleted())
        return;
    TrackMouse(false);
}

void KvMenuWnd::OnLButtonClick(KvPoint* point)
{
    KvPoint screen = *point;
    ClientToScreen(&screen);
    ClickAt(screen);
}

void KvMenuWnd::OnRButtonClick(KvPoint* point)
{
    OnLButtonClick(point);
}

void KvMenuWnd::OnLButtonDblClk(KvPoint* point)
{
    KvPoint screen = *point;
    ClientToScreen(&screen);
    KvMenuItem* item = HitTestItem(screen);
    KvMenuManager* manager = GetManager();
    // A single click opens the sub-menu of such an item; the double click is the way to choose the
    // item itself, where its flag allows that.
    if (manager && item && item->subMenu && (item->flags & KVMF_CHOOSABLE_SUBMENU))
        manager->SetHotItem(item, KvMenuManager::ActionChoose, true, 0);
}

intptr_t KvMenuWnd::OnMouseWheel(int delta, KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    // Three rows for each full 120 of delta, and a positive delta scrolls up: 120 with a row of 16
    // gives -48. The integer division turns smaller deltas into 0.
    ScrollBy(-(delta / 120) * m_textHeight * 3);
    if (probe.IsDeleted())
        return 0;
    return KvDrawWnd::OnMouseWheel(delta, point);
}

// --- keys -------------------------------------------------------------------------------------------

intptr_t KvMenuWnd::OnKeyDown(int virtualKey, int repeat, int flags)
{
    KvMenuManager* manager = GetManager();
    if (!manager)
        return KvDrawWnd::OnKeyDown(virtualKey, repeat, flags);
    if (virtualKey == KV_VK_MENU)
    {
        EnterMnemonicMode(manager);
        return 0;
    }
    // A letter or digit with Alt held is a mnemonic at once: its character
    // (a control character while Alt is down) never reaches OnChar as text.
    const bool letterOrDigit = (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
    if (letterOrDigit && IsKeyDown(KV_VK_MENU))
    {
        EnterMnemonicMode(manager);
        // Letters go in lower case, so Alt+F searches for "f"; the mode has just been switched on,
        // so this is a mnemonic search and not type-ahead.
        SearchCharacter(wchar_t(virtualKey >= 'A' && virtualKey <= 'Z' ? virtualKey - 'A' + 'a' : virtualKey));
        return 0;
    }
    // Space chooses the hot item, unless it belongs to a type-ahead text.
    m_spaceChose = false;
    // Within TypeAheadMs of the last typed character a blank continues the text, as in "save as",
    // and reaches OnChar. The unsigned difference stays right when the tick count wraps to 0.
    if (virtualKey == KV_VK_SPACE && HasFocus(false, false) &&
        (m_typed.IsEmpty() || uint32_t(GetTickCount() - m_lastTypeTime) > uint32_t(TypeAheadMs)))
    {
        // Tells OnChar to swallow the character that follows this key press. The flag is cleared
        // above on each key that gets that far, so it can't swallow a later blank.
        m_spaceChose = true;
        manager->KeyDown(virtualKey);
        return 0;
    }
    // A hosted child that has the focus (a drop-down list) takes its keys.
    if ((virtualKey == 13 || virtualKey == 27 || (virtualKey >= 33 && virtualKey <= 40)) && HasFocus(false, false))
    {
        manager->KeyDown(virtualKey);
        return 0;
    }
    return KvDrawWnd::OnKeyDown(virtualKey, repeat, flags);
}

// Switches the mode on for the whole chain of menus. All their windows are redrawn, since
// GetItemTexts now leaves the mnemonic marks in the text.
void KvMenuWnd::EnterMnemonicMode(KvMenuManager* manager)
{
    if (manager->mnemonicMode)
        return;
    manager->mnemonicMode = true;
    for (int m = 0; m < manager->GetMenus().GetCount(); ++m)
        if (KvMenuWnd* w = manager->GetMenus()[m]->GetWindow())
            w->Redraw();
}

intptr_t KvMenuWnd::OnChar(int character, int repeat, int flags)
{
    const wchar_t c = wchar_t(character);
    // The blank of a Space that chose the hot item is no type-ahead.
    if (c == L' ' && m_spaceChose)
    {
        m_spaceChose = false;
        return 0;
    }
    // The answer of iswprint depends on the locale, so characters above 127 are let through
    // without asking it. A character that matches no item goes on to the base class.
    if ((c > 127 || std::iswprint(wint_t(c))) && SearchCharacter(c))
        return 0;
    return KvDrawWnd::OnChar(character, repeat, flags);
}

// Finds the selectable items for a character, by mnemonic or by the text typed so far, and acts on
// the first. Returns false if none matches; the character still stays in the typed text until the
// pause is over.
bool KvMenuWnd::SearchCharacter(wchar_t c)
{
    KvMenuManager* manager = GetManager();
    if (!manager)
        return false;
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    const int n = items.GetCount();
    int start = 0;
    for (int i = 0; i < n; ++i)
        if (manager->IsOnHotPath(items[i]))
        {
            // The search begins after the item on the hot path and wraps, so that item is tried
            // last: with item 2 of 0 to 4 hot the order is 3, 4, 0, 1, 2. Repeating a mnemonic
            // thus walks through the items sharing it.
            start = i + 1;
            break;
        }
    const bool mnemonic = manager->mnemonicMode;
    KvString pattern;
    if (mnemonic)
    {
        pattern = L"&";
        pattern += c;
    }
    else
    {
        const uint32_t now = GetTickCount();
        // A pause starts a new text; quick typing extends it, so "s" and then "a" looks for items
        // that begin with "sa".
        if (uint32_t(now - m_lastTypeTime) > uint32_t(TypeAheadMs))
            m_typed.Empty();
        m_typed += c;
        m_lastTypeTime = now;
    }
    std::vector<KvMenuItem*> matches;
    for (int k = 0; k < n; ++k)
    {
        KvMenuItem* item = items[(start + k) % n];
        if (!item->IsSelectable())
            continue;
        const bool match = mnemonic ? item->displayText.FindTextNoCase(pattern) >= 0
                                    : WithoutMnemonics(item->displayText).StartsWith(m_typed, true);
        if (match)
            matches.push_back(item);
    }
    if (matches.empty())
        return false;
    KvMenuItem* first = matches.front();
    // A sub-menu is opened even if several items match. Otherwise a mnemonic chooses at once only
    // when it is unique; shared mnemonics and type-ahead just move the highlight.
    if (first->subMenu)
        manager->OpenSubMenu(first);
    else
        manager->SetHotItem(first, mnemonic && matches.size() == 1 ? KvMenuManager::ActionChoose
                                                                   : KvMenuManager::ActionHighlight,
                            false, 4);
    return true;
}

// Splits an item's text for display. Either output may be null, and an index out of range leaves
// both unchanged. strip removes the mnemonic marks even in mnemonic mode.
void KvMenuWnd::GetItemTexts(int index, KvString* text, KvString* accelerator, bool strip)
{
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    if (index < 0 || index >= items.GetCount())
        return;
    const KvString& shown = items[index]->displayText;
    const int tab = shown.Find(L'\t');
    KvString t = tab >= 0 ? shown.Left(tab) : shown;
    KvString a = tab >= 0 ? shown.MidFrom(tab + 1) : KvString();
    // An ampersand before a blank is meant as a character. "Save & Close" is doubled to "Save &&
    // Close" first, so that the removal below doesn't take it for a mnemonic mark.
    t.Replace(L"& ", L"&& ");
    a.Replace(L"& ", L"&& ");
    KvMenuManager* manager = GetManager();
    if (!(manager && manager->mnemonicMode && !strip))
    {
        t = RemoveSingleAmpersands(t);
        a = RemoveSingleAmpersands(a);
    }
    if (text)
        *text = t;
    if (accelerator)
        *accelerator = a;
}

// --- focus -------------------------------------------------------------------------------------------

intptr_t KvMenuWnd::OnTimer(unsigned id)
{
    if (id == TimerFocus)
    {
        // A hidden window skips the check, so the focus may be elsewhere without ending the menu.
        if (IsWindowVisible(false, false))
            CheckFocus(nullptr);
        return 0;
    }
    return KvDrawWnd::OnTimer(id);
}

void KvMenuWnd::OnKillFocus(KvWndPtr*)
{
    CheckFocus(nullptr);
}

intptr_t KvMenuWnd::OnActivate(bool active, KvWndPtr* other)
{
    KvWndDeleteProbe probe(this);
    const intptr_t answer = KvDrawWnd::OnActivate(active, other);
    if (probe.IsDeleted())
        return answer;
    // On deactivation the window taking over is passed along, since the focus itself may not have
    // moved there yet.
    if (!active)
        CheckFocus(other);
    return answer;
}

// Ends the menu when the focus has left it. The timer is stopped during the check and set again at
// the end; the paths that call EndMenu return at once and leave it stopped, as the window may be
// gone by then.
void KvMenuWnd::CheckFocus(const KvWndPtr* window)
{
    KillTimer(TimerFocus);
    KvMenuManager* manager = GetManager();
    if (!manager)
        return;
    // While the menu is being shown, or the manager is busy or clearing, the focus says nothing
    // about the user's intent, so only the timer is renewed.
    if (IsWindowVisible(false, false) && !m_showing && !manager->busy && !manager->clearing)
    {
        // A valid window handed in counts as the focus; null or an invalid one means asking for
        // the current focus.
        KvWndPtr focus = window && window->IsValid() ? *window : GetFocusWindow(false);
        if (!manager->IsHoldingInput())
        {
            if (!focus.IsValid())
            {
                manager->EndMenu(true);
                return;
            }
            // A tooltip, or a window inside one, may take the focus without closing the menu.
            const bool tooltip = focus->IsKindOf("KvTooltipWnd") || focus->IsWithinClass("KvTooltipWnd", true);
            if (!tooltip)
            {
                if (!focus->IsKindOf("KvMenuWnd") && !focus->IsWithinClass("KvMenuWnd", true))
                {
                    manager->EndMenu(true);
                    return;
                }
                KvWndPtr at = focus;
                // The focus may be in a control hosted by a menu, so the parents are followed up
                // to the menu window itself. The bound of 64 ends the walk even if the parent
                // chain doesn't.
                for (int depth = 0; depth < 64 && at.IsValid() && !at->IsKindOf("KvMenuWnd"); ++depth)
                {
                    KvWndPtr parent = at->GetParent();
                    at = parent;
                }
                if (at.IsValid() && at->IsKindOf("KvMenuWnd"))
                {
                    KvMenuManager* other = static_cast<KvMenuWnd*>(at.Get())->GetManager();
                    // Focus in a menu of another manager at a lower level means the user went back
                    // to the outer menu, so this nested one closes. The same or a higher level
                    // leaves it open.
                    if (other && other != manager && other->GetLevel() < manager->GetLevel())
                    {
                        manager->EndMenu(true);
                        return;
                    }
                }
            }
        }
    }
    SetTimer(TimerFocus, FocusPollMs);
}

// --- child windows -------------------------------------------------------------------------------------

bool KvMenuWnd::CreateChildWindow(int index)
{
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    if (index < 0 || index >= items.GetCount())
        return false;
    KvMenuItem* item = items[index];
    if (!item->child || !IsWindow())
        return false;
    // Calling again is harmless: an existing window counts as success. Measuring and drawing both
    // rely on this.
    if (item->childWindow.IsValid())
        return true;
    KvWndPtr made = item->child->Create(KvWndPtr(this));
    if (!made.IsValid())
        return false;
    item->childWindow = made;
    // Only control windows join this window's controls, which DrawControls paints; other kinds are
    // just kept in the item.
    if (made->IsKindOf("KvControlWnd"))
        AddControl(static_cast<KvControlWnd*>(made.Get()), false);
    return true;
}

// --- drawing ----------------------------------------------------------------------------------------------

bool KvMenuWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    KvMenuManager* manager = GetManager();
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!manager || !image)
        return true;
    const KvRect client = GetClientRect();
    const KvRect whole = buffer->ToImage(client);
    // With a back image the window is filled, then covered by the image and, if one could be made,
    // by the decoration. The decoration is stretched, as it keeps the size of the first showing.
    if (m_menu->IsTransparent() && manager->GetBackImage().IsLoaded())
    {
        image->FillRect(whole, 0, 255);
        manager->GetBackImage().Draw(image, whole, 0);
        if (m_decoration)
            m_decoration->StretchTo(image, whole, nullptr);
    }
    else
    {
        image->FillRect(whole, uint32_t(manager->backColor), 255);
        image->Draw3dRect(whole, uint32_t(manager->borderColor), uint32_t(manager->borderColor), 255);
    }
    const int clipTop = m_scrolling ? ArrowZone : 0;
    const int clipBottom = m_scrolling ? client.bottom - ArrowZone : client.bottom;
    KvWndDeleteProbe probe(this);
    if (m_scrolling)
    {
        // Partly scrolled items would otherwise paint over the arrow zones.
        const KvRect band = buffer->ToImage(KvRect(0, clipTop, client.right, clipBottom));
        image->SetClipRect(&band);
    }
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        if (items[i]->IsScroller())
            continue;
        DrawItem(buffer, i, clipTop, clipBottom);
        // Drawing an item may create its child window, and that may run code which deletes this
        // one.
        if (probe.IsDeleted())
            return true;
    }
    if (m_scrolling)
    {
        // The arrows lie outside the band, so the clip has to go before they are drawn.
        image->ResetClipRect();
        if (manager->drawScrollArrows)
        {
            const int cx = client.Width() / 2;
            // Four rows that widen away from the edge form each triangle: in a client 200 wide the
            // upper one runs from 100 to 101 at y 5 and from 97 to 104 at y 8.
            for (int e = 0; e < 4; ++e)
            {
                buffer->DrawLine(cx - e, 5 + e, cx + e + 1, 5 + e, uint32_t(manager->textColor));
                buffer->DrawLine(cx - e, client.bottom - 5 - e, cx + e + 1, client.bottom - 5 - e,
                                 uint32_t(manager->textColor));
            }
        }
    }
    DrawControls(buffer, left, top, right, bottom, cursor);
    return true;
}

void KvMenuWnd::DrawItem(CGDIBuffer* buffer, int index, int clipTop, int clipBottom)
{
    KvMenuManager* manager = GetManager();
    IKvImage* image = buffer->GetImage();
    KvMenuItem* item = m_menu->GetItems()[index];
    KvRect itemRect = item->itemRect;
    itemRect.top -= m_scrollOffset;
    itemRect.bottom -= m_scrollOffset;
    KvRect textRect = item->textRect;
    textRect.top -= m_scrollOffset;
    textRect.bottom -= m_scrollOffset;
    // Items wholly outside the visible band are left out before any text or child work is done for
    // them.
    if (itemRect.bottom < clipTop || itemRect.top > clipBottom)
        return;
    const bool hot = manager->IsOnHotPath(item);
    const int middle = (itemRect.top + itemRect.bottom) / 2;
    if (item->flags & KVMF_SEPARATOR)
    {
        if (manager->drawSeparators)
            buffer->DrawLine(itemRect.left + 4, middle, itemRect.right - 4, middle, uint32_t(manager->separatorColor));
        return;
    }
    if (item->flags & KVMF_CHILD_WINDOW)
    {
        if (!item->childWindow.IsValid())
            CreateChildWindow(index);
        if (item->childWindow.IsValid() && item->child)
        {
            // A child is placed as a rectangle of its own and the image's clip doesn't bound it,
            // so it is cut to the band here: a text rectangle from -10 to 20 with an upper limit
            // of 15 becomes 15 to 20. The inner max keeps the lower limit from falling above the
            // upper one.
            const int topClip = (m_scrolling ? ArrowZone : 0) + m_borderY;
            const int bottomClip = (m_scrolling ? clipBottom : GetClientRect().bottom) - m_borderY;
            item->child->SetRect(textRect.left, std::max(int(textRect.top), topClip), textRect.right,
                                 std::min(int(textRect.bottom), std::max(topClip, bottomClip)));
        }
        return;
    }
    KvString text;
    KvString accelerator;
    GetItemTexts(index, &text, &accelerator, false);
    if (item->flags & KVMF_HEADING)
    {
        KvRect r = buffer->ToImage(textRect);
        image->DrawText(text, &r, uint32_t(manager->textColor), manager->GetBoldFont(), KV_TEXT_MENU_WRAPPED, -1,
                        255);
        // The drawn bounds come back in image coordinates.
        const KvRect zero = buffer->ToImage(KvRect());
        // Converting an empty rectangle gives the image offset, which is taken off again since
        // DrawLine works in client coordinates. With an offset of 30 and text ending at 130 the
        // line starts at 108.
        const int lineY = (r.top + r.bottom) / 2 - zero.top;
        buffer->DrawLine(r.right - zero.left + 8, lineY, itemRect.right - 4, lineY, uint32_t(manager->separatorColor));
        return;
    }
    KvRect textPart = textRect;
    KvRect accelPart;
    if (!accelerator.IsEmpty() || m_accelX)
    {
        if (m_accelX)
        {
            // If any item has an accelerator, the labels of all items end at the same column,
            // including those without one.
            textPart.right = textRect.left + m_accelX;
            accelPart = KvRect(textPart.right, textRect.top, textRect.right, textRect.bottom);
        }
    }
    const int spacing = manager->itemSpacing;
    // The highlight reaches 2 beyond the row's text height above and below, whatever the spacing:
    // with spacing 5 and a text height of 16 the item is 26 high and the highlight 20.
    const int inset = std::max(0, spacing - 2);
    const KvRect highlight(itemRect.left + 3, itemRect.top + inset, itemRect.right - 3, itemRect.bottom - inset);
    if (hot)
    {
        if (manager->GetHotItemImage().IsLoaded())
            manager->GetHotItemImage().Draw(image, buffer->ToImage(highlight), manager->hotItemImageState);
        else
            image->FillRect(buffer->ToImage(highlight), uint32_t(manager->hotBackColor), 255);
    }
    else if (manager->GetItemImage().IsLoaded())
    {
        manager->GetItemImage().Draw(image, buffer->ToImage(highlight), manager->itemImageState);
    }
    // Grayed wins over hot, so a disabled item keeps its gray text while highlighted.
    const uint32_t colour = uint32_t((item->flags & KVMF_GRAYED) ? manager->grayedTextColor
                                     : hot                       ? manager->hotTextColor
                                                                 : manager->textColor);
    KvRect r = buffer->ToImage(textPart);
    image->DrawText(text, &r, colour, manager->GetFont(),
                    (item->flags & KVMF_WRAP) ? KV_TEXT_MENU_WRAPPED : KV_TEXT_MENU_LINE, -1, 255);
    if (!accelerator.IsEmpty() && !accelPart.IsEmpty())
    {
        KvRect a = buffer->ToImage(accelPart);
        image->DrawText(accelerator, &a, colour, manager->GetFont(), KV_TEXT_VCENTER, -1, 255);
    }
    const uint32_t markColour = uint32_t(hot ? manager->hotTextColor : manager->textColor);
    if (item->subMenu && manager->drawSubMenuArrows)
    {
        // The arrow sits about the middle of the arrow column: a right edge of 200 and a column of
        // 16 give 189. Four upright lines from 187 to 190 get shorter by 2 each and so point
        // right.
        const int m = (2 * itemRect.right - m_arrowColumn - 5) / 2;
        const int c = middle;
        buffer->DrawLine(m - 2, c - 4, m - 2, c + 3, markColour);
        buffer->DrawLine(m - 1, c - 3, m - 1, c + 2, markColour);
        buffer->DrawLine(m, c - 2, m, c + 1, markColour);
        buffer->DrawLine(m + 1, c - 1, m + 1, c, markColour);
    }
    if ((item->flags & KVMF_CHECKED) && !manager->textCheckMarks)
    {
        // The mark is centred in the check column: a border of 2 and a column of 14 give 9, so the
        // strokes run from 5 to 12. Each stroke is drawn twice, one pixel apart, to look thicker.
        const int cx = m_borderX + m_checkColumn / 2;
        const int cy = middle;
        buffer->DrawLine(cx - 4, cy, cx - 1, cy + 3, markColour);
        buffer->DrawLine(cx - 4, cy + 1, cx - 1, cy + 4, markColour);
        buffer->DrawLine(cx - 1, cy + 2, cx + 3, cy - 2, markColour);
        buffer->DrawLine(cx - 1, cy + 1, cx + 3, cy - 3, markColour);
    }
}

// --- decoration and tooltips ------------------------------------------------------------------------------

void KvMenuWnd::MakeDecoration(const KvRect& windowRect)
{
    // The popup frame's shadow along the window's own edges, made once.
    std::unique_ptr<IKvImage> made(CreateImage());
    const KvRect inner(KV_IMAGE_FRAME_LEFT, KV_IMAGE_FRAME_TOP, windowRect.Width() - KV_IMAGE_FRAME_RIGHT,
                       windowRect.Height() - KV_IMAGE_FRAME_BOTTOM);
    // On any failure, or in a window too small for the frame, m_decoration stays empty; OnDraw
    // then goes without it and the next Show tries again.
    if (!made || inner.IsEmpty() ||
        !made->Create(windowRect.Width(), windowRect.Height(), nullptr, 0, nullptr, true) ||
        !made->DrawFrameDecoration(inner))
        return;
    m_decoration = std::move(made);
}

KvMenuItem* KvMenuWnd::ItemOfKey(const KvTooltipKey& key)
{
    // The key holds an item's address: only a pointer comparison with this
    // menu's items turns it back into one.
    KvOwnedPtrArray<KvMenuItem>& items = m_menu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
        if (intptr_t(items[i]) == key.item)
            return items[i];
    return nullptr;
}

KvTooltipKey KvMenuWnd::GetKey(const KvPoint& screen)
{
    // Where no item is hit the key holds 0, which matches no item in ItemOfKey, so no tooltip text
    // is found.
    return KvTooltipKey(intptr_t(HitTestItem(screen)), -1, -1, 0);
}

bool KvMenuWnd::GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>*, bool*)
{
    KvMenuItem* item = ItemOfKey(key);
    // An item that has left the menu since the key was made is not found and simply has no
    // tooltip; the key's address is not followed.
    if (!item || item->tooltip.IsEmpty())
        return false;
    if (text)
        *text = item->tooltip;
    return true;
}

KvRect KvMenuWnd::GetAnchorRect(const KvTooltipKey& key, const KvPoint& screen)
{
    KvMenuItem* item = ItemOfKey(key);
    if (!item || !IsWindow())
        return ITooltipGetInfo::GetAnchorRect(key, screen);
    // The stored rectangle has to be scrolled first and then turned into screen coordinates, so
    // the tooltip stands at the item as it is seen now.
    KvRect r = item->itemRect;
    r.top -= m_scrollOffset;
    r.bottom -= m_scrollOffset;
    ClientToScreen(&r);
    return r;
}
