// Small numeric helpers the toolkit's controls share: rounding half away
// from zero and the linear mapping of a value between two ranges.
#pragma once

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3): 0.5 is added to a
// positive value (subtracted otherwise) and the sum truncated. Values beyond
// the int range are held to it.
int KvRoundHalfAway(double value);

// value limited to the range between from0 and from1 and mapped linearly
// onto to0 .. to1, all in single precision; to0 when from1 - from0 is 0.
// The ranges may run either way (from0 > from1 maps a reversed range).
float MapToRange(float value, float from0, float from1, float to0, float to1);
