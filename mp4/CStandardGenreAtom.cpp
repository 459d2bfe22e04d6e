#include "mp4/CStandardGenreAtom.h"

#include "mp4/CItemKinds.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvGenreNames.h"

CStandardGenreAtom::CStandardGenreAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CTagAtomBase(stream, header, count)
{
}

CStandardGenreAtom::CStandardGenreAtom(CContainerAtom* parent) : CTagAtomBase(KvItemCode::StandardGenre, parent) {}

CStandardGenreAtom::CStandardGenreAtom(const CStandardGenreAtom& source, CContainerAtom* parent)
    : CTagAtomBase(source, parent)
{
}

CAtom* CStandardGenreAtom::Clone(CContainerAtom* parent) const
{
    return new CStandardGenreAtom(*this, parent);
}

bool CStandardGenreAtom::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count) || count < 2)
        return false;
    // The high byte is not looked at: files with it set still name a genre.
    const char* name = KvGetGenreName(int(value[1]) - 1);
    if (!name)
        return false;
    text.SetNarrow(name);
    return true;
}

bool CStandardGenreAtom::SetText(const wchar_t* text)
{
    if (HoldsText(text))
        return false;
    const int index = KvFindGenreName(text);
    if (index < 0)
        return false;
    const KvByte bytes[2] = {0, KvByte(index + 1)};
    SetDataPayload(bytes, 2, CTagDataAtom::TypeImplicit);
    return true;
}
