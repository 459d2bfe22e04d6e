/*
 * Turns a signal description into a stream of bits, one input value per bit fed through two
 * integrators. Phasor, integrators and random state live in the object, so successive Generate
 * calls join without a break. MakeDsdAudio runs one modulator per channel, each on its own thread.
 */
#include "tools/dsd-gen/lib/CDsdModulator.h"

#include <cmath>
#include <thread>

namespace {

const double kPi = 3.141592653589793;
// The phasor's length drifts by rounding; pull it back to 1 this often.
const uint32_t kNormaliseEvery = 4096;

} // namespace

// The added 1 turns seed 0 into state 1; from a state of 0 xorshift would yield nothing but zeros.
// A rate of 0 counts as 1 to avoid dividing by zero.
CDsdModulator::CDsdModulator(const CDsdSignal& signal, uint32_t dsdRate, uint64_t seed)
    : m_signal(signal), m_random(seed * 0x9E3779B97F4A7C15ull + 1)
{
    const double step = 2.0 * kPi * signal.frequency / double(dsdRate ? dsdRate : 1);
    m_stepRe = std::cos(step);
    m_stepIm = std::sin(step);
}

uint64_t CDsdModulator::NextRandom()
{
    // xorshift64*: fast, and the same sequence on every machine.
    m_random ^= m_random >> 12;
    m_random ^= m_random << 25;
    m_random ^= m_random >> 27;
    return m_random * 0x2545F4914F6CDD1Dull;
}

double CDsdModulator::NextInput()
{
    switch (m_signal.kind)
    {
    case CDsdSignal::Sine:
    {
        // Kept from before the turn, so the sine starts at exactly 0. Both new parts need both old
        // ones, which is why m_re is replaced last.
        const double im = m_im;
        const double re = m_re * m_stepRe - m_im * m_stepIm;
        m_im = m_im * m_stepRe + m_re * m_stepIm;
        m_re = re;
        if (++m_sinceNormalised == kNormaliseEvery)
        {
            const double length = std::sqrt(m_re * m_re + m_im * m_im);
            m_re /= length;
            m_im /= length;
            m_sinceNormalised = 0;
        }
        return m_signal.amplitude * im;
    }
    // The shift leaves 53 bits, as many as a double holds exactly; a draw of 2^52 scales to 1 and
    // gives 0.
    case CDsdSignal::Noise:
        // Uniform in [-amplitude, amplitude).
        return m_signal.amplitude * (double(NextRandom() >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    default:
        return 0.0;
    }
}

void CDsdModulator::Generate(uint8_t* out, size_t bytes)
{
    if (m_signal.kind == CDsdSignal::Idle)
    {
        for (size_t i = 0; i < bytes; ++i)
            out[i] = 0x69;
        return;
    }
    if (m_signal.kind == CDsdSignal::Random)
    {
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uint8_t(NextRandom() >> 56);
        return;
    }
    for (size_t i = 0; i < bytes; ++i)
    {
        unsigned byte = 0;
        for (int bit = 7; bit >= 0; --bit)
        {
            // y = sign(v2); v1 += x - y; v2 += v1 - y gives
            // Y = z^-1 X + (1 - z^-1)^2 E.
            const double y = m_integrator2 >= 0.0 ? 1.0 : -1.0;
            if (y > 0.0)
                byte |= 1u << bit;
            m_integrator1 += NextInput() - y;
            m_integrator2 += m_integrator1 - y;
        }
        out[i] = static_cast<uint8_t>(byte);
    }
}

CDsdAudio MakeDsdAudio(const CDsdSignal* signals, int signalCount, int channels, uint32_t dsdRate,
                       uint64_t bytesPerChannel, uint64_t seed)
{
    CDsdAudio audio;
    audio.sampleRate = dsdRate;
    audio.channels.resize(channels > 0 ? size_t(channels) : 0);
    std::vector<std::thread> workers;
    for (int c = 0; c < channels; ++c)
    {
        CDsdSignal signal;
        if (signalCount > 0)
            signal = signals[c < signalCount ? c : signalCount - 1];
        // With a single 1000 Hz sine, channel 1 gets 1500 Hz and channel 2 gets 2250 Hz.
        if (signalCount > 0 && c >= signalCount && signal.kind == CDsdSignal::Sine)
            signal.frequency *= std::pow(1.5, c - signalCount + 1);
        audio.channels[c].resize(bytesPerChannel);
        // The outer vector already has its final size, so the reference stays good while later
        // channels are set up. The signal is copied because it ends with this pass of the loop.
        workers.emplace_back([&audio, signal, dsdRate, seed, c]() {
            CDsdModulator modulator(signal, dsdRate, seed + uint64_t(c));
            modulator.Generate(audio.channels[c].data(), audio.channels[c].size());
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return audio;
}
