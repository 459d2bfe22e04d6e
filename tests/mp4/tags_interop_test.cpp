// The tags of files that other programs wrote, and of files this library
// saved, as the other programs read them: ffmpeg -metadata and
// python3-mutagen write the tags at test time and the library reads them
// into the expected property map; after the library sets properties and
// closes the file, mutagen and ffprobe read the new values (covers byte for
// byte), the decoded audio is the same and every packet moved by exactly
// what the movie box grew.
#include "FFprobeSupport.h"
#include "TagTestSupport.h"

#include "runtime/DateTestSupport.h"

using namespace mp4test;

namespace {

// Every tag mutagen sees, one "key=value" line each, sorted; "(c)" stands
// for the 0xA9 of a key, covers show their format and SHA-256.
const char* const kMutagenDump = R"(
import hashlib, sys
from mutagen.mp4 import MP4
tags = MP4(sys.argv[1]).tags or {}
for key in sorted(tags.keys()):
    values = tags[key] if isinstance(tags[key], list) else [tags[key]]
    for value in values:
        if key == 'covr':
            value = '%d:%s' % (value.imageformat, hashlib.sha256(bytes(value)).hexdigest())
        elif isinstance(value, bytes):
            value = value.decode('utf-8', 'replace')
        elif isinstance(value, tuple):
            value = '%d/%d' % value
        print('%s=%s' % (key.replace('\xa9', '(c)'), value))
)";

// Tags written by mutagen: sort orders, podcast items, the purchase date,
// the rating, a cover of the format asked and freeform items.
const char* const kMutagenTag = R"(
import sys
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
path, picture, kind = sys.argv[1], sys.argv[2], sys.argv[3]
f = MP4(path)
f['sonm'] = ['Title Sort']
f['soar'] = ['Artist Sort']
f['soaa'] = ['Album Artist Sort']
f['soal'] = ['Album Sort']
f['soco'] = ['Composer Sort']
f['sosn'] = ['Show Sort']
f['pcst'] = True
f['catg'] = ['Talk']
f['purl'] = ['http://127.0.0.1/feed.xml']
f['egid'] = ['urn:episode:7']
f['keyw'] = ['jazz,live']
f['desc'] = ['An episode']
f['purd'] = ['2020-02-29 10:30:00']
f['rtng'] = [2]
fmt = MP4Cover.FORMAT_PNG if kind == 'png' else MP4Cover.FORMAT_JPEG
f['covr'] = [MP4Cover(open(picture, 'rb').read(), fmt)]
f['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(b' 00000000 00000840 000001C0 000000000000AC44')]
f['----:com.apple.iTunes:MOOD'] = [MP4FreeForm(b'calm')]
f.save()
)";

// Makes small AAC files with ffmpeg and looks at them through the library, mutagen and ffprobe.
// Helpers that return a value report trouble inside that value, for example as "<no cover>", so a
// failed tool shows up as a readable mismatch in the comparison of the test.
class TagInterop : public FFmpegTest
{
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        // A skip in the base class only returns from the base's SetUp. Without this check the
        // tools would be run although the test is already skipped.
        if (IsSkipped())
            return;
        if (!HaveMutagen(File("python.txt")))
            GTEST_SKIP() << "python3-mutagen is not installed (tools/install-deps.sh)";
        // The two pictures differ in colour as well as in format, so mixing them up changes the
        // bytes compared. A fatal failure in SetUp also keeps the test body from running without
        // its covers.
        ASSERT_EQ(kvtest::RunQuiet({"convert", "-size", "8x6", "xc:red", File("cover.png")}), 0);
        ASSERT_EQ(kvtest::RunQuiet({"convert", "-size", "8x6", "xc:blue", File("cover.jpg")}), 0);
    }
    // Audio of a second and a half, AAC, moov first when asked; no
    // metadata of ffmpeg's own unless asked.
    std::string Sine(const std::string& name, std::vector<std::string> extra, bool faststart = false)
    {
        // ffmpeg applies options to the next file named, so the order matters. The extra arguments
        // come right after the first input, where they may add a second input and then output
        // options; the output name has to be last.
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=330:duration=1.5"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Keeps ffmpeg from writing its encoder tag, which would turn up as an unexpected entry
        // when whole tag maps are compared.
        args.insert(args.end(), {"-c:a", "aac", "-fflags", "+bitexact", "-flags:a", "+bitexact"});
        if (faststart)
            args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back(File(name));
        // Not an ASSERT, because those can only be used in functions returning void. The path is
        // returned even after a failure.
        EXPECT_TRUE(FFmpeg(args)) << name;
        return File(name);
    }
    // Runs the dump script and folds its "key=value" lines into a map. Several values of one key
    // are joined by "|", so two covers or two titles differ from one. Values must be free of line
    // breaks, since the output is split at them.
    PropertyList Mutagen(const std::string& path)
    {
        PropertyList tags;
        const std::string out = File("mutagen.txt");
        if (Python(kMutagenDump, {path}, out) != 0)
            return {{"<mutagen failed>", path}};
        const std::string text = ReadFile(out);
        for (size_t at = 0; at < text.size();)
        {
            // Without a final newline find gives npos, which min cuts to the end of the text; end
            // + 1 then ends the loop.
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            // Only the first '=' splits, so a value may contain further ones: "a=b=c" gives key
            // "a" and value "b=c".
            const size_t eq = line.find('=');
            // The count on the right has to be taken before the subscript on the left inserts the
            // key, an order that C++17 guarantees. Otherwise the first value would begin with "|".
            if (eq != std::string::npos)
                tags[line.substr(0, eq)] += (tags.count(line.substr(0, eq)) ? "|" : "") + line.substr(eq + 1);
            at = end + 1;
        }
        return tags;
    }
    std::string Sha256(const std::string& bytes)
    {
        WriteFile(File("hash.bin"), bytes);
        if (kvtest::RunQuiet({"sha256sum", File("hash.bin")}, File("hash.txt")) != 0)
            return "sha256sum failed";
        // sha256sum prints the 64 hex digits first and the file name after them; only the digits
        // can be compared with what the Python script prints.
        return ReadFile(File("hash.txt")).substr(0, 64);
    }
    // The picture of the file's first cover, or what went wrong.
    std::string CoverOf(const std::string& path, std::string* extension = nullptr)
    {
        // The library delivers a cover as the path of a file holding it. That file is read and
        // then deleted here, so the calls do not leave pictures behind.
        OpenedFile f(path);
        KvString picture;
        if (!f.ok || !f.file.GetCoverArtFile(picture))
            return "<no cover>";
        const std::string file = U(picture);
        // Includes the dot, as in ".png". It shows which picture format the library took the cover
        // for.
        if (extension)
            *extension = file.substr(file.rfind('.'));
        const std::string bytes = ReadFile(file);
        unlink(file.c_str());
        return bytes;
    }

    // Dates depend on the local time zone, so it is fixed for the life of the fixture. As a member
    // it is in force before SetUp runs.
    datetest::CDateEnvironment m_dates{"UTC"};
};

TEST_F(TagInterop, FilesTaggedByFFmpeg)
{
    // Input 0 is the tone and input 1 the picture. Copying the video stream keeps the PNG bytes
    // unchanged, and the attached_pic disposition makes ffmpeg store it as cover art instead of a
    // video track.
    const std::string path = Sine("ffmpeg.m4a",
                                  {"-i", File("cover.png"), "-map", "0:a", "-map", "1:v", "-c:v", "copy",
                                   "-disposition:v", "attached_pic", "-metadata", "title=Blue in Green",
                                   "-metadata", "artist=Bill \xC3\x89vans", "-metadata", "album_artist=Miles Davis",
                                   "-metadata", "album=Kind of Blue", "-metadata", "comment=Take 3", "-metadata",
                                   "date=2021-05-04", "-metadata", "genre=Cool Jazz", "-metadata", "grouping=Side B",
                                   "-metadata", "lyrics=no words", "-metadata", "composer=Evans", "-metadata",
                                   "copyright=(p) 1959", "-metadata", "description=Modal", "-metadata",
                                   "show=Jazz Hour", "-metadata", "network=KV Radio", "-metadata", "episode_id=E07",
                                   "-metadata", "keywords=modal,cool", "-metadata", "track=3/5", "-metadata",
                                   "disc=1/2", "-metadata", "tmpo=96", "-metadata", "compilation=1", "-metadata",
                                   "gapless_playback=1", "-metadata", "media_type=10", "-metadata",
                                   "season_number=4", "-metadata", "episode_sort=7"});
    // Dates come back as day numbers, 44320 being 2021-05-04. One item may give two properties:
    // media type 10 appears both as the raw "stik" and as the media sub type "TV Show".
    const PropertyList expected = {
        {"Name", "Blue in Green"},   {"Artist", "Bill \xC3\x89vans"},
        {"Album Artist", "Miles Davis"}, {"Album", "Kind of Blue"},
        {"Comment", "Take 3"},       {"Date", "44320"},
        {"Genre", "Cool Jazz"},      {"Grouping", "Side B"},
        {"Lyrics", "no words"},      {"Composer", "Evans"},
        {"Copyright", "(p) 1959"},   {"Description", "Modal"},
        {"TV Show Name", "Jazz Hour"}, {"TV Network Name", "KV Radio"},
        {"Number of Episodes", "E07"}, {"Keywords", "modal,cool"},
        {"Track #", "3/5"},          {"Disc #", "1/2"},
        {"BPM", "96"},               {"Compilation", "1"},
        {"Gapless Playback", "1"},   {"stik", "10"},
        {"Media Sub Type", "TV Show"}, {"Season", "4"},
        {"Episode", "7"},
    };
    // Whole maps are compared, so a property too many fails just like a missing one.
    EXPECT_EQ(Dump(TagsOf(path)), Dump(expected));
    std::string extension;
    EXPECT_EQ(CoverOf(path, &extension), ReadFile(File("cover.png")));
    EXPECT_EQ(extension, ".png");
}

TEST_F(TagInterop, FilesTaggedByMutagen)
{
    // The format is stored with the cover, so both kinds are tried; the extension at the end must
    // follow the one mutagen wrote.
    for (const char* kind : {"jpg", "png"})
    {
        SCOPED_TRACE(kind);
        const std::string picture = File(std::string("cover.") + kind);
        const std::string path = Sine(std::string("mutagen-") + kind + ".m4a", {});
        ASSERT_EQ(Python(kMutagenTag, {path, picture, kind}, File("out.txt")), 0);
        // The podcast flag alone, without a "stik" item, sets both "Podcast" and the media sub
        // type. The purchase date stays the text that was written, unlike "Date", and the leading
        // space of iTunSMPB is kept.
        const PropertyList expected = {
            {"Title Sort Order", "Title Sort"},
            {"Artist Sort Order", "Artist Sort"},
            {"Album Artist Sort Order", "Album Artist Sort"},
            {"Album Sort Order", "Album Sort"},
            {"Composer Sort Order", "Composer Sort"},
            {"Show Name Sort Order", "Show Sort"},
            {"Podcast", "1"},
            {"Media Sub Type", "Podcast"},
            {"Category", "Talk"},
            {"Feed URL", "http://127.0.0.1/feed.xml"},
            {"Episode Global ID", "urn:episode:7"},
            {"Keywords", "jazz,live"},
            {"Description", "An episode"},
            {"Purchased Date", "2020-02-29 10:30:00"},
            {"Rating", "2"},
            {"iTunSMPB", " 00000000 00000840 000001C0 000000000000AC44"},
            {"MOOD", "calm"},
        };
        EXPECT_EQ(Dump(TagsOf(path)), Dump(expected));
        std::string extension;
        EXPECT_EQ(CoverOf(path, &extension), ReadFile(picture));
        EXPECT_EQ(extension, std::string(".") + kind);
        OpenedFile f(path);
        KvString smpb;
        // The direct lookup has to give the same text as the property map, leading space included.
        EXPECT_TRUE(f.file.GetFreeformValue(L"iTunSMPB", smpb));
        EXPECT_EQ(U(smpb), expected.at("iTunSMPB"));
    }
}

TEST_F(TagInterop, OtherProgramsReadWhatTheLibrarySaved)
{
    // The layouts differ in what a growing moov does: in front of the audio it pushes the packets
    // back, behind it they stay where they are.
    for (bool faststart : {true, false})
    {
        SCOPED_TRACE(faststart ? "moov first" : "moov last");
        const std::string path = Sine("saved.m4a", {"-metadata", "title=Old", "-metadata", "genre=Blues"}, faststart);
        // Audio, packets and size are recorded now because the library saves to the same path,
        // after which the old state is gone.
        const std::string audio = AudioMD5(path, File("md5.txt"));
        const std::vector<Packet> packets = ProbePackets(path, "a", File("packets.txt"));
        ASSERT_FALSE(packets.empty());
        const uint64_t sizeBefore = ReadFile(path).size();
        // Together with the cover this makes the new tags far larger than the two old ones.
        const std::string lyrics(1000, 'l');
        {
            OpenedFile f(path);
            ASSERT_TRUE(f.ok) << f.error;
            // The date is a day number, and 17442 is 1947-10-02. The image property takes the path
            // of a picture, not its bytes. "Name" and "Genre" already exist in the file, so these
            // two replace values while the others add them.
            for (const auto& property : std::vector<std::pair<const wchar_t*, std::string>>{
                     {L"Name", "Round Midnight"},
                     {L"Artist", "Th\xC3\xA9lonious"},
                     {L"Album", "Genius"},
                     {L"Genre", "Jazz"},
                     {L"Track #", "5/9"},
                     {L"Disc #", "2/2"},
                     {L"BPM", "72"},
                     {L"Compilation", "1"},
                     {L"Comment", "mono"},
                     {L"Copyright", "(c) 1947"},
                     {L"Lyrics", lyrics},
                     {L"Season", "3"},
                     {L"Episode", "11"},
                     {L"Date", "17442"},
                     {L"Title Sort Order", "Round"},
                     {L"Image File", File("cover.jpg")},
                     {L"Mood", "late"}})
                EXPECT_TRUE(f.file.SetProperty(property.first, K(property.second))) << U(property.first);
            // Checked explicitly, so that a failed save is reported with the library's own text
            // before the other programs look at the file.
            EXPECT_TRUE(f.file.Close()) << U(f.file.GetErrorText());
        }
        const PropertyList mutagen = Mutagen(path);
        // The formatting is that of the dump script: a flag prints as "True", a pair as "5/9", and
        // a cover as mutagen's format number, 13 for JPEG, with the hash of the picture. The title
        // "Old" must be gone, or "(c)nam" would read "Old|Round Midnight".
        const PropertyList expectedMutagen = {
            {"(c)nam", "Round Midnight"},
            {"(c)ART", "Th\xC3\xA9lonious"},
            {"(c)alb", "Genius"},
            {"(c)cmt", "mono"},
            {"(c)day", "1947-10-02"},
            {"(c)lyr", lyrics},
            {"----:com.apple.iTunes:Mood", "late"},
            {"covr", "13:" + Sha256(ReadFile(File("cover.jpg")))},
            {"cpil", "True"},
            {"disk", "2/2"},
            // mutagen reads the standard genre under the custom genre's key.
            {"(c)gen", "Jazz"},
            {"sonm", "Round"},
            {"tmpo", "72"},
            {"trkn", "5/9"},
            {"tves", "11"},
            {"tvsn", "3"},
        };
        EXPECT_EQ(Dump(mutagen), Dump(expectedMutagen));
        const Fields format = Probe(path, "", {"-show_format"}, File("format.txt"));
        const std::map<std::string, std::string> expectedProbe = {
            {"format.tags.title", "Round Midnight"}, {"format.tags.genre", "Jazz"}, {"format.tags.track", "5/9"},
            {"format.tags.disc", "2/2"},             {"format.tags.season_number", "3"},
            {"format.tags.episode_sort", "11"},      {"format.tags.compilation", "1"},
            {"format.tags.date", "1947-10-02"},      {"format.tags.artist", "Th\xC3\xA9lonious"},
            {"format.tags.lyrics", lyrics},
        };
        for (const auto& entry : expectedProbe)
            EXPECT_EQ(format.count(entry.first) ? format.at(entry.first) : "<none>", entry.second) << entry.first;
        // The copyright box of the user data is read by neither program
        // (mutagen reads the item list only, ffmpeg takes the box for a
        // QuickTime text); the library reads it back.
        EXPECT_EQ(TagsOf(path)["Copyright"], "(c) 1947");
        EXPECT_EQ(AudioMD5(path, File("md5.txt")), audio);
        // Every packet moved by what the file grew when the moov is first,
        // not at all when it is last.
        const uint64_t growth = ReadFile(path).size() - sizeBefore;
        const std::vector<Packet> moved = ProbePackets(path, "a", File("packets.txt"));
        // Has to stop the test on a mismatch, because the loop indexes both lists by the same
        // number.
        ASSERT_EQ(moved.size(), packets.size());
        for (size_t i = 0; i < packets.size(); ++i)
        {
            // If the file grew by 1200 bytes, a packet at 5000 must now be at 6200 with the moov
            // first and still at 5000 with it last.
            EXPECT_EQ(std::stoull(moved[i].pos), std::stoull(packets[i].pos) + (faststart ? growth : 0)) << i;
            EXPECT_EQ(moved[i].size, packets[i].size) << i;
        }
    }
}

} // namespace
