/*
 * Reads and writes the sound media header, whose only kept value is the balance. The size is
 * always 4 bytes more than the full-box header, so both constructors and CalculateSize count the
 * reserved bytes too.
 */
#include "mp4/CSMHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

namespace {

// The balance and 2 reserved bytes, which are not checked and are written
// back as zeros.
const uint64_t kBodyBytes = 4;

} // namespace

CSMHDAtom::CSMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    KvTakeBodyBytes(m_code, count, m_size, kBodyBytes);
    m_balance = uint16_t(stream.ReadValue(2));
    stream.Skip(2);
}

CSMHDAtom::CSMHDAtom(CContainerAtom* parent) : CFullAtom(KvFourCC("smhd"), parent), m_balance(0)
{
    // The base constructor knows nothing of the 4 body bytes, so the size is computed again here:
    // 12 plus 4 gives 16.
    RecomputeSize();
}

CSMHDAtom::CSMHDAtom(const CSMHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_balance(source.m_balance)
{
}

CAtom* CSMHDAtom::Clone(CContainerAtom* parent) const
{
    return new CSMHDAtom(*this, parent);
}

uint64_t CSMHDAtom::CalculateSize()
{
    m_size += kBodyBytes;
    return CFullAtom::CalculateSize();
}

void CSMHDAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_balance, 2);
    stream.WriteValue(0, 2);
}

void CSMHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "SMHD balance %u\n", unsigned(m_balance));
    CFullAtom::Print(detail, indent, out);
}

// Does nothing on purpose of merging: the other header is accepted and this one keeps its own
// balance.
void CSMHDAtom::AppendRoot(CAtom* /*other*/) {}
