// A few facts about the running system, read once and kept for the process.
#pragma once

#include <cstdint>

struct SystemInformationRecord
{
    // The platform's version as major x 1000 + minor: the kernel release of
    // uname ("6.1.0-18-amd64" gives 6001); 0 when it cannot be read. Code
    // that picks a default by platform version (the popups' transparency
    // mode) tests this value.
    int32_t platformVersion = 0;
};

// A copy of the record, read on first use.
SystemInformationRecord GetSystemInformationRecord();
// Replaces the record (tests pick a platform version); null reads the system again.
void SetSystemInformationRecordForTesting(const SystemInformationRecord* record);
// major x 1000 + minor of a release text such as "6.1.0-18-amd64"; 0 without
// a leading "major.minor" (each part held to 0..999999).
int32_t ParsePlatformVersion(const char* release);
