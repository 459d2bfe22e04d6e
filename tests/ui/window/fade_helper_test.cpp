// The fade helper over a real drawing buffer and a window whose timers and
// repaints the test sees: adding and refusing fades, progress and opacity
// on a manual clock, composing the frame, the ticks and stopping. Time is
// the monotonic clock's: a wall clock set back or forward changes nothing.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "ui/window/VAnimationHelper.h"

using kvtest::Describe;
using kvtest::HostWnd;
using kvtest::ManualClock;
using kvtest::kBluePixel;
using kvtest::kRedPixel;
using kvtest::kSkinBlue;
using kvtest::kSkinRed;

namespace {

class FadeTest : public kvtest::ImageLibraryTest
{
protected:
    void SetUp() override
    {
        kvtest::ImageLibraryTest::SetUp();
        if (Stopped())
            return;
        window.Create();
        ASSERT_TRUE(buffer.Create(40, 40, nullptr, 0, nullptr, false, false));
        buffer.Erase(kSkinBlue, 255);
    }

    uint32_t Pixel(int x, int y) const { return buffer.GetImage()->GetPixel(x, y); }
    static void Start(VAnimationHelperInfo& entry, double startMs, int durationMs)
    {
        entry.started = true;
        entry.startMs = startMs;
        entry.durationMs = durationMs;
    }

    ManualClock clock;
    KvScopedClock scoped{&clock};
    HostWnd window;
    CGDIBuffer buffer;
    VAnimationHelper fade{&window, KV_TIMER_CROSS_FADE};
};

TEST_F(FadeTest, ProgressIsTheRootOfTheElapsedShareAndOpacityFallsWithIt)
{
    const double now = clock.monotonicMs;
    struct Case
    {
        const char* what;
        double elapsed;
        int duration;
        double progress;
        int opacity;
    } cases[] = {
        {"at the start", 0, 400, 0.0, 255},
        {"a quarter of the time", 100, 400, 0.5, 127},
        {"nine sixteenths", 225, 400, 0.75, 63},
        {"at the end", 400, 400, 1.0, 0},
        {"long after", 5000, 400, 1.0, 0},
        {"a start after now counts as the start", -50, 400, 0.0, 255},
        {"a duration below 1 counts as 1", 0.25, 0, 0.5, 127},
    };
    for (const Case& c : cases)
    {
        VAnimationHelperInfo entry;
        Start(entry, now - c.elapsed, c.duration);
        EXPECT_DOUBLE_EQ(c.progress, VAnimationHelper::GetProgress(entry)) << c.what;
        EXPECT_EQ(c.opacity, VAnimationHelper::GetOpacity(entry)) << c.what;
    }
    VAnimationHelperInfo never;
    EXPECT_DOUBLE_EQ(1.0, VAnimationHelper::GetProgress(never));
}

TEST_F(FadeTest, EmptyRectanglesShortDurationsAndGoneWindowsAreRefused)
{
    const KvRect rect(0, 0, 10, 10);
    EXPECT_FALSE(fade.AddSolid(rect, kSkinRed, 0));
    EXPECT_FALSE(fade.AddSolid(rect, kSkinRed, -5));
    EXPECT_FALSE(fade.AddSolid(KvRect(10, 0, 10, 10), kSkinRed, 400));
    EXPECT_FALSE(fade.AddSolid(KvRect(0, 10, 10, 5), kSkinRed, 400));
    EXPECT_FALSE(fade.AddImage(rect, nullptr, 400));
    EXPECT_FALSE(fade.AddSnapshot(nullptr, rect, 400));
    CGDIBuffer empty;
    EXPECT_FALSE(fade.AddSnapshot(&empty, rect, 400));
    EXPECT_EQ(0, fade.GetCount());
    EXPECT_FALSE(window.HasTimer(KV_TIMER_CROSS_FADE));

    // A refused image is deleted (the leak checker would see it otherwise).
    window.Destroy();
    IKvImage* image = CreateImage();
    ASSERT_TRUE(image->Create(10, 10, nullptr, 0, nullptr, false));
    EXPECT_FALSE(fade.AddImage(rect, image, 400));
    EXPECT_EQ(0, fade.GetCount());
}

TEST_F(FadeTest, TheSameRectangleReusesItsEntryAndEachAddStartsTheTimer)
{
    const KvRect rect(0, 0, 10, 10);
    ASSERT_TRUE(fade.AddSolid(rect, kSkinRed, 400));
    ASSERT_EQ(1, fade.GetCount());
    EXPECT_EQ(30u, window.timers[KV_TIMER_CROSS_FADE]);
    window.timers.clear();
    clock.Advance(200);
    ASSERT_TRUE(fade.AddSolid(rect, kSkinBlue, 800));
    ASSERT_EQ(1, fade.GetCount());
    const VAnimationHelperInfo* entry = fade.GetEntry(0);
    EXPECT_EQ(800, entry->durationMs);
    EXPECT_DOUBLE_EQ(clock.monotonicMs, entry->startMs);
    EXPECT_EQ(kBluePixel, entry->image->GetPixel(5, 5));
    EXPECT_TRUE(window.HasTimer(KV_TIMER_CROSS_FADE));

    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 11), kSkinRed, 400));
    EXPECT_EQ(2, fade.GetCount());
}

TEST_F(FadeTest, ASnapshotCopiesTheBuffersRectangleAsItIs)
{
    buffer.FillSolidRect(KvRect(12, 12, 16, 14), kSkinRed);
    buffer.SetOrigin(KvPoint(10, 10));
    ASSERT_TRUE(fade.AddSnapshot(&buffer, KvRect(0, 0, 8, 6), 400));
    const IKvImage* image = fade.GetEntry(0)->image;
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(8, image->GetWidth());
    EXPECT_EQ(6, image->GetHeight());
    EXPECT_EQ(kBluePixel, image->GetPixel(1, 1));
    EXPECT_EQ(kRedPixel, image->GetPixel(2, 2));
    EXPECT_EQ(kRedPixel, image->GetPixel(5, 3));
    EXPECT_EQ(kBluePixel, image->GetPixel(6, 3));
    EXPECT_EQ(Describe(KvRect(0, 0, 8, 6)), Describe(fade.GetEntry(0)->rect));
}

TEST_F(FadeTest, ASnapshotOfARectangleFadingAlreadyHoldsOnlyTheNewPixels)
{
    const KvRect rect(30, 30, 40, 40);
    buffer.FillSolidRect(rect, kSkinRed);
    ASSERT_TRUE(fade.AddSnapshot(&buffer, rect, 400));
    clock.Advance(100);
    fade.Draw(&buffer);  // leaves the entry's image at opacity 127

    // Shifted, the rectangle reaches past the buffer: that part is transparent.
    buffer.Erase(kSkinBlue, 255);
    buffer.SetOrigin(KvPoint(5, 5));
    ASSERT_TRUE(fade.AddSnapshot(&buffer, rect, 400));
    ASSERT_EQ(1, fade.GetCount());
    const IKvImage* image = fade.GetEntry(0)->image;
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(255, image->GetOpacity());
    EXPECT_EQ(kBluePixel, image->GetPixel(0, 0));
    EXPECT_EQ(kBluePixel, image->GetPixel(4, 4));
    EXPECT_EQ(0u, image->GetPixel(5, 5));
    EXPECT_EQ(0u, image->GetPixel(9, 2));
    EXPECT_DOUBLE_EQ(0.0, VAnimationHelper::GetProgress(*fade.GetEntry(0))) << "the fade starts again";
}

TEST_F(FadeTest, TheFrameIsLaidOverAtTheOpacityOfNowWithinTheClip)
{
    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 10), kSkinRed, 400));
    clock.Advance(100);  // progress 0.5: opacity 127
    const KvRect clip(5, 0, 40, 40);
    buffer.SetClipBox(&clip);
    fade.Draw(&buffer);
    EXPECT_EQ(kBluePixel, Pixel(4, 4)) << "outside the clip";
    const uint32_t p = Pixel(5, 4);
    EXPECT_NEAR(127, int((p >> 16) & 0xFF), 1) << std::hex << p;
    EXPECT_NEAR(128, int(p & 0xFF), 1) << std::hex << p;
    EXPECT_EQ(kBluePixel, Pixel(10, 4)) << "outside the entry";

    // At the end the overlay has vanished.
    buffer.SetClipBox(nullptr);
    buffer.Erase(kSkinBlue, 255);
    clock.Advance(300);
    fade.Draw(&buffer);
    EXPECT_EQ(kBluePixel, Pixel(5, 4));
}

TEST_F(FadeTest, SettingTheWallClockNeitherFreezesNorSkipsAFade)
{
    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 10), kSkinRed, 400));
    const VAnimationHelperInfo& entry = *fade.GetEntry(0);
    clock.wallMs -= 3600.0 * 1000;  // set back an hour
    clock.monotonicMs += 100;
    EXPECT_DOUBLE_EQ(0.5, VAnimationHelper::GetProgress(entry));
    clock.wallMs += 24 * 3600.0 * 1000;  // and a day forward
    EXPECT_DOUBLE_EQ(0.5, VAnimationHelper::GetProgress(entry));
    EXPECT_EQ(127, VAnimationHelper::GetOpacity(entry));
}

TEST_F(FadeTest, TicksRepaintTheRegionsUntilEveryFadeHasEnded)
{
    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 10), kSkinRed, 400));
    ASSERT_TRUE(fade.AddSolid(KvRect(20, 20, 30, 25), kSkinRed, 800));
    EXPECT_FALSE(fade.OnTimer(KV_TIMER_RELEASE_BUFFER));
    clock.Advance(100);
    window.invalidated.clear();
    EXPECT_TRUE(fade.OnTimer(KV_TIMER_CROSS_FADE));
    ASSERT_EQ(1u, window.invalidated.size());
    EXPECT_EQ(Describe(KvRect(0, 0, 30, 25)), Describe(window.invalidated[0]));
    EXPECT_EQ(2, fade.GetCount());

    clock.Advance(400);  // the first has ended, the second runs on
    EXPECT_TRUE(fade.OnTimer(KV_TIMER_CROSS_FADE));
    EXPECT_EQ(2, fade.GetCount());
    EXPECT_TRUE(window.HasTimer(KV_TIMER_CROSS_FADE));

    clock.Advance(300);
    window.invalidated.clear();
    EXPECT_TRUE(fade.OnTimer(KV_TIMER_CROSS_FADE));
    EXPECT_EQ(1u, window.invalidated.size()) << "the last repaint shows the picture without the overlay";
    EXPECT_EQ(0, fade.GetCount());
    EXPECT_FALSE(window.HasTimer(KV_TIMER_CROSS_FADE));
}

TEST_F(FadeTest, StoppingKillsTheTimerAndFreesTheEntries)
{
    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 10), kSkinRed, 400));
    fade.Stop();
    EXPECT_EQ(0, fade.GetCount());
    EXPECT_FALSE(window.HasTimer(KV_TIMER_CROSS_FADE));
    // A tick for a window that is gone stops the helper.
    ASSERT_TRUE(fade.AddSolid(KvRect(0, 0, 10, 10), kSkinRed, 400));
    window.Destroy();
    EXPECT_TRUE(fade.OnTimer(KV_TIMER_CROSS_FADE));
    EXPECT_EQ(0, fade.GetCount());
}

}  // namespace
