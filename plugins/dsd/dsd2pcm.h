// DSD-to-PCM decimation of one channel: a symmetric 96-tap FIR low-pass
// evaluated through byte lookup tables, one double out for every DSD byte
// in (one eighth of the DSD bit rate). Plain functions over a small context
// that the caller allocates here and frees here.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16 most recent input bytes and the write position (0 to 15). The six
// bytes at positions p-6 ... p-11 are held bit-reversed: they meet the
// mirrored half of the impulse response.
struct dsd2pcm_ctx_s
{
    unsigned char fifo[16];
    uint32_t pos;
};

// The 48 half-taps, centre (h[0]) to outermost (h[47]); the full response is
// h[47] ... h[0] h[0] ... h[47].
extern const double dsd2pcm_half_taps[48];
// Entry t: t with its eight bits in reverse order.
extern unsigned char bit_reverse_table[256];
// Table i (0 to 5) sums the half-taps h[8(5-i)] ... h[8(5-i)+7], each with
// the sign of its bit (bit 7 first); table 5 holds the centre taps.
extern double dsd2pcm_tables[6][256];

// A new context primed with the idle pattern, or null. Builds the tables on
// first use.
dsd2pcm_ctx_s* dsd2pcm_ctx_new();
// Primes the context with the idle pattern 0x69, so that an idle stream
// decimates to exact zeros from the first output; for jumps in the stream.
void dsd2pcm_ctx_restart(dsd2pcm_ctx_s* ctx);
// A new context with the same history and position, or null.
dsd2pcm_ctx_s* dsd2pcm_ctx_copy(const dsd2pcm_ctx_s* ctx);
void dsd2pcm_ctx_delete(dsd2pcm_ctx_s* ctx);

// Reads count bytes from src, stepping srcStride bytes, and writes count
// doubles to dst, stepping dstStride doubles (both signed). lsbFirst: the
// first bit in time is bit 0 of each byte (DSF); otherwise bit 7 (DSDIFF,
// SACD).
void dsd2pcm_ctx_decimate(dsd2pcm_ctx_s* ctx, size_t count, const unsigned char* src, ptrdiff_t srcStride,
                          int lsbFirst, double* dst, ptrdiff_t dstStride);
