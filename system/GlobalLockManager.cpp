#include "system/GlobalLockManager.h"

#include "core/KvFileSave.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <atomic>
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
#include <set>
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

// Counts the fork() calls that made this process: a descriptor opened before
// a fork is shared with the parent, and locks on a shared open file
// description would not keep the two processes apart.
std::atomic<unsigned> g_forkGeneration{0};

void CountFork()
{
    g_forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

struct GlobalLockManager::Impl
{
    struct Entry
    {
        pthread_t owner;
        int depth = 0;
        int fd = -1;
        std::string path;   // of the lock file while fd holds its lock
    };
    // A lock file's descriptor kept open between locks, so that taking the
    // lock again is one fcntl.
    struct OpenFile
    {
        int fd;
        unsigned generation;
    };
    // Descriptors kept at most; past it the ones not in use are closed.
    static const size_t kMaxOpenFiles = 16;

    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<std::wstring, Entry> entries;
    std::map<std::string, OpenFile> openFiles;
    std::set<std::string> madeFolders;   // lock folders made sure of

    Impl()
    {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(nullptr, nullptr, CountFork); });
    }

    // A kept descriptor of the lock file, taken out of the keeping (its user
    // gives it back with KeepFile); -1 when there is none that still names
    // the file (deleted, replaced, or inherited through a fork).
    int TakeKeptFile(const std::string& path)
    {
        int fd = -1;
        {
            std::lock_guard<std::mutex> guard(mutex);
            auto it = openFiles.find(path);
            if (it == openFiles.end())
                return -1;
            if (it->second.generation == g_forkGeneration.load(std::memory_order_relaxed))
                fd = it->second.fd;
            else
                close(it->second.fd);
            openFiles.erase(it);
        }
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_nlink == 0))
        {
            close(fd);
            fd = -1;
        }
        return fd;
    }

    // Keeps an unlocked descriptor for the next lock; the caller holds mutex.
    void KeepFile(const std::string& path, int fd)
    {
        if (openFiles.size() >= kMaxOpenFiles)
        {
            for (auto& item : openFiles)
                close(item.second.fd);
            openFiles.clear();
        }
        auto it = openFiles.find(path);
        if (it != openFiles.end())
        {
            // Another name of the same file came back first.
            close(fd);
            return;
        }
        openFiles[path] = OpenFile{fd, g_forkGeneration.load(std::memory_order_relaxed)};
    }

    // Opens the lock file, making its folder once per process (again when
    // it went away).
    int OpenLockFile(const std::string& path)
    {
        std::string folder(path);
        folder.erase(folder.rfind('/'));
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            bool made;
            {
                std::lock_guard<std::mutex> guard(mutex);
                made = madeFolders.count(folder) != 0;
            }
            if (!made)
            {
                if (!KvMakeFolders(folder))
                {
                    KvSysLog(L"GlobalLockManager::Lock", L"Cannot create the lock folder %s", folder.c_str());
                    return -1;
                }
                std::lock_guard<std::mutex> guard(mutex);
                madeFolders.insert(folder);
            }
            int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0)
                return fd;
            if (errno != ENOENT || !made)
            {
                KvSysLog(L"GlobalLockManager::Lock", L"Cannot open lock file %s (%d)", path.c_str(), errno);
                return -1;
            }
            std::lock_guard<std::mutex> guard(mutex);
            madeFolders.erase(folder);
        }
        return -1;
    }

    // Takes the write lock of the name's lock file; -1 once the deadline
    // passed. Open-file-description locks belong to this descriptor only, so
    // closing another descriptor of the same file keeps them.
    int LockFile(const std::string& path, bool unlimited, Clock::time_point deadline)
    {
        int fd = TakeKeptFile(path);
        if (fd < 0)
            fd = OpenLockFile(path);
        if (fd < 0)
            return -1;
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
                KvSysLog(L"GlobalLockManager::Lock", L"Cannot lock %s (%d)", path.c_str(), errno);
                break;
            }
            if (!unlimited && Clock::now() >= deadline)
                break;
            SleepMs(kRetryMs);
        }
        std::lock_guard<std::mutex> guard(mutex);
        KeepFile(path, fd);
        return -1;
    }

    // Releases the file lock of an entry and keeps its descriptor; the
    // caller holds mutex.
    void UnlockFile(Entry& entry)
    {
        struct flock fl;
        memset(&fl, 0, sizeof(fl));
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        if (fcntl(entry.fd, F_OFD_SETLK, &fl) == 0)
            KeepFile(entry.path, entry.fd);
        else
            close(entry.fd);
        entry.fd = -1;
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
    for (auto& item : m_impl->openFiles)
        close(item.second.fd);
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
    char path[4096];
    const bool named = GetLockFilePath(name, path, sizeof(path));
    int fd = named ? m_impl->LockFile(path, unlimited, deadline) : -1;
    guard.lock();
    entry = &m_impl->entries[key];
    if (fd >= 0)
    {
        entry->fd = fd;
        entry->path = path;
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
            m_impl->UnlockFile(it->second);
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
