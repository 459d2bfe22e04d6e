/*
 * Keeps a list of data entries behind a stored 4-byte count. The count drives how many children
 * are read, goes out unchanged in Write and grows only through AddEntry, so entries should be
 * added that way to keep count and children in step.
 */
#include "mp4/CDREFAtom.h"

#include "mp4/CDataEntryAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

#include <climits>

CDREFAtom::CDREFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // The count field's 4 bytes are accounted for in both count and m_size, so that ReadChildren
    // starts with what is left for entries.
    KvTakeBodyBytes(m_code, count, m_size, 4);
    m_entryCount = stream.ReadValue(4);
    // A count above INT_MAX cannot be met by the bytes of any box either.
    const int wanted = m_entryCount > uint32_t(INT_MAX) ? INT_MAX : int(m_entryCount);
    m_size += ReadChildren(stream, count, wanted);
}

CDREFAtom::CDREFAtom(CContainerAtom* parent, uint8_t version) : CFullAtom(KvFourCC("dref"), parent), m_entryCount(0)
{
    m_version = version;
    // Room for the entry count: 12 bytes of full-box header become 16.
    m_size += 4;
}

CDREFAtom::CDREFAtom(const CDREFAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_entryCount(source.m_entryCount)
{
}

CAtom* CDREFAtom::Clone(CContainerAtom* parent) const
{
    return new CDREFAtom(*this, parent);
}

uint64_t CDREFAtom::CalculateSize()
{
    m_size += 4;
    return CFullAtom::CalculateSize();
}

void CDREFAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_entryCount, 4);
    WriteChildren(stream);
}

void CDREFAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("DREF\n", out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CDREFAtom::AppendRoot(CAtom* /*other*/) {}

void CDREFAtom::AddEntry(CDataEntryAtom* entry)
{
    // A null entry must not raise the count, or the written box would announce a child it lacks.
    if (!entry)
        return;
    AddSizedChild(entry);
    ++m_entryCount;
}
