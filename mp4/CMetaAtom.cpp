/*
 * Handles a full box whose body is nothing but child boxes. The base class deals with version and
 * flags, and the children are read, written and counted after them.
 */
#include "mp4/CMetaAtom.h"

#include "mp4/CGeneralReader.h"

CMetaAtom::CMetaAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // The base constructor has already used up the header, so what remains in count belongs to the
    // children.
    m_size += ReadChildren(stream, count, 0);
}

CMetaAtom::CMetaAtom(CContainerAtom* parent) : CFullAtom(KvFourCC("meta"), parent) {}

CMetaAtom::CMetaAtom(const CMetaAtom& source, CContainerAtom* parent) : CFullAtom(source, parent) {}

CAtom* CMetaAtom::Clone(CContainerAtom* parent) const
{
    return new CMetaAtom(*this, parent);
}

void CMetaAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    WriteChildren(stream);
}

void CMetaAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("META\n", out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CMetaAtom::AppendRoot(CAtom* /*other*/) {}

// Returns null for a null container. Passing the container to the constructor only names the
// parent; AddChild makes the box its child.
CMetaAtom* CreateMetaAtom(CContainerAtom* container)
{
    if (!container)
        return nullptr;
    CMetaAtom* meta = new CMetaAtom(container);
    container->AddChild(meta);
    container->SetSize(container->GetSize() + meta->GetSize());
    return meta;
}
