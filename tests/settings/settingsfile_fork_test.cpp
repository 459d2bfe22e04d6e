#include "settings/CSettingsFile.h"
#include "system/GlobalLockManager.h"

#include "settings_test_home.h"

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const int kRounds = 40;

KvString ValueName(const wchar_t* who, int round)
{
    return KvString::MakeFormatted(L"%s %d", who, round);
}

// Writes into one section that both processes rewrite and into a key of its
// own; true when every write succeeded.
bool Work(const KvFilename& name, const wchar_t* who)
{
    CSettingsFile settings(name);
    bool ok = true;
    for (int r = 0; r < kRounds; ++r)
    {
        ok = settings.SetValue(L"Shared", ValueName(who, r), KvStringFromInt(r), CSettingsFile::TypeInteger) && ok;
        ok = settings.SetValue(KvString::MakeFormatted(L"Own\\%s", who), L"Last", KvStringFromInt(r),
                               CSettingsFile::TypeString) && ok;
        // A new key now and then makes some writes whole-file ones.
        if (r % 10 == 0)
            ok = settings.SetValue(ValueName(who, r), L"k", L"v", CSettingsFile::TypeString) && ok;
    }
    return ok;
}

// The child's status; -1 when it did not end within the limit.
int WaitBounded(pid_t child, int seconds)
{
    const time_t deadline = time(nullptr) + seconds;
    for (;;)
    {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (done < 0 || time(nullptr) > deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(10000);
    }
}
bool ReadByte(int fd, char* c, int timeoutMs)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && read(fd, c, 1) == 1;
}
} // namespace

class SettingsFileForkTest : public SettingsHomeTest
{
};

TEST_F(SettingsFileForkTest, TwoProcessesChangingOneFileLoseNothing)
{
    const KvFilename name(Wide(m_file));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(Work(name, L"child") ? 0 : 1);
    const bool parentOk = Work(name, L"parent");
    EXPECT_EQ(0, WaitBounded(child, 60));
    EXPECT_TRUE(parentOk);

    CSettingsFile reread(name);
    for (const wchar_t* who : {L"parent", L"child"})
    {
        for (int r = 0; r < kRounds; ++r)
        {
            int type = -1;
            EXPECT_EQ(KvStringFromInt(r), reread.GetValue(L"Shared", ValueName(who, r), L"-", &type))
                << Utf8(ValueName(who, r));
            EXPECT_EQ(CSettingsFile::TypeInteger, type);
            if (r % 10 == 0)
            {
                EXPECT_EQ(KvString(L"v"), reread.GetValue(ValueName(who, r), L"k", L"-"));
            }
        }
        EXPECT_EQ(KvStringFromInt(kRounds - 1),
                  reread.GetValue(KvString::MakeFormatted(L"Own\\%s", who), L"Last", L"-"));
    }
    KvStringArray names;
    ASSERT_TRUE(reread.GetValueNames(L"Shared", names));
    EXPECT_EQ(2 * kRounds, names.GetCount());
}

// A read of a file nobody changed answers from memory and does not wait for
// another process that holds the lock file; once that process has written,
// the next read sees its change.
TEST_F(SettingsFileForkTest, ReadsWaitForTheLockFileOnlyWhenTheFileChanged)
{
    const KvFilename name(Wide(m_file));
    CSettingsFile settings(name);
    ASSERT_TRUE(settings.SetValue(L"K", L"v", L"1", CSettingsFile::TypeString));
    ASSERT_EQ(KvString(L"1"), settings.GetValue(L"K", L"v", L"-"));

    int toChild[2], toParent[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(toParent));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A separate program: none of the parent's descriptors.
        for (int fd = 3; fd < 1024; ++fd)
        {
            if (fd != toChild[0] && fd != toParent[1])
                close(fd);
        }
        int code = 0;
        {
            GlobalLockManager other;
            if (!other.Lock(CSettingsFile::LockName, -1, true))
                _exit(2);
            char c = 'L';
            if (write(toParent[1], &c, 1) != 1)
                _exit(3);
            // Held until the parent has read; a parent stuck on the lock
            // makes this time out and the test fail.
            if (!ReadByte(toChild[0], &c, 20000) || c != 'R')
                code = 4;
            other.Unlock(CSettingsFile::LockName);
        }
        CSettingsFile mine(name);
        if (!mine.SetValue(L"K", L"v", L"2", CSettingsFile::TypeString))
            code = 5;
        char done = 'D';
        if (write(toParent[1], &done, 1) != 1)
            code = 6;
        _exit(code);
    }
    close(toChild[0]);
    close(toParent[1]);
    char c = 0;
    ASSERT_TRUE(ReadByte(toParent[0], &c, 20000));
    ASSERT_EQ('L', c);
    EXPECT_EQ(KvString(L"1"), settings.GetValue(L"K", L"v", L"-"));
    KvStringArray names;
    EXPECT_TRUE(settings.GetValueNames(L"K", names));
    c = 'R';
    ASSERT_EQ(1, write(toChild[1], &c, 1));
    ASSERT_TRUE(ReadByte(toParent[0], &c, 20000));
    EXPECT_EQ('D', c);
    EXPECT_EQ(0, WaitBounded(child, 60));
    EXPECT_EQ(KvString(L"2"), settings.GetValue(L"K", L"v", L"-"));
    close(toChild[1]);
    close(toParent[0]);
}
