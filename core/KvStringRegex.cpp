// Regular expressions over Boost.Regex; no exception leaves this file.
#include "core/KvRegex.h"

#include "core/KvString.h"

#include <boost/regex.hpp>
#include <cwchar>
#include <new>
#include <string>

// Runs Boost regular expressions over wide text for KvRegex and for the KvString shortcuts.
// Compile builds the expression behind m_impl, and a null m_impl means there is no usable pattern:
// Match then gives false, Search -2 and Replace -1. Boost throws on a bad pattern or a match that
// grows too complex, and the catch blocks turn that into the same values. The KvString methods
// compile their pattern anew on each call, so a KvRegex kept by the caller saves work when a
// pattern is used often.
struct KvRegex::Impl
{
    boost::wregex expression;
};

KvRegex::KvRegex() : m_impl(nullptr)
{
}

KvRegex::KvRegex(const wchar_t* pattern, int flags) : m_impl(nullptr)
{
    // Compile deletes the old m_impl, so the pointer must already be null here. A failed pattern
    // shows only through IsValid.
    Compile(pattern, flags);
}

KvRegex::~KvRegex()
{
    delete m_impl;
}

bool KvRegex::Compile(const wchar_t* pattern, int flags)
{
    // The old expression goes first, so after a failed Compile the object is invalid and does not
    // fall back to the earlier pattern.
    delete m_impl;
    m_impl = nullptr;
    if (!pattern)
        return false;
    Impl* impl = new (std::nothrow) Impl;
    if (!impl)
        return false;
    try
    {
        boost::regex_constants::syntax_option_type options = boost::regex_constants::ECMAScript;
        if (flags & IgnoreCase)
            options |= boost::regex_constants::icase;
        impl->expression.assign(pattern, options);
    }
    catch (...)
    {
        delete impl;
        return false;
    }
    m_impl = impl;
    return true;
}

bool KvRegex::IsValid() const
{
    return m_impl != nullptr;
}

namespace
{

bool Range(const wchar_t* text, int length, const wchar_t** end)
{
    if (!text)
        return false;
    *end = text + (length < 0 ? std::wcslen(text) : static_cast<size_t>(length));
    return true;
}

}  // namespace

bool KvRegex::Match(const wchar_t* text, int length) const
{
    if (!m_impl)
        return false;
    if (!text)
    {
        text = L"";
        // A length given with a null text must not be applied to the empty literal.
        length = 0;
    }
    const wchar_t* end = nullptr;
    Range(text, length, &end);
    try
    {
        // The whole text has to match: "b" does not match "abc".
        return boost::regex_match(text, end, m_impl->expression);
    }
    catch (...)
    {
        return false;  // too complex to decide
    }
}

int KvRegex::Search(const wchar_t* text, int start, int* matchLength, int length) const
{
    if (matchLength)
        *matchLength = 0;
    if (!m_impl)
        return -2;
    if (!text)
        text = L"";
    const wchar_t* end = nullptr;
    Range(text, length, &end);
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, since an empty match can still be found at the end.
    if (start > end - text)
        return -1;
    try
    {
        boost::match_results<const wchar_t*> m;
        boost::match_flag_type flags = boost::match_default;
        if (start > 0)
            flags |= boost::match_prev_avail;  // lets ^ and \b see the character before
        if (!boost::regex_search(text + start, end, m, m_impl->expression, flags))
            return -1;
        if (matchLength)
            *matchLength = static_cast<int>(m.length(0));
        // The position counts from the beginning of the text, not from start: "abc" in "abcabc"
        // from 1 gives 3.
        return static_cast<int>(m[0].first - text);
    }
    catch (...)
    {
        return -2;
    }
}

int KvRegex::Replace(KvString& text, const wchar_t* replacement, int maxCount) const
{
    if (!m_impl)
        return -1;
    if (maxCount < 1)
        return 0;
    const wchar_t* begin = static_cast<const wchar_t*>(text);
    const wchar_t* end = begin + text.GetLength();
    const std::wstring format = replacement ? replacement : L"";
    try
    {
        std::wstring out;
        int count = 0;
        const wchar_t* last = begin;
        boost::regex_iterator<const wchar_t*> it(begin, end, m_impl->expression);
        for (boost::regex_iterator<const wchar_t*> done; it != done; ++it)
        {
            const boost::match_results<const wchar_t*>& m = *it;
            out.append(last, m[0].first);
            // The replacement is expanded for each match, so "$1" stands for that match's first
            // group.
            out += m.format(format);
            last = m[0].second;
            if (++count >= maxCount)
                break;
        }
        if (count == 0)
            return 0;
        out.append(last, end);
        // Assigned only after the last copy, because begin, end and last point into the old text.
        text = KvString(out.c_str(), static_cast<int>(out.size()));
        return count;
    }
    catch (...)
    {
        return -1;
    }
}

bool KvString::RegexMatch(const wchar_t* pattern, bool caseSensitive) const
{
    KvRegex expression(pattern, caseSensitive ? 0 : KvRegex::IgnoreCase);
    return expression.Match(static_cast<const wchar_t*>(*this), GetLength());
}

int KvString::RegexSearch(const wchar_t* pattern, int start, int* length, bool caseSensitive) const
{
    KvRegex expression(pattern, caseSensitive ? 0 : KvRegex::IgnoreCase);
    return expression.Search(static_cast<const wchar_t*>(*this), start, length, GetLength());
}

int KvString::RegexReplace(const wchar_t* pattern, const wchar_t* replacement, bool caseSensitive)
{
    KvRegex expression(pattern, caseSensitive ? 0 : KvRegex::IgnoreCase);
    return expression.Replace(*this, replacement);
}
