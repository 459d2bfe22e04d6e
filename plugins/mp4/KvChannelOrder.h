// The channel orders of the two decoders, turned into the wave order that
// the audio format record describes (left, right, centre, LFE, then the
// surround pairs). Each map gives, for every output channel, the decoder
// channel it takes.
#pragma once

#include "core/KvTypes.h"

#include <cstddef>

// FAAD2's 5.1 (C, L, R, Ls, Rs, LFE) and 7.1 (C, L, R, Ls, Rs, Lb, Rb, LFE);
// null for every other count, which stays as decoded.
const int* KvAacChannelMap(int channels);
// Apple Lossless' 5.1 (C, L, R, Ls, Rs, LFE) and 7.1 (C, Lc, Rc, L, R, Ls,
// Rs, LFE); null for every other count.
const int* KvAlacChannelMap(int channels);
// Reorders the whole frames of bytes (frames of channels samples of
// sampleBytes each) by map in place; a null map changes nothing.
void KvReorderChannels(KvByte* bytes, size_t length, int channels, int sampleBytes, const int* map);
