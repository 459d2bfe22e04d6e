#include "system/KvProcessInfo.h"

#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::mutex g_instanceLock;
CProcessInfo* g_instance = nullptr;

// Destroys this module's object when the module is unloaded or the process ends.
struct InstanceCleanup
{
    ~InstanceCleanup() { CProcessInfo::ReleaseInstance(); }
} g_cleanup;

bool OnInitialThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

// Field 22 of /proc/self/stat: tells this process from an earlier one that
// had the same id and left its block behind.
uint64_t ProcessStartTime()
{
    FILE* f = fopen("/proc/self/stat", "r");
    if (!f)
        return 0;
    char buffer[1024];
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
    fclose(f);
    buffer[n] = 0;
    const char* p = strrchr(buffer, ')'); // the command name may hold blanks
    if (!p)
        return 0;
    ++p;
    // Fields 3 to 21 come before the start time.
    for (int field = 3; field <= 22 && *p; ++field)
    {
        while (*p == ' ')
            ++p;
        if (field == 22)
            return strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return 0;
}

void SleepMs(int ms)
{
    timespec ts = {0, ms * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

class PathLock
{
public:
    explicit PathLock(uint32_t* word) : m_word(word)
    {
        while (__atomic_exchange_n(m_word, 1u, __ATOMIC_ACQUIRE) != 0)
            sched_yield();
    }
    ~PathLock() { __atomic_store_n(m_word, 0u, __ATOMIC_RELEASE); }

private:
    uint32_t* m_word;
};

void RefreshOptionTokens()
{
    if (IKvTools* tools = GetTools(false))
        tools->RefreshOptionTokens();
}
} // namespace

KvString CProcessInfo::GetBlockName(int processId)
{
    wchar_t name[64];
    swprintf(name, 64, L"Tavrin Process v%d (%d)", static_cast<int>(KV_PROCESS_BLOCK_VERSION), processId);
    return KvString(name);
}

CProcessInfo::CProcessInfo() : m_block(nullptr), m_primary(false), m_processId(getpid())
{
    KvString name = GetBlockName(m_processId);
    const uint64_t start = ProcessStartTime();

    for (int attempt = 0; attempt < 3 && !m_block; ++attempt)
    {
        if (m_memory.Open(name, CSharedMemoryFile::CreateNew, KV_PROCESS_BLOCK_SIZE, 0))
        {
            KvProcessBlock* block = static_cast<KvProcessBlock*>(m_memory.GetData());
            memset(block, 0, sizeof(*block));
            block->version = KV_PROCESS_BLOCK_VERSION;
            block->size = KV_PROCESS_BLOCK_SIZE;
            block->processId = m_processId;
            block->processStart = start;
            block->attachSerial = 1;
            if (OnInitialThread())
                block->mainThreadId = static_cast<uint64_t>(pthread_self());
            __atomic_store_n(&block->ready, 1u, __ATOMIC_RELEASE);
            m_block = block;
            m_primary = true;
            break;
        }
        if (m_memory.GetLastError() != EEXIST)
            break;
        if (!m_memory.Open(name, CSharedMemoryFile::OpenExisting, KV_PROCESS_BLOCK_SIZE, 0))
        {
            int error = m_memory.GetLastError();
            if (error == EACCES || error == EPERM)
                break; // another user's: never used, never removed
            if (error != ENOENT)
                CSharedMemoryFile::Unlink(name); // too small to be a block of this layout
            continue;
        }

        KvProcessBlock* block = static_cast<KvProcessBlock*>(m_memory.GetData());
        // Another module may be filling it right now.
        for (int waited = 0; waited < 1000 && !__atomic_load_n(&block->ready, __ATOMIC_ACQUIRE); ++waited)
            SleepMs(1);
        if (__atomic_load_n(&block->ready, __ATOMIC_ACQUIRE) && block->version == KV_PROCESS_BLOCK_VERSION &&
            block->size == KV_PROCESS_BLOCK_SIZE && block->processId == m_processId &&
            block->processStart == start)
        {
            m_block = block;
            break;
        }
        // Left behind by an earlier process with this id: replace it.
        KvSysLog(L"CProcessInfo::CProcessInfo", L"Replacing a stale process block");
        m_memory.Close();
        CSharedMemoryFile::Unlink(name);
    }
    if (!m_block)
        KvSysLog(L"CProcessInfo::CProcessInfo", L"No process block (%d)", m_memory.GetLastError());
}

CProcessInfo::~CProcessInfo()
{
    bool remove = m_primary && m_processId == getpid(); // never a parent's block after fork()
    m_block = nullptr;
    m_memory.Close();
    if (remove)
        CSharedMemoryFile::Unlink(GetBlockName(m_processId));
}

CProcessInfo* CProcessInfo::GetInstance(bool create)
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance && g_instance->m_processId != getpid())
        g_instance = nullptr; // inherited through fork(): the parent's, left alone
    if (!g_instance && create)
        g_instance = new CProcessInfo();
    return g_instance;
}

void CProcessInfo::ReleaseInstance()
{
    CProcessInfo* instance;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        instance = g_instance;
        g_instance = nullptr;
    }
    if (instance && instance->m_processId == getpid())
        delete instance;
}

KvThreadId CProcessInfo::GetMainThreadId() const
{
    if (!m_block)
        return KvThreadId();
    uint64_t id = __atomic_load_n(&m_block->mainThreadId, __ATOMIC_ACQUIRE);
    if (id == 0 && OnInitialThread())
    {
        // The block was made on another thread; the main thread fills it in.
        uint64_t self = static_cast<uint64_t>(pthread_self());
        uint64_t expected = 0;
        __atomic_compare_exchange_n(&m_block->mainThreadId, &expected, self, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE);
        id = expected ? expected : self;
    }
    return static_cast<KvThreadId>(id);
}

int CProcessInfo::NextAttachSerial()
{
    if (!m_block)
        return 0;
    return __atomic_add_fetch(&m_block->attachSerial, 1, __ATOMIC_SEQ_CST);
}

bool CProcessInfo::StorePath(uint32_t* field, const wchar_t* folder)
{
    if (!m_block)
        return false;
    if (!folder)
        folder = L"";
    size_t length = wcslen(folder);
    if (length > KV_PROCESS_PATH_CHARS)
    {
        KvSysLog(L"CProcessInfo::StorePath", L"Path too long for the process block (%d characters)",
                 static_cast<int>(length));
        return false;
    }
    {
        PathLock lock(&m_block->pathLock);
        for (size_t i = 0; i < length; ++i)
            field[i] = static_cast<uint32_t>(folder[i]);
        field[length] = 0;
    }
    __atomic_add_fetch(&m_block->pathSerial, 1, __ATOMIC_SEQ_CST);
    return true;
}

KvString CProcessInfo::ReadPath(const uint32_t* field) const
{
    if (!m_block)
        return KvString();
    wchar_t text[KV_PROCESS_PATH_CHARS + 1];
    {
        PathLock lock(&m_block->pathLock);
        size_t i = 0;
        for (; i < KV_PROCESS_PATH_CHARS && field[i]; ++i)
            text[i] = static_cast<wchar_t>(field[i]);
        text[i] = 0;
    }
    return KvString(text);
}

bool CProcessInfo::SetInstallPath(const wchar_t* folder, bool derive, bool onlyIfPrimary)
{
    if (!m_block || (onlyIfPrimary && !m_primary))
        return false;
    if (!StorePath(m_block->installPath, folder))
        return false;
    if (derive)
        StorePath(m_block->dataPath, folder);
    RefreshOptionTokens();
    KvSysLog(L"CProcessInfo::SetInstallPath", L"Tavrin install path (process: %d): %ls\r\n", m_processId,
             folder ? folder : L"");
    return true;
}

KvString CProcessInfo::GetInstallPath() const
{
    return m_block ? ReadPath(m_block->installPath) : KvString();
}

bool CProcessInfo::SetDataPath(const wchar_t* folder)
{
    if (!m_block || !StorePath(m_block->dataPath, folder))
        return false;
    RefreshOptionTokens();
    return true;
}

KvString CProcessInfo::GetDataPath() const
{
    return m_block ? ReadPath(m_block->dataPath) : KvString();
}

void CProcessInfo::SetMainWindow(uint64_t window)
{
    if (m_block)
        __atomic_store_n(&m_block->mainWindow, window, __ATOMIC_RELEASE);
}

uint64_t CProcessInfo::GetMainWindow() const
{
    return m_block ? __atomic_load_n(&m_block->mainWindow, __ATOMIC_ACQUIRE) : 0;
}

bool IsMainThread()
{
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    KvThreadId main = info ? info->GetMainThreadId() : KvThreadId();
    if (main != KvThreadId())
        return pthread_equal(main, pthread_self()) != 0;
    return OnInitialThread();
}
