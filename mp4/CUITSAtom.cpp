/*
 * Builds a "uuid" box around UITS text set in memory. CreateUITSAtom puts an empty box into a
 * container and returns it for SetPayloadText to fill; encoding and decoding are shared with
 * CUUIDAtom through free functions. Setting text leaves m_size as it was, and the new length
 * enters it in CalculateSize.
 */
#include "mp4/CUITSAtom.h"

#include "mp4/CContainerAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CUUIDAtom.h"

#include <new>

CUITSAtom::CUITSAtom(CContainerAtom* parent) : CAtom(KvFourCC("uuid"), parent) {}

CUITSAtom::CUITSAtom(const CUITSAtom& source, CContainerAtom* parent) : CAtom(source, parent)
{
    if (!source.m_payload.IsEmpty() && !m_payload.CopyFrom(source.m_payload))
        throw std::bad_alloc();
}

CAtom* CUITSAtom::Clone(CContainerAtom* parent) const
{
    return new CUITSAtom(*this, parent);
}

uint64_t CUITSAtom::CalculateSize()
{
    m_size += uint64_t(m_payload.GetLength());
    return CAtom::CalculateSize();
}

void CUITSAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteBytes(m_payload.GetData(), m_payload.GetLength());
}

void CUITSAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "_UITS Length: %u\n", unsigned(m_payload.GetLength()));
    PrintPayloadBytes(m_payload, indent + 2, out);
    CAtom::Print(detail, indent + 1, out);
}

bool CUITSAtom::GetPayloadText(KvString& text)
{
    return DecodePayloadText(m_payload, text);
}

bool CUITSAtom::SetPayloadText(const wchar_t* text)
{
    EncodePayloadText(m_payload, text);
    // The zero goes in before the padding, so a terminator is there even when the text fills a
    // multiple of 8: 8 bytes become 9, then 16. Empty text gives 8 zero bytes.
    const KvByte zero = 0;
    if (!m_payload.Append(&zero, 1) || !m_payload.PadToMultiple(8))
        throw std::bad_alloc();
    return true;
}

CUITSAtom* CreateUITSAtom(CContainerAtom* container)
{
    if (!container)
        return nullptr;
    CUITSAtom* uits = new CUITSAtom(container);
    container->InsertChild(0, uits);
    container->SetSize(container->GetSize() + uits->GetSize());
    return uits;
}
