// Files made by ffmpeg read into a box tree and write back byte for byte
// through the stream, the bufferer and the media-data copy; and the payload
// range of the media data, with the short and the long header.
#include "MP4TestSupport.h"

#include "mp4/CMDATAtom.h"

using namespace mp4test;

namespace {

class RoundTrip : public MP4Test
{
protected:
    void SetUp() override
    {
        MP4Test::SetUp();
        if (!HaveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh)";
    }

    // Reads the file into boxes; the scan must end cleanly.
    void ReadBoxes(const std::string& path, CGeneralReader& stream, KvOwnedPtrArray<CAtom, false>& atoms)
    {
        ASSERT_TRUE(stream.Open(kvtest::FromUTF8(path), false)) << path;
        std::string error;
        ScanTopLevel(stream, atoms, error);
        EXPECT_EQ(error, "") << path;
        EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << path;
    }

    // Sizes and writes the boxes into a new file through the reader library.
    bool WriteBoxes(const KvOwnedPtrArray<CAtom, false>& atoms, const std::string& path)
    {
        CGeneralReader out;
        if (!out.Open(kvtest::FromUTF8(path), true))
            return false;
        for (int i = 0; i < atoms.GetCount(); ++i)
            atoms[i]->RecomputeSize();
        try
        {
            for (int i = 0; i < atoms.GetCount(); ++i)
                atoms[i]->Write(out);
        }
        catch (Exception* e)
        {
            ADD_FAILURE() << MessageOf(e);
        }
        out.Close(true);
        return out.GetWriteResult();
    }

    // The MD5 of the decoded audio.
    std::string AudioMD5(const std::string& path)
    {
        const std::string out = path + ".md5";
        if (!FFmpeg({"-i", path, "-map", "0:a", "-f", "md5", out}))
            return std::string();
        return ReadFile(out);
    }
};

TEST_F(RoundTrip, FFmpegFilesWriteBackByteForByte)
{
    const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
    const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"aac.m4a", join(tone, {"-c:a", "aac", "-b:a", "64k"})},
        {"alac.m4a", join(tone, {"-c:a", "alac"})},
        {"faststart.m4a", join(tone, {"-c:a", "aac", "-movflags", "+faststart"})},
        {"video.mp4", join(join(picture, tone), {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"})},
    };
    for (const Case& c : cases)
    {
        const std::string source = File(c.name);
        std::vector<std::string> args = c.args;
        args.push_back(source);
        ASSERT_TRUE(FFmpeg(args)) << c.name;
        CGeneralReader stream;
        KvOwnedPtrArray<CAtom, false> atoms;
        ReadBoxes(source, stream, atoms);
        ASSERT_GT(atoms.GetCount(), 2) << c.name;
        const std::string copy = File(std::string("copy-") + c.name);
        EXPECT_TRUE(WriteBoxes(atoms, copy)) << c.name;
        EXPECT_EQ(kvtest::RunQuiet({"cmp", source, copy}), 0) << c.name;
    }
}

TEST_F(RoundTrip, PayloadRangeStartsAfterTheRealHeader)
{
    // An mdat at 32 with a size of 1008.
    const std::string handmade = Box("ftyp", "M4A " + BE32(0) + "M4A mp42") + Box("free", "") +
                                 Box("mdat", std::string(1000, 'm'));
    std::unique_ptr<Tree> tree = ReadTree(handmade);
    ASSERT_EQ(tree->Count(), 3) << tree->error;
    uint64_t start = 0, end = 0;
    EXPECT_TRUE(static_cast<CMDATAtom*>(tree->atoms[2])->GetPayloadRange(start, end));
    EXPECT_EQ(tree->atoms[2]->GetPosition(), 32u);
    EXPECT_EQ(start, 40u);
    EXPECT_EQ(end, 1040u);

    // An ffmpeg file (ftyp, free, mdat, moov) whose free box and mdat header
    // become one 16-byte mdat header; the media data does not move.
    const std::string source = File("tone.m4a");
    ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=1", "-c:a", "aac", source}));
    std::string bytes = ReadFile(source);
    uint64_t freeAt = 0, mdatSize = 0;
    {
        CGeneralReader stream;
        KvOwnedPtrArray<CAtom, false> atoms;
        ReadBoxes(source, stream, atoms);
        ASSERT_GE(atoms.GetCount(), 4);
        ASSERT_EQ(atoms[1]->GetCode(), KvFourCC("free"));
        ASSERT_EQ(atoms[1]->GetSize(), 8u);
        ASSERT_EQ(atoms[2]->GetCode(), KvFourCC("mdat"));
        freeAt = atoms[1]->GetPosition();
        mdatSize = atoms[2]->GetSize();
        static_cast<CMDATAtom*>(atoms[2])->GetPayloadRange(start, end);
        EXPECT_EQ(start, freeAt + 16);
    }
    bytes.replace(size_t(freeAt), 16, BE32(1) + "mdat" + BE64(mdatSize + 8));
    const std::string rewritten = File("tone-long-header.m4a");
    WriteFile(rewritten, bytes);
    const std::string md5 = AudioMD5(source);
    ASSERT_FALSE(md5.empty());
    EXPECT_EQ(AudioMD5(rewritten), md5);

    CGeneralReader stream;
    KvOwnedPtrArray<CAtom, false> atoms;
    ReadBoxes(rewritten, stream, atoms);
    ASSERT_GE(atoms.GetCount(), 3);
    CMDATAtom* mdat = dynamic_cast<CMDATAtom*>(atoms[1]);
    ASSERT_NE(mdat, nullptr);
    EXPECT_EQ(mdat->GetPosition(), freeAt);
    EXPECT_EQ(mdat->GetSize(), mdatSize + 8);
    uint64_t longStart = 0, longEnd = 0;
    EXPECT_TRUE(mdat->GetPayloadRange(longStart, longEnd));
    EXPECT_EQ(longStart, freeAt + 16);
    EXPECT_EQ(longEnd, freeAt + mdatSize + 8);
    EXPECT_EQ(longStart, start);
    EXPECT_EQ(longEnd, end);
}

} // namespace
