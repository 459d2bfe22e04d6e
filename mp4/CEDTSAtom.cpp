/*
 * Reads, writes, prints and merges the container around an edit list, with no data beyond its
 * children.
 */
#include "mp4/CEDTSAtom.h"

#include "mp4/CGeneralReader.h"

CEDTSAtom::CEDTSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    // The box holds no child count, so 0 is passed as the number wanted.
    m_size += ReadChildren(stream, count, 0);
}

CEDTSAtom::CEDTSAtom(const CEDTSAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

CAtom* CEDTSAtom::Clone(CContainerAtom* parent) const
{
    return new CEDTSAtom(*this, parent);
}

void CEDTSAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CEDTSAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("EDTS\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

// Accepts the other box silently; a refusal, if one is needed, comes from the edit list's own
// AppendRoot.
void CEDTSAtom::AppendRoot(CAtom* /*other*/) {}
