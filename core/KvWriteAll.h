// Writing a whole block to a file descriptor.
#pragma once

#include <cstddef>

// Writes all count bytes at fd's position, again after an interrupted or
// short write. False when a write fails or writes nothing.
bool KvWriteAll(int fd, const void* data, size_t count);
