// The report control window: the report's data, layout and drawing layers
// made into an interactive windowless control. It owns the two scroll bars,
// turns mouse, wheel and keyboard input into selection, expansion,
// check-box and scroll changes, runs type-ahead search, opens context menus
// through a deferred timer, drives middle-button auto-scrolling, and tells
// its owner about selection changes (30), activation (31) and the loss of
// the focus (1002) through its callback notifications.
//
// Every list and tree of the toolkit derives from it and changes its
// behaviour through the hooks below (default answers in brackets). Every
// call out that can delete the control (activation, item clicks, the
// context menu, multi-clicks, button releases, notifications) runs under a
// delete probe, after which nothing of the control is touched. Item
// pointers kept across events (the pressed item, the caret) are checked
// against the data before use. Times come from KvGetClock: the type-ahead
// pause counts the ticks of timer 3004, the closed menu's grace period and
// the click synthesis read KvTimer.
#pragma once

#include "ui/controls/KvControlScrollbars.h"
#include "ui/report/KvReportCtrlDraw.h"
#include "ui/window/CMiddleScrollHelper.h"

class KvReportCtrl : public KvReportCtrlDraw, public IMiddleScrollOwner
{
public:
    KV_DECLARE_WND_CLASS(KvReportCtrl, KvControlWnd)

    // Notifications to the owner.
    enum
    {
        SelectionChangedCode = 30,
        ItemActivatedCode = 31,
        FocusLostCode = 1002,
    };
    // Commands (HandleCommand; the negated ids ask whether one is available).
    enum
    {
        CommandSelectAll = 21002,
        CommandInvertSelection = 21003,
        CommandClearSelection = 21015,
        CommandReloadLook = 34000,
    };
    enum
    {
        ContextMenuTimer = 3003,    // one-shot, 1 ms
        ContextMenuDelayMs = 1,
        TypeAheadTimer = 3004,      // every 50 ms while type-ahead runs
        TypeAheadStepMs = 50,
        TypeAheadPauseMs = 1250,    // a pause this long starts a new search
        MenuClosedGraceMs = 10,     // a press this soon after a menu closed is the one that closed it
        MiddleScrollStep = 5,
        MiddleScrollIntervalMs = 30,
        HorizontalLineStep = 10,    // px
        VerticalLineDivisor = 16,   // the vertical line step is the view height / 16
        MenuPointIndent = 4,        // px right of a row's left edge
    };
    // The virtual keys the report handles.
    enum
    {
        KeyReturn = KV_VK_RETURN,
        KeySpace = KV_VK_SPACE,
        KeyPageUp = KV_VK_PRIOR,
        KeyPageDown = KV_VK_NEXT,
        KeyEnd = KV_VK_END,
        KeyHome = KV_VK_HOME,
        KeyLeft = KV_VK_LEFT,
        KeyUp = KV_VK_UP,
        KeyRight = KV_VK_RIGHT,
        KeyDown = KV_VK_DOWN,
    };

    // No scroll bars yet: they are made at the first initialisation.
    KvReportCtrl();
    ~KvReportCtrl() override;

    // --- added by the window (the order is the class's contract) ---------------------------
    // 1. Create in the parent; on success the control takes the focus by
    // tabbing and, with a rectangle that is not empty, goes there.
    virtual bool Create(const KvWndPtr& parent, int left, int top, int right, int bottom);
    using KvReportCtrlDraw::Create;
    // 2. BeginRefill (true), FillItems, EndRefill. True.
    virtual bool Refill();
    // 3. The report's keys (and typed characters with isChar); whether the
    // key was used.
    virtual bool HandleKey(int key, bool isChar);
    // 4. The screen point of a menu or activation for the item (null: the
    // first selected one): 4 px right of its left edge, at its vertical
    // centre; the pointer when it has no rectangle.
    virtual KvPoint GetItemMenuPoint(KvReportCtrlItem* item);
    // 5. Moves both bars by the steps (each change notifying). The middle
    // scroll window calls it too.
    virtual void Scroll(int dx, int dy);
    // 6, 7. The bars' KvScrollbar::NotifyPositionChanged: the data's position
    // follows, then the window is updated.
    virtual void OnVerticalScroll();
    virtual void OnHorizontalScroll();
    // 8. Fires 1002.
    virtual void NotifyFocusLost();
    // 9. 21002 selects everything, 21003 inverts the selection, 21015
    // clears it, -21002, -21003 and -21015 answer true, 34000 reloads the
    // look; true for those, false for any other id.
    virtual bool HandleCommand(int id, intptr_t parameter);
    // 10. Marks 0x1000, saves the view state and with deleteItems deletes
    // every item. True.
    virtual bool BeginRefill(bool deleteItems);
    // 11. Adds the items [true].
    virtual bool FillItems();
    // 12. Restores the expanded paths, OnRefillRestoring, then the scroll
    // position. True.
    virtual bool EndRefill();
    // 13. Between the two restore passes [false].
    virtual bool OnRefillRestoring();
    // 14. A left click on an item: a selected one toggles its expansion;
    // Shift selects the range, Ctrl toggles (not the only selected item
    // unless allowEmptySelection), a menu item opens the menu, else the
    // item becomes the selection alone.
    virtual bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point);
    // 15. With middleButtonMode 1 the item becomes the selection alone. True.
    virtual bool OnItemMiddleClick(KvReportCtrlItem* item, const KvPoint& point);
    // 16. Fires 31. True.
    virtual bool OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard);
    // 17. Before a context menu; true means handled here [false].
    virtual bool PreContextMenu();
    // 18 is IsFocused, declared by the drawing layer.
    // 19. Suppresses context menus and item tooltips [false].
    virtual bool SuppressesPopups();
    // 20. An in-place editor is open [false].
    virtual bool IsEditing(bool countPending);
    // 21. A subclass tracks the mouse (the lasso) [false].
    virtual bool IsTrackingMouse();
    // 22. [true when an item is given]
    virtual bool CanShowContextMenu(KvReportCtrlItem* item);
    // 23. [false]
    virtual bool CanShowContextMenuWithoutItem();
    // 24. The point over that cell is a part that is redrawn when the
    // pointer enters or leaves it [false].
    virtual bool IsHotPart(KvReportCtrlItem* item, int column, const KvPoint& point);
    // 25. A left press on the item toggles its expansion [false].
    virtual bool IsExpandOnClick(KvReportCtrlItem* item);
    // 26. A plain left click opens the context menu [false].
    virtual bool IsMenuOnClick(KvReportCtrlItem* item);
    // 27. Gaining the focus selects the first shown item when nothing is
    // selected [true].
    virtual bool SelectsOnFocus();
    // 28. Each bar's thickness now (0 before the bars exist).
    virtual void GetScrollbarThickness(int* vertical, int* horizontal);
    // 29, 30. The bar's need for the item area, or its mode 2 (always).
    bool IsVerticalScrollbarNeeded(const KvRect& itemArea) override;
    bool IsHorizontalScrollbarNeeded(const KvRect& itemArea) override;
    // 31. Both bars' records from the layout: horizontal line step 10,
    // vertical line step the view's height / 16 (at least 1), the page mode
    // as the vertical page step.
    bool UpdateScrollbars() override;
    // 32. Places the bars and the corner (an empty rectangle hides one).
    bool PositionScrollbars(const KvRect& vertical, const KvRect& horizontal, const KvRect& corner) override;
    // 33. The horizontal mode is not 3 (never).
    virtual bool CanShowHorizontalScrollbar();
    // 34. [true]
    virtual bool CanShowVerticalScrollbar();
    // 35 is GetWindow, declared by the drawing layer (the report itself).
    // 36. With check boxes and 128 pending, the parents' check states. True.
    bool OnBeforeDraw() override;
    // 37. While a context menu is open the focus comes back here. True.
    virtual bool OnFocusItemCleared();
    // 38. UpdateWindow.
    virtual void UpdateNow();
    // 39. Fires 30.
    virtual void NotifySelectionChanged();
    // 40. The data's select-on-check option while Ctrl is not held.
    virtual bool SelectsOnCheck();

    // --- the layers' hooks, answered by the operations above -------------------------------
    void GetScrollbarSizes(int* verticalWidth, int* horizontalHeight) override;
    bool CanScrollHorizontally() override;
    bool CanScrollVertically() override;
    bool OnFocusItemDeleted() override;
    bool OnSelectionChanged() override;
    bool GetSelectOnCheck() override;
    // Resets the click synthesis, then the drawing layer's handling.
    bool OnLayoutChanged() override;
    // IMiddleScrollOwner: Scroll.
    void OnMiddleScroll(int dx, int dy) override { Scroll(dx, dy); }

    // --- the window's events ------------------------------------------------------------------
    intptr_t OnShowWindow(bool show, int status) override;
    // 3003 the deferred context menu, 3004 the type-ahead clock.
    intptr_t OnTimer(unsigned id) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnMButtonDown(KvPoint* point) override;
    intptr_t OnMButtonUp(KvPoint* point) override;
    intptr_t OnRButtonDown(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    void BeginClick(KvPoint* point, int button) override;
    void OnMultiClick(KvPoint* point, int button, int count) override;
    void OnLButtonClick(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    void OnMButtonClick(KvPoint* point) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    intptr_t OnMouseHWheel(int delta, KvPoint* point) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    intptr_t OnChar(int character, int repeat, int flags) override;
    // The request of a right release or the menu key: the deferred menu,
    // unless popups are suppressed, nothing was pressed and a menu needs an
    // item, or PreContextMenu took it. Handled in every case.
    bool OnContextMenu(KvWndPtr* window, KvPoint* screenPoint) override;
    // The data's menu operation (subclasses show their menu there).
    using KvReportCtrlData::OnContextMenu;
    void OnSetFocus(KvWndPtr* previousFocus) override;
    void OnKillFocus(KvWndPtr* nextFocus) override;
    intptr_t OnAppMessage(intptr_t wParam, intptr_t lParam) override;
    // The bars are made once and listened to; "List Enlarge Scrollbars"
    // under "Properties" makes them enlarge under the pointer.
    void OnInitialize() override;
    // Deletes every item, then the drawing layer's terminate.
    void OnTerminate() override;
    // The content size, the top and bottom margins added to its height
    // (2 more with the border).
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // Return, space, the page keys, Home, End and the arrows.
    bool WantsKey(int virtualKey) override;
    // A multi-click only over the pressed item.
    bool IsMultiClick(KvPoint* point, int button, bool checkTime) override;

    // --- operations ------------------------------------------------------------------------------
    // A new row from the data (InsertItem of the data) under parent at the
    // position (KvReportCtrlData::InsertPosition, or After (sibling)).
    KvReportCtrlItem* InsertItem(KvReportCtrlItem* parent, intptr_t after, const wchar_t* text, int image,
                                 intptr_t itemData);
    using KvReportCtrlDraw::InsertItem;
    // The selected items in tree order; with preferFocus a focus item that
    // is not selected alone.
    void GetSelectedItems(KvReportItemArray& items, bool preferFocus);
    using KvReportCtrlDraw::GetSelectedItems;
    // The focus item with preferFocus (selected first with select), else
    // the first selected item.
    KvReportCtrlItem* GetCurrentItem(bool preferFocus, bool select);
    // Deletes an item's children and marks it Expandable (filled again when
    // it expands). A selection inside its branch moves to the item with
    // moveSelection, else the answer is false and nothing happens.
    bool DeleteChildItems(KvReportCtrlItem* item, bool moveSelection);
    // The layout's greatest scroll position: axis 0 horizontal, 1 vertical.
    int GetScrollMaximum(int axis);
    // Releases the capture; no button is down any more.
    void EndMouseDown();

    // --- options and state -----------------------------------------------------------------------
    // A click on empty space clears the selection; Ctrl+click may deselect
    // the only selected item [false].
    bool GetAllowEmptySelection() const { return m_allowEmptySelection; }
    void SetAllowEmptySelection(bool on) { m_allowEmptySelection = on; }
    // 0 lets the middle button scroll; any other value does not, and 1
    // makes a middle click select the item [0].
    int GetMiddleButtonMode() const { return m_middleButtonMode; }
    void SetMiddleButtonMode(int mode) { m_middleButtonMode = mode; }

    KvControlScrollbars& GetScrollbars() { return m_scrollbars; }
    bool IsRefilling() const { return m_refilling; }
    bool IsContextMenuOpen() const { return m_contextMenuOpen; }
    int GetContextMenuItemIndex() const { return m_contextMenuItemIndex; }
    // -1 while no type-ahead runs.
    int GetTypeAheadElapsed() const { return m_typeAheadElapsed; }
    const KvString& GetTypeAheadText() const { return m_typeAheadText; }
    KvReportCtrlItem* GetPressItem() const { return m_pressItem; }
    bool IsButtonDown() const { return m_buttonDown; }
    int GetPressColumn() const { return m_pressColumn; }
    // An item drag took the press over: no release handling follows.
    void ClearButtonDown() { m_buttonDown = false; }
    // A drag that rebuilt the rows goes on as a press on the item (in the
    // column) with the button down, so the next move reaches the drag again.
    void ArmPress(KvReportCtrlItem* item, int column)
    {
        m_pressItem = item;
        m_pressColumn = column;
        m_buttonDown = item != nullptr;
    }
    const KvPoint& GetMenuPoint() const { return m_menuPoint; }

protected:
    // The press part every button shares: capture and focus when the
    // report is under the pointer.
    void BeginMouseDown(const KvPoint& point);
    // The release part: EndMouseDown, and for the left and right buttons
    // the focus item cleared.
    void EndPress(bool clearFocusItem);
    // The deferred context menu at the screen point ((-1, -1): the menu
    // point of the selection).
    void ScheduleContextMenu(const KvPoint& screenPoint);
    // The menu itself: the item under the menu point made the focus item,
    // the data's OnContextMenu with the selection (or that item alone).
    void ShowContextMenu();

private:
    // The first and last items the keys may go to.
    KvReportCtrlItem* FirstShownItem();
    KvReportCtrlItem* LastShownItem();
    // Steps 5 and 6 of the keys: arrows and pages.
    bool HandleNavigationKey(int key);
    // Adds the character to the type-ahead text and selects what it finds.
    bool TypeAhead(int character);
    bool IsShown(KvReportCtrlItem* item) { return item && IsNavigable(item, 0); }

    KvControlScrollbars m_scrollbars;
    bool m_refilling = false;
    KvStringArray m_viewState;
    int m_contextMenuItemIndex = -1;
    int m_typeAheadElapsed = -1;
    KvString m_typeAheadText;
    KvReportCtrlItem* m_pressItem = nullptr;  // not owned; checked before use
    int m_pressColumn = -1;
    bool m_pressItemWasSelected = false;
    bool m_buttonDown = false;
    bool m_overHotPart = false;
    KvPoint m_menuPoint;
    KvTimer m_menuClosedClock;
    bool m_allowEmptySelection = false;
    int m_middleButtonMode = 0;
    bool m_contextMenuOpen = false;
};
