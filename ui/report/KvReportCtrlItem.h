// One row of a report control (a list or a tree): the node of the item tree
// and, later in the report chain, the row's painter. The item holds its tree
// links, flag bits, image index, caller's value and its place in the current
// layout; its texts live in the owning report data (KvReportCtrlData), in the
// form the data's text mode chooses.
//
// Only the report data links items into the tree and keeps the sibling
// links, which always mirror the order of the parent's children array. The
// parent owns its children: deleting an item deletes its whole subtree, and
// every destructor tells the data, so that no reference to a deleted item
// survives there.
//
// The virtual operations below are the class's binary contract: every item
// class of the report chain (tree rows, root rows, list rows, option rows)
// overrides them in this order. The layout (KvReportCtrlLayout) places the
// rows and answers the row geometry (GetRects); the drawing layer
// (KvReportCtrlDraw) paints a row through Draw, which paints background,
// expand button, check box, image and text in turn.
#pragma once

#include "core/KvArray.h"
#include "core/KvRect.h"
#include "core/KvString.h"

#include <cstdint>

class CGDIBuffer;
class CLayoutHelper;
class IKvFont;
class KvFontDescriptor;
class KvReportCtrlData;
class KvReportCtrlDraw;
class KvReportCtrlLayout;
struct KvReportDrawContext;

// The item's flag bits.
struct KvReportItemFlags
{
    enum : uint32_t
    {
        Expanded = 0x1,       // the children are shown
        Selected = 0x2,       // only the report data's selection changes it
        Expandable = 0x4,     // an expand button even without children (filled on demand)
        CheckMask = 0x18,     // check state in bits 3-4 (KvReportCheckState)
        NoImage = 0x20,       // reserve no image rectangle
        CenterText = 0x40,    // text centred horizontally
        Reselect = 0x80,      // selecting it again while selected is announced again
        Unselectable = 0x100, // a header row: shown, never selected, not navigable, counted apart
        Disabled = 0x200,     // text drawn dimmed
        Hidden = 0x400,       // height 0, not navigable, children not laid out (filtering)
    };
    enum
    {
        CheckShift = 3,
    };
};

// The check states kept in KvReportItemFlags::CheckMask.
struct KvReportCheckState
{
    enum
    {
        Unchecked = 0,
        Checked = 1,
        Mixed = 2,  // shown grey: the children differ
        Fixed = 3,  // never toggled
    };
};

class KvReportCtrlItem;
typedef KvPointerArray<KvReportCtrlItem> KvReportItemArray;

class KvReportCtrlItem
{
public:
    // Child indentation, normal and compact.
    static constexpr int kChildIndent = 14;
    static constexpr int kCompactChildIndent = 4;
    static constexpr int kMaxIdealWidth = 640;

    // data: the owning report data (not owned); the item starts unlinked.
    explicit KvReportCtrlItem(KvReportCtrlData* data);

    KvReportCtrlItem(const KvReportCtrlItem&) = delete;
    KvReportCtrlItem& operator=(const KvReportCtrlItem&) = delete;

    // --- the virtual surface (its order is the class's binary contract) ----------
    // 1. Deletes every child, frees the texts through the data, then tells
    // the data (KvReportCtrlData::OnItemDeleted), which unlinks the item from
    // its siblings and its parent and drops every reference to it.
    virtual ~KvReportCtrlItem();
    // 2. Deletes the item through its virtual destructor.
    virtual void Delete();
    // 3. The column's text from the data's storage; empty when there is none.
    // Derived rows may supply texts of their own here (the data reads sort
    // texts through this slot).
    virtual void GetText(KvString& text, int column);
    // 4. Stores the column's text in the data.
    virtual void SetText(const wchar_t* text, int column);
    // 5. The width the row would like [0].
    virtual int GetIdealWidth(bool measure, bool withoutExtra);
    // 6. The children array; with create a missing one is made (a positive
    // reserve pre-sizes it); without create a missing array gives null.
    virtual KvReportItemArray* GetChildren(bool create, int reserve);
    // 7. The child at index; null out of range.
    virtual KvReportCtrlItem* GetChild(int index);
    // 8. The number of children.
    virtual int GetChildCount();
    // 9. Deletes the child at index with its subtree; the array goes when it
    // becomes empty. False (nothing done) for an index out of range.
    virtual bool DeleteChild(int index);
    // 10. Deletes every child in index order, then the array; true.
    virtual bool DeleteAllChildren();
    // 11. Placed as a tile, several per layout row, image above text [false].
    virtual bool IsTile();
    // 12. Takes a layout row of its own even among tiles [false].
    virtual bool IsFullRow();
    // 13. 0 when Hidden, else the data's row height.
    virtual int GetHeight();
    // 14. Extra space below an expanded, shown item before its children [0].
    virtual int GetSpaceBeforeChildren();
    // 15. Extra space after the children of an expanded, shown item [0].
    virtual int GetSpaceAfterChildren();
    // 16. Extra space after a shown item and its subtree [0].
    virtual int GetSpaceAfterItem();
    // 17. Horizontal gap between tiles of one layout row [0].
    virtual int GetTileSpacing();
    // 18. Indentation of this item's children: 14, or 4 when the layout's
    // compact option for that level (children of top-level rows, or of
    // deeper rows) is on; 14 without a layout.
    virtual int GetChildIndent(KvReportCtrlLayout* control);
    // 19. Gap left of the image rectangle [4].
    virtual int GetImageMargin();
    // 20. Gap beside the expand button [1].
    virtual int GetExpandButtonMargin();
    // 21. The rectangle reaches down over the subtree (a frame round the
    // children) [false].
    virtual bool SpansChildren();
    // 22. The point (window coordinates) lies inside the row's window
    // rectangle (left and top inclusive); false for an empty rectangle.
    // Under data without a layout window and content coordinates are the same.
    virtual bool HitTest(const KvPoint& point);
    // 23. The drawing layer may paint this row on its parallel workers [true].
    virtual bool CanDrawInParallel();
    // 24. The row's text colour (a skin colour, no alpha byte) from the
    // control's colour scheme: selectedTextColor, overTextColor when hot,
    // else textColor; dimmed (or Disabled) rows take textColor moved
    // 153/256 of the way to backColor. 0 without a control.
    virtual uint32_t GetTextColor(KvReportCtrlDraw* control, bool selected, bool hot, bool dimmed);
    // 25. Widens rect to its union with other when both are given.
    virtual void ExtendRect(KvRect* rect, const KvRect* other);
    // 26. Paints the row in pass 1 of a paint (other passes give false):
    // background, expand button (the skin's "Tree" "ExpandButton", else a
    // plus or minus square in skin colour 26), check box, image, text.
    // False for a row without a rectangle or a data that is no drawing layer.
    virtual bool Draw(KvReportDrawContext* pass, CGDIBuffer* context);
    // 27. Row background and selection through the skinned selection
    // painter ("Tree" in tree style, else the scheme's section, and the
    // scheme's selection element), the row's shade by its order. True.
    virtual bool DrawBackground(KvReportCtrlDraw* control, CGDIBuffer* context, bool selected, int left, int top,
                                int right, int bottom, bool hot, bool dim);
    // 28. The column-0 text on one line, centred vertically (and
    // horizontally with CenterText). True.
    virtual bool DrawText(KvReportCtrlDraw* control, CGDIBuffer* context, const KvRect& textRect,
                          const KvRect& rowRect, IKvFont* font, uint32_t colour);
    // 29. The drawing layer's check box in the item's check state, when the
    // rectangle is not empty.
    virtual void DrawCheckBox(KvReportCtrlDraw* control, CGDIBuffer* context, int left, int top, int right,
                              int bottom);
    // 30. A top-level row's font is scaled by the two percentages the
    // control keeps for top-level rows (100 and 100 without a control);
    // deeper rows keep the font. True.
    virtual bool AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font);
    // 31. The row's rectangles in window coordinates (any pointer may be
    // null): row is the item rectangle, scrolled; background the same,
    // reaching left to the item area for a row in column 0 that is not a
    // tile. Inside the row less 4, 2, 4, 2: the 16 x 16 expand button at
    // the left or right edge (the control's option for the row's level),
    // for a row with children or Expandable, when the control shows
    // buttons on top-level rows or the row is deeper (a childless row that
    // is no tile keeps the button's room when the control indents leaf
    // rows); then the check box (GetCheckBoxRect), the image and the text
    // (GetImageRect). False, all empty, without a control or for a row
    // with no rectangle.
    virtual bool GetRects(KvReportCtrlLayout* control, KvRect* row, KvRect* button, KvRect* image, KvRect* text,
                          KvRect* background, KvRect* check);
    // 32. With the control's check boxes on, the 16 x 16 box at the left of
    // what remains of layout, vertically centred, and the area advances
    // past it and a gap of 4; otherwise empty.
    virtual KvRect GetCheckBoxRect(KvReportCtrlLayout* control, CLayoutHelper& layout);
    // 33. A yes/no query no item class answers with true [false].
    virtual bool IsSpecial();
    // 34. Places image and text in what remains of layout. A tile: the
    // image (when it has one and not NoImage) a 16-pixel square scaled by
    // the UI scale, centred in the top half, which also centres the expand
    // button's top and bottom; the text the lower half. Other rows: the
    // scaled square at the left, vertically centred, followed by the image
    // margin, when the row has an image or the control reserves image room
    // (never with NoImage); the text what remains.
    virtual void GetImageRect(KvReportCtrlLayout* control, CLayoutHelper& layout, KvRect* image, KvRect* text,
                              KvRect* button);
    // 35. Extra space above a shown item, before its row [0].
    virtual int GetSpaceBeforeItem();

    // --- tree links (kept by the report data) ----------------------------------
    KvReportCtrlItem* GetParent() const { return m_parent; }
    KvReportCtrlItem* GetNextSibling() const { return m_nextSibling; }
    KvReportCtrlItem* GetPrevSibling() const { return m_prevSibling; }
    KvReportCtrlData* GetData() const { return m_data; }
    // The array itself, null when there are no children (no slot call).
    // Children deleted one by one leave their places empty, and the places
    // are taken out here, at the next look at the array: deleting rows one
    // after another moves the later ones once instead of at every row.
    KvReportItemArray* GetChildArray() const
    {
        if (m_childHoles != 0)
            CompactChildren();
        return m_children;
    }

    // --- values ----------------------------------------------------------------
    int GetImage() const { return m_image; }
    void SetImage(int image) { m_image = image; }
    intptr_t GetItemData() const { return m_itemData; }
    void SetItemData(intptr_t value) { m_itemData = value; }
    uint32_t GetFlags() const { return m_flags; }
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    // The flags change quietly: the report data's operations mark the
    // changes they make (selection, expansion, checks). Unselectable is
    // counted as the item is linked, so it is set before that.
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void ModifyFlags(uint32_t remove, uint32_t add) { m_flags = (m_flags & ~remove) | add; }
    int GetCheckBits() const { return int((m_flags & KvReportItemFlags::CheckMask) >> KvReportItemFlags::CheckShift); }
    void SetCheckBits(int state)
    {
        m_flags = (m_flags & ~uint32_t(KvReportItemFlags::CheckMask)) |
                  ((uint32_t(state) & 3u) << KvReportItemFlags::CheckShift);
    }
    bool IsSelected() const { return HasFlag(KvReportItemFlags::Selected); }
    bool IsExpandedFlag() const { return HasFlag(KvReportItemFlags::Expanded); }

    // --- place in the layout (written by the layout) ------------------------------
    int row = -1;     // layout row (tiles of one grid row share it); -1 when not laid out
    int column = -1;  // place inside the layout row; -1 when not laid out
    int order = -1;   // number in full tree order counting selectable items; -1 otherwise
    KvRect rect;      // row rectangle in content coordinates

protected:
    // A top-level row's font at the given percentages of its height and
    // weight; deeper rows keep theirs.
    void ScaleTopLevelFont(KvFontDescriptor& font, int heightPercent, int weightPercent);
    // The column-0 text drawn into textRect (window coordinates) as DrawText
    // draws it; drawn (when given) receives the bounds of the laid-out text.
    void DrawRowText(CGDIBuffer* context, const KvRect& textRect, IKvFont* font, uint32_t colour, KvRect* drawn);
    // The report the row belongs to as its drawing layer; null otherwise.
    KvReportCtrlDraw* GetDrawControl() const;

private:
    friend class KvReportCtrlData;

    // Takes the empty places out of the array.
    void CompactChildren() const;
    // Leaves the child's place in the array empty, looking from *hint on and
    // then from the front; *hint becomes the place. False when it is not there.
    bool TakeOutChild(KvReportCtrlItem* child, int* hint);
    // Deletes an array that holds only empty places.
    void DropEmptyChildArray();

    KvReportCtrlItem* m_parent = nullptr;       // not owned; the invisible root for top-level rows
    KvReportCtrlItem* m_nextSibling = nullptr;  // not owned
    KvReportCtrlItem* m_prevSibling = nullptr;  // not owned
    KvReportCtrlData* m_data;                   // not owned
    // Owned, with the children it holds; m_childHoles of its places are
    // empty (children deleted since the array was last looked at).
    mutable KvReportItemArray* m_children = nullptr;
    mutable int m_childHoles = 0;
    uintptr_t m_textStorage = 0;                // the texts in the form of the data's text mode
    int m_image = -1;                           // index into the report's images; -1 none
    intptr_t m_itemData = 0;                    // the caller's value, never interpreted
    uint32_t m_flags = 0;                       // KvReportItemFlags
    bool m_countedUnselectable = false;         // counted apart by the data when linked
    bool m_inItemStore = false;                 // made in the data's item store, which takes it back
};

// The invisible root every report data owns; its children are the
// top-level rows. Made with Expanded set.
class KvReportCtrlInternalRootItem : public KvReportCtrlItem
{
public:
    explicit KvReportCtrlInternalRootItem(KvReportCtrlData* data);
    ~KvReportCtrlInternalRootItem() override;
};
