#include "core/KvWriteAll.h"

#include <cerrno>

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
