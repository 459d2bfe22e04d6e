// Interleaved samples compared channel by channel, as numbers: the largest
// difference in one channel, and the shift that lines two decodes of the
// same stream up (two AAC decoders may drop different priming).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvtest {

// The largest difference in one channel between a and b (b shifted by
// offset frames), over the frames both hold.
double ChannelDifference(const std::vector<double>& a, const std::vector<double>& b, int channels, int channel,
                         long offset = 0);

// The shift of b against a, within one AAC frame either way, that brings
// their first channels closest.
long BestOffset(const std::vector<double>& a, const std::vector<double>& b, int channels);

} // namespace kvtest
