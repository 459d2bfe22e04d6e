// What a download worker needs of its owner on the UI thread: the download
// folder, a refresh of the list row that shows the download, and the news
// that the worker ended by itself. The download window implements it; runs
// without a window use CHeadlessDownloader.
#pragma once

#include "core/KvString.h"

class QuorvanDownloadThread;

class IDownloadThreadOwner
{
public:
    // The folder the tracks are filed under. Called on the worker's thread:
    // the answer is a copy the owner hands out safely.
    virtual KvString GetDownloadFolder() = 0;
    // The worker of this download changed its status or progress (UI thread).
    virtual void RefreshDownload(int downloadId) = 0;
    // A worker ended without being asked to stop (UI thread); further
    // downloads may start.
    virtual void OnThreadFinished() = 0;

protected:
    ~IDownloadThreadOwner() = default;
};
