// kvxml-check reads what the program reads: local paths, file:// and http URLs
// go through the file loader.
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using readertest::TempDir;
using readertest::TestServer;
using readertest::WriteFile;

TEST(XmlCheckTool, ReadsPathsAndURLsThroughTheLoader)
{
    readertest::UseBuiltReaderLibrary();
    TestServer server;
    ASSERT_TRUE(server.Start());
    TempDir dir;
    WriteFile(dir.File("good.xml"), "<a><b/></a>");
    WriteFile(dir.File("bad.xml"), "<a><b></a>");
    struct Case
    {
        std::string name;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {dir.File("good.xml"), 0, "well-formed\n"},
        {"file://" + dir.File("good.xml"), 0, "well-formed\n"},
        {"file://" + dir.File("bad.xml"), 1, nullptr},
        {kvtest::Narrow(KvString(server.Url("/x.xml?body=%3Cr%3Eok%3C/r%3E&type=text/xml").c_str())), 0, "well-formed\n"},
        {kvtest::Narrow(KvString(server.Url("/x.xml?status=404").c_str())), 2, ""},
        {dir.File("missing.xml"), 2, ""},
    };
    for (const Case& c : cases)
    {
        const std::string out = dir.File("out.txt");
        EXPECT_EQ(c.status, kvtest::RunQuiet({KV_XML_CHECK, c.name}, out)) << c.name;
        if (c.output)
        {
            EXPECT_EQ(c.output, kvtest::ReadFile(out)) << c.name;
        }
    }
}

} // namespace
