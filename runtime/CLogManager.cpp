#include "runtime/CLogManager.h"

#include "runtime/KvDate.h"
#include "runtime/KvLog.h"

#include "system/KvFileSystem.h"
#include "system/KvProgram.h"
#include "system/KvSharedTools.h"

#include <fcntl.h>
#include <time.h>

#include <cwchar>
#include <map>
#include <mutex>
#include <string>

// Longest line kept whole; longer ones are cut and get the tail below.
static const int kMaxLineLength = 4096;
static const wchar_t kCutTail[] = L"\r\n........................\r\n";
static const int kCutTailLength = 28;
static const int64_t kLargeLogBytes = 1048576;
static const int kRotateLimitMs = 3000;
// Room the line is started with for its message.
static const int64_t kFirstMessageRoom = 128;

// The name of the type 1 << bit, with its length.
static const struct
{
    const wchar_t* name;
    int length;
} kTypeNames[] = {{L"General", 7},  {L"Skinning", 8}, {L"SDK", 3},      {L"Reader", 6},   {L"Store", 5},
                  {L"Handheld", 8}, {L"Playback", 8}, {L"Database", 8}, {L"Import", 6},   {L"Encoders", 8},
                  {L"Sharing Plugins", 15},           {L"TV", 2},       {L"CD", 2},       {L"Podcast", 7}};
static const int kTypeBits = (int)(sizeof(kTypeNames) / sizeof(kTypeNames[0]));

static int64_t MonotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// For the slow-write check, where a tick of a few milliseconds is plenty:
// the coarse clock costs a fraction of the fine one.
static int64_t CoarseMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Lines logged from inside a dispatch on the same thread (a custom output or
// a file service that logs) are dropped: they would recurse without end.
static thread_local int tl_dispatchDepth = 0;

struct KvDispatchGuard
{
    KvDispatchGuard() { ++tl_dispatchDepth; }
    ~KvDispatchGuard() { --tl_dispatchDepth; }
};

// ---------------------------------------------------------------------------
// Seams

// Used until the settings subsystem installs its store.
class CMemoryLogSettingsStore : public ILogSettingsStore
{
public:
    bool OpenDebugSection() override { return true; }
    int ReadInt(const wchar_t* name, int defaultValue) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_values.find(name ? name : L"");
        return it == m_values.end() ? defaultValue : it->second;
    }
    void WriteInt(const wchar_t* name, int value) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_values[name ? name : L""] = value;
    }

private:
    std::mutex m_mutex;
    std::map<std::wstring, int> m_values;
};

static CMemoryLogSettingsStore& MemoryStore()
{
    static CMemoryLogSettingsStore store;
    return store;
}

static std::atomic<ILogSettingsStore*> g_settingsStore{nullptr};
static std::atomic<CLogManager*> g_currentManager{nullptr};

static std::mutex& HooksMutex()
{
    static std::mutex m;
    return m;
}

static void DefaultShowMessage(const wchar_t* text, const wchar_t* caption)
{
    ShowMessageBox(text, caption, L"", 0, 0);
}

static int DefaultAskYesNo(const wchar_t* text, const wchar_t* caption)
{
    return ShowMessageBoxEx(text, caption, 4, 6, 7, L"", -1, 0, 6, 0);
}

static KvString DefaultDateText()
{
    return KvDate::GetCurrentDate().GetDisplayText(true);
}

KvLogManagerHooks CLogManager::GetDefaultHooks()
{
    KvLogManagerHooks hooks;
    hooks.getProductTexts = nullptr;
    hooks.showMessage = DefaultShowMessage;
    hooks.askYesNo = DefaultAskYesNo;
    hooks.openFile = KvOpenFile;
    hooks.getDateText = DefaultDateText;
    return hooks;
}

static KvLogManagerHooks& HooksStorage()
{
    static KvLogManagerHooks hooks = CLogManager::GetDefaultHooks();
    return hooks;
}

KvLogManagerHooks CLogManager::GetHooks()
{
    std::lock_guard<std::mutex> hold(HooksMutex());
    return HooksStorage();
}

void CLogManager::SetHooks(const KvLogManagerHooks& hooks)
{
    std::lock_guard<std::mutex> hold(HooksMutex());
    HooksStorage() = hooks;
}

void CLogManager::SetSettingsStore(ILogSettingsStore* store)
{
    g_settingsStore.store(store, std::memory_order_release);
}

ILogSettingsStore* CLogManager::GetSettingsStore()
{
    ILogSettingsStore* store = g_settingsStore.load(std::memory_order_acquire);
    return store ? store : &MemoryStore();
}

CLogManager* CLogManager::GetCurrent()
{
    return g_currentManager.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Construction

static KvString AppdataFile(const wchar_t* name)
{
    return KvFileSystem::GetDirectoryAppdata() + name;
}

CLogManager::CLogManager()
    : m_typeMask(0), m_debugStrings(false), m_fileOutput(false), m_startMs(MonotonicMs()), m_outputCount(0),
      m_rotated(false)
{
    for (int bit = 0; bit < kTypeBits; ++bit)
        m_typeNames.SetAt(1 << bit, KvString(kTypeNames[bit].name));

    ReadSettings();

    CLogManager* none = nullptr;
    g_currentManager.compare_exchange_strong(none, this, std::memory_order_acq_rel);
    // Messages of the system services go to this log from now on.
    KvHookSystemLog();
}

CLogManager::~CLogManager()
{
    CLogManager* self = this;
    g_currentManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    KvMutexLock hold(m_lock);
    m_logFile.Close();
}

void CLogManager::ReadSettings()
{
    KvMutexLock hold(m_lock);
    ILogSettingsStore* store = GetSettingsStore();
    if (!store->OpenDebugSection())
        return;
    m_typeMask.store(store->ReadInt(L"Type", KV_LOG_ALL_TYPES), std::memory_order_relaxed);
    m_debugStrings.store(store->ReadInt(L"Debug Strings", 0) != 0, std::memory_order_relaxed);
    m_fileOutput.store(store->ReadInt(L"File", 0) != 0, std::memory_order_relaxed);

    KvString path = KvFileSystem::MakeValidFilename(AppdataFile(L"Log.txt"), true, L'-', true);
    if (path.Compare(m_logPath) != 0)
    {
        // The folder moved (another data path): the next line opens the new file.
        m_logFile.Close();
        m_logPath = path;
    }
    KvFilename name;
    name.Set(m_logPath, 0, KvFilename::ParsePlain);
    KvString folder = name.GetFolder();
    if (!folder.IsEmpty() && !KvFileSystem::DirectoryExists(folder))
        KvFileSystem::CreateDirectory(folder);
}

bool CLogManager::SetSettings(int mask, bool debugStrings, bool fileOutput)
{
    KvMutexLock hold(m_lock);
    ILogSettingsStore* store = GetSettingsStore();
    if (store->OpenDebugSection())
    {
        store->WriteInt(L"Type", mask);
        store->WriteInt(L"Debug Strings", debugStrings ? 1 : 0);
        store->WriteInt(L"File", fileOutput ? 1 : 0);
    }
    ReadSettings();
    return true;
}

// ---------------------------------------------------------------------------
// Lines

int64_t CLogManager::ElapsedMs() const
{
    return MonotonicMs() - m_startMs.load(std::memory_order_relaxed);
}

KvString CLogManager::TypeNameOf(int type) const
{
    const KvString* name = m_typeNames.Find(type);
    if (!name || name->IsEmpty())
        return KvString(L"Unknown");
    return *name;
}

// The decimal digits of value, zero-padded to minDigits (at most 20),
// written from the last digit back two at a time; their count.
static int DecimalDigits(uint64_t value, int minDigits, wchar_t* out)
{
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
    int n = 1;
    for (uint64_t limit = 10; n < 20 && value >= limit; limit *= 10)
        ++n;
    if (n < minDigits)
        n = minDigits < 20 ? minDigits : 20;
    int i = n;
    for (; value >= 100; value /= 100)
    {
        const char* pair = kPairs + 2 * (value % 100);
        out[--i] = (wchar_t)pair[1];
        out[--i] = (wchar_t)pair[0];
    }
    if (value >= 10)
    {
        out[--i] = (wchar_t)kPairs[2 * value + 1];
        out[--i] = (wchar_t)kPairs[2 * value];
    }
    else
    {
        out[--i] = (wchar_t)(L'0' + value);
    }
    while (i > 0)
        out[--i] = L'0';
    return n;
}

// Puts the text and ": " after it.
static inline wchar_t* PutPiece(wchar_t* out, const wchar_t* text, int length)
{
    wmemcpy(out, text, (size_t)length);
    out[length] = L':';
    out[length + 1] = L' ';
    return out + length + 2;
}

// Starts the line: the stamp, the thread, the type name and the function,
// each followed by ": ", with room for room more characters (exactly that
// much with exact). Gives the length of this start, -1 when memory ran out.
static int StartLine(KvString& line, int64_t stampMs, KvThreadId thread, const wchar_t* typeName, int typeLength,
                     const wchar_t* function, int64_t room, bool exact)
{
    wchar_t stamp[24];
    const int stampLength = DecimalDigits((uint64_t)(stampMs < 0 ? 0 : stampMs), 7, stamp);
    // A thread's id text, with its ": ", is made once per thread.
    static thread_local KvThreadId tl_thread = KvThreadId();
    static thread_local wchar_t tl_threadText[24];
    static thread_local int tl_threadLength = 0;
    if (tl_threadLength == 0 || tl_thread != thread)
    {
        tl_threadLength = DecimalDigits((uint64_t)(uintptr_t)thread, 0, tl_threadText);
        tl_threadText[tl_threadLength++] = L':';
        tl_threadText[tl_threadLength++] = L' ';
        tl_thread = thread;
    }
    const wchar_t* type = typeName ? typeName : L"";
    const wchar_t* fn = function ? function : L"";
    if (typeLength < 0)
        typeLength = (int)wcslen(type);
    const int fnLength = (int)wcslen(fn);
    const int length = stampLength + 2 + tl_threadLength + typeLength + 2 + fnLength + 2;
    if (room < 0 || room > INT_MAX / 4)
        room = 0;
    wchar_t* out = line.GetBuffer((int)(length + room), exact, false);
    if (!out)
        return -1;
    out = PutPiece(out, stamp, stampLength);
    wmemcpy(out, tl_threadText, (size_t)tl_threadLength);
    out = PutPiece(out + tl_threadLength, type, typeLength);
    PutPiece(out, fn, fnLength);
    line.ReleaseBuffer(length);
    return length;
}

// Ends the line after its message: CR LF unless the message ended in its
// own line feed; a line longer than 4096 characters keeps its first 4096
// and gets the cut tail.
static void EndLine(KvString& line, int start)
{
    const int length = line.GetLength();
    if (length <= start || line[length - 1] != L'\n')
        line.AppendChars(L"\r\n", 2);
    if (line.GetLength() > kMaxLineLength)
    {
        line.DeleteFromEnd(line.GetLength() - kMaxLineLength);
        line.AppendChars(kCutTail, kCutTailLength);
    }
}

KvString CLogManager::BuildLine(int64_t stampMs, KvThreadId thread, const wchar_t* typeName,
                                const wchar_t* function, const KvString& message)
{
    // Room for the whole message, its line end and, for a cut line, the tail.
    const int64_t room = (int64_t)message.GetLength() + 2 + kCutTailLength;
    KvString line;
    const int start = StartLine(line, stampMs, thread, typeName, -1, function, room, true);
    if (start < 0)
        return KvString();
    line.AppendChars(message.GetString(), message.GetLength());
    EndLine(line, start);
    return line;
}

void CLogManager::Log(int type, const wchar_t* function, const wchar_t* format, const KvFormatArg* const* records,
                      int count)
{
    if (!function || type == 0 || !format)
        return;
    bool anyOutput = m_outputCount.load(std::memory_order_acquire) > 0;
    bool inMask = (type & m_typeMask.load(std::memory_order_relaxed)) != 0;
    if (!anyOutput && (!inMask || (!m_fileOutput.load(std::memory_order_relaxed) &&
                                   !m_debugStrings.load(std::memory_order_relaxed))))
        return;
    if (tl_dispatchDepth > 0)
        return;
    try
    {
        int64_t stamp = ElapsedMs();
        // The message is formatted straight into the line, which each thread
        // keeps: a line costs no allocation once its block is large enough.
        static thread_local KvString tl_line;
        KvString& line = tl_line;
        // The names are fixed at construction, one per bit: a single bit
        // finds its name without the map.
        const wchar_t* typeName = L"Unknown";
        int typeLength = 7;
        if (type > 0 && (type & (type - 1)) == 0 && __builtin_ctz((unsigned)type) < kTypeBits)
        {
            typeName = kTypeNames[__builtin_ctz((unsigned)type)].name;
            typeLength = kTypeNames[__builtin_ctz((unsigned)type)].length;
        }
        // The room is a first guess; the message grows the line as it needs.
        const int start = StartLine(line, stamp, GetCurrentThreadId(), typeName, typeLength, function,
                                    kFirstMessageRoom, false);
        if (start < 0)
            return;
        if (records)
            line.AppendFormatArgs(format, records, count < 0 ? 0 : count);
        else
            line.AppendChars(format, -1);
        EndLine(line, start);

        KvMutexLock hold(m_lock);
        KvDispatchGuard guard;
        if ((type & m_typeMask.load(std::memory_order_relaxed)) != 0)
        {
            if (m_fileOutput.load(std::memory_order_relaxed))
                WriteToFile(line);
            // The platform debug-string output does nothing here.
        }
        for (int i = 0; i < m_outputs.GetCount(); ++i)
            if (ILogManagerCustomOutput* output = m_outputs[i])
                output->OnLogLine(type, line.GetString(), line.GetLength());
    }
    catch (...)
    {
        // A log call never fails its caller.
    }
}

void CLogManager::LogA(int type, const wchar_t* function, const char* format, const KvFormatArg* const* records,
                       int count)
{
    if (!function || type == 0 || !format)
        return;
    KvString wide;
    wide.SetNarrow(format);
    Log(type, function, wide, records, count);
}

// ---------------------------------------------------------------------------
// The file

bool CLogManager::WriteText(const KvString& text)
{
    // One pass into the kept buffer: room for the longest form (4 bytes a
    // character), cut to what was written. The file appends by itself, so
    // no seek goes first, and lines of other writers are never overwritten.
    const int chars = text.GetLength();
    if (chars == 0)
        return true;
    m_utf8.Empty();
    if (m_utf8.GetCapacity() < (int64_t)chars * 4 && !m_utf8.AddSpace((int64_t)chars * 4, false, -1, false))
        return false;
    char* out = reinterpret_cast<char*>(m_utf8.GetData());
    return m_logFile.WriteAll(out, WideToUTF8(text.GetString(), out, false, chars));
}

// Called with the manager lock held.
void CLogManager::WriteToFile(const KvString& line)
{
    if (!m_logFile.IsOpen())
    {
        if (m_logPath.IsEmpty())
            return;
        if (!m_rotated)
        {
            // The first line of this run: keep the last run's log as the
            // previous one instead of letting one file grow for ever.
            m_rotated = true;
            KvFilename name;
            name.Set(m_logPath, 0, KvFilename::ParsePlain);
            KvString previous = name.GetFolder() + L"Previous Log.txt";
            if (KvFileSystem::FileExists(m_logPath))
            {
                KvFileSystem::DeleteFile(previous);
                KvFileSystem::MoveFile(m_logPath, previous);
            }
        }
        KvFilename name;
        name.Set(m_logPath, 0, KvFilename::ParsePlain);
        // Only the owner reads the log, and a link planted in its place is
        // never followed.
        m_logFile.SetCreateMode(0600);
        m_logFile.SetFollowLinks(false);
        if (!m_logFile.Open(name, KvFile::AccessWrite, KvFile::ShareRead | KvFile::ShareWrite, KvFile::OpenAlways))
            return;
        const int flags = fcntl(m_logFile.GetHandle(), F_GETFL);
        if (flags < 0 || fcntl(m_logFile.GetHandle(), F_SETFL, flags | O_APPEND) != 0)
        {
            m_logFile.Close();
            return;
        }
        if (m_logFile.Seek(0, 2) == 0)
        {
            KvLogManagerHooks hooks = GetHooks();
            KvString product, version;
            if (hooks.getProductTexts && hooks.getProductTexts(product, version))
            {
                KvString header;
                header.Format(L"%s; Version: %s; Types: %d\r\n", product, version, GetTypeMask());
                WriteText(header);
            }
        }
    }
    int64_t before = CoarseMs();
    WriteText(line);
    int64_t took = CoarseMs() - before;
    if (took > 1000)
    {
        KvString slow;
        slow.Format(L"Slow to write to log (%d ms)\r\n", (long long)took);
        WriteText(slow);
    }
}

bool CLogManager::RotateFile(const KvString& from, const KvString& to, bool keepPrevious)
{
    KvFileSystem::DeleteFile(to);
    if (!KvFileSystem::FileExists(from))
        return true;
    int64_t start = MonotonicMs();
    for (;;)
    {
        bool done = keepPrevious ? KvFileSystem::MoveFile(from, to) : KvFileSystem::DeleteFile(from);
        if (done)
            return true;
        if (MonotonicMs() - start >= kRotateLimitMs)
            return false;
        Sleep(10);
    }
}

bool CLogManager::StartLogging(bool keepPrevious)
{
    KvMutexLock hold(m_lock);
    m_logFile.Close();
    m_rotated = true;
    bool result = RotateFile(AppdataFile(L"Log.txt"), AppdataFile(L"Previous Log.txt"), keepPrevious);
    if (result)
        result = RotateFile(AppdataFile(L"Crash.dmp"), AppdataFile(L"Previous Crash.dmp"), keepPrevious);
    m_startMs.store(MonotonicMs(), std::memory_order_relaxed);
    if (result)
    {
        KvLogManagerHooks hooks = GetHooks();
        KvString date = hooks.getDateText ? hooks.getDateText() : KvString();
        KvFormatArg arg(date);
        const KvFormatArg* records[] = {&arg};
        Log(KV_LOG_GENERAL, L"Starting logging", L"Date: %s", records, 1);
    }
    return result;
}

bool CLogManager::ViewLog(bool previous)
{
    KvString path = AppdataFile(previous ? L"Previous Log.txt" : L"Log.txt");
    KvLogManagerHooks hooks = GetHooks();
    if (!KvFileSystem::FileExists(path))
    {
        if (hooks.showMessage)
            hooks.showMessage(Translate(L"The log file is currently empty."), Translate(L"Information"));
        return true;
    }
    if (KvFileSystem::GetFileSize(path) > kLargeLogBytes)
    {
        KvString text = Translate(L"The current log file is large, and could take a while to open.\r\n\r\n");
        text += Translate(L"Are you sure you want to continue?");
        int answer = hooks.askYesNo ? hooks.askYesNo(text, L"Confirm View Large Log") : 0;
        if (answer != 6)
            return true;
    }
    // A data file: the desktop handler shows it; it is never run as a program.
    if (hooks.openFile)
        hooks.openFile(path);
    return true;
}

// ---------------------------------------------------------------------------
// Outputs and names

bool CLogManager::AddCustomOutput(ILogManagerCustomOutput* output)
{
    KvMutexLock hold(m_lock);
    m_outputs.Add(output);
    m_outputCount.store(m_outputs.GetCount(), std::memory_order_release);
    return true;
}

bool CLogManager::RemoveCustomOutput(ILogManagerCustomOutput* output)
{
    KvMutexLock hold(m_lock);
    bool removed = false;
    for (int i = m_outputs.GetCount() - 1; i >= 0; --i)
    {
        if (m_outputs[i] == output)
        {
            m_outputs.RemoveAt(i);
            removed = true;
        }
    }
    m_outputCount.store(m_outputs.GetCount(), std::memory_order_release);
    return removed;
}

wchar_t* CLogManager::GetTypeName(int type)
{
    return SysAllocString(TypeNameOf(type));
}

wchar_t* CLogManager::GetLogFileName()
{
    return SysAllocString(AppdataFile(L"Log.txt"));
}

wchar_t* CLogManager::GetPreviousLogFileName()
{
    return SysAllocString(AppdataFile(L"Previous Log.txt"));
}

wchar_t* CLogManager::GetCrashFileName()
{
    return SysAllocString(AppdataFile(L"Crash.dmp"));
}

wchar_t* CLogManager::GetPreviousCrashFileName()
{
    return SysAllocString(AppdataFile(L"Previous Crash.dmp"));
}
