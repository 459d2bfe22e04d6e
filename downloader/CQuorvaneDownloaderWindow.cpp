// The download window's run inside the application object.
#include "downloader/CQuorvaneDownloader.h"

bool CQuorvaneDownloader::RunDownloadWindow()
{
    // The download window is not there yet.
    return false;
}
