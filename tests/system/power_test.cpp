// The power manager with no display, an unreachable one and a private Xvfb.
#include "system/KvPowerManager.h"

#include "common/KvXTest.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace
{
// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need an X server get a
// fixture with a name of their own.
class PowerManagerXTest : public kvtest::XTest
{
};
} // namespace

TEST(PowerManagerTest, WithoutADisplayNothingHappens)
{
    // Covers no value, an empty value and a display number that nobody is expected to serve. In
    // all three even switching off reports failure.
    const char* values[] = {nullptr, "", ":4711"};
    for (const char* value : values)
    {
        kvtest::ScopedDisplay env(value);
        CSystemPowerManager manager;
        EXPECT_FALSE(manager.HasDisplay());
        EXPECT_FALSE(manager.SetKeepDisplayOn(true));
        EXPECT_FALSE(manager.IsKeepingDisplayOn());
        EXPECT_FALSE(manager.SetKeepDisplayOn(false));
    }
}

TEST_F(PowerManagerXTest, TurnsDpmsOffAndGivesItBack)
{
    // This is a connection separate from the manager's, so what it reads is the state of the
    // server and not something the manager remembers.
    Display* observer = Connect();
    ASSERT_NE(observer, nullptr);
    int event = 0, error = 0;
    // A server may lack DPMS. The test then still checks the manager's return values and skips
    // only the state checks.
    bool dpms = DPMSQueryExtension(observer, &event, &error) && DPMSCapable(observer);
    if (dpms)
    {
        DPMSEnable(observer);
        // XSync waits until the server has handled the request. Otherwise the manager, on its own
        // connection, could still find DPMS in its earlier state.
        XSync(observer, False);
    }
    auto dpmsEnabled = [&] {
        CARD16 level = 0;
        BOOL enabled = False;
        DPMSInfo(observer, &level, &enabled);
        return enabled == True;
    };

    {
        CSystemPowerManager manager;
        ASSERT_TRUE(manager.HasDisplay());
        EXPECT_TRUE(manager.SetKeepDisplayOn(true));
        EXPECT_TRUE(manager.IsKeepingDisplayOn());
        EXPECT_TRUE(manager.SetKeepDisplayOn(true)); // no second change
        if (dpms)
        {
            EXPECT_FALSE(dpmsEnabled());
        }
        // One call with false undoes both calls with true above, so the requests are not counted.
        EXPECT_TRUE(manager.SetKeepDisplayOn(false));
        EXPECT_FALSE(manager.IsKeepingDisplayOn());
        if (dpms)
        {
            EXPECT_TRUE(dpmsEnabled());
        }

        // Destroyed while keeping the display on: the state is given back.
        EXPECT_TRUE(manager.SetKeepDisplayOn(true));
    }
    if (dpms)
    {
        EXPECT_TRUE(dpmsEnabled());
    }
    // Puts into the test report whether the DPMS checks ran at all, since a pass alone does not
    // tell.
    RecordProperty("dpms", dpms ? "yes" : "no");

    if (dpms)
    {
        // DPMS the user turned off stays off afterwards.
        DPMSDisable(observer);
        XSync(observer, False);
        CSystemPowerManager manager;
        EXPECT_TRUE(manager.SetKeepDisplayOn(true));
        EXPECT_TRUE(manager.SetKeepDisplayOn(false));
        EXPECT_FALSE(dpmsEnabled());
    }
}
