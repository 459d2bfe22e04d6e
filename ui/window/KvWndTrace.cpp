#include "ui/window/KvWndTrace.h"

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace {
std::atomic<KvWndTraceSink> g_sink{nullptr};
}  // namespace

KvWndTraceSink KvSetWndTraceSink(KvWndTraceSink sink)
{
    return g_sink.exchange(sink);
}

void KvWndTrace(const wchar_t* format, ...)
{
    KvWndTraceSink sink = g_sink.load();
    if (!sink || !format)
        return;
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    const int n = vswprintf(line, sizeof(line) / sizeof(line[0]), format, args);
    va_end(args);
    if (n < 0)
        line[sizeof(line) / sizeof(line[0]) - 1] = 0;
    sink(line);
}
