/*
 * Supplies the code "mean" and a matching Clone; reading, holding and writing the text is left to
 * CFreeformTextAtom.
 */
#include "mp4/CMeanAtom.h"

CMeanAtom::CMeanAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFreeformTextAtom(stream, header, count)
{
}

CMeanAtom::CMeanAtom(CContainerAtom* parent) : CFreeformTextAtom(KvFourCC("mean"), parent) {}

CMeanAtom::CMeanAtom(const CMeanAtom& source, CContainerAtom* parent) : CFreeformTextAtom(source, parent) {}

CAtom* CMeanAtom::Clone(CContainerAtom* parent) const
{
    return new CMeanAtom(*this, parent);
}
