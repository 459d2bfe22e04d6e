// Starting programs with argument vectors, the desktop opener and the file
// commands. A fake "xdg-open" first on PATH records the arguments it gets.
#include "system/KvProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A file that is missing gives an empty string, the same as an empty file. Tests that need to tell
// the two apart call Exists().
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvprog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Must be set before the scripts are written, because their text contains this path.
        m_log = m_dir + "/args.txt";
        // Prints each argument on its own line, then exits with $EXIT_CODE.
        WriteScript(m_dir + "/printargs",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_log + "'\n"
                    "exit ${EXIT_CODE:-0}\n");
        // The fake opener writes the number of arguments first, so a log that starts with "1"
        // proves that the text arrived unsplit. It exits with 4, and the openers are still
        // expected to report success.
        WriteScript(m_dir + "/bin/xdg-open",
                    "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + m_log + "'\nexit 4\n");
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        // The fake opener's folder comes first and hides a real xdg-open. The system folders stay
        // on PATH for the tools that the scripts and the tests use.
        setenv("PATH", (m_dir + "/bin:/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        // Tests set this variable for their scripts. Left in place, it would change the exit
        // status of scripts in later tests.
        unsetenv("EXIT_CODE");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    void WriteScript(const std::string& path, const std::string& text)
    {
        // The result is ignored on purpose of the repeated calls: from the second script on, the
        // folder already exists.
        mkdir((m_dir + "/bin").c_str(), 0700);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is made executable and run.
        std::ofstream(path) << text;
        ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    }
    // Widens byte by byte, which is right for ASCII only. Text with other characters is written as
    // wide literals in the tests.
    std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    std::string m_dir, m_log, m_oldPath;
};
} // namespace

TEST_F(ProgramTest, ResultAndStatusFollowTheExitStatus)
{
    struct Case
    {
        const wchar_t* program;
        bool result;
        int status;
    } cases[] = {
        {L"/bin/true", true, 0},
        {L"/bin/false", false, 1},
        {L"true", true, 0}, // found on PATH
        {L"/nonexistent/program", false, -1},
        {L"", false, -1},
        {nullptr, false, -1},
    };
    for (const Case& c : cases)
    {
        // No row expects this value, so it shows that RunProgram sets the status on every path,
        // including -1 for a program that could not start.
        int status = 12345;
        EXPECT_EQ(RunProgram(c.program, L"", 0, &status), c.result) << (c.program ? c.program : L"(null)");
        EXPECT_EQ(status, c.status) << (c.program ? c.program : L"(null)");
    }
    EXPECT_TRUE(RunProgram(L"/bin/true", nullptr));

    // The script inherits the environment and ends with this value. A program that ran but failed
    // gives false together with its own status, unlike the -1 above.
    setenv("EXIT_CODE", "3", 1);
    int status = 0;
    EXPECT_FALSE(RunProgram(W(m_dir + "/printargs").c_str(), L"x", 0, &status));
    EXPECT_EQ(status, 3);
}

TEST_F(ProgramTest, DataFileIsNotAProgram)
{
    std::string data = m_dir + "/Log.txt";
    // A file made this way has no execute permission. Its script line must not lead to it being
    // run through a shell, which would create "ran".
    std::ofstream(data) << "#!/bin/sh\ntouch '" << m_dir << "/ran'\n";
    int status = 0;
    EXPECT_FALSE(RunProgram(W(data).c_str(), L"", 0, &status));
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(Exists(m_dir + "/ran"));
}

TEST_F(ProgramTest, ParametersReachTheProgramAsOneUnchangedArgument)
{
    std::string marker = m_dir + "/injected";
    // A shell would act on the semicolon, the $(...) and the backticks here, and the touch
    // commands would create the marker file. The text must arrive as one argument with its quotes
    // intact.
    std::wstring parameters = L"a b; touch " + W(marker) + L" $(touch " + W(marker) + L") 'q' `x` \"\u00e9\U0001F3B5\"";
    ASSERT_TRUE(RunProgram(W(m_dir + "/printargs").c_str(), parameters.c_str()));
    // The wide text reaches the program as UTF-8: U+00E9 becomes the bytes C3 A9, and U+1F3B5
    // becomes F0 9F 8E B5.
    EXPECT_EQ(ReadAll(m_log), "a b; touch " + marker + " $(touch " + marker + ") 'q' `x` \"\xc3\xa9\xf0\x9f\x8e\xb5\"\n");
    EXPECT_FALSE(Exists(marker));

    // Empty parameters give no argument at all.
    ASSERT_TRUE(RunProgram(W(m_dir + "/printargs").c_str(), L""));
    // The log held the previous argument. The script's redirection empties the file even when the
    // loop prints nothing, so an empty log means a run without arguments.
    EXPECT_EQ(ReadAll(m_log), "");

    // The vector ends with a null pointer and its first entry is the program to look up. The empty
    // entry must stay an argument of its own, seen as the blank line in "one\n\n-three\n".
    const wchar_t* argv[] = {L"printargs", L"one", L"", L"-three", nullptr};
    std::string oldPath = getenv("PATH");
    // The printargs script lies directly in m_dir and not in its bin folder, so that folder has to
    // be added to PATH.
    setenv("PATH", (m_dir + ":" + oldPath).c_str(), 1);
    EXPECT_TRUE(RunProgramArgs(argv));
    EXPECT_EQ(ReadAll(m_log), "one\n\n-three\n");
}

TEST_F(ProgramTest, SignalsEndTheChildWithDefaultHandling)
{
    // The caller ignores SIGABRT (as the UI does); the child must not inherit that.
    void (*old)(int) = signal(SIGABRT, SIG_IGN);
    // An ignored signal stays ignored across exec. Without a reset in the child the kill would
    // have no effect, and the script would go on to exit 0.
    WriteScript(m_dir + "/abort", "#!/bin/sh\nkill -ABRT $$\nexit 0\n");
    int status = 0;
    EXPECT_FALSE(RunProgram(W(m_dir + "/abort").c_str(), L"", 0, &status));
    // An end by signal is reported the way shells do it, as 128 plus the signal number: 128 + 6 =
    // 134 on Linux.
    EXPECT_EQ(status, 128 + SIGABRT);
    signal(SIGABRT, old);
}

TEST_F(ProgramTest, OwnProgramStartsNothing)
{
    EXPECT_FALSE(RunOwnProgram(L"/RegFileAssociations", true));
}

TEST_F(ProgramTest, OpenFolderPassesOnePercentEncodedFileURL)
{
    ASSERT_TRUE(KvOpenFolder(L"/tmp/a b/\u00e4#?%&;'/"));
    // Slashes stay, while the other special characters are encoded from their UTF-8 bytes, so the
    // umlaut becomes %C3%A4. The percent sign itself becomes %25; left alone, it could be read as
    // the start of an escape.
    EXPECT_EQ(ReadAll(m_log), "1\nfile:///tmp/a%20b/%C3%A4%23%3F%25%26%3B%27/\n");
    EXPECT_FALSE(KvOpenFolder(L""));
}

TEST_F(ProgramTest, OpenURLOnlyOpensWebAndMailLinks)
{
    // The scheme is compared without regard to case and as a whole, so "HTTPS" passes and "httpx"
    // does not. Local files and bare paths are refused.
    struct Case
    {
        const wchar_t* url;
        bool opened;
    } cases[] = {
        {L"http://example.com/a?b=c d", true},
        {L"HTTPS://example.com/", true},
        {L"mailto:someone@example.com", true},
        {L"file:///etc/passwd", false},
        {L"ftp://example.com/", false},
        {L"javascript:alert(1)", false},
        {L"/usr/bin/xterm", false},
        {L"httpx://example.com", false},
        {L"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        // Removes the log of the previous row, so that its existence below tells whether this row
        // started the opener.
        unlink(m_log.c_str());
        EXPECT_EQ(KvOpenURL(c.url), c.opened) << (c.url ? c.url : L"(null)");
        EXPECT_EQ(Exists(m_log), c.opened) << (c.url ? c.url : L"(null)");
        if (c.opened)
        {
            std::wstring url(c.url);
            // The URL is handed over unchanged, including its space and its upper case, and still
            // as a single argument.
            EXPECT_EQ(ReadAll(m_log), "1\n" + std::string(url.begin(), url.end()) + "\n");
        }
    }
}

TEST_F(ProgramTest, OpenFileHandsTheNameToTheOpener)
{
    ASSERT_TRUE(KvOpenFile(L"/music/it's here.flac"));
    EXPECT_EQ(ReadAll(m_log), "1\n/music/it's here.flac\n");
    ASSERT_TRUE(KvOpenFile(L"-rf"));
    // A name that starts with a dash would look like an option to the opener. The "./" in front
    // keeps its meaning as a relative file name.
    EXPECT_EQ(ReadAll(m_log), "1\n./-rf\n");
    EXPECT_FALSE(KvOpenFile(L""));
}

TEST_F(ProgramTest, MissingOpenerFails)
{
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(KvOpenURL(L"https://example.com/"));
    EXPECT_FALSE(KvOpenFolder(L"/tmp/"));
    EXPECT_FALSE(KvRunDesktopOpener(L"/tmp/"));
}

TEST_F(ProgramTest, FileCommandsCopyMoveAndRemoveTrees)
{
    std::string tree = m_dir + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree + "/-sub").c_str(), 0700), 0);
    std::ofstream(tree + "/-sub/file") << "content";

    EXPECT_TRUE(KvCopyWithCommand(W(tree).c_str(), W(m_dir + "/copy").c_str()));
    EXPECT_EQ(ReadAll(m_dir + "/copy/-sub/file"), "content");
    EXPECT_TRUE(KvMoveWithCommand(W(m_dir + "/copy").c_str(), W(m_dir + "/-moved").c_str()));
    EXPECT_FALSE(Exists(m_dir + "/copy"));
    EXPECT_EQ(ReadAll(m_dir + "/-moved/-sub/file"), "content");
    EXPECT_TRUE(KvRemoveTreeWithCommand(W(m_dir + "/-moved").c_str()));
    EXPECT_FALSE(Exists(m_dir + "/-moved"));
    EXPECT_FALSE(KvMoveWithCommand(W(m_dir + "/missing").c_str(), W(m_dir + "/x").c_str()));

    // Empty and null paths, the root in two spellings, a relative path and paths with ".." parts.
    // Each is tried as the tree to remove, the target of a copy and the source of a move.
    const wchar_t* refused[] = {L"", L"/", L"//", L"relative/path", L"/tmp/../..", L"/tmp/../etc/x", nullptr};
    for (const wchar_t* path : refused)
    {
        EXPECT_FALSE(KvRemoveTreeWithCommand(path)) << (path ? path : L"(null)");
        EXPECT_FALSE(KvCopyWithCommand(W(tree).c_str(), path)) << (path ? path : L"(null)");
        EXPECT_FALSE(KvMoveWithCommand(path, W(tree).c_str())) << (path ? path : L"(null)");
    }
    // The tree was the other operand in every refused copy and move, and it must still be whole.
    EXPECT_TRUE(Exists(tree + "/-sub/file"));
}

TEST_F(ProgramTest, OutputOfAProgramComesBackWithItsStatus)
{
    // Writes one line to each output stream, so the comparison shows that only standard output is
    // collected and the noise is left out.
    WriteScript(m_dir + "/bin/speak", "#!/bin/sh\nprintf 'one %s\\n' \"$1\"\necho noise >&2\nexit ${EXIT_CODE:-0}\n");
    // A million bytes are more than a pipe holds by default. If the reader stopped at its cap, the
    // script would block or be ended by SIGPIPE, so a status of 0 shows that everything was read.
    WriteScript(m_dir + "/bin/flood", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' 'a'\n");
    std::string oldPath = getenv("PATH");
    setenv("PATH", (m_dir + "/bin:" + oldPath).c_str(), 1);

    const std::wstring arg = L"$(touch " + W(m_dir) + L"/ran) \u00e9";
    const wchar_t* speak[] = {L"speak", arg.c_str(), nullptr};
    // Starts with old text to show that the call replaces the contents and does not append.
    KvString output(L"old");
    int status = -2;
    EXPECT_TRUE(RunProgramArgsWithOutput(speak, output, &status));
    EXPECT_STREQ(output.GetString(), (L"one " + arg + L"\n").c_str());
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Exists(m_dir + "/ran"));

    setenv("EXIT_CODE", "3", 1);
    EXPECT_FALSE(RunProgramArgsWithOutput(speak, output, &status));
    EXPECT_EQ(status, 3);
    // The output is delivered even when the program fails, so a caller can still read what it
    // printed.
    EXPECT_EQ(output.Left(4), L"one ");

    // More than the cap is read to the end and cut.
    const wchar_t* flood[] = {L"flood", nullptr};
    EXPECT_TRUE(RunProgramArgsWithOutput(flood, output, &status, 1000));
    EXPECT_EQ(output.GetLength(), 1000);
    EXPECT_EQ(status, 0);

    const wchar_t* missing[] = {L"no-such-program-here", nullptr};
    EXPECT_FALSE(RunProgramArgsWithOutput(missing, output, &status));
    EXPECT_EQ(status, -1);
    // A program that cannot start leaves an empty result, not the 1000 characters of the run
    // before.
    EXPECT_TRUE(output.IsEmpty());
    EXPECT_FALSE(RunProgramArgsWithOutput(nullptr, output, &status));
}
