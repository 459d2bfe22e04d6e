// The plug-in module: Attach and Detach over the current application's
// attach count, with a module whose start-up can be told to fail.
#include "plugins/common/KvPluginExports.h"

#include "app/KvApp.h"

#include <gtest/gtest.h>

namespace {

class CountingDllApp : public KvDllApp
{
public:
    bool InitInstance() override
    {
        ++inits;
        return KvDllApp::InitInstance();
    }
    bool ExitInstance() override
    {
        ++exits;
        return KvDllApp::ExitInstance();
    }
    // Stands in for loading the product definition through the tool library.
    bool LoadProductDefinition() override
    {
        ++loads;
        return loadSucceeds;
    }

    int inits = 0;
    int exits = 0;
    int loads = 0;
    bool loadSucceeds = true;
};

// The module's one application object, as a plug-in defines it.
CountingDllApp g_app;

TEST(PluginModuleTest, FirstAttachStartsAndLastDetachEnds)
{
    ASSERT_EQ(&g_app, KvApp::GetCurrentApp());
    EXPECT_EQ(1, KvPluginAttach(7));
    EXPECT_EQ(1, KvPluginAttach(8));
    EXPECT_EQ(1, g_app.inits);
    EXPECT_EQ(1, g_app.loads);
    EXPECT_EQ(7, g_app.GetHostId());
    EXPECT_EQ(2, g_app.GetAttachCount());

    EXPECT_EQ(1, KvPluginDetach());
    EXPECT_EQ(0, g_app.exits);
    EXPECT_EQ(1, KvPluginDetach());
    EXPECT_EQ(1, g_app.exits);
    EXPECT_EQ(0, g_app.GetAttachCount());

    // A detach too many changes nothing.
    EXPECT_EQ(1, KvPluginDetach());
    EXPECT_EQ(1, g_app.exits);
    EXPECT_EQ(0, g_app.GetAttachCount());

    // A failed start-up ends at once; the next attach tries again.
    g_app.loadSucceeds = false;
    EXPECT_EQ(0, KvPluginAttach(9));
    EXPECT_EQ(2, g_app.inits);
    EXPECT_EQ(2, g_app.exits);
    EXPECT_EQ(0, g_app.GetAttachCount());
    g_app.loadSucceeds = true;
    EXPECT_EQ(1, KvPluginAttach(10));
    EXPECT_EQ(3, g_app.inits);
    EXPECT_EQ(10, g_app.GetHostId());
    EXPECT_EQ(1, KvPluginDetach());
    EXPECT_EQ(3, g_app.exits);
}

} // namespace
