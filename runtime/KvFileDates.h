// File dates as KvDate values: the date forms of the file status and of the
// file-time setter, which the file layer keeps in time_t / timeval form.
#pragma once

#include "runtime/KvDate.h"

class KvFile;
class KvFileInfo;
class KvFilename;

// The modification time as a local date (empty when the status is invalid).
KvDate GetModifiedDate(const KvFileInfo& info);
// The same for a file name; empty when the file cannot be read.
KvDate GetFileModifiedDate(const KvFilename& name);
// Sets the file's access and modification times to the date (whole seconds,
// converted to UTC); false when the date is empty or the call fails.
bool SetFileDate(KvFile& file, const KvDate& date);
