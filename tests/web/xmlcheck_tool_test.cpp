// kvxml-check reads what the program reads: local paths, file:// and http URLs
// go through the file loader. Run from the build tree it finds the build's
// reader library by itself, and a library it cannot load is named with the
// folder it looked in.
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
        // Null leaves the output unchecked, while an empty string demands that nothing is printed.
        const char* output;
    };
    // The tool's exit status is 0 for a well-formed document, 1 for one that was read but is not
    // well-formed, and 2 for one that could not be read.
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

TEST(XmlCheckTool, FromTheBuildTreeItFindsTheBuildsLibrariesAndNamesAMissingOne)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    TempDir dir;
    // Larger than what a network body may bring into memory.
    std::string big = "<r>";
    // Each line has 29 characters, so the loop stops just past 20,000,000 bytes. The closing tag
    // is added only when the file is written.
    while (big.size() < 20u * 1000 * 1000)
        big += "<item n=\"1\">some text</item>\n";
    WriteFile(dir.File("big.xml"), big + "</r>");
    readertest::UseBuiltReaderLibrary();
    const std::string url =
        kvtest::Narrow(KvString(server.Url("/x.xml?body=%3Cr%3Eok%3C/r%3E&type=text/xml").c_str()));
    // The expected error below is built from this path, slash included, and the cases keep
    // pointers into the string, so it must outlive them.
    const std::string empty = dir.File("empty/");
    mkdir(empty.c_str(), 0700);
    // The same empty folder serves a URL and a local file: the first must fail and name the
    // folder, the second must succeed because it never needs the library.
    struct Case
    {
        const char* what;
        const char* installDir; // null: unset
        std::string name;
        int status;
        const char* output;
        std::string error; // a part of what stderr says
    } cases[] = {
        {"a URL, no install folder set", nullptr, url, 0, "well-formed\n", ""},
        {"a 20 MB file", nullptr, dir.File("big.xml"), 0, "well-formed\n", ""},
        {"a URL, the reader missing", empty.c_str(), url, 2, "",
         "libKvReader.so cannot be loaded from " + empty + " (QUORVANE_INSTALL_DIR)"},
        {"a file needs no reader", empty.c_str(), dir.File("big.xml"), 0, "well-formed\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The tool runs as a child process and inherits the environment, so the variable is
        // settled before each run. Null has to unset it, since an earlier step may have left a
        // value.
        if (c.installDir)
            setenv("QUORVANE_INSTALL_DIR", c.installDir, 1);
        else
            unsetenv("QUORVANE_INSTALL_DIR");
        kvtest::ProgramIO io;
        io.outFile = dir.File("out.txt");
        io.errFile = dir.File("err.txt");
        EXPECT_EQ(c.status, kvtest::RunProgram({KV_XML_CHECK, c.name}, io));
        EXPECT_EQ(c.output, kvtest::ReadFile(io.outFile));
        const std::string said = kvtest::ReadFile(io.errFile);
        // With no expected error, stderr must be empty; otherwise a matching part is enough.
        if (c.error.empty())
            EXPECT_EQ("", said);
        else
            EXPECT_NE(std::string::npos, said.find(c.error)) << said;
    }
    // The last case leaves the variable pointing at the empty folder, so the setup is repeated for
    // tests that run later in this process.
    readertest::UseBuiltReaderLibrary();
}

} // namespace
