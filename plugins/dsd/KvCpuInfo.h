// The two processor queries of the DSD plug-in: how many processors are
// online, which decide the DST decoder's worker count, and the processor's
// features as CPUID reports them. Both are asked once and cached; tests
// set the processor count and map their own register values.
#pragma once

#include <cstdint>

// The online processors (sysconf); a result of 0 or less counts as 1.
int GetProcessorCount();
// Makes GetProcessorCount answer count (0 asks the system again).
void SetProcessorCountForTesting(int count);

enum
{
    KvCpuComputed = 0x1,
    KvCpuMMX = 0x2,
    KvCpuSSE = 0x4,
    KvCpuSSE2 = 0x8,
    KvCpuSSE3 = 0x10,
    KvCpuSSSE3 = 0x20,
    KvCpuSSE4a = 0x40,
    KvCpuSSE41 = 0x80,
    KvCpuSSE42 = 0x100,
    KvCpu64Bit = 0x400,
    KvCpuAtom = 0x10000
};

// What CPUID answered: whether the instruction exists, leaf 0 (the highest
// leaf and the vendor text in EBX, EDX, ECX), leaf 1 (EAX, ECX, EDX), and
// the extended leaves (the highest, then 0x80000001's ECX and EDX).
struct KvCpuIdValues
{
    bool hasCpuid = false;
    uint32_t maxLeaf = 0;
    uint32_t vendor[3] = {0, 0, 0};
    uint32_t leaf1Eax = 0;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t maxExtendedLeaf = 0;
    uint32_t extendedEcx = 0;
    uint32_t extendedEdx = 0;
};

// The feature mask of those values, KvCpuComputed included. Leaves above the
// highest one reported count as zeros.
uint32_t KvCpuFeaturesFrom(const KvCpuIdValues& values);
// This processor's values.
KvCpuIdValues KvQueryCpuId();
// KvCpuFeaturesFrom of this processor, asked once.
uint32_t GetCpuFeatures();
