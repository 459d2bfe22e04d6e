// GoogleTest fixture over the shared X test helper (common/KvXvfb.h):
//
//   class PaintXTest : public kvtest::XTest {};
//   TEST_F(PaintXTest, FillsTheWindow)
//   {
//       Display* d = Connect();   // closed after the test
//       ...
//   }
//
// One private Xvfb serves the tests of one program (ctest runs each test in
// a process of its own, so every test has its own server). DISPLAY names it
// from SetUp to TearDown only. A fixture that needs another screen overrides
// ServerOptions(), e.g. depth 16. Without Xvfb installed the tests skip; an
// installed Xvfb that does not start fails them.
#pragma once

// GoogleTest first: Xlib defines Bool, which gtest's headers use as a name.
#include <gtest/gtest.h>

#include "common/KvXvfb.h"

#include <memory>

namespace kvtest {

class XTest : public ::testing::Test
{
protected:
    virtual XvfbOptions ServerOptions() const { return XvfbOptions(); }

    void SetUp() override
    {
        if (!XvfbServer::IsAvailable())
            GTEST_SKIP() << "Xvfb is not installed";
        std::unique_ptr<XvfbServer>& server = SharedServer();
        if (!server || !server->IsReady() || !(server->Options() == ServerOptions()))
        {
            server.reset();
            server.reset(new XvfbServer(ServerOptions()));
        }
        ASSERT_TRUE(server->IsReady()) << server->Error();
        m_env.reset(new ScopedDisplay(server->Name()));
    }

    void TearDown() override
    {
        for (Display* d : m_connections)
            XCloseDisplay(d);
        m_connections.clear();
        m_env.reset();
    }

    static void TearDownTestSuite() { SharedServer().reset(); }

    // A new client connection to this test's server, closed in TearDown.
    Display* Connect()
    {
        Display* d = XOpenDisplay(Server().Name().c_str());
        if (d)
            m_connections.push_back(d);
        return d;
    }

    static const XvfbServer& Server() { return *SharedServer(); }

private:
    static std::unique_ptr<XvfbServer>& SharedServer()
    {
        static std::unique_ptr<XvfbServer> server;
        return server;
    }

    std::unique_ptr<ScopedDisplay> m_env;
    std::vector<Display*> m_connections;
};

} // namespace kvtest
