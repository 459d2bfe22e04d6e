#include "system/KvReaderProperties.h"

#include "system/IKvReader.h"

namespace {

std::wstring Lower(const wchar_t* name)
{
    std::wstring key(name);
    for (wchar_t& c : key)
    {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    }
    return key;
}

} // namespace

void KvReaderProperties::Set(const wchar_t* name, const wchar_t* value)
{
    if (name)
        m_values[Lower(name)] = value ? value : L"";
}

bool KvReaderProperties::Find(const wchar_t* name, std::wstring& value) const
{
    if (!name)
        return false;
    const auto it = m_values.find(Lower(name));
    if (it == m_values.end())
        return false;
    value = it->second;
    return true;
}

bool KvReaderProperties::IsOne(const wchar_t* name) const
{
    std::wstring value;
    return Find(name, value) && value == L"1";
}

void KvReaderProperties::SetPairs(IKvReader& reader, const wchar_t* text)
{
    if (!text)
        return;
    const std::wstring all(text);
    std::wstring name;
    bool haveName = false;
    size_t start = 0;
    while (true)
    {
        const size_t bar = all.find(L'|', start);
        const std::wstring piece = all.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
        if (!haveName)
            name = piece;
        else
            reader.SetProperty(name.c_str(), piece.c_str());
        haveName = !haveName;
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
}
