// Test libraries append one line per call to the file named by KV_TESTLIB_TRACE.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

inline void TestTrace(const char* format, ...)
{
    const char* path = std::getenv("KV_TESTLIB_TRACE");
    if (!path || !*path)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    // Passing one byte less than the buffer holds leaves room for the newline appended below.
    int n = std::vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length the whole text needed, so a 600-character text gives 600.
    // Clamped to 510, the newline replaces the terminator.
    if (n > static_cast<int>(sizeof(line)) - 2)
        n = static_cast<int>(sizeof(line)) - 2;
    line[n++] = '\n';
    // O_APPEND makes each write land at the file's current end.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t written = ::write(fd, line, static_cast<size_t>(n));
    (void)written;
    ::close(fd);
}
