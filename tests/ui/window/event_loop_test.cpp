// The event loop on a real server: keys and buttons sent with xdotool (XTEST,
// as a user types and clicks), exposures and size changes made by a second
// client, and the order of timers and events in one pump.
#include "UITestSupport.h"

#include "ui/window/KvUIMessageLoop.h"

#include <thread>

namespace {

using kvtest::Log;
using kvtest::LogWnd;
using kvtest::Owned;

class EventLoopTest : public kvtest::UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
    }

    static Log Activations(LogWnd* w)
    {
        Log got;
        for (const std::string& line : *w->log)
            if (line.compare(0, 9, "activate ") == 0)
                got.push_back(line);
        return got;
    }

    // The key and character events of the log.
    static Log KeyEvents(LogWnd* w)
    {
        Log got;
        for (const std::string& line : *w->log)
            if (line.compare(0, 4, "key ") == 0 || line.compare(0, 5, "char ") == 0)
                got.push_back(line);
        return got;
    }

    // Types the key (an xdotool key name) into the focused window and waits
    // for the sentinel behind it.
    void Type(LogWnd* w, const std::string& key)
    {
        // Keys off the keyboard map are bound only while xdotool sends them.
        ASSERT_EQ(0, XdotoolPumping({"key", key}));
        ASSERT_TRUE(Sentinel(w)) << w->Joined();
    }
};

TEST_F(EventLoopTest, KeysBecomeVirtualKeysAndCharacters)
{
    struct Case
    {
        const char* key;  // xdotool's key names, "+" for held modifiers
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Delete", {"key down 46", "key up 46"}},
        {"KP_Delete", {"key down 46", "key up 46"}},
        {"a", {"key down 65", "char 97", "key up 65"}},
        {"1", {"key down 49", "char 49", "key up 49"}},
        {"comma", {"char 44"}},
        {"Tab", {"key down 9", "key up 9"}},
        {"F5", {"key down 116", "key up 116"}},
        {"space", {"key down 32", "char 32", "key up 32"}},
        // xdotool lets go of the modifiers first.
        {"shift+a", {"key down 16", "key down 65", "char 65", "key up 16", "key up 65"}},
        // Keys that type nothing: no OnChar, whatever their keysym's value.
        {"Insert", {"key down 45", "key up 45"}},
        {"Menu", {"key down 93", "key up 93"}},
        {"Pause", {"key down 19", "key up 19"}},
        {"Print", {"key down 44", "key up 44"}},
        {"Scroll_Lock", {"key down 145", "key up 145"}},
        {"F13", {"key down 124", "key up 124"}},
        {"XF86AudioPlay", {"key down 179", "key up 179"}},
        {"XF86AudioRaiseVolume", {"key down 175", "key up 175"}},
        // The keypad's operators type their characters.
        {"KP_Add", {"key down 107", "char 43", "key up 107"}},
        {"KP_Multiply", {"key down 106", "char 42", "key up 106"}},
        {"KP_Divide", {"key down 111", "char 47", "key up 111"}},
        // Shortcuts: a letter gives its control character, never itself.
        {"ctrl+a", {"key down 17", "key down 65", "char 1", "key up 17", "key up 65"}},
        {"alt+z", {"key down 18", "key down 90", "char 26", "key up 18", "key up 90"}},
        {"ctrl+1", {"key down 17", "key down 49", "key up 17", "key up 49"}},
        {"ctrl+period", {"key down 17", "key up 17"}},
    };
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    for (const Case& c : cases)
    {
        w->log->clear();
        Type(w.get(), c.key);
        EXPECT_EQ(c.events, KeyEvents(w.get())) << c.key;
    }
}

TEST_F(EventLoopTest, LocksTypeNothingAndNumLockGivesTheKeypadDigits)
{
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    // Caps Lock: a key of its own, and the letters that follow are capitals.
    w->log->clear();
    Type(w.get(), "Caps_Lock");
    Type(w.get(), "b");
    Type(w.get(), "Caps_Lock");
    EXPECT_EQ((Log{"key down 20", "key up 20", "key down 66", "char 66", "key up 66", "key down 20", "key up 20"}),
              KeyEvents(w.get()));

    // The keypad's 1: End without Num Lock, the digit with it.
    const KeyCode kp1 = XKeysymToKeycode(m_display, XK_KP_End);
    ASSERT_NE(0, kp1);
    const std::string code = std::to_string(int(kp1));
    w->log->clear();
    Type(w.get(), code);
    Type(w.get(), "Num_Lock");
    Type(w.get(), code);
    Type(w.get(), "Num_Lock");
    EXPECT_EQ((Log{"key down 35", "key up 35", "key down 144", "key up 144", "key down 97", "char 49", "key up 97",
                   "key down 144", "key up 144"}),
              KeyEvents(w.get()));
}

TEST_F(EventLoopTest, CharactersOffTheKeyMapAndDeadKeysReachTheWindow)
{
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    // xdotool binds a spare key code to each character for its press and
    // takes it back after; the pause between characters leaves a loaded
    // machine time to read each binding while it still holds.
    w->log->clear();
    ASSERT_EQ(0, XdotoolPumping({"type", "--delay", "150", "\xc3\xa9\xd0\xb6\xe2\x82\xac"}));  // é ж €
    ASSERT_TRUE(Sentinel(w.get()));
    Log chars;
    for (const std::string& line : KeyEvents(w.get()))
        if (line.compare(0, 5, "char ") == 0)
            chars.push_back(line);
    EXPECT_EQ((Log{"char 233", "char 1078", "char 8364"}), chars) << w->Joined();

    // A dead acute, then "e": one "é" through the input method.
    w->log->clear();
    ASSERT_EQ(0, XdotoolPumping({"key", "dead_acute", "e"}));
    ASSERT_TRUE(Sentinel(w.get()));
    chars.clear();
    for (const std::string& line : KeyEvents(w.get()))
        if (line.compare(0, 5, "char ") == 0)
            chars.push_back(line);
    EXPECT_EQ((Log{"char 233"}), chars) << w->Joined();
}

TEST_F(EventLoopTest, TheKeyStateIsThePressesOwnWhileItIsDispatched)
{
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    w->recordModifiers = true;
    // Every key is sent, and the modifiers released, before the loop reads
    // the first of them.
    w->log->clear();
    ASSERT_EQ(0, Xdotool({"key", "ctrl+z", "shift+x", "y"}));
    char keys[32];
    XQueryKeymap(m_display, keys);
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    ASSERT_FALSE(IsKeyBitSet(keys, control));
    ASSERT_TRUE(Sentinel(w.get()));
    Log downs;
    for (const std::string& line : *w->log)
        if (line.compare(0, 9, "key down ") == 0)
            downs.push_back(line);
    EXPECT_EQ((Log{"key down 17 ctrl", "key down 90 ctrl", "key down 16 shift", "key down 88 shift", "key down 89"}),
              downs);
    EXPECT_FALSE(IsKeyDown(17));  // after the dispatch: the key map again
}

TEST_F(EventLoopTest, TopLevelWindowsHearWhenTheyGainAndLoseTheFocus)
{
    Owned<LogWnd> a(MakeShownWindow(KvRect(10, 10, 110, 90)));
    Owned<LogWnd> b(MakeShownWindow(KvRect(200, 10, 300, 90)));
    a->log->clear();
    b->log->clear();
    XSetInputFocus(m_display, a->GetHandle(), RevertToParent, CurrentTime);
    ASSERT_TRUE(Sentinel(a.get()));
    EXPECT_EQ((Log{"activate 1"}), Activations(a.get()));
    XSetInputFocus(m_display, b->GetHandle(), RevertToParent, CurrentTime);
    ASSERT_TRUE(Sentinel(a.get()));
    ASSERT_TRUE(Sentinel(b.get()));
    // The one that lost it is told which window has it now.
    EXPECT_EQ((Log{"activate 1", "activate 0 " + Hex(b->GetHandle())}), Activations(a.get()));
    EXPECT_EQ((Log{"activate 1"}), Activations(b.get()));
}

TEST_F(EventLoopTest, PreTranslateAndDeletionStopTheKey)
{
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    w->preTranslateKeys = true;
    w->log->clear();
    Type(w.get(), "a");
    EXPECT_TRUE(w->Has("pretranslate")) << w->Joined();
    EXPECT_EQ(0, w->Count("key down")) << w->Joined();
    EXPECT_EQ(0, w->Count("char")) << w->Joined();

    // Deleted in OnKeyDown: no OnChar, and the loop goes on.
    w->preTranslateKeys = false;
    w->deleteOn = "key down 65";
    Owned<LogWnd> other(MakeShownWindow(KvRect(300, 20, 400, 120)));
    ASSERT_EQ(0, Xdotool({"key", "a"}));
    ASSERT_TRUE(PumpUntil([&] { return w.Gone(); }));
    ASSERT_TRUE(Sentinel(other.get()));
    EXPECT_EQ(0, std::count(w.GetLog().begin(), w.GetLog().end(), std::string("char 97")));
}

TEST_F(EventLoopTest, ExposeAndSizeFollowFreezing)
{
    Owned<LogWnd> w(MakeShownWindow(KvRect(10, 10, 110, 90)));
    Display* other = Connect();
    ASSERT_NE(nullptr, other);
    auto expose = [&] {
        XClearArea(other, w->GetHandle(), 5, 6, 20, 10, True);
        XSync(other, False);
    };

    w->log->clear();
    expose();
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_TRUE(w->Has("paint 5,6,25,16")) << w->Joined();

    // Frozen: dropped, and not replayed after unfreezing.
    w->SetFrozen(true);
    w->log->clear();
    expose();
    XResizeWindow(other, w->GetHandle(), 130, 70);
    XSync(other, False);
    ASSERT_TRUE(Sentinel(w.get()));
    w->SetFrozen(false);
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(0, w->Count("paint")) << w->Joined();
    EXPECT_EQ(0, w->Count("size")) << w->Joined();

    // One size change per new size; a move alone reports the old size.
    w->log->clear();
    const int layouts = w->GetLayoutCount();
    XResizeWindow(other, w->GetHandle(), 140, 75);
    XMoveWindow(other, w->GetHandle(), 33, 44);
    XResizeWindow(other, w->GetHandle(), 150, 80);
    XSync(other, False);
    ASSERT_TRUE(Sentinel(w.get()));
    Log sizes;
    std::copy_if(w->log->begin(), w->log->end(), std::back_inserter(sizes),
                 [](const std::string& line) { return line.compare(0, 5, "size ") == 0; });
    EXPECT_EQ((Log{"size 140x75", "size 150x80"}), sizes) << w->Joined();
    EXPECT_EQ(layouts + 2, w->GetLayoutCount());

    // An override-redirect window's configure events are no size reports.
    Owned<LogWnd> tip(MakeWindow(KV_WS_EX_TOOLWINDOW, KV_WS_VISIBLE, KvRect(0, 0, 30, 20)));
    ASSERT_TRUE(Sentinel(tip.get()));
    tip->log->clear();
    XResizeWindow(other, tip->GetHandle(), 60, 40);
    XSync(other, False);
    ASSERT_TRUE(Sentinel(tip.get()));
    EXPECT_EQ(0, tip->Count("size")) << tip->Joined();
}

TEST_F(EventLoopTest, TimersRunOnceBeforeABatch)
{
    // Unmapped, so that only the posted messages are queued; the deferred
    // paint of its first layout pass is done first.
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 50, 50)));
    m_ui->GetCmdManager(true)->RunTimers();
    w->log->clear();
    w->SetTimer(77, 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(w->PostMessage(KV_WM_APP_MESSAGE, i, 0));
    XSync(m_display, False);
    ASSERT_EQ(3, XEventsQueued(m_display, QueuedAlready));
    IKvUI::CMessageLoop* loop = m_ui->GetMessageLoop(true);
    ASSERT_TRUE(loop->Pump(m_msg.get()));
    EXPECT_EQ((std::vector<std::string>{"timer 77", "app 1 0", "app 2 0", "app 3 0"}), *w->log);
    w->KillTimer(77);
}

TEST_F(EventLoopTest, AnIdlePumpSleepsUntilATimerIsDueOrAnEventComes)
{
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 50, 50)));
    auto* loop = static_cast<KvUIMessageLoop*>(m_ui->GetMessageLoop(true));
    m_ui->GetCmdManager(true)->RunTimers();  // the first layout's deferred paint
    LogWnd* target = w.get();
    auto pumpUntilPosted = [&](int command) {
        std::thread poster([target, command] {
            usleep(150 * 1000);
            target->PostMessage(KV_WM_APP_MESSAGE, command, 0);
        });
        // Returns only once it dispatched something.
        while (!w->Has("app " + std::to_string(command) + " 0"))
            ASSERT_TRUE(loop->Pump(m_msg.get()));
        poster.join();
    };

    // Without a timer the pump sleeps until the post: a wake-up or two
    // (the post wakes it, then its event arrives), never a polling step.
    uint64_t sleeps = loop->GetWait().GetSleepCount();
    pumpUntilPosted(1);
    EXPECT_LE(loop->GetWait().GetSleepCount() - sleeps, 3u);

    // With a timer it wakes for each run of it.
    w->SetTimer(78, 30);
    sleeps = loop->GetWait().GetSleepCount();
    pumpUntilPosted(2);
    w->KillTimer(78);
    const int runs = w->Count("timer 78");
    EXPECT_GE(runs, 1) << w->Joined();
    EXPECT_LE(loop->GetWait().GetSleepCount() - sleeps, uint64_t(runs) + 3u);
}

TEST_F(EventLoopTest, ANestedLoopTakingTheBatchEndsTheOuterOne)
{
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 50, 50)));
    LogWnd* target = w.get();
    target->onApp = [this, target](intptr_t command) {
        if (command == 1)
            PumpUntil([target] { return target->Has("app 3 0"); });
    };
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(w->PostMessage(KV_WM_APP_MESSAGE, i, 0));
    XSync(m_display, False);
    // Without an event in time the outer pump would wait for this one.
    std::atomic<bool> done{false};
    std::thread watchdog([target, &done] {
        for (int i = 0; i < 300 && !done; ++i)
            usleep(10 * 1000);
        if (!done)
            target->PostMessage(KV_WM_APP_MESSAGE, 99, 0);
    });
    ASSERT_TRUE(m_ui->GetMessageLoop(true)->Pump(m_msg.get()));
    done = true;
    watchdog.join();
    EXPECT_FALSE(w->Has("app 99 0")) << w->Joined();
    EXPECT_TRUE(w->Has("app 3 0"));
}

}  // namespace
