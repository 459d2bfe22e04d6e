// Named locks: recursive within a thread of this process and, on request,
// across processes through a lock file in the "Lock" folder of the per-user
// data folder ("~/.tavrin/Lock/"). The file
// locks belong to open file descriptions: a child made by fork() without exec
// shares them until it closes the inherited descriptors.
#pragma once

#include <cstddef>

class GlobalLockManager
{
public:
    GlobalLockManager();
    virtual ~GlobalLockManager();

    // Takes one level of the lock "name". Another thread of this process that
    // holds it is waited for; with crossProcess, the first level that asks for
    // it also takes an exclusive fcntl lock on the name's lock file, retried
    // every 5 ms. timeoutMs < 0 waits without limit, 0 tries once. False when
    // the time-out passed or the lock file cannot be used; then nothing more
    // is held than before the call.
    bool Lock(const wchar_t* name, int timeoutMs, bool crossProcess);
    // Releases one level held by the calling thread; the lock file's lock goes
    // with the last level. False when the calling thread holds no level.
    bool Unlock(const wchar_t* name);

    // Levels of "name" that the calling thread holds.
    int GetLockDepth(const wchar_t* name) const;
    // Whether this process holds the lock file of "name".
    bool HoldsLockFile(const wchar_t* name) const;

    // The lock file of a name: the Lock folder of the per-user data folder
    // (KvFileSystem::GetDirectoryUserData) and the name
    // made safe as one file name (no "/", no "." or "..", no control
    // characters; very long names are cut and keep a hash of the whole name).
    // Writes UTF-8 into out; false for an empty name or a short buffer.
    static bool GetLockFilePath(const wchar_t* name, char* out, size_t outSize);

    // This module's one manager; the tool library hands out its own as its
    // service, so code inside the library reaches one manager by every road.
    static GlobalLockManager* GetModuleInstance();

private:
    GlobalLockManager(const GlobalLockManager&) = delete;
    GlobalLockManager& operator=(const GlobalLockManager&) = delete;

    struct Impl;
    Impl* m_impl;
};

// The manager every lock of this process goes through: the tool library's
// when it is loaded, else this module's own (GetModuleInstance). Two managers
// of one process would each take the lock file and block each other, even
// on the thread that holds the lock already.
GlobalLockManager* KvGetProcessLockManager();

// Holds the release of a named lock until it goes out of scope: its user sets
// the locked flag from the result of GlobalLockManager::Lock; the destructor
// then unlocks the name through the given manager, or through
// KvGetProcessLockManager when none was given.
class GlobalLockHolder
{
public:
    explicit GlobalLockHolder(const wchar_t* name, GlobalLockManager* manager = nullptr);
    ~GlobalLockHolder();

    const wchar_t* GetName() const { return m_name; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

private:
    GlobalLockHolder(const GlobalLockHolder&) = delete;
    GlobalLockHolder& operator=(const GlobalLockHolder&) = delete;

    wchar_t* m_name;
    bool m_locked;
    GlobalLockManager* m_manager;
};
