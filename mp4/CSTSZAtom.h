// The sample-size box "stsz": one default size for every sample, or (with
// default size 0) a size per sample.
#pragma once

#include "mp4/CFullAtom.h"

class CSTSZAtom : public CFullAtom
{
public:
    CSTSZAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: version 0, flags 0, default size 0, no samples.
    explicit CSTSZAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STSZ", the full-box dump, then the default size or every sample.
    void Print(int detail, int indent, FILE* out) override;
    // The default sizes must be equal ("STSZ Sample Size is different");
    // the other's samples follow this box's.
    void AppendRoot(CAtom* other) override;

    uint32_t GetSampleCount() const { return m_sampleCount; }
    uint32_t GetDefaultSize() const { return m_defaultSize; }
    // All ones at or past the sample count.
    uint32_t GetSampleSize(uint32_t index) const;
    // n more samples of one size; the box keeps the default-size form while
    // every sample has the same size.
    void AddSamples(uint32_t size, uint32_t n);

private:
    CSTSZAtom(const CSTSZAtom& source, CContainerAtom* parent);
    // Appends n copies of size to the per-sample table.
    void AppendSizes(uint32_t size, uint64_t n);

    uint32_t m_defaultSize;
    uint32_t m_sampleCount;
    // Empty while the default size is not 0.
    KvNumberArray<uint32_t> m_sizes;
};
