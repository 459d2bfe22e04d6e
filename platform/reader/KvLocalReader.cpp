#include "platform/reader/KvLocalReader.h"

#include "core/KvFileSave.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "file://" names become plain paths; everything else is taken as it is.
std::string LocalPath(const wchar_t* path)
{
    std::string utf8 = KvReaderToUtf8(path);
    if (KvReaderLower(utf8.substr(0, 7)) != "file://")
        return utf8;
    std::string rest = utf8.substr(7);
    if (KvReaderLower(rest.substr(0, 9)) == "localhost")
        rest.erase(0, 9);
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0)
        {
            const char c = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            if (c == 0)
                return std::string(); // an embedded zero names no file
            out.push_back(c);
            i += 2;
        }
        else
            out.push_back(rest[i]);
    }
    return out;
}

// Creates the missing folders above path (private ones inside the per-user
// data folder).
void CreateParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), KvNewFolderMode(folder)) != 0 && errno != EEXIST)
            return;
    }
}

} // namespace

KvLocalReader::KvLocalReader(const wchar_t* path) : m_path(LocalPath(path)) {}

KvLocalReader::~KvLocalReader()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CloseLocked();
}

void KvLocalReader::CloseLocked()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool KvLocalReader::OpenForWrite()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CloseLocked();
    if (m_path.empty())
        return false;
    CreateParentFolders(m_path);
    // Read-write, so that a writer can also read back what it wrote. A file
    // that is empty already (one made beside its target to replace it) is
    // not truncated: a truncated file makes some file systems write all of
    // its new content out when it is closed.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    struct stat st;
    if (fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode) || (st.st_size != 0 && ftruncate(m_fd, 0) != 0))
    {
        CloseLocked();
        return false;
    }
    return true;
}

bool KvLocalReader::Open()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CloseLocked();
    if (m_path.empty())
        return false;
    int fd = -1;
    // A file opened for reading also takes writes at its position, unless
    // the caller asked for a reader that never writes.
    if (!PropertyIsOne(L"READ_ONLY"))
        fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void KvLocalReader::Close()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CloseLocked();
}

int KvLocalReader::Read(void* buffer, int count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0 || !buffer)
        return -1;
    if (count <= 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    int done = 0;
    while (done < count)
    {
        const ssize_t n = ::read(m_fd, out + done, static_cast<size_t>(count - done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

int KvLocalReader::Write(const void* buffer, int count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0 || !buffer)
        return -1;
    if (count <= 0)
        return 0;
    const char* in = static_cast<const char*>(buffer);
    int done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_fd, in + done, static_cast<size_t>(count - done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        done += static_cast<int>(n);
    }
    return done;
}

int64_t KvLocalReader::GetSize()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t KvLocalReader::Tell()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0)
        return -1;
    return static_cast<int64_t>(lseek(m_fd, 0, SEEK_CUR));
}

int64_t KvLocalReader::Seek(int64_t offset, int origin)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0)
        return -1;
    int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
    {
        const off_t here = lseek(m_fd, 0, SEEK_CUR);
        if (here < 0)
            return -1;
        target = static_cast<int64_t>(here) + offset;
    }
    else if (origin == 2)
    {
        // Counted back from the end whatever the sign, as callers pass both.
        struct stat st;
        if (fstat(m_fd, &st) != 0)
            return -1;
        const int64_t back = offset < 0 ? -offset : offset;
        target = static_cast<int64_t>(st.st_size) - back;
        if (target < 0)
            target = 0;
    }
    else
        return -1;
    if (target < 0)
        return -1;
    return static_cast<int64_t>(lseek(m_fd, static_cast<off_t>(target), SEEK_SET));
}

bool KvLocalReader::SetEndOfFile()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0)
        return false;
    const off_t here = lseek(m_fd, 0, SEEK_CUR);
    return here >= 0 && ftruncate(m_fd, here) == 0;
}

bool KvLocalReader::IsOpen()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fd >= 0;
}

wchar_t* KvLocalReader::GetProperty(const wchar_t* name)
{
    if (name && KvReaderLower(name) == L"file_descriptor")
    {
        // The open file, for a caller that copies between files in the
        // kernel; nothing while closed.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_fd < 0)
            return nullptr;
        return KvReaderAllocText(std::to_wstring(m_fd));
    }
    std::wstring value;
    if (!name || !FindProperty(name, value))
        return nullptr;
    return KvReaderAllocText(value);
}
