// flacsource.so as the host meets it: its exports, its registration, the
// settings every object reads when it is made, and the check tool on it.
#include "FlacTestFiles.h"

#include "plugins/flac/CConfigDialog.h"

#include <set>

using namespace plugintest;
using namespace flactest;

namespace {

class FlacPluginTest : public PluginTest
{
};

TEST_F(FlacPluginTest, ExportsOnlyTheFourEntryPoints)
{
    // Comparing whole sets makes an additional exported symbol fail as well as a missing one. The
    // library looked at is the one in the build directory, not the copy in the plug-in tree.
    EXPECT_EQ((std::set<std::string>{"Attach", "Detach", "GetFileInfo", "GetInputSource"}),
              DefinedExports(std::string(KV_BUILD_LIB_DIR) + "Plugins/flacsource.so", File("nm.txt")));
}

TEST_F(FlacPluginTest, RegistersTheFlacExtension)
{
    const std::string path = Tree().PluginPath("flacsource.so");
    // The test registers nothing itself; it reads what is already stored under this key once the
    // fixture is set up.
    KvOptionsKey key(L"Plugins\\Input\\FLAC", true);
    EXPECT_EQ(path, Utf8(key.ReadString(L"Path", L"")));
    EXPECT_EQ(4, key.ReadInt(L"IVersion", 0));
    EXPECT_EQ("FLAC input plug-in", Utf8(key.ReadString(L"Plugin Description", L"")));
    // The lookup has to ignore letter case and to know the second extension, fla.
    for (const wchar_t* ext : {L"flac", L"FLAC", L"fla"})
        EXPECT_EQ(path, Utf8(FindInputPluginPath(ext))) << Utf8(ext);
    KvStringArray keys;
    KvOptionsKey(L"Plugins\\Input", true).GetSubKeyNames(keys, true);
    // Registration makes a single key for the plug-in, not one for each extension.
    EXPECT_EQ(1, keys.GetCount());
}

TEST_F(FlacPluginTest, SettingsAreReadWhenAnObjectIsMade)
{
    {
        // Stored values would hide the defaults, so both are deleted before the first object is
        // made.
        KvOptionsKey key(flacsource::CConfigDialog::SettingsKey);
        key.DeleteValue(L"Decode Through Errors");
        key.DeleteValue(L"Remove Image Block");
    }
    // A fresh installation decodes through errors and keeps pictures.
    const flacsource::CConfigDialog fresh;
    EXPECT_TRUE(fresh.DecodeThroughErrors());
    EXPECT_FALSE(fresh.RemoveImageBlock());
    {
        KvOptionsKey key(flacsource::CConfigDialog::SettingsKey);
        ASSERT_TRUE(key.WriteInt(L"Decode Through Errors", 0));
        // 7 and not 1, to show that another nonzero value also counts as on.
        ASSERT_TRUE(key.WriteInt(L"Remove Image Block", 7));
    }
    // A second object is needed to see the new values, since the first one read its settings when
    // it was constructed.
    const flacsource::CConfigDialog changed;
    EXPECT_FALSE(changed.DecodeThroughErrors());
    EXPECT_TRUE(changed.RemoveImageBlock());
    // An object made before keeps what it read.
    EXPECT_TRUE(fresh.DecodeThroughErrors());
    // Puts the defaults back, as the stored 0 and 7 would otherwise also apply to objects made
    // later from the same settings.
    KvOptionsKey key(flacsource::CConfigDialog::SettingsKey);
    key.DeleteValue(L"Decode Through Errors");
    key.DeleteValue(L"Remove Image Block");
}

TEST_F(FlacPluginTest, TheCheckToolReadsAndWritesThroughIt)
{
    const std::string path = File("check.flac");
    ASSERT_TRUE(MakeFlac(path, 48000, 24, 2, "0.2"));
    const std::string pcm = File("check.pcm");
    const std::string out = File("check.txt");
    // One run covers reading and writing: it saves the decoded PCM to a file and sets a field on
    // the same FLAC file.
    ASSERT_EQ(0, RunQuiet({KV_PLUGIN_CHECK, Tree().PluginPath("flacsource.so"), path, "--pcm", pcm, "--set",
                           "UITS Payload=<uits/>"},
                          out));
    const std::string text = ReadFile(out);
    EXPECT_NE(std::string::npos, text.find("GetInfo 2: FLAC input plug-in"));
    EXPECT_NE(std::string::npos, text.find("Field Sample Rate: 48000"));
    EXPECT_NE(std::string::npos, text.find("SetField UITS Payload: 1"));
    // flac decodes the file after the field was set, so equality also shows that the write left
    // the audio as it was. The 24 has to match the depth given to MakeFlac.
    EXPECT_TRUE(ReadFile(pcm) == FlacDecode(path, 24));
    // The payload is stored in an APPLICATION block of its own and not as a comment.
    EXPECT_EQ(1u, ListBlocks(path, {"--block-type=APPLICATION"}).size());
}

} // namespace
