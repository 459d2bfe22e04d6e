/*
 * Checks reading, tagging and rewriting of audio containers by writing real files to a scratch
 * directory and comparing the results byte for byte. Inputs come from sox or are assembled by hand
 * from chunk helpers, and sox also acts as an independent decoder, so parser and expected audio do
 * not share code. The usual path is to create a file, open a CIFFInfo on it, change fields, close
 * it so that the change reaches the disk, then open a fresh object and read back. Steps on one
 * file build on each other, so their order matters. Where a save must fail or do nothing, the
 * file's bytes are captured beforehand and compared afterwards.
 */
#include "IFFTestSupport.h"

#include "audioinfo/CID3v2Tag.h"
#include "audioinfo/CIFFInfo.h"
#include "audioinfo/CIFFLayouts.h"
#include "core/KvBuffer.h"
#include "system/KvFilename.h"

#include <functional>
#include <memory>

using namespace ifftest;

namespace {

// Shared helpers for the tests below. The sox helpers need the program installed, so tests that
// use them first assert HaveProgram("sox"); the tests with hand-made files run without it.
class IFFInfoTest : public AudioTest
{
protected:
    // Hands the object back even when Open gives an unexpected result, because EXPECT_EQ does not
    // stop the test. A caller that depends on an open file must check that itself. Pass -1 as
    // expect for a file that has to be rejected.
    std::unique_ptr<CIFFInfo> OpenInfo(const std::string& path, int expect = 0)
    {
        std::unique_ptr<CIFFInfo> info(CreateIFFInfo(KvFilename(Wide(path).c_str())));
        EXPECT_EQ(info->Open(Wide(path).c_str(), true), expect) << path;
        return info;
    }

    // The audio through ReadFrames, all of it.
    std::string ReadAllFrames(CIFFInfo& info)
    {
        const int64_t frames = info.GetTotalFrames();
        // The 16 spare bytes keep &out[0] usable even for an empty data chunk. The buffer is cut
        // down below to what was really delivered.
        std::string out(size_t(info.GetDataSize() + 16), '\0');
        int64_t got = -1;
        EXPECT_EQ(info.ReadFrames(&out[0], 0, frames, &got, false), 0);
        // ReadFrames reports bytes here, not frames. Since whole frames are requested, a partial
        // frame at the end of the data is left out: 1001 bytes with 4-byte frames give 250 frames,
        // so 1000 bytes. The -1 set above becomes an empty string if the call never fills it in.
        out.resize(size_t(got < 0 ? 0 : got));
        return out;
    }

    // The bytes sox decodes, as little-endian signed integers.
    std::string SoxRaw(const std::string& path, int bits)
    {
        const std::string raw = path + ".raw";
        // A failed run returns a text instead of stopping the test, so that a comparison with real
        // audio bytes fails at the caller.
        if (ifftest::Run({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", std::to_string(bits), "-L", raw}) != 0)
            return "sox failed";
        const std::string bytes = ReadFile(raw);
        unlink(raw.c_str());
        return bytes;
    }

    // Makes a 0.05 second test tone, 400 frames at 8000 Hz. The file type follows from the
    // extension in name. Since extra becomes a single argument, an option and its value must be
    // joined, as in "-eunsigned-integer".
    std::string Sox(const std::string& name, int rate, int bits, int channels, const char* extra = nullptr)
    {
        const std::string path = File(name);
        std::vector<std::string> args = {"sox", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits),
                                         "-c", std::to_string(channels)};
        if (extra)
            args.push_back(extra);
        // The path has to come after the format options, which sox applies to the file that
        // follows them, and before "synth", which starts the effects.
        args.insert(args.end(), {path, "synth", "0.05", "sine", "440", "sine", "660"});
        EXPECT_EQ(ifftest::Run(args), 0) << name;
        return path;
    }
};

// Runs the full cross product of the lists, 6 * 3 * 2 * 2 = 72 files. Expected values come from
// the requested format or from sox's own frame count, not from the class under test.
TEST_F(IFFInfoTest, SoxFilesParseToTheirFormat)
{
    ASSERT_TRUE(HaveProgram("sox"));
    const char* types[] = {"wav", "aiff", "aifc", "au", "w64", "caf"};
    const int rates[] = {8000, 44100, 96000};
    const int bits[] = {16, 24};
    const int channels[] = {1, 2};
    for (const char* type : types)
        for (int rate : rates)
            for (int b : bits)
                for (int ch : channels)
                {
                    const std::string name = std::string("s") + std::to_string(rate) + "_" + std::to_string(b) +
                                             "_" + std::to_string(ch) + "." + type;
                    SCOPED_TRACE(name);
                    const std::string path = Sox(name, rate, b, ch);
                    std::string frames;
                    // Prints the number of frames, that is samples per channel, which is why
                    // GetTotalSamples is expected to be this number times the channel count.
                    ASSERT_EQ(ifftest::Run({"sox", "--i", "-s", path}, &frames), 0);
                    std::unique_ptr<CIFFInfo> info = OpenInfo(path);
                    // Must stop the test here, as the getters below would have nothing to report
                    // for a file that did not open.
                    ASSERT_TRUE(info->IsOpen());
                    EXPECT_EQ(info->GetSampleRate(), rate);
                    EXPECT_EQ(info->GetChannels(), ch);
                    EXPECT_EQ(info->GetValidBitsPerSample(), b);
                    // Bytes per frame: stereo at 24 bits gives 2 * 24 / 8 = 6, so 24-bit samples
                    // are packed in three bytes and not widened to four.
                    EXPECT_EQ(info->GetBlockAlign(), ch * b / 8);
                    EXPECT_EQ(info->GetTotalFrames(), std::stoll(frames));
                    EXPECT_EQ(info->GetTotalSamples(), std::stoll(frames) * ch);
                    EXPECT_EQ(info->GetFormat().formatTag, 1);
                    EXPECT_FALSE(info->GetFormat().IsFloat());
                    // Header, audio and what follows the audio must cover the file without gap or
                    // overlap. An offset that is off by a pad byte shows up here.
                    EXPECT_EQ(info->GetDataOffset() + info->GetDataSize() + info->GetTrailingSize(),
                              info->GetFileSize());
                    // Samples come out as WAV has them: little-endian, signed.
                    EXPECT_TRUE(ReadAllFrames(*info) == SoxRaw(path, b));
                }
}

TEST_F(IFFInfoTest, EightBitSamplesComeOutUnsigned)
{
    ASSERT_TRUE(HaveProgram("sox"));
    // Signed in AIFF, AU and CAF, unsigned in WAV and Wave64; always unsigned out.
    for (const char* name : {"u8.wav", "s8.aiff", "s8.au", "u8.w64", "s8.caf"})
    {
        // The first letter of the name selects the encoding in which the file is stored. The
        // expected output is unsigned in both cases.
        const std::string path = Sox(name, 8000, 8, 2, name[0] == 'u' ? "-eunsigned-integer" : "-esigned-integer");
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        const std::string raw = path + ".raw";
        ASSERT_EQ(ifftest::Run({"sox", path, "-t", "raw", "-e", "unsigned-integer", "-b", "8", raw}), 0);
        EXPECT_TRUE(ReadAllFrames(*info) == ReadFile(raw)) << name;
    }
}

TEST_F(IFFInfoTest, IntegerAndFloatThirtyTwoBits)
{
    ASSERT_TRUE(HaveProgram("sox"));
    // One file to generate, with the encoding given to sox and whether the reader must report
    // floating point. Both encodings are 32 bits wide, so the sample size alone cannot tell them
    // apart.
    struct Case
    {
        const char* name;
        const char* encoding;
        bool isFloat;
    } cases[] = {
        {"i32.wav", "signed-integer", false}, // extensible, PCM subformat
        {"f32.wav", "floating-point", true},
        {"i32.caf", "signed-integer", false},
        {"f32.caf", "floating-point", true},
        {"i32.au", "signed-integer", false},
        {"f32.au", "floating-point", true},
    };
    for (const Case& c : cases)
    {
        const std::string path = File(c.name);
        ASSERT_EQ(ifftest::Run({"sox", "-n", "-r", "48000", "-b", "32", "-e", c.encoding, "-c", "2", path, "synth",
                                "0.02", "sine", "440"}),
                  0);
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        EXPECT_EQ(info->GetFormat().IsFloat(), c.isFloat) << c.name;
        // Tag 3 is IEEE float and 1 is PCM. For i32.wav this means the tag is taken from the
        // subformat, not the extensible marker in the header.
        EXPECT_EQ(info->GetFormatTag(), c.isFloat ? 3 : 1) << c.name;
    }

    // AIFF-C "sowt" holds little-endian integers: integer, bytes untouched.
    const std::string audio = Pattern(64);
    // COMM fields are channels, frames, bits and an 80-bit rate: 64 audio bytes / (2 channels * 4
    // bytes) = 8 frames. The rate's exponent 0x400E less the bias 0x3FFF is 15, so the top 16
    // mantissa bits 0xBB80 read directly as 48000. Lengths are passed to std::string because the
    // literals contain zero bytes.
    std::string comm = BE16(2) + BE32(8) + BE16(32) + std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10) + "sowt" +
                       std::string("\0\0", 2);
    // The two zero words are the SSND offset and block size. They belong to the chunk but not to
    // the audio, so the comparison below also checks that they are skipped.
    const std::string body = "AIFC" + Chunk("COMM", comm, true) + Chunk("SSND", BE32(0) + BE32(0) + audio, true);
    WriteFile(File("sowt.aifc"), "FORM" + BE32(uint32_t(body.size())) + body);
    std::unique_ptr<CIFFInfo> info = OpenInfo(File("sowt.aifc"));
    EXPECT_FALSE(info->GetFormat().IsFloat());
    EXPECT_EQ(info->GetSampleRate(), 48000);
    EXPECT_TRUE(ReadAllFrames(*info) == audio);
}

TEST_F(IFFInfoTest, TagsAndPayloadWrittenIntoSoxFiles)
{
    ASSERT_TRUE(HaveProgram("sox"));
    for (const char* name : {"t.wav", "t.aiff"})
    {
        SCOPED_TRACE(name);
        const std::string path = Sox(name, 44100, 16, 2);
        const std::string audioBefore = SoxRaw(path, 16);
        // Non-ASCII text in the payload, and a title with a character beyond U+FFFF, would expose
        // any narrowing in the conversion on the way to the file and back.
        const std::string payload = "<?xml version=\"1.0\"?><uits:UITS>caf\xC3\xA9</uits:UITS>";
        const std::wstring title = L"Song \u00fc \U0001F3B5";
        {
            std::unique_ptr<CIFFInfo> info = OpenInfo(path);
            ASSERT_TRUE(info->SetFieldValue(L"Name", title.c_str()));
            ASSERT_TRUE(info->SetFieldValue(L"Artist", L"Somebody"));
            ASSERT_TRUE(info->SetFieldValue(L"UITS Payload", Wide(payload).c_str()));
            // There is no call to Save: Close writes the pending fields and returns the outcome.
            // The scope ends before sox reads the file again.
            EXPECT_EQ(info->Close(), 0);
        }
        EXPECT_EQ(ifftest::Run({"sox", "--i", path}), 0);
        EXPECT_TRUE(SoxRaw(path, 16) == audioBefore);
        {
            std::unique_ptr<CIFFInfo> info = OpenInfo(path);
            KvString value;
            ASSERT_TRUE(info->GetFieldValue(L"Name", value));
            EXPECT_EQ(std::wstring(value.GetString()), title);
            // The field was set as "UITS Payload"; the lower-case spelling checks that names are
            // matched without regard to case.
            ASSERT_TRUE(info->GetFieldValue(L"uits payload", value));
            EXPECT_EQ(std::wstring(value.GetString()), Wide(payload));
            // ID3 chunk, then UITS chunk, at the end.
            const KvArray<CIFFChunk>& chunks = info->GetChunks();
            ASSERT_GE(chunks.GetCount(), 2);
            EXPECT_EQ(chunks[chunks.GetCount() - 2].id, info->GetTagChunkID());
            // RIFF has a chunk ID of its own for the payload, while in AIFF it travels in an
            // application chunk.
            EXPECT_EQ(chunks[chunks.GetCount() - 1].id, KvFourCC(std::string(name) == "t.wav" ? "UITS" : "APPL"));
            EXPECT_EQ(int64_t(info->GetContainerSize(nullptr)), 0); // no reader given
            EXPECT_NE(info->GetFormatText().Find(L"Tag: ("), -1);
            // A longer title: the file is written again and the tag still reads back.
            ASSERT_TRUE(info->SetFieldValue(L"Name", L"A much longer title than before, to move things"));
            info->Close();
        }
        const std::string bytes = ReadFile(path);
        // The container size sits at byte 4 in both formats, little-endian in RIFF and big-endian
        // in FORM. It leaves out the 8 bytes of ID and size, hence the file size less 8.
        const uint32_t container = std::string(name) == "t.wav"
                                       ? KvGet32LE(reinterpret_cast<const uint8_t*>(bytes.data() + 4))
                                       : KvGet32BE(reinterpret_cast<const uint8_t*>(bytes.data() + 4));
        EXPECT_EQ(int64_t(container), int64_t(bytes.size()) - 8);
        EXPECT_EQ(ifftest::Run({"sox", "--i", path}), 0);
        EXPECT_TRUE(SoxRaw(path, 16) == audioBefore);
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        KvString value;
        ASSERT_TRUE(info->GetFieldValue(L"Name", value));
        EXPECT_EQ(value, KvString(L"A much longer title than before, to move things"));
        ASSERT_TRUE(info->GetFieldValue(L"UITS Payload", value));
        EXPECT_EQ(std::wstring(value.GetString()), Wide(payload));
    }
}

// A hand-made WAV: fmt, an ID3 chunk, an odd-sized chunk, data, LIST.
std::string TagBytes(const wchar_t* title)
{
    CID3v2Tag tag;
    tag.SetField(L"Name", title);
    KvBuffer out;
    // Yields the bare tag without a chunk header; the callers wrap it with Chunk("id3 ", ...).
    tag.Render(out, 0);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetLength()));
}

// Two names of equal length but different letters need the same space, which lets a test go
// through the in-place write and still see a change in the bytes.
std::wstring LongName(wchar_t c)
{
    return std::wstring(6000, c);
}

// Follows one file through three saves: a tag that outgrows its space, a tag of equal size, and
// removal. The audio has 1001 bytes, so the data chunk needs padding too and ends in a partial
// frame.
TEST_F(IFFInfoTest, TagChunkBeforeDataMovesTheRestDown)
{
    const std::string audio = Pattern(1001);
    const std::string tag = TagBytes(L"Old");
    const std::string odd = "xyz"; // odd size: a pad byte follows
    const std::string file = Riff(FmtChunk(1, 2, 44100, 16) + Chunk("id3 ", tag) + Chunk("junk", odd) +
                                  Chunk("data", audio) + Chunk("LIST", "INFO" + Chunk("INAM", std::string("Song\0", 5))));
    const std::string path = File("m.wav");
    WriteFile(path, file);

    int64_t oldDataOffset = 0;
    int64_t tagTotal = 0;
    {
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        KvString value;
        ASSERT_TRUE(info->GetFieldValue(L"Name", value));
        EXPECT_EQ(value, KvString(L"Old"));
        oldDataOffset = info->GetDataOffset();
        // The total covers the chunk's header and padding as well as its content, which is the
        // distance the following chunks move once the old tag is gone.
        tagTotal = info->GetChunks()[info->GetTagChunkIndex()].GetTotalSize();
        // Longer than the old tag's space, so the chunks must move.
        ASSERT_TRUE(info->SetFieldValue(L"Name", LongName('a').c_str()));
        info->Close();
    }
    std::unique_ptr<CIFFInfo> info = OpenInfo(path);
    // The tag used to stand in front of the data and is now written at the end, so the audio
    // starts earlier by exactly the space the old chunk took.
    EXPECT_EQ(info->GetDataOffset(), oldDataOffset - tagTotal);
    EXPECT_TRUE(ReadAllFrames(*info) == audio.substr(0, 1000));
    const KvArray<CIFFChunk>& chunks = info->GetChunks();
    // The order is now fmt, junk, data, LIST, id3. The count stays at five because the tag was
    // moved, not added a second time.
    ASSERT_EQ(chunks.GetCount(), 5);
    EXPECT_EQ(chunks[1].id, KvFourCC("junk"));
    EXPECT_EQ(chunks[2].offset % 2, 0); // the pad byte stayed
    EXPECT_EQ(chunks[4].id, KvFourCC("id3 "));
    KvString value;
    ASSERT_TRUE(info->GetFieldValue(L"Name", value));
    EXPECT_EQ(std::wstring(value.GetString()), LongName('a'));

    // The same length again is written in place: no chunk moves.
    const int64_t tagOffset = chunks[4].offset;
    const std::string before = ReadFile(path);
    ASSERT_TRUE(info->SetFieldValue(L"Name", LongName('b').c_str()));
    info->Close();
    const std::string after = ReadFile(path);
    ASSERT_EQ(after.size(), before.size());
    // What stands in front of the tag is untouched. The check after this one makes sure that the
    // save did write something, since a skipped save would pass the first two.
    EXPECT_TRUE(after.substr(0, size_t(tagOffset)) == before.substr(0, size_t(tagOffset)));
    EXPECT_FALSE(after == before);

    // Removing the tag shortens the file by the chunk's padded size + 8.
    info = OpenInfo(path);
    const int64_t total = info->GetChunks()[info->GetTagChunkIndex()].GetTotalSize();
    // With true, Save takes the tag out instead of writing it.
    ASSERT_TRUE(info->Save(true));
    info->Close();
    const std::string removed = ReadFile(path);
    EXPECT_EQ(int64_t(removed.size()), int64_t(after.size()) - total);
    EXPECT_EQ(int64_t(KvGet32LE(reinterpret_cast<const uint8_t*>(removed.data() + 4))), int64_t(removed.size()) - 8);
    info = OpenInfo(path);
    // The LIST chunk still holds INAM "Song", so once the tag is gone Name may be missing or come
    // from there. The old tag's value must not appear.
    EXPECT_FALSE(info->GetFieldValue(L"Name", value) && value != L"Song");
    EXPECT_TRUE(ReadAllFrames(*info) == audio.substr(0, 1000));
}

// Covers the different ways a save can change the file, with foreign bytes behind the container.
// They must remain the last 128 bytes and must not be counted in the container size.
TEST_F(IFFInfoTest, BytesAfterTheLastChunkStayLastThroughEverySave)
{
    ASSERT_TRUE(HaveProgram("sox"));
    // An ID3v1 tag appended to the file, outside the container.
    const std::string trailer = "TAG" + std::string("Trailer title") + std::string(17, ' ') +
                                std::string(30, 'a') + std::string(30, 'b') + "2009" + std::string(30, 'c') + "\x11";
    ASSERT_EQ(trailer.size(), 128u);
    // One edit and the state expected after it. The name pointer is not owned: it refers to a
    // literal or to one of the strings declared below, which must outlive the steps.
    struct Step
    {
        const char* what;
        std::function<bool(CIFFInfo&)> change;
        const wchar_t* name; // expected "Name" afterwards, null: none
        bool payload;        // the UITS payload is there afterwards
    };
    const std::wstring longer(3000, L'L');
    const std::wstring same(3000, L'S');
    // The steps run in this order on the same file, each starting from the result of the one
    // before. The payload added in the second step is therefore expected in the later ones,
    // including after the tag is removed.
    const Step steps[] = {
        {"new tag chunk", [](CIFFInfo& i) { return i.SetFieldValue(L"Name", L"First"); }, L"First", false},
        {"UITS payload", [](CIFFInfo& i) { return i.SetFieldValue(L"UITS Payload", L"<uits/>"); }, L"First", true},
        {"longer tag moves", [&](CIFFInfo& i) { return i.SetFieldValue(L"Name", longer.c_str()); }, longer.c_str(), true},
        {"same length in place", [&](CIFFInfo& i) { return i.SetFieldValue(L"Name", same.c_str()); }, same.c_str(), true},
        {"tag removed", [](CIFFInfo& i) { return i.Save(true); }, nullptr, true},
    };
    for (const char* name : {"v1.wav", "v1.aiff"})
    {
        const bool wav = std::string(name) == "v1.wav";
        const std::string path = Sox(name, 44100, 16, 2);
        const std::string audio = SoxRaw(path, 16);
        WriteFile(path, ReadFile(path) + trailer);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::string(name) + ": " + step.what);
            {
                std::unique_ptr<CIFFInfo> info = OpenInfo(path);
                ASSERT_TRUE(step.change(*info));
                EXPECT_EQ(info->Close(), 0);
            }
            const std::string bytes = ReadFile(path);
            // Guards the subtraction in the next check and the read of the size field at byte 4
            // against a file that came out too short.
            ASSERT_GT(bytes.size(), trailer.size() + 12);
            EXPECT_TRUE(bytes.substr(bytes.size() - 128) == trailer);
            const uint8_t* sizeField = reinterpret_cast<const uint8_t*>(bytes.data() + 4);
            // For a file of 10000 bytes the field must say 10000 - 8 - 128 = 9864: neither the
            // container's own header nor the trailer counts.
            EXPECT_EQ(int64_t(wav ? KvGet32LE(sizeField) : KvGet32BE(sizeField)), int64_t(bytes.size()) - 8 - 128);
            EXPECT_TRUE(SoxRaw(path, 16) == audio);
            std::unique_ptr<CIFFInfo> info = OpenInfo(path);
            KvString value;
            if (step.name)
            {
                ASSERT_TRUE(info->GetFieldValue(L"Name", value));
                EXPECT_EQ(std::wstring(value.GetString()), std::wstring(step.name));
            }
            else
            {
                // The trailer carries a title of its own, so this also shows that the appended
                // ID3v1 tag is not reported as Name.
                EXPECT_FALSE(info->GetFieldValue(L"Name", value));
            }
            EXPECT_EQ(step.payload, info->GetFieldValue(L"UITS Payload", value));
            if (step.payload)
            {
                EXPECT_EQ(value, KvString(L"<uits/>"));
            }
        }
    }
}

TEST_F(IFFInfoTest, TagThatCannotBeWrittenLeavesTheFileAsItWas)
{
    // A tag chunk near the largest one the reader takes (an unknown frame of
    // 50 MB) and a 16 MB picture: together too large for a tag chunk.
    const uint32_t frameSize = 50u << 20;
    const uint32_t tagSize = 10 + frameSize;
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    // ID3v2 stores the tag size in four bytes of 7 bits each. 10 + 50 * 2^20 = 52428810 becomes
    // 25, 0, 0, 10, as 25 * 2^21 = 52428800. The frame's own size on the next statement is a plain
    // 32-bit number, as version 2.3 has it.
    for (int shift : {21, 14, 7, 0})
        tag += char((tagSize >> shift) & 0x7F);
    tag += "ZZZZ" + BE32(frameSize) + std::string(2, '\0') + std::string(frameSize, 'z');
    const std::string path = File("big.wav");
    WriteFile(path, Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", Pattern(4000)) + Chunk("id3 ", tag)));
    const std::string picture = File("cover.jpg");
    // Starts with the JPEG signature so that the content agrees with the extension; the
    // signature's 3 bytes are taken off the filler to reach 16 MB exactly.
    WriteFile(picture, "\xFF\xD8\xFF" + std::string((16u << 20) - 3, '\0'));
    const std::string before = ReadFile(path);
    {
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        // The reader must have accepted the large tag. Had it been ignored, the picture alone
        // could fit and the failure expected below would not be tested.
        ASSERT_GE(info->GetTagChunkIndex(), 0);
        ASSERT_TRUE(info->SetFieldValue(L"Image File", Wide(picture).c_str()));
        EXPECT_FALSE(info->Save(false));
        EXPECT_TRUE(ReadFile(path) == before);
    }
    EXPECT_TRUE(ReadFile(path) == before); // nor when closing
    std::string listing;
    // Names that start with a dot are hidden from a plain ls, so -a is needed to notice a
    // temporary file left behind by the failed save.
    ifftest::Run({"ls", "-a", m_dir}, &listing);
    EXPECT_EQ(listing.find(".kvtag-"), std::string::npos) << listing;
}

TEST_F(IFFInfoTest, InfoListFields)
{
    // Some values end in a zero byte and IART does not, and both forms must read correctly. ICRD
    // has 11 bytes and so an odd size. IXYZ has no friendly name and is reached through its chunk
    // ID.
    const std::string list = "INFO" + Chunk("INAM", std::string("Song\0", 5)) + Chunk("IXYZ", std::string("v\0", 2)) +
                             Chunk("IART", "Caf\xC3\xA9 Band") + Chunk("ICRD", std::string("2009-05-01\0", 11));
    WriteFile(File("i.wav"), Riff(FmtChunk(1, 2, 44100, 16) + Chunk("LIST", list) + Chunk("data", Pattern(40))));
    std::unique_ptr<CIFFInfo> info = OpenInfo(File("i.wav"));
    KvString value;
    ASSERT_TRUE(info->GetFieldValue(L"Name", value));
    EXPECT_EQ(value, KvString(L"Song"));
    ASSERT_TRUE(info->GetFieldValue(L"IXYZ", value));
    EXPECT_EQ(value, KvString(L"v"));
    // Not cut inside the last character.
    ASSERT_TRUE(info->GetFieldValue(L"Artist", value));
    EXPECT_EQ(value, KvString(L"Caf\u00e9 Band"));
    ASSERT_TRUE(info->GetFieldValue(L"Date", value));
    // Just the presence of the date is checked, as the text it is returned in is not fixed by this
    // test.
    EXPECT_FALSE(value.IsEmpty());
    const KvString text = info->GetFormatText();
    EXPECT_TRUE(text.StartsWith(L"WAVE INFO LIST:\r\n"));
    EXPECT_NE(text.Find(L"\r\n  Name: Song"), -1);
}

// With writing switched off, setting a field is refused, while Save still reports success and
// leaves the file alone. Callers can thus tell a refused edit from a failed write.
TEST_F(IFFInfoTest, TagWritingSwitchedOff)
{
    SetDoNotWriteTags(1);
    const std::string path = File("off.wav");
    WriteFile(path, Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", Pattern(400))));
    const std::string before = ReadFile(path);
    std::unique_ptr<CIFFInfo> info = OpenInfo(path);
    EXPECT_FALSE(info->SetFieldValue(L"UITS Payload", L"<x/>"));
    EXPECT_FALSE(info->SetFieldValue(L"Name", L"x"));
    EXPECT_TRUE(info->Save(false));
    info->Close();
    EXPECT_TRUE(ReadFile(path) == before);
}

TEST_F(IFFInfoTest, FailedSaveLosesNothing)
{
    const std::string path = File("f.wav");
    WriteFile(path, Riff(FmtChunk(1, 2, 44100, 16) + Chunk("id3 ", TagBytes(L"Old")) + Chunk("data", Pattern(5000))));
    std::unique_ptr<CIFFInfo> info = OpenInfo(path);
    // The tag stands in front of the data, so a longer one forces the chunks behind it to be
    // copied. That copy is what fails below.
    ASSERT_TRUE(info->SetFieldValue(L"Name", L"A longer name that forces a move"));
    // The file shrinks under the open object: the chunk copy cannot read.
    const std::string cut = ReadFile(path).substr(0, 3000);
    // The cut falls inside the 5000-byte data chunk, while the open object still works with the
    // sizes it read before.
    WriteFile(path, cut);
    EXPECT_FALSE(info->Save(false));
    EXPECT_TRUE(ReadFile(path) == cut);
    // Destroys the object before the directory is listed, so that its clean-up has run and
    // anything still there is a leftover.
    info.reset();
    std::string listing;
    ifftest::Run({"ls", "-a", m_dir}, &listing);
    EXPECT_EQ(listing.find(".kvtag-"), std::string::npos) << listing;
}

TEST_F(IFFInfoTest, ReadFramesAndDuration)
{
    // One second of audio: 44100 frames * 4 bytes = 176400.
    const std::string audio = Pattern(176400);
    WriteFile(File("d.wav"), Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", audio)));
    std::unique_ptr<CIFFInfo> info = OpenInfo(File("d.wav"));
    EXPECT_EQ(info->GetDurationMs(), 1000);
    EXPECT_EQ(info->GetTotalFrames(), 44100);
    std::string buffer(400, '\0');
    int64_t got = -1;
    // Starting exactly at the end is not an error: the call succeeds and delivers 0 bytes.
    EXPECT_EQ(info->ReadFrames(&buffer[0], 44100, 10, &got, false), 0);
    EXPECT_EQ(got, 0);
    // Ten frames are requested but five remain, 44100 - 44095, so 5 * 4 = 20 bytes arrive. They
    // are the last ones of the data, from 176400 - 20 = 176380 on.
    EXPECT_EQ(info->ReadFrames(&buffer[0], 44095, 10, &got, true), 0);
    EXPECT_EQ(got, 20);
    EXPECT_TRUE(buffer.substr(0, 20) == audio.substr(176380));
    // The audio starts at 44: 12 bytes of RIFF header, 24 for the fmt chunk and 8 for the data
    // chunk's header. Frame 2 lies 2 * 4 = 8 bytes further.
    EXPECT_EQ(info->FrameToByteOffset(2), 44 + 8);
    EXPECT_EQ(info->ByteOffsetToFrame(44 + 8), 2);
    KvBuffer header;
    ASSERT_EQ(info->ReadHeaderBytes(header), 0);
    EXPECT_EQ(header.GetLength(), 44);
    info->Close();
    // A closed object answers with -1, which keeps it distinct from an open file with no audio.
    EXPECT_EQ(info->GetDurationMs(), -1);
    EXPECT_EQ(info->ReadFrames(&buffer[0], 0, 1, &got, false), -1);
}

TEST_F(IFFInfoTest, LayoutEdgeCases)
{
    // Exponent 0x400E less the bias 0x3FFF is 15, so the top 16 mantissa bits are the whole
    // number: 0xAC44 = 44100.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadExtendedRate(rate), 44100u);
    uint8_t written[10];
    for (uint32_t r : {8000u, 44100u, 48000u, 96000u, 192000u, 2822400u})
    {
        WriteExtended(r, written);
        EXPECT_EQ(ReadExtendedRate(written), r);
    }
    // Here the exponent is 0x4020 - 0x3FFF = 33, so the value is 2^33. That does not fit the
    // 32-bit result, and 0 is returned instead of a truncated rate.
    const uint8_t huge[10] = {0x40, 0x20, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadExtendedRate(huge), 0u);

    // AU whose data size says "unknown" takes the rest of the file.
    WriteFile(File("a.au"), ".snd" + BE32(24) + BE32(0xFFFFFFFF) + BE32(3) + BE32(8000) + BE32(1) + Pattern(100));
    std::unique_ptr<CIFFInfo> au = OpenInfo(File("a.au"));
    EXPECT_EQ(au->GetDataSize(), 100);
    // Tag fields are refused for this format, unlike for WAV and AIFF.
    EXPECT_FALSE(au->SetFieldValue(L"Name", L"x"));

    // CAF data of size -1 runs to the end.
    const std::string desc = BE64(0x40E5888000000000ull) + "lpcm" + BE32(0) + BE32(4) + BE32(1) + BE32(2) + BE32(16);
    WriteFile(File("c.caf"), "caff" + BE16(1) + BE16(0) + "desc" + BE64(32) + desc + "data" +
                                 BE64(0xFFFFFFFFFFFFFFFFull) + BE32(0) + Pattern(400));
    std::unique_ptr<CIFFInfo> caf = OpenInfo(File("c.caf"));
    // The data chunk begins with a 4-byte edit count, which must not be counted as audio: 404
    // bytes follow the header and 400 are reported.
    EXPECT_EQ(caf->GetDataSize(), 400);
    EXPECT_EQ(caf->GetSampleRate(), 44100);
    EXPECT_FALSE(caf->Save(false));

    // Wave64 whose header size is not the file size fails.
    std::string w64(reinterpret_cast<const char*>(KvW64GuidRIFF), 16);
    // The file has 16 + 8 + 16 = 40 bytes, so the stated size of 999 cannot be right.
    w64 += LE64(999) + std::string(reinterpret_cast<const char*>(KvW64GuidWAVE), 16);
    WriteFile(File("b.w64"), w64);
    OpenInfo(File("b.w64"), -1);

    // L16 from the file name's properties; samples swapped to little-endian.
    KvFilename l16(Wide(File("r.l16")).c_str());
    l16.SetPropertyInt(L"Channels", 1);
    WriteFile(File("r.l16"), std::string("\x01\x02\x03\x04", 4));
    std::unique_ptr<CIFFInfo> raw(CreateIFFInfo(l16));
    ASSERT_EQ(raw->Open(l16.GetXMLFNText(), true), 0);
    EXPECT_EQ(raw->GetChannels(), 1);
    EXPECT_EQ(raw->GetSampleRate(), 44100);
    std::string samples(4, '\0');
    int64_t got = 0;
    ASSERT_EQ(raw->ReadFrames(&samples[0], 0, 2, &got, false), 0);
    EXPECT_EQ(samples, std::string("\x02\x01\x04\x03", 4));
}

TEST_F(IFFInfoTest, DTSInsideWav)
{
    // 16-bit big-endian DTS frames: sync, a valid header, frame size 1024.
    std::string frame(1024, '\0');
    // Both fields are stored as one less than their value, 15 for 16 blocks and 1023 for 1024
    // bytes. The size must match the length of the frame, since the next sync is expected right
    // after it.
    const uint8_t head[8] = {0x7F, 0xFE, 0x80, 0x01, 0x00, 0x3C, 0x3F, 0xF0}; // 16 blocks, size 1024
    std::memcpy(&frame[0], head, 8);
    int size = 0;
    ASSERT_TRUE(ReadDTSFrameHeader(reinterpret_cast<const uint8_t*>(frame.data()), 15, &size));
    EXPECT_EQ(size, 1024);
    std::string stream;
    for (int i = 0; i < 100; ++i)
        stream += frame;
    WriteFile(File("dts.wav"), Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", stream)));
    // The header says PCM, tag 1, yet 8 is reported: the format is recognised from the content of
    // the data. The PCM file below has the same header and the same 100 * 1024 bytes, so the
    // content alone makes the difference.
    EXPECT_EQ(OpenInfo(File("dts.wav"))->GetFormatTag(), 8);
    WriteFile(File("pcm.wav"), Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", Pattern(102400))));
    EXPECT_EQ(OpenInfo(File("pcm.wav"))->GetFormatTag(), 1);
}

TEST_F(IFFInfoTest, UITSChunkSizes)
{
    for (const char* name : {"u.wav", "u.aiff"})
    {
        const bool wav = std::string(name) == "u.wav";
        const std::string path = File(name);
        if (wav)
        {
            WriteFile(path, Riff(FmtChunk(1, 1, 8000, 16) + Chunk("data", Pattern(16))));
        }
        else
        {
            // The rate's exponent is 0x400B - 0x3FFF = 12, three less than 15, so the top 16
            // mantissa bits are shifted down by three: 0xFA00 = 64000, and 64000 / 8 = 8000.
            std::string comm = BE16(1) + BE32(8) + BE16(16) + std::string("\x40\x0B\xFA\0\0\0\0\0\0\0", 10);
            const std::string body = "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", BE32(0) + BE32(0) + Pattern(16), true);
            WriteFile(path, "FORM" + BE32(uint32_t(body.size())) + body);
        }
        std::unique_ptr<CIFFInfo> info = OpenInfo(path);
        // Seven characters, an odd length on purpose, because the chunk's stated size must come
        // out even.
        ASSERT_TRUE(info->SetFieldValue(L"UITS Payload", L"1234567"));
        info->Close();
        const std::string bytes = ReadFile(path);
        // Searches from the end, where the payload chunk is written, so that an equal byte
        // sequence earlier in the file is not taken for it.
        const size_t at = bytes.rfind(wav ? "UITS" : "APPL");
        ASSERT_NE(at, std::string::npos);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data() + at + 4);
        // The 7 bytes are brought to 8 and the extra byte is counted in the size. An APPL chunk
        // also starts with a 4-byte signature, giving 12. With the 8-byte chunk header that makes
        // 16 and 20 bytes up to the end of the file, so nothing may follow the chunk.
        EXPECT_EQ(wav ? KvGet32LE(p) : KvGet32BE(p), wav ? 8u : 12u) << name;
        EXPECT_EQ(bytes.size() - at, wav ? 16u : 20u);
    }
}

} // namespace
