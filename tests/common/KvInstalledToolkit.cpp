// The installed toolkit of KvInstalledToolkit.h. KV_CMAKE_COMMAND and
// KV_BUILD_DIR come from tests/common/CMakeLists.txt.
#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kvtest {

namespace {

// Removes the shared folder once the program's tests have run: the
// environment's end comes before the process's exit handlers.
class RemoveAfterTheTests : public ::testing::Environment
{
public:
    explicit RemoveAfterTheTests(InstalledToolkit& toolkit) : m_toolkit(toolkit) {}
    void TearDown() override { m_toolkit.Remove(); }

private:
    InstalledToolkit& m_toolkit;
};

} // namespace

InstalledToolkit::InstalledToolkit(const char* prefix) : m_dir(prefix), m_folder(m_dir.File("install"))
{
    std::filesystem::create_directories(m_folder);
}

InstalledToolkit& InstalledToolkit::Shared(const char* prefix)
{
    static InstalledToolkit* shared = nullptr;
    if (!shared)
    {
        // Kept to the end of the process: the tool library stays loaded
        // from it, and the tests hold on to its paths.
        shared = new InstalledToolkit(prefix);
        ::testing::AddGlobalTestEnvironment(new RemoveAfterTheTests(*shared));
    }
    return *shared;
}

bool InstalledToolkit::Install()
{
    return RunQuiet({KV_CMAKE_COMMAND, "--install", KV_BUILD_DIR, "--prefix", m_folder}) == 0;
}

void InstalledToolkit::Link(const std::string& target, const std::string& name)
{
    const std::filesystem::path link = File(name);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

void InstalledToolkit::Remove()
{
    RemoveTree(m_dir.Path());
}

} // namespace kvtest
