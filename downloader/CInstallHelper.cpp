/*
 * Runs the set-up steps that are due when the stored install version differs from the product
 * version. CheckInstall registers the plug-ins, stores the new version and then updates the
 * install properties and counters. Once the version is stored, later calls return false without
 * doing anything until the product version changes.
 */
#include "downloader/CInstallHelper.h"

#include "downloader/CPluginInstaller.h"
#include "downloader/CReleaseChannels.h"
#include "downloader/CReleaseChannelValues.h"

#include "runtime/KvDate.h"
#include "runtime/KvLog.h"
#include "settings/KvOptionsKey.h"
#include "system/KvServerLibrary.h"

namespace {

const wchar_t kLogFunction[] = L"CInstallHelper::CheckInstall";

using releasechannels::kInstallerKey;
const wchar_t kPropertiesKey[] = L"Properties";

} // namespace

CInstallHelper::~CInstallHelper() {}

namespace {

KvString StoredVersion()
{
    KvOptionsKey key(kInstallerKey);
    return key.ReadString(L"Install Version", L"");
}

} // namespace

bool CInstallHelper::IsRegistrationDue()
{
    // The same test as in CheckInstall, but without changing anything. Only a difference counts,
    // so an older product version is due as well.
    return StoredVersion().CompareNoCase(releasechannels::GetProductVersion()) != 0;
}

bool CInstallHelper::CheckInstall(const KvStringArray& encoderPlugins, const KvStringArray& inputPlugins)
{
    const KvString version = releasechannels::GetProductVersion();
    // Read before the new version is written below, because it later tells an upgrade from a first
    // install.
    const KvString stored = StoredVersion();
    if (stored.CompareNoCase(version) == 0)
        return false;

    // A plug-in that fails is only logged. The version is stored all the same, so the failure does
    // not cause another attempt at the next call.
    for (int i = 0; i < encoderPlugins.GetCount(); ++i)
        if (!RegisterServerLibrary(encoderPlugins[i], true))
            LogFormat(KV_LOG_GENERAL, kLogFunction, L"the encoder plug-in %s did not register", encoderPlugins[i]);
    for (int i = 0; i < inputPlugins.GetCount(); ++i)
        if (!InstallPlugin(inputPlugins[i], true))
            LogFormat(KV_LOG_GENERAL, kLogFunction, L"the input plug-in %s did not install", inputPlugins[i]);

    {
        KvOptionsKey key(kInstallerKey);
        key.WriteString(L"Install Version", version);
    }
    SetFirstInstallProperties(!stored.IsEmpty());
    UpdateRunCounters(false);
    return true;
}

void CInstallHelper::SetFirstInstallProperties(bool upgrade)
{
    KvOptionsKey key(kPropertiesKey);
    key.WriteInt(L"Install - First Install", upgrade ? 0 : 1);
    if (upgrade)
    {
        key.WriteInt(L"File Associations - Set", 1);
        return;
    }
    key.WriteString(L"Install - First Install Date", KvDate::GetCurrentHTTPDateText());
    key.WriteInt(L"Install - Number Runs Total", 0);
}

void CInstallHelper::UpdateRunCounters(bool keepPending)
{
    {
        KvOptionsKey key(kPropertiesKey);
        key.WriteInt(L"Install - Number Runs After Last Install", 0);
    }
    {
        KvOptionsKey machine(kInstallerKey, true);
        // A missing count reads as 0, so the first install stores 1.
        machine.WriteInt(L"Install - Install Count", machine.ReadInt(L"Install - Install Count", 0) + 1);
    }
    if (!keepPending)
        CReleaseChannels::SetPendingInstall(L"", L"");
}
