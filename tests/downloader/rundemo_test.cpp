// The README's first command on the built tree: tools/run-demo installs the
// build into a demo tree, runs the simulator and the headless downloader,
// and every file it lists decodes with an outside tool and carries a
// payload that openssl verifies with the key the demo printed.
#include "DownloadTestSupport.h"

#include <filesystem>

using namespace downloadtest;

namespace {

TEST(RunDemo, TheDemoCatalogueIsDownloadedConvertedAndSigned)
{
    TempDir work;
    const std::string demo = work.File("demo");
    setenv("BUILD_DIR", KV_BUILD_DIR, 1);
    setenv("DEMO_DIR", demo.c_str(), 1);
    UnsetProxies();
    const std::string out = work.File("out.txt");
    const int status = RunQuiet({KV_SOURCE_DIR "/tools/run-demo", "--no-build"}, out);
    unsetenv("DEMO_DIR");
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("run-demo: the download folder is " + demo + "/Downloads"), std::string::npos) << text;

    const std::string keyId = Between(text, "(key id ", ")");
    ASSERT_EQ(keyId.size(), 40u) << text;
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(demo + "/Downloads"))
    {
        const std::string file = entry.path().string();
        // A download whose conversion failed stays for the next run.
        if (!entry.is_regular_file() || file.find("_qvdownload") != std::string::npos)
            continue;
        const std::string ext = entry.path().extension().string();
        SCOPED_TRACE(file);
        EXPECT_NE(text.find(entry.path().filename().string()), std::string::npos) << "listed";
        if (ext == ".flac")
            EXPECT_EQ(RunQuiet({"flac", "-s", "-t", file}), 0);
        else if (ext == ".m4a")
            EXPECT_EQ(RunQuiet({"ffprobe", "-v", "error", file}), 0);
        else
            EXPECT_EQ(RunQuiet({"sox", "--i", file}), 0);
#ifndef KV_HAVE_MP4SOURCE
        // The M4A's payload goes through the MP4 plug-in.
        if (ext == ".m4a")
        {
            ++checked;
            continue;
        }
#endif
        EXPECT_TRUE(PayloadVerifiesWith(FindPayload(ReadFile(file)), work, demo + "/uits-public.pem", keyId));
        ++checked;
    }
#ifdef KV_HAVE_PLAYER
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(checked, 8) << "two orders of three tracks and the first order's surround album of two";
#else
    // Without the player library only the tracks kept as they came arrive.
    EXPECT_EQ(status, 1) << text;
    EXPECT_EQ(checked, 2) << text;
#endif
}

} // namespace
