// KvStringArray and KvUniqueStringArray.
#include "core/KvStringArray.h"

#include "core/KvStringGlobals.h"

#include <cwchar>
#include <unordered_map>

// Null until something is installed, and texts still compare then. The pointer is read afresh for
// each pair, so replacing it during a sort would mix two orders, and replacing it later can make
// IsSorted reject an array sorted before. The function must return a negative, zero or positive
// number, because the callers test its sign.
int (*g_pfnKvStringCompare)(const KvString& a, const KvString& b) = nullptr;
// Consulted only after CompareMode4 has found no deciding backslash; while null, the decision
// passes to CompareMode1 and so to the other pointer, if that one is set.
int (*g_pfnKvStringCompareForSort)(const KvString& a, const KvString& b) = nullptr;

namespace {

// Null counts as length 0. The cap of INT_MAX / 2 keeps the cast to int in range and ends the scan
// of a longer text there.
inline int TextLength(const wchar_t* text)
{
    return text ? (int)wcsnlen(text, (size_t)INT_MAX / 2) : 0;
}

int CompareMode1(const KvString& a, const KvString& b)
{
    if (g_pfnKvStringCompare)
        return g_pfnKvStringCompare(a, b);
    return a.CompareNoCase(b);
}

// Mode 1 order, except that where the texts first differ a backslash sorts
// before every other character.
int CompareMode4(const KvString& a, const KvString& b)
{
    // Only positions present in both texts are looked at. For "a" and "a\b" the loop finds no
    // difference, and the comparison after it decides.
    const int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    for (int i = 0; i < n; ++i) {
        wchar_t ca = a.GetString()[i];
        wchar_t cb = b.GetString()[i];
        // Characters that differ only in case are passed over, so the first real difference
        // counts. In "Ab\c" and "aB c" that is index 2, and the text with the backslash comes
        // first.
        if (ca == cb || g->LowerOf(ca) == g->LowerOf(cb))
            continue;
        if (ca == L'\\')
            return -1;
        if (cb == L'\\')
            return 1;
        // Neither side has a backslash at the first real difference, so backslashes further on
        // must not affect the order. The complete texts go to the ordinary comparison.
        break;
    }
    if (g_pfnKvStringCompareForSort)
        return g_pfnKvStringCompareForSort(a, b);
    return CompareMode1(a, b);
}

int CompareByMode(const KvString& a, const KvString& b, int mode)
{
    if (mode == 1)
        return CompareMode1(a, b);
    if (mode == 4)
        return CompareMode4(a, b);
    return a.Compare(b);
}

// Carries the mode into the array's sort, whose comparison interface has no parameter for it.
// Sorting and IsSorted both end in CompareByMode, which keeps them agreed on what sorted means.
class ModeComparer : public IKvQSortCompare<KvString>
{
public:
    explicit ModeComparer(int mode) : m_mode(mode) {}
    int Compare(const KvString* a, const KvString* b) override { return CompareByMode(*a, *b, m_mode); }

private:
    int m_mode;
};

// Shared by searching, removal, replacement and the unique array. There the folding chosen here
// must match the folding of the hash, or equal texts would be looked up under different hashes.
bool ElementEquals(const KvString& element, const wchar_t* text, bool caseSensitive)
{
    return caseSensitive ? element == text : element.CompareNoCase(text) == 0;
}

} // namespace

void KvStringArray::Append(const KvStringArray& other)
{
    // SetSize changes this array's own count, which is also the loop bound when both are the same
    // object. With 2 elements the loop would run to 4 instead of 2 and write at indexes 4 and 5,
    // past the new end.
    if (&other == this) {
        KvStringArray copy(other);
        Append(copy);
        return;
    }
    const int base = GetCount();
    if (!SetSize(base + other.GetCount()))
        return;
    for (int i = 0; i < other.GetCount(); ++i)
        ElementAt(base + i) = other.GetAt(i);
}

void KvStringArray::SafeRemoveAt(int index, int count)
{
    if (index < 0 || count < 1)
        return;
    RemoveAt(index, count);
}

void KvStringArray::SetFromCommandLine(int argc, const char* const* argv)
{
    RemoveAll(false);
    // Starting at 1 leaves out argv[0]. A null argv or an argc below 2 leaves the array empty.
    for (int i = 1; i < argc && argv; ++i)
        KvArray<KvString>::Add(KvString::FromUTF8(argv[i]));
}

int KvStringArray::Find(const wchar_t* text, bool caseSensitive, bool whole) const
{
    return FindEx(text, caseSensitive, whole, false);
}

int KvStringArray::FindEx(const wchar_t* text, bool caseSensitive, bool whole, bool prefix) const
{
    if (!text)
        text = L"";
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        const KvString& e = GetAt(i);
        bool hit;
        // The prefix test wins over whole when both are set. Empty text matches the first element
        // in a prefix or substring search, while a whole search still needs an element that is
        // itself empty.
        if (prefix)
            hit = *text == 0 || e.StartsWith(text, !caseSensitive);
        else if (whole)
            hit = ElementEquals(e, text, caseSensitive);
        else
            hit = *text == 0 || (caseSensitive ? e.Find(text) : e.FindTextNoCase(text)) >= 0;
        if (hit)
            return i;
    }
    return -1;
}

bool KvStringArray::IsSorted(int mode, bool ascending) const
{
    for (int i = 1; i < GetCount(); ++i) {
        int c = CompareByMode(GetAt(i - 1), GetAt(i), mode);
        // Equal neighbours pass in both directions, and fewer than two elements count as sorted.
        if (ascending ? c > 0 : c < 0)
            return false;
    }
    return true;
}

int KvStringArray::GetIndexFromOffset(int offset, int* offsetInside) const
{
    if (offsetInside)
        *offsetInside = -1;
    if (offset < 0)
        return -1;
    // A 64-bit sum, because the lengths together may exceed an int even though each one fits.
    int64_t start = 0;
    for (int i = 0; i < GetCount(); ++i) {
        int len = GetAt(i).GetLength();
        // Lengths 3, 0 and 2 with offset 3: the first element covers 0 to 2, the empty one covers
        // nothing, so the result is index 2 with inside offset 0. An offset equal to the total
        // length belongs to no element.
        if (offset < start + len) {
            if (offsetInside)
                *offsetInside = (int)(offset - start);
            return i;
        }
        start += len;
    }
    return -1;
}

KvString KvStringArray::Join(const wchar_t* delimiter, int first, int count, bool* stoppedEarly) const
{
    const int n = GetCount();
    if (first < 0)
        first = 0;
    int last = n;   // one past the last joined element
    // The sum is taken in 64 bits so that a large count cannot overflow. A negative count, or one
    // reaching past the end, leaves last at n.
    if (count >= 0 && (int64_t)first + count < n)
        last = first + count;
    if (stoppedEarly)
        *stoppedEarly = last < n;
    KvString result;
    if (first >= last)
        return result;
    const int delimLength = TextLength(delimiter);
    // The exact size is worked out first so that one buffer is enough. "ab", "c" and "def" joined
    // by ", " need 2 * 2 + 6 = 10 characters. The range holds at least one element here, so the
    // delimiter count cannot be negative.
    int64_t total = (int64_t)delimLength * (last - first - 1);
    for (int i = first; i < last; ++i)
        total += GetAt(i).GetLength();
    // A result too long for the buffer size comes back empty, with stoppedEarly already set from
    // the range alone.
    if (total > INT_MAX / 2)
        return result;
    if (last - first == 1)
        return GetAt(first);
    wchar_t* out = result.GetBuffer((int)total, true, false);
    if (!out)
        return result;
    int pos = 0;
    for (int i = first; i < last; ++i) {
        if (i > first && delimLength) {
            wmemcpy(out + pos, delimiter, (size_t)delimLength);
            pos += delimLength;
        }
        const KvString& e = GetAt(i);
        wmemcpy(out + pos, e.GetString(), (size_t)e.GetLength());
        pos += e.GetLength();
    }
    result.ReleaseBuffer(pos);
    return result;
}

KvString KvStringArray::JoinByChar(wchar_t c) const
{
    // A zero character makes an empty delimiter, so the elements are then joined with nothing
    // between them.
    wchar_t delimiter[2] = {c, 0};
    return Join(delimiter);
}

void KvStringArray::SplitImpl(const KvString& whole, const KvString& delimiter, bool trim,
                              bool skipEmptyText, int itemLimit)
{
    const int len = whole.GetLength();
    const int delimLength = delimiter.GetLength();
    if (len == 0) {
        // The one place where skipEmptyText matters: it concerns an empty source text, not empty
        // pieces within a longer one.
        if (!skipEmptyText)
            KvArray<KvString>::Add(KvString());
        return;
    }
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    const wchar_t* text = whole.GetString();
    int pos = 0;
    int pieces = 0;
    for (;;) {
        // The last piece takes the rest of the text unsearched. With a limit of 2, "a,b,c" gives
        // "a" and "b,c". An empty delimiter makes the first piece the last, so the whole text is
        // one piece.
        bool last = delimLength == 0 || (itemLimit > 0 && pieces == itemLimit - 1);
        int hit = last ? -1 : whole.Find(delimiter, pos);
        int end = hit < 0 ? len : hit;
        int begin = pos;
        if (trim) {
            while (begin < end && g->IsSpace(text[begin]))
                ++begin;
            while (end > begin && g->IsSpace(text[end - 1]))
                --end;
        }
        // An undivided, untrimmed text is added as the string already at hand instead of being
        // built again from its characters.
        if (begin == 0 && end == len)
            KvArray<KvString>::Add(whole);
        else
            KvArray<KvString>::Add(KvString(text + begin, end - begin));
        ++pieces;
        if (hit < 0)
            break;
        pos = hit + delimLength;
        if (trim)
            while (pos < len && g->IsSpace(text[pos]))
                ++pos;
        // In "a,,b," the pieces are "a", an empty one and "b"; the last delimiter moves pos to 5,
        // the length, and the loop ends.
        if (pos >= len)
            break;   // a delimiter at the very end adds no piece
    }
}

// The text and the delimiter are copied before the array changes: either may
// be one of its own elements.
void KvStringArray::Split(const wchar_t* text, const wchar_t* delimiter, bool trim, bool skipEmptyText)
{
    const KvString whole(text, TextLength(text)), delim(delimiter, TextLength(delimiter));
    RemoveAll(false);
    SplitImpl(whole, delim, trim, skipEmptyText, 0);
}

void KvStringArray::Split(const wchar_t* text, const wchar_t* delimiter, int itemLimit, bool skipEmptyText)
{
    const KvString whole(text, TextLength(text)), delim(delimiter, TextLength(delimiter));
    RemoveAll(false);
    SplitImpl(whole, delim, false, skipEmptyText, itemLimit);
}

void KvStringArray::AppendSplit(const wchar_t* text, const wchar_t* delimiter, bool trim,
                                bool skipEmptyText)
{
    // The temporaries live until the call returns, so adding elements cannot pull the source text
    // away while it is being split.
    SplitImpl(KvString(text, TextLength(text)), KvString(delimiter, TextLength(delimiter)), trim, skipEmptyText, 0);
}

void KvStringArray::SplitByChar(const wchar_t* text, wchar_t c)
{
    const wchar_t delimiter[2] = {c, 0};
    const KvString whole(text, TextLength(text));
    RemoveAll(false);
    // A zero character gives an empty delimiter, and the text then stays in one piece.
    SplitImpl(whole, delimiter, false, true, 0);
}

void KvStringArray::RemoveDuplicates()
{
    // Folded hash -> indexes of kept elements with that hash.
    std::unordered_multimap<uint64_t, int> seen;
    seen.reserve((size_t)GetCount());
    int out = 0;
    const int n = GetCount();
    // Kept elements are packed towards the front, with out never ahead of i, so nothing unread is
    // overwritten. "A", "b", "a", "C" keeps 0 and 1, drops "a", moves "C" to index 2 and cuts the
    // tail from 3.
    for (int i = 0; i < n; ++i) {
        const KvString& e = GetAt(i);
        uint64_t h = e.GetHash64(true);
        bool duplicate = false;
        auto range = seen.equal_range(h);
        // Equal hashes only make candidates; the comparison decides. The map stores packed
        // positions, which stay valid because a kept element does not move again.
        for (auto it = range.first; it != range.second && !duplicate; ++it)
            duplicate = GetAt(it->second).CompareNoCase(e) == 0;
        if (duplicate)
            continue;
        if (out != i)
            ElementAt(out) = GetAt(i);
        seen.emplace(h, out);
        ++out;
    }
    if (out < n)
        RemoveAt(out, n - out);
}

int KvStringArray::RemoveString(const wchar_t* text, bool caseSensitive)
{
    int count = 0;
    // Going backwards means a removal shifts only elements that were already checked, so none is
    // skipped.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (ElementEquals(GetAt(i), text, caseSensitive)) {
            RemoveAt(i, 1);
            ++count;
        }
    }
    return count;
}

int KvStringArray::ReplaceElements(const wchar_t* text, const wchar_t* replacement, bool caseSensitive)
{
    KvString value(replacement);
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        if (ElementEquals(GetAt(i), text, caseSensitive)) {
            ElementAt(i) = value;
            ++count;
        }
    }
    return count;
}

void KvStringArray::Sort(int mode)
{
    if (GetCount() < 2)
        return;
    ModeComparer comparer(mode);
    KvArray<KvString>::Sort(&comparer);
}

KvString KvStringArray::ToTokenText() const
{
    KvString text;
    KvString::AppendTokenInt(text, 1);
    KvString::AppendTokenInt(text, GetCount());
    for (int i = 0; i < GetCount(); ++i)
        KvString::AppendToken(text, GetAt(i));
    return text;
}

bool KvStringArray::FromTokenText(const wchar_t* text)
{
    RemoveAll(false);
    if (!text)
        return false;
    int pos = 0;
    // The fallbacks 0 here and -1 below are values that the two tests reject. pos carries on from
    // token to token, so the reads must keep the order in which ToTokenText writes.
    if (KvString::ReadTokenInt(text, &pos, 0) != 1)
        return false;
    int count = KvString::ReadTokenInt(text, &pos, -1);
    if (count < 0)
        return false;
    KvString element;
    for (int i = 0; i < count; ++i) {
        if (!KvString::ReadToken(text, &pos, element))
            return false;
        KvArray<KvString>::Add(element);
    }
    return true;
}

// --- KvString members that fill arrays -----------------------------------------------

bool KvString::GetAllBetween(KvStringArray& result, const wchar_t* startMarker,
                             const wchar_t* endMarker, bool caseSensitive, int startIndex,
                             bool includeMarkers, bool nested) const
{
    result.RemoveAll(false);
    const int endLength = TextLength(endMarker);
    int pos = startIndex < 0 ? 0 : startIndex;
    int s, e;
    while (pos <= GetLength() &&
           FindBetween(&s, &e, startMarker, endMarker, caseSensitive, pos, includeMarkers, nested,
                       false)) {
        result.Add(Mid(s, e - s));
        // Without markers the match ends before the end marker, which must be stepped over so that
        // it is not taken for a start marker. For "[a][b]" the first match is 1 to 2, and the
        // search goes on at 3.
        int next = includeMarkers ? e : e + endLength;
        // Forces progress when a match ends where the search began; otherwise the loop would find
        // it forever.
        if (next <= pos)
            next = pos + 1;
        pos = next;
    }
    return result.GetCount() > 0;
}

// --- KvUniqueStringArray --------------------------------------------------------------

int KvUniqueStringArray::Add(const wchar_t* text)
{
    if (!text)
        text = L"";
    // The hash ignores case exactly when the comparison does, and it is passed on to the lookup so
    // that it is computed once.
    const uint64_t hash = KvString::GetHash64(text, !m_bExact);
    if (Find(text, hash) >= 0)
        return -1;
    const int index = m_array.Add(text);
    // An element that could not be stored must not enter the index, which would then point at a
    // missing place. The caller gets -1, as for a duplicate.
    if (index >= 0)
        m_index.emplace(hash, index);
    return index;
}

int KvUniqueStringArray::Find(const wchar_t* text) const
{
    if (!text)
        text = L"";
    return Find(text, KvString::GetHash64(text, !m_bExact));
}

int KvUniqueStringArray::Find(const wchar_t* text, uint64_t hash) const
{
    auto range = m_index.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (ElementEquals(m_array.GetAt(it->second), text, m_bExact))
            return it->second;
    }
    return -1;
}

void KvUniqueStringArray::RemoveAt(int index, int count)
{
    if (index < 0 || index >= m_array.GetCount() || count < 1)
        return;
    // Comparing with the remaining number avoids adding index and count, which could overflow.
    if (count > m_array.GetCount() - index)
        count = m_array.GetCount() - index;
    m_array.RemoveAt(index, count);
    // The later elements moved up: index them again.
    m_index.clear();
    // The index stores positions, so after removing element 1 of 4 the entries for 2 and 3 would
    // be wrong. Rebuilding rehashes all remaining texts, which makes one call with a count cheaper
    // than many single removals.
    for (int i = 0; i < m_array.GetCount(); ++i)
        m_index.emplace(m_array.GetAt(i).GetHash64(!m_bExact), i);
}

void KvUniqueStringArray::RemoveAll(bool freeStorage)
{
    m_array.RemoveAll(freeStorage);
    // Array and index must be emptied together, or a later lookup would use positions that are
    // gone.
    m_index.clear();
}
