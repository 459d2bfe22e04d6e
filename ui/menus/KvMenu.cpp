/*
 * Builds the items of a menu and gets them ready for each display. Items are added through
 * InsertItem, and AddItemByPath walks down the tree by calling itself on sub-menus, which the
 * manager makes and owns. Popup makes the window when there is none, tells the owner callback, and
 * only then trims separators and gives mnemonics, so items the callback adds are prepared too.
 * Without a manager a menu still takes plain items, but it gets no sub-menus and no callback.
 */
#include "ui/menus/KvMenu.h"

#include "core/CStringHelper.h"
#include "core/KvStringGlobals.h"
#include "core/KvTextConvert.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/menus/KvMenuWnd.h"
#include "ui/window/CTransparentPopupWnd.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

// --- value records ------------------------------------------------------------------

void KvMenuInfo::Reset()
{
    id = -1;
    text[0] = 0;
    menu = nullptr;
}

// Copies the base fields only; what KvMenuInfoEx adds keeps its old values in the target.
void KvMenuInfo::CopyFrom(const KvMenuInfo& other)
{
    id = other.id;
    StringCopyN(text, other.text, TextSize);
    menu = other.menu;
}

void KvMenuInfoEx::Reset()
{
    KvMenuInfo::Reset();
    itemText.Empty();
    value.Empty();
    path.Empty();
    texts.RemoveAll();
    dataPath.RemoveAll();
    tag = -1;
}

int KvFindMnemonic(const KvString& text)
{
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        if (text[i] != L'&')
            continue;
        if (i + 1 >= n)
            return -1;
        // An ampersand before a blank is plain text, and the blank is skipped with it: "Save &
        // E&xit" passes the one at 5 and gives 8.
        if (text[i + 1] == L' ')
        {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// --- the menu -------------------------------------------------------------------------

KvMenu::KvMenu(KvMenuItem* parentItem, KvMenuManager* manager)
    : m_parentItem(parentItem), m_manager(manager), m_transparent(GetPopupTransparencyMode() != 2)
{
}

KvMenu::~KvMenu()
{
    if (m_window)
    {
        KvMenuWnd* window = m_window;
        // Cleared before the window is destroyed, so that code reached from the destruction gets
        // null from GetWindow instead of a window that is half gone.
        m_window = nullptr;
        if (window->IsWindow())
            window->DestroyWindow();
        delete window;
    }
    m_items.RemoveAll(true);
}

void KvMenu::InsertItem(int index, int id, const wchar_t* text, uint32_t flags, uint32_t data, const wchar_t* value,
                        const wchar_t* tooltip)
{
    KvMenuItem* item = new KvMenuItem();
    item->text = text ? text : L"";
    item->id = id;
    item->flags = flags;
    item->data = data;
    if (value)
        item->value = value;
    if (tooltip)
        item->tooltip = tooltip;
    item->parentItem = m_parentItem;
    item->menu = this;
    // Taken at insertion: a later change of the manager's itemTag reaches only items added after
    // it.
    item->tag = m_manager ? m_manager->itemTag : -1;
    // Decided once: a later change of the checked flag keeps the text.
    if ((flags & KVMF_CHECKED) && m_manager && m_manager->textCheckMarks)
        item->displayText = KvString(L"[X] ") + item->text;
    else
        item->displayText = item->text;
    if (index >= m_items.GetCount())
        m_items.Add(item);
    else
        m_items.InsertAt(std::max(index, 0), item);
}

void KvMenu::AppendItem(int id, const wchar_t* text, uint32_t flags, uint32_t data, const wchar_t* value)
{
    InsertItem(m_items.GetCount(), id, text, flags, data, value, nullptr);
}

void KvMenu::AddItemByPath(int id, const wchar_t* path, uint32_t flags, uint32_t data, const wchar_t* value,
                           bool choosable)
{
    const KvString whole = path ? path : L"";
    const int cut = whole.Find(L'\\');
    if (cut < 0)
    {
        // A leaf whose exact text is already there is left as it is; the new id, flags, data and
        // value are dropped.
        for (int i = 0; i < m_items.GetCount(); ++i)
            if (m_items[i]->text.Compare(whole) == 0)
                return;
        AppendItem(id, whole, flags, data, value);
        return;
    }
    const KvString first = whole.Left(cut);
    const KvString rest = whole.MidFrom(cut + 1);
    for (int i = 0; i < m_items.GetCount(); ++i)
    {
        if (m_items[i]->text.Compare(first) != 0)
            continue;
        // The first item with this text decides. If it is a plain item without a sub-menu, the
        // path below it is dropped: with an item "A" present, "A\B" adds nothing.
        if (m_items[i]->subMenu)
            m_items[i]->subMenu->AddItemByPath(id, rest, flags, data, value, choosable);
        return;
    }
    // A sub-menu made on the way takes the id of the leaf but data 0 and no value. For "A\B\C"
    // this level makes A and hands "B\C" down to it.
    KvMenu* sub = AddSubMenu(first, id, choosable, 0, nullptr);
    if (sub)
        sub->AddItemByPath(id, rest, flags, data, value, choosable);
}

void KvMenu::AppendSeparator()
{
    const int n = m_items.GetCount();
    if (n == 0 || (m_items[n - 1]->flags & KVMF_SEPARATOR))
        return;
    AppendItem(-1, L"", KVMF_SEPARATOR, 0, nullptr);
}

void KvMenu::AppendHeading(const wchar_t* text)
{
    AppendItem(-1, text, KVMF_HEADING, 0, nullptr);
}

KvMenu* KvMenu::AddSubMenu(const wchar_t* text, int id, bool choosable, uint32_t data, const wchar_t* value)
{
    if (!m_manager)
        return nullptr;
    AppendItem(id, text, choosable ? uint32_t(KVMF_CHOOSABLE_SUBMENU) : uint32_t(0), data, value);
    // AppendItem has put the new item last, so the last one is the item to hang the sub-menu on.
    KvMenuItem* item = m_items[m_items.GetCount() - 1];
    // The sub-menu item's text stays as given, check marks or not.
    item->displayText = item->text;
    item->subMenu = m_manager->CreateMenu(item);
    return item->subMenu;
}

void KvMenu::Sort(bool recursive)
{
    if (recursive)
    {
        for (int i = 0; i < m_items.GetCount(); ++i)
            if (m_items[i]->subMenu)
                m_items[i]->subMenu->Sort(true);
    }
    // The pointers are sorted in a copy and written back. Separators and headings are sorted along
    // with the rest, so groups do not survive. Items with equal texts keep their order.
    std::vector<KvMenuItem*> order;
    for (int i = 0; i < m_items.GetCount(); ++i)
        order.push_back(m_items[i]);
    const CStringHelper* helper = CStringHelper::GetCurrent();
    std::stable_sort(order.begin(), order.end(), [helper](const KvMenuItem* a, const KvMenuItem* b) {
        return helper ? helper->Compare(a->displayText, b->displayText) < 0 : a->displayText.Compare(b->displayText) < 0;
    });
    // During the write-back a pointer can stand in two slots or in none, so the overwritten one
    // must not be freed; hence the false.
    for (int i = 0; i < int(order.size()); ++i)
        m_items.SetAt(i, order[i], false);
}

bool KvMenu::HitTest(int x, int y)
{
    if (!m_window || !m_window->IsWindow())
        return false;
    const KvRect r = m_window->GetWindowRect();
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void KvMenu::AddChildWindow(IKvMenuChildWindow* child, bool menuOwnsChild)
{
    if (!child)
        return;
    child->SetManager(m_manager);
    AppendItem(-1, L"", menuOwnsChild ? uint32_t(KVMF_CHILD_WINDOW) : uint32_t(KVMF_CHILD_WINDOW | KVMF_CHILD_NOT_OWNED), 0, nullptr);
    // The item keeps the child itself; its value stays the caller's text,
    // so no text ever turns back into a pointer.
    m_items[m_items.GetCount() - 1]->child = child;
}

void KvMenu::NotifyOpening()
{
    if (m_opened)
        return;
    IKvMenuCallback* callback = m_manager ? m_manager->GetCallback() : nullptr;
    if (callback)
    {
        // While busy is set EndMenu refuses, so the callback cannot close the menus through it
        // while this one is being opened. The old value is put back because openings may nest.
        const bool wasBusy = m_manager->busy;
        m_manager->busy = true;
        KvMenuInfoEx info;
        // A sub-menu is announced by the item that leads to it, together with the menu holding
        // that item; the root is announced by its menu alone, with id -1.
        if (m_parentItem)
            m_manager->FillMenuInfo(m_parentItem->menu, &info, m_parentItem);
        else
            m_manager->FillMenuInfo(this, &info, nullptr);
        callback->OnMenuOpening(&info);
        m_manager->busy = wasBusy;
    }
    // Set with or without a callback and not reset afterwards, so showing the menu again does not
    // announce it again.
    m_opened = true;
}

void KvMenu::RemoveStraySeparators()
{
    // Only the two ends are trimmed; separators between other items stay, even side by side.
    while (m_items.GetCount() && (m_items[0]->flags & KVMF_SEPARATOR))
        m_items.RemoveAt(0);
    while (m_items.GetCount() && (m_items[m_items.GetCount() - 1]->flags & KVMF_SEPARATOR))
        m_items.RemoveAt(m_items.GetCount() - 1);
}

namespace {
wchar_t LowerOf(wchar_t c)
{
    if (c < 256)
        return KvFoldChar(c);
    return wchar_t(std::towlower(wint_t(c)));
}
}  // namespace

void KvMenu::AssignMnemonics()
{
    std::set<wchar_t> taken;
    for (int i = 0; i < m_items.GetCount(); ++i)
    {
        const KvString& text = m_items[i]->displayText;
        const int at = KvFindMnemonic(text);
        if (at >= 0)
            taken.insert(text[at + 1]);
    }
    for (int i = 0; i < m_items.GetCount(); ++i)
    {
        KvMenuItem* item = m_items[i];
        // Items that already have a mnemonic are passed by, so repeated displays do not add a
        // second ampersand.
        if (item->displayText.IsEmpty() || KvFindMnemonic(item->displayText) >= 0)
            continue;
        const KvString& text = item->displayText;
        // The first free character gets the mark: with nothing taken, "Copy" becomes "&Copy" and
        // then "Cut" becomes "C&ut". The search stops at the tab, so the accelerator text is not
        // marked, and an item with no free character stays without a mnemonic.
        for (int k = 0; k < text.GetLength() && text[k] != L'\t'; ++k)
        {
            const wchar_t c = text[k];
            if (!(c > 127 || std::iswprint(wint_t(c))) || c == L' ' || c == L'&')
                continue;
            const wchar_t lower = LowerOf(c);
            if (taken.count(lower))
                continue;
            taken.insert(lower);
            item->displayText.InsertChar(k, L'&');
            // The insertion changed the very text being walked, so the loop must end here.
            break;
        }
    }
}

void KvMenu::Popup(int left, int top, int right, int bottom)
{
    if (!m_window)
    {
        m_window = new KvMenuWnd(this);
        if (!m_window->Create())
        {
            // A failed window leaves m_window null, which is how TrackPopup notices that the menu
            // cannot be shown.
            delete m_window;
            m_window = nullptr;
            return;
        }
    }
    NotifyOpening();
    RemoveStraySeparators();
    AssignMnemonics();
    // A sub-menu starts in the direction of the menu it hangs on, so a cascade keeps its side;
    // Show gets the address and can change it.
    m_direction = m_parentItem && m_parentItem->menu ? m_parentItem->menu->GetDirection() : 1;
    m_window->Show(left, top, right, bottom, &m_direction);
}
