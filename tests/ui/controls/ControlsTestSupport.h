// The controls tests' fixtures and test pictures.
//
// ControlsTestBase: a host window 400 x 300 whose timers the test fires as
// the command manager would, with time stepped on a manual clock, a fake
// native side that answers the pointer, focus and scale, and the helpers
// that drive and paint the host's controls.
//
// ControlsTest: headless, a throw-away HOME and install folder with settings
// straight to its files and the built image library (programs built with
// KV_IMAGE_LIB_DIR). Skins are written at test time, a "main.xml" and
// pictures of flat colours, and loaded into a skin manager of the test's own;
// ImageControlsTest names the tests that paint or read pictures with it.
//
// SkinnedControlsTest: the controls as a dialog has them: a copy of the tool
// library (with a message-box service whose boxes reach the hook recorded
// here) and the built image library in an install folder of the process's
// own, the build's signed product definition (so that the skin colour table
// and the fonts follow it), and the test skin of flat, distinct state colours
// (WriteTestSkin) loaded as the product's skin.
//
//   class MyTest : public ctltest::SkinnedControlsTest {};
//   TEST_F(MyTest, Clicks)
//   {
//       KvTypedWndPtr<KvButton> b = host.AddButton(L"OK");
//       Place(b, KvRect(10, 10, 90, 33));
//       Press(b, KvPoint(5, 5)); Release(b, KvPoint(5, 5));
//   }
#pragma once

#include "ui/window/CompositeTestSupport.h"

#include "app/KvApp.h"
#include "common/KvInstalledToolkit.h"
#include "common/KvStringTestSupport.h"
#include "runtime/KvClock.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvSkinning.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvControlMakers.h"
#include "ui/controls/KvRadio.h"
#include "ui/controls/KvSpinButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlMetrics.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ctltest {

using kvtest::Describe;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::ManualClock;

inline KvString K(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}

// ARGB pixels (opaque) of the test skin's state images, and the skin
// colours (0x00BBGGRR) of its texts.
struct Palette
{
    // Push button: normal, hot, pressed, disabled.
    static constexpr uint32_t button[4] = {0xFF2050A0, 0xFF30A040, 0xFFA03020, 0xFF707070};
    // Check box and radio: per state unchecked, checked.
    static constexpr uint32_t check[8] = {0xFF101080, 0xFF1010F0, 0xFF108010, 0xFF10F010,
                                          0xFF801010, 0xFFF01010, 0xFF505050, 0xFFB0B0B0};
    static constexpr uint32_t radio[8] = {0xFF204060, 0xFF2040C0, 0xFF206020, 0xFF20C020,
                                          0xFF602020, 0xFFC02020, 0xFF404040, 0xFFA0A0A0};
    static constexpr uint32_t spinUp[4] = {0xFF403000, 0xFF806000, 0xFFC09000, 0xFF605850};
    static constexpr uint32_t spinDown[4] = {0xFF003040, 0xFF006080, 0xFF0090C0, 0xFF505860};
    // Field background: normal, hot, open, disabled; the arrow the same.
    static constexpr uint32_t field[4] = {0xFFE0E0D0, 0xFFD0E0E0, 0xFFE0D0E0, 0xFFC8C8C8};
    static constexpr uint32_t comboField[4] = {0xFFF0E0A0, 0xFFE0F0A0, 0xFFA0E0F0, 0xFFB8B8B8};
    static constexpr uint32_t arrow[4] = {0xFF000060, 0xFF006000, 0xFF600000, 0xFF303030};
    // Selection: focused, unfocused, hot, normal, disabled.
    static constexpr uint32_t selection[5] = {0xFF0000A0, 0xFF6060A0, 0xFFA0A0F0, 0xFFF0F0F0, 0xFFB0B0B0};
    // Caption colours of "Frame::Button" by state (skin colours).
    static constexpr uint32_t buttonText[4] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0xC0C0C0};
    static constexpr uint32_t labelText = 0x302010;     // "Frame::TextBox" TextColor
    static constexpr uint32_t labelDisabled = 0x909090; // "Frame::TextBox" DisabledTextColor
    static constexpr uint32_t linkOver = 0xC00000;      // "ActionWindow" ActiveTextColor
};

// What a test skin holds besides the items every test uses.
struct SkinOptions
{
    bool comboBackground = true;   // "Frame::ComboBox::Background"
    int selectionImages = 5;       // of "List::Selection"; 0: none
    std::string extra;             // more XML inside the root
    std::string listEntries;       // more XML inside "List"
    // Writes the pictures extra names into the skin folder; false when it failed.
    std::function<bool(const std::string& folder)> pictures;
};

inline uint32_t PixelToSkin(uint32_t argb)
{
    return (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF);
}

inline std::string SkinHex(uint32_t skin)
{
    char text[8];
    snprintf(text, sizeof text, "%02X%02X%02X", skin & 0xFF, skin >> 8 & 0xFF, skin >> 16 & 0xFF);
    return text;
}

// A PNG of ARGB pixels, through a PAM file and ImageMagick (exact values).
inline bool WritePicture(const std::string& path, int width, int height, const std::vector<uint32_t>& argb)
{
    const std::string pam = path + ".pam";
    kvtest::WriteFile(pam, kvtest::Pam(width, height, argb));
    const bool made = kvtest::RunQuiet({"convert", pam, "PNG32:" + path}) == 0;
    std::filesystem::remove(pam);
    return made;
}

// A strip of flat cells, one colour each.
inline bool WriteCells(const std::string& path, int cellWidth, int cellHeight, const std::vector<uint32_t>& colours)
{
    const int width = cellWidth * int(colours.size());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(colours[size_t(x / cellWidth)]);
    return WritePicture(path, width, cellHeight, pixels);
}

// Writes the test skin (pictures and "main.xml") into the folder, which
// ends in "/"; false when a picture could not be made.
inline bool WriteTestSkin(const std::string& folder, const SkinOptions& options)
{
    std::filesystem::create_directories(folder);
    typedef Palette P;
    bool ok = WriteCells(folder + "button.png", 24, 24, {P::button[0], P::button[1], P::button[2], P::button[3]}) &&
              WriteCells(folder + "check.png", 14, 14, std::vector<uint32_t>(P::check, P::check + 8)) &&
              WriteCells(folder + "radio.png", 14, 14, std::vector<uint32_t>(P::radio, P::radio + 8)) &&
              WriteCells(folder + "up.png", 16, 10, std::vector<uint32_t>(P::spinUp, P::spinUp + 4)) &&
              WriteCells(folder + "down.png", 16, 10, std::vector<uint32_t>(P::spinDown, P::spinDown + 4)) &&
              WriteCells(folder + "field.png", 12, 12, std::vector<uint32_t>(P::field, P::field + 4)) &&
              WriteCells(folder + "combofield.png", 12, 12,
                         std::vector<uint32_t>(P::comboField, P::comboField + 4)) &&
              WriteCells(folder + "arrow.png", 16, 16, std::vector<uint32_t>(P::arrow, P::arrow + 4));
    if (options.selectionImages > 0)
        ok = ok && WriteCells(folder + "selection.png", 8, 8,
                              std::vector<uint32_t>(P::selection, P::selection + options.selectionImages));
    if (options.pictures)
        ok = ok && options.pictures(folder);
    if (!ok)
        return false;
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3" style="Standard">
  <Skin Name="Flat"/>
  <Frame>
    <Colors Text="000000" Face3D="F0F0F0" Hilight3D="FFFFFF" Shadow3D="808080"/>
    <Entry Name="Button" Bitmap="button.png" NumberImages="4" TextColor=")" +
                       SkinHex(P::buttonText[0]) + R"(" OverTextColor=")" + SkinHex(P::buttonText[1]) +
                       R"(" PressedTextColor=")" + SkinHex(P::buttonText[2]) + R"(" DisabledTextColor=")" +
                       SkinHex(P::buttonText[3]) + R"("/>
    <Entry Name="CheckBox" Bitmap="check.png" NumberImages="8" TextColor="101010"/>
    <Entry Name="RadioButton" Bitmap="radio.png" NumberImages="8" TextColor="101010"/>
    <Entry Name="TextBox" TextColor=")" + SkinHex(P::labelText) + R"(" DisabledTextColor=")" +
                       SkinHex(P::labelDisabled) + R"("/>
    <Entry Name="Edit" TextColor="000000" BackColor="FFFFFF">
      <Entry Name="Background" Bitmap="field.png" NumberImages="4"/>
    </Entry>
    <Entry Name="ComboBox" Bitmap="arrow.png" NumberImages="4" TextColor="000010" OverTextColor="000020"
           OpenTextColor="000030" DisabledTextColor="000040" BackColor="F8F8F8" DisabledBackColor="E8E8E8">)" +
                       std::string(options.comboBackground
                                       ? R"(<Entry Name="Background" Bitmap="combofield.png" NumberImages="4"/>)"
                                       : "") +
                       R"(</Entry>
  </Frame>
  <ActionWindow><Colors ActiveText=")" + SkinHex(P::linkOver) + R"("/></ActionWindow>
  <UpDown><Entry Name="Up" Bitmap="up.png" NumberImages="4"/><Entry Name="Down" Bitmap="down.png" NumberImages="4"/></UpDown>
  <List><Colors Back="000000" SelectedBack="FFFFFF"/>)" +
                       std::string(options.selectionImages > 0
                                       ? R"(<Entry Name="Selection" Bitmap="selection.png" NumberImages=")" +
                                             std::to_string(options.selectionImages) + R"("/>)"
                                       : "") +
                       options.listEntries + R"(</List>
  )" + options.extra + R"(
</ZWMS>
)";
    kvtest::WriteFile(folder + "main.xml", text);
    return true;
}

// ARGB pixels (opaque) and skin colours of the display controls' items that
// AddDisplayControlsSkin puts into a test skin.
struct DisplayPalette
{
    // "Groupbox": LeftBorder 3 x 8, TopBorder 8 x 4, RightBorder 4 x 8,
    // BottomBorder 8 x 5, CaptionArea 8 x 8.
    static constexpr uint32_t groupLeft = 0xFF400000, groupTop = 0xFF004000, groupRight = 0xFF000040,
                              groupBottom = 0xFF404000, captionArea = 0xFFE0E0A0;
    static constexpr uint32_t groupText = 0x203040;  // "Groupbox" TextColor (skin colour)
    // "ProgressBar": Back and Front, 12 x 12 each.
    static constexpr uint32_t progressBack = 0xFFD0D0D0, progressFront = 0xFF00A000;
    // "Tab" Button, 20 x 20 cells: normal, hot, selected (the standard look's states).
    static constexpr uint32_t tab[3] = {0xFF806040, 0xFF80A040, 0xFFC0A040};
    static constexpr uint32_t tabPage = 0xFF202080;  // its four page borders, 2 px each
    // "SplitViewTab" Button, 24 x 20 cells: normal, selected, hot; each with
    // its top corners (6 x 6) transparent. BorderRow 8 x 4.
    static constexpr uint32_t split[3] = {0xFF3060C0, 0xFF30C060, 0xFFC06030};
    static constexpr uint32_t borderRow = 0xFF604020;
    static constexpr int splitCorner = 6;
    // "Close" of both looks, 10 x 10: normal, hot, pressed, disabled.
    static constexpr uint32_t close[4] = {0xFF900000, 0xFFA00000, 0xFFB00000, 0xFFC00000};
    // "Tab" caption colours (skin colours).
    static constexpr uint32_t tabText = 0x101010, tabOverText = 0x0000C0, tabSelectedText = 0xC00000;
    // The split view's metrics: tabs overlap 4 px each way, the first
    // caption's lead is that of the others.
    static constexpr int overlap = 4, margin = 6, spacing = 4, firstOffset = 4;
};

// Adds the group box, progress bar and both tab looks to a test skin's options.
inline void AddDisplayControlsSkin(SkinOptions& options)
{
    typedef DisplayPalette D;
    const auto earlier = options.pictures;
    options.pictures = [earlier](const std::string& folder) {
        if (earlier && !earlier(folder))
            return false;
        // Three shaped cells side by side.
        const int cellWidth = 24, cellHeight = 20;
        std::vector<uint32_t> shaped;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < 3 * cellWidth; ++x)
            {
                const int inCell = x % cellWidth;
                const bool corner = y < D::splitCorner && (inCell < D::splitCorner || inCell >= cellWidth - D::splitCorner);
                shaped.push_back(corner ? 0u : D::split[x / cellWidth]);
            }
        return WriteCells(folder + "groupleft.png", 3, 8, {D::groupLeft}) &&
               WriteCells(folder + "grouptop.png", 8, 4, {D::groupTop}) &&
               WriteCells(folder + "groupright.png", 4, 8, {D::groupRight}) &&
               WriteCells(folder + "groupbottom.png", 8, 5, {D::groupBottom}) &&
               WriteCells(folder + "captionarea.png", 8, 8, {D::captionArea}) &&
               WriteCells(folder + "progressback.png", 12, 12, {D::progressBack}) &&
               WriteCells(folder + "progressfront.png", 12, 12, {D::progressFront}) &&
               WriteCells(folder + "tab.png", 20, 20, {D::tab[0], D::tab[1], D::tab[2]}) &&
               WriteCells(folder + "tabpage.png", 2, 2, {D::tabPage}) &&
               WritePicture(folder + "splittab.png", 3 * cellWidth, cellHeight, shaped) &&
               WriteCells(folder + "borderrow.png", 8, 4, {D::borderRow}) &&
               WriteCells(folder + "close.png", 10, 10, std::vector<uint32_t>(D::close, D::close + 4));
    };
    options.extra += R"(
  <Groupbox>
    <Colors Text=")" + SkinHex(D::groupText) + R"("/>
    <Entry Name="LeftBorder" Bitmap="groupleft.png"/><Entry Name="TopBorder" Bitmap="grouptop.png"/>
    <Entry Name="RightBorder" Bitmap="groupright.png"/><Entry Name="BottomBorder" Bitmap="groupbottom.png"/>
    <Entry Name="CaptionArea" Bitmap="captionarea.png"/>
  </Groupbox>
  <ProgressBar>
    <Entry Name="Back" Bitmap="progressback.png"/><Entry Name="Front" Bitmap="progressfront.png"/>
  </ProgressBar>
  <Tab>
    <Colors Text=")" + SkinHex(D::tabText) + R"(" OverText=")" + SkinHex(D::tabOverText) + R"(" SelectedText=")" +
                     SkinHex(D::tabSelectedText) + R"("/>
    <Entry Name="Button" Bitmap="tab.png" NumberImages="3"/>
    <Entry Name="Close" Bitmap="close.png" NumberImages="4"/>
    <Entry Name="LeftBorder" Bitmap="tabpage.png"/><Entry Name="TopBorder" Bitmap="tabpage.png"/>
    <Entry Name="RightBorder" Bitmap="tabpage.png"/><Entry Name="BottomBorder" Bitmap="tabpage.png"/>
  </Tab>
  <SplitViewTab OverlapLeft=")" + std::to_string(D::overlap) + R"(" OverlapRight=")" + std::to_string(D::overlap) +
                     R"(" InternalMarginLeft=")" + std::to_string(D::margin) + R"(" InternalMarginRight=")" +
                     std::to_string(D::margin) + R"(" ImageToTextSpacing=")" + std::to_string(D::spacing) + R"(" FirstItemTextOffset=")" +
                     std::to_string(D::firstOffset) + R"(">
    <Entry Name="Button" Bitmap="splittab.png" NumberImages="3"/>
    <Entry Name="BorderRow" Bitmap="borderrow.png"/>
    <Entry Name="Close" Bitmap="close.png" NumberImages="4"/>
  </SplitViewTab>
)";
}

// A host window over the callback window whose timers run on the test's clock.
class TimedHost : public HostWnd
{
public:
    std::map<unsigned, double> due;  // when each live timer fires next
    std::vector<int> fades;          // the durations InvalidateAnimated was asked for

    void SetTimer(unsigned id, unsigned milliseconds) override
    {
        HostWnd::SetTimer(id, milliseconds);
        due[id] = KvGetClock()->GetMonotonicMs() + milliseconds;
    }
    void KillTimer(unsigned id) override
    {
        HostWnd::KillTimer(id);
        due.erase(id);
    }
    bool InvalidateAnimated(int duration, int left, int top, int right, int bottom) override
    {
        fades.push_back(duration);
        return HostWnd::InvalidateAnimated(duration, left, top, right, bottom);
    }
};

class ControlsTestBase : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (host.IsWindow())
            host.Destroy();
        host.DeleteAllControls();
        scopedClock.reset();
    }

    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // The manual clock becomes the process's clock until TearDown.
    void UseManualClock() { scopedClock.reset(new KvScopedClock(&clock)); }

    // Moves the control to the rectangle of the host.
    template <class T>
    static void Place(const KvTypedWndPtr<T>& control, const KvRect& r)
    {
        control->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
    }

    // Pointer events as the host receives them, at a point of the control.
    static KvPoint InHost(KvWnd* control, KvPoint p)
    {
        control->ClientToParent(&p);
        return p;
    }
    void Press(KvWnd* control, KvPoint p)
    {
        KvPoint at = InHost(control, p);
        MoveTo(control, p);
        host.OnLButtonDown(&at);
    }
    void Release(KvWnd* control, KvPoint p)
    {
        KvPoint at = InHost(control, p);
        MoveTo(control, p);
        host.OnLButtonUp(&at);
    }
    void Click(KvWnd* control, KvPoint p)
    {
        Press(control, p);
        Release(control, p);
    }
    // The pointer over the point of the control (the native side's cursor too).
    void MoveTo(KvWnd* control, KvPoint p)
    {
        KvPoint at = InHost(control, p);
        native.cursor = at;  // the host's client area is its screen rectangle, from (0, 0)
        host.OnMouseMoveRaw(&at);
    }
    void Key(int virtualKey) { host.OnKeyDown(virtualKey, 1, 0); }

    // Steps the clock by ms, firing every host timer when it is due.
    void Advance(double ms)
    {
        const double end = clock.monotonicMs + ms;
        for (;;)
        {
            unsigned id = 0;
            double when = end + 1;
            for (const auto& d : host.due)
                if (d.second <= end && d.second < when)
                {
                    when = d.second;
                    id = d.first;
                }
            if (when > end)
                break;
            clock.Advance(when - clock.monotonicMs);
            // A repeating timer is due again an interval later unless it is re-armed.
            host.due[id] = when + std::max(1u, host.timers[id]);
            host.OnTimer(id);
        }
        clock.Advance(end - clock.monotonicMs);
    }
    double Now() const { return clock.monotonicMs; }

    // Everything the host shows, painted as its native window paints it:
    // the visual states first, then the controls, over a magenta background.
    std::unique_ptr<CGDIBuffer> Paint(KvPoint cursor = KvPoint(-1000, -1000))
    {
        const KvRect client = host.GetClientRect();
        std::unique_ptr<CGDIBuffer> buffer(
            new CGDIBuffer(client.Width(), client.Height(), nullptr, 0, nullptr, false));
        buffer->Erase(0xFF00FF, 255);
        host.UpdateVisualState(&cursor);
        host.DrawControls(buffer.get(), 0, 0, client.Width(), client.Height(), &cursor);
        return buffer;
    }
    static uint32_t PixelAt(const std::unique_ptr<CGDIBuffer>& buffer, int x, int y)
    {
        return buffer->GetImage()->GetPixel(x, y);
    }
    // An off-screen buffer of the size, transparent, for painting a control.
    static bool MakeBuffer(CGDIBuffer& buffer, int width, int height)
    {
        return buffer.Create(width, height, nullptr, 0, nullptr, false, false) && buffer.IsReady();
    }

    // The notifications of a control as "code@ms since start".
    struct Notifications
    {
        std::vector<std::string> log;
        std::vector<int> codes;
        void Listen(KvCallbackWnd* control, ControlsTestBase* test, std::initializer_list<int> which = {70, 71, 72, 73})
        {
            for (int code : which)
            {
                KvCallbackHandlers h;
                h.plain = [this, code, test]() {
                    codes.push_back(code);
                    log.push_back(std::to_string(code) + "@" + std::to_string(int(test->Now() - test->m_start)));
                };
                control->AddNotificationCallback(nullptr, code, h);
            }
        }
        int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    };
    void StartTiming() { m_start = clock.monotonicMs; }

    kvtest::TempDir m_dir{"kvcontrols-test"};
    ManualClock clock;
    std::unique_ptr<KvScopedClock> scopedClock;
    FakeNativeSide native;
    TimedHost host;
    double m_start = 0;
};

class ControlsTest : public ControlsTestBase
{
protected:
    void SetUp() override
    {
        UseManualClock();
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Install());
        setenv("HOME", Home().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
#ifdef KV_IMAGE_LIB_DIR
        std::filesystem::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvImage.so", Install() + "libKvImage.so");
        ASSERT_NE(nullptr, GetImageApp()) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
#endif
        host.rect = KvRect(0, 0, 400, 300);
        host.Create();
    }
    void TearDown() override
    {
        ControlsTestBase::TearDown();
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }

    std::string Home() const { return m_dir.File("home"); }
    std::string Install() const { return m_dir.File("install") + "/"; }
    std::string SkinFolder() const { return Install() + "Skins/Standard View/Fixture/"; }

    // The skin's body inside its root, with the pictures made before; loaded
    // into the test's skin manager.
    bool LoadSkin(const std::string& body)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWMS version=\"3\">\n" + body +
                                 "\n</ZWMS>\n";
        std::filesystem::create_directories(SkinFolder());
        kvtest::WriteFile(SkinFolder() + "main.xml", text);
        return skin.LoadSkinFolder(K(SkinFolder()));
    }
    // A picture of cells side by side in the skin folder, each one colour
    // (0xAARRGGBB), every cell width x height.
    bool MakeCells(const std::string& name, int width, int height, const std::vector<uint32_t>& colours) const
    {
        std::filesystem::create_directories(SkinFolder());
        return WriteCells(SkinFolder() + name, width, height, colours);
    }
    // A picture made by ImageMagick's convert with the arguments (convert
    // first), written as a 32-bit PNG into the skin folder.
    bool MakePicture(const std::string& name, std::vector<std::string> arguments) const
    {
        std::filesystem::create_directories(SkinFolder());
        const std::string path = SkinFolder() + name;
        arguments.push_back("PNG32:" + path);
        return kvtest::RunQuiet(arguments) == 0 && std::filesystem::exists(path);
    }

    CAUIManager skin;
};

#ifdef KV_IMAGE_LIB_DIR
// For tests that paint or read skin pictures, through the built image
// library that ControlsTest loads. A subclass's SetUp calls this one first
// and stops when it skipped or failed.
class ImageControlsTest : public ControlsTest
{
};
#endif

#if defined(KV_CONTROLS_TOOLS_DIR) && defined(KV_TEST_DATA_DIR) && defined(KV_IMAGE_LIB_DIR)
// For the programs that the build gives the copy of the tool library
// (KV_CONTROLS_TOOLS_DIR), the build's data folder and the image library.
//
// The install folder of the process (the program's installed toolkit,
// removed once its tests have run): the test tool library, the built image
// library and the product definition, loaded once (each test usually runs
// in a process of its own; a whole program run shares it).
inline const std::string& SharedInstall()
{
    static bool made = false;
    kvtest::InstalledToolkit& toolkit = kvtest::InstalledToolkit::Shared("kvcontrols-install");
    if (!made)
    {
        made = true;
        toolkit.Link(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/Options.xml",
                     "Default Resources/English/Options.xml");
        toolkit.Link(std::string(KV_CONTROLS_TOOLS_DIR) + "libKvTools.so", "libKvTools.so");
        toolkit.Link(std::string(KV_IMAGE_LIB_DIR) + "libKvImage.so", "libKvImage.so");
        std::filesystem::create_directories(toolkit.File("home"));
    }
    return toolkit.Folder();
}

class SkinnedControlsTest : public ControlsTestBase
{
protected:
    void SetUp() override
    {
        const std::string install = SharedInstall() + "/";
        setenv("HOME", (install + "home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
        // The services the product definition starts keep no display of their own.
        unsetenv("DISPLAY");
        KvInstallToolsServiceHooks();
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = &RecordMessageBox;
        KvSetToolsServiceHooks(hooks);
        Boxes().clear();
        ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
        ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
        ASSERT_NE(nullptr, GetImageApp());
        KvRegisterControlMakers();
        KvInstallSkinControlHooks();
        clock.monotonicMs = 100000.0;
        UseManualClock();
        ASSERT_TRUE(LoadTestSkin(SkinOptions()));
        host.rect = KvRect(0, 0, 400, 300);
        host.Create();
    }

    void TearDown() override
    {
        ControlsTestBase::TearDown();
        KvSetControlSkinHooks(KvControlSkinHooks());
        // The library stays loaded to the end of the process, as the other
        // library tests keep it; its hooks go.
        KvSetToolsServiceHooks(KvToolsServiceHooks());
    }

    // Writes the test skin into a folder of its own and loads it.
    bool LoadTestSkin(const SkinOptions& options)
    {
        static int serial = 0;
        const std::string folder = m_dir.File("skin" + std::to_string(++serial)) + "/";
        if (!WriteTestSkin(folder, options))
            return false;
        IKvSkinning* skin = GetSkinning(true);
        return skin && skin->LoadSkinFolder(kvtest::FromUTF8(folder).GetString()) && skin->IsSkinLoaded();
    }

    struct Box
    {
        std::wstring text;
        std::wstring caption;
    };
    static std::vector<Box>& Boxes()
    {
        static std::vector<Box> boxes;
        return boxes;
    }
    static void RecordMessageBox(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, const wchar_t*,
                                 int, int)
    {
        Boxes().push_back({text, caption});
    }
};

// SkinnedControlsTest with the display controls' items in the test skin
// (AddDisplayControlsSkin): group box, progress bar and both tab looks.
class DisplayControlsTest : public SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        SkinnedControlsTest::SetUp();
        if (Stopped())
            return;
        SkinOptions options;
        AddDisplayControlsSkin(options);
        ASSERT_TRUE(LoadTestSkin(options));
    }
};

#endif

}  // namespace ctltest
