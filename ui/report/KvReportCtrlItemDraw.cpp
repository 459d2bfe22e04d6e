// A row painting itself: its text colour, background, expand button, check
// box, image and text, in the drawing layer's pass 1.
#include "ui/report/KvReportCtrlItem.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/report/KvReportCtrlDraw.h"
#include "ui/window/CGDIBuffer.h"

#include <algorithm>

namespace {

bool SameFont(const KvFontDescriptor& a, const KvFontDescriptor& b)
{
    return a.Height == b.Height && a.Weight == b.Weight && a.Italic == b.Italic && a.Strikeout == b.Strikeout &&
           a.IntraLineTrim == b.IntraLineTrim && a.TypeName == b.TypeName;
}

// The expand button: the skin's element at its size (16 x 16 at most),
// centred, else a plus or minus in a 9-pixel square.
void DrawExpandButton(CGDIBuffer* context, const KvRect& button, bool expanded)
{
    IKvSkinning* skin = GetSkinning(false);
    if (skin && skin->HasItem(L"Tree", L"ExpandButton"))
    {
        if (IKvSkinningItem* item = skin->GetItem(L"Tree", L"ExpandButton", false))
        {
            const KvSize ideal = item->GetScaledSize();
            const int w = std::min(ideal.cx, int(KvReportCtrlLayout::kBoxSize));
            const int h = std::min(ideal.cy, int(KvReportCtrlLayout::kBoxSize));
            const int x = button.left + (button.Width() - w) / 2, y = button.top + (button.Height() - h) / 2;
            item->Draw(context->GetImage(), context->ToImage(KvRect(x, y, x + w, y + h)), expanded ? 1 : 0);
            return;
        }
    }
    const int side = KvReportCtrlDraw::PlusMinusSize;
    const uint32_t colour = uint32_t(GetSkinColor(KvReportCtrlDraw::PlusMinusColour));
    const int x = button.left + (button.Width() - side) / 2, y = button.top + (button.Height() - side) / 2;
    context->Draw3dRect(KvRect(x, y, x + side, y + side), colour, colour);
    const int middle = side / 2;
    context->DrawLine(x + 2, y + middle, x + side - 2, y + middle, colour);
    if (!expanded)
        context->DrawLine(x + middle, y + 2, x + middle, y + side - 2, colour);
}

}  // namespace

KvReportCtrlDraw* KvReportCtrlItem::GetDrawControl() const
{
    return dynamic_cast<KvReportCtrlDraw*>(m_data);
}

uint32_t KvReportCtrlItem::GetTextColor(KvReportCtrlDraw* control, bool selected, bool hot, bool dimmed)
{
    if (!control)
        return 0;
    const KvReportCtrlColors& colors = control->GetColors();
    if (!dimmed && !HasFlag(KvReportItemFlags::Disabled))
        return (selected ? colors.selectedTextColor : hot ? colors.overTextColor : colors.textColor) & 0xFFFFFFu;
    return KvBlendColorChannels(colors.textColor, colors.backColor, 153);
}

bool KvReportCtrlItem::Draw(KvReportDrawContext* pass, CGDIBuffer* context)
{
    KvReportCtrlDraw* control = GetDrawControl();
    if (!pass || !context || !control || pass->pass != 1)
        return false;
    KvRect row, button, image, text, background, check;
    if (!GetRects(control, &row, &button, &image, &text, &background, &check) || row.IsEmpty())
        return false;
    const bool selected = control->IsItemDrawnSelected(this);
    const bool hot = pass->pointerInside && !HasFlag(KvReportItemFlags::Unselectable) &&
                     !HasFlag(KvReportItemFlags::Hidden) && row.Contains(pass->pointer);

    // The row's font: the report's, adjusted for the row; a new font only
    // when the adjustment changed it.
    IKvFont* base = control->GetFont();
    IKvFont* font = base;
    IKvFont* made = nullptr;
    KvFontDescriptor descriptor;
    if (base && descriptor.FromFont(base))
    {
        const KvFontDescriptor original(descriptor);
        AdjustFont(control, descriptor);
        if (!SameFont(original, descriptor))
        {
            made = descriptor.CreateFont();
            if (made)
                font = made;
        }
    }

    DrawBackground(control, context, selected, background.left, background.top, background.right, background.bottom,
                   hot, pass->dimmed);
    if (!button.IsEmpty())
        DrawExpandButton(context, button, IsExpandedFlag());
    DrawCheckBox(control, context, check.left, check.top, check.right, check.bottom);
    if (!image.IsEmpty() && GetImage() >= 0)
        control->DrawImage(GetImage(), context, image.left, image.top, image.right, image.bottom);
    DrawText(control, context, text, row, font, GetTextColor(control, selected, hot, pass->dimmed));
    delete made;
    return true;
}

bool KvReportCtrlItem::DrawBackground(KvReportCtrlDraw* control, CGDIBuffer* context, bool selected, int left,
                                      int top, int right, int bottom, bool hot, bool dim)
{
    if (!control || !context)
        return false;
    const KvReportCtrlColors& colors = control->GetColors();
    const KvString section = control->GetTreeStyle() ? KvString(L"Tree") : colors.skinSection;
    const KvRect r = context->ToImage(KvRect(left, top, right, bottom));
    const uint32_t shade = colors.GetRowBackColor(order);
    // The control's background lies behind the rows already; only another
    // shade is painted over it.
    DrawSkinnedSelection(context->GetImage(), r.left, r.top, r.right, r.bottom, selected, control->IsFocused(), hot,
                         dim, int(shade), int(colors.selectedBackColor), -1, int(colors.overBackColor),
                         int(colors.disabledBackColor), section.GetString(), colors.selectionElement.GetString(),
                         shade != colors.backColor);
    return true;
}

void KvReportCtrlItem::DrawRowText(CGDIBuffer* context, const KvRect& textRect, IKvFont* font, uint32_t colour,
                                   KvRect* drawn)
{
    IKvImage* image = context ? context->GetImage() : nullptr;
    if (!image)
        return;
    KvString text;
    GetText(text, 0);
    // One line, as rows are: a long text is cut at the rectangle, never wrapped.
    const int flags = KV_TEXT_VCENTER | KV_TEXT_SINGLE_LINE | (HasFlag(KvReportItemFlags::CenterText) ? KV_TEXT_CENTER : 0);
    KvRect r = context->ToImage(textRect);
    image->DrawText(text.GetString(), &r, colour, font, flags, -1, 255);
    if (drawn)
    {
        const KvPoint origin = context->GetOrigin();
        *drawn = r.Translated(-origin.x, -origin.y);
    }
}

bool KvReportCtrlItem::DrawText(KvReportCtrlDraw* control, CGDIBuffer* context, const KvRect& textRect,
                                const KvRect& rowRect, IKvFont* font, uint32_t colour)
{
    (void)control;
    (void)rowRect;
    DrawRowText(context, textRect, font, colour, nullptr);
    return true;
}

void KvReportCtrlItem::DrawCheckBox(KvReportCtrlDraw* control, CGDIBuffer* context, int left, int top, int right,
                                    int bottom)
{
    if (!control || left >= right || top >= bottom)
        return;
    control->DrawCheckBox(m_data ? m_data->GetCheckState(this, nullptr) : GetCheckBits(), context, left, top, right,
                          bottom);
}
