// Any thread may draw skin items while the UI thread loads the skin again
// and flushes the pictures: loading, the draw cache and cached drawing share
// the skin manager's lock.
#include "SkinTestSupport.h"

#include "ui/skin/CAUIManager.h"

#include <atomic>
#include <thread>

using namespace skintest;

namespace {

class SkinDrawThreadTest : public SkinTest
{
};

TEST_F(SkinDrawThreadTest, ThreadsDrawWhileTheSkinIsLoadedAndFlushed)
{
    ASSERT_TRUE(MakeCells(SkinFolder("Fixture") + "cells.png", 8, 8, {"red", "lime", "blue"}));
    const std::string folder = WriteSkin("Fixture", Skin(R"(
  <Frame><Entry Name="Button" Bitmap="cells.png" NumberImages="3" Margins="2,2,2,2"/></Frame>)"));
    CAUIManager manager;
    ASSERT_TRUE(manager.LoadSkinFolder(K(folder)));
    IKvSkinningItem* item = manager.GetItem(L"Frame", L"Button", false);
    ASSERT_NE(nullptr, item);

    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    auto drawer = [&](int seed) {
        manager.AttachThread(GetCurrentThreadId());
        IKvImage* target = CreateImage();
        target->Create(64, 64, nullptr, 0, nullptr, false);
        for (int i = 0; !stop.load(); ++i)
        {
            const int side = 8 + (i + seed) % 24; // more sizes than the cache keeps
            if (item->Draw(target, KvRect(0, 0, side, side), i % 3))
                ++drawn;
            item->GetScaledSize();
        }
        delete target;
        manager.DetachThread(GetCurrentThreadId());
    };
    std::thread first(drawer, 0);
    std::thread second(drawer, 7);
    for (int round = 0; round < 30; ++round)
    {
        if (round % 3 == 0)
            EXPECT_TRUE(manager.LoadSkinFolder(K(folder)));
        else
            manager.FlushImageCaches();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_GT(drawn.load(), 0);
    // The item is still the same object and draws.
    EXPECT_EQ(item, manager.GetItem(L"Frame", L"Button", false));
    EXPECT_TRUE(item->IsLoaded());
}

} // namespace
