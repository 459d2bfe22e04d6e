#include "app_test_env.h"

#include "app/CAudioInputPluginOwner.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"

#include <dlfcn.h>

namespace
{

typedef int (*CounterProc)();

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        KvResetDirectOptionsHelpers();
        m_plugins = m_env.Install() + "Plugins/";
        for (const char* name : {"testsource.so", "winampsource.so", "bothsource.so"})
        {
            std::filesystem::copy_file(std::string(KV_TEST_PLUGIN_DIR) + name, m_plugins + name);
            chmod((m_plugins + name).c_str(), 0755);
        }
    }
    void TearDown() override
    {
        // The tool library stays loaded for the rest of the run: unloading
        // it would discard the process-lifetime objects of its own copy of
        // the lower libraries, which leak checkers then report.
        CKvSharedToolsHelper::GetInstance().UnloadModule(KV_MODULE_READER);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(nullptr);
    }

    static void Register(const char* extension, const std::string& path, int version, bool withVersion = true)
    {
        KvOptionsKey key(AppTestEnv::Wide(std::string("Plugins\\Input\\") + extension), true);
        key.WriteString(L"Path", AppTestEnv::Wide(path));
        if (withVersion)
            key.WriteInt(L"IVersion", version);
    }
    static int Counter(KvLibrary& handle, const char* name)
    {
        CounterProc proc = reinterpret_cast<CounterProc>(handle.GetProcAddress(name));
        return proc ? proc() : -100;
    }

    AppTestEnv m_env;
    std::string m_plugins;
};

TEST_F(PluginHostTest, ExtensionsAreCleanedAndAliased)
{
    struct Case
    {
        const wchar_t* extension;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"FLA", L"flac"}, {L".fla", L"flac"}, {L"flac", L"flac"}, {L"WMV", L"wma"},
        {L".asf", L"wma"}, {L"m.p.3", L"mp3"}, {L"..Mp3", L"mp3"}, {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.key, NormalizePluginExtension(c.extension).GetString()) << AppTestEnv::Utf8(c.extension);
}

TEST_F(PluginHostTest, FindsTheRegisteredPluginOnlyForInterfaceVersionFourAndAnExistingFile)
{
    const std::string plugin = m_plugins + "testsource.so";
    Register("tst", plugin, 4);
    Register("flac", plugin, 4);
    Register("old", plugin, 3);
    Register("nover", plugin, 0, false);
    Register("gone", m_plugins + "missing.so", 4);
    EXPECT_EQ(plugin, AppTestEnv::Utf8(FindInputPluginPath(L".TST")));
    EXPECT_EQ(plugin, AppTestEnv::Utf8(FindInputPluginPath(L"t.s.t")));
    EXPECT_EQ(plugin, AppTestEnv::Utf8(FindInputPluginPath(L"Fla")));
    for (const wchar_t* extension : {L"old", L"nover", L"gone", L"none", L""})
        EXPECT_TRUE(FindInputPluginPath(extension).IsEmpty()) << AppTestEnv::Utf8(extension);
}

TEST_F(PluginHostTest, LoadsOnlyTrustedFilesInThePluginsFolder)
{
    const std::string outside = m_env.Install() + "outside.so";
    std::filesystem::copy_file(m_plugins + "testsource.so", outside);
    std::filesystem::copy_file(m_plugins + "testsource.so", m_plugins + "open.so");
    chmod((m_plugins + "open.so").c_str(), 0777);
    std::filesystem::create_symlink(outside, m_plugins + "link.so");
    std::filesystem::create_directories(m_plugins + "folder.so");

    KvLibrary handle;
    for (const std::string& path : {outside, m_plugins + "open.so", m_plugins + "link.so", m_plugins + "folder.so",
                                    m_plugins + "../outside.so", m_plugins + "missing.so", std::string()})
    {
        EXPECT_FALSE(LoadPluginLibrary(handle, AppTestEnv::Wide(path))) << path;
        EXPECT_FALSE(handle.IsLoaded());
    }
    EXPECT_TRUE(LoadPluginLibrary(handle, AppTestEnv::Wide(m_plugins + "./testsource.so")));
    UnloadPluginLibrary(handle);

    // A world-writable Plugins folder makes nothing in it trusted.
    chmod(m_plugins.c_str(), 0777);
    EXPECT_FALSE(LoadPluginLibrary(handle, AppTestEnv::Wide(m_plugins + "testsource.so")));
    chmod(m_plugins.c_str(), 0755);
}

TEST_F(PluginHostTest, LoadsAttachesAndTellsThePluginKinds)
{
    KvLibrary handle;
    InitPluginLibrary(handle);
    EXPECT_EQ(KV_PLUGIN_KIND_NONE, GetPluginKind(handle));
    EXPECT_EQ(nullptr, GetPluginInputSource(handle));
    EXPECT_EQ(nullptr, GetPluginWinampModule(handle));

    ASSERT_TRUE(LoadPluginLibrary(handle, AppTestEnv::Wide(m_plugins + "testsource.so")));
    EXPECT_EQ(1, Counter(handle, "TestPluginAttachCount"));
    EXPECT_EQ(handle.GetAttachSerial(), Counter(handle, "TestPluginLastHost"));
    EXPECT_GE(handle.GetAttachSerial(), 2); // never the program's own host id
    EXPECT_EQ(KV_PLUGIN_KIND_NATIVE, GetPluginKind(handle));
    EXPECT_EQ(nullptr, GetPluginWinampModule(handle));

    KvLibrary winamp;
    ASSERT_TRUE(LoadPluginLibrary(winamp, AppTestEnv::Wide(m_plugins + "winampsource.so")));
    EXPECT_EQ(KV_PLUGIN_KIND_WINAMP, GetPluginKind(winamp));
    EXPECT_NE(nullptr, GetPluginWinampModule(winamp));
    EXPECT_EQ(nullptr, GetPluginInputSource(winamp));
    ConfigurePlugin(winamp, 0, L"Legacy"); // shows nothing, does nothing

    KvLibrary both;
    ASSERT_TRUE(LoadPluginLibrary(both, AppTestEnv::Wide(m_plugins + "bothsource.so")));
    EXPECT_EQ(KV_PLUGIN_KIND_NATIVE, GetPluginKind(both));

    // Loading again into a handle gives the old library back first.
    ASSERT_TRUE(LoadPluginLibrary(handle, AppTestEnv::Wide(m_plugins + "testsource.so")));
    EXPECT_EQ(1, Counter(handle, "TestPluginAttachCount"));
    EXPECT_EQ(1, UnloadPluginLibrary(handle));
    EXPECT_FALSE(handle.IsLoaded());
    FreePluginLibrary(both);
    EXPECT_FALSE(both.IsLoaded());
}

TEST_F(PluginHostTest, PluginObjectsWorkThroughTheToolLibrarysOwner)
{
    KvLibrary handle;
    ASSERT_TRUE(LoadPluginLibrary(handle, AppTestEnv::Wide(m_plugins + "testsource.so")));
    // Without the tool library there is no owner to hand over.
    if (!CKvSharedToolsHelper::GetInstance().GetTools())
    {
        EXPECT_EQ(nullptr, GetPluginInputSource(handle));
    }
    ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));

    IKvAudioInput* input = GetPluginInputSource(handle);
    ASSERT_NE(nullptr, input);
    EXPECT_EQ("Test Source", AppTestEnv::Utf8(GetInputInfoText(input, KV_INPUT_INFO_NAME, L"none")));
    EXPECT_EQ("fallback", AppTestEnv::Utf8(GetInputInfoText(input, 77, L"fallback")));
    EXPECT_EQ("fallback", AppTestEnv::Utf8(GetInputInfoText(nullptr, 2, L"fallback")));
    EXPECT_EQ(4, GetInputInfoInt64(input, KV_INPUT_INFO_INTERFACE_VERSION, -1));
    EXPECT_EQ(-1, GetInputInfoInt64(input, KV_INPUT_INFO_DURATION, -1));
    // The owner's answers, as the plug-in sees them.
    EXPECT_EQ(m_env.Install(), AppTestEnv::Utf8(GetInputInfoText(input, 100, L"")));
    EXPECT_EQ("refused", AppTestEnv::Utf8(GetInputInfoText(input, 101, L"")));
    const std::string temporary = AppTestEnv::Utf8(GetInputInfoText(input, 102, L""));
    EXPECT_NE(std::string::npos, temporary.find("/plug - ")) << temporary;
    EXPECT_EQ(".tmp", temporary.substr(temporary.size() - 4));
    // Open goes through the owner's reader.
    const std::string audio = m_env.Home() + "/audio.tst";
    AppTestEnv::WriteFile(audio, "RIFF");
    EXPECT_EQ(0, input->Open(AppTestEnv::Wide(audio)));
    EXPECT_EQ(1234, GetInputInfoInt64(input, KV_INPUT_INFO_DURATION, -1));
    char bytes[8] = {};
    EXPECT_EQ(4, input->Read(bytes, sizeof bytes));
    EXPECT_EQ(std::string("RIFF"), std::string(bytes, 4));
    delete input;

    IKvAudioFileInfo* info = GetPluginFileInfo(handle);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("Test Title", AppTestEnv::Utf8(GetFileInfoField(info, L"Title", L"x")));
    EXPECT_EQ("x", AppTestEnv::Utf8(GetFileInfoField(info, L"Artist", L"x")));
    delete info;
    EXPECT_EQ(0, Counter(handle, "TestPluginLiveObjects"));
    UnloadPluginLibrary(handle);
}

TEST_F(PluginHostTest, OwnerPicksTheReaderByTheTextAndRefusesShortBuffers)
{
    CAudioInputPluginOwner owner;
    IKvReader* remote = owner.OpenReader(L"http://127.0.0.1:9/file.flac");
    ASSERT_NE(nullptr, remote);
    EXPECT_TRUE(remote->IsRemote());
    delete remote;
    IKvReader* local = owner.OpenReader(L"C:music/file.flac");
    ASSERT_NE(nullptr, local);
    EXPECT_FALSE(local->IsRemote());
    delete local;
    EXPECT_EQ(nullptr, owner.OpenReader(nullptr));

    const KvString install = AppTestEnv::Wide(m_env.Install());
    std::vector<wchar_t> exact(size_t(install.GetLength()) + 1, L'#');
    EXPECT_EQ(1, owner.GetProgramDirectory(exact.data(), int(exact.size())));
    EXPECT_STREQ(install, exact.data());
    std::vector<wchar_t> shortBy1(size_t(install.GetLength()), L'#');
    EXPECT_EQ(0, owner.GetProgramDirectory(shortBy1.data(), int(shortBy1.size())));
    EXPECT_EQ(L'\0', shortBy1[0]);
    EXPECT_EQ(0, owner.GetProgramDirectory(nullptr, 100));

    wchar_t name[512];
    ASSERT_EQ(1, owner.GetTemporaryFilename(name, 512, L"clip", L"", false));
    const std::string plain = AppTestEnv::Utf8(KvString(name));
    EXPECT_EQ("/clip", plain.substr(plain.size() - 5));
    wchar_t tiny[8];
    EXPECT_EQ(0, owner.GetTemporaryFilename(tiny, 8, L"clip", L"wav", true));
    EXPECT_EQ(L'\0', tiny[0]);
}

} // namespace
