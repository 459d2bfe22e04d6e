/*
 * Builds a list addressed by row index on top of the report control, with images, check boxes,
 * links, progress bars and choice frames in its cells. Drawing, cursor, hit testing and width
 * measuring share one path: a KvListCellInfo is set up for a row and column, GetCellInfo may
 * change it, and the result is read from it. Because GetRects places the parts for both drawing
 * and hit tests, the two agree. The rows live in a block store inside the list, and in virtual
 * mode they ask the list for their text by row number.
 */
#include "ui/report/KvListReportCtrl.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvSystemWnd.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <new>

namespace {

// A copy of the picture with its own pixels; null when it cannot be made.
IKvImage* CopyImage(IKvImage* source)
{
    IKvImageApp* app = GetImageApp();
    if (!source || !app || !source->IsReady())
        return nullptr;
    IKvImage* copy = app->CreateImage();
    if (!copy)
        return nullptr;
    if (!copy->Create(source->GetWidth(), source->GetHeight(), nullptr, 0, nullptr, true))
    {
        delete copy;
        return nullptr;
    }
    copy->Clear(nullptr);
    const int mode = source->GetDrawMode();
    // The source's own draw mode is set aside for this one transfer and put back right after,
    // since the picture belongs to the caller and may be in use elsewhere.
    source->SetDrawMode(KV_IMAGE_DRAW_COPY);
    source->CopyTo(copy, 0, 0, nullptr);
    source->SetDrawMode(mode);
    return copy;
}

// GetRects relies on this so that a missing, unready or zero-sized small icon strip reserves no
// room in the row.
bool IsEmptyImage(IKvImage* image)
{
    return !image || !image->IsReady() || image->GetWidth() <= 0 || image->GetHeight() <= 0;
}

// Characters that set a "<" apart from a following "font" or "/font", so the
// markup reader sees no tag there; it draws nothing and takes no room.
const wchar_t kTagBreak = 0x200B;

bool StartsTag(const wchar_t* p)
{
    // Only the text is lowered before the comparison, so the names here must be in lower case.
    // Just the beginning is compared, so "fonts" counts as a tag as well.
    static const wchar_t* const tags[] = {L"font", L"/font"};
    for (const wchar_t* tag : tags)
    {
        const wchar_t* q = p;
        const wchar_t* t = tag;
        // Stops at the end of the text too, so a "<" at the very end is compared with the
        // terminator and nothing is read beyond it.
        while (*t && *q && towlower(wint_t(*q)) == wint_t(*t))
            ++q, ++t;
        if (!*t)
            return true;
    }
    return false;
}

}  // namespace

// --- colours and markup -----------------------------------------------------------------------

KvString KvMarkupColour(uint32_t skinColour)
{
    // Skin colours keep red in the lowest byte, while markup wants red first: 0x336699 gives r =
    // 99, g = 66, b = 33 and the text "996633". Six digits and the terminator fit the buffer of 8.
    const uint32_t r = skinColour & 0xFF, g = (skinColour >> 8) & 0xFF, b = (skinColour >> 16) & 0xFF;
    wchar_t text[8];
    swprintf(text, 8, L"%02X%02X%02X", r, g, b);
    return KvString(text);
}

// Searches the plain text and writes markup. With the word "ro", "Rock" becomes the opening tag,
// "Ro", the closing tag and "ck". A text with no match and no tag-like "<" comes back unchanged,
// which GetDrawnText uses to tell whether markup is needed.
KvString KvHighlightFindWords(const KvString& text, const KvStringArray& words, uint32_t textColour,
                              uint32_t backColour)
{
    const KvString open = KvString(L"<font color=\"#") + KvMarkupColour(textColour) + L"\" bgcolor=\"#" +
                          KvMarkupColour(backColour) + L"\">";
    const KvString close(L"</font>");
    const int length = text.GetLength();
    const wchar_t* plain = text.GetString();
    KvString out;
    int i = 0;
    while (i < length)
    {
        // The longest find word that starts here (the words are matched on
        // the plain text, ignoring case as the find does).
        int found = 0;
        for (int w = 0; w < words.GetCount(); ++w)
        {
            const int n = words[w].GetLength();
            // Skips empty words, words longer than the rest of the text, and words that cannot
            // beat the match so far. With "ro" and "rock" at the start of "Rock", found goes from
            // 2 to 4.
            if (n == 0 || n > length - i || n <= found)
                continue;
            if (wcsncasecmp(plain + i, words[w].GetString(), size_t(n)) == 0)
                found = n;
        }
        // The scan goes on behind a match, so highlighted pieces never overlap; without a match it
        // moves on by one character.
        const int end = found ? i + found : i + 1;
        if (found)
            out += open;
        for (int k = i; k < end; ++k)
        {
            out += plain[k];
            // Applies inside a match as well, since text within the highlight goes through the
            // same markup reader.
            if (plain[k] == L'<' && StartsTag(plain + k + 1))
                out += kTagBreak;
        }
        if (found)
            out += close;
        i = end;
    }
    return out;
}

// --- the cell description ---------------------------------------------------------------------

KvListCellInfo::KvListCellInfo(KvListReportCtrl* owner, int row, int column) : owner(owner), row(row), column(column)
{
}

// Assigning a fresh object drops what GetCellInfo set for the previous cell, so one description
// can serve a whole row. The rectangle and the pointer go too, so the caller sets them again
// before the next GetCellInfo.
void KvListCellInfo::Reset(int newRow, int newColumn)
{
    KvListReportCtrl* list = owner;
    *this = KvListCellInfo(list, newRow, newColumn);
}

// The strip holds count cells of equal width side by side, and index picks one of them, counted
// from 0.
void KvListCellInfo::SetImage(IKvImage* strip, int index, int alpha, int align, bool link, int count)
{
    image = strip;
    imageIndex = index;
    imageAlpha = alpha;
    imageAlign = align;
    isLink = link;
    imageCount = count;
}

// Call it once the rectangle, the point and any replacement text are set, because it measures the
// text to see whether the pointer is on it. A cursor of 0 makes the list fall back to the
// inherited one.
void KvListCellInfo::MakeLink()
{
    isLink = true;
    if (hasPoint && IsPointOverText())
    {
        textFormat |= LinkHotFormat;
        cursor = KV_CURSOR_HAND;
        linkHot = true;
    }
    else
    {
        cursor = 0;
    }
}

// With load the font is filled from the list's font on first use, for the caller to change.
// Without load it only tells whether that has happened, which is how DrawText knows that a cell
// has a font of its own. The pointer leads into this object and lasts no longer than it does.
KvFontDescriptor* KvListCellInfo::GetFont(bool load)
{
    if (!fontLoaded && load)
    {
        fontLoaded = true;
        if (!owner || !font.FromFont(owner->GetFont()))
            font.SetDefaults();
    }
    return fontLoaded ? &font : nullptr;
}

void KvListCellInfo::GetText(KvString& out) const
{
    // A text set on the cell wins over the row's. Column -1, which stands for the whole row, reads
    // column 0.
    if (useText)
        out = text;
    else
        out = owner ? owner->GetItemTextByIndex(row, std::max(0, column)) : KvString();
}

// An explicit size wins, then the cell's own strip, then the list's. A strip of 64 by 16 with a
// count of 4 gives 16 by 16; a count of 0 is taken as 1 to avoid dividing by zero. Without any
// image the size stays zero and no gap is added.
KvSize KvListCellInfo::GetImageSize(bool withGap) const
{
    KvSize size;
    if (imageWidth > 0 && imageHeight > 0)
        size = KvSize(imageWidth, imageHeight);
    else if (image && image->IsReady() && imageIndex >= 0)
        size = KvSize(image->GetWidth() / std::max(1, imageCount), image->GetHeight());
    else if (imageIndex >= 0)
    {
        // The control's strips hold square cells: the report's at its
        // height, the small icons at 16.
        IKvImage* strip = owner ? owner->GetImage() : nullptr;
        const int side = strip && strip->IsReady() ? strip->GetHeight() : 16;
        size = KvSize(side, side);
    }
    if (withGap && size.cx > 0)
        size.cx += 4;
    return size;
}

// Hands out room from the left: the row icon, then a left-aligned image, then the text. A
// right-aligned image takes its room from the text's right end, and a centred one takes none, so
// text may run over it. Parts that are not shown come back empty, and each output pointer may be
// null.
void KvListCellInfo::GetRects(int /*offset*/, KvRect* icon, KvRect* imageRect, KvRect* textRect)
{
    KvRect iconArea, imageArea, textArea;
    int leftUsed = 0, rightUsed = 0;
    // Only the first column, or the whole row as column -1, has a place for the row icon or check
    // box.
    if (!noIcons && column <= 0 && owner)
    {
        IKvImage* small = owner->GetImageById(KvListReportCtrl::SmallIconsImage);
        IKvImage* checks = owner->GetImageById(KvListReportCtrl::CheckBoxImage);
        if (!IsEmptyImage(small) || owner->GetImage())
        {
            // In a row 20 px high the icon is 18 px square and uses 21 px with its gap, so the
            // text starts 26 px from the left edge.
            const int side = std::max(0, rect.Height() - 2);
            const int top = rect.top + (rect.Height() - side) / 2;
            iconArea = KvRect(rect.left, top, rect.left + side, top + side);
            leftUsed = side + 3;
        }
        else if (checks && checks->IsReady())
        {
            // The strip holds several states side by side, so its height stands in for the width
            // of one: a strip of 48 by 16 gives a box of 16 by 16.
            const int w = checks->GetHeight() > 0 ? std::min(checks->GetWidth(), checks->GetHeight()) : 16;
            const int h = checks->GetHeight();
            const int top = rect.top + (rect.Height() - h) / 2;
            iconArea = KvRect(rect.left + 2, top, rect.left + 2 + w, top + h);
            leftUsed = 2 + w + 3;
        }
    }
    const bool haveStrip = image || (owner && (owner->GetImage() || owner->GetImageById(KvListReportCtrl::SmallIconsImage)));
    if (!noIcons && imageIndex >= 0 && haveStrip)
    {
        const KvSize size = GetImageSize(false);
        const int top = rect.top + (rect.Height() - size.cy) / 2;
        if (imageAlign == AlignRight)
        {
            imageArea = KvRect(rect.right - 2 - size.cx, top, rect.right - 2, top + size.cy);
            // The text ends 4 px left of the image instead of 3 px inside the cell.
            rightUsed = size.cx + 2 + 4 - 3;
        }
        else if (imageAlign == AlignCenter)
        {
            const int left = rect.left + (rect.Width() - size.cx) / 2;
            imageArea = KvRect(left, top, left + size.cx, top + size.cy);
            // An image wider than the cell is cut to 2 px inside both edges; Draw then scales the
            // picture into what is left.
            imageArea.left = std::max(imageArea.left, int(rect.left) + 2);
            imageArea.right = std::min(imageArea.right, int(rect.right) - 2);
        }
        else
        {
            imageArea = KvRect(rect.left + leftUsed, top, rect.left + leftUsed + size.cx, top + size.cy);
            leftUsed += size.cx + 4;
        }
    }
    if (!noText)
    {
        textArea = KvRect(rect.left + leftUsed + 5, rect.top, rect.right - rightUsed - 3, rect.bottom);
        // A cell too narrow for text yields an empty rectangle, which the callers test, rather
        // than one with its edges crossed.
        if (textArea.Width() <= 0)
            textArea = KvRect();
    }
    if (icon)
        *icon = iconArea;
    if (imageRect)
        *imageRect = imageArea;
    if (textRect)
        *textRect = textArea;
}

// Stricter than a hit on the cell: the blank space behind a short text does not count. Links
// therefore become hot only over the words, and CanStartLasso lets a lasso begin beside them.
bool KvListCellInfo::IsPointOverText()
{
    if (!hasPoint)
        return false;
    KvRect area;
    GetRects(0, nullptr, nullptr, &area);
    if (area.IsEmpty())
        return false;
    // The text as it is drawn: its measured width from the left, one line centred.
    KvString shown;
    GetText(shown);
    IKvFontManager* fonts = GetFontManager();
    if (!fonts || shown.IsEmpty())
        return false;
    const KvSize size = fonts->MeasureText(shown.GetString(), owner ? owner->GetFont() : nullptr, KV_TEXT_SINGLE_LINE,
                                           KV_TEXT_NO_LIMIT);
    const int top = area.top + (area.Height() - size.cy) / 2;
    const KvRect drawn(area.left, top, std::min(int(area.right), int(area.left) + size.cx), top + size.cy);
    return drawn.Contains(point);
}

void KvListCellInfo::HitParts(bool* overImage, bool* overIcon)
{
    KvRect icon, imageArea;
    // The point has to be in the same coordinates as the cell's rectangle, because the areas come
    // from it. Without a point both answers are false.
    GetRects(0, &icon, &imageArea, nullptr);
    if (overImage)
        *overImage = hasPoint && imageArea.Contains(point);
    if (overIcon)
        *overIcon = hasPoint && icon.Contains(point);
}

// Turns the pointer's place in the cell into a value from low to high. With a positive step each
// step of pixels is one value: step 16, margin 2 and a pointer 35 px into the cell give x = 33 and
// low + 2. Otherwise the range is spread over the cell's width between the margins. noPoint means
// the pointer is elsewhere, outside that it hits no value.
int KvListCellInfo::GetPositionValue(int step, int low, int high, int margin, int outside, int noPoint) const
{
    if (!hasPoint)
        return noPoint;
    const int x = point.x - rect.left - margin;
    // Tested before the division, which rounds toward zero: x = -5 with a step of 16 would
    // otherwise give low.
    if (x < 0)
        return outside;
    int value;
    if (step <= 0)
    {
        // A cell no wider than its two margins has no room to map onto.
        const int room = rect.Width() - 2 * margin;
        if (room <= 0)
            return outside;
        // With low 0, high 5 and a room of 100, x = 50 gives 2.5, cut to 2. The value high itself
        // is reached only at the far end of the room.
        value = low + int(float(high - low) * float(x) / float(room));
    }
    else
    {
        value = low + x / step;
    }
    return value < low || value > high ? outside : value;
}

KvString KvListCellInfo::GetDrawnText(int* format) const
{
    KvString shown;
    GetText(shown);
    int flags = textFormat;
    // Find words outlive a hidden bar, so the bar's state is asked as well; otherwise old matches
    // would stay marked.
    if (owner && owner->IsFindBarShown() && owner->GetFindWords().GetCount() > 0 && !shown.IsEmpty())
    {
        const KvString marked = KvHighlightFindWords(
            shown, owner->GetFindWords(), uint32_t(GetSkinColor(KvListReportCtrl::HighlightTextColour)),
            uint32_t(GetSkinColor(KvListReportCtrl::HighlightBackColour)));
        // Only a text that was changed switches to the markup format. Any other keeps the cell's
        // own flags, so its characters are not suddenly read as tags.
        if (marked != shown)
        {
            shown = marked;
            flags = (flags | MarkupFormat) & ~0x200;
        }
    }
    if (format)
        *format = flags;
    return shown;
}

void KvListCellInfo::DrawText(CGDIBuffer* buffer, const KvRect& area, IKvFont* drawFont, uint32_t colour,
                              KvRect* drawn)
{
    // Set before the early returns: when nothing is drawn the caller gets a rectangle of no width
    // at the left edge, and a progress bar can still start from its right side.
    if (drawn)
        *drawn = KvRect(area.left, area.top, area.left, area.bottom);
    IKvImage* target = buffer ? buffer->GetImage() : nullptr;
    if (!target || area.IsEmpty())
        return;
    int format = textFormat;
    const KvString shown = GetDrawnText(&format);
    if (shown.IsEmpty())
        return;
    std::unique_ptr<IKvFont> own;
    IKvFont* useFont = drawFont;
    // Asks without loading, so a cell whose font was not touched uses the caller's font. The same
    // font also serves when the cell's own cannot be created.
    if (KvFontDescriptor* descriptor = const_cast<KvListCellInfo*>(this)->GetFont(false))
    {
        own.reset(descriptor->CreateFont());
        if (own)
            useFont = own.get();
    }
    KvRect r = buffer->ToImage(area);
    target->DrawText(shown.GetString(), &r, colour, useFont, format, -1, 255);
    if (drawn)
    {
        // The rectangle was moved into image coordinates for drawing; taking the buffer's origin
        // off again brings it back to those of the cell.
        const KvPoint origin = buffer->GetOrigin();
        *drawn = r.Translated(-origin.x, -origin.y);
    }
}

// The bar is expected in image coordinates, unlike the rectangles of GetProgressRects, so Draw
// converts it first. A skin without one of the two items just leaves that part out.
void KvListCellInfo::DrawProgressBar(IKvImage* target, const KvRect& bar, int progress)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!target || !skin || bar.IsEmpty())
        return;
    if (IKvSkinningItem* item = skin->GetItem(L"ProgressBar", L"Back", false))
        item->Draw(target, bar, 0);
    const int percent = std::max(0, std::min(progress, 100));
    KvRect front = bar;
    // A bar 200 px wide at 25 percent gets a front of 50 px; at 0 the front is empty and only the
    // back is drawn.
    front.right = bar.left + int(float(bar.Width()) * float(percent) / 100.0f);
    if (front.IsEmpty())
        return;
    if (IKvSkinningItem* item = skin->GetItem(L"ProgressBar", L"Front", false))
        item->Draw(target, front, 0);
}

// The bar fills the space behind the text with 5 px free on both sides. When that space is not
// wider than ProgressMinWidth, or the progress is negative, both rectangles come back empty, and
// DrawProgressBar draws nothing for an empty bar.
void KvListCellInfo::GetProgressRects(int textRight, KvRect* bar, KvRect* front) const
{
    KvRect b(textRight + 5, rect.top, rect.right - 5, rect.bottom);
    KvRect f;
    if (b.Width() <= KvListReportCtrl::ProgressMinWidth || progress < 0)
        b = KvRect();
    else
    {
        b.top += 2;
        b.bottom -= 2;
        // A tall row does not stretch the bar: beyond the maximum height it is cut down and
        // centred.
        if (b.Height() > KvListReportCtrl::ProgressMaxHeight)
        {
            const int top = b.top + (b.Height() - KvListReportCtrl::ProgressMaxHeight) / 2;
            b.top = top;
            b.bottom = top + KvListReportCtrl::ProgressMaxHeight;
        }
        const int percent = std::max(0, std::min(progress, 100));
        f = b;
        f.right = b.left + int(float(b.Width()) * float(percent) / 100.0f);
    }
    if (bar)
        *bar = b;
    if (front)
        *front = f;
}

// --- the row ----------------------------------------------------------------------------------

KvListReportCtrlItem::KvListReportCtrlItem(KvListReportCtrl* list) : KvReportCtrlItem(list) {}

KvListReportCtrlItem::~KvListReportCtrlItem() = default;

KvListReportCtrl* KvListReportCtrlItem::GetList() const
{
    // The cast holds because the constructor accepts nothing but a KvListReportCtrl as the row's
    // data.
    return static_cast<KvListReportCtrl*>(GetData());
}

void KvListReportCtrlItem::Delete()
{
    // Fetched first, since the row's fields must not be read after its destructor. The row was
    // built in place by CreateItem, so its memory goes back to the list's store, with the size it
    // was allocated with, instead of through delete.
    KvListReportCtrl* list = GetList();
    this->~KvListReportCtrlItem();
    list->m_itemStore.Free(this, sizeof(KvListReportCtrlItem));
}

void KvListReportCtrlItem::GetText(KvString& text, int column)
{
    KvListReportCtrl* list = GetList();
    if (list && list->m_virtualMode)
    {
        // Emptied first, so a list that supplies nothing for this cell shows an empty text and not
        // what the caller's string held before.
        text.Empty();
        list->GetVirtualItemText(order, column, text);
        return;
    }
    KvReportCtrlItem::GetText(text, column);
}

int KvListReportCtrlItem::GetHeight()
{
    KvListReportCtrl* list = GetList();
    // All tiles share one height, whatever their text or image; a hidden one takes none.
    if (list && list->tileMode)
        return HasFlag(KvReportItemFlags::Hidden) ? 0 : list->tileHeight;
    int height = KvReportCtrlItem::GetHeight();
    // An image 32 px high makes the row at least 34. A height of 0 is left alone, so a row without
    // height does not gain one through the image.
    if (list && height > 0 && list->GetImage() && list->GetImage()->IsReady())
        height = std::max(height, list->GetImage()->GetHeight() + 2);
    return height;
}

int KvListReportCtrlItem::GetSpaceAfterItem()
{
    KvListReportCtrl* list = GetList();
    return list && list->tileMode ? list->tileVerticalGap : 0;
}

int KvListReportCtrlItem::GetTileSpacing()
{
    KvListReportCtrl* list = GetList();
    return list && list->tileMode ? list->tileHorizontalGap : 0;
}

bool KvListReportCtrlItem::IsTile()
{
    KvListReportCtrl* list = GetList();
    return list && list->tileMode;
}

// Works in pass 1 only. It paints the row's background and grid lines first, then for each cell
// the icon, image, text, progress bar and choice frame, later parts lying over earlier ones.
// Without columns, as in tile mode, the whole row is drawn as a single cell of column 0.
bool KvListReportCtrlItem::Draw(KvReportDrawContext* pass, CGDIBuffer* context)
{
    KvListReportCtrl* list = GetList();
    if (!pass || !context || !list || pass->pass != 1 || !context->GetImage())
        return false;
    KvRect row, background;
    if (!GetRects(list, &row, nullptr, nullptr, nullptr, &background, nullptr) || row.IsEmpty())
        return false;
    const int index = list->GetItemIndex(this);
    const bool hot = pass->pointerInside && row.Contains(pass->pointer);
    const bool selected = list->IsItemDrawnSelected(this);

    // Column -1 lets GetCellInfo see the row as a whole before the background is painted; the same
    // description is then reset for each cell.
    KvListCellInfo info(list, index, -1);
    info.rect = row;
    list->GetCellInfo(info);

    // The background, kept within 16 px of the buffer either side.
    const KvReportCtrlColors& colors = list->GetColors();
    KvRect back = context->ToImage(row);
    back.left = std::max(back.left, -16);
    back.right = std::min(back.right, context->GetImage()->GetWidth() + 16);
    const uint32_t shade = colors.GetRowBackColor(order);
    const KvString section = list->plainSelection ? KvString() : colors.skinSection;
    DrawSkinnedSelection(context->GetImage(), back.left, back.top, back.right, back.bottom, selected,
                         list->IsFocused(), hot, pass->dimmed, int(shade), int(colors.selectedBackColor), -1,
                         int(colors.overBackColor), int(colors.disabledBackColor), section.GetString(),
                         colors.selectionElement.GetString(), shade != colors.backColor);
    list->DrawGridlines(context, row.left, row.top, row.right, row.bottom);

    const uint32_t colour = GetTextColor(list, selected, hot, pass->dimmed);
    KvCoreArray<KvRect, const KvRect&> cells;
    if (list->ShowsColumns() && list->GetColumnCount() > 0)
        list->GetCellRects(this, cells);
    else
        cells.Add(row);
    if (cells.GetCount() > 0 && !cells[0].IsEmpty())
        cells[0].left = std::max(cells[0].left, row.left);

    IKvImage* target = context->GetImage();
    IKvImage* strip = list->GetImage();
    IKvImage* small = list->GetImageById(KvListReportCtrl::SmallIconsImage);
    IKvImage* checks = list->GetImageById(KvListReportCtrl::CheckBoxImage);
    for (int column = 0; column < cells.GetCount(); ++column)
    {
        const KvRect cell = cells[column];
        if (cell.IsEmpty())
            continue;
        info.Reset(index, column);
        info.rect = cell;
        // Only the cell under the pointer gets a point, so a link in a neighbouring cell of the
        // same row does not turn hot.
        if (hot && cell.Contains(pass->pointer))
        {
            info.point = pass->pointer;
            info.hasPoint = true;
        }
        // Has to stand between setting the rectangle and point, which it may read, and GetRects,
        // whose result depends on the image, text and flags it may change.
        list->GetCellInfo(info);
        KvRect icon, imageArea, textArea;
        info.GetRects(0, &icon, &imageArea, &textArea);
        if (!icon.IsEmpty())
        {
            const KvRect ir = context->ToImage(icon);
            const int image = list->GetItemImageByIndex(index);
            // The first source that applies wins: the cell's own picture, the list's strip, the
            // small icons, the check boxes. A row with no image number skips the two strips, so
            // its check box can appear in the same place.
            if (info.iconImage)
                info.iconImage->StretchTo(target, ir, nullptr);
            else if (strip && image >= 0)
                list->DrawImage(image, context, icon.left, icon.top, icon.right, icon.bottom);
            else if (small && image >= 0)
            {
                if (IKvSmallIconHelper* helper = GetSmallIconHelper(false))
                    helper->DrawIcon(image, target, ir.left, ir.top, ir.right, ir.bottom, 255);
            }
            else if (checks && checks->IsReady())
            {
                const int side = checks->GetHeight();
                const int state = list->GetCheckState(this, nullptr);
                // The states lie side by side as squares: state 1 with a side of 16 copies the
                // part from x = 16 to 32.
                const KvRect source(state * side, 0, state * side + side, side);
                checks->CopyTo(target, ir.left, ir.top, &source);
            }
        }
        if (!imageArea.IsEmpty() && info.imageIndex >= 0)
        {
            // Falls back from the cell's strip to the list's and then to the small icons.
            IKvImage* from = info.image ? info.image : strip ? strip : small;
            IKvImageApp* app = GetImageApp();
            if (from && from->IsReady() && app)
            {
                const int cellWidth = from->GetWidth() / std::max(1, info.imageCount);
                const KvRect source(info.imageIndex * cellWidth, 0, info.imageIndex * cellWidth + cellWidth,
                                    from->GetHeight());
                // The cell is scaled into an image of its own, so that the opacity applies to this
                // piece and the shared strip stays as it is for other cells.
                std::unique_ptr<IKvImage> piece(app->CreateImage());
                if (piece && piece->Create(imageArea.Width(), imageArea.Height(), nullptr, 0, nullptr, true))
                {
                    piece->Clear(nullptr);
                    from->StretchTo(piece.get(), KvRect(0, 0, imageArea.Width(), imageArea.Height()), &source);
                    piece->SetOpacity(info.imageAlpha);
                    const KvRect at = context->ToImage(imageArea);
                    piece->CopyTo(target, at.left, at.top, nullptr);
                }
            }
        }
        KvRect drawn;
        info.DrawText(context, textArea, list->GetFont(), colour, &drawn);

        if (info.progress >= 0 && GetSkinning(false))
        {
            KvRect bar;
            // The bar starts behind the text actually drawn, so DrawText has to come first; a cell
            // with no text area starts it at the cell's left edge.
            info.GetProgressRects(textArea.IsEmpty() ? cell.left : drawn.right, &bar, nullptr);
            KvListCellInfo::DrawProgressBar(target, context->ToImage(bar), info.progress);
        }
        if (info.showChoice)
        {
            KvStringArray parts;
            parts.Split(info.choices, L"|", 0, false);
            // An index outside the choices shows an empty frame instead of reading past the list.
            const KvString choice =
                info.choiceIndex >= 0 && info.choiceIndex < parts.GetCount() ? parts[info.choiceIndex] : KvString();
            DrawSkinnedEditFrame(context, cell.left, cell.top, cell.right, cell.bottom, choice, true, true, false,
                                 info.hasPoint, true, false, false);
        }
    }
    return true;
}

// --- the list ---------------------------------------------------------------------------------

KvListReportCtrl::KvListReportCtrl() : m_itemStore(16384, 64)
{
    SetAutoExpandOnSelect(false);
    SetHorizontalNavigation(true);
    SetSeparateFocus(false);
    SetSelectNextAfterDelete(false);
    lassoEnabled = true;
    // A list's rows take the full width of its columns, and never show expand buttons.
    SetFullWidthRows(true);
    SetShowTopLevelExpanders(false);
}

KvListReportCtrl::~KvListReportCtrl()
{
    // The rows live in the block store, which goes with this object: they
    // go first.
    KvReportCtrlData::DeleteAllItems();
    images.RemoveAll();
}

bool KvListReportCtrl::IsKindOf(const char* name) const
{
    // The answer comes from this fixed list alone, so a class name has to be entered here to be
    // recognised.
    static const char* const names[] = {"KvListReportCtrl", "KvReportCtrl", "KvControlWnd", "KvCompositeWnd",
                                        "KvLayoutWnd",      "KvCoreWnd",    "KvWnd"};
    for (const char* n : names)
    {
        if (KvIsClassName(name, n))
            return true;
    }
    return false;
}

// Mode 0 removes the box strip; any other mode draws one if there is none. The strip is 48 by 16
// and holds three states at x = 0, 16 and 32, the layout that Draw cuts its squares from.
void KvListReportCtrl::SetCheckBoxes(int mode)
{
    checkBoxMode = mode;
    SetHasCheckboxes(mode != 0);
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (!GetHasCheckboxes())
    {
        SetImage(nullptr, CheckBoxImage);
        return;
    }
    // A strip that is already there stays, including one a caller has set under this id.
    if (GetImageById(CheckBoxImage))
        return;
    CGDIBuffer buffer;
    if (!buffer.Create(48, 16, nullptr, 0, nullptr, true, false) || !buffer.IsReady() || !buffer.GetImage())
        return;
    buffer.GetImage()->Clear(nullptr);
    for (int state = 0; state < 3; ++state)
        DrawCheckBox(state == 2 ? KvReportCheckState::Mixed : state, &buffer, state * 16, 0, state * 16 + 16, 16);
    // SetImage stores a copy, so the local buffer may go when this method returns.
    SetImage(buffer.GetImage(), CheckBoxImage);
}

// The default leaves the description as it was set up, so a cell shows the row's own text and
// image.
bool KvListReportCtrl::GetCellInfo(KvListCellInfo& /*info*/)
{
    return true;
}

bool KvListReportCtrl::DrawEmptyBackground(CGDIBuffer* /*buffer*/, const KvRect& /*rect*/)
{
    return true;
}

bool KvListReportCtrl::GetVirtualItemText(int /*index*/, int /*column*/, KvString& /*text*/)
{
    return false;
}

// False means that the row has no image; GetItemImageByIndex then ignores whatever was written to
// the reference.
bool KvListReportCtrl::GetVirtualItemImage(int /*index*/, int& /*image*/)
{
    return false;
}

KvReportCtrlItem* KvListReportCtrl::CreateItem(KvReportCtrlItem* /*parent*/)
{
    // The row is built inside the list's block store and therefore must be freed through its
    // Delete. It is not linked yet; null means the store had no memory.
    void* memory = m_itemStore.Allocate(sizeof(KvListReportCtrlItem));
    if (!memory)
        return nullptr;
    return new (memory) KvListReportCtrlItem(this);
}

// --- rows by index ----------------------------------------------------------------------------

KvReportCtrlItem* KvListReportCtrl::InsertItemAt(int index, const KvString& text, int image)
{
    // Index 0 or below goes to the front, and an index past the end goes to the back. With three
    // rows, index 1 lands behind row 0, while index 9 finds no row 8 and keeps InsertLast.
    intptr_t position = InsertLast;
    if (index - 1 < 0)
        position = InsertFirst;
    else if (KvReportCtrlItem* before = GetItemByIndex(index - 1))
        position = After(before);
    return KvReportCtrlData::InsertItem(nullptr, text.GetString(), image, 0, position);
}

bool KvListReportCtrl::DeleteItemAt(int index)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    return item && DeleteItem(item);
}

bool KvListReportCtrl::SetItemText(int index, int column, const KvString& text)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return false;
    item->SetText(text.GetString(), column);
    MarkChanged(KvReportChangeFlags::ContentChanged);
    return true;
}

intptr_t KvListReportCtrl::GetItemDataByIndex(int index)
{
    return GetItemData(GetItemByIndex(index));
}

bool KvListReportCtrl::SetItemDataByIndex(int index, intptr_t value)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return false;
    SetItemData(item, value);
    return true;
}

int KvListReportCtrl::GetItemImageByIndex(int index)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return -1;
    int image = item->GetImage();
    // The row's own image wins; only -1 asks the list. It is set back to -1 on refusal because the
    // hook takes it by reference and may have changed it.
    if (image == -1)
    {
        image = -1;
        if (!GetVirtualItemImage(index, image))
            image = -1;
    }
    return image;
}

// Selected is the only state reported; other bits in the mask are ignored, and a missing row gives
// 0.
int KvListReportCtrl::GetItemState(int index, int mask)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item || !(mask & KvReportItemFlags::Selected))
        return 0;
    return item->IsSelected() ? int(KvReportItemFlags::Selected) : 0;
}

bool KvListReportCtrl::SetItemState(int index, int state, int mask)
{
    const bool select = (state & KvReportItemFlags::Selected) != 0;
    // Index -1 addresses all rows, and here the mask is not looked at.
    if (index == -1)
    {
        SelectAll(select ? 1 : 0);
        return true;
    }
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return false;
    // A mask without the selected bit changes nothing, yet the call still succeeds for an existing
    // row.
    if (mask & KvReportItemFlags::Selected)
    {
        if (select)
            SelectItem(item, true, 1, false, 0);
        else
            DeselectItem(item);
    }
    return true;
}

int KvListReportCtrl::GetItemCheckState(int index)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    return item ? item->GetCheckBits() : 0;
}

int KvListReportCtrl::SetItemCheck(int index, int state)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    if (!item)
        return 0;
    SetCheck(item, state);
    // Returns the state that was passed in, not the previous one; 0 may therefore also mean that
    // there is no such row.
    return state;
}

bool KvListReportCtrl::EnsureVisible(int index)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    return item && KvReportCtrlData::EnsureVisible(item, true, 0, true);
}

bool KvListReportCtrl::GetItemRectByIndex(int index, KvRect* rect, int part)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    KvRect r = item ? GetItemRect(item, true, true, false) : KvRect();
    // Part 1 is the square for the icon: in a row 20 px high it is 18 px wide, the same side that
    // GetRects uses.
    if (part == 1 && !r.IsEmpty())
        r.right = r.left + r.Height() - 2;
    if (rect)
        *rect = r;
    return !r.IsEmpty();
}

bool KvListReportCtrl::GetCellRectByIndex(int index, int column, KvRect* rect)
{
    KvReportCtrlItem* item = GetItemByIndex(index);
    const KvRect r = item ? GetCellRect(item, column) : KvRect();
    if (rect)
        *rect = r;
    return !r.IsEmpty();
}

// Reports the space that no row covers: gap lies between the header and the first row, rest below
// the last one. The layout is brought up to date first, as the row rectangles depend on it. Each
// output pointer may be null, and the result is true even for an empty list.
bool KvListReportCtrl::GetBlankAreas(KvRect* gap, KvRect* rest, int* rowHeight)
{
    static_cast<KvReportCtrlData*>(this)->RecalcLayout(false);
    const KvRect client = KvControlWnd::GetClientRect();
    KvReportCtrlHeader* h = GetHeader(false);
    const int headerBottom = h && !h->GetRect().IsEmpty() ? h->GetRect().bottom : client.top;
    KvReportCtrlItem* first = GetFirstItem();
    KvReportCtrlItem* last = GetLastItem(false);
    if (first && last && GetColumnCount() > 0)
    {
        const KvRect top = GetItemRect(first, true, true, false);
        const KvRect bottom = GetItemRect(last, true, true, false);
        // When the list is scrolled the first row may lie above the header's lower edge; the
        // maximum then makes the gap zero high instead of negative.
        if (gap)
            *gap = KvRect(client.left, headerBottom, client.right, std::max(int(headerBottom), int(top.top)));
        // The minimum does the same at the bottom: a last row reaching past the client area leaves
        // a rest without height.
        if (rest)
            *rest = KvRect(client.left, std::min(int(bottom.bottom), int(client.bottom)), client.right, client.bottom);
        if (rowHeight)
            *rowHeight = top.Height();
        return true;
    }
    // Without rows or columns the whole area under the header counts as rest, and the default row
    // height is reported.
    if (gap)
        *gap = KvRect();
    if (rest)
        *rest = KvRect(client.left, h ? headerBottom : client.top, client.right, client.bottom);
    if (rowHeight)
        *rowHeight = DefaultRowHeight;
    return true;
}

void KvListReportCtrl::ScrollBy(const KvPoint& delta)
{
    SetScrollPosition(GetScrollX() + delta.x, GetScrollY() + delta.y);
    // Laid out at once, so rectangles asked for right after the call already match the new
    // position.
    static_cast<KvReportCtrlData*>(this)->RecalcLayout(false);
}

KvReportCtrlItem* KvListReportCtrl::GetFirstRowItem()
{
    for (KvReportCtrlItem* item = GetFirstItem(); item; item = GetNextItem(item, true, true, 0))
    {
        if (!item->HasFlag(KvReportItemFlags::Unselectable))
            return item;
    }
    return nullptr;
}

// Steps through the rows together with GetFirstRowItem: it returns the index of the given row and
// moves item on to the next selectable one. With two rows the calls give 0, 1 and then -1, because
// item is null after the last row.
int KvListReportCtrl::GetNextRowIndex(KvReportCtrlItem*& item)
{
    if (!item)
        return -1;
    const int index = GetItemIndex(item);
    KvReportCtrlItem* next = GetNextItem(item, true, true, 0);
    while (next && next->HasFlag(KvReportItemFlags::Unselectable))
        next = GetNextItem(next, true, true, 0);
    item = next;
    return index;
}

void KvListReportCtrl::SetItemCount(int count)
{
    KvReportCtrlItem* root = GetRoot();
    // Virtual rows stand directly under the root. A total that differs from the root's child count
    // means there are nested items, so everything goes before the switch.
    if (GetChildCount(root) != GetItemCount())
        DeleteAllItems();
    m_virtualMode = true;
    const int shown = GetChildCount(root ? GetRoot() : nullptr);
    // With the count unchanged a redraw is enough, since virtual rows fetch their text again when
    // drawn.
    if (count == shown)
    {
        InvalidateRect(false, nullptr, 0);
        return;
    }
    MarkChanged(KvReportChangeFlags::ContentChanged);
    SetDirty(KvReportChangeFlags::ItemsAdded);
    if (count <= 0)
    {
        DeleteAllItems();
        return;
    }
    // Rows leave and join at the end only, so those that stay keep their place and state. Going
    // from 5 to 3 deletes rows 4 and 3.
    for (int n = GetChildCount(nullptr); n > count; --n)
    {
        KvReportCtrlItem* last = GetLastChild(nullptr);
        if (!last || !DeleteItem(last))
            break;
    }
    for (int n = GetChildCount(nullptr); n < count; ++n)
    {
        KvReportCtrlItem* item = CreateItem(GetRoot());
        if (!item || !LinkItem(item, nullptr, InsertLast, true))
            break;
        ++m_rebuildCount;
    }
}

// --- images -----------------------------------------------------------------------------------

void KvListReportCtrl::SetImage(IKvImage* image, int id)
{
    imagesChanged = true;
    if (!image)
    {
        images.RemoveKey(id);
        MarkChanged(KvReportChangeFlags::ContentChanged);
        return;
    }
    // The list keeps its own copy and the caller keeps the original. If no copy can be made, the
    // picture already stored under the id stays.
    if (IKvImage* copy = CopyImage(image))
        images.SetAt(id, copy);
    MarkChanged(KvReportChangeFlags::ContentChanged);
}

void KvListReportCtrl::UseSmallIcons()
{
    KvSmallIconHelper* helper = GetSmallIconHelper(true);
    // The stored copy makes the rows reserve an icon place and can serve cell images; the row
    // icons themselves are drawn by the helper, by number.
    if (helper)
        SetImage(helper->GetIconStrip(), SmallIconsImage);
}

IKvImage* KvListReportCtrl::GetImageById(int id) const
{
    return images.Lookup(id);
}

// --- the report's hooks -----------------------------------------------------------------------

bool KvListReportCtrl::DrawBackground(CGDIBuffer* context, const KvRect& frame, const KvRect& clip, bool dimmed)
{
    const bool drawn = KvColumnReportCtrl::DrawBackground(context, frame, clip, dimmed);
    // Comes after the inherited background so that what an empty list draws, such as a hint, lies
    // on top of it.
    if (GetItemCount() == 0)
        DrawEmptyBackground(context, frame);
    return drawn;
}

// Describes the cell under the point with the same rectangle that Draw uses. The point is set
// before GetCellInfo, so MakeLink can decide there whether the link is hot. When no row is hit,
// the description is left untouched.
bool KvListReportCtrl::GetCellInfoAt(const KvPoint& point, KvListCellInfo& info)
{
    int column = 0;
    KvReportCtrlItem* item = HitTestColumn(point, &column, 0);
    if (!item)
        return false;
    info.Reset(GetItemIndex(item), column);
    info.rect = ShowsColumns() && GetColumnCount() > 0 ? GetCellRect(item, column) : GetItemRect(item, true, true, false);
    info.point = point;
    info.hasPoint = true;
    GetCellInfo(info);
    return true;
}

bool KvListReportCtrl::IsHotPart(KvReportCtrlItem* item, int column, const KvPoint& point)
{
    if (!item)
        return false;
    // A fresh description for the given cell and point; GetCellInfo has to call MakeLink for it to
    // count as hot.
    KvListCellInfo info(this, GetItemIndex(item), column);
    info.rect = ShowsColumns() && GetColumnCount() > 0 ? GetCellRect(item, column) : GetItemRect(item, true, true, false);
    info.point = point;
    info.hasPoint = true;
    GetCellInfo(info);
    return info.linkHot;
}

int KvListReportCtrl::GetCursor(KvPoint* point)
{
    if (point)
    {
        KvListCellInfo info(this, -1, 0);
        if (GetCellInfoAt(*point, info) && info.cursor != 0)
            return info.cursor;
    }
    return KvColumnReportCtrl::GetCursor(point);
}

void KvListReportCtrl::GetScrollbarThickness(int* vertical, int* horizontal)
{
    KvColumnReportCtrl::GetScrollbarThickness(vertical, horizontal);
    // Tiles wrap to the width of the list, so no room is kept for a horizontal scroll bar.
    if (tileMode && horizontal)
        *horizontal = 0;
}

// Besides docking the bar, this step sets how many tiles share a row. It runs before the header's
// place is taken, so the number is known by then.
int KvListReportCtrl::LayoutFindBar(CLayoutHelper* layout)
{
    if (tileMode)
    {
        // Tiles per row; a tile of no width and no gap still takes a row of its own.
        const int pitch = tileWidth + tileHorizontalGap;
        int vertical = 0, horizontal = 0;
        GetScrollbarThickness(&vertical, &horizontal);
        // The vertical scroll bar is taken off first. A remaining width of 500 with tiles of 120
        // and a gap of 10 gives a pitch of 130 and 3 tiles a row; a list narrower than one tile
        // still gets 1.
        const int width = layout ? layout->GetWidth() - vertical : GetItemArea(false).Width();
        SetItemsPerRow(pitch > 0 ? std::max(1, width / pitch) : 1);
    }
    else
    {
        SetItemsPerRow(1);
    }
    return KvColumnReportCtrl::LayoutFindBar(layout);
}

bool KvListReportCtrl::IsTextTruncated(KvReportCtrlItem* /*item*/, int /*column*/, KvRect* /*rect*/)
{
    return false;
}

// Adds one rule to the inherited ones: outside tile mode, with the button down, a lasso may not
// begin on a cell's text, which leaves that spot to a plain click or drag. Blank space in a cell
// or below the rows is fine.
bool KvListReportCtrl::CanStartLasso(const KvPoint& point)
{
    if (!KvColumnReportCtrl::CanStartLasso(point))
        return false;
    if (!IsButtonDown() || tileMode)
        return true;
    KvListCellInfo info(this, -1, 0);
    if (!GetCellInfoAt(point, info))
        return true;
    return !info.IsPointOverText();
}

bool KvListReportCtrl::ShowsColumns()
{
    return !tileMode;
}

// Measures what the cell would show, so GetCellInfo is asked here too, but without a rectangle or
// point; an override must cope with both missing. A cell with no text, image or progress gives -1,
// which sets it apart from a cell that merely measures narrow.
int KvListReportCtrl::MeasureCellWidth(int column, KvReportCtrlItem* item, IKvFont* font)
{
    KvListCellInfo info(this, GetItemIndex(item), column);
    GetCellInfo(info);
    int width = 0;
    bool haveText = false;
    if (!info.noText)
    {
        KvString shown;
        info.GetText(shown);
        if (!shown.IsEmpty())
        {
            haveText = true;
            IKvFontManager* fonts = GetFontManager();
            width = fonts ? fonts->MeasureText(shown.GetString(), font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx : 0;
        }
    }
    const int imageWidth = info.GetImageSize(true).cx;
    if (imageWidth > 0)
        width += imageWidth;
    // A cell with a progress bar has a width even without text, because ProgressTextExtra is added
    // in place of TextExtra.
    if (info.progress < 0)
        return !haveText && imageWidth <= 0 ? -1 : width + TextExtra;
    return width + ProgressTextExtra;
}
