/*
 * Runs a tree of popup menus: Init makes the root, TrackPopup shows it and pumps messages until
 * done is set, and the result comes back by value. Keys and timers mostly end in SetHotItem, which
 * moves the highlight, opens sub-menus and passes a choice to ChooseItem. ChooseItem and EndMenu
 * both set done and delete the menus, so after a call that may reach them done must be checked
 * before an item is touched. A manager may also be deleted while it tracks; abortLink points to a
 * flag on the tracking function's stack that reports this. KvMenuPopupWindow uses the same
 * machinery to show a single hosted window.
 */
#include "ui/menus/KvMenuManager.h"

#include "core/KvTextConvert.h"
#include "runtime/KvClock.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/menus/KvMenuWnd.h"
#include "ui/window/KvFocusKeeper.h"
#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

// The live managers, oldest first: a manager going away makes the newest
// one left current again, whichever order they end in.
std::vector<KvMenuManager*>& LiveManagers()
{
    // Allocated once and never freed, so it is still there for managers that end during program
    // exit. The constructor and destructor of the manager use it under menuLock.
    static std::vector<KvMenuManager*>* live = new std::vector<KvMenuManager*>();
    return *live;
}

// Skin colours, with a plain look when no product definition gives them.
int MenuColor(int index)
{
    // -1 means that the skin has no such colour; then the fixed value below is used.
    const int colour = GetSkinColor(index, nullptr);
    if (colour != -1)
        return colour;
    switch (index)
    {
    case 66: return 0xFFFFFF;  // hot text
    case 67: return 0xFFFFFF;  // back
    case 68: return 0xC56A31;  // hot back
    case 69: return 0x808080;  // grayed text
    case 70: return 0x808080;  // border
    case 71: return 0xC0C0C0;  // separator
    default: return 0x000000;  // text
    }
}

// Every button press the loop dispatches while a tracking runs is noted for
// the innermost tracking: a batch may hold the release after the press, so
// looking at the last event alone would miss it.
struct PressRecord
{
    // Filled by MenuPressFilter and reset by TrackPopup before each pump; if several presses come
    // in one pass, the last window stays.
    bool pressed = false;
    unsigned long window = 0;
};

class MenuPressFilter : public IKvUI::IMessageFilter
{
public:
    bool FilterMessage(KvMsg* msg) override
    {
        XEvent* event = msg ? msg->GetEvent() : nullptr;
        // Only the last record, that of the innermost tracking, is written; an outer tracking
        // learns nothing of presses made during a nested one.
        if (event && event->type == ButtonPress && !records.empty() && records.back())
        {
            records.back()->pressed = true;
            records.back()->window = event->xbutton.window;
        }
        // The filter only looks at the event and does not claim it.
        return false;
    }
    std::vector<PressRecord*> records;
};

MenuPressFilter& PressFilter()
{
    static MenuPressFilter* filter = new MenuPressFilter();
    return *filter;
}

// Registers a record for the lifetime of one tracking. Records are removed from the end, so
// watches must end in the reverse order of their start, which locals on the stack ensure.
class ScopedPressWatch
{
public:
    ScopedPressWatch(IKvUI::CMessageLoop* loop, PressRecord* record) : m_loop(loop)
    {
        PressFilter().records.push_back(record);
        if (m_loop)
            m_loop->SetMessageFilter(&PressFilter());
    }
    ~ScopedPressWatch()
    {
        PressFilter().records.pop_back();
        // Nested trackings share the one filter, so only the last watch to go takes it off the
        // loop.
        if (m_loop && PressFilter().records.empty())
            m_loop->SetMessageFilter(nullptr);
    }

private:
    IKvUI::CMessageLoop* m_loop;
};

// An empty rectangle stands for "no window"; KeyDown relies on that when it compares menu
// positions.
KvRect WindowRectOf(KvMenu* menu)
{
    KvMenuWnd* w = menu ? menu->GetWindow() : nullptr;
    if (!w || !w->IsWindow())
        return KvRect();
    return w->GetWindowRect();
}

}  // namespace

// --- images ------------------------------------------------------------------------------

KvMenuImage::KvMenuImage() = default;
KvMenuImage::~KvMenuImage() = default;

void KvMenuImage::SetImage(const IKvImage* image)
{
    // Both sources are dropped first, so a null or unready image leaves this one empty and Draw
    // answers false.
    m_item = nullptr;
    m_image.reset();
    if (!image || !image->IsReady())
        return;
    m_image.reset(CreateImage());
    if (!m_image || !m_image->Create(image->GetWidth(), image->GetHeight(), nullptr, 0, nullptr, true))
    {
        m_image.reset();
        return;
    }
    // Copy mode takes the source pixels as they are, instead of mixing them with the contents of
    // the new image; blending is switched on afterwards for drawing.
    m_image->SetDrawMode(KV_IMAGE_DRAW_COPY);
    image->CopyTo(m_image.get(), 0, 0, nullptr);
    m_image->SetDrawMode(KV_IMAGE_DRAW_BLEND);
}

bool KvMenuImage::IsLoaded() const
{
    return (m_item && m_item->IsLoaded()) || (m_image && m_image->IsReady());
}

bool KvMenuImage::Draw(IKvImage* target, const KvRect& rect, int state) const
{
    // A loaded skin item wins over an own image, and only the skin item makes use of the state.
    if (m_item && m_item->IsLoaded())
        return m_item->Draw(target, rect, state);
    if (m_image && m_image->IsReady())
        return m_image->StretchTo(target, rect, nullptr);
    return false;
}

// --- the manager --------------------------------------------------------------------------------

KvMenuManager::KvMenuManager() : KvCmdTarget(true)
{
    KvMenuGlobalState& state = GetMenuGlobalState();
    {
        // The list, the count and the current manager change together under the lock. The level
        // counts this manager too: with two already alive, the new one gets 3.
        KvMutexLock hold(state.menuLock);
        LiveManagers().push_back(this);
        state.liveManagers = int(LiveManagers().size());
        level = state.liveManagers;
        state.currentManager = this;
    }
    textColor = MenuColor(65);
    hotTextColor = MenuColor(66);
    backColor = MenuColor(67);
    hotBackColor = MenuColor(68);
    grayedTextColor = MenuColor(69);
    borderColor = MenuColor(70);
    separatorColor = MenuColor(71);
    IKvFontManager* fonts = GetFontManager();
    font = fonts ? fonts->GetDefaultFont() : nullptr;
    IKvSkinning* skin = GetSkinning(false);
    if (skin && skin->IsSkinLoaded())
    {
        // The normal and the hot image are the same skin item; the state passed to Draw is what
        // can tell them apart.
        backImage.SetSkinItem(skin->GetItem(L"Menu", L"Back", true));
        itemImage.SetSkinItem(skin->GetItem(L"Menu", L"Item", true));
        hotItemImage.SetSkinItem(skin->GetItem(L"Menu", L"Item", true));
    }
}

KvMenuManager::~KvMenuManager()
{
    // Tells a TrackPopup or SetHotItem still on the stack that its manager is gone, so that it
    // returns without touching a member.
    if (abortLink)
        *abortLink = true;
    KillTimers();
    // Done before the lock is taken, so the windows are torn down without holding menuLock.
    DeleteMenus();
    KvMenuGlobalState& state = GetMenuGlobalState();
    KvMutexLock hold(state.menuLock);
    std::vector<KvMenuManager*>& live = LiveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    state.liveManagers = int(live.size());
    // An inner manager that is still alive stays current when an outer one goes first; otherwise
    // the newest of the rest takes over.
    if (state.currentManager == this || std::find(live.begin(), live.end(), state.currentManager) == live.end())
        state.currentManager = live.empty() ? nullptr : live.back();
}

KvMenu* KvMenuManager::Init(const KvWndPtr& ownerWindow, IKvMenuCallback* menuCallback)
{
    hotItem = nullptr;
    pendingOpen = nullptr;
    scrollItem = nullptr;
    owner.Release();
    if (ownerWindow.IsValid())
    {
        // The native window is preferred as owner; the given window is kept when there is none.
        KvWndPtr native = ownerWindow->GetNativeWindow(true);
        owner = native.IsValid() ? native : ownerWindow;
    }
    callback = menuCallback;
    return CreateMenu(nullptr);
}

KvMenu* KvMenuManager::CreateMenu(KvMenuItem* parentItem)
{
    // The array owns the menu. A sub-menu is added after the menu that holds its item, and
    // DeleteMenus relies on this order when it deletes from the end.
    KvMenu* menu = new KvMenu(parentItem, this);
    menus.Add(menu);
    return menu;
}

IKvFont* KvMenuManager::GetBoldFont()
{
    // Made on first use from the current font and kept until SetFont drops it. When it cannot be
    // made, the normal font is returned.
    if (!boldFont && font)
    {
        KvFontRecord record;
        IKvFontManager* fonts = GetFontManager();
        if (fonts && font->GetRecord(&record))
        {
            record.weight = 700;
            boldFont.reset(fonts->CreateFontFromRecord(&record));
        }
    }
    return boldFont ? boldFont.get() : font;
}

void KvMenuManager::KillTimers()
{
    KillTimer(TimerCloseOthers);
    KillTimer(TimerOpenSubMenu);
    KillTimer(TimerScroll);
}

void KvMenuManager::DeleteMenus()
{
    // The old value is restored at the end, so a nested call does not clear the flag while the
    // outer one is still deleting.
    const bool wasClearing = clearing;
    clearing = true;
    // These point to items that are about to be freed, so they go first.
    hotItem = nullptr;
    pendingOpen = nullptr;
    scrollItem = nullptr;
    // Sub-menus first, so that no window outlives the menus it points into.
    while (menus.GetCount())
        menus.RemoveAt(menus.GetCount() - 1);
    clearing = wasClearing;
}

// Shows the root and blocks until the menu ends. A choice comes back filled in; a menu closed
// without one gives a reset record with cancelled false. cancelled is true when there is no
// message loop, the loop or display ends, or the manager is deleted meanwhile. A root without
// items returns at once with a reset record.
KvMenuInfoEx KvMenuManager::TrackPopup(int left, int top, int right, int bottom, bool* cancelled)
{
    // Lives on the stack because it must outlast the manager: once it is true no member may be
    // read, which is why a fresh record is returned instead of result.
    bool aborted = false;
    done = false;
    hotItem = nullptr;
    abortLink = &aborted;
    if (cancelled)
        *cancelled = false;
    result.Reset();
    KvMenu* root = GetRootMenu();
    if (root && root->GetItems().GetCount())
    {
        KvUI* ui = KvGetUI(false);
        IKvUI::CMessageLoop* loop = ui && ui->GetDisplay(false) ? ui->GetMessageLoop(true) : nullptr;
        if (!loop)
        {
            abortLink = nullptr;
            if (cancelled)
                *cancelled = true;
            return KvMenuInfoEx();
        }
        // Started before the first key can arrive; KeyDown measures the Right key against it.
        openTimer.Start();
        KvFocusKeeper focus;
        root->Popup(left, top, right, bottom);
        // Popup runs the owner callback, which may have deleted this manager.
        if (aborted)
        {
            if (cancelled)
                *cancelled = true;
            return KvMenuInfoEx();
        }
        // A root menu that could not make its window never ends by input.
        if (!root->GetWindow())
            EndMenu(false);
        // Acts as one Down key: with no hot item it highlights the first selectable one.
        if (selectFirstOnOpen)
            KeyDown(40);
        const double shownAt = KvGetClock()->GetMonotonicMs();
        PressRecord press;
        ScopedPressWatch watch(loop, &press);
        while (!done)
        {
            focusCloseArmed = true;
            press = PressRecord();
            bool pumped = false;
            // One pass: a batch, a timer run or a wake-up.
            const bool alive = KvPumpUntil(
                [&pumped] {
                    // False on the first call and true on the second, so KvPumpUntil makes one
                    // pass and the checks below run after each.
                    const bool again = pumped;
                    pumped = true;
                    return again;
                },
                -1);
            // Must come before anything else, as even reading done needs a living manager.
            if (aborted)
            {
                if (cancelled)
                    *cancelled = true;
                return KvMenuInfoEx();
            }
            if (!alive || !ui->GetDisplay(false))
            {
                abortLink = nullptr;
                if (cancelled)
                    *cancelled = true;
                return KvMenuInfoEx();
            }
            // A pass without a button press needs no more work; keys and timers have already acted
            // through their own handlers.
            if (done || !press.pressed)
                continue;
            IKvUI::CWndPool* pool = KvGetUIWndPool();
            KvWnd* pressedWnd = pool ? pool->Find(KvNativeId(press.window), true) : nullptr;
            KvWndPtr pressed;
            if (pressedWnd)
                pressed.Attach(pressedWnd);
            // Presses in the tree's own windows or in a tooltip do not close the menu. A window
            // the pool does not know counts as outside.
            if (pressedWnd && (IsMenuWindow(pressed) || pressedWnd->IsKindOf("KvTooltipWnd")))
                continue;
            // A negative grace time turns the exception for the owner off: an outside press ends
            // the menu whenever it comes.
            if (clickGraceMs < 0)
            {
                EndMenu(false);
                continue;
            }
            // The owner itself or a window inside it. With a grace of 300 ms, a press there 120 ms
            // after showing leaves the menu open, and one at 400 ms ends it.
            const bool onOwner =
                pressedWnd && owner.IsValid() && (IsSameWindow(owner, pressed) || IsSelfOrAncestor(owner, pressed));
            if (onOwner && KvGetClock()->GetMonotonicMs() - shownAt < clickGraceMs)
                focusCloseArmed = false;
            else
                EndMenu(false);
        }
    }
    KillTimers();
    abortLink = nullptr;
    return result;
}

void KvMenuManager::EndMenu(bool onFocusLoss)
{
    // Refused while the opening callback runs, since Popup goes on using the menu after it. A
    // close caused by focus loss also needs focusCloseArmed.
    if (busy || (onFocusLoss && !focusCloseArmed))
        return;
    KillTimers();
    if (done)
        return;
    // Set before the menus are deleted, so that a call coming back from the closing windows
    // returns above. The result stays reset, which means no choice.
    done = true;
    DeleteMenus();
}

// True while a hosted child in some menu of the tree wants the input for itself; SetHotItem then
// leaves the highlight alone.
bool KvMenuManager::IsHoldingInput()
{
    for (int m = 0; m < menus.GetCount(); ++m)
    {
        KvOwnedPtrArray<KvMenuItem>& items = menus[m]->GetItems();
        for (int i = 0; i < items.GetCount(); ++i)
            if (items[i]->child && items[i]->child->IsHoldingInput())
                return true;
    }
    return false;
}

bool KvMenuManager::IsOnHotPath(const KvMenuItem* item) const
{
    if (!item || !item->IsSelectable())
        return false;
    // Climbs from the hot item to the root: with C hot in A\B\C, the items A, B and C are all on
    // the path, so the way to an open sub-menu can be told from the rest.
    for (const KvMenuItem* p = hotItem; p; p = p->parentItem)
        if (p == item)
            return true;
    return false;
}

bool KvMenuManager::IsMenuWindow(const KvWndPtr& window) const
{
    if (!window.IsValid())
        return false;
    for (int m = 0; m < menus.GetCount(); ++m)
    {
        KvMenuWnd* w = menus[m]->GetWindow();
        if (w && window.Get() == static_cast<KvWnd*>(w))
            return true;
    }
    return false;
}

// The central step for keys and timers. It first makes the item hot, with a null item clearing the
// highlight, and then acts on it: ActionHighlight stops there, ActionOpenOrChoose opens a sub-menu
// or chooses a plain item, and ActionChoose also chooses a sub-menu item flagged as choosable.
// With openDelayed a sub-menu opens by timer instead.
void KvMenuManager::SetHotItem(KvMenuItem* item, int action, bool openDelayed, int scrollContext)
{
    if (done || IsHoldingInput())
        return;
    if (item != hotItem)
    {
        // Timers set for the previous item must not fire for the new one. Menus off the new path
        // are closed a little later by TimerCloseOthers, not at once.
        KillTimers();
        SetTimer(TimerCloseOthers, CloseOthersMs);
        if (item)
        {
            if (item->subMenu)
            {
                pendingOpen = item;
                if (openDelayed)
                    SetTimer(TimerOpenSubMenu, OpenSubMenuMs);
            }
            if (item->IsScroller())
            {
                scrollItem = item;
                SetTimer(TimerScroll, ScrollMs);
            }
            KvMenuWnd* w = item->menu ? item->menu->GetWindow() : nullptr;
            if (w && w->IsWindow())
            {
                // Setting the focus runs other windows' handlers, which may end the menu and
                // delete this window and the item with it.
                KvWndDeleteProbe probe(w);
                w->SetFocus();
                if (probe.IsDeleted() || done)
                    return;
                w->EnsureVisible(item, scrollContext);
            }
        }
        hotItem = item;
        // The path may run through several menus, so each window is redrawn, not just the one of
        // the item.
        for (int m = 0; m < menus.GetCount(); ++m)
            if (KvMenuWnd* w = menus[m]->GetWindow())
                w->Redraw();
    }
    if (action == ActionHighlight || !hotItem)
        return;
    KvMenuItem* hot = hotItem;
    // A plain item is chosen here. A sub-menu item gets here only when it is choosable and the
    // action is ActionChoose; the delayed opening still opens it.
    if (!hot->subMenu || (action == ActionChoose && (hot->flags & KVMF_CHOOSABLE_SUBMENU)))
    {
        if (hot->IsSelectable())
            ChooseItem(hot);
        return;
    }
    KvMenuWnd* w = hot->menu ? hot->menu->GetWindow() : nullptr;
    if (!w || !w->IsWindow())
        return;
    // The item rectangle is kept without scrolling, so the scroll offset is taken off: an item at
    // 200 in a menu scrolled by 60 is seen at 140.
    KvRect r = hot->itemRect;
    w->ClientToScreen(&r);
    r.left += 2;
    r.right -= 2;
    r.top -= w->GetScrollOffset();
    r.bottom -= w->GetScrollOffset();
    KvMenu* sub = hot->subMenu;
    // Popup may run the owner callback, which can delete the manager. A flag of this call's own
    // catches that, and the tracking's flag is kept in a local because the member would be gone
    // too.
    bool aborted = false;
    bool* outer = abortLink;
    abortLink = &aborted;
    sub->Popup(r.left, r.top, r.right, r.bottom);
    if (aborted)
    {
        // Passes the news on to the TrackPopup further up the stack.
        if (outer)
            *outer = true;
        return;
    }
    abortLink = outer;
    if (done)
        return;
    CloseOtherMenus(sub);
    // Opening by Enter or Space also moves the highlight into the sub-menu; an opening by timer
    // leaves it on the parent item.
    if (action == ActionChoose)
    {
        KvOwnedPtrArray<KvMenuItem>& items = sub->GetItems();
        for (int i = 0; i < items.GetCount(); ++i)
            if (items[i]->IsSelectable())
            {
                SetHotItem(items[i], ActionHighlight, false, 0);
                break;
            }
    }
}

// Opens the item's sub-menu and puts the highlight on its first selectable entry, as the Right key
// does. If nothing in it is selectable, the highlight stays on the item.
void KvMenuManager::OpenSubMenu(KvMenuItem* item)
{
    SetHotItem(item, ActionOpenOrChoose, false, 0);
    // done is tested first: once it is set the menus are deleted and the item may not be read.
    if (done || !item->subMenu || hotItem != item)
        return;
    KvOwnedPtrArray<KvMenuItem>& items = item->subMenu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
        if (items[i]->IsSelectable())
        {
            SetHotItem(items[i], ActionHighlight, false, 0);
            return;
        }
}

void KvMenuManager::ChooseItem(KvMenuItem* item)
{
    if (!item)
        return;
    if (item->flags & KVMF_STAY_OPEN)
    {
        // Kept before the call, because the callback may end the menu and free the item.
        KvMenu* menu = item->menu;
        if (callback)
            callback->OnItemCommand(item);
        // The callback may have ended the menu.
        if (!done && menu && menu->GetWindow())
            menu->GetWindow()->Redraw();
        return;
    }
    KillTimers();
    if (done)
        return;
    done = true;
    // Filled while the item still exists. The texts in the result are copies, but its menu pointer
    // must not be followed once DeleteMenus has run.
    FillMenuInfo(item->menu, &result, item);
    DeleteMenus();
}

void KvMenuManager::FillMenuInfo(KvMenu* menu, KvMenuInfoEx* info, KvMenuItem* item)
{
    if (!info)
        return;
    info->Reset();
    info->menu = menu;
    if (!item)
        return;
    info->id = item->id;
    // This text is cut to the fixed buffer; itemText keeps the whole.
    StringCopyN(info->text, item->text, KvMenuInfo::TextSize);
    info->itemText = item->text;
    info->value = item->value;
    info->tag = item->tag;
    // Collected from the item up to the root and then read backwards: a.txt in Recent in File
    // gives the path "File\Recent\a.txt", with three entries each in texts and dataPath.
    std::vector<const KvMenuItem*> chain;
    for (const KvMenuItem* p = item; p; p = p->parentItem)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        // The second test counts levels and not characters, so an empty first text still gets its
        // separator: "" and then "B" give "\B".
        if (!info->path.IsEmpty() || it != chain.rbegin())
            info->path += L"\\";
        info->path += (*it)->text;
        info->texts.Add((*it)->text);
        info->dataPath.Add(int((*it)->data));
    }
}

// Hides the sub-menus that are not needed for the hot item. The root, kept, the hot item's own
// sub-menu and the menus from the hot item up to the root stay. Menus are only hidden, so they can
// be shown again without being rebuilt.
void KvMenuManager::CloseOtherMenus(KvMenu* kept)
{
    KvMenu* root = GetRootMenu();
    for (int m = 0; m < menus.GetCount(); ++m)
    {
        KvMenu* menu = menus[m];
        KvMenuWnd* w = menu->GetWindow();
        if (menu == kept || menu == root || !w)
            continue;
        bool onPath = false;
        if (hotItem)
        {
            if (hotItem->subMenu == menu)
                onPath = true;
            for (KvMenu* p = hotItem->menu; p && !onPath; p = p->GetParentItem() ? p->GetParentItem()->menu : nullptr)
                onPath = p == menu;
        }
        if (onPath)
            continue;
        if (w->HideMenuWindow())
            menu->SetDirection(1);
    }
}

// Moves the highlight among the selectable items of the hot item's menu, or of the root when
// nothing is hot. Separators, headings and grayed items do not count as steps.
void KvMenuManager::Step(int delta, bool wrap)
{
    KvMenu* menu = hotItem ? hotItem->menu : GetRootMenu();
    if (!menu)
        return;
    std::vector<KvMenuItem*> selectable;
    int position = -1;
    KvOwnedPtrArray<KvMenuItem>& items = menu->GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        if (!items[i]->IsSelectable())
            continue;
        if (items[i] == hotItem)
            position = int(selectable.size());
        selectable.push_back(items[i]);
    }
    const int n = int(selectable.size());
    if (!n)
        return;
    // Without a hot item a forward step starts before the first, a backward
    // one from the first (so Up wraps to the last).
    if (position < 0)
        position = delta > 0 ? -1 : 0;
    int next = position + delta;
    // The remainder of a negative number is negative in C++, so n is added: from the first of 5,
    // one step up gives -1, then 4. Without wrap the step stops at the ends: from position 3, ten
    // back gives 0.
    if (wrap)
        next = ((next % n) + n) % n;
    else
        next = std::max(0, std::min(n - 1, next));
    SetHotItem(selectable[next], ActionHighlight, true, 0);
}

void KvMenuManager::PostKeyToOwner(int key)
{
    if (!owner.IsValid())
        return;
    // Posted, not sent, so the owner handles the key after this handler has returned, when it may
    // well end this menu.
    owner->PostMessage(256, key, 0);
    owner->PostMessage(257, key, 0);
}

void KvMenuManager::KeyDown(int key)
{
    if (done)
        return;
    if (hotItem)
    {
        const KvRect current = WindowRectOf(hotItem->menu);
        const KvRect sub = WindowRectOf(hotItem->subMenu);
        const KvRect parent = WindowRectOf(hotItem->parentItem ? hotItem->parentItem->menu : nullptr);
        // Left and Right follow the side on which the menus lie. With this menu at 400 and its
        // sub-menu at 250, Left leads into the sub-menu and is treated as Right; in a menu lying
        // left of its parent, Right leads back and is treated as Left.
        if (!sub.IsEmpty() && sub.left < current.left)
        {
            if (key == 37)
                key = 39;
        }
        else if (!parent.IsEmpty() && current.left < parent.left && !hotItem->subMenu)
        {
            if (key == 39)
                key = 37;
        }
        else if (sub.IsEmpty() && hotItem->subMenu && key == 37)
        {
            key = 39;
        }
    }
    KvMenuItem* hot = hotItem;
    switch (key)
    {
    // Enter with nothing hot closes the menu without a choice.
    case 13:
        if (hot)
            SetHotItem(hot, ActionChoose, false, 0);
        else
            EndMenu(false);
        break;
    case KV_VK_SPACE:
        // As Enter on a hot item; without one Space is no command.
        if (hot)
            SetHotItem(hot, ActionChoose, false, 0);
        break;
    case 27:
    case 37:
    {
        // In a sub-menu these keys go one level back; in the root they end the menu, unless Left
        // is forwarded to the owner.
        if (hot && hot->parentItem && hot->menu && hot->menu->GetWindow())
        {
            KvMenu* menu = hot->menu;
            SetHotItem(hot->parentItem, ActionHighlight, false, 0);
            if (done)
                break;
            // Hidden explicitly: its parent item is hot now, and CloseOtherMenus keeps the
            // sub-menu of the hot item.
            menu->GetWindow()->HideMenuWindow();
            menu->SetDirection(1);
            CloseOtherMenus(nullptr);
        }
        else if (key == 37 && forwardHorizontalKeys)
            PostKeyToOwner(37);
        else
            EndMenu(false);
        break;
    }
    case 39:
        if (hot && hot->subMenu)
            OpenSubMenu(hot);
        else if (forwardHorizontalKeys)
            PostKeyToOwner(39);
        else if (hot)
        {
            // Right on a plain item chooses it only after a pause longer than RightChooseMs. A
            // press that comes sooner starts the wait again, so the quick repeats of a held key do
            // not choose.
            if (openTimer.GetElapsed() > RightChooseMs)
                SetHotItem(hot, ActionChoose, false, 0);
            else
                openTimer.Start();
        }
        break;
    case 38:
        Step(-1, true);
        break;
    case 40:
        Step(1, true);
        break;
    case 33:
        Step(-10, false);
        break;
    case 34:
        Step(10, false);
        break;
    case 36:
    case 35:
    {
        KvMenu* menu = hot ? hot->menu : GetRootMenu();
        if (!menu)
            break;
        KvOwnedPtrArray<KvMenuItem>& items = menu->GetItems();
        const int n = items.GetCount();
        // 36 searches from the front and 35 from the back; the window's own scroll items at the
        // ends are passed by.
        for (int k = 0; k < n; ++k)
        {
            KvMenuItem* item = items[key == 36 ? k : n - 1 - k];
            if (!item->IsScroller())
            {
                SetHotItem(item, ActionHighlight, true, 0);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void KvMenuManager::OnTimer(unsigned id)
{
    // Each manager's timers act on that manager: with nested managers the
    // outer one still opens and closes its own sub-menus.
    if (done)
    {
        KillTimer(id);
        return;
    }
    switch (id)
    {
    case TimerCloseOthers:
        KillTimer(TimerCloseOthers);
        CloseOtherMenus(nullptr);
        break;
    case TimerOpenSubMenu:
        KillTimer(TimerOpenSubMenu);
        // The highlight may have moved since the timer was set; only the item it was set for is
        // opened.
        if (hotItem && hotItem == pendingOpen)
            SetHotItem(hotItem, ActionOpenOrChoose, true, 0);
        break;
    case TimerScroll:
        // This timer is not stopped here, so scrolling repeats while the scroller stays hot; the
        // scroller's id is the amount handed to ScrollBy. Moving to another item stops it through
        // KillTimers.
        if (hotItem && hotItem == scrollItem && hotItem->menu && hotItem->menu->GetWindow())
            hotItem->menu->GetWindow()->ScrollBy(scrollItem->id);
        break;
    default:
        KvCmdTarget::OnTimer(id);
        break;
    }
}

void KvMenuManager::SetColors(int text, int back, int hotBack, int hotText, int grayedText, int border, int separator,
                              bool separators, bool subMenuArrows, bool scrollArrows, bool checkMarksAsText)
{
    // -1 asks for the skin's colour or its fallback, for each colour here.
    textColor = text == -1 ? MenuColor(65) : text;
    backColor = back == -1 ? MenuColor(67) : back;
    hotBackColor = hotBack == -1 ? MenuColor(68) : hotBack;
    hotTextColor = hotText == -1 ? MenuColor(66) : hotText;
    grayedTextColor = grayedText == -1 ? MenuColor(69) : grayedText;
    borderColor = border == -1 ? MenuColor(70) : border;
    separatorColor = separator == -1 ? MenuColor(71) : separator;
    drawSeparators = separators;
    drawSubMenuArrows = subMenuArrows;
    drawScrollArrows = scrollArrows;
    // InsertItem reads this when an item is added, so it must be set before the menu is filled;
    // existing items keep their text.
    textCheckMarks = checkMarksAsText;
}

void KvMenuManager::SetFont(IKvFont* newFont)
{
    IKvFontManager* fonts = GetFontManager();
    font = newFont ? newFont : (fonts ? fonts->GetDefaultFont() : nullptr);
    // The bold font was derived from the old font; GetBoldFont makes a new one when next asked.
    boldFont.reset();
}

void KvMenuManager::SetBackgroundImage(const IKvImage* image)
{
    backImage.SetImage(image);
}

void KvMenuManager::SetItemImages(const IKvImage* normal, const IKvImage* hot, int normalState, int hotState)
{
    itemImage.SetImage(normal);
    hotItemImage.SetImage(hot);
    itemImageState = normalState;
    hotItemImageState = hotState;
}

// --- the popup window -----------------------------------------------------------------------------

KvMenuPopupWindow::KvMenuPopupWindow() = default;

KvMenuPopupWindow::~KvMenuPopupWindow()
{
    delete ownedManager;
}

// Shows this object's window as the only item of a menu and blocks until it closes. True means
// that the tracking ran to its end, false that it was cancelled or the owner window was lost.
bool KvMenuPopupWindow::TrackPopup(const KvWndPtr& ownerWindow, int popupValue, int left, int top, int right,
                                   int bottom, int graceMs, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    notifyHiding = true;
    value = popupValue;
    // A cancelled run leaves its manager in place, so it is deleted here at the latest, or by the
    // destructor.
    delete ownedManager;
    ownedManager = new KvMenuManager();
    ownedManager->clickGraceMs = graceMs;
    ownedManager->noMargins = true;
    ownedManager->fixedPlacement = true;
    KvMenu* root = ownedManager->Init(ownerWindow, nullptr);
    // Added as not owned, so the menu window does not delete this object when it goes.
    root->AddChildWindow(this, false);
    bool lost = !ownerWindow.IsValid() || !ownerWindow->IsWindow();
    // Notes a deletion of the owner during the tracking, after which its pointer could not be
    // asked.
    KvWndDeleteProbe probe(lost ? nullptr : ownerWindow.Get());
    bool trackingCancelled = false;
    if (!lost)
        ownedManager->TrackPopup(left, top, right, bottom, &trackingCancelled);
    if (!lost && (probe.IsDeleted() || !ownerWindow.IsValid() || !ownerWindow->IsWindow()))
        lost = true;
    // This path uses only locals and the caller's pointer. Deleting this object during the
    // tracking deletes its manager, which reports the tracking as cancelled, so no member may be
    // read here.
    if (trackingCancelled || lost)
    {
        if (cancelled)
            *cancelled = true;
        return false;
    }
    // Hiding the menu closed the window already; the hook runs once.
    if (window.IsValid())
    {
        OnClosed();
        window.Release();
    }
    delete ownedManager;
    ownedManager = nullptr;
    // An empty rectangle makes the next SetRect count as the first showing.
    rect = KvRect();
    return true;
}

bool KvMenuPopupWindow::EndMenu()
{
    // The answer only says that a manager was there; the manager itself may still refuse to end.
    if (!ownedManager)
        return false;
    ownedManager->EndMenu(false);
    return true;
}

KvWndPtr KvMenuPopupWindow::Create(const KvWndPtr& menuWindow)
{
    window = CreateWindow(menuWindow);
    if (window.IsValid())
        window->SetParent(menuWindow);
    return window;
}

// Places the hosted window. The first call also shows it, gives it the focus and runs OnShown once
// the window has its place; a call with an unchanged rectangle does nothing.
bool KvMenuPopupWindow::SetRect(int left, int top, int right, int bottom)
{
    if (!window.IsValid())
        return false;
    const KvRect r(left, top, right, bottom);
    if (r == rect)
        return true;
    const bool first = rect.IsEmpty();
    rect = r;
    if (first)
    {
        window->Show(true);
        window->SetFocus();
    }
    window->SetWindowPos(left, top, right, bottom, 0, nullptr);
    if (first)
        OnShown();
    // Tested again because OnShown may have closed the window.
    if (window.IsValid())
        window->Show(true);
    return true;
}

// Runs OnHiding if wanted, then OnClosed, and releases the window. The release is what keeps
// TrackPopup from running OnClosed a second time.
int KvMenuPopupWindow::Hide()
{
    if (window.IsValid() && notifyHiding)
        OnHiding();
    // OnHiding may have released the window itself, so it is tested once more.
    if (window.IsValid())
    {
        OnClosed();
        window.Release();
    }
    return 1;
}
