// The model under every report control: the item tree below an invisible
// root, its counters and texts, linking, moving, deleting, expanding,
// finding and sorting items, the behaviour options, the selection with its
// anchor and separate focus item, the automatic expanding that follows the
// selection, and the check states with their propagation. Every change ORs
// change flags (KvReportChangeFlags) into the data; the layout lays out
// again when a flag of RelayoutMask is pending and the drawing layer
// repaints and then clears them.
//
// It has no window. What it needs of its owner (row height, fonts, the owner
// window, the layout, notifications and vetoes) are its virtual operations:
// the layout, drawing and window layers derive from this class and override
// them, in the slot order below. Alone the data answers with its defaults:
// text height 16, character width 10, no owner window, no layout (display
// indexes -1, nothing navigable until an item has a rectangle).
//
// Operations accept null items and out-of-range positions and then do
// nothing, giving false, null or -1. Everything runs on the UI thread except
// the comparison of a sort, which also runs on the sort's worker thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvQSort.h"
#include "core/KvRect.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "ui/report/KvReportCtrlItem.h"
#include "ui/report/KvReportItemSet.h"

#include <cstdint>

class CStringHelper;
class IKvFont;
class KvWnd;

// The change flags the data gathers until the drawing layer consumes them.
struct KvReportChangeFlags
{
    enum : uint32_t
    {
        ScrollXChanged = 0x1,
        ScrollYChanged = 0x2,
        ItemsAdded = 0x4,
        ItemsRemoved = 0x8,
        OrderChanged = 0x10,      // an item was moved or children were sorted
        ExpansionChanged = 0x20,
        SelectionChanged = 0x40,  // a selected flag or the focus item changed
        ChecksChanged = 0x80,
        ExpandableChanged = 0x200,
        ContentChanged = 0x1000,  // set at the start of nearly every change: repaint
        // Flags after which the layout lays out again (0x400 and 0x800 are
        // set by the layers above).
        RelayoutMask = 0xC3C,
    };
};

class KvReportCtrlData : public IKvQSortCompare<KvReportCtrlItem*>
{
public:
    // Where LinkItem puts an item; any other value is the address of the
    // sibling to insert after (KvReportCtrlData::After).
    enum InsertPosition : intptr_t
    {
        InsertLast = 0,
        InsertSorted = -1,
        InsertFirst = -2,
        InsertLastToo = -3,  // the same as InsertLast
    };
    static intptr_t After(const KvReportCtrlItem* sibling) { return reinterpret_cast<intptr_t>(sibling); }

    // How item texts are stored (SetTextMode).
    enum TextMode
    {
        TextMap = 0,     // every column, a map per item
        TextSingle = 1,  // column 0 only, one text object per item
        TextPooled = 2,  // column 0 only, appended to a pool kept until DeleteAllItems
    };

    static constexpr int kDefaultTextHeight = 16;
    static constexpr int kDefaultAverageCharWidth = 10;
    // The node pool of the text storage.
    static constexpr int kNodeBlockSize = 65536;
    static constexpr int kNodeRetireBelow = 136;
    // The bytes of a row fetched at once as it is deleted.
    static constexpr size_t kStoredItemPrefetch = 192;

    // The root (Expanded), empty pools, the option defaults.
    KvReportCtrlData();

    KvReportCtrlData(const KvReportCtrlData&) = delete;
    KvReportCtrlData& operator=(const KvReportCtrlData&) = delete;

    // --- the virtual surface (its order is the class's binary contract) ----------
    // 1. The sort comparison: the sortColumn texts of both items (read
    // through KvReportCtrlItem::GetText into local temporaries) by the
    // string helper in sortMode, negated when descending; equal texts are
    // ordered by the items' order numbers.
    int Compare(KvReportCtrlItem* const* a, KvReportCtrlItem* const* b) override;
    // 2. Deletes every item, the root and the pools; item notices are ignored.
    ~KvReportCtrlData() override;
    // 3. ORs flags into the pending change flags; the layers above extend it.
    virtual void MarkChanged(uint32_t flags);
    // 4. Deletes an item with its subtree; the reference becomes null. False
    // for an item no longer in the tree. A selected item with
    // SelectNextAfterDelete first passes the selection to its next sibling,
    // else its previous one, else its parent (none for a top-level item).
    virtual bool DeleteItem(KvReportCtrlItem*& item);
    // 5. Deletes every child of an item with their subtrees; true even
    // without children, false for a null item.
    virtual bool DeleteChildren(KvReportCtrlItem* item);
    // 6. When there are items: the focus is cleared, the hooks are told,
    // the whole tree and the pools go and a new root takes the old one's
    // place; focus, current, anchor and range end become null. True then.
    virtual bool DeleteAllItems();
    // 7. The selection request (state 1 select, 0 deselect, -1 toggle; add
    // keeps the other selected items). True when any item changed.
    virtual bool SetSelection(const KvReportItemArray& items, bool add, int state, bool ensureVisible,
                              int notifyFlags);
    // 8. Lays out when needed [nothing: the layout does it].
    virtual void RecalcLayout(bool force);
    // 9. Rows in view [0, 0, 0: the layout answers].
    virtual void GetVisibleRows(int* count, int* firstRow, int* lastRow);
    // 10. Size of the laid-out content [(0, 0): the layout answers].
    virtual KvSize GetContentSize(bool withFooter);
    // 11. Scrolls the item into view [true: the layout does it].
    virtual bool EnsureVisible(KvReportCtrlItem* item, bool showChildren, int mode, int margin);
    // 12. The item at a display index [null: the layout answers].
    virtual KvReportCtrlItem* GetItemByIndex(int index);
    // 13. The display index of an item [-1: the layout answers].
    virtual int GetItemIndex(KvReportCtrlItem* item);
    // 14 to 33. The options, getter then setter (defaults in brackets).
    // [false] Requests that would leave two or more items selected are refused.
    virtual bool GetSingleSelection();
    virtual void SetSingleSelection(bool on);
    // [true] Items expanded because they were selected collapse again when
    // the selection moves away.
    virtual bool GetAutoCollapse();
    virtual void SetAutoCollapse(bool on);
    // [true] Selecting an item expands it and its ancestors.
    virtual bool GetAutoExpandOnSelect();
    virtual void SetAutoExpandOnSelect(bool on);
    // [false] Left and Right move within a layout row (the window's keys).
    virtual bool GetHorizontalNavigation();
    virtual void SetHorizontalNavigation(bool on);
    // [false] The report uses check boxes: parents are recomputed from
    // their children when the control consumes ChecksChanged.
    virtual bool GetHasCheckboxes();
    virtual void SetHasCheckboxes(bool on);
    // [false] A parent's check state is set on its children instead, and
    // computed from theirs.
    virtual bool GetPropagateChecks();
    virtual void SetPropagateChecks(bool on);
    // [true] Deleting the selected item selects its next sibling, else the
    // previous one, else its parent.
    virtual bool GetSelectNextAfterDelete();
    virtual void SetSelectNextAfterDelete(bool on);
    // [true] The focus item is kept apart from the selection.
    virtual bool GetSeparateFocus();
    virtual void SetSeparateFocus(bool on);
    // [false] Type-ahead also looks into collapsed items (announcing each
    // with OnItemExpanding so that it can be filled).
    virtual bool GetTypeAheadExpands();
    virtual void SetTypeAheadExpands(bool on);
    // [false] Changing a check state also selects the item.
    virtual bool GetSelectOnCheck();
    virtual void SetSelectOnCheck(bool on);
    // 34. [GetTextHeight + 3]
    virtual int GetRowHeight();
    // 35. Font that measures texts [null: the font service's default font].
    virtual IKvFont* GetMeasureFont();
    // 36. [16] The drawing layer answers its font's height.
    virtual int GetTextHeight();
    // 37. [10]
    virtual int GetAverageCharWidth();
    // 38. The window that shows the report [null].
    virtual KvWnd* GetOwnerWindow();
    // 39. The item factory of InsertItem [a KvTreeReportCtrlItem of this data].
    virtual KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent);
    // 40. Before an item is expanded or collapsed, and before path search
    // and type-ahead enter a collapsed item, so the owner can fill children
    // on demand [true; the answer is not used].
    virtual bool OnItemExpanding(KvReportCtrlItem* item, bool expand);
    // 41. False vetoes an expansion change [true].
    virtual bool CanExpandItem(KvReportCtrlItem* item, bool expand);
    // 42. [true]
    virtual bool OnItemExpanded(KvReportCtrlItem* item, bool expand);
    // 43. Every item's destructor calls it: the item leaves the counters,
    // its siblings' links and its parent's children, and every reference
    // the data keeps to it is dropped (after OnFocusItemDeleted for the
    // focus item). Ignored while everything is deleted at once. Overrides
    // call this one.
    virtual void OnItemDeleted(KvReportCtrlItem* item);
    // 44. False vetoes selecting or deselecting an item [true].
    virtual bool CanSelectItem(KvReportCtrlItem* item, bool select, int notifyFlags);
    // 45. With PropagateChecks and children, the state goes to every child
    // (recursively) and the item waits for UpdateCheckStates; otherwise the
    // item's check bits become state & 3. False for a null item.
    virtual bool SetCheckState(KvReportCtrlItem* item, int state);
    // 46. The item's check state; propagate (when given) receives
    // PropagateChecks. 0 for a null item.
    virtual int GetCheckState(KvReportCtrlItem* item, bool* propagate);
    // 47. A context menu for these items at the screen point [true, none shown].
    virtual bool OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint);
    // 48. The focus item is being deleted [true].
    virtual bool OnFocusItemDeleted();
    // 49. Before DeleteAllItems takes the tree away [true].
    virtual bool OnAllItemsDeleted();
    // 50. Keyboard navigation's filter [the item exists, is neither
    // Unselectable nor Hidden and has a rectangle; mode is for overrides].
    virtual bool IsNavigable(KvReportCtrlItem* item, int mode);
    // 51. Without SingleSelection true; with it false as soon as the distinct
    // items of the request (and with add the selected ones) reach 2.
    virtual bool ValidateSelection(const KvReportItemArray& items, bool add);
    // 52. False keeps an item from being expanded by its selection [true].
    virtual bool CanAutoExpand(KvReportCtrlItem* item);
    // 53. Expanding or collapsing changed the content size [true].
    virtual bool OnScrollChanged();
    // 54. Kept so that the slots after it stay in place; nothing calls it [true].
    virtual bool ReservedSlot54();
    // 55. The selection changed [true].
    virtual bool OnSelectionChanged();
    // 56. The item's column-0 text starts with text (the string helper's
    // prefix test: case and leading punctuation ignored, and a leading
    // article when the helper is set so).
    virtual bool MatchesSearchText(const wchar_t* text, KvReportCtrlItem* item);
    // 57. The drawing layer is about to clear the change flags [true].
    virtual bool OnChangesConsumed();

    // --- change flags --------------------------------------------------------------
    uint32_t GetChangeFlags() const { return m_changeFlags; }
    bool IsChangePending(uint32_t flags) const { return (m_changeFlags & flags) != 0; }
    // For the drawing layer, after OnChangesConsumed.
    void ClearChangeFlags() { m_changeFlags = 0; }

    // --- counters ---------------------------------------------------------------------
    // Items in the tree (the root not counted), and how many are Unselectable.
    int GetItemCount() const { return m_itemCount; }
    int GetUnselectableCount() const { return m_unselectableCount; }

    // --- navigation (null stands for the root or the place before the first item)
    KvReportCtrlItem* GetRoot() const { return m_root; }
    KvReportCtrlItem* GetFirstItem() const;
    KvReportCtrlItem* GetLastTopLevelItem() const;
    // The last item in tree order (descending into collapsed items with forced).
    KvReportCtrlItem* GetLastItem(bool forced) const;
    // Tree order: from null the first item; the first child when the item
    // is expanded (or forced), else the next sibling of the item or of its
    // nearest ancestor that has one; null after the last. Without
    // unfiltered, items IsNavigable (mode) refuses are passed over.
    KvReportCtrlItem* GetNextItem(KvReportCtrlItem* item, bool forced, bool unfiltered, int mode);
    // The mirror: the previous sibling's last descendant (through expanded
    // items unless forced), else the parent (the root for the first
    // top-level item); from null the last item.
    KvReportCtrlItem* GetPreviousItem(KvReportCtrlItem* item, bool forced, bool unfiltered, int mode);
    // delta steps forward or back; running off the end (the root counts as
    // the end) gives the last item reached with stopAtEnd, else null. Null
    // for delta 0 or a null item.
    KvReportCtrlItem* GetItemByOffset(KvReportCtrlItem* item, int delta, bool forced, bool unfiltered,
                                      bool stopAtEnd, int mode);
    // After RecalcLayout, the first item from item (the first item for
    // null; item itself only with includeStart) that the base navigation
    // rule accepts, walking every item.
    KvReportCtrlItem* GetNextNavigableItem(KvReportCtrlItem* item, bool includeStart);
    KvReportCtrlItem* GetNextSibling(KvReportCtrlItem* item) const;
    KvReportCtrlItem* GetPrevSibling(KvReportCtrlItem* item) const;
    // The next sibling only when it lies in the same layout row (not -1).
    KvReportCtrlItem* GetNextSiblingInRow(KvReportCtrlItem* item) const;
    // Null parent: the root.
    KvReportCtrlItem* GetChild(KvReportCtrlItem* parent, int index) const;
    KvReportCtrlItem* GetLastChild(KvReportCtrlItem* parent) const;
    int GetChildCount(KvReportCtrlItem* parent) const;
    // levels steps up (the root counts); null past the root.
    KvReportCtrlItem* GetAncestor(KvReportCtrlItem* item, int levels) const;
    // Place among the parent's children; -1 for null or an unlinked item.
    int GetSiblingIndex(KvReportCtrlItem* item) const;
    // 0 for top-level items, -1 for the root and unlinked items.
    int GetLevel(const KvReportCtrlItem* item) const;
    bool IsTopLevel(const KvReportCtrlItem* item) const;
    bool IsRoot(const KvReportCtrlItem* item) const { return item && item == m_root; }
    // Null parent: the root.
    bool IsChildOf(const KvReportCtrlItem* item, const KvReportCtrlItem* parent, bool recursive) const;
    // With withAncestors, the item and every ancestor up to the root.
    bool IsExpanded(const KvReportCtrlItem* item, bool withAncestors) const;
    // True when the item is in the tree; otherwise the reference becomes
    // null. Answers from the set of linked items, without touching the item.
    bool IsItemValid(KvReportCtrlItem*& item) const;
    bool IsInTree(const KvReportCtrlItem* item) const;

    // --- items ------------------------------------------------------------------------
    // CreateItem, the text (when not empty), image and value, then LinkItem.
    KvReportCtrlItem* InsertItem(KvReportCtrlItem* parent, const wchar_t* text, int image, intptr_t itemData,
                                 intptr_t position);
    // Links item under parent (null: the root) at position (InsertPosition
    // or After (sibling); a sibling of another parent means the end). The
    // item and any children it already has join the counters. Null (the
    // item deleted when asked) without a root; null (nothing done) for an
    // item already linked or a parent inside the item's own subtree.
    KvReportCtrlItem* LinkItem(KvReportCtrlItem* item, KvReportCtrlItem* parent, intptr_t position,
                               bool deleteIfNoParent);
    // Links every non-null item at the end of parent's children in array
    // order. False for an empty array.
    bool AppendItems(const KvReportItemArray& items, KvReportCtrlItem* parent);
    // Moves an item among its siblings to index (held to the children);
    // false when it is already there or has no sibling.
    bool MoveItem(KvReportCtrlItem* item, int index, bool ensureVisible);
    bool MoveItemBy(KvReportCtrlItem* item, int delta, bool ensureVisible);

    // The text storage of the text mode (the items' own GetText and
    // SetText use these).
    bool GetItemText(KvReportCtrlItem* item, int column, KvString& text) const;
    void SetItemText(KvReportCtrlItem* item, int column, const wchar_t* text);
    void FreeItemText(KvReportCtrlItem* item);
    // Through the items' GetText and SetText.
    KvString GetItemTextString(KvReportCtrlItem* item, int column);
    void SetItemTextString(KvReportCtrlItem* item, int column, const wchar_t* text);
    KvString GetItemTextByIndex(int index, int column);
    bool SetItemTextByIndex(int index, int column, const wchar_t* text);
    KvString GetSelectedItemText(int column);
    intptr_t GetItemData(const KvReportCtrlItem* item) const { return item ? item->GetItemData() : 0; }
    void SetItemData(KvReportCtrlItem* item, intptr_t value);
    int GetItemImage(const KvReportCtrlItem* item) const { return item ? item->GetImage() : -1; }
    void SetItemImage(KvReportCtrlItem* item, int image);
    // Sets or clears Expandable; marks ExpandableChanged.
    void SetExpandable(KvReportCtrlItem* item, bool on);
    int GetTextMode() const { return m_textMode; }
    // Deletes every item, then takes the mode; false for a mode other than 0-2.
    bool SetTextMode(int mode);
    // The text, its number raised (" (1)" appended, or a trailing number
    // in parentheses raised) until no child of parent has it as its
    // column-0 text, compared ignoring case.
    KvString MakeUniqueChildText(KvReportCtrlItem* parent, const wchar_t* text);

    // --- finding ------------------------------------------------------------------------
    // The first child of parent (null: the root) whose column-0 text equals
    // the text (case-sensitive with exact); recursive searches each child's
    // subtree before its next sibling.
    KvReportCtrlItem* FindItemByText(const wchar_t* text, KvReportCtrlItem* parent, bool exact, bool recursive);
    // Path components from the top level down; with expand, each collapsed
    // item the search enters is announced (OnItemExpanding) first.
    KvReportCtrlItem* FindItemByPath(const KvStringArray& path, bool expand, bool exact);
    KvReportCtrlItem* FindItemByPathText(const wchar_t* text, const wchar_t* separator, bool expand, bool exact);
    // Not recursive.
    KvReportCtrlItem* FindChildByData(intptr_t value, KvReportCtrlItem* parent) const;
    // Type-ahead: a one-letter text starts after start (so repeated presses
    // cycle), a longer one at start; tree order wraps once; a match at
    // start's level wins at once, else the first deeper, else the first
    // shallower match.
    KvReportCtrlItem* FindItemByPrefix(const wchar_t* text, KvReportCtrlItem* start);
    // Column-0 texts of the item and its ancestors (not the root): top
    // level first, or the item first with itemFirst. The array is emptied first.
    void GetItemPath(KvReportCtrlItem* item, KvStringArray& path, bool itemFirst);
    // Top level first, joined by backslashes.
    KvString GetItemPathText(KvReportCtrlItem* item);

    // --- expansion ------------------------------------------------------------------------
    // state 1 expand, 0 collapse, -1 toggle; true when the state changed.
    bool ExpandItem(KvReportCtrlItem* item, int state, bool ensureVisible);
    bool ToggleExpand(KvReportCtrlItem* item, bool ensureVisible) { return ExpandItem(item, -1, ensureVisible); }
    bool CollapseItem(KvReportCtrlItem* item) { return ExpandItem(item, 0, false); }
    // Every child (every descendant with recursive) of item (null: the root).
    bool ExpandChildren(KvReportCtrlItem* item, int state, bool recursive);
    // Every item in full tree order; true when any changed.
    bool ExpandAll(int state);
    bool CollapseAll() { return ExpandAll(0); }
    // Appends the path text of every item that can expand whose expanded
    // state is expanded, in full tree order (the array emptied first with clear).
    void GetExpandedPaths(KvStringArray& paths, bool expanded, bool clear);
    // Every item to !expand, then each path from start on found (exact,
    // expanding on the way) and set to expand.
    void SetExpandedPaths(const KvStringArray& paths, bool expand, int start);

    // --- sorting ----------------------------------------------------------------------------
    // Marks the change, lets the layout run (so order numbers are current),
    // then SortChildren.
    bool Sort(KvReportCtrlItem* parent, bool recursive, int column, int mode, bool ascending);
    // Sorts parent's children (null: the root) by their column texts, read
    // on this thread before the sort starts; equal texts keep their order.
    // False when parent has no children.
    bool SortChildren(KvReportCtrlItem* parent, bool recursive, int column, int mode, bool ascending);
    // Stores column and direction without sorting.
    void SetSortState(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortMode() const { return m_sortMode; }
    bool GetSortAscending() const { return m_sortAscending; }

    // --- selection --------------------------------------------------------------------------
    // SetSelection with the item alone (an empty request for null).
    bool SelectItem(KvReportCtrlItem* item, bool add, int state, bool ensureVisible, int notifyFlags);
    // Deselects that item only; the rest of the selection stays.
    bool DeselectItem(KvReportCtrlItem* item);
    bool ToggleSelection(KvReportCtrlItem* item, bool add);
    // The item at a display index as the only selection; without select
    // that item alone is deselected.
    bool SelectItemByIndex(int index, bool select);
    // The first navigable item, else the first item, as the only selection
    // (or that item alone deselected).
    bool SelectTopItem(bool select);
    // state not 0: every item in full tree order, added; state 0: none selected.
    bool SelectAll(int state);
    bool InvertSelection() { return SelectAll(-1); }
    bool DeselectAll() { return SelectAll(0); }
    // From the anchor (checked first; without one the item alone) to item
    // through expanded items, either way round; the anchor stays.
    bool SelectRange(KvReportCtrlItem* item, bool add);
    bool SelectItemByPath(const KvStringArray& path, bool add, int state, bool ensureVisible, bool exact);
    bool SelectItemByPathText(const wchar_t* text, bool add, int state, bool ensureVisible, bool exact);
    // Without SeparateFocus the item is selected (when it is not); with it
    // the focus item moves and the selection stays. True.
    bool SetFocusItem(KvReportCtrlItem* item, bool add, bool ensureVisible);
    KvReportCtrlItem* GetFocusItem() const { return m_focusItem; }
    KvReportCtrlItem* GetAnchorItem() const { return m_anchorItem; }
    KvReportCtrlItem* GetRangeEndItem() const { return m_rangeEndItem; }
    // Moves the anchor and the range end (the keyboard's caret) to an item
    // of the tree without selecting it; null clears both.
    void SetAnchorItem(KvReportCtrlItem* item);
    // The item delta navigable steps from the first selected one (the first
    // navigable item without one) as the only selection.
    bool MoveSelection(int delta);
    // After item (from the start for null) in tree order; into collapsed
    // items only with forced.
    KvReportCtrlItem* GetNextSelectedItem(KvReportCtrlItem* item, bool forced);
    // The first selected item through expanded items; with onlySingle null
    // when a second one follows.
    KvReportCtrlItem* GetSelectedItem(bool onlySingle);
    int GetSelectedIndex(bool onlySingle);
    // Empties the array, then every selected item in full tree order.
    void GetSelectedItems(KvReportItemArray& items);
    // Selected items in full tree order; with orSelectable and none
    // selected, the number of selectable items instead.
    int GetSelectedCount(bool orSelectable);
    bool IsOnlySelected(KvReportCtrlItem* item);
    // The item, or with recursive any descendant (expanded or not), is selected.
    bool HasSelection(KvReportCtrlItem* item, bool recursive) const;
    // Removes, from the end, every entry that is not an item of the tree.
    void PruneItemArray(KvReportItemArray& items) const;
    // The paths (top level first) of the items expanded by their selection.
    const KvOwnedPtrArray<KvStringArray>& GetAutoExpandedPaths() const { return m_autoExpandedPaths; }

    // --- check boxes ------------------------------------------------------------------------
    // SetCheckState, then ContentChanged, the item selected with
    // SelectOnCheck, ChecksChanged; false for null or a refused state.
    bool SetCheck(KvReportCtrlItem* item, int state);
    bool SetChildrenCheck(KvReportCtrlItem* item, int state, bool recursive);
    bool CheckAll(int state);
    // Checked becomes unchecked, unchecked or mixed checked; false for a
    // fixed item or null.
    bool ToggleCheck(KvReportCtrlItem* item);
    // Every parent's state from its children (mixed when they differ)
    // where the state propagates; childless items keep theirs.
    void UpdateCheckStates();

protected:
    // One step of SetSelection, on the current item: gives
    // whether the item changed.
    bool ApplySelection(bool select, bool single, bool ensureVisible, int notifyFlags);
    // Collapses the siblings in an unbroken run of the same layout row as
    // item; true when one of them was or held a selected item.
    bool CollapseRowSiblings(KvReportCtrlItem* item);
    KvReportCtrlItem* GetCurrentItem() const { return m_currentItem; }
    // The string service (the tool library's once it exists).
    static CStringHelper* Helper();

private:
    friend class KvReportCtrlItem;
    struct SortKey;
    class SortKeyCompare;

    // Gives a row of the item store back after its destructor ran.
    void FreeStoredItem(void* memory);
    // Memory for a row's text storage, and back.
    void* AllocateText(KvReportCtrlItem* item, size_t bytes);
    void FreeText(KvReportCtrlItem* item, void* memory, size_t bytes);

    // Links item at index of parent's (existing) children array and sets
    // the sibling links of it and its new neighbours.
    void InsertChildAt(KvReportCtrlItem* parent, KvReportCtrlItem* item, int index);
    // The item and its subtree join the tree's counters and live set.
    void CountSubtreeIn(KvReportCtrlItem* item);
    // Sibling links of parent's children from index first to last.
    void RelinkChildren(KvReportCtrlItem* parent, int first, int last);
    bool SortChildArray(KvReportCtrlItem* parent, bool recursive, CStringHelper* helper);
    // Removes item from its parent's array; the array goes when it empties.
    static void RemoveFromParentArray(KvReportCtrlItem* item);
    // The next item in tree order for type-ahead (entering collapsed items
    // with TypeAheadExpands, announcing them).
    KvReportCtrlItem* NextTypeAheadItem(KvReportCtrlItem* item);
    void BeginExpandBatch(KvSize* before);
    void EndExpandBatch(const KvSize& before);
    void CollectAllItems(KvReportItemArray& items);
    // Takes a row's text for the next batch of releases (the text becomes empty).
    void ReleaseText(KvString& text);
    // Frees the texts waiting for release.
    void ReleaseTexts();

    int m_itemCount = 0;
    int m_unselectableCount = 0;
    uint32_t m_changeFlags = 0;
    KvReportCtrlItem* m_root = nullptr;  // owned
    CBlockDataContainer m_nodePool{kNodeBlockSize, kNodeRetireBelow};  // text storage of modes 0 and 1
    int m_textRecords = 0;                                              // of it, in use
    CBlockDataContainer m_itemStore{kNodeBlockSize, kNodeRetireBelow};  // the rows CreateItem makes
    int m_storedItems = 0;                                              // of them, not yet deleted
    KvReportCtrlItem* m_focusItem = nullptr;     // not owned
    KvReportCtrlItem* m_currentItem = nullptr;   // not owned: the item a selection request works on
    KvReportCtrlItem* m_anchorItem = nullptr;    // not owned
    KvReportCtrlItem* m_rangeEndItem = nullptr;  // not owned
    KvOwnedPtrArray<KvStringArray> m_autoExpandedPaths;
    bool m_inSetSelection = false;
    bool m_deletingAll = false;
    // The options.
    bool m_singleSelection = false;
    bool m_autoCollapse = true;
    bool m_autoExpandOnSelect = true;
    bool m_horizontalNavigation = false;
    bool m_hasCheckboxes = false;
    bool m_propagateChecks = false;
    bool m_selectNextAfterDelete = true;
    bool m_separateFocus = true;
    bool m_typeAheadExpands = false;
    bool m_selectOnCheck = false;
    int m_textMode = TextMap;
    KvStringArray m_textPool;  // the texts of text mode 2
    int m_sortColumn = -1;
    int m_sortMode = 1;
    bool m_sortAscending = true;
    // Every linked item, so validity checks need no tree walk and never
    // touch a deleted item.
    KvReportItemSet m_liveItems;
    // Nesting of the expansions that report one content-size change for
    // all their items.
    int m_expandBatch = 0;
    // Where GetSiblingIndex found the last item it was asked about.
    mutable int m_siblingIndexHint = 0;
    int m_deleteSlotHint = 0;  // where the last deleted row's place was (TakeOutChild)
    // Texts of deleted rows, freed together (ReleaseText).
    static constexpr int kReleaseBatch = 64;
    KvString m_releasing[kReleaseBatch];
    int m_releasingCount = 0;
};
