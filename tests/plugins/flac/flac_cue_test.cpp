// flacsource's cue sheets: the sheet beside a file opened as one of its
// tracks becomes a CUESHEET block (checked with metaflac once another change
// is saved) and the CUESHEET comment; cue times; every broken sheet fails as
// a whole and leaves the blocks as they were; the encodings a cue file comes
// in; and only the file's own ".flac" names its cue file.
#include "FlacTestFiles.h"

#include "plugins/flac/CFileInfo.h"

#include <filesystem>

using namespace plugintest;
using namespace flactest;

namespace {

// A sheet of three tracks: the second with a pre-gap and an ISRC, the third
// with pre-emphasis, and lines the block has no place for.
const char kSheet[] = "REM GENRE Test\n"
                      "CATALOG 1234567890123\n"
                      "PERFORMER \"Someone\"\n"
                      "TITLE \"Caf\xC3\xA9\"\n"
                      "FILE \"album.wav\" WAVE\n"
                      "  TRACK 01 AUDIO\n"
                      "    TITLE \"One\"\n"
                      "    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n"
                      "    ISRC US-AB1-12-34567\n"
                      "    INDEX 00 00:01:00\n"
                      "    INDEX 01 00:01:30\n"
                      "  TRACK 03 AUDIO\n"
                      "    FLAGS DCP PRE\n"
                      "    INDEX 01 00:02:00\n";

// What metaflac exports of it for a 3-second CD file (132,300 samples).
const char kCdExport[] = "CATALOG 1234567890123\n"
                         "FILE \"album.flac\" FLAC\n"
                         "  TRACK 01 AUDIO\n"
                         "    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n"
                         "    ISRC USAB11234567\n"
                         "    INDEX 00 00:01:00\n"
                         "    INDEX 01 00:01:30\n"
                         "  TRACK 03 AUDIO\n"
                         "    FLAGS PRE\n"
                         "    INDEX 01 00:02:00\n"
                         "REM FLAC__lead-in 88200\n"
                         "REM FLAC__lead-out 170 132300\n";

// Works on two sides: the plug-in opens and saves the file, then metaflac exports the block that
// really reached the disk. Tests compare the export with fixed text, so a block that exists only
// in memory does not pass them.
class FlacCueTest : public FlacTest
{
protected:
    // Returns metaflac's export of the CUESHEET block, or "no cue sheet" when metaflac fails. That
    // text equals none of the expected sheets, so a lost block shows up as a plain mismatch.
    std::string CuesheetExport(const std::string& path)
    {
        const std::string out = File("export.cue");
        // Several tests export more than once under this one name. With the earlier export gone,
        // the text read below can only come from this run.
        unlink(out.c_str());
        if (RunQuiet({"metaflac", "--export-cuesheet-to=" + out, path}) != 0)
            return "no cue sheet";
        // metaflac names the file as it was given.
        std::string text = ReadFile(out);
        // The folder differs from run to run, so the full path in the FILE line is cut down to its
        // last part: "/some/folder/album.flac" becomes "album.flac", as kCdExport has it. A path
        // without a slash stays whole, since npos + 1 is 0.
        const size_t at = text.find(path);
        if (at != std::string::npos)
            text.replace(at, path.size(), path.substr(path.rfind('/') + 1));
        return text;
    }
    // The result is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. After a failure the text is still returned and the caller's own check reports it too.
    std::string Format(IKvAudioFileInfo& info)
    {
        KvString text;
        KvDllString out(text);
        EXPECT_EQ(1, info.GetFormatText(out));
        return Utf8(text);
    }
    // Opens track 2 of the file, then saves another change.
    void OpenTrackAndSave(const std::string& path, const std::string& embedded)
    {
        // The ";2" puts the open in track mode, the mode in which the cue file beside the audio
        // file is imported. Without the suffix the sheet would be ignored.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path + ";2");
        ASSERT_TRUE(info);
        // Callers pass the whole sheet text when the import is expected to work, and "<0>" when no
        // CUESHEET comment is expected to exist.
        EXPECT_EQ(embedded, Field(*info, L"Embedded CUE"));
        // An import does not by itself make Close write the file. Changing a tag does, and the
        // imported block and comment are then saved with it. A failed ASSERT leaves only this
        // helper; the calling test goes on to its next check.
        ASSERT_EQ(1, info->SetField(L"Album", L"Saved"));
        EXPECT_EQ(1, info->Close());
    }
};

// The block ParseCueSheet makes of a sheet; false when it refuses it.
bool Parse(const std::string& sheet, bool cd, FLAC::Metadata::CueSheet& block, KvString& text,
           uint64_t leadOut = 132300, uint32_t rate = 44100)
{
    // Starts from a text that is not empty, so that the checks for an empty text after a refusal
    // prove that ParseCueSheet cleared it. The default lead-out is 3 s * 44,100 = 132,300 samples.
    text = L"untouched";
    return flacsource::CFileInfo::ParseCueSheet(reinterpret_cast<const KvByte*>(sheet.data()), sheet.size(), block,
                                                leadOut, cd, rate, text);
}

// Follows one import through its stages: in memory only, then saved along with another change,
// then absent when the file is opened as a whole.
TEST_F(FlacCueTest, ACdTrackGetsTheSheetBesideItsFile)
{
    const std::string path = File("album.flac");
    // Three seconds at 44,100 Hz give the 132,300 samples that kCdExport has as its lead-out, so
    // length and rate cannot change without changing that text.
    ASSERT_TRUE(MakeFlac(path, 44100, 16, 2, "3"));
    WriteFile(File("album.cue"), kSheet);
    const std::string before = ReadFile(path);
    {
        // Opened alone, the import stays in memory.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path + ";2");
        ASSERT_TRUE(info);
        EXPECT_EQ(kSheet, Field(*info, L"Embedded CUE"));
        // 588 is the block without its 4-byte header: 396 fixed bytes, 4 tracks of 36 (three plus
        // the lead-out) and 4 index points of 12, so 396 + 144 + 48. The track count in the text
        // leaves out the lead-out. A different sheet needs a new sum.
        EXPECT_NE(std::string::npos, Format(*info).find("Cuesheet Block (588 bytes):\n"
                                                        "  Media Catalog # = 1234567890123\n"
                                                        "  CD-DA = True\n"
                                                        "  # of Tracks = 3\n\n"));
        EXPECT_EQ(1, info->Close());
    }
    // Close had no change to save, so the file must be the same byte for byte although a block and
    // a comment had been added in memory.
    EXPECT_TRUE(ReadFile(path) == before);
    OpenTrackAndSave(path, kSheet);
    EXPECT_EQ(kCdExport, CuesheetExport(path));
    // The comment keeps the sheet as written, with the REM, PERFORMER and TITLE lines that the
    // block cannot hold and that are missing from metaflac's export.
    EXPECT_NE(std::string::npos, MetaflacTags(path).find(std::string("CUESHEET=") + kSheet));
    EXPECT_TRUE(FlacTestPasses(path));
    // Outside track mode the cue file is not read.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--remove", "--block-type=CUESHEET", path}));
    // album.cue is still there, and so is the CUESHEET comment, since only the block was removed.
    // Neither may bring the block back when the path has no track suffix.
    std::unique_ptr<IKvAudioFileInfo> whole = OpenInfo(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::string::npos, Format(*whole).find("Cuesheet Block"));
}

// The same sheet at 96,000 Hz has 96,000 / 75 = 1,280 samples to a cue frame. Track 2 thus starts
// at 96,000 + 30 * 1,280 = 134,400, and the lead-out is at 3 * 96,000 = 288,000. For a block that
// is not marked as a CD metaflac writes plain sample numbers instead of minutes, seconds and
// frames.
TEST_F(FlacCueTest, AHighRateTrackGetsASheetThatIsNoCd)
{
    const std::string path = File("album.flac");
    ASSERT_TRUE(MakeFlac(path, 96000, 24, 2, "3"));
    WriteFile(File("album.cue"), kSheet);
    OpenTrackAndSave(path, kSheet);
    // No lead-in, the lead-out numbered by the track count, and the times
    // at the file's own rate.
    EXPECT_EQ("CATALOG 1234567890123\n"
              "FILE \"album.flac\" FLAC\n"
              "  TRACK 01 AUDIO\n"
              "    INDEX 01 0\n"
              "  TRACK 02 AUDIO\n"
              "    ISRC USAB11234567\n"
              "    INDEX 00 96000\n"
              "    INDEX 01 134400\n"
              "  TRACK 03 AUDIO\n"
              "    FLAGS PRE\n"
              "    INDEX 01 192000\n"
              "REM FLAC__lead-in 0\n"
              "REM FLAC__lead-out 3 288000\n",
              CuesheetExport(path));
    // Opened without a track number, so the block described here is the one read back from the
    // saved file and not a fresh import.
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    EXPECT_NE(std::string::npos, Format(*info).find("  CD-DA = False\n  # of Tracks = 3\n"));
}

// A cue time is minutes:seconds:frames with 75 frames to the second. At 44,100 Hz a frame is 588
// samples, so "03:02:10" is 182 * 44,100 + 10 * 588 = 8,032,080.
TEST(FlacCueTime, MinutesSecondsAndFrames)
{
    const struct
    {
        const char* text;
        uint32_t rate;
        // Signed, because -1 is the answer to a time that is refused; 0 is a valid time.
        int64_t samples;
    } cases[] = {
        {"03:02:10", 44100, 8032080},
        {"00:00:00", 44100, 0},
        {"1:2", 44100, 2646000 + 88200},
        {"00:00:74", 44100, 74 * 588},
        {"99:59:74", 44100, 99LL * 2646000 + 59 * 44100 + 74 * 588},
        {"00:01:01", 96000, 96000 + 1280},
        {"00:60:00", 44100, -1},
        {"00:00:75", 44100, -1},
        {"00", 44100, -1},
        {"", 44100, -1},
        {"1:2:3:4", 44100, -1},
        {"1::3", 44100, -1},
        {"1:2:", 44100, -1},
        {"-1:00:00", 44100, -1},
        {"+1:00:00", 44100, -1},
        {" 1:00:00", 44100, -1},
        {"1x:00:00", 44100, -1},
        {"99999999999999999999:00:00", 44100, -1},
    };
    // "1:2" is one minute and two seconds, so the frames may be left out, but a lone "00" is
    // refused. Seconds end at 59 and frames at 74, while minutes may go beyond two digits' usual
    // use up to 99 here. Signs, spaces and empty parts are refused, and so is a minute count too
    // large for 64 bits, which must not wrap round to a valid time.
    for (const auto& c : cases)
        EXPECT_EQ(c.samples, flacsource::CFileInfo::ParseCueTime(Wide(c.text), c.rate)) << c.text;
}

TEST(FlacCueSheet, TheBlockHoldsTheSheet)
{
    FLAC::Metadata::CueSheet block;
    KvString text;
    // The sheet states its own lead-in of 176,400 samples, twice the 88,200 that a CD sheet
    // without that line gets in kCdExport. A parser that ignored the line would fail the lead-in
    // check below.
    ASSERT_TRUE(Parse(std::string(kSheet) + "REM FLAC__lead-in 176400\nREM FLAC__lead-out 170 132300\n", true, block,
                      text));
    // The text comes back whole, including the two FLAC__ lines whose values also went into the
    // block.
    EXPECT_EQ(std::string(kSheet) + "REM FLAC__lead-in 176400\nREM FLAC__lead-out 170 132300\n", Utf8(text));
    EXPECT_STREQ("1234567890123", block.get_media_catalog_number());
    EXPECT_EQ(176400u, block.get_lead_in());
    EXPECT_TRUE(block.get_is_cd());
    // Three tracks of the sheet and the lead-out, which the block stores as its last track.
    // ASSERT, because the loop below reads four tracks.
    ASSERT_EQ(4u, block.get_num_tracks());
    // Expected tracks in block order, the lead-out last with no index points. The ISRC has lost
    // its dashes, and 00:01:30 has become 44,100 + 30 * 588 = 61,740.
    const struct
    {
        int number;
        const char* isrc;
        bool pre;
        std::vector<std::pair<int, uint64_t>> indices;
    } tracks[] = {
        {1, "", false, {{1, 0}}},
        {2, "USAB11234567", false, {{0, 44100}, {1, 61740}}},
        {3, "", true, {{1, 88200}}},
        {170, "", false, {}},
    };
    for (uint32_t i = 0; i < 4; ++i)
    {
        const FLAC::Metadata::CueSheet::Track track = block.get_track(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(tracks[i].number, track.get_number());
        // Index offsets count from their track's offset. The parser leaves that at 0 for real
        // tracks and puts the full position into each index; only the lead-out has a position of
        // its own. Moving the position into the track offset would mean making every index
        // relative to it.
        EXPECT_EQ(i == 3 ? 132300u : 0u, track.get_offset());
        EXPECT_STREQ(tracks[i].isrc, track.get_isrc());
        EXPECT_EQ(0u, track.get_type());
        EXPECT_EQ(tracks[i].pre, track.get_pre_emphasis());
        // The loop below uses the block's count to read the expected list, so a count that differs
        // has to stop the test before it reads past the end.
        ASSERT_EQ(tracks[i].indices.size(), track.get_num_indices());
        for (uint32_t j = 0; j < track.get_num_indices(); ++j)
        {
            EXPECT_EQ(tracks[i].indices[j].first, track.get_index(j).number);
            EXPECT_EQ(tracks[i].indices[j].second, track.get_index(j).offset);
        }
    }
    // libFLAC's own check with the CD rules switched on, independent of the expectations above.
    EXPECT_TRUE(block.is_legal(true));

    // Not a CD: no lead-in, any track numbers in order of the sheet, a
    // data track, and the lead-out numbered by the tracks.
    FLAC::Metadata::CueSheet other;
    ASSERT_TRUE(Parse("TRACK 5 AUDIO\nINDEX 0 00:00:00\nTRACK 9 MODE1/2352\nINDEX 1 00:01:00\n", false, other, text,
                      960000, 96000));
    EXPECT_EQ(0u, other.get_lead_in());
    EXPECT_FALSE(other.get_is_cd());
    // Two tracks and the lead-out. Track 5 has only INDEX 0 and the numbers jump from 5 to 9, both
    // of which are accepted here and refused on a CD.
    ASSERT_EQ(3u, other.get_num_tracks());
    EXPECT_EQ(9, other.get_track(1).get_number());
    EXPECT_EQ(1u, other.get_track(1).get_type());
    EXPECT_EQ(96000u, other.get_track(1).get_index(0).offset);
    // The lead-out gets the count of tracks, 2, and not a number following the last track's 9. Its
    // position is the 960,000 samples passed in, ten seconds at 96,000 Hz.
    EXPECT_EQ(2, other.get_track(2).get_number());
    EXPECT_EQ(960000u, other.get_track(2).get_offset());
}

TEST(FlacCueSheet, EveryBrokenSheetFailsAsAWhole)
{
    // The smallest sheet that parses: one track with one index point at 0. Most cases add a single
    // fault to it, so a refusal can be put down to that fault.
    const std::string one = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const struct
    {
        const char* what;
        std::string sheet;
        // Whether the sheet is parsed under the CD rules. It is true for faults that concern CDs,
        // such as a gap in the track numbers or a lead-in that is no multiple of 588; cases with
        // false are refused even without those rules.
        bool cd;
    } cases[] = {
        {"a blank line", one + "\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", false},
        {"a line of spaces", one + "   \n", false},
        {"a second FILE line", "FILE a.wav WAVE\nFILE b.wav WAVE\n" + one, false},
        {"a catalog of 12 digits", "CATALOG 123456789012\n" + one, false},
        {"a catalog with a letter", "CATALOG 12345678901x3\n" + one, false},
        {"a second catalog", "CATALOG 1234567890123\nCATALOG 1234567890123\n" + one, false},
        {"track 0", "TRACK 00 AUDIO\nINDEX 01 00:00:00\n", false},
        {"no track number", "TRACK AUDIO\nINDEX 01 00:00:00\n", false},
        {"no track type", "TRACK 01\nINDEX 01 00:00:00\n", false},
        {"track 3 right after track 1 on a CD", one + "TRACK 03 AUDIO\nINDEX 01 00:01:00\n", true},
        {"track 100 on a CD", "TRACK 100 AUDIO\nINDEX 01 00:00:00\n", true},
        {"a track number beyond a byte", "TRACK 256 AUDIO\nINDEX 01 00:00:00\n", false},
        {"a track without index points", "TRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", false},
        {"the last track without index points", one + "TRACK 02 AUDIO\n", false},
        {"a CD track with only a pre-gap", "TRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         true},
        {"an index before any track", "INDEX 01 00:00:00\n" + one, false},
        {"a first index of 2", "TRACK 01 AUDIO\nINDEX 02 00:00:00\n", false},
        {"an index number skipped", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 03 00:01:00\n", false},
        {"an index number that is no number", "TRACK 01 AUDIO\nINDEX x 00:00:00\n", false},
        {"an index without a time", "TRACK 01 AUDIO\nINDEX 01\n", false},
        {"an index of 60 seconds", "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", false},
        {"an index of 75 frames", "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", false},
        {"a CD that does not start at 0", "TRACK 01 AUDIO\nINDEX 01 00:00:01\n", true},
        {"a CD index not after the one before",
         "TRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:00\n", true},
        {"a CD track not after the one before", one + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n", true},
        {"FLAGS before any track", "FLAGS PRE\n" + one, false},
        {"FLAGS after an index", one + "FLAGS PRE\n", false},
        {"FLAGS twice", "TRACK 01 AUDIO\nFLAGS PRE\nFLAGS DCP\nINDEX 01 00:00:00\n", false},
        {"ISRC before any track", "ISRC USAB11234567\n" + one, false},
        {"ISRC after an index", one + "ISRC USAB11234567\n", false},
        {"ISRC twice", "TRACK 01 AUDIO\nISRC USAB11234567\nISRC USAB11234567\nINDEX 01 00:00:00\n", false},
        {"ISRC without a code", "TRACK 01 AUDIO\nISRC\nINDEX 01 00:00:00\n", false},
        {"ISRC of 11 characters", "TRACK 01 AUDIO\nISRC USAB1123456\nINDEX 01 00:00:00\n", false},
        {"ISRC in lower case", "TRACK 01 AUDIO\nISRC usab11234567\nINDEX 01 00:00:00\n", false},
        {"ISRC with a letter among the digits", "TRACK 01 AUDIO\nISRC USAB1123456X\nINDEX 01 00:00:00\n", false},
        {"REM alone", "REM\n" + one, false},
        {"a lead-in that is no number", "REM FLAC__lead-in many\n" + one, false},
        {"a CD lead-in off the frames", "REM FLAC__lead-in 88201\n" + one, true},
        {"a lead-out at another place", one + "REM FLAC__lead-out 170 132299\n", false},
        {"a lead-out without an offset", one + "REM FLAC__lead-out 170\n", false},
        {"a lead-out numbered 0", one + "REM FLAC__lead-out 0 132300\n", false},
        {"two lead-outs", one + "REM FLAC__lead-out 170 132300\nREM FLAC__lead-out 170 132300\n", false},
        {"no track at all", "REM GENRE x\nTITLE \"x\"\n", false},
        {"an empty file", "", false},
    };
    for (const auto& c : cases)
    {
        FLAC::Metadata::CueSheet block;
        KvString text;
        EXPECT_FALSE(Parse(c.sheet, c.cd, block, text)) << c.what;
        // Parse filled the text before the call, so an empty one shows that a refused sheet leaves
        // nothing behind that could be stored as a comment.
        EXPECT_TRUE(text.IsEmpty()) << c.what;
    }
    // The same sheets without the fault are taken.
    FLAC::Metadata::CueSheet block;
    KvString text;
    // Counterpart of the blank line case and of the CD case that jumps to track 3: without the
    // blank line, and with track 2 next, the sheet is accepted.
    EXPECT_TRUE(Parse(one + "TRACK 02 AUDIO\nINDEX 01 00:01:00\n", true, block, text));
    FLAC::Metadata::CueSheet leadIn;
    // 88,788 is 151 * 588, a whole number of frames, where 88,201 was refused. The lead-out's
    // number comes from the sheet's line, 99, and replaces the 170 a CD otherwise gets.
    EXPECT_TRUE(Parse("REM FLAC__lead-in 88788\n" + one + "REM FLAC__lead-out 99 132300\n", true, leadIn, text));
    EXPECT_EQ(99, leadIn.get_track(1).get_number());
}

TEST_F(FlacCueTest, ABrokenSheetLeavesTheBlocksAsTheyWere)
{
    const std::string path = File("album.flac");
    ASSERT_TRUE(MakeFlac(path, 44100, 16, 2, "3"));
    // The file's own cue sheet, added by metaflac.
    WriteFile(File("own.cue"), kSheet);
    // The file now has a valid block before the plug-in sees it. Its export is kept for
    // comparison, since that block is what a failed import must not touch.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--import-cuesheet-from=" + File("own.cue"), path}));
    const std::string own = CuesheetExport(path);
    // The added track is number 5 right after 3, which a CD sheet may not have. Everything before
    // it is valid, so a parser that applied tracks as it went would have replaced most of the
    // block by then.
    WriteFile(File("album.cue"), std::string(kSheet) + "  TRACK 05 AUDIO\n    INDEX 01 00:02:30\n");
    // "<0>" means that no CUESHEET comment was added either. The save still happens, which would
    // write out a half-imported block if there were one.
    OpenTrackAndSave(path, "<0>");
    EXPECT_EQ(own, CuesheetExport(path));
}

TEST_F(FlacCueTest, TheEncodingsOfACueFileReadAlike)
{
    const std::string sheet(kSheet);
    std::string latin1 = sheet;
    // The accented letter is the only character beyond ASCII: two bytes in UTF-8, C3 A9, and the
    // single byte E9 in Latin-1, which is not valid UTF-8 in this place.
    latin1.replace(latin1.find("\xC3\xA9"), 2, "\xE9");
    std::string crlf;
    for (char c : sheet)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // UTF-16 little-endian with its mark, by code point (the sheet is all
    // below U+0100).
    std::string utf16 = "\xFF\xFE";
    // Built from the Latin-1 copy because there each byte is its code point: E9 becomes the pair
    // E9 00. Going through the UTF-8 bytes would have made two characters of the one letter.
    for (unsigned char c : latin1)
        utf16 += std::string{char(c), '\0'};
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", sheet},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + sheet},
        {"Latin-1", latin1},
        {"CR LF", crlf},
        {"UTF-16 with a byte-order mark", utf16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("album.flac");
        // Made anew in every round, because the save in the round before left a block and a
        // comment in album.flac that could hide a failed import.
        ASSERT_TRUE(MakeFlac(path, 44100, 16, 2, "3"));
        WriteFile(File("album.cue"), c.bytes);
        // The same expected text for each encoding: the comment is UTF-8 with plain line feeds,
        // without a byte-order mark and without the carriage returns of the CR LF case.
        OpenTrackAndSave(path, kSheet);
        EXPECT_EQ(kCdExport, CuesheetExport(path));
    }
}

TEST_F(FlacCueTest, OnlyTheFilesOwnExtensionNamesTheCueFile)
{
    // Replacing every ".flac" would look for x.cue/album.cue.
    const std::string folder = File("x.flac");
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    ASSERT_TRUE(std::filesystem::create_directories(File("x.cue")));
    // A decoy whose only track has no index point. If it were taken as the cue file the import
    // would fail, and the embedded text would not be kSheet.
    WriteFile(File("x.cue/album.cue"), "TRACK 01 AUDIO\n");
    const std::string path = folder + "/album.flac";
    ASSERT_TRUE(MakeFlac(path, 44100, 16, 2, "3"));
    WriteFile(folder + "/album.cue", kSheet);
    OpenTrackAndSave(path, kSheet);
    EXPECT_EQ(kCdExport, CuesheetExport(path));
}

} // namespace
