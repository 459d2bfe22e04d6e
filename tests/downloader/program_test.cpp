// The installed program started as a user starts it: the registration
// switches end it before anything loads, a start that cannot go on names
// its step and ends with 1 without reading a pending update, and a pending
// update handed to the package installer ends the run with 0.
#include "ProgramTestSupport.h"

using namespace programtest;

namespace {

class ProgramStartTest : public ProgramTest
{
};

TEST_F(ProgramStartTest, RegistrationSwitchesEndBeforeAnyLibraryLoads)
{
    const std::vector<std::vector<std::string>> cases = {
        {"/register"}, {"/REGISTER"}, {"/unregister"}, {"/UnRegister"}, {"--quiet", "/Register"}, {"/unregister", "x"},
    };
    setenv("LD_DEBUG", "files", 1);
    for (const std::vector<std::string>& arguments : cases)
    {
        const RunResult run = Run(arguments, Display());
        EXPECT_EQ(0, run.status) << arguments[0];
        // The loader's trace names every library opened at run time.
        EXPECT_FALSE(Contains(run.err, "libKvImage.so")) << run.err;
        EXPECT_FALSE(Contains(run.err, "libKvTools.so")) << run.err;
        EXPECT_FALSE(Contains(run.err, "cannot start")) << run.err;
    }
    EXPECT_FALSE(fs::exists(m_home + "/.tavrin"));

    // Only the whole argument is a switch: this one starts the program.
    const RunResult longer = Run({"/registerx"}, "");
    EXPECT_EQ(1, longer.status);
    EXPECT_TRUE(Contains(longer.err, "libKvTools.so")) << longer.err;
    EXPECT_TRUE(Contains(longer.err, "cannot start: the X display could not be opened")) << longer.err;
}

TEST_F(ProgramStartTest, AFailedStartNamesItsStepAndEndsWithOne)
{
    ProgramEnvironment& environment = ProgramEnvironment::Get();
    struct Case
    {
        const char* what;
        std::string install;
        bool display;
        bool skinManager;
        const char* step;
        bool logged;
    } cases[] = {
        {"no tool library", environment.TreeWithout({"libKvTools.so"}), true, true,
         "cannot start: libKvTools.so did not load from ", false},
        {"no display", environment.Install(), false, true,
         "cannot start: the X display could not be opened (DISPLAY is not set)", false},
        {"no product definition", environment.TreeWithout({"Default Resources/English/Options.xml"}), true, true,
         "cannot start: the product definition did not load", false},
        {"no skin manager", environment.Install(), true, false, "cannot start: the tool library has no skin manager",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_home + "/.tavrin");
        PreparePendingUpdate();
        SetOpenerExit(0);
        setenv("QUORVANE_INSTALL_DIR", c.install.c_str(), 1);
        if (c.skinManager)
            unsetenv("KV_TOOLS_NO_SKIN_MANAGER");
        else
            setenv("KV_TOOLS_NO_SKIN_MANAGER", "1", 1);
        const RunResult run = Run({}, c.display ? Display() : std::string());
        EXPECT_EQ(1, run.status);
        EXPECT_TRUE(Contains(run.err, c.step)) << run.err;
        if (c.logged)
        {
            EXPECT_TRUE(Contains(LogText(), c.step)) << LogText();
        }
        // The pending update was not looked at: it is still there, and the
        // package installer never ran.
        EXPECT_EQ("", OpenerLog());
        EXPECT_TRUE(fs::exists(m_package));
    }
}

TEST_F(ProgramStartTest, AnUpdateHandedToTheInstallerEndsTheRunWithZero)
{
    PreparePendingUpdate();
    SetOpenerExit(0);
    const RunResult run = Run({}, Display());
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("1\n" + m_package + "\n", OpenerLog());
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Start")) << log;
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: the pending update is being installed")) << log;
    EXPECT_FALSE(Contains(run.err, "cannot start")) << run.err;
}

TEST_F(ProgramStartTest, AnInstallerThatFailsLeavesTheStartGoingOn)
{
    PreparePendingUpdate();
    SetOpenerExit(3);
    kvtest::ScopedDisplay scoped(Display());
    kvtest::ProgramIO io;
    io.errFile = m_work.File("err.txt");
    pid_t pid = kvtest::Spawn({ProgramEnvironment::Get().Program()}, io);
    ASSERT_GT(pid, 0);
    // The run goes on to the download window: it either ends there (a
    // program without its window) or shows it.
    WindowSeen seen;
    const int status = WaitForExitOrWindow(pid, 40, &seen);
    if (!seen.shown)
    {
        EXPECT_EQ(1, status);
        EXPECT_TRUE(Contains(ReadFile(io.errFile), "download window")) << ReadFile(io.errFile);
    }
    EXPECT_EQ("1\n" + m_package + "\n", OpenerLog());
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Finish")) << log;
    EXPECT_FALSE(Contains(log, "the pending update is being installed")) << log;
}

TEST_F(ProgramStartTest, AnUpgradeStartForgetsTheWaitingUpdateAndRegistersBeforeItEnds)
{
    // The window is closed as soon as it shows, so the run may end before
    // the window's first check; without a skin manager it ends before the
    // window.
    for (const bool skinManager : {true, false})
    {
        SCOPED_TRACE(skinManager ? "with the window" : "without a skin manager");
        fs::remove_all(m_home + "/.tavrin");
        PreparePendingUpdate("1.0.1", "0.9.0");
        SetOpenerExit(0);
        if (skinManager)
            unsetenv("KV_TOOLS_NO_SKIN_MANAGER");
        else
            setenv("KV_TOOLS_NO_SKIN_MANAGER", "1", 1);
        kvtest::ScopedDisplay scoped(Display());
        const pid_t pid = kvtest::Spawn({ProgramEnvironment::Get().Program()}, kvtest::ProgramIO());
        ASSERT_GT(pid, 0);
        WindowSeen seen;
        EXPECT_EQ(skinManager ? 0 : 1, WaitForExitOrWindow(pid, 40, &seen));
        EXPECT_EQ(skinManager, seen.shown);
        // The package was of the version before: it never reaches the
        // installer, and its record is gone.
        EXPECT_EQ("", OpenerLog());
        const std::string settings = m_home + "/.tavrin/Quorvane Downloader/Settings/";
        const std::string user = ReadFile(settings + "User Settings.ini");
        EXPECT_TRUE(Contains(user, "Install Version=\"1.0.0\"")) << user;
        EXPECT_FALSE(Contains(user, m_package)) << user;
        const std::string machine = ReadFile(settings + "Machine Settings.ini");
        // Backslashes of key names are written doubled.
        EXPECT_TRUE(Contains(machine, "[Plugins\\\\Encoders\\\\FLAC Encoder]")) << machine;
        EXPECT_TRUE(Contains(machine, "Plugins/flacsource.so")) << machine;
    }
    unsetenv("KV_TOOLS_NO_SKIN_MANAGER");
}

} // namespace

namespace {

class SaveKeyTest : public ProgramTest
{
protected:
    // A PKCS#8 DER key made with openssl; its id.
    std::string MakeKey()
    {
        const std::string rsa = m_work.File("rsa.der");
        m_key = m_work.File("key.der");
        EXPECT_EQ(0, RunQuiet({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                               "-outform", "DER", "-out", rsa}));
        EXPECT_EQ(0, RunQuiet({"openssl", "pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-in", rsa, "-outform",
                               "DER", "-out", m_key}));
        return "0123456789abcdef0123456789abcdef01234567";
    }
    int SaveKey(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args = {KV_STORE_CHECK};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return RunQuiet(args);
    }
    std::string MachineSettings() const
    {
        return m_home + "/.tavrin/Quorvane Downloader/Settings/Machine Settings.ini";
    }

    std::string m_key;
};

TEST_F(SaveKeyTest, TheKeyIsKeptEncipheredInTheUsersOwnFile)
{
    const std::string id = MakeKey();
    ASSERT_EQ(0, SaveKey({"--uits-key", m_key, "--uits-key-id", id, "--save-key"}));
    const std::string text = ReadFile(MachineSettings());
    EXPECT_TRUE(Contains(text, "[UITS]")) << text;
    EXPECT_TRUE(Contains(text, "Signing Key Id=\"" + id + "\"")) << text;
    EXPECT_TRUE(Contains(text, "Signing Key=\"")) << text;
    // Not the key itself, in any of its plain forms.
    const std::string base64 = kvtest::RunOutput({"base64", "-w", "0", m_key});
    ASSERT_GT(base64.size(), 100u);
    EXPECT_FALSE(Contains(text, base64.substr(0, 60))) << text;
    EXPECT_FALSE(Contains(text, "BEGIN PRIVATE KEY"));
    struct stat st;
    ASSERT_EQ(0, stat(MachineSettings().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(SaveKeyTest, WhatCannotBeSavedIsRefusedAndNothingIsWritten)
{
    const std::string id = MakeKey();
    WriteFile(m_work.File("not-a-key.der"), "not a key");
    const std::vector<std::vector<std::string>> cases = {
        {"--uits-key", m_key, "--uits-key-id", "0123", "--save-key"},
        {"--uits-key", m_work.File("not-a-key.der"), "--uits-key-id", id, "--save-key"},
        {"--uits-key", m_work.File("missing.der"), "--uits-key-id", id, "--save-key"},
        // Both halves or nothing.
        {"--uits-key", m_key, "--save-key"},
        {"--uits-key-id", id, "--save-key"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        EXPECT_EQ(2, SaveKey(arguments)) << arguments[1] << " " << arguments[2];
        EXPECT_FALSE(Contains(ReadFile(MachineSettings()), "[UITS]")) << arguments[1];
    }
}

} // namespace
