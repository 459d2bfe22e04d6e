/*
 * Reads, clones and writes a box without any body of its own, so each step simply passes to
 * CFullAtom.
 */
#include "mp4/CNMHDAtom.h"

CNMHDAtom::CNMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
}

CNMHDAtom::CNMHDAtom(const CNMHDAtom& source, CContainerAtom* parent) : CFullAtom(source, parent) {}

CAtom* CNMHDAtom::Clone(CContainerAtom* parent) const
{
    return new CNMHDAtom(*this, parent);
}

void CNMHDAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
}
