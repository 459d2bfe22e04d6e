/*
 * Assembles ID3v2 tags byte by byte, parses them with CID3v2Tag and checks the frames, the
 * converted field values and the bytes that Render gives back. Small builders make frames and
 * whole tags, and many tests go round the full circle: read or set fields, render, read the result
 * into a second tag and compare. Rendering also changes the tag itself, since it sorts the frames
 * and updates the podcast markers, so some tests call it just for that. The later tests work on
 * real files in a temporary folder that is also made the home folder, covering saving, links and
 * pictures handed out as files.
 */
#include "audioinfo/CID3v2Tag.h"
#include "core/KvBuffer.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "settings/KvDllString.h"
#include "system/KvSharedTools.h"
#include "web/CZLib.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ID3TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using id3test::BigEndian;
using id3test::Bytes;
using id3test::Cat;
using id3test::Str;
using id3test::Syncsafe;

// A frame of version 2.3 (big-endian size) or 2.4 (syncsafe unless told).
Bytes Frame(const char* id, const Bytes& data, int version = 3, uint16_t flags = 0, bool bigEndianSize = false)
{
    // A syncsafe size keeps seven bits in each byte. 200 bytes are 00 00 01 48 in that form (1 *
    // 128 + 72) and 00 00 00 C8 in big-endian form; the two agree only below 128.
    Bytes size = (version == 4 && !bigEndianSize) ? Syncsafe((uint32_t)data.size()) : BigEndian((uint32_t)data.size());
    // The flags go out low byte first, so 0x0900 is stored as 00 09. This matches the way m_flags
    // holds them after a read.
    return Cat({Str(id), size, {(uint8_t)(flags & 0xFF), (uint8_t)(flags >> 8)}, data});
}

Bytes Text(const char* latin1)
{
    // The leading zero byte selects ISO-8859-1. No terminator is added, so reading must accept
    // text that simply ends with the frame.
    return Cat({{0}, Str(latin1)});
}

Bytes Tag(int version, const Bytes& body, int padding = 0, uint8_t flags = 0)
{
    // The size in the header counts frames and padding but not the ten header bytes: 3,000 bytes
    // of frames with 1,990 of padding state 4,990 and make a tag of 5,000.
    Bytes tag = Cat({Str("ID3"), {(uint8_t)version, 0, flags}, Syncsafe((uint32_t)(body.size() + padding)), body});
    tag.resize(tag.size() + padding, 0);
    return tag;
}

bool ReadTag(CID3v2Tag& tag, const Bytes& bytes)
{
    return tag.Read(bytes.data(), (int64_t)bytes.size(), 0);
}

// Render works on the tag as well as on the buffer, so the tag is not const and its frames may
// have another order or number afterwards.
Bytes Rendered(CID3v2Tag& tag, int slack = 0)
{
    KvBuffer out;
    EXPECT_TRUE(tag.Render(out, slack));
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
}

std::string Narrow(const KvString& text)
{
    return std::string(KvUTF8Text(text).GetText());
}

const CID3v2Frame* FindFrame(const CID3v2Tag& tag, const char* id, int nth = 0)
{
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        if (tag.GetFrame(i)->HasID(id) && nth-- == 0)
            return tag.GetFrame(i);
    return nullptr;
}

int CountFrames(const CID3v2Tag& tag, const char* id)
{
    int n = 0;
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        n += tag.GetFrame(i)->HasID(id) ? 1 : 0;
    return n;
}

// A missing frame gives no bytes, so a comparison with expected data fails with a message instead
// of reading through a null pointer.
Bytes Data(const CID3v2Frame* frame)
{
    if (!frame)
        return Bytes();
    return Bytes(frame->m_data.GetData(), frame->m_data.GetData() + frame->m_data.GetLength());
}

// A private folder for files; HOME points into it so temporary names stay there.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/id3v2-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "/tmp";
    }
    ~TempFolder()
    {
        // Only our own files are in it.
        for (const std::string& f : m_files)
            unlink(f.c_str());
        // rmdir removes only an empty folder, so the files have to go first.
        rmdir(m_path.c_str());
    }
    // Notes the path for removal and returns it, but creates nothing; the caller makes the file.
    // Names that a test expects to find absent can therefore be built from Path() instead.
    std::string File(const std::string& name)
    {
        std::string path = m_path + "/" + name;
        m_files.push_back(path);
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
}

// A file that cannot be opened reads as no bytes at all.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

KvString Wide(const std::string& s)
{
    KvString text;
    text.SetUTF8(s.c_str(), (int)s.size());
    return text;
}

class Id3v2 : public id3test::DateHelperTest
{
};

TEST_F(Id3v2, InvalidHeadersAreRefusedWithAnEmptyTag)
{
    const Bytes frames = Frame("TIT2", Text("x"));
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes wrongSize = Tag(3, frames);
    // Byte 9 holds the lowest seven bits of the size. The single frame takes 12 bytes, so the
    // header now states 13 while 12 follow it.
    wrongSize[9] += 1; // one byte more than given
    Bytes notSyncsafe = Tag(3, frames);
    // A syncsafe byte never has its top bit set, so 0x80 makes the whole size field invalid.
    notSyncsafe[8] = 0x80;
    Bytes notID3 = Tag(3, frames);
    notID3[0] = 'X';
    // Each entry breaks one thing in an otherwise readable tag. Versions 1 and 5 lie just outside
    // the accepted 2 to 4, and the footer flag calls for ten more bytes after the frames, which
    // are not there.
    const Case cases[] = {
        {"fewer than 10 bytes", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0}},
        {"not ID3", notID3},
        {"major version 5", Tag(5, frames)},
        {"major version 1", Tag(1, frames)},
        {"flag 0x20", Tag(3, frames, 0, 0x20)},
        {"size past the bytes", wrongSize},
        {"size bytes not syncsafe", notSyncsafe},
        {"footer flag without room", Tag(4, frames, 0, 0x10)},
    };
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        EXPECT_FALSE(ReadTag(tag, c.bytes)) << c.what;
        EXPECT_FALSE(tag.IsRead()) << c.what;
        EXPECT_EQ(0, tag.GetFrameCount()) << c.what;
        EXPECT_EQ(0, tag.GetMajorVersion()) << c.what;
    }
    // The same frame under an intact header is accepted, so the refusals above come from the
    // header alone.
    CID3v2Tag good;
    EXPECT_TRUE(ReadTag(good, Tag(3, frames)));
    EXPECT_TRUE(good.IsRead());
    EXPECT_EQ(3, good.GetMajorVersion());
    EXPECT_EQ(L"x", good.GetValue(L"Name"));
}

TEST_F(Id3v2, PaddingAndInvalidIdentifiersEndTheFrames)
{
    CID3v2Tag padded;
    ASSERT_TRUE(ReadTag(padded, Tag(3, Cat({Frame("TIT2", Text("a")), Frame("TALB", Text("b"))}), 300)));
    EXPECT_EQ(2, padded.GetFrameCount());

    CID3v2Tag lower;
    // The lower-case ID ends the frame list for good. The valid "TALB" behind it is not looked
    // for, and the tag still counts as read with the one frame before it.
    ASSERT_TRUE(ReadTag(lower, Tag(3, Cat({Frame("TIT2", Text("a")), Frame("tal2", Text("b")), Frame("TALB", Text("c"))}))));
    EXPECT_EQ(1, lower.GetFrameCount());
    EXPECT_TRUE(lower.IsRead());
}

TEST_F(Id3v2, Version24FramesWithBigEndianSizesAreFound)
{
    Bytes longText = Text(std::string(199, 'x').c_str()); // 200 bytes: 00 00 00 C8
    // C8 has its top bit set and so cannot belong to a syncsafe size. The second frame, whose own
    // size is syncsafe, is found only if the first one is taken as 200 bytes long.
    Bytes body = Cat({Frame("TIT2", longText, 4, 0, true), Frame("TALB", Text("album"), 4)});
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(4, body)));
    EXPECT_EQ(2, tag.GetFrameCount());
    EXPECT_EQ(L"album", tag.GetValue(L"Album"));
    EXPECT_EQ(199, tag.GetValue(L"Name").GetLength());
    // Rendering writes proper syncsafe sizes, which read back the same.
    CID3v2Tag again;
    ASSERT_TRUE(ReadTag(again, Rendered(tag)));
    EXPECT_EQ(199, again.GetValue(L"Name").GetLength());
    // The size field as stored is checked here, since a value that merely reads back could also
    // come from a big-endian size: 200 must now be 00 00 01 48.
    EXPECT_TRUE(IsSyncsafe(FindFrame(again, "TIT2")->m_sizeField));
}

TEST_F(Id3v2, ExtendedHeadersAreSkipped)
{
    // In version 2.3 the extended header's size leaves out its own four bytes, so a stated 6 means
    // 10 bytes to skip. In version 2.4, below, it is syncsafe and includes them, so 6 means 6.
    // Mixing up the two would start the frames four bytes off.
    Bytes ext23 = Cat({BigEndian(6), Bytes(6, 0)});
    CID3v2Tag tag23;
    ASSERT_TRUE(ReadTag(tag23, Tag(3, Cat({ext23, Frame("TIT2", Text("t"))}), 0, 0x40)));
    EXPECT_EQ(L"t", tag23.GetValue(L"Name"));

    Bytes ext24 = Cat({Syncsafe(6), {1, 0}});
    CID3v2Tag tag24;
    ASSERT_TRUE(ReadTag(tag24, Tag(4, Cat({ext24, Frame("TIT2", Text("u"), 4)}), 0, 0x40)));
    EXPECT_EQ(L"u", tag24.GetValue(L"Name"));
}

TEST_F(Id3v2, TagUnsynchronisationReadsTheSameForBothSizeCounts)
{
    // "\xFF\xE0a" in ISO-8859-1; unsynchronised, a zero follows the FF.
    const Bytes stored = {0x00, 0xFF, 0x00, 0xE0, 'a'};
    // The frame takes five bytes in the tag and four once the inserted zero is gone, and either
    // number may stand in its header. "TALB" must be found behind it in both cases, which shows
    // that the reader ends up at the right place.
    for (uint32_t statedSize : {5u, 4u}) // stored bytes, plain bytes
    {
        Bytes frame = Cat({Str("TIT2"), BigEndian(statedSize), {0, 0}, stored});
        Bytes tag = Tag(3, Cat({frame, Frame("TALB", Text("next"))}), 0, 0x80);
        CID3v2Tag t;
        ASSERT_TRUE(ReadTag(t, tag)) << statedSize;
        EXPECT_EQ(2, t.GetFrameCount()) << statedSize;
        EXPECT_EQ(KvString(L"\u00ff\u00e0a"), t.GetValue(L"Name")) << statedSize;
        EXPECT_EQ(L"next", t.GetValue(L"Album")) << statedSize;
        // The frame holds the plain four bytes whichever size was stated: the zero after FF is
        // gone, the encoding byte at the front stays.
        EXPECT_EQ(Bytes({0x00, 0xFF, 0xE0, 'a'}), Data(FindFrame(t, "TIT2")));
    }
}

TEST_F(Id3v2, Version22TagsConvertAndRenderAsVersion23)
{
    // Version 2.2 frames have an ID of three letters, a three-byte size and no flags, so Frame()
    // cannot build them.
    auto frame22 = [](const char* id, const Bytes& data) {
        uint32_t n = (uint32_t)data.size();
        return Cat({Str(id), {(uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n}, data});
    };
    Bytes image = {0x89, 'P', 'N', 'G', 1, 2, 3};
    // The old picture layout names the format with three letters where the newer frame has a
    // terminated MIME type. The rest follows in the same order: picture type, description with its
    // zero, image.
    Bytes pic = Cat({{0}, Str("PNG"), {4}, Str("desc"), {0}, image});
    Bytes body = Cat({frame22("TT2", Text("two")), frame22("XYZ", Text("?")), frame22("PIC", pic)});
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(2, body)));
    ASSERT_EQ(3, tag.GetFrameCount());
    EXPECT_EQ(L"TIT2", tag.GetFrame(0)->GetIDText());
    // An ID without a counterpart in version 2.3 is filled up to four characters with "?", so the
    // frame is kept rather than dropped.
    EXPECT_EQ(L"XYZ?", tag.GetFrame(1)->GetIDText());
    EXPECT_EQ(L"APIC", tag.GetFrame(2)->GetIDText());
    EXPECT_EQ(L"two", tag.GetValue(L"Name"));
    const CID3v2Frame* apic = FindFrame(tag, "APIC");
    // The stored "desc" does not come through the conversion; the description reads "Picture". The
    // format and the picture type are carried over.
    EXPECT_EQ(L"Picture", apic->m_fields.GetProperty(L"Description"));
    EXPECT_EQ(L"PNG", apic->m_fields.GetProperty(L"Mime Type"));
    EXPECT_EQ(4, apic->m_fields.GetPropertyInt(L"Picture Type", -1));

    Bytes out = Rendered(tag);
    // Byte 3 is the major version: a tag read as 2.2 is written as 2.3.
    EXPECT_EQ(3, out[3]);
    CID3v2Tag again;
    ASSERT_TRUE(ReadTag(again, out));
    EXPECT_EQ(L"two", again.GetValue(L"Name"));
    ASSERT_NE(nullptr, FindFrame(again, "APIC"));
    KvBuffer decoded;
    FindFrame(again, "APIC")->m_fields.GetProperty(L"Value").DecodeBase64(decoded);
    EXPECT_EQ(image, Bytes(decoded.GetData(), decoded.GetData() + decoded.GetLength()));
}

TEST_F(Id3v2, FrameFieldsByKind)
{
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2};
    // The picture frame has no description and no zero for one: the image follows the type byte 3
    // directly. It must read as an empty description with all six image bytes, not lose bytes to a
    // search for the terminator.
    Bytes body = Cat({
        Frame("APIC", Cat({{0}, Str("image/jpeg"), {0, 3}, jpeg})),
        Frame("TXXX", Cat({{0}, Str("d"), {0}, Str("a"), {0}, {0}, Str("b"), {0}})),
        Frame("COMM", Cat({{0}, Str("eng"), Str("x"), {0}, Str("comment")})),
        Frame("POPM", Cat({Str("me@example"), {0}, {100}, {0, 0, 0, 9}})),
        Frame("PCST", {7, 1, 0, 0}),
        Frame("WOAR", Str("http://a/")),
    });
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, body)));
    const CID3v2Frame* apic = FindFrame(tag, "APIC");
    EXPECT_EQ(L"", apic->m_fields.GetProperty(L"Description"));
    KvString base64;
    base64.SetBase64(jpeg.data(), (int)jpeg.size());
    EXPECT_EQ(base64, apic->m_fields.GetProperty(L"Value"));
    // Several zero-separated values are joined with "; ", and empty ones are left out: "a", "",
    // "b" gives "a; b".
    EXPECT_EQ(L"a; b", FindFrame(tag, "TXXX")->m_fields.GetProperty(L"Value"));
    const CID3v2Frame* comm = FindFrame(tag, "COMM");
    // The three language letters are packed into one number, first letter highest: "eng" is
    // 0x656E67.
    EXPECT_EQ(('e' << 16) | ('n' << 8) | 'g', comm->m_fields.GetPropertyInt(L"Language ID", 0));
    EXPECT_EQ(L"x", comm->m_fields.GetProperty(L"Description"));
    EXPECT_EQ(L"comment", comm->m_fields.GetProperty(L"Value"));
    // The rating byte comes after the terminated address, and 100 stands for two stars. The four
    // counter bytes behind it play no part in this field.
    EXPECT_EQ(L"2", tag.GetValue(L"Rating"));
    // The four bytes count from the lowest up: 7 + 1 * 256 = 263.
    EXPECT_EQ(L"263", FindFrame(tag, "PCST")->m_fields.GetProperty(L"Value"));
    EXPECT_EQ(L"http://a/", tag.GetValue(L"Artist URL"));
}

TEST_F(Id3v2, TextEncodingsDecodeEveryCodePointAndMarkBadInput)
{
    struct Case
    {
        const char* what;
        Bytes data;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"UTF-16 with FF FE", {1, 0xFF, 0xFE, 'h', 0, 'i', 0}, L"hi"},
        {"UTF-16 with FE FF", {1, 0xFE, 0xFF, 0, 'h', 0, 'i'}, L"hi"},
        {"UTF-16 without mark (little-endian)", {1, 'h', 0, 'i', 0}, L"hi"},
        {"UTF-16BE", {2, 0, 'h', 0xD8, 0x3D, 0xDE, 0x00}, L"h\U0001F600"},
        {"UTF-16 surrogate pair", {1, 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
        {"UTF-16 lone surrogate", {1, 0xFF, 0xFE, 0x3D, 0xD8, 'A', 0}, L"\uFFFDA"},
        {"UTF-16 odd byte", {1, 0xFF, 0xFE, 'A', 0, 'B'}, L"A\uFFFD"},
        {"UTF-8", {3, 0xF0, 0x9F, 0x98, 0x80, 'x'}, L"\U0001F600x"},
        {"UTF-8 invalid", {3, 0xC3, 0x28}, L"\uFFFD("},
        {"ISO-8859-1", {0, 0xE9}, L"\u00e9"},
        {"unknown encoding", {9, 'a', 'b'}, L""},
    };
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        ASSERT_TRUE(ReadTag(tag, Tag(3, Frame("TIT2", c.data)))) << c.what;
        EXPECT_EQ(KvString(c.expected), tag.GetValue(L"Name")) << c.what;
    }
}

TEST_F(Id3v2, WritingChoosesTheEncodingAndKeepsFullCodePoints)
{
    CID3v2Tag tag;
    ASSERT_TRUE(tag.SetField(L"Name", L"plain"));
    // Text that fits ISO-8859-1 is stored in it, with encoding byte 0 and a terminator of one
    // zero.
    EXPECT_EQ(Cat({{0}, Str("plain"), {0}}), Data(FindFrame(tag, "TIT2")));
    ASSERT_TRUE(tag.SetField(L"Name", L"\u00e9\U0001F600"));
    // One character outside ISO-8859-1 moves the whole text to UTF-16 with the mark FF FE. The
    // accented letter then takes two bytes, the last character a surrogate pair, and the
    // terminator two zeros.
    EXPECT_EQ(Bytes({1, 0xFF, 0xFE, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}), Data(FindFrame(tag, "TIT2")));
    CID3v2Tag again;
    ASSERT_TRUE(ReadTag(again, Rendered(tag)));
    EXPECT_EQ(KvString(L"\u00e9\U0001F600"), again.GetValue(L"Name"));
}

TEST_F(Id3v2, RenderOfAnEmptyTag)
{
    CID3v2Tag tag;
    Bytes out = Rendered(tag);
    ASSERT_EQ(4096u, out.size());
    // 4,096 bytes less the header leave 4,086, which is 31 * 128 + 118, so the size bytes end in
    // 1F 76. A tag that was never read is written as version 2.3.
    EXPECT_EQ(Bytes({'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x1F, 0x76}), Bytes(out.begin(), out.begin() + 10));
    EXPECT_TRUE(std::all_of(out.begin() + 10, out.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Id3v2, RenderKeepsTheOldLengthWithinTheSlack)
{
    // 3,000 bytes of frames in an old tag of 5,000 bytes.
    Bytes data = Text(std::string(2989, 'p').c_str());
    // The frame comes to exactly 3,000 bytes: 10 of header, 1 for the encoding, 3 for "pad", 1
    // zero and 2,985 of text.
    Bytes body = Frame("TXXX", Cat({{0}, Str("pad"), {0}, Bytes(data.begin() + 5, data.end())}));
    ASSERT_EQ(3000u, body.size());
    Bytes old = Tag(3, body, 1990);
    ASSERT_EQ(5000u, old.size());
    struct Case
    {
        int slack;
        size_t length;
    };
    // The new tag needs 3,010 bytes, so keeping the old length wastes 1,990. A slack of 0 sets no
    // limit, and 1,990 is still just enough. With 1,000 the waste is too large, and the tag
    // shrinks to 4,096.
    for (Case c : {Case{0, 5000}, Case{1990, 5000}, Case{262144, 5000}, Case{1000, 4096}})
    {
        CID3v2Tag tag;
        ASSERT_TRUE(ReadTag(tag, old));
        EXPECT_EQ(c.length, Rendered(tag, c.slack).size()) << c.slack;
    }
}

TEST_F(Id3v2, FieldConversions)
{
    struct Case
    {
        const wchar_t* field;
        const char* frame;
        Bytes data;
        const wchar_t* converted;
        const wchar_t* raw;
    };
    // Genre 148 is past the last name and stays a number, -1 gives nothing, and text in brackets
    // that is no number loses the brackets. The gain becomes a plain number while the peak keeps
    // its text. A rating frame that ends after the address counts as 0 stars. The date is a day
    // number: 39448 is 1 January 2008, and 64 days later is 5 March.
    const Case cases[] = {
        {L"Track #", "TRCK", Text("3/12"), L"3", L"3/12"},
        {L"Genre", "TCON", Text("(17)"), L"Rock", L"(17)"},
        {L"Genre", "TCON", Text("(148)"), L"148", L"(148)"},
        {L"Genre", "TCON", Text("-1"), L"", L"-1"},
        {L"Genre", "TCON", Text("Jazz"), L"Jazz", L"Jazz"},
        {L"Genre", "TCON", Text("(RX)"), L"RX", L"(RX)"},
        {L"Replay Gain", "TXXX", Cat({{0}, Str("replaygain_track_gain"), {0}, Str("-6.5 dB")}), L"-6.500000",
         L"-6.5 dB"},
        {L"Peak Level", "TXXX", Cat({{0}, Str("replaygain_track_peak"), {0}, Str("0.98")}), L"0.98", L"0.98"},
        {L"Rating", "POPM", {0, 100}, L"2", L"2"},
        {L"Rating", "POPM", {0, 255}, L"5", L"5"},
        {L"Rating", "POPM", {0}, L"0", L"0"},
        {L"Date", "TDRC", Text("2008-03-05"), L"39512", L"2008-03-05"},
    };
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        // A version 2.4 tag is used for all cases, since "TDRC" belongs to that version.
        ASSERT_TRUE(ReadTag(tag, Tag(4, Frame(c.frame, c.data, 4))));
        EXPECT_EQ(KvString(c.converted), tag.GetValue(c.field)) << Narrow(c.field) << " " << Narrow(c.raw);
        EXPECT_EQ(KvString(c.raw), tag.GetValue(c.field, CID3v2Tag::GetFieldRaw)) << Narrow(c.field);
    }
}

TEST_F(Id3v2, WritingConversions)
{
    struct Case
    {
        const wchar_t* field;
        const wchar_t* value;
        const char* frame;
        Bytes data;
    };
    // Gains get a sign and two decimals. A rating beyond five stars is stored as 0. Artist is
    // split at semicolons into separate values, without blanks or empty parts, but Album keeps "A;
    // B" as one text. The half in 39512.5 is noon, and a whole day is written without a time. URL
    // frames carry no encoding byte.
    const Case cases[] = {
        {L"Replay Gain", L"-6.5", "TXXX", Cat({{0}, Str("replaygain_track_gain"), {0}, Str("-6.50 dB"), {0}})},
        {L"Replay Gain", L"3", "TXXX", Cat({{0}, Str("replaygain_track_gain"), {0}, Str("+3.00 dB"), {0}})},
        // A measured gain of 0 dB is kept as a value.
        {L"Replay Gain", L"0", "TXXX", Cat({{0}, Str("replaygain_track_gain"), {0}, Str("+0.00 dB"), {0}})},
        {L"Peak Level", L"0.98", "TXXX", Cat({{0}, Str("replaygain_track_peak"), {0}, Str("0.980000"), {0}})},
        {L"Rating", L"4", "POPM", {0, 192}},
        {L"Rating", L"9", "POPM", {0, 0}},
        {L"Artist", L"A; B", "TPE1", Cat({{0}, Str("A"), {0}, Str("B"), {0}})},
        {L"Artist", L"A; ;B;", "TPE1", Cat({{0}, Str("A"), {0}, Str("B"), {0}})},
        {L"Album", L"A; B", "TALB", Cat({{0}, Str("A; B"), {0}})},
        {L"Date", L"39512", "TDRC", Cat({{0}, Str("2008-03-05"), {0}})},
        {L"Date", L"39512.5", "TDRC", Cat({{0}, Str("2008-03-05T12:00:00"), {0}})},
        {L"!@#$% iTunes Podcast Flag !@#$%", L"1", "PCST", {1, 0, 0, 0}},
        {L"Copyright URL", L"http://c/", "WCOP", Cat({Str("http://c/"), {0}})},
    };
    for (const Case& c : cases)
    {
        // Reading this seed makes the tag version 2.4. A tag that has read nothing would act as
        // 2.3 and store the date in "TYER" instead.
        Bytes seed = Tag(4, Frame("TSSE", Text("x"), 4));
        CID3v2Tag tag;
        ASSERT_TRUE(ReadTag(tag, seed));
        ASSERT_TRUE(tag.SetField(c.field, c.value)) << Narrow(c.field);
        EXPECT_EQ(1, CountFrames(tag, c.frame)) << Narrow(c.field);
        EXPECT_EQ(c.data, Data(FindFrame(tag, c.frame))) << Narrow(c.field) << " " << Narrow(c.value);
    }
    // Reading back a written star count gives it again.
    for (int stars = 0; stars <= 5; ++stars)
        EXPECT_EQ(stars, ID3RatingToStars(ID3StarsToRating(stars)));
}

TEST_F(Id3v2, SlashNumbersKeepTheOldTotal)
{
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, Frame("TRCK", Text("3/12")))));
    // A value without a slash replaces only the number before it and keeps the total of 12. The
    // next value brings its own total, which replaces the old one.
    ASSERT_TRUE(tag.SetField(L"Track #", L"5"));
    EXPECT_EQ(L"5/12", tag.GetValue(L"Track #", CID3v2Tag::GetFieldRaw));
    ASSERT_TRUE(tag.SetField(L"Track #", L"6/7"));
    EXPECT_EQ(L"6/7", tag.GetValue(L"Track #", CID3v2Tag::GetFieldRaw));
    EXPECT_EQ(1, CountFrames(tag, "TRCK"));
}

TEST_F(Id3v2, UnknownNamesGetTheirTwoFallbackRows)
{
    for (int version : {3, 4})
    {
        CID3v2Tag tag;
        ASSERT_TRUE(ReadTag(tag, Tag(version, Frame("TSSE", Text("x"), version))));
        int rows = tag.GetFieldRowCount();
        KvPropertyMap map;
        // The lookup fails, yet it adds two rows to the field table: a "TXXX" row with the name
        // itself and a "COMM" row with a prefixed name. The later SetField must use these rows and
        // not add them a second time.
        EXPECT_FALSE(tag.GetField(L"Mystery", map, 0));
        ASSERT_EQ(rows + 2, tag.GetFieldRowCount());
        const CID3v2Field* txxx = tag.GetFieldRow(rows);
        const CID3v2Field* comm = tag.GetFieldRow(rows + 1);
        EXPECT_TRUE(txxx->HasFrameID("TXXX"));
        EXPECT_EQ(L"Mystery", txxx->m_description);
        EXPECT_EQ(0xC0000u, txxx->m_flags);
        EXPECT_TRUE(comm->HasFrameID("COMM"));
        EXPECT_EQ(L"Musivane: Mystery", comm->m_description);
        EXPECT_EQ(0u, comm->m_flags);
        ASSERT_TRUE(tag.SetField(L"Mystery", L"value"));
        EXPECT_EQ(rows + 2, tag.GetFieldRowCount());
        EXPECT_EQ(L"Mystery", FindFrame(tag, "TXXX")->m_fields.GetProperty(L"Description"));
        EXPECT_EQ(L"value", tag.GetValue(L"Mystery"));
        // The table stays through a new read.
        ASSERT_TRUE(ReadTag(tag, Tag(version, Frame("TSSE", Text("x"), version))));
        EXPECT_EQ(rows + 2, tag.GetFieldRowCount());
    }
}

TEST_F(Id3v2, VersionSpecificFields)
{
    CID3v2Tag tag24;
    ASSERT_TRUE(ReadTag(tag24, Tag(4, Frame("TYER", Text("1999"), 4))));
    // Version 2.4 has no frame for Year, so the call fails. It still removes the old "TYER" on the
    // way, which is why the tag counts as modified.
    EXPECT_FALSE(tag24.SetField(L"Year", L"2008"));
    EXPECT_EQ(0, CountFrames(tag24, "TYER"));
    EXPECT_TRUE(tag24.IsModified());
    ASSERT_TRUE(tag24.SetField(L"Mood", L"Calm"));
    EXPECT_EQ(1, CountFrames(tag24, "TMOO"));
    EXPECT_EQ(0, CountFrames(tag24, "TXXX"));

    CID3v2Tag tag23;
    ASSERT_TRUE(tag23.SetField(L"Year", L"2008"));
    ASSERT_TRUE(tag23.SetField(L"Mood", L"Calm"));
    EXPECT_EQ(0, CountFrames(tag23, "TMOO"));
    // "TMOO" exists only in version 2.4, so here the mood goes into a "TXXX" frame with the
    // field's name as its description.
    EXPECT_EQ(L"Mood", FindFrame(tag23, "TXXX")->m_fields.GetProperty(L"Description"));
    // A date keeps its year in "TYER", which every reader of a 2.3 tag
    // knows: a bare year (1 January 2008) is that frame alone and reads back
    // as the same date; a full date is kept as its number beside it.
    ASSERT_TRUE(tag23.SetField(L"Date", L"39448"));
    ASSERT_EQ(1, CountFrames(tag23, "TYER"));
    EXPECT_EQ(L"2008", FindFrame(tag23, "TYER")->m_fields.GetProperty(L"Value"));
    EXPECT_EQ(L"39448", tag23.GetValue(L"Date"));
    ASSERT_TRUE(tag23.SetField(L"Date", L"39512"));
    EXPECT_EQ(L"39512", tag23.GetValue(L"Date"));
    ASSERT_EQ(1, CountFrames(tag23, "TYER"));
    EXPECT_EQ(L"2008", FindFrame(tag23, "TYER")->m_fields.GetProperty(L"Value"));
    // 36526 is 1 January 2000, again a bare year. The number kept beside "TYER" for the full date
    // before must go, or Date would still answer 39512.
    ASSERT_TRUE(tag23.SetField(L"Date", L"36526"));
    EXPECT_EQ(L"2000", FindFrame(tag23, "TYER")->m_fields.GetProperty(L"Value"));
    EXPECT_EQ(L"36526", tag23.GetValue(L"Date"));
    EXPECT_EQ(0, CountFrames(tag23, "TDRC"));
    // Album Artist is written twice.
    ASSERT_TRUE(tag23.SetField(L"Album Artist", L"AA"));
    EXPECT_EQ(1, CountFrames(tag23, "TPE2"));
    EXPECT_EQ(L"AA", tag23.GetValue(L"Album Artist"));
}

// The content is one repeated byte and no real image. That is enough, because these tests depend
// on the file's name and size alone.
std::string MakeImage(TempFolder& folder, const char* name, size_t size, uint8_t fill)
{
    std::string path = folder.File(name);
    WriteFile(path, Bytes(size, fill));
    return path;
}

TEST_F(Id3v2, ImageFileReplacesFrontCoversAndKeepsOthers)
{
    TempFolder folder;
    std::string jpg = MakeImage(folder, "new.jpg", 200, 0xAB);
    // The pictures have the types 3 (front cover), 4 (back cover) and 0 (other). A new image file
    // takes the place of types 3 and 0, so two frames remain: the new one and the back cover.
    Bytes body = Cat({
        Frame("APIC", Cat({{0}, Str("image/png"), {0}, {3}, Str("front"), {0}, {1, 2, 3}})),
        Frame("APIC", Cat({{0}, Str("image/png"), {0}, {4}, Str("back"), {0}, {4, 5, 6}})),
        Frame("APIC", Cat({{0}, Str("image/png"), {0}, {0}, Str("other"), {0}, {7}})),
    });
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, body)));
    ASSERT_TRUE(tag.SetField(L"Image File", Wide(jpg)));
    ASSERT_EQ(2, CountFrames(tag, "APIC"));
    int front = 0, back = 0;
    for (int i = 0; i < tag.GetFrameCount(); ++i)
    {
        const KvPropertyMap& f = tag.GetFrame(i)->m_fields;
        int type = f.GetPropertyInt(L"Picture Type", -1);
        if (type == 3)
        {
            ++front;
            EXPECT_EQ(L"image/jpeg", f.GetProperty(L"Mime Type"));
            EXPECT_EQ(L"Picture", f.GetProperty(L"Description"));
        }
        back += type == 4;
    }
    EXPECT_EQ(1, front);
    EXPECT_EQ(1, back);
    // The new picture stands last. Its description and type appear in the text, and a notice
    // replaces the value.
    EXPECT_EQ(KvString(L"APIC (Picture) (Cover): ") + Translate(L"<too large to display>"),
              tag.GetFrameText(tag.GetFrameCount() - 1));
}

TEST_F(Id3v2, ImageFileComesOnlyFromABoundedLocalFile)
{
    TempFolder folder;
    std::string big = folder.File("big.png");
    {
        std::ofstream out(big, std::ios::binary);
    }
    // truncate extends the file to one byte above the limit without writing the data, so the test
    // stays quick.
    ASSERT_EQ(0, truncate(big.c_str(), (off_t)ID3MaxImageFileSize + 1));
    std::string fifo = folder.File("pipe.png");
    // Opening a pipe that has no writer would block, so SetField has to turn it down before it
    // tries to read; otherwise this test would hang.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string empty = MakeImage(folder, "empty.png", 0, 0);
    const char* refused[] = {"http://127.0.0.1:9/cover.jpg", "file:///etc/hostname", "/dev/zero", fifo.c_str(),
                             big.c_str(), empty.c_str(), folder.Path().c_str(), "/no/such/file.jpg"};
    for (const char* path : refused)
    {
        CID3v2Tag tag;
        ASSERT_TRUE(ReadTag(tag, Tag(3, Frame("APIC", Cat({{0}, Str("image/png"), {0}, {3}, Str("f"), {0}, {1}})))));
        EXPECT_FALSE(tag.SetField(L"Image File", Wide(path))) << path;
        // A refused path does not leave the tag as it was: the front cover that was there before
        // is removed.
        EXPECT_EQ(0, CountFrames(tag, "APIC")) << path;
    }
    CID3v2Tag ok;
    EXPECT_TRUE(ok.SetField(L"Image File", Wide(MakeImage(folder, "fine.PNG", 10, 1))));
    // The MIME type is made from the extension as it is spelled, so "PNG" stays in capitals.
    EXPECT_EQ(L"image/PNG", FindFrame(ok, "APIC")->m_fields.GetProperty(L"Mime Type"));
}

TEST_F(Id3v2, FramesSortInATotalOrder)
{
    std::vector<Bytes> frames = {
        Frame("COMM", Cat({{0}, Str("eng"), Str("a10"), {0}, Str("x")})),
        Frame("ZZZZ", {1}),
        Frame("TXXX", Cat({{0}, Str("b"), {0}, Str("x")})),
        Frame("TALB", Text("album")),
        Frame("TFOO", Text("second")),
        Frame("COMM", Cat({{0}, Str("eng"), Str("a2"), {0}, Str("x")})),
        Frame("TIT2", Text("name")),
        Frame("TFOO", Text("first")),
        Frame("AAAA", {2}),
        Frame("TBAR", Text("bar")),
        Frame("TXXX", Cat({{0}, Str("A"), {0}, Str("x")})),
        Frame("TPE1", Text("artist")),
    };
    // Renders only to have the frames sorted, then describes each as ID, description and value, so
    // that frames with the same ID can be told apart in the result.
    auto order = [](const std::vector<Bytes>& list) {
        CID3v2Tag tag;
        Bytes body;
        for (const Bytes& f : list)
            body.insert(body.end(), f.begin(), f.end());
        EXPECT_TRUE(ReadTag(tag, Tag(3, body)));
        Rendered(tag);
        std::vector<std::string> ids;
        for (int i = 0; i < tag.GetFrameCount(); ++i)
        {
            const CID3v2Frame* f = tag.GetFrame(i);
            ids.push_back(Narrow(f->GetIDText() + L":" + f->m_fields.GetProperty(L"Description") + L":" +
                                 f->m_fields.GetProperty(L"Value")));
        }
        return ids;
    };
    // Well-known fields come first in an order of their own, then other text frames by ID,
    // comments, "TXXX" and the rest. "a2" goes before "a10" because digits compare as numbers. The
    // two "TFOO" frames keep the order they were read in, so "second" stays ahead of "first".
    std::vector<std::string> expected = {
        "TIT2::name", "TPE1::artist", "TALB::album", "TBAR::bar", "TFOO::second", "TFOO::first",
        "COMM:a2:x", "COMM:a10:x", "TXXX:A:x", "TXXX:b:x", "AAAA::", "ZZZZ::",
    };
    EXPECT_EQ(expected, order(frames));

    // The comparison is antisymmetric and never calls two frames equal.
    CID3v2Tag tag;
    Bytes body;
    for (const Bytes& f : frames)
        body.insert(body.end(), f.begin(), f.end());
    ASSERT_TRUE(ReadTag(tag, Tag(3, body)));
    // m_order is the last resort for frames that are equal in all else, such as the two "TFOO"
    // ones. This tag is not rendered, so distinct numbers are set by hand.
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        tag.GetFrame(i)->m_order = i;
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        for (int j = 0; j < tag.GetFrameCount(); ++j)
        {
            int ab = tag.CompareFrames(tag.GetFrame(i), tag.GetFrame(j));
            int ba = tag.CompareFrames(tag.GetFrame(j), tag.GetFrame(i));
            EXPECT_EQ(ab < 0, ba > 0) << i << " " << j;
            // Only a frame compared with itself may give 0. Each pair is tried both ways round,
            // because a sort needs answers that do not contradict each other.
            EXPECT_EQ(i == j, ab == 0) << i << " " << j;
        }
}

TEST_F(Id3v2, UITSPayloadLeavesOtherOwnersPrivateFrames)
{
    KvString owner = GetID3UITSOwnerIdentifier();
    Bytes ours = Cat({Str(Narrow(owner).c_str()), {0}, Str("<old/>")});
    Bytes theirs = Cat({Str("other.example"), {0}, {0, 1, 2}});
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, Cat({Frame("PRIV", theirs), Frame("PRIV", ours)}))));
    EXPECT_EQ(L"<old/>", tag.GetValue(L"UITS Payload"));
    ASSERT_TRUE(tag.SetField(L"UITS Payload", L"<new>\u00e9</new>"));
    ASSERT_EQ(2, CountFrames(tag, "PRIV"));
    // The other owner's frame must stay in its place, byte for byte, including the zeros in its
    // data. Only the frame whose owner text matches is rewritten, as UTF-8 without an encoding
    // byte or terminator.
    EXPECT_EQ(theirs, Data(FindFrame(tag, "PRIV", 0)));
    EXPECT_EQ(Cat({Str(Narrow(owner).c_str()), {0}, Str("<new>\xc3\xa9</new>")}), Data(FindFrame(tag, "PRIV", 1)));
    EXPECT_EQ(KvString(L"<new>\u00e9</new>"), tag.GetValue(L"UITS Payload"));
}

using id3test::Deflate;

TEST_F(Id3v2, CompressedFramesInflate)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += (char)('a' + (i * 7919 % 26));
    Bytes plain = Cat({{0}, Str(text.c_str())});
    // Compressed data starts with its unpacked length in syncsafe form: 301 bytes (the encoding
    // byte and 300 letters) are 00 00 02 2D.
    Bytes stored = Cat({Syncsafe((uint32_t)plain.size()), Deflate(plain)});
    CID3v2Tag tag;
    // 0x0900 puts 09 into the second flag byte: 08 for compression and 01 for the length in front
    // of the data.
    ASSERT_TRUE(ReadTag(tag, Tag(4, Frame("TIT2", stored, 4, 0x0900))));
    EXPECT_EQ(Wide(text), tag.GetValue(L"Name"));
    // The frame is written back as it was stored.
    CID3v2Tag again;
    ASSERT_TRUE(ReadTag(again, Rendered(tag)));
    EXPECT_EQ(stored, Data(FindFrame(again, "TIT2")));
    EXPECT_EQ(0x0900, FindFrame(again, "TIT2")->m_flags);
}

TEST_F(Id3v2, FrameTextDescribesFrames)
{
    Bytes body = Cat({Frame("USLT", Cat({{0}, Str("eng"), {0}, Str("a\r\nb\nc")})),
                      Frame("COMM", Cat({{0}, Str("eng"), Str("Musivane: A rather long description"), {0}, Str("v")})),
                      Frame("UFID", {1, 2})});
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, body)));
    // Both kinds of line break are shown as a backslash and an "n", so the description stays on
    // one line.
    EXPECT_EQ(L"USLT (Lyrics): a\\nb\\nc", tag.GetFrameText(0));
    // The prefix up to the colon is dropped. What remains is cut to 18 characters and two dots, 20
    // in all.
    EXPECT_EQ(L"COMM (A rather long desc..): v", tag.GetFrameText(1));
    EXPECT_EQ(KvString(L"UFID: ") + Translate(L"<unknown data type>"), tag.GetFrameText(2));
    // The tag has three frames, so 3 is the first index past the end. It and -1 give a text
    // instead of reading outside the list.
    EXPECT_EQ(Translate(L"<invalid frame>"), tag.GetFrameText(3));
    EXPECT_EQ(Translate(L"<invalid frame>"), tag.GetFrameText(-1));
}

TEST_F(Id3v2, PodcastFieldsFillTheirMarkersOnRender)
{
    CID3v2Tag tag;
    ASSERT_TRUE(tag.SetField(L"Feed URL", L"http://feed/"));
    ASSERT_TRUE(tag.SetField(L"Episode URL", L"http://ep/"));
    ASSERT_TRUE(tag.SetField(L"Comment", L"desc"));
    // Render adds the podcast frames because a feed is set: "TGID" is filled from the episode URL,
    // "TDES" from the comment, and "PCST" gets four zero bytes.
    Rendered(tag);
    EXPECT_EQ(Cat({Str("http://feed/"), {0}}), Data(FindFrame(tag, "WFED")));
    EXPECT_EQ(Cat({{0}, Str("http://ep/"), {0}}), Data(FindFrame(tag, "TGID")));
    EXPECT_EQ(Cat({{0}, Str("desc"), {0}}), Data(FindFrame(tag, "TDES")));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), Data(FindFrame(tag, "PCST")));
    // Without a feed the markers go again.
    EXPECT_FALSE(tag.SetField(L"Feed URL", L""));
    Rendered(tag);
    for (const char* id : {"WFED", "TGID", "TDES", "PCST"})
        EXPECT_EQ(0, CountFrames(tag, id)) << id;
    EXPECT_EQ(L"http://ep/", tag.GetValue(L"Episode URL"));
}

class Id3v2Files : public Id3v2
{
protected:
    void SetUp() override
    {
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        // The folder is a member and is built with the fixture, so its path is known by the time
        // SetUp runs.
        setenv("HOME", m_folder.Path().c_str(), 1);
    }
    TempFolder m_folder;
};

TEST_F(Id3v2Files, SaveToFileInPlaceOrThroughANewFile)
{
    const Bytes audio(300000, 0x5A);
    std::string path = m_folder.File("song.mp3");
    CID3v2Tag seed;
    ASSERT_TRUE(seed.SetField(L"Name", L"old"));
    // The rendered tag is 4,096 bytes long and mostly padding, so the changed name further down
    // fits into the same space and the audio need not move.
    Bytes oldTag = Rendered(seed);
    WriteFile(path, Cat({oldTag, audio}));

    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, oldTag));
    ASSERT_TRUE(tag.SetField(L"Name", L"new"));
    ASSERT_TRUE(tag.SaveToFile(Wide(path), false));
    Bytes file = ReadFile(path);
    ASSERT_EQ(oldTag.size() + audio.size(), file.size());
    EXPECT_EQ(audio, Bytes(file.begin() + (long)oldTag.size(), file.end()));

    // A tag that outgrows the old one is rebuilt through a new file.
    std::string jpg = MakeImage(m_folder, "cover.jpg", 20000, 0x11);
    // A picture of 20,000 bytes cannot fit into the 4,096 of the old tag.
    ASSERT_TRUE(tag.SetField(L"Image File", Wide(jpg)));
    ASSERT_TRUE(tag.SaveToFile(Wide(path), false));
    file = ReadFile(path);
    CID3v2Tag back;
    ASSERT_TRUE(back.Read(file.data(), (int64_t)file.size(), 0));
    EXPECT_EQ(L"new", back.GetValue(L"Name"));
    // The audio starts after the ten header bytes plus the size decoded from bytes 6 to 9.
    int64_t tagLength = 10 + SyncsafeDecode(file.data() + 6);
    ASSERT_EQ((int64_t)(tagLength + audio.size()), (int64_t)file.size());
    EXPECT_EQ(audio, Bytes(file.begin() + tagLength, file.end()));
    // The file used while rebuilding must be gone once it has taken the place of the song.
    EXPECT_NE(0, access((m_folder.Path() + "/song.xxx").c_str(), F_OK));

    // The next save replaces the tag now in the file, then removal leaves the audio.
    ASSERT_TRUE(tag.SetField(L"Album", L"more"));
    ASSERT_TRUE(tag.SaveToFile(Wide(path), false));
    // With true as the second argument the tag is taken out of the file instead of written.
    ASSERT_TRUE(tag.SaveToFile(Wide(path), true));
    EXPECT_EQ(audio, ReadFile(path));
}

TEST_F(Id3v2Files, SaveThroughALinkKeepsTheLinkAndWritesItsTarget)
{
    const Bytes audio(50000, 0x5A);
    const std::string target = m_folder.File("song.mp3");
    WriteFile(target, audio);
    mkdir(m_folder.File("links").c_str(), 0700);
    const std::string link = m_folder.File("links/song.mp3");
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    // No tag yet: the new one goes before the audio, through a new file.
    CID3v2Tag tag;
    ASSERT_TRUE(tag.SetField(L"Name", L"through the link"));
    ASSERT_TRUE(tag.SaveToFile(Wide(link), false));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and see a regular file either way.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    const Bytes file = ReadFile(target);
    CID3v2Tag back;
    ASSERT_TRUE(back.Read(file.data(), (int64_t)file.size(), 0));
    EXPECT_EQ(L"through the link", back.GetValue(L"Name"));
    const int64_t tagLength = 10 + SyncsafeDecode(file.data() + 6);
    EXPECT_EQ(audio, Bytes(file.begin() + tagLength, file.end()));
    DIR* links = opendir(m_folder.File("links").c_str());
    ASSERT_NE(links, nullptr);
    int entries = 0;
    while (readdir(links))
        ++entries;
    closedir(links);
    // readdir also lists "." and "..", so the link alone makes three entries.
    EXPECT_EQ(entries, 3) << "nothing left beside the link";
}

TEST_F(Id3v2Files, SaveToFileFailsCleanly)
{
    CID3v2Tag tag;
    // A save must not create a song that does not exist, even though writing goes through a new
    // file when the tag needs room.
    EXPECT_FALSE(tag.SaveToFile(Wide(m_folder.Path() + "/missing.mp3"), false));
    EXPECT_NE(0, access((m_folder.Path() + "/missing.mp3").c_str(), F_OK));
}

TEST_F(Id3v2Files, FieldTextAnswersPicturesAsTemporaryFiles)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 9, 9};
    CID3v2Tag tag;
    ASSERT_TRUE(ReadTag(tag, Tag(3, Cat({Frame("APIC", Cat({{0}, Str("image/png"), {0}, {3}, png})),
                                         Frame("TIT2", Text("t"))}))));
    KvString answer(L"untouched");
    // The wrapper passes on what is written to it, so each answer is read from the string it was
    // built around.
    KvDllString dll(answer);
    bool answered = false;
    ASSERT_TRUE(GetID3FieldText(tag, L"Image File", dll, answered));
    EXPECT_TRUE(answered);
    // The extension follows the MIME type of the frame, and the file holds just the image bytes
    // without the frame's own fields.
    EXPECT_TRUE(answer.EndsWith(L".png")) << Narrow(answer);
    EXPECT_EQ(png, ReadFile(Narrow(answer)));
    // Every answer is a new file of its own, made for this process alone:
    // a second answer on the same thread leaves the first one in place.
    const std::string first = Narrow(answer);
    ASSERT_TRUE(GetID3FieldText(tag, L"Image File", dll, answered));
    const std::string second = Narrow(answer);
    EXPECT_NE(first, second);
    struct stat st;
    ASSERT_EQ(0, lstat(second.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, unsigned(st.st_mode & 0777));
    // These files are not on the folder's list, so the test deletes them itself; one left in the
    // folder would also keep it from being removed.
    unlink(second.c_str());
    EXPECT_EQ(png, ReadFile(first));
    unlink(first.c_str());

    ASSERT_TRUE(GetID3FieldText(tag, L"Name", dll, answered));
    EXPECT_EQ(L"t", answer);
    // Both results are preset, so the check shows that a missing field leaves the flag and the
    // string alone rather than emptying the answer.
    answered = false;
    answer = L"kept";
    EXPECT_FALSE(GetID3FieldText(tag, L"Album", dll, answered));
    EXPECT_FALSE(answered);
    EXPECT_EQ(L"kept", answer);
}
} // namespace
