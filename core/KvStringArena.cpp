#include "core/KvStringArena.h"

#include "core/KvStringGlobals.h"

#include <cstdlib>
#include <cwchar>
#include <new>

#include <sys/mman.h>

namespace {

// Blocks grow with the arena, so a small tree takes little and a large one
// few blocks.
const size_t kFirstBlockBytes = 16384;
const size_t kLargestBlockBytes = 4u << 20;

inline size_t RoundUp8(size_t bytes)
{
    return (bytes + 7) & ~size_t(7);
}

} // namespace

struct alignas(8) KvStringArena::Block
{
    Block* previous;
};

KvStringArena::KvStringArena() : m_last(nullptr), m_next(nullptr), m_left(0), m_reserved(0) {}

KvStringArena::~KvStringArena()
{
    while (m_last)
    {
        Block* previous = m_last->previous;
        std::free(m_last);
        m_last = previous;
    }
}

void* KvStringArena::Allocate(size_t bytes)
{
    bytes = RoundUp8(bytes ? bytes : 1);
    if (bytes > m_left)
        return AllocateSlow(bytes);
    void* p = m_next;
    m_next += bytes;
    m_left -= bytes;
    return p;
}

void* KvStringArena::AllocateSlow(size_t bytes)
{
    size_t size = m_reserved < kFirstBlockBytes ? kFirstBlockBytes : m_reserved;
    if (size > kLargestBlockBytes)
        size = kLargestBlockBytes;
    if (size < bytes)
        size = bytes;
    if (size > SIZE_MAX - sizeof(Block))
        throw std::bad_alloc();
    // Large blocks start on a huge page, so the system backs them with few
    // large pages instead of many small ones.
    const size_t huge = size_t(2) << 20;
    Block* block;
    if (size + sizeof(Block) >= huge)
    {
        size = ((size + sizeof(Block) + huge - 1) & ~(huge - 1)) - sizeof(Block);
        block = static_cast<Block*>(std::aligned_alloc(huge, size + sizeof(Block)));
        // Filled soon after: its pages are made in one call instead of one
        // page fault each (the call fails harmlessly on older systems).
        if (block)
            (void)madvise(block, size + sizeof(Block), MADV_POPULATE_WRITE);
    }
    else
        block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block)
        throw std::bad_alloc();
    block->previous = m_last;
    m_last = block;
    m_reserved += size;
    m_next = reinterpret_cast<char*>(block + 1) + bytes;
    m_left = size - bytes;
    return block + 1;
}

void KvStringArena::MakeString(KvString& target, const wchar_t* text, int length)
{
    if (!text || length <= 0)
    {
        target.Empty();
        return;
    }
    void* memory = Allocate(sizeof(KvStringHeader) + (size_t(length) + 1) * sizeof(wchar_t));
    KvStringHeader* h = new (memory) KvStringHeader;
    h->manager = KvStringGlobals::GetInstance();
    h->length = length;
    h->capacity = length;
    h->refs.store(KvStringArenaRefs, std::memory_order_relaxed);
    wchar_t* chars = reinterpret_cast<wchar_t*>(h + 1);
    std::wmemcpy(chars, text, size_t(length));
    chars[length] = 0;
    target.Adopt(h);
}

void KvStringArena::Share(KvString& target, const KvString& text)
{
    if (!IsArenaString(text))
    {
        target = text;
        return;
    }
    if (target.m_pch != text.m_pch)
        target.Adopt(text.GetHeader());
}

bool KvStringArena::IsArenaString(const KvString& text)
{
    return text.GetHeader()->refs.load(std::memory_order_relaxed) == KvStringArenaRefs;
}
