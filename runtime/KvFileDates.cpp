// File dates as KvDate values.
#include "runtime/KvFileDates.h"

#include "system/KvFile.h"
#include "system/KvFileInfo.h"

KvDate GetModifiedDate(const KvFileInfo& info)
{
    KvDate date;
    // The last flag makes time 0 an empty date, so a file stamped exactly at the Unix epoch also
    // reads as empty.
    date.SetFromTimeT(static_cast<int64_t>(info.GetModifiedTime()), 0, true, true);
    return date;
}

KvDate GetFileModifiedDate(const KvFilename& name)
{
    KvDate date;
    date.SetFromTimeT(static_cast<int64_t>(KvFileInfo::GetFileModifiedTime(name)), 0, true, true);
    return date;
}

bool SetFileDate(KvFile& file, const KvDate& date)
{
    // An empty date would set the file to 1970.
    if (date.IsEmpty())
        return false;
    struct timeval time;
    // Turns the local date into UTC seconds, rounded to the nearest, with no microseconds.
    if (!date.GetTimeval(&time))
        return false;
    return file.SetFileTime(time);
}
