/*
 * Lays a table over the plain report by sending column questions to a child header control and by
 * working out column widths. Layout drives it: LayoutFindBar makes the header, resizes the columns
 * after a change of client width, reserves the header band, refreshes columnsRight and then lets
 * the base class place the find bar in what remains. Automatic sizing has two stages:
 * CalcColumnWidths measures titles and sampled cells, then AutoSizeColumns fits the results to the
 * room and writes them to the header. The column data lives in the header, so queries go through
 * GetHeader(false) and fall back to 0, -1, an empty string or an empty rectangle while there is
 * none. The one-line virtuals are defaults for subclasses to override.
 */
#include "ui/report/KvColumnReportCtrl.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Compares instead of subtracting, because a - b can overflow: -2000000000 against 2000000000
// correctly gives -1 here.
int CompareInts(int a, int b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Gives ascending order, which CalcColumnWidths relies on when it takes the last sample as the
// largest and an index near the end as the percentile.
class IntCompare : public IKvQSortCompare<int>
{
public:
    int Compare(const int* a, const int* b) override { return CompareInts(*a, *b); }
};

}  // namespace

KvColumnReportCtrl::KvColumnReportCtrl() = default;

KvColumnReportCtrl::~KvColumnReportCtrl()
{
    // The child list destroys the header; only the handle goes here.
    header.Release();
}

// --- the header's owner ------------------------------------------------------------------------

int KvColumnReportCtrl::GetColumnSortState(int column, int& sortLevel, bool& ascending)
{
    // The test for column >= 0 keeps a negative column from matching a negative sort column.
    if (column >= 0 && column == GetSortColumn())
    {
        sortLevel = 0;
        ascending = GetSortAscending();
    }
    else
    {
        sortLevel = -1;
        ascending = true;
    }
    return 1;
}

int KvColumnReportCtrl::IsColumnSizable(int /*column*/)
{
    return 1;
}

KvReportCtrlItem* KvColumnReportCtrl::HitTestColumn(const KvPoint& point, int* column, int flags)
{
    return GetItemAtPoint(point, column, flags != 0);
}

// The base class finds the item and a first answer for the column; the header then overrides the
// column by x position. When the header reports no hit, the base class's column stays.
KvReportCtrlItem* KvColumnReportCtrl::GetItemAtPoint(const KvPoint& point, int* column, bool anyItem)
{
    KvReportCtrlItem* item = KvReportCtrlEx::GetItemAtPoint(point, column, anyItem);
    KvReportCtrlHeader* h = GetHeader(false);
    if (column && h && ShowsColumns())
    {
        // The header expects coordinates relative to its own corner, so its position is taken off
        // the point first.
        const KvRect at = h->GetRect();
        const int hit = h->HitTest(KvPoint(point.x - at.left, point.y - at.top), KvReportCtrlHeader::HitXRange);
        if (hit >= 0)
            *column = hit;
    }
    return item;
}

void KvColumnReportCtrl::OnColumnClick(int column)
{
    if (!sortOnHeaderClick)
        return;
    // A second click on the sort column flips the direction; a click on another column starts
    // ascending.
    const bool ascending = column == GetSortColumn() ? !GetSortAscending() : true;
    SetSortState(column, ascending);
}

void KvColumnReportCtrl::OnColumnRightClick(int /*column*/) {}

bool KvColumnReportCtrl::ShowsColumns()
{
    return true;
}

int KvColumnReportCtrl::OnColumnsChanged()
{
    return 1;
}

bool KvColumnReportCtrl::CanSizeColumn(int /*column*/)
{
    return true;
}

// While this stays 0, cells add no samples in CalcColumnWidths, so a column without a fixed width
// is sized from its title alone.
int KvColumnReportCtrl::MeasureCellWidth(int /*column*/, KvReportCtrlItem* /*item*/, IKvFont* /*font*/)
{
    return 0;
}

int KvColumnReportCtrl::GetFixedColumnWidth(int /*column*/)
{
    return 0;
}

int KvColumnReportCtrl::GetExtraColumnWidth(int /*column*/)
{
    return 0;
}

bool KvColumnReportCtrl::IsColumnExcludedFromFit(int /*column*/)
{
    return false;
}

bool KvColumnReportCtrl::UsePercentileWidth()
{
    return true;
}

int KvColumnReportCtrl::GetWidthSampleCount()
{
    return DefaultSampleCount;
}

// Applied to a copy of the report's font, so that cells are measured in the weight given here even
// if the report's font has another.
int KvColumnReportCtrl::GetCellFontWeight()
{
    return 400;
}

int KvColumnReportCtrl::GetAutoSizeMode()
{
    return AutoSizeNone;
}

int KvColumnReportCtrl::AutoSizeCustom(int /*available*/)
{
    return 0;
}

int KvColumnReportCtrl::GetMinItemWidth()
{
    return columnsRight;
}

// --- columns -----------------------------------------------------------------------------------

KvReportCtrlHeader* KvColumnReportCtrl::GetHeader(bool create)
{
    // A valid handle is not enough: the control may still exist after its window has gone, and
    // such a header counts as missing.
    if (header.IsValid() && header->IsWindow())
        return header.Get();
    if (!create)
        return nullptr;
    if (header.IsValid())
    {
        // The member is cleared before the delete, so code reached from DeleteControl cannot find
        // the dying header through it. The local copy keeps the handle that DeleteControl needs.
        KvWndPtr old = header;
        header.Release();
        DeleteControl(&old, true);
    }
    KvReportCtrlHeader* made = new KvReportCtrlHeader(this);
    if (!made->Create(KvWndPtr(this)))
    {
        // The control has not joined the child list yet, so it must be deleted here; after
        // AddControl the list owns it.
        delete made;
        return nullptr;
    }
    AddControl(made, true);
    header = KvTypedWndPtr<KvReportCtrlHeader>(made);
    return made;
}

// The new column object is handed over to the header and not deleted here. Only -1 selects the
// default width; SetColumnWidth, by contrast, treats negative widths as a request for the item
// area's width.
int KvColumnReportCtrl::InsertColumn(int position, const KvString& title, int format, int width)
{
    KvReportCtrlHeader* h = GetHeader(true);
    if (!h)
        return -1;
    auto* column = new KvReportCtrlHeader::CColumn();
    column->name = title;
    column->format = format;
    column->width = width == -1 ? int(KvReportCtrlHeader::DefaultColumnWidth) : width;
    return h->InsertColumn(column, position);
}

int KvColumnReportCtrl::AddColumn(const KvString& title, int format, int width)
{
    return InsertColumn(GetColumnCount(), title, format, width);
}

int KvColumnReportCtrl::DeleteColumn(int column)
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->DeleteColumn(column) : 0;
}

int KvColumnReportCtrl::DeleteAllColumns()
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->DeleteAllColumns() : 0;
}

int KvColumnReportCtrl::MoveColumn(int column, int order)
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->MoveColumn(column, order) : 0;
}

int KvColumnReportCtrl::SetColumnName(int column, const KvString& name)
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->SetColumnName(column, name) : 0;
}

int KvColumnReportCtrl::SetColumnWidth(int column, int width)
{
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h)
        return 0;
    if (width < 0)
        width = GetItemArea(true).Width();
    return h->SetColumnWidth(column, width);
}

KvString KvColumnReportCtrl::GetColumnName(int column)
{
    KvReportCtrlHeader* h = GetHeader(false);
    KvReportCtrlHeader::CColumn* c = h ? h->GetColumn(column) : nullptr;
    return c ? c->name : KvString();
}

// Reads the column's rectangle as it stands, without the layout update that GetColumnRect makes
// first.
int KvColumnReportCtrl::GetColumnWidth(int column)
{
    KvReportCtrlHeader* h = GetHeader(false);
    KvReportCtrlHeader::CColumn* c = h ? h->GetColumn(column) : nullptr;
    return c ? c->rect.Width() : 0;
}

KvRect KvColumnReportCtrl::GetColumnRect(int column, bool scrolled, bool offset)
{
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h)
        return KvRect();
    // Column positions depend on the layout, so it is brought up to date before the header is
    // asked.
    static_cast<KvReportCtrlData*>(this)->RecalcLayout(false);
    return h->GetColumnRect(column, scrolled, offset);
}

int KvColumnReportCtrl::GetColumnCount()
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->GetColumnCount() : 0;
}

// Fills the array by display position: order[0] is the index of the column shown first. This is
// the inverse of OrderFromColumn.
int KvColumnReportCtrl::GetColumnOrderArray(KvCoreArray<int, int>& order)
{
    order.RemoveAll();
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h)
        return 0;
    KvPointerArray<KvReportCtrlHeader::CColumn> sorted;
    h->GetColumns(sorted, true);
    for (int i = 0; i < sorted.GetCount(); ++i)
        order.Add(sorted[i]->index);
    return 1;
}

int KvColumnReportCtrl::OrderFromColumn(int column)
{
    KvReportCtrlHeader* h = GetHeader(false);
    return h ? h->GetColumnOrder(column) : -1;
}

int KvColumnReportCtrl::ColumnFromOrder(int order)
{
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h || order < 0 || order >= h->GetColumnCount())
        return -1;
    return h->GetColumnAtOrder(order);
}

// Top and bottom stay as they are. A null rectangle or a negative column changes nothing.
void KvColumnReportCtrl::GetColumnExtent(KvRect* rect, int column)
{
    if (!rect || column < 0)
        return;
    const KvRect r = GetColumnRect(column, true, true);
    rect->left = r.left;
    rect->right = r.right;
}

void KvColumnReportCtrl::ClipToColumn(KvRect* rect, int column)
{
    // Left and right are replaced, not intersected. Without a header the rectangle keeps its full
    // width, as fits a report with one implicit column.
    if (GetHeader(false))
        GetColumnExtent(rect, column);
}

// Takes the vertical extent from the item and the horizontal one from the column, and returns an
// empty rectangle when either is missing.
KvRect KvColumnReportCtrl::GetCellRect(KvReportCtrlItem* item, int column)
{
    KvRect r = GetItemRect(item, true, true, false);
    // Asked for unscrolled, because a missing column is recognised by an all-zero rectangle.
    // Taking off the scroll offset before the test would make the zeros nonzero and hide that
    // case.
    const KvRect c = GetColumnRect(column, false, true);
    if (r.IsEmpty() || (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0))
        return KvRect();
    // With a scroll offset of 30, a column at 100 to 200 gives a cell at 70 to 170.
    const int x = GetScrollX();
    r.left = c.left - x;
    r.right = c.right - x;
    return r;
}

int KvColumnReportCtrl::GetCellRects(KvReportCtrlItem* item, KvCoreArray<KvRect, const KvRect&>& rects)
{
    rects.RemoveAll();
    const KvRect row = GetItemRect(item, true, true, false);
    const KvRect area = GetItemArea(true);
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i)
    {
        KvRect c = GetColumnRect(i, true, true);
        c.top = row.top;
        c.bottom = row.bottom;
        // Columns wholly outside the item area get an empty rectangle instead of being left out,
        // so that rects[i] still belongs to column i.
        if (c.Width() <= 0 || c.right <= area.left || c.left >= area.right)
            c = KvRect();
        rects.Add(c);
    }
    return 1;
}

// Only the first item of the selection places the editor. The cell is in window coordinates and is
// converted to content coordinates.
KvRect KvColumnReportCtrl::GetEditRect(const KvReportItemArray& items, int column)
{
    if (items.GetCount() == 0)
        return KvRect();
    return WindowToContentRect(GetCellRect(items[0], column), true, true);
}

bool KvColumnReportCtrl::CanEdit(const KvReportItemArray& items, int column)
{
    // At least one column is assumed, so column 0 stays editable in a report without columns. With
    // three columns, 0 to 2 pass.
    if (!ShowsColumns() || column < 0 || column >= std::max(1, GetColumnCount()))
        return false;
    return KvReportCtrlEx::CanEdit(items, column);
}

// Replaces the items but keeps existing columns; a column is added only when there is none. The
// image and check arrays may be null or shorter than the texts: items past their end get image -1
// and keep their initial check state.
int KvColumnReportCtrl::SetStringItems(const KvStringArray& strings, int selection,
                                       const KvCoreArray<int, int>* images, const KvCoreArray<int, int>* checks)
{
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (GetColumnCount() == 0)
        InsertColumn(0, KvString(), 0, -1);
    DeleteAllItems();
    for (int i = 0; i < strings.GetCount(); ++i)
    {
        const int image = images && i < images->GetCount() ? (*images)[i] : -1;
        KvReportCtrlItem* item =
            KvReportCtrlData::InsertItem(nullptr, strings[i].GetString(), image, 0, InsertLastToo);
        // Only the two low bits are passed on, so 7 becomes 3.
        if (item && checks && i < checks->GetCount())
            item->SetCheckBits((*checks)[i] & 3);
    }
    if (selection != -1)
        SelectItemByIndex(selection, true);
    return 1;
}

// --- automatic widths --------------------------------------------------------------------------

int KvColumnReportCtrl::GetAvailableWidth(bool reserveScrollbar)
{
    const KvRect area = GetItemArea(true);
    int width = area.Width();
    // Room for a vertical scrollbar is set aside even though none is needed yet, so that columns
    // fitted now still fit once one appears. An area of 500 with a bar of 17 gives 483.
    if (reserveScrollbar && !IsVerticalScrollbarNeeded(area))
    {
        int vertical = 0, horizontal = 0;
        GetScrollbarThickness(&vertical, &horizontal);
        width -= vertical;
    }
    return width;
}

// Returns one width and one column number per column in the range, at matching positions. An
// available width that is null or -1 means the room is worked out here, and it is written back
// through a non-null pointer. A result of 0 means that nothing could be computed; without a header
// it is 1 with both arrays empty.
int KvColumnReportCtrl::CalcColumnWidths(KvCoreArray<int, int>& widths, KvCoreArray<int, int>& columnNumbers,
                                         int first, int last, int* available, int mode)
{
    widths.RemoveAll();
    columnNumbers.RemoveAll();
    if (!ShowsColumns() || first < 0)
        return 0;
    int room = available ? *available : -1;
    if (room == -1)
    {
        room = GetAvailableWidth(true);
        if (available)
            *available = room;
    }
    // The modes that share out the room cannot work without any. Measured widths do not depend on
    // it and go on.
    if (room <= 0 && mode >= AutoSizeFill && mode <= AutoSizeEqual)
        return 0;
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h)
        return 1;
    const int count = h->GetColumnCount();
    if (last == -1)
        last = count - 1;

    IKvFontManager* fonts = GetFontManager();
    IKvFont* reportFont = GetFont();
    // samples, fixed and columnNumbers run in parallel and are indexed by position in the range,
    // not by column number: with first at 2, entry 0 describes column 2. The array owns its lists
    // and frees them on return.
    KvOwnedPtrArray<KvCoreArray<int, int>> samples;
    KvCoreArray<int, int> fixed;
    for (int c = first; c <= last && c < count; ++c)
    {
        columnNumbers.Add(c);
        auto* list = new KvCoreArray<int, int>();
        const KvString title = GetColumnName(c);
        const int titleWidth =
            fonts ? fonts->MeasureText(title.GetString(), reportFont, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx : 0;
        // The title goes in first, so that it can be read back from index 0 before the sort moves
        // it.
        list->Add(titleWidth + TitleSampleExtra);
        samples.Add(list);
        fixed.Add(GetFixedColumnWidth(c));
    }

    // Owns the font made for measuring and keeps it alive until the method returns. If no font can
    // be made, cells are measured in the report's own font.
    std::unique_ptr<IKvFont> cellFont;
    KvFontDescriptor descriptor;
    if (descriptor.FromFont(reportFont))
    {
        descriptor.Weight = GetCellFontWeight();
        cellFont.reset(descriptor.CreateFont());
    }
    IKvFont* font = cellFont ? cellFont.get() : reportFont;

    const int shown = GetItemCount() - GetUnselectableCount();
    // Spreads the samples over the whole report instead of taking just the top rows. With 50
    // wanted, 1000 rows give a step of 20 and 50 samples; 99 rows give a step of 1, so all 99 are
    // measured.
    const int step = std::max(1, shown / std::max(1, GetWidthSampleCount()));
    const int n = columnNumbers.GetCount();
    int walked = 0;
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
    {
        // Skipped before the row is counted, so that the step applies only to rows that can supply
        // a sample.
        if (item->HasFlag(KvReportItemFlags::Unselectable) || item->HasFlag(KvReportItemFlags::Hidden))
            continue;
        if (walked++ % step != 0)
            continue;
        for (int i = 0; i < n; ++i)
        {
            if (fixed[i] > 0)
                continue;
            int u = MeasureCellWidth(columnNumbers[i], item, font);
            // Stops one very long cell from taking most of the shared room. The title's sample is
            // not capped, and a lone column has nobody to share with.
            if (n > 1 && (mode == AutoSizeFill || mode == AutoSizeShrink))
                u = std::min(u, int(FitCellCap));
            if (u > 0)
                samples[i]->Add(u);
        }
    }

    IntCompare compare;
    for (int i = 0; i < n; ++i)
    {
        int width = 0;
        if (fixed[i] > 0)
            width = fixed[i];
        else if (samples[i]->GetCount() > 0)
        {
            KvCoreArray<int, int>& s = *samples[i];
            // Must be read before the sort, after which index 0 holds the smallest sample.
            const int title = s[0];
            KvQSort<int>::SortSingle(&compare, &s[0], s.GetCount());
            const int largest = s[s.GetCount() - 1];
            width = largest;
            if (largest > PercentileMinimum && UsePercentileWidth())
            {
                // Ignores a few unusually wide cells. With 51 samples the index is 43; if the
                // largest is 300 and the sample there is 120, the width is 120, but if that sample
                // is 290 the gap is only 10 and 300 is used.
                const int at = std::min(int(std::floor(s.GetCount() * 0.85)), s.GetCount() - 1);
                width = largest - s[at] < PercentileSlack ? largest : s[at];
            }
            // The percentile may fall below the title's width, and the title should still fit.
            width = std::max(width, title);
        }
        // Added to fixed widths as well as to measured ones, and before the limits are applied.
        width += GetExtraColumnWidth(columnNumbers[i]);
        widths.Add(std::max(int(KvReportCtrlHeader::MinColumnWidth), std::min(width, int(KvReportCtrlHeader::MaxColumnWidth))));
    }
    return 1;
}

// Fitting in the fill and shrink modes happens only when the range covers all columns; for a
// partial range the measured widths are set unchanged. The custom mode leaves everything to
// AutoSizeCustom. The header is repainted and OnColumnsChanged is called even when no width could
// be computed.
int KvColumnReportCtrl::AutoSizeColumns(int first, int last, int mode, int available)
{
    KvReportCtrlHeader* h = GetHeader(false);
    if (!ShowsColumns() || mode == AutoSizeNone || !h)
        return 0;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    const int count = h->GetColumnCount();
    if (last == -1)
        last = count - 1;
    int result = 0;
    if (mode == AutoSizeCustomMode)
        result = AutoSizeCustom(available);
    else
    {
        KvCoreArray<int, int> widths, numbers;
        int room = available;
        if (CalcColumnWidths(widths, numbers, first, last, &room, mode))
        {
            const int n = widths.GetCount();
            if ((mode == AutoSizeFill || mode == AutoSizeShrink) && first == 0 && last == count - 1 && n > 0)
            {
                // The fitted columns end one pixel short of the room.
                const int W = room - 1;
                int total = 0, fixedSum = 0, others = 0;
                for (int i = 0; i < n; ++i)
                {
                    total += widths[i];
                    if (IsColumnExcludedFromFit(numbers[i]))
                        fixedSum += widths[i];
                    else
                        ++others;
                }
                bool shrunk = false;
                if (W < total)
                {
                    if (total - fixedSum > 0)
                    {
                        shrunk = true;
                        for (int i = 0; i < n; ++i)
                        {
                            if (IsColumnExcludedFromFit(numbers[i]))
                                continue;
                            // Excluded columns keep their share and the others are scaled into the
                            // rest. For widths 100, 200 and 300 with the first excluded and W at
                            // 400, the others share 300 in the ratio 200 to 300 and become 120 and
                            // 180.
                            const double w = double(widths[i]) / double(total - fixedSum) * double(W - fixedSum) + 0.5;
                            // The lower bound matters when excluded columns alone exceed W: the
                            // scaled value is then negative, and SetColumnWidth would take that as
                            // the full item area width.
                            widths[i] = std::max(0, int(w));
                        }
                    }
                }
                else if (mode == AutoSizeFill && others > 0)
                {
                    // Widths of 100, 100 and 100 with W at 401 grow by 33 each; the two pixels
                    // lost in the division go to the last column below, which ends at 135.
                    const int grow = (W - total) / others;
                    for (int i = 0; i < n; ++i)
                    {
                        if (!IsColumnExcludedFromFit(numbers[i]))
                            widths[i] += grow;
                    }
                }
                // With every column excluded no column shares the room: nothing changes.
                if (!(mode == AutoSizeShrink && !shrunk) && n > 1 && others > 0)
                {
                    int sum = 0;
                    for (int i = 0; i < n - 1; ++i)
                        sum += widths[i];
                    // The last column absorbs rounding so that the sum is exactly W. If the
                    // columns before it already fill W, its width is left alone.
                    if (sum < W)
                        widths[n - 1] = W - sum;
                }
            }
            else if (mode == AutoSizeEqual && n > 0)
            {
                // Never a division by zero: n is at least 1 here.
                const int share = room / n;
                // A room of 100 over three columns gives 33, 33 and 34, the last one taking the
                // remainder.
                for (int i = 0; i < n; ++i)
                    widths[i] = share;
                widths[n - 1] = room - share * (n - 1);
            }
            for (int i = 0; i < n; ++i)
                SetColumnWidth(numbers[i], widths[i]);
            result = 1;
        }
    }
    h->InvalidateRect(false, nullptr, 0);
    OnColumnsChanged();
    return result;
}

void KvColumnReportCtrl::DrawGridlines(CGDIBuffer* buffer, int /*left*/, int top, int /*right*/, int bottom)
{
    if (!buffer || !buffer->GetImage() || !ShowsColumns() || !verticalGridlines)
        return;
    const uint32_t colour = GetColors().gridlineColor;
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i)
    {
        const KvRect r = GetColumnRect(i, true, true);
        // The line runs on the last pixel inside the column, since right itself already lies
        // outside.
        buffer->DrawLine(r.right - 1, top - 1, r.right - 1, bottom, colour);
    }
}

// --- the report's hooks ------------------------------------------------------------------------

int KvColumnReportCtrl::GetHeaderHeight()
{
    // Without a font manager a line counts as 16 pixels, which makes the band 22. GetIdealSize and
    // LayoutFindBar both use this height, so the ideal size matches the band that is placed.
    IKvFontManager* fonts = GetFontManager();
    const int line = fonts ? fonts->MeasureText(L"", nullptr, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cy : 16;
    return line + HeaderExtraHeight;
}

KvSize KvColumnReportCtrl::GetIdealSize(const KvSizeRequest* request)
{
    KvSize size = KvReportCtrlEx::GetIdealSize(request);
    if (showHeader)
        size.cy += GetHeaderHeight();
    return size;
}

void KvColumnReportCtrl::SetDirty(uint32_t flags)
{
    // The header is a window of its own, so its titles must be repainted to follow the columns
    // when the report scrolls sideways.
    if ((flags & KvReportChangeFlags::ScrollXChanged) && header.IsValid() && header->IsWindow())
        header->InvalidateRect(false, nullptr, 0);
    KvReportCtrlEx::SetDirty(flags);
}

// columnsRight becomes the minimum item width through GetMinItemWidth, so it has to be refreshed
// after column widths change. It is -1 while there are no columns to show.
void KvColumnReportCtrl::UpdateColumnsRight(const KvRect& rect, bool fill)
{
    columnsRight = -1;
    KvReportCtrlHeader* h = GetHeader(false);
    if (!h || h->GetColumnCount() == 0 || !ShowsColumns())
        return;
    // A lone column under a hidden header cannot be resized by its user, so it follows the
    // rectangle less the scrollbar: 300 with a bar of 17 gives 283.
    if (fill && h->GetColumnCount() == 1 && !showHeader)
    {
        int vertical = 0, horizontal = 0;
        GetScrollbarThickness(&vertical, &horizontal);
        suppressHeaderNotify = true;
        h->SetColumnWidth(0, rect.Width() - vertical);
        suppressHeaderNotify = false;
    }
    // All columns are checked because columns can be moved: the one with the highest index need
    // not be the rightmost.
    for (int i = 0; i < h->GetColumnCount(); ++i)
        columnsRight = std::max(columnsRight, int(h->GetColumn(i)->rect.right));
}

// The order matters: automatic sizing comes before UpdateColumnsRight, which reads the new widths,
// and the header band is taken from the layout before the base class places the find bar.
int KvColumnReportCtrl::LayoutFindBar(CLayoutHelper* layout)
{
    GetHeader(true);
    KvReportCtrlHeader* h = GetHeader(false);
    const KvRect client = KvControlWnd::GetClientRect();
    if (client.Width() != lastWidth)
    {
        // Stored before the columns are sized, so that a layout pass entered from there sees an
        // unchanged width and does not size them again.
        lastWidth = client.Width();
        lastHeight = client.Height();
        const int mode = GetAutoSizeMode();
        // A negative sizingColumn means that no column is being dragged; automatic sizing during a
        // drag would work against the user.
        if (ShowsColumns() && h && h->sizingColumn < 0 && mode != AutoSizeNone && layout)
        {
            int vertical = 0, horizontal = 0;
            GetScrollbarThickness(&vertical, &horizontal);
            // Raised around width changes that come from the layout itself, and lowered again
            // straight after.
            suppressHeaderNotify = true;
            AutoSizeColumns(0, -1, mode, layout->GetWidth() - vertical);
            suppressHeaderNotify = false;
        }
    }
    else if (client.Height() != lastHeight)
    {
        lastWidth = client.Width();
        lastHeight = client.Height();
    }
    if (!h || !layout)
    {
        if (layout)
            UpdateColumnsRight(layout->GetRemaining(), true);
        return KvReportCtrlEx::LayoutFindBar(layout);
    }
    KvRect band;
    if (ShowsColumns() && showHeader)
        band = layout->PlaceTop(GetHeaderHeight(), -1, 0);
    UpdateColumnsRight(layout->GetRemaining(), true);
    // With the header hidden the band is still empty, so the header window stays in existence but
    // covers no area and can go on holding the columns.
    h->SetWindowPos(band.left, band.top, band.right, band.bottom, 0, nullptr);
    return KvReportCtrlEx::LayoutFindBar(layout);
}
