// The FLAC plug-in's byte access through the host's reader: the small steps
// its stream decoders build their callbacks from, and libFLAC's I/O callback
// set (for the metadata chain) over an IKvReader handle.
#pragma once

#include "system/IKvReader.h"

#include <FLAC/callback.h>

#include <cstddef>
#include <cstdint>

namespace flacsource {

// The reader when it is there and open; a closed reader counts as none.
IKvReader* UsableReader(IKvReader* reader);
// Up to bytes from the reader (read in pieces an int can count); the count
// read, 0 at the end or on an error.
size_t ReadFromReader(IKvReader* reader, void* buffer, size_t bytes);
// The count written, 0 on an error.
size_t WriteToReader(IKvReader* reader, const void* buffer, size_t bytes);
// Moves to an absolute offset (at once when the reader is there already);
// true when the reader landed there. An offset past a known size is refused:
// nothing of a FLAC file lies beyond its end, and a block length that points
// there marks the file as broken.
bool SeekReaderTo(IKvReader* reader, uint64_t offset);
// The position of a usable reader; false for none or an unknown position.
bool TellReader(IKvReader* reader, uint64_t* position);

// read, write, seek, tell and eof over a handle that is an IKvReader; no close.
FLAC__IOCallbacks ReaderIOCallbacks();
// Only read and write, for the file a rewrite goes to.
FLAC__IOCallbacks ReaderWriteCallbacks();

} // namespace flacsource
