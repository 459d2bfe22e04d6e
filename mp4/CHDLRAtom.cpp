/*
 * Reads, copies, sizes and writes a track's handler box in one of two layouts. A body of 20 bytes
 * or more is split into fields and a name; a shorter one stays whole in m_raw with m_shortForm
 * set. CalculateSize and Write choose the layout by the same test and must keep doing so, or the
 * size would disagree with the bytes written.
 */
#include "mp4/CHDLRAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <cstring>

CHDLRAtom::CHDLRAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_predefined(0), m_handlerType(0), m_shortForm(false)
{
    std::memset(m_reserved, 0, sizeof m_reserved);
    // The fields take 4 + 4 + 12 = 20 bytes, so a body of 19 is kept raw, while one of exactly 20
    // gives the fields and an empty name.
    if (count < FieldBytes)
    {
        m_shortForm = true;
        m_size += KvReadRestOfBody(stream, m_raw, count);
        return;
    }
    KvTakeBodyBytes(m_code, count, m_size, FieldBytes);
    m_predefined = stream.ReadValue(4);
    m_handlerType = stream.ReadValue(4);
    for (KvByte& b : m_reserved)
        b = stream.ReadByte();
    m_size += KvReadRestOfBody(stream, m_name, count);
}

CHDLRAtom::CHDLRAtom(uint32_t handlerType, CContainerAtom* parent)
    : CFullAtom(KvFourCC("hdlr"), parent), m_predefined(0), m_handlerType(handlerType), m_shortForm(false)
{
    std::memset(m_reserved, 0, sizeof m_reserved);
    const KvByte name[2] = {0, 0};
    if (!m_name.Append(name, 2))
        KvThrowOutOfMemory();
    // Comes after the name is filled, because the size counts it: 32 + 2 = 34 bytes.
    RecomputeSize();
}

CHDLRAtom::CHDLRAtom(const CHDLRAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_predefined(source.m_predefined), m_handlerType(source.m_handlerType),
      m_shortForm(source.m_shortForm)
{
    std::memcpy(m_reserved, source.m_reserved, sizeof m_reserved);
    KvCopyBytes(m_name, source.m_name);
    KvCopyBytes(m_raw, source.m_raw);
}

CAtom* CHDLRAtom::Clone(CContainerAtom* parent) const
{
    return new CHDLRAtom(*this, parent);
}

uint64_t CHDLRAtom::CalculateSize()
{
    // The flag is tested besides m_raw because a body of no bytes leaves m_raw empty; without it
    // such a box would gain 20 bytes of fields.
    if (m_shortForm || !m_raw.IsEmpty())
        m_size += uint64_t(m_raw.GetLength());
    else
        m_size += FieldBytes + uint64_t(m_name.GetLength());
    return CFullAtom::CalculateSize();
}

void CHDLRAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    if (m_shortForm || !m_raw.IsEmpty())
    {
        stream.WriteBytes(m_raw.GetData(), m_raw.GetLength());
        return;
    }
    stream.WriteValue(m_predefined, 4);
    stream.WriteValue(m_handlerType, 4);
    stream.WriteBytes(m_reserved, ReservedBytes);
    stream.WriteBytes(m_name.GetData(), m_name.GetLength());
}

void CHDLRAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "HDLR handler type %u Name ", unsigned(m_handlerType));
    // The name is printed by its length, so it needs no ending zero, and zeros inside it do not
    // cut it short.
    for (int64_t i = 0; i < m_name.GetLength(); ++i)
        std::fputc(m_name.GetData()[i], out);
    std::fputc('\n', out);
    CContainerAtom::Print(detail, indent + 1, out);
}

// Only checks and merges nothing: this box keeps its own name. A box of another class casts to
// null and passes. A short form has handler type 0, so it matches another short form but not a
// "soun" handler.
void CHDLRAtom::AppendRoot(CAtom* other)
{
    const CHDLRAtom* theirs = dynamic_cast<const CHDLRAtom*>(other);
    if (theirs && theirs->m_handlerType != m_handlerType)
        throw new Exception(L"HDLR: Handler types are different");
}
