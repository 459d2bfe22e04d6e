#include "mp4/CSampleEntryAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

namespace {

// 6 reserved bytes and the 16-bit data-reference index.
const uint64_t kBaseBytes = 8;

} // namespace

CSampleEntryAtom::CSampleEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CSampleEntryAtom(stream, header, count, true)
{
}

CSampleEntryAtom::CSampleEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count,
                                   bool readsChildren)
    : CContainerAtom(header), m_dataReferenceIndex(0), m_readsChildren(readsChildren)
{
    KvNeedBodyBytes(m_code, count, kBaseBytes);
    stream.SkipZero(6);
    m_dataReferenceIndex = uint16_t(stream.ReadValue(2));
    m_size += kBaseBytes;
    count -= kBaseBytes;
    if (m_readsChildren)
        m_size += ReadChildren(stream, count, 0);
}

CSampleEntryAtom::CSampleEntryAtom(uint32_t code, CContainerAtom* parent)
    : CContainerAtom(code, parent), m_dataReferenceIndex(1), m_readsChildren(false)
{
}

CSampleEntryAtom::CSampleEntryAtom(const CSampleEntryAtom& source, CContainerAtom* parent)
    : CContainerAtom(source, parent), m_dataReferenceIndex(source.m_dataReferenceIndex),
      m_readsChildren(source.m_readsChildren)
{
}

CAtom* CSampleEntryAtom::Clone(CContainerAtom* parent) const
{
    return new CSampleEntryAtom(*this, parent);
}

uint64_t CSampleEntryAtom::CalculateSize()
{
    m_size += kBaseBytes;
    return CContainerAtom::CalculateSize();
}

void CSampleEntryAtom::WriteBase(CGeneralReader& stream)
{
    WriteHeader(stream);
    for (int i = 0; i < 6; ++i)
        stream.WriteByte(0);
    stream.WriteValue(m_dataReferenceIndex, 2);
}

void CSampleEntryAtom::Write(CGeneralReader& stream)
{
    WriteBase(stream);
    WriteChildren(stream);
}

void CSampleEntryAtom::AddChild(CAtom* child)
{
    AddSizedChild(child);
}
