// The downloader's dialogs on a private Xvfb, as the program shows them: the
// popup fixture of the toolkit tests (the test copy of the tool library with
// its message-box service, the built image library, the product definition
// and the flat test skin), with every message box recorded through the
// tool library's message-box hook instead of shown.
//
//   class MyTest : public dialogtest::DialogXTest {};
//   TEST_F(MyTest, AsksForAPassword)
//   {
//       KvPasswordPopupWnd p;
//       RunShown(p, [&] { ClickControl(p.okButton); ... p.ClickCancel(true); });
//       EXPECT_EQ(Boxes()[0].text, L"Please enter a password.");
//   }
#pragma once

#include "ui/menus/PopupTestSupport.h"

#include "downloader/KvDialogHeaderCtrl.h"
#include "downloader/KvPasswordPopupWnd.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvImageStatic.h"

namespace dialogtest {

using popuptest::FromUTF8;

inline std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

// Skin colours (0x00BBGGRR) of the dialog test skin, each used by nothing
// else: the header band, the header text and the error text of colour 37.
struct DialogPalette
{
    static constexpr uint32_t headerBack = 0x40C0A0;
    static constexpr uint32_t headerText = 0x101060;
    static constexpr uint32_t errorText = 0x20C0F0;
};

// A capture pixel (0x00RRGGBB) of a skin colour.
inline uint32_t CaptureColour(uint32_t skin)
{
    return (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

class DialogXTest : public popuptest::PopupXTest
{
protected:
    struct Box
    {
        std::string text;
        std::string caption;
    };

    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        m_realShowMessageBox = hooks.showMessageBox;
        hooks.showMessageBox = &RecordMessageBox;
        KvSetToolsServiceHooks(hooks);
        Boxes().clear();
        ASSERT_TRUE(LoadDialogSkin());
    }

    // Writes the test skin with the dialog colours and loads it.
    bool LoadDialogSkin()
    {
        ctltest::SkinOptions options;
        options.extra = "<DialogHeader><Colors Back=\"" + ctltest::SkinHex(DialogPalette::headerBack) +
                        "\" Text=\"" + ctltest::SkinHex(DialogPalette::headerText) + "\"/></DialogHeader>";
        const std::string folder = m_dir.File("dialogskin") + "/";
        if (!ctltest::WriteTestSkin(folder, options))
            return false;
        std::string xml = kvtest::ReadFile(folder + "main.xml");
        const std::string entry = "<Entry Name=\"TextBox\" ";
        const size_t at = xml.find(entry);
        if (at == std::string::npos)
            return false;
        xml.insert(at + entry.size(), "ErrorTextColor=\"" + ctltest::SkinHex(DialogPalette::errorText) + "\" ");
        kvtest::WriteFile(folder + "main.xml", xml);
        IKvSkinning* skin = GetSkinning(true);
        return skin && skin->LoadSkinFolder(FromUTF8(folder).GetString()) && skin->IsSkinLoaded();
    }

    static std::vector<Box>& Boxes()
    {
        static std::vector<Box> boxes;
        return boxes;
    }
    static void RecordMessageBox(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, const wchar_t*,
                                 int, int)
    {
        Boxes().push_back({KvSysToUtf8(text), KvSysToUtf8(caption)});
    }

    // Runs the dialog modally with the steps started once it shows; whatever
    // the steps do, the run ends (with 99 when nothing ended it).
    int RunShown(KvPopupWnd& p, std::function<void()> whenShown, int limitMs = 8000)
    {
        Later(30, [&, whenShown, limitMs] {
            if (WaitShown(&p) && whenShown)
                whenShown();
            Later(unsigned(limitMs), [&] {
                if (p.IsWindow())
                    p.EndDialog(99, false);
            });
        });
        return p.DoModal(KvWndPtr(), KvSize(0, 0));
    }

    // The focused window is the control.
    bool FocusedOn(const KvWndPtr& control)
    {
        return PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), control); }, 3000);
    }
    // Types the text with xdotool into whatever has the focus.
    void Type(const std::string& text)
    {
        ASSERT_EQ(0, XdotoolPumping({"type", "--delay", "30", text}));
    }

    // The capture of a rectangle of the popup's client area, once the
    // painting of everything sent so far is done.
    kvtest::XCapture CaptureRect(KvPopupWnd& p, const KvRect& r)
    {
        PumpUntil([] { return false; }, 200);
        return kvtest::CaptureWindow(m_display, p.GetHandle(), r.left, r.top, r.Width(), r.Height());
    }

    // Runs the steps on the credentials dialog once one shows (polled from
    // a timer, so that the store client's own wait is not nested); the
    // dialog ends with 99 when the steps leave it open.
    void WhenDialogShows(std::function<void(KvPasswordPopupWnd&)> steps)
    {
        m_poll = [this, steps] {
            KvWndPtr focus = GetFocusWindow(false);
            KvWndPtr parent = focus.IsValid() ? focus->GetParent() : KvWndPtr();
            if (!parent.IsValid() || !parent->IsKindOf("KvPasswordPopupWnd"))
            {
                Later(50, m_poll);
                return;
            }
            auto* dialog = static_cast<KvPasswordPopupWnd*>(parent.Get());
            if (!WaitShown(dialog))
                return;
            ++m_dialogs;
            steps(*dialog);
            KvWndPtr still(dialog);
            Later(8000, [still] {
                if (still.IsValid() && still->IsWindow())
                    static_cast<KvPasswordPopupWnd*>(still.Get())->EndDialog(99, false);
            });
        };
        Later(50, m_poll);
    }

    std::function<void()> m_poll;
    // Credentials dialogs the steps were run on.
    int m_dialogs = 0;
    void (*m_realShowMessageBox)(KvMessageBoxHelper*, const wchar_t*, const wchar_t*, const wchar_t*, int,
                                 int) = nullptr;
};

// DialogXTest for tests that type and click with xdotool: skipped without it.
class TypedDialogXTest : public DialogXTest
{
protected:
    void SetUp() override
    {
        DialogXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
    }
};

} // namespace dialogtest
