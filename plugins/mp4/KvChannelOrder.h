// The channel orders of the two decoders, turned into the wave order that
// the audio format record describes (left, right, centre, LFE, then the
// surround pairs). Each map gives, for every output channel, the decoder
// channel it takes.
#pragma once

#include "core/KvTypes.h"

#include <cstddef>

// FAAD2's order of the AAC channel configurations, centre first: 3.0 (C, L,
// R), 4.0 (C, L, R, Cs), 5.0 (C, L, R, Ls, Rs), 5.1 (C, L, R, Ls, Rs, LFE)
// and configuration 7 (C, L, R, two pairs, LFE; the first pair the sides,
// the second the backs, as ffmpeg writes and reads it). Null for 1, 2 and
// 7 channels (seven only come with a program config element, whose order
// FAAD2 already gives front to back) and every other count.
const int* KvAacChannelMap(int channels);
// Apple Lossless' default layouts: 3.0 (C, L, R), 4.0 (C, L, R, Cs), 5.0 (C,
// L, R, Ls, Rs), 5.1 (C, L, R, Ls, Rs, LFE), 6.1 (C, L, R, Ls, Rs, Cs, LFE)
// and 7.1 (C, Lc, Rc, L, R, Ls, Rs, LFE); null for 1, 2 and above 8.
const int* KvAlacChannelMap(int channels);
// Reorders the whole frames of bytes (frames of channels samples of
// sampleBytes each) by map in place; a null map changes nothing.
void KvReorderChannels(KvByte* bytes, size_t length, int channels, int sampleBytes, const int* map);
