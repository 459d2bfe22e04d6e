/*
 * Keeps a window's delete probes in an array that exists from the first Add until NotifyDeleted or
 * the destructor frees it. A null array means no probes, so the methods test for it under the lock
 * before they use it.
 */
#include "ui/window/KvWndProbeList.h"

#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvWndDeleteProbe.h"

KvWndProbeList::~KvWndProbeList()
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    delete m_probes;
    m_probes = nullptr;
}

void KvWndProbeList::Add(IKvWndDeleteProbe* probe)
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    if (!m_probes)
        m_probes = new KvPointerArray<IKvWndDeleteProbe>();
    m_probes->Add(probe);
}

void KvWndProbeList::Remove(IKvWndDeleteProbe* probe)
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    if (!m_probes)
        return;
    for (int i = 0; i < m_probes->GetCount(); ++i)
    {
        if (m_probes->GetAt(i) == probe)
        {
            m_probes->RemoveAt(i);
            return;
        }
    }
}

void KvWndProbeList::RemoveSingle(IKvWndDeleteProbe* probe)
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    if (!m_probes)
        return;
    // With entries A, B, C, B this takes index 3 and leaves A, B, C; Remove would take index 1 and
    // leave A, C, B.
    for (int i = m_probes->GetCount() - 1; i >= 0; --i)
    {
        if (m_probes->GetAt(i) == probe)
        {
            m_probes->RemoveAt(i);
            return;
        }
    }
}

int KvWndProbeList::GetCount() const
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    return m_probes ? m_probes->GetCount() : 0;
}

void KvWndProbeList::NotifyDeleted(KvWnd* window)
{
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    if (!m_probes)
        return;
    for (int i = 0; i < m_probes->GetCount(); ++i)
    {
        IKvWndDeleteProbe* probe = m_probes->GetAt(i);
        if (probe)
            probe->OnWindowDeleted(window);
    }
    delete m_probes;
    // A later Remove or the destructor then finds no list instead of the freed one.
    m_probes = nullptr;
}
