#include "system/KvFilename.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <utility>
#include <vector>

#include "core/KvTextConvert.h"
#include "system/IKvReader.h"
#include "system/KvFileSystem.h"
#include "system/KvPathUtil.h"
#include "system/KvProgram.h"
#include "system/KvSharedTools.h"

typedef KvPathUtil U;

class KvFilenameProperties
{
public:
    std::vector<std::pair<std::wstring, std::wstring>> items;

    int Find(const std::wstring& name) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (U::EqualNoCase(items[i].first, name))
                return static_cast<int>(i);
        return -1;
    }
};

// --- the XMLFN text form -----------------------------------------------------

static void AppendEscaped(std::wstring& out, const std::wstring& text)
{
    for (wchar_t c : text)
    {
        switch (c)
        {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            if (c < 32)
            {
                wchar_t buf[16];
                swprintf(buf, 16, L"&#x%X;", static_cast<unsigned>(c));
                out += buf;
            }
            else
                out += c;
        }
    }
}

static bool Unescape(const std::wstring& in, std::wstring& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i)
    {
        wchar_t c = in[i];
        if (c != L'&')
        {
            out += c;
            continue;
        }
        size_t semi = in.find(L';', i);
        if (semi == std::wstring::npos || semi - i > 12)
            return false;
        std::wstring ent = in.substr(i + 1, semi - i - 1);
        if (ent == L"amp")
            out += L'&';
        else if (ent == L"lt")
            out += L'<';
        else if (ent == L"gt")
            out += L'>';
        else if (ent == L"quot")
            out += L'"';
        else if (ent == L"apos")
            out += L'\'';
        else if (ent.size() > 1 && ent[0] == L'#')
        {
            bool hex = ent[1] == L'x' || ent[1] == L'X';
            std::wstring digits = ent.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            uint32_t v = 0;
            for (wchar_t d : digits)
            {
                int dv;
                if (d >= L'0' && d <= L'9')
                    dv = d - L'0';
                else if (hex && d >= L'a' && d <= L'f')
                    dv = d - L'a' + 10;
                else if (hex && d >= L'A' && d <= L'F')
                    dv = d - L'A' + 10;
                else
                    return false;
                v = v * (hex ? 16 : 10) + static_cast<uint32_t>(dv);
                if (v > 0x10FFFF)
                    return false;
            }
            if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
                v = 0xFFFD;
            out += static_cast<wchar_t>(v);
        }
        else
            return false;
        i = semi;
    }
    return true;
}

static void SkipBlanks(const std::wstring& t, size_t& i)
{
    while (i < t.size() && (t[i] == L' ' || t[i] == L'\t' || t[i] == L'\r' || t[i] == L'\n'))
        ++i;
}

// Reads name="value" pairs up to "/>" (closed true) or ">".
static bool ReadAttributes(const std::wstring& t, size_t& i, std::vector<std::pair<std::wstring, std::wstring>>& attrs,
                           bool& closed)
{
    for (;;)
    {
        SkipBlanks(t, i);
        if (i >= t.size())
            return false;
        if (t[i] == L'>')
        {
            ++i;
            closed = false;
            return true;
        }
        if (t.compare(i, 2, L"/>") == 0)
        {
            i += 2;
            closed = true;
            return true;
        }
        size_t start = i;
        while (i < t.size() && (iswalnum(t[i]) || t[i] == L'_' || t[i] == L'-'))
            ++i;
        if (i == start)
            return false;
        std::wstring name = t.substr(start, i - start);
        SkipBlanks(t, i);
        if (i >= t.size() || t[i] != L'=')
            return false;
        ++i;
        SkipBlanks(t, i);
        if (i >= t.size() || (t[i] != L'"' && t[i] != L'\''))
            return false;
        wchar_t quote = t[i++];
        size_t end = t.find(quote, i);
        if (end == std::wstring::npos)
            return false;
        std::wstring value;
        if (!Unescape(t.substr(i, end - i), value))
            return false;
        i = end + 1;
        attrs.emplace_back(name, value);
    }
}

static const std::wstring* FindAttr(const std::vector<std::pair<std::wstring, std::wstring>>& attrs,
                                    const wchar_t* name)
{
    for (const auto& a : attrs)
        if (U::EqualNoCase(a.first, name))
            return &a.second;
    return nullptr;
}

static bool StartsElement(const std::wstring& t, size_t i, const wchar_t* name)
{
    size_t n = wcslen(name);
    if (t.compare(i, n, name) != 0 || i + n >= t.size())
        return false;
    wchar_t c = t[i + n];
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'>' || c == L'/';
}

static bool ParseXMLFN(const std::wstring& t, std::wstring& path, KvFilenameProperties& props)
{
    size_t i = 0;
    SkipBlanks(t, i);
    if (!StartsElement(t, i, L"<XMLFN"))
        return false;
    i += 6;
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    bool closed = false;
    if (!ReadAttributes(t, i, attrs, closed))
        return false;
    const std::wstring* p = FindAttr(attrs, L"Path");
    if (!p)
        return false;
    path = *p;
    if (closed)
        return true;
    for (;;)
    {
        SkipBlanks(t, i);
        if (t.compare(i, 8, L"</XMLFN>") == 0)
            return true;
        if (!StartsElement(t, i, L"<Property"))
            return false;
        i += 9;
        std::vector<std::pair<std::wstring, std::wstring>> pa;
        if (!ReadAttributes(t, i, pa, closed) || !closed)
            return false;
        const std::wstring* name = FindAttr(pa, L"Name");
        const std::wstring* value = FindAttr(pa, L"Value");
        if (!name || name->empty())
            return false;
        int at = props.Find(*name);
        if (at >= 0)
            props.items[static_cast<size_t>(at)].second = value ? *value : std::wstring();
        else
            props.items.emplace_back(*name, value ? *value : std::wstring());
    }
}

// --- KvFilename ----------------------------------------------------------------

KvFilename::KvFilename() : m_flag(0), m_props(nullptr) {}

KvFilename::KvFilename(const wchar_t* text) : m_flag(0), m_props(nullptr)
{
    Set(text);
}

KvFilename::KvFilename(const KvString& text) : m_flag(0), m_props(nullptr)
{
    Set(text);
}

KvFilename::KvFilename(const KvFilename& other)
    : m_path(other.m_path), m_flag(other.m_flag),
      m_props(other.m_props ? new KvFilenameProperties(*other.m_props) : nullptr)
{
}

KvFilename& KvFilename::operator=(const KvFilename& other)
{
    if (this != &other)
    {
        KvFilenameProperties* copy = other.m_props ? new KvFilenameProperties(*other.m_props) : nullptr;
        delete m_props;
        m_props = copy;
        m_path = other.m_path;
        m_flag = other.m_flag;
    }
    return *this;
}

KvFilename& KvFilename::operator=(const wchar_t* text)
{
    Set(text);
    return *this;
}

KvFilename::~KvFilename()
{
    delete m_props;
}

void KvFilename::Set(const wchar_t* text, int flag, int mode)
{
    std::wstring t = U::W(text);
    delete m_props;
    m_props = nullptr;
    m_flag = flag;
    if (mode != ParsePlain && t.find(L"<XMLFN") != std::wstring::npos)
    {
        std::wstring path;
        KvFilenameProperties* props = new KvFilenameProperties;
        if (ParseXMLFN(t, path, *props))
        {
            m_path = U::K(path);
            if (props->items.empty())
                delete props;
            else
                m_props = props;
            return;
        }
        delete props;
    }
    m_path = U::K(t);
}

bool KvFilename::IsEmpty() const
{
    return m_path.IsEmpty();
}

bool KvFilename::IsURL() const
{
    return U::HasScheme(U::W(m_path));
}

KvString KvFilename::GetLocalPath() const
{
    std::wstring p = U::W(m_path);
    if (p.size() >= 7 && U::EqualNoCase(p.substr(0, 7), L"file://"))
    {
        std::wstring rest = p.substr(7);
        if (rest.size() >= 9 && U::EqualNoCase(rest.substr(0, 9), L"localhost"))
            rest = rest.substr(9);
        // Percent escapes are bytes of UTF-8.
        KvString out = U::K(rest);
        out.DecodeURL(L'%', false, false);
        return out;
    }
    return U::K(U::ExpandHome(p));
}

KvString KvFilename::GetFolder() const
{
    return U::K(U::Folder(U::W(m_path)));
}

KvString KvFilename::GetName() const
{
    return U::K(U::Name(U::W(m_path)));
}

KvString KvFilename::GetNameWithoutExtension() const
{
    return U::K(U::Name(U::WithoutExtension(U::W(m_path))));
}

KvString KvFilename::GetRoot() const
{
    return IsEmpty() || m_path[0] != L'/' ? KvString() : KvString(L"/");
}

KvString KvFilename::GetPathWithoutExtension() const
{
    return U::K(U::WithoutExtension(U::W(m_path)));
}

KvString KvFilename::GetExtension(bool preferProperty) const
{
    if (preferProperty && m_props)
    {
        int at = m_props->Find(L"FileType");
        if (at >= 0 && !m_props->items[static_cast<size_t>(at)].second.empty())
            return U::K(m_props->items[static_cast<size_t>(at)].second);
    }
    return U::K(U::Extension(U::W(m_path)));
}

bool KvFilename::ResolveM01pScheme()
{
    if (!m_path.StartsWith(L"m01p://", true))
        return false;
    m_path = KvString(L"http://") + m_path.MidFrom(7);
    return true;
}

KvString KvFilename::GetProperty(const wchar_t* name, const wchar_t* defaultValue) const
{
    int at = m_props ? m_props->Find(U::W(name)) : -1;
    if (at < 0)
        return KvString(defaultValue ? defaultValue : L"");
    return U::K(m_props->items[static_cast<size_t>(at)].second);
}

void KvFilename::SetProperty(const wchar_t* name, const wchar_t* value)
{
    std::wstring n = U::W(name);
    if (n.empty())
        return;
    if (!m_props)
        m_props = new KvFilenameProperties;
    int at = m_props->Find(n);
    if (at >= 0)
        m_props->items[static_cast<size_t>(at)].second = U::W(value);
    else
        m_props->items.emplace_back(n, U::W(value));
}

int KvFilename::GetPropertyInt(const wchar_t* name, int defaultValue) const
{
    int at = m_props ? m_props->Find(U::W(name)) : -1;
    if (at < 0)
        return defaultValue;
    const std::wstring& v = m_props->items[static_cast<size_t>(at)].second;
    wchar_t* end = nullptr;
    long long n = wcstoll(v.c_str(), &end, 10);
    if (end == v.c_str())
        return defaultValue;
    if (n > INT32_MAX)
        n = INT32_MAX;
    if (n < INT32_MIN)
        n = INT32_MIN;
    return static_cast<int>(n);
}

void KvFilename::SetPropertyInt(const wchar_t* name, int value)
{
    SetProperty(name, std::to_wstring(value).c_str());
}

bool KvFilename::HasProperty(const wchar_t* name) const
{
    return m_props && m_props->Find(U::W(name)) >= 0;
}

void KvFilename::RemoveProperty(const wchar_t* name)
{
    int at = m_props ? m_props->Find(U::W(name)) : -1;
    if (at < 0)
        return;
    m_props->items.erase(m_props->items.begin() + at);
    if (m_props->items.empty())
    {
        delete m_props;
        m_props = nullptr;
    }
}

int KvFilename::GetPropertyCount() const
{
    return m_props ? static_cast<int>(m_props->items.size()) : 0;
}

KvString KvFilename::GetXMLFNText() const
{
    if (!m_props || m_props->items.empty())
        return m_path;
    std::wstring out = L"<XMLFN Path=\"";
    AppendEscaped(out, U::W(m_path));
    out += L"\">";
    for (const auto& p : m_props->items)
    {
        out += L"<Property Name=\"";
        AppendEscaped(out, p.first);
        out += L"\" Value=\"";
        AppendEscaped(out, p.second);
        out += L"\"/>";
    }
    out += L"</XMLFN>";
    return U::K(out);
}

bool KvFilename::LimitPathLength(bool makeUnique, int nameRoom, int reserve, int minComponent, int extra)
{
    const int64_t limit = 4094;
    std::wstring original = U::W(m_path);
    std::wstring root = (!original.empty() && original[0] == L'/') ? L"/" : L"";
    std::wstring folder = U::Folder(original);
    std::wstring name = U::Name(original);
    std::vector<std::wstring> parts;
    {
        std::wstring f = folder.substr(root.size());
        size_t i = 0;
        while (i < f.size())
        {
            size_t sep = f.find(L'/', i);
            if (sep == std::wstring::npos)
                sep = f.size();
            parts.push_back(f.substr(i, sep - i));
            i = sep + 1;
        }
    }
    if (nameRoom < 0)
        nameRoom = 0;
    if (reserve < 0)
        reserve = 0;
    if (extra < 0)
        extra = 0;
    if (minComponent < 1)
        minComponent = 1;
    auto dirLength = [&]() {
        int64_t n = 0;
        for (const auto& p : parts)
            n += static_cast<int64_t>(p.size()) + 1;
        return n;
    };
    int64_t budget = limit - static_cast<int64_t>(root.size()) - nameRoom - reserve - extra;
    for (size_t k = parts.size(); k-- > 0 && dirLength() > budget;)
    {
        int64_t excess = dirLength() - budget;
        int64_t canCut = static_cast<int64_t>(parts[k].size()) - minComponent;
        if (canCut <= 0)
            continue;
        int64_t cut = excess < canCut ? excess : canCut;
        parts[k].resize(parts[k].size() - static_cast<size_t>(cut));
        while (parts[k].size() > 1 && (parts[k].back() == L' ' || parts[k].back() == L'.'))
            parts[k].pop_back();
    }
    int64_t room = limit - static_cast<int64_t>(root.size()) - dirLength() - reserve - extra;
    if (static_cast<int64_t>(name.size()) > room)
    {
        if (room < 1)
            room = 1;
        std::wstring ext = U::Extension(name);
        size_t extLen = ext.empty() ? 0 : ext.size() + 1;
        if (extLen > 0 && static_cast<int64_t>(extLen) < room)
            name = name.substr(0, static_cast<size_t>(room) - extLen) + name.substr(name.size() - extLen);
        else
            name.resize(static_cast<size_t>(room));
    }
    std::wstring result = root;
    for (const auto& p : parts)
        result += p + L'/';
    result += name;
    KvString r = U::K(result);
    if (makeUnique)
        KvFileSystem::GetUniqueFilename(r);
    bool changed = U::W(r) != original;
    m_path = r;
    return changed;
}

bool KvFilename::OpenFolder() const
{
    return KvOpenFolder(GetFolder());
}

// --- file-type detection -------------------------------------------------------

static std::mutex s_detectLock;
static KvFilename::ContentTypeResolver s_resolver = nullptr;
// User agent of the probing request.
static const wchar_t kProbeUserAgent[] = L"Tavrin Media Player/1.0";

void KvFilename::SetContentTypeResolver(ContentTypeResolver resolver)
{
    std::lock_guard<std::mutex> guard(s_detectLock);
    s_resolver = resolver;
}

static std::wstring ContentTypeFromBytes(const char* bytes, int count)
{
    std::string text(bytes, static_cast<size_t>(count > 0 ? count : 0));
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    size_t at = lower.find("content-type:");
    if (at == std::string::npos)
        return std::wstring();
    size_t start = at + 13;
    size_t end = lower.find_first_of("\r\n;", start);
    std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::wstring w = U::FromUTF8(value);
    size_t b = w.find_first_not_of(L" \t");
    size_t e = w.find_last_not_of(L" \t");
    return b == std::wstring::npos ? std::wstring() : w.substr(b, e - b + 1);
}

bool KvFilename::DetectFileType(bool flag, bool probeRemote)
{
    (void)flag;
    std::wstring path = U::W(m_path);
    if (!U::HasScheme(path))
    {
        std::wstring ext = U::Extension(path);
        if (ext.empty())
            return false;
        SetProperty(L"FileType", ext.c_str());
        return true;
    }
    std::wstring scheme = path.substr(0, path.find(L"://"));
    for (wchar_t& c : scheme)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
    if (!probeRemote || scheme.compare(0, 3, L"mms") == 0 || scheme.compare(0, 4, L"rtmp") == 0 ||
        scheme == L"audiotest")
        return false;
    ContentTypeResolver resolver;
    {
        std::lock_guard<std::mutex> guard(s_detectLock);
        resolver = s_resolver;
    }
    IKvReader* reader = CreateGenericReaderDLL(path.c_str());
    if (!reader)
        return false;
    reader->SetTimeout(5000);
    reader->SetProperty(L"USER_AGENT", kProbeUserAgent);
    std::wstring contentType;
    if (reader->Open())
    {
        wchar_t* header = reader->GetProperty(L"ResponseHeader:Content-Type");
        if (header)
        {
            contentType = header;
            SysFreeString(header);
        }
        size_t semi = contentType.find(L';');
        if (semi != std::wstring::npos)
            contentType.resize(semi);
        if (contentType.empty())
        {
            char head[512];
            int got = reader->Read(head, sizeof head);
            contentType = ContentTypeFromBytes(head, got);
        }
        reader->Close();
    }
    delete reader;
    if (contentType.empty())
        contentType = L"audio/mpeg";
    KvString type;
    if (!resolver || !resolver(contentType.c_str(), type) || type.IsEmpty())
        return false;
    SetProperty(L"FileType", type);
    return true;
}
