// The UITS road over M4A files with the landed UITS code: a file access
// over CMP4File answers the media-data range and takes the payload; the
// media hash, the signed payload and its box are then checked with
// sha256sum, openssl and the other programs that read the file.
#include "FFprobeSupport.h"
#include "TagTestSupport.h"

#include "audioinfo/CUITSPayload.h"
#include "audioinfo/UITSKeySupport.h"
#include "mp4/CUUIDAtom.h"


using namespace mp4test;

namespace {

const wchar_t kKeyId[] = L"0123456789ABCDEF0123456789ABCDEF01234567";
const wchar_t kMetadata[] = L"<metadata><nonce>Zm9v</nonce><Distributor>Quorvane Store</Distributor>"
                            L"<TID version=\"1\">T-26</TID><UID version=\"1\">U-4</UID></metadata>";

// The file access the MP4 input plug-in gives the UITS code, over the
// library alone: the range of the first media data and the payload field.
class CMP4FileAccess : public IKvUITSFileAccess
{
public:
    explicit CMP4FileAccess(const KvString& path)
    {
        m_open = m_file.Open(path) && m_file.ReadTopLevelAtoms() && m_file.Validate();
    }
    bool IsOpen() const { return m_open; }
    bool GetField(const wchar_t* name, KvString& value) override
    {
        if (KvString(name) == L"UITS Media Hash Byte Range")
        {
            uint64_t start = 0, end = 0;
            if (!m_file.GetMediaDataRange(start, end))
                return false;
            value = K(std::to_string(start) + "-" + std::to_string(end));
            return true;
        }
        KvPropertyMap tags;
        m_file.GetTags(tags);
        value = tags.GetProperty(name);
        return !value.IsEmpty();
    }
    bool SetField(const wchar_t* name, const wchar_t* value) override { return m_file.SetProperty(name, value); }
    int Close() override { return m_file.Close() ? 1 : 0; }

private:
    CMP4File m_file{false};
    bool m_open = false;
};

IKvUITSFileAccess* OpenMP4Access(const KvFilename& file)
{
    CMP4FileAccess* access = new CMP4FileAccess(file.GetLocalPath());
    if (access->IsOpen())
        return access;
    delete access;
    return nullptr;
}

class UITSRoad : public FFmpegTest
{
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(uitstest::Keys().ok) << "openssl could not make a key pair";
        KvSetUITSFileAccessFactory(&OpenMP4Access);
        uitstest::LoadPrivateKey(m_key);
    }
    void TearDown() override { KvSetUITSFileAccessFactory(nullptr); }

    std::string Sha256Of(const std::string& bytes)
    {
        WriteFile(File("bytes.bin"), bytes);
        if (kvtest::RunQuiet({"sha256sum", File("bytes.bin")}, File("sum.txt")) != 0)
            return "sha256sum failed";
        return ReadFile(File("sum.txt")).substr(0, 64);
    }
    static std::pair<uint64_t, uint64_t> Range(const std::string& text)
    {
        const size_t dash = text.find('-');
        return {std::stoull(text.substr(0, dash)), std::stoull(text.substr(dash + 1))};
    }
    std::string RangeField(const std::string& path)
    {
        std::unique_ptr<IKvUITSFileAccess> access(OpenMP4Access(KvFilename(K(path))));
        KvString value;
        return access && access->GetField(L"UITS Media Hash Byte Range", value) ? U(value) : "<none>";
    }
    // openssl's answer to the payload's signature of the metadata.
    std::string OpensslVerifies(const std::string& document, const std::string& metadata)
    {
        const size_t key = document.find("keyID=");
        if (key == std::string::npos)
            return "no signature";
        const size_t from = document.find('>', key) + 1;
        WriteFile(File("signature.b64"), document.substr(from, document.find('<', from) - from));
        WriteFile(File("metadata.txt"), metadata);
        if (kvtest::RunQuiet({"openssl", "base64", "-d", "-A", "-in", File("signature.b64"), "-out",
                              File("signature.bin")}) != 0)
            return "base64 failed";
        kvtest::RunQuiet({"openssl", "dgst", "-sha256", "-verify", uitstest::Keys().publicPem, "-signature",
                          File("signature.bin"), File("metadata.txt")},
                         File("verify.txt"));
        return ReadFile(File("verify.txt"));
    }
    // The whole road on one file; the range the payload signs is expected
    // to hold the same bytes before and after, at the place given.
    void Walk(const std::string& path, const std::pair<uint64_t, uint64_t>& expectedAfter)
    {
        const std::string audio = AudioMD5(path, File("md5.txt"));
        const std::string rangeText = RangeField(path);
        const auto range = Range(rangeText);
        const std::string before = ReadFile(path);
        const std::string media = before.substr(size_t(range.first), size_t(range.second - range.first));
        const KvFilename file(K(path));
        KvString metadata(kMetadata);
        ASSERT_TRUE(AddUITSMediaHash(file, metadata));
        const std::string text = U(metadata);
        const std::string open = "<Media algorithm=\"SHA256\">";
        ASSERT_NE(text.find(open), std::string::npos) << text;
        const std::string hash = text.substr(text.find(open) + open.size(), 64);
        EXPECT_EQ(hash, Sha256Of(media));
        const KvString document = CreateUITSPayload(metadata, m_key, kKeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(SetUITSPayloadInFile(file, document), 1);

        // The payload is in the last box, and the range it signs holds the
        // bytes it held.
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << f.error;
        CUUIDAtom* box = f.file.GetUITSPayloadAtom();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(f.file.GetTopLevelAtom(f.file.GetTopLevelCount() - 1), box);
        KvString stored;
        EXPECT_TRUE(box->GetPayloadText(stored));
        EXPECT_EQ(U(stored), U(document));
        const std::string afterText = RangeField(path);
        EXPECT_EQ(Range(afterText), expectedAfter);
        const std::string after = ReadFile(path);
        EXPECT_EQ(after.substr(size_t(expectedAfter.first), size_t(expectedAfter.second - expectedAfter.first)), media);
        EXPECT_EQ(U(GetUITSMediaHash(file)), hash);
        // The signature holds, by this system's check and by openssl's.
        const std::string documentText = U(document);
        const size_t key = documentText.find("keyID=");
        const size_t from = documentText.find('>', key) + 1;
        EXPECT_TRUE(VerifyUITSSignature(metadata, K(documentText.substr(from, documentText.find('<', from) - from)),
                                        uitstest::Keys().publicBase64));
        EXPECT_EQ(OpensslVerifies(documentText, text), "Verified OK\n");
        // The other programs still read the file, and its audio.
        EXPECT_EQ(Python("from mutagen.mp4 import MP4\nimport sys\nMP4(sys.argv[1]).pprint()", {path}, File("m.txt")),
                  0);
        EXPECT_EQ(AudioMD5(path, File("md5.txt")), audio);
    }

    KvBuffer m_key;
};

TEST_F(UITSRoad, PayloadThroughTheLibrary)
{
    for (const char* codec : {"aac", "alac"})
    {
        for (bool faststart : {true, false})
        {
            SCOPED_TRACE(std::string(codec) + (faststart ? " moov first" : " moov last"));
            const std::string path = File(std::string("road-") + codec + ".m4a");
            std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=550:duration=1", "-c:a", codec,
                                             "-metadata", "title=Road"};
            if (faststart)
                args.insert(args.end(), {"-movflags", "+faststart"});
            args.push_back(path);
            ASSERT_TRUE(FFmpeg(args));
            // Only the payload is added: every box before the media data
            // keeps its size, so the media data stays where it was.
            Walk(path, Range(RangeField(path)));
            // A second payload replaces the first in the same box.
            KvString metadata(kMetadata);
            ASSERT_TRUE(AddUITSMediaHash(KvFilename(K(path)), metadata));
            EXPECT_EQ(SetUITSPayloadInFile(KvFilename(K(path)), CreateUITSPayload(metadata, m_key, kKeyId)), 1);
            OpenedFile f(path);
            ASSERT_TRUE(f.ok);
            int boxes = 0;
            for (int i = 0; i < f.file.GetTopLevelCount(); ++i)
                boxes += f.file.GetTopLevelAtom(i)->GetCode() == KvFourCC("uuid") ? 1 : 0;
            EXPECT_EQ(boxes, 1);
        }
    }
}

TEST_F(UITSRoad, ALongMediaDataHeaderIsSavedShort)
{
    // ffmpeg writes ftyp, free (8 bytes), mdat: the free box and the mdat
    // header become one 16-byte mdat header over the same media data.
    const std::string made = File("made.m4a");
    ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "alac", made}));
    std::string bytes = ReadFile(made);
    const size_t freeAt = bytes.find("free") - 4;
    ASSERT_EQ(bytes.compare(freeAt, 8, BE32(8) + "free"), 0);
    const uint32_t mdatSize = (uint8_t(bytes[freeAt + 8]) << 24) | (uint8_t(bytes[freeAt + 9]) << 16) |
                              (uint8_t(bytes[freeAt + 10]) << 8) | uint8_t(bytes[freeAt + 11]);
    ASSERT_EQ(bytes.compare(freeAt + 12, 4, "mdat"), 0);
    bytes.replace(freeAt, 16, BE32(1) + "mdat" + BE64(uint64_t(mdatSize) + 8));
    const std::string path = File("long.m4a");
    WriteFile(path, bytes);
    // The hash covers the payload from the box's position + 16; the saved
    // box has the short header, so its payload starts 8 bytes earlier.
    const auto range = Range(RangeField(path));
    EXPECT_EQ(range.first, freeAt + 16);
    EXPECT_EQ(range.second, freeAt + 8 + mdatSize);
    Walk(path, {freeAt + 8, freeAt + mdatSize});
}

} // namespace
