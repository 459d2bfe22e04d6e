/*
 * Answers each format's implied speaker mask from a table indexed by channel count, through one
 * shared range check.
 */
#include "platform/encoder/KvSpeakers.h"

namespace {

const uint32_t kFlac[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
const uint32_t kAlac[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0x13F, 0xFF};
const uint32_t kAac[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0, 0x63F};

// The reference parameter accepts nine-entry tables only, so index 8 stays inside.
uint32_t Of(const uint32_t (&table)[9], int channels)
{
    return channels >= 1 && channels <= 8 ? table[channels] : 0;
}

} // namespace

uint32_t KvFlacSpeakers(int channels)
{
    return Of(kFlac, channels);
}

uint32_t KvAlacSpeakers(int channels)
{
    return Of(kAlac, channels);
}

uint32_t KvAacSpeakers(int channels)
{
    return Of(kAac, channels);
}
