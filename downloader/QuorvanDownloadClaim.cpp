#include "downloader/QuorvanDownloadClaim.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rounds of a claim whose file its holder removed between our open and our
// lock; each round is a fresh file.
const int kAttempts = 8;
// The longest holder text a claim file is read for.
const int kHolderBytes = 256;

// An exclusive lock of the open file description: it keeps apart the
// threads of one process as well as processes.
bool LockExclusively(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

QuorvanDownloadClaim::Result QuorvanDownloadClaim::Take(const KvString& path, const KvString& holder, int& error)
{
    Release();
    error = 0;
    const KvUTF8Text name(path);
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool made = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
        {
            // Gone since: its holder let go.
            if (errno == ENOENT)
                continue;
            // A link planted at the name is removed, never followed.
            if (errno == ELOOP && ::unlink(name) == 0)
                continue;
            if (errno == EISDIR || errno == ELOOP || errno == ENXIO)
                return Held;
            error = errno;
            return Failed;
        }
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        {
            ::close(fd);
            return Held;
        }
        if (!LockExclusively(fd))
        {
            const int why = errno;
            // On a file system without such locks the one who made the
            // file holds the names; one found there may be anybody's.
            const bool unsupported = why == ENOLCK || why == EINVAL || why == ENOSYS || why == EOPNOTSUPP;
            if (!(unsupported && made))
            {
                ::close(fd);
                if (why == EAGAIN || why == EACCES || unsupported)
                    return Held;
                error = why;
                return Failed;
            }
        }
        // The holder removes its file before it lets go: a lock on a file
        // that is no longer the one at the name holds nothing.
        struct stat now;
        if (::lstat(name, &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
        {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = path;
        m_device = opened.st_dev;
        m_inode = opened.st_ino;
        const KvUTF8Text text(holder);
        errno = 0;
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.GetText(), size_t(text.GetLength()), 0) != text.GetLength())
        {
            // Nobody can wait for a holder it cannot name: a full disk here
            // fails the download anyway.
            error = errno != 0 ? errno : ENOSPC;
            Release();
            return Failed;
        }
        return Claimed;
    }
    return Held;
}

KvString QuorvanDownloadClaim::ReadHolder(const KvString& path)
{
    // Whatever else lies at the name (a pipe would block) names nobody.
    const int fd = ::open(KvUTF8Text(path), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return KvString();
    struct stat st;
    char text[kHolderBytes + 1];
    const ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, text, kHolderBytes, 0) : -1;
    ::close(fd);
    if (got <= 0)
        return KvString();
    text[got] = 0;
    return KvString::FromUTF8(text);
}

void QuorvanDownloadClaim::Release()
{
    if (m_fd < 0)
        return;
    const KvUTF8Text name(m_path);
    struct stat now;
    if (::lstat(name, &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(name);
    ::close(m_fd);
    m_fd = -1;
    m_path.Empty();
}
