// The report data's set of live item addresses: membership by address
// alone (the addresses here point at nothing), windows of address space
// that come and go, and a directory that grows and shrinks without losing
// a window.
#include "ui/report/KvReportItemSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

const void* At(uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}

TEST(ReportItemSet, AddressesInAndAcrossWindows)
{
    KvReportItemSet set;
    const uintptr_t base = uintptr_t(0x7f0000000000ull);
    struct Case
    {
        uintptr_t address;
        bool added;
    } cases[] = {
        {base, true},
        {base + 8, true},             // the next granule of the same window
        {base, false},                // already there
        {base + 0xFFF8, true},        // the window's last granule
        {base + 0x10000, true},       // the next window
        {base + 4, false},            // not 8-byte aligned: no item lies there
        {0, false},                   // null
        {uintptr_t(0x10), true},      // the lowest window
        {~uintptr_t(0) - 7, true},    // the highest granule
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.added, set.Add(At(c.address))) << std::hex << c.address;
    EXPECT_EQ(6, set.GetCount());
    for (uintptr_t in : {base, base + 8, base + 0xFFF8, base + 0x10000, uintptr_t(0x10), ~uintptr_t(0) - 7})
        EXPECT_TRUE(set.Contains(At(in))) << std::hex << in;
    for (uintptr_t out : {base + 16, base + 4, base + 0x10008, base - 8, uintptr_t(0)})
        EXPECT_FALSE(set.Contains(At(out))) << std::hex << out;

    EXPECT_TRUE(set.Remove(At(base + 8)));
    EXPECT_FALSE(set.Remove(At(base + 8)));
    EXPECT_FALSE(set.Remove(At(base + 4)));
    EXPECT_FALSE(set.Contains(At(base + 8)));
    EXPECT_TRUE(set.Contains(At(base)));
    // The window of base + 0x10000 empties and goes; asking again finds nothing.
    EXPECT_TRUE(set.Remove(At(base + 0x10000)));
    EXPECT_FALSE(set.Contains(At(base + 0x10000)));
    EXPECT_TRUE(set.Add(At(base + 0x10000)));
    EXPECT_EQ(5, set.GetCount());

    set.RemoveAll();
    EXPECT_EQ(0, set.GetCount());
    EXPECT_FALSE(set.Contains(At(base)));
    EXPECT_TRUE(set.Add(At(base)));
}

TEST(ReportItemSet, ManyWindowsAddedAndRemovedInAnyOrder)
{
    // Addresses spread over thousands of windows, so the directory grows
    // and emptied windows leave it in every position of its probe runs.
    std::mt19937 random(7);
    std::vector<uintptr_t> addresses;
    std::set<uintptr_t> unique;
    while (addresses.size() < 6000)
    {
        const uintptr_t window = random() % 3000;
        const uintptr_t address = (uintptr_t(0x5500000000ull) + (window << 16) + (random() % 8192) * 8);
        if (unique.insert(address).second)
            addresses.push_back(address);
    }
    KvReportItemSet set;
    for (uintptr_t a : addresses)
        ASSERT_TRUE(set.Add(At(a)));
    ASSERT_EQ(int(addresses.size()), set.GetCount());
    std::shuffle(addresses.begin(), addresses.end(), random);
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        ASSERT_TRUE(set.Remove(At(addresses[i]))) << i;
        // Every so often everything left must still be found.
        if (i % 500 == 0)
        {
            for (size_t j = i + 1; j < addresses.size(); ++j)
                ASSERT_TRUE(set.Contains(At(addresses[j]))) << i << " " << j;
        }
        ASSERT_FALSE(set.Contains(At(addresses[i])));
    }
    EXPECT_EQ(0, set.GetCount());
}

}  // namespace
