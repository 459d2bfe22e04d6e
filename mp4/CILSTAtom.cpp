#include "mp4/CILSTAtom.h"

#include "mp4/C4DashesAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CTagAtomBase.h"
#include "runtime/KvDate.h"
#include "settings/KvPropertyMap.h"

#include <memory>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const wchar_t* const kMP4FreeformMean = L"com.apple.iTunes";

namespace {

// A day number as text: the integer alone for a whole day, else as many
// decimals as it needs, always with "." so that it reads back anywhere.
KvString NumberText(double value)
{
    KvString text;
    text.SetNumber(value, -1, false, KvString::DoublePointMark);
    return text;
}

// A freeform item read into the map; false when one of its texts is empty.
bool ReadFreeform(const CContainerAtom& item, KvPropertyMap& map)
{
    KvString mean, name, data;
    // The tests stop at the first text that cannot be had, before the map is touched, so an
    // incomplete item sets no property.
    if (!item.GetMeanText(mean) || !item.GetNameText(name) || !item.GetDataText(data))
        return false;
    if (name.CompareNoCase(L"replaygain_track_gain") == 0)
    {
        // The gain is parsed and formatted again, so the map gets a plain number; the peak below
        // is passed on as the text it was.
        map.SetProperty(L"Replay Gain", NumberText(KvString::ParseDouble(data, nullptr, true)), false);
    }
    else if (name.CompareNoCase(L"replaygain_track_peak") == 0)
    {
        map.SetProperty(L"Peak Level", data, false);
    }
    else if (name.CompareNoCase(L"RATING") == 0)
    {
        // Stored on a scale of 0 to 10; halves round away from zero.
        const int64_t n = int32_t(data.ToInt64());
        // 7 gives 8 / 2 = 4, 10 gives 11 / 2 = 5 and -7 gives -8 / 2 = -4. The 64-bit n leaves
        // room for the added 1 even at the largest 32-bit value.
        map.SetPropertyInt(L"Rating", int(n >= 0 ? (n + 1) / 2 : (n - 1) / 2));
    }
    else
    {
        map.SetProperty(name, data, false);
    }
    return true;
}

} // namespace

CILSTAtom::CILSTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    m_size += ReadChildren(stream, count, 0);
}

CILSTAtom::CILSTAtom(CContainerAtom* parent) : CContainerAtom(KvItemCode::ItemList, parent) {}

CILSTAtom::CILSTAtom(const CILSTAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

CAtom* CILSTAtom::Clone(CContainerAtom* parent) const
{
    return new CILSTAtom(*this, parent);
}

void CILSTAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CILSTAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("ILST\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CILSTAtom::AppendRoot(CAtom* /*other*/) {}

bool CILSTAtom::GetTagProperties(KvPropertyMap& map)
{
    bool found = false;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CAtom* child = m_children[i];
        const uint32_t code = child->GetCode();
        if (code == KvItemCode::Freeform)
        {
            if (ReadFreeform(*static_cast<CContainerAtom*>(child), map))
                found = true;
            continue;
        }
        CTagAtomBase* item = dynamic_cast<CTagAtomBase*>(child);
        const CItemKind* kind = KvFindItemKind(code);
        // Skips raw boxes, codes without a row in the item table and items that map to no
        // property.
        if (!item || !kind || !kind->property)
            continue;
        // The user-data box's copyright, read first, wins over the item's.
        if (code == KvItemCode::Copyright)
        {
            KvString text;
            if (!map.HasProperty(kind->property) && item->GetText(text))
                map.SetProperty(kind->property, text, false);
            continue;
        }
        // Has to come before GetText, whose failure skips the rest of the loop body.
        if (kind->countsWithoutValue)
            found = true;
        KvString text;
        if (!item->GetText(text))
            continue;
        found = true;
        if (code == KvItemCode::Date)
        {
            // The map receives the date as a day number in text form, not the text stored in the
            // item.
            KvDate date;
            date.SetFromText(text, true);
            text = NumberText(date.GetValue());
        }
        map.SetProperty(kind->property, text, false);
    }
    return found;
}

CTagAtomBase* CILSTAtom::FindOrCreateItem(uint32_t code, bool create)
{
    int occurrence = 0;
    // A box of the code that is not a tag item gives null here, even with create set, so no second
    // box of the same code is added beside it.
    if (CAtom* found = FindChild(code, occurrence))
        return dynamic_cast<CTagAtomBase*>(found);
    const CItemKind* kind = create ? KvFindItemKind(code) : nullptr;
    if (!kind || !kind->create)
        return nullptr;
    // The new item knows its parent but is not in the list until AddSizedChild puts it there.
    CTagAtomBase* item = kind->create(this);
    AddSizedChild(item);
    return item;
}

bool CILSTAtom::RemoveItem(uint32_t code)
{
    return RemoveChildByCode(code);
}

bool CILSTAtom::SetItemText(uint32_t code, const wchar_t* text)
{
    const bool empty = !text || !*text;
    // Creation is asked for only with a text to store, so clearing an absent item returns false
    // and does not add one first.
    CTagAtomBase* item = FindOrCreateItem(code, !empty);
    if (!item)
        return false;
    if (empty)
        return RemoveItem(code);
    return item->SetText(text);
}

bool CILSTAtom::SetFreeformValue(const wchar_t* name, const wchar_t* value, bool create)
{
    const bool empty = !value || !*value;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CContainerAtom* item = dynamic_cast<CContainerAtom*>(m_children[i]);
        KvString itemName;
        if (!item || item->GetCode() != KvItemCode::Freeform || !item->GetNameText(itemName) ||
            itemName.CompareNoCase(name) != 0)
            continue;
        // Both branches return at the first match, so the loop never goes on over a changed child
        // array, and later items of the same name stay.
        if (empty)
            return RemoveChildAt(i);
        return item->SetDataText(value);
    }
    if (empty || !create)
        return false;
    // The pointer owns the item while its texts are set, so an exception there frees it; release
    // then hands it to the list.
    std::unique_ptr<C4DashesAtom> item(new C4DashesAtom(this));
    item->SetMeanText(kMP4FreeformMean);
    item->SetNameText(name);
    item->SetDataText(value);
    AddSizedChild(item.release());
    return true;
}
