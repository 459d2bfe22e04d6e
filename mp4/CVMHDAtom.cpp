/*
 * Carries the fixed 8-byte body of a video media header behind the version and flags that
 * CFullAtom handles. Reading, Write and CalculateSize agree on that length through kBodyBytes, and
 * AppendRoot compares the fields when another header is merged in.
 */
#include "mp4/CVMHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <cstring>

namespace {

// Two bytes of graphics mode and three opcolor values of two bytes each.
const uint64_t kBodyBytes = 8;

} // namespace

CVMHDAtom::CVMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // Takes both count and m_size, so nothing below adjusts them; a field added to the body needs
    // kBodyBytes raised with it.
    KvTakeBodyBytes(m_code, count, m_size, kBodyBytes);
    m_graphicsMode = uint16_t(stream.ReadValue(2));
    for (uint16_t& value : m_opcolor)
        value = uint16_t(stream.ReadValue(2));
}

CVMHDAtom::CVMHDAtom(const CVMHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_graphicsMode(source.m_graphicsMode)
{
    std::memcpy(m_opcolor, source.m_opcolor, sizeof m_opcolor);
}

CAtom* CVMHDAtom::Clone(CContainerAtom* parent) const
{
    return new CVMHDAtom(*this, parent);
}

uint64_t CVMHDAtom::CalculateSize()
{
    m_size += kBodyBytes;
    return CFullAtom::CalculateSize();
}

void CVMHDAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_graphicsMode, 2);
    for (uint16_t value : m_opcolor)
        stream.WriteValue(value, 2);
}

void CVMHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "VMHD, mode %u, opcolor ", unsigned(m_graphicsMode));
    for (uint16_t value : m_opcolor)
        std::fprintf(out, "%d ", int(value));
    std::fputc('\n', out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CVMHDAtom::AppendRoot(CAtom* other)
{
    const CVMHDAtom* theirs = dynamic_cast<const CVMHDAtom*>(other);
    // Null or a box of another class is accepted without a check; only a second header of this
    // class can cause the exception.
    if (!theirs)
        return;
    if (theirs->m_graphicsMode != m_graphicsMode || std::memcmp(theirs->m_opcolor, m_opcolor, sizeof m_opcolor) != 0)
        throw new Exception(L"VMHD Atom has different data");
}
