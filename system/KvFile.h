// A POSIX file with 64-bit offsets.
#pragma once

#include <sys/time.h>

#include "core/KvString.h"
#include "system/KvFilename.h"

class KvBuffer;

class KvFile
{
public:
    enum
    {
        AccessRead = 1,
        AccessWrite = 2,
        AccessReadWrite = 3
    };
    enum
    {
        ShareNone = 0,
        ShareRead = 1,
        ShareWrite = 2 // others may write too: no lock is taken
    };
    enum
    {
        CreateAlways = 0,     // create or truncate
        CreateNew = 1,        // fails when the file exists
        OpenAlways = 2,       // create when missing, keep the content
        OpenExisting = 3,     // fails when missing
        TruncateExisting = 4  // fails when missing, else truncated
    };

    KvFile();
    KvFile(const KvFilename& name, int access = AccessRead, int shareMode = ShareRead,
           int disposition = OpenExisting);
    ~KvFile();

    void SetFilename(const KvFilename& name) { m_name = name; }
    void SetAccess(int access) { m_access = access; }
    void SetShareMode(int shareMode) { m_share = shareMode; }
    void SetDisposition(int disposition) { m_disposition = disposition; }
    // Permission bits of a file the open creates (default 0644, less the umask).
    void SetCreateMode(int mode) { m_createMode = mode; }
    // Off: an open whose last path part is a symbolic link fails instead of
    // reaching the link's target (default on).
    void SetFollowLinks(bool follow) { m_followLinks = follow; }
    const KvFilename& GetFilename() const { return m_name; }

    // Opens with the create mode for new files. Opened for writing without write
    // sharing, an exclusive write lock is taken on the whole file first (the
    // open fails when another holder has it, unless the file system has no
    // locks); truncation happens only once the lock is held.
    bool Open();
    bool Open(const KvFilename& name, int access, int shareMode, int disposition);
    // Closes when open; always true.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    int GetHandle() const { return m_fd; }

    // -1 on failure.
    int64_t GetSize() const;
    // -1 when not open.
    int64_t GetPosition() const;
    // origin 0 start, 1 current, 2 end; the new position, -1 on failure.
    int64_t Seek(int64_t offset, int origin = 0);

    // One read: false on error, else true with the bytes read (0 at the end).
    bool Read(void* buffer, int count, int* bytesRead);
    // One write: false on error, else true with the bytes written.
    bool Write(const void* data, int count, int* written);
    // True only when every byte was written.
    bool WriteAll(const void* data, int64_t count);
    // The text as UTF-8 through the buffer; true when every byte was written.
    bool WriteString(const KvString& text, KvBuffer& scratch);

    // Reads 32-bit characters up to a zero character, a line feed (not
    // kept) or the end; true when the line is not empty or the end was not reached.
    bool ReadLine(KvString& line);

    // Sets the access and modification times (utimes). The date forms
    // belong to the dates subsystem, which calls this with KvDate::GetTimeval.
    bool SetFileTime(const struct timeval& time);

private:
    KvFile(const KvFile&) = delete;
    KvFile& operator=(const KvFile&) = delete;

    KvFilename m_name;
    int m_access;
    int m_share;
    int m_disposition;
    int m_fd;
    int m_createMode = 0644;
    bool m_followLinks = true;
};
