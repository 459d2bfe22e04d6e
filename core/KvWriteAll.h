// Writing a whole block to a file descriptor, and copying a byte range from
// one file to another.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes all count bytes at fd's position, again after an interrupted or
// short write. False when a write fails or writes nothing.
bool KvWriteAll(int fd, const void* data, size_t count);

// Copies count bytes of the file inFd from inOffset (inFd's own position is
// neither used nor moved) to outFd at its position, which moves past them.
// The kernel copies where the two file systems allow it and the two
// positions lie at the same place in their pages, without the bytes passing
// through the process; otherwise a read-write loop does the same. Gives the bytes copied: fewer than count when inFd ends first, -1
// when a read or a write fails (errno says why).
int64_t KvCopyFileRange(int outFd, int inFd, int64_t inOffset, int64_t count);
