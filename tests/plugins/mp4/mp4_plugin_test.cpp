// mp4source.so as the host meets it: its exports, the extensions the
// installer registers from its file types, and the check tool on it.
#include "MP4SourceTestFiles.h"

#include <set>

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

// Checks the built module from outside, through its symbol table, the options keys left by its
// registration and a run of the check tool, so no decoder class is called directly here. The
// fixture adds nothing to PluginTest; each test stands alone.
class MP4PluginTest : public PluginTest
{
};

TEST_F(MP4PluginTest, ExportsOnlyTheFourEntryPoints)
{
    // Comparing whole sets makes an extra export fail as well as a missing one.
    EXPECT_EQ((std::set<std::string>{"Attach", "Detach", "GetFileInfo", "GetInputSource"}),
              DefinedExports(std::string(KV_BUILD_LIB_DIR) + "Plugins/mp4source.so", File("nm.txt")));
}

TEST_F(MP4PluginTest, RegistersItsFourExtensions)
{
    const std::string path = Tree().PluginPath("mp4source.so");
    struct Case
    {
        const char* ext;
        const char* description;
    } cases[] = {
        {"M4A", "Apple AAC / ALAC Audio File (*.m4a)"},
        {"MP4", "Apple AAC / ALAC Audio File (*.mp4)"},
        {"AAC", "AAC Audio File (*.aac)"},
        {"3GA", "3GA Audio File (*.3ga)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ext);
        KvOptionsKey key(Wide(std::string("Plugins\\Input\\") + c.ext), true);
        EXPECT_EQ(path, Utf8(key.ReadString(L"Path", L"")));
        EXPECT_EQ(4, key.ReadInt(L"IVersion", 0));
        EXPECT_EQ("MP4 & AAC input plug-in", Utf8(key.ReadString(L"Plugin Description", L"")));
        // The stored text has one more character in front, which substr(1) drops; on an empty
        // string it would throw std::out_of_range.
        EXPECT_EQ(c.description, Utf8(key.ReadString(L"File Description", L"")).substr(1));
        KvString lower = Wide(c.ext);
        lower.MakeLower();
        // The keys are read above in upper case, so this lookup shows that a lower-case extension
        // reaches the same plug-in.
        EXPECT_EQ(path, Utf8(FindInputPluginPath(lower)));
    }
    KvStringArray keys;
    KvOptionsKey(L"Plugins\\Input", true).GetSubKeyNames(keys, true);
    // The loop would not notice a fifth extension; the count does.
    EXPECT_EQ(4, keys.GetCount());
}

TEST_F(MP4PluginTest, TheCheckToolReadsAndWritesThroughIt)
{
    const std::string path = File("check.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(path, "0.5*sin(2*PI*440*t)|0.4*sin(2*PI*880*t)", 48000, 1.2, 24));
    kvtest::TempDir scratch("mp4-check");
    // Decoded before the tool runs, because --set changes this same file.
    const std::string reference = alactest::FfmpegPcm(path, 24, scratch);
    const std::string pcm = File("check.pcm");
    const std::string out = File("check.txt");
    ASSERT_EQ(0, RunQuiet({KV_PLUGIN_CHECK, Tree().PluginPath("mp4source.so"), path, "--pcm", pcm, "--set",
                           "UITS Payload=<uits/>"},
                          out));
    const std::string text = ReadFile(out);
    EXPECT_NE(std::string::npos, text.find("GetInfo 2: MP4 & AAC input plug-in")) << text;
    EXPECT_NE(std::string::npos, text.find("Field Sample Rate: 48000")) << text;
    EXPECT_NE(std::string::npos, text.find("Field Compression: ALAC")) << text;
    EXPECT_NE(std::string::npos, text.find("SetField UITS Payload: 1")) << text;
    // EXPECT_TRUE on the comparison keeps the binary samples out of a failure message.
    EXPECT_TRUE(ReadFile(pcm) == reference);
    // Reads the file again, so the field must have reached the disk and not just been reported as
    // set.
    EXPECT_NE(std::string::npos, ReadFile(path).find("<uits/>"));
}

} // namespace
