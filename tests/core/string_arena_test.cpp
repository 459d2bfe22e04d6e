// KvStringArena: strings whose blocks go with the arena, and what every
// other string does with them (copies outlive the arena, writes unshare).
// Under the sanitizer a copy that still pointed into a freed arena, or a
// block freed by a string, shows as a fault.
#include "core/KvStringArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

TEST(StringArena, CopiesAndChangesOutliveTheArena)
{
    KvString copied, assigned, changed, shared;
    {
        auto arena = std::make_unique<KvStringArena>();
        KvString text;
        arena->MakeString(text, L"arena text", 10);
        EXPECT_TRUE(KvStringArena::IsArenaString(text));
        EXPECT_EQ(text, L"arena text");
        EXPECT_EQ(text.GetLength(), 10);

        copied = text;
        KvString fromCopy(text);
        assigned = fromCopy;
        changed = text;
        changed += L"!";
        EXPECT_FALSE(KvStringArena::IsArenaString(copied));
        EXPECT_NE(copied.GetString(), text.GetString()) << "a copy takes its own block";

        // Shared within the arena's life, the same block; the arena string
        // itself is changed in a block of its own.
        KvString over;
        KvStringArena::Share(over, text);
        EXPECT_EQ(over.GetString(), text.GetString());
        over.MakeUpper();
        EXPECT_EQ(over, L"ARENA TEXT");
        EXPECT_EQ(text, L"arena text");
        shared = over;

        // A plain string given to Share is copied as usual.
        KvString plain(L"plain");
        KvStringArena::Share(over, plain);
        EXPECT_EQ(over, L"plain");
        EXPECT_FALSE(KvStringArena::IsArenaString(over));
    }
    EXPECT_EQ(copied, L"arena text");
    EXPECT_EQ(assigned, L"arena text");
    EXPECT_EQ(changed, L"arena text!");
    EXPECT_EQ(shared, L"ARENA TEXT");
}

TEST(StringArena, EmptyTextsAndLargeRequests)
{
    KvStringArena arena;
    KvString s(L"old");
    arena.MakeString(s, L"", 0);
    EXPECT_TRUE(s.IsEmpty());
    arena.MakeString(s, nullptr, 5);
    EXPECT_TRUE(s.IsEmpty());

    // Larger than any block the arena would pick: a block of its own.
    const std::wstring big(3u << 20, L'x');
    arena.MakeString(s, big.c_str(), int(big.size()));
    EXPECT_EQ(s.GetLength(), int(big.size()));
    EXPECT_EQ(s[int(big.size()) - 1], L'x');

    // Many small pieces, each aligned and apart.
    char* previous = nullptr;
    for (int i = 0; i < 100000; ++i)
    {
        char* p = static_cast<char*>(arena.Allocate(size_t(1 + i % 40)));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        std::memset(p, 0xA5, size_t(1 + i % 40));
        EXPECT_NE(p, previous);
        previous = p;
    }
    EXPECT_GE(arena.GetReservedBytes(), size_t(100000) * 8);
}

} // namespace
