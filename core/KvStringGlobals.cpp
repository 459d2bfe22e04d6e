// The string manager.
#include "core/KvStringGlobals.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#include <new>

#include <sys/mman.h>

namespace {

// The empty text every default string shares. Constant-initialised, so it
// is usable before any constructor runs.
struct EmptyBlock
{
    KvStringHeader header;
    wchar_t text[2];
};

EmptyBlock g_emptyBlock = {{nullptr, 0, 0, {KvStringStaticRefs}}, {0, 0}};

// Largest capacity a block may have: its bytes must fit comfortably in an int
// count of characters and in size_t arithmetic.
const int64_t kMaxCapacity = (int64_t)INT_MAX / 2;

std::mutex g_createLock;

static_assert(std::atomic<intptr_t>::is_always_lock_free, "a block header is plain words");

// Blocks this large (a decoded document, say) are filled at once; huge pages
// spare the kernel most of the page faults. Only whole aligned huge pages
// inside the block can be used.
void AdviseHugePages(void* mem, size_t bytes)
{
    const uintptr_t huge = (uintptr_t)2 << 20;
    if (bytes < huge)
        return;
    const uintptr_t start = ((uintptr_t)mem + huge - 1) & ~(huge - 1);
    const uintptr_t end = ((uintptr_t)mem + bytes) & ~(huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

std::atomic<KvStringGlobals*> KvStringGlobals::s_instance{nullptr};

KvStringHeader* KvStringGlobals::GetEmptyBlock()
{
    return &g_emptyBlock.header;
}

KvStringGlobals* KvStringGlobals::CreateInstance()
{
    std::lock_guard<std::mutex> guard(g_createLock);
    KvStringGlobals* p = s_instance.load(std::memory_order_acquire);
    if (!p) {
        // Deliberately never deleted: static strings are destroyed in no
        // known order and must still find their manager.
        p = new KvStringGlobals();
        s_instance.store(p, std::memory_order_release);
    }
    return p;
}

KvStringGlobals::KvStringGlobals() : m_cacheCount(0)
{
    for (int i = 0; i < MaxCachedBlocks; ++i)
        m_cache[i] = nullptr;
    BuildCharacterTable(false);
}

namespace {

// Letters fold by Unicode whatever the locale: a program that never set one
// runs in the C locale, whose mapping folds ASCII alone ("Été" would not
// start with "é").
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return locale;
}

wint_t UnicodeLower(wint_t w)
{
    const locale_t locale = UnicodeLocale();
    return locale != (locale_t)0 ? towlower_l(w, locale) : towlower(w);
}

// The table from one set of classification functions: the process's locale
// or a locale object of its own. A letter the locale leaves as it is folds
// by Unicode.
template <typename Lower, typename Is>
void FillCharacterTable(wchar_t* lower, unsigned char* classes, Lower toLower, Is is)
{
    for (int c = 0; c < 256; ++c) {
        wint_t w = (wint_t)c;
        wint_t folded = toLower(w);
        lower[c] = (wchar_t)(folded == w ? UnicodeLower(w) : folded);
        int bits = 0;
        if (is(w, 'd'))
            bits |= KvStringGlobals::ClassDigit;
        if (is(w, 'a'))
            bits |= KvStringGlobals::ClassAlpha;
        if (is(w, 's'))
            bits |= KvStringGlobals::ClassSpace;
        if (is(w, 'U'))
            bits |= KvStringGlobals::ClassUpper;
        if (is(w, 'l'))
            bits |= KvStringGlobals::ClassLower;
        if (is(w, 'p'))
            bits |= KvStringGlobals::ClassPunct;
        if (is(w, 'r'))
            bits |= KvStringGlobals::ClassPrint;
        classes[c] = (unsigned char)bits;
    }
}

} // namespace

void KvStringGlobals::BuildCharacterTable(bool setLocale)
{
    if (setLocale)
        setlocale(LC_ALL, "");
    FillCharacterTable(m_lower, m_class, [](wint_t w) { return towlower(w); }, [](wint_t w, char kind) {
        switch (kind) {
        case 'd': return iswdigit(w) != 0;
        case 'a': return iswalpha(w) != 0;
        case 's': return iswspace(w) != 0;
        case 'U': return iswupper(w) != 0;
        case 'l': return iswlower(w) != 0;
        case 'p': return iswpunct(w) != 0;
        default: return iswprint(w) != 0;
        }
    });
}

void KvStringGlobals::BuildCharacterTableFromEnvironment()
{
    locale_t locale = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    if (locale == (locale_t)0)
        return;
    FillCharacterTable(m_lower, m_class, [locale](wint_t w) { return towlower_l(w, locale); },
                       [locale](wint_t w, char kind) {
                           switch (kind) {
                           case 'd': return iswdigit_l(w, locale) != 0;
                           case 'a': return iswalpha_l(w, locale) != 0;
                           case 's': return iswspace_l(w, locale) != 0;
                           case 'U': return iswupper_l(w, locale) != 0;
                           case 'l': return iswlower_l(w, locale) != 0;
                           case 'p': return iswpunct_l(w, locale) != 0;
                           default: return iswprint_l(w, locale) != 0;
                           }
                       });
    freelocale(locale);
}

wchar_t KvStringGlobals::FoldHigh(wchar_t c)
{
    const wint_t folded = towlower((wint_t)c);
    return (wchar_t)(folded == (wint_t)c ? UnicodeLower((wint_t)c) : folded);
}

bool KvStringGlobals::IsSpaceHigh(wchar_t c)
{
    return iswspace((wint_t)c) != 0;
}

bool KvStringGlobals::IsDigit(wchar_t c) const
{
    return ((uint32_t)c < 256) ? (m_class[(uint32_t)c] & ClassDigit) != 0 : iswdigit((wint_t)c) != 0;
}

bool KvStringGlobals::IsAlpha(wchar_t c) const
{
    return ((uint32_t)c < 256) ? (m_class[(uint32_t)c] & ClassAlpha) != 0 : iswalpha((wint_t)c) != 0;
}

int KvStringGlobals::CompareNoCase(const wchar_t* a, const wchar_t* b)
{
    return CompareNoCaseN(a, b, -1);
}

int KvStringGlobals::CompareNoCaseN(const wchar_t* a, const wchar_t* b, int count)
{
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    const KvStringGlobals* g = GetInstance();
    for (int i = 0; count < 0 || i < count; ++i, ++a, ++b) {
        wchar_t ca = g->LowerOf(*a);
        wchar_t cb = g->LowerOf(*b);
        if (ca != cb)
            return (int)ca - (int)cb;
        if (!ca)
            return 0;
    }
    return 0;
}

KvString KvStringGlobals::CreateStringNarrow(const char* text, int length)
{
    KvString s;
    s.SetNarrow(text, length, true);
    return s;
}

KvStringHeader* KvStringGlobals::AllocateBlock(int capacity)
{
    if (capacity < 0 || capacity > kMaxCapacity)
        return nullptr;
    if (capacity <= MaxCachedCapacity) {
        // Best fit among the cached blocks, but not one far larger than asked.
        std::lock_guard<std::mutex> guard(m_cacheLock);
        int best = -1;
        for (int i = 0; i < m_cacheCount; ++i) {
            intptr_t cap = m_cache[i]->capacity;
            if (cap >= capacity && cap <= 2 * (intptr_t)capacity + 32 &&
                (best < 0 || cap < m_cache[best]->capacity))
                best = i;
        }
        if (best >= 0) {
            KvStringHeader* h = m_cache[best];
            m_cache[best] = m_cache[--m_cacheCount];
            m_cache[m_cacheCount] = nullptr;
            h->length = 0;
            h->refs.store(1, std::memory_order_relaxed);
            reinterpret_cast<wchar_t*>(h + 1)[0] = 0;
            return h;
        }
    }
    size_t bytes = sizeof(KvStringHeader) + ((size_t)capacity + 1) * sizeof(wchar_t);
    void* mem = malloc(bytes);
    if (!mem)
        return nullptr;
    AdviseHugePages(mem, bytes);
    KvStringHeader* h = new (mem) KvStringHeader;
    h->manager = this;
    h->length = 0;
    h->capacity = capacity;
    h->refs.store(1, std::memory_order_relaxed);
    reinterpret_cast<wchar_t*>(h + 1)[0] = 0;
    return h;
}

void KvStringGlobals::FreeBlock(KvStringHeader* block)
{
    if (!block || block == &g_emptyBlock.header)
        return;
    if (block->capacity <= MaxCachedCapacity) {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        if (m_cacheCount < MaxCachedBlocks) {
            m_cache[m_cacheCount++] = block;
            return;
        }
    }
    block->~KvStringHeader();
    free(block);
}

KvStringHeader* KvStringGlobals::ShrinkBlock(KvStringHeader* block, int capacity)
{
    if (!block || block == &g_emptyBlock.header || block->manager != this)
        return nullptr;
    if (capacity < block->length)
        capacity = (int)block->length;
    if (capacity >= block->capacity)
        return block;
    const size_t bytes = sizeof(KvStringHeader) + ((size_t)capacity + 1) * sizeof(wchar_t);
    // The header is plain data (the count is a lock-free atomic word), so the
    // block may move with its bytes; large blocks shrink in place.
    void* mem = realloc(static_cast<void*>(block), bytes);
    if (!mem)
        return nullptr;
    KvStringHeader* h = static_cast<KvStringHeader*>(mem);
    h->capacity = capacity;
    return h;
}

int KvStringGlobals::GetCachedBlockCount()
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    return m_cacheCount;
}

void KvStringGlobals::ClearCache()
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (int i = 0; i < m_cacheCount; ++i) {
        m_cache[i]->~KvStringHeader();
        free(m_cache[i]);
        m_cache[i] = nullptr;
    }
    m_cacheCount = 0;
}
