// The file-type box "ftyp": the major brand, its minor version and the
// compatible brands.
#pragma once

#include "mp4/CAtom.h"

class CFTYPAtom : public CAtom
{
public:
    // More compatible brands than this fail the read.
    static const int MaxBrands = 100;

    CFTYPAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The box of a new file: "mp42", minor version 0, brands "mp42", "isom"
    // and the all-zero code.
    explicit CFTYPAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 16 plus 4 per compatible brand.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Changes nothing; differing brands or versions are warned about on stderr.
    void Append(CAtom* other) override;

    uint32_t GetMajorBrand() const { return m_majorBrand; }
    // Sets the major brand and puts it first among the compatible brands
    // when none of them equals it.
    void SetMajorBrand(uint32_t brand);
    uint32_t GetMinorVersion() const { return m_minorVersion; }
    void SetMinorVersion(uint32_t version) { m_minorVersion = version; }
    const KvNumberArray<unsigned int>& GetCompatibleBrands() const { return m_compatibleBrands; }

private:
    CFTYPAtom(const CFTYPAtom& source, CContainerAtom* parent);

    uint32_t m_majorBrand;
    uint32_t m_minorVersion;
    KvNumberArray<unsigned int> m_compatibleBrands;
};
