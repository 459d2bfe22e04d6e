// flacsource's tag fields against independent readers and writers: fields
// written through the loaded plug-in read back with metaflac and mutagen,
// comments written with metaflac read back through GetField, in tables of the
// host's field names, the list fields, the per-track keys and the special
// rules of dates, replay gain, album artist, disc number and publisher.
#include "FlacTestFiles.h"

#include "plugins/flac/CFileInfo.h"

using namespace plugintest;
using namespace flactest;

namespace {

// The tests compare complete tag lists, so a case must not see comments left by another one. Fresh
// therefore rewrites the file from the bytes in m_template, which also saves encoding it again for
// every case. GoogleTest makes a new fixture object for each test, so the template lives for one
// test.
class FlacTagsTest : public FlacTest
{
protected:
    // A copy of one small file per case, made once per test.
    std::string Fresh(const std::string& name, const std::vector<std::string>& tags = {})
    {
        if (m_template.empty())
        {
            // flac notes the channel mask of its input as a comment.
            const std::string made = MakeStereo("template.flac", {}, "0.2");
            // With the encoder's own comment left in, the exact lists expected by the cases would
            // not match.
            EXPECT_EQ(0, RunQuiet({"metaflac", "--remove-all-tags", made}));
            m_template = ReadFile(made);
        }
        const std::string path = File(name);
        // Overwrites the file of the previous case when the name is the same, and with it that
        // case's comments.
        WriteFile(path, m_template);
        if (!tags.empty())
        {
            // The bytes of the tags are passed on as they are; otherwise metaflac would convert
            // them from the character set of the locale.
            std::vector<std::string> args = {"metaflac", "--no-utf8-convert"};
            // --set-tag adds a comment and leaves others with the same key alone, so ARTIST=A and
            // ARTIST=B give two comments in this order.
            for (const std::string& tag : tags)
                args.push_back("--set-tag=" + tag);
            args.push_back(path);
            EXPECT_EQ(0, RunQuiet(args)) << name;
        }
        return path;
    }

    std::string m_template;
};

// Day numbers of the host: days from 1899-12-30.
const char kYear2001[] = "36892";      // 2001-01-01 00:00, a bare year
// 36892 + 31 days of January + 28 of February + 2 = 36953, and .5 is noon. In the same way 36892 +
// 365 = 37257 is the first day of 2002.
const char kMarch2001[] = "36953.5";   // 2001-03-03 12:00
const char kYear2002[] = "37257";      // 2002-01-01 00:00

// Every case runs the same path: prepare comments with metaflac, set one field through the
// plug-in, close, read the file with two independent tools, then open it again and ask for the
// field.
TEST_F(FlacTagsTest, FieldsWrittenHereReadBackWithMetaflacAndMutagen)
{
    // The cases pin down how values are stored. " Rock ;; Jazz " splits at the semicolons into "
    // Rock ", "" and " Jazz ", which leaves two comments and reads back as "Rock; Jazz". A gain of
    // -6.5 is stored as "-6.50 dB" and reads back as -6.5. The date 36953.5 is stored as the year
    // in DATE and the full number in KV_DATE, while a bare year leaves DATE alone.
    const struct
    {
        const char* what;
        std::vector<std::string> before; // comments set first with metaflac
        // In track mode a title, artist or track number gets the track in its key, as in TITLE[2],
        // but the album keeps the shared key.
        bool track;                      // opened as track 2 of the file
        const wchar_t* field;
        const char* value;
        // The expected result of SetField. 0 does not mean that the file stays as it was: a gain
        // of 0 or of "loud" answers 0 and still removes the gain comments.
        int answer;
        // The complete list in file order, one comment a line, so an old comment that should have
        // gone makes the case fail too.
        const char* comments;  // what metaflac and mutagen read afterwards
        // "<0>" stands for a field that is not answered, which differs from an empty answer: a
        // removed title gives "<0>", a removed date gives "".
        const char* readBack;  // GetField of the field afterwards
    } cases[] = {
        {"a list field becomes one comment a piece", {}, false, L"Artist", "A; B", 1, "ARTIST=A\nARTIST=B\n", "A; B"},
        {"pieces are trimmed, empty ones dropped", {}, false, L"genre", " Rock ;; Jazz ", 1, "GENRE=Rock\nGENRE=Jazz\n",
         "Rock; Jazz"},
        {"Lyrics is no list", {}, false, L"Lyrics", "a;b", 1, "LYRICS=a;b\n", "a;b"},
        {"Name is TITLE", {}, false, L"Name", "Song", 1, "TITLE=Song\n", "Song"},
        {"a new value replaces every old comment of the key", {"title=old", "Title=older"}, false, L"Name", "New", 1,
         "TITLE=New\n", "New"},
        {"an empty value removes the key", {"TITLE=old", "ALBUM=kept"}, false, L"Name", "", 1, "ALBUM=kept\n", "<0>"},
        {"text beyond Latin-1 and the BMP", {}, false, L"Comment", "caf\xC3\xA9 \xE2\x98\x95 \xF0\x9D\x84\x9E", 1,
         "COMMENT=caf\xC3\xA9 \xE2\x98\x95 \xF0\x9D\x84\x9E\n", "caf\xC3\xA9 \xE2\x98\x95 \xF0\x9D\x84\x9E"},
        {"a track's title in track mode", {"TITLE=All"}, true, L"Name", "Two", 1, "TITLE=All\nTITLE[2]=Two\n", "Two"},
        {"a track's artist in track mode", {}, true, L"Artist", "X; Y", 1, "ARTIST[2]=X\nARTIST[2]=Y\n", "X; Y"},
        {"the album is shared in track mode", {}, true, L"Album", "Shared", 1, "ALBUM=Shared\n", "Shared"},
        {"Track #", {}, false, L"Track #", "5", 1, "TRACKNUMBER=5\n", "5"},
        {"Track # in track mode", {}, true, L"Track #", "2", 1, "TRACKNUMBER[2]=2\n", "2"},
        {"a negative gain", {}, false, L"Replay Gain", "-6.5", 1, "REPLAYGAIN_TRACK_GAIN=-6.50 dB\n", "-6.5"},
        {"a positive gain", {"REPLAY GAIN=+1.00 dB"}, false, L"Replay Gain", "0.25", 1,
         "REPLAYGAIN_TRACK_GAIN=+0.25 dB\n", "0.25"},
        {"a gain of 0 removes the gain", {"REPLAYGAIN_TRACK_GAIN=-3.00 dB", "REPLAY GAIN=-3 dB"}, false,
         L"Replay Gain", "0", 0, "", "<0>"},
        {"no number is no gain", {"REPLAYGAIN_TRACK_GAIN=-3.00 dB"}, false, L"Replay Gain", "loud", 0, "", "<0>"},
        {"the peak with six decimals", {"PEAK LEVEL=1"}, false, L"Peak Level", "0.988", 1,
         "REPLAYGAIN_TRACK_PEAK=0.988000\n", "0.988000"},
        {"a bare year is DATE alone", {"YEAR=1999", "KV_DATE=1"}, false, L"Date", kYear2001, 1, "DATE=2001\n",
         kYear2001},
        {"a day is DATE and KV_DATE", {}, false, L"Date", kMarch2001, 1, "DATE=2001\nKV_DATE=36953.5\n", kMarch2001},
        {"no date removes both", {"DATE=2001", "KV_DATE=36953.5"}, false, L"Date", "", 1, "", ""},
        {"Year is refused", {"YEAR=1999"}, false, L"Year", "2001", 0, "YEAR=1999\n", "1999"},
        {"Publisher is ORGANIZATION", {"PUBLISHER=Old"}, false, L"Publisher", "Label", 1, "ORGANIZATION=Label\n",
         "Label"},
        {"a field named ORGANIZATION", {}, false, L"ORGANIZATION", "Org", 1, "KV_ORGANIZATION=Org\n", "Org"},
        {"Album Artist under both keys", {"ALBUMARTIST=Old"}, false, L"Album Artist", "Various", 1,
         "ALBUMARTIST=Various\nALBUM ARTIST=Various\n", "Various"},
        {"Disc # removes DISC #", {"DISC #=1"}, false, L"Disc #", "2", 1, "DISCNUMBER=2\n", "2"},
        {"Embedded CUE is CUESHEET", {}, false, L"Embedded CUE", "FILE x", 1, "CUESHEET=FILE x\n", "FILE x"},
        {"a key no comment can carry", {"A=kept"}, false, L"A=B", "x", 0, "A=kept\n", "<0>"},
        {"a key beyond ASCII", {}, false, L"Titel\x00E4", "x", 0, "", "<0>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Fresh("case.flac", c.before);
        // The suffix ";2" opens the file as its track 2.
        const std::string opened = c.track ? path + ";2" : path;
        {
            // The object is gone at the end of this scope, so the tools and the second open below
            // see what is on disk and not its memory.
            std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(opened);
            ASSERT_TRUE(info);
            EXPECT_EQ(c.answer, info->SetField(c.field, Wide(c.value)));
            // Close answers 1 in the refused cases as well.
            EXPECT_EQ(1, info->Close());
        }
        EXPECT_EQ(c.comments, MetaflacTags(path));
        EXPECT_EQ(c.comments, MutagenTags(path));
        // Opened the same way as before, since a track's key is found in track mode alone.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(opened);
        ASSERT_TRUE(info);
        EXPECT_EQ(c.readBack, Field(*info, c.field));
    }
}

// Here the plug-in is the reader: the comments come from metaflac, so a mistake made alike in
// writing and reading can't cancel itself out.
TEST_F(FlacTagsTest, CommentsWrittenWithMetaflacReadBackHere)
{
    const std::string cr("\r");
    // Where a field has several keys, the key decides and not the position in the file:
    // DISCNUMBER=1 wins over an earlier DISC #=3, and TITLE over an earlier MUSIVANE:TITLE.
    // KV_DATE counts only beside a DATE of the same year: 36953.5 lies in 2001, so with DATE=2002
    // the answer is 37257, and without DATE it is empty.
    const struct
    {
        const char* what;
        std::vector<std::string> comments;
        // A track without TITLE[2] does not fall back to TITLE, whereas the album is read from the
        // shared key.
        bool track;
        const wchar_t* field;
        const char* value;
    } cases[] = {
        {"two comments of a list", {"ARTIST=A", "ARTIST=B"}, false, L"Artist", "A; B"},
        {"one comment with a carriage return", {"ARTIST=A" + cr + "B"}, false, L"Artist", "A; B"},
        {"a carriage return outside a list", {"COMMENT=x" + cr + "y"}, false, L"Comment", "x\ry"},
        {"two comments outside a list", {"COMMENT=x", "COMMENT=y"}, false, L"Comment", "x; y"},
        {"keys in any letter case", {"title=lower"}, false, L"Name", "lower"},
        {"the host's own key last", {"MUSIVANE:TITLE=own"}, false, L"Name", "own"},
        {"the plain key first", {"MUSIVANE:TITLE=own", "Title=plain"}, false, L"Name", "plain"},
        {"a track's key", {"TITLE=All", "TITLE[2]=Two", "ALBUM=Shared"}, true, L"Name", "Two"},
        {"the shared album of a track", {"TITLE=All", "TITLE[2]=Two", "ALBUM=Shared"}, true, L"Album", "Shared"},
        {"no track key outside track mode", {"TITLE=All", "TITLE[2]=Two"}, false, L"Name", "All"},
        {"a track without its own title", {"TITLE=All"}, true, L"Name", "<0>"},
        {"the gain as a number", {"REPLAYGAIN_TRACK_GAIN=+0.25 dB"}, false, L"Replay Gain", "0.25"},
        {"the gain under its other key", {"REPLAY GAIN=-1.5 dB"}, false, L"Replay Gain", "-1.5"},
        {"the peak as written", {"REPLAYGAIN_TRACK_PEAK=0.988000"}, false, L"Peak Level", "0.988000"},
        {"the peak under its other key", {"PEAK LEVEL=0.5"}, false, L"Peak Level", "0.5"},
        {"a bare year", {"DATE=2001"}, false, L"Date", kYear2001},
        {"the day of the same year", {"DATE=2001", "KV_DATE=36953.5"}, false, L"Date", kMarch2001},
        {"a day of another year loses", {"DATE=2002", "KV_DATE=36953.5"}, false, L"Date", kYear2002},
        {"a day without DATE", {"KV_DATE=36953.5"}, false, L"Date", ""},
        {"no date at all", {}, false, L"Date", ""},
        {"Publisher", {"ORGANIZATION=Label"}, false, L"Publisher", "Label"},
        {"ORGANIZATION", {"ORGANIZATION=Label", "KV_ORGANIZATION=Org"}, false, L"ORGANIZATION", "Org"},
        {"ALBUM ARTIST first", {"ALBUMARTIST=V", "ALBUM ARTIST=W"}, false, L"Album Artist", "W"},
        {"then ALBUMARTIST", {"ALBUMARTIST=V"}, false, L"Album Artist", "V"},
        {"DISCNUMBER first", {"DISC #=3", "DISCNUMBER=1"}, false, L"Disc #", "1"},
        {"then DISC #", {"DISC #=3"}, false, L"Disc #", "3"},
        {"Year is a tag to read", {"YEAR=1999"}, false, L"Year", "1999"},
        {"nothing of the key", {"TITLE=x"}, false, L"Artist", "<0>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Fresh("read.flac", c.comments);
        // Nothing is set here and Close is not called; the case is about reading alone.
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(c.track ? path + ";2" : path);
        ASSERT_TRUE(info);
        EXPECT_EQ(c.value, Field(*info, c.field));
    }
}

TEST_F(FlacTagsTest, ValuesThatAreNoUTF8DecodeWithReplacementCharacters)
{
    // metaflac only writes valid UTF-8: the bytes are changed afterwards.
    const std::string path = Fresh("bad.flac", {"TITLE=a~~c", "ARTIST=\xC3\xA9~"});
    // The tildes are placeholders, replaced by the same number of bytes so that the lengths stored
    // in the comment block stay right. FLAC keeps no checksum over its metadata, so nothing else
    // needs an update.
    std::string bytes = ReadFile(path);
    const size_t title = bytes.find("TITLE=a~~c");
    const size_t artist = bytes.find("ARTIST=\xC3\xA9~");
    ASSERT_NE(std::string::npos, title);
    ASSERT_NE(std::string::npos, artist);
    // "TITLE=a" is 7 bytes long, so the two tildes start at offset 7. Neither FF nor C0 can occur
    // in valid UTF-8, and each gives one replacement character.
    bytes.replace(title + 7, 2, "\xFF\xC0");
    // "ARTIST=" and the two bytes of the first character take offsets 0 to 8. E2 opens a sequence
    // of three bytes, but the value ends right after it.
    bytes[artist + 9] = '\xE2'; // a sequence cut short at the end
    WriteFile(path, bytes);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    // The literal is split before the c because a hex escape takes in every hex digit that
    // follows, and \xBDc would be a single escape.
    EXPECT_EQ("a\xEF\xBF\xBD\xEF\xBF\xBD"
              "c",
              Field(*info, L"Name"));
    // The valid character in front is kept; the cut sequence becomes one replacement character.
    EXPECT_EQ("\xC3\xA9\xEF\xBF\xBD", Field(*info, L"Artist"));
}

TEST_F(FlacTagsTest, WithoutTheBlocksNothingIsAnsweredButTheDate)
{
    const std::string path = File("broken.flac");
    // The text starts with the FLAC stream marker, but no readable metadata blocks follow.
    WriteFile(path, "fLaC not really");
    // An object is still handed out for such a file, so its fields can be asked for and set.
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ("<0>", Field(*info, L"Name"));
    // Date answers with an empty text even here, where the other two fields give no answer.
    EXPECT_EQ("", Field(*info, L"Date"));
    EXPECT_EQ("<0>", Field(*info, L"Image File"));
    // Without blocks there is nothing to change: the setters answer 0, Close still answers 1, and
    // the file has to keep its exact bytes.
    EXPECT_EQ(0, info->SetField(L"Name", L"x"));
    EXPECT_EQ(0, info->SetField(L"Date", L"36892"));
    EXPECT_EQ(0, info->SetField(L"Image File", L""));
    EXPECT_EQ(1, info->Close());
    EXPECT_EQ("fLaC not really", ReadFile(path));
}

TEST_F(FlacTagsTest, ChangesAreWrittenOnlyByClose)
{
    const std::string path = Fresh("pending.flac", {"TITLE=old"});
    // The whole file is kept, so that a change anywhere in it before Close would be noticed.
    const std::string before = ReadFile(path);
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
    ASSERT_TRUE(info);
    ASSERT_EQ(1, info->SetField(L"Name", L"new"));
    // GetField already answers from the pending change in memory while the file still has the old
    // title.
    EXPECT_EQ("new", Field(*info, L"Name"));
    // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both binary files on a
    // mismatch.
    EXPECT_TRUE(ReadFile(path) == before);
    EXPECT_EQ(1, info->Close());
    EXPECT_EQ("TITLE=new\n", MetaflacTags(path));
    // Writing the comments must leave a file that still passes as a whole, not just one with the
    // right tags.
    EXPECT_TRUE(FlacTestPasses(path));
}

} // namespace
