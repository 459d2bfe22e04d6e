// Typed argument record of the string formatter, and the free number helpers
// of the string layer.
#pragma once

#include "core/KvTypes.h"

class KvString;

// One formatter argument: a type and an 8-byte value. The constructors let a
// call pass plain values (s.Format(L"%s (%d)", name, count)).
struct KvFormatArg
{
    enum
    {
        None = 0,
        WideText = 1,     // value.text, may be null
        StringPtr = 2,    // value.str, may be null
        Int64 = 3,        // value.i64; also characters, codes and pointers
        Double = 4,       // value.dbl
        NarrowText = 5    // value.narrow: zero-terminated 8-bit text for "%S"
    };

    int type;
    union
    {
        const wchar_t* text;
        const KvString* str;
        int64_t i64;
        double dbl;
        const char* narrow;
    } value;

    KvFormatArg() : type(None) { value.i64 = 0; }
    KvFormatArg(const wchar_t* t) : type(WideText) { value.text = t; }
    KvFormatArg(const KvString& s) : type(StringPtr) { value.str = &s; }
    KvFormatArg(const KvString* s) : type(StringPtr) { value.str = s; }
    KvFormatArg(const char* t) : type(NarrowText) { value.narrow = t; }
    KvFormatArg(int v) : type(Int64) { value.i64 = v; }
    KvFormatArg(unsigned int v) : type(Int64) { value.i64 = v; }
    KvFormatArg(long v) : type(Int64) { value.i64 = v; }
    KvFormatArg(unsigned long v) : type(Int64) { value.i64 = static_cast<int64_t>(v); }
    KvFormatArg(long long v) : type(Int64) { value.i64 = v; }
    KvFormatArg(unsigned long long v) : type(Int64) { value.i64 = static_cast<int64_t>(v); }
    KvFormatArg(wchar_t c) : type(Int64) { value.i64 = static_cast<int64_t>(static_cast<uint32_t>(c)); }
    KvFormatArg(double d) : type(Double) { value.dbl = d; }

    static KvFormatArg Pointer(const void* p)
    {
        return KvFormatArg(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    }
};

static_assert(sizeof(((KvFormatArg*)nullptr)->value) == 8, "the record value is 8 bytes");

// The leading decimal number of a wide text: white space (the string manager's
// space class below 256, iswspace above), one sign, then decimal digits of the
// scripts GetUnicodeDigitValue knows. The result saturates at 2147483647
// (-2147483647 for negatives). consumed, when given, receives the number of
// characters read. A null text gives 0.
int WideTextToInt64(const wchar_t* text, int* consumed = nullptr);

// Same number, same saturation.
int WideTextToInt(const wchar_t* text);

// 0..9 for a decimal digit of a known script block, else -1.
int GetUnicodeDigitValue(wchar_t c);

// Where number texts take the locale's decimal mark from; null means the C
// library's current locale (localeconv). Tests point it elsewhere.
extern wchar_t (*g_pfnKvDecimalMark)();

// The decimal mark number texts use: "." or ","; "." for anything else.
wchar_t KvGetDecimalMark();
