// The first start of a product version, in a throw-away home with the built
// tool library, the built plug-ins and the encoder plug-in: what it
// registers, which properties it notes, and that a second start of the same
// version writes nothing.
#include "ReleaseTestSupport.h"

#include "downloader/CInstallHelper.h"

#include <dlfcn.h>

#include <regex>

using namespace releasetest;

namespace {

namespace fs = std::filesystem;

// These tests run the install check against real plug-in libraries and read its effects back from
// the settings. SetUp empties the keys the check fills and builds the two plug-in lists, which
// Check hands to a new CInstallHelper. The outcome depends on the running version, set by
// UseProduct, and the one stored under "Installer", so both must be in place before Check is
// called. Text, Number and SubKeys then read single values or key names, while SettingsFiles
// compares whole files.
class InstallHelperTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        // Each of the three paths is emptied in both the user and the machine settings, six keys
        // in all. Registrations left by an earlier test would otherwise pass for new ones.
        for (const wchar_t* path : {L"Properties", L"Plugins\\Input", L"Plugins\\Encoders"})
            for (bool machine : {false, true})
            {
                KvOptionsKey key(path, machine);
                key.DeleteAllValues();
                key.DeleteAllSubKeys();
            }
        const std::string plugins = std::string(KV_READER_LIB_DIR) + "Plugins/";
        m_encoders.Add(W(plugins + "encodermain.so"));
        for (const char* name : {"wavesource.so", "flacsource.so", "mp4source.so"})
            m_inputs.Add(W(plugins + name));
        // Not there: its failure is logged and stops nothing.
        m_inputs.Add(W(m_work.File("Plugins/dsdsource.so")));
    }

    static KvString Text(const wchar_t* key, const wchar_t* name, bool machine = false)
    {
        // The default stands for an absent value, so a missing entry can be told from an empty
        // string.
        return KvOptionsKey(key, machine).ReadString(name, L"<missing>");
    }
    static int Number(const wchar_t* key, const wchar_t* name, bool machine = false)
    {
        // -99 plays the same part for numbers: an expected 0 proves the value was written, an
        // expected -99 that it was not.
        return KvOptionsKey(key, machine).ReadInt(name, -99);
    }
    static std::vector<std::string> SubKeys(const wchar_t* key)
    {
        KvStringArray names;
        // Key names come from the machine settings only, where the plug-ins are registered.
        KvOptionsKey(key, true).GetSubKeyNames(names, true);
        std::vector<std::string> out;
        for (int i = 0; i < names.GetCount(); ++i)
            out.push_back(Narrow(names[i]));
        return out;
    }
    // The bytes of every settings file of the home.
    static std::map<std::string, std::string> SettingsFiles()
    {
        // Path and content are both kept, so a file that was added, removed or changed makes two
        // snapshots differ.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(ReleaseEnvironment::Get().Home()))
            if (entry.is_regular_file() && entry.path().filename().string().find("Settings") != std::string::npos)
                files[entry.path().string()] = ReadFile(entry.path().string());
        return files;
    }
    // A new helper for each call means that nothing passes from one check to the next except
    // through the settings.
    bool Check() { return CInstallHelper().CheckInstall(m_encoders, m_inputs); }

    kvtest::TempDir m_work;
    KvStringArray m_encoders;
    KvStringArray m_inputs;
};

TEST_F(InstallHelperTest, ACleanSystemRegistersBothLists)
{
    UseProduct("QuorvaneDownloader", "1.0.0");
    EXPECT_TRUE(Check());
    EXPECT_EQ(L"1.0.0", std::wstring(Text(L"Installer", L"Install Version").GetString()));
    EXPECT_EQ(1, Number(L"Properties", L"Install - First Install"));
    // On a first install this value stays absent; the upgrade test below expects 1.
    EXPECT_EQ(-99, Number(L"Properties", L"File Associations - Set"));
    const std::string date = Narrow(Text(L"Properties", L"Install - First Install Date"));
    // The date must have English day and month names and end in GMT, with a day of one or two
    // digits, as in "Thu, 1 Jan 2026 10:00:00 GMT".
    EXPECT_TRUE(std::regex_match(
        date, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{1,2} "
                         "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT")))
        << date;
    EXPECT_EQ(0, Number(L"Properties", L"Install - Number Runs Total"));
    EXPECT_EQ(0, Number(L"Properties", L"Install - Number Runs After Last Install"));
    EXPECT_EQ(1, Number(L"Installer", L"Install - Install Count", true));

    // The encoder plug-in registered its encoders; every input plug-in
    // that is there recorded its extensions with its own path.
    const std::vector<std::string> encoders = SubKeys(L"Plugins\\Encoders");
    EXPECT_NE(std::find(encoders.begin(), encoders.end(), "FLAC Encoder"), encoders.end());
    const std::vector<std::string> inputs = SubKeys(L"Plugins\\Input");
    for (const char* extension : {"FLAC", "WAV", "AIFF", "M4A"})
        EXPECT_NE(std::find_if(inputs.begin(), inputs.end(),
                               [&](const std::string& key) { return strcasecmp(key.c_str(), extension) == 0; }),
                  inputs.end())
            << extension;
    // The path must be the very string SetUp put in the list, which ties the extension to the
    // library that registered it.
    const std::string flacPath =
        Narrow(KvOptionsKey(L"Plugins\\Input\\FLAC", true).ReadString(L"Path", L""));
    EXPECT_EQ(std::string(KV_READER_LIB_DIR) + "Plugins/flacsource.so", flacPath);

#ifndef KV_SANITIZER_KEEPS_LIBRARIES
    // Loaded only to be registered, none of them stays resident.
    for (const KvStringArray* list : {&m_encoders, &m_inputs})
        for (int i = 0; i < list->GetCount(); ++i)
        {
            // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the
            // process. Such a handle adds a reference, which is why it is closed again below.
            void* handle = dlopen(Narrow((*list)[i]).c_str(), RTLD_LAZY | RTLD_NOLOAD);
            EXPECT_EQ(nullptr, handle) << Narrow((*list)[i]);
            if (handle)
                dlclose(handle);
        }
#endif
}

TEST_F(InstallHelperTest, TheSameVersionWritesNothing)
{
    struct Case
    {
        const char* stored;
        const char* running;
    } cases[] = {
        {"1.0.0", "1.0.0"},
        // Letter case does not make another version.
        {"2.1.0-beta", "2.1.0-BETA"},
        // Neither a product version nor a stored one: nothing to compare.
        {"", ""},
    };
    for (const Case& c : cases)
    {
        UseProduct("QuorvaneDownloader", c.running);
        {
            // The inner block ends the key object's life before the snapshot is taken, so the
            // stored version is part of the "before" state.
            KvOptionsKey key(L"Installer");
            key.WriteString(L"Install Version", W(c.stored));
        }
        const std::map<std::string, std::string> before = SettingsFiles();
        EXPECT_FALSE(Check()) << c.stored << " / " << c.running;
        EXPECT_EQ(before, SettingsFiles()) << c.stored << " / " << c.running;
        // SetUp left this key empty and no case may fill it, so an empty list shows that the
        // plug-ins were not registered.
        EXPECT_TRUE(SubKeys(L"Plugins\\Input").empty());
    }
}

TEST_F(InstallHelperTest, AnUpgradeRegistersAgainAndKeepsTheFirstDate)
{
    UseProduct("QuorvaneDownloader", "1.1.0");
    // A fixed date makes a rewritten one show up in the comparison.
    const wchar_t firstDate[] = L"Thu, 1 Jan 2026 10:00:00 GMT";
    {
        KvOptionsKey installer(L"Installer");
        installer.WriteString(L"Install Version", L"1.0.0");
        KvOptionsKey properties(L"Properties");
        properties.WriteInt(L"Install - First Install", 1);
        properties.WriteString(L"Install - First Install Date", firstDate);
        // The numbers differ so that each rule can be seen: the total of 12 stays, the 4 runs
        // since the last install go back to 0, and the install count of 3 becomes 4.
        properties.WriteInt(L"Install - Number Runs Total", 12);
        properties.WriteInt(L"Install - Number Runs After Last Install", 4);
        KvOptionsKey machine(L"Installer", true);
        machine.WriteInt(L"Install - Install Count", 3);
    }
    const std::string package = m_work.File("update.deb");
    WriteFile(package, "a package");
    CReleaseChannels::SetPendingInstall(W(package), L"1.2.0");
    // The pending install must be seen before the check; otherwise its absence afterwards would
    // prove nothing. It names 1.2.0, newer than the running 1.1.0, and is dropped all the same.
    ASSERT_TRUE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));

    EXPECT_TRUE(Check());
    EXPECT_EQ(L"1.1.0", std::wstring(Text(L"Installer", L"Install Version").GetString()));
    EXPECT_EQ(0, Number(L"Properties", L"Install - First Install"));
    EXPECT_EQ(1, Number(L"Properties", L"File Associations - Set"));
    EXPECT_EQ(std::wstring(firstDate), std::wstring(Text(L"Properties", L"Install - First Install Date").GetString()));
    EXPECT_EQ(12, Number(L"Properties", L"Install - Number Runs Total"));
    EXPECT_EQ(0, Number(L"Properties", L"Install - Number Runs After Last Install"));
    EXPECT_EQ(4, Number(L"Installer", L"Install - Install Count", true));
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));
    // Both keys were emptied in SetUp, so any name found here was registered by this upgrade.
    EXPECT_FALSE(SubKeys(L"Plugins\\Input").empty());
    EXPECT_FALSE(SubKeys(L"Plugins\\Encoders").empty());
}

TEST_F(InstallHelperTest, MissingPluginsStopNothing)
{
    UseProduct("QuorvaneDownloader", "1.0.0");
    // Despite its name the list has one entry, a path in the temporary folder where no file was
    // created.
    KvStringArray none;
    none.Add(W(m_work.File("Plugins/encodermain.so")));
    KvStringArray inputs;
    inputs.Add(W(m_work.File("Plugins/wavesource.so")));
    inputs.Add(W(std::string(KV_READER_LIB_DIR) + "Plugins/flacsource.so"));
    EXPECT_TRUE(CInstallHelper().CheckInstall(none, inputs));
    EXPECT_EQ(L"1.0.0", std::wstring(Text(L"Installer", L"Install Version").GetString()));
    // The missing library comes first in the list, so finding FLAC shows that the loop went on to
    // the next entry. The exact match also shows that the missing one left no key behind.
    EXPECT_EQ(std::vector<std::string>{"FLAC"}, SubKeys(L"Plugins\\Input"));
    // The version is noted all the same: the next start does not try again.
    EXPECT_FALSE(CInstallHelper().CheckInstall(none, inputs));
}

} // namespace
