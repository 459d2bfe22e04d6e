// flacsource's format text, spelled out in full from what metaflac says of
// the same file: the stream's numbers, the padding, the pictures, the seek
// table, the cue sheet and the comments (values of 50 bytes shown, longer
// ones not), including the comment block and padding Open adds in memory.
#include "FlacTestFiles.h"

#include <FLAC/format.h>

#include <sstream>

using namespace plugintest;
using namespace flactest;

namespace {

// The helpers turn both sides of a comparison into plain text: Format asks the plug-in, while
// Sizes and Length take their numbers from the file by other tools. What depends on the encoder,
// such as frame sizes or seek points, is thus read at run time and not fixed in the expected
// strings.
class FlacFormatTest : public FlacTest
{
protected:
    // A failed open comes back as text, so it shows up as a mismatch in the caller's EXPECT_EQ and
    // does not end the test here.
    std::string Format(const std::string& path)
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        if (!info)
            return "not opened";
        KvString text;
        // The plug-in writes through this wrapper into text, which is therefore read after the
        // call.
        KvDllString out(text);
        EXPECT_EQ(1, info->GetFormatText(out));
        return Utf8(text);
    }
    // The four block and frame sizes lines, from metaflac.
    std::string Sizes(const std::string& path)
    {
        const std::string out = File("sizes.txt");
        // metaflac prints one value a line in the order of its options, so the options and the
        // labels below must stay in the same order. A first line of 4096 becomes "  Min Block Size
        // = 4096".
        if (RunQuiet({"metaflac", "--show-min-blocksize", "--show-max-blocksize", "--show-min-framesize",
                      "--show-max-framesize", path},
                     out) != 0)
            return "metaflac failed";
        std::istringstream lines(ReadFile(out));
        const char* labels[] = {"Min Block Size", "Max Block Size", "Min Frame Size", "Max Frame Size"};
        std::string text, line;
        // A missing line drops its label from the result, and the comparison in the caller then
        // fails.
        for (const char* label : labels)
            if (std::getline(lines, line))
                text += std::string("  ") + label + " = " + line + "\n";
        return text;
    }
    // Gives the length of the first block of the type. Without such a block the -1 ends up in the
    // expected text, which no real length can match.
    long long Length(const std::string& path, int type)
    {
        for (const Block& block : ListBlocks(path))
            if (block.type == type)
                return block.length;
        return -1;
    }
};

TEST_F(FlacFormatTest, AHighRateFileWithPaddingAlone)
{
    const std::string path = File("hires.flac");
    // flac adds a seek table by default; switching it off keeps that section out of the text.
    ASSERT_TRUE(MakeFlac(path, 96000, 24, 2, "0.5", {"--padding=8192", "--no-seektable"}));
    // Without --dont-use-padding metaflac would put padding in the place of the removed block, and
    // the file would no longer hold one padding block alone.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path}));
    // Types 0 and 1 are STREAMINFO and PADDING. This proves that the file itself has no comment
    // block, so the one in the text below can only come from Open.
    ASSERT_EQ((std::vector<int>{0, 1}), [&] {
        std::vector<int> types;
        for (const Block& block : ListBlocks(path))
            types.push_back(block.type);
        return types;
    }());
    // The comment block Open adds carries the vendor of the library.
    const std::string vendor = FLAC__VENDOR_STRING;
    // An empty comment block holds a 4-byte vendor length, the vendor text and a 4-byte comment
    // count, hence 8 + vendor.size(). The padding is still the full 8192 bytes, since the added
    // block exists in memory and not in the file.
    EXPECT_EQ("Free Lossless Audio Codec (FLAC)\n"
              "  96.0 kHz Sample Rate\n"
              "  24 Bits Per Sample\n"
              "  2 Channels\n\n" +
                  Sizes(path) +
                  "  Padding Block = 8192 bytes\n\n"
                  "Vorbis Comment Block (" +
                  std::to_string(8 + vendor.size()) +
                  " bytes):\n"
                  "  Vendor String = " +
                  vendor + "\n",
              Format(path));
}

TEST_F(FlacFormatTest, EveryKindOfBlock)
{
    const std::string path = File("full.flac");
    // CD audio parameters: 44100 Hz, 16 bits and two channels are what let the imported cue sheet
    // count as CD-DA. The 300 bytes of padding may be used up by the edits below, so the expected
    // text asks for the actual length.
    ASSERT_TRUE(MakeFlac(path, 44100, 16, 2, "3", {"--padding=300"}));
    const std::string front = File("front.png");
    const std::string back = File("back.png");
    // The PNG24 prefix forces plain RGB, as ImageMagick might otherwise write a palette image for
    // a single colour.
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "8x8", "xc:red", "PNG24:" + front}));
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "9x9", "xc:blue", "PNG24:" + back}));
    const std::string cue = File("disc.cue");
    // INDEX times are minutes, seconds and frames, so the tracks start at 0, 1 and 2 seconds.
    // metaflac adds a lead-out track to the block, which the expected "# of Tracks = 3" does not
    // count.
    WriteFile(cue, "CATALOG 0000000000017\nFILE \"a.wav\" WAVE\n"
                   "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n"
                   "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n");
    const std::string fifty(50, 'x');
    // 48 bytes and one character of two: 50 bytes, shown.
    const std::string fiftyUtf8 = std::string(48, 'y') + "\xC3\xA9";
    // The limit counts bytes, not characters: D has 48 + 1 + 1 = 50 characters but 51 bytes and is
    // too long to display, just as b with its 51 ASCII bytes. The keys keep the letter case they
    // are given here.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--remove-all-tags", "--set-tag=A=" + fifty, "--set-tag=b=" + fifty + "z",
                           "--set-tag=Caf=" + fiftyUtf8, "--set-tag=D=" + fiftyUtf8 + "!",
                           "--import-picture-from=3||||" + front, "--import-picture-from=4||||" + back,
                           "--import-cuesheet-from=" + cue, path}));
    const std::string listing = File("vendor.txt");
    // The vendor is read from the file because the flac tool wrote this block; FLAC__VENDOR_STRING
    // names the library the test is built with, which can be another one.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--show-vendor-tag", path}, listing));
    std::string vendor = ReadFile(listing);
    // Drops the line end that metaflac prints after the vendor.
    vendor.pop_back();
    const std::string pictures = File("pictures.txt");
    auto dataLength = [&](const std::string& file) { return std::to_string(ReadFile(file).size()); };
    // This listing is of the seek table, whatever the name of the output file says.
    ASSERT_EQ(0, RunQuiet({"metaflac", "--list", "--block-type=SEEKTABLE", path}, pictures));
    const std::string seekList = ReadFile(pictures);
    const size_t points = seekList.find("seek points: ");
    ASSERT_NE(std::string::npos, points);
    // "seek points: " is 13 characters long, so this cuts out the digits between it and the end of
    // the line.
    const std::string pointCount = seekList.substr(points + 13, seekList.find('\n', points) - points - 13);

    // A picture's line shows the size of the image data, equal to the PNG file's size, whereas the
    // seek table, cue sheet and comment lines show the length of the whole block.
    EXPECT_EQ("Free Lossless Audio Codec (FLAC)\n"
              "  44.1 kHz Sample Rate\n"
              "  16 Bits Per Sample\n"
              "  2 Channels\n\n" +
                  Sizes(path) + "  Padding Block = " + std::to_string(Length(path, 1)) +
                  " bytes\n\n"
                  "# of Pictures = 2\n"
                  "  Type 3 (" +
                  dataLength(front) + " bytes)\n  Type 4 (" + dataLength(back) +
                  " bytes)\n\n"
                  "SeekTable Block (" +
                  std::to_string(Length(path, 3)) + " bytes):\n  # of points = " + pointCount +
                  "\n\n"
                  "Cuesheet Block (" +
                  std::to_string(Length(path, 5)) +
                  " bytes):\n"
                  "  Media Catalog # = 0000000000017\n"
                  "  CD-DA = True\n"
                  "  # of Tracks = 3\n\n"
                  "Vorbis Comment Block (" +
                  std::to_string(Length(path, 4)) + " bytes):\n  Vendor String = " + vendor +
                  "\n"
                  "  A = " +
                  fifty + "\n  b = <Too Long To Display>\n  Caf = " + fiftyUtf8 +
                  "\n  D = <Too Long To Display>\n",
              Format(path));
}

} // namespace
