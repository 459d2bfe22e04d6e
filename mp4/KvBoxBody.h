// Checks a box reader makes before it takes fixed fields or a table of
// entries from its body: sizes and counts read from a file are believed
// only as far as the bytes really left go, so nothing is read past the box
// and nothing is reserved for entries that are not there.
#pragma once

#include "core/KvArray.h"

#include <climits>
#include <cstdint>

class CGeneralReader;
class KvBuffer;

// The text of an allocation that failed while a box was read or built.
extern const wchar_t* const kMP4OutOfMemory;  // "Out of memory"

// Throws unless at least needed bytes of the body are left (count).
void KvNeedBodyBytes(uint32_t code, uint64_t count, uint64_t needed);

// Takes needed bytes of fixed fields from the body: throws unless they are
// there (KvNeedBodyBytes); count and size then account for them, and the
// caller reads them next.
void KvTakeBodyBytes(uint32_t code, uint64_t& count, uint64_t& size, uint64_t needed);

// Throws unless entries of entryBytes each fit in the body bytes left
// (count) and in the data left in the stream.
void KvCheckEntryCount(CGeneralReader& stream, uint32_t code, uint64_t count, uint64_t entries, uint32_t entryBytes);

// Replaces bytes by the rest of the body (count bytes) and gives how many
// were read; count becomes 0. More than the data left fails with "Read past
// EOF" before any memory is taken; an allocation that fails, "Out of memory".
uint64_t KvReadRestOfBody(CGeneralReader& stream, KvBuffer& bytes, uint64_t& count);

// Makes to a copy of from (a box's copy of its byte runs); std::bad_alloc
// when it cannot.
void KvCopyBytes(KvBuffer& to, const KvBuffer& from);

// Reads a table's 32-bit entry count and checks that entries of
// entryBytes each fit (KvCheckEntryCount); count and size then account
// for the count and all the entries, which the caller reads next.
uint32_t KvReadEntryCount(CGeneralReader& stream, uint32_t code, uint64_t& count, uint64_t& size,
                          uint32_t entryBytes);

// Throws "Out of memory" when the array cannot take entries more values.
void KvThrowOutOfMemory();
template <class T>
void KvReserveEntries(KvNumberArray<T>& array, uint64_t entries)
{
    const uint64_t wanted = uint64_t(array.GetCount()) + entries;
    if (wanted > uint64_t(INT_MAX) || !array.Reserve(int(wanted)))
        KvThrowOutOfMemory();
}
