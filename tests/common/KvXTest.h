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

    void SetUp() override;
    void TearDown() override;
    static void TearDownTestSuite() { SharedServer().reset(); }

    // A new client connection to this test's server, closed in TearDown.
    Display* Connect();

    static const XvfbServer& Server() { return *SharedServer(); }

private:
    static std::unique_ptr<XvfbServer>& SharedServer();

    std::unique_ptr<ScopedDisplay> m_env;
    std::vector<Display*> m_connections;
};

} // namespace kvtest
