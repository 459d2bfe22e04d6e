// The controls dialog as the program has it: the built tool library with
// the build's product definition, so that the dialog's first composite
// makes the skin manager and GetSkinColor follows the skin, on a private
// Xvfb. Two test controls laid out over each other paint on the dialog's
// background; the capture of the X window is compared, pixel for pixel,
// with what the controls' rectangles and the background colour say (and
// written to the build tree as a PNG for a person to look at). Also: the
// dialog background's cache, a child dialog showing its parent behind it,
// OnDraw's answer, the close request and CreateControlsWindow.
#include "DrawTestSupport.h"

#include "app/KvApp.h"
#include "system/IKvSkinning.h"
#include "common/KvDefaultSkinSupport.h"
#include "common/KvMessageBoxRecorder.h"
#include "ui/window/KvDrawWnd.h"

#include <cstdio>
#include <filesystem>

using namespace kvtest;

namespace {

const uint32_t kVisible = KV_WS_CAPTION | KV_WS_VISIBLE;

// A dialog whose layout puts one control in a band at the top and the
// second over the whole client area less four spacings on every side, so
// that they overlap.
class Dialog : public PaintWndT<KvControlsWnd>
{
public:
    TestControl first{"first"}, second{"second"};

    Dialog() { colour = 0; }
    void AddTestControls()
    {
        first.colour = kSkinRed;
        second.colour = kSkinBlue;
        first.ideal = KvSize(-1, 60);
        first.In(this, KvRect());
        second.In(this, KvRect());
        RecalcLayout(true);
    }
    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlsWnd::OnLayout(layout);
        LayoutTop(KvWndPtr(&first), layout);
        CLayoutHelper inner(layout->GetFullRect(), *layout);
        inner.Deflate(GetSpacing(4));
        LayoutFill(KvWndPtr(&second), &inner);
    }
};

class ControlsWndTest : public DrawXTest
{
protected:
    void SetUp() override
    {
        DrawXTest::SetUp();
        if (Stopped())
            return;
        namespace fs = std::filesystem;
        const std::string data = KV_TEST_DATA_DIR;
        const std::string install = Install();
        fs::create_directories(install + "Default Resources/English");
        fs::create_symlink(data + "Default Resources/English/Options.xml",
                           install + "Default Resources/English/Options.xml");
        fs::create_symlink(std::string(KV_TOOLS_LIB_DIR) + "libKvTools.so", install + "libKvTools.so");
        fs::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvImage.so", install + "libKvImage.so");
        setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
        KvInstallToolsServiceHooks();
        // The services the product definition starts (the power manager
        // among them) would keep a connection of their own to this test's
        // server past its end; they start without a display.
        ScopedDisplay noDisplay(nullptr);
        ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
        ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
        // Without a skin the skin manager tells the user it falls back to
        // the default one; nobody answers here.
        ASSERT_TRUE(m_boxes.Install());
    }
    void TearDown() override
    {
        m_boxes.Uninstall();
        // The tool library stays loaded to the end of the process (each
        // test is a process of its own), as the other library tests keep it.
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        DrawXTest::TearDown();
    }

    std::string Install() const { return m_dir.File("install") + "/"; }

    MessageBoxRecorder m_boxes;

    // The project's default skin in the install folder, as the program has it.
    void InstallDefaultSkin()
    {
        LinkDefaultSkin(KV_TEST_DATA_DIR, Install());
    }

    // Writes the capture as a PNG beside the test program.
    static void SavePicture(const XCapture& shot, const std::string& name)
    {
        TempDir dir("kvcapture");
        const std::string ppm = dir.File("shot.ppm");
        std::string bytes = "P6\n" + std::to_string(shot.width) + " " + std::to_string(shot.height) + "\n255\n";
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const uint32_t p = shot.At(x, y);
                bytes += char((p >> 16) & 0xFF);
                bytes += char((p >> 8) & 0xFF);
                bytes += char(p & 0xFF);
            }
        WriteFile(ppm, bytes);
        const std::string png = std::string(KV_TEST_OUTPUT_DIR) + "/" + name + ".png";
        EXPECT_EQ(0, RunQuiet({"convert", ppm, png})) << png;
    }

    // Paints the dialog through an Expose-like paint of its whole client
    // area, over a buffer filled with magenta first: whatever is not painted
    // would show it.
    XCapture PaintAndCapture(Dialog* dialog)
    {
        EXPECT_TRUE(dialog->PaintWindow(m_display, dialog->GetHandle(), Gc(), KvRect()));
        if (dialog->FindBuffer())
            dialog->FindBuffer()->Erase(kSkinMagenta, 255);
        const KvRect client = dialog->GetClientRect();
        dialog->OnPaint(m_display, dialog->GetHandle(), Gc(), 0, 0, client.right, client.bottom);
        return Capture(dialog);
    }

    // Every pixel: the later control where it lies, else the first, else
    // the background. Answers the number of pixels that differ.
    static int CountMismatches(const XCapture& shot, Dialog* dialog, uint32_t background, std::string* first)
    {
        const KvRect a = dialog->first.GetRect();
        const KvRect b = dialog->second.GetRect();
        int wrong = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const uint32_t expected =
                    b.Contains(x, y) ? RgbOf(kSkinBlue) : a.Contains(x, y) ? RgbOf(kSkinRed) : background;
                if (shot.At(x, y) != expected && wrong++ == 0)
                {
                    char text[96];
                    std::snprintf(text, sizeof(text), "(%d, %d) is %06x, not %06x", x, y, shot.At(x, y), expected);
                    *first = text;
                }
            }
        return wrong;
    }

    void CheckDialog(const std::string& picture, uint32_t background)
    {
        std::unique_ptr<Dialog> dialog(Make<Dialog>(kVisible, KvRect(0, 0, 240, 180)));
        ASSERT_FALSE(Stopped());
        dialog->AddTestControls();
        Settle(dialog.get());
        // The layout gave what the dialog's code says.
        const int s = dialog->GetSpacing(1);
        EXPECT_EQ(Describe(KvRect(0, 0, 240, 60)), Describe(dialog->first.GetRect()));
        EXPECT_EQ(Describe(KvRect(4 * s, 4 * s, 240 - 4 * s, 180 - 4 * s)), Describe(dialog->second.GetRect()));
        const XCapture shot = PaintAndCapture(dialog.get());
        ASSERT_EQ(240, shot.width);
        SavePicture(shot, picture);
        std::string where;
        EXPECT_EQ(0, CountMismatches(shot, dialog.get(), background, &where)) << where;
        dialog->DestroyWindow();
    }

    TempDir m_dir{"kvcontrols-test"};
};

TEST_F(ControlsWndTest, WithoutASkinTheDialogIsSkinColour4UnderItsControls)
{
    CheckDialog("controls_wnd_no_skin", RgbOf(uint32_t(GetSkinColor(4))));
    IKvSkinning* skin = GetSkinning(false);
    ASSERT_NE(nullptr, skin) << "the dialog made the skin manager";
    EXPECT_FALSE(skin->IsSkinLoaded());
    // The library's message box told the user.
    const std::vector<MessageBoxRecorder::Box> boxes = m_boxes.Shown();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::wstring::npos, boxes[0].text.find(L"Reverting to default skin"));
}

TEST_F(ControlsWndTest, WithTheDefaultSkinTheDialogShowsItsDialogBack)
{
    InstallDefaultSkin();
    CheckDialog("controls_wnd_default_skin", 0xF3F3F3);
    IKvSkinning* skin = GetSkinning(false);
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(skin->IsSkinLoaded());
    EXPECT_EQ(0xF3F3F3, GetSkinColor(4)) << "the default skin's DialogBack";
}

TEST_F(ControlsWndTest, TheDialogBackgroundIsRenderedOncePerSize)
{
    namespace fs = std::filesystem;
    const std::string folder = Install() + "Skins/Standard View/Cached/";
    fs::create_directories(folder);
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "8x8", "xc:#336699", "PNG32:" + folder + "back.png"}));
    WriteFile(folder + "main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3"><Frame><Entry Name="DialogBack" Bitmap="back.png"/></Frame></ZWMS>
)");
    std::unique_ptr<PaintWnd> w(Make<PaintWnd>(kVisible, KvRect(0, 0, 120, 90)));
    ASSERT_FALSE(Stopped());
    w->draw = [&](CGDIBuffer* buffer, const KvRect& area) {
        w->PaintDialogBackground(buffer, &area);
        return true;
    };
    // No skin item yet: the fill with skin colour 4, and nothing cached.
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(RgbOf(uint32_t(GetSkinColor(4))), Capture(w.get()).At(60, 45));
    EXPECT_EQ(nullptr, w->GetBackgroundCache());

    IKvSkinning* skin = GetSkinning(true);
    ASSERT_NE(nullptr, skin);
    ASSERT_TRUE(skin->LoadSkinFolder(Wide(folder).c_str()));
    SteppedClock time;
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    const IKvImage* cache = w->GetBackgroundCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(120, cache->GetWidth());
    EXPECT_EQ(90, cache->GetHeight());
    EXPECT_EQ(0x336699u, Capture(w.get()).At(60, 45));
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(cache, w->GetBackgroundCache()) << "the same size reuses it";
    // The buffer-level dialog background draws the item straight in.
    CGDIBuffer plain(20, 20, nullptr, 0, nullptr, false);
    EXPECT_TRUE(PaintDialogBackgroundInto(&plain, KvRect(5, 5, 15, 15)));
    EXPECT_EQ(0xFF336699u, plain.GetImage()->GetPixel(10, 10));
    EXPECT_EQ(0u, plain.GetImage()->GetPixel(4, 4));

    // A new size renders it again (the new one is made before the old goes).
    ASSERT_TRUE(w->SetWindowPos(0, 0, 150, 100, KV_SWP_NOMOVE | KV_SWP_NOACTIVATE, nullptr));
    ASSERT_EQ(150, w->GetClientRect().Width());
    ASSERT_TRUE(w->PaintWindow(m_display, w->GetHandle(), Gc(), KvRect()));
    ASSERT_NE(nullptr, w->GetBackgroundCache());
    EXPECT_NE(cache, w->GetBackgroundCache());
    EXPECT_EQ(150, w->GetBackgroundCache()->GetWidth());
    EXPECT_EQ(0x336699u, Capture(w.get()).At(140, 95));

    // It goes with the buffer (after the repaint the resize left pending).
    time.RunTimers();
    time.Advance(KvDrawWnd::ReleaseDelayMs);
    time.RunTimers();
    EXPECT_EQ(nullptr, w->FindBuffer());
    EXPECT_EQ(nullptr, w->GetBackgroundCache());
}

TEST_F(ControlsWndTest, ASkinBackgroundShowsTheParentThroughItsTransparentParts)
{
    namespace fs = std::filesystem;
    const std::string folder = Install() + "Skins/Standard View/Panels/";
    fs::create_directories(folder);
    // Opaque on the left, transparent on the right.
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "10x20", "xc:#112233", "-size", "10x20", "xc:none", "+append",
                           "PNG32:" + folder + "panel.png"}));
    WriteFile(folder + "main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3"><Frame><Entry Name="Panel" Bitmap="panel.png"/></Frame></ZWMS>
)");
    std::unique_ptr<PaintWnd> parent(Make<PaintWnd>(kVisible, KvRect(0, 0, 200, 150)));
    ASSERT_FALSE(Stopped());
    parent->colour = kSkinGreen;
    IKvSkinning* skin = GetSkinning(true);
    ASSERT_NE(nullptr, skin);
    ASSERT_TRUE(skin->LoadSkinFolder(Wide(folder).c_str()));

    std::unique_ptr<PaintWnd> child(new PaintWnd());
    KvString section = L"Frame", name = L"Panel";
    bool answer = false;
    child->draw = [&](CGDIBuffer* buffer, const KvRect& area) {
        buffer->Erase(kSkinMagenta, 255);
        answer = child->PaintSkinBackground(buffer, &area, &section, &name, 0);
        return true;
    };
    ASSERT_TRUE(CreateChild(child.get(), parent.get(), KvRect(20, 20, 100, 60)));
    ASSERT_TRUE(child->PaintWindow(m_display, child->GetHandle(), Gc(), KvRect()));
    EXPECT_TRUE(answer);
    XCapture shot = Capture(child.get());
    EXPECT_EQ(0x112233u, shot.At(10, 20));
    EXPECT_EQ(RgbOf(kSkinGreen), shot.At(70, 20)) << "the parent through the transparent half";

    // A missing item leaves the parent's background, and says the parent painted.
    name = L"NoSuchPanel";
    ASSERT_TRUE(child->PaintWindow(m_display, child->GetHandle(), Gc(), KvRect()));
    EXPECT_TRUE(answer);
    shot = Capture(child.get());
    EXPECT_EQ(RgbOf(kSkinGreen), shot.At(10, 20));

    // As a window background the item is drawn over the rectangle.
    name = L"Panel";
    KvWndBackground background;
    background.SetSkinItem(section, name, 0);
    CGDIBuffer buffer(40, 20, nullptr, 0, nullptr, false);
    EXPECT_TRUE(DrawWindowBackground(background, nullptr, &buffer, KvRect(0, 0, 40, 20), 255, nullptr));
    EXPECT_EQ(0xFF112233u, buffer.GetImage()->GetPixel(5, 10));
    EXPECT_EQ(0u, buffer.GetImage()->GetPixel(35, 10) >> 24);
    child->DestroyWindow();
}

TEST_F(ControlsWndTest, AChildDialogShowsItsParentBehindItsControls)
{
    std::unique_ptr<PaintWnd> parent(Make<PaintWnd>(kVisible, KvRect(0, 0, 200, 150)));
    ASSERT_FALSE(Stopped());
    parent->colour = kSkinGreen;
    std::unique_ptr<PaintWndT<KvControlsWnd>> child(new PaintWndT<KvControlsWnd>());
    child->colour = 0;
    ASSERT_TRUE(CreateControlsWindow(child.get(), KvWndPtr(parent.get()), KvString(), L"KvDialogTest",
                                     KV_WS_CHILD | KV_WS_VISIBLE, 50, 40, 130, 100));
    Settle(child.get());
    TestControl control("control");
    control.colour = kSkinRed;
    control.In(child.get(), KvRect(10, 10, 30, 20));
    ASSERT_TRUE(child->PaintWindow(m_display, child->GetHandle(), Gc(), KvRect()));
    const XCapture shot = Capture(child.get());
    EXPECT_EQ(RgbOf(kSkinGreen), shot.At(0, 0));
    EXPECT_EQ(RgbOf(kSkinGreen), shot.At(79, 59));
    EXPECT_EQ(RgbOf(kSkinRed), shot.At(10, 10));
    EXPECT_EQ(RgbOf(kSkinRed), shot.At(29, 19));
    EXPECT_EQ(RgbOf(kSkinGreen), shot.At(30, 19));
    child->DestroyWindow();

    // Under a window that does not paint on request it is the dialog background.
    std::unique_ptr<LogWnd> plain(MakeWindow(0, kVisible, KvRect(0, 0, 200, 150)));
    std::unique_ptr<PaintWndT<KvControlsWnd>> orphan(new PaintWndT<KvControlsWnd>());
    orphan->colour = 0;
    ASSERT_TRUE(CreateControlsWindow(orphan.get(), KvWndPtr(plain.get()), KvString(), L"KvDialogTest",
                                     KV_WS_CHILD | KV_WS_VISIBLE, 50, 40, 130, 100));
    Settle(orphan.get());
    ASSERT_TRUE(orphan->PaintWindow(m_display, orphan->GetHandle(), Gc(), KvRect()));
    EXPECT_EQ(RgbOf(uint32_t(GetSkinColor(4))), Capture(orphan.get()).At(40, 30));
    orphan->DestroyWindow();
}

TEST_F(ControlsWndTest, OnDrawAnswersTrueWhenTheBackgroundCannotBePainted)
{
    std::unique_ptr<PaintWndT<KvControlsWnd>> dialog(Make<PaintWndT<KvControlsWnd>>(kVisible, KvRect(0, 0, 100, 80)));
    ASSERT_FALSE(Stopped());
    EXPECT_EQ(KvWndBackground::KindParent, dialog->GetBackground().GetKind()) << "the default";
    TestControl control("control");
    control.colour = kSkinRed;
    control.In(dialog.get(), KvRect(0, 0, 10, 10));
    CGDIBuffer buffer(100, 80, nullptr, 0, nullptr, false);
    ASSERT_TRUE(buffer.IsReady());
    KvPoint cursor;
    struct Case
    {
        const char* what;
        std::function<void(KvWndBackground&)> set;
    } cases[] = {
        {"a parent background on a top-level window", [](KvWndBackground& b) { b.SetParentBackground(); }},
        {"a missing skin item", [](KvWndBackground& b) { b.SetSkinItem(L"Frame", L"NoSuchItem", 0); }},
        {"an image background without an image", [](KvWndBackground& b) { b.SetImage(nullptr, false); }},
    };
    for (const Case& c : cases)
    {
        buffer.Erase(kSkinMagenta, 255);
        c.set(dialog->GetBackground());
        EXPECT_TRUE(dialog->KvControlsWnd::OnDraw(&buffer, 0, 0, 100, 80, &cursor)) << c.what;
        EXPECT_EQ(0xFFFF0000u, buffer.GetImage()->GetPixel(5, 5)) << c.what << ": the controls are drawn";
    }
    dialog->DestroyWindow();
}

TEST_F(ControlsWndTest, TheCloseRequestDestroysTheDialog)
{
    std::unique_ptr<PaintWndT<KvControlsWnd>> dialog(new PaintWndT<KvControlsWnd>());
    ASSERT_TRUE(CreateControlsWindow(dialog.get(), KvWndPtr(), L"Options", L"KvDialogTest",
                                     kVisible | KV_WS_MINMAX_BOX, 20, 20, 220, 120));
    Settle(dialog.get());
    EXPECT_EQ(L"Options", dialog->GetWindowText());
    EXPECT_EQ(200, dialog->GetClientRect().Width());
    EXPECT_EQ(KV_WND_CREATED, dialog->GetState());
    // WM_DELETE_WINDOW as a window manager sends it, from another client.
    Display* other = Connect();
    ASSERT_NE(nullptr, other);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = dialog->GetHandle();
    event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, dialog->GetHandle(), False, NoEventMask, &event);
    XFlush(other);
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsWindow(); }));
    EXPECT_EQ(KV_WND_DESTROYED, dialog->GetState());
}

}  // namespace
