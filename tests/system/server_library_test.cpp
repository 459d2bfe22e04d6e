// Libraries that register themselves, built at test time with the C
// compiler: the registration runs in the library's own folder, its answer
// decides success, and the caller's working directory comes back whatever
// happened.
#include "system/KvServerLibrary.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

using kvtest::TempDir;
using kvtest::WriteFile;

// Both exports answer the number in "answer.txt" of the working directory
// (the register one as it is, the unregister one negated); -100 when the
// file is not there, so a wrong directory shows.
const char kRegisteringSource[] = R"(
#include <stdio.h>
static int Answer(void)
{
    FILE* f = fopen("answer.txt", "r");
    int value = -100;
    if (!f)
        return value;
    if (fscanf(f, "%d", &value) != 1)
        value = -100;
    fclose(f);
    return value;
}
__attribute__((visibility("default"))) int DllRegisterServer(void) { return Answer(); }
__attribute__((visibility("default"))) int DllUnregisterServer(void) { return -Answer(); }
)";

// Leaves for another directory while it registers.
const char kWanderingSource[] = "#include <unistd.h>\n"
                                "__attribute__((visibility(\"default\"))) int DllRegisterServer(void)"
                                " { return chdir(\"/\"); }\n";

const char kSilentSource[] = "__attribute__((visibility(\"default\"))) int Unrelated(void) { return 0; }\n";

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class ServerLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_start = CurrentDirectory();
        ASSERT_EQ(0, chdir(m_caller.Path().c_str()));
        // The caller's own answer file would be found in the wrong directory.
        WriteFile(m_caller.File("answer.txt"), "-7\n");
        ASSERT_TRUE(Build(kRegisteringSource, m_libs.File("registering.so")));
        ASSERT_TRUE(Build(kSilentSource, m_libs.File("silent.so")));
        ASSERT_TRUE(Build(kWanderingSource, m_libs.File("wandering.so")));
    }
    void TearDown() override { EXPECT_EQ(0, chdir(m_start.c_str())); }

    bool Build(const char* source, const std::string& library)
    {
        const std::string file = library + ".c";
        WriteFile(file, source);
        return kvtest::RunQuiet({"cc", "-shared", "-fPIC", "-o", library, file}) == 0;
    }

    std::string m_start;
    TempDir m_caller{"kvregcaller"};
    TempDir m_libs{"kvreglibs"};
};

TEST_F(ServerLibraryTest, TheLibraryAnswersFromItsOwnFolder)
{
    struct Case
    {
        const char* answer; // nullptr: no answer file beside the library
        bool registerIt;
        bool expected;
    } cases[] = {
        {"0", true, true},   {"5", true, true},   {"-1", true, false}, {nullptr, true, false},
        {"-3", false, true}, {"0", false, true},  {"2", false, false},
    };
    const std::string library = m_libs.File("registering.so");
    for (const Case& c : cases)
    {
        unlink(m_libs.File("answer.txt").c_str());
        if (c.answer)
            WriteFile(m_libs.File("answer.txt"), std::string(c.answer) + "\n");
        EXPECT_EQ(c.expected, RegisterServerLibrary(kvtest::Wide(library).c_str(), c.registerIt))
            << (c.answer ? c.answer : "no answer file") << (c.registerIt ? " register" : " unregister");
        EXPECT_EQ(m_caller.Path(), CurrentDirectory());
    }
}

TEST_F(ServerLibraryTest, ALibraryThatChangesDirectoryDoesNotMoveTheCaller)
{
    EXPECT_TRUE(RegisterServerLibrary(kvtest::Wide(m_libs.File("wandering.so")).c_str(), true));
    EXPECT_EQ(m_caller.Path(), CurrentDirectory());
}

TEST_F(ServerLibraryTest, WhatCannotRegisterFailsAndKeepsTheDirectory)
{
    WriteFile(m_libs.File("answer.txt"), "0\n");
    WriteFile(m_libs.File("broken.so"), "not a library");
    const std::string cases[] = {
        m_libs.File("silent.so"),  // no registration export
        m_libs.File("broken.so"),  // does not load
        m_libs.File("missing.so"), // not there
        m_libs.File("gone/registering.so"),
        "registering.so", // a relative name could load anything
        "",
    };
    for (const std::string& path : cases)
    {
        EXPECT_FALSE(RegisterServerLibrary(kvtest::Wide(path).c_str(), true)) << path;
        EXPECT_EQ(m_caller.Path(), CurrentDirectory()) << path;
    }
    EXPECT_FALSE(RegisterServerLibrary(nullptr, true));
}

} // namespace
