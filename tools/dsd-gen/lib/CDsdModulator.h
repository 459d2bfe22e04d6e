// A second-order sigma-delta modulator: one signal in, 1-bit DSD out, the
// quantisation noise shaped by (1 - z^-1)^2 out of the audio band. The idle
// signal skips the loop and repeats 0x69, random bits skip it too. Calls
// continue one stream.
#pragma once

#include "tools/dsd-gen/lib/CDsdAudio.h"
#include "tools/dsd-gen/lib/CDsdSignal.h"

#include <cstddef>
#include <cstdint>

class CDsdModulator
{
public:
    // seed: the noise sequence (and nothing else).
    CDsdModulator(const CDsdSignal& signal, uint32_t dsdRate, uint64_t seed = 1);

    // The next bytes of the stream, the first bit in time in bit 7.
    void Generate(uint8_t* out, size_t bytes);

private:
    double NextInput();
    uint64_t NextRandom();

    CDsdSignal m_signal;
    // The sine as a unit phasor turned by one step per bit.
    double m_re = 1.0;
    double m_im = 0.0;
    double m_stepRe = 1.0;
    double m_stepIm = 0.0;
    uint32_t m_sinceNormalised = 0;
    uint64_t m_random;
    double m_integrator1 = 0.0;
    double m_integrator2 = 0.0;
};

// Audio of equal channels, each modulated from its signal (the last one
// repeats for the channels beyond the list; a sine moves up by a factor 1.5
// per repeat so that channels differ). Channels are made in parallel.
CDsdAudio MakeDsdAudio(const CDsdSignal* signals, int signalCount, int channels, uint32_t dsdRate,
                       uint64_t bytesPerChannel, uint64_t seed = 1);
