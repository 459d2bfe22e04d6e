/*
 * Converts text between wide characters and UTF-8, keeps the named properties of the readers and
 * counts how many readers are alive. A property passes from SetProperty through a character check
 * into the store, where a reader looks it up when it opens, as KvLocalReader does with READ_ONLY,
 * so it has to be set before that. The count rises and falls with the base constructor and
 * destructor, and UninitializeReaderDLL cleans up libcurl only when it is zero.
 */
#include "platform/reader/KvReaderBase.h"

#include "core/KvTextConvert.h"

#include <atomic>
#include <cwchar>

namespace {

std::atomic<int> g_liveReaders{0};

// Decodes each sequence and rejects stray or missing continuation bytes, overlong forms and
// surrogates. For example C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, and is accepted.
bool IsWellFormedUtf8(const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
            return false;
        // i + extra is the index of the last continuation byte, so a lone C3 at the end (0 + 1 >=
        // 1) is refused before the loop reads past the text.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and F4
        // 90 80 80 to 0x110000, above the last code point.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool HasRefusedCharacter(const wchar_t* text)
{
    for (const wchar_t* p = text; p && *p; ++p)
    {
        if (*p == L'|' || *p == L'\r' || *p == L'\n')
            return true;
    }
    return false;
}

} // namespace

std::string KvReaderToUtf8(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    const int n = GetUTF8Length(text, false, -1);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    WideToUTF8(text, &out[0], false, -1);
    return out;
}

std::string KvReaderToUtf8(const std::wstring& text)
{
    std::string out;
    if (text.empty())
        return out;
    const int count = static_cast<int>(text.size());
    const int n = GetUTF8Length(text.c_str(), false, count);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    WideToUTF8(text.c_str(), &out[0], false, count);
    return out;
}

std::wstring KvReaderFromBytes(const std::string& bytes)
{
    std::wstring out;
    if (bytes.empty())
        return out;
    if (IsWellFormedUtf8(bytes))
    {
        // No sequence gives more characters than it has bytes, so the byte count is room enough;
        // the second resize cuts the rest.
        out.resize(bytes.size());
        const int n = UTF8ToWide(bytes.data(), static_cast<int>(bytes.size()), &out[0]);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    out.reserve(bytes.size());
    // Read as unsigned, so that byte E9 becomes character 0xE9 and not a negative value.
    for (unsigned char c : bytes)
        out.push_back(static_cast<wchar_t>(c));
    return out;
}

std::wstring KvReaderLower(const std::wstring& text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
    {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

std::string KvReaderLower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

wchar_t* KvReaderAllocText(const std::wstring& text)
{
    return SysAllocStringLen(text.c_str(), static_cast<int>(text.size()));
}

bool KvReaderIsHttpUrl(const wchar_t* path)
{
    if (!path)
        return false;
    const std::wstring lower = KvReaderLower(std::wstring(path, wcsnlen(path, 8)));
    return lower.compare(0, 7, L"http://") == 0 || lower.compare(0, 8, L"https://") == 0;
}

int KvReaderLiveCount()
{
    return g_liveReaders.load();
}

KvReaderBase::KvReaderBase()
{
    ++g_liveReaders;
}

// Also runs when a derived constructor throws, so a reader that was never finished does not stay
// in the count.
KvReaderBase::~KvReaderBase()
{
    --g_liveReaders;
}

void KvReaderBase::SetProperties(const wchar_t* text)
{
    KvReaderProperties::SetPairs(*this, text);
}

void KvReaderBase::SetProperty(const wchar_t* name, const wchar_t* value)
{
    if (!name || !*name)
        return;
    // The searches below need a real string, so null counts as empty text.
    if (!value)
        value = L"";
    // Header lines are the one value that carries line breaks; they are
    // checked line by line when the request is built.
    const bool headerLines = KvReaderLower(name) == L"info_headers";
    // Only info_headers may hold line breaks, and even there '|' is refused; names get the full
    // check.
    if (HasRefusedCharacter(name) || (headerLines ? std::wcschr(value, L'|') != nullptr : HasRefusedCharacter(value)))
    {
        // Nothing is stored, and a valid value set later does not clear the flag here.
        m_refusedProperty = true;
        return;
    }
    m_properties.Set(name, value);
}

bool KvReaderBase::FindProperty(const wchar_t* name, std::wstring& value) const
{
    return m_properties.Find(name, value);
}

bool KvReaderBase::PropertyIsOne(const wchar_t* name) const
{
    return m_properties.IsOne(name);
}
