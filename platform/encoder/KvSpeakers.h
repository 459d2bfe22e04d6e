// The speakers (WAV channel mask bits) that formats imply for their channels
// when a file names none, by channel count from 1 to 8; 0 for other counts
// and where a format implies no layout.
#pragma once

#include <cstdint>

// FLAC's channel assignment, as ffmpeg and the flac tool read it (the
// surround pair at the sides for 5 and 6 channels).
uint32_t KvFlacSpeakers(int channels);
// Apple Lossless' default layouts, in the wave order of a decoder's output.
uint32_t KvAlacSpeakers(int channels);
// AAC's channel configurations likewise; seven channels come only with a
// program config element, which implies no layout here.
uint32_t KvAacSpeakers(int channels);
