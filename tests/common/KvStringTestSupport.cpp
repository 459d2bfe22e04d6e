// The string conversions of KvStringTestSupport.h.
#include "common/KvStringTestSupport.h"

namespace kvtest {

// Converts by pointer and explicit length, except in TakeText, which gets a bare block and takes
// over its ownership.
KvString FromUTF8(const std::string& utf8)
{
    KvString s;
    s.SetUTF8(utf8.c_str(), static_cast<int>(utf8.size()));
    return s;
}

std::wstring W(const KvString& s)
{
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

std::string Narrow(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), static_cast<size_t>(utf8.GetLength()));
}

std::wstring TakeText(wchar_t* block)
{
    // Copied before the free; a null block gives empty text, and SysFreeString ignores null.
    std::wstring text = block ? block : L"";
    SysFreeString(block);
    return text;
}

} // namespace kvtest
