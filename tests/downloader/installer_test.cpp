/*
 * Installs fixture libraries through InstallPlugin or a CInstallWAPlugin object and then reads
 * back the settings keys written under "Plugins". The fixture class swaps in window hooks, so a
 * post to the host window lands in g_posts instead, and the static helpers open the settings
 * afresh for each read. Environment variables steer the name and the file types the native input
 * fixture reports, so they have to be set before the install call. Tests with several cases share
 * one settings folder, which ClearSettings empties where an earlier case has written keys.
 */
#include "EncoderTestSupport.h"

#include "downloader/CEncoderHost.h"
#include "downloader/CPluginInstaller.h"

#include <algorithm>

using namespace encodertest;

namespace {

// The (window, code) pairs passed to the post hook, in order of arrival. It sits at namespace
// scope because the hook lambda captures nothing.
std::vector<std::pair<uintptr_t, int>> g_posts;

// Both SetUp and TearDown put the hooks and the environment variables into a known state, since
// these are process-wide and would otherwise carry over into the next test.
class InstallerTest : public EncoderTest
{
protected:
    void SetUp() override
    {
        EncoderTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before going on.
        if (IsSkipped())
            return;
        unsetenv("KV_FIXTURE_INPUT_NAME");
        unsetenv("KV_FIXTURE_INPUT_FILTER");
        g_posts.clear();
        // The third hook supplies the made-up window handle 5150. Finding it in g_posts shows that
        // the post went to the window this hook named.
        KvEncoderHostWindowHooks hooks = {nullptr, [](uintptr_t w, int c) { g_posts.push_back({w, c}); },
                                          [] { return uintptr_t(5150); }};
        KvSetEncoderHostWindowHooks(hooks);
    }
    void TearDown() override
    {
        KvSetEncoderHostWindowHooks(KvEncoderHostWindowHooks{nullptr, nullptr, nullptr});
        unsetenv("KV_FIXTURE_INPUT_NAME");
        unsetenv("KV_FIXTURE_INPUT_FILTER");
        EncoderTest::TearDown();
    }

    // Returns the names sorted, so expected lists are in alphabetical order. The order of writing
    // shows in the numbered uninstall entries instead.
    static std::vector<std::wstring> SubKeys(const wchar_t* path)
    {
        KvStringArray names;
        KvOptionsKey(path, true).GetSubKeyNames(names, true);
        std::vector<std::wstring> out;
        for (int i = 0; i < names.GetCount(); ++i)
            out.push_back(names.GetAt(i).GetString());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::wstring Value(const KvString& path, const wchar_t* name)
    {
        // The default text tells an absent value from one stored as an empty string, which the
        // "WV" case below relies on.
        return KvOptionsKey(path, true).ReadString(name, L"<missing>").GetString();
    }
    static int Number(const KvString& path, const wchar_t* name)
    {
        return KvOptionsKey(path, true).ReadInt(name, -99);
    }
    // Builds the text an uninstall entry should hold: a "K" followed directly by the key's full
    // path.
    static std::wstring Entry(const wchar_t* keyPath)
    {
        return std::wstring(L"K") + KvOptionsKey(keyPath, true).GetKeyPath().GetString();
    }
    // Starts again from empty settings files.
    void ClearSettings()
    {
        // The helpers are reset before the files are deleted, so that the reads and writes after
        // this do not go through helpers from before the deletion.
        KvResetDirectOptionsHelpers();
        std::error_code ignored;
        std::filesystem::remove_all(m_home + "/.tavrin", ignored);
    }
    // Covers file types, DSP modules and uninstall lists at once, as all of them are subkeys of
    // "Plugins".
    static bool NothingWritten()
    {
        return SubKeys(L"Plugins").empty();
    }
};

TEST_F(InstallerTest, ANativePluginWritesOneKeyPerExtension)
{
    const std::string path = FixturePath("fixture_input_v4");
    {
        // Plants a value that the install does not write itself. Its absence further down shows
        // that the old key is emptied, not just overwritten. The braces close this key before the
        // install starts.
        KvOptionsKey stale(L"Plugins\\Input\\FLAC", true);
        stale.WriteString(L"strPath", L"/old/place.so");
    }
    EXPECT_TRUE(InstallPlugin(Wide(path), true));
    EXPECT_EQ(std::vector<std::wstring>{L"FLAC"}, SubKeys(L"Plugins\\Input"));
    const KvString key(L"Plugins\\Input\\FLAC");
    EXPECT_EQ(Wide(path).GetString(), Value(key, L"Path"));
    EXPECT_EQ(L"Fixture Input", Value(key, L"Plugin Description"));
    EXPECT_EQ(L"Free Lossless Audio Codec (*.flac)", Value(key, L"File Description"));
    EXPECT_EQ(L"Fixture Input", Value(key, L"Name"));
    EXPECT_EQ(4, Number(key, L"IVersion"));
    EXPECT_EQ(L"<missing>", Value(key, L"strPath"));

    const KvString uninstall(L"Plugins\\Uninstall\\Fixture Input");
    EXPECT_EQ(Entry(L"Plugins\\Input\\FLAC"), Value(uninstall, L"0"));
    EXPECT_EQ(L"<missing>", Value(uninstall, L"1"));
    // One install makes one post, however many keys it writes.
    ASSERT_EQ(1u, g_posts.size());
    EXPECT_EQ(std::make_pair(uintptr_t(5150), 33011), g_posts[0]);
}

// The filter is a flat list split at semicolons and read in pairs. "FLAC;Free Lossless;WV" gives
// FLAC with its text, then WV with an empty description because the list ends there. The blank
// after the semicolon in the APE case is kept.
TEST_F(InstallerTest, FilterPiecesPairAnExtensionWithItsDescription)
{
    struct Case
    {
        const char* filter;
        std::vector<std::pair<std::wstring, std::wstring>> keys; // extension, file description, in writing order
    } cases[] = {
        {"FLAC;Free Lossless Audio Codec (*.flac);OGG;Ogg Vorbis (*.ogg)",
         {{L"FLAC", L"Free Lossless Audio Codec (*.flac)"}, {L"OGG", L"Ogg Vorbis (*.ogg)"}}},
        {"FLAC;Free Lossless;WV", {{L"FLAC", L"Free Lossless"}, {L"WV", L""}}},
        {"APE; Monkey's Audio", {{L"APE", L" Monkey's Audio"}}},
    };
    for (const Case& c : cases)
    {
        // Without this, keys of the previous case would still be there and could satisfy the
        // checks.
        ClearSettings();
        setenv("KV_FIXTURE_INPUT_FILTER", c.filter, 1);
        EXPECT_TRUE(InstallPlugin(Wide(FixturePath("fixture_input_v4")), true)) << c.filter;
        const KvString uninstall(L"Plugins\\Uninstall\\Fixture Input");
        const int count = int(c.keys.size());
        for (int i = 0; i < count; ++i)
        {
            // With two keys, i = 0 (FLAC) is expected under "1" and i = 1 (OGG) under "0".
            const KvString key = KvString(L"Plugins\\Input\\") + c.keys[size_t(i)].first.c_str();
            EXPECT_EQ(c.keys[size_t(i)].second, Value(key, L"File Description")) << c.filter;
            // "0" names the key written last.
            EXPECT_EQ(Entry(key), Value(uninstall, KvStringFromInt(count - 1 - i))) << c.filter;
        }
        // The entries run from 0 to count - 1, so the name equal to count must be absent.
        EXPECT_EQ(L"<missing>", Value(uninstall, KvStringFromInt(count)));
    }
}

// A null filter unsets the variable, while an empty string sets it to "no types", so the two are
// different cases. Nothing is cleared between cases: the first one to write a key would make its
// own check fail.
TEST_F(InstallerTest, RefusedPluginsWriteNothing)
{
    struct Case
    {
        const char* fixture;
        const char* filter;
    } cases[] = {
        {"fixture_input_v3", nullptr},        // wrong interface version
        {"fixture_input_v4", ""},             // no file types
        {"fixture_winamp_vis", nullptr},      // visualisation: not supported
        {"fixture_nothing", nullptr},         // no known export
        {"no_such_library", nullptr},         // cannot be opened
    };
    for (const Case& c : cases)
    {
        if (c.filter)
            setenv("KV_FIXTURE_INPUT_FILTER", c.filter, 1);
        else
            unsetenv("KV_FIXTURE_INPUT_FILTER");
        EXPECT_FALSE(InstallPlugin(Wide(FixturePath(c.fixture)), true)) << c.fixture;
        EXPECT_TRUE(NothingWritten()) << c.fixture;
    }
    EXPECT_TRUE(g_posts.empty());
}

// The numbers in the uninstall list show the order of writing: MP3 is "2" and so came first, then
// MP2, then WAV. MP3 and MP2 are two extensions of one type and share its description.
TEST_F(InstallerTest, WinampInputModulesRegisterEachTypePair)
{
    const std::string path = FixturePath("fixture_winamp_in2");
    EXPECT_TRUE(InstallPlugin(Wide(path), true));
    EXPECT_EQ((std::vector<std::wstring>{L"MP2", L"MP3", L"WAV"}), SubKeys(L"Plugins\\Input"));
    EXPECT_EQ(L"MPEG Audio Files (*.mp3;*.mp2)", Value(L"Plugins\\Input\\MP2", L"File Description"));
    EXPECT_EQ(L"MPEG Audio Files (*.mp3;*.mp2)", Value(L"Plugins\\Input\\MP3", L"File Description"));
    EXPECT_EQ(L"Wave Files", Value(L"Plugins\\Input\\WAV", L"File Description"));
    EXPECT_EQ(L"Fixture Input Module", Value(L"Plugins\\Input\\WAV", L"Plugin Description"));
    EXPECT_EQ(4, Number(L"Plugins\\Input\\WAV", L"IVersion"));
    const KvString uninstall(L"Plugins\\Uninstall\\Fixture Input Module");
    EXPECT_EQ(Entry(L"Plugins\\Input\\WAV"), Value(uninstall, L"0"));
    EXPECT_EQ(Entry(L"Plugins\\Input\\MP2"), Value(uninstall, L"1"));
    EXPECT_EQ(Entry(L"Plugins\\Input\\MP3"), Value(uninstall, L"2"));

    // A module without file types installs, but writes no key at all.
    ClearSettings();
    // Leaves just the second install's post to be counted, which is sent even though no key was
    // written.
    g_posts.clear();
    EXPECT_TRUE(InstallPlugin(Wide(FixturePath("fixture_winamp_in0")), true));
    EXPECT_TRUE(NothingWritten());
    EXPECT_EQ(1u, g_posts.size());
}

// A DSP module has no extensions, so its own name becomes the key, and IVersion is 1 where input
// plugins get 4.
TEST_F(InstallerTest, ADSPModuleIsRegisteredByName)
{
    const std::string path = FixturePath("fixture_winamp_dsp");
    EXPECT_TRUE(InstallPlugin(Wide(path), true));
    const KvString key(L"Plugins\\DSP\\Fixture DSP Module");
    EXPECT_EQ(Wide(path).GetString(), Value(key, L"Path"));
    EXPECT_EQ(L"Fixture DSP Module", Value(key, L"Description"));
    EXPECT_EQ(1, Number(key, L"IVersion"));
    EXPECT_EQ(Entry(L"Plugins\\DSP\\Fixture DSP Module"),
              Value(L"Plugins\\Uninstall\\Fixture DSP Module", L"0"));
}

TEST_F(InstallerTest, OneInstallerKeepsItsNameAndListAcrossInstallations)
{
    KvStringArray list;
    // Declared before the installer, which is given its address, so the list is destroyed after
    // it.
    CInstallWAPlugin installer;
    installer.SetName(L"Bundle");
    installer.SetUninstallList(&list);
    EXPECT_TRUE(installer.Install(Wide(FixturePath("fixture_input_v4")), true));
    EXPECT_TRUE(installer.Install(Wide(FixturePath("fixture_winamp_dsp")), true));
    EXPECT_EQ(L"Bundle", std::wstring(installer.GetName()));
    EXPECT_EQ(L"Bundle", Value(L"Plugins\\Input\\FLAC", L"Name"));
    // The set name replaces the module's name in the key path, while the description still comes
    // from the module.
    EXPECT_EQ(L"Fixture DSP Module", Value(L"Plugins\\DSP\\Bundle", L"Description"));
    ASSERT_EQ(2, list.GetCount());
    const KvString uninstall(L"Plugins\\Uninstall\\Bundle");
    // The second install renumbers the shared list: its key takes "0" and the FLAC key moves to
    // "1".
    EXPECT_EQ(Entry(L"Plugins\\DSP\\Bundle"), Value(uninstall, L"0"));
    EXPECT_EQ(Entry(L"Plugins\\Input\\FLAC"), Value(uninstall, L"1"));
}

// A backslash separates key levels, so a plugin's text could name a deeper key. The filter splits
// into the pairs A\B, an empty extension and OK, of which just OK gets a key. The plugin name is
// stored unchanged as a value, but as a key name each backslash becomes an underscore.
TEST_F(InstallerTest, PluginTextsCannotReachOtherKeys)
{
    setenv("KV_FIXTURE_INPUT_NAME", "Evil\\..\\Name", 1);
    setenv("KV_FIXTURE_INPUT_FILTER", "A\\B;first;;empty;OK;second", 1);
    EXPECT_TRUE(InstallPlugin(Wide(FixturePath("fixture_input_v4")), true));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, SubKeys(L"Plugins\\Input"));
    EXPECT_EQ(L"Evil\\..\\Name", Value(L"Plugins\\Input\\OK", L"Name"));
    EXPECT_EQ(std::vector<std::wstring>{L"Evil_.._Name"}, SubKeys(L"Plugins\\Uninstall"));
    EXPECT_EQ(Entry(L"Plugins\\Input\\OK"), Value(L"Plugins\\Uninstall\\Evil_.._Name", L"0"));
    EXPECT_EQ((std::vector<std::wstring>{L"Input", L"Uninstall"}), SubKeys(L"Plugins"));
}

TEST_F(InstallerTest, WithoutSettingsTheResultStillFollowsTheKind)
{
    KvSetOptionsHelperFactory(nullptr);
    EXPECT_TRUE(InstallPlugin(Wide(FixturePath("fixture_input_v4")), true));
    EXPECT_FALSE(InstallPlugin(Wide(FixturePath("fixture_nothing")), true));
    // The factory has to be back before NothingWritten, which itself reads through KvOptionsKey.
    KvSetOptionsHelperFactory(KvCreateDirectOptionsHelper);
    EXPECT_TRUE(NothingWritten());
}

} // namespace
