#include "plugins/dsd/dsd2pcm.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const int kFifoMask = 15;
// Tables of eight taps each; the full filter has 2 * 6 * 8 = 96 taps.
const int kTables = 6;
// The idle pattern: as many ones as zeros, and its bit reversal (0x96) is
// its complement, so the two halves of the filter cancel exactly.
const unsigned char kIdle = 0x69;
const unsigned char kIdleReversed = 0x96;
// The bytes a step reads besides the new one, and the age up to which the
// fifo holds a byte as it arrived (older ones it holds reversed).
const int kHistory = 11;
const int kRawAge = 6;
// Bytes gathered into the window at a time.
const size_t kRun = 512;

std::once_flag g_tablesBuilt;
// Entry b of table i: dsd2pcm_tables[i] at b reversed.
double g_mirrored[kTables][256];
unsigned char g_identity[256];

void BuildTables()
{
    for (int t = 0; t < 256; ++t)
    {
        unsigned char r = 0;
        for (int b = 0; b < 8; ++b)
        {
            if (t & (1 << b))
                r = static_cast<unsigned char>(r | (0x80 >> b));
        }
        bit_reverse_table[t] = r;
    }
    for (int i = 0; i < kTables; ++i)
    {
        const double* taps = dsd2pcm_half_taps + 8 * (kTables - 1 - i);
        for (int e = 0; e < 256; ++e)
        {
            // Terms in order of m, so the sums are reproducible to the bit.
            double sum = 0.0;
            for (int m = 0; m < 8; ++m)
                sum += ((e >> (7 - m)) & 1) ? taps[m] : -taps[m];
            dsd2pcm_tables[i][e] = sum;
        }
    }
    for (int i = 0; i < kTables; ++i)
    {
        for (int e = 0; e < 256; ++e)
            g_mirrored[i][e] = dsd2pcm_tables[i][bit_reverse_table[e]];
    }
    for (int e = 0; e < 256; ++e)
        g_identity[e] = static_cast<unsigned char>(e);
}

// Leaves the fifo as the step-by-step form leaves it after the same bytes.
void StoreHistory(dsd2pcm_ctx_s* ctx, const unsigned char* src, size_t count, ptrdiff_t srcStride,
                  const unsigned char* reverse)
{
    unsigned char* fifo = ctx->fifo;
    uint32_t p = ctx->pos & kFifoMask;
    if (count <= kFifoMask + 1)
    {
        // Some slots keep what they held before: the steps are replayed.
        for (size_t n = 0; n < count; ++n)
        {
            fifo[p] = reverse[src[static_cast<ptrdiff_t>(n) * srcStride]];
            unsigned char& mirrored = fifo[(p - kRawAge) & kFifoMask];
            mirrored = bit_reverse_table[mirrored];
            p = (p + 1) & kFifoMask;
        }
        ctx->pos = p;
        return;
    }
    // Every slot was written by one of the last 16 steps: the newest six
    // bytes as they arrived, the older ten reversed.
    p = static_cast<uint32_t>((p + count) & kFifoMask);
    for (int k = 1; k <= kFifoMask + 1; ++k)
    {
        const unsigned char b = reverse[src[static_cast<ptrdiff_t>(count - size_t(k)) * srcStride]];
        fifo[(p - k) & kFifoMask] = k > kRawAge ? bit_reverse_table[b] : b;
    }
    ctx->pos = p;
}

} // namespace

const double dsd2pcm_half_taps[48] = {
    0.09950731974056658,    0.09562845727714668,    0.08819647126516944,    0.07782552527068175,
    0.06534876523171299,    0.05172629311427257,    0.0379429484910187,     0.02490921351762261,
    0.0133774746265897,     0.003883043418804416,   -0.003284703416210726,  -0.008080250212687497,
    -0.01067241812471033,   -0.01139427235000863,   -0.0106813877974587,    -0.00900790507876605,
    -0.006828859761015335,  -0.004535184322001496,  -0.002425035959059578,  -0.0006922187080790708,
    0.0005700762133516592,  0.001353838005269448,   0.001713709169690937,   0.001742046839472948,
    0.001545601648013235,   0.001226696225277855,   0.0008704322683580222,  0.000538163620053565,
    0.000266446345425276,   7.002968738383528e-05,  -5.279407053811266e-05, -0.0001140625650874684,
    -0.0001304796361231895, -0.0001189970287491285, -9.396247155265073e-05, -6.577634378272832e-05,
    -4.07492895872535e-05,  -2.17407957554587e-05,  -9.163058931391722e-06, -2.017460145032201e-06,
    1.249721855219005e-06,  2.166655190537392e-06,  1.930520892991082e-06,  1.319400334374195e-06,
    7.410039764949091e-07,  3.423230509967409e-07,  1.244182214744588e-07,  3.130441005359396e-08,
};

unsigned char bit_reverse_table[256];
double dsd2pcm_tables[6][256];

dsd2pcm_ctx_s* dsd2pcm_ctx_new()
{
    std::call_once(g_tablesBuilt, BuildTables);
    dsd2pcm_ctx_s* ctx = static_cast<dsd2pcm_ctx_s*>(std::malloc(sizeof(dsd2pcm_ctx_s)));
    if (ctx)
        dsd2pcm_ctx_restart(ctx);
    return ctx;
}

void dsd2pcm_ctx_restart(dsd2pcm_ctx_s* ctx)
{
    std::memset(ctx->fifo, kIdle, sizeof(ctx->fifo));
    // The first step reads p-7 ... p-11 as already reversed; hold them so,
    // as a run of idle bytes would have left them. Plain 0x69 there would
    // make the first outputs of every seek a click instead of silence.
    for (int back = 7; back <= 11; ++back)
        ctx->fifo[(0 - back) & kFifoMask] = kIdleReversed;
    ctx->pos = 0;
}

dsd2pcm_ctx_s* dsd2pcm_ctx_copy(const dsd2pcm_ctx_s* ctx)
{
    dsd2pcm_ctx_s* copy = static_cast<dsd2pcm_ctx_s*>(std::malloc(sizeof(dsd2pcm_ctx_s)));
    if (copy)
        std::memcpy(copy, ctx, sizeof(dsd2pcm_ctx_s));
    return copy;
}

void dsd2pcm_ctx_delete(dsd2pcm_ctx_s* ctx)
{
    std::free(ctx);
}

void dsd2pcm_ctx_decimate(dsd2pcm_ctx_s* ctx, size_t count, const unsigned char* src, ptrdiff_t srcStride,
                          int lsbFirst, double* dst, ptrdiff_t dstStride)
{
    if (count == 0)
        return;
    // The fifo form reverses each byte six steps after it arrives, so that
    // the mirrored half of the filter reads it from the same tables. The same
    // sums come from the bytes as they arrive, the mirrored half looking them
    // up in tables of reversed indices: a straight run over a window of the
    // last 11 bytes and the new ones, without the ring's masks and rewrites.
    unsigned char window[kHistory + kRun];
    const uint32_t p = ctx->pos & kFifoMask;
    for (int k = 1; k <= kHistory; ++k)
    {
        const unsigned char stored = ctx->fifo[(p - k) & kFifoMask];
        window[kHistory - k] = k > kRawAge ? bit_reverse_table[stored] : stored;
    }
    const unsigned char* reverse = lsbFirst ? bit_reverse_table : g_identity;
    size_t done = 0;
    while (done < count)
    {
        const size_t run = count - done < kRun ? count - done : kRun;
        for (size_t n = 0; n < run; ++n)
        {
            const ptrdiff_t k = static_cast<ptrdiff_t>(done + n);
            window[kHistory + n] = reverse[src[k * srcStride]];
        }
        for (size_t n = 0; n < run; ++n)
        {
            const unsigned char* x = window + n;
            // The twelve bytes in two loads, taken apart in registers: fewer
            // memory reads than twelve byte loads beside the table reads.
            uint64_t lo;
            uint32_t hi;
            std::memcpy(&lo, x, 8);
            std::memcpy(&hi, x + 8, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            lo = __builtin_bswap64(lo);
            hi = __builtin_bswap32(hi);
#endif
            // Terms in the order of the fifo form, so the sums agree to the bit.
            double acc = 0.0;
            acc += dsd2pcm_tables[0][hi >> 24] + g_mirrored[0][lo & 0xFF];
            acc += dsd2pcm_tables[1][(hi >> 16) & 0xFF] + g_mirrored[1][(lo >> 8) & 0xFF];
            acc += dsd2pcm_tables[2][(hi >> 8) & 0xFF] + g_mirrored[2][(lo >> 16) & 0xFF];
            acc += dsd2pcm_tables[3][hi & 0xFF] + g_mirrored[3][(lo >> 24) & 0xFF];
            acc += dsd2pcm_tables[4][lo >> 56] + g_mirrored[4][(lo >> 32) & 0xFF];
            acc += dsd2pcm_tables[5][(lo >> 48) & 0xFF] + g_mirrored[5][(lo >> 40) & 0xFF];
            dst[static_cast<ptrdiff_t>(done + n) * dstStride] = acc;
        }
        std::memmove(window, window + run, kHistory);
        done += run;
    }
    StoreHistory(ctx, src, count, srcStride, reverse);
}
