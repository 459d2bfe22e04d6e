// The modal run of popups on a private Xvfb: how each way of ending answers,
// nested runs, the owner's enabled state and the focus given back, and that
// client messages another program makes up end nothing.
#include "PopupTestSupport.h"

using namespace popuptest;

namespace {

class PopupModalTest : public PopupXTest {};

TEST_F(PopupModalTest, EachWayOfEndingAnswersItsCode)
{
    struct Case
    {
        const char* name;
        std::function<void(RowPopup&)> end;  // run from a timer during the run
        bool plain;                           // a plain popup, not an OK/Cancel one
        int expected;
    };
    const Case cases[] = {
        {"deferred ClickOK", [](RowPopup& p) { p.ClickOK(true); }, false, 1},
        {"deferred ClickCancel", [](RowPopup& p) { p.ClickCancel(true); }, false, 2},
        {"deferred EndDialog 7", [](RowPopup& p) { p.EndDialog(7, true); }, false, 7},
        {"ClickOK at once", [](RowPopup& p) { p.ClickOK(false); }, false, 1},
        {"base OnOK", [](RowPopup& p) { p.KvPopupWnd::OnOK(); }, true, 1},
        {"base OnCancel destroys without a result", [](RowPopup& p) { p.KvPopupWnd::OnCancel(); }, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowPopup p;
        bool openAfterRequest = false;
        Later(50, [&] {
            c.end(p);
            openAfterRequest = p.IsWindow();
        });
        EXPECT_EQ(c.expected, p.DoModal(KvWndPtr(), KvSize(240, 120)));
        EXPECT_FALSE(p.IsWindow());
        EXPECT_FALSE(p.IsInModalLoop());
        // A deferred end waits for its message; an end at once does not.
        const bool deferred = std::string(c.name).find("deferred") == 0;
        EXPECT_EQ(deferred, openAfterRequest);
    }
}

TEST_F(PopupModalTest, WindowManagerCloseRequest)
{
    // A plain popup ends with -1; the OK/Cancel popup answers Cancel (2), and
    // in OK-only mode OK (1).
    {
        Probe<KvPopupWnd> plain;
        Later(50, [&] { CloseFromOutside(plain.GetHandle()); });
        EXPECT_EQ(-1, plain.DoModal(KvWndPtr(), KvSize(200, 100)));
        EXPECT_FALSE(plain.IsWindow());
    }
    for (bool doneOnly : {false, true})
    {
        RowPopup p;
        p.doneOnly = doneOnly;
        Later(50, [&] { CloseFromOutside(p.GetHandle()); });
        EXPECT_EQ(doneOnly ? 1 : 2, p.DoModal(KvWndPtr(), KvSize(200, 100)));
    }
    // Outside a modal run the request only destroys the window.
    Probe<KvPopupWnd> modeless;
    ASSERT_TRUE(modeless.Create(KvWndPtr(), KvSize(120, 80), false, true));
    ASSERT_TRUE(CloseFromOutside(modeless.GetHandle()));
    EXPECT_TRUE(PumpUntil([&] { return !modeless.IsWindow(); }));
    EXPECT_EQ(-1, modeless.GetEndCode());
}

TEST_F(PopupModalTest, NestedRunsAnswerTheirOwnCodesInOrder)
{
    std::vector<std::string> order;
    RowPopup outer;
    RowPopup inner;
    Later(50, [&] {
        order.push_back("inner starts");
        // The inner run's end is posted before it starts; the outer one's
        // comes while the inner one runs and waits for it.
        inner.title = L"Inner";
        Later(60, [&] { outer.EndDialog(3, true); });
        Later(120, [&] { inner.EndDialog(4, true); });
        const int code = inner.DoModal(KvWndPtr(&outer), KvSize(150, 90));
        order.push_back("inner " + std::to_string(code));
        EXPECT_TRUE(outer.IsInModalLoop());
    });
    const int code = outer.DoModal(KvWndPtr(), KvSize(300, 200));
    order.push_back("outer " + std::to_string(code));
    // The outer popup ended first (its message came first) but its run
    // returned only after the inner one.
    EXPECT_EQ((std::vector<std::string>{"inner starts", "inner 4", "outer 3"}), order);
    EXPECT_FALSE(outer.IsInModalLoop());
    EXPECT_FALSE(inner.IsInModalLoop());
}

TEST_F(PopupModalTest, OwnerEnabledStateAndFocusComeBack)
{
    for (bool enabledBefore : {true, false})
    {
        SCOPED_TRACE(enabledBefore ? "owner enabled" : "owner disabled before");
        OwnerWnd owner;
        ASSERT_TRUE(MakeOwner(&owner, KvRect(40, 40, 340, 240)));
        KvTypedWndPtr<KvButton> button = owner.AddButton(L"Focus me");
        ASSERT_TRUE(button.IsValid());
        button->SetWindowPos(10, 10, 100, 33, 0, nullptr);
        button->SetFocus();
        ASSERT_TRUE(IsSameWindow(GetFocusWindow(false), button));
        owner.enabled = enabledBefore;

        RowPopup p;
        bool ownerEnabledDuring = true;
        bool okFocusedDuring = false;
        Later(80, [&] {
            ownerEnabledDuring = owner.IsWindowEnabled(false);
            okFocusedDuring = IsSameWindow(GetFocusWindow(false), p.okButton);
            p.ClickOK(true);
        });
        EXPECT_EQ(1, p.DoModal(KvWndPtr(&owner), KvSize(200, 100)));
        EXPECT_FALSE(ownerEnabledDuring);
        EXPECT_TRUE(okFocusedDuring);
        EXPECT_EQ(enabledBefore, owner.enabled);
        // An owner that was disabled is neither disabled nor enabled by the run.
        EXPECT_EQ(enabledBefore ? std::vector<bool>({false, true}) : std::vector<bool>(), owner.changes);
        EXPECT_TRUE(IsSameWindow(GetFocusWindow(false), button));
        owner.DestroyWindow();
    }
}

TEST_F(PopupModalTest, MadeUpUserMessagesEndNothing)
{
    RowPopup p;
    bool openAfterFakes = false;
    const unsigned long userAtom = m_ui->GetUserMessageAtom();
    ASSERT_NE(0ul, userAtom);
    Later(50, [&] {
        // What a message of the popups would look like, with ids another
        // program guesses: the X message carries only an id of the queue.
        for (long id : {0L, 1L, 2L, 3L, 34970L, 0x7fffffffL, -1L})
            SendFromOutside(p.GetHandle(), userAtom, {id, KV_WM_POPUP_END, 5, 0, 0});
    });
    Later(400, [&] {
        openAfterFakes = p.IsWindow();
        p.ClickCancel(true);
    });
    EXPECT_EQ(2, p.DoModal(KvWndPtr(), KvSize(200, 100)));
    EXPECT_TRUE(openAfterFakes);
}

TEST_F(PopupModalTest, RunModalWithoutAWindowAnswersMinusOne)
{
    Probe<KvPopupWnd> p;
    EXPECT_EQ(-1, p.RunModal());
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(100, 60), false, false));
    // Created without placement: not shown, but a window.
    EXPECT_FALSE(p.IsWindowVisible(false, false));
    p.DestroyWindow();
    EXPECT_EQ(-1, p.RunModal());
}

}  // namespace
