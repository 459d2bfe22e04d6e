// The file object over hand-made files: the scan, every validation text,
// the media-data list and range, a second scan, files that do not open and
// the overlap check.
#include "MovieSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "mp4/CTRAKAtom.h"

using namespace mp4test;

namespace {

// mdat at 40 (after a 28-byte ftyp and a 12-byte free) of size 1000, with
// ten 100-byte samples from 48.
const std::string kLead = Ftyp() + Box("free", "pad.");
// The payload ends at 40 + 8 + 992 = 1040, which is the range end the tests below expect and where
// the movie box usually starts.
const std::string kMdat = Box("mdat", std::string(992, 'm'));
// Evenly spaced chunk offsets: Offsets(48, 100, 10) gives 48, 148, ... 948. With n = 0 the list is
// empty, which makes a track without samples.
std::vector<uint32_t> Offsets(uint32_t first, uint32_t step, int n)
{
    std::vector<uint32_t> offsets;
    for (int i = 0; i < n; ++i)
        offsets.push_back(first + step * uint32_t(i));
    return offsets;
}
// Parentheses matter here: this is ten entries of 99, while braces would make the two entries 10
// and 99. kAudio below reads this constant during start-up, so it has to stay above it.
const std::vector<uint32_t> kSizes(10, 99);
std::string Moov(const std::string& tracks)
{
    return Box("moov", Mvhd(1000, 232) + tracks);
}
const std::string kAudio = AudioTrack(1, Offsets(48, 100, 10), kSizes);

// A file object over the bytes (the object owns its reader).
struct Opened
{
    // The overlap check is off unless a test asks for it, so most tests here validate the box
    // structure without comparing sample positions.
    explicit Opened(const std::string& bytes, bool overlapCheck = false) : file(overlapCheck)
    {
        opened = file.Attach(new MemoryReader(bytes), L"/music/hand-made.m4a", true);
    }
    std::string Error() const { return kvtest::Narrow(file.GetErrorText()); }
    CMP4File file;
    bool opened = false;
};

// Scan and validation are judged separately on one object. A scan can return true and still leave
// a text, as for a file cut inside its last free box, and a validation that then succeeds keeps
// that text.
TEST(MP4File, ScansAndValidatesWithTheExactTexts)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool scanned;
        const char* scanError;
        bool valid;
        const char* validateError;
        // The movie's media kind when valid.
        char kind = 0;
    };
    // The replaced byte is at 4 * 4 + 6 + 3 = 25 in the version 0 body: four 32-bit fields, then 6
    // bytes of rate and volume, then the fourth reserved byte. The scan fails on it.
    const std::string mvhdWithReservedByte =
        Box("moov", FullBox("mvhd", 0, 0, MvhdBody(0, 1000, 1).replace(4 * 4 + 6 + 3, 1, "\x01")));
    // Some rows depend on their layout. With moov before mdat, the offsets from 48 fall inside the
    // movie box, which passes because the overlap check is off. Two ftyp boxes alone show that the
    // ftyp count is judged before the missing moov. The video track has no samples and still makes
    // the kind 'v'. The cut at 1200 is 160 bytes into the movie box, and validation then reports
    // that box as missing.
    const Case cases[] = {
        {"ftyp, free, mdat, moov", kLead + kMdat + Moov(kAudio), true, "", true, "", 'a'},
        {"moov before mdat", kLead.substr(0, 28) + Moov(kAudio) + kMdat, true, "", true, "", 'a'},
        {"no ftyp", Box("free", "") + kMdat + Moov(kAudio), true, "", false, "Missing FTYP Atom"},
        {"two ftyp, nothing else", Ftyp() + Ftyp(), true, "", false, "Too many FTYP atoms in file"},
        {"two moov", kLead + kMdat + Moov(kAudio) + Moov(kAudio), true, "", false, "Too many MOOV atoms in file"},
        {"no moov", kLead + kMdat, true, "", false, "Missing MOOV Atom"},
        {"no mdat", kLead + Moov(""), true, "", false, "Missing MDAT Atom"},
        {"two UITS boxes", kLead + kMdat + Moov(kAudio) + UITSBox() + UITSBox(), true, "", false,
         "Too many UITS payload atoms in file"},
        {"a UITS box and another uuid", kLead + kMdat + Moov(kAudio) + UITSBox() + Box("uuid", Zeros(16) + "x"), true,
         "", true, "", 'a'},
        {"a hint-only track", kLead + kMdat + Moov(HintTrack(1)), true, "", true, "", 'o'},
        {"no track", kLead + kMdat + Moov(""), true, "", true, "", 'o'},
        {"audio and video", kLead + kMdat + Moov(kAudio + VideoTrack(2, Offsets(1040, 0, 0), {})), true, "", true, "",
         'v'},
        {"moov without mvhd", kLead + kMdat + Box("moov", kAudio), true, "", false,
         "moov atom has wrong number of mvhd atoms"},
        {"moov with two mvhd", kLead + kMdat + Box("moov", Mvhd(1000, 1) + Mvhd(1000, 1)), true, "", false,
         "moov atom has wrong number of mvhd atoms"},
        {"trak without tkhd", kLead + kMdat + Moov(Box("trak", "")), true, "", false,
         "trak atom has wrong number of tkhd atoms"},
        {"cut inside a free box at the end", kLead + kMdat + Moov(kAudio) + Box("free", Zeros(100)).substr(0, 50),
         true, "Read past EOF", true, "Read past EOF", 'a'},
        {"cut inside the moov", (kLead + kMdat + Moov(kAudio)).substr(0, 1200), true, "Read past EOF", false,
         "Missing MOOV Atom"},
        {"a reserved mvhd byte that is not zero", kLead + kMdat + mvhdWithReservedByte, false, "SkipZero error", false,
         "Missing MOOV Atom"},
    };
    for (const Case& c : cases)
    {
        Opened f(c.bytes);
        ASSERT_TRUE(f.opened) << c.what;
        EXPECT_EQ(f.file.ReadTopLevelAtoms(), c.scanned) << c.what;
        // The text has to be read before Validate, which can replace it.
        EXPECT_EQ(f.Error(), c.scanError) << c.what;
        EXPECT_EQ(f.file.Validate(), c.valid) << c.what;
        EXPECT_EQ(f.Error(), c.validateError) << c.what;
        // The kind is only compared for valid files; the rows that fail leave it at 0.
        if (c.valid)
        {
            ASSERT_NE(f.file.GetMovie(), nullptr) << c.what;
            EXPECT_EQ(f.file.GetMovie()->GetMediaKind(), c.kind) << c.what;
            EXPECT_NE(f.file.GetFileType(), nullptr) << c.what;
        }
    }
}

TEST(MP4File, EveryMediaDataBoxIsListedAndTheFirstGivesTheRange)
{
    // The second media-data box comes after the movie box, so the list has to cover the whole top
    // level and not stop at the first match.
    Opened f(kLead + kMdat + Moov(kAudio) + Box("mdat", "second"));
    ASSERT_TRUE(f.file.ReadTopLevelAtoms());
    uint64_t start = 0, end = 0;
    // The scan alone does not fill the media-data list; Validate does, so the range can only be
    // asked for after it.
    EXPECT_FALSE(f.file.GetMediaDataRange(start, end)) << "nothing is listed before validation";
    ASSERT_TRUE(f.file.Validate()) << f.Error();
    ASSERT_EQ(f.file.GetMediaData().GetCount(), 2);
    EXPECT_EQ(f.file.GetMediaData()[0]->GetPosition(), 40u);
    // 8 header bytes and the 6 bytes of "second".
    EXPECT_EQ(f.file.GetMediaData()[1]->GetSize(), 14u);
    ASSERT_TRUE(f.file.GetMediaDataRange(start, end));
    // The range covers the payload only: it starts after the 8-byte header at 40 and its end is
    // exclusive, 40 + 1000.
    EXPECT_EQ(start, 48u);
    EXPECT_EQ(end, 1040u);

    // A 64-bit header: the range starts after its 16 bytes.
    Opened wide(kLead + Box64("mdat", std::string(984, 'm')) + Moov(AudioTrack(1, Offsets(56, 98, 10), kSizes)));
    ASSERT_TRUE(wide.file.ReadTopLevelAtoms());
    ASSERT_TRUE(wide.file.Validate()) << wide.Error();
    ASSERT_TRUE(wide.file.GetMediaDataRange(start, end));
    EXPECT_EQ(start, 56u);
    // 16 + 984 is again 1000 bytes, so only the start moves and the end stays at 1040.
    EXPECT_EQ(end, 1040u);
}

TEST(MP4File, TheUITSPayloadBoxIsTheOneWithTheUITSType)
{
    // The other uuid box comes first, so taking the first uuid box found would fail this test.
    Opened f(kLead + kMdat + Moov(kAudio) + Box("uuid", Zeros(16) + "other") + UITSBox("<payload/>"));
    ASSERT_TRUE(f.file.ReadTopLevelAtoms());
    ASSERT_TRUE(f.file.Validate()) << f.Error();
    ASSERT_NE(f.file.GetUITSPayloadAtom(), nullptr);
    KvString text;
    EXPECT_TRUE(f.file.GetUITSPayloadAtom()->GetPayloadText(text));
    EXPECT_EQ(kvtest::Narrow(text), "<payload/>");
}

TEST(MP4File, ASecondScanStartsAfresh)
{
    Opened f(kLead + kMdat + Moov(kAudio));
    ASSERT_TRUE(f.file.ReadTopLevelAtoms());
    ASSERT_TRUE(f.file.Validate());
    ASSERT_TRUE(f.file.ReadTopLevelAtoms());
    // Four boxes and not eight: the second scan replaces the tree instead of adding to it.
    EXPECT_EQ(f.file.GetTopLevelCount(), 4);
    // Pointers taken from the object before a second scan must not be used after it. GetMovie
    // stays null until the next Validate sets it again.
    EXPECT_EQ(f.file.GetMovie(), nullptr) << "the references went with the old boxes";
    ASSERT_TRUE(f.file.Validate()) << f.Error();
    EXPECT_EQ(f.file.GetMediaData().GetCount(), 1);
    // Validating again lists every track once.
    ASSERT_TRUE(f.file.Validate());
    // The track lists are rebuilt by each validation; appending to them would give 2 here.
    EXPECT_EQ(f.file.GetTrackCount(), 1);
    EXPECT_EQ(f.file.GetAudioTrackCount(), 1);
}

TEST_F(MP4Test, APathThatDoesNotOpen)
{
    CMP4File file;
    EXPECT_FALSE(file.Open(kvtest::FromUTF8(File("missing.m4a"))));
    EXPECT_FALSE(file.ReadTopLevelAtoms());
    EXPECT_EQ(kvtest::Narrow(file.GetErrorText()), "Failed to open file");
    // Without a scan there are no boxes, so validation stops at its ftyp check and its text
    // replaces the one about opening.
    EXPECT_FALSE(file.Validate());
    EXPECT_EQ(kvtest::Narrow(file.GetErrorText()), "Missing FTYP Atom");
    // Close succeeds even though nothing was opened.
    EXPECT_TRUE(file.Close());

    // A reader that is not open is refused the same way.
    MemoryReader* closed = new MemoryReader(kLead);
    closed->open = false;
    CMP4File attached;
    EXPECT_FALSE(attached.Attach(closed, L"closed.m4a", true));
    EXPECT_FALSE(attached.ReadTopLevelAtoms());
    EXPECT_EQ(kvtest::Narrow(attached.GetErrorText()), "Failed to open file");
}

TEST_F(MP4Test, AFileOnDiskOpensWithItsSizeAndName)
{
    const std::string bytes = kLead + kMdat + Moov(kAudio);
    const std::string path = File("on disk.m4a");
    WriteFile(path, bytes);
    CMP4File file;
    ASSERT_TRUE(file.Open(kvtest::FromUTF8(path)));
    EXPECT_EQ(file.GetFileSize(), bytes.size());
    EXPECT_EQ(kvtest::Narrow(file.GetFileName().GetPath()), path);
    ASSERT_TRUE(file.ReadTopLevelAtoms());
    ASSERT_TRUE(file.Validate()) << kvtest::Narrow(file.GetErrorText());
    EXPECT_TRUE(file.Close());
    // The tree stays after the reader is gone.
    EXPECT_EQ(file.GetTopLevelCount(), 4);
    // The count comes from the sample tables held in memory, so it needs no reader.
    EXPECT_EQ(file.GetMovie()->GetAudioSampleCount(), 10u);
}

// The samples of both tracks are compared with each other in file order, so a clash between an
// audio and a video sample is found even where each track is in order by itself.
TEST(MP4File, TheOverlapCheckFindsASampleInsideAnother)
{
    // Audio at 48, 248, ...; video at 148, 348, ...: one after the other
    // without gaps, 100 bytes each.
    const std::vector<uint32_t> sizes(5, 100);
    const std::string interleaved =
        kLead + kMdat + Moov(AudioTrack(1, Offsets(48, 200, 5), sizes) + VideoTrack(2, Offsets(148, 200, 5), sizes));
    // The second video sample (447 to 547) runs into the third audio sample at 448.
    const std::string overlapping =
        kLead + kMdat +
        Moov(AudioTrack(1, Offsets(48, 200, 5), sizes) + VideoTrack(2, {148, 447, 548, 748, 948}, sizes));
    struct Case
    {
        const char* what;
        std::string bytes;
        bool check;
        const char* error;
    };
    // The last row has the same bytes as the one before it, which shows that the error comes from
    // the check and not from the basic validation.
    const Case cases[] = {
        {"interleaved, checked", interleaved, true, ""},
        {"overlapping, checked", overlapping, true, "Overlapping samples"},
        {"overlapping, not checked", overlapping, false, ""},
    };
    for (const Case& c : cases)
    {
        Opened f(c.bytes, c.check);
        ASSERT_TRUE(f.file.ReadTopLevelAtoms()) << c.what;
        EXPECT_EQ(f.file.Validate(), std::string(c.error).empty()) << c.what;
        EXPECT_EQ(f.Error(), c.error) << c.what;
    }
}

// A sound track of count samples of one size, perChunk to a chunk, at the
// chunk offsets given (co64 when one is 4 GiB or more).
std::string EvenTrack(uint32_t count, uint32_t size, uint32_t perChunk, const std::vector<uint64_t>& chunks)
{
    // One offset above 32 bits switches the whole table to co64. The narrow list is filled either
    // way, but its cut-off values are not used then.
    bool wide = false;
    std::vector<uint32_t> narrow;
    for (uint64_t c : chunks)
    {
        wide = wide || c > UINT32_MAX;
        narrow.push_back(uint32_t(c));
    }
    // Each table needs a single run, and stsz gives one size for all samples, so even UINT32_MAX
    // samples take only a few bytes in the file.
    const std::string tables = AudioStsd() + Stts({{count, 1024}}) + Stsc({{1, perChunk, 1}}) + Stsz(size, count) +
                               (wide ? Co64Of(chunks) : StcoOf(narrow));
    return Track(1, 1024, 44100, "soun", Smhd(), tables);
}

TEST(MP4File, TheOverlapCheckWalksNoFurtherThanTheFile)
{
    // kMdat holds 992 bytes from 48; the movie box follows it.
    const std::string tail = kLead + kMdat;
    // After the movie box, an mdat that claims 8 GiB of which the file holds
    // 1000 bytes; chunks at its first two samples and at 5 GiB.
    const auto claimedMovie = [](uint64_t data) {
        // The chunk at 5 GiB forces co64 whatever data is, so the movie box has the same size for
        // every value passed. The cast comes before the shift because 5 << 30 does not fit an int.
        return Moov(EvenTrack(3, 100, 1, {data, data + 100, uint64_t(5) << 30}));
    };
    // The chunk offsets depend on the size of the box that holds them, so the box is built once
    // with 0 just to measure it. The 16 bytes are the 64-bit mdat header.
    const uint64_t data = kLead.size() + claimedMovie(0).size() + 16;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits; it counts the 16
    // header bytes too.
    const std::string claimed = kLead + claimedMovie(data) + BE32(1) + "mdat" + BE64((uint64_t(8) << 30) + 16) +
                                std::string(1000, 'm');
    struct Case
    {
        const char* what;
        std::string bytes;
        bool check;
        const char* error;
        // Where the walk left the audio track's cursor.
        uint32_t cursor;
    };
    // 992 samples of one byte fill the payload exactly, the largest count that can pass.
    const std::string fitting = tail + Moov(EvenTrack(992, 1, 992, {48}));
    const std::string tooMany = tail + Moov(EvenTrack(UINT32_MAX, 1, UINT32_MAX, {48}));
    // 990 samples are fewer than the 992 media bytes, so the count is accepted, but at 2 bytes
    // each they would end at 48 + 1980 = 2028.
    const std::string runsOut = tail + Moov(EvenTrack(990, 2, 990, {48}));
    // The index of the first sample that does not fit. The division rounds down, so a sample only
    // half inside the file is not counted: a file of 1501 bytes would give 1453 / 2 = 726.
    const uint32_t insideRunsOut = uint32_t((runsOut.size() - 48) / 2);
    const Case cases[] = {
        {"a byte a sample: walked to the end", fitting, true, "", 992},
        // Refused before the walk takes a step.
        {"more samples than media bytes", tooMany, true, "Samples do not fit the media data", 0},
        {"more samples than media bytes, not checked", tooMany, false, "", 0},
        // The walk stops at the first sample that does not end in the file.
        {"samples running past the end of the file", runsOut, true, "Samples do not fit the media data",
         insideRunsOut},
        // Offsets from 4 GiB are not compared, but must still be in the file.
        {"a chunk in the part of an mdat the file does not hold", claimed, true,
         "Samples do not fit the media data", 2},
        {"the same, not checked", claimed, false, "", 0},
    };
    for (const Case& c : cases)
    {
        Opened f(c.bytes, c.check);
        ASSERT_TRUE(f.file.ReadTopLevelAtoms()) << c.what;
        const bool valid = f.file.Validate();
        EXPECT_EQ(valid, std::string(c.error).empty()) << c.what;
        // The text is compared only on failure, since a valid file may still carry one from the
        // scan: the claimed mdat runs past the end of the file.
        if (!valid)
        {
            EXPECT_EQ(f.Error(), c.error) << c.what;
        }
        ASSERT_NE(f.file.GetMovie(), nullptr) << c.what;
        ASSERT_NE(f.file.GetMovie()->GetAudioTrack(), nullptr) << c.what;
        EXPECT_EQ(f.file.GetMovie()->GetAudioTrack()->GetSampleCursor(), c.cursor) << c.what;
        // Refused or not, the movie still answers for its samples.
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        EXPECT_TRUE(f.file.GetMovie()->GetAudioSampleInfo(0, offset, size, duration)) << c.what;
        EXPECT_EQ(duration, 1024u) << c.what;
    }
}

TEST(MP4File, PrintDumpsEveryTopLevelBox)
{
    Opened f(kLead + kMdat + Moov(kAudio));
    ASSERT_TRUE(f.file.ReadTopLevelAtoms());
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    f.file.Print(0, 0, out);
    // The stream's buffer and length are only valid after a flush or close, so the close must come
    // before text is read. The buffer was allocated by the C library and is freed by hand.
    std::fclose(out);
    const std::string dump(text, length);
    std::free(text);
    // Leading spaces are the indent for the depth in the tree. Each line is searched for on its
    // own, so the order is not checked.
    for (const char* line : {"FTYP\n", "FREE\n", "MDAT 1 files\n", "MOOV\n", " MVHD timescale=1000  duration=232",
                             "  TKHD track_id=1 duration=10240 time 0.000000\n", "    MINF\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

} // namespace
