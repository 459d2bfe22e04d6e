#include "mp4/CTREFAtom.h"

#include "mp4/CGeneralReader.h"

CTREFAtom::CTREFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    m_size += ReadChildren(stream, count, 0);
}

CTREFAtom::CTREFAtom(const CTREFAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

CAtom* CTREFAtom::Clone(CContainerAtom* parent) const
{
    return new CTREFAtom(*this, parent);
}

void CTREFAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CTREFAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("TREF\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CTREFAtom::AppendRoot(CAtom* /*other*/) {}
