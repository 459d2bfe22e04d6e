// A DVD copy that kept only the backup of its "VIDEO_TS.IFO": the backup is
// copied into place when the folder can be written, and nothing is written
// (and the DVD not recognised) when it cannot.
#include "DiscTreeSupport.h"

#include "core/KvStringArray.h"
#include "online/CMediaAggregate.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace disctest;

namespace {

const char kBackupFolder[] = "backup/VIDEO_TS";
const std::vector<std::string> kBackupFiles = {"VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"};

class BackupRepair : public DiscTreeTest
{
protected:
    void SetUp() override
    {
        DiscTreeTest::SetUp();
        // The backup has contents, so that a copy can be told from an empty file.
        m_backup.clear();
        for (int i = 0; i < 70000; ++i)
            m_backup += char('A' + i % 23);
        kvtest::WriteFile(Path(std::string(kBackupFolder) + "/VIDEO_TS.BUP"), m_backup);
    }
    std::string m_backup;
};

TEST_F(BackupRepair, TheBackupIsCopiedIntoPlaceOnlyWhenAsked)
{
    const KvString folder = K(kBackupFolder);
    EXPECT_TRUE(CMediaAggregate::GetVideoTSIFO(folder, false).IsEmpty());
    EXPECT_EQ(kvtest::ListFolder(Path(kBackupFolder)), kBackupFiles);

    EXPECT_EQ(Rel(CMediaAggregate::GetVideoTSIFO(folder, true)), "backup/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(kvtest::ReadFile(Path("backup/VIDEO_TS/VIDEO_TS.IFO")), m_backup);
    EXPECT_EQ(kvtest::ListFolder(Path(kBackupFolder)),
              (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"}));

    // An existing file is found and never replaced.
    kvtest::WriteFile(Path("backup/VIDEO_TS/VIDEO_TS.IFO"), "own");
    EXPECT_EQ(Rel(CMediaAggregate::GetVideoTSIFO(folder, true)), "backup/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(kvtest::ReadFile(Path("backup/VIDEO_TS/VIDEO_TS.IFO")), "own");
}

TEST_F(BackupRepair, EveryWayInRepairs)
{
    // Recognition from a member file, the disc test and list cleaning all
    // reach the repair.
    struct Case
    {
        const char* what;
        bool (*run)(const KvString& folder);
    };
    const Case cases[] = {
        {"from a member file",
         [](const KvString& folder) { return CMediaAggregate(folder + L"VTS_01_1.VOB").IsValid(); }},
        {"the disc test of a vob",
         [](const KvString& folder) { return CMediaAggregate::IsDVDFile(KvFilename(folder + L"extra.vob"), false); }},
        {"cleaning a list",
         [](const KvString& folder) {
             KvStringArray list;
             list.Add(folder + L"VTS_01_1.VOB");
             CMediaAggregate::CleanStringArray(list, false);
             return list.GetCount() == 1 && list[0] == folder + L"VIDEO_TS.IFO";
         }},
    };
    for (const Case& c : cases)
    {
        ::unlink(Path("backup/VIDEO_TS/VIDEO_TS.IFO").c_str());
        EXPECT_TRUE(c.run(K("backup/VIDEO_TS/"))) << c.what;
        EXPECT_EQ(kvtest::ReadFile(Path("backup/VIDEO_TS/VIDEO_TS.IFO")), m_backup) << c.what;
    }
}

// What a process that cannot write the folder sees; one bit per check that
// went wrong.
int ChecksWithoutWriteAccess(const KvString& folder)
{
    int failed = 0;
    if (!KvFileSystem::FileExists(folder + L"VIDEO_TS.BUP"))
        failed |= 1; // the folder must stay readable, or the test proves nothing
    if (!CMediaAggregate::GetVideoTSIFO(folder, true).IsEmpty())
        failed |= 2;
    CMediaAggregate aggregate;
    if (aggregate.InitFromFolder(folder) || aggregate.IsValid())
        failed |= 4;
    if (CMediaAggregate(folder + L"VTS_01_1.VOB").IsValid() || CMediaAggregate::IsDiscFolder(folder))
        failed |= 8;
    if (CMediaAggregate::IsDVDFile(KvFilename(folder + L"extra.vob"), true))
        failed |= 16;
    KvStringArray list;
    list.Add(folder + L"VTS_01_1.VOB");
    CMediaAggregate::CleanStringArray(list, false);
    if (list.GetCount() != 0)
        failed |= 32;
    return failed;
}

TEST_F(BackupRepair, AFolderThatCannotBeWrittenGainsNoFile)
{
    const std::string folder = Path(kBackupFolder);
    if (geteuid() == 0)
    {
        // Root writes everywhere: the checks run in a child dropped to
        // "nobody", which may read the tree but not write the folder.
        const struct passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no user \"nobody\"";
        ASSERT_EQ(::chmod(m_base.Path().c_str(), 0755), 0);
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(100);
            if (::access(folder.c_str(), W_OK) == 0)
                _exit(101);
            _exit(ChecksWithoutWriteAccess(K(kBackupFolder) + L"/"));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    else
    {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        EXPECT_EQ(ChecksWithoutWriteAccess(K(kBackupFolder) + L"/"), 0);
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_EQ(kvtest::ListFolder(folder), kBackupFiles);
}

} // namespace
