// The installed program's download window on a private X server: the start
// is logged from its beginning to its end, one window of the program's own
// size shows, and a close request (WM_DELETE_WINDOW, as a window manager
// sends it) on the idle window ends the program with 0.
#include "ProgramTestSupport.h"

#include <X11/Xatom.h>

using namespace programtest;

namespace {

// The program's top-level windows named "Quorvane Downloader" (visible ones).
std::vector<unsigned long> FindWindows()
{
    std::vector<unsigned long> ids;
    const std::string out =
        kvtest::RunOutput({"xdotool", "search", "--onlyvisible", "--name", "^Quorvane Downloader$"});
    size_t at = 0;
    while (at < out.size())
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stoul(line));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return ids;
}

// Sends the window the close request a window manager sends.
bool SendCloseRequest(const std::string& display, unsigned long id)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, Window(id), False, NoEventMask, &event);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

// Waits for the program to end; -1 when it did not within the time.
int WaitForExit(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        usleep(100 * 1000);
    }
    return -2;
}

class ProgramWindowTest : public ProgramTest
{
};

TEST_F(ProgramWindowTest, TheIdleWindowShowsAtItsSizeAndACloseRequestEndsWithZero)
{
    kvtest::ScopedDisplay scoped(Display());
    kvtest::ProgramIO io;
    io.errFile = m_work.File("err.txt");
    pid_t pid = kvtest::Spawn({ProgramEnvironment::Get().Program()}, io);
    ASSERT_GT(pid, 0);

    std::vector<unsigned long> windows;
    for (int i = 0; i < 400 && windows.empty(); ++i)
    {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
        {
            pid = -1;
            break;
        }
        windows = FindWindows();
        if (windows.empty())
            usleep(100 * 1000);
    }
    ASSERT_GT(pid, 0) << "the program ended before its window showed: " << ReadFile(io.errFile);
    if (windows.empty())
        kvtest::Stop(pid);
    ASSERT_EQ(1u, windows.size()) << ReadFile(io.errFile);

    const std::string shell =
        kvtest::RunOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(windows[0])});
    EXPECT_TRUE(Contains(shell, "WIDTH=950\n")) << shell;
    EXPECT_TRUE(Contains(shell, "HEIGHT=400\n")) << shell;

    // The start ran to its end before the window waited for the user.
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Start")) << log;
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Finish (")) << log;
    EXPECT_LT(log.find("InitInstance: Start"), log.find("InitInstance: Finish ("));

    ASSERT_TRUE(SendCloseRequest(Display(), windows[0]));
    const int status = WaitForExit(pid, 30);
    if (status == -2)
        kvtest::Stop(pid);
    EXPECT_EQ(0, status) << ReadFile(io.errFile);
    EXPECT_FALSE(Contains(ReadFile(io.errFile), "cannot start")) << ReadFile(io.errFile);
}

} // namespace
