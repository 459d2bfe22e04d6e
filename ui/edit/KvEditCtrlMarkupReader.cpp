#include "ui/edit/KvEditCtrlMarkupReader.h"

#include "core/KvStringGlobals.h"
#include "ui/edit/KvEditCtrlData.h"

#include <cwctype>

namespace {

struct Entity
{
    const wchar_t* text;
    int length;
    wchar_t ch;
};

const Entity kEntities[] = {
    {L"&quot;", 6, L'"'},
    {L"&amp;", 5, L'&'},
    {L"&lt;", 4, L'<'},
    {L"&gt;", 4, L'>'},
};

// ASCII letters folded; the names and entities of the markup are ASCII.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
}

bool MatchesNoCase(const wchar_t* text, int length, int position, const wchar_t* what, int whatLength)
{
    if (length - position < whatLength)
        return false;
    for (int i = 0; i < whatLength; ++i)
        if (FoldAscii(text[position + i]) != what[i])
            return false;
    return true;
}

// "<br" at position, then only spaces and at most one "/" up to the ">"
// at close.
bool IsLineBreak(const wchar_t* text, int length, int position, int close)
{
    if (close < 0 || !MatchesNoCase(text, length, position, L"<br", 3))
        return false;
    bool slash = false;
    for (int i = position + 3; i < close; ++i)
    {
        if (text[i] == L'/' && !slash)
            slash = true;
        else if (text[i] != L' ')
            return false;
    }
    return true;
}

}  // namespace

bool KvEditCtrlUnitScan::IsNamed(const wchar_t* text, const wchar_t* name) const
{
    if (kind == Character || !text)
        return false;
    int i = 0;
    for (; i < nameLength; ++i)
        if (!name[i] || FoldAscii(text[nameStart + i]) != FoldAscii(name[i]))
            return false;
    return name[i] == 0;
}

void KvEditCtrlScanUnit(const wchar_t* text, int length, int position, bool designView, KvEditCtrlUnitScan* unit)
{
    *unit = KvEditCtrlUnitScan();
    unit->start = position;
    const wchar_t c = text[position];
    if (c == L'<')
    {
        // Every tag, whatever it holds, ends at the first ">" after its "<".
        int close = -1;
        for (int i = position + 1; i < length; ++i)
            if (text[i] == L'>')
            {
                close = i;
                break;
            }
        unit->end = close >= 0 ? close + 1 : length;
        const int nameEnd = close >= 0 ? close : length;
        if (position + 1 < length && text[position + 1] == L'/')
        {
            unit->kind = KvEditCtrlUnitScan::EndTag;
            unit->nameStart = position + 2;
            unit->nameLength = nameEnd - unit->nameStart;
            if (unit->nameLength < 0)
                unit->nameLength = 0;
            return;
        }
        if (IsLineBreak(text, length, position, close))
        {
            unit->ch = L'\n';
            return;
        }
        int i = position + 1;
        while (i < nameEnd && text[i] != L' ')
            ++i;
        unit->kind = KvEditCtrlUnitScan::StartTag;
        unit->nameStart = position + 1;
        unit->nameLength = i - position - 1;
        return;
    }
    if (c == L'&')
    {
        for (const Entity& entity : kEntities)
            if (MatchesNoCase(text, length, position, entity.text, entity.length))
            {
                unit->end = position + entity.length;
                unit->ch = entity.ch;
                return;
            }
    }
    unit->end = position + 1;
    unit->ch = (designView && (c == L'\r' || c == L'\n')) ? 0 : c;
}

bool KvEditCtrlMarkupUnit::Is(const wchar_t* elementName) const
{
    return kind != Character && KvStringGlobals::CompareNoCase(name, elementName) == 0;
}

KvEditCtrlMarkupReader::KvEditCtrlMarkupReader(KvEditCtrlData* model) : owner(model) {}

KvEditCtrlMarkupReader::~KvEditCtrlMarkupReader()
{
    Clear();
}

bool KvEditCtrlMarkupReader::DesignView() const
{
    return owner && owner->designView;
}

void KvEditCtrlMarkupReader::ReadUnit(const KvString& markup, int* position, wchar_t* character,
                                      KvEditCtrlMarkupUnit* unit)
{
    *character = 0;
    unit->kind = KvEditCtrlMarkupUnit::Character;
    unit->tag = nullptr;
    unit->name.Empty();
    const int length = markup.GetLength();
    if (*position < 0)
        *position = 0;
    if (*position >= length)
    {
        *position = length;
        return;
    }
    KvEditCtrlUnitScan scan;
    KvEditCtrlScanUnit(markup.GetString(), length, *position, DesignView(), &scan);
    if (scan.kind == KvEditCtrlUnitScan::StartTag)
    {
        KvEditCtrlTag* tag = new KvEditCtrlTag();
        int p = *position;
        tag->Parse(markup, &p);
        open.Add(tag);
        unit->kind = KvEditCtrlMarkupUnit::StartTag;
        unit->tag = tag;
        unit->name = tag->name;
    }
    else if (scan.kind == KvEditCtrlUnitScan::EndTag)
    {
        unit->name.AssignChars(markup.GetString() + scan.nameStart, scan.nameLength);
        const int index = FindOpen(unit->name);
        if (index >= 0)
        {
            unit->kind = KvEditCtrlMarkupUnit::EndTagOpen;
            unit->tag = open[index];
            closed.Add(open.Detach(index));
        }
        else
        {
            unit->kind = KvEditCtrlMarkupUnit::EndTagStray;
        }
    }
    else
    {
        *character = scan.ch;
    }
    *position = scan.end;
}

void KvEditCtrlMarkupReader::ReadUpTo(const KvString& markup, int offset)
{
    if (offset < 0)
        return;
    int position = 0;
    wchar_t character = 0;
    KvEditCtrlMarkupUnit unit;
    while (position < markup.GetLength())
    {
        ReadUnit(markup, &position, &character, &unit);
        if (position > offset)
            break;
    }
}

int KvEditCtrlMarkupReader::FindOpen(const wchar_t* elementName) const
{
    for (int i = open.GetCount() - 1; i >= 0; --i)
        if (open[i]->IsNamed(elementName))
            return i;
    return -1;
}

KvEditCtrlTag* KvEditCtrlMarkupReader::GetOpen(const wchar_t* elementName) const
{
    const int index = FindOpen(elementName);
    return index >= 0 ? open[index] : nullptr;
}

bool KvEditCtrlMarkupReader::CloseElement(const wchar_t* elementName, bool keep)
{
    const int index = FindOpen(elementName);
    if (index < 0)
        return false;
    if (keep)
        closed.Add(open.Detach(index));
    else
        open.RemoveAt(index);
    return true;
}

void KvEditCtrlMarkupReader::Clear()
{
    open.RemoveAll();
    closed.RemoveAll();
}
