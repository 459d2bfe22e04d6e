// A compiled wide regular expression (ECMAScript-style syntax).
#pragma once

#include "core/KvTypes.h"

class KvString;

class KvRegex
{
public:
    enum
    {
        IgnoreCase = 0x1
    };

    KvRegex();
    // Compile the pattern at once; IsValid tells whether it was usable.
    explicit KvRegex(const wchar_t* pattern, int flags = 0);
    ~KvRegex();
    KvRegex(const KvRegex&) = delete;
    KvRegex& operator=(const KvRegex&) = delete;

    // False for a null or malformed pattern; the object is then invalid.
    bool Compile(const wchar_t* pattern, int flags = 0);
    bool IsValid() const;

    // True when the whole text matches (length -1: up to the terminator).
    bool Match(const wchar_t* text, int length = -1) const;
    // Index of the first match at or after start, its length in *matchLength;
    // -1 when none, -2 when the expression is invalid or matching failed.
    int Search(const wchar_t* text, int start = 0, int* matchLength = nullptr,
               int length = -1) const;
    // Replaces up to maxCount matches in text ("$&" the match, "$1".. the
    // groups); the number of replacements, -1 on failure (text unchanged).
    int Replace(KvString& text, const wchar_t* replacement, int maxCount = 0x7FFFFFFF) const;

private:
    struct Impl;
    Impl* m_impl;
};
