/*
 * Keeps an RTP hint entry as three known fields plus a raw run of all bytes after them. The run is
 * never interpreted, so it is written back unchanged. Reading, CalculateSize and Write must agree
 * on the 8 fixed bytes and on the run that follows.
 */
#include "mp4/CRTPAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

namespace {

const uint64_t kHintBytes = 8;

} // namespace

CRTPAtom::CRTPAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CSampleEntryAtom(stream, header, count, false), m_hintTrackVersion(0), m_highestCompatibleVersion(0),
      m_maxPacketSize(0)
{
    // The check for 8 available bytes comes before the reads; m_size and count are then adjusted
    // by hand below.
    KvNeedBodyBytes(m_code, count, kHintBytes);
    m_hintTrackVersion = uint16_t(stream.ReadValue(2));
    m_highestCompatibleVersion = uint16_t(stream.ReadValue(2));
    m_maxPacketSize = stream.ReadValue(4);
    m_size += kHintBytes;
    count -= kHintBytes;
    // count must already be reduced by the fixed fields, since all that is left of it goes into
    // m_raw.
    m_size += KvReadRestOfBody(stream, m_raw, count);
}

CRTPAtom::CRTPAtom(const CRTPAtom& source, CContainerAtom* parent)
    : CSampleEntryAtom(source, parent), m_hintTrackVersion(source.m_hintTrackVersion),
      m_highestCompatibleVersion(source.m_highestCompatibleVersion), m_maxPacketSize(source.m_maxPacketSize)
{
    KvCopyBytes(m_raw, source.m_raw);
}

CAtom* CRTPAtom::Clone(CContainerAtom* parent) const
{
    return new CRTPAtom(*this, parent);
}

uint64_t CRTPAtom::CalculateSize()
{
    // With 20 raw bytes this adds 28, and the base class adds the rest.
    m_size += kHintBytes + uint64_t(m_raw.GetLength());
    return CSampleEntryAtom::CalculateSize();
}

void CRTPAtom::Write(CGeneralReader& stream)
{
    // Writes the sample entry's own part first, as the hint fields follow it.
    WriteBase(stream);
    stream.WriteValue(m_hintTrackVersion, 2);
    stream.WriteValue(m_highestCompatibleVersion, 2);
    stream.WriteValue(m_maxPacketSize, 4);
    stream.WriteBytes(m_raw.GetData(), m_raw.GetLength());
}

void CRTPAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "RTP hint version %u, compatible revision %u\n", unsigned(m_hintTrackVersion),
                 unsigned(m_highestCompatibleVersion));
    CContainerAtom::Print(detail, indent + 1, out);
}
