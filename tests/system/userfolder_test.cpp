// The per-user folder: one rule (HOME, else the password database) for data,
// settings and lock files, and private folders inside ".tavrin".
#include "core/KvBuffer.h"
#include "system/GlobalLockManager.h"
#include "system/KvFileSystem.h"
#include "system/KvPathUtil.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Narrow(const KvString& text)
{
    return KvUTF8Text(text).GetText();
}

std::string Narrow(const std::wstring& text)
{
    return KvPathUtil::ToUTF8(text);
}

std::string Resolved(const std::string& path)
{
    // A path that realpath cannot resolve, such as a missing one, comes back unchanged.
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

mode_t Mode(const std::string& path)
{
    // A failed stat gives 0, which matches neither expected mode, so a missing folder fails the
    // comparison. The mask keeps the setuid, setgid and sticky bits, so an unexpected one shows
    // too.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// HOME as a test sets it, given back afterwards.
class HomeVariable
{
public:
    HomeVariable()
    {
        // The text is copied because a later setenv may invalidate getenv's pointer. m_had tells
        // an unset HOME from an empty one, so each is restored as it was.
        const char* old = getenv("HOME");
        m_had = old != nullptr;
        m_old = old ? old : "";
    }
    ~HomeVariable()
    {
        if (m_had)
            setenv("HOME", m_old.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool m_had;
    std::string m_old;
};

} // namespace

TEST(UserFolder, HomeThenThePasswordDatabaseForDataSettingsAndLocks)
{
    // Restoring in a destructor also covers the early return of a failed ASSERT.
    HomeVariable keep;
    kvtest::TempDir dir("kvhome");
    // getpwuid may reuse its result on a later lookup, so pw_dir is copied before the tested calls
    // run.
    const struct passwd* entry = getpwuid(geteuid());
    ASSERT_NE(nullptr, entry);
    const std::string database = entry->pw_dir;
    struct Case
    {
        const char* what;
        bool set;
        std::string value;
        std::string home; // the home folder as named, before resolving
    };
    const Case cases[] = {
        {"HOME set", true, dir.Path(), dir.Path()},
        {"HOME with trailing slashes", true, dir.Path() + "//", dir.Path()},
        {"HOME empty", true, "", database},
        {"HOME unset", false, "", database},
    };
    for (const Case& c : cases)
    {
        if (c.set)
            setenv("HOME", c.value.c_str(), 1);
        else
            unsetenv("HOME");
        // HomeFolder and ExpandHome are expected to keep the home as named, while the data,
        // settings and lock paths start from the resolved one. The two differ when the home is
        // reached through a symbolic link.
        const std::string home = Resolved(c.home);
        EXPECT_EQ(c.home, Narrow(KvPathUtil::HomeFolder())) << c.what;
        EXPECT_EQ(c.home + "/Music", Narrow(KvPathUtil::ExpandHome(L"~/Music"))) << c.what;
        EXPECT_EQ(home + "/", Narrow(KvFileSystem::GetDirectoryHome())) << c.what;
        EXPECT_EQ(home + "/.tavrin/", Narrow(KvFileSystem::GetDirectoryUserData())) << c.what;
        EXPECT_EQ(home + "/.tavrin/Generic/", Narrow(KvFileSystem::GetDirectoryAppdata())) << c.what;
        char lock[4096];
        ASSERT_TRUE(GlobalLockManager::GetLockFilePath(L"Tavrin Settings File Lock", lock, sizeof(lock))) << c.what;
        EXPECT_EQ(home + "/.tavrin/Lock/Tavrin Settings File Lock", std::string(lock)) << c.what;
    }
}

TEST(UserFolder, FoldersInsideTheDataFolderArePrivate)
{
    HomeVariable keep;
    // A fixed mask makes the modes predictable: a plain 0777 creation gives 0755 under 022. A mask
    // of 077 would give 0700 everywhere and hide the difference between private and ordinary
    // folders.
    const mode_t oldMask = umask(022);
    struct Case
    {
        const char* what;
        std::function<bool(const std::string& home)> make;
        // Parents are listed as well, since each folder created on the way must have the mode, not
        // just the last.
        std::vector<std::string> folders; // below home
        mode_t mode;
    };
    const Case cases[] = {
        {"settings folder",
         [](const std::string& home) {
             return KvFileSystem::CreateDirectory(KvString::FromUTF8((home + "/.tavrin/Generic/Settings").c_str()));
         },
         {".tavrin", ".tavrin/Generic", ".tavrin/Generic/Settings"},
         0700},
        {"buffer saved into a new cache folder",
         [](const std::string& home) {
             KvBuffer bytes;
             bytes.SetData("x", 1);
             return bytes.SaveFile(KvString::FromUTF8((home + "/.tavrin/Cache/Art/a.bin").c_str()));
         },
         {".tavrin", ".tavrin/Cache", ".tavrin/Cache/Art"},
         0700},
        {"lock folder",
         [](const std::string&) {
             // This case ignores its argument: the lock folder is found through HOME, which the
             // loop sets first.
             GlobalLockManager manager;
             return manager.Lock(L"Folder Test Lock", 0, true) && manager.Unlock(L"Folder Test Lock");
         },
         {".tavrin", ".tavrin/Lock"},
         0700},
        {"folder outside the data folder",
         [](const std::string& home) {
             return KvFileSystem::CreateDirectory(KvString::FromUTF8((home + "/Music/Album").c_str()));
         },
         {"Music", "Music/Album"},
         0755},
    };
    for (const Case& c : cases)
    {
        // A new home for each case means no ".tavrin" left by an earlier one can stand in for a
        // folder this case must create.
        kvtest::TempDir dir("kvhome");
        setenv("HOME", dir.Path().c_str(), 1);
        ASSERT_TRUE(c.make(dir.Path())) << c.what;
        for (const std::string& folder : c.folders)
            EXPECT_EQ(c.mode, Mode(dir.File(folder))) << c.what << ": " << folder;
    }
    umask(oldMask);
}
