#include "mp4/CCopyrightAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvItemText.h"

CCopyrightAtom::CCopyrightAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_language(0)
{
    if (count > 1)
    {
        m_language = uint16_t(stream.ReadValue(2));
        count -= 2;
        m_size += 2;
    }
    m_size += KvReadRestOfBody(stream, m_notice, count);
}

CCopyrightAtom::CCopyrightAtom(CContainerAtom* parent) : CFullAtom(KvFourCC("cprt"), parent), m_language(0) {}

CCopyrightAtom::CCopyrightAtom(const CCopyrightAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_language(source.m_language)
{
    KvCopyBytes(m_notice, source.m_notice);
}

CAtom* CCopyrightAtom::Clone(CContainerAtom* parent) const
{
    return new CCopyrightAtom(*this, parent);
}

uint64_t CCopyrightAtom::CalculateSize()
{
    m_size += 2 + uint64_t(m_notice.GetLength());
    return CFullAtom::CalculateSize();
}

void CCopyrightAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(m_language, 2);
    stream.WriteBytes(m_notice.GetData(), m_notice.GetLength());
}

void CCopyrightAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("_COPYRIGHT\n", out);
    CFullAtom::Print(detail, indent + 1, out);
}

bool CCopyrightAtom::GetText(KvString& text)
{
    text = KvItemTextOf(m_notice.GetData(), m_notice.GetLength());
    return !text.IsEmpty();
}

bool CCopyrightAtom::SetText(const wchar_t* text)
{
    KvString current;
    GetText(current);
    if (KvSameTextNoCase(current, text))
        return false;
    KvBuffer notice;
    KvAppendItemText(notice, text, false);
    const KvByte zero = 0;
    if (!notice.Append(&zero, 1))
        KvThrowOutOfMemory();
    m_notice.Swap(notice);
    return true;
}

CCopyrightAtom* CreateCopyrightAtom(CContainerAtom* userData)
{
    if (!userData)
        return nullptr;
    CCopyrightAtom* box = new CCopyrightAtom(userData);
    userData->InsertChild(0, box);
    userData->SetSize(userData->GetSize() + box->GetSize());
    return box;
}
