#include "mp4/CContainerAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include <memory>
#include <new>

CContainerAtom::CContainerAtom(uint32_t code, CContainerAtom* parent) : CAtom(code, parent) {}

CContainerAtom::CContainerAtom(const CAtomHeader& header) : CAtom(header) {}

CContainerAtom::CContainerAtom(const CContainerAtom& source, CContainerAtom* parent) : CAtom(source, parent)
{
    // A child that fails to copy leaves the list to free the copies made so far.
    for (int i = 0; i < source.m_children.GetCount(); ++i)
        AddChild(source.m_children[i]->Clone(this));
}

CContainerAtom::~CContainerAtom() {}

uint64_t CContainerAtom::CalculateSize()
{
    CAtom::CalculateSize();
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_size += m_children[i]->RecomputeSize();
    return m_size;
}

void CContainerAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
}

void CContainerAtom::WriteChildren(CGeneralReader& stream)
{
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_children[i]->Write(stream);
}

void CContainerAtom::Print(int detail, int indent, FILE* out)
{
    PrintLine(indent, out);
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_children[i]->Print(detail, indent + 1, out);
}

void CContainerAtom::MakeOffsetsRelative()
{
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_children[i]->MakeOffsetsRelative();
}

void CContainerAtom::MakeOffsetsAbsolute()
{
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_children[i]->MakeOffsetsAbsolute();
}

void CContainerAtom::Append(CAtom* other)
{
    AppendRoot(other);
    CContainerAtom* otherBox = dynamic_cast<CContainerAtom*>(other);
    if (!otherBox)
        return;
    for (int i = 0; i < otherBox->GetChildCount(); ++i)
    {
        CAtom* otherChild = otherBox->GetChild(i);
        int otherCount = 0;
        otherBox->FindChild(otherChild->GetCode(), otherCount);
        int ownCount = 0;
        CAtom* ownChild = FindChild(otherChild->GetCode(), ownCount);
        if (ownCount == 1 && otherCount == 1)
            ownChild->Append(otherChild);
        else if (ownCount > 0)
            AppendMultiple(otherChild);
        else
            AppendMissing(otherChild);
    }
}

void CContainerAtom::AppendMultiple(CAtom* otherChild)
{
    KvString text;
    text.Format(L"CContainerAtom::AppendMultiple not implemented for %s with child %s", KvFourCCText(m_code),
                KvFourCCText(otherChild ? otherChild->GetCode() : 0u));
    throw new Exception(text);
}

void CContainerAtom::AppendRoot(CAtom* /*other*/)
{
    KvString text;
    text.Format(L"CContainerAtom::AppendRoot not implemented for %s", KvFourCCText(m_code));
    throw new Exception(text);
}

void CContainerAtom::AppendMissing(CAtom* /*otherChild*/)
{
    KvString text;
    text.Format(L"CContainerAtom::AppendMissing not implemented for %s", KvFourCCText(m_code));
    throw new Exception(text);
}

uint64_t CContainerAtom::ReadChildren(CGeneralReader& stream, uint64_t& remaining, int number)
{
    uint64_t total = 0;
    int wanted = number;
    for (;;)
    {
        if (remaining < 8)
        {
            // 1 to 7 bytes stay in the count for the class to take up.
            if (number > 0 && wanted > 0)
                throw new Exception(L"CContainerAtom::ReadChildren didn't read the requested atoms");
            return total;
        }
        if (number > 0 && wanted == 0)
            return total;
        // Where the child starts: the skip below counts from here even when
        // the reader could not take the stream back to a refused header.
        const uint64_t start = stream.GetPosition();
        CAtom* child = CAtom::Read(stream, this, remaining);
        if (!child)
        {
            // End of data or a header that does not fit: the rest of the
            // body is skipped and not kept.
            if (remaining <= UINT64_MAX - start && stream.HasReader())
                stream.Seek(start + remaining);
            total += remaining;
            remaining = 0;
            continue;
        }
        remaining -= child->GetSize();
        total += child->GetSize();
        AddChild(child);
        if (number > 0)
            --wanted;
    }
}

CAtom* CContainerAtom::FindChild(uint32_t code, int& occurrence) const
{
    CAtom* found = nullptr;
    int wanted = occurrence;
    int count = 0;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CAtom* child = m_children[i];
        if (child->GetCode() != code)
            continue;
        if (wanted == 0 && !found)
            found = child;
        --wanted;
        ++count;
    }
    occurrence = count;
    return found;
}

CAtom* CContainerAtom::GetSingleChild(uint32_t code, uint32_t ownerCode) const
{
    int count = 0;
    CAtom* child = FindChild(code, count);
    if (count != 1)
        ThrowWrongNumber(code, ownerCode);
    return child;
}

void CContainerAtom::ThrowWrongNumber(uint32_t code, uint32_t ownerCode)
{
    KvString text;
    text.Format(L"%s atom has wrong number of %s atoms", KvFourCCText(ownerCode), KvFourCCText(code));
    throw new Exception(text);
}

void CContainerAtom::AddChild(CAtom* child)
{
    if (!child)
        return;
    if (m_children.Add(child) < 0)
    {
        delete child;
        throw std::bad_alloc();
    }
    child->SetParent(this);
}

void CContainerAtom::AddSizedChild(CAtom* child)
{
    if (!child)
        return;
    AddChild(child);
    m_size += child->GetSize();
}

void CContainerAtom::InsertChild(int index, CAtom* child)
{
    if (!child)
        return;
    if (!m_children.InsertAt(index, child))
    {
        delete child;
        throw std::bad_alloc();
    }
    child->SetParent(this);
}

bool CContainerAtom::RemoveChildByCode(uint32_t code)
{
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        if (m_children[i]->GetCode() == code)
        {
            m_children.RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool CContainerAtom::RemoveChildAt(int index)
{
    if (index < 0 || index >= m_children.GetCount())
        return false;
    m_children.RemoveAt(index);
    return true;
}
