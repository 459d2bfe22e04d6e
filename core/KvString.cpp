// KvString: block management, copy-on-write, and the search and edit members.
#include "core/KvString.h"

#include "core/KvStringGlobals.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

// Longest text a string holds; keeps every size computation inside int.
const int64_t kMaxLength = (int64_t)INT_MAX / 2;

inline int TextLength(const wchar_t* text)
{
    if (!text)
        return 0;
    size_t n = wcslen(text);
    return n > (size_t)kMaxLength ? (int)kMaxLength : (int)n;
}

// Text sits directly behind its KvStringHeader, so header + 1 is the first character. A string
// without text points at this shared block instead of at null, which lets members read m_pch and
// its header unchecked.
inline wchar_t* EmptyText()
{
    return reinterpret_cast<wchar_t*>(KvStringGlobals::GetEmptyBlock() + 1);
}

// The zero test is needed because wcschr also finds the terminator of the set; without it a zero
// character inside the text would count as a member. A null set has no members.
inline bool InSet(const wchar_t* set, wchar_t c)
{
    return set && c != 0 && wcschr(set, c) != nullptr;
}

// Capacity rule of GetBuffer: the next power of two, or a multiple of
// 1048576 characters above that.
int64_t RoundCapacity(int64_t need)
{
    // 1000 becomes 1024, and 1500000 becomes 2097152, two steps of 1048576. A need of 0 gives 1.
    const int64_t step = 1048576;
    if (need > step)
        return (need + step - 1) / step * step;
    int64_t cap = 1;
    while (cap < need)
        cap <<= 1;
    return cap;
}

// Index of text in [from, hay + hayLength), -1 when absent.
int FindIn(const wchar_t* hay, int hayLength, int start, const wchar_t* needle, int needleLength,
           bool caseSensitive)
{
    // Subtracting on the right avoids overflow and also turns away a needle longer than the text,
    // for which the difference is negative. An empty needle is reported as absent, and FindNth
    // relies on that to stop.
    if (needleLength <= 0 || start < 0 || start > hayLength - needleLength)
        return -1;
    if (caseSensitive) {
        const wchar_t first = needle[0];
        const int last = hayLength - needleLength;
        for (int i = start; i <= last; ++i) {
            // wmemchr jumps to the next place the first character occurs; its window ends at last,
            // so the wmemcmp below stays inside hay.
            const wchar_t* p = wmemchr(hay + i, first, (size_t)(last - i + 1));
            if (!p)
                return -1;
            i = (int)(p - hay);
            if (wmemcmp(p, needle, (size_t)needleLength) == 0)
                return i;
        }
        return -1;
    }
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    // The needle is folded once up front, the text one character at a time. LowerOf maps one
    // character to one, so indexes into both stay aligned.
    std::wstring folded(needle, (size_t)needleLength);
    for (auto& c : folded)
        c = g->LowerOf(c);
    const int last = hayLength - needleLength;
    for (int i = start; i <= last; ++i) {
        if (g->LowerOf(hay[i]) != folded[0])
            continue;
        int k = 1;
        while (k < needleLength && g->LowerOf(hay[i + k]) == folded[(size_t)k])
            ++k;
        if (k == needleLength)
            return i;
    }
    return -1;
}

} // namespace

// --- construction and the block ------------------------------------------------

KvString::KvString() : m_pch(EmptyText()) {}

KvString::KvString(const wchar_t* text) : m_pch(EmptyText())
{
    AssignChars(text, TextLength(text));
}

KvString::KvString(const wchar_t* text, int length) : m_pch(EmptyText())
{
    if (text && length < 0)
        length = TextLength(text);
    AssignChars(text, length);
}

KvString::KvString(const KvString& other) : m_pch(EmptyText())
{
    Assign(other);
}

// Takes over the block without touching its count, then points other at the shared empty block so
// that its destructor releases nothing of ours.
KvString::KvString(KvString&& other) noexcept : m_pch(other.m_pch)
{
    other.m_pch = EmptyText();
}

KvString::~KvString()
{
    Release();
}

KvString& KvString::operator=(const KvString& other)
{
    Assign(other);
    return *this;
}

// Swaps the two blocks instead of releasing one, so other leaves with this string's former text
// and gives it up when it is destroyed. Callers must not expect other to be empty afterwards.
KvString& KvString::operator=(KvString&& other) noexcept
{
    if (this != &other) {
        wchar_t* p = other.m_pch;
        other.m_pch = m_pch;
        m_pch = p;
    }
    return *this;
}

KvString& KvString::operator=(const wchar_t* text)
{
    SetWideText(text, -1);
    return *this;
}

// Gives up this string's hold on its block and falls back to the shared empty one, so the object
// stays usable. Static and arena blocks are not counted; a locked block has a single owner and
// goes straight back to its manager.
void KvString::Release()
{
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    if (r == KvStringStaticRefs || r == KvStringArenaRefs) {
        // never freed by a string
    } else if (r == KvStringLockedRefs) {
        h->manager->FreeBlock(h);
    } else if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last owner.
        // The acquire and release ordering makes writes by former owners visible before the block
        // is freed.
        h->manager->FreeBlock(h);
    }
    m_pch = EmptyText();
}

// Release may free the old block, so whatever is still needed from it has to be copied into the
// new one before this call.
void KvString::Adopt(KvStringHeader* header)
{
    Release();
    m_pch = reinterpret_cast<wchar_t*>(header + 1);
}

// Shares the source's block where that is allowed and copies the characters otherwise. A shared
// block is split later by PrepareWrite, when one of its owners wants to change it.
void KvString::Assign(const KvString& source)
{
    if (source.m_pch == m_pch)
        return;
    KvStringHeader* h = source.GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    if (r == KvStringStaticRefs) {
        Release();
        m_pch = source.m_pch;
        return;
    }
    if (r == KvStringLockedRefs || r == KvStringArenaRefs || h->manager != KvStringGlobals::GetInstance()) {
        // A block being written, an arena's or one from another manager:
        // take a copy.
        AssignChars(source.m_pch, source.GetLength());
        return;
    }
    h->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_pch = source.m_pch;
}

// Makes the block private to this string with room for capacity characters, keeping the first keep
// of them. Call it before writing through m_pch, and read m_pch afresh afterwards since it may
// have moved. On false nothing has changed.
bool KvString::PrepareWrite(int capacity, int keep)
{
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    // A count of 1 or the locked mark means no other string reads this block. Shared, static and
    // arena blocks fall through to a copy.
    if ((r == 1 || r == KvStringLockedRefs) && h->capacity >= capacity)
        return true;
    KvStringHeader* nh = KvStringGlobals::GetInstance()->AllocateBlock(capacity);
    if (!nh)
        return false;
    if (keep > (int)h->length)
        keep = (int)h->length;
    if (keep > capacity)
        keep = capacity;
    if (keep < 0)
        keep = 0;
    wchar_t* text = reinterpret_cast<wchar_t*>(nh + 1);
    if (keep > 0)
        wmemcpy(text, m_pch, (size_t)keep);
    // Capacity does not include the terminator: with keep equal to capacity this writes one
    // character further, and AllocateBlock is relied on to provide that place.
    text[keep] = 0;
    nh->length = keep;
    Adopt(nh);
    return true;
}

// Sets length and terminator together. The static empty block is shared and must not be written,
// hence the early return; otherwise the caller has to own the block by then.
void KvString::SetLengthInternal(int length)
{
    KvStringHeader* h = GetHeader();
    if (h->refs.load(std::memory_order_relaxed) == KvStringStaticRefs)
        return;
    h->length = length;
    m_pch[length] = 0;
}

void KvString::ShrinkBuffer()
{
    KvStringHeader* h = GetHeader();
    if (h->refs.load(std::memory_order_acquire) != 1)
        return;
    // Shrinks when more than 32 characters and at least a sixteenth of the capacity are unused.
    // Capacity 1000 with 900 used has slack 100 against 62 and shrinks; with 960 used, slack 40
    // stays.
    const intptr_t slack = h->capacity - h->length;
    if (slack <= 32 || slack < h->capacity / 16)
        return;
    KvStringHeader* nh = h->manager->ShrinkBlock(h, (int)h->length);
    if (nh)
        m_pch = reinterpret_cast<wchar_t*>(nh + 1);
}

void KvString::Empty()
{
    Release();
}

bool KvString::SetAt(int index, wchar_t c)
{
    int len = GetLength();
    if (index < 0 || index >= len || !PrepareWrite(len, len))
        return false;
    m_pch[index] = c;
    return true;
}

void KvString::SetWideText(const wchar_t* text, int count)
{
    if (!text) {
        Empty();
        return;
    }
    if (count < 0)
        count = TextLength(text);
    AssignChars(text, count);
}

// Null or a count of 0 or less empties the string, and a count over kMaxLength is cut to it.
// Should the allocation fail, the old text stays.
void KvString::AssignChars(const wchar_t* chars, int count)
{
    if (!chars || count <= 0) {
        Empty();
        return;
    }
    if (count > kMaxLength)
        count = (int)kMaxLength;
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    // chars may point into this string's own text, as when part of it is assigned back. wmemcpy
    // must not overlap, so such a source goes by way of a new block, and Adopt drops the old one
    // after the copy.
    bool overlaps = chars >= m_pch && chars <= m_pch + h->length;
    if (r == 1 && h->capacity >= count && !overlaps) {
        wmemcpy(m_pch, chars, (size_t)count);
        SetLengthInternal(count);
        return;
    }
    KvStringHeader* nh = KvStringGlobals::GetInstance()->AllocateBlock(count);
    if (!nh)
        return;
    wchar_t* text = reinterpret_cast<wchar_t*>(nh + 1);
    wmemcpy(text, chars, (size_t)count);
    text[count] = 0;
    nh->length = count;
    Adopt(nh);
}

void KvString::AssignHolderText(const wchar_t* block)
{
    if (!block) {
        Empty();
        return;
    }
    // SysStringLen reads the length stored in front of a BSTR, so block has to be one; a plain
    // wide string has no such prefix.
    AssignChars(block, SysStringLen(block));
}

KvString KvString::ConstructFromHolder(const wchar_t* block)
{
    KvString s;
    s.AssignHolderText(block);
    return s;
}

// --- appending ---------------------------------------------------------------------

void KvString::AppendChars(const wchar_t* chars, int count, int growBy)
{
    // Null adds nothing, which ReplaceMany uses for its optional open and close texts; a negative
    // count measures chars up to the terminator.
    if (!chars)
        return;
    if (count < 0)
        count = TextLength(chars);
    if (count == 0)
        return;
    int len = GetLength();
    if ((int64_t)len + count > kMaxLength)
        return;
    int need = len + count;
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    if (r == 1 && h->capacity >= need) {
        wmemmove(m_pch + len, chars, (size_t)count);
        SetLengthInternal(need);
        return;
    }
    int64_t cap = need;
    if (r == 1 || r == KvStringLockedRefs || len > 0) {
        // Growing: leave room so repeated appends stay linear.
        int64_t grown = growBy > 0 ? (int64_t)h->capacity + growBy : (int64_t)len + len / 2 + 16;
        // Without growBy, 100 characters plus 1 ask for 101 but get 100 + 50 + 16 = 166. Text put
        // into an empty string that does not own its block gets exactly the size it needs.
        if (grown > cap)
            cap = grown;
        if (cap > kMaxLength)
            cap = need;
    }
    KvStringHeader* nh = KvStringGlobals::GetInstance()->AllocateBlock((int)cap);
    if (!nh)
        return;
    wchar_t* text = reinterpret_cast<wchar_t*>(nh + 1);
    wmemcpy(text, m_pch, (size_t)len);
    // chars may lie inside the old block, which is still alive here.
    wmemcpy(text + len, chars, (size_t)count);
    text[need] = 0;
    nh->length = need;
    Adopt(nh);
}

KvString& KvString::operator+=(const KvString& other)
{
    if (IsEmpty())
        Assign(other);
    else
        AppendChars(other.m_pch, other.GetLength());
    return *this;
}

KvString& KvString::operator+=(const wchar_t* text)
{
    AppendChars(text, -1);
    return *this;
}

KvString& KvString::operator+=(wchar_t c)
{
    AppendChars(&c, 1);
    return *this;
}

// Joins up to six pieces with a single allocation by measuring them first; null and empty pieces
// are skipped. Pieces may point into this string, because the joined text is built in result while
// the old block is still alive.
void KvString::AppendPieces(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3,
                            const wchar_t* p4, const wchar_t* p5, const wchar_t* p6)
{
    const wchar_t* pieces[6] = {p1, p2, p3, p4, p5, p6};
    int lengths[6];
    int64_t total = GetLength();
    for (int i = 0; i < 6; ++i) {
        lengths[i] = TextLength(pieces[i]);
        total += lengths[i];
    }
    if (total > kMaxLength || total == GetLength())
        return;
    KvString result;
    wchar_t* out = result.GetBuffer((int)total, true, false);
    if (!out)
        return;
    int pos = GetLength();
    wmemcpy(out, m_pch, (size_t)pos);
    for (int i = 0; i < 6; ++i) {
        if (lengths[i] > 0) {
            wmemcpy(out + pos, pieces[i], (size_t)lengths[i]);
            pos += lengths[i];
        }
    }
    result.ReleaseBuffer(pos);
    *this = static_cast<KvString&&>(result);
}

KvString KvString::Concat(const KvString& a, const KvString& b)
{
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    KvString s;
    s.AppendPieces(a.m_pch, b.m_pch);
    return s;
}

KvString KvString::ConcatText(const KvString& a, const wchar_t* b)
{
    KvString s(a);
    s.AppendChars(b, -1);
    return s;
}

// Joins with exactly one slash and leaves one at the end: "a//" and "/b" give "a/b/". With an
// empty string the component keeps its leading slashes, so "/b" gives "/b/"; two empty parts stay
// empty.
void KvString::AppendPathComponent(const wchar_t* component)
{
    if (!component)
        component = L"";
    if (!IsEmpty()) {
        EnsureSingleTrailingChar(L'/');
        while (*component == L'/')
            ++component;
    }
    AppendChars(component, -1);
    if (!IsEmpty())
        EnsureSingleTrailingChar(L'/');
}

KvString operator+(const KvString& a, const KvString& b)
{
    return KvString::Concat(a, b);
}

KvString operator+(const KvString& a, const wchar_t* b)
{
    return KvString::ConcatText(a, b);
}

KvString operator+(const wchar_t* a, const KvString& b)
{
    KvString s;
    s.AppendPieces(a, b.GetString());
    return s;
}

KvString operator+(const KvString& a, wchar_t c)
{
    KvString s(a);
    s += c;
    return s;
}

// --- comparison ---------------------------------------------------------------------

int KvString::Compare(const wchar_t* text) const
{
    if (!text)
        text = L"";
    const wchar_t* a = m_pch;
    for (;; ++a, ++text) {
        // Difference of the first unequal characters by plain code value, not by locale, so "Z"
        // sorts before "a". Of two texts with a common start the shorter comes first, as its
        // terminator is 0.
        if (*a != *text)
            return (int)*a - (int)*text;
        if (!*a)
            return 0;
    }
}

int KvString::CompareNoCase(const wchar_t* text) const
{
    return KvStringGlobals::CompareNoCase(m_pch, text);
}

bool operator==(const KvString& a, const KvString& b)
{
    return a.GetLength() == b.GetLength() &&
           (a.GetString() == b.GetString() ||
            wmemcmp(a.GetString(), b.GetString(), (size_t)a.GetLength()) == 0);
}

bool operator==(const KvString& a, const wchar_t* b)
{
    return WideStringEqual(a.GetString(), b);
}

bool operator==(const wchar_t* a, const KvString& b)
{
    return WideStringEqual(a, b.GetString());
}

bool operator!=(const KvString& a, const KvString& b)
{
    return !(a == b);
}

bool operator!=(const KvString& a, const wchar_t* b)
{
    return !(a == b);
}

bool operator!=(const wchar_t* a, const KvString& b)
{
    return !(a == b);
}

bool operator<(const KvString& a, const KvString& b)
{
    return a.Compare(b.GetString()) < 0;
}

bool KvString::StartsWith(const wchar_t* text, bool ignoreCase) const
{
    int n = TextLength(text);
    // Empty or null text is no prefix here, so StartsWith(L"") is false.
    if (n == 0 || n > GetLength())
        return false;
    // Offering just the first n characters leaves index 0 as the one possible match and spares a
    // search through the rest.
    return FindIn(m_pch, n, 0, text, n, !ignoreCase) == 0;
}

bool KvString::EndsWith(const wchar_t* text, bool ignoreCase) const
{
    int n = TextLength(text);
    int len = GetLength();
    if (n == 0 || n > len)
        return false;
    return FindIn(m_pch, len, len - n, text, n, !ignoreCase) == len - n;
}

// Folds with LowerOf when asked, and multiplies by 65599 for each character: "ab" gives 97 * 65599
// + 98 = 6363201. Overflow wraps, as uint64_t arithmetic does.
uint64_t KvString::GetHash64(bool foldCase) const
{
    const KvStringGlobals* g = foldCase ? KvStringGlobals::GetInstance() : nullptr;
    uint64_t h = 0;
    const int len = GetLength();
    for (int i = 0; i < len; ++i) {
        wchar_t c = g ? g->LowerOf(m_pch[i]) : m_pch[i];
        h = h * 65599u + (uint32_t)c;
    }
    return h;
}

// Has to stay in step with the member version, so that plain text and a KvString holding the same
// characters hash alike. Runs to the terminator; null gives 0, the same as empty text.
uint64_t KvString::GetHash64(const wchar_t* text, bool foldCase)
{
    if (!text)
        return 0;
    const KvStringGlobals* g = foldCase ? KvStringGlobals::GetInstance() : nullptr;
    uint64_t h = 0;
    for (; *text; ++text)
        h = h * 65599u + (uint32_t)(g ? g->LowerOf(*text) : *text);
    return h;
}

// --- searching ---------------------------------------------------------------------------

int KvString::FindImpl(const wchar_t* text, int start, bool caseSensitive) const
{
    if (start < 0)
        start = 0;
    return FindIn(m_pch, GetLength(), start, text, TextLength(text), caseSensitive);
}

int KvString::Find(const wchar_t* text, int start) const
{
    return FindImpl(text, start, true);
}

int KvString::Find(wchar_t c, int start) const
{
    int len = GetLength();
    if (start < 0)
        start = 0;
    if (start >= len)
        return -1;
    const wchar_t* p = wmemchr(m_pch + start, c, (size_t)(len - start));
    return p ? (int)(p - m_pch) : -1;
}

int KvString::FindTextNoCase(const wchar_t* text, int start) const
{
    return FindImpl(text, start, false);
}

int KvString::ReverseFind(wchar_t c) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pch[i] == c)
            return i;
    return -1;
}

// Index of the n-th occurrence, counting from 1 and without overlaps: "aa" in "aaaa" is found at 0
// and 2, and n = 3 gives -1.
int KvString::FindNth(const wchar_t* text, int n, bool caseSensitive) const
{
    if (n < 1)
        return -1;
    int step = TextLength(text);
    int pos = -1;
    for (int i = 0; i < n; ++i) {
        pos = FindImpl(text, pos < 0 ? 0 : pos + step, caseSensitive);
        if (pos < 0)
            return -1;
    }
    return pos;
}

// Finds the span between two markers. *start and *end are -1 on failure, and both pointers may be
// null. An empty start marker begins the span at startIndex; an empty end marker succeeds only
// with restIfMissing, running to the end of the text.
bool KvString::FindBetween(int* start, int* end, const wchar_t* startMarker,
                           const wchar_t* endMarker, bool caseSensitive, int startIndex,
                           bool includeMarkers, bool nested, bool restIfMissing) const
{
    int dummyStart, dummyEnd;
    if (!start)
        start = &dummyStart;
    if (!end)
        end = &dummyEnd;
    *start = *end = -1;
    const int len = GetLength();
    const int startLen = TextLength(startMarker);
    const int endLen = TextLength(endMarker);
    if (startIndex < 0)
        startIndex = 0;
    if (startIndex > len)
        return false;
    int s = startLen > 0 ? FindIn(m_pch, len, startIndex, startMarker, startLen, caseSensitive)
                         : startIndex;
    if (s < 0)
        return false;
    const int inner = s + startLen;
    int pos = inner;
    int depth = 1;
    int e = -1;
    // Nested example, "a(b(c)d)e" with brackets as markers: the bracket at 3 raises depth to 2,
    // the one at 5 lowers it to 1, and the one at 7 ends the span, giving 2 to 7, "b(c)d". Without
    // nested the end marker at 5 is taken.
    while (endLen > 0) {
        int candidate = FindIn(m_pch, len, pos, endMarker, endLen, caseSensitive);
        if (candidate < 0)
            break;
        if (nested && startLen > 0) {
            int again = FindIn(m_pch, len, pos, startMarker, startLen, caseSensitive);
            // Equal start and end markers are found at the same place; the strict comparison then
            // lets it count as the end.
            if (again >= 0 && again < candidate) {
                ++depth;
                pos = again + startLen;
                continue;
            }
        }
        if (--depth == 0) {
            e = candidate;
            break;
        }
        pos = candidate + endLen;
    }
    if (e < 0) {
        if (!restIfMissing)
            return false;
        *start = includeMarkers ? s : inner;
        *end = len;
        return true;
    }
    *start = includeMarkers ? s : inner;
    *end = includeMarkers ? e + endLen : e;
    return true;
}

KvString KvString::GetBetweenOrRest(const wchar_t* startMarker, const wchar_t* endMarker,
                                    bool caseSensitive, int startIndex, bool includeMarkers,
                                    bool orRest, bool nested) const
{
    int s, e;
    // FindBetween takes nested before restIfMissing, the reverse of the order of this method's own
    // last two parameters.
    if (!FindBetween(&s, &e, startMarker, endMarker, caseSensitive, startIndex, includeMarkers,
                     nested, orRest))
        return KvString();
    return Mid(s, e - s);
}

KvString KvString::GetBetween(const wchar_t* startMarker, const wchar_t* endMarker) const
{
    return GetBetweenOrRest(startMarker, endMarker, true, 0, false, false, false);
}

// Cuts the text between markers and returns how many spans were cut. The kept parts are gathered
// in result and this string is replaced at the end, so the indexes from FindBetween stay valid
// throughout the loop.
int KvString::RemoveBetween(const wchar_t* startMarker, const wchar_t* endMarker,
                            bool caseSensitive, int startIndex, bool includeMarkers,
                            bool everyRange)
{
    const int len = GetLength();
    const int endLen = TextLength(endMarker);
    if (TextLength(startMarker) == 0 || endLen == 0)
        return 0;
    KvString result;
    int copied = 0;   // text before this index is already in result
    int pos = startIndex < 0 ? 0 : startIndex;
    int count = 0;
    int s, e;
    while (pos <= len &&
           FindBetween(&s, &e, startMarker, endMarker, caseSensitive, pos, includeMarkers, false,
                       false)) {
        result.AppendChars(m_pch + copied, s - copied);
        copied = e;
        ++count;
        // When the markers stay, copied rests at the end marker so that it is kept, while the
        // search resumes behind it; otherwise an end marker equal to the start marker would open
        // the next span.
        pos = includeMarkers ? e : e + endLen;
        if (!everyRange)
            break;
    }
    if (count == 0)
        return 0;
    result.AppendChars(m_pch + copied, len - copied);
    *this = static_cast<KvString&&>(result);
    return count;
}

KvString KvString::GetUntilChar(wchar_t c, bool wholeIfMissing, bool includeChar, int start) const
{
    if (start < 0)
        start = 0;
    // "key=value" with '=' gives "key", or "key=" with includeChar. Without the character,
    // wholeIfMissing returns everything from start.
    int i = Find(c, start);
    if (i < 0)
        return wholeIfMissing ? MidFrom(start) : KvString();
    return Mid(start, i - start + (includeChar ? 1 : 0));
}

KvString KvString::GetUntilOneOf(const wchar_t* set, bool wholeIfMissing, bool includeChar,
                                 int start) const
{
    if (start < 0)
        start = 0;
    const int len = GetLength();
    for (int i = start; i < len; ++i)
        if (InSet(set, m_pch[i]))
            return Mid(start, i - start + (includeChar ? 1 : 0));
    return wholeIfMissing ? MidFrom(start) : KvString();
}

KvString KvString::GetAfterLastChar(wchar_t c, bool wholeIfMissing, bool includeChar) const
{
    int i = ReverseFind(c);
    if (i < 0)
        return wholeIfMissing ? *this : KvString();
    return MidFrom(includeChar ? i : i + 1);
}

KvString KvString::GetAfterLastOneOf(const wchar_t* set, bool wholeIfMissing,
                                     bool includeChar) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (InSet(set, m_pch[i]))
            return MidFrom(includeChar ? i : i + 1);
    return wholeIfMissing ? *this : KvString();
}

// Returns the next token and moves position behind it; start with 0. Runs of delimiters count as
// one: "a,,b" gives "a" with position 1, then "b" with position 4, then an empty string with
// position -1, which marks the end.
KvString KvString::Tokenize(const wchar_t* delimiters, int& position) const
{
    const int len = GetLength();
    if (position < 0)
        return KvString();
    int i = position;
    while (i < len && InSet(delimiters, m_pch[i]))
        ++i;
    if (i >= len) {
        position = -1;
        return KvString();
    }
    int j = i;
    while (j < len && !InSet(delimiters, m_pch[j]))
        ++j;
    position = j;
    return Mid(i, j - i);
}

bool KvString::MatchesPattern(const wchar_t* pattern, bool caseSensitive) const
{
    if (!pattern)
        return IsEmpty();
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    const int len = GetLength();
    int i = 0;
    for (const wchar_t* p = pattern; *p; ++p, ++i) {
        if (i >= len)
            return false;
        wchar_t c = m_pch[i];
        if (*p == L'\\') {
            wchar_t k = p[1];
            if (k == L'#') {
                if (c < L'0' || c > L'9')
                    return false;
                ++p;
                continue;
            }
            if (k == L'a') {
                if (!g->IsAlpha(c))
                    return false;
                ++p;
                continue;
            }
            if (k == L'h') {
                if (!iswxdigit((wint_t)c) || (uint32_t)c > 127)
                    return false;
                ++p;
                continue;
            }
            // A backslash before another character stands for itself and is compared like the
            // rest.
            if (k == L'\\')
                ++p;
        }
        if (caseSensitive ? (c != *p) : (g->LowerOf(c) != g->LowerOf(*p)))
            return false;
    }
    return i == len;
}

bool KvString::ConsistsOf(bool letters, bool digits, const wchar_t* extra, int minLength,
                          int maxLength) const
{
    const int len = GetLength();
    if (len < minLength || len > maxLength)
        return false;
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    for (int i = 0; i < len; ++i) {
        wchar_t c = m_pch[i];
        if (letters && g->IsAlpha(c))
            continue;
        if (digits && c >= L'0' && c <= L'9')
            continue;
        if (InSet(extra, c))
            continue;
        return false;
    }
    return true;
}

// --- substrings -----------------------------------------------------------------------------

KvString KvString::Mid(int index, int count) const
{
    const int len = GetLength();
    if (index < 0)
        index = 0;
    if (index >= len || count <= 0)
        return KvString();
    // Written as a subtraction because index + count could overflow when count is INT_MAX.
    if (count > len - index)
        count = len - index;
    if (index == 0 && count == len)
        return *this;
    return KvString(m_pch + index, count);
}

KvString KvString::MidFrom(int index) const
{
    if (index <= 0)
        return *this;
    return Mid(index, GetLength() - index);
}

KvString KvString::Left(int count) const
{
    return Mid(0, count);
}

KvString KvString::Right(int count) const
{
    const int len = GetLength();
    if (count >= len)
        return *this;
    if (count <= 0)
        return KvString();
    return Mid(len - count, count);
}

// --- editing ----------------------------------------------------------------------------------

void KvString::Delete(int index, int count)
{
    const int len = GetLength();
    // Characters before the start use up part of the count: index -2 with count 5 deletes the
    // first 3.
    if (index < 0) {
        count += index;
        index = 0;
    }
    if (index >= len || count <= 0)
        return;
    if (count > len - index)
        count = len - index;
    if (index == 0 && count == len) {
        Empty();
        return;
    }
    if (!PrepareWrite(len, len))
        return;
    wmemmove(m_pch + index, m_pch + index + count, (size_t)(len - index - count));
    SetLengthInternal(len - count);
}

void KvString::DeleteFromStart(int count)
{
    Delete(0, count);
}

void KvString::DeleteFromEnd(int count)
{
    const int len = GetLength();
    if (count <= 0)
        return;
    if (count >= len) {
        Empty();
        return;
    }
    Delete(len - count, count);
}

// Returns the resulting length, which equals the old one when nothing was inserted or the
// allocation failed. index is held to 0 through len.
int KvString::InsertText(int index, const wchar_t* text)
{
    const int len = GetLength();
    if (index < 0)
        index = 0;
    if (index > len)
        index = len;
    int n = TextLength(text);
    if (n == 0)
        return len;
    if (index == len) {
        AppendChars(text, n);
        return GetLength();
    }
    if ((int64_t)len + n > kMaxLength)
        return len;
    // Put together in a separate string, because text may point into this one and the tail would
    // otherwise be moved over it.
    KvString result;
    wchar_t* out = result.GetBuffer(len + n, true, false);
    if (!out)
        return len;
    wmemcpy(out, m_pch, (size_t)index);
    wmemcpy(out + index, text, (size_t)n);
    wmemcpy(out + index + n, m_pch + index, (size_t)(len - index));
    result.ReleaseBuffer(len + n);
    *this = static_cast<KvString&&>(result);
    return GetLength();
}

int KvString::InsertChar(int index, wchar_t c)
{
    wchar_t text[2] = {c, 0};
    if (c == 0)
        return GetLength();
    return InsertText(index, text);
}

void KvString::TruncateAt(int position, bool removeChar)
{
    // Characters to keep: "abcdef" at 3 becomes "abc" with removeChar and "abcd" without. 64 bits,
    // as position + 1 overflows at INT_MAX.
    int64_t keep = removeChar ? (int64_t)position : (int64_t)position + 1;
    if (keep <= 0) {
        Empty();
        return;
    }
    if (keep < GetLength())
        DeleteFromEnd(GetLength() - (int)keep);
}

bool KvString::TruncateAtChar(wchar_t c, bool dropChar, int start)
{
    int i = Find(c, start);
    if (i < 0)
        return false;
    TruncateAt(i, dropChar);
    return true;
}

bool KvString::TruncateAtLastChar(wchar_t c, bool removeChar)
{
    int i = ReverseFind(c);
    if (i < 0)
        return false;
    TruncateAt(i, removeChar);
    return true;
}

bool KvString::RemoveThroughChar(wchar_t c, bool includeChar)
{
    int i = Find(c, 0);
    if (i < 0)
        return false;
    // "a=b" with '=' leaves "b" with includeChar and "=b" without.
    DeleteFromStart(includeChar ? i + 1 : i);
    return true;
}

int KvString::ReplaceChar(wchar_t from, wchar_t to)
{
    const int len = GetLength();
    int first = Find(from, 0);
    // PrepareWrite stands last, so a shared block is copied only once a change is certain.
    if (from == to || first < 0 || !PrepareWrite(len, len))
        return 0;
    int count = 0;
    for (int i = first; i < len; ++i) {
        if (m_pch[i] == from) {
            m_pch[i] = to;
            ++count;
        }
    }
    return count;
}

// Rebuilds the text in result from the stretches between hits. from and to may point into this
// string, since m_pch is not replaced until the end.
int KvString::ReplaceImpl(const wchar_t* from, const wchar_t* to, bool caseSensitive, int maxCount)
{
    const int fromLen = TextLength(from);
    const int toLen = TextLength(to);
    const int len = GetLength();
    if (fromLen == 0 || maxCount < 1)
        return 0;
    int hit = FindIn(m_pch, len, 0, from, fromLen, caseSensitive);
    if (hit < 0)
        return 0;
    KvString result;
    int copied = 0;
    int count = 0;
    while (hit >= 0 && count < maxCount) {
        result.AppendChars(m_pch + copied, hit - copied);
        result.AppendChars(to, toLen);
        copied = hit + fromLen;
        ++count;
        // Goes on behind the hit in the old text, so inserted text is not searched: "aa" to "b" in
        // "aaa" gives "ba".
        hit = FindIn(m_pch, len, copied, from, fromLen, caseSensitive);
    }
    result.AppendChars(m_pch + copied, len - copied);
    *this = static_cast<KvString&&>(result);
    return count;
}

int KvString::Replace(const wchar_t* from, const wchar_t* to)
{
    return ReplaceImpl(from, to, true, INT_MAX);
}

int KvString::ReplaceNoCase(const wchar_t* from, const wchar_t* to, int maxCount)
{
    return ReplaceImpl(from, to, false, maxCount);
}

// Replaces several texts in a single pass and returns the number of replacements. The earliest hit
// wins, and on a tie the pair with the lower index. With null replacements the found text is kept
// and just wrapped: "cat" with open "[" and close "]" turns "a cat" into "a [cat]".
int KvString::ReplaceMany(const wchar_t* const* finds, const wchar_t* const* replacements,
                          int pairCount, bool caseSensitive, int maxCount, const wchar_t* open,
                          const wchar_t* close)
{
    if (!finds || pairCount < 1 || maxCount < 1)
        return 0;
    const int len = GetLength();
    // Next occurrence of each find text at or after the scan position.
    int* hits = new int[(size_t)pairCount];
    int* lens = new int[(size_t)pairCount];
    for (int k = 0; k < pairCount; ++k) {
        lens[k] = TextLength(finds[k]);
        hits[k] = lens[k] > 0 ? FindIn(m_pch, len, 0, finds[k], lens[k], caseSensitive) : -1;
    }
    KvString result;
    int pos = 0;
    int count = 0;
    while (count < maxCount) {
        int best = -1;
        for (int k = 0; k < pairCount; ++k) {
            // Searches again when the stored hit lies behind pos, having been used or overlapped
            // by another. -1 stays -1, since a text absent earlier cannot turn up further on.
            if (hits[k] >= 0 && hits[k] < pos)
                hits[k] = FindIn(m_pch, len, pos, finds[k], lens[k], caseSensitive);
            if (hits[k] >= 0 && (best < 0 || hits[k] < hits[best]))
                best = k;
        }
        if (best < 0)
            break;
        int at = hits[best];
        result.AppendChars(m_pch + pos, at - pos);
        result.AppendChars(open, -1);
        if (replacements)
            result.AppendChars(replacements[best], -1);
        else
            result.AppendChars(m_pch + at, lens[best]);
        result.AppendChars(close, -1);
        pos = at + lens[best];
        ++count;
    }
    delete[] hits;
    delete[] lens;
    if (count == 0)
        return 0;
    result.AppendChars(m_pch + pos, len - pos);
    *this = static_cast<KvString&&>(result);
    return count;
}

// Returns the number of replacements. With trim, breaks at both ends are dropped and a run inside
// counts once; without it \r\n is one break and other \r or \n characters count singly. "a\r\n\nb"
// gives 1 with trim and 2 without.
int KvString::ReplaceLineBreaks(bool trim, const wchar_t* replacement)
{
    auto isBreak = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    int begin = 0;
    int end = GetLength();
    if (trim) {
        while (begin < end && isBreak(m_pch[begin]))
            ++begin;
        while (end > begin && isBreak(m_pch[end - 1]))
            --end;
    }
    KvString result;
    int count = 0;
    int copied = begin;
    for (int i = begin; i < end;) {
        if (!isBreak(m_pch[i])) {
            ++i;
            continue;
        }
        result.AppendChars(m_pch + copied, i - copied);
        result.AppendChars(replacement, -1);
        ++count;
        if (trim) {
            while (i < end && isBreak(m_pch[i]))
                ++i;
        } else if (m_pch[i] == L'\r' && i + 1 < end && m_pch[i + 1] == L'\n') {
            i += 2;
        } else {
            ++i;
        }
        copied = i;
    }
    // A count of 0 may still mean a change: with trim the ends alone can have been cut, and then
    // the shorter text is stored below while 0 is returned.
    if (count == 0 && begin == 0 && end == GetLength())
        return 0;
    result.AppendChars(m_pch + copied, end - copied);
    *this = static_cast<KvString&&>(result);
    return count;
}

int KvString::RemoveChars(const wchar_t* set)
{
    const int len = GetLength();
    int first = -1;
    for (int i = 0; i < len && first < 0; ++i)
        if (InSet(set, m_pch[i]))
            first = i;
    if (first < 0 || !PrepareWrite(len, len))
        return 0;
    // Compacts in place: out does not overtake i, so a character is read before its place is
    // overwritten. Removing '-' from "a-b-c" leaves out at 3 and returns 2.
    int out = first;
    for (int i = first; i < len; ++i)
        if (!InSet(set, m_pch[i]))
            m_pch[out++] = m_pch[i];
    SetLengthInternal(out);
    return len - out;
}

int KvString::RemoveChar(wchar_t c)
{
    const int len = GetLength();
    int first = Find(c, 0);
    if (first < 0 || !PrepareWrite(len, len))
        return 0;
    int out = first;
    for (int i = first; i < len; ++i)
        if (m_pch[i] != c)
            m_pch[out++] = m_pch[i];
    SetLengthInternal(out);
    return len - out;
}

// For '/', "a//" and "a" both become "a/". An empty string stays empty, whereas one made of
// nothing but c ends as a single c.
void KvString::EnsureSingleTrailingChar(wchar_t c)
{
    if (IsEmpty() || c == 0)
        return;
    TrimRightChar(c);
    *this += c;
}

// Counts up a trailing number: "name (9)" becomes "name (10)", or "name (1)" with reset. A name
// without one, or ending in a form such as " (0)" or " (007)", gets " (1)" added.
void KvString::IncrementNameNumber(bool reset)
{
    const int len = GetLength();
    // " (n)" with 1 to 4 digits, no leading zero.
    if (len >= 4 && m_pch[len - 1] == L')') {
        int d = len - 2;
        while (d >= 0 && m_pch[d] >= L'0' && m_pch[d] <= L'9')
            --d;
        int digits = len - 2 - d;
        if (digits >= 1 && digits <= 4 && d >= 1 && m_pch[d] == L'(' && m_pch[d - 1] == L' ' &&
            m_pch[d + 1] != L'0') {
            int n = 0;
            for (int i = d + 1; i < len - 1; ++i)
                n = n * 10 + (m_pch[i] - L'0');
            n = reset ? 1 : n + 1;
            // Takes off the digits and the closing bracket; the opening one stays, so buf supplies
            // the rest.
            DeleteFromEnd(digits + 1);
            wchar_t buf[16];
            swprintf(buf, 16, L"%d)", n);
            *this += buf;
            return;
        }
    }
    *this += L" (1)";
}

// --- case and white space ---------------------------------------------------------------------

void KvString::MakeLower()
{
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    const int len = GetLength();
    int i = 0;
    // Looks for the first character that would change, so text already in lower case keeps its
    // block shared.
    while (i < len && g->LowerOf(m_pch[i]) == m_pch[i])
        ++i;
    if (i == len || !PrepareWrite(len, len))
        return;
    for (; i < len; ++i)
        m_pch[i] = g->LowerOf(m_pch[i]);
}

void KvString::MakeUpper()
{
    const int len = GetLength();
    int i = 0;
    // Unlike MakeLower this relies on towupper, whose result depends on the C locale.
    while (i < len && (wchar_t)towupper((wint_t)m_pch[i]) == m_pch[i])
        ++i;
    if (i == len || !PrepareWrite(len, len))
        return;
    for (; i < len; ++i)
        m_pch[i] = (wchar_t)towupper((wint_t)m_pch[i]);
}

// Capitalises the first letter of words. Mode 1 also lowers the rest and writes the words in
// kUpperWords in capitals: "THE bbc NEWS" becomes "The BBC News". In other modes the remaining
// letters stay as they are.
void KvString::MakeTitleCase(int mode)
{
    static const wchar_t* const kUpperWords[] = {
        L"dj", L"mc", L"uk", L"usa", L"ep", L"lp", L"tv", L"bbc", L"ii", L"iii",
        L"iv", L"vi", L"vii", L"viii", L"ix", L"xi", L"xii", L"nyc", L"ost", nullptr};
    static const wchar_t kDelimiters[] = L". \\-&()_[];/";
    const int len = GetLength();
    if (len == 0 || !PrepareWrite(len, len))
        return;
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    int i = 0;
    while (i < len) {
        while (i < len && InSet(kDelimiters, m_pch[i]))
            ++i;
        int j = i;
        while (j < len && !InSet(kDelimiters, m_pch[j]))
            ++j;
        if (j > i) {
            if (mode == 1) {
                for (int k = i; k < j; ++k)
                    m_pch[k] = g->LowerOf(m_pch[k]);
                bool whole = false;
                // Runs after the word has been lowered, because the table is in lower case and
                // wmemcmp is exact.
                for (int w = 0; kUpperWords[w] && !whole; ++w)
                    whole = (int)wcslen(kUpperWords[w]) == j - i &&
                            wmemcmp(kUpperWords[w], m_pch + i, (size_t)(j - i)) == 0;
                if (whole) {
                    for (int k = i; k < j; ++k)
                        m_pch[k] = (wchar_t)towupper((wint_t)m_pch[k]);
                    i = j;
                    continue;
                }
            }
            m_pch[i] = (wchar_t)towupper((wint_t)m_pch[i]);
        }
        i = j;
    }
}

// Shared by the Trim members: mode 0 drops white space, 1 the character c, 2 the characters in
// set. The ends are found first, so nothing is copied when there is nothing to trim.
void KvString::TrimImpl(bool left, bool right, int mode, wchar_t c, const wchar_t* set)
{
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    auto drop = [&](wchar_t ch) {
        if (mode == 0)
            return g->IsSpace(ch);
        if (mode == 1)
            return ch == c;
        return InSet(set, ch);
    };
    const int len = GetLength();
    int begin = 0;
    int end = len;
    if (left)
        while (begin < end && drop(m_pch[begin]))
            ++begin;
    if (right)
        while (end > begin && drop(m_pch[end - 1]))
            --end;
    if (begin == 0 && end == len)
        return;
    if (begin == end) {
        Empty();
        return;
    }
    if (!PrepareWrite(len, len))
        return;
    if (begin > 0)
        wmemmove(m_pch, m_pch + begin, (size_t)(end - begin));
    SetLengthInternal(end - begin);
}

void KvString::Trim() { TrimImpl(true, true, 0, 0, nullptr); }
void KvString::TrimLeft() { TrimImpl(true, false, 0, 0, nullptr); }
void KvString::TrimRight() { TrimImpl(false, true, 0, 0, nullptr); }
void KvString::TrimChar(wchar_t c) { TrimImpl(true, true, 1, c, nullptr); }
void KvString::TrimLeftChar(wchar_t c) { TrimImpl(true, false, 1, c, nullptr); }
void KvString::TrimRightChar(wchar_t c) { TrimImpl(false, true, 1, c, nullptr); }
void KvString::TrimSet(const wchar_t* set) { TrimImpl(true, true, 2, 0, set); }
void KvString::TrimLeftSet(const wchar_t* set) { TrimImpl(true, false, 2, 0, set); }
void KvString::TrimRightSet(const wchar_t* set) { TrimImpl(false, true, 2, 0, set); }

// --- direct writing ---------------------------------------------------------------------------

wchar_t* KvString::GetBuffer(int minChars, bool exact, bool keepText)
{
    // Hands out m_pch for direct writing, with room for minChars characters plus the terminator.
    // The block is marked locked, which makes Assign copy it instead of sharing a text still being
    // written. ReleaseBuffer has to follow to set the length and lift the mark. Null means
    // failure, with the string unchanged.
    if (minChars < 0)
        minChars = 0;
    const int len = GetLength();
    int64_t need = minChars;
    if (keepText && len > need)
        need = len;
    int64_t cap = exact ? need : RoundCapacity(need);
    if (cap > kMaxLength)
        return nullptr;
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    // Compared with need, not cap, so a block large enough is reused even when rounding would ask
    // for more.
    if ((r == 1 || r == KvStringLockedRefs) && h->capacity >= need) {
        if (!keepText)
            SetLengthInternal(0);
        h->refs.store(KvStringLockedRefs, std::memory_order_release);
        return m_pch;
    }
    KvStringHeader* nh = KvStringGlobals::GetInstance()->AllocateBlock((int)cap);
    if (!nh)
        return nullptr;
    wchar_t* text = reinterpret_cast<wchar_t*>(nh + 1);
    int keep = keepText ? len : 0;
    if (keep > 0)
        wmemcpy(text, m_pch, (size_t)keep);
    text[keep] = 0;
    nh->length = keep;
    Adopt(nh);
    nh->refs.store(KvStringLockedRefs, std::memory_order_release);
    return m_pch;
}

void KvString::ReleaseBuffer(int length)
{
    KvStringHeader* h = GetHeader();
    intptr_t r = h->refs.load(std::memory_order_acquire);
    // Still the shared empty block, as after a failed GetBuffer on an empty string; it must not be
    // written.
    if (r == KvStringStaticRefs)
        return;
    const int cap = (int)h->capacity;
    // A negative length asks for a search for the terminator, bounded by the capacity because the
    // writer may not have left one. A length beyond the capacity is treated the same way.
    if (length < 0 || length > cap)
        length = (int)wcsnlen(m_pch, (size_t)cap);
    if (r == KvStringLockedRefs)
        h->refs.store(1, std::memory_order_release);
    SetLengthInternal(length);
}

void KvString::DebugOutput(bool) const {}

// Writes value in base 2 to 36, padded with zeros to width: 255 in base 16 with width 4 gives
// "00FF", or "00ff" with bit 0 of flags set. Another base empties the string and returns false.
bool KvString::SetUInt(uint64_t value, int width, int base, int flags)
{
    if (base < 2 || base > 36) {
        Empty();
        return false;
    }
    const wchar_t* digits = (flags & 1) ? L"0123456789abcdefghijklmnopqrstuvwxyz"
                                        : L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    wchar_t buf[72];
    int n = 0;
    // The test comes last, so 0 still gives one digit. 64 digits cover a full uint64_t in base 2,
    // and the limit on width keeps the padding inside buf.
    do {
        buf[n++] = digits[value % (uint64_t)base];
        value /= (uint64_t)base;
    } while (value && n < 64);
    if (width > 64)
        width = 64;
    while (n < width)
        buf[n++] = L'0';
    // Digits came out lowest first, so they are reversed together with the padding.
    for (int i = 0; i < n / 2; ++i) {
        wchar_t t = buf[i];
        buf[i] = buf[n - 1 - i];
        buf[n - 1 - i] = t;
    }
    AssignChars(buf, n);
    return true;
}

KvString KvStringFromInt(int value, int minDigits, int radix, int flags)
{
    KvString s;
    s.SetInt(value, minDigits, radix, flags);
    return s;
}
