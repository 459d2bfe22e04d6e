// The geometry of every report control: the owner window's client area is
// divided into border, inner margins, header band, scroll bars and item
// area; every shown item gets a rectangle in content coordinates (rows,
// indentation, tiles side by side, page-sized items); the scroll position is
// kept (and animated towards a target); and the layout answers which items
// are in view, which item lies under a point and how to scroll an item or a
// rectangle into view.
//
// Coordinates. Content coordinates start at (0, 0), the top-left of the
// first item, and do not move with scrolling. Window coordinates are the
// owner window's client coordinates: content minus the shown scroll
// position plus the item area's left and top edges. "Scrolled" rectangles
// are relative to the item area (content minus the scroll position).
//
// The layout is lazy: changes only mark it (MarkChanged with a flag of
// KvReportChangeFlags::RelayoutMask sets layoutNeeded) and the next query
// lays out (RecalcLayout (false)), so every answer is current. It still has
// no window: the owner window (GetOwnerWindow) supplies the client
// rectangle and the client-to-screen conversion, and the layers above
// answer the hooks below (scroll-bar sizes and needs, the header band). Alone
// the layout reserves no scroll bars and no header.
//
// Time comes from KvGetClock ()->GetMonotonicMs (), so tests step the scroll
// animation with their own clock. Everything runs on the UI thread.
#pragma once

#include "core/KvRect.h"
#include "core/KvStringArray.h"
#include "ui/report/KvReportCtrlData.h"
#include "ui/skin/CAnimatedObject.h"

class CLayoutHelper;
class KvWnd;

class KvReportCtrlLayout : public KvReportCtrlData
{
public:
    // A scroll bar is dropped when the client area is narrower (vertical
    // bar) or lower (horizontal bar) than this.
    static constexpr int kMinScrollbarClient = 40;
    // Added to a vertical overflow, so that the last row clears the bottom edge.
    static constexpr int kScrollOverflowMargin = 20;
    // The side of the expand button, the check box and the (unscaled) image.
    static constexpr int kBoxSize = 16;
    // Gap right of the check box.
    static constexpr int kCheckBoxMargin = 4;

    // Item visibility classes (GetItemVisibility).
    enum Visibility
    {
        VisibilityNone = 0,   // the item has no rectangle
        VisibilityAbove = 1,  // it ends at or above the top of the view
        VisibilityBelow = 2,  // it starts at or below the bottom of the view
        VisibilityInView = 3, // it intersects the view
    };

    // Nothing laid out; the scroll position and its animation at (0, 0);
    // lastAnimationTime is the clock's time now.
    KvReportCtrlLayout();
    ~KvReportCtrlLayout() override;

    // --- the virtual surface, after the data's slots (order is the contract) --------
    // 1. After RecalcLayout (false): contentWidth minus the item area's
    // width (negative when the content fits).
    virtual int GetMaxScrollX();
    // 2. After RecalcLayout (false): contentHeight minus the item area's
    // height, plus 20 when that is positive.
    virtual int GetMaxScrollY();
    // 3. Empties the array, then the shown scroll x and y as decimal texts,
    // then the paths of the items whose expanded state is expanded. True.
    virtual bool SaveState(KvStringArray& state, bool expanded);
    // 4. ContentChanged; with restorePaths the paths from index 2 are set
    // to expand (every other item to the opposite); with restoreScroll the
    // first two texts (missing ones count as 0) are read as decimal numbers
    // and become the scroll position. True.
    virtual bool RestoreState(const KvStringArray& state, bool expand, bool restorePaths, bool restoreScroll);
    // 5. The item under a point in window coordinates; column (when given)
    // becomes 0. Outside the item area: null, or with anyItem every item in
    // full tree order is tested; inside, the items in view. A hit deeper
    // than the best so far that does not span its children wins at once; a
    // spanning hit is kept only when no deeper hit follows.
    virtual KvReportCtrlItem* GetItemAtPoint(const KvPoint& point, int* column, bool anyItem);
    // 6. Over the items in view: columns and rows spanned (largest minus
    // smallest column and row, each at least 1) and the display indexes of
    // the first and last selectable item. All 0 and false without
    // selectable items.
    virtual bool GetGridMetrics(int* columns, int* rows, int* firstIndex, int* lastIndex);
    // 7. Every (itemCount / samples + 1)-th item in full tree order, from
    // the first, gives its left edge plus its measured ideal width; the
    // value at the fraction of the sorted values (0 without any).
    virtual int GetWidthPercentile(int samples, double fraction);
    // 8. Scrolls a rectangle in content coordinates into view by the mode:
    // 0 the least movement (a rectangle taller than the view is centred
    // unless it intersects the view already), 1 centred both ways, 2 its
    // top-left at the view's, 3 as 0 but a rectangle wider or taller than
    // the view shows its left or top, 4 centred vertically; margin is kept
    // round it. The flag goes on to SetScrollPosition. False for an all-zero
    // rectangle, else whether the position changed.
    virtual bool ScrollRectIntoView(int left, int top, int right, int bottom, int mode, int margin, bool flag);
    // 9. The header takes its band from the layout helper [none; true].
    // Called once while the item area is worked out and once, when the
    // header needs it, over the frame rectangle after scrolling.
    virtual bool LayoutHeader(CLayoutHelper& layout);
    // 10. [true]
    virtual bool OnBeforeLayout();
    // 11. The geometry was laid out anew [true].
    virtual bool OnAfterLayout();
    // 12. Before the items are placed [true].
    virtual bool OnLayoutItems();
    // 13. Kept so that the slots after it stay in place; nothing calls it.
    virtual void ReservedLayoutSlot();
    // 14. A scroll animation has reached its end [nothing].
    virtual void OnScrollAnimationDone();
    // 15. The vertical bar's width and the horizontal bar's height [0, 0:
    // no bars].
    virtual void GetScrollbarSizes(int* verticalWidth, int* horizontalHeight);
    // 16. Whether the vertical bar is needed over this item area [false].
    virtual bool IsVerticalScrollbarNeeded(const KvRect& itemArea);
    // 17. [false]
    virtual bool IsHorizontalScrollbarNeeded(const KvRect& itemArea);
    // 18. The bars' ranges and positions are to be brought up to date [true].
    virtual bool UpdateScrollbars();
    // 19. Where the bars and the corner between them go, in window
    // coordinates (an empty rectangle: none) [true].
    virtual bool PositionScrollbars(const KvRect& vertical, const KvRect& horizontal, const KvRect& corner);
    // 20. [true]
    virtual bool CanScrollHorizontally();
    // 21. [true]
    virtual bool CanScrollVertically();
    // 22. The least width of every item rectangle [-1: none].
    virtual int GetMinItemWidth();

    // --- the data's slots the layout answers ------------------------------------------
    // Flags of RelayoutMask set layoutNeeded, ScrollXChanged sets
    // headerLayoutNeeded, either scroll flag scrollBarsNeedUpdate; then the data.
    void MarkChanged(uint32_t flags) override;
    // Lays out when layoutNeeded is set or force (never inside a layout);
    // then a pending header layout runs over the frame rectangle and
    // pending scroll-bar updates run, with or without a layout.
    void RecalcLayout(bool force) override;
    // The number of items in view and their smallest and largest layout
    // row, leaving out items that span their children (INT_MAX and 0
    // without any).
    void GetVisibleRows(int* count, int* firstRow, int* lastRow) override;
    // contentWidth (-1 before any layout) and the bottom of the last laid
    // out item in tree order through expanded items; withFooter adds the
    // item area's top and the room below the item area.
    KvSize GetContentSize(bool withFooter) override;
    // Expands every ancestor; with showChildren brings the item's next
    // sibling (else its last child when expanded) into view first; then
    // scrolls the item's rectangle into view by mode and margin. False for
    // an empty item area, a null item or one without a rectangle.
    bool EnsureVisible(KvReportCtrlItem* item, bool showChildren, int mode, int margin) override;
    // The item whose order is the index (null below 0, from itemCount on,
    // or when none has it), found by coarse-to-fine steps through each
    // level (and into the header rows among them).
    KvReportCtrlItem* GetItemByIndex(int index) override;
    // The item's order (-1 for null and Unselectable items).
    int GetItemIndex(KvReportCtrlItem* item) override;

    // --- laying out ----------------------------------------------------------------------
    // layoutNeeded = needed; with now, RecalcLayout (false).
    void SetLayoutOption(bool needed, bool now);
    // headerLayoutNeeded likewise (with now the header is laid out at once).
    void SetHeaderLayoutNeeded(bool needed, bool now);
    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    bool IsInLayout() const { return m_inLayout; }
    int GetItemsPerRow() const { return m_itemsPerRow; }
    // At least 1; a new value lays out again.
    void SetItemsPerRow(int n);

    // --- the layout's options (a change lays out again) ----------------------------------
    bool GetBorder() const { return m_border; }
    void SetBorder(bool on);
    const KvRect& GetMargins() const { return m_margins; }
    void SetMargins(int left, int top, int right, int bottom);
    // Children of top-level rows, and of deeper rows, indented 4 instead of 14.
    bool GetCompactIndentTop() const { return m_compactIndentTop; }
    bool GetCompactIndentDeep() const { return m_compactIndentDeep; }
    void SetCompactIndent(bool topLevel, bool deeper);
    // Every item rectangle is at least contentWidth wide.
    bool GetFullWidthRows() const { return m_fullWidthRows; }
    void SetFullWidthRows(bool on);
    // Every selectable item as large as the item area; vertical scrolling
    // selects the item in the middle of the view.
    bool GetPageMode() const { return m_pageMode; }
    void SetPageMode(bool on);
    // The shown scroll position is the target itself.
    bool GetNoScrollAnimation() const { return m_noScrollAnimation; }
    void SetNoScrollAnimation(bool on) { m_noScrollAnimation = on; }

    // --- options the rows read for their rectangles (the window layer sets them) -----
    // Top-level rows get expand buttons at all [true].
    bool GetShowTopLevelExpanders() const { return m_showTopLevelExpanders; }
    void SetShowTopLevelExpanders(bool on) { m_showTopLevelExpanders = on; }
    // The expand button at the right edge instead of the left, for
    // top-level rows and for deeper rows [false, false].
    bool GetExpanderAtRight(bool topLevel) const { return topLevel ? m_rightExpandersTop : m_rightExpandersDeep; }
    void SetExpanderAtRight(bool topLevel, bool on) { (topLevel ? m_rightExpandersTop : m_rightExpandersDeep) = on; }
    // Rows without children keep the room of an expand button [false].
    bool GetIndentLeafItems() const { return m_indentLeafItems; }
    void SetIndentLeafItems(bool on) { m_indentLeafItems = on; }
    // Rows without an image keep the image room [false].
    bool GetReserveImageSpace() const { return m_reserveImageSpace; }
    void SetReserveImageSpace(bool on) { m_reserveImageSpace = on; }
    // The height and weight percentages of top-level rows' fonts [100, 100].
    int GetTopLevelFontHeightPercent() const { return m_topLevelFontHeightPercent; }
    int GetTopLevelFontWeightPercent() const { return m_topLevelFontWeightPercent; }
    void SetTopLevelFontPercents(int height, int weight);

    // --- rectangles ------------------------------------------------------------------------
    // As at the last layout.
    const KvRect& GetClientRect() const { return m_clientRect; }
    const KvRect& GetFrameRect() const { return m_frameRect; }
    // The item area in window coordinates (after RecalcLayout (false) with layoutFirst).
    KvRect GetItemArea(bool layoutFirst = true);
    int GetContentWidth() const { return m_contentWidth; }
    int GetContentHeight() const { return m_contentHeight; }
    int GetMaxColumn() const { return m_maxColumn; }
    // The item's rectangle after RecalcLayout (false); a non-empty one moves
    // by minus the shown scroll position when scrolled and by the item
    // area's left and top inWindow. extendToNext reaches down to the top of
    // the next item in view, or to the item area's bottom. With
    // fullWidthRows it is at least contentWidth wide. Empty for null.
    KvRect GetItemRect(KvReportCtrlItem* item, bool scrolled, bool inWindow, bool extendToNext);
    KvRect ContentToWindowRect(const KvRect& rect, bool scrolled = true, bool inWindow = true);
    KvRect WindowToContentRect(const KvRect& rect, bool scrolled = true, bool inWindow = true);
    // Through the owner window's client-to-screen conversion; empty without one.
    KvRect ContentToScreenRect(const KvRect& rect);
    int ContentToWindowY(int y, bool scrolled, bool inWindow);

    // --- scrolling -------------------------------------------------------------------------
    // The shown position: the animation's position rounded half away from
    // zero, or the target itself with noScrollAnimation.
    int GetScrollX();
    int GetScrollY();
    int GetTargetScrollX() const { return m_targetScrollX; }
    int GetTargetScrollY() const { return m_targetScrollY; }
    KvPoint GetScrollPosition();
    // -1 keeps a coordinate, and so does a direction that cannot scroll;
    // others are held to 0..GetMaxScrollX or GetMaxScrollY. In pageMode a
    // new vertical target snaps to the top of the item in the middle of
    // the view, which becomes the only selection. A running animation stops
    // at the targets (OnScrollAnimationDone follows at the next step). The
    // flag changes nothing. Gives whether anything changed.
    bool SetScrollPosition(int x, int y, bool flag = false);
    // Advances the animation by the milliseconds since the last step; when
    // it has no action left, OnScrollAnimationDone and it is over. Gives
    // whether the shown position changed (marked as scroll changes).
    bool StepScrollAnimation();
    bool IsAnimating() const { return m_animating; }
    // Scrolls so that the item's centre lands on the point (window
    // coordinates), along the directions asked; vertically a tall item
    // (a third of the view or more) is then centred, outside pageMode.
    // False for an empty item area or an item without a rectangle.
    bool ScrollItemToPoint(KvReportCtrlItem* item, const KvPoint& point, bool horizontal, bool vertical);

    // --- what is in view -------------------------------------------------------------------
    int GetItemVisibility(KvReportCtrlItem* item);
    // False for an item without a rectangle, above the view when aboveFails,
    // below it when belowFails.
    bool IsItemInView(KvReportCtrlItem* item, bool aboveFails, bool belowFails);
    // The items that intersect the view, in tree order through expanded items.
    KvReportCtrlItem* GetFirstItemInView() { return GetNextItemInView(nullptr); }
    KvReportCtrlItem* GetNextItemInView(KvReportCtrlItem* item);
    // The display index of the first item in view (-1 without one).
    int GetTopIndex();
    // The last row minus the first row in view, at least 1.
    int GetRowsPerPage();

    // --- moving and selecting --------------------------------------------------------------
    // rows steps along the layout rows, forward or back: each item reached
    // in another row but the same column as the last counted one counts;
    // the item where the count is full, or the last counted one (the start
    // item) when the items run out. Null for 0 rows or a null item.
    KvReportCtrlItem* GetItemInRowOffset(KvReportCtrlItem* item, int rows, bool unfiltered, int mode);
    // The lasso: every item (tree order through expanded items) whose
    // rectangle overlaps the rectangle (content coordinates, normalised)
    // goes to SetSelection with add and state, without scrolling.
    bool SelectInRect(int left, int top, int right, int bottom, bool add, int state);

protected:
    // For the layers above that start scroll animations: the animated
    // position (set it where the animation starts and give it its actions),
    // and BeginScrollAnimation to mark it running from now.
    CAnimatedObject& GetScrollAnimation() { return m_scrollAnimation; }
    void BeginScrollAnimation();

private:
    struct PlaceState;

    // The layout itself: the area divided, the items placed, the bars
    // given back when not needed, the anchor kept in its place.
    void LayOut();
    // One pass of item placement (every rectangle, row, column and order).
    void PlaceItems();
    void PlaceRow(KvReportCtrlItem* item, PlaceState& state);
    void PlaceItem(KvReportCtrlItem* item, const PlaceState& state, int column, int columns);
    // The anchor that keeps its place on screen across a layout.
    KvReportCtrlItem* FindScrollAnchor();
    // The first item after item (tree order through expanded items) whose
    // bottom is below top; item lies above it.
    KvReportCtrlItem* SkipAbove(KvReportCtrlItem* item, int top);
    // The item numbered index in parent's subtree.
    KvReportCtrlItem* FindByOrder(KvReportCtrlItem* parent, int index);
    // The first item of the run of siblings in item's layout row.
    static KvReportCtrlItem* FirstInRow(const KvReportItemArray& siblings, int index);
    // Held to 0..GetMaxScrollX or GetMaxScrollY.
    int ClampScrollX(int x);
    int ClampScrollY(int y);

    bool m_border = false;
    KvRect m_margins;
    bool m_compactIndentTop = false;
    bool m_compactIndentDeep = false;
    KvRect m_clientRect;
    KvRect m_frameRect;  // after the border, before the margins
    KvRect m_itemArea;   // window coordinates
    int m_contentWidth = -1;
    int m_contentHeight = -1;
    int m_maxColumn = 0;
    int m_targetScrollX = 0;
    int m_targetScrollY = 0;
    CAnimatedObject m_scrollAnimation;  // its x and y are the shown position
    double m_lastAnimationTime = 0;     // monotonic milliseconds
    bool m_animating = false;
    int m_itemsPerRow = 1;
    bool m_layoutNeeded = false;
    bool m_inLayout = false;
    bool m_headerLayoutNeeded = false;
    bool m_scrollBarsNeedUpdate = false;
    bool m_fullWidthRows = false;
    bool m_pageMode = false;
    bool m_noScrollAnimation = false;
    // What the rows read for their rectangles and fonts.
    bool m_showTopLevelExpanders = true;
    bool m_rightExpandersTop = false;
    bool m_rightExpandersDeep = false;
    bool m_indentLeafItems = false;
    bool m_reserveImageSpace = false;
    int m_topLevelFontHeightPercent = 100;
    int m_topLevelFontWeightPercent = 100;
};
