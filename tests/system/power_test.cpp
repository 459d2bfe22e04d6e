// The power manager with no display, an unreachable one and, when Xvfb is
// installed, a virtual X server.
#include "system/KvPowerManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
class DisplayEnv
{
public:
    explicit DisplayEnv(const char* value)
    {
        const char* old = getenv("DISPLAY");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~DisplayEnv()
    {
        if (m_had)
            setenv("DISPLAY", m_old.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool m_had;
    std::string m_old;
};

// A private Xvfb server for one test.
class VirtualServer
{
public:
    VirtualServer()
    {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0)
            return;
        for (int number = 70 + getpid() % 50; number < 200 && m_pid <= 0; number += 7)
        {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            struct stat st;
            if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0)
                continue;
            m_name = ":" + std::to_string(number);
            m_pid = fork();
            if (m_pid == 0)
            {
                execl(xvfb, xvfb, m_name.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            // Ready once a client can connect; bounded wait.
            for (int i = 0; i < 100 && !m_ready; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (Display* d = XOpenDisplay(m_name.c_str()))
                {
                    XCloseDisplay(d);
                    m_ready = true;
                }
            }
        }
    }
    ~VirtualServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsReady() const { return m_ready; }
    const char* GetName() const { return m_name.c_str(); }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_name;
};
} // namespace

TEST(PowerManagerTest, WithoutADisplayNothingHappens)
{
    const char* values[] = {nullptr, "", ":4711"};
    for (const char* value : values)
    {
        DisplayEnv env(value);
        CSystemPowerManager manager;
        EXPECT_FALSE(manager.HasDisplay());
        EXPECT_FALSE(manager.SetKeepDisplayOn(true));
        EXPECT_FALSE(manager.IsKeepingDisplayOn());
        EXPECT_FALSE(manager.SetKeepDisplayOn(false));
    }
}

TEST(PowerManagerTest, TurnsDpmsOffAndGivesItBack)
{
    VirtualServer server;
    if (!server.IsReady())
        GTEST_SKIP() << "Xvfb is not available";
    DisplayEnv env(server.GetName());

    Display* observer = XOpenDisplay(server.GetName());
    ASSERT_NE(observer, nullptr);
    int event = 0, error = 0;
    bool dpms = DPMSQueryExtension(observer, &event, &error) && DPMSCapable(observer);
    if (dpms)
    {
        DPMSEnable(observer);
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
    XCloseDisplay(observer);
}
