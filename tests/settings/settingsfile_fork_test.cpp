#include "settings/CSettingsFile.h"

#include "settings_test_home.h"

#include <csignal>
#include <ctime>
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
