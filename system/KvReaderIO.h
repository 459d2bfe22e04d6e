// What callers do with a reader beyond its own operations: fill a byte
// buffer from it (kept here because core/ knows no readers) and take the text
// of a property.
#pragma once

#include "core/KvString.h"

#include <cstdint>

class IKvReader;
class KvBuffer;

// Replaces the buffer's contents by up to count bytes read from the reader at
// its position (count -1: the stream's size less its position). Never asks
// for more than the reader says is left. False, with the buffer empty, when
// the reader is not open or nothing was read.
bool KvReadFromStream(KvBuffer& buffer, IKvReader& reader, int64_t count = -1);

// The text of a reader property (empty when unknown), its block freed.
KvString KvTakeReaderProperty(IKvReader& reader, const wchar_t* name);
