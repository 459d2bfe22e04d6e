/*
 * Sizes and paints report rows: the plain row measures or estimates its text width, and the header
 * and tile rows scale the plain row's height. The header row looks its skin element up on each
 * call, so nothing about the skin is kept in the row. The picture variant draws its text first,
 * because where that text ends decides where the picture goes.
 */
#include "ui/report/KvTreeReportCtrlItem.h"

#include "core/KvNumeric.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/report/KvReportCtrlDraw.h"
#include "ui/window/CGDIBuffer.h"

#include <algorithm>

KvTreeReportCtrlItem::KvTreeReportCtrlItem(KvReportCtrlData* data) : KvReportCtrlItem(data) {}

int KvTreeReportCtrlItem::GetIdealWidth(bool measure, bool withoutExtra)
{
    int width = GetTextWidth(measure);
    if (!withoutExtra)
        width += kIdealWidthExtra;
    // The limit comes after the extra, so a text 610 wide gives 654 and is cut to 640.
    return std::max(0, std::min(width, kMaxIdealWidth));
}

int KvTreeReportCtrlItem::GetTextWidth(bool measure)
{
    KvString text;
    GetText(text, 0);
    KvReportCtrlData* data = GetData();
    if (measure)
    {
        // Without a font service, measuring falls through to the estimate below.
        if (IKvFontManager* fonts = GetFontManager())
            return fonts->MeasureText(text, data ? data->GetMeasureFont() : nullptr, KV_TEXT_SINGLE_LINE,
                                      KV_TEXT_NO_LIMIT)
                .cx;
    }
    const int charWidth = data ? data->GetAverageCharWidth() : KvReportCtrlData::kDefaultAverageCharWidth;
    return KvRoundHalfAway(double(charWidth) * text.GetLength() * 1.1);
}

KvRootReportCtrlItem::KvRootReportCtrlItem(KvReportCtrlData* data) : KvTreeReportCtrlItem(data) {}

int KvRootReportCtrlItem::GetHeight()
{
    // Dividing by 100.0 keeps the fraction for the rounding: a base height of 18 gives 21.6 and so
    // 22, where integer division would give 21.
    return KvRoundHalfAway(KvTreeReportCtrlItem::GetHeight() * 120 / 100.0);
}

int KvRootReportCtrlItem::GetImageMargin()
{
    IKvSkinning* skin = GetSkinning(false);
    return skin && skin->HasItem(L"Tree", L"RootItemBackgound") ? 8 : 4;
}

bool KvRootReportCtrlItem::DrawBackground(KvReportCtrlDraw* control, CGDIBuffer* context, bool selected, int left,
                                          int top, int right, int bottom, bool hot, bool dim)
{
    IKvSkinning* skin = GetSkinning(false);
    // The lookup asks for no default item, so a skin without this element leaves a null here and
    // the plain background takes over.
    IKvSkinningItem* item =
        skin && skin->HasItem(L"Tree", L"RootItemBackgound") ? skin->GetItem(L"Tree", L"RootItemBackgound", false)
                                                             : nullptr;
    if (!item || !context)
        return KvTreeReportCtrlItem::DrawBackground(control, context, selected, left, top, right, bottom, hot, dim);
    item->Draw(context->GetImage(), context->ToImage(KvRect(left, top, right, bottom)), selected ? 2 : hot ? 1 : 0);
    return true;
}

KvPostTextImageRootReportCtrlItem::KvPostTextImageRootReportCtrlItem(KvReportCtrlData* data, const wchar_t* path)
    : KvRootReportCtrlItem(data), m_image(CreateImage())
{
    // A null path counts as a failed load; the nulled pointer is what DrawText later tests.
    if (m_image && (!path || !m_image->LoadFile(path, KV_IMAGE_DEFAULT_TRANSPARENCY)))
    {
        delete m_image;
        m_image = nullptr;
    }
    if (m_image)
        m_image->Finish(KV_IMAGE_FINISH_ALPHA);
}

KvPostTextImageRootReportCtrlItem::~KvPostTextImageRootReportCtrlItem()
{
    delete m_image;
}

bool KvPostTextImageRootReportCtrlItem::DrawText(KvReportCtrlDraw* control, CGDIBuffer* context,
                                                 const KvRect& textRect, const KvRect& rowRect, IKvFont* font,
                                                 uint32_t colour)
{
    (void)control;
    KvRect drawn;
    DrawRowText(context, textRect, font, colour, &drawn);
    if (!m_image || !context || !context->GetImage())
        return true;
    // Text ending at 100 puts the picture at 126, text ending at 200 at 202. A picture 16 wide
    // then needs textRect.right to be at least 218, or it is left out whole.
    const int left = std::max(drawn.right + kImageGap, kImageMinLeft);
    const int width = m_image->GetWidth();
    if (left + width > textRect.right)
        return true;
    // Draw mode 3 lays the picture over the row as blending does.
    m_image->SetDrawMode(3);
    m_image->StretchTo(context->GetImage(), context->ToImage(KvRect(left, rowRect.top, left + width, rowRect.bottom)),
                       nullptr);
    return true;
}

KvMediaRootReportCtrlItem::KvMediaRootReportCtrlItem(KvReportCtrlData* data) : KvTreeReportCtrlItem(data)
{
    ModifyFlags(0, KvReportItemFlags::CenterText);
}

bool KvMediaRootReportCtrlItem::IsTile()
{
    return true;
}

int KvMediaRootReportCtrlItem::GetHeight()
{
    return KvRoundHalfAway(KvTreeReportCtrlItem::GetHeight() * 250 / 100.0);
}
