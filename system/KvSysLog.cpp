/*
 * Routes log messages from system code to one process-wide sink held in an atomic pointer, so
 * installing, replacing and reading it need no lock. The variadic helpers pass through KvSysLogV,
 * which formats into a stack buffer, while KvSysLogText hands over finished text. Both pick the
 * sink through CurrentSink and give it an empty function name instead of null.
 */
#include "system/KvSysLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

std::atomic<KvSysLogSink> g_sink{nullptr};

void StderrSink(int type, const wchar_t* function, const wchar_t* message)
{
    // One fprintf per line so lines from several threads do not interleave.
    std::fprintf(stderr, "%d: %ls: %ls\n", type, function ? function : L"", message ? message : L"");
}

KvSysLogSink CurrentSink()
{
    // Loaded once into a local, so the pointer tested is the one returned even if another thread
    // swaps the sink meanwhile.
    KvSysLogSink sink = g_sink.load(std::memory_order_acquire);
    if (sink)
        return sink;
    // Read once, at the first message that finds no sink installed; later changes to the variable
    // have no effect.
    static const bool toStderr = std::getenv("KV_SYSLOG_STDERR") != nullptr;
    return toStderr ? StderrSink : nullptr;
}

} // namespace

KvSysLogSink KvSetSysLogSink(KvSysLogSink sink)
{
    return g_sink.exchange(sink, std::memory_order_acq_rel);
}

KvSysLogSink KvGetSysLogSink()
{
    // Null means that the default is active, even when that default is stderr.
    return g_sink.load(std::memory_order_acquire);
}

void KvSysLogText(int type, const wchar_t* function, const wchar_t* message)
{
    if (KvSysLogSink sink = CurrentSink())
        sink(type, function ? function : L"", message ? message : L"");
}

void KvSysLogV(int type, const wchar_t* function, const wchar_t* format, va_list args)
{
    KvSysLogSink sink = CurrentSink();
    if (!sink || !format)
        return;
    wchar_t text[4097];
    // vswprintf fails (rather than truncating) when the text does not fit; keep what it wrote.
    int n = std::vswprintf(text, sizeof(text) / sizeof(text[0]), format, args);
    if (n < 0)
        text[sizeof(text) / sizeof(text[0]) - 1] = L'\0';
    sink(type, function ? function : L"", text);
}

void KvSysLog(const wchar_t* function, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    KvSysLogV(KV_SYSLOG_GENERAL, function, format, args);
    va_end(args);
}

void KvSysLogType(int type, const wchar_t* function, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    KvSysLogV(type, function, format, args);
    va_end(args);
}
