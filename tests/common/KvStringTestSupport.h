// Conversions between the test programs' UTF-8 byte strings and KvString.
#pragma once

#include "core/KvString.h"
#include "core/KvTextConvert.h"

#include <string>

namespace kvtest {

// UTF-8 bytes as a KvString.
KvString FromUTF8(const std::string& utf8);

// A KvString's characters, all of them.
std::wstring W(const KvString& s);

// A KvString as UTF-8 bytes.
std::string Narrow(const KvString& text);

// The text of a SysAllocString block, which is freed.
std::wstring TakeText(wchar_t* block);

} // namespace kvtest
