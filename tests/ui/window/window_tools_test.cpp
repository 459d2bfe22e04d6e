// The window tools on a real server: key events of the server's own keymap
// through the translation table, the window under a point, the pointer over
// a window, and the key-state query following xdotool's keydown and keyup.
#include "UITestSupport.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class WindowToolsTest : public kvtest::UIXTest
{
protected:
    // A key press of the keysym as the server's keymap makes it (shifted
    // when the keysym sits on the shift level); false when the keymap has no
    // key for it.
    bool PressOf(KeySym keysym, XEvent* event)
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (!code)
            return false;
        std::memset(event, 0, sizeof(*event));
        event->xkey.type = KeyPress;
        event->xkey.display = m_display;
        event->xkey.keycode = code;
        if (XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym)
        {
            // The keypad's second level is Num Lock's (Mod2).
            const bool keypad = (keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Decimal;
            event->xkey.state = keypad ? Mod2Mask : ShiftMask;
        }
        return true;
    }
};

TEST_F(WindowToolsTest, KeysymsTranslate)
{
    struct Case
    {
        KeySym keysym;
        int character;
        int virtualKey;
    };
    const Case cases[] = {
        {XK_Delete, -1, 46},     {XK_KP_Delete, -1, 46},  {XK_a, 'a', 65},         {XK_A, 'A', 65},
        {XK_1, '1', 49},         {XK_comma, ',', -1},     {XK_period, '.', -1},    {XK_slash, '/', -1},
        {XK_semicolon, ';', -1}, {XK_backslash, '\\', -1}, {XK_space, 32, 32},     {XK_Tab, -1, 9},
        {XK_Return, -1, 13},     {XK_KP_Enter, -1, 13},   {XK_BackSpace, -1, 8},   {XK_Escape, -1, 27},
        {XK_Home, -1, 36},       {XK_Left, -1, 37},       {XK_Up, -1, 38},         {XK_Right, -1, 39},
        {XK_Down, -1, 40},       {XK_Prior, -1, 33},      {XK_Next, -1, 34},       {XK_End, -1, 35},
        {XK_F1, -1, 112},        {XK_F12, -1, 123},       {XK_Shift_L, -1, 16},    {XK_Shift_R, -1, 16},
        {XK_Control_L, -1, 17},  {XK_Control_R, -1, 17},  {XK_Alt_L, -1, 18},      {XK_minus, '-', -1},
        {XK_bracketleft, '[', -1},
        // Keys that type nothing, whatever their keysym's value.
        {XK_Caps_Lock, -1, 20},  {XK_Num_Lock, -1, 144},  {XK_Scroll_Lock, -1, 145}, {XK_Insert, -1, 45},
        {XK_Menu, -1, 93},       {XK_Pause, -1, 19},      {XK_Print, -1, 44},      {XK_Super_L, -1, 91},
        {XK_KP_End, -1, 35},     {0x1008FF14, -1, 179},   {0x1008FF11, -1, 174},
        // The keypad's digits (Num Lock, or Shift) and operators.
        {XK_KP_1, '1', 97},      {XK_KP_0, '0', 96},      {XK_KP_Add, '+', 107},   {XK_KP_Subtract, '-', 109},
        {XK_KP_Multiply, '*', 106}, {XK_KP_Divide, '/', 111}, {XK_KP_Decimal, '.', 110},
    };
    int checked = 0;
    for (const Case& c : cases)
    {
        XEvent event;
        if (!PressOf(c.keysym, &event))
            continue;
        ++checked;
        int character = 0;
        int virtualKey = 0;
        EXPECT_TRUE(TranslateKeyMessage(&event, &character, &virtualKey)) << XKeysymToString(c.keysym);
        EXPECT_EQ(c.character, character) << XKeysymToString(c.keysym);
        EXPECT_EQ(c.virtualKey, virtualKey) << XKeysymToString(c.keysym);
        KvMsg msg(m_display);
        *msg.GetEvent() = event;
        EXPECT_EQ(256u, msg.GetMessage());
        EXPECT_EQ(c.virtualKey == -1 ? 0 : c.virtualKey, msg.GetVirtualKey()) << XKeysymToString(c.keysym);
    }
    EXPECT_GT(checked, 40);

    // Shortcut modifiers: a letter gives its control character, nothing else
    // types; AltGr alone is no shortcut.
    struct Held
    {
        KeySym keysym;
        unsigned state;
        int character;
        int virtualKey;
    };
    const Held held[] = {
        {XK_a, ControlMask, 1, 65},       {XK_z, ControlMask, 26, 90},   {XK_z, Mod1Mask, 26, 90},
        {XK_a, ControlMask | ShiftMask, 1, 65}, {XK_1, ControlMask, -1, 49}, {XK_space, ControlMask, -1, 32},
        {XK_comma, Mod1Mask, -1, -1},     {XK_a, Mod5Mask, 'a', 65},     {XK_Delete, ControlMask, -1, 46},
    };
    for (const Held& h : held)
    {
        XEvent event;
        ASSERT_TRUE(PressOf(h.keysym, &event));
        event.xkey.state = h.state;
        int character = 0;
        int virtualKey = 0;
        TranslateKeyMessage(&event, &character, &virtualKey);
        EXPECT_EQ(h.character, character) << XKeysymToString(h.keysym) << " state " << h.state;
        EXPECT_EQ(h.virtualKey, virtualKey) << XKeysymToString(h.keysym) << " state " << h.state;
    }

    // A release translates to nothing as a key message; as a key event it
    // gives its virtual key (OnKeyUp) and no text.
    XEvent release;
    ASSERT_TRUE(PressOf(XK_a, &release));
    release.type = KeyRelease;
    int character = 0;
    int virtualKey = 0;
    EXPECT_FALSE(TranslateKeyMessage(&release, &character, &virtualKey));
    EXPECT_EQ(-1, character);
    EXPECT_EQ(-1, virtualKey);
    KvString text(L"x");
    EXPECT_TRUE(KvTranslateKeyEvent(&release, nullptr, &virtualKey, &text));
    EXPECT_EQ(65, virtualKey);
    EXPECT_TRUE(text.IsEmpty());
    KvMsg up(m_display);
    *up.GetEvent() = release;
    EXPECT_EQ(257u, up.GetMessage());
    EXPECT_EQ(65, up.GetVirtualKey());
    EXPECT_FALSE(TranslateKeyMessage(static_cast<XEvent*>(nullptr), &character, &virtualKey));
}

TEST_F(WindowToolsTest, TheTopmostWindowUnderAPointIsFound)
{
    Owned<LogWnd> a(MakeShownWindow(KvRect(10, 10, 110, 110)));
    Owned<LogWnd> b(MakeShownWindow(KvRect(50, 50, 150, 150)));  // mapped later: on top
    struct Case
    {
        KvPoint point;
        LogWnd* expected;
    };
    const Case cases[] = {
        {{60, 60}, b.get()},   {{20, 20}, a.get()},    {{10, 10}, a.get()},  {{109, 20}, a.get()},
        {{110, 20}, nullptr},  {{20, 110}, nullptr},   {{149, 149}, b.get()}, {{150, 60}, nullptr},
        {{60, 150}, nullptr},  {{5, 5}, nullptr},
    };
    for (const Case& c : cases)
    {
        KvWndPtr found = WindowFromPoint(c.point);
        EXPECT_EQ(c.expected, found.Get()) << c.point.x << "," << c.point.y;
    }

    // In a composite the control under the point answers.
    auto* control = new kvtest::TestControl("inner");
    control->In(b.get(), KvRect(10, 10, 30, 30), true);
    EXPECT_EQ(control, WindowFromPoint(KvPoint(65, 65)).Get());
    EXPECT_EQ(b.get(), WindowFromPoint(KvPoint(85, 85)).Get());

    // The pointer over a window.
    EXPECT_TRUE(IsMouseOverWindow(KvWndPtr(a.get()), 20, 20));
    EXPECT_FALSE(IsMouseOverWindow(KvWndPtr(a.get()), 60, 60));  // b lies over it
    EXPECT_TRUE(IsMouseOverWindow(KvWndPtr(b.get()), 65, 65));   // its control counts
    EXPECT_FALSE(IsMouseOverWindow(KvWndPtr(), 20, 20));
    ASSERT_EQ(0, Xdotool({"mousemove", "30", "40"}));
    XSync(m_display, False);
    KvPoint pointer;
    GetCursorPosition(&pointer);
    EXPECT_EQ(KvPoint(30, 40), pointer);
    EXPECT_EQ(KvPoint(30, 40), GetCursorPos());
    EXPECT_TRUE(IsMouseOverWindow(KvWndPtr(a.get())));
    EXPECT_FALSE(IsMouseOverWindow(KvWndPtr(b.get())));

    EXPECT_TRUE(IsSelfOrAncestor(KvWndPtr(b.get()), KvWndPtr(control)));
    EXPECT_FALSE(IsSelfOrAncestor(KvWndPtr(a.get()), KvWndPtr(control)));
    EXPECT_TRUE(IsWindowOfThisProcess(KvWndPtr(a.get())));
}

TEST_F(WindowToolsTest, KeyStateFollowsTheKeyboard)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        const char* key;
        int virtualKey;
    };
    const Case cases[] = {{"Shift_L", 16}, {"Shift_R", 16}, {"Control_L", 17}, {"Alt_L", 18}, {"Tab", 9}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(IsKeyDown(c.virtualKey)) << c.key;
        ASSERT_EQ(0, Xdotool({"keydown", c.key}));
        EXPECT_TRUE(IsKeyDown(c.virtualKey)) << c.key;
        ASSERT_EQ(0, Xdotool({"keyup", c.key}));
        EXPECT_FALSE(IsKeyDown(c.virtualKey)) << c.key;
    }
    // Keys outside the query's list, and the mouse buttons, answer false.
    ASSERT_EQ(0, Xdotool({"keydown", "a"}));
    EXPECT_FALSE(IsKeyDown(65));
    ASSERT_EQ(0, Xdotool({"keyup", "a"}));
    EXPECT_FALSE(IsKeyDown(1));
    EXPECT_FALSE(IsKeyDown(2));

    const char map[32] = {0, 0x02};
    EXPECT_TRUE(IsKeyBitSet(map, 9));
    EXPECT_FALSE(IsKeyBitSet(map, 8));
    EXPECT_FALSE(IsKeyBitSet(map, -1));
    EXPECT_FALSE(IsKeyBitSet(map, 256));
}

TEST_F(WindowToolsTest, WaitForFlagEndsOnTheFlagTheTimeOrTheWindow)
{
    Owned<LogWnd> w(MakeShownWindow());
    // Set by a timer, with no X event at all.
    static volatile uint8_t flag = 0;
    struct Setter : IKvCmdTargetEvents
    {
        void OnTimerEvent(unsigned) override { flag = 1; }
    } setter;
    m_ui->GetCmdManager(true)->SetTimer(&setter, 1, 20, false);
    EXPECT_TRUE(KvWaitForFlag(&flag, nullptr, -1));
    EXPECT_EQ(1, flag);

    static volatile uint8_t never = 0;
    EXPECT_TRUE(KvWaitForFlag(&never, nullptr, 30));

    // The guarded window is deleted while waiting.
    LogWnd* doomed = MakeShownWindow(KvRect(300, 10, 340, 50));
    KvWndPtr guard(doomed);
    doomed->deleteOn = "app 1 0";
    ASSERT_TRUE(doomed->PostMessage(KV_WM_APP_MESSAGE, 1, 0));
    EXPECT_FALSE(KvWaitForFlag(&never, &guard, 5000));
    EXPECT_FALSE(guard.IsValid());
}

}  // namespace
