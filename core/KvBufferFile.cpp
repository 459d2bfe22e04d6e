// Loading KvBuffer contents from local files; the path-level work on UTF-8 names.
#include "core/KvBuffer.h"

#include "core/KvBufferPrivate.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<KvBufferLoadFileFn> g_loadFileHandler{nullptr};

} // namespace

bool KvLoadLocalFile(const std::string& path, int64_t limit, KvBuffer& out)
{
    if (path.empty())
        return false;
    // Names with a scheme are for the real loader.
    if (path[0] != '/' && path.find("://") != std::string::npos)
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    int64_t cap = (limit > 0 && limit < KvBuffer::MaxSize) ? limit : KvBuffer::MaxSize;
    KvBuffer buf;
    // Sizes of special files are not to be trusted; read to the end.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && buf.AddSpace(st.st_size < cap ? st.st_size : cap, false, 0, false) == nullptr) {
        close(fd);
        return false;
    }
    bool ok = true;
    KvByte probe[65536];
    while (buf.GetLength() < cap) {
        int64_t left = cap - buf.GetLength();
        int64_t room = buf.GetCapacity() - buf.GetLength();
        // Fill the room already held; past it, read in small pieces so that
        // the end of the file is found without growing the block.
        KvByte* dest = room > 0 ? buf.GetData() + buf.GetLength() : probe;
        int64_t want = room > 0 ? room : (int64_t)sizeof probe;
        if (want > left)
            want = left;
        if (want > 1 << 20)
            want = 1 << 20;
        ssize_t n = read(fd, dest, (size_t)want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (dest == probe)
            ok = buf.Append(probe, n, -1);
        else
            buf.AddSpace(n, false, 0, true); // within the room, no move
        if (!ok)
            break;
    }
    close(fd);
    if (!ok)
        return false;
    out.Swap(buf);
    return true;
}

bool KvLoadRegularFile(const std::string& path, int64_t maxSize, KvBuffer& out)
{
    if (path.empty() || path.find("://") != std::string::npos)
        return false;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && (int64_t)st.st_size <= maxSize &&
              (int64_t)st.st_size <= KvBuffer::MaxSize;
    KvBuffer buf;
    ok = ok && buf.AddSpace(st.st_size, false, 0, true) != nullptr;
    // Exactly the size fstat gave: a file that shrinks meanwhile is refused,
    // one that grows is read only as far as it was checked.
    int64_t done = 0;
    while (ok && done < (int64_t)st.st_size) {
        ssize_t n = read(fd, buf.GetData() + done, (size_t)(st.st_size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    close(fd);
    if (ok)
        out.Swap(buf);
    return ok;
}

KvBufferLoadFileFn KvGetLoadFileHandler() { return g_loadFileHandler.load(); }

void KvBuffer::SetLoadFileHandler(KvBufferLoadFileFn fn) { g_loadFileHandler.store(fn); }
