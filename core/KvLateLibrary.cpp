/*
 * Opens a library on the first Load and remembers the outcome, so later calls return after one
 * atomic read. The first caller holds the lock through dlopen and resolve, which reaches Find to
 * look up exports. That mutex is not recursive, so resolve must not call Load or GetError on the
 * same object.
 */
#include "core/KvLateLibrary.h"

#include <dlfcn.h>

KvLateLibrary::KvLateLibrary(const char* soname) : m_soname(soname ? soname : "") {}

bool KvLateLibrary::Load(const std::function<bool(KvLateLibrary&)>& resolve)
{
    const int state = m_state.load(std::memory_order_acquire);
    if (state != NotTried)
        return state == Loaded;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state.load(std::memory_order_relaxed) != NotTried)
        return m_state.load(std::memory_order_relaxed) == Loaded;
    // Local: its symbols must not stand in for those of another library
    // that a plug-in or the program links.
    m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    bool ok = m_handle != nullptr;
    if (!ok)
    {
        const char* text = dlerror();
        m_error = text ? text : m_soname;
    }
    else if (!resolve || !resolve(*this))
    {
        ok = false;
        if (m_error.empty())
            m_error = std::string(m_soname) + ": a function is missing";
    }
    // Stored last with release order: a thread that reads Loaded without the lock also sees the
    // function pointers resolve filled.
    m_state.store(ok ? Loaded : Failed, std::memory_order_release);
    return ok;
}

void* KvLateLibrary::Find(const char* name)
{
    if (!m_handle || !name)
        return nullptr;
    // Clears an older loader error, so the text read below belongs to this dlsym.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address && m_error.empty())
    {
        const char* text = dlerror();
        m_error = text ? text : name;
    }
    return address;
}

std::string KvLateLibrary::GetError() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_error;
}
