/*
 * Feeds damaged and borderline WAV, AIFF, AU, Wave64 and CAF bytes to their parsers and checks
 * that they are refused with -1 or read no further than the bytes go. Most tests pass a new info
 * object and a byte string to ParseAs, which attaches a reader in memory and hands back both
 * together, so the parsed object can still be questioned. The truncation test repeats this for
 * each length of a file. The last test needs a chunk too large to build in memory, so it opens a
 * sparse file on disk instead.
 */
#include "IFFTestSupport.h"

#include "audioinfo/CAIFFInfo.h"
#include "audioinfo/CAUInfo.h"
#include "audioinfo/CCafInfo.h"
#include "audioinfo/CIFFInfo.h"
#include "audioinfo/CIFFLayouts.h"
#include "audioinfo/CWAVInfo.h"
#include "audioinfo/CWave64Info.h"
#include "system/KvFilename.h"

#include <memory>

using namespace ifftest;

namespace {

// Parses bytes through a reader in memory; the parse result.
int Parse(CIFFInfo& info, const std::string& bytes, MemoryReader** keep = nullptr)
{
    // The reader is handed out through keep and must be deleted by the caller, after info is done
    // with it.
    MemoryReader* reader = new MemoryReader(bytes);
    const int result = info.Attach(reader, true);
    if (keep)
        *keep = reader;
    return result;
}

// The reader outlives the object that uses it.
struct Owned
{
    // Members are destroyed in reverse order, so info goes before reader. With the two lines
    // swapped, info would be destroyed while pointing at a reader already gone.
    std::unique_ptr<MemoryReader> reader;
    std::unique_ptr<CIFFInfo> info;
};

// Takes ownership of made. The returned pair holds both objects on the heap, so moving it does not
// change the reader's address that info uses.
Owned ParseAs(CIFFInfo* made, const std::string& bytes, int* result)
{
    Owned o;
    o.info.reset(made);
    MemoryReader* reader = nullptr;
    *result = Parse(*o.info, bytes, &reader);
    o.reader.reset(reader);
    return o;
}

// Unlike FmtChunk, this takes the byte rate and block align as given, so a test can spoil one
// field and leave the others right.
std::string Fmt(unsigned tag, unsigned channels, uint32_t rate, uint32_t avg, unsigned align, unsigned bits)
{
    return Chunk("fmt ", LE16(tag) + LE16(channels) + LE32(rate) + LE32(avg) + LE16(align) + LE16(bits));
}

TEST(CorruptFiles, WavFormatValuesOfZeroAreRefused)
{
    const std::string data = Chunk("data", Pattern(64));
    // Each case spoils one thing in a stereo 44100 Hz 16-bit format. The last one has 10 bytes of
    // data where Fmt writes 16.
    struct Case
    {
        const char* what;
        std::string fmt;
    } cases[] = {
        {"zero channels", Fmt(1, 0, 44100, 176400, 4, 16)},
        {"zero rate", Fmt(1, 2, 0, 176400, 4, 16)},
        {"zero block align", Fmt(1, 2, 44100, 176400, 0, 16)},
        {"zero bits", Fmt(1, 2, 44100, 176400, 4, 0)},
        {"short fmt", Chunk("fmt ", std::string(10, '\1'))},
    };
    for (const Case& c : cases)
    {
        int result = 0;
        Owned o = ParseAs(new CWAVInfo, Riff(c.fmt + data), &result);
        EXPECT_EQ(result, -1) << c.what;
        // After a refused parse the getters must answer -1, not numbers worked out from a
        // half-read format.
        EXPECT_EQ(o.info->GetDurationMs(), -1) << c.what;
        EXPECT_EQ(o.info->GetTotalFrames(), -1) << c.what;
    }
    // A zero byte rate does not divide.
    int result = 0;
    Owned o = ParseAs(new CWAVInfo, Riff(Fmt(1, 2, 44100, 0, 4, 16) + data), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(o.info->GetDurationMs(), -1);
    // The frame count needs the block align and not the byte rate: 64 data bytes / 4 = 16 frames.
    EXPECT_EQ(o.info->GetTotalFrames(), 16);
}

TEST(CorruptFiles, ChunkSizesPastTheEnd)
{
    const std::string fmt = FmtChunk(1, 2, 44100, 16);
    int result = 0;
    // A data chunk that claims more than the file holds stops the scan.
    std::string big = "data" + LE32(1000000) + Pattern(100);
    Owned a = ParseAs(new CWAVInfo, Riff(fmt + big), &result);
    EXPECT_EQ(result, -1);
    // A chunk after data that runs past the end: what came before counts.
    Owned b = ParseAs(new CWAVInfo, Riff(fmt + Chunk("data", Pattern(100)) + "LIST" + LE32(0xFFFFFFF0u) + "INFO"), &result);
    // The LIST size is 16 short of 4 GiB. Its data starts at offset 152, and 152 + 0xFFFFFFF0 in
    // 32 bits wraps to 136, which would look like a place inside the file.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(b.info->GetDataSize(), 100);
    // INFO sub-chunks that do not fit end the list without reading past it.
    const std::string list = "INFO" + Chunk("INAM", std::string("ok\0", 3)) + "IART" + LE32(5000) + "x";
    Owned c = ParseAs(new CWAVInfo, Riff(fmt + Chunk("LIST", list) + Chunk("data", Pattern(8))), &result);
    ASSERT_EQ(result, 0);
    KvString value;
    EXPECT_TRUE(c.info->GetFieldValue(L"Name", value));
    EXPECT_FALSE(c.info->GetFieldValue(L"Artist", value));
    // An ID3 chunk whose tag is garbage is no tag.
    Owned d = ParseAs(new CWAVInfo, Riff(fmt + Chunk("id3 ", "ID3\x04\0\0\x7F\x7F\x7F\x7F" + Pattern(30)) +
                                         Chunk("data", Pattern(8))),
                      &result);
    // A bad tag does not make the audio unreadable, so the file still opens.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.info->GetTagChunkIndex(), -1);
}

TEST(CorruptFiles, OddSizedChunksKeepTheirPadBytes)
{
    // The sizes 3, 3, 7 and 5 are odd. A parser that forgot one pad byte would look for the next
    // id one byte too early and lose the chunks after it.
    const std::string body = FmtChunk(1, 1, 8000, 8) + Chunk("junk", "abc") + Chunk("LIST", "INFO" + Chunk("INAM", "odd")) +
                             Chunk("data", Pattern(7)) + Chunk("UITS", "12345");
    int result = 0;
    Owned o = ParseAs(new CWAVInfo, Riff(body), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(o.info->GetDataSize(), 7);
    // The five are fmt, junk, LIST, data and UITS. INAM lies inside LIST and is not counted.
    ASSERT_EQ(o.info->GetChunks().GetCount(), 5);
    KvString value;
    ASSERT_TRUE(o.info->GetFieldValue(L"Name", value));
    EXPECT_EQ(value, KvString(L"odd"));
    ASSERT_TRUE(o.info->GetFieldValue(L"UITS Payload", value));
    EXPECT_EQ(value, KvString(L"12345"));
    // A missing pad byte at the very end is no damage.
    const std::string riff = Riff(FmtChunk(1, 1, 8000, 8) + "data" + LE32(7) + Pattern(7));
    // The data chunk was put together by hand because Chunk() would have added the pad byte.
    Owned p = ParseAs(new CWAVInfo, riff, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.info->GetDataSize(), 7);
}

TEST(CorruptFiles, OtherFormats)
{
    int result = 0;
    // An 80-bit float: exponent 0x400E - 0x3FFF = 15, so the top 16 mantissa bits, 0xAC44, are the
    // whole number 44100. The length 10 is given because the literal contains zero bytes.
    const std::string rate = std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    auto aiff = [&](const std::string& comm) {
        // The two zero words at the start of SSND are its offset and block size. They count in the
        // chunk size but not as audio, which leaves 40 bytes of data.
        const std::string body = "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", BE32(0) + BE32(0) + Pattern(40), true);
        return "FORM" + BE32(uint32_t(body.size())) + body;
    };
    // The temporary pair lives until the end of the statement, so IsOpen() still has an object to
    // ask. This COMM has zero channels.
    EXPECT_EQ(ParseAs(new CAIFFInfo, aiff(BE16(0) + BE32(10) + BE16(16) + rate), &result).info->IsOpen(), false);
    EXPECT_EQ(result, -1);
    // A rate exponent far above 30 is refused rather than shifted.
    ParseAs(new CAIFFInfo, aiff(BE16(2) + BE32(10) + BE16(16) + std::string("\x40\x40\xAC\x44\0\0\0\0\0\0", 10)), &result);
    // The exponent here is 0x4040 - 0x3FFF = 65, more than the width of a 64-bit integer.
    EXPECT_EQ(result, -1);
    ParseAs(new CAIFFInfo, aiff(BE16(2) + BE32(10) + BE16(16)), &result); // short COMM
    EXPECT_EQ(result, -1);
    Owned ok = ParseAs(new CAIFFInfo, aiff(BE16(2) + BE32(10) + BE16(16) + rate), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ok.info->GetDataSize(), 40); // 2 × 10 × 2

    // AU: offsets outside the file, no channels, unknown encodings.
    for (const std::string& au : {".snd" + BE32(4) + BE32(0) + BE32(3) + BE32(8000) + BE32(1) + Pattern(8),
                                  ".snd" + BE32(9999) + BE32(0) + BE32(3) + BE32(8000) + BE32(1) + Pattern(8),
                                  ".snd" + BE32(24) + BE32(0) + BE32(3) + BE32(8000) + BE32(0) + Pattern(8),
                                  ".snd" + BE32(24) + BE32(0) + BE32(27) + BE32(8000) + BE32(1) + Pattern(8)})
    {
        // The header takes 24 bytes and the whole file 32. Offset 4 points back into the header
        // and 9999 lies beyond the end; the other two cases keep the right offset and spoil the
        // channels or the encoding.
        ParseAs(new CAUInfo, au, &result);
        EXPECT_EQ(result, -1);
    }
    // Wave64 with a chunk size below its header would loop forever.
    std::string w64(reinterpret_cast<const char*>(KvW64GuidFmt), 16);
    std::string file = std::string(reinterpret_cast<const char*>(KvW64GuidRIFF), 16);
    const std::string rest = std::string(reinterpret_cast<const char*>(KvW64GuidWAVE), 16) + w64 + LE64(0) + Pattern(40);
    // Wave64 sizes include the 16-byte GUID and the 8-byte size field themselves, hence the 16 +
    // 8. The same rule makes a chunk size of 0 impossible.
    file += LE64(16 + 8 + rest.size()) + rest;
    ParseAs(new CWave64Info, file, &result);
    EXPECT_EQ(result, -1);

    // CAF: no channels; a huge chunk size.
    const std::string desc = BE64(0x40E5888000000000ull) + "lpcm" + BE32(0) + BE32(4) + BE32(1) + BE32(0) + BE32(16);
    ParseAs(new CCafInfo, "caff" + BE16(1) + BE16(0) + "desc" + BE64(32) + desc + "data" + BE64(8) + Pattern(8), &result);
    EXPECT_EQ(result, -1);
    // This is the largest signed 64-bit value, so adding the chunk's position to it would
    // overflow.
    ParseAs(new CCafInfo, "caff" + BE16(1) + BE16(0) + "free" + BE64(0x7FFFFFFFFFFFFFFFull) + Pattern(8), &result);
    EXPECT_EQ(result, -1);
}

TEST(CorruptFiles, EveryTruncationOfAValidFile)
{
    const std::string list = "INFO" + Chunk("INAM", std::string("Song\0", 5));
    const std::string wav = Riff(FmtChunk(0xFFFE, 2, 44100, 16) + Chunk("LIST", list) + Chunk("UITS", "<x/>") +
                                 Chunk("id3 ", "ID3\x03\0\0\0\0\0\x20TIT2\0\0\0\x05\0\0\0abcd" + std::string(11, '\0')) +
                                 Chunk("data", Pattern(300)));
    const std::string rate = std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    // AIFC extends COMM with a compression type and a name, here an empty one with its pad. 75
    // frames × 2 channels × 2 bytes match the 300 bytes of sound.
    const std::string body = "AIFC" + Chunk("COMM", BE16(2) + BE32(75) + BE16(16) + rate + "NONE" + std::string("\0\0", 2), true) +
                             Chunk("APPL", "UITSabc", true) + Chunk("SSND", BE32(0) + BE32(0) + Pattern(300), true);
    const std::string aiff = "FORM" + BE32(uint32_t(body.size())) + body;
    // The bound is inclusive, so the uncut file is tried as well. A cut file may be refused or
    // accepted; an accepted one must keep its data range within the n bytes left.
    for (size_t n = 0; n <= wav.size(); ++n)
    {
        int result = 0;
        Owned o = ParseAs(new CWAVInfo, wav.substr(0, n), &result);
        if (result == 0)
        {
            EXPECT_LE(o.info->GetDataOffset() + o.info->GetDataSize(), int64_t(n));
            // 100 frames × 4 bytes fill the buffer exactly, while the data chunk holds 300 bytes
            // at most. The read therefore asks for more than there is and must still succeed.
            std::string buffer(400, '\0');
            int64_t got = 0;
            EXPECT_EQ(o.info->ReadFrames(&buffer[0], 0, 100, &got, false), 0);
            EXPECT_LE(got, o.info->GetDataSize());
        }
    }
    for (size_t n = 0; n <= aiff.size(); ++n)
    {
        int result = 0;
        Owned o = ParseAs(new CAIFFInfo, aiff.substr(0, n), &result);
        if (result == 0)
        {
            EXPECT_LE(o.info->GetDataOffset() + o.info->GetDataSize(), int64_t(n));
        }
    }
}

class CorruptFileTest : public AudioTest
{
};

TEST_F(CorruptFileTest, HugeTagChunksAreSkippedNotAllocated)
{
    // A sparse file with a LIST and a UITS chunk above 64 MiB before the data.
    const std::string path = File("huge.wav");
    // The size is 67108866 bytes, just above 64 MiB and even, so no pad byte follows the chunk.
    const uint32_t huge = (64u << 20) + 2;
    // The RIFF size is left at 0, and the file is still expected to open.
    std::string head = "RIFF" + LE32(0) + "WAVE" + FmtChunk(1, 2, 44100, 16) + "LIST" + LE32(huge);
    WriteFile(path, head);
    // Growing the file this way leaves a hole that reads as zeros, so the large chunk costs
    // neither memory nor, on most file systems, disk space.
    ASSERT_EQ(truncate(path.c_str(), off_t(head.size() + huge)), 0);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        // Append mode places these chunks right behind the hole, where the scan arrives after
        // skipping the LIST.
        out << Chunk("UITS", "small") << Chunk("data", Pattern(40));
    }
    std::unique_ptr<CIFFInfo> info(CreateIFFInfo(KvFilename(Wide(path).c_str())));
    ASSERT_EQ(info->Open(Wide(path).c_str(), true), 0);
    EXPECT_EQ(info->GetDataSize(), 40);
    KvString value;
    EXPECT_TRUE(info->GetFieldValue(L"UITS Payload", value));
    EXPECT_EQ(value, KvString(L"small"));
}

} // namespace
