#include "online/CTheTVDBMirrors.h"

namespace {

// Made by the library's static initialisation, before any client exists.
CTheTVDBMirrors s_mirrors;

} // namespace

CTheTVDBMirrors& CTheTVDBMirrors::Get()
{
    return s_mirrors;
}

CTheTVDBMirrors::CLists& CTheTVDBMirrors::GetLists()
{
    if (!m_lists.Get())
        m_lists.Set(new CLists);
    return *m_lists.Get();
}

KvString CTheTVDBMirrors::GetFirstBannerMirror()
{
    KvMutexLock lock(m_lock);
    const CLists* lists = m_lists.Get();
    return lists && lists->bannerMirrors.GetCount() > 0 ? lists->bannerMirrors[0] : KvString();
}

void CTheTVDBMirrors::Forget()
{
    KvMutexLock lock(m_lock);
    m_lists.Reset();
}
