// Helpers of the download window tests: workers whose bodies the test
// releases, a window that counts its finished reports (and one that makes
// those workers), a
// catalogue of one order for the store simulator, an xdg-open on PATH that
// records what it was given, and the options stored before the window is
// made.
#pragma once

#include "StoreSimSupport.h"

#include "downloader/CDownloadDlg.h"
#include "downloader/QuorvanDownloadThread.h"
#include "downloader/QuorvaneDownloadOptions.h"
#include "downloader/QuorvaneDownloadOptionsWnd.h"
#include "runtime/KvCommandManager.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace windowtest {

using namespace storetest;

// A worker that waits until the test releases it (or it is stopped), then
// reports its end as a real worker does.
class GatedWorker : public QuorvanDownloadThread
{
public:
    using QuorvanDownloadThread::QuorvanDownloadThread;
    // The body uses this object's event: it must end before the event goes.
    ~GatedWorker() override
    {
        SetStopFlag(true);
        WaitForExit();
    }
    void Release() { m_release.Set(); }

protected:
    int Run() override
    {
        const bool released = Wait(-1, &m_release);
        PostToMainThread(MessageEnded, released ? 1 : 0);
        return released ? 1 : 0;
    }

private:
    KvEvent m_release{false, false};
};

// The window with the test's view of it: the workers it started, the
// finished reports it got and the settings dialog while that runs.
class WindowProbe : public CDownloadDlg
{
public:
    // Rows whose worker was started, in list order.
    std::vector<int> StartedRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < GetRowCount(); ++i)
            if (FindThread(GetRowId(i)) && FindThread(GetRowId(i))->GetStartCount() > 0)
                rows.push_back(i);
        return rows;
    }
    int RunningCount() const
    {
        int running = 0;
        for (int i = 0; i < GetRowCount(); ++i)
            running += FindThread(GetRowId(i)) && FindThread(GetRowId(i))->IsRunning() ? 1 : 0;
        return running;
    }
    void OnThreadFinished() override
    {
        ++finished;
        CDownloadDlg::OnThreadFinished();
    }
    int finished = 0;
    // The settings dialog while it runs; null otherwise.
    QuorvaneDownloadOptionsWnd* shownOptions = nullptr;
    int optionsResult = 0;

protected:
    int RunOptionsDialog() override
    {
        QuorvaneDownloadOptionsWnd dialog(&GetOptions());
        shownOptions = &dialog;
        optionsResult = dialog.DoModal(KvWndPtr(), KvSize(0, 0));
        shownOptions = nullptr;
        return optionsResult;
    }
};

// A window whose workers wait for the test.
class GatedWindow : public WindowProbe
{
public:
    GatedWorker* Worker(int row) const { return static_cast<GatedWorker*>(FindThread(GetRowId(row))); }

protected:
    QuorvanDownloadThread* CreateDownloadThread(int downloadId) override
    {
        return new GatedWorker(this, &GetStore(), downloadId);
    }
};

// Runs the timers of the command manager (which deliver the workers'
// messages) until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;)
    {
        if (KvCmdManager* timers = KvGetCmdManager(true))
            timers->RunTimers();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// One open order of the customer "carol" (password "pw") with the tracks
// given as JSON objects (each without "file": a small file is written for
// it in the folder).
inline std::string OneOrderState(const TempDir& folder, const std::vector<std::string>& tracks,
                                 const std::string& albumExtra = std::string())
{
    std::string list;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const std::string file = folder.File("track" + std::to_string(i) + ".bin");
        WriteFile(file, std::string(1000 + i, 'x'));
        std::string track = tracks[i];
        track.insert(1, "\"file\": \"" + file + "\", ");
        list += (i ? ", " : "") + track;
    }
    return "{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": [{\"id\": 501, "
           "\"customer\": \"carol\", \"open\": true, \"albums\": [{\"artist_name\": \"The Artist\", "
           "\"sampling_frequency\": \"44.1 kHz\"" +
           albumExtra + ", \"tracks\": [" + list + "]}]}]}";
}

// n plain FLAC tracks titled "Track 1" ... "Track n".
inline std::vector<std::string> FlacTracks(int n)
{
    std::vector<std::string> tracks;
    for (int i = 0; i < n; ++i)
        tracks.push_back("{\"file_name\": \"Track " + std::to_string(i + 1) +
                         "\", \"vsong_title\": \"Track " + std::to_string(i + 1) +
                         "\", \"valbum_title\": \"The Album\", \"format\": \"flac\", \"convert\": \"flac\", \"track_number\": " +
                         std::to_string(i + 1) + "}");
    return tracks;
}

// The user settings file of HOME, wherever the settings keep it; empty
// when there is none yet.
inline std::string UserSettingsFile()
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator it(getenv("HOME"), error), end; it != end; it.increment(error))
        if (it->path().filename() == "User Settings.ini")
            return it->path().string();
    return std::string();
}

// Stores the options the window loads when it is made.
inline void StoreOptions(const std::string& folder, int maximum, bool openWhenComplete,
                         const std::string& user = "carol", const std::string& password = "pw")
{
    QuorvaneDownloadOptions options;
    options.userName = Wide(user).c_str();
    options.password = Wide(password).c_str();
    options.downloadFolder = KvFilename(KvString(Wide(folder).c_str()));
    options.maximumConcurrent = maximum;
    options.openFolderWhenComplete = openWhenComplete;
    options.Save();
}

// An xdg-open first on PATH that appends each argument it gets to a file.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        const std::string script = m_dir.File("xdg-open");
        WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + m_dir.File("opened") +
                              "\"; done\n");
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_dir.Path() + ":" + m_oldPath).c_str(), 1);
    }
    ~RecordingOpener() { setenv("PATH", m_oldPath.c_str(), 1); }
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(m_dir.File("opened")));
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

private:
    TempDir m_dir;
    std::string m_oldPath;
};

} // namespace windowtest
