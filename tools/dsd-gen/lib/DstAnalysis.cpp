/*
 * Turns one channel's bits into the integers a DST frame sends. The bits are packed into words so
 * that DstAutocorrelation can compare 64 pairs at a time, and DstFitFilter solves for weights from
 * those sums and rounds them to coefficients. DstTableFromCounts does the same job for probability
 * entries, from counts its caller has gathered. DstChooseCoding then prices the finished integers
 * through DstCodingCost. Nothing is kept between calls, but a region only points to its packed
 * bits, which must outlive it.
 */
#include "tools/dsd-gen/lib/DstAnalysis.h"

#include "tools/dsd-gen/lib/CDstForm.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace {

const int kCoefficientBits = 9;
const int kEntryBits = 7;
const int kMaxCoefficient = 255;
const int kMaxEntry = 128;
const int kRiceParameters = 8;
// Keeps the normal equations solvable for periodic bits (the idle pattern).
const double kRidge = 1e-4;

} // namespace

CDstPackedBits CDstPackedBits::FromBits(const uint8_t* bits, int count)
{
    CDstPackedBits packed;
    packed.count = count;
    // The spare word lets Extract read words[word + 1] for a start at any of the bits: 128 bits
    // give 4 words, and start 127 reads words 1 and 2.
    packed.words.assign(size_t(count) / 64 + 2, 0);
    for (int n = 0; n < count; ++n)
    {
        if (bits[n])
            packed.words[size_t(n) >> 6] |= uint64_t(1) << (n & 63);
    }
    return packed;
}

uint64_t CDstPackedBits::Extract(int start) const
{
    const size_t word = size_t(start) >> 6;
    const int shift = start & 63;
    uint64_t v = words[word] >> shift;
    // A shift of 0 is left out because shifting a 64-bit value by 64 is undefined.
    if (shift)
        v |= words[word + 1] << (64 - shift);
    return v;
}

std::vector<double> DstAutocorrelation(const std::vector<CDstRegion>& regions, int order)
{
    std::vector<double> r(static_cast<size_t>(order) + 1, 0.0);
    for (const CDstRegion& region : regions)
    {
        for (int k = 0; k <= order; ++k)
        {
            // Both bits of a pair lie inside the region, so nothing before begin is read. Longer
            // lags have fewer pairs still, hence the break.
            const int pairs = region.end - region.begin - k;
            if (pairs <= 0)
                break;
            // Pairs (n, n - k) that differ.
            int64_t differ = 0;
            for (int n = region.begin + k; n < region.end; n += 64)
            {
                uint64_t x = region.bits->Extract(n) ^ region.bits->Extract(n - k);
                // Drops pairs past the end. With 100 bits and lag 4 the steps start at 4 and 68,
                // and the second keeps 32 bits: 64 + 32 = 96 pairs.
                if (region.end - n < 64)
                    x &= (uint64_t(1) << (region.end - n)) - 1;
                differ += __builtin_popcountll(x);
            }
            // Equal pairs add 1 and differing ones take 1 away: 100 pairs with 30 differing give
            // 40. The sum is not divided by the pair count, which keeps the equations in
            // DstFitFilter well behaved.
            r[size_t(k)] += double(pairs) - 2.0 * double(differ);
        }
    }
    return r;
}

std::vector<int> DstFitFilter(const std::vector<CDstRegion>& regions, int order)
{
    std::vector<double> r = DstAutocorrelation(regions, order);
    std::vector<double> a(static_cast<size_t>(order) + 1, 0.0);
    std::vector<double> previous(a.size(), 0.0);
    double error = r[0] * (1.0 + kRidge);
    // Without any bits the error is 0, the loop does not run and all coefficients come out 0.
    for (int i = 1; i <= order && error > 1e-9; ++i)
    {
        double acc = r[size_t(i)];
        for (int j = 1; j < i; ++j)
            acc -= a[size_t(j)] * r[size_t(i - j)];
        const double k = acc / error;
        // The update needs the old weights from both ends: j = 1 overwrites a[1], which j = i - 1
        // still has to read.
        previous = a;
        a[size_t(i)] = k;
        for (int j = 1; j < i; ++j)
            a[size_t(j)] = previous[size_t(j)] - k * previous[size_t(i - j)];
        error *= 1.0 - k * k;
    }
    double largest = 0.0;
    for (int m = 1; m <= order; ++m)
        largest = std::max(largest, std::fabs(a[size_t(m)]));
    // 256 for a weight of 1, less when a weight would not fit in nine bits.
    const double scale = largest * 256.0 > kMaxCoefficient ? kMaxCoefficient / largest : 256.0;
    // a[m] weighs the bit m places back and goes to c[m - 1]; a[0] is not used. One scale for all
    // weights keeps their proportions: a largest weight of 1.5 gives scale 170 and coefficient
    // 255.
    std::vector<int> c(static_cast<size_t>(order), 0);
    for (int m = 1; m <= order; ++m)
    {
        const long v = std::lround(a[size_t(m)] * scale);
        c[size_t(m - 1)] = int(std::max(-256L, std::min(long(kMaxCoefficient), v)));
    }
    return c;
}

std::vector<int> DstTableFromCounts(const std::vector<uint64_t>& wrong, const std::vector<uint64_t>& total,
                                    int length)
{
    std::vector<uint64_t> w(static_cast<size_t>(length), 0);
    std::vector<uint64_t> t(static_cast<size_t>(length), 0);
    for (size_t i = 0; i < total.size(); ++i)
    {
        // Counts beyond the table fall into its last bucket. length must be at least 1, and wrong
        // at least as long as total.
        const size_t bucket = std::min(i, size_t(length - 1));
        w[bucket] += wrong[i];
        t[bucket] += total[i];
    }
    std::vector<int> entries(static_cast<size_t>(length), kMaxEntry);
    // A table of one entry is sent without it: a decoder takes 128.
    for (int i = 0; i < length && length > 1; ++i)
    {
        if (t[size_t(i)] == 0)
        {
            // Nothing to learn from: as the bucket before.
            entries[size_t(i)] = i > 0 ? entries[size_t(i - 1)] : kMaxEntry;
            continue;
        }
        // The added half and one keep a bucket without errors off zero: 0 wrong of 10 gives 256 *
        // 0.5 / 11, rounded to 12. More than half wrong is held at 128.
        const double p = 256.0 * (double(w[size_t(i)]) + 0.5) / (double(t[size_t(i)]) + 1.0);
        entries[size_t(i)] = int(std::max(1L, std::min(long(kMaxEntry), std::lround(p))));
    }
    return entries;
}

int64_t DstCodingCost(bool forFilter, const std::vector<int>& values, int coding, int* rice)
{
    const int plainBits = forFilter ? kCoefficientBits : kEntryBits;
    *rice = 0;
    if (coding == CDstForm::Plain)
        return int64_t(values.size()) * plainBits;
    const int order = DstPlanPredictionOrder(coding);
    if (order == 0 || order >= int(values.size()))
        return -1;
    std::vector<int64_t> v(values.begin(), values.end());
    int64_t best = -1;
    for (int m = 0; m < kRiceParameters; ++m)
    {
        // Two bits for the method, the first values in plain form, three bits for the Rice
        // parameter. Twelve coefficients with method 0 start at 2 + 9 + 3 = 14 bits before the 11
        // differences, against 108 bits plain.
        int64_t bits = 2 + int64_t(order) * plainBits + 3;
        for (size_t k = size_t(order); k < v.size(); ++k)
            bits += int64_t(CDstBitWriter::RiceBits(v[k] - DstPlanPredict(forFilter, coding, v.data(), int(k)), m));
        // On equal cost the smaller parameter stays.
        if (best < 0 || bits < best)
        {
            best = bits;
            *rice = m;
        }
    }
    return best;
}

void DstChooseCoding(bool forFilter, const std::vector<int>& values, int choice, int* method, int* rice)
{
    *method = -1;
    *rice = 0;
    if (choice == CDstForm::Plain)
        return;
    if (choice != CDstForm::Best)
    {
        // A method whose prediction is not shorter than the values cannot
        // send them: plain then.
        int r = 0;
        if (DstCodingCost(forFilter, values, choice, &r) >= 0)
        {
            *method = choice;
            *rice = r;
        }
        return;
    }
    int unused = 0;
    // Plain sets the mark and a method must be strictly cheaper, so a tie stays plain. A refused
    // method costs -1 and must not pass as the cheapest.
    int64_t best = DstCodingCost(forFilter, values, CDstForm::Plain, &unused);
    for (int m = CDstForm::Method0; m <= CDstForm::Method2; ++m)
    {
        int r = 0;
        const int64_t cost = DstCodingCost(forFilter, values, m, &r);
        if (cost >= 0 && cost < best)
        {
            best = cost;
            *method = m;
            *rice = r;
        }
    }
}
