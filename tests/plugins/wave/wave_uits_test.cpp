// The UITS road with the plug-in-backed file access installed: the media
// hash over the plug-in's byte range, the payload stored through the
// plug-in and read back, and the file still a sound one.
#include "plugins/common/PluginInstallTree.h"

#include "WaveTestFiles.h"

#include "audioinfo/CUITSPayload.h"
#include "audioinfo/UITSKeySupport.h"
#include "core/KvBuffer.h"
#include "downloader/CPluginUITSFileAccess.h"
#include "system/KvFilename.h"

using namespace plugintest;
using namespace ifftest;

namespace {

const wchar_t kKeyId[] = L"FEDCBA9876543210FEDCBA9876543210FEDCBA98";
const wchar_t kMetadata[] = L"<metadata><nonce>YmFy</nonce><Distributor>Quorvane Store</Distributor>"
                            L"<TID version=\"1\">T-77</TID><UID version=\"1\">U-9</UID></metadata>";

class WaveUITSTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_TRUE(uitstest::Keys().ok) << "openssl could not make a key pair";
        KvInstallPluginUITSFileAccess();
    }
    void TearDown() override
    {
        KvSetUITSFileAccessFactory(nullptr);
        SetDoNotWriteTags(0);
        PluginTest::TearDown();
    }

    std::string Sha256(const std::string& path)
    {
        const std::string out = File("sum.txt");
        if (RunQuiet({"sha256sum", path}, out) != 0)
            return "sha256sum failed";
        return ReadFile(out).substr(0, 64);
    }
    // dd's copy of the bytes [first, end) of a file, hashed by sha256sum.
    std::string DdSha256(const std::string& path, const std::string& range)
    {
        const size_t dash = range.find('-');
        if (dash == std::string::npos)
            return "no range";
        const long long first = std::stoll(range.substr(0, dash));
        const long long end = std::stoll(range.substr(dash + 1));
        const std::string piece = File("piece.bin");
        if (RunQuiet({"dd", "if=" + path, "of=" + piece, "bs=65536", "iflag=skip_bytes,count_bytes",
                      "skip=" + std::to_string(first), "count=" + std::to_string(end - first)}) != 0)
            return "dd failed";
        return Sha256(piece);
    }
    // The checksum of the audio as sox decodes it.
    std::string AudioSum(const std::string& path)
    {
        const std::string raw = File("audio.raw");
        if (RunQuiet({"sox", path, "-t", "raw", "-L", raw}) != 0)
            return "sox failed";
        return Sha256(raw);
    }
    static std::string MediaElementHash(const KvString& metadata)
    {
        const std::string text = Utf8(metadata);
        const std::string open = "<Media algorithm=\"SHA256\">";
        const size_t at = text.find(open);
        return at == std::string::npos ? std::string() : text.substr(at + open.size(), 64);
    }
    static std::string AccessField(const KvFilename& file, const wchar_t* name)
    {
        std::unique_ptr<IKvUITSFileAccess> access(KvGetUITSFileAccessFactory()(file));
        if (!access)
            return "<no access>";
        KvString value;
        return access->GetField(name, value) ? Utf8(value) : std::string("<0>");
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
        KvString metadata(kMetadata);
        ASSERT_TRUE(AddUITSMediaHash(file, metadata));
        const std::string hash = MediaElementHash(metadata);
        EXPECT_EQ(DdSha256(path, range), hash) << range;
        // The built-in access agrees.
        KvSetUITSFileAccessFactory(nullptr);
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        KvInstallPluginUITSFileAccess();

        const KvString document = CreateUITSPayload(metadata, key, kKeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(1, SetUITSPayloadInFile(file, document));
        EXPECT_EQ(Utf8(document), AccessField(file, L"UITS Payload"));
        EXPECT_EQ(0, RunQuiet({"sox", "--i", path}));
        EXPECT_EQ(audio, AudioSum(path));
        // The signed hash still describes the file.
        EXPECT_EQ(range, AccessField(file, L"UITS Media Hash Byte Range"));
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        const std::string signature = Utf8(document).substr(Utf8(document).find("keyID="));
        const size_t from = signature.find('>') + 1;
        EXPECT_TRUE(VerifyUITSSignature(metadata, Wide(signature.substr(from, signature.find('<') - from)),
                                        uitstest::Keys().publicBase64));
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
