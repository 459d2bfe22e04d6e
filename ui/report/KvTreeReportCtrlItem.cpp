#include "ui/report/KvTreeReportCtrlItem.h"

#include "core/KvNumeric.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/report/KvReportCtrlData.h"

#include <algorithm>

KvTreeReportCtrlItem::KvTreeReportCtrlItem(KvReportCtrlData* data) : KvReportCtrlItem(data) {}

int KvTreeReportCtrlItem::GetIdealWidth(bool measure, bool withoutExtra)
{
    int width = GetTextWidth(measure);
    if (!withoutExtra)
        width += kIdealWidthExtra;
    return std::max(0, std::min(width, kMaxIdealWidth));
}

int KvTreeReportCtrlItem::GetTextWidth(bool measure)
{
    KvString text;
    GetText(text, 0);
    KvReportCtrlData* data = GetData();
    if (measure)
    {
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
    return KvRoundHalfAway(KvTreeReportCtrlItem::GetHeight() * 120 / 100.0);
}

int KvRootReportCtrlItem::GetImageMargin()
{
    IKvSkinning* skin = GetSkinning(false);
    return skin && skin->HasItem(L"Tree", L"RootItemBackgound") ? 8 : 4;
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
