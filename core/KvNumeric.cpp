/*
 * Rounds a double to an int and carries a float from one range over to another, clamping
 * out-of-range input.
 */
#include "core/KvNumeric.h"

#include <algorithm>
#include <climits>

int KvRoundHalfAway(double value)
{
    const double rounded = value > 0 ? value + 0.5 : value - 0.5;
    // NaN fails value > 0 too, so it gives INT_MIN.
    if (!(rounded > double(INT_MIN)))  // NaN lands here too
        return value > 0 ? INT_MAX : INT_MIN;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

float MapToRange(float value, float from0, float from1, float to0, float to1)
{
    const float span = from1 - from0;
    if (span == 0.0f)
        return to0;
    value = std::min(std::max(value, std::min(from0, from1)), std::max(from0, from1));
    return to0 + (value - from0) / span * (to1 - to0);
}
