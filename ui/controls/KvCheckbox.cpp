/*
 * Draws, measures and hit-tests a check box, and toggles its state on a click. Painting and
 * pointer input are linked: OnDraw stores the band it used in m_hitRect, and HitTest lets only
 * points in that band through, so the pointer area follows the last paint. GetIdealSize reserves
 * the same box width and gap that OnDraw lays out, so a change to one must be made in both.
 */
#include "ui/controls/KvCheckbox.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>
#include <climits>

KvCheckbox::~KvCheckbox() = default;

KvControlWnd* KvCheckbox::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* box = new KvCheckbox();
    box->CreateWithText(KvWndPtr(parent), spec.text);
    box->SetCheck(spec.check);
    return box;
}

void KvCheckbox::SetCheck(int state)
{
    if (state == checkState)
        return;
    checkState = state;
    InvalidateRect(false, nullptr, 0);
}

bool KvCheckbox::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    // Without a valid item the paint ends here, and m_hitRect keeps the band of the last full
    // paint.
    IKvSkinningItem* item = GetValidSkinItem(L"Frame", L"CheckBox");
    if (!item)
        return true;
    CLayoutHelper layout(left, top, right, bottom);
    const KvSize box = item->GetScaledSize();
    const int gap = Scale(BoxGap);
    CLayoutHelper column = layout.SplitLeft(box.cx, gap, true);
    // The caption rectangle becomes the bounds of the text drawn in it.
    KvRect caption = layout.PlaceCenter(-1, -1, 0, false, false);
    DrawButtonText(buffer, &caption, GetCaption(), KvString(L"Frame::Checkbox"), false);

    IKvFontManager* fonts = GetFontManager();
    // Without a font service the line height is 0, so a caption of any height takes the branch for
    // several lines.
    const int line = fonts ? fonts->MeasureText(L"", GetFont(), 0, KV_TEXT_NO_LIMIT).cy : 0;
    KvRect boxRect;
    if (line < caption.Height())
    {
        // A caption of several lines: the box by the first one (the text is
        // centred vertically, so its first line need not be at the top).
        column.Remaining().top = caption.top + Scale(FirstLineOffset);
        boxRect = column.PlaceLeft(box.cx, box.cx, gap, false);
    }
    else
    {
        boxRect = column.PlaceLeft(box.cx, box.cx, gap, true);
    }
    // The cells come in pairs for each visual state, unchecked then checked: hot (1) uses cells 2
    // and 3, disabled (3) uses 6 and 7. A state outside 1 to 3 uses cells 0 and 1.
    const int image = 2 * (GetVisualState() >= KV_BUTTON_HOT && GetVisualState() <= KV_BUTTON_DISABLED
                               ? GetVisualState()
                               : KV_BUTTON_NORMAL);
    if (checkState == KV_CHECK_INDETERMINATE)
    {
        DrawSkinCell(item, buffer, boxRect, image);
        DrawSkinCell(item, buffer, boxRect, image + 1, MixedOpacity);
    }
    else
    {
        DrawSkinCell(item, buffer, boxRect, checkState != KV_CHECK_UNCHECKED ? image + 1 : image);
    }
    // Subtracting left and top turns paint coordinates into control coordinates: with left 10 and
    // a caption ending at 90, the band is 80 wide.
    m_hitRect = KvRect(0, 0, caption.right - left, bottom - top);
    if (IsClickable() && GetVisualState() != KV_BUTTON_DISABLED && HasFocus(false, true))
        DrawCaptionFocusRing(buffer, KvRect(left, top, right, bottom), boxRect, caption, !GetCaption().IsEmpty(),
                             Scale(2));
    return true;
}

KvSize KvCheckbox::GetIdealSize(const KvSizeRequest* request)
{
    KvSize box(Scale(FallbackBoxSize), Scale(FallbackBoxSize));
    if (IKvSkinningItem* item = GetValidSkinItem(L"Frame", L"CheckBox"))
        box = item->GetScaledSize();
    const int boxWidth = box.cx + Scale(BoxGap);
    // No request, or a width below 1, means no wrapping. Otherwise the caption wraps in what the
    // box and gap leave: with 20 for those, a request of 100 leaves 80, and one of 15 leaves 1,
    // not -5. The result can then be wider than the request.
    const int limit = request && request->width >= 1 ? request->width : INT_MAX;
    IKvFontManager* fonts = GetFontManager();
    const KvSize text = fonts ? fonts->MeasureText(GetCaption().GetString(), GetFont(), KV_TEXT_MARKUP,
                                                   limit == INT_MAX ? KV_TEXT_NO_LIMIT : std::max(1, limit - boxWidth))
                              : KvSize();
    return KvSize(text.cx + boxWidth, std::max(text.cy, box.cy) + Scale(4));
}

bool KvCheckbox::HitTest(KvPoint* point, int kind)
{
    return KvButtonBase::HitTest(point, kind) && m_hitRect.Contains(*point);
}

void KvCheckbox::Click()
{
    // Checked becomes unchecked; unchecked and indeterminate become checked.
    SetCheck(checkState == KV_CHECK_CHECKED ? KV_CHECK_UNCHECKED : KV_CHECK_CHECKED);
    KvButtonBase::Click();
}
