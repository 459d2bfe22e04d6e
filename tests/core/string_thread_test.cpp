// Shared string blocks used from several threads at once: the counts must
// stay exact and no block may be freed while a copy still uses it.
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

intptr_t Refs(const KvString& s)
{
    return (reinterpret_cast<const KvStringHeader*>(s.GetString()) - 1)->refs.load();
}

const int kThreads = 8;

TEST(StringThreads, CopyAssignDestroySharedBlocks)
{
    const KvString shared[3] = {KvString(L"first shared text"), KvString(L"second"),
                                KvString(std::wstring(2000, L'z').c_str())};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            KvString local[4];
            for (int i = 0; i < 20000; ++i) {
                KvString copy(shared[(i + t) % 3]);
                local[i % 4] = copy;
                local[(i + 1) % 4] = shared[i % 3];
                KvString moved(std::move(copy));
                if (i % 7 == 0) {
                    // Writing unshares; the shared originals must not change.
                    moved += L'!';
                    if (moved.GetLength() != shared[(i + t) % 3].GetLength() + 1)
                        ++bad;
                }
                if (local[i % 4].GetString()[0] == 0)
                    ++bad;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // Every copy is gone again: each original is the only owner.
    for (const KvString& s : shared)
        EXPECT_EQ(Refs(s), 1);
    EXPECT_EQ(std::wstring(shared[0].GetString()), L"first shared text");
}

TEST(StringThreads, LastReleaseOnAnyThreadFreesOnce)
{
    // Blocks made on one thread and released on others go through the
    // manager's cache from every thread.
    for (int round = 0; round < 50; ++round) {
        std::vector<KvString> texts;
        for (int i = 0; i < kThreads; ++i)
            texts.emplace_back((L"text " + std::to_wstring(round * 100 + i)).c_str());
        std::vector<KvString> copies(texts);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                KvString mine(std::move(copies[(size_t)t]));
                KvString again(mine);
                again.MakeUpper();
                mine.Empty();
                texts[(size_t)t].Empty();
            });
        }
        for (auto& th : threads)
            th.join();
    }
    EXPECT_LE(KvStringGlobals::GetInstance()->GetCachedBlockCount(), KvStringGlobals::MaxCachedBlocks);
}

} // namespace
