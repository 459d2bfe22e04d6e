/*
 * Reads the kernel release through uname, turns it into a single comparable number and hands out
 * copies of the cached record. One mutex guards both the record and the flag that says it is
 * filled, so a first read happens in one thread while others wait.
 */
#include "system/KvSystemInformation.h"

#include <sys/utsname.h>

#include <mutex>

namespace {

std::mutex g_lock;
bool g_read = false;
SystemInformationRecord g_record;

// The digits at *p (at most 999999); false when none.
bool ReadNumber(const char*& p, int32_t* value)
{
    if (*p < '0' || *p > '9')
        return false;
    int32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // Digits past the limit are still consumed but no longer added, so n peaks at 9999999 and
        // cannot overflow.
        if (n < 1000000)
            n = n * 10 + (*p - '0');
    }
    *value = n > 999999 ? 999999 : n;
    return true;
}

SystemInformationRecord ReadRecord()
{
    SystemInformationRecord record;
    struct utsname names;
    if (uname(&names) == 0)
        record.platformVersion = ParsePlatformVersion(names.release);
    return record;
}

}  // namespace

int32_t ParsePlatformVersion(const char* release)
{
    if (!release)
        return 0;
    const char* p = release;
    int32_t major = 0;
    int32_t minor = 0;
    if (!ReadNumber(p, &major) || *p != '.')
        return 0;
    ++p;
    if (!ReadNumber(p, &minor))
        return 0;
    // A minor of 1000 would carry into the major: 6.1000 would read as 7.0.
    if (major > 2000 || minor > 999)
        return 0;  // not a version this form can hold
    return major * 1000 + minor;
}

SystemInformationRecord GetSystemInformationRecord()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_read)
    {
        g_record = ReadRecord();
        // Set even when uname failed, so a version of 0 is kept and not retried.
        g_read = true;
    }
    return g_record;
}

void SetSystemInformationRecordForTesting(const SystemInformationRecord* record)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (record)
    {
        g_record = *record;
        g_read = true;
    }
    else
    {
        g_read = false;
    }
}
