// Check boxes: what a click makes of each state and when the handler hears
// of it, the image shown for every state (the indeterminate one a blend),
// where the box sits beside one line and beside several, the area that
// takes the pointer, and the ideal size.
#include "ControlsTestSupport.h"

#include <cmath>

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;
const int kBox = 14;  // the test skin's check box image

class CheckboxTest : public SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        SkinnedControlsTest::SetUp();
        if (Stopped())
            return;
        box = host.AddCheckbox(L"Keep", KV_CHECK_UNCHECKED);
        ASSERT_TRUE(box.IsValid());
        Place(box, KvRect(10, 10, 210, 30));
    }
    KvTypedWndPtr<KvCheckbox> box;
};

TEST_F(CheckboxTest, AClickChecksOrUnchecksAndTheHandlerSeesTheNewState)
{
    std::vector<int> seen;
    KvCallbackHandlers h;
    h.plain = [&] { seen.push_back(box->GetCheck()); };
    box->AddNotificationCallback(nullptr, KV_NOTIFY_CLICK, h);
    Paint();
    struct Case
    {
        int before, after;
    } cases[] = {{KV_CHECK_UNCHECKED, KV_CHECK_CHECKED},
                 {KV_CHECK_CHECKED, KV_CHECK_UNCHECKED},
                 {KV_CHECK_INDETERMINATE, KV_CHECK_CHECKED}};
    for (const Case& c : cases)
    {
        box->SetCheck(c.before);
        seen.clear();
        Advance(1000);
        Click(box.Get(), KvPoint(3, 5));
        EXPECT_EQ(c.after, box->checkState) << c.before;
        EXPECT_EQ(std::vector<int>{c.after}, seen) << c.before;
    }
    // Setting the state it has neither repaints nor notifies.
    seen.clear();
    host.invalidated.clear();
    box->SetCheck(box->GetCheck());
    EXPECT_TRUE(host.invalidated.empty());
    box->SetCheck(KV_CHECK_INDETERMINATE);
    EXPECT_FALSE(host.invalidated.empty());
    EXPECT_TRUE(seen.empty());
}

TEST_F(CheckboxTest, EveryStateShowsItsImage)
{
    const KvPoint off(300, 200);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        KvPoint cursor;
        uint32_t pixel;
    } cases[] = {
        {"unchecked", [] {}, off, Palette::check[0]},
        {"checked", [&] { box->SetCheck(KV_CHECK_CHECKED); }, off, Palette::check[1]},
        {"checked under the pointer", [] {}, KvPoint(15, 15), Palette::check[3]},
        {"checked and pressed", [&] { box->SetPressedLook(true); }, off, Palette::check[5]},
        {"unchecked and pressed", [&] { box->SetCheck(KV_CHECK_UNCHECKED); }, off, Palette::check[4]},
        {"checked and disabled",
         [&] {
             box->SetPressedLook(false);
             box->SetCheck(KV_CHECK_CHECKED);
             box->EnableWindow(false);
         },
         off, Palette::check[7]},
        {"unchecked and disabled", [&] { box->SetCheck(KV_CHECK_UNCHECKED); }, off, Palette::check[6]},
    };
    for (const Case& c : cases)
    {
        c.set();
        std::unique_ptr<CGDIBuffer> shown = Paint(c.cursor);
        // The box is centred in the 20 pixel high control: from 3 to 17.
        EXPECT_EQ(c.pixel, PixelAt(shown, 10 + kBox / 2, 10 + 10)) << c.what;
        EXPECT_EQ(kMagenta, PixelAt(shown, 10 + kBox / 2, 10 + 1)) << c.what;
    }
    // Indeterminate: the checked image at half opacity over the unchecked one.
    box->EnableWindow(true);
    box->SetCheck(KV_CHECK_INDETERMINATE);
    const uint32_t mixed = PixelAt(Paint(off), 10 + kBox / 2, 20);
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int under = Palette::check[0] >> shift & 0xFF, over = Palette::check[1] >> shift & 0xFF;
        EXPECT_NEAR(int(mixed >> shift & 0xFF), std::lround(over * 128 / 255.0 + under * 127 / 255.0), 1) << shift;
    }
}

TEST_F(CheckboxTest, TheBoxSitsByTheFirstLineOfACaptionOfSeveral)
{
    const wchar_t* text = L"A caption long enough to wrap onto a second line and a third one in a narrow box";
    box->SetWindowText(text);
    Place(box, KvRect(10, 10, 130, 90));
    for (double scale : {1.0, 2.0})
    {
        native.scaleFactor = scale;
        const int gap = int(4 * scale), below = int(2 * scale);
        // The caption is centred vertically in the 80 pixels; the box (its
        // image at the skin's own scale) lies 2 scaled pixels below its first line.
        const int lines = GetFontManager()->MeasureText(text, nullptr, KV_TEXT_MARKUP, 120 - kBox - gap).cy;
        ASSERT_GT(lines, 2 * GetFontManager()->MeasureText(L"", nullptr, 0, KV_TEXT_NO_LIMIT).cy);
        const int boxTop = 10 + (80 - lines) / 2 + below;
        std::unique_ptr<CGDIBuffer> shown = Paint();
        EXPECT_EQ(kMagenta, PixelAt(shown, 17, boxTop - 1)) << scale;
        EXPECT_EQ(Palette::check[0], PixelAt(shown, 17, boxTop)) << scale;
        EXPECT_EQ(Palette::check[0], PixelAt(shown, 17, boxTop + kBox - 1)) << scale;
        EXPECT_EQ(kMagenta, PixelAt(shown, 17, boxTop + kBox)) << scale;
    }
}

TEST_F(CheckboxTest, OnlyThePaintedBoxAndCaptionTakeThePointer)
{
    Notifications events;
    events.Listen(box.Get(), this, {70});
    KvPoint p(3, 5);
    EXPECT_FALSE(box->HitTest(&p, KV_INPUT_PRESS)) << "not painted yet";
    Click(box.Get(), KvPoint(3, 5));
    EXPECT_EQ(0, events.Count(70));
    EXPECT_EQ(KV_CHECK_UNCHECKED, box->GetCheck());

    Paint();
    // From the left edge to the end of the caption text, the full height.
    const int textRight = kBox + 4 + GetFontManager()->MeasureText(L"Keep", nullptr, KV_TEXT_MARKUP, 182).cx;
    EXPECT_EQ(KvRect(0, 0, textRight, 20), box->GetHitRect());
    EXPECT_TRUE(box->HitTest(&p, KV_INPUT_PRESS));
    Advance(1000);
    Click(box.Get(), KvPoint(3, 5));
    EXPECT_EQ(1, events.Count(70));
    for (KvPoint outside : {KvPoint(3, 25), KvPoint(textRight, 5), KvPoint(150, 5)})
    {
        EXPECT_FALSE(box->HitTest(&outside, KV_INPUT_PRESS)) << outside.x << "," << outside.y;
        Advance(1000);
        Click(box.Get(), outside);
    }
    EXPECT_EQ(1, events.Count(70));
}

TEST_F(CheckboxTest, TheIdealSizeIsTheBoxAndTheCaption)
{
    IKvFontManager* fonts = GetFontManager();
    const KvSize text = fonts->MeasureText(L"Keep", nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);
    EXPECT_EQ(KvSize(kBox + 4 + text.cx, std::max(text.cy, kBox) + 4), box->GetIdealSize(nullptr));
    // A width limit wraps the caption beside the box.
    const wchar_t* longText = L"Several words that will wrap into lines";
    box->SetWindowText(longText);
    KvSizeRequest request;
    request.width = 120;
    const KvSize wrapped = fonts->MeasureText(longText, nullptr, KV_TEXT_MARKUP, 120 - kBox - 4);
    EXPECT_GT(wrapped.cy, text.cy);
    EXPECT_EQ(KvSize(wrapped.cx + kBox + 4, wrapped.cy + 4), box->GetIdealSize(&request));
}

}  // namespace
