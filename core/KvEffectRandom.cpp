#include "core/KvEffectRandom.h"

#include <cstdlib>

float RandomFloat(float a, float b)
{
    // 15 bits, whatever RAND_MAX is, so every platform draws the same steps.
    const int r = std::rand() % 32768;
    return float(r) * (b - a) / 32768.0f + a;
}
