// The installed toolkit's folder goes when the test is done with it: with
// the object, and for the program's shared one once its tests have run,
// even when the process then ends with _exit (toolkit_child).
#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(InstalledToolkitTest, TheFolderHoldsTheLinksAndGoesWithTheObject)
{
    std::string dir;
    {
        kvtest::InstalledToolkit toolkit("kvtoolkit-test");
        dir = toolkit.Dir().Path();
        toolkit.Link("/dev/null", "Default Resources/English/Options.xml");
        EXPECT_EQ(toolkit.Folder(), dir + "/install");
        EXPECT_TRUE(fs::is_symlink(toolkit.File("Default Resources/English/Options.xml")));
        EXPECT_EQ(fs::read_symlink(toolkit.File("Default Resources/English/Options.xml")), "/dev/null");
    }
    EXPECT_FALSE(fs::exists(dir));
}

TEST(InstalledToolkitTest, TheSharedFolderGoesOnceTheProgramsTestsHaveRunEvenWithoutItsExitHandlers)
{
    kvtest::TempDir dir("kvtoolkit-test");
    const std::string out = dir.File("out.txt");
    ASSERT_EQ(0, kvtest::RunProgram({KV_TOOLKIT_CHILD}, kvtest::OutTo(out, true)));
    const std::string text = kvtest::ReadFile(out);
    const size_t at = text.find("folder ");
    ASSERT_NE(std::string::npos, at) << text;
    const std::string folder = text.substr(at + 7, text.find('\n', at) - at - 7);
    EXPECT_EQ(0u, folder.find("/tmp/kvtoolkit-child-")) << folder;
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

} // namespace
