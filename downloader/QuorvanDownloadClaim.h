// A download's hold on its names in the download folder while it writes
// them: a lock on a claim file beside them, taken by one worker at a time in
// this process and any other, so that no two workers ever write one
// temporary file. The file names what its holder writes, so that a worker
// of the same purchase in another process can wait for it instead of
// fetching it twice. The claim file goes with the hold.
#pragma once

#include "core/KvString.h"

#include <sys/types.h>

class QuorvanDownloadClaim
{
public:
    enum Result
    {
        Claimed, // the names are this worker's until Release
        Held,    // another worker holds them (or the name cannot be a claim file)
        Failed   // the claim file cannot be made; error says why
    };

    QuorvanDownloadClaim() = default;
    ~QuorvanDownloadClaim() { Release(); }

    // Takes the claim file at path (made when missing), releasing a hold
    // this object had, and writes holder (what the names are for) into it.
    // A claim file left by a worker that ended without releasing it is
    // taken over.
    Result Take(const KvString& path, const KvString& holder, int& error);
    // What the claim file at path says its holder writes; empty when there
    // is none (or it says nothing yet).
    static KvString ReadHolder(const KvString& path);
    // Removes the claim file and lets the names go.
    void Release();
    bool IsClaimed() const { return m_fd >= 0; }

private:
    QuorvanDownloadClaim(const QuorvanDownloadClaim&) = delete;
    QuorvanDownloadClaim& operator=(const QuorvanDownloadClaim&) = delete;

    int m_fd = -1;
    KvString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
