// Length-prefixed "(n:text)" tokens, token replacement and word splitting.
#include "core/KvString.h"

#include "core/KvArray.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace
{

// Checking the end before compare keeps it from reading past the text, and an empty marker matches
// nowhere, so a caller that steps by the marker length moves on after each match.
bool StartsAt(const std::wstring& text, size_t at, const wchar_t* what, size_t length)
{
    return length != 0 && at + length <= text.size() && text.compare(at, length, what) == 0;
}

// Parses the token at p; on success sets the text range and the end.
bool ParseToken(const wchar_t* text, int p, int* first, int* count, int* end)
{
    if (!text || p < 0 || text[p] != L'(')
        return false;
    int i = p + 1;
    // Held in 64 bits so that one more digit can't overflow before the limit is tested. A count
    // that passes the limit also fits the int handed back.
    int64_t n = 0;
    const int digitsStart = i;
    while (text[i] >= L'0' && text[i] <= L'9')
    {
        n = n * 10 + (text[i] - L'0');
        if (n > 0x7FFFFFF0)
            return false;
        ++i;
    }
    if (i == digitsStart || text[i] != L':')
        return false;
    ++i;
    const int start = i;
    // The counted characters must all be there: stop at the terminator.
    for (int64_t k = 0; k < n; ++k, ++i)
    {
        if (text[i] == 0)
            return false;
    }
    // The count alone decides where the text ends, so parentheses inside it need no escaping:
    // "(3:a)b)" reads three characters from index 3, finds the closing one at 6 and sets the end
    // to 7. The outputs are written only after this last check.
    if (text[i] != L')')
        return false;
    *first = start;
    *count = static_cast<int>(n);
    *end = i + 1;
    return true;
}

}  // namespace

// A null text is written like an empty one, as "(0:)". The head needs at most 13 characters with
// its terminator: a parenthesis, ten digits and a colon.
void KvString::AppendToken(KvString& target, const wchar_t* text)
{
    const int length = text ? static_cast<int>(std::wcslen(text)) : 0;
    wchar_t head[16];
    const int headLength = std::swprintf(head, 16, L"(%d:", length);
    // Token texts are built by many appends: grow in large steps.
    target.AppendChars(head, headLength, 1024);
    if (length)
        target.AppendChars(text, length, 1024);
    target.AppendChars(L")", 1, 1024);
}

void KvString::AppendTokenInt(KvString& target, int value)
{
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%d", value);
    AppendToken(target, digits);
}

// On success the position moves just past the token, so repeated calls walk a list: in
// "(1:a)(2:bc)" it goes from 0 to 5 to 11. On failure it stays where it was and out receives the
// default, or an empty string if that is null.
bool KvString::ReadToken(const wchar_t* text, int* position, KvString& out, const wchar_t* def)
{
    int first = 0;
    int count = 0;
    int end = 0;
    if (!position || !ParseToken(text, *position, &first, &count, &end))
    {
        out = KvString(def ? def : L"");
        return false;
    }
    out = KvString(text + first, count);
    *position = end;
    return true;
}

// An empty token gives the default too, but the position has then already moved past it.
int KvString::ReadTokenInt(const wchar_t* text, int* position, int def)
{
    KvString value;
    if (!ReadToken(text, position, value, L"") || value.GetLength() == 0)
        return def;
    return WideTextToInt64(static_cast<const wchar_t*>(value), nullptr);
}

// Looks at the head only: "(5:ab" passes here although ReadToken refuses it, because the five
// characters and the closing parenthesis aren't there.
bool KvString::IsTokenText(const wchar_t* text)
{
    if (!text || text[0] != L'(')
        return false;
    int i = 1;
    while (text[i] >= L'0' && text[i] <= L'9')
        ++i;
    return i > 1 && text[i] == L':';
}

// The string is cut only when a token was read, so a failed call returns the default and leaves
// the string as it was.
KvString KvString::TakeToken(const wchar_t* def, bool remove)
{
    int position = 0;
    KvString out;
    if (ReadToken(static_cast<const wchar_t*>(*this), &position, out, def) && remove)
        *this = Mid(position, GetLength() - position);
    return out;
}

int KvString::TakeTokenInt(int def, bool remove)
{
    int position = 0;
    const int value = ReadTokenInt(static_cast<const wchar_t*>(*this), &position, def);
    // The value can't tell success from failure, since a token may hold the default itself. A
    // moved position can, because ReadToken changes it only on success; "(0:)" is therefore
    // removed although the default is returned.
    if (remove && position > 0)
        *this = Mid(position, GetLength() - position);
    return value;
}

// Makes one pass over a copy of the text and replaces inner tokens before the ones around them.
// With "[" and "]", "[a[b]]" first asks for "b"; if that becomes "X", the outer token is asked for
// as "aX". The result is false only without a callback; empty markers or no match leave the text
// alone and still give true.
bool KvString::ReplaceTokens(const wchar_t* open, const wchar_t* close,
                             IKvStringTokenReplaceCallback* callback, wchar_t esc,
                             intptr_t userValue)
{
    if (!callback)
        return false;
    const size_t openLength = open ? std::wcslen(open) : 0;
    const size_t closeLength = close ? std::wcslen(close) : 0;
    if (!openLength || !closeLength)
        return true;
    const std::wstring text(static_cast<const wchar_t*>(*this), static_cast<size_t>(GetLength()));
    if (text.find(open) == std::wstring::npos)
        return true;

    std::wstring out;
    std::vector<size_t> opened;  // where each open token starts in out
    bool replaced = false;
    size_t i = 0;
    while (i < text.size())
    {
        // The closing marker is tested first, so equal opening and closing markers work as a pair:
        // the second one closes what the first opened.
        if (!opened.empty() && StartsAt(text, i, close, closeLength))
        {
            const size_t start = opened.back();
            opened.pop_back();
            out.append(close, closeLength);
            // The name is what lies between the markers in out. For out "[a[b]" with start 2 and
            // markers of one character, its length is 5 - 2 - 1 - 1 = 1.
            const KvString name(out.c_str() + start + openLength,
                                static_cast<int>(out.size() - start - openLength - closeLength));
            // Starts as the whole token with its markers, so a callback that leaves it untouched
            // keeps the text unchanged.
            KvString replacement(out.c_str() + start, static_cast<int>(out.size() - start));
            callback->ReplaceToken(name, replacement, userValue);
            out.resize(start);
            out.append(static_cast<const wchar_t*>(replacement),
                       static_cast<size_t>(replacement.GetLength()));
            replaced = true;
            i += closeLength;
            continue;
        }
        // The escape character is looked up in the source text and guards opening markers only. It
        // isn't removed from the result.
        if (StartsAt(text, i, open, openLength) && !(esc && i > 0 && text[i - 1] == esc))
        {
            opened.push_back(out.size());
            out.append(open, openLength);
            i += openLength;
            continue;
        }
        out += text[i++];
    }
    if (replaced)
        *this = KvString(out.c_str(), static_cast<int>(out.size()));
    return true;
}

namespace
{

bool IsApostrophe(wchar_t c)
{
    return c == L'\'' || c == 0x2019;
}

// A word character at i: a letter, or with the word reader an apostrophe
// between two letters.
bool IsWordAt(const wchar_t* text, int i, int length, int reader)
{
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    if (g->IsAlpha(text[i]))
        return true;
    return reader == KvString::WordReaderWords && IsApostrophe(text[i]) && i > 0 &&
           i + 1 < length && g->IsAlpha(text[i - 1]) && g->IsAlpha(text[i + 1]);
}

}  // namespace

// The position may lie anywhere inside a run, which is extended both ways: position 4 in "ab 123"
// gives "123" with start 3. Outside the text, or on any other character, the kind is 0, the start
// is the position itself and the result is empty.
KvString KvString::ReadLeadingRun(const wchar_t* text, int position, int* kind, int* start,
                                  int reader)
{
    int length = text ? static_cast<int>(std::wcslen(text)) : 0;
    int k = 0;
    int first = position;
    int last = position;
    if (position >= 0 && position < length)
    {
        const KvStringGlobals* g = KvStringGlobals::GetInstance();
        if (IsWordAt(text, position, length, reader))
        {
            while (first > 0 && IsWordAt(text, first - 1, length, reader))
                --first;
            while (last < length && IsWordAt(text, last, length, reader))
                ++last;
            k = WordKindWord;
        }
        else if (g->IsDigit(text[position]))
        {
            while (first > 0 && g->IsDigit(text[first - 1]))
                --first;
            while (last < length && g->IsDigit(text[last]))
                ++last;
            k = WordKindDigits;
        }
    }
    if (kind)
        *kind = k;
    if (start)
        *start = first;
    return k ? KvString(text + first, last - first) : KvString();
}

// Fills two parallel lists, where kinds[i] describes words[i]. "ab  12!" gives a word, a run of
// two spaces, a run of digits and one other character.
void KvString::SplitIntoWords(const wchar_t* text, KvStringArray& words, KvNumberArray<int>& kinds,
                              bool dropWhiteSpace, int reader)
{
    words.RemoveAll();
    kinds.RemoveAll();
    if (!text)
        return;
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    const int length = static_cast<int>(std::wcslen(text));
    int i = 0;
    while (i < length)
    {
        const int start = i;
        const wchar_t c = text[i];
        int kind;
        if (g->IsSpace(c))
        {
            while (i < length && g->IsSpace(text[i]))
                ++i;
            kind = WordKindSpace;
        }
        else if (g->IsAlpha(c))
        {
            // The first character is a letter, so this loop always advances. An apostrophe can
            // continue a word but not begin one.
            while (i < length && IsWordAt(text, i, length, reader))
                ++i;
            kind = WordKindWord;
        }
        else if (g->IsDigit(c))
        {
            while (text[i] && g->IsDigit(text[i]))
                ++i;
            kind = WordKindDigits;
        }
        else
        {
            // Other characters are never joined: "!!" gives two entries.
            ++i;
            kind = WordKindOther;
        }
        // The run has been passed already, so skipping it can't repeat it. Both lists are skipped
        // together to keep their indexes in step.
        if (kind == WordKindSpace && dropWhiteSpace)
            continue;
        words.Add(KvString(text + start, i - start));
        kinds.Add(kind);
    }
}
