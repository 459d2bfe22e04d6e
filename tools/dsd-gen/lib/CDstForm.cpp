/*
 * Reads the text form of a DST frame layout and works out what it means for a given number of
 * channels. Parse judges what the words alone can tell, such as ranges and segment limits, while
 * Check judges the combinations that depend on the segment count of each channel. Check compares
 * the same counts the encoder later builds its segments and mappings from. Problems come back as
 * text, with an empty string meaning none.
 */
#include "tools/dsd-gen/lib/CDstForm.h"

#include <cstdlib>

namespace {

// The whole text must be one decimal number: 12x is refused because parsing stops before its end.
// A number too big for long is clamped by strtol and then fails the range test. On failure value
// is left untouched.
bool ParseNumber(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    if (text.empty())
        return false;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

// An empty item, as in "64:" or "64::16", is refused by ParseNumber. On success the list therefore
// holds at least one value, which the encoder needs because it takes indexes modulo the list size.
bool ParseList(const std::string& text, int low, int high, std::vector<int>& values)
{
    values.clear();
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        int v = 0;
        if (!ParseNumber(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start), low,
                         high, v))
            return false;
        values.push_back(v);
        if (colon == std::string::npos)
            return true;
        start = colon + 1;
    }
}

bool ParseCodings(const std::string& text, std::vector<int>& values)
{
    values.clear();
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        const std::string word = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (word == "plain")
            values.push_back(CDstForm::Plain);
        else if (word == "best")
            values.push_back(CDstForm::Best);
        else if (word == "0" || word == "1" || word == "2")
            values.push_back(word[0] - '0');
        else
            return false;
        if (colon == std::string::npos)
            return true;
        start = colon + 1;
    }
}

// Channel c of a per-channel segmentation with uneven counts has
// 1 + (n - 1 + c) mod n segments: channel 0 the most.
std::vector<int> Counts(int channels, int n, bool perChannel, bool uneven)
{
    std::vector<int> counts(size_t(channels > 0 ? channels : 0), n);
    if (perChannel && uneven)
    {
        // For n = 3 the channels get 3, 1, 2, 3 and so on. The modulo needs n to be at least 1,
        // which Parse ensures.
        for (int c = 0; c < channels; ++c)
            counts[size_t(c)] = 1 + (n - 1 + c) % n;
    }
    return counts;
}

bool AllEqual(const std::vector<int>& counts)
{
    for (int c : counts)
    {
        if (c != counts[0])
            return false;
    }
    return true;
}

} // namespace

std::vector<int> CDstForm::FilterSegmentCounts(int channels) const
{
    return Counts(channels, filterSegments, filterSegmentsPerChannel, uneven);
}

std::vector<int> CDstForm::TableSegmentCounts(int channels) const
{
    if (!separateTableSegments)
        return FilterSegmentCounts(channels);
    // Tables that take the filters' mapping need the filters' counts.
    if (tableMap == MapFromFilters)
        return FilterSegmentCounts(channels);
    return Counts(channels, tableSegments, tableSegmentsPerChannel, uneven);
}

std::string CDstForm::Check(int channels) const
{
    if (channels < 1)
        return "no channels";
    if (plain)
        return std::string();
    const std::vector<int> filters = FilterSegmentCounts(channels);
    const std::vector<int> tables = TableSegmentCounts(channels);
    if (!filterSegmentsPerChannel && !AllEqual(filters))
        return "a shared segmentation gives every channel the same segments";
    // Three filter segments per channel, made uneven, give two channels 3 and 1 segments, which
    // only a per-channel filter mapping can describe.
    if (!filterMapPerChannel && !AllEqual(filters))
        return "a shared filter mapping needs equal segment counts";
    if (tableMap == MapShared && !AllEqual(tables))
        return "a shared table mapping needs equal segment counts";
    // This can fail although the table segments are shared, because tables that take the filters'
    // mapping take the filters' counts too.
    if (separateTableSegments && !tableSegmentsPerChannel && !AllEqual(tables))
        return "a shared table segmentation gives every channel the same segments";
    return std::string();
}

bool CDstForm::Parse(const std::string& text, CDstForm& form, std::string* why)
{
    form = CDstForm();
    std::string reason;
    size_t start = 0;
    // Allowing start to equal the size gives a trailing comma an empty last word, which is
    // refused. An entirely empty text is one empty word and leaves the defaults.
    while (reason.empty() && start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        const size_t equals = word.find('=');
        // Without an equals sign the key is the whole word and the value is empty, so "segments"
        // alone is refused by ParseNumber.
        const std::string key = word.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
        bool ok = true;
        if (word.empty())
            ok = text.empty();
        else if (word == "plain")
            form.plain = true;
        else if (word == "always-coded")
            form.alwaysCoded = true;
        else if (key == "segments")
            ok = ParseNumber(value, 1, 5, form.filterSegments);
        else if (word == "segments-per-channel")
            form.filterSegmentsPerChannel = true;
        else if (key == "table-segments")
        {
            // Asking for just one table segment still makes the table segmentation separate.
            ok = ParseNumber(value, 1, 9, form.tableSegments);
            form.separateTableSegments = true;
        }
        else if (word == "table-segments-per-channel")
        {
            form.tableSegmentsPerChannel = true;
            form.separateTableSegments = true;
        }
        else if (word == "uneven")
            form.uneven = true;
        else if (word == "filter-map=shared" || word == "filter-map=per-channel")
            form.filterMapPerChannel = value == "per-channel";
        else if (word == "table-map=filters")
            form.tableMap = MapFromFilters;
        else if (word == "table-map=shared")
            form.tableMap = MapShared;
        else if (word == "table-map=per-channel")
            form.tableMap = MapPerChannel;
        else if (key == "orders")
            ok = ParseList(value, 1, 128, form.orders);
        else if (key == "filter-coding")
            ok = ParseCodings(value, form.filterCoding);
        else if (key == "lengths")
            ok = ParseList(value, 1, 64, form.lengths);
        else if (key == "table-coding")
            ok = ParseCodings(value, form.tableCoding);
        else if (word == "half")
            form.halfProbability = true;
        else
            ok = false;
        if (!ok)
            reason = "bad DST form word \"" + word + "\"";
    }
    // These limits wait until all words are read, since "segments=5" and "segments-per-channel"
    // may come in either order.
    if (reason.empty() && form.filterSegmentsPerChannel && form.filterSegments > 4)
        reason = "a per-channel filter segmentation has at most 4 segments";
    if (reason.empty() && form.tableSegmentsPerChannel && form.tableSegments > 8)
        reason = "a per-channel table segmentation has at most 8 segments";
    // Success empties why. After a failure form may already hold part of the text.
    if (why)
        *why = reason;
    return reason.empty();
}
