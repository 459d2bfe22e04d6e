// The tool library as installed: `cmake --install` makes the install tree,
// and kvtools-check, run on it, has the installed libKvTools.so read the
// installed "Default Resources/English/Options.xml". The shipped file and the
// shipped library are checked together, with no key in this process.
#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program (no shell) with its stdout and stderr kept.
Result RunKept(const std::vector<std::string>& args, const std::string& folder)
{
    kvtest::ProgramIO io;
    io.outFile = folder + "/out.txt";
    io.errFile = folder + "/err.txt";
    Result result;
    result.status = kvtest::RunProgram(args, io);
    result.out = kvtest::ReadFile(io.outFile);
    result.err = kvtest::ReadFile(io.errFile);
    return result;
}

// The text of the first element of that name in an XML text.
std::string ElementText(const std::string& xml, const std::string& name)
{
    const size_t start = xml.find("<" + name + ">");
    const size_t end = xml.find("</" + name + ">");
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    return xml.substr(start + name.size() + 2, end - start - name.size() - 2);
}

// The four-byte wide characters of a literal in the library's data.
std::string Wide(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii)
        bytes += std::string{c, '\0', '\0', '\0'};
    return bytes;
}

class ToolsInstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_toolkit = new kvtest::InstalledToolkit("kvinstall");
        s_dir = &s_toolkit->Dir();
        s_prefix = s_toolkit->Folder();
        s_installed = s_toolkit->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_toolkit;
        s_toolkit = nullptr;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << "cmake --install failed";
        for (const char* name : {"HOME", "QUORVANE_INSTALL_DIR", "ASAN_OPTIONS"})
        {
            const char* value = getenv(name);
            m_saved[name] = value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
        }
        mkdir(s_dir->File("home").c_str(), 0700);
        setenv("HOME", s_dir->File("home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (s_prefix + "/").c_str(), 1);
        // kvtools-check closes the library at its end, as a client does, and
        // the library's process-lifetime objects go unreachable with it; in a
        // sanitizer build the leak checker would count them (the services
        // themselves are leak-checked in the tests that keep it loaded).
        const std::string asan = m_saved["ASAN_OPTIONS"].second;
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& item : m_saved)
        {
            if (item.second.first)
                setenv(item.first.c_str(), item.second.second.c_str(), 1);
            else
                unsetenv(item.first.c_str());
        }
    }

    static Result Check() { return RunKept({KV_KVTOOLS_CHECK, s_prefix}, s_dir->Path()); }
    static std::string OptionsPath() { return s_prefix + "/Default Resources/English/Options.xml"; }

    static kvtest::InstalledToolkit* s_toolkit;
    static const kvtest::TempDir* s_dir;
    static std::string s_prefix;
    static bool s_installed;
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

kvtest::InstalledToolkit* ToolsInstallTest::s_toolkit = nullptr;
const kvtest::TempDir* ToolsInstallTest::s_dir = nullptr;
std::string ToolsInstallTest::s_prefix;
bool ToolsInstallTest::s_installed = false;

TEST_F(ToolsInstallTest, TheInstalledLibraryReadsTheInstalledProductDefinition)
{
    const std::string source = kvtest::ReadFile(KV_OPTIONS_SOURCE);
    const std::string product = ElementText(source, "DisplayName") + " " + ElementText(source, "Version");
    ASSERT_NE(" ", product);

    Result result = Check();
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find("product: " + product + "\n")) << result.out;
    // The online services' factory answers through slot 21.
    EXPECT_NE(std::string::npos, result.out.find("  internet images        yes\n")) << result.out;
    // The installed library brings its message-box service.
    EXPECT_NE(std::string::npos, result.out.find("  message boxes          yes\n")) << result.out;

    // One changed byte in what the signature covers (the magic and the
    // enciphered document) or in what the check reads of the trailer (its
    // marker and the signature): refused, with the reason.
    const std::string pristine = kvtest::ReadFile(OptionsPath());
    ASSERT_GT(pristine.size(), 1024u);
    struct Case
    {
        const char* where;
        size_t offset;
    };
    const Case cases[] = {
        {"magic", 0},
        {"first payload byte", 8},
        {"middle of the payload", pristine.size() / 2},
        {"last payload byte", pristine.size() - 513},
        {"trailer marker", pristine.size() - 512},
        {"first signature", pristine.size() - 512 + 60},
        {"second signature", pristine.size() - 200},
    };
    for (const Case& c : cases)
    {
        std::string changed = pristine;
        changed[c.offset] = char(changed[c.offset] ^ 0x01);
        kvtest::WriteFile(OptionsPath(), changed);
        result = Check();
        EXPECT_EQ(1, result.status) << c.where << ": " << result.out;
        EXPECT_NE(std::string::npos, result.err.find("failed to load the product info file")) << c.where << ": "
                                                                                              << result.err;
        EXPECT_NE(std::string::npos, result.err.find(OptionsPath())) << c.where;
        EXPECT_EQ(std::string::npos, result.out.find("product: ")) << c.where;
    }
    kvtest::WriteFile(OptionsPath(), pristine);
    EXPECT_EQ(0, Check().status);
}

TEST_F(ToolsInstallTest, OnlyThePublicKeyIsCompiledIntoTheLibrary)
{
    // The key file of the build: p, g and y are public, x is the secret.
    std::map<std::string, std::string> key;
    const std::string text = kvtest::ReadFile(KV_OPTIONS_KEY);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            key[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    for (const char* part : {"p", "g", "x", "y"})
        ASSERT_GT(key[part].size(), 16u) << part;

    const std::string library = kvtest::ReadFile(s_prefix + "/libKvTools.so");
    ASSERT_FALSE(library.empty());
    for (const char* part : {"p", "g", "y"})
        EXPECT_NE(std::string::npos, library.find(Wide(key[part]))) << part << " is not in the library";
    EXPECT_EQ(std::string::npos, library.find(Wide(key["x"])));
    EXPECT_EQ(std::string::npos, library.find(key["x"]));
}

TEST_F(ToolsInstallTest, FromTheBuildTreeTheToolUsesTheBuildAndNamesAMissingLibrary)
{
    // No install folder named: the build's own library folder, which reads
    // like an install tree (the product definition and the skin included).
    unsetenv("QUORVANE_INSTALL_DIR");
    Result result = RunKept({KV_KVTOOLS_CHECK}, s_dir->Path());
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find("libKvTools.so: loaded")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("shut down and detached")) << result.out;

    // A folder without the library: which one, where, and why.
    const std::string empty = s_dir->File("empty/");
    mkdir(empty.c_str(), 0700);
    setenv("QUORVANE_INSTALL_DIR", empty.c_str(), 1);
    result = RunKept({KV_KVTOOLS_CHECK}, s_dir->Path());
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos,
              result.err.find("libKvTools.so cannot be loaded from " + empty + " (QUORVANE_INSTALL_DIR): "))
        << result.err;
    EXPECT_NE(std::string::npos, result.err.find("cannot open shared object file")) << result.err;
}

} // namespace
