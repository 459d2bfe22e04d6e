#include "ui/controls/CTooltipGetInfoThread.h"

#include "system/IKvImage.h"
#include "ui/controls/KvTooltipWnd.h"

CTooltipGetInfoThread::CTooltipGetInfoThread(KvTooltipWnd* window, ITooltipGetInfo* provider, const KvTooltipKey& key)
    : KvThread(false, true), m_window(window), m_provider(provider), m_key(key)
{
    // A stop never gives up on a fetch that still uses the provider.
    SetDefaultStopTimeout(-1);
    Start();
}

CTooltipGetInfoThread::~CTooltipGetInfoThread()
{
    Stop(-1);
}

int CTooltipGetInfoThread::Run()
{
    bool ok = false;
    if (m_provider && !IsStopping())
        ok = m_provider->FetchInfo(m_key, &m_text, &m_image);
    if (!IsStopping())
        PostToMainThread(FetchedMessage, ok ? 1 : 0);
    return 0;
}

int CTooltipGetInfoThread::OnMainThreadMessage(KvWParam wparam, KvLParam lparam)
{
    if (wparam != FetchedMessage || IsStopping() || !m_window)
        return 0;
    m_window->OnFetched(this, lparam != 0);
    return 0;
}
