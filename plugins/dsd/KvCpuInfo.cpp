/*
 * Answers two questions about the processor: the online count, from a cached sysconf result that a
 * test value overrides, and a feature mask. The mask is made in two steps: KvQueryCpuId gathers
 * the raw register values, and KvCpuFeaturesFrom turns them into flags without executing CPUID, so
 * made-up values can be mapped too. GetCpuFeatures joins the two and keeps the result.
 */
#include "plugins/dsd/KvCpuInfo.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// 0 means that no test value is set.
std::atomic<int> g_testProcessorCount(0);

const uint32_t kExtendedBase = 0x80000000u;

bool Bit(uint32_t value, int bit)
{
    return (value >> bit) & 1;
}

} // namespace

int GetProcessorCount()
{
    // Looked at before the cached count, so a test value works even after the system was asked,
    // and does not end up in the cache.
    const int injected = g_testProcessorCount.load();
    if (injected > 0)
        return injected;
    static const int count = [] {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? int(n) : 1;
    }();
    return count;
}

void SetProcessorCountForTesting(int count)
{
    g_testProcessorCount.store(count > 0 ? count : 0);
}

uint32_t KvCpuFeaturesFrom(const KvCpuIdValues& values)
{
    uint32_t features = KvCpuComputed;
    if (!values.hasCpuid)
        return features;
    const bool leaf1 = values.maxLeaf >= 1;
    const uint32_t eax = leaf1 ? values.leaf1Eax : 0;
    const uint32_t ecx = leaf1 ? values.leaf1Ecx : 0;
    const uint32_t edx = leaf1 ? values.leaf1Edx : 0;
    if (Bit(edx, 23))
        features |= KvCpuMMX;
    if (Bit(edx, 25))
        features |= KvCpuSSE;
    if (Bit(edx, 26))
        features |= KvCpuSSE2;
    if (Bit(ecx, 0))
        features |= KvCpuSSE3;
    if (Bit(ecx, 9))
        features |= KvCpuSSSE3;
    if (Bit(ecx, 19))
        features |= KvCpuSSE41;
    if (Bit(ecx, 20))
        features |= KvCpuSSE42;
    // Strictly above the base, since the two extended registers come from leaf 0x80000001.
    if (values.maxExtendedLeaf > kExtendedBase)
    {
        if (Bit(values.extendedEcx, 6))
            features |= KvCpuSSE4a;
        if (Bit(values.extendedEdx, 29))
            features |= KvCpu64Bit;
    }
    // The 12 vendor bytes carry no terminator, so one is added for the string comparison.
    char vendor[13];
    std::memcpy(vendor, values.vendor, 12);
    vendor[12] = 0;
    const uint32_t family = (eax >> 8) & 0xf;
    // The extended model is the high hex digit: an eax of 0x106c2 gives family 6 and model 1 * 16
    // + 12 = 0x1c.
    const uint32_t model = ((eax >> 16) & 0xf) * 16 + ((eax >> 4) & 0xf);
    if (std::strncmp(vendor, "Genu", 4) == 0 && family == 6 && (model == 0x1c || model == 0x26 || model == 0x36))
        features |= KvCpuAtom;
    return features;
}

KvCpuIdValues KvQueryCpuId()
{
    // On other architectures the defaults are returned, which map to KvCpuComputed alone.
    KvCpuIdValues values;
#if defined(__i386__) || defined(__x86_64__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // 0 when the instruction is missing (the ID flag cannot be toggled); a
    // processor with leaf 0 alone reports no feature either.
    values.maxLeaf = __get_cpuid_max(0, nullptr);
    values.hasCpuid = values.maxLeaf != 0;
    if (!values.hasCpuid)
        return values;
    __cpuid(0, a, b, c, d);
    values.vendor[0] = b;
    values.vendor[1] = d;
    values.vendor[2] = c;
    if (values.maxLeaf >= 1)
    {
        __cpuid(1, a, b, c, d);
        values.leaf1Eax = a;
        values.leaf1Ecx = c;
        values.leaf1Edx = d;
    }
    values.maxExtendedLeaf = __get_cpuid_max(kExtendedBase, nullptr);
    if (values.maxExtendedLeaf > kExtendedBase)
    {
        __cpuid(kExtendedBase + 1, a, b, c, d);
        values.extendedEcx = c;
        values.extendedEdx = d;
    }
#endif
    return values;
}

uint32_t GetCpuFeatures()
{
    static const uint32_t features = KvCpuFeaturesFrom(KvQueryCpuId());
    return features;
}
