// The installed program's download window on a private X server: the start
// is logged from its beginning to its end, one window of the program's own
// size shows, and a close request (WM_DELETE_WINDOW, as a window manager
// sends it) on the idle window ends the program with 0.
#include "ProgramTestSupport.h"

using namespace programtest;

namespace {

class ProgramWindowTest : public ProgramTest
{
};

TEST_F(ProgramWindowTest, TheIdleWindowShowsAtItsSizeAndACloseRequestEndsWithZero)
{
    kvtest::ScopedDisplay scoped(Display());
    kvtest::ProgramIO io;
    io.errFile = m_work.File("err.txt");
    ChildGuard program(kvtest::Spawn({ProgramEnvironment::Get().Program()}, io));
    ASSERT_GT(program.Pid(), 0);

    std::vector<unsigned long> windows;
    bool ended = false;
    for (int i = 0; i < 400 && windows.empty() && !ended; ++i)
    {
        ended = program.Wait(0) != -2;
        windows = FindWindows();
        if (windows.empty())
            usleep(100 * 1000);
    }
    ASSERT_FALSE(ended) << "the program ended before its window showed: " << ReadFile(io.errFile);
    // On a slow start the credentials dialog it opens may show in the same
    // look: one window of the program's size, and at most that dialog.
    ASSERT_GE(2u, windows.size()) << ReadFile(io.errFile);
    int ofItsSize = 0;
    for (unsigned long window : windows)
    {
        int width = 0, height = 0;
        EXPECT_TRUE(WindowSize(window, width, height));
        ofItsSize += width == 950 && height == 400;
    }
    EXPECT_EQ(1, ofItsSize);

    // GTK (for the file choosers) and the codecs are opened when first
    // needed: an idle window has none of them mapped.
    const std::string maps = ReadFile("/proc/" + std::to_string(program.Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* library : {"libgtk-x11-2.0.so", "libgdk-x11-2.0.so", "libavcodec.so", "libfaad.so"})
        EXPECT_FALSE(Contains(maps, library)) << library;

    // The start ran to its end before the window waited for the user.
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Start")) << log;
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Finish (")) << log;
    EXPECT_LT(log.find("InitInstance: Start"), log.find("InitInstance: Finish ("));

    // The close request finds the window idle, or waiting on the
    // credentials dialog it opens at its start, which is closed too.
    EXPECT_EQ(0, CloseWindowsAndWait(program, 30)) << ReadFile(io.errFile);
    EXPECT_FALSE(Contains(ReadFile(io.errFile), "cannot start")) << ReadFile(io.errFile);
}

// The stacking position of a top-level window among the root's children
// (0 at the bottom); -1 when it is not one.
int StackingIndex(::Display* x, unsigned long window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == window)
            index = int(i);
    if (children)
        XFree(children);
    return index;
}

TEST_F(ProgramWindowTest, ASecondStartRaisesTheFirstWindowAndEndsWithZero)
{
    kvtest::ScopedDisplay scoped(Display());
    kvtest::ProgramIO io;
    io.errFile = m_work.File("err.txt");
    ChildGuard first(kvtest::Spawn({ProgramEnvironment::Get().Program()}, io));
    ASSERT_GT(first.Pid(), 0);
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (unsigned long id : FindWindows())
            {
                int width = 0, height = 0;
                if (WindowSize(id, width, height) && width == 950)
                    window = id;
            }
            return window != 0 || first.Wait(0) != -2;
        },
        40))
        << ReadFile(io.errFile);
    ASSERT_NE(0u, window) << ReadFile(io.errFile);

    // Another program's window covers it.
    ::Display* x = XOpenDisplay(Display().c_str());
    ASSERT_NE(nullptr, x);
    const ::Window cover = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1200, 900, 0, 0, 0);
    XMapRaised(x, cover);
    XSync(x, False);
    ASSERT_GT(StackingIndex(x, cover), StackingIndex(x, window));

    kvtest::ProgramIO secondIO;
    secondIO.errFile = m_work.File("err2.txt");
    ChildGuard second(kvtest::Spawn({ProgramEnvironment::Get().Program()}, secondIO));
    ASSERT_GT(second.Pid(), 0);
    EXPECT_EQ(0, second.Wait(30)) << "the second start runs on: " << ReadFile(secondIO.errFile);
    XSync(x, False);
    EXPECT_TRUE(WaitUntil([&] { return StackingIndex(x, window) > StackingIndex(x, cover); }, 10))
        << "the first window was not raised";
    int mainWindows = 0;
    for (unsigned long id : FindWindows())
    {
        int width = 0, height = 0;
        mainWindows += WindowSize(id, width, height) && width == 950 ? 1 : 0;
    }
    EXPECT_EQ(1, mainWindows);
    EXPECT_TRUE(Contains(LogText(), "already running as process " + std::to_string(first.Pid())));
    XDestroyWindow(x, cover);
    XCloseDisplay(x);

    EXPECT_EQ(0, CloseWindowsAndWait(first, 30)) << ReadFile(io.errFile);
    // Once it has ended, the next start runs.
    ChildGuard third(kvtest::Spawn({ProgramEnvironment::Get().Program()}, secondIO));
    EXPECT_TRUE(WaitUntil([&] { return !FindWindows().empty() || third.Wait(0) != -2; }, 40));
    EXPECT_EQ(-2, third.Wait(0)) << "the third start ended: " << ReadFile(secondIO.errFile);
    EXPECT_EQ(0, CloseWindowsAndWait(third, 30)) << ReadFile(secondIO.errFile);
}

} // namespace
