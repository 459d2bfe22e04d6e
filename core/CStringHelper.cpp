/*
 * Compares, sorts and searches wide strings, treating null as empty text. Comparisons pass through
 * one chain: Compare settles empty values and leading articles, then CompareCore walks both texts,
 * taking digit runs by value and other characters through SortChar, which Find also uses so that
 * matching and ordering fold alike. The sort flags and the article list are atomics read afresh
 * during each comparison, so changing them in the middle of a sort can make its order
 * inconsistent. Constructing a helper publishes it in g_current and installs the callbacks the
 * string arrays sort with; GetCurrent falls back to a built-in helper when none is published.
 */
#include "core/CStringHelper.h"

#include "core/KvQSort.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include <cwchar>

namespace {

// Base letters of U+00C0..U+017F; '.' keeps the character as it is.
const char kAccentBase[] =
    "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk.LlLlLlL"
    "lLlNnNnNnn..OoOoOo..RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// 192 characters plus the terminating zero; a dropped or doubled letter in the table would shift
// the entries after it.
static_assert(sizeof(kAccentBase) == 0x180 - 0xC0 + 1, "one entry per character");

const wchar_t kEmpty[] = L"";

inline const wchar_t* Safe(const wchar_t* text)
{
    return text ? text : kEmpty;
}

inline bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

const wchar_t* SkipIgnored(const wchar_t* text)
{
    while (*text && CStringHelper::IsIgnoredLeadingChar(*text))
        ++text;
    return text;
}

// Compares the digit runs at *pa and *pb by value and moves both past them.
// Works on the digits themselves, so runs of any length compare correctly.
int CompareDigitRuns(const wchar_t*& pa, const wchar_t*& pb)
{
    // Leading zeros go but the last digit stays, so "007" becomes "7" and "000" becomes "0". Texts
    // that differ only in such zeros compare equal.
    while (*pa == L'0' && IsAsciiDigit(pa[1]))
        ++pa;
    while (*pb == L'0' && IsAsciiDigit(pb[1]))
        ++pb;
    const wchar_t* ea = pa;
    const wchar_t* eb = pb;
    while (IsAsciiDigit(*ea))
        ++ea;
    while (IsAsciiDigit(*eb))
        ++eb;
    int result = 0;
    // Without leading zeros the longer run is the larger number: "10" beats "9" by two digits to
    // one. Equal lengths are decided by the first differing digit.
    if (ea - pa != eb - pb) {
        result = (ea - pa) < (eb - pb) ? -1 : 1;
    } else {
        for (const wchar_t *a = pa, *b = pb; a < ea; ++a, ++b) {
            if (*a != *b) {
                result = *a < *b ? -1 : 1;
                break;
            }
        }
    }
    pa = ea;
    pb = eb;
    return result;
}

int CompareCore(const wchar_t* a, const wchar_t* b, int mode)
{
    // Runs once, before the loop, so punctuation further inside the texts still counts.
    if (mode & CStringHelper::CompareSkipPunctuation) {
        a = SkipIgnored(a);
        b = SkipIgnored(b);
    }
    for (;;) {
        // Both sides must be at a digit; a digit against a letter is compared as a character
        // below.
        if ((mode & CStringHelper::CompareNumbers) && IsAsciiDigit(*a) && IsAsciiDigit(*b)) {
            int r = CompareDigitRuns(a, b);
            if (r != 0)
                return r;
            // Equal runs were already stepped over, so the loop must restart without advancing
            // again. Each run had at least one digit, which guarantees progress.
            continue;
        }
        // A text that is a prefix of the other sorts first.
        if (*a == 0 || *b == 0)
            return *a == *b ? 0 : (*a == 0 ? -1 : 1);
        // The casts give an unsigned order whether or not wchar_t is signed on the platform.
        uint32_t ca = (uint32_t)CStringHelper::SortChar(*a, mode);
        uint32_t cb = (uint32_t)CStringHelper::SortChar(*b, mode);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
}

std::atomic<CStringHelper*> g_current(nullptr);

class SortComparer : public IKvQSortCompare<KvString>
{
public:
    SortComparer(const CStringHelper* helper, int mode, bool ascending)
        : m_helper(helper), m_mode(mode), m_ascending(ascending)
    {
    }
    int Compare(const KvString* a, const KvString* b) override
    {
        // Mode 4 is a selector here, not a set of comparison bits, so it must be caught before it
        // reaches Compare.
        if (m_mode == 4)
            return m_helper->CompareForSort(*a, *b, m_ascending);
        return m_helper->Compare(*a, *b, m_mode, m_ascending);
    }

private:
    const CStringHelper* m_helper;
    int m_mode;
    bool m_ascending;
};

// What the string arrays sort with: modes 1 and 4.
int ArrayCompare(const KvString& a, const KvString& b)
{
    // The helper is looked up on each call, so the arrays follow a helper that is replaced later.
    return CStringHelper::GetCurrent()->Compare(a, b, CStringHelper::CompareFoldCase);
}

int ArrayCompareForSort(const KvString& a, const KvString& b)
{
    return CStringHelper::GetCurrent()->CompareForSort(a, b);
}

} // namespace

CStringHelper::CStringHelper() : m_ignoreArticles(false), m_emptyValuesLast(true), m_articles(nullptr)
{
    m_defaults[DefaultSortMode] = CompareFoldCase | CompareStripAccents | CompareSkipPunctuation | CompareNumbers;
    m_defaults[DefaultFindFlags] = CompareFoldCase | CompareStripAccents;
    m_defaults[DefaultSortOptions] = 0;
    g_current.store(this);
    // Written once: arrays may be sorting on other threads later on.
    if (g_pfnKvStringCompare != &ArrayCompare)
        g_pfnKvStringCompare = &ArrayCompare;
    if (g_pfnKvStringCompareForSort != &ArrayCompareForSort)
        g_pfnKvStringCompareForSort = &ArrayCompareForSort;
}

CStringHelper::~CStringHelper()
{
    CStringHelper* self = this;
    // Clears the pointer only if it still names this helper, so destroying an older one leaves a
    // newer one in place. An earlier helper is not reinstated.
    g_current.compare_exchange_strong(self, nullptr);
}

CStringHelper* CStringHelper::GetCurrent()
{
    CStringHelper* current = g_current.load();
    if (current)
        return current;
    // Never destroyed: arrays in static storage may sort late.
    static CStringHelper* builtIn = [] {
        CStringHelper* helper = new CStringHelper;
        // The built-in one stands in only while no other helper exists.
        CStringHelper* self = helper;
        // The constructor has just published the built-in helper; this withdraws it unless another
        // has taken its place.
        g_current.compare_exchange_strong(self, nullptr);
        return helper;
    }();
    current = g_current.load();
    return current ? current : builtIn;
}

void CStringHelper::LoadSettings()
{
    SetSortFlags(false, true);
}

void CStringHelper::SetSortFlags(bool ignoreArticles, bool emptyValuesLast)
{
    m_ignoreArticles.store(ignoreArticles);
    m_emptyValuesLast.store(emptyValuesLast);
}

void CStringHelper::SetArticles(const wchar_t* text, bool save)
{
    IKvArticles* articles = m_articles.load();
    if (articles)
        articles->SetArticles(Safe(text), save);
}

int CStringHelper::GetLeadingArticleLength(const wchar_t* text) const
{
    IKvArticles* articles = m_articles.load();
    return articles && text ? articles->GetLeadingArticleLength(text) : 0;
}

int CStringHelper::GetTrailingArticleLength(const wchar_t* text, int length) const
{
    IKvArticles* articles = m_articles.load();
    return articles && text ? articles->GetTrailingArticleLength(text, length) : 0;
}

int CStringHelper::GetDefaultFlags(int index) const
{
    // Valid indexes are 0 to 2, the size of m_defaults.
    return (index >= 0 && index < 3) ? m_defaults[index] : 0;
}

const wchar_t* CStringHelper::SkipArticle(const wchar_t* text) const
{
    if (!m_ignoreArticles.load() || !*text)
        return text;
    int skip = GetLeadingArticleLength(text);
    // Never step past the terminator, whatever the article list answers.
    int length = (int)wcslen(text);
    if (skip <= 0)
        return text;
    return text + (skip < length ? skip : length);
}

bool CStringHelper::IsIgnoredLeadingChar(wchar_t c)
{
    switch (c) {
    case L'!':
    case L'"':
    case L'#':
    case L'$':
    case L'\'':
    case L'(':
    case L')':
    case L'*':
    case L'?':
    case L'[':
    case L']':
    case L'_':
        return true;
    default:
        return false;
    }
}

wchar_t CStringHelper::SortChar(wchar_t c, int mode)
{
    // Accents are stripped before folding, so the base letter is folded too. For U+00C9 the index
    // is 9, which gives 'E'; the table keeps case, so without CompareFoldCase it still differs
    // from 'e'.
    if ((mode & CompareStripAccents) && (uint32_t)c >= 0xC0 && (uint32_t)c < 0x180) {
        char base = kAccentBase[(uint32_t)c - 0xC0];
        if (base != '.')
            c = (wchar_t)base;
    }
    if (mode & CompareFoldCase)
        c = KvFoldChar(c);
    return c;
}

int CStringHelper::Compare(const wchar_t* a, const wchar_t* b, int mode, bool ascending, int options) const
{
    // As a bit mask -1 would switch on every mode, so it has to be replaced before any bit is
    // tested.
    if (mode == -1)
        mode = m_defaults[DefaultSortMode];
    if (options == -1)
        options = m_defaults[DefaultSortOptions];
    a = Safe(a);
    b = Safe(b);
    // Returns before the sign is flipped for descending order, which keeps empty values last both
    // ways. It also runs before articles are skipped, so a text consisting of just an article is
    // not treated as empty here.
    if ((options & SortUseSortFlags) && m_emptyValuesLast.load()) {
        bool emptyA = *a == 0;
        bool emptyB = *b == 0;
        if (emptyA || emptyB)
            return emptyA == emptyB ? 0 : (emptyA ? 1 : -1);
    }
    // Both sides lose their article: skipping it on one side only would make
    // the order depend on which text comes first.
    a = SkipArticle(a);
    b = SkipArticle(b);
    int r = CompareCore(a, b, mode);
    return ascending ? r : -r;
}

int CStringHelper::CompareForSort(const wchar_t* a, const wchar_t* b, bool ascending, int options) const
{
    // The default must be resolved before the OR: -1 | SortUseSortFlags is still -1, and Compare
    // would then swap it for the stored default and lose the flag.
    if (options == -1)
        options = m_defaults[DefaultSortOptions];
    return Compare(a, b, -1, ascending, options | SortUseSortFlags);
}

int CStringHelper::Find(const wchar_t* text, const wchar_t* pattern, int flags) const
{
    if (flags == -1)
        flags = m_defaults[DefaultFindFlags];
    const wchar_t* t = Safe(text);
    const wchar_t* p = Safe(pattern);
    int start = 0;
    if (flags & CompareSkipPunctuation) {
        // Only the starting offset moves, so results still index the original text: "abc" in
        // "(abc" is found at 1.
        start = (int)(SkipIgnored(t) - t);
        p = SkipIgnored(p);
    }
    int textLength = (int)wcslen(t);
    int patternLength = (int)wcslen(p);
    // With CompareSkipPunctuation a pattern such as "#" is empty by now and is handled as an empty
    // one.
    if (patternLength == 0)
        return ((flags & FindEmptyMatchesEmpty) && start == textLength) ? start : -1;

    for (int pos = start; pos + patternLength <= textLength; ++pos) {
        if ((flags & FindAtStart) && pos != start)
            break;
        // The starting position counts as a word start, even after skipped punctuation.
        if ((flags & FindWordStart) && pos != start && !KvIsSpaceChar(t[pos - 1]))
            continue;
        int end = pos + patternLength;
        // Later positions end nearer the end of the text, so the search goes on instead of
        // stopping.
        if ((flags & FindToEnd) && end != textLength)
            continue;
        if ((flags & FindWordEnd) && end != textLength && !KvIsSpaceChar(t[end]))
            continue;
        int k = 0;
        while (k < patternLength && SortChar(t[pos + k], flags) == SortChar(p[k], flags))
            ++k;
        if (k == patternLength)
            return pos;
    }
    return -1;
}

// Words may match in any order and inside longer words: "nan ba" accepts "banana". Accents are
// ignored as well as case.
bool CStringHelper::ContainsAllWords(const wchar_t* text, const wchar_t* filter) const
{
    const wchar_t* f = Safe(filter);
    const int flags = CompareFoldCase | CompareStripAccents;
    while (*f) {
        while (*f == L' ')
            ++f;
        const wchar_t* end = f;
        while (*end && *end != L' ')
            ++end;
        // Trailing spaces leave an empty word, which Find would report as absent, so it is passed
        // over.
        if (end > f) {
            KvString word(f, (int)(end - f));
            if (Find(text, word, flags) < 0)
                return false;
        }
        f = end;
    }
    return true;
}

bool CStringHelper::IsNumber(const wchar_t* text)
{
    const wchar_t* p = Safe(text);
    if (*p == L'+' || *p == L'-')
        ++p;
    int digits = 0;
    while (IsAsciiDigit(*p)) {
        ++p;
        ++digits;
    }
    if (*p == L'.' || *p == L',') {
        ++p;
        while (IsAsciiDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    // Digits on either side of the separator count, so "5." and ".5" pass while "." and "e5" fail.
    if (digits == 0)
        return false;
    if (*p == L'e' || *p == L'E') {
        ++p;
        if (*p == L'+' || *p == L'-')
            ++p;
        if (!IsAsciiDigit(*p))
            return false;
        while (IsAsciiDigit(*p))
            ++p;
    }
    return *p == 0;
}

// An article is skipped in the text but not in the pattern. Accents matter here, unlike in
// ContainsAllWords, and a pattern of nothing but ignored punctuation gives false.
bool CStringHelper::StartsWithText(const wchar_t* text, const wchar_t* pattern) const
{
    if (!text || !*text || !pattern || !*pattern)
        return false;
    const wchar_t* t = SkipArticle(text);
    return Find(t, pattern, CompareFoldCase | CompareSkipPunctuation | FindAtStart) >= 0;
}

void CStringHelper::Sort(KvString* items, int count, int mode, bool ascending) const
{
    if (!items || count < 2)
        return;
    SortComparer comparer(this, mode, ascending);
    KvQSort<KvString> sort;
    // The end pointer is the last element itself, not one past it, which is why counts below 2
    // return early.
    sort.Sort(&comparer, items, items + count - 1);
}
