#include "system/KvFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KvBuffer.h"
#include "system/KvPathUtil.h"

typedef KvPathUtil U;

KvFile::KvFile() : m_access(AccessRead), m_share(ShareRead), m_disposition(OpenExisting), m_fd(-1) {}

KvFile::KvFile(const KvFilename& name, int access, int shareMode, int disposition)
    : m_name(name), m_access(access), m_share(shareMode), m_disposition(disposition), m_fd(-1)
{
}

KvFile::~KvFile()
{
    Close();
}

bool KvFile::Open(const KvFilename& name, int access, int shareMode, int disposition)
{
    m_name = name;
    m_access = access;
    m_share = shareMode;
    m_disposition = disposition;
    return Open();
}

bool KvFile::Open()
{
    Close();
    std::wstring path = U::W(m_name.GetLocalPath());
    if (path.empty())
        return false;
    const bool write = (m_access & AccessWrite) != 0;
    const bool read = (m_access & AccessRead) != 0 || !write;
    int flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY) | (m_followLinks ? 0 : O_NOFOLLOW);
    bool truncate = false;
    switch (m_disposition)
    {
    case CreateAlways:
        flags |= O_CREAT;
        truncate = write;
        break;
    case CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case OpenAlways:
        flags |= O_CREAT;
        break;
    case OpenExisting:
        break;
    case TruncateExisting:
        if (!write)
            return false;
        truncate = true;
        break;
    default:
        return false;
    }
    int fd;
    do
        fd = ::open(U::ToUTF8(path).c_str(), flags, (mode_t)m_createMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return false;
    }
    if (write && (m_share & ShareWrite) == 0)
    {
        // Open-file-description locks: closing another descriptor of the same
        // file in this process does not drop them, and two opens in one
        // process compete like two processes.
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0)
        {
            int e = errno;
            if (e == EAGAIN || e == EACCES || e == EINTR)
            {
                ::close(fd);
                return false;
            }
            // Other errors mean the file system keeps no locks: go on without.
        }
    }
    // Only now, with the lock held, may the old content go.
    if (truncate && ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool KvFile::Close()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    return true;
}

int64_t KvFile::GetSize() const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t KvFile::GetPosition() const
{
    if (m_fd < 0)
        return -1;
    off_t p = lseek(m_fd, 0, SEEK_CUR);
    return p < 0 ? -1 : static_cast<int64_t>(p);
}

int64_t KvFile::Seek(int64_t offset, int origin)
{
    if (m_fd < 0)
        return -1;
    int whence = origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
    off_t p = lseek(m_fd, static_cast<off_t>(offset), whence);
    return p < 0 ? -1 : static_cast<int64_t>(p);
}

bool KvFile::Read(void* buffer, int count, int* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (m_fd < 0 || count < 0 || (!buffer && count > 0))
        return false;
    ssize_t r;
    do
        r = ::read(m_fd, buffer, static_cast<size_t>(count));
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return false;
    if (bytesRead)
        *bytesRead = static_cast<int>(r);
    return true;
}

bool KvFile::Write(const void* data, int count, int* written)
{
    if (written)
        *written = 0;
    if (m_fd < 0 || count < 0 || (!data && count > 0))
        return false;
    ssize_t w;
    do
        w = ::write(m_fd, data, static_cast<size_t>(count));
    while (w < 0 && errno == EINTR);
    if (w < 0)
        return false;
    if (written)
        *written = static_cast<int>(w);
    return true;
}

bool KvFile::WriteAll(const void* data, int64_t count)
{
    if (m_fd < 0 || count < 0 || (!data && count > 0))
        return false;
    const char* p = static_cast<const char*>(data);
    while (count > 0)
    {
        int chunk = count > (1 << 30) ? (1 << 30) : static_cast<int>(count);
        int w = 0;
        if (!Write(p, chunk, &w) || w <= 0)
            return false;
        p += w;
        count -= w;
    }
    return true;
}

bool KvFile::WriteString(const KvString& text, KvBuffer& scratch)
{
    if (!scratch.SetUTF8Text(text, false) && !text.IsEmpty())
        return false;
    if (text.IsEmpty())
        return IsOpen();
    return WriteAll(scratch.GetData(), scratch.GetLength());
}

bool KvFile::ReadLine(KvString& line)
{
    std::wstring out;
    for (;;)
    {
        uint32_t c = 0;
        int got = 0;
        if (!Read(&c, 4, &got) || got < 4)
            break;
        if (c == 0 || c == L'\n')
            break;
        out += static_cast<wchar_t>(c);
    }
    line = U::K(out);
    if (!out.empty())
        return true;
    int64_t pos = GetPosition(), size = GetSize();
    return pos >= 0 && size >= 0 && pos < size;
}

bool KvFile::SetFileTime(const struct timeval& time)
{
    std::wstring path = U::W(m_name.GetLocalPath());
    if (path.empty())
        return false;
    struct timeval times[2] = {time, time};
    if (m_fd >= 0)
        return futimes(m_fd, times) == 0;
    return utimes(U::ToUTF8(path).c_str(), times) == 0;
}
