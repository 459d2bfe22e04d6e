// KvBuffer operations that meet text: UTF-8, base64, hexadecimal, file names
// and the key derived from a password.
#include "core/KvBuffer.h"

#include "core/KvBufferPrivate.h"
#include "core/KvFileSave.h"
#include "core/KvHash.h"
#include "core/KvString.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexUpper[] = "0123456789ABCDEF";

// Digit value of a base64 character, -1 outside the alphabet.
int Base64Value(wchar_t c)
{
    if (c >= L'A' && c <= L'Z')
        return c - L'A';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 26;
    if (c >= L'0' && c <= L'9')
        return c - L'0' + 52;
    if (c == L'+')
        return 62;
    if (c == L'/')
        return 63;
    return -1;
}


// Writes count characters through a string's direct buffer.
template <class Fill>
KvString BuildText(int64_t count, Fill fill)
{
    KvString s;
    // The upper bound keeps the casts to int in range; a longer result comes back as an empty
    // text, just as an empty buffer does. fill must write exactly count characters, since
    // ReleaseBuffer is told that number.
    if (count <= 0 || count > INT_MAX - 16)
        return s;
    wchar_t* p = s.GetBuffer((int)count, true, false);
    if (!p)
        return KvString();
    fill(p);
    s.ReleaseBuffer((int)count);
    return s;
}

std::string PathBytes(const KvString& name)
{
    KvUTF8Text utf8(name);
    return std::string(static_cast<const char*>(utf8), (size_t)utf8.GetLength());
}

} // namespace

bool KvBuffer::SetUTF8Text(const KvString& text, bool terminate)
{
    KvUTF8Text utf8(text);
    int64_t n = utf8.GetLength();
    // The old contents are given up from here on, even when an Append fails. growBy 0 adds no
    // spare room beyond the size needed.
    m_length = 0;
    if (n > 0 && !Append(static_cast<const char*>(utf8), n, 0))
        return false;
    if (terminate && !Append("", 1, 0))
        return false;
    return true;
}

KvString KvBuffer::ToBase64() const
{
    int64_t chars = (m_length + 2) / 3 * 4;
    // 48 bytes give 64 characters and no break; 49 give 68 characters and (68 - 1) / 64 = 1 break,
    // 69 in all.
    int64_t breaks = chars > 0 ? (chars - 1) / 64 : 0; // only when more follow
    const KvByte* src = m_data;
    int64_t len = m_length;
    return BuildText(chars + breaks, [src, len](wchar_t* out) {
        int64_t column = 0;
        auto put = [&](wchar_t c) {
            // The break is held back until another character comes, so a text ending at column 64
            // gets none. This must agree with breaks, or the text would outgrow its buffer.
            if (column == 64) {
                *out++ = L'\n';
                column = 0;
            }
            *out++ = c;
            ++column;
        };
        int64_t i = 0;
        for (; i + 3 <= len; i += 3) {
            uint32_t v = ((uint32_t)src[i] << 16) | ((uint32_t)src[i + 1] << 8) | src[i + 2];
            put(kBase64[v >> 18]);
            put(kBase64[(v >> 12) & 63]);
            put(kBase64[(v >> 6) & 63]);
            put(kBase64[v & 63]);
        }
        // One left byte 0x4D becomes 0x4D0000, whose top two groups of six bits are 19 and 16,
        // giving "TQ==".
        if (len - i == 1) {
            uint32_t v = (uint32_t)src[i] << 16;
            put(kBase64[v >> 18]);
            put(kBase64[(v >> 12) & 63]);
            put(L'=');
            put(L'=');
        } else if (len - i == 2) {
            uint32_t v = ((uint32_t)src[i] << 16) | ((uint32_t)src[i + 1] << 8);
            put(kBase64[v >> 18]);
            put(kBase64[(v >> 12) & 63]);
            put(kBase64[(v >> 6) & 63]);
            put(L'=');
        }
    });
}

bool KvBuffer::FromBase64(const KvString& text)
{
    const wchar_t* p = text.GetString();
    int n = text.GetLength();
    // First pass: validate and count the digits, so the output is sized exactly.
    int64_t digits = 0;
    for (int i = 0; i < n; ++i) {
        wchar_t c = p[i];
        if (c == L'=')
            break;
        if (c == L'\r' || c == L'\n' || c == L' ' || c == L'\t')
            continue;
        if (Base64Value(c) < 0) {
            Free();
            return false;
        }
        ++digits;
    }
    if (digits % 4 == 1) {
        Free(); // six bits cannot make a byte
        return false;
    }
    // Six digits give 6 / 4 * 3 + (2 - 1) = 4 bytes.
    int64_t bytes = digits / 4 * 3 + (digits % 4 == 0 ? 0 : digits % 4 - 1);
    m_length = 0;
    // A text without digits is a valid empty result: the answer is true and the storage is kept.
    if (bytes == 0)
        return true;
    KvByte* out = AddSpace(bytes, false, 0, true);
    if (!out) {
        Free();
        return false;
    }
    KvByte* end = out + bytes;
    uint32_t acc = 0;
    int have = 0;
    for (int i = 0; i < n && out < end; ++i) {
        if (p[i] == L'=')
            break;
        int v = Base64Value(p[i]);
        // The first pass refused everything else, so a negative value here is a blank, tab or line
        // break and not an error.
        if (v < 0)
            continue;
        acc = (acc << 6) | (uint32_t)v;
        if (++have == 4) {
            *out++ = (KvByte)(acc >> 16);
            if (out < end)
                *out++ = (KvByte)(acc >> 8);
            if (out < end)
                *out++ = (KvByte)acc;
            // Starting afresh after each full group lets have tell the code after the loop how
            // many digits are left. Two hold 12 bits, and the shift by 4 drops the spare ones;
            // three hold 18, and the shifts by 10 and 2 take two bytes and drop 2 bits.
            acc = 0;
            have = 0;
        }
    }
    // A last group of two or three digits carries one or two bytes.
    if (have == 2 && out < end)
        *out++ = (KvByte)(acc >> 4);
    else if (have == 3 && out + 2 <= end) {
        *out++ = (KvByte)(acc >> 10);
        *out++ = (KvByte)(acc >> 2);
    }
    return true;
}

KvString KvBuffer::ToHex() const
{
    const KvByte* src = m_data;
    int64_t len = m_length;
    // For an empty buffer BuildText returns before running the lambda, so a null src is not read.
    return BuildText(len * 2, [src, len](wchar_t* out) {
        for (int64_t i = 0; i < len; ++i) {
            *out++ = kHexUpper[src[i] >> 4];
            *out++ = kHexUpper[src[i] & 15];
        }
    });
}

bool KvBuffer::FromHex(const KvString& text)
{
    const wchar_t* p = text.GetString();
    int n = text.GetLength();
    // Checking every character before writing means the second pass needs no error path and a bad
    // text leaves no half-decoded bytes.
    for (int i = 0; i < n; ++i) {
        if (KvHexDigitValue(p[i]) < 0) {
            Free();
            return false;
        }
    }
    m_length = 0;
    // Widening first keeps n + 1 from overflowing. "ABC" gives (3 + 1) / 2 = 2 bytes, 0x0A and
    // 0xBC.
    int64_t bytes = ((int64_t)n + 1) / 2;
    if (bytes == 0)
        return true;
    KvByte* out = AddSpace(bytes, false, 0, true);
    if (!out) {
        Free();
        return false;
    }
    int i = 0;
    if (n % 2) // an odd count reads as if a 0 stood in front
        *out++ = (KvByte)KvHexDigitValue(p[i++]);
    for (; i + 1 < n; i += 2)
        *out++ = (KvByte)((KvHexDigitValue(p[i]) << 4) | KvHexDigitValue(p[i + 1]));
    return true;
}

bool KvBuffer::SaveFile(const KvString& fileName, int64_t limit) const
{
    // A limit of 0 is taken literally and writes an empty file; only a negative one means all.
    int64_t count = (limit < 0 || limit > m_length) ? m_length : limit;
    return KvSaveFileAtomically(PathBytes(fileName), m_data, count, true);
}

bool KvBuffer::LoadFile(const KvString& fileName, int64_t limit, int flags)
{
    // An installed loader decides alone: when it fails, its false is returned and the local path
    // is not tried.
    if (KvBufferLoadFileFn fn = KvGetLoadFileHandler())
        return fn(*this, fileName, limit, flags);
    return KvLoadLocalFile(PathBytes(fileName), limit, *this);
}

bool KvBuffer::LoadRegularFile(const KvString& fileName, int64_t maxSize)
{
    return KvLoadRegularFile(PathBytes(fileName), maxSize, *this);
}

void KvBuffer::DeriveKey(const KvString& password, KvByte key16[16])
{
    // MD5 of the UTF-8 text: every character counts, whatever its size.
    KvUTF8Text utf8(password);
    // An MD5 digest is 16 bytes, exactly the key's size. The array parameter is only a pointer, so
    // the caller must supply 16 writable bytes.
    KvMd5Digest(static_cast<const char*>(utf8), utf8.GetLength(), key16);
}
