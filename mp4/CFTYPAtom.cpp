/*
 * Reads, builds and writes a major brand, a minor version and a list of four-byte compatible
 * brands. The reading constructor lowers count as it takes fields and insists on ending at exactly
 * 0, while m_size grows by the same amounts. CalculateSize and Write must agree on the layout: 8
 * header bytes, 8 fixed bytes, then 4 per brand. A brand list that cannot grow or be copied
 * surfaces as std::bad_alloc.
 */
#include "mp4/CFTYPAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include <new>

namespace {

// Add reports failure with a negative result, turned into an exception here so that a constructor
// cannot finish with a brand missing.
void AddBrand(KvNumberArray<unsigned int>& brands, uint32_t brand)
{
    if (brands.Add(brand) < 0)
        throw std::bad_alloc();
}

} // namespace

CFTYPAtom::CFTYPAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CAtom(header), m_majorBrand(0), m_minorVersion(0)
{
    m_majorBrand = stream.ReadValue(4);
    count -= 4;
    m_minorVersion = stream.ReadValue(4);
    count -= 4;
    m_size += 8;
    // A body shorter than 8 bytes has wrapped the count: no brands then.
    const int64_t body = int64_t(count);
    // A 20-byte body leaves 12 after the fixed fields, so 3 brands. An 18-byte body leaves 10: 2
    // brands are read and the 2 bytes over make the final check throw.
    const int64_t brands = body > 0 ? body / 4 : 0;
    if (brands > MaxBrands)
        throw new Exception(L"ftyp compatible brands out of range");
    for (int64_t i = 0; i < brands; ++i)
    {
        AddBrand(m_compatibleBrands, stream.ReadValue(4));
        count -= 4;
        m_size += 4;
    }
    if (count != 0)
        throw new Exception(L"In FTYP, non zero size");
}

CFTYPAtom::CFTYPAtom(CContainerAtom* parent)
    : CAtom(KvFourCC("ftyp"), parent), m_majorBrand(KvFourCC("mp42")), m_minorVersion(0)
{
    AddBrand(m_compatibleBrands, KvFourCC("mp42"));
    AddBrand(m_compatibleBrands, KvFourCC("isom"));
    AddBrand(m_compatibleBrands, 0);
}

CFTYPAtom::CFTYPAtom(const CFTYPAtom& source, CContainerAtom* parent)
    : CAtom(source, parent), m_majorBrand(source.m_majorBrand), m_minorVersion(source.m_minorVersion)
{
    if (!m_compatibleBrands.Copy(source.m_compatibleBrands))
        throw std::bad_alloc();
}

CAtom* CFTYPAtom::Clone(CContainerAtom* parent) const
{
    return new CFTYPAtom(*this, parent);
}

uint64_t CFTYPAtom::CalculateSize()
{
    // With m_size 0 on entry, a new box with its 3 brands gives 16 + 12 = 28. The 16 already holds
    // the 8 header bytes, so CAtom::CalculateSize is not called.
    m_size += 16 + 4 * uint64_t(m_compatibleBrands.GetCount());
    return m_size;
}

void CFTYPAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteValue(m_majorBrand, 4);
    stream.WriteValue(m_minorVersion, 4);
    for (int i = 0; i < m_compatibleBrands.GetCount(); ++i)
        stream.WriteValue(m_compatibleBrands[i], 4);
}

void CFTYPAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("FTYP\n", out);
    CAtom::Print(detail, indent + 1, out);
    PrintIndent(indent + 2, out);
    std::fputs("Major Brand: ", out);
    PrintFourCC(m_majorBrand, out);
    std::fprintf(out, ", Minor Version: %u\n", unsigned(m_minorVersion));
    for (int i = 0; i < m_compatibleBrands.GetCount(); ++i)
    {
        PrintIndent(indent + 2, out);
        std::fprintf(out, "Compatible brand %u: ", unsigned(i));
        PrintFourCC(m_compatibleBrands[i], out);
        std::fputc('\n', out);
    }
}

void CFTYPAtom::Append(CAtom* other)
{
    // Null and boxes of another class both give null here and are ignored.
    const CFTYPAtom* theirs = dynamic_cast<const CFTYPAtom*>(other);
    if (!theirs)
        return;
    if (theirs->m_majorBrand != m_majorBrand)
    {
        std::fputs("Warning: FTYP Major brands incompatible: ", stderr);
        PrintFourCC(m_majorBrand, stderr);
        std::fputs(" and ", stderr);
        PrintFourCC(theirs->m_majorBrand, stderr);
        std::fputc('\n', stderr);
    }
    if (theirs->m_minorVersion != m_minorVersion)
        std::fprintf(stderr, "Warning: FTYP minor versions incompatible: %u and %u\n", unsigned(m_minorVersion),
                     unsigned(theirs->m_minorVersion));
}

void CFTYPAtom::SetMajorBrand(uint32_t brand)
{
    m_majorBrand = brand;
    // Setting "isom" on a new box finds it in the list and leaves the order alone; a brand not
    // listed goes to index 0, ahead of "mp42".
    for (int i = 0; i < m_compatibleBrands.GetCount(); ++i)
    {
        if (m_compatibleBrands[i] == brand)
            return;
    }
    if (!m_compatibleBrands.InsertAt(0, brand))
        throw std::bad_alloc();
}
