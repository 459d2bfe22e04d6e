/*
 * Reads a signal description by splitting it at the colons and checking the name, then its
 * numbers. The result is built in a local copy, so the caller's signal stays unchanged on failure.
 */
#include "tools/dsd-gen/lib/CDsdSignal.h"

#include <cstdlib>
#include <vector>

namespace {

const double kMaxAmplitude = 0.7;

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "1k" is refused.
    return end && *end == 0;
}

} // namespace

bool CDsdSignal::Parse(const std::string& text, CDsdSignal& signal)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    CDsdSignal s;
    const std::string& name = parts[0];
    // How many numbers the name may carry; "noise:0.1:2" has three parts where two are allowed and
    // fails below.
    size_t numbers = 0;
    if (name == "sine")
    {
        s.kind = Sine;
        numbers = 2;
        if (parts.size() > 1 && !(ParseNumber(parts[1], s.frequency) && s.frequency > 0.0))
            return false;
        if (parts.size() > 2 && !ParseNumber(parts[2], s.amplitude))
            return false;
    }
    else if (name == "noise")
    {
        s.kind = Noise;
        numbers = 1;
        if (parts.size() > 1 && !ParseNumber(parts[1], s.amplitude))
            return false;
    }
    else if (name == "silence" || name == "idle" || name == "random")
    {
        s.kind = name == "idle" ? Idle : name == "random" ? Random : Silence;
        s.amplitude = 0.0;
    }
    else
    {
        return false;
    }
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (parts.size() > numbers + 1 || !(s.amplitude >= 0.0 && s.amplitude <= kMaxAmplitude))
        return false;
    signal = s;
    return true;
}
