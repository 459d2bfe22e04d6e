// The numeric side of the DST encoder: prediction filters fitted to a
// channel's bits by least squares, probability tables from residual counts,
// and the cheapest way to send a filter or a table.
#pragma once

#include "tools/dsd-gen/lib/CDstFramePlan.h"

#include <cstdint>
#include <vector>

// One channel's bits packed 64 to a word (bit n in word n / 64, bit n % 64),
// with a spare word at the end.
struct CDstPackedBits
{
    std::vector<uint64_t> words;
    int count = 0;

    static CDstPackedBits FromBits(const uint8_t* bits, int count);
    // Bits start to start + 63 (start >= 0).
    uint64_t Extract(int start) const;
};

// A stretch of one channel's bits, [begin, end).
struct CDstRegion
{
    const CDstPackedBits* bits;
    int begin;
    int end;
};

// Autocorrelation of the +-1 values over the regions, lags 0 to order.
std::vector<double> DstAutocorrelation(const std::vector<CDstRegion>& regions, int order);
// The least-squares predictor of a value from the order values before it
// (Levinson-Durbin over the autocorrelation), scaled to nine-bit
// coefficients: a positive sum predicts a 1.
std::vector<int> DstFitFilter(const std::vector<CDstRegion>& regions, int order);

// Entries for length buckets from the counts of mispredicted bits and all
// bits in each bucket: the chance of a misprediction in 256ths, 1 to 128.
// A table of length 1 holds 128, which is what its frame says.
std::vector<int> DstTableFromCounts(const std::vector<uint64_t>& wrong, const std::vector<uint64_t>& total,
                                    int length);

// Bits a filter or table takes with a coding (plain or a method with its
// best Rice parameter, which is stored in rice); no value when the method
// cannot send it.
int64_t DstCodingCost(bool forFilter, const std::vector<int>& values, int coding, int* rice);
// The cheapest of the codings that choice allows (CDstForm::Coding: one
// method, plain, or the best), as the plan's method and rice.
void DstChooseCoding(bool forFilter, const std::vector<int>& values, int choice, int* method, int* rice);
