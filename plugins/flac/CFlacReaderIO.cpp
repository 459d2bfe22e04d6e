/*
 * Adapts the host's reader to libFLAC. The Chain functions follow the stdio conventions of the
 * metadata chain's callbacks and receive the reader as their handle; the exported helpers beneath
 * them also serve the stream decoders' callbacks. Sizes, offsets and short transfers are checked
 * in those helpers, so both routes share the same limits.
 */
#include "plugins/flac/CFlacReaderIO.h"

#include <climits>
#include <cstdio>

namespace flacsource {

namespace {

// The largest piece one reader call moves.
const size_t kMaxPiece = size_t(1) << 30;

// The handle is a void pointer, so it must have been made from an IKvReader pointer and not from
// one to a derived class.
IKvReader* Reader(FLAC__IOHandle handle)
{
    return static_cast<IKvReader*>(handle);
}

size_t ChainRead(void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    IKvReader* reader = Reader(handle);
    // The division guards size * count against overflow.
    if (!reader || size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    if (reader->Tell() == reader->GetSize())
        return 0;
    // Like fread, this counts whole items: 10 bytes read with a size of 4 are 2 items.
    return ReadFromReader(reader, ptr, size * count) / size;
}

size_t ChainWrite(const void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    IKvReader* reader = Reader(handle);
    if (!reader || size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    return WriteToReader(reader, ptr, size * count) / size;
}

int ChainSeek(FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    IKvReader* reader = Reader(handle);
    if (!reader)
        return -1;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = reader->Tell();
    else if (whence == SEEK_END)
        base = reader->GetSize();
    else if (whence != SEEK_SET)
        return -1;
    // A negative base is a failed position or an unknown size. The overflow test has to precede
    // the sum; base 100 with offset -200 is refused because it lands before the start.
    if (base < 0 || (offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    // As with fseek, success is 0 and not the new position.
    return SeekReaderTo(reader, uint64_t(base + offset)) ? 0 : -1;
}

FLAC__int64 ChainTell(FLAC__IOHandle handle)
{
    IKvReader* reader = UsableReader(Reader(handle));
    return reader ? reader->Tell() : -1;
}

int ChainEof(FLAC__IOHandle handle)
{
    IKvReader* reader = Reader(handle);
    // A missing reader counts as the end, so a loop that waits for it can stop.
    return !reader || reader->GetSize() == reader->Tell();
}

} // namespace

IKvReader* UsableReader(IKvReader* reader)
{
    return reader && reader->IsOpen() ? reader : nullptr;
}

size_t ReadFromReader(IKvReader* reader, void* buffer, size_t bytes)
{
    if (!reader || !buffer)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < bytes)
    {
        // The reader takes an int count, so large requests are split: 2.5 GiB go as pieces of 1, 1
        // and 0.5 GiB.
        const size_t piece = bytes - done < kMaxPiece ? bytes - done : kMaxPiece;
        const int got = reader->Read(out + done, int(piece));
        if (got <= 0)
            break;
        // The count is capped at the piece, so done cannot pass bytes even if the reader reports
        // more. A short read ends the loop and the caller gets what arrived.
        done += size_t(got) < piece ? size_t(got) : piece;
        if (size_t(got) < piece)
            break;
    }
    return done;
}

size_t WriteToReader(IKvReader* reader, const void* buffer, size_t bytes)
{
    if (!reader || !buffer)
        return 0;
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < bytes)
    {
        const size_t piece = bytes - done < kMaxPiece ? bytes - done : kMaxPiece;
        const int put = reader->Write(in + done, int(piece));
        // A failure after some pieces still returns the bytes already written, so callers compare
        // the result with what they asked for.
        if (put <= 0)
            break;
        done += size_t(put) < piece ? size_t(put) : piece;
        if (size_t(put) < piece)
            break;
    }
    return done;
}

bool SeekReaderTo(IKvReader* reader, uint64_t offset)
{
    // A larger offset would turn negative in the signed type the reader uses.
    if (!reader || offset > uint64_t(INT64_MAX))
        return false;
    const int64_t target = int64_t(offset);
    const int64_t size = reader->GetSize();
    // The end itself is a valid target, anything beyond it is not. With an unknown size the reader
    // decides.
    if (size >= 0 && target > size)
        return false;
    // Staying in place needs no Seek call, so it works even on a reader that cannot seek.
    if (reader->Tell() == target)
        return true;
    return reader->Seek(target, 0) == target;
}

bool TellReader(IKvReader* reader, uint64_t* position)
{
    reader = UsableReader(reader);
    const int64_t at = reader ? reader->Tell() : -1;
    if (at < 0 || !position)
        return false;
    *position = uint64_t(at);
    return true;
}

FLAC__IOCallbacks ReaderIOCallbacks()
{
    // The last entry, close, is null: the reader belongs to the caller and is closed there.
    FLAC__IOCallbacks callbacks = {&ChainRead, &ChainWrite, &ChainSeek, &ChainTell, &ChainEof, nullptr};
    return callbacks;
}

FLAC__IOCallbacks ReaderWriteCallbacks()
{
    // For the new file in RewriteThroughNewFile, which libFLAC writes from front to back, so seek,
    // tell and eof can stay null.
    FLAC__IOCallbacks callbacks = {&ChainRead, &ChainWrite, nullptr, nullptr, nullptr, nullptr};
    return callbacks;
}

} // namespace flacsource
