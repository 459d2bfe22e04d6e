// The pending install: the record the update check writes, and the start-up
// step that hands the package to the desktop's package installer.
#include "downloader/CReleaseChannels.h"

#include "downloader/CReleaseChannelValues.h"
#include "downloader/KvUpdatePackage.h"

#include "runtime/KvLog.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvProgram.h"
#include "ui/menus/KvMessageBoxInfo.h"

#include <atomic>

using namespace releasechannels;

namespace {

const wchar_t kInstallScope[] = L"CReleaseChannels::InstallPendingUpdate";

std::atomic<CReleaseChannels::MessageBoxHandler> s_messageBoxHandler{nullptr};

// Whether the user wants to retry an install that left the old version
// running. A box that cannot be shown keeps its preset cancel answer.
bool AskToRetry()
{
    const KvString retry = Translate(L"Retry Update");
    const KvString cancel = Translate(L"Cancel Update");
    KvMessageBoxInfo info;
    KvString text = Translate(L"There was a problem installing an update.\r\n\r\n");
    text += Translate(L"Please retry the update.");
    KvMessageBoxInfo::SetText(info.text, text);
    KvMessageBoxInfo::SetText(info.caption, Translate(L"Update"));
    info.AddAnswer(retry);
    info.AddAnswer(cancel);
    KvMessageBoxInfo::SetText(info.defaultAnswer, retry);
    KvMessageBoxInfo::SetText(info.cancelAnswer, cancel);
    KvMessageBoxInfo::SetText(info.result, cancel);
    if (CReleaseChannels::MessageBoxHandler handler = s_messageBoxHandler.load())
        handler(&info);
    else
        ShowMessageBox(&info, true);
    return retry == KvMessageBoxInfo::Text(info.result);
}

// Drops a package that may not be installed, with its record.
void DropPending(const KvString& path)
{
    KvFileSystem::DeleteFile(path);
    CReleaseChannels::SetPendingInstall(L"", L"");
}

} // namespace

void CReleaseChannels::SetMessageBoxHandler(MessageBoxHandler handler)
{
    s_messageBoxHandler.store(handler);
}

void CReleaseChannels::SetPendingInstall(const wchar_t* path, const wchar_t* version)
{
    KvOptionsKey key(kInstallerKey);
    const bool clear = (!path || !*path) && (!version || !*version);
    if (clear)
    {
        key.DeleteValue(kPendingPathValue);
        key.DeleteValue(kPendingVersionValue);
    }
    else
    {
        key.WriteString(kPendingPathValue, path ? path : L"");
        key.WriteString(kPendingVersionValue, version ? version : L"");
    }
    key.DeleteValue(kPendingRunCountValue);
    key.DeleteValue(kPendingInstallCountValue);
}

bool CReleaseChannels::GetPendingInstall(KvString* path, KvString* version)
{
    KvOptionsKey key(kInstallerKey);
    KvString file = key.ReadString(kPendingPathValue, L"");
    KvString text = key.ReadString(kPendingVersionValue, L"");
    if (!file.IsEmpty())
    {
        const int recorded = key.ReadInt(kPendingInstallCountValue, -1);
        const int installs = KvOptionsKey(kInstallerKey, true).ReadInt(kInstallCountValue, 0);
        // A recorded count that differs: a newer version was installed since.
        const bool waiting = recorded < 0 || recorded == installs;
        if (!waiting || !KvFileSystem::FileExists(file))
        {
            SetPendingInstall(L"", L"");
            file.Empty();
            text.Empty();
        }
    }
    if (path)
        *path = file;
    if (version)
        *version = text;
    return !file.IsEmpty();
}

bool CReleaseChannels::InstallPendingUpdate(bool ask)
{
    KvString path, version;
    if (!GetPendingInstall(&path, &version))
        return false;
    CLogScope scope(KV_LOG_GENERAL, kInstallScope);
    // The download folder may be writable by others: the package is checked
    // again right before it is handed on.
    KvString problem;
    if (!KvIsUpdatePackage(path, version, &problem))
    {
        scope.LogFormat(L"refusing the pending package %s: %s", path, problem);
        DropPending(path);
        return false;
    }
    KvOptionsKey key(kInstallerKey);
    const int runCount = key.ReadInt(kPendingRunCountValue, 0);
    if (runCount > 0 && ask && !AskToRetry())
    {
        scope.Log(L"the update is cancelled");
        DropPending(path);
        return false;
    }
    // The user confirms the installation in the desktop's package installer;
    // only an installer that started and ended well counts as an attempt.
    const wchar_t* argv[] = {L"xdg-open", path, nullptr};
    int status = -1;
    if (!RunProgramArgs(argv, &status, true))
    {
        scope.LogFormat(L"the package installer did not start (status %d)", status);
        return false;
    }
    key.WriteInt(kPendingInstallCountValue, KvOptionsKey(kInstallerKey, true).ReadInt(kInstallCountValue, 0));
    key.WriteInt(kPendingRunCountValue, runCount + 1);
    return true;
}
