// Random words for key material: from the kernel (getrandom). A test may
// switch to the C library's reproducible 48-bit generator instead.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills count bytes from the kernel's random source; false when it cannot
// deliver (the bytes are then undefined). In test mode the bytes come from
// the test generator.
bool KvKeyRandomFill(void* bytes, size_t count);

// One random word; *ok (when given) becomes false when the source failed.
// In test mode: two draws of drand48, the first giving the low 16 bits and
// the second the high 16 bits.
uint32_t KvKeyRandomWord(bool* ok = nullptr);

// Test mode only: seeds drand48 with word times a factor from the time of
// day (word 0 counts as 2). Outside test mode the kernel needs no seed.
void KvKeyRandomReseed(uint32_t word);

// Test seam: on, draws come from drand48 seeded with seed, so runs repeat;
// off, back to the kernel source.
void KvKeyRandomSetTestMode(bool on, long seed = 0);
bool KvKeyRandomIsTestMode();
