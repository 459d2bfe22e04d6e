// Tags written here are read by independent readers (mutagen, eyeD3) with the
// same values, and tags those tools write read back here as expected.
#include "audioinfo/CID3v2Tag.h"
#include "core/KvBuffer.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"

#include <gtest/gtest.h>

#include "ID3TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn below, so the child gets this process's environment.
extern char** environ;

namespace
{
// A full path is needed because posix_spawn does not search PATH.
const char* const kPython = "/usr/bin/python3";

// Runs a program with an argument vector (no shell); stdout is returned.
// The run is bounded: a program that takes longer than a minute is killed.
bool RunProgram(const std::vector<std::string>& args, std::string& output, int& status)
{
    output.clear();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe. Its stderr is left alone, so a Python
    // traceback goes to the test's own stderr and not into output.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which outlives the call. The cast is needed
    // because the interface takes non-const char pointers.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end. While it stayed open, the read below would never
    // see the end of the output.
    close(pipeFds[1]);
    if (rc != 0)
    {
        close(pipeFds[0]);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;)
    {
        pollfd p = {pipeFds[0], POLLIN, 0};
        // The time left is worked out again in each round, so a program that keeps printing small
        // pieces cannot stretch the minute.
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            // The killed child is still collected by waitpid below, and its status is then not 0,
            // so the callers' check for 0 fails.
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A timeout comes through here too: the next round finds no time left and kills the child.
        if (n <= 0)
            continue;
        ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        // Zero means that the writers have closed the pipe, which is the normal end.
        if (got <= 0)
            break;
        output.append(buffer, (size_t)got);
    }
    close(pipeFds[0]);
    // This is the raw wait status and not the exit code: exit code 1 arrives as 256. Comparing it
    // with 0 is right in both forms.
    waitpid(pid, &status, 0);
    return true;
}

std::string Utf8(const KvString& text)
{
    return std::string(KvUTF8Text(text).GetText());
}

// Takes UTF-8, for example a path from this test, into the string type the tag interface wants.
KvString Wide(const std::string& utf8)
{
    KvString text;
    text.SetUTF8(utf8.c_str(), (int)utf8.size());
    return text;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), (std::streamsize)size);
    return (bool)out;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Key TAB value lines into a map.
std::map<std::string, std::string> ParseLines(const std::string& text)
{
    std::map<std::string, std::string> result;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        size_t tab = line.find('\t');
        // The line is split at the first tab, so a value may contain further tabs. A line without
        // a tab is dropped, and a repeated key keeps its last value. "TRCK\t3/12" becomes TRCK
        // with the value 3/12.
        if (tab != std::string::npos)
            result[line.substr(0, tab)] = line.substr(tab + 1);
        start = end + 1;
    }
    return result;
}

// A small valid PNG (1x1).
const unsigned char kPNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7,
    0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

// Prints every frame of a tag as "key TAB value": texts joined by "|", URLs,
// APIC as mime|type|description|size, POPM rating, PRIV data as UTF-8.
const char* const kMutagenDump = R"PY(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print("version\t%d" % t.version[1])
def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n")
for f in t.values():
    fid = f.FrameID
    if fid == "TXXX":
        print("TXXX:%s\t%s" % (esc(f.desc), esc("|".join(str(x) for x in f.text))))
    elif fid == "COMM":
        print("COMM:%s\t%s" % (esc(f.desc), esc("|".join(str(x) for x in f.text))))
    elif fid == "USLT":
        print("USLT:%s\t%s" % (esc(f.desc), esc(f.text)))
    elif fid == "APIC":
        print("APIC:%d\t%s|%d|%s|%d" % (f.type, f.mime, f.type, f.desc, len(f.data)))
    elif fid == "POPM":
        print("POPM\t%d" % f.rating)
    elif fid == "PRIV":
        print("PRIV:%s\t%s" % (f.owner, esc(f.data.decode("utf-8"))))
    elif fid == "PCST":
        print("PCST\t%d" % f.value)
    elif fid.startswith("W"):
        print("%s\t%s" % (fid, f.url))
    elif fid.startswith("T"):
        print("%s\t%s" % (fid, esc("|".join(str(x) for x in f.text))))
    else:
        print("%s\t?" % fid)
)PY";

// Writes a tag with every text frame the field table names, comments, a
// picture, a rating, a private frame and "n/total" numbers.
const char* const kMutagenWrite = R"PY(
import sys
import mutagen.id3
from mutagen.id3 import ID3, TXXX, COMM, USLT, APIC, POPM, PRIV, WOAR, WCOM
path, version, owner = sys.argv[1], int(sys.argv[2]), sys.argv[3]
png = open(sys.argv[4], "rb").read()
t = ID3()
texts = {
    "TIT2": ["T\u00eftle \U0001F600"], "TPE1": ["A", "B"], "TPE2": ["The Album Artist"], "TALB": ["Alb\u00fcm"],
    "TRCK": ["3/12"], "TPOS": ["1/2"], "TCON": ["(17)"], "TCOM": ["C1", "C2"], "TPE3": ["Cond"],
    "TCOP": ["(c) 2008"], "TSSE": ["enc"], "TBPM": ["120"], "TEXT": ["Lyr"], "TOLY": ["OLyr"],
    "TOPE": ["OArt"], "TKEY": ["Am"], "TIT3": ["Sub"], "TIT1": ["Grp"], "TPUB": ["Pub"], "TCMP": ["1"],
}
if version == 4:
    texts.update({"TDRC": ["2008-03-05"], "TMOO": ["Calm"], "TSOA": ["Album, The"], "TSOP": ["Artist, The"]})
else:
    texts.update({"TYER": ["2008"]})
for fid, value in texts.items():
    t.add(getattr(mutagen.id3, fid)(encoding=3, text=value))
for desc, value in [("Kv/Band", "Band X"), ("replaygain_track_peak", "0.988"),
                    ("replaygain_track_gain", "-6.5 dB"), ("Soloists", "S1"), ("Notes", "some notes"),
                    ("My Field", "custom \u00e9")]:
    t.add(TXXX(encoding=3, desc=desc, text=[value]))
t.add(COMM(encoding=3, lang="eng", desc="", text=["A comment"]))
t.add(COMM(encoding=3, lang="eng", desc="MusicMatch_Tempo", text=["Fast"]))
t.add(USLT(encoding=3, lang="eng", desc="", text="line 1\nline 2"))
t.add(APIC(encoding=3, mime="image/png", type=4, desc="back", data=b"BACK"))
t.add(APIC(encoding=3, mime="image/png", type=3, desc="front", data=png))
t.add(POPM(email="", rating=192, count=7))
t.add(PRIV(owner=owner, data="<uits>\u00e9</uits>".encode("utf-8")))
t.add(PRIV(owner="other.example", data=b"\x00\x01"))
t.add(WOAR(url="http://artist.example/"))
t.add(WCOM(url="http://shop.example/"))
if version == 3:
    t.update_to_v23()
# Several strings stay separate strings in 2.3 too.
t.save(path, v2_version=version, v23_sep=None)
)PY";

// A folder with a name of its own for each object, so tests running side by side do not share
// files. The folder and its contents go with the object.
struct ScopedFolder
{
    ScopedFolder()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
        char pattern[] = "/tmp/id3-interop-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "/tmp";
    }
    ~ScopedFolder()
    {
        std::string output;
        int status = 0;
        RunProgram({"/bin/rm", "-rf", path}, output, status);
    }
    std::string path;
};

// Save and Dump form the outward path of the tests: a tag is rendered into a file, and mutagen
// lists that file as a map from frame key to text.
class Id3Interop : public id3test::DateHelperTest
{
protected:
    std::map<std::string, std::string> Dump(const std::string& file)
    {
        std::string output;
        int status = -1;
        // EXPECT and not ASSERT, because gtest's fatal checks can be used only in functions that
        // return void. After a failure the map holds whatever was printed, and the caller's
        // comparisons fail as well.
        EXPECT_TRUE(RunProgram({kPython, "-c", kMutagenDump, file}, output, status));
        EXPECT_EQ(0, status) << output;
        return ParseLines(output);
    }

    // Gives back the path of the new file. An existing file of that name is overwritten.
    std::string Save(CID3v2Tag& tag, const char* name)
    {
        KvBuffer bytes;
        EXPECT_TRUE(tag.Render(bytes, 0));
        std::string file = m_folder.path + "/" + name;
        // A few audio-like bytes after the tag, as in a real file.
        std::string content(reinterpret_cast<const char*>(bytes.GetData()), (size_t)bytes.GetLength());
        content += std::string(64, '\x55');
        EXPECT_TRUE(WriteFile(file, content.data(), content.size()));
        return file;
    }

    std::string PngFile()
    {
        // The picture has to exist as a file, since "Image File" is set by path and the mutagen
        // script opens it by name.
        std::string file = m_folder.path + "/cover.png";
        WriteFile(file, kPNG, sizeof(kPNG));
        return file;
    }

    // gtest makes a new fixture object for each test, so each test has its own folder.
    ScopedFolder m_folder;
};

// One field as it is set here, next to what another program must see in the file.
struct WrittenCase
{
    const wchar_t* field;
    const wchar_t* value;
    const char* key;       // the mutagen frame key
    const char* expected;  // its dumped value (UTF-8)
};

// Several rows check a conversion and not a plain copy. "A; B" is stored as two strings, which the
// dump joins to "A|B"; a rating of 4 becomes 192; a gain of 0 becomes "+0.00 dB". Band goes to a
// TXXX frame with the prefix "Kv/", while a field name unknown to the table, like "My Own Field",
// is used as it is.
const WrittenCase kWrittenCases[] = {
    {L"Name", L"T\u00eftle \U0001F600", "TIT2", "T\xc3\xaftle \xf0\x9f\x98\x80"},
    {L"Artist", L"A; B", "TPE1", "A|B"},
    {L"Album", L"Alb\u00fcm", "TALB", "Alb\xc3\xbcm"},
    {L"Album Artist", L"AA", "TPE2", "AA"},
    {L"Track #", L"3/12", "TRCK", "3/12"},
    {L"Disc #", L"1/2", "TPOS", "1/2"},
    {L"Genre", L"Rock", "TCON", "Rock"},
    {L"Composer", L"C1;C2", "TCOM", "C1|C2"},
    {L"Copyright", L"(c) 2008", "TCOP", "(c) 2008"},
    {L"BPM", L"120", "TBPM", "120"},
    {L"Comment", L"Nice", "COMM:", "Nice"},
    {L"Tempo", L"Fast", "COMM:MusicMatch_Tempo", "Fast"},
    {L"Lyrics", L"one\ntwo", "USLT:", "one\\ntwo"},
    {L"Replay Gain", L"0", "TXXX:replaygain_track_gain", "+0.00 dB"},
    {L"Peak Level", L"0.98", "TXXX:replaygain_track_peak", "0.980000"},
    {L"Rating", L"4", "POPM", "192"},
    {L"Band", L"Band X", "TXXX:Kv/Band", "Band X"},
    {L"Artist URL", L"http://artist.example/", "WOAR", "http://artist.example/"},
    {L"My Own Field", L"mine \u20ac", "TXXX:My Own Field", "mine \xe2\x82\xac"},
    {L"UITS Payload", L"<uits>\u00e9</uits>", "PRIV:mailto:uits@quorvane.example", "<uits>\xc3\xa9</uits>"},
};

TEST_F(Id3Interop, TagsWrittenHereReadTheSameInMutagen)
{
    const std::string png = PngFile();
    for (int version : {3, 4})
    {
        SCOPED_TRACE(version);
        // For version 3 the tag starts out empty, and a new tag is written as 2.3.
        CID3v2Tag tag;
        if (version == 4)
        {
            // A 2.4 tag stays 2.4: start from one made by the other tool.
            std::string seed = m_folder.path + "/seed.id3";
            std::string output;
            int status = -1;
            ASSERT_TRUE(RunProgram({kPython, "-c",
                                    "import sys\nfrom mutagen.id3 import ID3, TSSE\nt = ID3()\n"
                                    "t.add(TSSE(encoding=3, text=['seed']))\nt.save(sys.argv[1], v2_version=4)\n",
                                    seed},
                                   output, status));
            ASSERT_EQ(0, status);
            std::string bytes = ReadFile(seed);
            // Reading the seed is what turns this object into a 2.4 tag. The check of the major
            // version after it keeps the rest from testing 2.3 twice.
            ASSERT_TRUE(tag.Read(reinterpret_cast<const KvByte*>(bytes.data()), (int64_t)bytes.size(), 0));
            ASSERT_EQ(4, tag.GetMajorVersion());
        }
        // The fields are set first and compared after one save, so a field that overwrites another
        // one's frame is noticed.
        for (const WrittenCase& c : kWrittenCases)
            EXPECT_TRUE(tag.SetField(c.field, c.value)) << Utf8(c.field);
        EXPECT_TRUE(tag.SetField(L"Image File", Wide(png)));
        // The value counts days from 1899-12-30: 39448 is 2008-01-01, and 64 days later is
        // 2008-03-05.
        EXPECT_TRUE(tag.SetField(L"Date", L"39512")); // 2008-03-05
        std::map<std::string, std::string> dump = Dump(Save(tag, version == 3 ? "w3.mp3" : "w4.mp3"));
        EXPECT_EQ(std::to_string(version), dump["version"]);
        // A missing frame shows up as an empty text here, because operator[] adds the key, and the
        // comparison then fails with the key in its message.
        for (const WrittenCase& c : kWrittenCases)
            EXPECT_EQ(c.expected, dump[c.key]) << c.key;
        // A picture set by path alone gets type 3, the front cover, and the description "Picture".
        // The last part is its size in bytes.
        EXPECT_EQ("image/png|3|Picture|" + std::to_string(sizeof(kPNG)), dump["APIC:3"]);
        // TDRC exists only from 2.4 on and takes the date as text. In a 2.3 tag the day number is
        // kept as it is in a TXXX frame.
        if (version == 4)
            EXPECT_EQ("2008-03-05", dump["TDRC"]);
        else
            EXPECT_EQ("39512", dump["TXXX:Kv/Date"]);
    }
}

// One field of a tag written by mutagen, with the text that reading it here must give.
struct ReadCase
{
    const wchar_t* field;
    const wchar_t* expected;
    int version; // 0 both, else only that version
    // Asks for the stored text: a track of "3/12" reads as "3" without it and as "3/12" with it.
    bool raw;
};

// The values match what kMutagenWrite stores, after conversion: genre "(17)" reads as Rock, rating
// 192 as 4, "-6.5 dB" as -6.500000 and the TDRC date as its day number. Comment and Tempo are both
// COMM frames, told apart by their description.
const ReadCase kReadCases[] = {
    {L"Name", L"T\u00eftle \U0001F600", 0, false},
    {L"Artist", L"A; B", 0, false},
    {L"Album Artist", L"The Album Artist", 0, false},
    {L"Album", L"Alb\u00fcm", 0, false},
    {L"Track #", L"3", 0, false},
    {L"Track #", L"3/12", 0, true},
    {L"Disc #", L"1", 0, false},
    {L"Disc #", L"1/2", 0, true},
    {L"Genre", L"Rock", 0, false},
    {L"Composer", L"C1; C2", 0, false},
    {L"Conductor", L"Cond", 0, false},
    {L"Copyright", L"(c) 2008", 0, false},
    {L"Encoding Settings", L"enc", 0, false},
    {L"BPM", L"120", 0, false},
    {L"Lyricist", L"Lyr", 0, false},
    {L"Original Lyricist", L"OLyr", 0, false},
    {L"Original Artist", L"OArt", 0, false},
    {L"Initial Key", L"Am", 0, false},
    {L"Subtitle", L"Sub", 0, false},
    {L"Grouping", L"Grp", 0, false},
    {L"Publisher", L"Pub", 0, false},
    {L"iTunes Compilation", L"1", 0, false},
    {L"Band", L"Band X", 0, false},
    {L"Peak Level", L"0.988", 0, false},
    {L"Replay Gain", L"-6.500000", 0, false},
    {L"Soloists", L"S1", 0, false},
    {L"Notes", L"some notes", 0, false},
    {L"My Field", L"custom \u00e9", 0, false},
    {L"Comment", L"A comment", 0, false},
    {L"Tempo", L"Fast", 0, false},
    {L"Lyrics", L"line 1\nline 2", 0, false},
    {L"Rating", L"4", 0, false},
    {L"UITS Payload", L"<uits>\u00e9</uits>", 0, false},
    {L"Artist URL", L"http://artist.example/", 0, false},
    {L"Commercial URL", L"http://shop.example/", 0, false},
    {L"Year", L"2008", 3, false},
    {L"Date", L"39512", 4, false},
    {L"Mood", L"Calm", 4, false},
    {L"Album Sort", L"Album, The", 4, false},
    {L"Artist Sort", L"Artist, The", 4, false},
};

TEST_F(Id3Interop, TagsWrittenByMutagenReadHere)
{
    const std::string png = PngFile();
    for (int version : {3, 4})
    {
        SCOPED_TRACE(version);
        std::string file = m_folder.path + "/m" + std::to_string(version) + ".mp3";
        std::string output;
        int status = -1;
        // The owner text is handed to the script so that its PRIV frame is the one read here as
        // "UITS Payload". The script adds a second PRIV with another owner, which must not be
        // mistaken for it.
        ASSERT_TRUE(RunProgram({kPython, "-c", kMutagenWrite, file, std::to_string(version),
                                Utf8(GetID3UITSOwnerIdentifier()), png},
                               output, status));
        ASSERT_EQ(0, status) << output;
        std::string bytes = ReadFile(file);
        CID3v2Tag tag;
        ASSERT_TRUE(tag.Read(reinterpret_cast<const KvByte*>(bytes.data()), (int64_t)bytes.size(), 0));
        // The version is checked first because the rows below are chosen by it.
        EXPECT_EQ(version, tag.GetMajorVersion());
        for (const ReadCase& c : kReadCases)
        {
            // Year is written as TYER just for 2.3, while the date, mood and sort frames are
            // written just for 2.4.
            if (c.version && c.version != version)
                continue;
            EXPECT_EQ(Utf8(c.expected), Utf8(tag.GetValue(c.field, c.raw ? CID3v2Tag::GetFieldRaw : 0)))
                << Utf8(c.field);
        }
        // The front cover answers "Image File", whatever the order of pictures.
        KvPropertyMap picture;
        // The script adds the back cover first, so simply taking the first picture would fail the
        // checks below.
        ASSERT_TRUE(tag.GetField(L"Image File", picture, 0));
        // The default of -1 keeps a missing type from passing as a real one; 0 is a valid picture
        // type.
        EXPECT_EQ(3, picture.GetPropertyInt(L"Picture Type", -1));
        EXPECT_EQ(L"image/png", picture.GetProperty(L"Mime Type"));
        EXPECT_EQ(L"front", picture.GetProperty(L"Description"));
        KvBuffer image;
        // The picture travels through the property map as base64 text.
        picture.GetProperty(L"Value").DecodeBase64(image);
        // This has to be an ASSERT: with a shorter image, memcmp would read past the end of the
        // buffer.
        ASSERT_EQ((int64_t)sizeof(kPNG), image.GetLength());
        EXPECT_EQ(0, memcmp(kPNG, image.GetData(), sizeof(kPNG)));
    }
}

// Changes three fields of a tag made elsewhere and checks both the new values and the frames
// nobody touched.
TEST_F(Id3Interop, RewrittenMutagenTagKeepsForeignFramesAndReadsBack)
{
    const std::string png = PngFile();
    std::string file = m_folder.path + "/rw.mp3";
    std::string output;
    int status = -1;
    ASSERT_TRUE(RunProgram({kPython, "-c", kMutagenWrite, file, "4", Utf8(GetID3UITSOwnerIdentifier()), png}, output,
                           status));
    ASSERT_EQ(0, status);
    std::string bytes = ReadFile(file);
    CID3v2Tag tag;
    ASSERT_TRUE(tag.Read(reinterpret_cast<const KvByte*>(bytes.data()), (int64_t)bytes.size(), 0));
    // The stored text is "3/12". Setting the number alone keeps the total, which gives the "5/12"
    // expected below.
    EXPECT_TRUE(tag.SetField(L"Track #", L"5"));
    EXPECT_TRUE(tag.SetField(L"UITS Payload", L"<new/>"));
    EXPECT_TRUE(tag.SetField(L"Image File", Wide(png)));
    std::map<std::string, std::string> dump = Dump(Save(tag, "rw-out.mp3"));
    EXPECT_EQ("4", dump["version"]);
    EXPECT_EQ("5/12", dump["TRCK"]);
    // The key is built from the same owner text that the script was given, so this is the old
    // frame replaced and not a second one beside it.
    EXPECT_EQ("<new/>", dump["PRIV:" + Utf8(GetID3UITSOwnerIdentifier())]);
    // Another program's private frame and the back cover stay.
    EXPECT_EQ(1u, dump.count("PRIV:other.example"));
    // The 4 at the end is the length of the script's "BACK" data. Setting "Image File" replaces
    // the front cover, type 3, and leaves this one.
    EXPECT_EQ("image/png|4|back|4", dump["APIC:4"]);
    EXPECT_EQ("image/png|3|Picture|" + std::to_string(sizeof(kPNG)), dump["APIC:3"]);
    // The title was not set here, so it must come through the rewrite with its non-ASCII
    // characters intact.
    EXPECT_EQ("T\xc3\xaftle \xf0\x9f\x98\x80", dump["TIT2"]);
}

// Arguments are the output path, the picture and the minor part of the version: "3" saves the tag
// as 2.3.0.
const char* const kEyeD3Write = R"PY(
import sys, eyed3.id3
path, png = sys.argv[1], open(sys.argv[2], "rb").read()
t = eyed3.id3.Tag()
t.title = "Eye \u00e9"
t.artist = "Eye Artist"
t.album = "Eye Album"
t.album_artist = "Eye AA"
t.track_num = (3, 12)
t.disc_num = (1, 2)
t.genre = "Jazz"
t.comments.set("Eye comment")
t.images.set(3, png, "image/png", "cover")
t.save(path, version=(2, int(sys.argv[3]), 0))
)PY";

// Prints the same "key TAB value" lines as the mutagen dump, so ParseLines can read them. A
// missing comment or picture raises an error, and the exit status shows it.
const char* const kEyeD3Read = R"PY(
import sys, eyed3.id3
t = eyed3.id3.Tag()
t.parse(sys.argv[1])
print("version\t%d" % t.version[1])
print("title\t%s" % t.title)
print("artist\t%s" % t.artist)
print("album\t%s" % t.album)
print("track\t%s/%s" % t.track_num)
print("disc\t%s/%s" % t.disc_num)
print("comment\t%s" % t.comments.get("").text)
img = t.images[0]
print("image\t%s|%d|%d" % (img.mime_type, img.picture_type, len(img.image_data)))
)PY";

// Runs both directions on one tag: eyeD3 writes it, it is read and changed here, and eyeD3 reads
// the result.
TEST_F(Id3Interop, EyeD3ReadsOurTagsAndWeReadItsTags)
{
    const std::string png = PngFile();
    for (int version : {3, 4})
    {
        SCOPED_TRACE(version);
        std::string file = m_folder.path + "/e" + std::to_string(version) + ".mp3";
        std::string output;
        int status = -1;
        ASSERT_TRUE(RunProgram({kPython, "-c", kEyeD3Write, file, png, std::to_string(version)}, output, status));
        ASSERT_EQ(0, status) << output;
        std::string bytes = ReadFile(file);
        CID3v2Tag tag;
        ASSERT_TRUE(tag.Read(reinterpret_cast<const KvByte*>(bytes.data()), (int64_t)bytes.size(), 0));
        // Track and disc lose their total but keep the leading zero: "03/12" reads as "03".
        const std::pair<const wchar_t*, const wchar_t*> expected[] = {
            {L"Name", L"Eye \u00e9"}, {L"Artist", L"Eye Artist"}, {L"Album", L"Eye Album"},
            {L"Album Artist", L"Eye AA"}, {L"Track #", L"03"}, {L"Disc #", L"01"},
            {L"Genre", L"Jazz"}, {L"Comment", L"Eye comment"},
        };
        for (const auto& e : expected)
            EXPECT_EQ(Utf8(e.second), Utf8(tag.GetValue(e.first, 0))) << Utf8(e.first);
        // eyeD3 writes zero-padded numbers.
        EXPECT_EQ(L"03/12", tag.GetValue(L"Track #", CID3v2Tag::GetFieldRaw));

        // Change a few fields and let eyeD3 read our rendering.
        EXPECT_TRUE(tag.SetField(L"Name", L"Ours \u00fc"));
        // The new number replaces "03" as it is, without padding, and the total 12 stays.
        EXPECT_TRUE(tag.SetField(L"Track #", L"4"));
        EXPECT_TRUE(tag.SetField(L"Comment", L"Our comment"));
        std::string ours = Save(tag, "ours.mp3");
        // Reusing output is fine, as RunProgram clears it first.
        ASSERT_TRUE(RunProgram({kPython, "-c", kEyeD3Read, ours}, output, status));
        ASSERT_EQ(0, status) << output;
        std::map<std::string, std::string> read = ParseLines(output);
        // A tag read as 2.3 or 2.4 is written again in that version.
        EXPECT_EQ(std::to_string(version), read["version"]);
        EXPECT_EQ("Ours \xc3\xbc", read["title"]);
        // The artist, disc and picture were not set here, so these checks show that frames from
        // eyeD3 survive the rewrite.
        EXPECT_EQ("Eye Artist", read["artist"]);
        EXPECT_EQ("4/12", read["track"]);
        EXPECT_EQ("1/2", read["disc"]);
        EXPECT_EQ("Our comment", read["comment"]);
        EXPECT_EQ("image/png|3|" + std::to_string(sizeof(kPNG)), read["image"]);
    }
}
} // namespace
