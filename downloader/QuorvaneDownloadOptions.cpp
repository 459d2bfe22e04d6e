/*
 * Moves five user settings between one options key and the fields of an object. The constructor
 * loads at once, so a new object already holds the stored values or their defaults. Changes to the
 * fields stay in memory until Save writes them.
 */
#include "downloader/QuorvaneDownloadOptions.h"

#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"
#include "system/KvFileSystem.h"

namespace {

const wchar_t kKey[] = L"Properties";
const wchar_t kUsername[] = L"Username";
const wchar_t kPassword[] = L"Password";
const wchar_t kDownloadFolder[] = L"Download Folder";
const wchar_t kMaximumConcurrent[] = L"Maximum Concurrent Downloads";
const wchar_t kOpenWhenComplete[] = L"Complete - Open Download Folder";
const wchar_t kProductWord[] = L"Quorvane";

} // namespace

QuorvaneDownloadOptions::QuorvaneDownloadOptions()
{
    Load();
}

QuorvaneDownloadOptions::~QuorvaneDownloadOptions() = default;

KvString QuorvaneDownloadOptions::GetDefaultDownloadFolder()
{
    KvString folder = KvFileSystem::GetDirectoryMusic();
    // The empty test comes first because the index of the last character would otherwise be -1.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'/')
        folder += L"/";
    folder += kProductWord;
    folder += L"/";
    return folder;
}

KvFilename QuorvaneDownloadOptions::FolderFromSetting(const KvString& text)
{
    const int wordLength = int(wcslen(kProductWord));
    // The comparison ignores case and looks only at the start: "quorvane/x" gives the default
    // folder, while "/data/Quorvane" is kept.
    if (text.IsEmpty() || (text.GetLength() >= wordLength && text.Left(wordLength).CompareNoCase(kProductWord) == 0))
        return KvFilename(GetDefaultDownloadFolder());
    return KvFilename(text);
}

void QuorvaneDownloadOptions::Load()
{
    KvOptionsKey key(kKey);
    userName = key.ReadString(kUsername, L"");
    // Save must use the same passphrase, or the stored password could not be read back.
    password = key.ReadString(kPassword, L"", 0, KvGetPassphrase(KvPassphraseStorePassword));
    // A missing entry reads as empty, which FolderFromSetting turns into the default folder.
    downloadFolder = FolderFromSetting(key.ReadString(kDownloadFolder, L""));
    maximumConcurrent = key.ReadInt(kMaximumConcurrent, DefaultMaximumConcurrent);
    openFolderWhenComplete = key.ReadInt(kOpenWhenComplete, 1) != 0;
}

bool QuorvaneDownloadOptions::Save()
{
    KvOptionsKey key(kKey);
    bool written = key.WriteString(kUsername, userName);
    // The write stands before the && so that it still runs after an earlier one has failed. Every
    // setting is tried, and the result is true only if all were written.
    written = key.WriteString(kPassword, password, 0, KvGetPassphrase(KvPassphraseStorePassword)) && written;
    written = key.WriteString(kDownloadFolder, downloadFolder.GetXMLFNText()) && written;
    written = key.WriteInt(kMaximumConcurrent, maximumConcurrent) && written;
    written = key.WriteInt(kOpenWhenComplete, openFolderWhenComplete ? 1 : 0) && written;
    return written;
}
