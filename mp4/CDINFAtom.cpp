/*
 * Reads, writes, prints and merges a plain container box that has no fields of its own, leaving
 * nearly all the work to CContainerAtom.
 */
#include "mp4/CDINFAtom.h"

#include "mp4/CGeneralReader.h"

CDINFAtom::CDINFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    // No child count is stored in this box, so 0 is passed where "dref" passes its entry count.
    m_size += ReadChildren(stream, count, 0);
}

CDINFAtom::CDINFAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("dinf"), parent) {}

CDINFAtom::CDINFAtom(const CDINFAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

CAtom* CDINFAtom::Clone(CContainerAtom* parent) const
{
    return new CDINFAtom(*this, parent);
}

void CDINFAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CDINFAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("DINF\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

// Returning without an exception is what accepts the other box.
void CDINFAtom::AppendRoot(CAtom* /*other*/) {}

void CDINFAtom::AddChild(CAtom* child)
{
    AddSizedChild(child);
}
