// The UITS road with the plug-in-backed file access installed, over DSD
// files: the media hash over the plug-in's byte range (the sound data), the
// payload stored in a DSF file's tag and read back, DSDIFF files that take
// none, and a file without sound data that gets no hash.
#include "plugins/common/UITSRoadTest.h"

#include "DSDTestSupport.h"

using namespace plugintest;

namespace {

class DSDUITSTest : public UITSRoadTest
{
protected:
    std::string Gen(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {KV_DSD_GEN, "--out", File(name)};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(0, RunQuiet(args)) << name;
        return File(name);
    }
};

TEST_F(DSDUITSTest, PayloadRoadThroughThePlugin)
{
    KvBuffer key;
    uitstest::LoadPrivateKey(key);
    const std::string path = Gen("road.dsf", {"--seconds", "0.3"});
    const std::string audio = ReadFile(path).substr(92);
    const KvFilename file(Wide(path).GetString());

    const std::string range = AccessField(file, L"UITS Media Hash Byte Range");
    EXPECT_EQ("92-" + std::to_string(ReadFile(path).size()), range);
    KvString metadata(Metadata);
    ASSERT_TRUE(AddUITSMediaHash(file, metadata));
    const std::string hash = MediaElementHash(metadata);
    EXPECT_EQ(DdSha256(path, range), hash) << range;
    EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));

    const KvString document = CreateUITSPayload(metadata, key, KeyId);
    ASSERT_FALSE(document.IsEmpty());
    EXPECT_EQ(1, SetUITSPayloadInFile(file, document));
    EXPECT_EQ(Utf8(document), AccessField(file, L"UITS Payload"));
    // The tag follows the sound data, which the hash still describes.
    EXPECT_TRUE(ReadFile(path).substr(92, audio.size()) == audio);
    EXPECT_EQ(range, AccessField(file, L"UITS Media Hash Byte Range"));
    EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
    EXPECT_EQ(DdSha256(path, range), hash);
    EXPECT_TRUE(SignatureVerifies(document, metadata));
}

TEST_F(DSDUITSTest, DSDIFFFilesTakeNoPayloadAndEmptyFilesNoHash)
{
    const std::string dff = Gen("plain.dff", {"--seconds", "0.1"});
    const std::string before = ReadFile(dff);
    const KvFilename plain(Wide(dff).GetString());
    const std::string range = AccessField(plain, L"UITS Media Hash Byte Range");
    EXPECT_EQ(DdSha256(dff, range), Utf8(GetUITSMediaHash(plain))) << range;
    EXPECT_EQ(0, SetUITSPayloadInFile(plain, L"<uits/>"));
    EXPECT_TRUE(ReadFile(dff) == before);

    // A DSF file without sound data: a range the hash refuses, not the
    // whole file.
    const std::string empty = Gen("empty.dsf", {"--bytes", "0"});
    const KvFilename none(Wide(empty).GetString());
    EXPECT_EQ("0-0", AccessField(none, L"UITS Media Hash Byte Range"));
    EXPECT_TRUE(GetUITSMediaHash(none).IsEmpty());
}

} // namespace
