// Cross-process named locks: a second process (fork) competes for the lock file.
#include "system/GlobalLockManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const wchar_t* const kName = L"Tavrin Settings File Lock";

class LockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvlock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        const char* old = getenv("HOME");
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", m_oldHome.c_str(), 1);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::string m_home;
    std::string m_oldHome;
};

// Runs body in a child process with its own manager; returns its exit code.
template <typename Body>
int InChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        GlobalLockManager manager;
        _exit(body(manager));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Exit code 1 when the child got the lock at once, 0 when it did not.
int TryInChild(const wchar_t* name)
{
    return InChild([name](GlobalLockManager& m) { return m.Lock(name, 0, true) ? 1 : 0; });
}

bool ReadByte(int fd, char* c, int timeoutMs)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && read(fd, c, 1) == 1;
}
} // namespace

TEST_F(LockTest, LockFilePathIsOneSafeNameInTheLockFolder)
{
    struct Case
    {
        const wchar_t* name;
        const char* file;
    } cases[] = {
        {L"Tavrin Settings File Lock", "Tavrin Settings File Lock"},
        {L"../../etc/passwd", ".._.._etc_passwd"},
        {L"a/b", "a_b"},
        {L".", "_."},
        {L"..", "_.."},
        {L"line\nbreak", "line_break"},
        {L"caf\u00e9 \U0001F3B5", "caf\xc3\xa9 \xf0\x9f\x8e\xb5"},
    };
    for (const Case& c : cases)
    {
        char path[PATH_MAX];
        ASSERT_TRUE(GlobalLockManager::GetLockFilePath(c.name, path, sizeof(path)));
        EXPECT_EQ(std::string(path), m_home + "/.tavrin/Lock/" + c.file);
    }
    char path[PATH_MAX];
    EXPECT_FALSE(GlobalLockManager::GetLockFilePath(L"", path, sizeof(path)));
    EXPECT_FALSE(GlobalLockManager::GetLockFilePath(nullptr, path, sizeof(path)));
    EXPECT_FALSE(GlobalLockManager::GetLockFilePath(kName, path, 8));
}

TEST_F(LockTest, LongNamesStayShortAndDistinct)
{
    std::wstring a(400, L'x'), b(400, L'x');
    b.back() = L'y';
    char pa[PATH_MAX], pb[PATH_MAX];
    ASSERT_TRUE(GlobalLockManager::GetLockFilePath(a.c_str(), pa, sizeof(pa)));
    ASSERT_TRUE(GlobalLockManager::GetLockFilePath(b.c_str(), pb, sizeof(pb)));
    EXPECT_STRNE(pa, pb);
    EXPECT_LE(strlen(strrchr(pa, '/') + 1), 255u);

    GlobalLockManager manager;
    EXPECT_TRUE(manager.Lock(a.c_str(), 0, true));
    EXPECT_TRUE(manager.Unlock(a.c_str()));
}

TEST_F(LockTest, HeldLockBlocksAnotherProcessUntilReleased)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    EXPECT_TRUE(manager.HoldsLockFile(kName));

    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(toParent[0]);
        // A forked child shares the parent's lock descriptions until it
        // closes them; this one must compete like a separate program.
        for (int fd = 3; fd < 1024; ++fd)
        {
            if (fd != toParent[1])
                close(fd);
        }
        GlobalLockManager other;
        char c = other.Lock(kName, 0, true) ? 'X' : 'w'; // must not get it now
        if (write(toParent[1], &c, 1) != 1)
            _exit(2);
        c = other.Lock(kName, 10000, true) ? 'g' : 'f';
        if (write(toParent[1], &c, 1) != 1)
            _exit(2);
        _exit(other.Unlock(kName) ? 0 : 3);
    }
    ASSERT_GT(pid, 0);
    close(toParent[1]);

    char c = 0;
    ASSERT_TRUE(ReadByte(toParent[0], &c, 10000));
    EXPECT_EQ(c, 'w');
    // Still held here: the waiting child must not have it.
    EXPECT_FALSE(ReadByte(toParent[0], &c, 100));
    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_FALSE(manager.HoldsLockFile(kName));
    ASSERT_TRUE(ReadByte(toParent[0], &c, 10000));
    EXPECT_EQ(c, 'g');

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(toParent[0]);
}

TEST_F(LockTest, TimeOutFailsAndLeavesNothingHeld)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, -1, true));
    int code = InChild([](GlobalLockManager& m) {
        if (m.Lock(kName, 50, true))
            return 1;
        // A failed lock holds no level, so the name is free in this process.
        if (m.GetLockDepth(kName) != 0 || m.HoldsLockFile(kName))
            return 2;
        if (!m.Lock(kName, 0, false))
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_EQ(TryInChild(kName), 1);
}

TEST_F(LockTest, ClosingAnotherDescriptorOfTheFileKeepsTheLock)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    char path[PATH_MAX];
    ASSERT_TRUE(GlobalLockManager::GetLockFilePath(kName, path, sizeof(path)));
    int fd = open(path, O_RDWR);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(TryInChild(kName), 0);
    EXPECT_TRUE(manager.Unlock(kName));
}

TEST_F(LockTest, FileLockGoesWithTheLastLevel)
{
    GlobalLockManager manager;
    // The first level asks for no file lock, the nested one does.
    ASSERT_TRUE(manager.Lock(kName, 1000, false));
    EXPECT_FALSE(manager.HoldsLockFile(kName));
    EXPECT_EQ(TryInChild(kName), 1);
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    EXPECT_EQ(manager.GetLockDepth(kName), 3);
    EXPECT_EQ(TryInChild(kName), 0);

    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_EQ(manager.GetLockDepth(kName), 1);
    EXPECT_EQ(TryInChild(kName), 0);
    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_EQ(manager.GetLockDepth(kName), 0);
    EXPECT_EQ(TryInChild(kName), 1);
    EXPECT_FALSE(manager.Unlock(kName));
}

TEST_F(LockTest, DestroyedManagerReleasesItsFiles)
{
    {
        GlobalLockManager manager;
        ASSERT_TRUE(manager.Lock(kName, 1000, true));
        EXPECT_EQ(TryInChild(kName), 0);
    }
    EXPECT_EQ(TryInChild(kName), 1);
}

TEST_F(LockTest, UnusableLockFolderFailsCleanly)
{
    // A file where the data folder should be: no lock folder can be made.
    std::string data = m_home + "/.tavrin";
    int fd = open(data.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    GlobalLockManager manager;
    EXPECT_FALSE(manager.Lock(kName, 0, true));
    EXPECT_EQ(manager.GetLockDepth(kName), 0);
    EXPECT_TRUE(manager.Lock(kName, 0, false));
    EXPECT_TRUE(manager.Unlock(kName));
}

TEST_F(LockTest, HolderUnlocksThroughItsManager)
{
    GlobalLockManager manager;
    {
        GlobalLockHolder holder(kName, &manager);
        EXPECT_STREQ(holder.GetName(), kName);
        holder.SetLocked(manager.Lock(holder.GetName(), -1, true));
        ASSERT_TRUE(holder.IsLocked());
        EXPECT_EQ(TryInChild(kName), 0);
    }
    EXPECT_EQ(manager.GetLockDepth(kName), 0);
    EXPECT_EQ(TryInChild(kName), 1);
    {
        // Not locked: the destructor leaves the manager alone.
        ASSERT_TRUE(manager.Lock(kName, -1, true));
        GlobalLockHolder holder(kName, &manager);
    }
    EXPECT_EQ(manager.GetLockDepth(kName), 1);
    EXPECT_TRUE(manager.Unlock(kName));
    {
        // Without the tool library there is no manager to ask: nothing happens.
        GlobalLockHolder holder(kName);
        holder.SetLocked(true);
    }
    GlobalLockHolder unnamed(nullptr);
    EXPECT_STREQ(unnamed.GetName(), L"");
}

// The lock file's descriptor stays open between locks. A lock file that was
// deleted or replaced since, or a whole Lock folder that went away, is
// opened anew, so the lock still keeps another process out.
TEST_F(LockTest, KeptDescriptorFollowsTheLockFile)
{
    char path[PATH_MAX];
    ASSERT_TRUE(GlobalLockManager::GetLockFilePath(kName, path, sizeof(path)));
    const std::string folder = m_home + "/.tavrin/Lock";
    struct Case
    {
        const char* what;
        void (*change)(const char* path, const std::string& folder);
    } cases[] = {
        {"nothing changed", [](const char*, const std::string&) {}},
        {"file deleted", [](const char* p, const std::string&) { unlink(p); }},
        {"file replaced", [](const char* p, const std::string&) {
             const std::string other = std::string(p) + ".new";
             close(open(other.c_str(), O_CREAT | O_WRONLY, 0600));
             rename(other.c_str(), p);
         }},
        {"folder removed", [](const char*, const std::string& f) {
             std::string cmd = "rm -rf '" + f + "'";
             if (system(cmd.c_str()) != 0)
                 abort();
         }},
    };
    GlobalLockManager manager;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(manager.Lock(kName, 1000, true)) << c.what;
        EXPECT_TRUE(manager.Unlock(kName));
        c.change(path, folder);
        ASSERT_TRUE(manager.Lock(kName, 1000, true)) << c.what;
        EXPECT_EQ(TryInChild(kName), 0) << c.what;
        EXPECT_TRUE(manager.Unlock(kName));
        EXPECT_EQ(TryInChild(kName), 1) << c.what;
    }
}

// A child made by fork() inherits the kept descriptor, and with it the
// parent's open file description; it must open its own, or parent and
// child would both hold the lock.
TEST_F(LockTest, ForkedChildDoesNotShareTheKeptDescriptor)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    EXPECT_TRUE(manager.Unlock(kName));

    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0)
    {
        char c = 0;
        if (!ReadByte(toChild[0], &c, 10000))
            _exit(2);
        // The parent holds the lock through its kept descriptor now.
        c = manager.Lock(kName, 0, true) ? 'X' : 'w';
        if (write(toParent[1], &c, 1) != 1)
            _exit(3);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(manager.Lock(kName, 1000, true));
    char c = 'g';
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    ASSERT_TRUE(ReadByte(toParent[0], &c, 10000));
    EXPECT_EQ(c, 'w');
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(manager.Unlock(kName));
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}
