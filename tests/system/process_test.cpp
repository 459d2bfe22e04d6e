// The per-process information block: creation, sharing between modules and
// processes, stale blocks, paths and removal.
#include "system/KvProcessInfo.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// POSIX shared memory shows up as files under /dev/shm on Linux. Narrowing the name one character
// at a time works because block names are plain ASCII.
std::string DevShmPath(int pid)
{
    std::wstring name(CProcessInfo::GetBlockName(pid).GetString());
    return "/dev/shm/" + std::string(name.begin(), name.end());
}

// Returns false on a timeout of 10 seconds, on a wrong byte, and when the other end was closed
// without writing, because read() then gives 0. A process that dies early therefore fails the test
// instead of hanging it.
bool WaitByte(int fd, char expected)
{
    pollfd p = {fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c == expected;
}

class ProcessInfoTest : public ::testing::Test
{
protected:
    // The instance is shared by the whole process. Releasing it before and after each test gives
    // every test a fresh block, which the checks for a first serial of 2 and for empty paths rely
    // on.
    void SetUp() override { CProcessInfo::ReleaseInstance(); }
    void TearDown() override { CProcessInfo::ReleaseInstance(); }
};
} // namespace

TEST_F(ProcessInfoTest, BlockIsNamedAfterTheProcessAndRemovedWithItsCreator)
{
    EXPECT_EQ(CProcessInfo::GetBlockName(4321), KvString(L"Tavrin Process v20 (4321)"));
    // With false the call only looks up an instance and creates none, so the result is null until
    // someone has passed true.
    EXPECT_EQ(CProcessInfo::GetInstance(false), nullptr);

    CProcessInfo* info = CProcessInfo::GetInstance(true);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(CProcessInfo::GetInstance(false), info);
    ASSERT_TRUE(info->HasBlock());
    EXPECT_TRUE(info->IsPrimary());

    struct stat st;
    ASSERT_EQ(stat(DevShmPath(getpid()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, KV_PROCESS_BLOCK_SIZE);
    const KvProcessBlock* block = info->GetBlock();
    // The version and size are written as literals, not as the constants. Other processes read
    // this block by its layout, so a change to the layout has to be made knowingly here as well.
    EXPECT_EQ(block->version, 20u);
    EXPECT_EQ(block->size, 6208u);
    EXPECT_EQ(block->processId, getpid());

    CProcessInfo::ReleaseInstance();
    // Releasing the primary instance also removes the name, so stat() must fail now.
    EXPECT_NE(stat(DevShmPath(getpid()).c_str(), &st), 0);
}

TEST_F(ProcessInfoTest, MainThreadAndAttachSerials)
{
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    ASSERT_TRUE(info->HasBlock());
    EXPECT_TRUE(pthread_equal(info->GetMainThreadId(), pthread_self()));
    EXPECT_TRUE(IsMainThread());
    // Starts as true so that the check below fails if the thread never stored its answer.
    bool otherIsMain = true;
    KvThreadId seenFromOther = KvThreadId();
    std::thread other([&] {
        otherIsMain = IsMainThread();
        seenFromOther = info->GetMainThreadId();
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    // The other thread reads the id kept in the block, which is that of the main thread and not
    // its own.
    EXPECT_TRUE(pthread_equal(seenFromOther, pthread_self()));

    // Serials never equal the program's own host id 1.
    EXPECT_EQ(info->NextAttachSerial(), 2);
    EXPECT_EQ(info->NextAttachSerial(), 3);
}

TEST_F(ProcessInfoTest, SecondModuleSharesTheBlock)
{
    CProcessInfo* primary = CProcessInfo::GetInstance(true);
    ASSERT_TRUE(primary->IsPrimary());
    {
        CProcessInfo module; // another module's copy of the code, same process
        ASSERT_TRUE(module.HasBlock());
        EXPECT_FALSE(module.IsPrimary());
        EXPECT_EQ(primary->NextAttachSerial(), 2);
        // The counter lives in the shared block, so the two objects draw from one sequence: 2, 3,
        // 4, with no serial given out twice.
        EXPECT_EQ(module.NextAttachSerial(), 3);
        EXPECT_EQ(primary->NextAttachSerial(), 4);
        EXPECT_TRUE(pthread_equal(module.GetMainThreadId(), pthread_self()));

        // With true as the last argument only the primary may write. The module is refused and the
        // path stays empty, while the same kind of call on the primary succeeds.
        EXPECT_FALSE(module.SetInstallPath(L"/from/module/", false, true));
        EXPECT_TRUE(primary->GetInstallPath().IsEmpty());
        EXPECT_TRUE(primary->SetInstallPath(L"/usr/lib/QuorvaneDownloader/", false, true));
        EXPECT_EQ(module.GetInstallPath(), KvString(L"/usr/lib/QuorvaneDownloader/"));
        EXPECT_TRUE(module.GetDataPath().IsEmpty());
        // With false as the last argument any module may write, and true in the middle sets the
        // data path to the same text. Both change at once for the primary.
        EXPECT_TRUE(module.SetInstallPath(L"/opt/other/", true, false));
        EXPECT_EQ(primary->GetInstallPath(), KvString(L"/opt/other/"));
        EXPECT_EQ(primary->GetDataPath(), KvString(L"/opt/other/"));

        module.SetMainWindow(0x4a00007ULL);
        EXPECT_EQ(primary->GetMainWindow(), 0x4a00007ULL);
    }
    // The other module's end leaves the block in place.
    EXPECT_TRUE(CSharedMemoryFile::Exists(CProcessInfo::GetBlockName(getpid())));
    EXPECT_EQ(primary->GetInstallPath(), KvString(L"/opt/other/"));
}

TEST_F(ProcessInfoTest, PathsAreKeptWholeOrRefused)
{
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    // Exactly as many characters as the block can hold. This length must be stored whole, and the
    // path with one more character below must be refused, not cut.
    std::wstring longest(KV_PROCESS_PATH_CHARS, L'p');
    longest[0] = L'/';
    EXPECT_TRUE(info->SetInstallPath(longest.c_str(), false, false));
    EXPECT_EQ(info->GetInstallPath(), KvString(longest.c_str()));

    std::wstring tooLong = longest + L"q";
    EXPECT_FALSE(info->SetInstallPath(tooLong.c_str(), false, false));
    EXPECT_FALSE(info->SetDataPath(tooLong.c_str()));
    // A refused call leaves the earlier path in place.
    EXPECT_EQ(info->GetInstallPath(), KvString(longest.c_str()));

    const wchar_t* unicode = L"/home/\u00e9l\u00e8ve/\U0001F3B5 Music/";
    EXPECT_TRUE(info->SetDataPath(unicode));
    EXPECT_EQ(info->GetDataPath(), KvString(unicode));
    // An empty path is not an error: it clears the stored one.
    EXPECT_TRUE(info->SetDataPath(L""));
    EXPECT_TRUE(info->GetDataPath().IsEmpty());
}

TEST_F(ProcessInfoTest, AnotherProcessFindsTheBlockByNameAndItGoesAtExit)
{
    ASSERT_NE(CProcessInfo::GetInstance(true), nullptr); // inherited by the child
    // The child reports through "up" that its block is filled, then waits on "down". It stays
    // alive until the parent has looked at the block.
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    pid_t pid = fork();
    if (pid == 0)
    {
        // The child has inherited the parent's instance in its memory. GetInstance must notice
        // that the process is a different one and make a new block, of which the child is primary.
        CProcessInfo* info = CProcessInfo::GetInstance(true); // its own, not the parent's
        bool ok = info && info->IsPrimary() && info->SetInstallPath(L"/opt/child/", false, true);
        info->SetMainWindow(77);
        char c = ok ? 'r' : 'x';
        if (write(up[1], &c, 1) != 1 || !WaitByte(down[0], 'g'))
            _exit(3);
        // exit() runs the exit handlers and static destructors, which _exit() would skip, so this
        // ending gives the process a chance to clean up.
        exit(0); // normal exit: the block goes with the process
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitByte(up[0], 'r'));

    // The parent knows only the child's id and finds the block through the name made from it, as
    // any outside program could.
    CSharedMemoryFile found(CProcessInfo::GetBlockName(pid), false, KV_PROCESS_BLOCK_SIZE, 0);
    ASSERT_TRUE(found.IsOpen());
    const KvProcessBlock* block = static_cast<const KvProcessBlock*>(found.GetData());
    EXPECT_EQ(block->version, 20u);
    EXPECT_EQ(block->processId, pid);
    EXPECT_EQ(block->mainWindow, 77u);
    EXPECT_EQ(block->installPath[0], static_cast<uint32_t>(L'/'));
    // Paths are stored with one 32-bit unit for each character. In "/opt/child/" index 0 is the
    // first slash and index 5 is the "c".
    EXPECT_EQ(block->installPath[5], static_cast<uint32_t>(L'c'));
    found.Close();

    char go = 'g';
    ASSERT_EQ(write(down[1], &go, 1), 1);
    int status = 0;
    // The block goes away while the child is exiting, so the parent must wait for its end before
    // checking that the name is gone.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(CSharedMemoryFile::Exists(CProcessInfo::GetBlockName(pid)));
    // The child's exit did not take the parent's block.
    EXPECT_TRUE(CSharedMemoryFile::Exists(CProcessInfo::GetBlockName(getpid())));
    for (int fd : {up[0], up[1], down[0], down[1]})
        close(fd);
}

TEST_F(ProcessInfoTest, BlockLeftByAnEarlierProcessIsReplaced)
{
    // The work is done in a child, so the blocks it plants carry the child's id and leave the test
    // process alone. GoogleTest checks in the child would not reach the parent, so each failed
    // step has its own exit code from 10 to 15.
    pid_t pid = fork();
    if (pid == 0)
    {
        KvString name = CProcessInfo::GetBlockName(getpid());
        // A block of a killed earlier process with this id may be there already.
        CSharedMemoryFile::Unlink(name);
        {
            // Same id, different start: what a crashed process of this id leaves.
            CSharedMemoryFile stale;
            if (!stale.Open(name, CSharedMemoryFile::CreateNew, KV_PROCESS_BLOCK_SIZE, 0))
                _exit(10);
            KvProcessBlock* block = static_cast<KvProcessBlock*>(stale.GetData());
            block->version = KV_PROCESS_BLOCK_VERSION;
            block->size = KV_PROCESS_BLOCK_SIZE;
            block->processId = getpid();
            // Version, size and process id all match the running process. The start time is the
            // only field that tells this block from a valid one.
            block->processStart = 1;
            // The serial and the path are marks: if the old block were taken over, the next serial
            // would not be 2 and the install path would not be empty.
            block->attachSerial = 1000;
            block->installPath[0] = L'/';
            block->installPath[1] = L'x';
            block->ready = 1;
        }
        CProcessInfo* info = CProcessInfo::GetInstance(true);
        if (!info || !info->HasBlock() || !info->IsPrimary())
            _exit(11);
        if (!info->GetInstallPath().IsEmpty() || info->NextAttachSerial() != 2)
            _exit(12);
        CProcessInfo::ReleaseInstance();

        {
            // Too small for this layout: replaced as well.
            CSharedMemoryFile small;
            // 100 bytes are far fewer than the 6208 of the layout, so reading the fields in place
            // would run past the end of the block.
            if (!small.Open(name, CSharedMemoryFile::CreateNew, 100, 0))
                _exit(13);
        }
        info = CProcessInfo::GetInstance(true);
        if (!info || !info->HasBlock() || info->NextAttachSerial() != 2)
            _exit(14);
        CProcessInfo::ReleaseInstance();
        // After the release not even the replaced block may leave its name behind.
        _exit(CSharedMemoryFile::Exists(name) ? 15 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
