// Text conversions (UTF-8, UTF-16, 8-bit), text blocks, and the KvString
// members that convert, encode and read or write files.
#include "core/KvTextConvert.h"

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvFileSave.h"
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

// Optional hook: while it is set, KvLoadTextBytes hands it the path and the buffer to fill instead
// of reading the file itself. Its result is passed on as success or failure.
bool (*g_pfnKvLoadTextResource)(const KvString& path, KvBuffer& bytes) = nullptr;

namespace {

// Lengths measured by wcslen or strlen are capped here. Text of this many characters still fits an
// int when each one takes two UTF-16 units.
const int kMaxCount = INT_MAX / 2;

// A negative count means text up to its terminator. A count of zero or more is taken as given, so
// zero characters inside it are converted like others; null text has length 0.
inline int WideCount(const wchar_t* text, int count)
{
    if (!text)
        return 0;
    if (count >= 0)
        return count;
    size_t n = wcslen(text);
    return n > (size_t)kMaxCount ? kMaxCount : (int)n;
}

// Both the measuring and the writing functions pass characters through here, so an invalid value
// takes the same room in both: that of the replacement character.
inline uint32_t Scalar(wchar_t c)
{
    uint32_t v = (uint32_t)c;
    return KvIsValidCodePoint(v) ? v : (uint32_t)KvReplacementChar;
}

// These limits must match the branches of EncodeOne, because buffers are sized by this function
// and filled by that one.
inline int UTF8Bytes(uint32_t v)
{
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

// Decodes one UTF-8 sequence at p[i] (i < n). Gives the code point, or
// U+FFFD for an ill-formed part, and moves i past what was used: a whole
// sequence, or the bytes before the first one that does not fit.
uint32_t DecodeOne(const unsigned char* p, size_t n, size_t& i, bool* wellFormed = nullptr)
{
    unsigned c = p[i];
    if (wellFormed)
        *wellFormed = false;
    if (c < 0x80) {
        ++i;
        if (wellFormed)
            *wellFormed = true;
        return c;
    }
    int need;
    uint32_t cp;
    // The range for the next continuation byte. It is narrowed only for the first one, where
    // overlong forms, surrogates and values above the Unicode range show themselves.
    unsigned lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so the two-byte leads start at 0xC2. They
    // fall to the last branch, as does a continuation byte without a lead.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0;   // overlong
        if (c == 0xED)
            hi = 0x9F;   // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;   // overlong
        if (c == 0xF4)
            hi = 0x8F;   // above U+10FFFF
    } else {
        ++i;
        return KvReplacementChar;
    }
    size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        // The byte that doesn't fit is left for the next call, since it may begin a character of
        // its own. E2 82 41 gives one replacement character, and i then points at 41.
        if (j >= n || p[j] < lo || p[j] > hi) {
            i = j;
            return KvReplacementChar;
        }
        lo = 0x80;
        hi = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[j] & 0x3F);
    }
    i = j;
    if (wellFormed)
        *wellFormed = true;
    return cp;
}

// Writes one to four bytes without a terminator and returns the place after them. It checks
// neither the room nor the value, so callers size the buffer first and pass the value through
// Scalar.
unsigned char* EncodeOne(uint32_t v, unsigned char* out)
{
    if (v < 0x80) {
        *out++ = (unsigned char)v;
    } else if (v < 0x800) {
        *out++ = (unsigned char)(0xC0 | (v >> 6));
        *out++ = (unsigned char)(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        *out++ = (unsigned char)(0xE0 | (v >> 12));
        *out++ = (unsigned char)(0x80 | ((v >> 6) & 0x3F));
        *out++ = (unsigned char)(0x80 | (v & 0x3F));
    } else {
        *out++ = (unsigned char)(0xF0 | (v >> 18));
        *out++ = (unsigned char)(0x80 | ((v >> 12) & 0x3F));
        *out++ = (unsigned char)(0x80 | ((v >> 6) & 0x3F));
        *out++ = (unsigned char)(0x80 | (v & 0x3F));
    }
    return out;
}

// Writes text[i...] 16 characters at a time while all of them are ASCII
// (no bit above the low seven set): each packs down to its byte.
inline unsigned char* EncodeASCIIRun(const wchar_t* text, int& i, int count, unsigned char* out)
{
#if defined(__SSE2__)
    // One lane for each character, which relies on wchar_t having 32 bits: the four loads below
    // then cover exactly 16 characters.
    const __m128i high = _mm_set1_epi32(~0x7F);
    for (; i + 16 <= count; i += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(text + i);
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2);
        const __m128i d = _mm_loadu_si128(p + 3);
        const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
        // A set bit in any lane means that at least one of the 16 characters isn't ASCII. Nothing
        // has been written for this block, so the caller can take it up from i.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF)
            break;
        // Both packing steps saturate, but values below 0x80 pass through them unchanged and in
        // order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
        out += 16;
    }
#else
    (void)text;
    (void)i;
    (void)count;
#endif
    return out;
}

// Returns the number of units written, 1 or 2. U+1F600 leaves 0xF600 after the subtraction; its
// upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
int EncodeUTF16(uint32_t v, uint16_t* out)
{
    if (v >= 0x10000) {
        v -= 0x10000;
        out[0] = (uint16_t)(0xD800 + (v >> 10));
        out[1] = (uint16_t)(0xDC00 + (v & 0x3FF));
        return 2;
    }
    out[0] = (uint16_t)v;
    return 1;
}

inline uint16_t Swap16(uint16_t u)
{
    return (uint16_t)((u >> 8) | (u << 8));
}

// Block of SysAllocString: the length in front of the characters.
struct TextBlockHeader
{
    // Counted in characters, without the terminator. Callers hold a pointer to the characters
    // right behind this header, so SysStringLen and SysFreeString step back by one header to reach
    // it.
    int64_t length;
};

// Indexed by a six-bit value. DecodeBase64 spells out the reverse mapping as character ranges, so
// the two must agree.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Measures first and then encodes straight into the grown vector. Both calls need the same count,
// and no terminator is added.
void AppendUTF8(std::vector<unsigned char>& out, const wchar_t* text, int count)
{
    int n = GetUTF8Length(text, false, count);
    size_t at = out.size();
    out.resize(at + (size_t)n);
    if (n > 0)
        WideToUTF8(text, reinterpret_cast<char*>(out.data() + at), false, count);
}


} // namespace

// --- UTF-8 -----------------------------------------------------------------------

int GetUTF8Length(const wchar_t* text, bool terminate, int count)
{
    count = WideCount(text, count);
    // Summed in 64 bits, since up to four bytes for each character can exceed an int; the result
    // is then capped.
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += UTF8Bytes(Scalar(text[i]));
    if (terminate)
        ++total;
    return total > INT_MAX ? INT_MAX : (int)total;
}

// The destination must have room for GetUTF8Length with the same arguments. The terminator is
// written if asked for, but isn't part of the returned count.
int WideToUTF8(const wchar_t* text, char* dest, bool terminate, int count)
{
    if (!dest)
        return 0;
    count = WideCount(text, count);
    unsigned char* out = reinterpret_cast<unsigned char*>(dest);
    int i = 0;
    while (i < count) {
        // The fast path is tried again after each block of up to 16 characters, so a single
        // accented letter slows down only its own block and not the rest of the text.
        out = EncodeASCIIRun(text, i, count, out);
        // Then a block (or the tail) character by character.
        const int end = count - i > 16 ? i + 16 : count;
        for (; i < end; ++i)
            out = EncodeOne(Scalar(text[i]), out);
    }
    int written = (int)(out - reinterpret_cast<unsigned char*>(dest));
    if (terminate)
        *out = 0;
    return written;
}

namespace {

// Bytes to decode: up to byteCount, or to the zero byte when it is -1.
size_t UTF8ByteCount(const char* bytes, int byteCount)
{
    size_t n = byteCount < 0 ? strlen(bytes) : (size_t)byteCount;
    return n > (size_t)kMaxCount ? (size_t)kMaxCount : n;
}

// One sequence at p[i] through DecodeOne; with Latin1 the first byte of an
// ill-formed part stands for the Latin-1 character of its value instead.
template <bool Latin1>
inline uint32_t DecodeNext(const unsigned char* p, size_t n, size_t& i)
{
    if (!Latin1)
        return DecodeOne(p, n, i);
    const size_t start = i;
    bool wellFormed = true;
    const uint32_t cp = DecodeOne(p, n, i, &wellFormed);
    if (wellFormed)
        return cp;
    // Goes back to just after the first byte, since DecodeOne may have passed several. E2 82 41
    // then gives the three characters 0xE2, 0x82 and 0x41, and none is lost.
    i = start + 1;
    return p[start];
}

// Decodes n bytes, stopping at a zero byte, and gives the characters made.
// Runs of ASCII go 32 or 16 bytes at a time; every other byte goes through
// DecodeOne, so ill-formed input is replaced exactly as byte by byte. With a
// destination it writes no more characters than it gives.
template <bool Write, bool Latin1>
size_t DecodeUTF8Run(const unsigned char* p, size_t n, wchar_t* dest)
{
    size_t i = 0;
    size_t out = 0;
    while (i < n) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        // A block leaves the fast path at a byte of 0x80 or more (its high
        // bit set) or at a zero byte.
        auto stops = [zero](__m128i highBits, __m128i zeros) {
            return _mm_movemask_epi8(highBits) | _mm_movemask_epi8(_mm_cmpeq_epi8(zeros, zero));
        };
        auto widen = [zero](__m128i v, wchar_t* to) {
            // Interleaving with zero twice widens each byte to 16 and then to 32 bits, without
            // sign extension and in order.
            const __m128i lo = _mm_unpacklo_epi8(v, zero);
            const __m128i hi = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12), _mm_unpackhi_epi16(hi, zero));
        };
        while (i + 32 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
            // One test covers both halves: the OR keeps a high bit from either of them, and the
            // unsigned minimum is zero wherever either has a zero byte.
            if (stops(_mm_or_si128(a, b), _mm_min_epu8(a, b)))
                break;
            if (Write) {
                widen(a, dest + out);
                widen(b, dest + out + 16);
            }
            i += 32;
            out += 32;
        }
        while (i + 16 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const int stop = stops(a, a);
            if (stop == 0) {
                if (Write)
                    widen(a, dest + out);
                i += 16;
                out += 16;
                continue;
            }
            // The lowest set bit marks the first byte that stops the run. A mask of 8 means that
            // three plain bytes come before it; they are copied one by one, and the code below
            // deals with the fourth.
            const int clean = __builtin_ctz((unsigned)stop);
            if (Write)
                for (int k = 0; k < clean; ++k)
                    dest[out + (size_t)k] = (wchar_t)p[i + (size_t)k];
            i += (size_t)clean;
            out += (size_t)clean;
            break;
        }
#endif
        // Up to the next byte that is not plain ASCII.
        while (i < n && p[i] != 0 && p[i] < 0x80) {
            if (Write)
                dest[out] = (wchar_t)p[i];
            ++out;
            ++i;
#if defined(__SSE2__)
            if (i + 16 <= n)
                break;
#endif
        }
        // A zero byte ends the text even when the given byte count reaches further.
        if (i >= n || p[i] == 0)
            break;
        if (p[i] < 0x80)
            continue;
        const uint32_t cp = DecodeNext<Latin1>(p, n, i);
        if (Write)
            dest[out] = (wchar_t)cp;
        ++out;
    }
    return out;
}

// Without a destination it only counts. Both cases run the same template, so the count always
// matches what a second call with the same input will write.
template <bool Latin1>
int DecodeUTF8(const char* bytes, int byteCount, wchar_t* dest)
{
    if (!bytes)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const size_t n = UTF8ByteCount(bytes, byteCount);
    return (int)(dest ? DecodeUTF8Run<true, Latin1>(p, n, dest) : DecodeUTF8Run<false, Latin1>(p, n, nullptr));
}

} // namespace

// No terminator is written. Call it with a null destination to learn the size, or allow one
// character for each byte, which is always enough.
int UTF8ToWide(const char* bytes, int byteCount, wchar_t* dest)
{
    return DecodeUTF8<false>(bytes, byteCount, dest);
}

int UTF8OrLatin1ToWide(const char* bytes, int byteCount, wchar_t* dest)
{
    return DecodeUTF8<true>(bytes, byteCount, dest);
}

// Follows the same decoding rules without the block-wise path, taking every byte through
// DecodeOne.
int UTF8ToWidePlain(const char* bytes, int byteCount, wchar_t* dest, bool latin1)
{
    if (!bytes)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t n = UTF8ByteCount(bytes, byteCount);
    const void* z = memchr(p, 0, n);
    if (z)
        n = (size_t)(static_cast<const unsigned char*>(z) - p);
    int out = 0;
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        bool wellFormed = true;
        // Without latin1 no flag is passed, so wellFormed stays true and the replacement character
        // from DecodeOne is kept.
        uint32_t cp = DecodeOne(p, n, i, latin1 ? &wellFormed : nullptr);
        if (!wellFormed) {
            // The first byte of the broken sequence stands for itself.
            cp = p[start];
            i = start + 1;
        }
        if (dest)
            dest[out] = (wchar_t)cp;
        ++out;
    }
    return out;
}

// Stops at the first well-formed sequence of two or more bytes. It doesn't validate the whole
// text: broken parts are passed over, and pure ASCII gives false.
bool HasUTF8Sequence(const KvByte* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return false;
    size_t n = (size_t)length;
    size_t i = 0;
    while (i < n) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        bool ok = false;
        DecodeOne(bytes, n, i, &ok);
        if (ok)
            return true;
    }
    return false;
}

// --- UTF-16 --------------------------------------------------------------------------

int GetUTF16Length(const wchar_t* text, int count)
{
    count = WideCount(text, count);
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += Scalar(text[i]) >= 0x10000 ? 2 : 1;
    return total > INT_MAX ? INT_MAX : (int)total;
}

// Writes no terminator. The destination needs GetUTF16Length units for the same text and count.
int WideToUTF16(const wchar_t* text, int count, uint16_t* dest)
{
    if (!dest)
        return 0;
    count = WideCount(text, count);
    int out = 0;
    for (int i = 0; i < count; ++i)
        out += EncodeUTF16(Scalar(text[i]), dest + out);
    return out;
}

// Stops at a zero unit even if count reaches further. With a null destination it only counts, and
// swap exchanges the bytes of each unit before it is examined.
int UTF16ToWide(const uint16_t* units, int count, wchar_t* dest, bool swap)
{
    if (!units)
        return 0;
    int n = 0;
    if (count < 0) {
        while (units[n] && n < kMaxCount)
            ++n;
    } else {
        while (n < count && units[n])
            ++n;
    }
    int out = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t u = swap ? Swap16(units[i]) : units[i];
        uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // At the end of the input 0 stands in for the missing second half, so a lone high
            // surrogate becomes the replacement character.
            uint32_t lo = (i + 1 < n) ? (swap ? Swap16(units[i + 1]) : units[i + 1]) : 0;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins ten bits from each half: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of i uses up the second unit; after a mismatch that unit
                // is read again on its own.
                cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                cp = KvReplacementChar;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = KvReplacementChar;
        }
        if (dest)
            dest[out] = (wchar_t)cp;
        ++out;
    }
    return out;
}

// --- 8-bit and comparisons ---------------------------------------------------------------

char* WideTextToLatin1(const wchar_t* text)
{
    if (!text)
        return nullptr;
    int n = WideCount(text, -1);
    // The caller owns the array and must release it with delete[]. Null comes back for null text
    // or when the allocation fails.
    char* out = new (std::nothrow) char[(size_t)n + 1];
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        // Unsigned, so that a negative wchar_t counts as a large value and becomes a question mark
        // too.
        uint32_t v = (uint32_t)text[i];
        out[i] = v > 255 ? '?' : (char)(unsigned char)v;
    }
    out[n] = 0;
    return out;
}

// Null and empty text count as equal.
bool WideStringEqual(const wchar_t* a, const wchar_t* b)
{
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    return a == b || wcscmp(a, b) == 0;
}

// n is the size of dest including the terminator, so at most n - 1 characters are copied: "abcdef"
// with n = 4 leaves "abc" and returns 3. A null source gives empty text.
int StringCopyN(wchar_t* dest, const wchar_t* source, int n)
{
    if (!dest || n <= 0)
        return 0;
    int i = 0;
    for (; source && i < n - 1 && source[i]; ++i)
        dest[i] = source[i];
    dest[i] = 0;
    return i;
}

// --- text blocks -----------------------------------------------------------------------------

wchar_t* SysAllocStringLen(const wchar_t* text, int length)
{
    // Null text gives an empty block rather than a null pointer, so a null result means that the
    // length was too large or memory ran out.
    if (!text || length < 0)
        length = 0;
    if (length > kMaxCount)
        return nullptr;
    void* mem = malloc(sizeof(TextBlockHeader) + ((size_t)length + 1) * sizeof(wchar_t));
    if (!mem)
        return nullptr;
    TextBlockHeader* h = static_cast<TextBlockHeader*>(mem);
    h->length = length;
    wchar_t* chars = reinterpret_cast<wchar_t*>(h + 1);
    if (length > 0)
        wmemcpy(chars, text, (size_t)length);
    // The terminator comes on top of the stored length. The text itself may contain zero
    // characters, because the length is kept in the header.
    chars[length] = 0;
    return chars;
}

wchar_t* SysAllocString(const wchar_t* text)
{
    return SysAllocStringLen(text, WideCount(text, -1));
}

int SysStringLen(const wchar_t* block)
{
    if (!block)
        return 0;
    // Read from the header and not searched for, so it is valid only for blocks made by
    // SysAllocString or SysAllocStringLen.
    return (int)(reinterpret_cast<const TextBlockHeader*>(block) - 1)->length;
}

// The allocation starts at the header, not at the characters, so a block must be released here and
// not with free directly. Null is accepted.
void SysFreeString(wchar_t* block)
{
    if (block)
        free(reinterpret_cast<TextBlockHeader*>(block) - 1);
}

// Clearing the pointer makes a second call on the same holder harmless.
void FreeWideTextHolder(wchar_t** holder)
{
    if (holder) {
        SysFreeString(*holder);
        *holder = nullptr;
    }
}

// --- KvUTF8Text ----------------------------------------------------------------------------------

KvUTF8Text::KvUTF8Text(const wchar_t* text) : m_text(m_small), m_length(0)
{
    Init(text, -1);
}

KvUTF8Text::KvUTF8Text(const KvString& text) : m_text(m_small), m_length(0)
{
    // Passes the length along, so zero characters inside the string are encoded too; the
    // constructor for plain text stops at the first one.
    Init(text.GetString(), text.GetLength());
}

// Only a text that didn't fit the built-in array was allocated, and m_text tells which of the two
// is in use.
KvUTF8Text::~KvUTF8Text()
{
    if (m_text != m_small)
        delete[] m_text;
}

void KvUTF8Text::Init(const wchar_t* text, int count)
{
    m_small[0] = 0;
    int n = GetUTF8Length(text, false, count);
    // Equality already needs the heap, because the terminator takes one more byte than n.
    if (n >= (int)sizeof(m_small)) {
        char* p = new (std::nothrow) char[(size_t)n + 1];
        // When memory runs out, m_text still points to the built-in array, which was emptied
        // above, so the object reads as empty text.
        if (!p)
            return;
        m_text = p;
    }
    m_length = WideToUTF8(text, m_text, true, count);
}

// --- KvString conversions ---------------------------------------------------------------------------

void KvString::SetUTF8(const char* text)
{
    SetUTF8(text, -1);
}

void KvString::SetUTF8Impl(const char* text, int bytes, bool latin1)
{
    if (!text) {
        Empty();
        return;
    }
    // One pass into a block sized from the byte count (a byte never gives
    // more than one character), shrunk afterwards when much is left over.
    const size_t n = UTF8ByteCount(text, bytes);
    if (n == 0) {
        Empty();
        return;
    }
    KvString result;
    wchar_t* out = result.GetBuffer((int)n, true, false);
    // Without memory the string keeps its previous text, as it is replaced only once decoding has
    // finished.
    if (!out)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const size_t count = latin1 ? DecodeUTF8Run<true, true>(p, n, out) : DecodeUTF8Run<true, false>(p, n, out);
    result.ReleaseBuffer((int)count);
    // Happens when the first byte of a counted input is zero.
    if (count == 0) {
        Empty();
        return;
    }
    result.ShrinkBuffer();
    *this = static_cast<KvString&&>(result);
}

void KvString::SetUTF8(const char* text, int bytes)
{
    SetUTF8Impl(text, bytes, false);
}

void KvString::SetUTF8OrLatin1(const char* text, int bytes)
{
    SetUTF8Impl(text, bytes, true);
}

KvString KvString::FromUTF8(const char* text)
{
    KvString s;
    s.SetUTF8(text);
    return s;
}

// Each byte becomes the character of the same value, as in Latin-1. A negative length means text
// up to its zero byte, and stopAtZero matters only when a length is given.
void KvString::SetNarrow(const char* text, int length, bool stopAtZero)
{
    if (!text) {
        Empty();
        return;
    }
    size_t n;
    if (length < 0) {
        n = strlen(text);
    } else {
        n = (size_t)length;
        if (stopAtZero) {
            const void* z = memchr(text, 0, n);
            if (z)
                n = (size_t)(static_cast<const char*>(z) - text);
        }
    }
    if (n > (size_t)kMaxCount)
        n = (size_t)kMaxCount;
    KvString result;
    wchar_t* out = n ? result.GetBuffer((int)n, true, false) : nullptr;
    if (n && !out)
        return;
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 must
    // become U+00E9 and not a negative value.
    for (size_t i = 0; i < n; ++i)
        out[i] = (wchar_t)(unsigned char)text[i];
    if (n)
        result.ReleaseBuffer((int)n);
    *this = static_cast<KvString&&>(result);
}

void KvString::SetUTF16(const uint16_t* units, int count, bool testBOM, bool swap)
{
    if (!units || count == 0) {
        Empty();
        return;
    }
    // A mark that reads as 0xFFFE was stored in the other byte order, so the units have to be
    // swapped. A negative count isn't reduced, because it means text up to a zero unit.
    if (testBOM) {
        if (units[0] == 0xFEFF) {
            ++units;
            if (count > 0)
                --count;
        } else if (units[0] == 0xFFFE) {
            swap = true;
            ++units;
            if (count > 0)
                --count;
        }
    }
    // The first pass only counts. The second must get the same units, count and swap for the size
    // to be right.
    int n = UTF16ToWide(units, count, nullptr, swap);
    if (n == 0) {
        Empty();
        return;
    }
    KvString result;
    wchar_t* out = result.GetBuffer(n, true, false);
    if (!out)
        return;
    UTF16ToWide(units, count, out, swap);
    result.ReleaseBuffer(n);
    *this = static_cast<KvString&&>(result);
}

// For text whose characters each hold one byte of UTF-8: the two characters 0xC3 0xA9 become the
// single U+00E9. The bytes are gathered in a separate buffer first, since SetUTF8 replaces the
// string they come from.
void KvString::RedecodeUTF8()
{
    const int len = GetLength();
    std::string bytes((size_t)len, '\0');
    for (int i = 0; i < len; ++i)
        bytes[(size_t)i] = (char)(unsigned char)(GetString()[i] & 0xFF);
    SetUTF8(bytes.data(), len);
}

bool KvString::SetFromBytes(const void* data, int64_t length, int encoding)
{
    if (length <= 0 || !data) {
        Empty();
        // No data is an empty text and a success, but a null pointer with a positive length is a
        // failure.
        return length <= 0;
    }
    const KvByte* b = static_cast<const KvByte*>(data);
    // At two bytes a unit this leaves at most kMaxCount UTF-16 units. The 8-bit forms are limited
    // again where they are converted.
    if (length > (int64_t)kMaxCount * 2)
        length = (int64_t)kMaxCount * 2;
    size_t n = (size_t)length;
    enum { Narrow, UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE };
    int form;
    size_t skip = 0;
    switch (encoding) {
    case 0:
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            form = UTF16LE;
            skip = 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            form = UTF16BE;
            skip = 2;
        } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            form = UTF8;
            skip = 3;
        } else {
            // Zero bytes before the trailing zeros mean a wide form.
            size_t end = n;
            // Trailing zeros are left out, so 8-bit text stored with its terminator isn't taken
            // for a wide form.
            while (end > 0 && b[end - 1] == 0)
                --end;
            size_t zeros[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < end; ++i)
                if (!b[i])
                    ++zeros[i & 3];
            // The counts are kept by byte position modulo 4, and mostly Latin text has its zeros
            // at fixed positions. 41 00 42 00 has one zero before the trailing one, at position 1,
            // so the odd positions win and UTF-16 with the low byte first is chosen.
            size_t total = zeros[0] + zeros[1] + zeros[2] + zeros[3];
            if (total > 0) {
                bool all32 = n % 4 == 0 && n >= 4;
                if (all32 && zeros[2] > 0 && zeros[3] > 0 && zeros[2] >= end / 4 &&
                    zeros[3] >= end / 4)
                    form = UTF32LE;
                else if (all32 && zeros[0] > 0 && zeros[1] > 0 && zeros[0] >= end / 4 &&
                         zeros[1] >= end / 4)
                    form = UTF32BE;
                else
                    form = (zeros[1] + zeros[3] >= zeros[0] + zeros[2]) ? UTF16LE : UTF16BE;
            } else {
                // Pure ASCII is treated as Narrow, which gives the same characters as UTF-8 would.
                form = HasUTF8Sequence(b, (int64_t)n) ? UTF8 : Narrow;
            }
        }
        break;
    case 1:
        form = Narrow;
        break;
    // A leading byte order mark isn't skipped here and becomes a character of the text; encoding 5
    // skips it.
    case 2:
        form = UTF8;
        break;
    case 3:
        // Low byte first is assumed unless a mark says otherwise; the mark can turn the order
        // round and is skipped either way.
        form = UTF16LE;
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            skip = 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            form = UTF16BE;
            skip = 2;
        }
        break;
    case 4:
        // Always low byte first, with no look at a mark, which would stay in the text.
        form = UTF16LE;
        break;
    case 5:
        form = UTF8;
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            skip = 3;
        break;
    default:
        Empty();
        return false;
    }
    b += skip;
    n -= skip;
    switch (form) {
    case Narrow:
        SetNarrow(reinterpret_cast<const char*>(b), (int)(n > (size_t)kMaxCount ? kMaxCount : n),
                  true);
        break;
    case UTF8:
        SetUTF8(reinterpret_cast<const char*>(b), (int)(n > (size_t)kMaxCount ? kMaxCount : n));
        break;
    case UTF16LE:
    case UTF16BE: {
        // An odd last byte is dropped. Putting the units together from single bytes works for any
        // alignment and settles the byte order, so SetUTF16 below is told neither to test for a
        // mark nor to swap.
        std::vector<uint16_t> units(n / 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = form == UTF16LE ? (uint16_t)(b[2 * i] | (b[2 * i + 1] << 8))
                                       : (uint16_t)((b[2 * i] << 8) | b[2 * i + 1]);
        if (units.empty())
            Empty();
        else
            SetUTF16(units.data(), (int)units.size(), false, false);
        break;
    }
    default: {
        // One to three bytes left over at the end are ignored.
        size_t count = n / 4;
        KvString result;
        for (size_t i = 0; i < count; ++i) {
            const KvByte* q = b + 4 * i;
            uint32_t v = form == UTF32LE
                             ? (uint32_t)q[0] | ((uint32_t)q[1] << 8) | ((uint32_t)q[2] << 16) |
                                   ((uint32_t)q[3] << 24)
                             : (uint32_t)q[3] | ((uint32_t)q[2] << 8) | ((uint32_t)q[1] << 16) |
                                   ((uint32_t)q[0] << 24);
            // A zero ends the text, as it does in the other forms.
            if (v == 0)
                break;
            if (!KvIsValidCodePoint(v))
                v = KvReplacementChar;
            result += (wchar_t)v;
        }
        *this = static_cast<KvString&&>(result);
        break;
    }
    }
    return true;
}

bool KvString::SetFromBuffer(const KvBuffer& buffer, int encoding, int)
{
    return SetFromBytes(buffer.GetData(), buffer.GetLength(), encoding);
}

// The returned length leaves out the terminator, although the array has one. If memory runs out,
// the buffer is reset and 0 is returned, the same number as for an empty string.
int KvString::ToUTF8Buffer(KvCharBuffer& out) const
{
    int n = GetUTF8Length(GetString(), false, GetLength());
    char* p = new (std::nothrow) char[(size_t)n + 1];
    if (!p) {
        out.Reset();
        return 0;
    }
    WideToUTF8(GetString(), p, true, GetLength());
    out.Attach(p, n);
    return n;
}

int KvString::ToLatin1Buffer(KvCharBuffer& out) const
{
    const int n = GetLength();
    char* p = new (std::nothrow) char[(size_t)n + 1];
    if (!p) {
        out.Reset();
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        uint32_t v = (uint32_t)GetString()[i];
        p[i] = v > 255 ? '?' : (char)(unsigned char)v;
    }
    p[n] = 0;
    out.Attach(p, n);
    return n;
}

int KvString::ToUTF16Buffer(KvUTF16Buffer& out) const
{
    int n = GetUTF16Length(GetString(), GetLength());
    uint16_t* p = new (std::nothrow) uint16_t[(size_t)n + 1];
    if (!p) {
        out.Reset();
        return 0;
    }
    WideToUTF16(GetString(), GetLength(), p);
    // WideToUTF16 adds no terminator, hence the extra unit in the allocation and this line.
    p[n] = 0;
    out.Attach(p, n);
    return n;
}

namespace {

template <class T>
int HandOver(KvTextBuffer<T>& from, KvOwnedPtr<T>& to)
{
    // The length must be read before Detach gives up the array.
    int n = from.GetLength();
    T* p = from.Detach();
    if (p)
        to.Set(p, KvOwnedPtr<T>::Owned | KvOwnedPtr<T>::IsArray);
    else
        to.Reset();
    return n;
}

} // namespace

int KvString::ToUTF8Buffer(KvOwnedPtr<char>& out) const
{
    KvCharBuffer b;
    ToUTF8Buffer(b);
    return HandOver(b, out);
}

int KvString::ToLatin1Buffer(KvOwnedPtr<char>& out) const
{
    KvCharBuffer b;
    ToLatin1Buffer(b);
    return HandOver(b, out);
}

int KvString::ToUTF16Buffer(KvOwnedPtr<uint16_t>& out) const
{
    KvUTF16Buffer b;
    ToUTF16Buffer(b);
    return HandOver(b, out);
}

// --- base64 and GUIDs ---------------------------------------------------------------------------------

void KvString::SetBase64(const void* data, int length)
{
    if (!data || length < 1) {
        Empty();
        return;
    }
    const KvByte* b = static_cast<const KvByte*>(data);
    // Every started group of three bytes gives four characters, and a line break comes between
    // lines of 64. 100 bytes need 34 * 4 = 136 characters and 135 / 64 = 2 breaks, 138 in all.
    // This must match what put writes below.
    int64_t chars = ((int64_t)length + 2) / 3 * 4;
    int64_t total = chars + (chars - 1) / 64;
    if (total > kMaxCount) {
        Empty();
        return;
    }
    KvString result;
    wchar_t* out = result.GetBuffer((int)total, true, false);
    if (!out)
        return;
    int pos = 0;
    int written = 0;
    auto put = [&](wchar_t c) {
        // The break goes in front of the next character and not behind the 64th, so the text never
        // ends with one.
        if (written > 0 && written % 64 == 0)
            out[pos++] = L'\n';
        out[pos++] = c;
        ++written;
    };
    for (int i = 0; i < length; i += 3) {
        // Three bytes fill 24 bits, which are read off as four groups of six; missing bytes count
        // as zero and their groups turn into padding. The single byte 0x4D gives "TQ==".
        uint32_t v = (uint32_t)b[i] << 16;
        int have = length - i;
        if (have > 1)
            v |= (uint32_t)b[i + 1] << 8;
        if (have > 2)
            v |= b[i + 2];
        put((wchar_t)kBase64[(v >> 18) & 63]);
        put((wchar_t)kBase64[(v >> 12) & 63]);
        put(have > 1 ? (wchar_t)kBase64[(v >> 6) & 63] : L'=');
        put(have > 2 ? (wchar_t)kBase64[v & 63] : L'=');
    }
    result.ReleaseBuffer(pos);
    *this = static_cast<KvString&&>(result);
}

bool KvString::DecodeBase64(KvBuffer& out) const
{
    out.Empty();
    std::vector<unsigned char> bytes;
    bytes.reserve((size_t)GetLength() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < GetLength(); ++i) {
        wchar_t c = GetString()[i];
        if (c == L'\r' || c == L'\n')
            continue;
        // Padding ends the data. The few bits still waiting in acc are filler and are dropped.
        if (c == L'=')
            break;
        int v = 0;
        if (c >= L'A' && c <= L'Z')
            v = c - L'A';
        else if (c >= L'a' && c <= L'z')
            v = c - L'a' + 26;
        else if (c >= L'0' && c <= L'9')
            v = c - L'0' + 52;
        else if (c == L'+')
            v = 62;
        else if (c == L'/')
            v = 63;
        acc = (acc << 6) | (uint32_t)v;
        bits += 6;
        // A byte is taken off as soon as eight bits are there. For "TQ==", 19 and 16 make 1232 in
        // 12 bits; shifted right by 4 this is 0x4D, and the four bits left are zero.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back((unsigned char)(acc >> bits));
            // Keeps only the bits not yet used, so acc stays small however long the text is.
            acc &= (1u << bits) - 1;
        }
    }
    if (!bytes.empty())
        out.Append(bytes.data(), (int64_t)bytes.size(), false);
    return true;
}

// Writes the given value in braces and upper case, or makes a new random one when guid is null.
void KvString::SetGUID(const KvGUID* guid)
{
    KvGUID g;
    if (guid) {
        g = *guid;
    } else {
        unsigned char r[16];
        // A failed or short read is replaced as a whole by a simple generator seeded from the
        // clock and the process id. It takes the top byte of each step, because the low bits of
        // such a generator repeat soonest.
        if (getrandom(r, sizeof(r), 0) != (ssize_t)sizeof(r)) {
            struct timespec ts;
            clock_gettime(CLOCK_REALTIME, &ts);
            uint64_t seed = (uint64_t)ts.tv_nsec * 6364136223846793005ULL ^ (uint64_t)getpid();
            for (int i = 0; i < 16; ++i) {
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                r[i] = (unsigned char)(seed >> 56);
            }
        }
        // Version 4 (random), RFC 4122 variant.
        r[6] = (unsigned char)((r[6] & 0x0F) | 0x40);
        // Only the top bits are fixed and the rest stay random: 0xAB in r[6] becomes 0x4B, and
        // 0xFF in r[8] becomes 0xBF.
        r[8] = (unsigned char)((r[8] & 0x3F) | 0x80);
        g.data1 = ((uint32_t)r[0] << 24) | ((uint32_t)r[1] << 16) | ((uint32_t)r[2] << 8) | r[3];
        g.data2 = (uint16_t)((r[4] << 8) | r[5]);
        g.data3 = (uint16_t)((r[6] << 8) | r[7]);
        memcpy(g.data4, r + 8, 8);
    }
    wchar_t buf[40];
    swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)g.data1,
             (unsigned)g.data2, (unsigned)g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3],
             g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    // 32 digits, four dashes and two braces make 38 characters.
    SetWideText(buf, 38);
}

bool KvString::ToGUID(KvGUID* guid) const
{
    if (!guid)
        return false;
    // Cleared at the start and filled only at the end, so after a failure the caller finds all
    // zeros and never half a value.
    memset(guid, 0, sizeof(*guid));
    const wchar_t* p = GetString();
    int len = GetLength();
    // The braces are optional but must come as a pair; either way exactly 36 characters have to
    // remain.
    if (len == 38 && p[0] == L'{' && p[37] == L'}') {
        ++p;
        len = 36;
    }
    if (len != 36)
        return false;
    unsigned char bytes[16];
    int k = 0;
    for (int i = 0; i < 36;) {
        // The dashes stand at fixed places with an even number of digits between them, so a pair
        // of digits never runs across a dash or past the end.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (p[i] != L'-')
                return false;
            ++i;
            continue;
        }
        int hi = KvHexDigitValue(p[i]);
        int lo = KvHexDigitValue(p[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[k++] = (unsigned char)(hi * 16 + lo);
        i += 2;
    }
    // The first digits are the high bytes, the order in which SetGUID prints them, so its text
    // reads back to the same value.
    guid->data1 = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) |
                  ((uint32_t)bytes[2] << 8) | bytes[3];
    guid->data2 = (uint16_t)((bytes[4] << 8) | bytes[5]);
    guid->data3 = (uint16_t)((bytes[6] << 8) | bytes[7]);
    memcpy(guid->data4, bytes + 8, 8);
    return true;
}

// --- files ----------------------------------------------------------------------------------------------

bool KvLoadTextBytes(const KvString& path, KvBuffer& bytes)
{
    return g_pfnKvLoadTextResource ? g_pfnKvLoadTextResource(path, bytes) : bytes.LoadFile(path);
}

// An empty path is a success with empty text. The old text is dropped first, so after any failure
// the string is empty. The last parameter isn't used.
bool KvString::LoadFromFile(const KvString& path, int encoding, int)
{
    Empty();
    if (path.IsEmpty())
        return true;
    KvBuffer bytes;
    if (!KvLoadTextBytes(path, bytes))
        return false;
    if (!SetFromBuffer(bytes, encoding)) {
        Empty();
        return false;
    }
    return true;
}

// The numbers mean the same as in SetFromBytes, so a text is read back with the encoding it was
// saved with. Encoding 1 loses characters above 255, which become question marks.
bool KvString::SaveToFile(const KvString& path, int encoding) const
{
    std::vector<unsigned char> bytes;
    const wchar_t* text = GetString();
    const int len = GetLength();
    switch (encoding) {
    case 1:
        bytes.resize((size_t)len);
        for (int i = 0; i < len; ++i)
            bytes[(size_t)i] = (uint32_t)text[i] > 255 ? '?' : (unsigned char)text[i];
        break;
    case 5:
        bytes.push_back(0xEF);
        bytes.push_back(0xBB);
        bytes.push_back(0xBF);
        AppendUTF8(bytes, text, len);
        break;
    case 2:
        AppendUTF8(bytes, text, len);
        break;
    case 3:
    case 4: {
        // Encoding 3 differs from 4 only in this mark, which lets SetFromBytes detect the form
        // with encoding 0.
        if (encoding == 3) {
            bytes.push_back(0xFF);
            bytes.push_back(0xFE);
        }
        std::vector<uint16_t> units((size_t)GetUTF16Length(text, len) + 1);
        int n = WideToUTF16(text, len, units.data());
        for (int i = 0; i < n; ++i) {
            // Written low byte first by hand, so the file is the same whatever the byte order of
            // the machine.
            bytes.push_back((unsigned char)(units[(size_t)i] & 0xFF));
            bytes.push_back((unsigned char)(units[(size_t)i] >> 8));
        }
        break;
    }
    default:
        // Encoding 0 ends up here too, since it only asks for detection when reading. No file has
        // been touched at this point, because the bytes are gathered completely before saving.
        return false;
    }
    KvUTF8Text name(path);
    return KvSaveFileAtomically(std::string(name.GetText(), (size_t)name.GetLength()), bytes.data(),
                                (int64_t)bytes.size(), false);
}

uint64_t HashText(const wchar_t* text, bool ignoreCase)
{
    return KvString::GetHash64(text, ignoreCase);
}
