// What one channel carries: a sine, silence (a zero input to the
// modulator), the idle pattern 0x69 as it is, white noise, or random bits
// that skip the modulator (nothing a predictor can learn from).
#pragma once

#include <string>

struct CDsdSignal
{
    enum Kind
    {
        Sine,
        Silence,
        Idle,
        Noise,
        Random
    };

    Kind kind = Sine;
    double frequency = 1000.0;
    // Of full scale (the +-1 of the bits). A second-order modulator stays
    // stable up to about 0.7.
    double amplitude = 0.5;

    // "sine[:FREQ[:AMP]]", "silence", "idle", "noise[:AMP]" or "random"; false for
    // anything else, a frequency that is not positive or an amplitude
    // outside 0 to 0.7.
    static bool Parse(const std::string& text, CDsdSignal& signal);
};
