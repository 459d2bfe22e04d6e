// The channel comparisons of KvChannelCompare.h.
#include "common/KvChannelCompare.h"

namespace kvtest {

// Frame i of a is held against frame i + offset of b, and frames without a partner are skipped:
// with offset 2, a's frame 0 meets b's frame 2.
double ChannelDifference(const std::vector<double>& a, const std::vector<double>& b, int channels, int channel,
                         long offset)
{
    const long framesA = long(a.size()) / channels;
    const long framesB = long(b.size()) / channels;
    double worst = 0;
    for (long i = 0; i < framesA; ++i)
    {
        const long j = i + offset;
        if (j >= 0 && j < framesB)
            worst = std::max(worst, std::fabs(a[size_t(i * channels + channel)] - b[size_t(j * channels + channel)]));
    }
    return worst;
}

long BestOffset(const std::vector<double>& a, const std::vector<double>& b, int channels)
{
    long best = 0;
    double least = 1e300;
    // Tries the shifts from -2048 to 2048 on channel 0 alone. The strict less-than below keeps the
    // lowest offset on a tie.
    for (long offset = -2048; offset <= 2048; ++offset)
    {
        const double difference = ChannelDifference(a, b, channels, 0, offset);
        if (difference < least)
        {
            least = difference;
            best = offset;
        }
    }
    return best;
}

} // namespace kvtest
