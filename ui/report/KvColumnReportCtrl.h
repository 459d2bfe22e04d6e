// The report control with columns: it owns the header bar
// (KvReportCtrlHeader, made on first need and placed along the top edge),
// answers the header's owner interface, maps the report's column queries
// onto the header's columns and sizes columns automatically from their
// titles and a sample of their cells (mode 0 measured widths, 1 measured
// and stretched to fill, 2 measured and only shrunk, 3 equal shares, 4 the
// subclass's own). Without a header it behaves as a report with one
// implicit column. UI thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvStringArray.h"
#include "ui/report/KvReportCtrlEx.h"
#include "ui/report/KvReportCtrlHeader.h"

class KvColumnReportCtrl : public KvReportCtrlEx, public IAUIHeaderOwner
{
public:
    KV_DECLARE_WND_CLASS(KvColumnReportCtrl, KvReportCtrlEx)

    enum
    {
        AutoSizeNone = -1,
        AutoSizeMeasured = 0,
        AutoSizeFill = 1,
        AutoSizeShrink = 2,
        AutoSizeEqual = 3,
        AutoSizeCustomMode = 4,
        FitCellCap = 350,         // px a cell counts for at most when columns share the room
        TitleSampleExtra = 12,    // px added to a measured title
        HeaderExtraHeight = 6,    // px over a line of the default font
        DefaultSampleCount = 50,
        PercentileMinimum = 80,   // px; narrower columns take their largest sample
        PercentileSlack = 16,     // px; a largest sample this close to the percentile wins
    };

    KvColumnReportCtrl();
    ~KvColumnReportCtrl() override;

    // --- added by the column layer (the order is the class's contract) ------------------
    // 1. Sort level 0 and the data's direction for the data's sort column, else -1 and true. 1.
    int GetColumnSortState(int column, int& sortLevel, bool& ascending) override;
    // 2. [1]
    int IsColumnSizable(int column) override;
    // 3. The item under the point; column becomes the column whose x range
    // holds it (0 over none or without columns).
    virtual KvReportCtrlItem* HitTestColumn(const KvPoint& point, int* column, int flags);
    // 4. With sortOnHeaderClick the data's sort state becomes the column
    // (the direction inverted when it already was the sort column); the
    // items are not re-sorted here.
    virtual void OnColumnClick(int column);
    // 5. [nothing]
    virtual void OnColumnRightClick(int column);
    // 6. [true]
    virtual bool ShowsColumns();
    // 7. After a gesture or an automatic sizing changed the columns [1].
    virtual int OnColumnsChanged();
    // 8. [true]
    virtual bool CanSizeColumn(int column);
    // 9. A cell's preferred width in the font [0].
    virtual int MeasureCellWidth(int column, KvReportCtrlItem* item, IKvFont* font);
    // 10. A width above 0 is used without measuring [0].
    virtual int GetFixedColumnWidth(int column);
    // 11. Added to a measured width [0].
    virtual int GetExtraColumnWidth(int column);
    // 12. Keeps its width when the columns are fitted [false].
    virtual bool IsColumnExcludedFromFit(int column);
    // 13. [true]
    virtual bool UsePercentileWidth();
    // 14. [50]
    virtual int GetWidthSampleCount();
    // 15. [400]
    virtual int GetCellFontWeight();
    // 16. The mode applied when the width changes [-1: none].
    virtual int GetAutoSizeMode();
    // 17. Mode 4 [0].
    virtual int AutoSizeCustom(int available);
    // 18. columnsRight.
    int GetMinItemWidth() override;

    // --- columns ---------------------------------------------------------------------------
    // The header when it is a window; with create a missing one is made and
    // added as an owned child.
    KvReportCtrlHeader* GetHeader(bool create);
    // width -1: 100; other widths are stored as given. The header's
    // position, -1 without a header.
    int InsertColumn(int position, const KvString& title, int format, int width);
    int AddColumn(const KvString& title, int format, int width);
    int DeleteColumn(int column);
    int DeleteAllColumns();
    int MoveColumn(int column, int order);
    int SetColumnName(int column, const KvString& name);
    // A negative width: the item area's width.
    int SetColumnWidth(int column, int width);
    KvString GetColumnName(int column);
    int GetColumnWidth(int column);
    KvRect GetColumnRect(int column, bool scrolled, bool offset);
    int GetColumnCount();
    int GetColumnOrderArray(KvCoreArray<int, int>& order);
    int OrderFromColumn(int column);
    int ColumnFromOrder(int order);
    // For column >= 0 the column's scrolled and offset left and right.
    void GetColumnExtent(KvRect* rect, int column);
    // The item's rectangle with the column's left and right (window coordinates).
    KvRect GetCellRect(KvReportCtrlItem* item, int column);
    // Every column's cell of the item (zero for hidden or narrow ones). 1.
    int GetCellRects(KvReportCtrlItem* item, KvCoreArray<KvRect, const KvRect&>& rects);
    // One column, one item per text, the index selected. 1.
    int SetStringItems(const KvStringArray& strings, int selection, const KvCoreArray<int, int>* images = nullptr,
                       const KvCoreArray<int, int>* checks = nullptr);
    int GetAvailableWidth(bool reserveScrollbar);
    int CalcColumnWidths(KvCoreArray<int, int>& widths, KvCoreArray<int, int>& columnNumbers, int first, int last,
                         int* available, int mode);
    int AutoSizeColumns(int first, int last, int mode, int available);
    // The vertical lines at the columns' right edges, with verticalGridlines.
    void DrawGridlines(CGDIBuffer* buffer, int left, int top, int right, int bottom);

    // --- the report's hooks ------------------------------------------------------------------
    // The header's band grows the ideal height.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // Cuts the rectangle to the column's left and right.
    void ClipToColumn(KvRect* rect, int column) override;
    // Flag 1 also invalidates the header.
    void SetDirty(uint32_t flags) override;
    // Places the header (and sizes columns when the width changed), then the find bar.
    int LayoutFindBar(CLayoutHelper* layout) override;
    int GetEditableColumnIndex(int column) override { return OrderFromColumn(column); }
    int GetEditableColumn(int index) override { return ColumnFromOrder(index); }
    int GetEditableColumnCount() override { return GetColumnCount(); }
    bool CanEdit(const KvReportItemArray& items, int column) override;
    KvRect GetEditRect(const KvReportItemArray& items, int column) override;
    KvReportCtrlItem* GetItemAtPoint(const KvPoint& point, int* column, bool anyItem) override;

    // The header's band height: a line of the default font plus 6.
    static int GetHeaderHeight();
    // columnsRight from the columns; with fill a single column of a hidden header fills the rectangle.
    void UpdateColumnsRight(const KvRect& rect, bool fill);

    // Once made the header is an owned child control: the child list destroys it.
    KvTypedWndPtr<KvReportCtrlHeader> header;
    int columnsRight = -1;
    bool suppressHeaderNotify = false;
    int lastWidth = 0;
    int lastHeight = 0;
    bool showHeader = true;
    bool sortOnHeaderClick = true;
    bool inHeaderCallback = false;
    bool verticalGridlines = false;
};
