#include "system/KvSharedMemory.h"

#include "system/KvFilename.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
// A creator sizes its object right after creating it; an opener that comes in
// between waits this long for the size to appear.
const int kSizeWaitMs = 1000;

void SleepMs(int ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}
} // namespace

CSharedMemoryFile::CSharedMemoryFile()
    : m_data(nullptr), m_size(0), m_creator(false), m_flags(0), m_error(0)
{
    m_objectName[0] = 0;
}

CSharedMemoryFile::CSharedMemoryFile(const wchar_t* name, bool create, int size, int flags)
    : CSharedMemoryFile()
{
    Open(name, create ? OpenAlways : OpenExisting, size > 0 ? static_cast<size_t>(size) : 0, flags);
}

CSharedMemoryFile::CSharedMemoryFile(const KvFilename& name, bool create, int size, int flags)
    : CSharedMemoryFile(name.GetPath().GetString(), create, size, flags)
{
}

CSharedMemoryFile::~CSharedMemoryFile()
{
    Close();
}

bool CSharedMemoryFile::MakeObjectName(const wchar_t* name, char* out, size_t outSize)
{
    if (!name || !out || outSize < 2)
        return false;
    if (*name == L'/')
        ++name;
    std::string text = KvSysToUtf8(name);
    if (text.empty())
        return false;
    for (char& c : text)
    {
        if (c == '/')
            c = '_';
    }
    // NAME_MAX applies to the part after the leading "/".
    if (text.size() > 250 || text.size() + 2 > outSize)
        return false;
    out[0] = '/';
    memcpy(out + 1, text.data(), text.size());
    out[text.size() + 1] = 0;
    return true;
}

bool CSharedMemoryFile::Exists(const wchar_t* name)
{
    char objectName[256];
    if (!MakeObjectName(name, objectName, sizeof(objectName)))
        return false;
    int fd = shm_open(objectName, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool CSharedMemoryFile::Unlink(const wchar_t* name)
{
    char objectName[256];
    if (!MakeObjectName(name, objectName, sizeof(objectName)))
        return false;
    return shm_unlink(objectName) == 0;
}

bool CSharedMemoryFile::Open(const wchar_t* name, OpenMode mode, size_t size, int flags)
{
    Close();
    m_error = 0;
    if (!MakeObjectName(name, m_objectName, sizeof(m_objectName)))
    {
        m_error = EINVAL;
        return false;
    }
    if (mode != OpenExisting && size == 0)
    {
        m_error = EINVAL;
        return false;
    }

    int fd = -1;
    bool created = false;
    if (mode != OpenExisting)
    {
        fd = shm_open(m_objectName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            created = true;
        else if (errno != EEXIST || mode == CreateNew)
        {
            m_error = errno;
            return false;
        }
    }
    if (fd < 0)
    {
        fd = shm_open(m_objectName, O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
        {
            m_error = errno;
            return false;
        }
    }

    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        m_error = errno;
        close(fd);
        return false;
    }
    // A block made by another user could carry anything: never trust it.
    if (!created && st.st_uid != geteuid())
    {
        KvSysLog(L"CSharedMemoryFile::Open", L"Refusing shared memory '%s' of another user", m_objectName);
        close(fd);
        m_error = EACCES;
        return false;
    }

    if (created)
    {
        if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        {
            m_error = errno;
            close(fd);
            shm_unlink(m_objectName);
            return false;
        }
    }
    else
    {
        // The creator may not have sized it yet; a sized block never changes.
        size_t want = size ? size : 1;
        for (int waited = 0; st.st_size == 0 && waited < kSizeWaitMs; ++waited)
        {
            SleepMs(1);
            if (fstat(fd, &st) != 0)
                break;
        }
        if (static_cast<size_t>(st.st_size) < want)
        {
            close(fd);
            m_error = EINVAL;
            return false;
        }
        if (size == 0)
            size = static_cast<size_t>(st.st_size);
    }

    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int mapError = errno;
    close(fd);
    if (data == MAP_FAILED)
    {
        m_error = mapError;
        if (created)
            shm_unlink(m_objectName);
        return false;
    }
    m_data = data;
    m_size = size;
    m_creator = created;
    m_flags = flags;
    return true;
}

void CSharedMemoryFile::Close()
{
    if (m_data)
    {
        munmap(m_data, m_size);
        if (m_creator && (m_flags & RemoveOnClose))
            shm_unlink(m_objectName);
    }
    m_data = nullptr;
    m_size = 0;
    m_creator = false;
    m_flags = 0;
}

bool CSharedMemoryFile::Remove()
{
    if (!m_objectName[0])
        return false;
    return shm_unlink(m_objectName) == 0;
}
