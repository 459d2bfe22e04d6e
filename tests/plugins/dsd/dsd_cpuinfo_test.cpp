// The processor queries of the DSD plug-in: the feature mask as a function of
// what CPUID reports (vendor, leaves 1 and 0x80000001, the highest leaves),
// and the real processor's answer.
#include "plugins/dsd/KvCpuInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fills in a processor that answers CPUID with a highest leaf of 0xd, so leaf 1 counts as present.
// Exactly 12 vendor bytes are copied and no terminator, so the string passed must have at least 12
// characters. The extended leaf fields stay as the default construction leaves them.
KvCpuIdValues Values(const char* vendor, uint32_t eax, uint32_t ecx, uint32_t edx)
{
    KvCpuIdValues v;
    v.hasCpuid = true;
    v.maxLeaf = 0xd;
    std::memcpy(v.vendor, vendor, 12);
    v.leaf1Eax = eax;
    v.leaf1Ecx = ecx;
    v.leaf1Edx = edx;
    return v;
}

// Family 6 with the given model (extended model x 16 + model).
uint32_t Family6(uint32_t model)
{
    // The low 2 is an arbitrary stepping. Model 0x1c gives 0x600 | 0x10000 | 0xc0 | 0x2 = 0x106c2.
    return (6u << 8) | ((model >> 4) << 16) | ((model & 0xf) << 4) | 0x2;
}

} // namespace

TEST(CpuFeatures, MaskFromRegisterValues)
{
    struct Case
    {
        const char* what;
        KvCpuIdValues values;
        uint32_t mask;
    };
    KvCpuIdValues none;
    KvCpuIdValues extended = Values("AuthenticAMD", 0, 0, 0);
    extended.maxExtendedLeaf = 0x80000008;
    extended.extendedEcx = 1u << 6;
    extended.extendedEdx = 1u << 29;
    // Keeps the extended register bits but lowers the highest extended leaf, so those bits must
    // now be ignored.
    KvCpuIdValues notAsked = extended;
    notAsked.maxExtendedLeaf = 0x80000000;
    // With leaf 1 readable these values would report an Atom with every feature; a highest leaf of
    // 0 must hide them all.
    KvCpuIdValues leafZeroOnly = Values("GenuineIntel", Family6(0x1c), ~0u, ~0u);
    leafZeroOnly.maxLeaf = 0;
    // KvCpuComputed is expected in every row, so a mask without features still differs from 0. The
    // last two rows reuse model 0x1c with another family and another vendor: the Atom bit needs
    // vendor, family and model together.
    const Case cases[] = {
        {"no CPUID", none, KvCpuComputed},
        {"MMX, SSE, SSE2", Values("GenuineIntel", 0, 0, (1u << 23) | (1u << 25) | (1u << 26)),
         KvCpuComputed | KvCpuMMX | KvCpuSSE | KvCpuSSE2},
        {"SSE3, SSSE3, SSE4.1, SSE4.2", Values("GenuineIntel", 0, 1u | (1u << 9) | (1u << 19) | (1u << 20), 0),
         KvCpuComputed | KvCpuSSE3 | KvCpuSSSE3 | KvCpuSSE41 | KvCpuSSE42},
        {"other bits of ECX and EDX", Values("GenuineIntel", 0, ~(1u | (1u << 9) | (1u << 19) | (1u << 20)),
                                             ~((1u << 23) | (1u << 25) | (1u << 26))),
         KvCpuComputed},
        {"SSE4a and 64-bit mode", extended, KvCpuComputed | KvCpuSSE4a | KvCpu64Bit},
        {"extended leaf not above 0x80000000", notAsked, KvCpuComputed},
        {"leaf 1 beyond the highest leaf", leafZeroOnly, KvCpuComputed},
        {"Atom 0x1C", Values("GenuineIntel", Family6(0x1c), 0, 0), KvCpuComputed | KvCpuAtom},
        {"Atom 0x26", Values("GenuineIntel", Family6(0x26), 0, 0), KvCpuComputed | KvCpuAtom},
        {"Atom 0x36", Values("GenuineIntel", Family6(0x36), 0, 0), KvCpuComputed | KvCpuAtom},
        {"model 0x3C", Values("GenuineIntel", Family6(0x3c), 0, 0), KvCpuComputed},
        {"family 15, model 0x1C", Values("GenuineIntel", (15u << 8) | (1u << 16) | (0xcu << 4), 0, 0),
         KvCpuComputed},
        {"another vendor", Values("AuthenticAMD", Family6(0x1c), 0, 0), KvCpuComputed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, KvCpuFeaturesFrom(c.values)) << c.what;
}

TEST(CpuFeatures, ThisProcessor)
{
    const uint32_t features = GetCpuFeatures();
    // A second call must give the same mask as the first.
    EXPECT_EQ(features, GetCpuFeatures());
    EXPECT_TRUE(features & KvCpuComputed);
#if defined(__x86_64__)
    // Every x86-64 processor has these.
    EXPECT_TRUE(features & KvCpuMMX);
    EXPECT_TRUE(features & KvCpuSSE);
    EXPECT_TRUE(features & KvCpuSSE2);
    EXPECT_TRUE(features & KvCpu64Bit);
    const KvCpuIdValues values = KvQueryCpuId();
    EXPECT_TRUE(values.hasCpuid);
    EXPECT_GE(values.maxLeaf, 1u);
    // Ties the two paths together: the mask the plug-in reports must be what the pure function
    // makes of a fresh query.
    EXPECT_EQ(features, KvCpuFeaturesFrom(values));
    // The vendor field has no terminator, hence the explicit length of 12.
    const std::string vendor(reinterpret_cast<const char*>(values.vendor), 12);
    for (char ch : vendor)
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << vendor;
#endif
    EXPECT_GE(GetProcessorCount(), 1);
}
