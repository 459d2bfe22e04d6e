/*
 * Provides the basic report row: its text and height come from the data object it belongs to,
 * while it manages its own children and works out where its parts lie. The child array is created
 * on demand; removing a child blanks its slot and counts a hole, compacting closes the holes, and
 * the array is freed once nothing but holes is left. Rows are destroyed through Delete, since
 * their memory may belong to the data's item store. For drawing, the row's rectangle is cut up
 * step by step, so each part placed narrows the room for the next and the text gets the rest.
 */
#include "ui/report/KvReportCtrlItem.h"

#include "ui/controls/KvFontDescriptor.h"
#include "ui/report/KvReportCtrlData.h"
#include "ui/report/KvReportCtrlLayout.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>

KvReportCtrlItem::KvReportCtrlItem(KvReportCtrlData* data) : m_data(data) {}

// Children go first, while this row and its data are still usable. Any derived part of the row is
// already gone when the data is notified, so the notice may rely on the base part alone.
KvReportCtrlItem::~KvReportCtrlItem()
{
    DeleteAllChildren();
    if (m_data)
    {
        m_data->FreeItemText(this);
        m_data->OnItemDeleted(this);
    }
}

// A row in the item store has its destructor run by hand and its memory given back to the data;
// others use plain delete. Either way the caller must not use the row afterwards.
void KvReportCtrlItem::Delete()
{
    if (m_inItemStore)
    {
        // Copied to a local because members may not be read once the destructor has run. A stored
        // row must therefore have a data object.
        KvReportCtrlData* data = m_data;
        this->~KvReportCtrlItem();
        data->FreeStoredItem(this);
        return;
    }
    delete this;
}

void KvReportCtrlItem::GetText(KvString& text, int column)
{
    // The output is emptied on failure, so the caller does not go on with text from an earlier
    // row.
    if (!m_data || !m_data->GetItemText(this, column, text))
        text.Empty();
}

void KvReportCtrlItem::SetText(const wchar_t* text, int column)
{
    if (m_data)
        m_data->SetItemText(this, column, text);
}

int KvReportCtrlItem::GetIdealWidth(bool measure, bool withoutExtra)
{
    (void)measure;
    (void)withoutExtra;
    return 0;
}

// Returns null for a row without an array unless create is set. Reserving does not create one by
// itself.
KvReportItemArray* KvReportCtrlItem::GetChildren(bool create, int reserve)
{
    KvReportItemArray* children = GetChildArray();
    if (!children && create)
        children = m_children = new KvReportItemArray();
    if (children && reserve > 0)
        children->Reserve(reserve);
    return children;
}

KvReportCtrlItem* KvReportCtrlItem::GetChild(int index)
{
    KvReportItemArray* children = GetChildArray();
    if (!children || index < 0 || index >= children->GetCount())
        return nullptr;
    return children->GetAt(index);
}

int KvReportCtrlItem::GetChildCount()
{
    KvReportItemArray* children = GetChildArray();
    return children ? children->GetCount() : 0;
}

bool KvReportCtrlItem::DeleteChild(int index)
{
    // The index is used again on the array below, so nothing may shift the slots in between.
    KvReportCtrlItem* child = GetChild(index);
    if (!child)
        return false;
    // Out of the array before it goes, so that its deletion notice has no
    // array to search; its place stays empty until the array is next looked at.
    (*m_children)[index] = nullptr;
    // Must match the number of blank slots exactly, since it decides when the array is freed.
    ++m_childHoles;
    DropEmptyChildArray();
    // The array may be gone by now, so only the local pointer is used. Clearing the parent keeps
    // the child's deletion from reaching back to this row.
    child->m_parent = nullptr;
    child->Delete();
    return true;
}

bool KvReportCtrlItem::DeleteAllChildren()
{
    // The array is detached before any child is deleted, so code run by those deletions finds a
    // row without children instead of a half-emptied array.
    KvReportItemArray* children = m_children;
    m_children = nullptr;
    m_childHoles = 0;
    if (children)
    {
        for (int i = 0; i < children->GetCount(); ++i)
        {
            KvReportCtrlItem* child = children->GetAt(i);
            // Blank slots left by earlier removals are still in the array.
            if (!child)
                continue;
            child->m_parent = nullptr;
            child->Delete();
        }
        delete children;
    }
    return true;
}

// Closes the holes in one pass and keeps the order: A, null, B, null becomes A, B, and the last
// two slots are cut off. Later children change their index. The array must exist.
void KvReportCtrlItem::CompactChildren() const
{
    KvReportCtrlItem** slots = m_children->GetData();
    const int count = m_children->GetCount();
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        if (slots[i])
            slots[kept++] = slots[i];
    }
    m_children->RemoveAt(kept, count - kept);
    m_childHoles = 0;
}

// Blanks the child's slot without deleting the child or clearing its parent. The hint is read and
// updated, so it must not be null: after B is taken from A B C D it is 1, and the search for C
// begins there and succeeds one slot further. It is held to the array's range because the array
// may have shrunk since.
bool KvReportCtrlItem::TakeOutChild(KvReportCtrlItem* child, int* hint)
{
    if (!m_children || !child)
        return false;
    KvReportCtrlItem** first = m_children->GetData();
    KvReportCtrlItem** last = first + m_children->GetCount();
    // From the place of the last one taken out on, then from the front:
    // rows deleted in order are found at once.
    KvReportCtrlItem** from = first + std::min(std::max(*hint, 0), m_children->GetCount());
    KvReportCtrlItem** at = std::find(from, last, child);
    if (at == last)
    {
        // Second search, over the part before the hint. Reaching its end means the row is not a
        // child here.
        at = std::find(first, from, child);
        if (at == from)
            return false;
    }
    *at = nullptr;
    *hint = int(at - first);
    ++m_childHoles;
    DropEmptyChildArray();
    return true;
}

void KvReportCtrlItem::DropEmptyChildArray()
{
    // An array with no slots at all also qualifies. Once it is freed, earlier pointers to it are
    // invalid.
    if (m_children && m_childHoles >= m_children->GetCount())
    {
        delete m_children;
        m_children = nullptr;
        m_childHoles = 0;
    }
}

bool KvReportCtrlItem::IsTile()
{
    return false;
}

bool KvReportCtrlItem::IsFullRow()
{
    return false;
}

int KvReportCtrlItem::GetHeight()
{
    // A hidden row reports no height, and neither does one without data to ask.
    if (HasFlag(KvReportItemFlags::Hidden) || !m_data)
        return 0;
    return m_data->GetRowHeight();
}

int KvReportCtrlItem::GetSpaceBeforeChildren()
{
    return 0;
}

int KvReportCtrlItem::GetSpaceAfterChildren()
{
    return 0;
}

int KvReportCtrlItem::GetSpaceAfterItem()
{
    return 0;
}

int KvReportCtrlItem::GetSpaceBeforeItem()
{
    return 0;
}

int KvReportCtrlItem::GetTileSpacing()
{
    return 0;
}

int KvReportCtrlItem::GetChildIndent(KvReportCtrlLayout* control)
{
    if (!control)
        return kChildIndent;
    // A row without data is treated as a deep one, because the data test belongs to the condition.
    const bool compact = m_data && m_data->IsTopLevel(this) ? control->GetCompactIndentTop()
                                                             : control->GetCompactIndentDeep();
    return compact ? kCompactChildIndent : kChildIndent;
}

int KvReportCtrlItem::GetImageMargin()
{
    return 4;
}

int KvReportCtrlItem::GetExpandButtonMargin()
{
    return 1;
}

bool KvReportCtrlItem::SpansChildren()
{
    return false;
}

bool KvReportCtrlItem::HitTest(const KvPoint& point)
{
    // Every report control is a layout; bare data has no scrolling.
    KvReportCtrlLayout* layout = dynamic_cast<KvReportCtrlLayout*>(m_data);
    const KvRect r = layout ? layout->GetItemRect(this, true, true, false) : rect;
    // An empty rectangle contains no point, whatever its position.
    return !r.IsEmpty() && r.Contains(point);
}

bool KvReportCtrlItem::CanDrawInParallel()
{
    return true;
}

// Grows the target to cover both rectangles. An empty one gets no special treatment: adding 0, 0,
// 0, 0 to 10, 10, 50, 30 gives 0, 0, 50, 30.
void KvReportCtrlItem::ExtendRect(KvRect* target, const KvRect* other)
{
    if (!target || !other)
        return;
    target->left = std::min(target->left, other->left);
    target->top = std::min(target->top, other->top);
    target->right = std::max(target->right, other->right);
    target->bottom = std::max(target->bottom, other->bottom);
}

bool KvReportCtrlItem::AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font)
{
    if (control)
        ScaleTopLevelFont(font, control->GetTopLevelFontHeightPercent(), control->GetTopLevelFontWeightPercent());
    return true;
}

void KvReportCtrlItem::ScaleTopLevelFont(KvFontDescriptor& font, int heightPercent, int weightPercent)
{
    // Rows below the top level keep their font untouched.
    if (m_data && m_data->GetLevel(this) == 0)
        font.ScaleHeight(heightPercent).ScaleWeight(weightPercent);
}

// Cuts the row up in a fixed order: expand button, check box, image, then text. Any output may be
// null. All are emptied first, so after a false result they hold nothing stale.
bool KvReportCtrlItem::GetRects(KvReportCtrlLayout* control, KvRect* row, KvRect* button, KvRect* image,
                                KvRect* text, KvRect* background, KvRect* check)
{
    for (KvRect* r : {row, button, image, text, background, check})
    {
        if (r)
            r->SetEmpty();
    }
    if (!control)
        return false;
    const KvRect rowRect = control->GetItemRect(this, true, true, false);
    if (rowRect.IsEmpty())
        return false;
    if (row)
        *row = rowRect;
    if (background)
    {
        *background = rowRect;
        // Extends the background over the indent, so a nested row in the first column is filled
        // from the left edge of the item area.
        if (column == 0 && !IsTile())
            background->left = control->GetItemArea(false).left;
    }

    const int box = KvReportCtrlLayout::kBoxSize;
    CLayoutHelper layout(rowRect.left, rowRect.top, rowRect.right, rowRect.bottom);
    layout.DeflateRect(4, 2, 4, 2);
    KvRect buttonRect;
    const bool topLevel = m_data && m_data->IsTopLevel(this);
    // Top-level rows without expanders skip this whole step, including the indent for childless
    // rows.
    if (control->GetShowTopLevelExpanders() || !topLevel)
    {
        const bool atRight = control->GetExpanderAtRight(topLevel);
        const int margin = GetExpandButtonMargin();
        // The flag gives a button to a row that has no children yet.
        if (GetChildCount() > 0 || HasFlag(KvReportItemFlags::Expandable))
        {
            // A tile's button lies over its image band and takes no room.
            buttonRect = atRight ? layout.PlaceRight(box, box, margin, true, !IsTile(), true)
                                 : layout.PlaceLeft(box, box, margin, true, !IsTile(), true);
        }
        else if (!IsTile() && control->GetIndentLeafItems())
        {
            // Texts of childless rows stay aligned with those that have a button.
            if (atRight)
                layout.IndentRight(margin + box);
            else
                layout.IndentLeft(margin + box);
        }
    }
    // Placed even when the caller did not ask for it, because it moves the image and text. The
    // same holds for the parts around it.
    const KvRect checkRect = GetCheckBoxRect(control, layout);
    if (check)
        *check = checkRect;
    KvRect imageRect, textRect;
    // Receives the button because a tile still shifts it vertically; the caller's copy may be
    // written only afterwards.
    GetImageRect(control, layout, &imageRect, &textRect, &buttonRect);
    if (button)
        *button = buttonRect;
    if (image)
        *image = imageRect;
    if (text)
        *text = textRect;
    return true;
}

KvRect KvReportCtrlItem::GetCheckBoxRect(KvReportCtrlLayout* control, CLayoutHelper& layout)
{
    // Leaves the layout untouched, so rows without check boxes lose no room.
    if (!control || !control->GetHasCheckboxes())
        return KvRect();
    const int box = KvReportCtrlLayout::kBoxSize;
    return layout.PlaceLeft(box, box, KvReportCtrlLayout::kCheckBoxMargin, true, true, true);
}

bool KvReportCtrlItem::IsSpecial()
{
    return false;
}

void KvReportCtrlItem::GetImageRect(KvReportCtrlLayout* control, CLayoutHelper& layout, KvRect* image, KvRect* text,
                                    KvRect* button)
{
    if (image)
        image->SetEmpty();
    if (text)
        text->SetEmpty();
    const int box = KvReportCtrlLayout::kBoxSize;
    int scaled = box;
    ScaleValue(scaled);
    const bool wantsImage = !HasFlag(KvReportItemFlags::NoImage);
    if (IsTile())
    {
        // A tile gives its upper half to the image and leaves the lower for text: 60 high means a
        // band of 30.
        CLayoutHelper band = layout.SplitTop(layout.GetHeight() / 2, 0, true);
        if (button && !button->IsEmpty())
        {
            // Only the vertical position is taken over; the button stays at the side where it was
            // placed.
            const KvRect centred = band.PlaceCenter(box, box, 0, true, false);
            button->top = centred.top;
            button->bottom = centred.bottom;
        }
        if (image && wantsImage && GetImage() >= 0)
            *image = band.PlaceCenter(scaled, scaled, 0, true, false);
    }
    else if (wantsImage && (GetImage() >= 0 || (control && control->GetReserveImageSpace())))
    {
        // Room may be reserved for a row without an image, so that texts line up. A filled
        // rectangle therefore does not prove there is an image to draw.
        const KvRect placed = layout.PlaceLeft(scaled, scaled, GetImageMargin(), true, true, true);
        if (image)
            *image = placed;
    }
    if (text)
        *text = layout.GetRemaining();
}

KvReportCtrlInternalRootItem::KvReportCtrlInternalRootItem(KvReportCtrlData* data) : KvReportCtrlItem(data)
{
    // Expanded from the start, so that a walk descending only into expanded rows also reaches the
    // rows beneath this one.
    SetFlags(KvReportItemFlags::Expanded);
}

KvReportCtrlInternalRootItem::~KvReportCtrlInternalRootItem() = default;
