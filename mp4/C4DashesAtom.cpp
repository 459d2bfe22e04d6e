/*
 * Handles the freeform tag item, whose content lies entirely in its child boxes. Reading starts
 * from the header's size and adds what the children took; writing puts out the header and then the
 * children.
 */
#include "mp4/C4DashesAtom.h"

#include "mp4/CItemKinds.h"

C4DashesAtom::C4DashesAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CContainerAtom(header)
{
    m_size += ReadChildren(stream, count, 0);
}

C4DashesAtom::C4DashesAtom(CContainerAtom* parent) : CContainerAtom(KvItemCode::Freeform, parent) {}

C4DashesAtom::C4DashesAtom(const C4DashesAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

CAtom* C4DashesAtom::Clone(CContainerAtom* parent) const
{
    return new C4DashesAtom(*this, parent);
}

void C4DashesAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void C4DashesAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("_4DASHES\n", out);
    // One blank more sets the container's own dump a level below the label.
    CContainerAtom::Print(detail, indent + 1, out);
}

void C4DashesAtom::AppendRoot(CAtom* /*other*/) {}
