/*
 * Maps native ids to window pointers under one lock per pool, with id 0 treated as no window.
 */
#include "ui/window/KvWndPool.h"

#include "ui/window/KvWnd.h"

bool KvWndPool::Add(KvNativeId id, KvWnd* window)
{
    if (id == 0)
        return false;
    KvMutexLock hold(m_lock);
    return m_windows.SetAt(id, window, true);
}

bool KvWndPool::Remove(KvNativeId id)
{
    if (id == 0)
        return true;
    KvMutexLock hold(m_lock);
    m_windows.RemoveKey(id);
    return true;
}

KvWnd* KvWndPool::Find(KvNativeId id, bool anyApplication)
{
    if (id == 0)
        return nullptr;
    KvMutexLock hold(m_lock);
    KvWnd* window = nullptr;
    if (!m_windows.Lookup(id, window) || !window)
        return nullptr;
    // Asked while the lock is still held, so Remove cannot take the entry out between lookup and
    // test.
    if (!anyApplication && !window->IsOwnedByCurrentApp())
        return nullptr;
    return window;
}

int KvWndPool::GetCount()
{
    KvMutexLock hold(m_lock);
    return m_windows.GetCount();
}
