// The player library as the loader sees it: the installed libKvPlayer.so
// exports exactly its four entry points, and without it the forwarders
// answer null.
#include "system/KvSharedTools.h"

#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both folders are members, so they exist before SetUp puts their paths into the environment the
// loader reads.
class PlayerLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (m_install.Folder() + "/").c_str(), 1);
    }

    kvtest::TempDir m_home{"kvplayer-home"};
    kvtest::InstalledToolkit m_install{"kvplayer-install"};
};

} // namespace

TEST_F(PlayerLoaderTest, TheInstalledLibraryExportsOnlyItsEntryPointsAndWithoutItTheForwardersAnswerNull)
{
    // Everything below works on files in this tree, so a failed install ends the test here.
    ASSERT_TRUE(m_install.Install());
    const std::string library = m_install.File("libKvPlayer.so");
    const std::string listing = m_home.File("exports.txt");
    // The posix format puts the symbol name first on each line, so the text before the first space
    // is the name.
    ASSERT_EQ(0, kvtest::RunQuiet({"nm", "-D", "--defined-only", "--format=posix", library}, listing));
    std::istringstream lines(kvtest::ReadFile(listing));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find(' ')));
    // The expected list is in sorted order, so the comparison does not depend on the order nm
    // prints.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Attach", "Detach", "GetKvPlayerDLL", "ReleaseKvPlayerDLL"}));

    // The install tree without the player library.
    const std::string aside = library + ".aside";
    // The library goes away before the test calls its first forwarder; one already loaded could
    // still answer.
    ASSERT_EQ(0, std::rename(library.c_str(), aside.c_str()));
    EXPECT_EQ(nullptr, GetPlayerApp());
    EXPECT_EQ(nullptr, CreatePlayerEncoder());
    EXPECT_EQ(nullptr, CreatePlayerTagAnalyzer());
    // The failed calls must not leave the module marked as loaded, or the calls after the second
    // rename would not find it.
    EXPECT_FALSE(CKvSharedToolsHelper::GetInstance().IsModuleLoaded(KV_MODULE_PLAYER));

    // Back in place, the first use loads it.
    ASSERT_EQ(0, std::rename(aside.c_str(), library.c_str()));
    IKvPlayerApp* app = GetPlayerApp();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(KV_PLAYER_INTERFACE_VERSION, app->GetInterfaceVersion());
    std::unique_ptr<IKvPlayerEncoder> encoder(CreatePlayerEncoder());
    std::unique_ptr<IKvPlayerTagAnalyzer> analyzer(CreatePlayerTagAnalyzer());
    EXPECT_TRUE(encoder && analyzer);
}
