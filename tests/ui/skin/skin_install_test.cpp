// The default skin as installed: `cmake --install` of this build, then
// kvtools-check, which loads the installed libKvTools.so as a client does and
// has its skin manager load the configured skin (for a fresh HOME, the
// default one) from the install tree.
#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SkinInstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_toolkit.Install());
        std::filesystem::create_directories(m_dir.File("home"));
        setenv("HOME", m_dir.File("home").c_str(), 1);
        // kvtools-check closes the library at its end, as a client does; the
        // library's process-lifetime objects then go unreachable, which a
        // sanitizer build would count as leaks.
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(),
               1);
    }

    kvtest::InstalledToolkit m_toolkit{"kvskin-install"};
    const kvtest::TempDir& m_dir = m_toolkit.Dir();
    const std::string& m_prefix = m_toolkit.Folder();
};

TEST_F(SkinInstallTest, TheInstalledLibraryLoadsTheInstalledDefaultSkin)
{
    for (const char* file : {"Skins/Standard View/Quorvane/main.xml", "Skins/Standard View/Quorvane/Button.png",
                             "Skins/Standard View/Quorvane/HeaderBar.png", "Skins/Standard View/Quorvane/HeaderBarArrow.png",
                             "Data/Default Skin Items/Standard View/main.xml", "Default Resources/English/Images.xml",
                             "Default Art/English/SmallIcons.png", "Default Art/English/SystemIcons.png"})
        EXPECT_TRUE(std::filesystem::exists(m_prefix + "/" + file)) << file;

    kvtest::ProgramIO io;
    io.outFile = m_dir.File("out.txt");
    io.errFile = m_dir.File("err.txt");
    const int status = kvtest::RunProgram({KV_KVTOOLS_CHECK, m_prefix}, io);
    const std::string out = kvtest::ReadFile(io.outFile);
    EXPECT_EQ(0, status) << out << kvtest::ReadFile(io.errFile);
    EXPECT_NE(std::string::npos, out.find("skin manager           yes")) << out;
    EXPECT_NE(std::string::npos, out.find("small icons            yes")) << out;
    EXPECT_NE(std::string::npos, out.find("skin                   " + m_prefix + "/Skins/Standard View/Quorvane/\n"))
        << out;
}

} // namespace
