// Filling a byte buffer from a reader: the buffer half of the reader
// interface, kept here because core/ knows no readers.
#pragma once

#include <cstdint>

class IKvReader;
class KvBuffer;

// Replaces the buffer's contents by up to count bytes read from the reader at
// its position (count -1: the stream's size less its position). Never asks
// for more than the reader says is left. False, with the buffer empty, when
// the reader is not open or nothing was read.
bool KvReadFromStream(KvBuffer& buffer, IKvReader& reader, int64_t count = -1);
