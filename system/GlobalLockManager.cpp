#include "system/GlobalLockManager.h"

#include "core/KvFileSave.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
const int kRetryMs = 5;
// Longer names are cut and keep a hash, so the file name stays within NAME_MAX.
const size_t kMaxNameBytes = 200;
const size_t kCutNameBytes = 180;

typedef std::chrono::steady_clock Clock;

std::string SafeFileName(const wchar_t* name)
{
    std::string text = KvSysToUtf8(name);
    uint64_t hash = 1469598103934665603ULL; // FNV-1a over the whole name
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    for (char& c : text)
    {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    if (text == "." || text == "..")
        text = "_" + text;
    if (text.size() > kMaxNameBytes)
    {
        size_t cut = kCutNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        char suffix[24];
        snprintf(suffix, sizeof(suffix), "-%016llx", static_cast<unsigned long long>(hash));
        text = text.substr(0, cut) + suffix;
    }
    return text;
}

void SleepMs(int ms)
{
    timespec ts;
    ts.tv_sec = 0;
    ts.tv_nsec = ms * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}
} // namespace

struct GlobalLockManager::Impl
{
    struct Entry
    {
        pthread_t owner;
        int depth = 0;
        int fd = -1;
    };

    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<std::wstring, Entry> entries;

    // Takes the write lock of the name's lock file; false once the deadline
    // passed. Open-file-description locks belong to this descriptor only, so
    // closing another descriptor of the same file keeps them.
    static int LockFile(const wchar_t* name, bool unlimited, Clock::time_point deadline)
    {
        char path[4096];
        if (!GlobalLockManager::GetLockFilePath(name, path, sizeof(path)))
            return -1;
        std::string folder(path);
        folder.erase(folder.rfind('/'));
        if (!KvMakeFolders(folder))
        {
            KvSysLog(L"GlobalLockManager::Lock", L"Cannot create the lock folder %s", folder.c_str());
            return -1;
        }
        int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
        {
            KvSysLog(L"GlobalLockManager::Lock", L"Cannot open lock file %s (%d)", path, errno);
            return -1;
        }
        for (;;)
        {
            struct flock fl;
            memset(&fl, 0, sizeof(fl));
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
                return fd;
            if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            {
                KvSysLog(L"GlobalLockManager::Lock", L"Cannot lock %s (%d)", path, errno);
                break;
            }
            if (!unlimited && Clock::now() >= deadline)
                break;
            SleepMs(kRetryMs);
        }
        close(fd);
        return -1;
    }
};

GlobalLockManager::GlobalLockManager() : m_impl(new Impl)
{
}

GlobalLockManager* GlobalLockManager::GetModuleInstance()
{
    // Never destroyed: objects destroyed at exit may still release locks.
    static GlobalLockManager* const instance = new GlobalLockManager;
    return instance;
}

GlobalLockManager* KvGetProcessLockManager()
{
    if (GlobalLockManager* manager = GetGlobalLockManager(true))
        return manager;
    return GlobalLockManager::GetModuleInstance();
}

GlobalLockManager::~GlobalLockManager()
{
    for (auto& item : m_impl->entries)
    {
        if (item.second.fd >= 0)
            close(item.second.fd);
    }
    delete m_impl;
}

bool GlobalLockManager::GetLockFilePath(const wchar_t* name, char* out, size_t outSize)
{
    if (!name || !*name || !out || outSize == 0)
        return false;
    // The Lock folder of the per-user data folder, by the rule every data
    // and settings file follows.
    const std::string path = KvSysToUtf8(KvFileSystem::GetDirectoryUserData().GetString()) + "Lock/" + SafeFileName(name);
    if (path.size() + 1 > outSize)
        return false;
    memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool GlobalLockManager::Lock(const wchar_t* name, int timeoutMs, bool crossProcess)
{
    if (!name || !*name)
        return false;
    const bool unlimited = timeoutMs < 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    const pthread_t self = pthread_self();
    const std::wstring key(name);

    std::unique_lock<std::mutex> guard(m_impl->mutex);
    Impl::Entry* entry = &m_impl->entries[key];
    if (entry->depth > 0 && pthread_equal(entry->owner, self))
    {
        ++entry->depth;
    }
    else
    {
        while (entry->depth > 0)
        {
            if (unlimited)
                m_impl->released.wait(guard);
            else if (m_impl->released.wait_until(guard, deadline) == std::cv_status::timeout &&
                     m_impl->entries[key].depth > 0)
                return false;
            entry = &m_impl->entries[key];
        }
        entry->owner = self;
        entry->depth = 1;
    }
    if (!crossProcess || entry->fd >= 0)
        return true;

    // The entry is ours now: no other thread touches its descriptor, so the
    // file lock is retried without holding the manager's mutex.
    guard.unlock();
    int fd = Impl::LockFile(name, unlimited, deadline);
    guard.lock();
    entry = &m_impl->entries[key];
    if (fd >= 0)
    {
        entry->fd = fd;
        return true;
    }
    if (--entry->depth == 0)
    {
        m_impl->entries.erase(key);
        m_impl->released.notify_all();
    }
    return false;
}

bool GlobalLockManager::Unlock(const wchar_t* name)
{
    if (!name || !*name)
        return false;
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    auto it = m_impl->entries.find(name);
    if (it == m_impl->entries.end() || it->second.depth <= 0 || !pthread_equal(it->second.owner, pthread_self()))
    {
        KvSysLog(L"GlobalLockManager::Unlock", L"Lock '%ls' is not held by this thread", name);
        return false;
    }
    if (--it->second.depth == 0)
    {
        if (it->second.fd >= 0)
            close(it->second.fd);
        m_impl->entries.erase(it);
        m_impl->released.notify_all();
    }
    return true;
}

int GlobalLockManager::GetLockDepth(const wchar_t* name) const
{
    if (!name)
        return 0;
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    auto it = m_impl->entries.find(name);
    if (it == m_impl->entries.end() || !pthread_equal(it->second.owner, pthread_self()))
        return 0;
    return it->second.depth;
}

bool GlobalLockManager::HoldsLockFile(const wchar_t* name) const
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    auto it = m_impl->entries.find(name);
    return it != m_impl->entries.end() && it->second.fd >= 0;
}

GlobalLockHolder::GlobalLockHolder(const wchar_t* name, GlobalLockManager* manager)
    : m_name(wcsdup(name ? name : L"")), m_locked(false), m_manager(manager)
{
}

GlobalLockHolder::~GlobalLockHolder()
{
    if (m_locked)
    {
        GlobalLockManager* manager = m_manager ? m_manager : KvGetProcessLockManager();
        if (manager)
            manager->Unlock(m_name);
        else
            KvSysLog(L"GlobalLockHolder::~GlobalLockHolder", L"No lock manager to release '%ls'", m_name);
        m_locked = false;
    }
    free(m_name);
}
