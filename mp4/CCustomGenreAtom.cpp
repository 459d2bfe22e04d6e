/*
 * Reads and clones a text item whose stored text may be a genre number in parentheses; the base
 * class does the storing, and GetText turns the number into a name on the way out.
 */
#include "mp4/CCustomGenreAtom.h"

#include "mp4/CItemKinds.h"
#include "mp4/KvGenreNames.h"

CCustomGenreAtom::CCustomGenreAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CStringTagAtomBase(stream, header, count)
{
}

CCustomGenreAtom::CCustomGenreAtom(CContainerAtom* parent) : CStringTagAtomBase(KvItemCode::CustomGenre, parent) {}

CCustomGenreAtom::CCustomGenreAtom(const CCustomGenreAtom& source, CContainerAtom* parent)
    : CStringTagAtomBase(source, parent)
{
}

CAtom* CCustomGenreAtom::Clone(CContainerAtom* parent) const
{
    return new CCustomGenreAtom(*this, parent);
}

bool CCustomGenreAtom::GetText(KvString& text)
{
    const bool found = CStringTagAtomBase::GetText(text);
    if (found &&
        (text.MatchesPattern(L"(\\#)") || text.MatchesPattern(L"(\\#\\#)") || text.MatchesPattern(L"(\\#\\#\\#)")))
    {
        // Unlike the standard genre's value, the number is the index itself.
        if (const char* name = KvGetGenreName(text.MidFrom(1).ToInt()))
            text.SetNarrow(name);
    }
    return found;
}
