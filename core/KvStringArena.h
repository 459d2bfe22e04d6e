// An arena: memory carved out of large blocks and given back all at once
// when the arena goes, with string blocks among it. A parsed tree of many
// small nodes and short texts then costs no allocation and no free per node
// or text.
#pragma once

#include "core/KvString.h"

#include <cstddef>

class KvStringArena
{
public:
    KvStringArena();
    // Frees every block; nothing made by the arena may be used after it.
    ~KvStringArena();

    KvStringArena(const KvStringArena&) = delete;
    KvStringArena& operator=(const KvStringArena&) = delete;

    // Memory aligned to 8 bytes (pointers, 64-bit numbers, doubles); throws
    // std::bad_alloc when none is left.
    void* Allocate(size_t bytes);

    // Gives target a block in the arena holding the text (empty text gives
    // the shared empty string). No string frees the block; assigning the
    // string to another one copies the text, so the copy outlives the
    // arena, and changing the string first gives it a block of its own.
    void MakeString(KvString& target, const wchar_t* text, int length);
    // Gives target the same block as text when that is an arena string of
    // any arena (no copy); otherwise an ordinary copy of it.
    static void Share(KvString& target, const KvString& text);
    // True when the string's block lives in an arena.
    static bool IsArenaString(const KvString& text);

    // Bytes taken from the system, for statistics.
    size_t GetReservedBytes() const { return m_reserved; }

private:
    struct Block;
    void* AllocateSlow(size_t bytes);

    Block* m_last;
    char* m_next;
    size_t m_left;
    size_t m_reserved;
};
