// The byte range a partial reply says it carries ("Content-Range"), and the
// plain decimal counts of range requests.
#pragma once

#include "core/KvString.h"

#include <cstdint>

// Decimal digits only, at most 18 of them (no sign, no blanks); false for
// anything else.
bool KvParseByteCount(const KvString& text, int64_t& value);

struct KvContentRange
{
    // "bytes first-last/total"; either side may be "*". Parts that are
    // missing or unreadable stay -1; false when the text is no such range.
    bool Parse(const KvString& text);

    // The whole resource: 0 to total-1 of a known total.
    bool CoversWhole() const { return total > 0 && first == 0 && last == total - 1; }

    int64_t first = -1;
    int64_t last = -1;
    int64_t total = -1;
};
