// Drawn windows on Xvfb: the paint through one buffer and the copy of the
// exposed rectangle, the buffer's reuse and release on a stepped clock,
// paint requests, the parent's background of a child window, the blit
// limit, the cross-fade, message 10 and the font. Pixels are read back from
// the X windows with XGetImage or from the buffers.
#include "DrawTestSupport.h"

#include "system/IKvImage.h"
#include "ui/window/VAnimationHelper.h"

using namespace kvtest;

namespace {

// The skin constants go into drawing calls, while these converted forms are what captured pixels
// are compared with. Mixing the two up would compare different colour layouts.
const uint32_t Red = RgbOf(kSkinRed), Green = RgbOf(kSkinGreen), Blue = RgbOf(kSkinBlue);
const uint32_t kVisible = KV_WS_CAPTION | KV_WS_VISIBLE;

// The tests share one pattern: paint in one colour, change `colour` or `draw`, paint again, and
// see from the leftover colour which pixels were not touched. The helpers hand out new objects,
// and each test holds its windows in a unique_ptr.
class DrawWndTest : public DrawXTest
{
protected:
    // A shown top-level window, 200 x 150, painted once.
    PaintWnd* Shown(uint32_t colour = kSkinRed)
    {
        // KvRect takes left, top, right, bottom, with the last two exclusive: 210 - 10 = 200 and
        // 160 - 10 = 150, so client pixels run from 0,0 to 199,149.
        PaintWnd* w = Make<PaintWnd>(kVisible, KvRect(10, 10, 210, 160));
        w->colour = colour;
        return w;
    }
    static std::unique_ptr<IKvImage> NewImage(int width, int height, uint32_t colour)
    {
        std::unique_ptr<IKvImage> image(CreateImage());
        // Create answers zero on success, hence the negation; only an image that was created is
        // filled.
        if (image && image->Create(width, height, nullptr, 0, nullptr, false))
            image->Erase(colour, 255);
        return image;
    }
    // Drops the top byte, so that 0xFF0000FF read from an image compares equal to 0x0000FF.
    static uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }
};

TEST_F(DrawWndTest, APaintDrawsTheWholeClientAreaAndCopiesTheExposedRectangle)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    XCapture shot = Capture(w.get());
    ASSERT_FALSE(shot.IsEmpty());
    EXPECT_EQ(Red, shot.At(0, 0));
    EXPECT_EQ(Red, shot.At(199, 149));

    w->colour = kSkinBlue;
    // Lies wholly outside the rectangle exposed below, so finding the invalid rectangle empty
    // afterwards shows that a paint clears all that was pending, not just the part it covers.
    const KvRect pending(0, 0, 5, 5);
    w->InvalidateRect(false, &pending, 0);
    const int draws = w->draws;
    // The four numbers are edges, not a size: columns 20 to 59 and rows 30 to 49 are copied, which
    // is why 59,49 turns blue while 60,49 keeps the red of the earlier paint.
    w->OnPaint(m_display, w->GetHandle(), Gc(), 20, 30, 60, 50);
    EXPECT_EQ(draws + 1, w->draws);
    EXPECT_EQ(kvtest::Describe(KvRect(20, 30, 60, 50)), kvtest::Describe(w->clips.back()));
    EXPECT_TRUE(w->GetInvalidRect().IsEmpty()) << "what was invalid is being painted";
    shot = Capture(w.get());
    EXPECT_EQ(Blue, shot.At(20, 30));
    EXPECT_EQ(Blue, shot.At(59, 49));
    EXPECT_EQ(Red, shot.At(60, 49)) << "only the exposed rectangle is copied";
    EXPECT_EQ(Red, shot.At(19, 30));
    // The buffer holds the whole client area.
    ASSERT_NE(nullptr, w->FindBuffer());
    EXPECT_EQ(200, w->FindBuffer()->GetImage()->GetWidth());
    EXPECT_EQ(150, w->FindBuffer()->GetImage()->GetHeight());
}

TEST_F(DrawWndTest, EnablingOrDisablingTheWindowDrawsAllOfItAgain)
{
    // Controls draw dimmed in a disabled window (a modal dialog's owner):
    // what the dialog leaves uncovered must match the rest.
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    // Clears whatever showing the window left invalid; otherwise the first check in the loop could
    // pass without EnableWindow having done anything.
    w->OnPaint(m_display, w->GetHandle(), Gc(), 0, 0, 200, 150);
    ASSERT_TRUE(w->GetInvalidRect().IsEmpty());
    const std::string whole = kvtest::Describe(KvRect(0, 0, 200, 150));
    // The order matters: the window starts enabled, so disabling first makes both passes a real
    // change of state.
    for (bool enable : {false, true})
    {
        w->EnableWindow(enable);
        EXPECT_EQ(whole, kvtest::Describe(w->GetInvalidRect())) << enable;
        // The paint empties the invalid rectangle, so that a repeated call with the same value can
        // be seen to add nothing.
        w->OnPaint(m_display, w->GetHandle(), Gc(), 0, 0, 200, 150);
        w->EnableWindow(enable);
        EXPECT_TRUE(w->GetInvalidRect().IsEmpty()) << "no change, nothing to draw";
    }
}

TEST_F(DrawWndTest, AnExposeBeforeTheWindowIsCreatedPaintsNothing)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    // The earlier paint may have left a buffer. Without freeing it here, the null check below
    // would say nothing about this expose.
    w->FreeBuffers();
    w->ForceState(KV_WND_CREATING);
    const int draws = w->draws;
    w->OnPaint(m_display, w->GetHandle(), Gc(), 0, 0, 200, 150);
    EXPECT_EQ(draws, w->draws);
    EXPECT_EQ(nullptr, w->FindBuffer());
    // Put back before the unique_ptr deletes the window, so that it is torn down in the state it
    // really has.
    w->ForceState(KV_WND_CREATED);
}

TEST_F(DrawWndTest, OneBufferServesPaintsWithinTwoAndAHalfSecondsAndGoesAfterThem)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    SteppedClock time;
    // An empty rectangle asks for the whole client area, here and in the other PaintWindow calls.
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    CGDIBuffer* buffer = w->FindBuffer();
    ASSERT_NE(nullptr, buffer);
    IKvImage* image = buffer->GetImage();
    time.Advance(1000);
    time.RunTimers();
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(buffer, w->FindBuffer());
    EXPECT_EQ(image, w->FindBuffer()->GetImage());

    // 2.5 s after the last paint, not after the first.
    time.Advance(2499);
    // The clock stands at 1000 + 2499 = 3499. A period counted from the first paint would have
    // ended at 2500; counted from the second it ends at 3500, which the next single millisecond
    // reaches.
    time.RunTimers();
    EXPECT_EQ(buffer, w->FindBuffer());
    time.Advance(1);
    time.RunTimers();
    EXPECT_EQ(nullptr, w->FindBuffer());
    EXPECT_EQ(nullptr, w->GetBackgroundCache());

    w->colour = kSkinGreen;
    // Painting after the release has to build a new buffer, and the green pixel shows that its
    // content reaches the window.
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    ASSERT_NE(nullptr, w->FindBuffer());
    EXPECT_EQ(Green, Capture(w.get()).At(100, 100));

    // Without release when idle the buffer stays.
    w->SetReleaseWhenIdle(false);
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    // Four times the idle period, so a release that was merely late would still show.
    time.Advance(10000);
    time.RunTimers();
    EXPECT_NE(nullptr, w->FindBuffer());
    // Terminating frees it.
    w->DestroyWindow();
    EXPECT_EQ(nullptr, w->FindBuffer());
}

TEST_F(DrawWndTest, APaintRequestRendersIntoTheTargetAndLeavesTheWindowAlone)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    // The first parameter carries the address of a KvPaintRequest. With none, both messages answer
    // 0 and paint nothing.
    EXPECT_EQ(0, w->SendMessage(KV_WM_PAINT_INTO, 0, 0));
    EXPECT_EQ(0, w->SendMessage(KV_WM_PAINT_INTO_EX, 0, 0));

    w->colour = kSkinBlue;
    std::unique_ptr<IKvImage> target = NewImage(50, 50, kSkinGreen);
    ASSERT_TRUE(target);
    KvPaintRequest request;
    // The source is 20 x 15 pixels (10 to 30, 10 to 25). Placed at 5,7 it covers columns 5 to 24
    // and rows 7 to 21, so 25,21 and 5,22 and 4,7 are the first pixels outside and keep the green.
    request.left = 10;
    request.top = 10;
    request.right = 30;
    request.bottom = 25;
    request.target = target.get();
    request.destinationX = 5;
    request.destinationY = 7;
    EXPECT_EQ(1, w->SendMessage(KV_WM_PAINT_INTO, reinterpret_cast<intptr_t>(&request), 0));
    EXPECT_EQ(Blue, Rgb(target->GetPixel(5, 7)));
    EXPECT_EQ(Blue, Rgb(target->GetPixel(24, 21)));
    EXPECT_EQ(Green, Rgb(target->GetPixel(25, 21)));
    EXPECT_EQ(Green, Rgb(target->GetPixel(5, 22)));
    EXPECT_EQ(Green, Rgb(target->GetPixel(4, 7)));
    EXPECT_EQ(KV_IMAGE_DRAW_BLEND, w->FindBuffer()->GetImage()->GetDrawMode()) << "the copy mode comes back";
    XCapture shot = Capture(w.get());
    EXPECT_EQ(Red, shot.At(15, 15)) << "the X window is not painted";

    // Without a target image the copy goes to the record's drawable.
    Window other = CreateTestWindow(m_display, 40, 40, 300, 300);
    ASSERT_NE(0ul, other);
    // A fresh record drops the target image set above; its absence is what sends the copy to the
    // drawable.
    request = KvPaintRequest();
    request.left = 0;
    request.top = 0;
    request.right = 10;
    request.bottom = 10;
    request.display = m_display;
    request.drawable = other;
    request.gc = Gc();
    request.destinationX = 20;
    request.destinationY = 20;
    // Ten by ten pixels placed at 20,20 fill 20 to 29 both ways, so 19,19 and 30,30 bound the
    // copy.
    EXPECT_EQ(1, w->SendMessage(KV_WM_PAINT_INTO_EX, reinterpret_cast<intptr_t>(&request), 0));
    shot = CaptureWindow(m_display, other);
    EXPECT_EQ(Blue, shot.At(20, 20));
    EXPECT_EQ(Blue, shot.At(29, 29));
    EXPECT_NE(Blue, shot.At(30, 30));
    EXPECT_NE(Blue, shot.At(19, 19));
    XDestroyWindow(m_display, other);
}

TEST_F(DrawWndTest, AChildWindowPaintsItsParentsBackground)
{
    std::unique_ptr<PaintWnd> parent(Shown());
    ASSERT_FALSE(Stopped());
    // The parent: red on the left half, blue on the right.
    parent->draw = [](CGDIBuffer* buffer, const KvRect& area) {
        // The colours meet at x = 100 of the parent. The child's left edge is at 80, so it must
        // see the seam at its own x = 100 - 80 = 20.
        buffer->FillSolidRect(KvRect(area.left, area.top, 100, area.bottom), kSkinRed);
        buffer->FillSolidRect(KvRect(100, area.top, area.right, area.bottom), kSkinBlue);
        return true;
    };
    std::unique_ptr<PaintWnd> child(new PaintWnd());
    bool painted = false;
    KvRect part;  // what the child asks for; empty: all of it
    child->draw = [&](CGDIBuffer* buffer, const KvRect& area) {
        // Magenta appears nowhere in the parent, so it marks the pixels that PaintParentBackground
        // left alone.
        buffer->Erase(kSkinMagenta, 255);
        const KvRect asked = part.IsEmpty() ? area : part;
        painted = child->PaintParentBackground(buffer, &asked, false);
        return true;
    };
    ASSERT_TRUE(CreateChild(child.get(), parent.get(), KvRect(80, 40, 140, 90)));
    ASSERT_TRUE(child->PaintWindow(m_display, child->GetHandle(), Gc(), KvRect()));
    EXPECT_TRUE(painted);
    IKvImage* image = child->FindBuffer()->GetImage();
    EXPECT_EQ(Red, Rgb(image->GetPixel(0, 0)));
    EXPECT_EQ(Red, Rgb(image->GetPixel(19, 49)));
    EXPECT_EQ(Blue, Rgb(image->GetPixel(20, 0)));
    EXPECT_EQ(Blue, Rgb(image->GetPixel(59, 49)));
    XCapture shot = Capture(child.get());
    EXPECT_EQ(Red, shot.At(19, 10));
    EXPECT_EQ(Blue, shot.At(20, 10));

    // A part lands where it was asked for, the rest stays as it was.
    part = KvRect(15, 5, 30, 25);
    // Without a display, drawable and context the paint still fills the buffer, which is all that
    // is read here.
    ASSERT_TRUE(child->PaintWindow(nullptr, 0, nullptr, KvRect()));
    EXPECT_TRUE(painted);
    image = child->FindBuffer()->GetImage();
    // The part spans columns 15 to 29 and rows 5 to 24. With the seam at 20, columns 15 to 19 are
    // red and 20 to 29 blue; 14,5 and 15,4 and 30,24 lie just outside.
    EXPECT_EQ(RgbOf(kSkinMagenta), Rgb(image->GetPixel(14, 5)));
    EXPECT_EQ(RgbOf(kSkinMagenta), Rgb(image->GetPixel(15, 4)));
    EXPECT_EQ(Red, Rgb(image->GetPixel(15, 5)));
    EXPECT_EQ(Red, Rgb(image->GetPixel(19, 24)));
    EXPECT_EQ(Blue, Rgb(image->GetPixel(20, 5)));
    EXPECT_EQ(Blue, Rgb(image->GetPixel(29, 24)));
    EXPECT_EQ(RgbOf(kSkinMagenta), Rgb(image->GetPixel(30, 24)));
    // The draw function refers to `painted` and `part`, which go out of scope before `child` does,
    // so the window is destroyed while they still exist.
    child->DestroyWindow();
}

TEST_F(DrawWndTest, WithoutAPaintingAncestorTheDialogBackgroundComesOnlyWhenAsked)
{
    // A LogWnd, not a PaintWnd: this parent gives the child no background to take.
    std::unique_ptr<LogWnd> parent(MakeWindow(0, kVisible, KvRect(10, 10, 210, 160)));
    ASSERT_FALSE(Stopped());
    bool fallBack = false;
    bool answer = true;
    std::unique_ptr<PaintWnd> child(new PaintWnd());
    child->draw = [&](CGDIBuffer* buffer, const KvRect& area) {
        buffer->Erase(kSkinMagenta, 255);
        answer = child->PaintParentBackground(buffer, &area, fallBack);
        return true;
    };
    ASSERT_TRUE(CreateChild(child.get(), parent.get(), KvRect(0, 0, 50, 40)));
    ASSERT_TRUE(child->PaintWindow(nullptr, 0, nullptr, KvRect()));
    EXPECT_FALSE(answer);
    EXPECT_EQ(RgbOf(kSkinMagenta), Rgb(child->FindBuffer()->GetImage()->GetPixel(10, 10)));
    fallBack = true;
    ASSERT_TRUE(child->PaintWindow(nullptr, 0, nullptr, KvRect()));
    // The answer tells whether an ancestor painted, not whether anything was filled: it stays
    // false although the fallback colour is now in the buffer.
    EXPECT_FALSE(answer);
    EXPECT_EQ(RgbOf(uint32_t(GetSkinColor(4))), Rgb(child->FindBuffer()->GetImage()->GetPixel(10, 10)));
    // A top-level window asks nobody.
    std::unique_ptr<PaintWnd> top(Shown());
    top->draw = [&](CGDIBuffer* buffer, const KvRect& area) {
        buffer->Erase(kSkinMagenta, 255);
        answer = top->PaintParentBackground(buffer, &area, false);
        return true;
    };
    // Set to true first, so that the false below can only come from the draw function having run.
    answer = true;
    ASSERT_TRUE(top->PaintWindow(nullptr, 0, nullptr, KvRect()));
    EXPECT_FALSE(answer);
    EXPECT_EQ(RgbOf(kSkinMagenta), Rgb(top->FindBuffer()->GetImage()->GetPixel(10, 10)));
    child->DestroyWindow();
}

TEST_F(DrawWndTest, TheBlitLimitBoundsEveryCopy)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    // Four times -1 means no limit. It is the initial value, and setting it again further down
    // lifts the limit.
    EXPECT_EQ(kvtest::Describe(KvRect(-1, -1, -1, -1)), kvtest::Describe(w->GetBlitLimit()));
    w->colour = kSkinBlue;
    w->SetBlitLimit(KvRect(20, 20, 40, 30));
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    XCapture shot = Capture(w.get());
    EXPECT_EQ(Blue, shot.At(20, 20));
    EXPECT_EQ(Blue, shot.At(39, 29));
    EXPECT_EQ(Red, shot.At(40, 29));
    EXPECT_EQ(Red, shot.At(10, 10));
    // A limit the painted rectangle does not meet copies nothing.
    w->colour = kSkinGreen;
    w->SetBlitLimit(KvRect(500, 500, 600, 600));
    // The result is true even though no pixel is copied: it speaks for the painting into the
    // buffer. The window keeps blue from the limited copy and red from before it.
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    shot = Capture(w.get());
    EXPECT_EQ(Blue, shot.At(20, 20));
    EXPECT_EQ(Red, shot.At(10, 10));
    w->SetBlitLimit(KvRect(-1, -1, -1, -1));
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(Green, Capture(w.get()).At(10, 10));
}

TEST_F(DrawWndTest, ACrossFadeIsComposedOverTheNewPicture)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    SteppedClock time;
    EXPECT_FALSE(w->InvalidateAnimated(0, 0, 0, 0, 0)) << "no duration";
    // The region as it shows now is the picture that fades out.
    ASSERT_TRUE(w->InvalidateAnimated(400, 0, 0, 100, 150));
    ASSERT_NE(nullptr, w->FindAnimator());
    EXPECT_EQ(1, w->FindAnimator()->GetCount());
    EXPECT_EQ(Red, Capture(w.get()).At(50, 50)) << "the snapshot is not copied to the screen";
    w->colour = kSkinBlue;
    time.Advance(100);  // progress 0.5: the old picture at opacity 127
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    XCapture shot = Capture(w.get());
    const uint32_t mixed = shot.At(50, 50);
    // Red at opacity 127 over opaque blue gives about 127 of red and 255 - 127 = 128 of blue. The
    // tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(127, int(mixed >> 16), 2) << std::hex << mixed;
    EXPECT_NEAR(128, int(mixed & 0xFF), 2) << std::hex << mixed;
    EXPECT_EQ(Blue, shot.At(150, 50)) << "outside the region";

    // After the duration the ticks end the fade.
    time.Advance(400);
    // 100 + 400 = 500 ms have passed, beyond the duration of 400. The finished fade leaves the
    // animator in place with a count of 0; StopAnimation is what removes it.
    time.RunTimers();
    EXPECT_EQ(0, w->FindAnimator()->GetCount());
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(Blue, Capture(w.get()).At(50, 50));
    w->StopAnimation();
    EXPECT_EQ(nullptr, w->FindAnimator());
}

TEST_F(DrawWndTest, EnablingInvalidatesTheWholeWindow)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    ASSERT_TRUE(w->GetInvalidRect().IsEmpty());
    // Sent directly instead of through EnableWindow, so it is the message's handling that has to
    // invalidate, even though the window was enabled already.
    w->SendMessage(KV_WM_ENABLE, 1, 0);
    EXPECT_EQ(kvtest::Describe(w->GetClientRect()), kvtest::Describe(w->GetInvalidRect()));
}

TEST_F(DrawWndTest, TheFontIsLentAndAnOwnedOneIsDeleted)
{
    std::unique_ptr<PaintWnd> w(Shown());
    ASSERT_FALSE(Stopped());
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    IKvFont* lent = fonts->GetDefaultFont();
    w->SetFont(lent, true);
    EXPECT_EQ(lent, w->GetFont());
    EXPECT_EQ(kvtest::Describe(w->GetClientRect()), kvtest::Describe(w->GetInvalidRect())) << "redrawn";
    KvOwnedPtr<IKvFont> holder;
    w->GetFont(&holder);
    EXPECT_EQ(lent, holder.Get());
    // Without the Owned flag the holder does not delete the font, which still belongs to the font
    // manager.
    EXPECT_FALSE(holder.GetFlags() & KvOwnedPtr<IKvFont>::Owned);
    // Owned fonts are deleted when replaced and with the window (the leak
    // checker sees the rest).
    w->SetFont(fonts->GetScaledFont(100, 175, false), false, true);
    // The last argument hands the font over to the window, so no pointer to it is kept here. This
    // call replaces, and thereby deletes, the font set just before.
    w->SetFont(fonts->GetScaledFont(90, 100, false), false, true);
}

TEST_F(DrawWndTest, ABufferCopiesItsImageIntoTheDestination)
{
    Window target = CreateTestWindow(m_display, 60, 40);
    ASSERT_NE(0ul, target);
    CGDIBuffer buffer(30, 20, m_display, target, Gc(), true);
    ASSERT_TRUE(buffer.IsReady());
    EXPECT_EQ(m_display, buffer.GetDrawableInfo().display);
    EXPECT_EQ(target, buffer.GetDrawableInfo().drawable);
    buffer.Erase(kSkinBlue, 255);
    buffer.PaintTo(m_display, target, nullptr, KvRect(0, 0, 30, 20), false);
    EXPECT_NE(Blue, CaptureWindow(m_display, target).At(0, 0)) << "nothing without a context";
    // The image is 30 x 20 but the destination only 10 x 10. Copied in full from 10,10 it would
    // reach column 39, so 20,10 shows that the destination cuts it off.
    buffer.PaintTo(m_display, target, Gc(), KvRect(10, 10, 20, 20), true);
    XCapture shot = CaptureWindow(m_display, target);
    EXPECT_EQ(Blue, shot.At(10, 10));
    EXPECT_EQ(Blue, shot.At(19, 19));
    EXPECT_NE(Blue, shot.At(20, 10)) << "no more than the destination holds";
    EXPECT_NE(Blue, shot.At(9, 10));
    XDestroyWindow(m_display, target);
}

}  // namespace
