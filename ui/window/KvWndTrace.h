// Debug trace lines of the window system ("Setting focus: ...", the names of
// operations that do nothing on X11). They go to the sink installed here and
// nowhere without one.
#pragma once

typedef void (*KvWndTraceSink)(const wchar_t* line);
// Installs the sink (null: none) and gives the previous one.
KvWndTraceSink KvSetWndTraceSink(KvWndTraceSink sink);
// printf-style (vswprintf rules); lines longer than 1024 characters are cut.
void KvWndTrace(const wchar_t* format, ...);
