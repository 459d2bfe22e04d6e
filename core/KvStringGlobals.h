// The string manager: allocates string blocks, keeps a few freed small blocks
// for reuse, and holds the character table of the codes 0 to 255.
#pragma once

#include "core/KvString.h"

#include <mutex>

class KvStringGlobals
{
public:
    // Class bits of the character table.
    enum
    {
        ClassDigit = 0x01,
        ClassAlpha = 0x02,
        ClassSpace = 0x04,
        ClassUpper = 0x08,
        ClassLower = 0x10,
        ClassPunct = 0x20,
        ClassPrint = 0x40
    };

    // Freed blocks kept for reuse, and the largest capacity kept.
    static constexpr int MaxCachedBlocks = 16;
    static constexpr int MaxCachedCapacity = 1031;

    // The single manager, created on first use and never destroyed (strings
    // in static storage may outlive every other object).
    static KvStringGlobals* GetInstance()
    {
        KvStringGlobals* p = s_instance.load(std::memory_order_acquire);
        return p ? p : CreateInstance();
    }

    // With setLocale, first sets the C locale from the environment; then
    // refills the lower-case map (towlower) and the class bits.
    void BuildCharacterTable(bool setLocale);
    // Refills the map and the class bits from the environment's locale
    // without setting the process's locale: a library loaded into a running
    // program must not change a global its other threads read.
    void BuildCharacterTableFromEnvironment();

    wchar_t LowerOf(wchar_t c) const
    {
        return ((uint32_t)c < 256) ? m_lower[(uint32_t)c] : FoldHigh(c);
    }
    int ClassOf(wchar_t c) const { return ((uint32_t)c < 256) ? m_class[(uint32_t)c] : 0; }
    bool IsSpace(wchar_t c) const
    {
        return ((uint32_t)c < 256) ? (m_class[(uint32_t)c] & ClassSpace) != 0 : IsSpaceHigh(c);
    }
    bool IsDigit(wchar_t c) const;
    bool IsAlpha(wchar_t c) const;

    // Case-insensitive comparison: difference of the first unequal folded
    // characters; null counts as empty.
    static int CompareNoCase(const wchar_t* a, const wchar_t* b);
    // The same over at most count characters (count < 0: the whole texts).
    static int CompareNoCaseN(const wchar_t* a, const wchar_t* b, int count);
    // A string of 8-bit text, one character per byte (null gives empty).
    static KvString CreateStringNarrow(const char* text, int length = -1);

    // Block allocation. A new block has length 0, a zero first character and
    // a count of 1. Null when memory runs out or the capacity is too large.
    KvStringHeader* AllocateBlock(int capacity);
    void FreeBlock(KvStringHeader* block);
    // Shrinks an unshared block of this manager to the capacity (not below
    // its length) and gives it, perhaps moved; null (the block untouched)
    // when that cannot be done.
    KvStringHeader* ShrinkBlock(KvStringHeader* block, int capacity);
    // Freed blocks waiting for reuse (for tests and statistics).
    int GetCachedBlockCount();
    // Drops every cached block.
    void ClearCache();

    // The shared empty block (its count is the static mark).
    static KvStringHeader* GetEmptyBlock();

private:
    KvStringGlobals();
    static KvStringGlobals* CreateInstance();
    static wchar_t FoldHigh(wchar_t c);
    static bool IsSpaceHigh(wchar_t c);

    static std::atomic<KvStringGlobals*> s_instance;

    wchar_t m_lower[256];
    unsigned char m_class[256];

    std::mutex m_cacheLock;
    KvStringHeader* m_cache[MaxCachedBlocks];
    int m_cacheCount;
};

// Short forms for the hot paths.
inline wchar_t KvFoldChar(wchar_t c)
{
    return KvStringGlobals::GetInstance()->LowerOf(c);
}
inline bool KvIsSpaceChar(wchar_t c)
{
    return KvStringGlobals::GetInstance()->IsSpace(c);
}
