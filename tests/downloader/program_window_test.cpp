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
    ASSERT_EQ(1u, windows.size()) << ReadFile(io.errFile);

    int width = 0, height = 0;
    EXPECT_TRUE(WindowSize(windows[0], width, height));
    EXPECT_EQ(950, width);
    EXPECT_EQ(400, height);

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

} // namespace
