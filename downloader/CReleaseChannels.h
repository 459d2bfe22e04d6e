// The self-update check: for the release channel of the settings it reads the
// channel's feed over https, picks this program's Linux entry, and when that
// is newer than the running version downloads the Debian package on its own
// thread into the update download folder and records it as the pending
// install. At the next start the pending package goes to the desktop's
// package installer (InstallPendingUpdate), where the user confirms it. Only
// a package whose control fields name this program and the announced version
// is recorded or handed on.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "runtime/KvCmdTarget.h"
#include "web/CFileLoaderThread.h"

#include <cstdint>

struct KvMessageBoxInfo;

// The settings the check loads fresh each time, under the key "Installer" of
// the user settings.
class CReleaseChannelSettings
{
public:
    // Reads the values with their defaults. A stored folder inside the
    // default download folder reads as empty (and the stored value goes); a
    // beta channel whose password is not 4 to 16 letters and digits reads as
    // the latest channel (the stored value stays).
    void Load();
    // Writes every field, the password enciphered; the folder only when it
    // is not inside the default download folder.
    void Save() const;

    int Channel = 0;
    // The beta channel's password, a folder of its feed URL.
    KvString Password;
    bool AllowBackgroundUpdate = true;
    // How many files the update download folder keeps (0: all).
    int DownloadsToKeep = 5;
    // The configured update download folder; empty means the default.
    KvString DownloadFolder;
    // The largest package the download takes, in MiB; a larger one is
    // refused and deleted, so that a wrong feed cannot fill the disk.
    int MaximumPackageMiB = 512;
};

// Told on the main thread when the status should be shown again.
class IReleaseChannelsCallback
{
public:
    virtual void OnStatusChanged() = 0;

protected:
    ~IReleaseChannelsCallback() = default;
};

class CReleaseChannels : public KvCmdTarget, public CFileLoaderThreadBase, public IFileLoaderProgressCallback
{
public:
    enum
    {
        ChannelStable = 0,
        ChannelLatest = 1,
        ChannelBeta = 2
    };
    enum
    {
        // The kinds of CheckForUpdates.
        CheckOnRequest = 0,
        CheckInBackground = 1, // only when a background check is due
        CheckAndShow = 2,      // the owner hears of the status at once
        // The timer of StartBackgroundChecks and its interval.
        BackgroundTimer = 1,
        BackgroundTimerMs = 60000,
        // Main-thread message: the owner should show the status again.
        MessageStatusChanged = 1
    };

    // owner: told of status changes on the main thread; null for none (not
    // owned). The thread is created stopped.
    explicit CReleaseChannels(IReleaseChannelsCallback* owner);
    // Stops a running check and waits for its end, however long it takes.
    ~CReleaseChannels() override;

    // Requests a check on the main thread; a check that runs already starts
    // nothing (kind 2 then tells the owner at once). Always true.
    bool CheckForUpdates(int kind);
    // Timer BackgroundTimer requests a background check.
    void OnTimer(unsigned id) override;
    // A background check request every minute.
    void StartBackgroundChecks();
    void StopCheck();
    bool IsChecking() const { return IsRunning(); }

    KvString GetStatusText();
    // True when the status has a link.
    bool GetStatusURL(KvString& url);

    // The channel's name, translated, with its translated note when asked;
    // empty for an unknown channel.
    static KvString GetChannelName(int channel, bool withNote);
    // The channel's feed folder ("stable", "latest", "beta"); empty when unknown.
    static KvString GetChannelFolder(int channel);
    // How many hours the channel's background checks wait for each other.
    // The beta channel waits 5 minutes in its window (weekdays from 16:00
    // to 18:59 at UTC - 6 hours, 1 hour more under United States daylight
    // saving time), else 1 hour; an unknown channel 24 hours.
    static double GetBackgroundIntervalHours(int channel);
    // Whether a background check is due by the freshly loaded settings, the
    // last check's date and its success.
    static bool IsBackgroundCheckDue();

    // The per-user data folder + "Install/", created when asked.
    static KvString GetDefaultDownloadFolder(bool create);
    // The folder packages are downloaded into: the configured one (with the
    // product's internal name as a sub-folder unless it lies inside the
    // default folder) when it can be created and written, else the default
    // one, created.
    static KvString GetDownloadFolder(const CReleaseChannelSettings& settings);
    // The internal name without its blanks, major and minor in decimal, the
    // build with at least three digits, ".deb": "DownLoader12005.deb" for
    // "Down Loader" 1.2.5. The revision is not part of the name.
    static KvString GetPackageFileName(const wchar_t* internalName, uint64_t version);

    // The release base URL of the channel folders: the text the product
    // definition's "ReleaseChannels" address holds, fetched once and kept
    // while it is a valid https URL. Empty when it cannot be had.
    KvString GetBaseURL();

    // The check itself (on the check thread). True when it succeeded.
    bool RunCheck();

    bool IsCanceled() override { return false; }
    // The status "Downloading N%" of the package transfer.
    void OnProgress(float fraction) override;

    // --- the pending install ------------------------------------------------
    // Records a downloaded package (path, version text) and clears its
    // counts; empty texts clear the record.
    static void SetPendingInstall(const wchar_t* path, const wchar_t* version);
    // True when a package is pending; a record whose file is gone, or from
    // before a newer version was installed, is cleared. Either out may be null.
    static bool GetPendingInstall(KvString* path, KvString* version);
    // At start-up: hands a pending package that still checks out to the
    // desktop's package installer ("xdg-open" with the path as its one
    // argument), asking first (with ask) whether to retry when an earlier
    // attempt left the old version running. True when the program is to end
    // now, which is only when the installer was started and ended with 0.
    static bool InstallPendingUpdate(bool ask);

    // Test seam in front of the message-box service for the retry question:
    // the handler gets the record and answers into its result; it gives
    // false when no box was shown. Null goes back to the service.
    typedef bool (*MessageBoxHandler)(KvMessageBoxInfo* info);
    static void SetMessageBoxHandler(MessageBoxHandler handler);

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam type, KvLParam argument) override;

private:
    // This program's entry of a feed.
    struct Entry;

    void SetStatus(const KvString& text, const KvString& url, bool notify);
    // Reads a feed into the entry of this program; false when the feed does
    // not load or has no "Index" to enter (requiredVersion >= 0: whose
    // "version" must be that number).
    bool ReadFeed(const KvString& folderURL, int requiredVersion, Entry& entry);
    bool DownloadPackage(const CReleaseChannelSettings& settings, const Entry& entry);
    // The URL as the log may show it: the channel password as "****".
    KvString ForLog(const KvString& url) const;

    KvMutex m_lock;
    IReleaseChannelsCallback* m_owner;
    int m_kind;
    KvString m_baseURL;
    KvString m_statusText;
    KvString m_statusURL;
    // Checks in a row that fell back from the beta feed to the latest one.
    int m_fallbackCount;
    // Up-to-date messages the owner has heard of already.
    KvStringUniqueList<true> m_announcedMessages;
    // The password of the running check, kept out of its log lines.
    KvString m_logSecret;
};
