/*
 * Holds a document's text as UTF-8 in one buffer, zero bytes after it, while callers may address
 * it by character. ByteOf and CharOf translate offsets through a table of character counts at
 * 64-byte block starts, which EnsureBlocks fills from the front on demand and Replace cuts back to
 * the part before an edit. Wide builds a decoded copy on request, and Replace then edits that copy
 * along with the bytes. These caches are filled from const methods, so reading can change the
 * object. Values that are no code points are kept in a stretched form and flagged, which selects
 * another decoder and another way of saving.
 */
#include "web/KvXMLText.h"

#include "core/KvFileSave.h"
#include "core/KvTextConvert.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// KvString reads at most this many bytes of UTF-8.
const int kMaxBytesRead = INT_MAX / 2;
// Room left below INT_MAX so that offsets and a terminator never overflow.
const int64_t kMaxTextBytes = INT_MAX - 64;
// Shifting a byte offset right by 6 gives its block: byte 130 lies in block 2, which starts at
// byte 128.
const int kBlockShift = 6;
const int kBlockBytes = 1 << kBlockShift;

// Zero bytes after the text: a scan that starts a little past the end (at an
// offset the index holds beyond it) still meets a terminator.
const int kPadding = 4;
// An empty text has no buffer; Bytes() returns this instead, so a scan meets a terminator there
// too.
const unsigned char kNoBytes[kPadding] = {0, 0, 0, 0};

// Bytes of a cell in the extended form: UTF-8 for Unicode characters, the
// same pattern stretched to 5, 6 and 7 bytes for values no character has.
inline int CellBytes(uint32_t v)
{
    // The limits are the payload sizes of each length: 7, 11, 16, 21, 26 and 31 bits. Seven bytes
    // carry 36 bits, enough for any uint32_t.
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : v < 0x80000000u ? 6 : 7;
}

// Fills the bytes from last to first, six bits each, so that what remains of v fits under the
// length marker in the lead byte. For 0x20AC the length is 3: AC is written, then 82, and the
// remaining 2 joins E0 to make E2. Returns the position after the cell.
inline unsigned char* PutCell(uint32_t v, unsigned char* out)
{
    if (v < 0x80)
    {
        *out = (unsigned char)v;
        return out + 1;
    }
    static const unsigned char lead[8] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
    const int n = CellBytes(v);
    for (int k = n - 1; k >= 1; --k)
    {
        out[k] = (unsigned char)(0x80 | (v & 0x3F));
        v >>= 6;
    }
    out[0] = (unsigned char)(lead[n] | v);
    return out + n;
}

// Characters (bytes that are no continuation byte) among n bytes.
inline int CountChars(const unsigned char* p, int n)
{
    int continuations = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t x;
        memcpy(&x, p + i, 8);
        // A continuation byte has bit 7 set and bit 6 clear. The shift brings each bit 6 under its
        // bit 7; what spills into the neighbouring byte lands in bit 0 and is masked off. One bit
        // per continuation byte is left, whatever the machine's byte order.
        continuations += __builtin_popcountll(x & ~(x << 1) & 0x8080808080808080ull);
    }
    for (; i < n; ++i)
        continuations += (p[i] & 0xC0) == 0x80;
    return n - continuations;
}

// Length of the well-formed UTF-8 before the first zero byte or the first
// ill-formed part (KvString's decoder's rules), and its characters.
// *clean is false when an ill-formed part stopped it.
size_t WellFormedPrefix(const unsigned char* p, size_t n, size_t* chars, bool* clean)
{
    size_t i = 0;
    size_t multi = 0;   // bytes beyond the first of multi-byte sequences
    *clean = true;
    while (i < n)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A bit is set for each byte that is zero or not ASCII, so the lowest set bit is the
            // distance to the first byte the scalar code below must judge.
            const int stop = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
            if (stop)
            {
                i += (size_t)__builtin_ctz((unsigned)stop);
                break;
            }
            i += 16;
        }
#endif
        // The vector loop can end exactly at n, where p[i] must not be read.
        if (i >= n)
            break;
        const unsigned c = p[i];
        if (c == 0)
            break;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int need;
        // Bounds for the second byte, narrowed below for four lead bytes: E0 and F0 would
        // otherwise admit overlong forms, ED surrogates, and F4 values above 10FFFF. C0 and C1 can
        // only begin overlong forms and fall through to the ill-formed branch.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            need = 1;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            need = 2;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            need = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        }
        else
        {
            *clean = false;
            break;
        }
        // The sequence's last byte is at i + need, so a sequence cut off by the end of the input
        // counts as ill-formed.
        if (i + (size_t)need >= n)
        {
            *clean = false;
            break;
        }
        bool ok = true;
        for (int k = 1; k <= need; ++k)
        {
            const unsigned b = p[i + (size_t)k];
            if (b < lo || b > hi)
            {
                ok = false;
                break;
            }
            // Only the second byte has a narrowed range; later ones take the full 80 to BF.
            lo = 0x80;
            hi = 0xBF;
        }
        if (!ok)
        {
            *clean = false;
            break;
        }
        i += (size_t)need + 1;
        // Bytes minus these gives characters: 61 C3 A9 ends with i = 3 and multi = 1, two
        // characters.
        multi += (size_t)need;
    }
    *chars = i - multi;
    return i;
}

} // namespace

// Reverses PutCell. The length comes from the lead byte alone and the following bytes are not
// checked, so p must stand on the first byte of a complete character.
wchar_t KvXMLText::DecodeOne(const unsigned char* p, int* length)
{
    const unsigned c = p[0];
    if (c < 0x80)
    {
        *length = 1;
        return (wchar_t)c;
    }
    int n;
    uint32_t v;
    if (c < 0xE0)
    {
        n = 2;
        v = c & 0x1F;
    }
    else if (c < 0xF0)
    {
        n = 3;
        v = c & 0x0F;
    }
    else if (c < 0xF8)
    {
        n = 4;
        v = c & 0x07;
    }
    else if (c < 0xFC)
    {
        n = 5;
        v = c & 0x03;
    }
    else if (c < 0xFE)
    {
        n = 6;
        v = c & 0x01;
    }
    else
    {
        // A lead byte of FE or above has no payload bits; the whole value comes from the six bytes
        // after it.
        n = 7;
        v = 0;
    }
    for (int k = 1; k < n; ++k)
        v = (v << 6) | (p[k] & 0x3F);
    *length = n;
    return (wchar_t)v;
}

KvXMLText::KvXMLText() {}

KvXMLText::KvXMLText(const KvXMLText& other)
{
    *this = other;
}

KvXMLText& KvXMLText::operator=(const KvXMLText& other)
{
    if (&other == this)
        return *this;
    // The padding is copied with the text. An empty source and a failed copy both leave this text
    // empty, not with its former content.
    if (other.m_bytes == 0 || !m_buffer.SetData(other.m_buffer.GetData(), (int64_t)other.m_bytes + kPadding))
    {
        Clear();
        return *this;
    }
    m_bytes = other.m_bytes;
    m_chars = other.m_chars;
    m_unusual = other.m_unusual;
    // The block table and the wide copy describe exactly these bytes, so they remain valid for the
    // copy.
    m_blockChars = other.m_blockChars;
    m_validBlocks = other.m_validBlocks;
    m_wide = other.m_wide;
    m_wideValid = other.m_wideValid;
    return *this;
}

KvXMLText::~KvXMLText() {}

void KvXMLText::Clear()
{
    m_buffer.Free();
    m_bytes = 0;
    m_chars = 0;
    m_unusual = false;
    m_blockChars.clear();
    m_blockChars.shrink_to_fit();
    m_validBlocks = 0;
    m_wide.Empty();
    m_wideValid = false;
}

const unsigned char* KvXMLText::Bytes() const
{
    return m_bytes ? m_buffer.GetData() : kNoBytes;
}

bool KvXMLText::Encode(const wchar_t* text, int count, KvBuffer& out, int reserveAfter, bool* unusual) const
{
    // Counted in 64 bits because a cell can take seven bytes: 400 million of them need 2.8
    // billion, more than an int holds.
    int64_t total = 0;
    bool odd = false;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t v = (uint32_t)text[i];
        total += CellBytes(v);
        odd |= !KvIsValidCodePoint(v);
    }
    *unusual = odd;
    if (total > kMaxTextBytes)
        return false;
    out.Empty();
    KvByte* dest = out.AddSpace(total + reserveAfter, false, 0, true);
    if (!dest)
        return false;
    if (!odd)
    {
        // Unicode characters only: the library's UTF-8 writer gives the same bytes.
        if (total)
            WideToUTF8(text, reinterpret_cast<char*>(dest), false, count);
    }
    else
    {
        unsigned char* o = dest;
        for (int i = 0; i < count; ++i)
            o = PutCell((uint32_t)text[i], o);
    }
    // Gives up the reserved bytes as length but keeps the room, so Assign can append its
    // terminator there.
    out.RemoveFromEnd(reserveAfter);
    return true;
}

bool KvXMLText::Assign(const wchar_t* text, int count)
{
    // This runs before text is read, so text must not point into this object's own wide copy. A
    // null or empty text then counts as success, and a failed encoding also ends in an empty text.
    Clear();
    if (!text || count <= 0)
        return true;
    bool odd = false;
    if (!Encode(text, count, m_buffer, kPadding, &odd))
    {
        Clear();
        return false;
    }
    // Taken before the padding is added, so m_bytes never includes the terminator.
    m_bytes = (int)m_buffer.GetLength();
    memset(m_buffer.AddSpace(kPadding, false, 0, true), 0, kPadding);   // room was reserved
    m_chars = count;
    m_unusual = odd;
    return true;
}

bool KvXMLText::AssignBytes(KvBuffer& bytes)
{
    Clear();
    const int64_t length = bytes.GetLength();
    if (length <= 0 || !bytes.GetData())
        return true;
    // Input beyond this limit is cut off, and the text also ends at the first zero byte.
    const size_t n = (size_t)std::min<int64_t>(length, kMaxBytesRead);
    const unsigned char* p = bytes.GetData();
    size_t chars = 0;
    bool clean = true;
    const size_t good = WellFormedPrefix(p, n, &chars, &clean);
    if (!clean)
    {
        // Ill-formed parts become U+FFFD: the library's decoder decides.
        KvString decoded;
        decoded.SetUTF8(reinterpret_cast<const char*>(p), (int)n);
        bytes.Free();
        return Assign(decoded.GetString(), decoded.GetLength());
    }
    if (good == 0)
    {
        bytes.Free();
        return true;
    }
    // Takes over the caller's buffer without copying; the following Free leaves the caller with an
    // empty one.
    m_buffer.Swap(bytes);
    bytes.Free();
    // The zero bytes go after the text, in the room the buffer has left
    // where it can.
    m_buffer.SetSize((int64_t)good);
    KvByte* end = m_buffer.AddSpace(kPadding, false, kPadding, true);
    if (!end)
    {
        Clear();
        return false;
    }
    memset(end, 0, kPadding);
    m_bytes = (int)good;
    m_chars = (int)chars;
    return true;
}

// Extends the table so that its first `blocks` entries are valid. Entry k is the number of
// characters whose first byte lies before byte k * 64; a character crossing a boundary belongs to
// the block it starts in. With two-byte characters throughout, the entries run 0, 32, 64. Entries
// below m_validBlocks are kept, and counting continues from the last of them.
void KvXMLText::EnsureBlocks(int blocks) const
{
    const int total = (m_bytes >> kBlockShift) + 1;
    if (blocks > total)
        blocks = total;
    if (blocks <= m_validBlocks)
        return;
    if ((int)m_blockChars.size() < total)
        m_blockChars.resize((size_t)total);
    const unsigned char* p = Bytes();
    int k = m_validBlocks;
    if (k == 0)
    {
        m_blockChars[0] = 0;
        k = 1;
    }
    for (; k < blocks; ++k)
        m_blockChars[(size_t)k] =
            m_blockChars[(size_t)k - 1] + (uint32_t)CountChars(p + ((size_t)(k - 1) << kBlockShift), kBlockBytes);
    m_validBlocks = blocks;
}

// An offset inside a character gives the index of the next one, as its first byte has already been
// counted: in C3 A9 61, byte 1 gives 1.
int KvXMLText::CharOf(int byteOffset) const
{
    if (byteOffset <= 0)
        return 0;
    if (byteOffset >= m_bytes)
        return m_chars;
    // Equal counts mean that each character is one byte, so both kinds of offset coincide and no
    // table is needed.
    if (m_chars == m_bytes)
        return byteOffset;
    const int k = byteOffset >> kBlockShift;
    EnsureBlocks(k + 1);
    const int start = k << kBlockShift;
    return (int)m_blockChars[(size_t)k] + CountChars(Bytes() + start, byteOffset - start);
}

int KvXMLText::CharsIn(int byteStart, int byteCount) const
{
    if (byteCount <= 0)
        return 0;
    if (m_chars == m_bytes)
        return byteCount;
    // Up to 256 bytes are counted directly, without extending the table. The range is not clamped
    // here, so it must lie within the text.
    if (byteCount <= 4 * kBlockBytes)
        return CountChars(Bytes() + byteStart, byteCount);
    return CharOf(byteStart + byteCount) - CharOf(byteStart);
}

int KvXMLText::ByteOf(int offset) const
{
    if (offset <= 0)
        return 0;
    if (offset >= m_chars)
        return m_bytes;
    if (m_chars == m_bytes)
        return offset;
    // The table grows by up to 1024 blocks, about 64 KB of text, at a time, so a lookup near the
    // start does not count the whole document.
    const int total = (m_bytes >> kBlockShift) + 1;
    // Count on until a block starts after the character.
    while (m_validBlocks < total && (m_validBlocks == 0 || (int)m_blockChars[(size_t)m_validBlocks - 1] <= offset))
        EnsureBlocks(std::min(total, m_validBlocks + 1024));
    // Finds the last block with no more than offset characters before it; entry 0 is 0, so
    // stepping back one is always possible. For 100 two-byte characters the entries are 0, 32, 64,
    // 96. Offset 40 selects block 1, and the scan goes from byte 64, character 32, over eight
    // characters to byte 80.
    const uint32_t* first = m_blockChars.data();
    const uint32_t* found = std::upper_bound(first, first + m_validBlocks, (uint32_t)offset) - 1;
    int b = (int)(found - first) << kBlockShift;
    int c = (int)*found;
    const unsigned char* p = Bytes();
    // The block may begin inside a character; its own first byte is the next
    // that is no continuation byte.
    for (;; ++b)
    {
        if ((p[b] & 0xC0) == 0x80)
            continue;
        if (c == offset)
            return b;
        ++c;
    }
}

// Expects a range inside the text that begins and ends at character boundaries; DecodeBytes clamps
// to the text's end but does not move to a boundary.
KvString KvXMLText::DecodeRange(int byteStart, int byteCount) const
{
    KvString result;
    if (byteCount <= 0)
        return result;
    const int chars = CharsIn(byteStart, byteCount);
    wchar_t* out = result.GetBuffer(chars, true, false);
    if (!out)
        return result;
    const unsigned char* p = Bytes() + byteStart;
    const unsigned char* end = p + byteCount;
    int o = 0;
    if (!m_unusual)
    {
        // Standard UTF-8; a zero byte stands for a zero character.
        while (p < end)
        {
            // The converter gets only pieces without zeros, and each zero byte is written as a
            // character of its own. Such bytes come from zero characters given to Assign or
            // Replace.
            const unsigned char* zero =
                static_cast<const unsigned char*>(memchr(p, 0, (size_t)(end - p)));
            const unsigned char* stop = zero ? zero : end;
            o += UTF8ToWide(reinterpret_cast<const char*>(p), (int)(stop - p), out + o);
            p = stop;
            if (zero)
            {
                out[o++] = 0;
                ++p;
            }
        }
    }
    else
    {
        while (p < end)
        {
            int n;
            out[o++] = DecodeOne(p, &n);
            p += n;
        }
    }
    result.ReleaseBuffer(o);
    return result;
}

KvString KvXMLText::DecodeBytes(int byteStart, int byteCount) const
{
    if (byteStart < 0 || byteCount <= 0 || byteStart >= m_bytes)
        return KvString();
    // Compared by subtraction, since byteStart + byteCount could overflow for a large count.
    if (byteCount > m_bytes - byteStart)
        byteCount = m_bytes - byteStart;
    return DecodeRange(byteStart, byteCount);
}

KvString KvXMLText::Range(int offset, int count) const
{
    if (count <= 0 || offset < 0 || offset >= m_chars)
        return KvString();
    if (count > m_chars - offset)
        count = m_chars - offset;
    if (m_wideValid)
        return KvString(m_wide.GetString() + offset, count);
    const int start = ByteOf(offset);
    return DecodeRange(start, ByteOf(offset + count) - start);
}

// Decodes the whole text on the first call. The reference is to a member that Replace and Clear
// change in place, so a caller who needs the old text must copy it.
const KvString& KvXMLText::Wide() const
{
    if (!m_wideValid)
    {
        m_wide = DecodeRange(0, m_bytes);
        m_wideValid = true;
    }
    return m_wide;
}

// Replaces count characters from offset. An offset outside the text fails, while a count reaching
// past the end is cut. Encoding, the size check and the growth of the buffer come before any
// change to the text, so a false return leaves it as it was.
bool KvXMLText::Replace(int offset, int count, const wchar_t* text, int textCount)
{
    if (offset < 0 || offset > m_chars)
        return false;
    if (count < 0)
        count = 0;
    if (count > m_chars - offset)
        count = m_chars - offset;
    if (textCount < 0 || !text)
        textCount = 0;
    if (count == 0 && textCount == 0)
        return true;
    KvBuffer encoded;
    bool odd = false;
    if (textCount && !Encode(text, textCount, encoded, 0, &odd))
        return false;
    // Both ends are looked up while the table still matches the bytes.
    const int b0 = ByteOf(offset);
    const int b1 = ByteOf(offset + count);
    const int64_t added = encoded.GetLength();
    const int64_t grown = (int64_t)m_bytes - (b1 - b0) + added;
    if (grown > kMaxTextBytes)
        return false;
    if (m_bytes == 0)
    {
        // Nothing held yet, not even the terminator.
        if (!m_buffer.AddSpace(added + kPadding, false, 0, true))
            return false;
        memcpy(m_buffer.GetData(), encoded.GetData(), (size_t)added);
        memset(m_buffer.GetData() + added, 0, kPadding);
    }
    else
    {
        // The buffer grows before the tail moves and shrinks after it. Putting xyz over the bc of
        // abcd gives b0 = 1, b1 = 3 and delta = 1: d and its four zero bytes move from 3 to 4,
        // then xyz goes in at 1.
        const int64_t delta = added - (b1 - b0);
        if (delta > 0 && !m_buffer.AddSpace(delta, false, m_bytes / 4 + 256, true))
            return false;
        // Fetched after AddSpace, which may have moved the buffer.
        KvByte* p = m_buffer.GetData();
        // The tail moves with its terminator.
        memmove(p + b0 + added, p + b1, (size_t)(m_bytes - b1) + kPadding);
        if (added)
            memcpy(p + b0, encoded.GetData(), (size_t)added);
        if (delta < 0)
            m_buffer.RemoveFromEnd(-delta);
    }
    m_bytes = (int)grown;
    m_chars += textCount - count;
    // Once set, the flag stays until the text is cleared, even if the odd value is replaced;
    // DecodeOne reads ordinary UTF-8 as well.
    m_unusual |= odd;
    // Entries up to the block holding b0 count only characters before the edit and stay right;
    // later ones are dropped. An edit at byte 130 keeps entries 0, 1 and 2.
    m_validBlocks = std::min(m_validBlocks, (b0 >> kBlockShift) + 1);
    if (m_wideValid)
    {
        // Kept in step, so that a reference to it sees the change.
        m_wide.Delete(offset, count);
        if (textCount)
        {
            // text is read again here, after m_wide has been cut, so it must not point into the
            // string Wide() returned.
            KvString piece(text, textCount);
            m_wide.InsertText(offset, piece);
        }
    }
    if (m_bytes == 0)
        Clear();
    return true;
}

bool KvXMLText::Save(const KvString& path) const
{
    // The stretched forms are not standard UTF-8, so such a text is written from its wide copy;
    // otherwise the held bytes go out unchanged, without the padding.
    if (m_unusual)
        return Wide().SaveToFile(path, 2);
    KvUTF8Text name(path);
    return KvSaveFileAtomically(std::string(name.GetText(), (size_t)name.GetLength()), Bytes(), m_bytes, false);
}
