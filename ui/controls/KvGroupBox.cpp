/*
 * Paints a skinned frame whose top border doubles as the header behind a bold caption. OnDraw
 * looks up the border items afresh, derives the geometry from their sizes and the measured
 * caption, then paints borders, caption area and text in that order. GetHeaderHeight applies the
 * same header rule as OnDraw, so the two must change together.
 */
#include "ui/controls/KvGroupBox.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>
#include <memory>

namespace {

const wchar_t kElement[] = L"Groupbox";

// Pairs a border item with its size for the length of one call, so no skin pointer is kept between
// paints. Without an item the size keeps its default.
struct Border
{
    IKvSkinningItem* item = nullptr;
    KvSize size;

    explicit Border(const wchar_t* name) : item(GetValidSkinItem(kElement, name))
    {
        if (item)
            size = item->GetSize();
    }
};

}  // namespace

KvGroupBox::~KvGroupBox() = default;

KvControlWnd* KvGroupBox::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* box = new KvGroupBox();
    const bool dialog = parent && parent->IsKindOf("KvControlsWnd");
    box->Create(dialog ? KvWndPtr(parent) : KvWndPtr(), spec.text);
    return box;
}

bool KvGroupBox::Create(const KvWndPtr& parent, const KvString& caption)
{
    // Set before the window is created, so anything that asks for the text during creation already
    // gets it.
    m_caption = caption;
    return KvControlWnd::Create(parent);
}

int KvGroupBox::GetHeaderHeight(int textHeight)
{
    return std::max(Border(L"TopBorder").size.cy, textHeight + 2);
}

void KvGroupBox::SetWindowText(const KvString& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    InvalidateRect(false, nullptr, 0);
}

bool KvGroupBox::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    IKvFontManager* fonts = GetFontManager();
    // This test also covers the unchecked GetSkinning call for the text colour further down.
    if (!GetSkinning(false) || !fonts)
        return true;
    // Owned by this paint and freed on return; both the measuring and the drawing of the caption
    // need it alive.
    std::unique_ptr<IKvFont> bold(fonts->GetScaledFont(100, CaptionWeight, false));
    // Only a doubled ampersand is special: no control underlines a mnemonic.
    KvString caption(m_caption);
    caption.Replace(L"&&", L"&");
    const KvSize text = fonts->MeasureText(caption.GetString(), bold.get(), KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);

    const Border leftBorder(L"LeftBorder"), rightBorder(L"RightBorder"), topBorder(L"TopBorder"),
        bottomBorder(L"BottomBorder");
    // A top picture 12 high and text 15 high give a header of 17 with the caption 1 below the top;
    // a picture 24 high with text 14 high gives 24 and 5.
    const int header = std::max(topBorder.size.cy, text.cy + 2);
    const int captionTop = top + (header - text.cy) / 2;
    const KvRect captionRect(left + CaptionIndent, captionTop, left + CaptionIndent + text.cx, captionTop + text.cy);

    // The side borders take the corners, and the other two are stretched between them. A missing
    // item is simply not drawn.
    DrawSkinCell(leftBorder.item, buffer, KvRect(left, top, left + leftBorder.size.cx, bottom), 0);
    DrawSkinCell(rightBorder.item, buffer, KvRect(right - rightBorder.size.cx, top, right, bottom), 0);
    const int innerLeft = left + leftBorder.size.cx, innerRight = right - rightBorder.size.cx;
    DrawSkinCell(bottomBorder.item, buffer, KvRect(innerLeft, bottom - bottomBorder.size.cy, innerRight, bottom), 0);
    DrawSkinCell(topBorder.item, buffer, KvRect(innerLeft, top, innerRight, top + header), 0);
    if (caption.IsEmpty())
        return true;
    // Painted after the top border, which it overlaps, and before the text it backs. With left at
    // 0 and a caption 60 wide it runs from 6 to 86.
    DrawSkinCell(GetValidSkinItem(kElement, L"CaptionArea"), buffer,
                 KvRect(left + CaptionIndent - CaptionAreaLead, captionTop - CaptionAreaRise,
                        captionRect.right + CaptionAreaLead, captionRect.bottom + CaptionAreaRise),
                 0);
    if (IKvImage* image = buffer->GetImage())
    {
        const int colour = GetSkinning(false)->GetValue(kElement, L"TextColor", -1, false, false);
        KvRect drawn = buffer->ToImage(captionRect);
        // Uses the same string, font and markup flag as the measuring above, which is what makes
        // the text fit captionRect.
        image->DrawText(caption.GetString(), &drawn, uint32_t(colour), bold.get(), KV_TEXT_MARKUP, -1, -1);
    }
    return true;
}
