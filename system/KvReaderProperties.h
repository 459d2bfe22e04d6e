// The named properties that readers keep (names compare ignoring ASCII
// case), and the "name|value|name|value" form in which callers set several
// at once. Shared by the reader library's readers and the plug-ins' reader
// decorators. Standard containers only: the reader library is unloaded at
// run time and must leave no string manager of its own behind.
#pragma once

#include <map>
#include <string>

class IKvReader;

class KvReaderProperties
{
public:
    // Stores value (null counts as empty) under name, replacing an earlier one.
    void Set(const wchar_t* name, const wchar_t* value);
    // False when the name was never set.
    bool Find(const wchar_t* name, std::wstring& value) const;
    // True when the name was set to exactly "1".
    bool IsOne(const wchar_t* name) const;

    // Cuts text at every "|" into name, value, name, value... and hands each
    // pair to the reader's SetProperty; a last name without a value is ignored.
    static void SetPairs(IKvReader& reader, const wchar_t* text);

private:
    std::map<std::wstring, std::wstring> m_values; // names in lower case
};
