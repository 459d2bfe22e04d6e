#include "core/KvWriteAll.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <new>

#include <unistd.h>

bool KvWriteAll(int fd, const void* data, size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0)
    {
        // One call writes at most about 2 GiB on Linux; ask for 1 GiB at a time.
        const size_t chunk = count > (size_t(1) << 30) ? size_t(1) << 30 : count;
        const ssize_t n = ::write(fd, p, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        count -= size_t(n);
    }
    return true;
}

namespace {

// The kernel's answers for "not between these two files": the caller then
// copies through a buffer.
bool KernelCopyRefused(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == ETXTBSY || error == EPERM;
}

int64_t CopyThroughBuffer(int outFd, int inFd, int64_t inOffset, int64_t count)
{
    const size_t bufferBytes = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferBytes]);
    if (!buffer)
    {
        errno = ENOMEM;
        return -1;
    }
    int64_t done = 0;
    while (done < count)
    {
        const size_t want = count - done < int64_t(bufferBytes) ? size_t(count - done) : bufferBytes;
        const ssize_t got = ::pread(inFd, buffer.get(), want, off_t(inOffset + done));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        if (!KvWriteAll(outFd, buffer.get(), size_t(got)))
            return -1;
        done += got;
    }
    return done;
}

} // namespace

int64_t KvCopyFileRange(int outFd, int inFd, int64_t inOffset, int64_t count)
{
    if (count <= 0)
        return 0;
    if (inOffset < 0 || inOffset > INT64_MAX - count)
    {
        errno = EINVAL;
        return -1;
    }
    // Where the pages of the two files do not line up, the kernel's copy
    // writes every page of the output in two pieces, at half the speed of a
    // read-write loop through a large buffer. (A tag that grows the boxes
    // before the media data shifts it by a few bytes.)
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t at = ::lseek(outFd, 0, SEEK_CUR);
    if (page > 0 && at >= 0 && (uint64_t(at) - uint64_t(inOffset)) % uint64_t(page) != 0)
        return CopyThroughBuffer(outFd, inFd, inOffset, count);
    int64_t done = 0;
    while (done < count)
    {
        off64_t from = off64_t(inOffset + done);
        // One call copies at most about 2 GiB; ask for 1 GiB at a time.
        const int64_t left = count - done;
        const size_t want = left > (int64_t(1) << 30) ? size_t(1) << 30 : size_t(left);
        const ssize_t n = ::copy_file_range(inFd, &from, outFd, nullptr, want, 0);
        if (n > 0)
        {
            done += n;
            continue;
        }
        // Nothing at the first call also comes from file systems that copy
        // nothing in the kernel without saying so; the buffer finds out.
        if (n == 0 && done > 0)
            return done;   // the input has ended
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !KernelCopyRefused(errno))
            return -1;
        const int64_t rest = CopyThroughBuffer(outFd, inFd, inOffset + done, left);
        return rest < 0 ? -1 : done + rest;
    }
    return done;
}
