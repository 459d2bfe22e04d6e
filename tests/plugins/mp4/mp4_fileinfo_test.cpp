// mp4source's file information: the technical fields, the byte range of the
// first media data (checked against a small python box walker), tags and
// the UITS payload written at Close as ffprobe and mutagen read them, the
// removal of the item list, the cover, the format text, and what a raw
// stream and an object without a file answer.
#include "MP4SourceTestFiles.h"

#include "core/KvBuffer.h"

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

// Runs the plugin's file information object on small generated files and compares its answers with
// independent readers of the same files. The fixture makes the audio, opens the object and runs
// outside programs whose output lands in scratch files. Tests that save follow one order: open,
// set fields or send a command, Close, then open again or probe from outside, because the change
// has to be found in the file and not just in the object. In the answers "<0>" stands for no
// value, which the last test keeps apart from an empty string.
const std::string kLcConfig("\x12\x10", 2);

// The helpers return values, so they cannot use the ASSERT macros, which need a void function.
// They report failure as null, an empty result or a "failed" text, and the caller has to check.
class MP4FileInfoTest : public PluginTest
{
protected:
    // Gives null both when the plugin supplies no object and when Open answers anything but 1, so
    // callers assert the pointer before using it. The caller owns the object.
    std::unique_ptr<IKvAudioFileInfo> OpenInfo(const std::string& path)
    {
        std::unique_ptr<IKvAudioFileInfo> info = Plugin("m4a").FileInfo();
        if (!info || info->Open(Wide(path)) != 1)
            return nullptr;
        return info;
    }
    // Two different tones, 440 Hz left and 550 Hz right, for 1.5 seconds at 44100 Hz. The extra
    // arguments go on to the encoder call; an empty path means that encoding failed.
    std::string MakeStereoAac(const std::string& name, const std::vector<std::string>& extra = {})
    {
        const std::string path = File(name);
        if (!MakeAac(path, "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*550*t):s=44100:d=1.5", extra))
            return std::string();
        return path;
    }
    // The box walker's two lines: the first media data's payload range and
    // the boxes inside moov/udta/meta.
    std::vector<std::string> Walk(const std::string& path)
    {
        const std::string out = File("walk.txt");
        // The failure answer also has two elements, so callers can index [0] and [1] unchecked and
        // see the mismatch in the comparison.
        if (RunQuiet({"python3", KV_MP4_BOX_WALK, path}, out) != 0)
            return {"walker failed", ""};
        const std::string text = ReadFile(out);
        const size_t line = text.find('\n');
        const size_t second = text.find('\n', line + 1);
        // The length leaves out both line ends: for "a\nbc\n" the breaks are at 1 and 4, so the
        // second line is 4 - 1 - 1 = 2 characters from index 2, "bc".
        return {text.substr(0, line), text.substr(line + 1, second - line - 1)};
    }
    // What a python program prints of the file's tags through mutagen.
    std::string Mutagen(const std::string& path)
    {
        const std::string script = File("tags.py");
        // Prints the first value of each tag, sorted by key, on one line. A file without tags
        // gives an empty dictionary and so an empty line.
        WriteFile(script, "import sys\n"
                          "from mutagen.mp4 import MP4\n"
                          "f = MP4(sys.argv[1])\n"
                          "tags = f.tags or {}\n"
                          "print(';'.join('%s=%s' % (k, tags[k][0]) for k in sorted(tags.keys())))\n");
        const std::string out = File("mutagen.txt");
        // Debian's python, which has python3-mutagen.
        if (RunQuiet({"/usr/bin/python3", script, path}, out) != 0)
            return "mutagen failed";
        std::string text = ReadFile(out);
        // Without its line end the output for an untagged file is exactly "", which differs from
        // the failure text.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // ffprobe's format tags, "key=value" lines.
    std::string FormatTags(const std::string& path)
    {
        const std::string out = File("probe.txt");
        // The container's own entries, such as major_brand, are listed too, so this output is not
        // empty for a file whose tags are gone.
        if (RunQuiet({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1",
                      path},
                     out) != 0)
            return "ffprobe failed";
        return ReadFile(out);
    }
    // A failed load gives an empty list, and two empty lists compare equal.
    static std::vector<std::string> Packets(const std::string& path)
    {
        alactest::AlacTrack track;
        return alactest::LoadAlacTrack(path, track) ? track.packets : std::vector<std::string>();
    }
};

TEST_F(MP4FileInfoTest, TechnicalFields)
{
    const std::string aac = MakeStereoAac("aac.m4a");
    ASSERT_FALSE(aac.empty());
    const std::string alac = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(alac, "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)", 48000, 1.0, 24));
    struct Case
    {
        std::string path;
        const char* compression;
        const char* bits;
        const char* rate;
        // 1.0 s of ALAC at 48000 Hz fills 12 packets of 4096 samples: 49152 / 48000 = 1.024. For
        // AAC, 66 packets of 1024 samples give 67584 / 44100 = 1.532, more than the 1.5 s that
        // were encoded.
        const char* duration; // whole packets
    } cases[] = {
        // AAC is called 16-bit although the decoder hands out doubles.
        {aac, "MP4 AAC", "16", "44100", "1.532"},
        {alac, "ALAC", "24", "48000", "1.024"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compression);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(c.path);
        ASSERT_TRUE(info);
        EXPECT_EQ(c.compression, Field(*info, L"Compression"));
        EXPECT_EQ(c.bits, Field(*info, L"Bit Depth"));
        EXPECT_EQ(c.rate, Field(*info, L"Sample Rate"));
        EXPECT_EQ("2", Field(*info, L"Channels"));
        EXPECT_EQ(c.duration, Field(*info, L"Duration"));
        // The exact rate depends on the encoder, so just its sign is checked. An answer of "<0>"
        // would make stoi throw and fail the test.
        EXPECT_GT(std::stoi(Field(*info, L"Bitrate")), 0);
        // Names compare exactly: another case is a tag name.
        EXPECT_EQ("<0>", Field(*info, L"compression"));
        // Command 0 is left out here because it drops the tags; 3 stands for a number the object
        // does not know.
        EXPECT_EQ(0, info->Command(1));
        EXPECT_EQ(0, info->Command(2));
        EXPECT_EQ(-1, info->Command(3));
    }
}

TEST_F(MP4FileInfoTest, ByteRangeIsTheFirstMediaDataAfterItsRealHeader)
{
    const std::vector<std::string> packets(5, std::string(30, '\x21'));
    const std::string stsd = AacStsd(kLcConfig);
    const std::string plain = File("plain.m4a");
    // The media data at 1000, 50,008 bytes with its header.
    WriteFile(plain, HandMadeM4a(stsd, packets, 1024, 44100, 1000, 50000));
    const std::string wide = File("wide.m4a");
    // The last argument selects the long header with a 64-bit size, 16 bytes instead of 8. The
    // payload then starts at 1000 + 16 = 1016 and ends at 1016 + 50000 = 51016; the end is one
    // past the last byte.
    WriteFile(wide, HandMadeM4a(stsd, packets, 1024, 44100, 1000, 50000, {}, true));
    const std::string made = MakeStereoAac("ffmpeg.m4a");
    ASSERT_FALSE(made.empty());
    // With faststart the moov box comes before the media data, so the range must be found behind
    // it.
    const std::string fast = MakeStereoAac("fast.m4a", {"-movflags", "+faststart"});
    ASSERT_FALSE(fast.empty());
    const std::string alac = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(alac, "0.5*sin(2*PI*440*t)", 44100, 1.0, 16));
    struct Case
    {
        std::string path;
        const char* range; // empty: as the walker finds it
    } cases[] = {
        {plain, "1008-51008"},
        {wide, "1016-51016"},
        {made, ""},
        {fast, ""},
        {alac, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(c.path);
        ASSERT_TRUE(info);
        const std::string range = Field(*info, L"UITS Media Hash Byte Range");
        // The hand-made files have known offsets, which check the plugin and, through the
        // comparison below, the walker as well. The encoded files rely on the walker alone.
        if (*c.range)
        {
            EXPECT_EQ(c.range, range);
        }
        EXPECT_EQ(Walk(c.path)[0], range);
    }
}

TEST_F(MP4FileInfoTest, TagsAndPayloadSurviveClose)
{
    const std::string path = MakeStereoAac("tags.m4a");
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> audio = Packets(path);
    // Without this check, a load that failed both before and after the save would pass as
    // unchanged audio.
    ASSERT_FALSE(audio.empty());
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ(1, info->SetField(L"Name", L"Tönende Welle"));
        EXPECT_EQ(1, info->SetField(L"Artist", L"Kv Ensemble"));
        EXPECT_EQ(1, info->SetField(L"Album", L"First"));
        EXPECT_EQ(1, info->SetField(L"UITS Payload", L"<uits>signed</uits>"));
        // Set fields read back before the save, in any case of the name.
        EXPECT_EQ("Kv Ensemble", Field(*info, L"artist"));
        EXPECT_EQ(1, info->Close());
        // Closed: nothing is left to answer.
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ(1, info->Close());
    }
    // Growing metadata can move the media data, so equal packets also show that the sample offsets
    // still point at the audio.
    EXPECT_TRUE(Packets(path) == audio);
    const std::string probed = FormatTags(path);
    EXPECT_NE(std::string::npos, probed.find("TAG:title=Tönende Welle")) << probed;
    EXPECT_NE(std::string::npos, probed.find("TAG:artist=Kv Ensemble")) << probed;
    const std::string tags = Mutagen(path);
    // The literal is split because a hex escape takes every hex digit that follows: "\xa9alb"
    // would read the "a" as part of the number.
    EXPECT_NE(std::string::npos, tags.find("\xc2\xa9" "alb=First")) << tags;
    EXPECT_NE(std::string::npos, tags.find("\xc2\xa9" "nam=Tönende Welle")) << tags;
    // Searched in the raw bytes, so the payload has to be stored as plain text.
    EXPECT_NE(std::string::npos, ReadFile(path).find("<uits>signed</uits>"));

    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ("Tönende Welle", Field(*info, L"Name"));
    KvString text;
    KvDllString out(text);
    ASSERT_EQ(1, info->GetFormatText(out));
    const std::string format = Utf8(text);
    EXPECT_EQ(0u, format.find("MP4 Audio File (m4a)\r\n44.1 kHz, ")) << format;
    EXPECT_NE(std::string::npos, format.find(" kbps, 2 ch\r\n\r\n")) << format;
    EXPECT_NE(std::string::npos, format.find("Artist: Kv Ensemble")) << format;
    EXPECT_NE('\n', format.back());
}

TEST_F(MP4FileInfoTest, ALinkedFileStaysALinkAndItsTargetIsWritten)
{
    const std::string target = MakeStereoAac("target.m4a");
    ASSERT_FALSE(target.empty());
    const std::vector<std::string> audio = Packets(target);
    // The link gets a folder of its own, so the listing at the end shows exactly what the save
    // left beside it.
    mkdir(File("links").c_str(), 0700);
    const std::string link = File("links/link.m4a");
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(link);
        ASSERT_TRUE(info);
        EXPECT_EQ(1, info->SetField(L"Artist", L"Through The Link"));
        EXPECT_EQ(1, info->SetField(L"UITS Payload", L"<uits>through the link</uits>"));
        EXPECT_EQ(1, info->Close());
    }
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the target's type.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    EXPECT_TRUE(Packets(target) == audio);
    EXPECT_NE(std::string::npos, FormatTags(target).find("TAG:artist=Through The Link"));
    EXPECT_NE(std::string::npos, ReadFile(target).find("<uits>through the link</uits>"));
    EXPECT_EQ(std::vector<std::string>{"link.m4a"}, kvtest::ListFolder(File("links"))) << "nothing left beside it";
}

TEST_F(MP4FileInfoTest, TechnicalNamesAreNotWritten)
{
    const std::string path = MakeStereoAac("fixed.m4a");
    ASSERT_FALSE(path.empty());
    const std::string bytes = ReadFile(path);
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        // Setting these names answers 1 like a normal field, yet the value is dropped: Channels
        // still reads "2" and the file stays the same byte for byte after Close.
        for (const wchar_t* name : {L"Duration", L"Bitrate", L"Channels", L"Sample Rate", L"Bit Depth",
                                    L"Compression", L"Media Type"})
            EXPECT_EQ(1, info->SetField(name, L"12")) << Utf8(name);
        EXPECT_EQ("2", Field(*info, L"Channels"));
        EXPECT_EQ(1, info->Close());
    }
    EXPECT_TRUE(ReadFile(path) == bytes);
}

TEST_F(MP4FileInfoTest, RemovingTheTagsLeavesNoItemList)
{
    const std::string path = MakeStereoAac("bare.m4a");
    ASSERT_FALSE(path.empty());
    // The tags come from a separate library, so the removal is tested on an item list that the
    // plugin did not write.
    ASSERT_TRUE(SetTagWithLibrary(path, L"Name", L"Going"));
    ASSERT_TRUE(SetTagWithLibrary(path, L"Artist", L"Gone"));
    // Proves that there is an item list to remove; otherwise the check after Close could pass with
    // nothing done.
    ASSERT_NE(std::string::npos, Walk(path)[1].find("ilst"));
    const std::vector<std::string> audio = Packets(path);
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        ASSERT_EQ("Going", Field(*info, L"Name"));
        EXPECT_EQ(0, info->Command(0));
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ(1, info->Close());
    }
    // The metadata box and its handler stay; only the item list goes.
    EXPECT_EQ("hdlr", Walk(path)[1]);
    EXPECT_EQ("", Mutagen(path));
    const std::string probed = FormatTags(path);
    EXPECT_EQ(std::string::npos, probed.find("title")) << probed;
    EXPECT_EQ(std::string::npos, probed.find("artist")) << probed;
    // Shows that ffprobe did read the file, so the missing title and artist are not just a failed
    // probe.
    EXPECT_NE(std::string::npos, probed.find("TAG:major_brand=")) << probed;
    EXPECT_TRUE(Packets(path) == audio);
}

TEST_F(MP4FileInfoTest, CoverImageGoesInAndComesOut)
{
    const std::string picture = File("cover.png");
    ASSERT_EQ(0, RunQuiet({"convert", "-size", "16x12", "xc:#3366cc", picture}));
    const std::string path = MakeStereoAac("cover.m4a");
    ASSERT_FALSE(path.empty());
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ("<0>", Field(*info, L"Image File"));
        // The field takes the path of a picture and, when read after reopening, answers with the
        // path of a file holding the same bytes, so the image is not re-encoded. The test deletes
        // that file itself.
        EXPECT_EQ(1, info->SetField(L"Image File", Wide(picture)));
        EXPECT_EQ(1, info->Close());
    }
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    const std::string out = Field(*info, L"Image File");
    ASSERT_NE("<0>", out);
    EXPECT_TRUE(ReadFile(out) == ReadFile(picture));
    unlink(out.c_str());
}

TEST_F(MP4FileInfoTest, ARawStreamHasTechnicalFieldsOnly)
{
    const std::string path = File("raw.aac");
    // The sine source is mono; "-ac 2" makes it stereo, which the "2 ch" in the format text below
    // depends on.
    ASSERT_TRUE(MakeAac(path, "sine=frequency=440:duration=8", {"-ac", "2", "-f", "adts"}));
    std::unique_ptr<IKvAudioFileInfo> info = Plugin("aac").FileInfo();
    ASSERT_TRUE(info && info->Open(Wide(path)) == 1);
    EXPECT_EQ("RAW AAC", Field(*info, L"Compression"));
    EXPECT_EQ("16", Field(*info, L"Bit Depth"));
    EXPECT_EQ("44100", Field(*info, L"Sample Rate"));
    for (const wchar_t* name : {L"Title", L"UITS Media Hash Byte Range", L"Image File", L"Duration", L"Bitrate"})
        EXPECT_EQ("<0>", Field(*info, name)) << Utf8(name);
    // Tag changes are refused with 0 and clearing with -1, while Close still answers 1.
    EXPECT_EQ(0, info->SetField(L"Title", L"x"));
    EXPECT_EQ(-1, info->Command(0));
    KvString text;
    KvDllString out(text);
    ASSERT_EQ(1, info->GetFormatText(out));
    // The bit rate of a raw stream is known only once it plays.
    EXPECT_EQ("MP4 Audio File (aac)\r\n44.1 kHz, -1 kbps, 2 ch\r\n\r\n", Utf8(text));
    EXPECT_EQ(1, info->Close());
}

TEST_F(MP4FileInfoTest, WithoutAnOpenFile)
{
    std::unique_ptr<IKvAudioFileInfo> info = Plugin("m4a").FileInfo();
    ASSERT_TRUE(info);
    KvString text;
    KvDllString out(text);
    EXPECT_EQ("<0>", Field(*info, L"Compression"));
    EXPECT_EQ(0, info->GetFormatText(out));
    EXPECT_EQ(0, info->SetField(L"Title", L"x"));
    EXPECT_EQ(-1, info->Command(0));
    EXPECT_EQ(1, info->Close());
    // A file that does not open leaves a source of unknown values.
    const std::string junk = File("junk.m4a");
    // "ftyp" sits at offset 4, where an MP4 file has its first box type, so the junk resembles one
    // at its start.
    WriteFile(junk, "1234ftypjunk");
    // A failed Open still changes the answers: Compression goes from "<0>" to an empty string and
    // Channels reads "-1".
    EXPECT_EQ(0, info->Open(Wide(junk)));
    EXPECT_EQ("", Field(*info, L"Compression"));
    EXPECT_EQ("-1", Field(*info, L"Channels"));
    EXPECT_EQ("<0>", Field(*info, L"UITS Media Hash Byte Range"));
    EXPECT_EQ(1, info->Close());
}

} // namespace
