// The shared X test helper while other servers hold displays: Xvfb tries
// the taken displays first and says so on its standard error, which must
// land in the helper's log and never be read as the display number.
#include <gtest/gtest.h>

#include "common/KvXvfb.h"

#include <memory>
#include <set>
#include <vector>

namespace {

TEST(XvfbHelperTest, ServersStartWhileLowerDisplaysAreTaken)
{
    if (!kvtest::XvfbServer::IsAvailable())
        GTEST_SKIP() << "Xvfb is not installed";
    // Each later server passes every display the earlier ones hold.
    std::vector<std::unique_ptr<kvtest::XvfbServer>> servers;
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        servers.emplace_back(new kvtest::XvfbServer());
        ASSERT_TRUE(servers.back()->IsReady()) << "server " << i << ": " << servers.back()->Error();
        names.insert(servers.back()->Name());
    }
    EXPECT_EQ(3u, names.size());
    for (const auto& server : servers)
    {
        Display* d = XOpenDisplay(server->Name().c_str());
        ASSERT_NE(nullptr, d) << server->Name();
        EXPECT_EQ(640, DisplayWidth(d, DefaultScreen(d)));
        XCloseDisplay(d);
    }
}

}  // namespace
