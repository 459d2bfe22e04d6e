// The list-management window: an owner's ordered (and, when allowed,
// nested) list of named entries in a one-column list with a column of
// command buttons beside it ("Add...", "Edit...", "Remove", "Preset",
// "Move Up", "Move Down", "Nest", "Unnest"), or one "Commands..." button with
// the same commands as a menu when the height is short. The window keeps no
// entries: texts, levels and check states come from the owner through
// IKvListManageCallback, every change is asked of the owner, and the list is
// rebuilt from the owner afterwards. Entries form a tree by level: an entry
// of level n + 1 right after one of level n is its child; moving takes an
// entry with its descendants past the neighbouring sibling, and a child
// never leaves its parent. Commands are named by their translated texts.
// UI thread.
#pragma once

#include "core/KvArray.h"
#include "ui/controls/KvButton.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlWnd.h"

class KvCompositeWnd;
class KvListManageWnd;
class KvMenu;
struct KvControlSpec;

// Implemented by the owner; wnd is always the calling window. Rectangles are
// the screen rectangle of the button or row that invoked the command (to
// anchor a popup). A true answer of AddItem, EditItem, RemoveItem, MoveItem,
// NestItem or HandleCommand means the list changed and is rebuilt.
class IKvListManageCallback
{
public:
    virtual ~IKvListManageCallback() {}

    virtual int GetItemCount(KvListManageWnd* wnd) = 0;
    virtual KvString GetItemText(KvListManageWnd* wnd, int index) = 0;
    // 0 for a top-level entry.
    virtual int GetItemLevel(KvListManageWnd* wnd, int index) { (void)wnd, (void)index; return 0; }
    // 0 unchecked, 1 checked, 2 grayed (the low two bits count).
    virtual int GetItemCheck(KvListManageWnd* wnd, int index) { (void)wnd, (void)index; return 0; }
    virtual void OnItemCheckChanged(KvListManageWnd* wnd, int index, int state) { (void)wnd, (void)index, (void)state; }
    // Kept so that the operations after it stay in place; the window never calls it.
    virtual bool ReservedOperation(KvListManageWnd* wnd) { (void)wnd; return false; }
    // selectIndex enters as insertIndex; the owner may change it.
    virtual bool AddItem(KvListManageWnd* wnd, int insertIndex, int left, int top, int right, int bottom,
                         int* selectIndex);
    virtual bool EditItem(KvListManageWnd* wnd, int index, int left, int top, int right, int bottom);
    virtual bool RemoveItem(KvListManageWnd* wnd, int index, int left, int top, int right, int bottom);
    virtual bool MoveItem(KvListManageWnd* wnd, int fromIndex, int toIndex);
    // With queryOnly only whether the change is allowed.
    virtual bool NestItem(KvListManageWnd* wnd, bool queryOnly, int index, int newParentIndex, int* selectIndex);
    // Asked first for every command.
    virtual bool HandleCommand(KvListManageWnd* wnd, int selectedIndex, const KvString& text, int left, int top,
                               int right, int bottom);
    // -1 leaves it to the window's own rule; else non-zero enables.
    virtual int IsCommandEnabled(KvListManageWnd* wnd, int selectedIndex, const KvString& text);
    virtual void OnSelectionChanged(KvListManageWnd* wnd, int selectedIndex) { (void)wnd, (void)selectedIndex; }
    virtual bool CanChangeSelection(KvListManageWnd* wnd) { (void)wnd; return true; }
};

// One command of the window.
struct KvListManageButtonInfo
{
    // The translated command text, also its identity; "<divider>" marks a
    // separator of the commands menu.
    KvString text;
    // 1 placed from the top of the column, 0 from the bottom.
    int topGroup = 1;
    KvTypedWndPtr<KvButton> button;
    bool inColumn = true;
    bool inMenu = true;
};

// The list of the window: one row per owner entry.
class KvListManageList : public KvListReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvListManageList, KvListReportCtrl)

    enum
    {
        DeleteKey = KV_VK_DELETE,
    };

    explicit KvListManageList(KvListManageWnd* ownerWnd) : owner(ownerWnd) {}
    ~KvListManageList() override;

    // Moving the focus selects.
    void OnInitialize() override;
    // Delete (the key, not a typed character) runs "Remove" when it is enabled.
    bool HandleKey(int key, bool isChar) override;
    // Notification 30, then the buttons follow and the owner is told.
    void NotifySelectionChanged() override;
    // "Drag items to reorder list" over a row while reordering is allowed.
    bool GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4, KvString* text,
                        std::unique_ptr<IKvImage>* image, bool* fetchLater) override;
    // Moves the dragged entry one sibling step towards the row under the
    // point; refused unless reordering is allowed.
    int BeginDragItems(const KvReportItemArray& items, const KvPoint& point) override;
    // The commands menu at the selected row.
    bool OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint) override;
    // The window's menu request stays reachable.
    using KvListReportCtrl::OnContextMenu;
    // The report's own, then the owner is told.
    bool SetCheckState(KvReportCtrlItem* item, int state) override;
    // The report's rule; then, unless the window is refilling, the owner's.
    virtual bool ValidateSelection(const KvReportItemArray& items, bool add) override;
    // Remembers the activated row for the window.
    bool OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard) override;

    // The commands menu filled into the root (what ShowCommandsMenu tracks).
    void FillCommandsMenu(KvMenu* root);
    // At the rectangle (screen; empty: the selected row's).
    void ShowCommandsMenu(KvRect rect);
    // The row's rectangle in screen coordinates (empty without the row).
    KvRect GetRowScreenRect(int index);

    KvListManageWnd* owner;  // not owned
    // The row the last double click or Enter acted on (-1: none).
    int activatedIndex = -1;
};

class KvListManageWnd : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvListManageWnd, KvControlWnd)

    enum
    {
        ButtonGap = 2,        // px between buttons of the column
        CommandMenuId = 1000,
    };

    KvListManageWnd() = default;
    ~KvListManageWnd() override;

    // The maker of the composite's AddListManageWnd: the handle is set, then
    // the window is created with the callback the caller passed as settings.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Stores the callback (not owned), then creates the control.
    bool Create(const KvWndPtr& parent, IKvListManageCallback* ownerCallback);
    using KvControlWnd::Create;

    // Replaces the commands: "Add...", "Edit...", "Remove" (as asked),
    // "Preset" (column only), a divider, "Move Up" and "Move Down" when
    // reordering is allowed (in the column as asked), and with nesting a
    // divider, "Nest" and "Unnest".
    void SetButtons(bool add, bool edit, bool remove, bool preset, bool showMoveUp, bool showMoveDown);
    // A command of the owner's own (handled in HandleCommand) or of SetButtons.
    void AddButton(const KvString& text, int topGroup, bool inColumn, bool inMenu);
    void DestroyButtons();
    // Rebuilds the rows from the owner (or, without rebuild, updates their
    // texts and checks in place) and selects selectIndex: -1 keeps the
    // selection (the first row without one), -2 keeps it or none.
    void Refill(bool rebuild, int selectIndex);
    void ExecuteCommand(const KvString& text, int left, int top, int right, int bottom);
    bool IsCommandEnabled(const KvString& text, int selectedIndex);
    void UpdateButton(int index);

    // --- the tree of the owner's entries -----------------------------------------------
    // The entries right after index whose level is greater; 0 out of range.
    int GetDescendantCount(int index);
    // The nearest earlier entry of a smaller level; -1 for none.
    int GetParentIndex(int index);
    // The neighbouring sibling up (direction < 1) or down, -1 when none
    // (the list ends or the parent does). newIndex gets where the entry
    // lands when moved past it.
    int FindMoveTarget(int index, int direction, int* newIndex);

    int GetSelectedIndex();
    // Every row's check box to checked or unchecked; the owner is told.
    void CheckAll(bool checked);
    // The height the button column needs.
    int GetButtonColumnHeight();

    int GetItemCount();
    int GetItemLevel(int index);
    KvListManageList* GetList() { return list.Get(); }
    KvButton* GetCommandsButton() { return commandsButton.Get(); }
    const KvOwnedPtrArray<KvListManageButtonInfo>& GetButtons() const { return buttons; }
    IKvListManageCallback* GetCallback() const { return callback; }
    bool IsFilling() const { return filling; }

    // --- added operations (in this order) ---------------------------------------------
    virtual void OnButtonClick(KvCallbackParams* params);
    virtual void OnCommandsButton();
    virtual void OnListActivate();

    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    void EnableWindow(bool enable) override;

    // Set by the owner before SetButtons and Refill.
    bool allowNest = false;
    bool showCheckBoxes = false;
    KvString indent{L"    "};  // once per nesting level before an entry's text
    bool allowReorder = true;
    bool menuOpen = false;

private:
    friend class KvListManageList;

    // The new parent of Nest (the previous sibling) or Unnest (the
    // grandparent); false when the command does not apply to the entry.
    bool GetNestTarget(bool nest, int index, int* newParent);
    KvString GetRowText(int index);

    IKvListManageCallback* callback = nullptr;  // not owned
    bool filling = false;
    KvTypedWndPtr<KvListManageList> list;
    KvTypedWndPtr<KvButton> commandsButton;
    KvOwnedPtrArray<KvListManageButtonInfo> buttons;
};
