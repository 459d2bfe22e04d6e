/*
 * Checks the order in which application objects start, run and stop, both through Run and through
 * counted attach and detach calls. A recording subclass logs its overridden calls as strings, and
 * the tests compare the list, so an extra, missing or misplaced call fails. The last two tests use
 * the library and graphical classes directly, with an environment variable and graphics hooks that
 * are process-wide and are cleared at the end.
 */
#include "app/KvApp.h"
#include "system/KvSharedTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records the calls of the run and attach protocol.
class CRecordingApp : public KvApp
{
public:
    // Kept in call order. The "init:" entry carries the host id as InitInstance sees it, which
    // shows that the id is stored before that call.
    std::vector<std::string> calls;
    int initFailures = 0; // how many InitInstance calls answer false first

    bool InitInstance() override
    {
        calls.push_back("init:" + std::to_string(GetHostId()));
        if (initFailures > 0)
        {
            --initFailures;
            return false;
        }
        return true;
    }
    bool ExitInstance() override
    {
        calls.push_back("exit");
        return true;
    }
    void RunMain() override { calls.push_back("run"); }
};

TEST(KvAppRun, RunsInitThenMainThenExitAndReturnsTheExitCode)
{
    CRecordingApp app;
    app.SetExitCode(7);
    EXPECT_EQ(7, app.Run(1, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"init:1", "run", "exit"}), app.calls);
    EXPECT_EQ(1, app.GetHostId());
    EXPECT_EQ(1, app.GetShow());
    EXPECT_EQ(0, app.GetArguments().GetCount());

    CRecordingApp failing;
    failing.initFailures = 1;
    // A failed start returns 0 and skips RunMain, yet ExitInstance still runs.
    EXPECT_EQ(0, failing.Run(1, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"init:1", "exit"}), failing.calls);
}

TEST(KvAppRun, TheLastConstructedObjectIsTheCurrentApplicationAndGivesTheHostId)
{
    CRecordingApp first;
    CRecordingApp second;
    EXPECT_EQ(&second, KvApp::GetCurrentApp());
    // The id is then read through a free function that names no object, so it has to come from the
    // current application.
    second.AttachCount(42, KvApp::AttachModeAttach);
    EXPECT_EQ(42, KvGetCurrentHostId());
    second.AttachCount(0, KvApp::AttachModeDetach);
}

TEST(KvAppAttach, CountsAttachmentsAndRunsStartAndExitAtTheTransitions)
{
    CRecordingApp app;
    EXPECT_EQ(1, app.AttachCount(5, KvApp::AttachModeAttach));
    EXPECT_EQ(1, app.AttachCount(6, KvApp::AttachModeAttach));
    EXPECT_EQ(5, app.GetHostId()); // the second attach's host is not stored
    // The count goes from 2 to 1 here, so no exit is logged; the next detach takes it to 0 and
    // logs one.
    EXPECT_EQ(1, app.AttachCount(0, KvApp::AttachModeDetach));
    EXPECT_EQ((std::vector<std::string>{"init:5"}), app.calls);
    EXPECT_EQ(1, app.AttachCount(0, KvApp::AttachModeDetach));
    EXPECT_EQ((std::vector<std::string>{"init:5", "exit"}), app.calls);
    EXPECT_EQ(0, app.GetAttachCount());
    EXPECT_EQ(1, app.AttachCount(9, 2)); // an unknown mode does nothing
    EXPECT_EQ(0, app.GetAttachCount());
}

TEST(KvAppAttach, AFailedFirstAttachLeavesNothingToUndoAndTheNextAttachRetries)
{
    CRecordingApp app;
    app.initFailures = 1;
    // ExitInstance runs inside the failing attach itself and the count stays at 0, so the caller
    // has nothing left to release.
    EXPECT_EQ(0, app.AttachCount(5, KvApp::AttachModeAttach));
    EXPECT_EQ(0, app.GetAttachCount());
    EXPECT_EQ((std::vector<std::string>{"init:5", "exit"}), app.calls);
    // The detach that belongs to the failed attach runs no second exit.
    EXPECT_EQ(1, app.AttachCount(0, KvApp::AttachModeDetach));
    EXPECT_EQ(2u, app.calls.size());
    EXPECT_EQ(1, app.AttachCount(8, KvApp::AttachModeAttach));
    EXPECT_EQ((std::vector<std::string>{"init:5", "exit", "init:8"}), app.calls);
    EXPECT_EQ(1, app.GetAttachCount());
}

TEST(KvAppAttach, UnmatchedDetachesDoNotTakeTheCountBelowZero)
{
    CRecordingApp app;
    EXPECT_EQ(1, app.AttachCount(0, KvApp::AttachModeDetach));
    EXPECT_EQ(1, app.AttachCount(0, KvApp::AttachModeDetach));
    EXPECT_EQ(0, app.GetAttachCount());
    EXPECT_TRUE(app.calls.empty());
    // Had the two detaches taken the count to -2, this attach would not count as the first and
    // would log no init.
    EXPECT_EQ(1, app.AttachCount(3, KvApp::AttachModeAttach));
    EXPECT_EQ((std::vector<std::string>{"init:3"}), app.calls);
}

// The library bases unload their sibling libraries at exit; without any
// loaded that is harmless, and the plug-in base's product definition
// fails without a tool library rather than ending the process.
TEST(KvDllApp, StartFailsWithoutAToolLibraryAndTheProcessGoesOn)
{
    // The folder does not exist, so the start finds no tool library in it.
    setenv("QUORVANE_INSTALL_DIR", "/nonexistent-kvapp-test/", 1);
    KvDllApp app;
    EXPECT_EQ(0, app.AttachCount(4, KvApp::AttachModeAttach));
    EXPECT_EQ(0, app.GetAttachCount());
    EXPECT_TRUE(app.InitGraphics());
    unsetenv("QUORVANE_INSTALL_DIR");
}

TEST(KvGraphicalApp, NeedsTheWindowSystemToOpenADisplay)
{
    KvGraphicalApp app;
    EXPECT_FALSE(app.InitGraphics());
    // Static, so that the lambdas below can use them without a capture.
    static int opened = 0, closed = 0;
    static int display = 0;
    KvSetGraphicsHooks({[]() -> void* {
                            ++opened;
                            return &display;
                        },
                        [](void* shown) {
                            // Counts only the pointer that the open hook gave out, so closed also
                            // proves that the same display came back.
                            if (shown == &display)
                                ++closed;
                        },
                        nullptr});
    EXPECT_TRUE(app.InitGraphics());
    EXPECT_EQ(&display, app.GetDisplay());
    app.ShutdownGraphics();
    EXPECT_EQ(1, opened);
    EXPECT_EQ(1, closed);
    EXPECT_EQ(nullptr, app.GetDisplay());
    // Puts empty hooks back, so later tests in this process do not reach the counters above.
    KvSetGraphicsHooks(KvGraphicsHooks());
}

} // namespace
