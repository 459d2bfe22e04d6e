// The column header bar of the column report control: a windowless child
// control that keeps the column records (title, caller's format value,
// width, display order, rectangle), paints the bar with the skin's "List"
// "HeaderBar" (sort arrow and sort number at the right of a sorted column)
// and turns the mouse into four gestures: sizing a column by its right
// border, moving a column by dragging its title more than 16 pixels,
// clicking a title and right-clicking one. Every gesture that changes the
// columns ends in a call back into the owning report. UI thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvQSort.h"
#include "core/KvRect.h"
#include "core/KvString.h"
#include "ui/window/KvControlWnd.h"

#include <climits>

class CGDIBuffer;
class IKvFont;
class IKvImage;
class KvColumnReportCtrl;

// What the header asks of the report that owns it (slot order is the contract).
class IAUIHeaderOwner
{
public:
    virtual ~IAUIHeaderOwner() {}
    // 1. sortLevel 0 for the primary sort column, -1 for an unsorted one. 1.
    virtual int GetColumnSortState(int column, int& sortLevel, bool& ascending)
    {
        (void)column;
        sortLevel = -1;
        ascending = true;
        return 1;
    }
    // 2. [1]
    virtual int IsColumnSizable(int column)
    {
        (void)column;
        return 1;
    }
    // 3, 4. The skin element of the bar: "List" "HeaderBar".
    virtual KvString GetSkinSection() { return KvString(L"List"); }
    virtual KvString GetSkinElement() { return KvString(L"HeaderBar"); }
};

class KvReportCtrlHeader : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvReportCtrlHeader, KvControlWnd)

    enum
    {
        MinColumnWidth = 16,
        MaxColumnWidth = 2000,
        DefaultColumnWidth = 100,
        BorderSlack = 6,       // px either side of a right edge that size the column
        MoveThreshold = 16,    // px a press travels before it moves the column
        TitleInsetX = 5,
        NarrowestArrowColumn = 18,  // px; columns this narrow or narrower show no sort arrow
        DefaultSortArrows = 4,
        DragImageOpacity = 220,
        NumberFontPercent = 87,
        TextColourIndex = 18,  // "List::HeaderBar" "TextColor"
        BackColourIndex = 5,   // "List" "BackColor"
        TitleTextFlags = 0x10004,
        NumberTextFlags = 6,
        LayoutChangedFlag = 0x1000,
        HeaderDirtyFlag = 0x400,
    };
    // Hit-test kinds.
    enum
    {
        HitColumn = 0,   // inside the column's rectangle
        HitXRange = 1,   // within its left and right only
        HitBorder = 2,   // on a sizing border the owner allows
        HitDrop = 3,     // the drop position of the column being moved
    };

    // A column record; the header owns it.
    struct CColumn
    {
        KvString name;
        int format = 0;                // the caller's, handed back unchanged
        int width = DefaultColumnWidth;
        int index = 0;                 // position in the column array
        int order = 0;                 // display position, 0 the leftmost
        KvRect rect;                   // header coordinates before scrolling
        KvRect textRect;               // the title as last drawn
        bool titleTruncated = false;   // the drawn title was cut: the tooltip offers it whole
    };

    // Orders by display order, then by column number.
    class CCompare : public IKvQSortCompare<CColumn*>
    {
    public:
        int Compare(CColumn* const* a, CColumn* const* b) override;
    };

    explicit KvReportCtrlHeader(KvColumnReportCtrl* owner) : owner(owner) {}
    ~KvReportCtrlHeader() override;

    // --- columns ------------------------------------------------------------------
    // Takes the record; displayed last; the position is held to 0..count. The position used.
    int InsertColumn(CColumn* column, int position);
    // 1, or 0 for an invalid column.
    int DeleteColumn(int column);
    // 1, or 0 when there were none.
    int DeleteAllColumns();
    // Held to 16..2000; 0 when invalid or unchanged, else 1.
    int SetColumnWidth(int column, int width);
    // 1 (also when invalid or equal).
    int SetColumnName(int column, const KvString& name);
    // Held to 0..count-1; 0 when invalid or already there, else 1.
    int MoveColumn(int column, int order);
    int GetColumnOrder(int column) const;
    int GetColumnAtOrder(int order) const;
    void GetColumns(KvPointerArray<CColumn>& out, bool sorted) const;
    KvRect GetColumnRect(int column, bool scrolled, bool offset);
    int HitTest(const KvPoint& point, int type);
    // The window's own input hit test stays as it is.
    using KvControlWnd::HitTest;
    void RecalcLayout(bool notify);
    void DrawColumn(IKvImage* image, int column, int left, int top, int right, int bottom, int state, IKvFont* font,
                    bool storeTextRect);
    // A column is being sized or moved, or the owner is inside a header callback.
    bool IsBusy();

    int GetColumnCount() const { return columns.GetCount(); }
    CColumn* GetColumn(int column) const;

    // --- events -------------------------------------------------------------------
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* pointer) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    void OnLButtonClick(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    int GetCursor(KvPoint* point) override;
    void OnInitialize() override;
    // The full title of the truncated column under the pointer, placed on its title.
    KvString GetTooltipText() override;

    KvColumnReportCtrl* const owner;  // not owned
    KvOwnedPtrArray<CColumn> columns;
    int pressedColumn = -1;
    int downX = 0;
    int downY = 0;
    int sizingColumn = -1;
    bool widthChanged = false;
    int sizeOffset = 0;
    int movingColumn = -1;

private:
    bool Valid(int column) const { return column >= 0 && column < columns.GetCount() && columns[column]; }
    KvPoint m_pointer{-1, -1};  // the last pointer position, for the tooltip
};
