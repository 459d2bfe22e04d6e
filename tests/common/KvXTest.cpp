// The GoogleTest fixture of KvXTest.h.
#include "common/KvXTest.h"

namespace kvtest {

void XTest::SetUp()
{
    if (!XvfbServer::IsAvailable())
        GTEST_SKIP() << "Xvfb is not installed";
    std::unique_ptr<XvfbServer>& server = SharedServer();
    // The server is kept from test to test and replaced only when there is none, it is not ready
    // or its options differ. The first reset() ends the old server before the next one starts.
    if (!server || !server->IsReady() || !(server->Options() == ServerOptions()))
    {
        server.reset();
        server.reset(new XvfbServer(ServerOptions()));
    }
    ASSERT_TRUE(server->IsReady()) << server->Error();
    m_env.reset(new ScopedDisplay(server->Name()));
}

void XTest::TearDown()
{
    for (Display* d : m_connections)
        XCloseDisplay(d);
    m_connections.clear();
    m_env.reset();
}

Display* XTest::Connect()
{
    Display* d = XOpenDisplay(Server().Name().c_str());
    // A failed open is returned as null but not stored, because TearDown hands each stored pointer
    // to XCloseDisplay.
    if (d)
        m_connections.push_back(d);
    return d;
}

std::unique_ptr<XvfbServer>& XTest::SharedServer()
{
    static std::unique_ptr<XvfbServer> server;
    return server;
}

} // namespace kvtest
