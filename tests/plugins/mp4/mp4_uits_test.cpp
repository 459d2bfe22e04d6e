// The UITS road through mp4source: the file access that the downloader
// installs opens M4A files through this plug-in's file information; the
// media hash covers the first media data's payload exactly as dd and
// sha256sum see it, and the signed payload lands in the file's UITS box,
// verified by the tool library and by openssl.
#include "plugins/common/UITSRoadTest.h"

#include "MP4SourceTestFiles.h"

#include "core/KvBuffer.h"

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

class MP4UITSTest : public UITSRoadTest
{
protected:
    // openssl's answer to the payload's signature over the metadata.
    std::string OpensslVerifies(const KvString& document, const KvString& metadata)
    {
        const std::string text = Utf8(document);
        const size_t key = text.find("keyID=");
        if (key == std::string::npos)
            return "no signature";
        const size_t from = text.find('>', key) + 1;
        WriteFile(File("signature.b64"), text.substr(from, text.find('<', from) - from));
        WriteFile(File("metadata.txt"), Utf8(metadata));
        if (RunQuiet({"openssl", "base64", "-d", "-A", "-in", File("signature.b64"), "-out", File("signature.bin")}) !=
            0)
            return "base64 failed";
        RunQuiet({"openssl", "dgst", "-sha256", "-verify", uitstest::Keys().publicPem, "-signature",
                  File("signature.bin"), File("metadata.txt")},
                 File("verify.txt"));
        return ReadFile(File("verify.txt"));
    }
    static std::string Piece(const std::string& bytes, const std::string& range)
    {
        const size_t dash = range.find('-');
        const size_t first = size_t(std::stoull(range.substr(0, dash)));
        return bytes.substr(first, size_t(std::stoull(range.substr(dash + 1))) - first);
    }
};

TEST_F(MP4UITSTest, PayloadRoadThroughThePlugin)
{
    KvBuffer key;
    uitstest::LoadPrivateKey(key);
    const std::string tones = "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*550*t):s=44100:d=1.5";
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"AAC", {"-c:a", "aac"}},
        {"AAC, movie first", {"-c:a", "aac", "-movflags", "+faststart"}},
        {"Apple Lossless", {"-c:a", "alac"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("road.m4a");
        std::vector<std::string> args = {"-f", "lavfi", "-i", tones};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(path);
        ASSERT_TRUE(FFmpeg(args));
        const KvFilename file(Wide(path).GetString());

        const std::string range = AccessField(file, L"UITS Media Hash Byte Range");
        const std::string media = Piece(ReadFile(path), range);
        ASSERT_GT(media.size(), 1000u);
        KvString metadata(Metadata);
        ASSERT_TRUE(AddUITSMediaHash(file, metadata));
        const std::string hash = MediaElementHash(metadata);
        EXPECT_EQ(DdSha256(path, range), hash);

        const KvString document = CreateUITSPayload(metadata, key, KeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(1, SetUITSPayloadInFile(file, document));
        EXPECT_NE(std::string::npos, ReadFile(path).find(Utf8(document)));
        // The media data moved at most; its bytes and their hash did not change.
        const std::string after = AccessField(file, L"UITS Media Hash Byte Range");
        EXPECT_TRUE(Piece(ReadFile(path), after) == media);
        EXPECT_EQ(hash, Utf8(GetUITSMediaHash(file)));
        EXPECT_TRUE(SignatureVerifies(document, metadata));
        EXPECT_EQ("Verified OK\n", OpensslVerifies(document, metadata));
        // ffmpeg still reads the whole file.
        EXPECT_TRUE(FFmpeg({"-i", path, "-f", "null", "-"}));
        unlink(path.c_str());
    }
}

} // namespace
