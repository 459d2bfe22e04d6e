// The TV series database's mirror lists, one set for the whole process and
// shared by every client. A mirror list request that yields an XML, a banner
// and an archive mirror completes the set, which is then kept until the
// process ends; an incomplete set is asked for again by the next call.
//
// Lock order: a client's lock first, then this one; nothing takes them the
// other way round.
#pragma once

#include "core/KvArray.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"

class CTheTVDBMirrors
{
public:
    // Each entry is a mirror's "mirrorpath": the scheme and host that
    // prefix the request or image URL.
    struct CLists
    {
        bool complete = false;
        KvStringArray xmlMirrors;     // typemask bit 1
        KvStringArray bannerMirrors;  // typemask bit 2
        KvStringArray archiveMirrors; // typemask bit 4
    };

    CTheTVDBMirrors() = default;
    ~CTheTVDBMirrors() = default;

    // The process-wide cache.
    static CTheTVDBMirrors& Get();

    KvMutex& GetLock() { return m_lock; }
    // The lists, made empty (incomplete) on first use; the caller holds the lock.
    CLists& GetLists();
    // The first banner mirror; empty while there is none.
    KvString GetFirstBannerMirror();
    // Drops the lists, so that the next call asks the service again (for
    // tests, whose services come and go).
    void Forget();

private:
    CTheTVDBMirrors(const CTheTVDBMirrors&) = delete;
    CTheTVDBMirrors& operator=(const CTheTVDBMirrors&) = delete;

    // Destroyed in reverse order at exit: the lists, then the lock.
    KvMutex m_lock;
    KvOwnedPtr<CLists> m_lists;
};
