// Names shared by the files of the self-update check: the settings values
// under "Installer" and the product definition texts it reads.
#pragma once

#include "core/KvString.h"
#include "core/KvTextConvert.h"
#include "system/KvSharedTools.h"

#include "settings/CProductInfo.h"

namespace releasechannels {

const wchar_t kInstallerKey[] = L"Installer";
const wchar_t kChannelValue[] = L"Release Channel - Channel";
const wchar_t kPasswordValue[] = L"Release Channel - Password";
const wchar_t kAllowBackgroundValue[] = L"Release Channel - Allow Background Update";
const wchar_t kDownloadsToKeepValue[] = L"Release Channel - Downloads To Keep";
const wchar_t kDownloadFolderValue[] = L"Release Channel - Download Folder";
const wchar_t kMaximumPackageValue[] = L"Release Channel - Maximum Package MiB";
const wchar_t kLastCheckDateValue[] = L"Release Channel - Last Check For Updates Date";
const wchar_t kLastCheckSuccessValue[] = L"Release Channel - Last Check For Updates Success";
const wchar_t kPendingPathValue[] = L"Release Channel - Pending Install";
const wchar_t kPendingVersionValue[] = L"Release Channel - Pending Install Version";
const wchar_t kPendingRunCountValue[] = L"Release Channel - Pending Install Run Count";
const wchar_t kPendingInstallCountValue[] = L"Release Channel - Pending Install Install Count";
// In the machine settings.
const wchar_t kInstallCountValue[] = L"Install - Install Count";

// Product names: 0 display name, 2 internal name.
const int kProductDisplayName = 0;
const int kProductInternalName = 2;

// A text of the product definition (a block it hands over, freed here);
// empty without one.
inline KvString TakeProductText(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}
inline KvString GetProductName(int kind)
{
    IProductInfo* info = GetProductInfo(true);
    return info ? TakeProductText(info->GetName(kind)) : KvString();
}
inline KvString GetProductVersion()
{
    IProductInfo* info = GetProductInfo(true);
    return info ? TakeProductText(info->GetVersion()) : KvString();
}
inline KvString GetProductURL(int id)
{
    IProductInfo* info = GetProductInfo(true);
    return info ? TakeProductText(info->GetURL(id)) : KvString();
}

} // namespace releasechannels
