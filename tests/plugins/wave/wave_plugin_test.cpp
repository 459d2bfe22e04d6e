// wavesource.so as the host meets it: its exports, its start-up through the
// tool library, its registration, and the answers of its objects that do
// not depend on a file.
#include "plugins/common/PluginInstallTree.h"

#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "settings/IProductInfo.h"

#include <set>

using namespace plugintest;

namespace {

typedef int (*AttachProc)(int);
typedef int (*DetachProc)();

class WavePluginTest : public PluginTest
{
};

TEST_F(WavePluginTest, ExportsOnlyTheFourEntryPoints)
{
    EXPECT_EQ((std::set<std::string>{"Attach", "Detach", "GetFileInfo", "GetInputSource"}),
              DefinedExports(std::string(KV_BUILD_LIB_DIR) + "Plugins/wavesource.so", File("nm.txt")));
}

TEST_F(WavePluginTest, RegistersItsNineExtensions)
{
    const std::string path = Tree().PluginPath("wavesource.so");
    for (const char* ext : {"WAV", "AIF", "AIFF", "AIFC", "L16", "AU", "SND", "W64", "CAF"})
    {
        KvOptionsKey key(Wide(std::string("Plugins\\Input\\") + ext), true);
        EXPECT_EQ(path, Utf8(key.ReadString(L"Path", L""))) << ext;
        EXPECT_EQ(4, key.ReadInt(L"IVersion", 0)) << ext;
        EXPECT_EQ("WAV & AIFF input plug-in", Utf8(key.ReadString(L"Plugin Description", L""))) << ext;
        // The host finds it by the extension in any letter case.
        KvString lower = Wide(ext);
        lower.MakeLower();
        EXPECT_EQ(path, Utf8(FindInputPluginPath(lower))) << ext;
    }
    EXPECT_EQ("Waveform Audio File (*.wav)",
              Utf8(KvOptionsKey(L"Plugins\\Input\\WAV", true).ReadString(L"File Description", L"")).substr(1));
    KvStringArray keys;
    KvOptionsKey(L"Plugins\\Input", true).GetSubKeyNames(keys, true);
    EXPECT_EQ(9, keys.GetCount());
}

TEST_F(WavePluginTest, FirstAttachLoadsTheProductDefinitionAndCountsAttachments)
{
    CProductInfo* product = GetProductInfo(true);
    ASSERT_NE(nullptr, product);
    IProductInfo* info = product;
    // The tool library accepts the shipped definition (it verifies its
    // signature); then an unloaded definition with no name, as a host that
    // has loaded none.
    ASSERT_TRUE(info->Load(L"", nullptr, true, nullptr, nullptr));
    EXPECT_FALSE(info->Load(L"no such product", nullptr, true, nullptr, nullptr));
    wchar_t* before = info->GetName(2);
    EXPECT_STREQ(L"", before);
    SysFreeString(before);

    LoadedPlugin plugin("wav");
    ASSERT_TRUE(plugin.IsLoaded());
    AttachProc attach = reinterpret_cast<AttachProc>(plugin.Handle().GetProcAddress("Attach"));
    DetachProc detach = reinterpret_cast<DetachProc>(plugin.Handle().GetProcAddress("Detach"));
    ASSERT_TRUE(attach && detach);
    wchar_t* name = info->GetName(2);
    // The first attach loaded it; further attaches and detaches only count.
    EXPECT_STREQ(L"QuorvaneDownloader", name);
    EXPECT_EQ(1, attach(99));
    EXPECT_EQ(1, detach());
    SysFreeString(name);
    // The plug-in's objects do not depend on the start-up.
    std::unique_ptr<IKvAudioInput> input = plugin.Input();
    ASSERT_TRUE(input);
    EXPECT_EQ("WAV & AIFF input plug-in", Info(*input, 2));
}

TEST_F(WavePluginTest, AnswersWithoutAFile)
{
    LoadedPlugin plugin(Tree().PluginPath("wavesource.so"));
    ASSERT_TRUE(plugin.IsLoaded());
    std::unique_ptr<IKvAudioInput> input = plugin.Input();
    ASSERT_TRUE(input);
    struct InfoCase
    {
        int type;
        const char* answer;
    } infos[] = {
        {2, "WAV & AIFF input plug-in"},
        {4, "WAV; Waveform Audio File (*.wav);AIF; AIFF Audio File (*.aif);AIFF; AIFF Audio File (*.aiff);"
            "AIFC; AIFF Audio File (*.aifc);L16; L16 Audio File (*.l16);AU; AU Audio File (*.au);"
            "SND; SND Audio File (*.snd);W64; W64 Audio File (*.w64);CAF; Core Audio Format File (*.caf)"},
        {24, "4"},
        {27, "1"},
        {28, "0"},
        {1, "-1"},
        {8, "-1"},
        {30, "<-1>"}, // no file open
        {11, "<-1>"},
        {29, "<-1>"},
    };
    for (const InfoCase& c : infos)
        EXPECT_EQ(c.answer, Info(*input, c.type)) << c.type;

    struct CommandCase
    {
        int type;
        int answer;
    } commands[] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, 1}, {5, -1}};
    for (const CommandCase& c : commands)
        EXPECT_EQ(c.answer, input->Command(c.type, 0, 0)) << c.type;
    EXPECT_EQ(-1, input->SetValue(3, L"1000"));
    EXPECT_EQ(-1, input->SetValue(31, L"0"));
    char byte;
    EXPECT_EQ(-1, input->Read(&byte, 1));

    // The host's settings command finds no dialog.
    ConfigurePlugin(plugin.Handle(), 0, L"WAV & AIFF input plug-in");

    std::unique_ptr<IKvAudioFileInfo> info = plugin.FileInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ("<0>", Field(*info, L"Bitrate"));
    EXPECT_EQ(0, info->SetField(L"UITS Payload", L"<x/>"));
    KvString text;
    KvDllString out(text);
    EXPECT_EQ(0, info->GetFormatText(out));
    EXPECT_EQ(1, info->Close());
    struct FileCommandCase
    {
        int type;
        int answer;
    } fileCommands[] = {{0, -1}, {1, 0}, {2, 0}, {3, 1}, {4, -1}, {5, -1}};
    for (const FileCommandCase& c : fileCommands)
        EXPECT_EQ(c.answer, info->Command(c.type)) << c.type;
}

} // namespace
