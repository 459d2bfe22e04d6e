/*
 * Turns the body of a hint media header into four numbers and back. The reading constructor and
 * Write go through the same 16 bytes in the same order, so a change to one field's width or place
 * has to be made in both and in kBodyBytes.
 */
#include "mp4/CHMHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

namespace {

// The four fields and 4 reserved bytes, which are not checked and are
// written back as zeros.
const uint64_t kBodyBytes = 16;

} // namespace

CHMHDAtom::CHMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // Claims the body as a whole before a field is read: 2 + 2 + 4 + 4 bytes of fields and 4
    // reserved.
    KvTakeBodyBytes(m_code, count, m_size, kBodyBytes);
    m_maxPDUSize = uint16_t(stream.ReadValue(2));
    m_averagePDUSize = uint16_t(stream.ReadValue(2));
    m_maxBitrate = stream.ReadValue(4);
    m_averageBitrate = stream.ReadValue(4);
    // Without this the stream would stop 4 bytes before the end of the 16 claimed above.
    stream.Skip(4);
}

CHMHDAtom::CHMHDAtom(const CHMHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_maxPDUSize(source.m_maxPDUSize), m_averagePDUSize(source.m_averagePDUSize),
      m_maxBitrate(source.m_maxBitrate), m_averageBitrate(source.m_averageBitrate)
{
}

CAtom* CHMHDAtom::Clone(CContainerAtom* parent) const
{
    return new CHMHDAtom(*this, parent);
}

uint64_t CHMHDAtom::CalculateSize()
{
    m_size += kBodyBytes;
    return CFullAtom::CalculateSize();
}

void CHMHDAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_maxPDUSize, 2);
    stream.WriteValue(m_averagePDUSize, 2);
    stream.WriteValue(m_maxBitrate, 4);
    stream.WriteValue(m_averageBitrate, 4);
    // Stands for the skipped reserved bytes and keeps the body at the 16 bytes that CalculateSize
    // adds.
    stream.WriteValue(0, 4);
}

void CHMHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "HMHD: Max PDU %u, Avg PDU %u, Max bitrate %u, Avg bitrate %u\n", unsigned(m_maxPDUSize),
                 unsigned(m_averagePDUSize), unsigned(m_maxBitrate), unsigned(m_averageBitrate));
    CFullAtom::Print(detail, indent + 1, out);
}
