// The small judges of a transfer: the byte range a partial reply names and
// the pace watch, driven by a stepped clock.
#include "runtime/KvClock.h"
#include "web/KvContentRange.h"
#include "web/KvStallWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A monotonic clock that moves when a test assigns its field, so windows of thirty seconds pass
// without any waiting.
class SteppedClock : public CKvSystemClock
{
public:
    double GetMonotonicMs() override { return now; }
    double now = 1000.0;
};

}  // namespace

TEST(ContentRange, ParsesRangesAndRefusesTheRest)
{
    struct Case
    {
        const wchar_t* text;
        bool parses;
        int64_t first, last, total;
        bool whole;
    } cases[] = {
        {L"bytes 0-99/100", true, 0, 99, 100, true},
        {L"  BYTES 0-99/100 ", true, 0, 99, 100, true},
        {L"bytes 0-98/100", true, 0, 98, 100, false},
        {L"bytes 1-99/100", true, 1, 99, 100, false},
        {L"bytes 5-9/*", true, 5, 9, -1, false},
        {L"bytes */300", true, -1, -1, 300, false},
        {L"bytes 0-0/1", true, 0, 0, 1, true},
        {L"bytes 9-5/100", false, -1, -1, -1, false},   // backwards
        {L"bytes 0-100/100", false, -1, -1, -1, false}, // past the end
        {L"bytes 0-99", false, -1, -1, -1, false},
        {L"bytes -5/100", false, -1, -1, -1, false},
        {L"bytes 0-/100", false, -1, -1, -1, false},
        {L"bytes +1-5/100", false, -1, -1, -1, false},
        {L"bytes 0-99/1e3", false, -1, -1, -1, false},
        {L"items 0-99/100", false, -1, -1, -1, false},
        {L"bytes 0-1/1234567890123456789", false, -1, -1, -1, false}, // 19 digits
        {L"", false, -1, -1, -1, false},
    };
    for (const Case& c : cases)
    {
        KvContentRange range;
        EXPECT_EQ(range.Parse(c.text), c.parses) << c.text;
        EXPECT_EQ(range.first, c.first) << c.text;
        EXPECT_EQ(range.last, c.last) << c.text;
        EXPECT_EQ(range.total, c.total) << c.text;
        // Whole means a start at 0 and a last byte of total - 1: 0-99/100 qualifies, while
        // 0-98/100 misses the end and 1-99/100 the start.
        EXPECT_EQ(range.CoversWhole(), c.whole) << c.text;
    }
}

TEST(StallWatch, AWindowWithTooFewBytesIsAStall)
{
    struct Step
    {
        // Counted from Start, not from the previous step.
        double atMs; // since the start
        int64_t bytes;
        bool fine;
    };
    // The minimum is a count per window and grows with the window's real length. "late and short"
    // is seen after 3000 ms of a 1000 ms window, so it needs 100 * 3 = 300 bytes and 299 is a
    // stall. Before the window has run out, Add answers true however few bytes came.
    struct Case
    {
        const char* what;
        int64_t minimum;
        int windowMs;
        std::vector<Step> steps;
    } cases[] = {
        {"steady and fast", 100, 1000, {{400, 60, true}, {800, 60, true}, {1200, 60, true}, {2400, 150, true}}},
        {"a trickle", 100, 1000, {{500, 1, true}, {1000, 1, false}}},
        {"a good window, then a bad one", 100, 1000, {{1000, 100, true}, {1500, 10, true}, {2000, 10, false}}},
        // A window seen late is judged by its real length.
        {"late but enough", 100, 1000, {{3000, 300, true}}},
        {"late and short", 100, 1000, {{3000, 299, false}}},
        {"one byte in thirty seconds", 1, 30000, {{29999, 0, true}, {30000, 1, true}, {59000, 0, true}, {60000, 0, false}}},
        {"off without a minimum", 0, 1000, {{5000, 0, true}, {9000, 0, true}}},
        {"off without a window", 10, 0, {{5000, 0, true}}},
    };
    for (const Case& c : cases)
    {
        SteppedClock clock;
        // In place before Start, because the watch is handed no clock of its own. Declared after
        // clock, so it is destroyed before the object it points to.
        KvScopedClock scoped(&clock);
        KvStallWatch watch(c.minimum, c.windowMs);
        watch.Start();
        for (const Step& s : c.steps)
        {
            // The same base as the clock's initial value, which was current when Start ran.
            clock.now = 1000.0 + s.atMs;
            EXPECT_EQ(watch.Add(s.bytes), s.fine) << c.what << " at " << s.atMs;
        }
    }
}
