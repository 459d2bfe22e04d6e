// Named shared memory: creation, finding by name (also from another process),
// sizes, permissions and removal.
#include "system/KvFilename.h"
#include "system/KvSharedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::wstring UniqueName(const char* tag)
{
    std::string s = std::string("kv shm test ") + tag + " " + std::to_string(getpid());
    return std::wstring(s.begin(), s.end());
}

std::string DevShmPath(const std::wstring& name)
{
    char object[256];
    if (!CSharedMemoryFile::MakeObjectName(name.c_str(), object, sizeof(object)))
        return std::string();
    return std::string("/dev/shm") + object;
}
} // namespace

TEST(SharedMemoryTest, CreatedBlockIsFoundByNameAndShared)
{
    std::wstring name = UniqueName("shared");
    CSharedMemoryFile creator;
    ASSERT_TRUE(creator.Open(name.c_str(), CSharedMemoryFile::CreateNew, 4096, CSharedMemoryFile::RemoveOnClose));
    EXPECT_TRUE(creator.IsCreator());
    EXPECT_EQ(creator.GetSize(), 4096u);
    const unsigned char* bytes = static_cast<const unsigned char*>(creator.GetData());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4095], 0);

    struct stat st;
    ASSERT_EQ(stat(DevShmPath(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another object with size 0 takes the block's size.
    CSharedMemoryFile other(name.c_str(), false, 0, 0);
    ASSERT_TRUE(other.IsOpen());
    EXPECT_FALSE(other.IsCreator());
    EXPECT_EQ(other.GetSize(), 4096u);
    strcpy(static_cast<char*>(other.GetData()) + 100, "written by the other");
    EXPECT_STREQ(static_cast<const char*>(creator.GetData()) + 100, "written by the other");

    // Another process finds it by name and writes into it.
    pid_t pid = fork();
    if (pid == 0)
    {
        CSharedMemoryFile child(name.c_str(), false, 4096, 0);
        if (!child.IsOpen())
            _exit(1);
        strcpy(static_cast<char*>(child.GetData()) + 200, "from the child");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_STREQ(static_cast<const char*>(creator.GetData()) + 200, "from the child");

    // Closing an opener leaves the name; the creator's close removes it.
    other.Close();
    EXPECT_TRUE(CSharedMemoryFile::Exists(name.c_str()));
    creator.Close();
    EXPECT_FALSE(CSharedMemoryFile::Exists(name.c_str()));
}

TEST(SharedMemoryTest, OpenModesAndSizes)
{
    std::wstring name = UniqueName("modes");
    CSharedMemoryFile::Unlink(name.c_str());

    CSharedMemoryFile missing;
    EXPECT_FALSE(missing.Open(name.c_str(), CSharedMemoryFile::OpenExisting, 0, 0));
    EXPECT_EQ(missing.GetLastError(), ENOENT);

    CSharedMemoryFile first(name.c_str(), true, 1000, 0);
    ASSERT_TRUE(first.IsOpen());
    EXPECT_TRUE(first.IsCreator());

    CSharedMemoryFile again;
    EXPECT_FALSE(again.Open(name.c_str(), CSharedMemoryFile::CreateNew, 1000, 0));
    EXPECT_EQ(again.GetLastError(), EEXIST);
    // Open always joins the existing block.
    ASSERT_TRUE(again.Open(name.c_str(), CSharedMemoryFile::OpenAlways, 1000, 0));
    EXPECT_FALSE(again.IsCreator());
    // An existing block smaller than asked is not mapped (no access past its end).
    CSharedMemoryFile larger;
    EXPECT_FALSE(larger.Open(name.c_str(), CSharedMemoryFile::OpenExisting, 2000, 0));
    EXPECT_FALSE(larger.IsOpen());

    // Creating needs a size.
    CSharedMemoryFile sizeless;
    EXPECT_FALSE(sizeless.Open(UniqueName("sizeless").c_str(), CSharedMemoryFile::OpenAlways, 0, 0));

    // Without RemoveOnClose the name stays until removed.
    first.Close();
    EXPECT_TRUE(CSharedMemoryFile::Exists(name.c_str()));
    EXPECT_TRUE(again.Remove());
    EXPECT_FALSE(CSharedMemoryFile::Exists(name.c_str()));
}

TEST(SharedMemoryTest, ObjectNames)
{
    struct Case
    {
        const wchar_t* name;
        const char* object; // null: refused
    } cases[] = {
        {L"Tavrin Process v20 (12)", "/Tavrin Process v20 (12)"},
        {L"/leading", "/leading"},
        {L"a/b/../c", "/a_b_.._c"},
        {L"caf\u00e9", "/caf\xc3\xa9"},
        {L"", nullptr},
        {L"/", nullptr},
    };
    for (const Case& c : cases)
    {
        char object[256];
        bool ok = CSharedMemoryFile::MakeObjectName(c.name, object, sizeof(object));
        EXPECT_EQ(ok, c.object != nullptr) << c.name;
        if (ok && c.object)
        {
            EXPECT_STREQ(object, c.object);
        }
    }
    std::wstring tooLong(300, L'x');
    char object[256];
    EXPECT_FALSE(CSharedMemoryFile::MakeObjectName(tooLong.c_str(), object, sizeof(object)));
    EXPECT_FALSE(CSharedMemoryFile::MakeObjectName(nullptr, object, sizeof(object)));
}

TEST(SharedMemoryTest, FileNameForm)
{
    std::wstring name = UniqueName("filename");
    KvFilename filename(name.c_str());
    CSharedMemoryFile block(filename, true, 64, CSharedMemoryFile::RemoveOnClose);
    ASSERT_TRUE(block.IsOpen());
    EXPECT_TRUE(CSharedMemoryFile::Exists(name.c_str()));
}
