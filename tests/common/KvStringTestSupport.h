// Conversions between the test programs' UTF-8 byte strings and KvString.
#pragma once

#include "core/KvString.h"
#include "core/KvTextConvert.h"

#include <string>

namespace kvtest {

// UTF-8 bytes as a KvString.
inline KvString FromUTF8(const std::string& utf8)
{
    KvString s;
    s.SetUTF8(utf8.c_str(), static_cast<int>(utf8.size()));
    return s;
}

// A KvString's characters, all of them.
inline std::wstring W(const KvString& s)
{
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// A KvString as UTF-8 bytes.
inline std::string Narrow(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), static_cast<size_t>(utf8.GetLength()));
}

// The text of a SysAllocString block, which is freed.
inline std::wstring TakeText(wchar_t* block)
{
    std::wstring text = block ? block : L"";
    SysFreeString(block);
    return text;
}

} // namespace kvtest
