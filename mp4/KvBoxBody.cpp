#include "mp4/KvBoxBody.h"

#include "core/KvBuffer.h"
#include "mp4/CGeneralReader.h"
#include "mp4/KvFourCC.h"
#include "mp4/MP4Exception.h"

#include <new>

const wchar_t* const kMP4OutOfMemory = L"Out of memory";

void KvNeedBodyBytes(uint32_t code, uint64_t count, uint64_t needed)
{
    if (count >= needed)
        return;
    KvString text;
    text.Format(L"%s atom has %llu bytes left for fields of %llu bytes", KvFourCCText(code), (unsigned long long)count,
                (unsigned long long)needed);
    throw new Exception(text);
}

void KvTakeBodyBytes(uint32_t code, uint64_t& count, uint64_t& size, uint64_t needed)
{
    KvNeedBodyBytes(code, count, needed);
    count -= needed;
    size += needed;
}

void KvCheckEntryCount(CGeneralReader& stream, uint32_t code, uint64_t count, uint64_t entries, uint32_t entryBytes)
{
    // entries is at most 2^32 - 1 and entryBytes small: no overflow.
    const uint64_t needed = entries * entryBytes;
    if (needed > count)
    {
        KvString text;
        text.Format(L"%s atom entry count %llu does not fit in the %llu bytes left", KvFourCCText(code),
                    (unsigned long long)entries, (unsigned long long)count);
        throw new Exception(text);
    }
    // A box may claim more than the file holds (the top level has no limit).
    if (needed > stream.GetBytesLeft())
        throw new Exception(kMP4ReadPastEOF);
}

uint32_t KvReadEntryCount(CGeneralReader& stream, uint32_t code, uint64_t& count, uint64_t& size,
                          uint32_t entryBytes)
{
    KvNeedBodyBytes(code, count, 4);
    const uint32_t entries = stream.ReadValue(4);
    KvCheckEntryCount(stream, code, count - 4, entries, entryBytes);
    const uint64_t bytes = 4 + uint64_t(entries) * entryBytes;
    size += bytes;
    count -= bytes;
    return entries;
}

uint64_t KvReadRestOfBody(CGeneralReader& stream, KvBuffer& bytes, uint64_t& count)
{
    const uint64_t n = count;
    try
    {
        stream.ReadPayload(bytes, n);
    }
    catch (const std::bad_alloc&)
    {
        KvThrowOutOfMemory();
    }
    count = 0;
    return n;
}

void KvCopyBytes(KvBuffer& to, const KvBuffer& from)
{
    to.Free();
    if (!from.IsEmpty() && !to.CopyFrom(from))
        throw std::bad_alloc();
}

void KvThrowOutOfMemory()
{
    throw new Exception(kMP4OutOfMemory);
}
