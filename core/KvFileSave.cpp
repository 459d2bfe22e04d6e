/*
 * Saves a file by writing a temporary sibling and renaming it over the target, making missing
 * folders first when asked. The sibling sits in the target's own folder because rename cannot
 * cross file systems. One ok flag carries the outcome through permissions, writing, syncing, size
 * check, close and rename, so the first failure skips the later steps but still closes and removes
 * the sibling.
 */
#include "core/KvFileSave.h"
#include "core/KvWriteAll.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrivateFolder[] = ".tavrin";

uint64_t RandomBits()
{
    static std::atomic<unsigned> counter{0};
    uint64_t r = 0;
    // GRND_NONBLOCK can fail instead of waiting, so clock and process id stand in. The counter
    // keeps calls within one process apart even when those agree.
    if (getrandom(&r, sizeof(r), GRND_NONBLOCK) != (ssize_t)sizeof(r)) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        r = (uint64_t)ts.tv_nsec ^ ((uint64_t)getpid() << 32);
    }
    return r ^ ((uint64_t)counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
}

// The longest name the target's folder takes.
size_t NameLimit(const std::string& folder)
{
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? (size_t)limit : 255;
}

// Opens a new file beside the target, exclusively, and gives its name. Its
// name is the target's with a random suffix, or a short hidden name when
// that would pass the folder's name limit.
int CreateSibling(const std::string& target, std::string& tempName)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const size_t baseLength = target.size() - folder.size();
    const size_t limit = NameLimit(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t v = RandomBits();
        std::string suffix = ".tmp";
        for (int i = 0; i < 10; ++i) {
            suffix += digits[v % 36];
            v /= 36;
        }
        // The suffix is 14 bytes long: under a limit of 255, a 241-byte name still takes it, while
        // a 242-byte one gets the short form.
        if (baseLength + suffix.size() <= limit)
            tempName = target + suffix;
        else
            tempName = folder + "." + suffix.substr(1);
        const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        // Only a name already taken is worth another draw; other errors end the search at once.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

mode_t KvNewFolderMode(const std::string& path)
{
    // Any component named ".tavrin" makes the folder private.
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Whole components are compared, so "/a/.tavrin/logs" is private and "/a/.tavrin2" is not.
        if (end - start == sizeof(kPrivateFolder) - 1 && path.compare(start, end - start, kPrivateFolder) == 0)
            return 0700;
        start = end + 1;
    }
    return 0777;
}

bool KvMakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !KvMakeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST is accepted because another process may make the folder after the stat above; the
    // second stat then makes sure that it is a folder.
    if (mkdir(folder.c_str(), KvNewFolderMode(folder)) == 0 || errno == EEXIST)
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

bool KvSaveFileAtomically(const std::string& path, const void* data, int64_t count, bool createFolders)
{
    if (path.empty() || path.back() == '/' || count < 0 || (count > 0 && !data))
        return false;
    const size_t slash = path.find_last_of('/');
    if (createFolders && slash != std::string::npos && slash > 0 && !KvMakeFolders(path.substr(0, slash)))
        return false;

    std::string tempName;
    const int fd = CreateSibling(path, tempName);
    if (fd < 0)
        return false;
    bool ok = true;
    // A replaced file keeps its permissions (settings holding secrets are 0600).
    struct stat old;
    // The mode is set before any byte is written, so the contents are not exposed under the wider
    // creation mode.
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && count >= 0 && KvWriteAll(fd, data, size_t(count));
    // Syncing must come before the rename, or a crash could leave the target's name on a file
    // whose bytes never reached the disk.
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
