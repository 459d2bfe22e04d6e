#include "system/KvReaderProperties.h"

#include "system/IKvReader.h"

#include <cwchar>

void KvReaderProperties::Set(const wchar_t* name, const wchar_t* value)
{
    if (!name)
        return;
    KvString text;
    text.SetWideText(value);
    m_values.SetAt(name, text);
}

bool KvReaderProperties::Find(const wchar_t* name, KvString& value) const
{
    return name && m_values.Lookup(name, value);
}

bool KvReaderProperties::IsOne(const wchar_t* name) const
{
    KvString value;
    return Find(name, value) && value == L"1";
}

void KvReaderProperties::SetPairs(IKvReader& reader, const wchar_t* text)
{
    if (!text)
        return;
    KvString name;
    bool haveName = false;
    const wchar_t* piece = text;
    while (true)
    {
        const wchar_t* bar = std::wcschr(piece, L'|');
        const int length = bar ? int(bar - piece) : int(std::wcslen(piece));
        KvString part;
        part.AssignChars(piece, length);
        if (!haveName)
            name = part;
        else
            reader.SetProperty(name.GetString(), part.GetString());
        haveName = !haveName;
        if (!bar)
            break;
        piece = bar + 1;
    }
}

KvString KvTakeReaderProperty(IKvReader& reader, const wchar_t* name)
{
    KvString text;
    if (wchar_t* block = reader.GetProperty(name))
    {
        text.AssignHolderText(block);
        SysFreeString(block);
    }
    return text;
}
