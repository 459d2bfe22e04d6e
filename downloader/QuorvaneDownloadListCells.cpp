#include "downloader/QuorvaneDownloadListCells.h"

#include "downloader/CXMLParameterHelper.h"

#include "system/IKvImage.h"

void KvReadDownloadStatusCell(const KvString& columnText, KvString& cellText, int& progressPercentage)
{
    progressPercentage = -1;
    if (!CXMLParameterHelper::IsParameterText(columnText.GetString()))
    {
        cellText = columnText;
        return;
    }
    CXMLParameterHelper bag(columnText.GetString());
    cellText = bag.GetString(L"Text", L"");
    progressPercentage = bag.Has(L"ProgressPercentage") ? bag.GetInt(L"ProgressPercentage", -1) : -1;
}

bool KvDrawDownloadListLogo(IKvImage* logo, IKvImage* target, const KvRect& rect)
{
    if (!logo || !target || rect.IsEmpty())
        return false;
    struct OpacityKeeper
    {
        IKvImage* image;
        int opacity;
        ~OpacityKeeper() { image->SetOpacity(opacity); }
    } keeper{logo, logo->GetOpacity()};
    logo->SetOpacity(KvDownloadListLogoOpacity);
    return logo->StretchTo(target, rect, nullptr);
}
