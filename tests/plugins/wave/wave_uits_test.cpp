// The UITS road with the plug-in-backed file access installed: the media
// hash over the plug-in's byte range, the payload stored through the
// plug-in and read back, and the file still a sound one.
#include "plugins/common/UITSRoadTest.h"

#include "WaveTestFiles.h"

#include "core/KvBuffer.h"

using namespace plugintest;
using namespace ifftest;

namespace {

class WaveUITSTest : public UITSRoadTest
{
protected:
    void TearDown() override
    {
        SetDoNotWriteTags(0);
        UITSRoadTest::TearDown();
    }

    // The checksum of the audio as sox decodes it.
    std::string AudioSum(const std::string& path)
    {
        const std::string raw = File("audio.raw");
        if (RunQuiet({"sox", path, "-t", "raw", "-L", raw}) != 0)
            return "sox failed";
        return Sha256(raw);
    }
};

TEST_F(WaveUITSTest, PayloadRoadThroughThePlugin)
{
    KvBuffer key;
    uitstest::LoadPrivateKey(key);
    for (const char* name : {"road.wav", "road.aiff"})
    {
        SCOPED_TRACE(name);
        const std::string path = File(name);
        ASSERT_EQ(0, RunQuiet({"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", path, "synth", "1", "sine", "440",
                               "sine", "660"}));
        const std::string audio = AudioSum(path);
        const KvFilename file(Wide(path).GetString());

        const std::string range = AccessField(file, L"UITS Media Hash Byte Range");
        KvString metadata(Metadata);
        ASSERT_TRUE(AddUITSMediaHash(file, metadata));
        const std::string hash = MediaElementHash(metadata);
        EXPECT_EQ(DdSha256(path, range), hash) << range;
        // The built-in access agrees.
        KvSetUITSFileAccessFactory(nullptr);
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        KvInstallPluginUITSFileAccess();

        const KvString document = CreateUITSPayload(metadata, key, KeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(1, SetUITSPayloadInFile(file, document));
        EXPECT_EQ(Utf8(document), AccessField(file, L"UITS Payload"));
        EXPECT_EQ(0, RunQuiet({"sox", "--i", path}));
        EXPECT_EQ(audio, AudioSum(path));
        // The signed hash still describes the file.
        EXPECT_EQ(range, AccessField(file, L"UITS Media Hash Byte Range"));
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        EXPECT_TRUE(SignatureVerifies(document, metadata));
    }
}

TEST_F(WaveUITSTest, ByteRangesAndTheirHashes)
{
    const std::string audio = Pattern(1000);
    const std::string aiff = wavetest::AiffWithDataAt54(audio);
    const std::string wave = wavetest::WaveWithDataAt54(audio);
    WriteFile(File("h.aiff"), aiff);
    WriteFile(File("h.wav"), wave);
    // A temporary name whose type is a property, as the download worker has.
    WriteFile(File("h.part"), aiff);
    KvFilename typed(Wide(File("h.part")).GetString());
    typed.SetProperty(L"FileType", L"aiff");
    struct Case
    {
        KvFilename file;
        const char* range;
        std::string hashed;
    } cases[] = {
        {KvFilename(Wide(File("h.aiff")).GetString()), "46-1054", aiff.substr(46, 1008)},
        {KvFilename(Wide(File("h.wav")).GetString()), "54-1054", wave.substr(54, 1000)},
        {typed, "46-1054", aiff.substr(46, 1008)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.range, AccessField(c.file, L"UITS Media Hash Byte Range"));
        WriteFile(File("expected.bin"), c.hashed);
        EXPECT_EQ(Sha256(File("expected.bin")), Utf8(GetUITSMediaHash(c.file))) << c.range;
    }
}

TEST_F(WaveUITSTest, WhichAccessAFileGets)
{
    const std::string wave = Riff(FmtChunk(1, 1, 8000, 16) + Chunk("data", Pattern(200)));
    // A type of the family that no plug-in registered: the built-in access.
    WriteFile(File("a.wave"), wave);
    EXPECT_EQ("44-244", AccessField(KvFilename(Wide(File("a.wave")).GetString()), L"UITS Media Hash Byte Range"));
    // No plug-in and not of the family: no access, no hash.
    WriteFile(File("a.mp3"), wave);
    EXPECT_EQ("<no access>", AccessField(KvFilename(Wide(File("a.mp3")).GetString()), L"Channels"));
    EXPECT_TRUE(GetUITSMediaHash(KvFilename(Wide(File("a.mp3")).GetString())).IsEmpty());
    // A registered plug-in that the host will not load: nothing, no fallback.
    WriteFile(File("fake.so"), "not a library");
    {
        KvOptionsKey key(L"Plugins\\Input\\kvx", true);
        key.WriteString(L"Path", Wide(File("fake.so")));
        key.WriteInt(L"IVersion", 4);
    }
    WriteFile(File("a.kvx"), wave);
    EXPECT_EQ("<no access>", AccessField(KvFilename(Wide(File("a.kvx")).GetString()), L"Channels"));
    // A file the plug-in cannot open.
    WriteFile(File("bad.wav"), "RIFF");
    EXPECT_EQ("<no access>", AccessField(KvFilename(Wide(File("bad.wav")).GetString()), L"Channels"));
    EXPECT_EQ(0, SetUITSPayloadInFile(KvFilename(Wide(File("bad.wav")).GetString()), L"<uits/>"));
    // The registered plug-in answers for its types.
    WriteFile(File("b.wav"), wave);
    EXPECT_EQ("1", AccessField(KvFilename(Wide(File("b.wav")).GetString()), L"Channels"));
}

TEST_F(WaveUITSTest, TagWritingSwitchedOffStoresNothing)
{
    SetDoNotWriteTags(1);
    for (const char* name : {"off.wav", "off.aiff"})
    {
        const std::string path = File(name);
        ASSERT_EQ(0, RunQuiet({"sox", "-r", "8000", "-n", "-b", "16", path, "synth", "0.1", "sine", "440"}));
        const std::string before = ReadFile(path);
        EXPECT_EQ(0, SetUITSPayloadInFile(KvFilename(Wide(path).GetString()), L"<uits/>")) << name;
        EXPECT_TRUE(ReadFile(path) == before) << name;
    }
}

} // namespace
