/*
 * Tracks media data as spans, each a source stream with a start and an end offset, and copies the
 * bytes only in Write. The three arrays run in parallel: one index describes one span, and AddSpan
 * is the place where they grow together. The source pointers are used again in Write, so the
 * streams must still exist then. m_payloadLength holds the running total that CalculateSize adds
 * to the header.
 */
#include "mp4/CMDATAtom.h"

#include "mp4/CGeneralReader.h"

#include <new>

CMDATAtom::CMDATAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CAtom(header), m_payloadLength(count), m_dataOffset(0), m_readHeaderBytes(header.headerBytes)
{
    const uint64_t start = stream.GetPosition();
    // A size from a damaged header cannot carry the span past 2^64.
    const uint64_t end = count <= UINT64_MAX - start ? start + count : UINT64_MAX;
    AddSpan(&stream, start, end);
    m_size += count;
    // The whole body counts as consumed, so nothing is left for the caller to read;
    // m_payloadLength took its value earlier, in the initializer list.
    count = 0;
    // The payload is not read: the stream moves past it, or stays when the
    // reader cannot get there.
    stream.Seek(end);
    m_dataOffset = start;
}

CMDATAtom::CMDATAtom(CGeneralReader& stream, CContainerAtom* parent)
    : CAtom(KvFourCC("mdat"), parent), m_payloadLength(0), m_dataOffset(stream.GetPosition()), m_readHeaderBytes(0)
{
    // Start and end are equal, which gives GrowLastSpan a span to extend.
    AddSpan(&stream, stream.GetPosition(), stream.GetPosition());
}

CMDATAtom::CMDATAtom(const CMDATAtom& source, CContainerAtom* parent)
    : CAtom(source, parent), m_payloadLength(source.m_payloadLength), m_dataOffset(0),
      m_readHeaderBytes(source.m_readHeaderBytes)
{
    if (!m_sources.Copy(source.m_sources) || !m_starts.Copy(source.m_starts) || !m_ends.Copy(source.m_ends))
        throw std::bad_alloc();
    // The copy's offset falls back to the start of its first span, whatever SetDataOffset had
    // stored in the source box.
    m_dataOffset = m_starts.GetCount() > 0 ? m_starts[0] : 0;
}

void CMDATAtom::AddSpan(CGeneralReader* source, uint64_t start, uint64_t end)
{
    if (m_sources.Add(source) < 0 || m_starts.Add(start) < 0 || m_ends.Add(end) < 0)
        throw std::bad_alloc();
}

CAtom* CMDATAtom::Clone(CContainerAtom* parent) const
{
    return new CMDATAtom(*this, parent);
}

uint64_t CMDATAtom::CalculateSize()
{
    m_size += m_payloadLength;
    return CAtom::CalculateSize();
}

void CMDATAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    for (int i = 0; i < m_sources.GetCount(); ++i)
        stream.CopyFrom(*m_sources[i], m_starts[i], m_ends[i]);
}

void CMDATAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    // The number is that of spans, so two spans of one stream count as two.
    std::fprintf(out, "MDAT %lu files\n", (unsigned long)m_sources.GetCount());
    CAtom::Print(detail, indent + 1, out);
}

void CMDATAtom::Append(CAtom* other)
{
    const CMDATAtom* theirs = dynamic_cast<const CMDATAtom*>(other);
    if (!theirs)
        return;
    for (int i = 0; i < theirs->m_sources.GetCount(); ++i)
        AddSpan(theirs->m_sources[i], theirs->m_starts[i], theirs->m_ends[i]);
    // m_size is not changed here; the added length enters it through CalculateSize.
    m_payloadLength += theirs->m_payloadLength;
}

void CMDATAtom::GrowLastSpan(uint64_t count)
{
    const int last = m_ends.GetCount() - 1;
    if (last < 0)
        return;
    // The three values move together: a span from 100 to 100 grown by 50 ends at 150, with payload
    // and size 50 larger.
    m_ends[last] += count;
    m_payloadLength += count;
    m_size += count;
}

uint64_t CMDATAtom::GetDataOffset()
{
    return m_dataOffset;
}

uint64_t CMDATAtom::GetDataSize()
{
    return m_payloadLength;
}

uint32_t CMDATAtom::HeaderBytes() const
{
    if (m_readHeaderBytes)
        return m_readHeaderBytes;
    // A box built in memory has no header to go by, so its size decides: above the short-box limit
    // the header also holds a 64-bit size, 8 + 8 bytes.
    return m_size > kMP4LargestShortBox ? 16 : 8;
}

bool CMDATAtom::GetPayloadRange(uint64_t& start, uint64_t& end) const
{
    // With the box at 1000, an 8-byte header and a size of 508, the range is 1008 to 1508.
    start = m_position + HeaderBytes();
    end = m_position + m_size;
    return true;
}
