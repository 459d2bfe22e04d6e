/*
 * Ties the shared freeform text box to the "name" code and a Clone of its own, leaving the rest to
 * CFreeformTextAtom.
 */
#include "mp4/C__NameAtom.h"

C__NameAtom::C__NameAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFreeformTextAtom(stream, header, count)
{
}

C__NameAtom::C__NameAtom(CContainerAtom* parent) : CFreeformTextAtom(KvFourCC("name"), parent) {}

C__NameAtom::C__NameAtom(const C__NameAtom& source, CContainerAtom* parent) : CFreeformTextAtom(source, parent) {}

CAtom* C__NameAtom::Clone(CContainerAtom* parent) const
{
    return new C__NameAtom(*this, parent);
}
