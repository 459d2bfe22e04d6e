// The OK/Cancel popups on a private Xvfb: the button row and its order, the
// OK-only mode, clicks and keys through xdotool, captions (overridden and
// translated through a "Language.txt"), a caller's button bar, the window
// size the row adds, and the fixed-size dialog's width at two scales.
#include "PopupTestSupport.h"

#include "app/CTranslationHelper.h"
#include "system/KvSysUtf8.h"

using namespace popuptest;

namespace {

std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

class OkCancelTest : public PopupXTest
{
protected:
    // Runs the popup modally with the test's steps started once it shows.
    int RunShown(KvPopupWnd& p, const KvSize& size, std::function<void()> whenShown)
    {
        Later(30, [&, whenShown] {
            if (WaitShown(&p) && whenShown)
                whenShown();
        });
        return p.DoModal(KvWndPtr(), size);
    }
};

TEST_F(OkCancelTest, RowReadsLeftOkCancelApplyHelp)
{
    RowPopup p;
    p.apply = p.help = p.left = true;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(520, 160), false, true));
    ASSERT_TRUE(p.okButton.IsValid() && p.cancelButton.IsValid() && p.applyButton.IsValid() &&
                p.helpButton.IsValid() && p.leftButton.IsValid());
    const KvRect client = p.GetClientRect();
    const int s = p.GetSpacing(1);
    const KvRect left = InDialog(p.leftButton), ok = InDialog(p.okButton), cancel = InDialog(p.cancelButton),
                 apply = InDialog(p.applyButton), help = InDialog(p.helpButton);
    // The right-hand buttons end one spacing from the edge, a gap apart, all
    // of one size; the left button starts one spacing from the left edge.
    EXPECT_EQ(client.right - s, help.right);
    EXPECT_EQ(help.left - s, apply.right);
    EXPECT_EQ(apply.left - s, cancel.right);
    EXPECT_EQ(cancel.left - s, ok.right);
    EXPECT_EQ(s, left.left);
    EXPECT_LT(left.right, ok.left);
    for (const KvRect& r : {ok, cancel, apply, help})
    {
        EXPECT_EQ(ok.Width(), r.Width());
        EXPECT_EQ(client.bottom - s, r.bottom);
        EXPECT_EQ(ok.top, r.top);
    }
    EXPECT_EQ(left.top, ok.top);
    EXPECT_GE(ok.Width(), p.Scale(KvButton::MinWidth));
    // The separator spans the width one spacing above the row.
    ASSERT_TRUE(p.separator.IsValid());
    EXPECT_EQ((KvRect(0, ok.top - s - 2, client.right, ok.top - s)), InDialog(p.separator));
    std::vector<std::string> captions;
    for (const KvTypedWndPtr<KvButton>* b : {&p.leftButton, &p.okButton, &p.cancelButton, &p.applyButton, &p.helpButton})
        captions.push_back(Utf8((*b)->GetWindowText()));
    EXPECT_EQ((std::vector<std::string>{"Left", "OK", "Cancel", "Apply", "Help"}), captions);
    p.DestroyWindow();
}

TEST_F(OkCancelTest, ClicksAndKeysEndWithTheirCodes)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        const char* name;
        int expected;
        std::function<void(RowPopup&)> act;
    };
    const Case cases[] = {
        {"click OK", 1, [this](RowPopup& p) { ClickControl(p.okButton); }},
        {"click Cancel", 2, [this](RowPopup& p) { ClickControl(p.cancelButton); }},
        {"Enter presses the focused OK", 1,
         [this](RowPopup& p) {
             EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), p.okButton); }));
             EXPECT_EQ(0, XdotoolPumping({"key", "Return"}));
         }},
        {"Tab to Cancel, then Space", 2,
         [this](RowPopup& p) {
             EXPECT_EQ(0, XdotoolPumping({"key", "Tab"}));
             EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), p.cancelButton); }));
             EXPECT_EQ(0, XdotoolPumping({"key", "space"}));
         }},
        {"click Apply and Help, then OK", 1,
         [this](RowPopup& p) {
             ClickControl(p.applyButton);
             ClickControl(p.helpButton);
             EXPECT_EQ((std::vector<std::string>{"apply", "help"}), p.clicks);
             ClickControl(p.okButton);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowPopup p;
        p.apply = p.help = true;
        const int result = RunShown(p, KvSize(420, 140), [&] {
            c.act(p);
            // Nothing the case did ended it: the test ends with 99.
            Later(3000, [&] {
                if (p.IsWindow())
                    p.EndDialog(99, false);
            });
        });
        EXPECT_EQ(c.expected, result);
    }
}

TEST_F(OkCancelTest, DoneOnlyHasOneButtonAndClosingCountsAsOK)
{
    RowPopup p;
    p.doneOnly = true;
    bool checked = false;
    const int result = RunShown(p, KvSize(300, 120), [&] {
        EXPECT_FALSE(p.cancelButton.IsValid());
        int buttons = 0;
        for (int i = 0; i < p.GetControlCount(); ++i)
            buttons += p.GetControl(i)->IsKindOf("KvButton") && !p.GetControl(i)->IsKindOf("KvStatic");
        EXPECT_EQ(1, buttons);
        EXPECT_EQ("Done", Utf8(p.okButton->GetWindowText()));
        EXPECT_EQ(p.GetClientRect().right - p.GetSpacing(1), InDialog(p.okButton).right);
        checked = true;
        CloseFromOutside(p.GetHandle());
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(1, result);
}

TEST_F(OkCancelTest, CaptionsOverriddenAndTranslated)
{
    // An override of the OK caption shows at once, in either mode; one for a
    // button that is not there is kept and changes nothing.
    for (bool doneOnly : {false, true})
    {
        FixedPopup p;
        p.doneOnly = doneOnly;
        ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(0, 0), false, true));
        EXPECT_EQ(doneOnly ? "Done" : "OK", Utf8(p.okButton->GetWindowText()));
        p.SetButtonText(KvOkCancelPopupWnd::IdOK, L"Log In");
        EXPECT_EQ("Log In", Utf8(p.okButton->GetWindowText()));
        p.SetButtonText(KvOkCancelPopupWnd::IdApply, L"Never shown");
        EXPECT_FALSE(p.applyButton.IsValid());
        EXPECT_EQ("Log In", Utf8(p.okButton->GetWindowText()));
        p.SetButtonText(KvOkCancelPopupWnd::IdOK, L"Sign In");
        EXPECT_EQ("Sign In", Utf8(p.okButton->GetWindowText()));
        p.DestroyWindow();
    }

    // A translation of the current language names Cancel in it.
    const std::string language = m_dir.File("German");
    std::filesystem::create_directories(language);
    kvtest::WriteFile(language + "/Language.txt", "\xEF\xBB\xBF" "Cancel\r\nAbbrechen\r\nApply\r\n\xC3\x9C" "bernehmen\r\n");
    CTranslationHelper* translation = GetTranslationHelper(true);
    ASSERT_NE(nullptr, translation);
    translation->LoadLanguageFolder(FromUTF8(language).GetString(), true);
    RowPopup p;
    p.apply = true;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(400, 120), false, true));
    EXPECT_EQ("Abbrechen", Utf8(p.cancelButton->GetWindowText()));
    EXPECT_EQ("\xC3\x9C" "bernehmen", Utf8(p.applyButton->GetWindowText()));
    EXPECT_EQ("OK", Utf8(p.okButton->GetWindowText()));
    p.DestroyWindow();
    translation->LoadLanguageFolder(FromUTF8(m_dir.File("none")).GetString(), true);
}

TEST_F(OkCancelTest, ButtonBarTakesTheRowsPlace)
{
    OwnerWnd owner;
    ASSERT_TRUE(MakeOwner(&owner, KvRect(20, 20, 220, 120)));
    KvTypedWndPtr<KvStatic> bar = owner.AddStatic(L"Step 1 of 3");
    ASSERT_TRUE(bar.IsValid());
    RowPopup p;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(360, 140), false, true));
    const KvRect row = InDialog(p.okButton);
    p.SetButtonBar(bar, true);
    EXPECT_TRUE(p.HasControl(bar));
    EXPECT_FALSE(owner.HasControl(bar));
    EXPECT_EQ(&p, bar->GetParent().Get());
    const int s = p.GetSpacing(1);
    EXPECT_EQ((KvRect(s, row.top, p.GetClientRect().right - s, row.bottom)), InDialog(bar));
    EXPECT_FALSE(p.okButton->IsWindowVisible(false, false));
    EXPECT_FALSE(p.cancelButton->IsWindowVisible(false, false));
    // Setting the same bar again changes nothing; an empty one gives the
    // bar back to its owner and the row returns.
    p.SetButtonBar(bar, true);
    EXPECT_TRUE(p.HasControl(bar));
    p.SetButtonBar(KvWndPtr(), true);
    EXPECT_FALSE(p.HasControl(bar));
    EXPECT_TRUE(owner.HasControl(bar));
    EXPECT_EQ(&owner, bar->GetParent().Get());
    EXPECT_TRUE(p.okButton->IsWindowVisible(false, false));
    EXPECT_EQ(row, InDialog(p.okButton));
    p.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(OkCancelTest, WindowSizeAddsTheRow)
{
    for (bool withSeparator : {true, false})
    {
        SCOPED_TRACE(withSeparator ? "with the separator" : "without");
        RowPopup p;
        p.withSeparator = withSeparator;
        ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(200, 100), false, false));
        KvSize content(300, 200);
        KvSize plain = content;
        p.KvLayoutWnd::CalcWindowSize(&plain, false, false);
        const KvSize size = p.CalcWindowSize(&content, false, false);
        EXPECT_EQ(plain.cx, size.cx);
        EXPECT_EQ(plain.cy + (withSeparator ? 8 + 8 + 2 : 8) + p.GetDefaultControlHeight(), size.cy);
        EXPECT_EQ(withSeparator, p.separator.IsValid());
        // The ideal size is the row and the margins around no content.
        const KvSize ideal = p.GetIdealSize(nullptr);
        EXPECT_EQ(16, ideal.cx);
        EXPECT_EQ(16 + (withSeparator ? 18 : 8) + p.GetDefaultControlHeight(), ideal.cy);
        p.DestroyWindow();
    }
}

TEST_F(OkCancelTest, FixedSizeDialogWidthAtTwoScales)
{
    for (double scale : {1.0, 2.0})
    {
        SCOPED_TRACE(scale);
        m_ui->GetScaler(true)->SetSize(scale);
        ASSERT_EQ(scale, m_ui->GetScaler(true)->GetScale());
        FixedPopup p;
        ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(0, 0), false, true));
        const KvRect window = p.GetWindowRect();
        EXPECT_EQ(scale == 1.0 ? 400 : 800, window.Width());
        // The label stacked at the top keeps the row's margins; the height
        // is the label, the row and the margins.
        const int s = p.GetSpacing(1);
        EXPECT_EQ((KvRect(s, s, window.Width() - s, s + p.labelRect.Height())), p.labelRect);
        EXPECT_EQ(p.labelRect, InDialog(p.label));
        EXPECT_EQ(s + p.labelRect.Height() + s + p.Scale(2) + s + p.GetDefaultControlHeight() + s,
                  window.Height());
        const KvRect ok = InDialog(p.okButton);
        EXPECT_EQ(window.Height() - s, ok.bottom);
        EXPECT_GT(ok.top, p.labelRect.bottom);
        p.DestroyWindow();
    }
    m_ui->GetScaler(true)->SetSize(1.0);
}

}  // namespace
