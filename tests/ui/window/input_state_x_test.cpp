// Input on a real server, as xdotool sends it: a disabled window (a modal
// dialog's owner) takes no clicks and no keys until it is enabled again,
// and a click handled after a modifier was released still reads the
// modifiers of its own event.
#include "UITestSupport.h"

using namespace kvtest;

namespace {

// Notes the modifiers a press sees.
class ModifierWnd : public LogWnd
{
public:
    intptr_t OnLButtonDown(KvPoint* p) override
    {
        std::string line = At("l down", p);
        for (const auto& m : {std::make_pair(16, " shift"), std::make_pair(17, " ctrl")})
            if (IsKeyDown(m.first))
                line += m.second;
        Record(line);
        return 0;
    }
};

class InputStateTest : public UIXTest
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

    // Clicks at the window's client point and presses a key there.
    static void ClickAndType(LogWnd* w, int x, int y)
    {
        const KvPoint origin = w->GetScreenOrigin();
        ASSERT_EQ(0, XdotoolPumping({"mousemove", std::to_string(origin.x + x), std::to_string(origin.y + y),
                                     "click", "1", "key", "a"}));
    }
};

TEST_F(InputStateTest, DisabledWindowTakesNoInputUntilEnabled)
{
    Owned<LogWnd> w(MakeShownWindow());
    Focus(w.get());
    EXPECT_TRUE(w->IsWindowEnabled(false));
    w->EnableWindow(false);
    EXPECT_FALSE(w->IsWindowEnabled(false));
    ClickAndType(w.get(), 40, 30);
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(0, w->Count("l down") + w->Count("l up") + w->Count("key ") + w->Count("char ")) << w->Joined();

    w->EnableWindow(true);
    EXPECT_TRUE(w->IsWindowEnabled(false));
    Focus(w.get());
    ClickAndType(w.get(), 40, 30);
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_TRUE(w->Has("l down 40,30")) << w->Joined();
    EXPECT_GT(w->Count("key down 65"), 0) << w->Joined();
}

TEST_F(InputStateTest, QueuedClicksReadTheirOwnModifiers)
{
    auto* raw = new ModifierWnd();
    ASSERT_TRUE(CreateSystemWindow(Params(raw, 0, KV_WS_CAPTION | KV_WS_VISIBLE, KvRect(20, 20, 220, 170), L"Test")));
    Owned<LogWnd> w(raw);
    ASSERT_TRUE(PumpUntil([&] { return w->Count("paint") > 0; }));
    Focus(w.get());
    const KvPoint origin = w->GetScreenOrigin();
    // Sent while the loop does not run: by the time the clicks are handled
    // every key is up again.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(origin.x + 30), std::to_string(origin.y + 20), "keydown",
                          "shift", "click", "1", "keyup", "shift", "keydown", "ctrl", "click", "1", "keyup", "ctrl",
                          "click", "1"}));
    ASSERT_TRUE(Sentinel(w.get()));
    Log presses;
    for (const std::string& line : *w->log)
        if (line.compare(0, 6, "l down") == 0)
            presses.push_back(line);
    EXPECT_EQ((Log{"l down 30,20 shift", "l down 30,20 ctrl", "l down 30,20"}), presses) << w->Joined();
}

}  // namespace
