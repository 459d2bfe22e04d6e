// Replacing a file safely, for every saver of the core types and the types
// built on them: the bytes go to a new file created exclusively beside the
// target, and only when every byte is written and synced does that file take
// the target's name by rename. A failure leaves the old file as it was and
// removes the new one.
#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

// Writes count bytes over the file at path (UTF-8). With createFolders the
// missing folders of the path are made (KvMakeFolders), else the folder must
// exist. A replaced file keeps its permission bits. True when the new file is
// in place.
bool KvSaveFileAtomically(const std::string& path, const void* data, int64_t count, bool createFolders);

// The mode a new folder at path is made with: 0700 for the per-user data
// folder ".tavrin" and everything inside it (settings, locks, logs and caches
// are private), else 0777 (the umask applies).
mode_t KvNewFolderMode(const std::string& path);

// mkdir -p with KvNewFolderMode for each folder it makes; true when the folder
// exists afterwards.
bool KvMakeFolders(const std::string& folder);
