// Small random numbers for visual effects (rotations, jitter): the C
// library's rand(), so that srand() makes a run repeatable. Not for secrets.
#pragma once

// A float in [a, b): (rand() mod 32768) x (b - a) / 32768 + a.
float RandomFloat(float a, float b);
