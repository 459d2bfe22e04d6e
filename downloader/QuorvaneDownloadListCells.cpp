/*
 * Works out what a download list cell shows and paints a logo over the list. A cell's column text
 * is first read into words and a progress number, and words too wide for the cell can then be cut
 * to a pixel width. Drawing the logo takes its place from the fitting function. The functions keep
 * nothing between calls.
 */
#include "downloader/QuorvaneDownloadListCells.h"

#include "downloader/CXMLParameterHelper.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

namespace {

const wchar_t kEllipsis[] = L"\u2026";

int LineWidth(IKvFontManager* fonts, const KvString& text, IKvFont* font)
{
    return fonts->MeasureText(text.GetString(), font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
}

} // namespace

void KvReadDownloadStatusCell(const KvString& columnText, KvString& cellText, int& progressPercentage)
{
    // Set before the early return, so plain text also comes back without progress.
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

KvString KvFitDownloadCellText(const KvString& text, IKvFont* font, int width)
{
    IKvFontManager* fonts = GetFontManager();
    // Without a font manager nothing can be measured, so the text comes back whole even if it is
    // too wide.
    if (!fonts || text.IsEmpty() || LineWidth(fonts, text, font) <= width)
        return text;
    // The longest start that fits with the ellipsis after it.
    int low = 0, high = text.GetLength();
    // A binary search in which low is 0 or a length that fitted. Rounding middle up keeps it
    // moving: with low 3 and high 4, rounding down would try 3 forever. If nothing fits, low stays
    // 0 and the result is the ellipsis alone.
    while (low < high)
    {
        const int middle = (low + high + 1) / 2;
        KvString part = text.Left(middle);
        part.TrimRight();
        if (LineWidth(fonts, part + kEllipsis, font) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    KvString fitted = text.Left(low);
    fitted.TrimRight();
    return fitted + kEllipsis;
}

KvRect KvDownloadListLogoRect(int logoWidth, int logoHeight, const KvRect& rect)
{
    if (logoWidth <= 0 || logoHeight <= 0 || rect.IsEmpty())
        return KvRect();
    // The whole logo, scaled by the side that fits first.
    int width = rect.Width();
    // The product is taken in 64 bits so that large sides don't overflow. A 200 by 100 logo in a
    // 100 by 20 rectangle first gets height 50, which is too tall, so it becomes 40 by 20 and
    // starts 30 pixels in.
    int height = int(int64_t(width) * logoHeight / logoWidth);
    if (height > rect.Height())
    {
        height = rect.Height();
        width = int(int64_t(height) * logoWidth / logoHeight);
    }
    const int left = rect.left + (rect.Width() - width) / 2;
    const int top = rect.top + (rect.Height() - height) / 2;
    return KvRect(left, top, left + width, top + height);
}

bool KvDrawDownloadListLogo(IKvImage* logo, IKvImage* target, const KvRect& rect)
{
    if (!logo || !target || rect.IsEmpty())
        return false;
    const KvRect at = KvDownloadListLogoRect(logo->GetWidth(), logo->GetHeight(), rect);
    // A very flat logo can round down to nothing: 1000 by 1 in a width of 100 gets height 0.
    if (at.IsEmpty())
        return false;
    // Must be built before SetOpacity below, since it records the opacity to put back; its
    // destructor runs after StretchTo has finished.
    struct OpacityKeeper
    {
        IKvImage* image;
        int opacity;
        ~OpacityKeeper() { image->SetOpacity(opacity); }
    } keeper{logo, logo->GetOpacity()};
    logo->SetOpacity(KvDownloadListLogoOpacity);
    return logo->StretchTo(target, at, nullptr);
}
