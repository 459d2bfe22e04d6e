// The plug-in host loads the file it checked: a link swapped between the
// check and the load is not followed. The swap is made at the last moment,
// inside dlopen, which this program wraps.
#include "app_test_env.h"

#include "app/CAudioInputPluginOwner.h"

#include <dlfcn.h>

#include <string>

namespace
{

// Set by a test: the link to point elsewhere right before the next dlopen.
std::string g_swapLink;
std::string g_swapTarget;

} // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept
{
    typedef void* (*DlopenProc)(const char*, int);
    static DlopenProc real = reinterpret_cast<DlopenProc>(dlsym(RTLD_NEXT, "dlopen"));
    if (!g_swapLink.empty())
    {
        std::error_code ignored;
        std::filesystem::remove(g_swapLink, ignored);
        std::filesystem::create_symlink(g_swapTarget, g_swapLink, ignored);
        g_swapLink.clear();
    }
    return real(file, mode);
}

namespace
{

TEST(PluginSwap, ALinkSwappedAfterTheCheckIsNotFollowed)
{
    AppTestEnv env;
    const std::string plugins = env.Install() + "Plugins/";
    for (const char* name : {"testsource.so", "winampsource.so"})
    {
        std::filesystem::copy_file(std::string(KV_TEST_PLUGIN_DIR) + name, plugins + name);
        chmod((plugins + name).c_str(), 0755);
    }
    const std::string outside = env.Install() + "outside.so";
    std::filesystem::copy_file(plugins + "testsource.so", outside);

    struct Case
    {
        const char* what;
        std::string swappedTo;
    };
    const Case cases[] = {
        {"another plug-in of the folder", plugins + "testsource.so"},
        {"a file outside the folder", outside},
    };
    const std::string link = plugins + "current.so";
    for (const Case& c : cases)
    {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(plugins + "winampsource.so", link);
        g_swapLink = link;
        g_swapTarget = c.swappedTo;
        KvLibrary handle;
        ASSERT_TRUE(LoadPluginLibrary(handle, AppTestEnv::Wide(link))) << c.what;
        EXPECT_TRUE(g_swapLink.empty()) << "the load did not go through dlopen";
        // The legacy module that was checked, not what the link names now.
        EXPECT_EQ(KV_PLUGIN_KIND_WINAMP, GetPluginKind(handle)) << c.what;
        UnloadPluginLibrary(handle);
    }
}

} // namespace
