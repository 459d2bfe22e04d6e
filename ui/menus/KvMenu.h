// The menu tree: a KvMenu holds KvMenuItem records in display order, and an
// item may lead to a sub-menu, another KvMenu of the same manager
// (KvMenuManager owns every menu of its tree). A menu prepares itself for
// each display: stray separators go, items without a mnemonic get one, and
// its window (KvMenuWnd, made on the first display) measures, places and
// draws it. A chosen item comes back by value as a KvMenuInfoEx.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "ui/window/KvWndPtr.h"

#include <cstdint>

class KvMenu;
class KvMenuManager;
class KvMenuWnd;
class IKvMenuChildWindow;

// Item flags. The low bits keep the Win32 menu values.
enum : uint32_t
{
    KVMF_GRAYED = 0x1,
    KVMF_CHECKED = 0x8,
    KVMF_SEPARATOR = 0x800,
    KVMF_SCROLLER = 0x10000,            // the menu window's own scroll item
    KVMF_CHOOSABLE_SUBMENU = 0x20000,   // a sub-menu item that Enter or a double click chooses
    KVMF_CHILD_WINDOW = 0x80000,        // hosts an IKvMenuChildWindow
    KVMF_STAY_OPEN = 0x100000,          // choosing calls the owner callback, the menu stays
    KVMF_CHILD_NOT_OWNED = 0x200000,    // the hosted child is not deleted with the menu window
    KVMF_HEADING = 0x400000,            // bold, 1.5 items high, the following items indented
    KVMF_WRAP = 0x800000,               // text wrapped over several lines
    // Any of these and the item is not selectable: keys, mnemonics and the
    // highlight pass it by.
    KVMF_NOT_SELECTABLE = KVMF_GRAYED | KVMF_SEPARATOR | KVMF_SCROLLER | KVMF_CHILD_WINDOW | KVMF_HEADING,
};

// One item; created and freed by its menu.
struct KvMenuItem
{
    // "&" marks the mnemonic; a tab starts the accelerator text.
    KvString text;
    int32_t id = -1;
    uint32_t flags = 0;
    uint32_t data = 0;
    // The caller's text, handed back with the choice.
    KvString value;
    KvString tooltip;
    // The item whose sub-menu holds this item's menu; null in the root menu.
    KvMenuItem* parentItem = nullptr;
    KvMenu* menu = nullptr;
    // Owned by the manager.
    KvMenu* subMenu = nullptr;
    int32_t tag = -1;
    // A child-window item's hosted child (only ever set by AddChildWindow)
    // and its window once made.
    IKvMenuChildWindow* child = nullptr;
    KvWndPtr childWindow;
    // What is measured, drawn and searched: the text with "[X] " before it
    // for a checked item when check marks are text, and the automatic
    // mnemonic.
    KvString displayText;
    // Client coordinates of the menu window before scrolling.
    KvRect itemRect;
    KvRect textRect;

    bool IsSelectable() const { return (flags & KVMF_NOT_SELECTABLE) == 0; }
    bool IsScroller() const { return (flags & KVMF_SCROLLER) != 0; }
};

// The value record of a chosen item.
class KvMenuInfo
{
public:
    enum
    {
        TextSize = 1024,
    };
    virtual ~KvMenuInfo() {}
    virtual void Reset();
    // Id, text and menu.
    virtual void CopyFrom(const KvMenuInfo& other);

    int32_t id = -1;
    // Cut to TextSize - 1 characters.
    wchar_t text[TextSize] = {};
    KvMenu* menu = nullptr;
};

class KvMenuInfoEx : public KvMenuInfo
{
public:
    void Reset() override;

    // The item's whole text and value.
    KvString itemText;
    KvString value;
    // The texts from the root menu down to the item, joined by "\\".
    KvString path;
    KvStringArray texts;
    // The data of the same items, root first.
    KvNumberArray<int> dataPath;
    int32_t tag = -1;
};

// Where the mnemonic "&" of the text is: the first ampersand not followed by
// a blank, -1 when there is none or it is the last character ("&&" is a
// mnemonic on "&").
int KvFindMnemonic(const KvString& text);

class IKvMenu
{
public:
    virtual ~IKvMenu() {}
    virtual void AppendItem(int id, const wchar_t* text, uint32_t flags, uint32_t data, const wchar_t* value) = 0;
    // "A\\B\\C": the sub-menus A and B (made when missing, found by their
    // exact text) and C in B.
    virtual void AddItemByPath(int id, const wchar_t* path, uint32_t flags, uint32_t data, const wchar_t* value,
                               bool choosable) = 0;
    // Never first and never doubled.
    virtual void AppendSeparator() = 0;
    virtual void AppendHeading(const wchar_t* text) = 0;
    virtual KvMenu* AddSubMenu(const wchar_t* text, int id, bool choosable, uint32_t data, const wchar_t* value) = 0;
    virtual void Sort(bool recursive) = 0;
    virtual int GetMaxHeight() = 0;
    virtual void SetMaxHeight(int height) = 0;
    // The screen point lies in the menu's window.
    virtual bool HitTest(int x, int y) = 0;
    // The child goes into an item of its own; with menuOwnsChild the menu
    // window deletes it when it goes.
    virtual void AddChildWindow(IKvMenuChildWindow* child, bool menuOwnsChild) = 0;
    // index <= 0 first, at or past the end appended, else before that item.
    virtual void InsertItem(int index, int id, const wchar_t* text, uint32_t flags, uint32_t data,
                            const wchar_t* value, const wchar_t* tooltip) = 0;
};

class KvMenu : public IKvMenu
{
public:
    KvMenu(KvMenuItem* parentItem, KvMenuManager* manager);
    // The window first, then the items.
    ~KvMenu() override;

    KvMenu(const KvMenu&) = delete;
    KvMenu& operator=(const KvMenu&) = delete;

    void AppendItem(int id, const wchar_t* text, uint32_t flags, uint32_t data, const wchar_t* value) override;
    void AddItemByPath(int id, const wchar_t* path, uint32_t flags, uint32_t data, const wchar_t* value,
                       bool choosable) override;
    void AppendSeparator() override;
    void AppendHeading(const wchar_t* text) override;
    KvMenu* AddSubMenu(const wchar_t* text, int id, bool choosable, uint32_t data, const wchar_t* value) override;
    void Sort(bool recursive) override;
    int GetMaxHeight() override { return m_maxHeight; }
    void SetMaxHeight(int height) override { m_maxHeight = height; }
    bool HitTest(int x, int y) override;
    void AddChildWindow(IKvMenuChildWindow* child, bool menuOwnsChild) override;
    void InsertItem(int index, int id, const wchar_t* text, uint32_t flags, uint32_t data, const wchar_t* value,
                    const wchar_t* tooltip) override;

    // Shows the menu beside the anchor (screen coordinates): the window is
    // made on first use, the owner told the menu opens, stray separators
    // removed and mnemonics given before the window places itself.
    void Popup(int left, int top, int right, int bottom);
    // Tells the owner callback once that the menu opens.
    void NotifyOpening();
    void RemoveStraySeparators();
    void AssignMnemonics();

    KvMenuWnd* GetWindow() const { return m_window; }
    KvOwnedPtrArray<KvMenuItem>& GetItems() { return m_items; }
    KvMenuItem* GetParentItem() const { return m_parentItem; }
    KvMenuManager* GetManager() const { return m_manager; }
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }
    bool IsTransparent() const { return m_transparent; }
    bool IsOpened() const { return m_opened; }

private:
    KvOwnedPtrArray<KvMenuItem> m_items;
    KvMenuItem* m_parentItem;
    KvMenuManager* m_manager;
    KvMenuWnd* m_window = nullptr;
    bool m_opened = false;
    int m_direction = 1;
    int m_maxHeight = -1;
    bool m_transparent;
};
