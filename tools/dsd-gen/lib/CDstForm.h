// The form of the DST frames an encoder writes, from a short text such as
// "segments=3,segments-per-channel,orders=64:16,filter-coding=1,half". Every
// choice of the side information can be asked for; a choice a decoder would
// refuse (too many segments, a shared mapping over channels of different
// segment counts) is refused here.
//
//   plain                   every frame plain (not DST-coded)
//   always-coded            keep coded frames even when longer than plain
//   segments=N              filter segments per channel (1-5 shared, 1-4 per channel)
//   segments-per-channel    a filter segmentation per channel
//   table-segments=N        a separate table segmentation (1-9 shared, 1-8 per channel)
//   table-segments-per-channel
//   uneven                  per-channel segmentations give channels different counts
//   filter-map=shared|per-channel
//   table-map=filters|shared|per-channel (filters: the tables take the filter
//                           mapping, and a separate table segmentation then
//                           has the filters' segment counts)
//   orders=A[:B...]         filter orders (1-128), cycling over the filters
//   filter-coding=C[:C...]  plain, 0, 1, 2 (coded-table methods) or best
//   lengths=A[:B...]        probability-table lengths (1-64), cycling
//   table-coding=C[:C...]
//   half                    half-probability bits in every channel
#pragma once

#include <string>
#include <vector>

struct CDstForm
{
    enum Coding
    {
        Plain = -1,
        Method0 = 0,
        Method1 = 1,
        Method2 = 2,
        Best = 3
    };
    enum TableMap
    {
        MapFromFilters,
        MapShared,
        MapPerChannel
    };

    bool plain = false;
    bool alwaysCoded = false;
    int filterSegments = 1;
    bool filterSegmentsPerChannel = false;
    bool separateTableSegments = false;
    int tableSegments = 1;
    bool tableSegmentsPerChannel = false;
    bool uneven = false;
    bool filterMapPerChannel = false;
    TableMap tableMap = MapFromFilters;
    std::vector<int> orders{32};
    std::vector<int> filterCoding{Best};
    std::vector<int> lengths{32};
    std::vector<int> tableCoding{Best};
    bool halfProbability = false;

    // False with the reason in why for an unknown word, a value out of range
    // or a combination a decoder refuses.
    static bool Parse(const std::string& text, CDstForm& form, std::string* why = nullptr);

    // Segments of each channel's filter and table segmentations.
    std::vector<int> FilterSegmentCounts(int channels) const;
    std::vector<int> TableSegmentCounts(int channels) const;
    // The combination problem for that many channels, or empty.
    std::string Check(int channels) const;
};
