/*
 * Keeps the report's column records and turns them into a drawn bar that answers the mouse.
 * Records sit in one array by column number, while each carries its own display position;
 * RecalcLayout rewrites the numbers, positions and rectangles after a change, and drawing and hit
 * testing read them. A press stores the column under the pointer and the border it may be sizing,
 * moves then resize the column or turn the press into a drag, and the release applies the result,
 * tells the owner and clears that state. Painting also records where each title went and whether
 * it was cut, which the tooltip uses later.
 */
#include "ui/report/KvReportCtrlHeader.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/report/KvColumnReportCtrl.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Asks HasItem first, so an element the skin lacks gives null. Callers then leave the element out
// or, for the sort arrow, draw it with lines.
IKvSkinningItem* SkinItem(const wchar_t* section, const wchar_t* element)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!skin || !skin->HasItem(section, element))
        return nullptr;
    return skin->GetItem(section, element, false);
}

}  // namespace

// The column number breaks ties, so two distinct columns never compare equal once their indexes
// are fresh. Both pointers must be non-null; GetColumns filters out empty slots before sorting.
int KvReportCtrlHeader::CCompare::Compare(CColumn* const* a, CColumn* const* b)
{
    const CColumn* x = *a;
    const CColumn* y = *b;
    if (x->order != y->order)
        return x->order > y->order ? 1 : -1;
    if (x->index != y->index)
        return x->index > y->index ? 1 : -1;
    return 0;
}

KvReportCtrlHeader::~KvReportCtrlHeader()
{
    columns.RemoveAll(true);
}

KvReportCtrlHeader::CColumn* KvReportCtrlHeader::GetColumn(int column) const
{
    return Valid(column) ? columns[column] : nullptr;
}

// --- columns -----------------------------------------------------------------------------------

int KvReportCtrlHeader::InsertColumn(CColumn* column, int position)
{
    if (!column)
        return -1;
    // Sorts behind every existing column, whatever the array position. RecalcLayout then replaces
    // it with a real place: beside orders 0, 1, 2 the new column becomes 3.
    column->order = INT_MAX;
    position = std::max(0, std::min(position, columns.GetCount()));
    columns.InsertAt(position, column);
    RecalcLayout(true);
    return position;
}

int KvReportCtrlHeader::DeleteColumn(int column)
{
    if (!Valid(column))
        return 0;
    delete columns.Detach(column);
    // Closes the gap in the display order: orders 0 and 2 left after deleting 1 become 0 and 1.
    RecalcLayout(true);
    return 1;
}

int KvReportCtrlHeader::DeleteAllColumns()
{
    if (columns.GetCount() == 0)
        return 0;
    columns.RemoveAll(true);
    RecalcLayout(true);
    return 1;
}

int KvReportCtrlHeader::SetColumnWidth(int column, int width)
{
    if (!Valid(column))
        return 0;
    // Limited before the comparison, so dragging on past a limit returns 0 and causes no new
    // layout. A request for 5 gives 16, one for 5000 gives 2000.
    width = std::max(int(MinColumnWidth), std::min(width, int(MaxColumnWidth)));
    if (columns[column]->width == width)
        return 0;
    columns[column]->width = width;
    RecalcLayout(true);
    return 1;
}

int KvReportCtrlHeader::SetColumnName(int column, const KvString& name)
{
    if (!Valid(column) || columns[column]->name == name)
        return 1;
    columns[column]->name = name;
    // A title has no influence on widths or positions, so the owner is not notified; the call
    // serves to repaint the bar.
    RecalcLayout(false);
    return 1;
}

// Takes the column out of the display sequence, puts it back at the wanted place and renumbers all
// of them. With A B C D at 0 to 3, moving A to 2 leaves B C D, and inserting at 2 gives B C A D,
// so the column ends at exactly the order asked for.
int KvReportCtrlHeader::MoveColumn(int column, int order)
{
    if (!Valid(column) || columns.GetCount() == 0)
        return 0;
    order = std::max(0, std::min(order, columns.GetCount() - 1));
    if (columns[column]->order == order)
        return 0;
    KvPointerArray<CColumn> sorted;
    GetColumns(sorted, true);
    for (int i = 0; i < sorted.GetCount(); ++i)
    {
        if (sorted[i] == columns[column])
        {
            sorted.RemoveAt(i);
            break;
        }
    }
    sorted.InsertAt(std::min(order, sorted.GetCount()), columns[column]);
    // Must come before RecalcLayout, which sorts by these values and would otherwise restore the
    // old sequence.
    for (int i = 0; i < sorted.GetCount(); ++i)
        sorted[i]->order = i;
    RecalcLayout(true);
    return 1;
}

int KvReportCtrlHeader::GetColumnOrder(int column) const
{
    return Valid(column) ? columns[column]->order : -1;
}

int KvReportCtrlHeader::GetColumnAtOrder(int order) const
{
    for (int i = 0; i < columns.GetCount(); ++i)
    {
        if (columns[i] && columns[i]->order == order)
            return i;
    }
    // HitTest relies on this answer when it asks for the neighbour before the first or after the
    // last column.
    return -1;
}

void KvReportCtrlHeader::GetColumns(KvPointerArray<CColumn>& out, bool sorted) const
{
    out.RemoveAll();
    for (int i = 0; i < columns.GetCount(); ++i)
    {
        if (columns[i])
            out.Add(columns[i]);
    }
    // The count test also keeps &out[0] from being formed on an empty array.
    if (sorted && out.GetCount() > 1)
    {
        CCompare compare;
        KvQSort<CColumn*>::SortSingle(&compare, &out[0], out.GetCount());
    }
}

// The stored rectangle starts at 0 for the leftmost column and knows nothing of scrolling. With
// left 100, a scroll position of 30 and an item area beginning at 8, both flags together give 78.
// Without an owner neither shift applies.
KvRect KvReportCtrlHeader::GetColumnRect(int column, bool scrolled, bool offset)
{
    if (!Valid(column))
        return KvRect();
    KvRect r = columns[column]->rect;
    if (owner && scrolled)
    {
        const int x = owner->GetScrollX();
        r.left -= x;
        r.right -= x;
    }
    if (owner && offset)
    {
        const int x = owner->GetItemArea(false).left;
        r.left += x;
        r.right += x;
    }
    return r;
}

// Returns a column number, not a display position, or -1. Columns are tried in array order, so
// where two could match, the lower number wins.
int KvReportCtrlHeader::HitTest(const KvPoint& point, int type)
{
    // Column rectangles are in the report's coordinates, the point in the header's.
    const int x = point.x + GetRect().left;
    const int y = point.y;
    const int count = columns.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (!columns[i])
            continue;
        const KvRect r = GetColumnRect(i, true, true);
        switch (type)
        {
        case HitColumn:
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return i;
            break;
        case HitXRange:
            if (x >= r.left && x < r.right)
                return i;
            break;
        case HitBorder:
            // A right edge at 200 catches x from 194 to 205, so the zone reaches into the next
            // column. At widths of 16 or more, neighbouring zones do not overlap.
            if (x >= r.right - BorderSlack && x < r.right + BorderSlack && y >= r.top && y < r.bottom && owner &&
                owner->CanSizeColumn(i))
                return i;
            break;
        case HitDrop:
            if (x >= r.left && x < r.right)
            {
                // The result is the column whose order the moved one shall take. The right half of
                // a title means dropping after it, so the next column becomes the candidate; after
                // the last there is none, and the last itself is returned.
                const int here = columns[i]->order;
                int candidate = i;
                if (x > (r.left + r.right) / 2)
                {
                    candidate = GetColumnAtOrder(here + 1);
                    if (candidate < 0)
                        return GetColumnAtOrder(count - 1);
                }
                // A column coming from the right takes the candidate's place directly. One coming
                // from the left first leaves a gap that shifts the others down, so it takes the
                // place before the candidate. In A B C D, A dropped on the left half of C gets B's
                // order 1, giving B A C D; D dropped on the left half of B gets order 1, giving A
                // D B C.
                const int moving = GetColumnOrder(movingColumn);
                if (moving > here)
                    return candidate;
                const int before = GetColumnAtOrder(columns[candidate]->order - 1);
                return before >= 0 ? before : GetColumnAtOrder(0);
            }
            break;
        default:
            return -1;
        }
    }
    // A drop outside every column still counts: left of the header means the first place,
    // elsewhere the last.
    if (type == HitDrop && count > 0)
        return x < GetRect().left ? GetColumnAtOrder(0) : GetColumnAtOrder(count - 1);
    return -1;
}

void KvReportCtrlHeader::RecalcLayout(bool notify)
{
    // The numbers must be right before sorting, because the comparison uses them to break ties
    // between equal orders.
    for (int i = 0; i < columns.GetCount(); ++i)
    {
        if (columns[i])
            columns[i]->index = i;
    }
    KvPointerArray<CColumn> sorted;
    GetColumns(sorted, true);
    const KvRect client = GetClientRect();
    // Columns are laid edge to edge in display order: widths 100, 50 and 80 give 0 to 100, 100 to
    // 150 and 150 to 230.
    int x = 0;
    for (int i = 0; i < sorted.GetCount(); ++i)
    {
        sorted[i]->order = i;
        sorted[i]->rect = KvRect(x, client.top, x + sorted[i]->width, client.bottom);
        x += sorted[i]->width;
    }
    InvalidateRect(false, nullptr, 0);
    // The owner can hold back these marks through suppressHeaderNotify; positions are recalculated
    // and the bar repainted all the same.
    if (notify && owner && !owner->suppressHeaderNotify)
    {
        owner->MarkChanged(LayoutChangedFlag);
        owner->SetDirty(HeaderDirtyFlag);
    }
}

// A plain press does not count as busy, which lets OnMouseMove turn it into a move and
// OnLButtonClick treat it as a click.
bool KvReportCtrlHeader::IsBusy()
{
    return sizingColumn >= 0 || movingColumn >= 0 || (owner && owner->inHeaderCallback);
}

// --- drawing -----------------------------------------------------------------------------------

void KvReportCtrlHeader::DrawColumn(IKvImage* image, int column, int l, int t, int r, int b, int state,
                                    IKvFont* font, bool storeTextRect)
{
    // The rectangle is in image coordinates. The font passed in is for the sort number; the title
    // uses the owner's font.
    if (!image || !Valid(column) || r - l <= 0)
        return;
    CColumn* c = columns[column];
    const uint32_t colour = uint32_t(GetSkinColor(TextColourIndex));
    int sortLevel = -1;
    bool ascending = true;
    if (owner)
        owner->GetColumnSortState(column, sortLevel, ascending);
    const KvString section = owner ? owner->GetSkinSection() : KvString(L"List");
    const KvString element = owner ? owner->GetSkinElement() : KvString(L"HeaderBar");
    if (IKvSkinningItem* bar = SkinItem(section.GetString(), element.GetString()))
        bar->Draw(image, KvRect(l, t, r, b), state);

    KvRect title(l + TitleInsetX, t + 1, r - TitleInsetX, b - 2);
    IKvSkinning* skin = GetSkinning(false);
    const KvString barName = section + L"::" + element;
    const int arrows = skin ? skin->GetValue(barName.GetString(), L"SortArrows", DefaultSortArrows, false, false)
                            : int(DefaultSortArrows);
    // Sort levels count from 0, so with the default of 4 the levels 0 to 3 are marked and deeper
    // ones show nothing.
    if (sortLevel >= 0 && sortLevel < arrows && r - l > NarrowestArrowColumn)
    {
        // Marks are taken off the right end one after another: the number first, then the arrow to
        // its left. What remains limits the title.
        CLayoutHelper layout(l, t, r - 3, b);
        // With a single arrow allowed there is no second level to tell apart, so the number is
        // left out.
        if (arrows != 1)
        {
            const KvString number = KvStringFromInt(sortLevel + 1);
            IKvFontManager* fonts = GetFontManager();
            const int w = fonts ? fonts->MeasureText(number.GetString(), font, NumberTextFlags, KV_TEXT_NO_LIMIT).cx : 0;
            KvRect place = layout.PlaceRight(w, b - t, 2);
            image->DrawText(number.GetString(), &place, colour, font, NumberTextFlags, -1, 255);
        }
        if (IKvSkinningItem* arrow = SkinItem(section.GetString(), L"HeaderBarArrow"))
        {
            const KvSize size = arrow->GetScaledSize();
            const KvRect place = layout.PlaceRight(size.cx, size.cy, 0, true);
            arrow->Draw(image, place, ascending ? 0 : 1);
        }
        else
        {
            // Line-drawn arrow for skins without one. Ascending puts the tip at the top with wings
            // ending 4 lower; descending puts it at the bottom with wings 4 higher.
            const KvRect a = layout.PlaceRight(8, b - t - 10, 2, true);
            const int cx = a.left + a.Width() / 2;
            image->DrawLine(cx, a.top, cx, a.bottom, colour, 255);
            const int tip = ascending ? a.top : a.bottom;
            const int wing = ascending ? tip + 4 : tip - 4;
            image->DrawLine(cx, tip, a.left, wing, colour, 255);
            image->DrawLine(cx, tip, a.right, wing, colour, 255);
        }
        title.right = layout.GetRemaining().right;
    }
    // DrawText receives title by pointer and changes it to the laid-out extent, so the room
    // offered is kept here for the comparison below.
    const KvRect given = title;
    if (storeTextRect)
    {
        c->textRect = title;
        c->titleTruncated = false;
    }
    IKvFont* titleFont = owner ? owner->GetFont() : nullptr;
    image->DrawText(c->name.GetString(), &title, colour, titleFont, TitleTextFlags, -1, 255);
    if (storeTextRect)
    {
        // The laid-out title reaching past its room (or wrapped below it) is
        // a cut title.
        c->titleTruncated = !c->name.IsEmpty() && (title.right > given.right || title.left < given.left ||
                                                   title.bottom > given.bottom || title.top < given.top);
        // Stores the room rather than the text's extent, so the tooltip starts where the title
        // does.
        c->textRect = given;
    }
}

bool KvReportCtrlHeader::OnDraw(CGDIBuffer* buffer, int l, int t, int r, int b, KvPoint* pointer)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!image)
        return true;
    const KvRect client(l, t, r, b);
    buffer->FillSolidRect(client, uint32_t(GetSkinColor(BackColourIndex)));

    int hovered = -1;
    if (pointer && owner && IsMouseOverWindow(KvWndPtr(owner)))
    {
        // The border is tried first so that the highlighted column is the one a press would size.
        // With an edge at 200 and the pointer at 203, the column left of the edge lights up, not
        // the one beneath the pointer.
        hovered = HitTest(*pointer, HitBorder);
        if (hovered < 0)
            hovered = HitTest(*pointer, HitColumn);
    }
    // Lives until the end of the method because both the column loop and the drag image borrow it.
    // It stays null when there is no owner or its font cannot be described.
    std::unique_ptr<IKvFont> numberFont;
    KvFontDescriptor descriptor;
    if (owner && descriptor.FromFont(owner->GetFont()))
    {
        descriptor.ScaleHeight(NumberFontPercent);
        numberFont.reset(descriptor.CreateFont());
    }

    const KvRect clip = buffer->GetClipBox();
    // Column rectangles come in the report's coordinates; subtracting the header's left edge
    // brings them into its own.
    const int shift = GetRect().left;
    int drawnRight = 0;
    for (int i = 0; i < columns.GetCount(); ++i)
    {
        KvRect cr = GetColumnRect(i, true, true).Translated(-shift, 0);
        cr.top = t;
        cr.bottom = b;
        // Skipped columns keep the title rectangle and cut mark from their last painting.
        if (!cr.Intersects(clip))
            continue;
        // A running gesture overrides hovering, with sizing before moving before a mere press. The
        // column being sized or hovered gets state 1, the pressed or moved one state 2, all others
        // 0.
        int state;
        if (sizingColumn >= 0)
            state = i == sizingColumn ? 1 : 0;
        else if (movingColumn >= 0)
            state = i == movingColumn ? 2 : 0;
        else if (pressedColumn >= 0)
            state = i == pressedColumn ? 2 : 0;
        else
            state = i == hovered ? 1 : 0;
        // DrawColumn stores the title's place in image coordinates. The difference between the two
        // rectangles undoes this afterwards: a left of 40 drawn at 10 means adding 30.
        const KvRect ir = buffer->ToImage(cr);
        DrawColumn(image, i, ir.left, ir.top, ir.right, ir.bottom, state, numberFont.get(), true);
        // Kept in header coordinates for the tooltip.
        columns[i]->textRect = columns[i]->textRect.Translated(cr.left - ir.left, cr.top - ir.top);
        drawnRight = std::max(drawnRight, cr.right);
    }
    // Continues the bar to the right of the columns, so it does not end at the last one.
    if (r - l > drawnRight)
    {
        const KvString section = owner ? owner->GetSkinSection() : KvString(L"List");
        const KvString element = owner ? owner->GetSkinElement() : KvString(L"HeaderBar");
        if (IKvSkinningItem* bar = SkinItem(section.GetString(), element.GetString()))
            bar->Draw(image, buffer->ToImage(KvRect(std::max(l, drawnRight), t, r, b)), 0);
    }
    // Comes after the loop so that the dragged title lies over the other columns. It is centred on
    // the pointer: x 300 and width 100 cover 250 to 350.
    if (movingColumn >= 0 && pointer && Valid(movingColumn) && GetImageApp())
    {
        CColumn* c = columns[movingColumn];
        const int w = c->rect.Width(), h = c->rect.Height();
        std::unique_ptr<IKvImage> drag(GetImageApp()->CreateImage());
        if (drag && w > 0 && h > 0 && drag->Create(w, h, nullptr, 0, nullptr, true))
        {
            drag->FillRect(KvRect(0, 0, w, h), uint32_t(GetSkinColor(BackColourIndex)), 255);
            // Passes false so that this copy, drawn at 0, 0, does not overwrite the title
            // rectangle of the real column.
            DrawColumn(drag.get(), movingColumn, 0, 0, w, h, 1, numberFont.get(), false);
            drag->SetOpacity(DragImageOpacity);
            const KvRect at = buffer->ToImage(KvRect(pointer->x - w / 2, c->rect.top, pointer->x - w / 2 + w, c->rect.bottom));
            drag->CopyTo(image, at.left, at.top, nullptr);
        }
    }
    return true;
}

// Column rectangles take their top and bottom from the client area, so a new layout must refresh
// them. The owner is not marked as changed for it.
void KvReportCtrlHeader::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    RecalcLayout(false);
}

void KvReportCtrlHeader::OnInitialize()
{
    KvControlWnd::OnInitialize();
}

// --- the mouse ---------------------------------------------------------------------------------

intptr_t KvReportCtrlHeader::OnLButtonDown(KvPoint* point)
{
    const intptr_t result = KvControlWnd::OnLButtonDown(point);
    if (!point)
        return result;
    downX = point->x;
    downY = point->y;
    // Both can be set at once, and to different columns: just right of a border, the press belongs
    // to the next column and the sizing to the one before. Sizing wins, since IsBusy then keeps a
    // move from starting.
    pressedColumn = HitTest(*point, HitColumn);
    sizingColumn = HitTest(*point, HitBorder);
    if (sizingColumn >= 0)
    {
        // Distance from pointer to edge, kept so that the edge does not jump to the pointer. Edge
        // 200 pressed at 197 gives 3; moving to 217 puts the edge at 220.
        sizeOffset = GetColumnRect(sizingColumn, true, true).right - (point->x + GetRect().left);
        // Sizing can make the columns wider than the view, so scrolling is allowed from the press
        // on.
        if (owner && owner->GetColors().horizontalScrollMode == KvReportCtrlColors::ScrollNever)
            owner->GetColors().horizontalScrollMode = KvReportCtrlColors::ScrollAutomatic;
    }
    SetCapture();
    InvalidateRect(false, nullptr, 0);
    return result;
}

void KvReportCtrlHeader::OnMouseMove(KvPoint* point)
{
    // GetTooltipText is given no point and works from this one.
    if (point)
        m_pointer = *point;
    // The base handler may lead to this header being destroyed; after that no member may be
    // touched.
    KvWndDeleteProbe probe(this);
    KvControlWnd::OnMouseMove(point);
    if (probe.IsDeleted() || !point)
        return;
    if (sizingColumn >= 0 && Valid(sizingColumn))
    {
        const int x = point->x + GetRect().left;
        // Read afresh on each move, because the previous width change has already shifted the
        // edge.
        const KvRect r = GetColumnRect(sizingColumn, true, true);
        if (x + sizeOffset != r.right)
        {
            SetColumnWidth(sizingColumn, x + sizeOffset + columns[sizingColumn]->width - r.right);
            widthChanged = true;
        }
    }
    // The distance is measured in a straight line and must exceed 16: 10 across and 10 down is
    // about 14.1 and stays a press, 12 and 12 is about 17 and starts a move.
    if (pressedColumn >= 0 && !IsBusy())
    {
        const double dx = point->x - downX, dy = point->y - downY;
        if (std::sqrt(dx * dx + dy * dy) > MoveThreshold)
            movingColumn = pressedColumn;
    }
    InvalidateRect(false, nullptr, 0);
}

intptr_t KvReportCtrlHeader::OnLButtonUp(KvPoint* point)
{
    ReleaseCapture();
    KvWndDeleteProbe probe(this);
    const intptr_t result = KvControlWnd::OnLButtonUp(point);
    if (probe.IsDeleted())
        return result;
    if (sizingColumn >= 0)
    {
        // Applies the release point as a last move, so the final width fits it even if no move
        // arrived there.
        if (point)
            OnMouseMove(point);
        if (probe.IsDeleted())
            return result;
        // The owner hears of a sizing once, at the end, not at each step.
        if (widthChanged && owner)
            owner->OnColumnsChanged();
    }
    else if (movingColumn >= 0 && point)
    {
        // The target is a column number and has to be turned into a display position. MoveColumn
        // returns 0 when the column is already there, and the owner is then not told.
        const int target = HitTest(*point, HitDrop);
        if (target >= 0 && MoveColumn(movingColumn, GetColumnOrder(target)) && owner)
            owner->OnColumnsChanged();
    }
    // Owner callbacks may have destroyed the header too, so this is asked again before the state
    // is reset.
    if (probe.IsDeleted())
        return result;
    pressedColumn = -1;
    sizingColumn = -1;
    movingColumn = -1;
    sizeOffset = 0;
    widthChanged = false;
    InvalidateRect(false, nullptr, 0);
    return result;
}

void KvReportCtrlHeader::OnLButtonClick(KvPoint* /*point*/)
{
    // Ending a sizing or moving gesture must not also count as a click.
    if (IsBusy() || !owner)
        return;
    owner->SetFocus();
    // Valid only until OnLButtonUp resets it. It is -1 for a press beside the columns, and the
    // owner receives that value.
    const int column = pressedColumn;
    // Makes IsBusy true while the owner's handler runs, which holds back tooltips, new moves and
    // nested clicks.
    owner->inHeaderCallback = true;
    owner->OnColumnClick(column);
    owner->inHeaderCallback = false;
}

void KvReportCtrlHeader::OnLButtonDblClk(KvPoint* point)
{
    if (!owner || !point)
        return;
    owner->SetFocus();
    const int column = HitTest(*point, HitBorder);
    if (column >= 0 && owner->IsColumnSizable(column))
    {
        owner->AutoSizeColumns(column, column, KvColumnReportCtrl::AutoSizeMeasured, -1);
        owner->OnColumnsChanged();
        // Ends a sizing begun by the press, so that later pointer moves do not undo the fitted
        // width.
        sizingColumn = -1;
    }
}

intptr_t KvReportCtrlHeader::OnRButtonUp(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    const intptr_t result = KvControlWnd::OnRButtonUp(point);
    if (probe.IsDeleted() || !owner)
        return result;
    owner->SetFocus();
    // The owner is called even when no column was hit; -1 then stands for the empty part of the
    // bar.
    const int column = point ? HitTest(*point, HitColumn) : -1;
    owner->inHeaderCallback = true;
    owner->OnColumnRightClick(column);
    owner->inHeaderCallback = false;
    return result;
}

int KvReportCtrlHeader::GetCursor(KvPoint* point)
{
    // The border test already asks the owner, so a column that may not be sized keeps the ordinary
    // cursor.
    if (point && HitTest(*point, HitBorder) >= 0)
        return KV_CURSOR_SIZE_WE;
    return KvControlWnd::GetCursor(point);
}

void KvReportCtrlHeader::OnMouseLeave()
{
    KvControlWnd::OnMouseLeave();
    // Repaints without the hover highlight.
    InvalidateRect(false, nullptr, 0);
}

KvString KvReportCtrlHeader::GetTooltipText()
{
    if (IsBusy())
        return KvString();
    const int column = HitTest(m_pointer, HitColumn);
    // A hit is a valid column, so indexing needs no further check. Titles shown in full get no
    // tooltip.
    if (column < 0 || !columns[column]->titleTruncated)
        return KvString();
    KvPoint corner = columns[column]->textRect.TopLeft();
    ClientToScreen(&corner);
    SetTooltipPosition(corner.x, corner.y);
    return columns[column]->name;
}
