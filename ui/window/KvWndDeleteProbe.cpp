#include "ui/window/KvWndDeleteProbe.h"

#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvWnd.h"

KvWndDeleteProbe::KvWndDeleteProbe(KvWnd* window) : m_window(window)
{
    if (m_window)
        m_window->AddDeleteProbe(this);
}

KvWndDeleteProbe::~KvWndDeleteProbe()
{
    // Under the lock, so a window dying on another thread either has
    // notified us already or will not find us any more.
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    if (m_window && !IsDeleted())
        m_window->RemoveSingleDeleteProbe(this);
}

void KvWndDeleteProbe::OnWindowDeleted(KvWnd* /*window*/)
{
    m_deleted.store(true, std::memory_order_release);
}
