// Painting children into a real drawing buffer of the image library: adding
// order on top, each clipped to itself and the buffer's clip, with the
// origin at its corner; nested controls; what a buffer without an image does.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "system/KvSharedTools.h"

using kvtest::Describe;
using kvtest::EventLog;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::TestControl;

namespace {

const uint32_t Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;  // skin colours 0x00BBGGRR
const uint32_t RedPixel = 0xFFFF0000u, BluePixel = 0xFF0000FFu, GreenPixel = 0xFF00FF00u;

class DrawTest : public kvtest::ImageLibraryTest
{
protected:
    void SetUp() override
    {
        kvtest::ImageLibraryTest::SetUp();
        if (Stopped())
            return;
        host.Create();
        a.In(&host, KvRect(10, 10, 110, 60));
        b.In(&host, KvRect(50, 30, 150, 90));
        a.colour = Red;
        b.colour = Blue;
        ASSERT_TRUE(buffer.Create(200, 100, nullptr, 0, nullptr, false, true));
        log.clear();
    }

    uint32_t Pixel(int x, int y) const { return buffer.GetImage()->GetPixel(x, y); }

    FakeNativeSide native;
    EventLog log;
    HostWnd host;
    TestControl a{"a", &log}, b{"b", &log};
    CGDIBuffer buffer;
};

TEST_F(DrawTest, LaterChildrenPaintOnTop)
{
    KvPoint cursor(60, 40);
    host.DrawControls(&buffer, 0, 0, 200, 100, &cursor);
    EXPECT_EQ(RedPixel, Pixel(20, 20));
    EXPECT_EQ(BluePixel, Pixel(60, 40));  // where both lie
    EXPECT_EQ(BluePixel, Pixel(140, 80));
    EXPECT_EQ(0u, Pixel(5, 5));
    EXPECT_EQ((EventLog{"a draw 50,30", "b draw 10,10"}), log);  // in adding order, the cursor in its terms
    EXPECT_EQ((std::vector<std::string>{"origin 10,10 clip (0,0,100,50) area (0,0,100,50)"}), a.draws);
    EXPECT_EQ((std::vector<std::string>{"origin 50,30 clip (0,0,100,60) area (0,0,100,60)"}), b.draws);
    // The buffer's state comes back.
    EXPECT_EQ(KvPoint(0, 0), buffer.GetOrigin());
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 100)), Describe(buffer.GetClipBox()));
}

TEST_F(DrawTest, EachChildIsClippedToItselfAndTheBuffersClip)
{
    const KvRect clip(0, 0, 80, 100);
    buffer.SetClipBox(&clip);
    TestControl outside("outside", &log), hidden("hidden", &log);
    outside.In(&host, KvRect(90, 0, 100, 10));
    hidden.In(&host, KvRect(0, 0, 200, 100));
    outside.colour = hidden.colour = Green;
    hidden.Hide();
    log.clear();
    host.DrawControls(&buffer, 0, 0, 200, 100, nullptr);
    EXPECT_EQ(RedPixel, Pixel(70, 20));
    EXPECT_EQ(0u, Pixel(90, 20));   // beyond the clip
    EXPECT_EQ(BluePixel, Pixel(79, 89));
    EXPECT_EQ(0u, Pixel(100, 50));
    EXPECT_EQ((std::vector<std::string>{"origin 50,30 clip (0,0,30,60) area (0,0,100,60)"}), b.draws);
    EXPECT_EQ((EventLog{"a draw", "b draw"}), log);  // not the hidden one, not the one outside
    EXPECT_EQ(Describe(clip), Describe(buffer.GetClipBox()));
}

TEST_F(DrawTest, ControlsInsideControlsPaintInTheirParentsPlace)
{
    TestControl inner("inner", &log);
    inner.In(&a, KvRect(5, 5, 25, 25));
    inner.colour = Green;
    log.clear();
    KvPoint cursor(16, 16);
    host.DrawControls(&buffer, 0, 0, 200, 100, &cursor);
    EXPECT_EQ(GreenPixel, Pixel(16, 16));
    EXPECT_EQ(RedPixel, Pixel(36, 16));
    EXPECT_EQ((std::vector<std::string>{"origin 15,15 clip (0,0,20,20) area (0,0,20,20)"}), inner.draws);
    EXPECT_EQ((EventLog{"a draw 6,6", "inner draw 1,1", "b draw -34,-14"}), log);
}

TEST_F(DrawTest, NothingWithoutAnImageAnAreaOrChildren)
{
    CGDIBuffer empty;
    EXPECT_FALSE(empty.IsReady());
    EXPECT_EQ(Describe(KvRect()), Describe(empty.GetClipBox()));
    host.DrawControls(&empty, 0, 0, 200, 100, nullptr);
    host.DrawControls(nullptr, 0, 0, 200, 100, nullptr);
    host.DrawControls(&buffer, 0, 0, 0, 100, nullptr);
    HostWnd childless;
    childless.DrawControls(&buffer, 0, 0, 200, 100, nullptr);
    EXPECT_TRUE(log.empty());

    // The image object is made once and re-created at each size; a refused
    // size leaves the buffer empty.
    IKvImage* image = buffer.GetImage();
    buffer.SetOrigin(KvPoint(3, 4));
    ASSERT_TRUE(buffer.CreateForRect(KvRect(0, 0, 48, 16), nullptr, 0, nullptr, false, false));
    EXPECT_EQ(image, buffer.GetImage());
    EXPECT_EQ(KvPoint(0, 0), buffer.GetOrigin());
    EXPECT_EQ(Describe(KvRect(0, 0, 48, 16)), Describe(buffer.GetClipBox()));
    bool flag = true;
    EXPECT_FALSE(buffer.Create(0, 16, nullptr, 0, nullptr, false, false, &flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(nullptr, buffer.GetImage());
}

TEST_F(DrawTest, AnImageHandedOverIsFreedWhenNoStaticTakesIt)
{
    // No maker for image statics: the owned image is deleted (the leak check
    // of the sanitizer run sees it), a borrowed one is left to its owner.
    EXPECT_FALSE(host.AddImageStatic(CreateImage(), true, 0).IsValid());
    IKvImage* borrowed = CreateImage();
    EXPECT_FALSE(host.AddImageStatic(borrowed, false, 0).IsValid());
    delete borrowed;
}

}  // namespace
