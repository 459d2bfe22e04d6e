// The program's Debian package as cpack makes it from the build: its control
// fields, its tree, that the self-update takes it for its version, and that
// the program unpacked from it starts from there.
#include "downloader/KvUpdatePackage.h"

#include "ProgramTestSupport.h"

#include <regex>
#include <sstream>

using namespace programtest;

namespace {

// Takes the version from the source tree, not from the build, and returns an empty string when the
// element is missing.
std::string ProductVersion()
{
    const std::string options = ReadFile(KV_SOURCE_DIR "/data/Options.xml");
    std::smatch match;
    return std::regex_search(options, match, std::regex("<Version>([^<]*)</Version>")) ? match[1].str() : "";
}

// The package is built once for the whole suite, and the tests share its path through the static
// members. They only read it.
class PackageTest : public ProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("kvpackage");
        // The exit status is kept here and asserted in SetUp, so a failed build is reported by
        // each test.
        s_status = RunQuiet({"cpack", "--config", KV_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", s_dir->Path()});
        for (const std::string& name : kvtest::ListFolder(s_dir->Path()))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0)
                s_package = s_dir->File(name);
    }
    static void TearDownTestSuite()
    {
        // s_package still names a file in this folder, so it is of use only while the suite runs.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // s_package naming a built package.
        ASSERT_EQ(0, s_status);
        ASSERT_FALSE(s_package.empty());
    }
    static std::string Field(const std::string& name)
    {
        // dpkg-deb ends the value with a newline, which is removed so that values can be compared
        // exactly.
        std::string text = kvtest::RunOutput({"dpkg-deb", "-f", s_package, name});
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    static TempDir* s_dir;
    static int s_status;
    static std::string s_package;
};

TempDir* PackageTest::s_dir = nullptr;
// Starts as a failure value, so a status that was never set does not pass for success.
int PackageTest::s_status = -1;
std::string PackageTest::s_package;

TEST_F(PackageTest, ControlFieldsNameTheProgramItsVersionAndItsLibraries)
{
    EXPECT_EQ("quorvane-downloader", Field("Package"));
    // Without this check, an unreadable version and an empty field would compare equal.
    ASSERT_FALSE(ProductVersion().empty());
    EXPECT_EQ(ProductVersion(), Field("Version"));
    // dpkg-shlibdeps found the packages of the libraries the tree links; the
    // ones opened at first use (libcurl, GTK) the build names itself.
    const std::string depends = Field("Depends");
    // The names are searched for as parts of the whole field, so version conditions and suffixes
    // do not matter: "libflac" also matches a package name with a number after it.
    for (const char* package :
         {"libc6", "libcurl4", "libcairo2", "libpango-1.0-0", "libx11-6", "libflac", "libgtk2.0-0", "xdg-utils"})
        EXPECT_TRUE(Contains(depends, package)) << package << " in " << depends;
}

TEST_F(PackageTest, TheTreeLiesUnderUsrLibWithALinkAndADesktopEntryWithItsIcon)
{
    const std::string listing = kvtest::RunOutput({"dpkg-deb", "-c", s_package});
    // The leading blank and the closing newline are part of each text, so a longer path that
    // merely contains one of these does not count. For the link, the listing shows the target
    // after an arrow.
    for (const char* file :
         {" ./usr/lib/QuorvaneDownloader/QuorvaneDownloader\n", " ./usr/lib/QuorvaneDownloader/libKvTools.so\n",
          " ./usr/lib/QuorvaneDownloader/libKvReader.so\n", " ./usr/lib/QuorvaneDownloader/libKvImage.so\n",
          " ./usr/lib/QuorvaneDownloader/libKvPlayer.so\n", " ./usr/lib/QuorvaneDownloader/Plugins/encodermain.so\n",
          " ./usr/lib/QuorvaneDownloader/Plugins/flacsource.so\n",
          " ./usr/lib/QuorvaneDownloader/Default Resources/English/Options.xml\n",
          " ./usr/lib/QuorvaneDownloader/Skins/Standard View/Quorvane/main.xml\n",
          " ./usr/bin/QuorvaneDownloader -> /usr/lib/QuorvaneDownloader/QuorvaneDownloader\n",
          " ./usr/share/applications/quorvane-downloader.desktop\n",
          " ./usr/share/icons/hicolor/128x128/apps/quorvane-downloader.png\n"})
        EXPECT_TRUE(Contains(listing, file)) << file;
    // The entry names the icon the package puts in the theme: a 128-pixel PNG.
    const std::string entry = kvtest::RunOutput(
        {"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xOf - ./usr/share/applications/quorvane-downloader.desktop",
         "sh", s_package});
    EXPECT_TRUE(Contains(entry, "\nIcon=quorvane-downloader\n")) << entry;
    // Reads the first 24 bytes of the PNG: bytes 1 to 3 hold the letters of its signature, bytes
    // 16 to 23 the width and height as big-endian 32-bit numbers.
    const std::string icon = kvtest::RunOutput(
        {"sh", "-c",
         "dpkg-deb --fsys-tarfile \"$1\" | tar -xOf - ./usr/share/icons/hicolor/128x128/apps/quorvane-downloader.png | "
         "python3 -c 'import struct,sys; d=sys.stdin.buffer.read(24); print(d[1:4].decode(), *struct.unpack(\">II\", d[16:24]))'",
         "sh", s_package});
    EXPECT_EQ("PNG 128 128\n", icon);
    // Nothing lies outside these places.
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
    {
        // The path starts at the first " ./" of a row, after the mode, owner, size and time. A row
        // without one stops the test, because the position is used right below.
        const size_t at = line.find(" ./");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string path = line.substr(at + 1);
        // rfind with position 0 tests for a prefix. The parent folders are compared whole, so a
        // stray file directly in ./usr/lib/ fails. The link's row still carries its arrow and
        // target, so it too is matched by prefix.
        EXPECT_TRUE(path == "./usr/" || path == "./usr/lib/" || path == "./usr/bin/" || path == "./usr/share/" ||
                    path.rfind("./usr/lib/QuorvaneDownloader/", 0) == 0 || path.rfind("./usr/bin/QuorvaneDownloader", 0) == 0 ||
                    path.rfind("./usr/share/applications/", 0) == 0 || path.rfind("./usr/share/icons/", 0) == 0)
            << path;
    }
}

// The same file is accepted for the product's version and refused for another, so the version
// given by the caller decides. The problem text is optional, as the second call passes null.
TEST_F(PackageTest, TheSelfUpdateTakesItForItsVersionOnly)
{
    const std::wstring path = kvtest::Wide(s_package);
    KvString problem;
    EXPECT_TRUE(KvIsUpdatePackage(path.c_str(), kvtest::Wide(ProductVersion()).c_str(), &problem))
        << KvUTF8Text(problem).GetText();
    EXPECT_FALSE(KvIsUpdatePackage(path.c_str(), L"99.0.0", nullptr));
}

TEST_F(PackageTest, UnpackedTheProgramStartsFromItsTree)
{
    const std::string root = m_work.File("root");
    // dpkg -x just extracts the files: nothing gets installed and no maintainer script runs.
    ASSERT_EQ(0, RunQuiet({"dpkg", "-x", s_package, root}));
    const std::string tree = root + "/usr/lib/QuorvaneDownloader/";
    // It exports nothing of its own.
    const std::string exported = kvtest::RunOutput({"nm", "-D", "--defined-only", tree + "QuorvaneDownloader"});
    std::istringstream symbols(exported);
    std::string line;
    while (std::getline(symbols, line))
    {
        // The symbol name is the last word of an nm row, so "0000 B _end" gives "_end". In a row
        // without a blank, rfind returns npos, and adding 1 wraps to 0, which takes the whole row.
        const std::string name = line.substr(line.rfind(' ') + 1);
        // A sanitizer build adds its runtime's own few.
        if (name.rfind("__asan_", 0) == 0 || name.rfind("__ubsan_", 0) == 0 || name.rfind("__tsan_", 0) == 0)
            continue;
        // These few come from the linker and the C startup code, not from the program's sources.
        EXPECT_TRUE(name == "_edata" || name == "_end" || name == "__bss_start" || name == "_IO_stdin_used")
            << name;
    }
    // Points the program at the unpacked tree, so that it does not take its files from the build
    // or an installed copy.
    setenv("QUORVANE_INSTALL_DIR", tree.c_str(), 1);
    kvtest::ScopedDisplay scoped(Display());
    kvtest::ProgramIO io;
    // The error output goes to a file because the branch without a window has to find the reason
    // there.
    io.errFile = m_work.File("err.txt");
    WindowSeen seen;
    // Returns on whichever comes first, the program's exit or its window, and seen tells the two
    // apart.
    const int status = WaitForExitOrWindow(kvtest::Spawn({tree + "QuorvaneDownloader"}, io), 40, &seen);
    // Read after the wait, when the start has either finished or failed.
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CQuorvaneDownloader::InitInstance: Start")) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("CQuorvaneDownloader::InitInstance: Finish \\([0-9]+ ms\\)"))) << log;
    // The start went through to the download window: shown, or missing
    // from a program that has none yet.
    if (seen.shown)
    {
        EXPECT_EQ(950, seen.width);
        EXPECT_EQ(400, seen.height);
    }
    else
    {
        EXPECT_EQ(1, status) << ReadFile(io.errFile);
        EXPECT_TRUE(Contains(ReadFile(io.errFile), "cannot start: the download window")) << ReadFile(io.errFile);
    }
}

} // namespace
