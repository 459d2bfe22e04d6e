#include "settings/CSettingsFile.h"

#include "settings_test_home.h"

#include <thread>
#include <vector>

namespace
{
const int kThreads = 4;
const int kRounds = 25;

KvString ValueName(int thread, int round)
{
    return KvString::MakeFormatted(L"T%d R%d", thread, round);
}

void Work(CSettingsFile& settings, int thread, bool* ok)
{
    for (int r = 0; r < kRounds; ++r)
    {
        // One shared section that every thread rewrites, and one of its own.
        if (!settings.SetValue(L"Shared", ValueName(thread, r), KvStringFromInt(r), CSettingsFile::TypeInteger))
            *ok = false;
        if (!settings.SetValue(KvString::MakeFormatted(L"Own\\%d", thread), L"Last", KvStringFromInt(r),
                               CSettingsFile::TypeInteger))
            *ok = false;
        if (settings.GetValue(L"Shared", ValueName(thread, r), L"-") != KvStringFromInt(r))
            *ok = false;
    }
}
} // namespace

class SettingsFileThreadTest : public SettingsHomeTest
{
protected:
    KvFilename Name() const { return KvFilename(Wide(m_file)); }

    void ExpectEveryValue()
    {
        CSettingsFile reread(Name());
        for (int t = 0; t < kThreads; ++t)
        {
            for (int r = 0; r < kRounds; ++r)
            {
                int type = -1;
                EXPECT_EQ(KvStringFromInt(r), reread.GetValue(L"Shared", ValueName(t, r), L"-", &type))
                    << t << " " << r;
                EXPECT_EQ(CSettingsFile::TypeInteger, type);
            }
            EXPECT_EQ(KvStringFromInt(kRounds - 1),
                      reread.GetValue(KvString::MakeFormatted(L"Own\\%d", t), L"Last", L"-"));
        }
    }
};

TEST_F(SettingsFileThreadTest, ThreadsSharingOneObjectLoseNoChange)
{
    CSettingsFile settings(Name());
    bool ok[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        ok[t] = true;
        threads.emplace_back(Work, std::ref(settings), t, &ok[t]);
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(ok[t]) << t;
    ExpectEveryValue();
}

TEST_F(SettingsFileThreadTest, ObjectsOnOneFileInSeveralThreadsLoseNoChange)
{
    // Separate objects each keep their own view, as separate processes do.
    std::vector<std::unique_ptr<CSettingsFile>> files;
    bool ok[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        ok[t] = true;
        files.emplace_back(new CSettingsFile(Name()));
        threads.emplace_back(Work, std::ref(*files.back()), t, &ok[t]);
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(ok[t]) << t;
    ExpectEveryValue();
}

TEST_F(SettingsFileThreadTest, ThreadsStaySerialisedWithoutTheLockFile)
{
    // A plain file where the Lock folder belongs: no lock file can be made,
    // the in-process part of the lock still holds.
    WriteBytes(m_home + "/.tavrin/Lock", "not a folder");
    std::vector<std::unique_ptr<CSettingsFile>> files;
    CSettingsFile shared(Name());
    bool ok[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        ok[t] = true;
        if (t % 2)
        {
            files.emplace_back(new CSettingsFile(Name()));
            threads.emplace_back(Work, std::ref(*files.back()), t, &ok[t]);
        }
        else
            threads.emplace_back(Work, std::ref(shared), t, &ok[t]);
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(ok[t]) << t;
    ExpectEveryValue();
}
