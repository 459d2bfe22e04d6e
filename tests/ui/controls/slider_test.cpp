// The slider and its model, headless: keys and wheel per slider type, a
// press that puts the handle's centre at the pointer, a grip offset kept
// through a drag, the handle's alpha hit test on a skin picture (a corner
// below alpha 51 counts as track), Escape during a drag, values set by the
// program during a drag, ranges that collapse, the power curve, markers,
// dead spaces, handle states, painting and the factory maker.
#include "ControlsTestSupport.h"

#include "system/IKvSkinning.h"
#include "ui/controls/KvSlider.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/window/KvControlFactory.h"

#include <cmath>

using namespace ctltest;

namespace {

enum
{
    KeyEscape = 27,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
};

// Logs the two notifications of a slider, as "50" and "51".
struct Listener
{
    std::vector<int> codes;
    void On(KvSlider* slider)
    {
        for (int code : {int(KvSlider::NotifyValueChanged), int(KvSlider::NotifyDragEnded)})
        {
            KvCallbackHandlers handlers;
            handlers.withParams = [this, code](KvCallbackParams* params) {
                EXPECT_FALSE(params->flag);
                EXPECT_EQ(0, params->value);
                codes.push_back(code);
            };
            slider->AddNotificationCallback(nullptr, code, handlers);
        }
    }
};

class SliderTest : public ControlsTest
{
protected:
    // A slider of the type at (0, 0, 210, 20) of the host (vertical types:
    // (0, 0, 20, 210)), range 0 .. 100, created and focused.
    KvSlider* Make(unsigned type, double value = 0)
    {
        KvSlider* slider = new KvSlider(type);
        slider->SetRange(0, 100);
        slider->SetValue(value, false);
        slider->Create(KvWndPtr(&host));
        host.AddControl(slider, true);
        const bool vertical = type >= KvSlider::TypeTopToBottom;
        slider->SetWindowPos(0, 0, vertical ? 20 : 210, vertical ? 210 : 20, KV_SWP_SHOWWINDOW, nullptr);
        native.focus = KvWndPtr(slider);
        listener.On(slider);
        return slider;
    }
    void Key(int key)
    {
        host.OnKeyDown(key, 1, 0);
    }
    void Wheel(int delta)
    {
        KvPoint p(10, 10);
        host.OnMouseWheel(delta, &p);
    }
    void Press(int x, int y)
    {
        KvPoint p(x, y);
        host.OnLButtonDown(&p);
    }
    void Move(int x, int y)
    {
        KvPoint p(x, y);
        host.OnMouseMoveRaw(&p);
    }
    void Release(int x, int y)
    {
        KvPoint p(x, y);
        host.OnLButtonUp(&p);
    }

    Listener listener;
};

TEST_F(SliderTest, KeysAndTheWheelStepOnePercentInTheScreensDirection)
{
    struct Case
    {
        const char* what;
        unsigned type;
        double start;
        int key;    // 0: the wheel
        int wheel;  // its delta
        double expected;
        int notifications;
    } const cases[] = {
        {"right from the minimum", KvSlider::TypeLeftToRight, 0, KeyRight, 0, 1, 1},
        {"down is right", KvSlider::TypeLeftToRight, 5, KeyDown, 0, 6, 1},
        {"left at the minimum stays without a word", KvSlider::TypeLeftToRight, 0, KeyLeft, 0, 0, 0},
        {"a notch away from the user", KvSlider::TypeLeftToRight, 0, 0, 120, 1, 1},
        {"a notch toward the user", KvSlider::TypeLeftToRight, 50, 0, -120, 49, 1},
        {"minimum at the right: right lowers", KvSlider::TypeRightToLeft, 1, KeyRight, 0, 0, 1},
        {"and at 0 stays 0 without a word", KvSlider::TypeRightToLeft, 0, KeyRight, 0, 0, 0},
        {"up raises it there", KvSlider::TypeRightToLeft, 10, KeyUp, 0, 11, 1},
        {"its wheel away moves the handle right", KvSlider::TypeRightToLeft, 50, 0, 120, 49, 1},
        {"minimum at the top: the wheel away moves up", KvSlider::TypeTopToBottom, 50, 0, 120, 49, 1},
        {"minimum at the top: down raises", KvSlider::TypeTopToBottom, 50, KeyDown, 0, 51, 1},
        {"minimum at the bottom: the wheel away moves up", KvSlider::TypeBottomToTop, 50, 0, 120, 51, 1},
        {"minimum at the bottom: down lowers", KvSlider::TypeBottomToTop, 50, KeyDown, 0, 49, 1},
        {"two notches", KvSlider::TypeLeftToRight, 50, 0, 240, 52, 1},
        {"held to the maximum", KvSlider::TypeLeftToRight, 100, KeyRight, 0, 100, 0},
    };
    for (const Case& c : cases)
    {
        listener.codes.clear();
        KvSlider* slider = Make(c.type, c.start);
        if (c.key)
            Key(c.key);
        else
            Wheel(c.wheel);
        EXPECT_DOUBLE_EQ(c.expected, slider->GetValue()) << c.what;
        EXPECT_EQ(std::vector<int>(size_t(c.notifications), 50), listener.codes) << c.what;
        KvWndPtr handle(slider);
        host.DeleteControl(&handle, true);
    }
}

TEST_F(SliderTest, TheArrowKeysAreTheSlidersOwn)
{
    KvSlider* slider = Make(KvSlider::TypeLeftToRight);
    for (int key : {KeyLeft, KeyUp, KeyRight, KeyDown})
        EXPECT_TRUE(slider->WantsKey(key)) << key;
    for (int key : {9, 13, 27, 33, 36})
        EXPECT_FALSE(slider->WantsKey(key)) << key;
    EXPECT_STREQ("KvSlider", slider->GetClassName());
    for (const char* name : {"KvSlider", "KvControlWnd", "KvCompositeWnd", "KvLayoutWnd", "KvCoreWnd", "KvWnd"})
        EXPECT_TRUE(slider->IsKindOf(name)) << name;
    EXPECT_FALSE(slider->IsKindOf("KvCallbackWnd"));
    EXPECT_NE(0u, slider->GetStyle() & KvSlider::TabStopStyle);
    EXPECT_EQ(KvSize(-1, -1), slider->GetIdealSize(nullptr)) << "no track picture: no preference";
}

TEST_F(SliderTest, APressPutsTheHandlesCentreAtThePointer)
{
    // 210 px of track, a 10 px handle: 200 px of travel. (105 - 5) / 200 = 0.5.
    KvSlider* slider = Make(KvSlider::TypeLeftToRight);
    slider->GetModel().SetHandleSizeOverride(10, 10);
    Press(105, 10);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(50, slider->GetValue());
    EXPECT_TRUE(host.capture) << "the drag holds the capture";
    EXPECT_EQ(slider, native.focus.Get());
    Move(145, 10);
    EXPECT_DOUBLE_EQ(70, slider->GetValue());
    EXPECT_GE(host.updates, 1) << "a drag repaints at once";
    Release(145, 10);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(host.capture);
    EXPECT_DOUBLE_EQ(70, slider->GetValue());
    EXPECT_EQ((std::vector<int>{50, 50, 51}), listener.codes);
    // The reversed type counts from the right; a vertical one from the top.
    KvSlider* reversed = Make(KvSlider::TypeRightToLeft);
    reversed->GetModel().SetHandleSizeOverride(10, 10);
    Press(55, 10);
    Release(55, 10);
    EXPECT_DOUBLE_EQ(75, reversed->GetValue());
    KvSlider* vertical = Make(KvSlider::TypeTopToBottom);
    vertical->GetModel().SetHandleSizeOverride(10, 10);
    Press(10, 45);
    Release(10, 45);
    EXPECT_DOUBLE_EQ(20, vertical->GetValue());
    // A double click is not passed on: the press and release did the work.
    KvPoint p(10, 45);
    vertical->OnLButtonDblClk(&p);
    EXPECT_DOUBLE_EQ(20, vertical->GetValue());
}

TEST_F(SliderTest, EscapeDuringADragGoesBackAndFiresOnlyTheChange)
{
    KvSlider* slider = Make(KvSlider::TypeLeftToRight, 20);
    slider->GetModel().SetHandleSizeOverride(10, 10);
    Press(105, 10);
    Move(145, 10);
    EXPECT_DOUBLE_EQ(70, slider->GetValue());
    Key(KeyEscape);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(host.capture);
    EXPECT_DOUBLE_EQ(20, slider->GetValue()) << "the value from before the press";
    Release(145, 10);
    EXPECT_DOUBLE_EQ(20, slider->GetValue());
    EXPECT_EQ((std::vector<int>{50, 50, 50}), listener.codes) << "50 for each change, never 51";
    // Escape without a drag is the dialog's.
    listener.codes.clear();
    Key(KeyEscape);
    EXPECT_TRUE(listener.codes.empty());
}

TEST_F(SliderTest, TheProgramSetsValuesSilentlyDuringADrag)
{
    KvSlider* slider = Make(KvSlider::TypeLeftToRight);
    slider->GetModel().SetHandleSizeOverride(10, 10);
    Press(105, 10);
    ASSERT_DOUBLE_EQ(50, slider->GetValue());
    listener.codes.clear();
    // While tracking: the handle moves, the drag goes on.
    slider->SetValue(30, true);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(30, slider->GetValue());
    EXPECT_DOUBLE_EQ(0, slider->GetModel().GetValue(false, 1));
    // Not while tracking: the committed value changes, the drag still shows its own.
    slider->SetValue(80, false);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(30, slider->GetValue());
    EXPECT_DOUBLE_EQ(80, slider->GetModel().GetValue(false, 1));
    EXPECT_TRUE(listener.codes.empty()) << "values from the program never notify";
    // The drag ends where the pointer is.
    Release(65, 10);
    EXPECT_DOUBLE_EQ(30, slider->GetValue());
    EXPECT_EQ((std::vector<int>{51}), listener.codes) << "30 was reported already";
    // Outside a drag the program's value is recorded silently too.
    listener.codes.clear();
    slider->SetValue(90, true);
    EXPECT_DOUBLE_EQ(90, slider->GetValue());
    Key(KeyRight);
    EXPECT_EQ((std::vector<int>{50}), listener.codes);
}

TEST_F(SliderTest, AddDeltaTracksUntilItCommits)
{
    KvSlider* slider = Make(KvSlider::TypeLeftToRight, 40);
    slider->AddDelta(5, false);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(45, slider->GetValue());
    EXPECT_DOUBLE_EQ(40, slider->GetModel().GetValue(false, 1));
    slider->AddDelta(-15, true);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_DOUBLE_EQ(30, slider->GetValue());
    EXPECT_EQ((std::vector<int>{50, 50, 51}), listener.codes);
}

TEST_F(SliderTest, TheFactoryMakesASliderOfTheStyle)
{
    KvScopedControlMaker maker(KV_CONTROL_SLIDER, nullptr);
    KvInstallControlMakers();
    EXPECT_EQ(&KvMakeSlider, KvGetControlMaker(KV_CONTROL_SLIDER));
    KvTypedWndPtr<KvSlider> vertical = host.AddSlider(10, 60, 30, true);
    KvTypedWndPtr<KvSlider> horizontal = host.AddSlider(0, 100, 0, false);
    ASSERT_TRUE(vertical.IsValid() && horizontal.IsValid());
    EXPECT_EQ(unsigned(KvSlider::TypeBottomToTop), vertical->GetType());
    EXPECT_EQ(unsigned(KvSlider::TypeLeftToRight), horizontal->GetType());
    EXPECT_DOUBLE_EQ(10, vertical->GetMin());
    EXPECT_DOUBLE_EQ(60, vertical->GetMax());
    EXPECT_DOUBLE_EQ(30, vertical->GetValue());
    EXPECT_TRUE(vertical->IsWindow());
    EXPECT_TRUE(host.HasControl(KvWndPtr(vertical.Get())));
    // Made at its minimum, a slider announces nothing for a key that cannot move it.
    horizontal->SetWindowPos(0, 0, 210, 20, KV_SWP_SHOWWINDOW, nullptr);
    listener.On(horizontal.Get());
    native.focus = KvWndPtr(horizontal.Get());
    Key(KeyLeft);
    EXPECT_TRUE(listener.codes.empty());
    Key(KeyRight);
    EXPECT_EQ((std::vector<int>{50}), listener.codes);
}

TEST(SliderModel, RangesCollapseToZeroWhenEmptyOrInverted)
{
    KvSliderModel model(nullptr);
    EXPECT_DOUBLE_EQ(0, model.GetMin());
    EXPECT_DOUBLE_EQ(100, model.GetMax());
    EXPECT_FALSE(model.SetRange(0, 100));
    struct Case
    {
        double minimum, maximum, storedMin, storedMax;
    } const cases[] = {
        {5, 5, 0, 0},
        {10, 2, 0, 0},
        {-20, 20, -20, 20},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(model.SetRange(c.minimum, c.maximum)) << c.minimum << ".." << c.maximum;
        EXPECT_DOUBLE_EQ(c.storedMin, model.GetMin());
        EXPECT_DOUBLE_EQ(c.storedMax, model.GetMax());
    }
    model.SetRange(5, 5);
    model.SetValue(42, false, 1);
    EXPECT_DOUBLE_EQ(0, model.GetValue(false, 1)) << "every value is 0";
    EXPECT_DOUBLE_EQ(0, model.GetFraction(false));
    EXPECT_DOUBLE_EQ(0, model.GetRange());
    // A new range does not limit the stored value again.
    model.SetRange(0, 10);
    model.SetValue(8, false, 1);
    model.SetRange(0, 5);
    EXPECT_DOUBLE_EQ(8, model.GetValue(false, 1));
    EXPECT_DOUBLE_EQ(1, model.GetFraction(false));
}

TEST(SliderModel, APowerCurveKeepsItsOwnValueInside)
{
    KvSliderModel model(nullptr);
    model.SetValue(50, false, 2);
    EXPECT_NEAR(70.7107, model.GetValue(false, 1), 1e-4) << "100 x sqrt(0.5)";
    EXPECT_NEAR(50, model.GetValue(false, 2), 1e-9);
    model.SetValue(250, false, 2);
    EXPECT_DOUBLE_EQ(100, model.GetValue(false, 1));
    // Tracking values are read only during a drag.
    model.SetValue(30, true, 1);
    EXPECT_DOUBLE_EQ(100, model.GetValue(true, 1));
    model.SetTracking(true, false);
    EXPECT_DOUBLE_EQ(30, model.GetValue(true, 1));
    model.EndTracking(false);
    EXPECT_DOUBLE_EQ(100, model.GetValue(true, 1));
    model.SetTracking(true, true);
    EXPECT_DOUBLE_EQ(100, model.GetValue(true, 1)) << "a reset starts from the value";
    model.AddToValue(-25, true);
    model.EndTracking(true);
    EXPECT_DOUBLE_EQ(75, model.GetValue(false, 1));
}

TEST(SliderModel, MarkersCutTheBackgroundAndTheFront)
{
    KvSliderModel model(nullptr);
    model.SetRects(0, 0, 200, 20);
    model.SetValue(60, false, 1);
    KvRect background, front, handle;
    model.GetRects(&background, &front, &handle);
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 20)), Describe(background));
    EXPECT_EQ(Describe(KvRect(0, 0, 120, 20)), Describe(front)) << "to the handle's centre";
    EXPECT_EQ(Describe(KvRect(120, 10, 120, 10)), Describe(handle)) << "no handle picture: no size";
    model.SetMarkers(25, 75);
    model.GetRects(&background, &front, &handle);
    EXPECT_EQ(Describe(KvRect(50, 0, 150, 20)), Describe(background));
    EXPECT_EQ(Describe(KvRect(50, 0, 120, 20)), Describe(front));
    // An end marker beyond the range leaves the end; a start marker beyond it moves to the end.
    model.SetMarkers(150, 120);
    model.GetRects(&background, &front, nullptr);
    EXPECT_EQ(Describe(KvRect(200, 0, 200, 20)), Describe(background));
    model.SetMarkers(-1, -1);
    model.GetRects(&background, nullptr, nullptr);
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 20)), Describe(background));
}

TEST(SliderModel, ValuesAndPixelsMapBothWays)
{
    struct Case
    {
        double in, from0, from1, to0, to1, out;
    } const cases[] = {
        {50, 0, 100, 10, 210, 110},
        {-5, 0, 100, 10, 210, 10},
        {500, 0, 100, 10, 210, 210},
        {3, 7, 7, 10, 210, 10},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(float(c.out), float(SliderValueToPixel(c.in, c.from0, c.from1, c.to0, c.to1))) << c.in;
        EXPECT_FLOAT_EQ(float(c.out), float(SliderPixelToValue(c.in, c.to0, c.to1, c.from0, c.from1))) << c.in;
    }
    EXPECT_FLOAT_EQ(50.0f, float(SliderPixelToValue(110, 0, 100, 10, 210)));
}

// The model over a skin: a 10 x 10 handle of four state cells whose top-left
// pixel has alpha 50 and top-right pixel alpha 51, a track with dead spaces.
class SliderSkinTest : public ImageControlsTest
{
protected:
    void SetUp() override
    {
        ImageControlsTest::SetUp();
        if (Stopped())
            return;
        std::vector<std::string> handle{"convert", "-size", "40x10", "xc:#C00000"};
        for (int cell = 0; cell < 4; ++cell)
        {
            const std::string left = std::to_string(cell * 10), right = std::to_string(cell * 10 + 9);
            handle.insert(handle.end(), {"-fill", "#C0000032", "-draw", "color " + left + ",0 point", "-fill",
                                         "#C0000033", "-draw", "color " + right + ",0 point"});
        }
        // Cells 1 to 3 in other colours, the corners kept.
        handle.insert(handle.end(), {"-fill", "#D00000", "-draw", "rectangle 10,1 19,9", "-fill", "#E00000", "-draw",
                                     "rectangle 20,1 29,9", "-fill", "#F00000", "-draw", "rectangle 30,1 39,9"});
        ASSERT_TRUE(MakePicture("handle.png", handle));
        ASSERT_TRUE(MakeCells("back.png", 20, 8, {0xFF102030u}));
        ASSERT_TRUE(MakeCells("front.png", 20, 8, {0xFF306090u}));
        ASSERT_TRUE(MakeCells("twostate.png", 10, 10, {0xFF111111u, 0xFF222222u}));
        ASSERT_TRUE(LoadSkin("<Slider>\n"
                             "<Entry Name=\"HorizontalBackground\" Bitmap=\"back.png\" LeftDeadSpace=\"5\" "
                             "RightDeadSpace=\"7\"/>\n"
                             "<Entry Name=\"HorizontalFront\" Bitmap=\"front.png\"/>\n"
                             "<Entry Name=\"HorizontalHandle\" Bitmap=\"handle.png\" NumberImages=\"4\"/>\n"
                             "<Entry Name=\"PlainHandle\" Bitmap=\"twostate.png\" NumberImages=\"2\"/>\n"
                             "</Slider>"));
        model.SetSkinNames(L"Slider", L"HorizontalBackground", L"Slider", L"HorizontalFront", L"Slider",
                           L"HorizontalHandle");
    }

    KvSliderModel model{&skin};
};

TEST_F(SliderSkinTest, DeadSpacesAndSizesComeFromTheSkin)
{
    EXPECT_EQ(5, model.GetLeftDeadSpace());
    EXPECT_EQ(7, model.GetRightDeadSpace());
    model.SetRects(0, 0, 222, 20);
    EXPECT_EQ(Describe(KvRect(5, 0, 215, 20)), Describe(model.GetTrackRect()));
    EXPECT_EQ(KvSize(10, 10), model.GetHandleSize());
    model.SetHandleSizeOverride(0, 14);
    EXPECT_EQ(KvSize(10, 14), model.GetHandleSize()) << "a zero part from the picture";
    model.SetHandleSizeOverride(6, 4);
    EXPECT_EQ(KvSize(6, 4), model.GetHandleSize());
    model.SetHandleSizeOverride(0, 0);
    EXPECT_EQ(8, model.GetIdealThickness());
    // A handle never taller than the track when asked.
    model.SetRects(0, 0, 222, 6);
    model.SetHandleHeightUnlimited(false);
    KvRect handle;
    model.GetRects(nullptr, nullptr, &handle);
    EXPECT_EQ(6, handle.Height());
}

TEST_F(SliderSkinTest, TheHandleIsHitOnlyWhereItsPictureIsOpaqueEnough)
{
    // Track 0 .. 210 (dead spaces dropped for this case), handle at 50 %:
    // (100, 5, 110, 15), centre 105.
    model.SetSkinNames(L"Slider", L"NoSuch", L"Slider", L"HorizontalFront", L"Slider", L"HorizontalHandle");
    model.SetRects(0, 0, 210, 20);
    model.SetValue(50, false, 1);
    KvRect handle;
    model.GetRects(nullptr, nullptr, &handle);
    ASSERT_EQ(Describe(KvRect(100, 5, 110, 15)), Describe(handle));
    struct Case
    {
        const char* what;
        KvPoint press;
        bool hit;
        int offset;
        double value;  // at the press
    } const cases[] = {
        {"3 px right of the centre: the grip is kept", KvPoint(108, 10), true, 3, 50},
        {"the corner of alpha 50 is track", KvPoint(100, 5), false, 0, 47.5},
        {"the corner of alpha 51 is handle", KvPoint(109, 5), true, 4, 50},
        {"outside the handle", KvPoint(30, 10), false, 0, 12.5},
    };
    for (const Case& c : cases)
    {
        model.SetValue(50, false, 1);
        EXPECT_EQ(c.hit, model.HitTestHandle(handle, c.press, -1)) << c.what;
        model.BeginDrag(c.press);
        EXPECT_TRUE(model.IsDragging());
        EXPECT_EQ(c.offset, model.GetDragOffset()) << c.what;
        EXPECT_DOUBLE_EQ(c.value, model.GetValue(true, 1)) << c.what;
        // The grip stays where it was taken: 20 px on is 10 % more.
        model.Track(KvPoint(c.press.x + 20, c.press.y), true);
        EXPECT_DOUBLE_EQ(c.value + 10, model.GetValue(true, 1)) << c.what;
        model.EndDrag(KvPoint(c.press.x + 20, c.press.y));
        EXPECT_FALSE(model.IsDragging());
        EXPECT_DOUBLE_EQ(c.value + 10, model.GetValue(false, 1)) << c.what;
    }
    EXPECT_FALSE(model.HitTestHandle(handle, KvPoint(105, 10), -2)) << "no state, no handle";
}

TEST_F(SliderSkinTest, TheHandlesStateImage)
{
    model.SetRects(0, 0, 222, 20);
    model.SetValue(50, false, 1);
    KvRect handle;
    model.GetRects(nullptr, nullptr, &handle);
    const KvPoint over(handle.left + 5, handle.top + 5), away(1, 1);
    struct Case
    {
        const char* what;
        bool disabled, enabled, dragging, focused;
        KvPoint pointer;
        int state;
    } const cases[] = {
        {"normal", false, true, false, false, away, 0},
        {"under the pointer", false, true, false, false, over, 1},
        {"focused", false, true, false, true, away, 1},
        {"dragging", false, true, true, false, away, 2},
        {"disabled", true, false, false, true, over, 3},
    };
    for (const Case& c : cases)
    {
        model.SetTracking(c.dragging, true);
        model.UpdateHandleState(c.disabled, c.enabled, c.pointer, c.focused);
        EXPECT_EQ(c.state, model.GetHandleState()) << c.what;
    }
    model.SetTracking(false, true);
    // Two images: enabled and disabled.
    model.SetSkinNames(L"Slider", L"HorizontalBackground", L"Slider", L"HorizontalFront", L"Slider",
                       L"PlainHandle");
    model.UpdateHandleState(false, true, over, true);
    EXPECT_EQ(0, model.GetHandleState());
    model.UpdateHandleState(true, false, over, true);
    EXPECT_EQ(1, model.GetHandleState());
    // No handle picture: state 0 and no hits.
    model.SetSkinNames(L"Slider", L"HorizontalBackground", L"Slider", L"HorizontalFront", L"Slider", L"NoSuch");
    model.UpdateHandleState(true, false, over, true);
    EXPECT_EQ(0, model.GetHandleState());
    EXPECT_FALSE(model.HitTestHandle(handle, over, 0));
}

TEST_F(SliderSkinTest, DrawingPutsTheThreeItemsAtTheirRectangles)
{
    model.SetRects(0, 0, 222, 20);
    model.SetValue(50, false, 1);
    model.SetHandleState(2);
    CGDIBuffer buffer;
    ASSERT_TRUE(MakeBuffer(buffer, 230, 30));
    IKvImage* image = buffer.GetImage();
    // Drawn at (4, 6) of the image; the handle at track 5 .. 215: left 5 + 100.
    model.Draw(image, 4, 6, 226, 26, 255);
    EXPECT_EQ(0xFF306090u, image->GetPixel(4 + 50, 6 + 10)) << "the front up to the handle's centre";
    EXPECT_EQ(0xFF102030u, image->GetPixel(4 + 200, 6 + 10)) << "the background beyond it";
    EXPECT_EQ(0xFFE00000u, image->GetPixel(4 + 108, 6 + 10)) << "the handle in state 2";
    EXPECT_EQ(0u, image->GetPixel(2, 2)) << "nothing outside";
    // At half the alpha the items let the buffer show through; no handle at state -1.
    image->Erase(0x000000, 255);
    model.SetHandleState(-1);
    model.Draw(image, 4, 6, 226, 26, 128);
    const uint32_t half = image->GetPixel(4 + 200, 6 + 10);
    EXPECT_NEAR(int(half & 0xFF), 0x30 / 2, 2);
    EXPECT_EQ(0xFF000000u | ((half & 0xFFFFFFu)), half);
    EXPECT_NE(0xFFE00000u, image->GetPixel(4 + 108, 6 + 10));
}

}  // namespace
