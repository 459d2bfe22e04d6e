#include "plugins/dsd/CConvertToPCMContextPool.h"

namespace {

// Lives until the process (or the plug-in) goes: the pool with its idle
// contexts and its mutex first, then the lock that guarded its creation.
struct PoolHolder
{
    ~PoolHolder() { delete pool; }

    KvMutex lock;
    CConvertToPCMContextPool* pool = nullptr;
};

PoolHolder& Holder()
{
    static PoolHolder holder;
    return holder;
}

} // namespace

CConvertToPCMContextPool& CConvertToPCMContextPool::GetPool()
{
    PoolHolder& holder = Holder();
    KvMutexLock lock(holder.lock);
    if (!holder.pool)
        holder.pool = new CConvertToPCMContextPool();
    return *holder.pool;
}

CConvertToPCMContextPool::~CConvertToPCMContextPool()
{
    for (int i = 0; i < m_idle.GetCount(); ++i)
        delete m_idle[i];
    m_idle.RemoveAll();
}

CConvertToPCMContextPool::Context* CConvertToPCMContextPool::Acquire(int channels, int sampleRate,
                                                                     uint32_t lowPassType)
{
    KvMutexLock lock(m_mutex);
    for (int i = m_idle.GetCount() - 1; i >= 0; --i)
    {
        Context* context = m_idle[i];
        if (context->Matches(channels, sampleRate, lowPassType))
        {
            m_idle.RemoveAt(i);
            // Released as it was at the end of the last file: without this
            // the next file would start with that file's last bytes in the
            // decimators and its tail in the filters.
            context->Restart();
            return context;
        }
    }
    return new Context(channels, sampleRate, lowPassType);
}

void CConvertToPCMContextPool::Release(Context* context)
{
    if (!context)
        return;
    KvMutexLock lock(m_mutex);
    if (m_idle.Add(context) < 0)
    {
        delete context;
        return;
    }
    while (m_idle.GetCount() > MaxIdle)
    {
        delete m_idle[MaxIdle];
        m_idle.RemoveAt(MaxIdle);
    }
}

int CConvertToPCMContextPool::GetIdleCount()
{
    KvMutexLock lock(m_mutex);
    return m_idle.GetCount();
}

bool CConvertToPCMContextPool::IsIdle(const Context* context)
{
    KvMutexLock lock(m_mutex);
    for (int i = 0; i < m_idle.GetCount(); ++i)
    {
        if (m_idle[i] == context)
            return true;
    }
    return false;
}
