/*
 * Reads and writes one data reference, made of an optional name and a location kept as raw bytes.
 * HasName decides from the box code whether the name takes part, and reading, sizing, writing and
 * printing all ask it, so the four agree on the layout. Merging changes nothing here; it only
 * checks that both entries point into their own files.
 */
#include "mp4/CDataEntryAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <climits>

namespace {

// Bytes up to and including a zero byte, or the rest of the body.
void ReadText(CGeneralReader& stream, KvBuffer& text, uint64_t& count, uint64_t& size)
{
    // A body longer than the data would only end in the same error, byte
    // by byte.
    if (count > stream.GetBytesLeft())
        throw new Exception(kMP4ReadPastEOF);
    // ReadBytes takes an int limit, so a larger body is capped instead of turning negative in the
    // cast.
    const int limit = count > uint64_t(INT_MAX) ? INT_MAX : int(count);
    stream.ReadBytes(text, limit, false);
    // The buffer's whole length counts as bytes taken, so text has to be empty on entry.
    const uint64_t taken = uint64_t(text.GetLength());
    count -= taken;
    size += taken;
}

// The characters before the first zero byte.
void PrintText(const KvBuffer& text, FILE* out)
{
    // The length is tested before the byte, since a stored text may lack its terminating zero.
    for (int64_t i = 0; i < text.GetLength() && text.GetData()[i] != 0; ++i)
        std::fputc(text.GetData()[i], out);
}

} // namespace

CDataEntryAtom::CDataEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // The name comes first in the body. With "abc", a zero byte and then a location, the name
    // takes 4 bytes and the location starts at the fifth; a name without a zero takes the whole
    // body.
    if (HasName())
        ReadText(stream, m_name, count, m_size);
    ReadText(stream, m_location, count, m_size);
}

CDataEntryAtom::CDataEntryAtom(uint32_t code, CContainerAtom* parent) : CFullAtom(code, parent)
{
    m_flags = SelfContained;
}

CDataEntryAtom::CDataEntryAtom(const CDataEntryAtom& source, CContainerAtom* parent) : CFullAtom(source, parent)
{
    KvCopyBytes(m_name, source.m_name);
    KvCopyBytes(m_location, source.m_location);
}

CAtom* CDataEntryAtom::Clone(CContainerAtom* parent) const
{
    return new CDataEntryAtom(*this, parent);
}

uint64_t CDataEntryAtom::CalculateSize()
{
    // Has to count the same buffers that Write puts out, terminating zeros included.
    if (HasName())
        m_size += uint64_t(m_name.GetLength());
    m_size += uint64_t(m_location.GetLength());
    return CFullAtom::CalculateSize();
}

void CDataEntryAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    if (HasName())
        stream.WriteBytes(m_name.GetData(), m_name.GetLength());
    stream.WriteBytes(m_location.GetData(), m_location.GetLength());
}

void CDataEntryAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("DATAENTRY ", out);
    if (HasName())
    {
        std::fputs("URN: ", out);
        PrintText(m_name, out);
        std::fputc(' ', out);
    }
    std::fputs("URL: ", out);
    PrintText(m_location, out);
    std::fputs(" \n", out);
    CFullAtom::Print(detail, indent, out);
}

void CDataEntryAtom::AppendRoot(CAtom* other)
{
    const CDataEntryAtom* theirs = dynamic_cast<const CDataEntryAtom*>(other);
    // An entry of another class fails the cast and is refused like an external one.
    if (!IsSelfContained() || !theirs || !theirs->IsSelfContained())
        throw new Exception(L"Cannot merge content referred to by URL");
}
