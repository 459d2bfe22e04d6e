// The download window's run inside the application object.
#include "downloader/CQuorvaneDownloader.h"

#include "downloader/CDownloadDlg.h"

#include "ui/window/KvWndPtr.h"

bool CQuorvaneDownloader::RunDownloadWindow()
{
    CDownloadDlg* window = new CDownloadDlg();
    m_window = window;
    window->SetWorkBeforeFirstCheck([this] { RunPendingRegistration(); });
    // No owner: a native id of 0, of any application.
    KvWndPtr owner;
    owner.AttachHandle(0, true);
    window->DoModal(owner, KvSize(0, 0));
    return true;
}
