#include "system/KvPathUtil.h"
#include "system/KvSysUtf8.h"

#include "core/KvWriteAll.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::string KvPathUtil::ToUTF8(const std::wstring& text)
{
    return KvSysToUtf8(text.c_str(), static_cast<int>(text.size()));
}

std::wstring KvPathUtil::FromUTF8(const std::string& bytes)
{
    return KvSysFromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

std::wstring KvPathUtil::Folder(const std::wstring& path)
{
    size_t p = path.rfind(L'/');
    return p == std::wstring::npos ? std::wstring() : path.substr(0, p + 1);
}

std::wstring KvPathUtil::Name(const std::wstring& path)
{
    size_t p = path.rfind(L'/');
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

// The name part that may carry an extension: for a URL without its query.
static std::wstring ExtensionCarrier(const std::wstring& path, size_t* nameStart)
{
    size_t end = path.size();
    if (KvPathUtil::HasScheme(path))
    {
        size_t q = path.find_first_of(L"?#", path.find(L"://") + 3);
        if (q != std::wstring::npos)
            end = q;
    }
    size_t slash = end == 0 ? std::wstring::npos : path.rfind(L'/', end - 1);
    size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    if (nameStart)
        *nameStart = start;
    return path.substr(start, end - start);
}

std::wstring KvPathUtil::Extension(const std::wstring& path)
{
    std::wstring name = ExtensionCarrier(path, nullptr);
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return std::wstring();
    return name.substr(dot + 1);
}

std::wstring KvPathUtil::WithoutExtension(const std::wstring& path)
{
    size_t start = 0;
    std::wstring name = ExtensionCarrier(path, &start);
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return path;
    // A URL keeps its query after the shortened name.
    return path.substr(0, start + dot) + path.substr(start + name.size());
}

std::wstring KvPathUtil::OneTrailing(const std::wstring& text, wchar_t ch)
{
    if (text.empty())
        return text;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ch)
        --end;
    return text.substr(0, end) + ch;
}

static wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

bool KvPathUtil::EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

std::wstring KvPathUtil::ExpandHome(const std::wstring& path)
{
    if (path.empty() || path[0] != L'~' || (path.size() > 1 && path[1] != L'/'))
        return path;
    return HomeFolder() + path.substr(1);
}

std::wstring KvPathUtil::HomeFolder()
{
    std::string home;
    const char* env = getenv("HOME");
    if (env && *env)
    {
        home = env;
    }
    else
    {
        struct passwd pw;
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return FromUTF8(home);
}

// Characters that change how a name is shown rather than what it says: C0
// and C1 controls and the bidirectional embeddings, overrides and isolates
// (after a right-to-left override a file manager shows the rest reversed).
static bool IsDisplayControl(wchar_t c)
{
    return c < 32 || (c >= 127 && c <= 159) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters no name may hold: controls and the reserved punctuation.
static bool IsUnusable(wchar_t c)
{
    if (c < 32 || c == 127)
        return true;
    switch (c)
    {
    case L'*':
    case L'?':
    case L'"':
    case L'<':
    case L'>':
    case L'|':
        return true;
    default:
        return false;
    }
}

static std::wstring TrimBlanks(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == L' ')
        ++b;
    while (e > b && s[e - 1] == L' ')
        --e;
    return s.substr(b, e - b);
}

// The longest name the file systems here take, in bytes of UTF-8.
static const size_t kNameBytes = 255;

// UTF-8 bytes of one character; what is no code point is written as U+FFFD.
static size_t UTF8Bytes(wchar_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (u < 0x10000 || u > 0x10FFFF)
        return 3;
    return 4;
}

static size_t UTF8Length(const std::wstring& text)
{
    size_t bytes = 0;
    for (wchar_t c : text)
        bytes += UTF8Bytes(c);
    return bytes;
}

// The longest start of text within limit bytes, cut between characters.
static std::wstring CutToBytes(const std::wstring& text, size_t limit)
{
    size_t bytes = 0;
    size_t end = 0;
    while (end < text.size() && bytes + UTF8Bytes(text[end]) <= limit)
        bytes += UTF8Bytes(text[end++]);
    return text.substr(0, end);
}

// One name cut to kNameBytes; a short extension stays at its end.
static std::wstring LimitNameBytes(const std::wstring& name)
{
    if (UTF8Length(name) <= kNameBytes)
        return name;
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
    {
        const std::wstring ext = name.substr(dot);
        const size_t extBytes = UTF8Length(ext);
        if (extBytes <= kNameBytes / 4)
        {
            std::wstring base = CutToBytes(name.substr(0, dot), kNameBytes - extBytes);
            while (!base.empty() && base.back() == L' ')
                base.pop_back();
            if (!base.empty())
                return base + ext;
        }
    }
    std::wstring cut = CutToBytes(name, kNameBytes);
    while (!cut.empty() && cut.back() == L' ')
        cut.pop_back();
    return cut;
}

std::wstring KvPathUtil::MakeValid(const std::wstring& path, bool pathForm, wchar_t replacement, bool shorten,
                                   int flags)
{
    const bool outside = (flags & 1) != 0;
    std::wstring result;
    size_t i = 0;
    bool first = true;
    for (;;)
    {
        size_t sep = pathForm ? path.find(L'/', i) : std::wstring::npos;
        std::wstring part = path.substr(i, sep == std::wstring::npos ? std::wstring::npos : sep - i);
        std::wstring clean;
        clean.reserve(part.size());
        for (wchar_t c : part)
        {
            // A name from outside loses them: a replacement would still
            // leave a trace of a name crafted to mislead.
            if (outside && IsDisplayControl(c))
                continue;
            if (IsUnusable(c) || c == L'/')
            {
                if (replacement != 0)
                    clean += replacement;
            }
            else
                clean += c;
        }
        clean = LimitNameBytes(TrimBlanks(clean));
        if (outside && (clean == L"." || clean == L".."))
            return std::wstring();
        if (!first)
            result += L'/';
        result += clean;
        first = false;
        if (sep == std::wstring::npos)
            break;
        i = sep + 1;
    }
    if (outside && !pathForm && result.empty())
        return std::wstring();
    const size_t limit = 248;
    if (shorten && result.size() > limit)
    {
        std::wstring ext = Extension(result);
        size_t nameStart = result.rfind(L'/');
        nameStart = nameStart == std::wstring::npos ? 0 : nameStart + 1;
        size_t extLen = ext.empty() ? 0 : ext.size() + 1;
        // Keep the extension when the cut still falls inside the name.
        if (extLen > 0 && extLen < limit && limit - extLen > nameStart)
            result = result.substr(0, limit - extLen) + result.substr(result.size() - extLen);
        else
            result.resize(limit);
    }
    return result;
}

std::wstring KvPathUtil::SizeText(int64_t bytes)
{
    wchar_t buf[64];
    if (bytes < 0)
    {
        // Negate in unsigned arithmetic so the smallest value does not overflow.
        uint64_t mag = static_cast<uint64_t>(0) - static_cast<uint64_t>(bytes);
        if (mag > static_cast<uint64_t>(INT64_MAX))
            mag = static_cast<uint64_t>(INT64_MAX);
        return L"-" + SizeText(static_cast<int64_t>(mag));
    }
    if (bytes < 1024)
    {
        swprintf(buf, 64, L"%lld bytes", static_cast<long long>(bytes));
        return buf;
    }
    static const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB", L"PB"};
    double v = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (v >= 1024.0 && unit < 4)
    {
        v /= 1024.0;
        ++unit;
    }
    double r = std::floor(v * 10.0 + 0.5) / 10.0;
    if (r >= 1024.0 && unit < 4)
    {
        v /= 1024.0;
        ++unit;
        r = std::floor(v * 10.0 + 0.5) / 10.0;
    }
    if (r == std::floor(r))
        swprintf(buf, 64, L"%.0f %ls", r, units[unit]);
    else
        swprintf(buf, 64, L"%.1f %ls", r, units[unit]);
    return buf;
}

std::wstring KvPathUtil::NextNumbered(const std::wstring& path)
{
    std::wstring folder = Folder(path);
    std::wstring name = Name(path);
    size_t dot = name.rfind(L'.');
    std::wstring base = (dot == std::wstring::npos || dot == 0) ? name : name.substr(0, dot);
    std::wstring ext = (dot == std::wstring::npos || dot == 0) ? std::wstring() : name.substr(dot);
    if (base.size() >= 3 && base.back() == L')')
    {
        size_t open = base.rfind(L'(');
        if (open != std::wstring::npos && open + 2 < base.size())
        {
            bool digits = true;
            long long n = 0;
            for (size_t k = open + 1; k + 1 < base.size(); ++k)
            {
                wchar_t c = base[k];
                if (c < L'0' || c > L'9' || n > 100000000)
                {
                    digits = false;
                    break;
                }
                n = n * 10 + (c - L'0');
            }
            if (digits)
                return folder + base.substr(0, open + 1) + std::to_wstring(n + 1) + L")" + ext;
        }
    }
    return folder + base + L" (1)" + ext;
}

bool KvPathUtil::Stat(const std::wstring& path, struct stat& st)
{
    if (path.empty())
        return false;
    return ::stat(ToUTF8(path).c_str(), &st) == 0;
}

bool KvPathUtil::Exists(const std::wstring& path)
{
    struct stat st;
    if (path.empty())
        return false;
    // A dangling link still occupies the name.
    return ::lstat(ToUTF8(path).c_str(), &st) == 0;
}

bool KvPathUtil::IsFolder(const std::wstring& path)
{
    struct stat st;
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool KvPathUtil::IsFile(const std::wstring& path)
{
    struct stat st;
    return Stat(path, st) && !S_ISDIR(st.st_mode);
}

int KvPathUtil::CreateExclusive(const std::wstring& folder, const std::wstring& prefix, const std::wstring& suffix,
                                mode_t mode, std::wstring& path)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring dir = folder;
    if (!dir.empty() && dir.back() != L'/')
        dir += L'/';
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        unsigned char rnd[8];
        if (getrandom(rnd, sizeof rnd, 0) != static_cast<ssize_t>(sizeof rnd))
        {
            uint64_t t = static_cast<uint64_t>(getpid()) * 2654435761u + static_cast<uint64_t>(attempt) +
                         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&rnd));
            memcpy(rnd, &t, sizeof rnd);
        }
        std::wstring tag;
        for (int k = 0; k < 8; ++k)
            tag += static_cast<wchar_t>(alphabet[rnd[k] % (sizeof alphabet - 1)]);
        std::wstring candidate = dir + prefix + tag + suffix;
        int fd = ::open(ToUTF8(candidate).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
        {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

std::wstring KvPathUtil::CopyBeside(const std::wstring& from, const std::wstring& target)
{
    int in = ::open(ToUTF8(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::wstring();
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(in);
        return std::wstring();
    }
    std::wstring folder = Folder(target);
    std::wstring temp;
    int out = CreateExclusive(folder, L"." + Name(target) + L".", L".tmp", 0600, temp);
    if (out < 0)
    {
        ::close(in);
        return std::wstring();
    }
    bool ok = true;
    char buf[65536];
    for (;;)
    {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (r == 0)
            break;
        if (!KvWriteAll(out, buf, static_cast<size_t>(r)))
        {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok && fchmod(out, st.st_mode & 0777) != 0)
        ok = false;
    if (ok && fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    if (!ok)
    {
        ::unlink(ToUTF8(temp).c_str());
        return std::wstring();
    }
    return temp;
}

bool KvPathUtil::Move(const std::wstring& from, const std::wstring& to)
{
    if (from.empty() || to.empty())
        return false;
    std::string f = ToUTF8(from), t = ToUTF8(to);
    if (::rename(f.c_str(), t.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::wstring staged = CopyBeside(from, to);
    if (staged.empty())
        return false;
    if (::rename(ToUTF8(staged).c_str(), t.c_str()) != 0)
    {
        ::unlink(ToUTF8(staged).c_str());
        return false;
    }
    ::unlink(f.c_str());
    return true;
}

// A folder we own alone: ours, a real folder (no link) and closed to others.
static bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::wstring KvPathUtil::PrivateTempFolder()
{
    static std::mutex lock;
    static std::string fallback;
    std::string base;
    const char* env = getenv("TMPDIR");
    if (env && env[0] == '/')
        base = env;
    else
        base = "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string dir = base + "/tavrin-" + std::to_string(static_cast<unsigned long>(geteuid()));
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
    {
        if (IsPrivateFolder(dir))
            return FromUTF8(dir) + L'/';
    }
    // Someone else holds the shared name: use a fresh folder of our own.
    std::lock_guard<std::mutex> guard(lock);
    if (fallback.empty() || !IsPrivateFolder(fallback))
    {
        std::string tmpl = dir + "-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data()) == nullptr)
            return std::wstring();
        fallback = buf.data();
    }
    return FromUTF8(fallback) + L'/';
}

bool KvPathUtil::ListFolder(const std::wstring& folder, std::vector<DirEntry>& out)
{
    std::string f = ToUTF8(folder);
    DIR* dir = ::opendir(f.c_str());
    if (!dir)
        return false;
    while (struct dirent* e = ::readdir(dir))
    {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        DirEntry entry;
        entry.name = FromUTF8(e->d_name);
        struct stat st;
        std::string full = f + e->d_name;
        entry.folder = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(entry);
    }
    ::closedir(dir);
    return true;
}
