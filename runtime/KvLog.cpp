/*
 * Passes log calls from this module and from the system services to the log manager that is
 * current at that moment. The manager is looked up again for each record and not remembered, so it
 * may appear, change or vanish between two calls, and a record that finds none is dropped. Trace
 * scopes and the string-collecting output rest on the same lookup.
 */
#include "runtime/KvLog.h"

#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"

#include <atomic>

// The system services cannot see the log types; their General must be ours.
static_assert((int)KV_SYSLOG_GENERAL == (int)KV_LOG_GENERAL, "system log type General");

// Atomic because one thread may log while another swaps the provider.
static std::atomic<KvLogManagerProvider> g_provider{nullptr};

ILogManager* KvGetLogManager()
{
    // Once a provider is set its answer is final: a null from it means no logging, not a fall back
    // to the managers below.
    if (KvLogManagerProvider provider = g_provider.load(std::memory_order_acquire))
        return provider();
    if (CLogManager* own = CLogManager::GetCurrent())
        return own;
    return GetLogManager(false);
}

KvLogManagerProvider KvSetLogManagerProvider(KvLogManagerProvider provider)
{
    return g_provider.exchange(provider, std::memory_order_acq_rel);
}

static void SystemLogSink(int type, const wchar_t* function, const wchar_t* message)
{
    if (ILogManager* manager = KvGetLogManager())
        manager->Log(type, function, message, nullptr, 0);
}

void KvHookSystemLog()
{
    if (KvGetSysLogSink() != SystemLogSink)
        KvSetSysLogSink(SystemLogSink);
}

void KvLogRecords(int type, const wchar_t* function, const wchar_t* format, const KvFormatArg* const* records,
                  int count)
{
    if (ILogManager* manager = KvGetLogManager())
        manager->Log(type, function, format, records, count);
}

void KvLogRecordsA(int type, const wchar_t* function, const char* format, const KvFormatArg* const* records,
                   int count)
{
    if (ILogManager* manager = KvGetLogManager())
        manager->LogA(type, function, format, records, count);
}

// ---------------------------------------------------------------------------

CLogScope::CLogScope(int type, const wchar_t* function, bool enabled)
    : m_type(type), m_function(function ? function : L""), m_enabled(enabled), m_result(NoResult)
{
    Begin();
}

CLogScope::CLogScope(int type, const char* function, bool enabled)
    : m_type(type), m_enabled(enabled), m_result(NoResult)
{
    // Stores the narrow name in the same wide string as the other constructor, so later calls need
    // no second form.
    m_function.SetNarrow(function ? function : "");
    Begin();
}

void CLogScope::Begin()
{
    if (m_enabled)
        KvLogRecordsA(m_type, m_function, "Start", nullptr, 0);
}

CLogScope::~CLogScope()
{
    // The flag silences only the start and finish lines; Log, LogA and the format members write
    // regardless.
    if (!m_enabled)
        return;
    long long elapsed = (long long)m_start.GetElapsed();
    // The mark is an ordinary int32_t value, so a real result equal to it is logged as if none had
    // been set.
    if (m_result == NoResult)
        LogFormatA4("Finish (%d ms)", elapsed);
    else
        LogFormatA4("Finish (result: %d) (%d ms)", (long long)m_result, elapsed);
}

int CLogScope::GetElapsedMs() const
{
    return (int)m_start.GetElapsed();
}

void CLogScope::Log(const wchar_t* message)
{
    KvLogRecords(m_type, m_function, message, nullptr, 0);
}

void CLogScope::LogA(const char* message)
{
    KvLogRecordsA(m_type, m_function, message, nullptr, 0);
}

// ---------------------------------------------------------------------------

CLogToStringItem::CLogToStringItem(int mask) : m_mask(mask)
{
    if (ILogManager* manager = KvGetLogManager())
        manager->AddCustomOutput(this);
}

CLogToStringItem::~CLogToStringItem()
{
    // Looks the manager up afresh, so the one that took the pointer in the constructor must still
    // be the current one for the removal to reach it.
    if (ILogManager* manager = KvGetLogManager())
        manager->RemoveCustomOutput(this);
}

void CLogToStringItem::OnLogLine(int type, const wchar_t* line, int length)
{
    if ((type & m_mask) == 0 || !line || length < 0)
        return;
    m_lines.Add(KvString(line, length));
}
