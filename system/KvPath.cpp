#include "system/KvPath.h"

#include "system/KvFilename.h"
#include "system/KvPathUtil.h"
#include "system/KvSharedTools.h"

typedef KvPathUtil U;

KvString GetPathFolder(const wchar_t* path)
{
    return U::K(U::Folder(U::W(path)));
}

KvString GetPathName(const wchar_t* path)
{
    return KvFilename(path).GetName();
}

KvString GetPathExtension(const wchar_t* path)
{
    return KvFilename(path).GetExtension(true);
}

KvString GetPathWithoutExtension(const wchar_t* path)
{
    return KvFilename(path).GetPathWithoutExtension();
}

bool HasURLScheme(const wchar_t* text)
{
    return U::HasScheme(U::W(text));
}

bool IsRootedPath(const wchar_t* text)
{
    return text && text[0] == L'/';
}

KvString ConvertPathStyle(const wchar_t* path, int fromStyle, int toStyle)
{
    std::wstring p = U::W(path);
    if (fromStyle == toStyle)
        return U::K(p);
    wchar_t from = fromStyle == KV_PATH_STYLE_BACKSLASH ? L'\\' : L'/';
    wchar_t to = toStyle == KV_PATH_STYLE_BACKSLASH ? L'\\' : L'/';
    for (wchar_t& c : p)
        if (c == from)
            c = to;
    return U::K(p);
}

static bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

static bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsPlainFilePath(const wchar_t* text, bool allowEmpty, bool allowVolume, bool allowURL, bool allowSpecial)
{
    std::wstring t = U::W(text);
    if (t.empty())
        return allowEmpty;
    for (wchar_t c : t)
        if (c < 32 || c == 127 || c == L'*' || c == L'?')
            return false;
    if (!allowURL && U::HasScheme(t))
        return false;
    if (!allowVolume && t.size() >= 2 && IsAsciiLetter(t[0]) && t[1] == L':')
        return false;
    if (!allowSpecial)
    {
        if (t[0] == L'~')
            return false;
        size_t i = 0;
        for (;;)
        {
            size_t sep = t.find(L'/', i);
            std::wstring part = t.substr(i, sep == std::wstring::npos ? std::wstring::npos : sep - i);
            if (part == L"." || part == L"..")
                return false;
            if (sep == std::wstring::npos)
                break;
            i = sep + 1;
        }
    }
    return true;
}

bool IsValidURL(const wchar_t* text)
{
    std::wstring t = U::W(text);
    if (t.empty())
        return false;
    size_t pos = 0;
    size_t scheme = t.find(L"://");
    if (scheme != std::wstring::npos)
    {
        if (scheme < 1 || scheme > 16)
            return false;
        for (size_t i = 0; i < scheme; ++i)
            if (!IsAsciiLetter(t[i]) && !IsAsciiDigit(t[i]))
                return false;
        pos = scheme + 3;
    }
    size_t slash = t.find(L'/', pos);
    size_t at = t.find(L'@', pos);
    if (at != std::wstring::npos && (slash == std::wstring::npos || at < slash))
        pos = at + 1;
    std::wstring host = t.substr(pos, slash == std::wstring::npos ? std::wstring::npos : slash - pos);
    size_t colon = host.find(L':');
    if (colon != std::wstring::npos)
    {
        std::wstring port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        for (wchar_t c : port)
            if (!IsAsciiDigit(c))
                return false;
        host.resize(colon);
    }
    if (host.empty() || host.size() > 512)
        return false;
    for (wchar_t c : host)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'-' && c != L'.')
            return false;
    return true;
}

KvString FormatCount(int count, const wchar_t* noun, const wchar_t* pluralSuffix, bool omitOne)
{
    std::wstring word = U::W(noun);
    if (count != 1)
        word += U::W(pluralSuffix);
    KvString translated = Translate(word.c_str());
    if (omitOne && count == 1)
        return translated;
    KvString out = KvStringFromInt(count);
    out += L' ';
    out += translated;
    return out;
}
