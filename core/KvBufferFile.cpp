// Saving and loading KvBuffer contents; the path-level work on UTF-8 names.
#include "core/KvBuffer.h"

#include "core/KvBufferPrivate.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<KvBufferLoadFileFn> g_loadFileHandler{nullptr};

// mkdir -p for the folder part of a path.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

bool WriteAll(int fd, const KvByte* p, int64_t count)
{
    while (count > 0) {
        size_t chunk = count > (1 << 30) ? (size_t)1 << 30 : (size_t)count;
        ssize_t n = write(fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        count -= n;
    }
    return true;
}

// Opens a new file beside the target, exclusively, and gives its name.
int CreateSibling(const std::string& target, std::string& tempName)
{
    static std::atomic<unsigned> counter{0};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        uint64_t v = ((uint64_t)getpid() << 32) ^ (uint64_t)ts.tv_nsec ^ ((uint64_t)counter++ * 0x9E3779B97F4A7C15ULL);
        std::string suffix = ".tmp";
        for (int i = 0; i < 8; ++i) {
            suffix += digits[v % 36];
            v /= 36;
        }
        // A name near the length limit gets a short hidden sibling instead.
        size_t slash = target.find_last_of('/');
        size_t baseLength = slash == std::string::npos ? target.size() : target.size() - slash - 1;
        if (baseLength + suffix.size() <= 255)
            tempName = target + suffix;
        else
            tempName = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." + suffix.substr(1);
        int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool KvSaveBytesToFile(const std::string& path, const KvByte* data, int64_t count)
{
    if (path.empty() || path.back() == '/' || count < 0 || (count > 0 && !data))
        return false;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;

    std::string tempName;
    int fd = CreateSibling(path, tempName);
    if (fd < 0)
        return false;
    bool ok = true;
    // A replaced file keeps its permissions (settings holding secrets are 0600).
    struct stat old;
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data, count);
    ok = ok && fsync(fd) == 0;
    struct stat st;
    ok = ok && fstat(fd, &st) == 0 && (int64_t)st.st_size == count;
    if (close(fd) != 0)
        ok = false;
    ok = ok && rename(tempName.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tempName.c_str());
    return ok;
}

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

KvBufferLoadFileFn KvGetLoadFileHandler() { return g_loadFileHandler.load(); }

void KvBuffer::SetLoadFileHandler(KvBufferLoadFileFn fn) { g_loadFileHandler.store(fn); }
