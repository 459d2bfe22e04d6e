/*
 * Exercises the encoder host with a fixture plug-in whose behaviour follows its registered index,
 * and with encodermain's own encoders. The CEncoderPlugin tests register a name under
 * Plugins\Encoders, load it and read back, through the fixture's "Test ..." properties, what the
 * host passed on. The CEncoderSettings tests build on that: such an object lists registered
 * encoders, takes its selection from an options key and writes it back with SaveSettings.
 * Registrations and stored options have to be in place before Load or the settings constructor
 * reads them.
 */
#include "EncoderTestSupport.h"

#include "downloader/CEncoderHost.h"
#include "downloader/CEncoderSettings.h"
#include "system/KvLibrary.h"

#include <memory>

using namespace encodertest;

namespace {

// The fixture encoder plug-in's kinds, chosen by the registered "Index".
enum
{
    kBufferInput = 0,
    kWavFileInput = 1,
    kNoInput = 2,
    kNoObject = 3
};

class EncoderHostTest : public EncoderTest
{
protected:
    // The defaults describe an encoder that the host accepts and that takes PCM buffers; tests
    // override the index or the version to get one that fails or works differently.
    void RegisterFixture(const wchar_t* name, int index = kBufferInput, int version = 5)
    {
        Register(name, FixturePath("fixture_encoder"), index, version);
    }
    // The assertion returns from this helper only. A failed write marks the test as failed, but
    // the calling test runs on.
    static void StoreSettings(const wchar_t* name, const wchar_t* valueName, const wchar_t* text)
    {
        KvOptionsKey key(KvString(L"Plugins\\Encoders\\") + name, false);
        ASSERT_TRUE(key.WriteString(valueName, text));
    }
    // Runs encodermain's own registration entry point.
    static int RegisterEncoderMain()
    {
        // -100 means the library did not load and -101 that it lacks the entry point, which keeps
        // both apart from a result of DllRegisterServer itself. Callers accept only 0.
        KvLibrary library;
        if (!library.Load(Wide(EncoderMainPath()), KvLibrary::KV_LOAD_LAZY | KvLibrary::KV_LOAD_EXAMINE))
            return -100;
        KvDllRegisterServerProc proc =
            reinterpret_cast<KvDllRegisterServerProc>(library.GetProcAddress("DllRegisterServer"));
        return proc ? proc() : -101;
    }
};

TEST_F(EncoderHostTest, OnlyInterfaceVersionFiveIsLoaded)
{
    struct Case
    {
        const wchar_t* name;
        int version; // -1: no "IVersion" value
        bool loads;
    } cases[] = {
        {L"Version 4", 4, false},
        {L"Version 6", 6, false},
        {L"No Version", -1, false},
        {L"Version 5", 5, true},
    };
    for (const Case& c : cases)
    {
        RegisterFixture(c.name, kBufferInput, c.version);
        // What the download worker does to learn the converted file's extension.
        CEncoderPlugin plugin(c.name, L"File Conversion");
        // The three checks have to agree: a refused version gives no object, no extension and no
        // path. The extension matters on its own, because GetProperty tries to load on demand and
        // has to be refused as well.
        EXPECT_EQ(c.loads, plugin.Load(nullptr, true)) << Utf8(c.name);
        EXPECT_EQ(c.loads ? L"fxt" : L"", std::wstring(plugin.GetProperty(L"Extension"))) << Utf8(c.name);
        EXPECT_EQ(c.loads, !plugin.GetPath().IsEmpty()) << Utf8(c.name);
    }
}

TEST_F(EncoderHostTest, WithoutAnEncoderEveryOperationGivesItsNoEncoderResult)
{
    RegisterFixture(L"Null Object", kNoObject);
    Register(L"Missing Library", m_work + "absent.so", 0, 5);
    // Three different failures have to look the same to a caller: no registration at all, a
    // library that yields no encoder object, and a registered path with no file behind it.
    for (const wchar_t* name : {L"Not Registered", L"Null Object", L"Missing Library"})
    {
        CEncoderPlugin plugin(name);
        EXPECT_FALSE(plugin.Load(nullptr, true));
        EXPECT_TRUE(plugin.GetProperty(L"Extension").IsEmpty());
        EXPECT_FALSE(EncoderSupportsBufferInput(plugin));
        EXPECT_FALSE(IsEncoderConfigurable(plugin));
        KvString destination(L"/tmp/x");
        EXPECT_FALSE(plugin.SetFileNames(L"in.wav", destination, false, true));
        EXPECT_EQ(-1, plugin.EncodeFile(L"in.wav", L"/tmp/x", false));
        // Without an encoder the buffer calls answer 8, while EncodeFile above answers -1. A
        // caller that tests for one particular error value has to know which call it made.
        EXPECT_EQ(8, plugin.BeginBufferEncoding(L"/tmp/x", true, nullptr, 100, false));
        const char bytes[4] = {};
        EXPECT_EQ(8, plugin.Write(bytes, 4));
        EXPECT_FALSE(plugin.Finish());
        EXPECT_FALSE(plugin.IsValid());
        EXPECT_FALSE(plugin.SetProperty(L"Settings", L"x"));
        // Abort and Configure return nothing; what is checked is that they can be called without
        // an encoder and leave none behind.
        plugin.Abort();
        plugin.Configure();
        EXPECT_EQ(nullptr, plugin.GetEncoder());
    }
}

TEST_F(EncoderHostTest, RegisteredNamesListTheSubKeysOfTheKind)
{
    RegisterFixture(L"One");
    // Version 4 cannot be loaded, yet its name is expected in the list: enumeration does not look
    // at the version.
    RegisterFixture(L"Two", kBufferInput, 4);
    KvStringArray names;
    // The count of 2 below shows that the array is emptied before it is filled; otherwise "stale"
    // would make it 3.
    names.Add(L"stale");
    EXPECT_TRUE(GetRegisteredPluginNames(L"Encoders", names));
    ASSERT_EQ(2, names.GetCount());
    EXPECT_TRUE(names.Find(L"One") >= 0 && names.Find(L"Two") >= 0);

    // Without reachable settings the list is empty, and the answer still true.
    KvSetOptionsHelperFactory(nullptr);
    EXPECT_TRUE(GetRegisteredPluginNames(L"Encoders", names));
    EXPECT_EQ(0, names.GetCount());
}

TEST_F(EncoderHostTest, NamesWithABackslashCannotReachAnotherKey)
{
    // A registration that a name climbing into a sub-key would reach.
    RegisterFixture(L"Outer");
    {
        KvOptionsKey inner(L"Plugins\\Encoders\\Outer\\Inner", true);
        inner.WriteString(L"Path", Wide(FixturePath("fixture_encoder")));
        inner.WriteInt(L"IVersion", 5);
    }
    std::unique_ptr<KvOptionsKey> key(OpenPluginKey(L"Encoders", L"Outer\\Inner", 5, 5));
    EXPECT_EQ(nullptr, key.get());
    EXPECT_EQ(nullptr, OpenPluginKey(L"Encoders", L"", 5, 5));
    // The plain name opens with the same version range, so the null results above come from the
    // names and not from a missing registration. The returned key belongs to the caller, which is
    // why it goes into a unique_ptr.
    key.reset(OpenPluginKey(L"Encoders", L"Outer", 5, 5));
    EXPECT_NE(nullptr, key.get());

    CEncoderPlugin plugin(L"Outer\\Inner");
    EXPECT_TRUE(plugin.GetPath().IsEmpty());
    EXPECT_FALSE(plugin.Load(nullptr, true));
    EXPECT_TRUE(plugin.GetKeyPath().IsEmpty());
    // Each backslash becomes an underscore, so a text with separators turns into a single key part
    // instead of a path.
    EXPECT_EQ(L"a_b_c", std::wstring(MakeSettingsKeyPart(L"a\\b\\c")));
}

TEST_F(EncoderHostTest, UnforcedLoadKeepsTheObjectAndForcedLoadRebuildsIt)
{
    RegisterFixture(L"Fixture");
    StoreSettings(L"Fixture", L"Settings", L"stored");
    CEncoderPlugin plugin(L"Fixture");
    EXPECT_TRUE(plugin.Load(nullptr, false));
    IKvEncoder* first = plugin.GetEncoder();
    ASSERT_NE(nullptr, first);
    // The fixture logs each settings text it receives in brackets, so the log shows both the texts
    // and how often the host handed them over.
    EXPECT_EQ(L"[stored]", std::wstring(plugin.GetProperty(L"Test Settings Log")));

    // False here means that nothing new was loaded, not that the plug-in is unusable: the object
    // and its log are unchanged.
    EXPECT_FALSE(plugin.Load(nullptr, false));
    EXPECT_EQ(first, plugin.GetEncoder());
    EXPECT_EQ(L"[stored]", std::wstring(plugin.GetProperty(L"Test Settings Log")));

    RecordingOwner owner;
    // A forced load replaces the object, so the encoder pointer taken above must not be used from
    // here on. The log proves the change: an old object told twice would read "[stored][stored]".
    EXPECT_TRUE(plugin.Load(&owner, true));
    EXPECT_EQ(&owner, plugin.GetOwner());
    // A new object, which received the stored text again.
    EXPECT_EQ(L"[stored]", std::wstring(plugin.GetProperty(L"Test Settings Log")));

    plugin.Unload();
    EXPECT_EQ(nullptr, plugin.GetEncoder());
    // Reading a property loads on demand.
    EXPECT_EQ(L"fxt", std::wstring(plugin.GetProperty(L"Extension")));
}

TEST_F(EncoderHostTest, TheSettingsVariantChoosesTheStoredValue)
{
    RegisterFixture(L"Fixture");
    StoreSettings(L"Fixture", L"Settings", L"plain");
    StoreSettings(L"Fixture", L"Settings (File Conversion)", L"conversion");
    struct Case
    {
        const wchar_t* variant;
        const wchar_t* valueName;
        const wchar_t* received;
    } cases[] = {
        {L"", L"Settings", L"[plain]"},
        {L"File Conversion", L"Settings (File Conversion)", L"[conversion]"},
        {L"Other", L"Settings (Other)", L"[]"},
    };
    for (const Case& c : cases)
    {
        CEncoderPlugin plugin(L"Fixture", c.variant);
        // The variant goes into the value name in parentheses, and an empty variant gives plain
        // "Settings". The "Other" case shows that there is no fallback: with nothing stored under
        // its own name the encoder gets an empty text, not "plain".
        EXPECT_EQ(c.valueName, std::wstring(plugin.GetSettingsValueName()));
        EXPECT_TRUE(plugin.Load(nullptr, true));
        // Also an empty text is handed over.
        EXPECT_EQ(c.received, std::wstring(plugin.GetProperty(L"Test Settings Log"))) << Utf8(c.variant);
    }
}

TEST_F(EncoderHostTest, TheSettingsOverrideWinsOverTheStoredText)
{
    RegisterFixture(L"Fixture");
    StoreSettings(L"Fixture", L"Settings", L"stored");
    CEncoderPlugin plugin(L"Fixture");
    // Before loading: only kept, there is no encoder to tell yet.
    EXPECT_FALSE(plugin.SetSettingsText(L"override"));
    EXPECT_TRUE(plugin.Load(nullptr, true));
    EXPECT_EQ(L"[override]", std::wstring(plugin.GetProperty(L"Test Settings Log")));
    // With an encoder loaded the text goes to it at once, hence true. It also replaces the
    // remembered override, so the rebuilt object below receives "second" alone.
    EXPECT_TRUE(plugin.SetSettingsText(L"second"));
    EXPECT_EQ(L"[override][second]", std::wstring(plugin.GetProperty(L"Test Settings Log")));
    EXPECT_TRUE(plugin.Load(nullptr, true));
    EXPECT_EQ(L"[second]", std::wstring(plugin.GetProperty(L"Test Settings Log")));
}

TEST_F(EncoderHostTest, ConfigureStoresTheChangedSettingsUnderTheVariant)
{
    RegisterFixture(L"Fixture");
    {
        CEncoderPlugin plugin(L"Fixture", L"Rip");
        // No Load comes first: Configure loads the encoder on demand and stores the text it gives
        // back under the variant's value name.
        plugin.Configure();
    }
    KvOptionsKey key(L"Plugins\\Encoders\\Fixture", false);
    EXPECT_EQ(L"configured settings", std::wstring(key.ReadString(L"Settings (Rip)", L"")));
    EXPECT_TRUE(key.ReadString(L"Settings", L"").IsEmpty());

    // An encoder whose configuration changed nothing leaves the store alone.
    CEncoderPlugin plugin(L"Fixture");
    ASSERT_TRUE(plugin.Load(nullptr, true));
    plugin.SetProperty(L"Test Configure Changes", L"0");
    plugin.Configure();
    // -1 is the answer for a value that does not exist. Reading the text could not tell an absent
    // value from an empty one.
    EXPECT_EQ(-1, key.GetValueType(L"Settings"));
}

TEST_F(EncoderHostTest, FileNamesAreNumberedAndStrippedOnlyWhenAsked)
{
    RegisterFixture(L"Fixture");
    const std::string taken = m_work + "track.fxt";
    WriteFile(taken, "taken");
    const KvString base = Wide(m_work + "track");
    struct Case
    {
        // True passes the destination on as it is, even when a file of that name exists. False
        // makes the host look for a free name.
        bool keep;
        bool addExtension;
        std::string destination; // handed back to the encoder and the caller
        std::string names;       // what the encoder was told, in order
    } cases[] = {
        // Kept: passed unchanged, no question asked, no numbering.
        {true, true, m_work + "track", "add=1;source=in.wav;dest=" + m_work + "track;"},
        {true, false, m_work + "track", "add=0;source=in.wav;dest=" + m_work + "track;"},
        // The encoder appends ".fxt"; "track.fxt" exists, so "track (1).fxt",
        // handed back without its extension since the encoder adds it again.
        {false, true, m_work + "track (1)",
         "add=1;dest=" + m_work + "track;source=in.wav;dest=" + m_work + "track (1);"},
    };
    for (const Case& c : cases)
    {
        CEncoderPlugin plugin(L"Fixture");
        ASSERT_TRUE(plugin.Load(nullptr, true));
        KvString destination = base;
        EXPECT_TRUE(plugin.SetFileNames(L"in.wav", destination, c.keep, c.addExtension));
        EXPECT_EQ(c.destination, Utf8(destination));
        // The log shows the order of the calls. In the numbered case the first "dest" is the
        // candidate whose full name the host asks for, and the second, after "source", is the name
        // finally chosen.
        EXPECT_EQ(c.names, Utf8(plugin.GetProperty(L"Test Names")));
    }

    // Without the extension rule the numbered name keeps its extension.
    CEncoderPlugin plugin(L"Fixture");
    ASSERT_TRUE(plugin.Load(nullptr, true));
    // This destination already ends in ".fxt" and the encoder is to add nothing, so the number
    // goes before the extension: track.fxt becomes "track (1).fxt".
    KvString destination = Wide(taken);
    EXPECT_TRUE(plugin.SetFileNames(L"", destination, false, false));
    EXPECT_EQ(m_work + "track (1).fxt", Utf8(destination));
}

TEST_F(EncoderHostTest, EncodeFileLeavesTheCallersDestinationAndPicksTheInputPath)
{
    RegisterFixture(L"File Input", kWavFileInput);
    RegisterFixture(L"No Input", kNoInput);
    {
        CEncoderPlugin plugin(L"File Input");
        ASSERT_TRUE(plugin.Load(nullptr, true));
        // " +1" reads as true: leading blank and sign are allowed.
        EXPECT_EQ(0, plugin.EncodeFile(L"in.wav", Wide(m_work + "out"), false));
        EXPECT_EQ(L"1", std::wstring(plugin.GetProperty(L"Test EncodeFile Count")));
        // This encoder reads the WAV file itself: its own EncodeFile was called once, and the host
        // set up no emulator to feed it.
        EXPECT_EQ(nullptr, plugin.GetEmulator());
    }
    CEncoderPlugin plugin(L"No Input");
    ASSERT_TRUE(plugin.Load(nullptr, true));
    EXPECT_EQ(-1, plugin.EncodeFile(L"in.wav", Wide(m_work + "out"), false));
    // With no usable kind of input the host refuses before it calls the encoder, which the count
    // of 0 proves.
    EXPECT_EQ(L"0", std::wstring(plugin.GetProperty(L"Test EncodeFile Count")));
}

TEST_F(EncoderHostTest, BufferEncodingDefaultsToCDAudioAndRefusesNullBytes)
{
    RegisterFixture(L"Fixture");
    CEncoderPlugin plugin(L"Fixture");
    ASSERT_TRUE(plugin.Load(nullptr, true));
    const std::string out = m_work + "buffer.raw";
    // A null format stands for CD audio. The logged fields are format 1, 2 channels, 44100 Hz,
    // 44100 * 4 = 176400 bytes a second, 2 * 16 / 8 = 4 bytes a frame, 16 bits, no extra bytes,
    // and the byte count.
    EXPECT_EQ(0, plugin.BeginBufferEncoding(Wide(out), true, nullptr, -1, false));
    // The byte count is widened with its sign.
    EXPECT_EQ(L"1,2,44100,176400,4,16,0,-1", std::wstring(plugin.GetProperty(L"Test Begin")));
    EXPECT_EQ(8, plugin.Write(nullptr, 4));
    EXPECT_EQ(0, plugin.Write("abcd", 4));
    // "efgh" is the second write to reach the encoder, since the host turned the null buffer away
    // itself. The encoder's own failure arrives as -1, as opposed to the host's 8.
    plugin.SetProperty(L"Test Fail Write At", L"2");
    EXPECT_EQ(-1, plugin.Write("efgh", 4));
    // The failed write does not spoil the encoding: Finish still succeeds, and the file holds the
    // first write alone.
    EXPECT_TRUE(plugin.Finish());
    EXPECT_EQ("abcd", ReadFile(out));

    KvEncoderWaveFormat mono = {1, 1, 8000, 16000, 2, 16, 0};
    EXPECT_EQ(0, plugin.BeginBufferEncoding(Wide(out), true, &mono, 1000, false));
    EXPECT_EQ(L"1,1,8000,16000,2,16,0,1000", std::wstring(plugin.GetProperty(L"Test Begin")));
    plugin.SetProperty(L"Test Refuse Begin", L"1");
    EXPECT_EQ(-1, plugin.BeginBufferEncoding(Wide(out), true, &mono, 1000, false));
    // Abort is passed on to the encoder even though its last Begin was refused.
    plugin.Abort();
    EXPECT_EQ(L"1", std::wstring(plugin.GetProperty(L"Test Abort Count")));
}

TEST_F(EncoderHostTest, UnknownPropertiesReadAsEmptyAndBooleansAsIntegers)
{
    RegisterFixture(L"Fixture");
    CEncoderPlugin plugin(L"Fixture");
    EXPECT_TRUE(plugin.GetProperty(L"No Such Property").IsEmpty());
    EXPECT_TRUE(IsEncoderConfigurable(plugin));
    EXPECT_TRUE(EncoderSupportsBufferInput(plugin));
    EXPECT_FALSE(EncoderSupportsAnyFormatFileInput(plugin));
    EXPECT_TRUE(plugin.IsValid());
    // The text is read as a leading integer, and anything but 0 is true: "2x" reads as 2, while
    // "yes" and the empty text have no digits and read as 0.
    struct
    {
        const wchar_t* text;
        bool value;
    } booleans[] = {{L"1", true}, {L"  -3", true}, {L"0", false}, {L"", false}, {L"yes", false}, {L"2x", true}};
    for (const auto& b : booleans)
        EXPECT_EQ(b.value, EncoderPropertyIsTrue(b.text)) << Utf8(b.text);
}

TEST_F(EncoderHostTest, EncoderMainRegistersItsFourEncoders)
{
    ASSERT_EQ(0, RegisterEncoderMain());
    struct Case
    {
        const wchar_t* name;
        const wchar_t* extension;
        bool valid;
        bool uncompressedWav;
    } cases[] = {
        {L"FLAC Encoder", L"flac", true, false},
        {L"Uncompressed Wave", L"wav", true, true},
        {L"AIFF Encoder", L"aiff", true, false},
        {L"Apple Lossless Audio Codec (ALAC)", L"m4a", true, false},
    };
    for (const Case& c : cases)
    {
        CEncoderPlugin plugin(c.name, L"File Conversion");
        EXPECT_TRUE(plugin.Load(nullptr, true)) << Utf8(c.name);
        EXPECT_EQ(c.extension, std::wstring(plugin.GetProperty(L"Extension")));
        EXPECT_EQ(c.valid, plugin.IsValid());
        EXPECT_TRUE(EncoderSupportsBufferInput(plugin));
        EXPECT_EQ(c.uncompressedWav, EncoderPropertyIsTrue(plugin.GetProperty(L"Uncompressed WAV Output")));
        EXPECT_FALSE(IsEncoderConfigurable(plugin));
    }
}

// ---- encoder settings and convert modes ----

class EncoderSettingsTest : public EncoderHostTest
{
protected:
    void SetUp() override
    {
        EncoderHostTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be asked for here before
        // anything is registered.
        if (IsSkipped())
            return;
        ASSERT_EQ(0, RegisterEncoderMain());
        RegisterFixture(L"MP3 Encoder");
        RegisterFixture(L"MP3 Encoder VBR");
        // This version cannot be loaded, so the name must not turn up in the lists that the tests
        // below expect.
        RegisterFixture(L"Old Encoder", kBufferInput, 4);
    }
    static std::vector<std::wstring> Listed(const CEncoderSettings& settings)
    {
        // The names are sorted so that the tests do not depend on the order in which the
        // registrations are enumerated.
        std::vector<std::wstring> names;
        for (int i = 0; i < settings.GetEncoderCount(); ++i)
            names.push_back(settings.GetEncoder(i)->GetName().GetString());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EncoderSettingsTest, TheListHoldsVersionFiveEncodersExceptTheVBRName)
{
    CEncoderSettings settings(L"", 1, L"Options", nullptr, false);
    // The extra parentheses keep the macro from splitting the braced list at its commas. "MP3
    // Encoder VBR" is registered with a good version and still has to be missing.
    EXPECT_EQ((std::vector<std::wstring>{L"AIFF Encoder", L"Apple Lossless Audio Codec (ALAC)", L"FLAC Encoder",
                                         L"MP3 Encoder", L"Uncompressed Wave"}),
              Listed(settings));
    EXPECT_EQ(L"MP3 Encoder", std::wstring(settings.GetDefaultEncoderName()));
    EXPECT_TRUE(settings.GetFallbackEncoderName().IsEmpty());
    // Nothing stored: the default name selects the listed "MP3 Encoder".
    EXPECT_EQ(L"MP3 Encoder", std::wstring(settings.GetCurrentEncoderName()));
    // The encoders keep their settings per settings key.
    EXPECT_EQ(L"Settings (Options)", std::wstring(settings.GetCurrentEncoder()->GetSettingsValueName()));
    EXPECT_EQ(1, settings.GetConvertMode());
}

TEST_F(EncoderSettingsTest, TheNameFilterMatchesExactly)
{
    KvStringArray names;
    names.Add(L"FLAC Encoder");
    // The registered name is "Uncompressed Wave"; the difference in case is enough to keep it out
    // of the list.
    names.Add(L"uncompressed wave");
    CEncoderSettings settings(L"FLAC Encoder", 0, L"Options", &names, false);
    EXPECT_EQ((std::vector<std::wstring>{L"FLAC Encoder"}), Listed(settings));

    // Streaming only: the fixture answers "1", encodermain's WAV and FLAC too.
    CEncoderSettings streaming(L"", 0, L"Options", nullptr, true);
    EXPECT_EQ((std::vector<std::wstring>{L"FLAC Encoder", L"MP3 Encoder", L"Uncompressed Wave"}),
              Listed(streaming));
}

TEST_F(EncoderSettingsTest, AnEmptySettingsKeyUsesTheDefaultsAndConvertsEverything)
{
    CEncoderSettings settings(L"FLAC Encoder", 2, L"", nullptr, false);
    EXPECT_EQ(95, settings.GetNormalizationLevel());
    EXPECT_TRUE(settings.GetDeleteWaveFiles());
    EXPECT_TRUE(settings.GetEncodeOnTheFly());
    EXPECT_FALSE(settings.GetNormalizationEnabled());
    EXPECT_EQ(2, settings.GetConvertMode());
    EXPECT_EQ(L"FLAC Encoder", std::wstring(settings.GetCurrentEncoderName()));
    // The mode is 2 and the encoder is FLAC, which would leave a "flac" file alone if a settings
    // key were given. With an empty key even that file is converted.
    for (const wchar_t* extension : {L"flac", L"wav", L""})
        EXPECT_FALSE(settings.IsOriginalKept(extension));
}

TEST_F(EncoderSettingsTest, ConvertModesDecideWhichFilesStayAsTheyAre)
{
    CEncoderSettings settings(L"FLAC Encoder", 0, L"Options", nullptr, false);
    ASSERT_EQ(L"flac", std::wstring(settings.GetCurrentEncoderExtension()));
    struct Case
    {
        // Mode 0 keeps the original and mode 1 converts it; 2 and 3 keep it when its extension
        // equals the current encoder's, here "flac". The comparison is case-sensitive, so "FLAC"
        // is converted in mode 2. The value 7, beyond the seven names GetConvertModeNames can
        // give, acts like 0 here.
        int mode;
        const wchar_t* extension;
        bool kept;
    } cases[] = {
        {0, L"wav", true},   {1, L"flac", false}, {2, L"flac", true},  {2, L"FLAC", false},
        {2, L"wav", false},  {3, L"flac", true},  {3, L"wav", false},  {7, L"wav", true},
    };
    for (const Case& c : cases)
    {
        settings.SetConvertMode(c.mode);
        EXPECT_EQ(c.kept, settings.IsOriginalKept(c.extension)) << c.mode << " " << Utf8(c.extension);
    }
}

TEST_F(EncoderSettingsTest, OptionsAreStoredAndReadBack)
{
    {
        KvOptionsKey key(L"Options", false);
        key.WriteString(L"Encoder Name", L"AIFF Encoder");
        key.WriteInt(L"Delete Wave Files", 0);
        key.WriteInt(L"Encoder Normalization Level", 80);
        key.WriteInt(L"Encoder Enable Normalization", 1);
        key.WriteInt(L"Convert Mode", 3);
        key.WriteInt(L"Encode On The Fly", 0);
    }
    // The constructor's name and mode are only defaults. The stored values win: AIFF Encoder over
    // FLAC Encoder, and mode 3 over 1.
    CEncoderSettings settings(L"FLAC Encoder", 1, L"Options", nullptr, false);
    EXPECT_EQ(L"AIFF Encoder", std::wstring(settings.GetCurrentEncoderName()));
    EXPECT_FALSE(settings.GetDeleteWaveFiles());
    EXPECT_EQ(80, settings.GetNormalizationLevel());
    EXPECT_TRUE(settings.GetNormalizationEnabled());
    EXPECT_EQ(3, settings.GetConvertMode());
    EXPECT_FALSE(settings.CanEncodeOnTheFly());
    EXPECT_FALSE(settings.CurrentEncoderWritesUncompressedWAV());

    settings.SelectEncoderByName(L"Uncompressed Wave");
    settings.SetConvertMode(2);
    settings.SaveSettings();
    KvOptionsKey key(L"Options", false);
    EXPECT_EQ(L"Uncompressed Wave", std::wstring(key.ReadString(L"Encoder Name", L"")));
    EXPECT_EQ(2, key.ReadInt(L"Convert Mode", -1));
    // Options that were not changed since loading have to survive the save with their stored
    // values.
    EXPECT_EQ(0, key.ReadInt(L"Encode On The Fly", -1));
    EXPECT_EQ(1, key.ReadInt(L"Encoder Enable Normalization", -1));
}

TEST_F(EncoderSettingsTest, SavingWithNothingSelectedKeepsTheStoredName)
{
    {
        KvOptionsKey key(L"Options", false);
        key.WriteString(L"Encoder Name", L"Gone Encoder");
    }
    CEncoderSettings settings(L"Also Gone", 0, L"Options", nullptr, false);
    EXPECT_EQ(nullptr, settings.GetCurrentEncoder());
    // Neither the stored nor the default name is registered, so nothing is selected and the
    // default name is reported. A name from this call is therefore no proof that an encoder
    // exists; GetCurrentEncoder has to be checked.
    EXPECT_EQ(L"Also Gone", std::wstring(settings.GetCurrentEncoderName()));
    // Without an encoder this answers true, while the extension below is empty.
    EXPECT_TRUE(settings.CurrentEncoderSupportsBufferInput());
    EXPECT_TRUE(settings.GetCurrentEncoderExtension().IsEmpty());
    settings.SaveSettings();
    // The default name reported above must not replace the stored one, or saving would lose the
    // user's choice while its plug-in is absent.
    EXPECT_EQ(L"Gone Encoder", std::wstring(KvOptionsKey(L"Options", false).ReadString(L"Encoder Name", L"")));

    // Index selection stays within the list.
    settings.SelectEncoderByIndex(99);
    // An index past the end leaves the selection as it was, which is -1 here because nothing had
    // been selected.
    EXPECT_EQ(-1, settings.GetSelection());
    settings.SelectEncoderByIndex(0);
    EXPECT_EQ(0, settings.GetSelection());
}

TEST_F(EncoderSettingsTest, EnsureValidEncoderFallsBack)
{
    // Registered, but its library makes no encoder object.
    RegisterFixture(L"Null Encoder", kNoObject);
    {
        KvOptionsKey key(L"Options", false);
        key.WriteString(L"Encoder Name", L"Null Encoder");
    }
    CEncoderSettings settings(L"", 0, L"Options", nullptr, false);
    // With false the encoder is only tested; with true a failing one is also replaced. No default
    // was named here, so the replacement is "MP3 Encoder", and the last check shows that it stays
    // selected.
    EXPECT_FALSE(settings.EnsureValidEncoder(false));
    EXPECT_TRUE(settings.EnsureValidEncoder(true));
    EXPECT_EQ(L"MP3 Encoder", std::wstring(settings.GetCurrentEncoderName()));
    EXPECT_TRUE(settings.EnsureValidEncoder(false));

    CEncoderSettings named(L"FLAC Encoder", 0, L"Other", nullptr, false);
    // The encoder is listed and can be selected, since its failure to make an object shows only
    // when it is loaded. The replacement is now the default given to the constructor, FLAC
    // Encoder.
    named.SelectEncoderByName(L"Null Encoder");
    EXPECT_TRUE(named.EnsureValidEncoder(true));
    EXPECT_EQ(L"FLAC Encoder", std::wstring(named.GetCurrentEncoderName()));
}

TEST_F(EncoderSettingsTest, ConfiguringTellsTheWindow)
{
    // The hooks are plain function pointers, so their lambdas cannot capture anything; the list
    // has to be static to be reachable from them. It outlives the test, hence the clear before
    // use.
    static std::vector<std::pair<uintptr_t, int>> posts;
    posts.clear();
    // The first hook tells whether a window exists and accepts 77 alone, so configuring for window
    // 78 posts nothing.
    KvEncoderHostWindowHooks hooks = {[](uintptr_t window) { return window == 77; },
                                      [](uintptr_t window, int command) { posts.push_back({window, command}); },
                                      nullptr};
    KvSetEncoderHostWindowHooks(hooks);
    CEncoderSettings settings(L"MP3 Encoder", 0, L"Options", nullptr, false);
    settings.SetWindow(77);
    settings.ConfigureCurrentEncoder();
    settings.SetWindow(78);
    settings.ConfigureCurrentEncoder();
    // encodermain's encoders have no configuration: a message, no post.
    settings.SelectEncoderByName(L"FLAC Encoder");
    settings.SetWindow(77);
    settings.ConfigureCurrentEncoder();
    // The hooks are global and would otherwise stay in force for the tests that run after this
    // one.
    KvSetEncoderHostWindowHooks(KvEncoderHostWindowHooks{nullptr, nullptr, nullptr});
    // Three configure calls leave one post: window 78 does not exist, and FLAC Encoder has nothing
    // to configure.
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(77u, posts[0].first);
    EXPECT_EQ(34078, posts[0].second);
    EXPECT_EQ(L"configured settings",
              std::wstring(KvOptionsKey(L"Plugins\\Encoders\\MP3 Encoder", false)
                               .ReadString(L"Settings (Options)", L"")));
}

TEST(ConvertModeNamesTest, ThreeOrFourNamesInValueOrder)
{
    KvStringArray names;
    GetConvertModeNames(names, false);
    ASSERT_EQ(3, names.GetCount());
    EXPECT_EQ(L"Original", std::wstring(names.GetAt(0)));
    EXPECT_EQ(L"Specified output format only when necessary", std::wstring(names.GetAt(2)));
    GetConvertModeNames(names, true);
    // The array still holds three names from the first call, so a count of 7 instead of 10 shows
    // that it is refilled and not extended. A name's index is the mode value it describes.
    ASSERT_EQ(7, names.GetCount());
    EXPECT_EQ(L"Specified output format only when necessary (including high bitrates)",
              std::wstring(names.GetAt(6)));
}

} // namespace
