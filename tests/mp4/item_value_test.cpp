// Every item's value as text and back: the bytes each setter stores with
// its value type, what each getter reads from stored bytes (short and odd
// values included), the genre list and the cover-art files.
#include "TagTestSupport.h"

#include "mp4/CBPMAtom.h"
#include "mp4/CCoverartAtom.h"
#include "mp4/CCustomGenreAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CItemAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CStandardGenreAtom.h"
#include "mp4/CTagDataAtom.h"
#include "system/KvFile.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace mp4test;

namespace {

// Packs the first four characters with the first one highest: "trkn" becomes 0x74726B6E. A shorter
// string fills only the low bytes.
uint32_t CodeOf(const std::string& code)
{
    uint32_t value = 0;
    // The cast keeps a character of 0x80 or more from extending its sign over the ones packed
    // before it.
    for (size_t i = 0; i < 4 && i < code.size(); ++i)
        value = (value << 8) | uint8_t(code[i]);
    return value;
}

// An item of the code read from a list holding it with the value given
// (null: without a data box).
struct ReadItem
{
    // A null value and an empty one differ: null gives an item without a data box, an empty string
    // a data box holding just the locale word. The default type 0 lets the storing test see when a
    // setter writes its own type.
    ReadItem(const std::string& code, const std::string* value, uint32_t type = 0)
        : tree(ReadTree(Box("ilst", value ? Item(code, type, *value) : Box(code, ""))))
    {
        CContainerAtom* list = tree->Count() == 1 ? dynamic_cast<CContainerAtom*>(tree->atoms[0]) : nullptr;
        item = list ? dynamic_cast<CTagAtomBase*>(list->GetChild(0)) : nullptr;
    }
    // Owns the boxes that item points into, so item is good only as long as this struct lives.
    std::unique_ptr<Tree> tree;
    CTagAtomBase* item = nullptr;
};

// The value bytes after the locale word, and the type.
std::string ValueOf(const CTagAtomBase& item)
{
    // An item may have no data box, and a payload under 4 bytes has no locale word to skip; both
    // come out as the marker.
    CTagDataAtom* data = item.GetDataAtom();
    if (!data || data->GetPayloadLength() < 4)
        return "<none>";
    return Hex(std::string(reinterpret_cast<const char*>(data->GetPayload()) + 4, data->GetPayloadLength() - 4));
}
uint32_t TypeOf(const CTagAtomBase& item)
{
    return item.GetDataAtom() ? item.GetDataAtom()->GetFlags() : 99;
}

// A track number takes bytes 2 and 3, its total bytes 4 and 5: 00 00 00 05 00 0C gives 5/12. A
// total of zero leaves "5", a missing one reads as 1, and a track number of zero answers false.
TEST(ItemValues, ReadingStoredValues)
{
    const std::string trkn = "trkn", disk = "disk";
    struct Case
    {
        std::string code;
        std::string value; // "<no data>" for an item without a data box
        // The genre number in gnre is one higher than in the bracketed text: 0x12 = 18 and "(17)"
        // are both Rock. The list ends at 0x94 = 148, or "(147)"; past it gnre answers false,
        // while the text item returns its text as it stands.
        const char* text;  // null: GetText answers false
    } cases[] = {
        {"\xA9" "nam", "Abc", "Abc"},
        {"\xA9" "nam", std::string("Ab\0cd", 5), "Ab"},
        {"\xA9" "nam", "", nullptr},
        {"\xA9" "nam", "<no data>", nullptr},
        {"\xA9" "nam", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {"\xA9" "nam", "\xFF" "x", "\xEF\xBF\xBD" "x"},
        {trkn, std::string("\0\0\0\5\0\x0C\0\0", 8), "5/12"},
        {trkn, std::string("\0\0\0\5\0\0\0\0", 8), "5"},
        {trkn, std::string("\0\0\0\5\1\0\0\0", 8), "5"},
        {trkn, std::string("\0\0\0\0\0\x0C\0\0", 8), nullptr},
        {trkn, std::string("\0\0\0\7", 4), "7/1"},
        {trkn, std::string("\0\0\0\5\0", 5), "5/1"},
        {trkn, "", "1/1"},
        {trkn, "<no data>", nullptr},
        {disk, std::string("\0\0\0\2\0\3", 6), "2/3"},
        {disk, std::string("\0\0\0\2\0\3\0\0", 8), "2/3"},
        {"gnre", std::string("\0\x12", 2), "Rock"},
        {"gnre", std::string("\1\x12", 2), "Rock"},
        {"gnre", std::string("\0\0", 2), nullptr},
        {"gnre", std::string("\0\x95", 2), nullptr},
        {"gnre", std::string("\0\x94", 2), "SynthPop"},
        {"gnre", std::string("\x12", 1), nullptr},
        {"\xA9" "gen", "(17)", "Rock"},
        {"\xA9" "gen", "(0)", "Blues"},
        {"\xA9" "gen", "(147)", "SynthPop"},
        {"\xA9" "gen", "(148)", "(148)"},
        {"\xA9" "gen", "(1234)", "(1234)"},
        {"\xA9" "gen", "(7a)", "(7a)"},
        {"\xA9" "gen", "Chillout", "Chillout"},
        {"tmpo", std::string("\0\x78", 2), "120"},
        {"tmpo", std::string("\0\0", 2), nullptr},
        {"tmpo", std::string("\x78", 1), nullptr},
        {"cpil", std::string("\1", 1), "1"},
        {"cpil", std::string("\0", 1), "0"},
        {"cpil", std::string("\2", 1), nullptr},
        {"pgap", "", nullptr},
        {"pcst", std::string("\1", 1), "1"},
        {"rtng", std::string("\4", 1), "4"},
        {"rtng", std::string("\x07", 1), "7"},
        {"stik", std::string("\xFF", 1), "255"},
        {"stik", "", nullptr},
        {"tvsn", std::string("\0\0\0\4", 4), "4"},
        {"tves", std::string("\x07", 1), "7"},
        {"tves", std::string("\0\0\1\0", 4), "256"},
        {"tvsn", std::string("\xFF\xFF\xFF\xFF", 4), "4294967295"},
        {"tvsn", std::string(9, '\1'), nullptr},
    };
    for (const Case& c : cases)
    {
        // The marker is turned into a null pointer, since an empty string is a case of its own:
        // trkn gives 1/1 for an empty value but false without a data box.
        const bool noData = c.value == "<no data>";
        ReadItem read(c.code, noData ? nullptr : &c.value);
        ASSERT_NE(read.item, nullptr) << Hex(c.code);
        KvString text;
        EXPECT_EQ(read.item->GetText(text), c.text != nullptr) << Hex(c.code) << " " << Hex(c.value);
        EXPECT_EQ(U(text), c.text ? c.text : "") << Hex(c.code) << " " << Hex(c.value);
    }
}

TEST(ItemValues, StoringTexts)
{
    const std::string trkn = "trkn";
    const std::string five12 = std::string("\0\0\0\5\0\x0C\0\0", 8);
    struct Case
    {
        std::string code;
        const std::string* before; // the value already there, null: a new item
        const char* text;
        bool changed;
        std::string value; // stored value bytes ("<none>" when none)
        // Compared only for rows that change. Abc, read with type 0, gets type 1 with its new
        // text.
        uint32_t type;
    };
    const std::string abc = "Abc", rock = std::string("\0\x12", 2), bpm = std::string("\0\x78", 2);
    // Numbers are cut to the width stored before they are judged. For tmpo 65536 becomes 0 and is
    // refused, while 65537 is stored as 1; for rtng 258 becomes 2. For cpil 256 becomes 0, and
    // what is not zero is stored as 1, so "2" gives 1. A track text without a total keeps the one
    // stored: "6" over 5/12 gives 6/12.
    const Case cases[] = {
        {"\xA9" "nam", &abc, "ABC", false, Hex("Abc"), 0},
        {"\xA9" "nam", &abc, "Abd", true, Hex("Abd"), 1},
        {"\xA9" "nam", nullptr, "", false, "<none>", 99},
        {trkn, &five12, "3/10", true, Hex(std::string("\0\0\0\3\0\x0A\0\0", 8)), 0},
        {trkn, &five12, "6", true, Hex(std::string("\0\0\0\6\0\x0C\0\0", 8)), 0},
        {trkn, &five12, "5", false, Hex(five12), 0},
        {trkn, &five12, "0/12", false, Hex(five12), 0},
        {trkn, nullptr, "7", true, Hex(std::string("\0\0\0\7\0\0\0\0", 8)), 0},
        {trkn, nullptr, "-2/4", false, "<none>", 99},
        {trkn, nullptr, "65537/65538", true, Hex(std::string("\0\0\0\1\0\2\0\0", 8)), 0},
        {"disk", nullptr, "2/3", true, Hex(std::string("\0\0\0\2\0\3", 6)), 0},
        {"tmpo", nullptr, "65536", false, "<none>", 99},
        {"tmpo", nullptr, "65537", true, Hex(std::string("\0\1", 2)), 21},
        {"tmpo", &bpm, "120", false, Hex(bpm), 0},
        {"cpil", nullptr, "yes", true, Hex(std::string("\0", 1)), 21},
        {"cpil", nullptr, "2", true, Hex("\1"), 21},
        {"cpil", nullptr, "256", true, Hex(std::string("\0", 1)), 21},
        {"pcst", nullptr, "1", true, Hex("\1"), 21},
        {"rtng", nullptr, "3", true, Hex("\4"), 21},
        {"rtng", nullptr, "2", true, Hex("\2"), 21},
        {"rtng", nullptr, "258", true, Hex("\2"), 21},
        {"stik", nullptr, "10", true, Hex("\x0A"), 21},
        {"gnre", nullptr, "Rock", true, Hex(rock), 0},
        {"gnre", nullptr, "rock", false, "<none>", 99},
        {"gnre", nullptr, "Chillout", false, "<none>", 99},
        {"gnre", &rock, "Jazz", true, Hex(std::string("\0\x09", 2)), 0},
        {"\xA9" "gen", nullptr, "Chillout", true, Hex("Chillout"), 1},
        {"tvsn", nullptr, "4", true, Hex(std::string("\0\0\0\4", 4)), 21},
        {"tves", nullptr, "300", true, Hex(std::string("\0\0\1\x2C", 4)), 21},
        {"purl", nullptr, "http://feed", true, Hex("http://feed"), 1},
        {"egid", nullptr, "id-1", true, Hex("id-1"), 1},
    };
    for (const Case& c : cases)
    {
        // An item read with the value before, or a new empty one.
        ReadItem read(c.code, c.before);
        // A new row needs the code of a kind with a create function; cprt, for one, has none.
        std::unique_ptr<CTagAtomBase> made(c.before ? nullptr : KvFindItemKind(CodeOf(c.code))->create(nullptr));
        CTagAtomBase* item = c.before ? read.item : made.get();
        ASSERT_NE(item, nullptr) << Hex(c.code);
        EXPECT_EQ(item->SetText(K(c.text)), c.changed) << Hex(c.code) << " " << c.text;
        // A refused text must leave things as they were: the old value bytes, or no data box at
        // all on a new item.
        EXPECT_EQ(ValueOf(*item), c.value) << Hex(c.code) << " " << c.text;
        if (c.changed)
        {
            EXPECT_EQ(TypeOf(*item), c.type) << Hex(c.code) << " " << c.text;
        }
    }
}

TEST(ItemValues, TextLimits)
{
    const std::string ascii(300, 'n');
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\xC3\xA9"; // 300 bytes: the 255th is the first half of a character
    CILSTAtom list(nullptr);
    // 127 accented characters make 254 bytes; a 128th would end at 256, so the cut falls back to
    // 254. The plain letters fill all 255.
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {ascii, ascii.substr(0, 255)}, {accents, accents.substr(0, 254)}})
    {
        CNameAtom name(nullptr);
        CLyricsAtom lyrics(nullptr);
        EXPECT_TRUE(name.SetText(K(c.first)));
        EXPECT_TRUE(lyrics.SetText(K(c.first)));
        KvString text;
        EXPECT_TRUE(name.GetText(text));
        EXPECT_EQ(U(text), c.second);
        EXPECT_TRUE(lyrics.GetText(text));
        EXPECT_EQ(U(text), c.first);
        // The stored text reads back whole: the next setting of it is no change.
        EXPECT_FALSE(name.SetText(K(c.second)));
    }
}

// Gives each test a private temporary folder through TMPDIR, so that files left by reading a cover
// can be found and counted.
class CoverArt : public MP4Test
{
protected:
    void SetUp() override
    {
        MP4Test::SetUp();
        m_temp = File("tmp");
        ASSERT_EQ(mkdir(m_temp.c_str(), 0700), 0);
        // Set only once the folder exists, and removed in TearDown so that the next test does not
        // inherit the path.
        setenv("TMPDIR", m_temp.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }
    // The files of the private temporary folder.
    std::vector<std::string> TemporaryFiles()
    {
        std::vector<std::string> names;
        // Looks one level down, at files inside the subfolders of the temporary folder; a
        // subfolder that is empty adds nothing to the list.
        for (const std::string& folder : kvtest::ListFolder(m_temp))
        {
            for (const std::string& name : kvtest::ListFolder(m_temp + "/" + folder))
                names.push_back(m_temp + "/" + folder + "/" + name);
        }
        return names;
    }
    std::string m_temp;
};

TEST_F(CoverArt, PicturesInAndOut)
{
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(70000, 'p'); // more than one read piece
    const std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(100, 'j');
    struct Case
    {
        const char* name;
        const std::string& bytes;
        uint32_t type;
        // The written file's ending follows the stored type: both cover.jpeg and the name without
        // an ending come out as .jpg.
        const char* extension;
    } cases[] = {
        {"cover.png", png, 14, ".png"},
        {"COVER.PNG", png, 14, ".png"},
        {"cover.jpeg", jpeg, 13, ".jpg"},
        {"cover", jpeg, 13, ".jpg"},
    };
    for (const Case& c : cases)
    {
        const std::string path = File(c.name);
        WriteFile(path, c.bytes);
        // Another holder writes the picture: reading it needs no lock.
        KvFile holder;
        ASSERT_TRUE(holder.Open(KvFilename(K(path)), KvFile::AccessReadWrite, KvFile::ShareNone, KvFile::OpenExisting));
        // The mode is changed after the holder's read-write open, which needs write permission.
        // From then on an ordinary user can open the picture for reading only, and 0444 also
        // differs from the 0600 expected of the written copy.
        chmod(path.c_str(), 0444);
        CCoverartAtom cover(nullptr);
        ASSERT_TRUE(cover.SetText(K(path))) << c.name;
        holder.Close();
        EXPECT_EQ(cover.GetDataAtom()->GetFlags(), c.type) << c.name;
        EXPECT_EQ(cover.GetDataAtom()->GetPayloadLength(), c.bytes.size() + 4) << c.name;
        KvString out;
        ASSERT_TRUE(cover.GetText(out)) << c.name;
        const std::string written = U(out);
        EXPECT_EQ(written.substr(written.size() - 4), c.extension) << c.name;
        EXPECT_EQ(written.compare(0, m_temp.size(), m_temp), 0) << written;
        EXPECT_EQ(ReadFile(written), c.bytes) << c.name;
        struct stat st;
        ASSERT_EQ(stat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
        // A second read gives a new file.
        KvString again;
        ASSERT_TRUE(cover.GetText(again));
        EXPECT_NE(U(again), written);
        // GetText leaves its files to the caller. With both removed here, the empty list at the
        // end shows that nothing else was left behind.
        unlink(written.c_str());
        unlink(U(again).c_str());
    }
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(CoverArt, PicturesThatAreNotTakenLeaveTheCover)
{
    const std::string jpeg = "\xFF\xD8" + std::string(10, 'j');
    WriteFile(File("old.jpg"), jpeg);
    ASSERT_EQ(mkdir(File("folder.png").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(File("pipe.png").c_str(), 0600), 0);
    std::vector<std::string> refused = {File("missing.png"), File("folder.png"), File("pipe.png"),
                                        "http://127.0.0.1:9/cover.png", ""};
    // A regular file whose reading ends before its size (4096 by stat).
    struct stat st;
    // The case is left out where the system has no such file. Its reported size exceeds its
    // content, so a reader that expects st_size bytes comes up short.
    if (stat("/sys/devices/system/cpu/online", &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 100)
        refused.push_back("/sys/devices/system/cpu/online");
    for (const std::string& path : refused)
    {
        CCoverartAtom cover(nullptr);
        ASSERT_TRUE(cover.SetText(K(File("old.jpg"))));
        // The pipe would block an open for reading without a writer: a
        // writer that opens without blocking keeps the test alive.
        int writer = -1;
        if (path == File("pipe.png"))
            writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_FALSE(cover.SetText(K(path))) << path;
        if (writer >= 0)
            close(writer);
        // Type and length must still be those of old.jpg: 13, and 12 + 4 = 16 bytes.
        EXPECT_EQ(cover.GetDataAtom()->GetFlags(), 13u) << path;
        EXPECT_EQ(cover.GetDataAtom()->GetPayloadLength(), jpeg.size() + 4) << path;
    }
    // Without a value there is no picture and no file.
    CCoverartAtom empty(nullptr);
    KvString out;
    EXPECT_FALSE(empty.GetText(out));
    // The loop above only set covers and never read one back, so this also shows that setting
    // writes no temporary file.
    EXPECT_TRUE(TemporaryFiles().empty());
}

} // namespace
