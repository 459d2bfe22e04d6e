/*
 * Runs the settings-dump command as a separate process on small settings files and compares its
 * printed text and exit status with exact expectations. The fixture finds the program once per
 * test, and RunCommand starts it with a pipe as its standard output and returns what it printed
 * with how it ended. Input comes from CSettingsFile or from raw bytes, so the command is checked
 * against files the class writes and files it would not write itself.
 */
#include "settings/CSettingsFile.h"

#include "settings_test_home.h"

#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The dump command is built beside the tests: <build>/tools/settings-dump/.
std::string DumpProgram()
{
    // An explicit path from the environment wins and is returned as is; SetUp checks that it
    // exists.
    if (const char* path = getenv("KV_SETTINGS_DUMP"))
        return path;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // readlink does not end the text with a zero, so one byte of the buffer is kept free for it.
    if (n <= 0)
        return std::string();
    self[n] = 0;
    // The first step drops the file name, the next two drop two folders:
    // <build>/tests/settings/prog gives <build>.
    std::filesystem::path build = std::filesystem::path(self).parent_path().parent_path().parent_path();
    return (build / "tools" / "settings-dump" / "settings-dump").string();
}

struct Result
{
    // Stays -1 when the pipe or the process could not be made; 128 stands for a child that did not
    // exit normally, such as one ended by a signal.
    int status = -1;
    std::string out;
};

// Runs the command with an argument vector and collects its standard output.
Result RunCommand(const std::vector<std::string>& args)
{
    Result result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn call. The first must be a
    // path, because posix_spawn does not search PATH.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop, or read would never report the end of
    // the output.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got;
    // Drained before waiting: a child blocked on a full pipe would never exit.
    while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        result.out.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return result;
}
} // namespace

class SettingsDumpTest : public SettingsHomeTest
{
protected:
    void SetUp() override
    {
        SettingsHomeTest::SetUp();
        m_program = DumpProgram();
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(std::filesystem::exists(m_program)) << "build the settings-dump target: " << m_program;
    }
    std::string m_program;
};

TEST_F(SettingsDumpTest, ListsKeysInPathOrderAndValuesByName)
{
    {
        CSettingsFile settings(KvFilename(Wide(m_file)));
        ASSERT_TRUE(settings.SetValue(L"Plugins\\Input\\wav", L"Path", L"/lib/wave.so", CSettingsFile::TypeString));
        ASSERT_TRUE(settings.SetValue(L"Plugins\\Input\\wav", L"IVersion", L"4", CSettingsFile::TypeInteger));
        ASSERT_TRUE(settings.SetValue(L"Plugins", L"Blob", L"AAEC", CSettingsFile::TypeBinary));
        ASSERT_TRUE(settings.SetValue(L"Plugins Extra", L"note", L"two\r\nlines \"quoted\" \\ \x1F3B5",
                                      CSettingsFile::TypeString));
        ASSERT_TRUE(settings.SetValue(L"Debug", L"File", L"1", CSettingsFile::TypeInteger));
        ASSERT_TRUE(settings.SetValue(L"Debug", L"Empty", L"", CSettingsFile::TypeString));
    }
    const Result result = RunCommand({m_program, m_file});
    EXPECT_EQ(0, result.status);
    // "Plugins\Input\wav" comes before "Plugins Extra" although a space sorts below a backslash as
    // a character. Keys print their backslashes singly, while value texts are escaped.
    EXPECT_EQ("[Debug]\n"
              "  \"Empty\" (string) = \"\"\n"
              "  \"File\" (integer) = \"1\"\n"
              "[Plugins]\n"
              "  \"Blob\" (binary) = \"AAEC\"\n"
              "[Plugins\\Input\\wav]\n"
              "  \"IVersion\" (integer) = \"4\"\n"
              "  \"Path\" (string) = \"/lib/wave.so\"\n"
              "[Plugins Extra]\n"
              "  \"note\" (string) = \"two\\r\\nlines \\\"quoted\\\" \\\\ \xF0\x9F\x8E\xB5\"\n",
              result.out);
}

TEST_F(SettingsDumpTest, ReadsWhatIsOnDisk)
{
    // The later [k] replaces the whole earlier [K], its values and its spelling included, so only
    // "later" is printed.
    WriteBytes(m_file, "\xEF\xBB\xBF; comment\r\n[K]\r\nv=i:\"7\"\r\nctl=\"a\\tb\x01\"\r\n[k]\r\nlater=\"wins\"\r\n");
    const Result result = RunCommand({m_program, m_file});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("[k]\n  \"later\" (string) = \"wins\"\n", result.out);

    WriteBytes(m_file, "\xEF\xBB\xBF[K]\r\nctl=\"a\\tb\x01\"\r\n");
    // The escaped tab and the raw control byte both come out as visible escapes.
    EXPECT_EQ("[K]\n  \"ctl\" (string) = \"a\\tb\\x01\"\n", RunCommand({m_program, m_file}).out);

    WriteBytes(m_file, "");
    const Result empty = RunCommand({m_program, m_file});
    EXPECT_EQ(0, empty.status);
    EXPECT_EQ("", empty.out);
}

TEST_F(SettingsDumpTest, ReportsBadArgumentsAndMissingFiles)
{
    // Status 2 means a wrong argument count, 1 a path that cannot be read as a file.
    EXPECT_EQ(2, RunCommand({m_program}).status);
    EXPECT_EQ(2, RunCommand({m_program, "a", "b"}).status);
    const Result missing = RunCommand({m_program, m_folder + "missing.ini"});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("", missing.out);
    std::filesystem::create_directories(m_folder + "folder.ini");
    EXPECT_EQ(1, RunCommand({m_program, m_folder + "folder.ini"}).status);
}
