// Helpers shared by the KvBuffer sources; not for other callers.
#pragma once

#include "core/KvBuffer.h"

#include <string>

// Reads a local file (at most limit bytes when limit > 0) into out.
bool KvLoadLocalFile(const std::string& path, int64_t limit, KvBuffer& out);
// Reads a local regular file of 1 to maxSize bytes into out.
bool KvLoadRegularFile(const std::string& path, int64_t maxSize, KvBuffer& out);
KvBufferLoadFileFn KvGetLoadFileHandler();
