// The release channels' table and settings, the due rule of background
// checks and the folder and file names of downloaded packages.
#include "downloader/CReleaseChannels.h"

#include "downloader/CReleaseChannelValues.h"

#include "runtime/KvDate.h"
#include "runtime/KvTimeZone.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"

#include <cmath>

using namespace releasechannels;

namespace {

// Holds one constant table of channels and the rules built on it: how long background checks wait,
// where packages land and what they are called. IsBackgroundCheckDue loads fresh settings and sets
// the channel's interval against the date and success mark that the check stores under the same
// settings key. Load and GetDownloadFolder both measure a configured folder against
// GetDefaultDownloadFolder. Load also corrects values and may delete one from the store, so it is
// more than a read.
struct Channel
{
    const wchar_t* name;
    const wchar_t* note;
    const wchar_t* folder;
    double intervalHours;
};
// The row index is the channel number, in the order ChannelStable, ChannelLatest, ChannelBeta. The
// stored setting holds that same number, so a new row belongs at the end.
const Channel kChannels[] = {
    {L"Stable", L" (recommended)", L"stable", 48.0},
    {L"Latest", L" (may be less stable)", L"latest", 4.0},
    {L"Beta", L" (requires password)", L"beta", 1.0},
};
const double kUnknownChannelIntervalHours = 24.0;
const double kBetaWindowIntervalHours = 1.0 / 12.0;
// The hours since a check that never happened (or whose date cannot be read).
const double kNoCheckHours = 1000000.0;
// A failed check is not repeated sooner than this.
const double kRetryAfterFailureHours = 1.0;

const Channel* FindChannel(int channel)
{
    if (channel < 0 || channel >= int(sizeof kChannels / sizeof kChannels[0]))
        return nullptr;
    return &kChannels[channel];
}

// The beta window: weekdays 16:00 to 18:59 of the time that is UTC - 6
// hours, one hour later while United States daylight saving time applies.
bool InBetaWindow()
{
    KvDate shifted = KvDate::GetCurrentDate();
    shifted.LocalToUTC();
    shifted = KvDate(shifted.GetValue() - 6 * KvDateOneHour);
    // Tested on the shifted date, so the machine's own zone plays no part. 21:30 UTC gives 15:30
    // in January, outside the window, and 16:30 in July, inside it.
    if (shifted.IsDaylightSaving(KvDaylightSavingUnitedStates))
        shifted = KvDate(shifted.GetValue() + KvDateOneHour);
    KvDateFields fields;
    fields.SetFromDate(shifted.GetValue());
    // The weekend is judged after the shift too: in winter, Saturday 00:30 UTC is still Friday
    // 18:30 here and counts.
    if (!fields.IsValid() || shifted.IsWeekend())
        return false;
    return fields.GetHour() >= 16 && fields.GetHour() <= 18;
}

bool StartsWithNoCase(const KvString& text, const KvString& prefix)
{
    return !prefix.IsEmpty() && text.StartsWith(prefix, true);
}

} // namespace

KvString CReleaseChannels::GetChannelName(int channel, bool withNote)
{
    const Channel* row = FindChannel(channel);
    if (!row)
        return KvString();
    KvString name = Translate(row->name);
    if (withNote)
        name += Translate(row->note);
    return name;
}

KvString CReleaseChannels::GetChannelFolder(int channel)
{
    const Channel* row = FindChannel(channel);
    return row ? KvString(row->folder) : KvString();
}

double CReleaseChannels::GetBackgroundIntervalHours(int channel)
{
    const Channel* row = FindChannel(channel);
    if (!row)
        return kUnknownChannelIntervalHours;
    if (channel == ChannelBeta && InBetaWindow())
        return kBetaWindowIntervalHours;
    return row->intervalHours;
}

bool CReleaseChannels::IsBackgroundCheckDue()
{
    CReleaseChannelSettings settings;
    settings.Load();
    if (!settings.AllowBackgroundUpdate)
        return false;
    KvOptionsKey key(kInstallerKey);
    double hours = kNoCheckHours;
    KvDate last;
    if (last.SetFromText(key.ReadString(kLastCheckDateValue), true) && !last.IsEmpty())
    {
        // Dates are whole seconds: rounding to milliseconds keeps an exact
        // interval from reading as a hair too short.
        hours = std::round(last.GetAge(0.0) * 86400000.0) / 3600000.0;
    }
    // Equal counts as due: an age of 1/6 day rounds to 14400000 ms, exactly 4.0 hours, and meets
    // the latest channel's 4.0.
    if (GetBackgroundIntervalHours(settings.Channel) > hours)
        return false;
    // A missing mark reads as success. The one-hour wait matters only for the 5-minute beta
    // interval, as the other intervals are an hour or longer: 10 minutes after a failed check the
    // first test passes and this one refuses.
    return key.ReadInt(kLastCheckSuccessValue, 1) != 0 || hours >= kRetryAfterFailureHours;
}

KvString CReleaseChannels::GetDefaultDownloadFolder(bool create)
{
    KvString folder = KvFileSystem::GetDirectoryAppdata();
    folder.EnsureSingleTrailingChar(L'/');
    folder += L"Install/";
    if (create)
        KvFileSystem::CreateDirectory(folder);
    return folder;
}

KvString CReleaseChannels::GetDownloadFolder(const CReleaseChannelSettings& settings)
{
    KvString folder;
    if (!settings.DownloadFolder.IsEmpty())
    {
        folder = settings.DownloadFolder;
        // The slash goes on before the comparison because the default folder ends in one; without
        // it, that folder itself would not match.
        folder.EnsureSingleTrailingChar(L'/');
        if (!StartsWithNoCase(folder, GetDefaultDownloadFolder(false)))
        {
            // The sub-folder keeps the later pruning of old packages away from other files in the
            // folder the user chose.
            folder += GetProductName(kProductInternalName);
            folder += L"/";
        }
        if (!KvFileSystem::CreateDirectory(folder, true))
            folder.Empty();
    }
    if (folder.IsEmpty() || !KvFileSystem::DirectoryExists(folder))
        folder = GetDefaultDownloadFolder(true);
    return folder;
}

KvString CReleaseChannels::GetPackageFileName(const wchar_t* internalName, uint64_t version)
{
    KvString name(internalName ? internalName : L"");
    name.RemoveChar(L' ');
    // Each version part takes 16 bits, major on top: 1.2.5 is 0x0001000200050000, and the shifts
    // by 48, 32 and 16 give 1, 2 and 005.
    name.AppendFormat(L"%d%d%03d.deb", unsigned(version >> 48) & 0xFFFF, unsigned(version >> 32) & 0xFFFF,
                      unsigned(version >> 16) & 0xFFFF);
    return name;
}

void CReleaseChannelSettings::Load()
{
    KvOptionsKey key(kInstallerKey);
    Channel = key.ReadInt(kChannelValue, 0);
    Password = key.ReadString(kPasswordValue, L"", 0, KvGetPassphrase(KvPassphraseReleaseChannel));
    AllowBackgroundUpdate = key.ReadInt(kAllowBackgroundValue, 1) != 0;
    DownloadsToKeep = key.ReadInt(kDownloadsToKeepValue, 5);
    DownloadFolder = key.ReadString(kDownloadFolderValue, L"");
    MaximumPackageMiB = key.ReadInt(kMaximumPackageValue, 512);
    if (MaximumPackageMiB <= 0)
        MaximumPackageMiB = 512;
    if (StartsWithNoCase(DownloadFolder, CReleaseChannels::GetDefaultDownloadFolder(false)))
    {
        DownloadFolder.Empty();
        key.DeleteValue(kDownloadFolderValue);
    }
    // The password becomes a folder of the feed URL; an empty one would leave a double slash
    // there. The change is in memory, but a later Save of this object stores it.
    if (Channel == CReleaseChannels::ChannelBeta && !Password.ConsistsOf(true, true, L"", 4, 16))
        Channel = CReleaseChannels::ChannelLatest;
}

void CReleaseChannelSettings::Save() const
{
    KvOptionsKey key(kInstallerKey);
    key.WriteInt(kChannelValue, Channel);
    key.WriteString(kPasswordValue, Password, 0, KvGetPassphrase(KvPassphraseReleaseChannel));
    key.WriteInt(kAllowBackgroundValue, AllowBackgroundUpdate ? 1 : 0);
    key.WriteInt(kDownloadsToKeepValue, DownloadsToKeep);
    // An empty folder passes this test and is stored as empty, which Load reads as the default.
    if (!StartsWithNoCase(DownloadFolder, CReleaseChannels::GetDefaultDownloadFolder(false)))
        key.WriteString(kDownloadFolderValue, DownloadFolder);
}
