// Log seam of the system services: the debug log installs its sink here once it
// exists; until then messages go nowhere (or to stderr when KV_SYSLOG_STDERR is set).
#pragma once

#include <cstdarg>

// Log types are the debug log's bit flags; system code logs mostly as General.
enum
{
    KV_SYSLOG_GENERAL = 1
};

// type: log type flag; function: name of the logging function; message: the text.
typedef void (*KvSysLogSink)(int type, const wchar_t* function, const wchar_t* message);

// Installs the sink (null restores the default) and returns the previous one.
KvSysLogSink KvSetSysLogSink(KvSysLogSink sink);
KvSysLogSink KvGetSysLogSink();

// Passes one finished message to the sink.
void KvSysLogText(int type, const wchar_t* function, const wchar_t* message);

// printf-style helpers (vswprintf rules: %ls for wide strings, %s for narrow ones).
// Messages longer than 4096 characters are cut.
void KvSysLog(const wchar_t* function, const wchar_t* format, ...);
void KvSysLogType(int type, const wchar_t* function, const wchar_t* format, ...);
void KvSysLogV(int type, const wchar_t* function, const wchar_t* format, va_list args);
