/*
 * Builds byte images that end in a 128-byte trailer, writes each to a numbered file in a temporary
 * folder and parses it through the reader library. The fixture sets the library folder in the
 * environment and makes the temporary one before a test body runs; its ReadFile helper then opens
 * the reader, seeks, parses and reports the final position. Tests compare fields, raw block bytes
 * and return values, and the last one checks how a pair divides reads and writes between its two
 * tags.
 */
#include "audioinfo/CID3TagPair.h"
#include "settings/KvPropertyMap.h"
#include "system/KvSharedTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// A 128-byte trailer with the given texts (ISO-8859-1, zero-padded).
Bytes Trailer(const std::string& title, const std::string& comment, int track, int genre)
{
    Bytes block(128, 0);
    memcpy(block.data(), "TAG", 3);
    memcpy(block.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
    memcpy(block.data() + 33, "Artist", 6);
    memcpy(block.data() + 63, "Album", 5);
    memcpy(block.data() + 93, "1999", 4);
    // The comment stops at 29 bytes (97 to 125), which leaves byte 126 for the track. A full
    // comment makes byte 125 non-zero; a shorter one leaves it zero.
    memcpy(block.data() + 97, comment.data(), std::min<size_t>(comment.size(), 29));
    block[126] = (uint8_t)track;
    block[127] = (uint8_t)genre;
    return block;
}

class Id3v1 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/id3v1-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_folder = made;
    }
    void TearDown() override
    {
        for (const std::string& f : m_files)
            unlink(f.c_str());
        rmdir(m_folder.c_str());
    }

    // Reads the file's trailer through the reader library.
    bool ReadFile(CID3v1Tag& tag, const Bytes& content, int64_t startPosition = 0, int64_t* endPosition = nullptr)
    {
        std::string path = m_folder + "/f" + std::to_string(m_files.size()) + ".mp3";
        m_files.push_back(path);
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the reader opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    (std::streamsize)content.size());
        KvString wide;
        wide.SetUTF8(path.c_str());
        std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(wide));
        EXPECT_TRUE(reader && reader->Open());
        if (!reader)
            return false;
        reader->Seek(startPosition, 0);
        bool result = tag.Read(reader.get());
        if (endPosition)
            *endPosition = reader->Tell();
        return result;
    }

    static KvString Value(CID3TagBase& tag, const wchar_t* name)
    {
        KvPropertyMap map;
        return tag.GetField(name, map, 0) ? map.GetProperty(L"Value") : KvString(L"<none>");
    }

    std::string m_folder;
    std::vector<std::string> m_files;
};

TEST_F(Id3v1, ReadsOnlyStreamsLongerThanTheTagAndKeepsThePosition)
{
    CID3v1Tag tag;
    EXPECT_FALSE(tag.Read(nullptr));
    EXPECT_FALSE(ReadFile(tag, Trailer("t", "c", 1, 17)));
    EXPECT_EQ(L"<none>", Value(tag, L"Name"));
    // The refused trailer held "t" at byte 3. A zero there shows that the block was left as an
    // empty tag.
    EXPECT_EQ(0, memcmp(tag.GetBlock(), "TAG\0\0", 5));

    Bytes file(1000, 0x41);
    Bytes trailer = Trailer("t", "c", 1, 17);
    file.insert(file.end(), trailer.begin(), trailer.end());
    int64_t end = -1;
    EXPECT_TRUE(ReadFile(tag, file, 321, &end));
    EXPECT_EQ(321, end);
    EXPECT_TRUE(tag.IsValid());

    Bytes noTag(1000, 0x41);
    // The same object held a valid tag just before, so the failed read must also drop the old
    // artist.
    EXPECT_FALSE(ReadFile(tag, noTag));
    EXPECT_EQ(L"<none>", Value(tag, L"Artist"));
}

TEST_F(Id3v1, FieldsOfTheTrailer)
{
    const std::string title30 = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string comment29 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012";
    struct Case
    {
        std::string title, comment;
        int track, genre;
        const wchar_t* field;
        const wchar_t* expected;
    };
    // Byte 125 decides the doubtful track number. With the 29-character comment it is non-zero,
    // and then 32, the code of a space, counts as text and gives no track, while 5 still does.
    // With "short" it is zero, so 32 is a track. Genre 147 is the last one with a name.
    const Case cases[] = {
        {title30, "c", 1, 17, L"Name", L"abcdefghijklmnopqrstuvwxyz0123"},
        {" padded  ", "c", 1, 17, L"name", L"padded"},
        {"t", "c", 1, 17, L"Artist", L"Artist"},
        {"t", "c", 1, 17, L"Album", L"Album"},
        {"t", "c", 1, 17, L"Year", L"1999"},
        {"t", comment29, 5, 17, L"Comment", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012"},
        {"t", comment29, 5, 17, L"Track #", L"5"},
        {"t", comment29, 32, 17, L"Track #", L"<none>"},
        {"t", "short", 32, 17, L"Track #", L"32"},
        {"t", "c", 0, 17, L"Track #", L"<none>"},
        {"t", "c", 1, 255, L"Genre", L"<none>"},
        {"t", "c", 1, 17, L"Genre", L"Rock"},
        {"t", "c", 1, 147, L"Genre", L"SynthPop"},
        {"t", "c", 1, 148, L"Genre", L"<none>"},
        {"\xe9t\xe9", "c", 1, 17, L"Name", L"\u00e9t\u00e9"},
        {"t", "c", 1, 17, L"Composer", L"<none>"},
    };
    for (const Case& c : cases)
    {
        Bytes file(200, 0);
        Bytes trailer = Trailer(c.title, c.comment, c.track, c.genre);
        file.insert(file.end(), trailer.begin(), trailer.end());
        CID3v1Tag tag;
        ASSERT_TRUE(ReadFile(tag, file));
        EXPECT_EQ(KvString(c.expected), Value(tag, c.field)) << std::string(KvUTF8Text(c.field).GetText());
    }
}

TEST_F(Id3v1, StoringFields)
{
    Bytes file(200, 0);
    Bytes trailer = Trailer("t", "c", 1, 17);
    file.insert(file.end(), trailer.begin(), trailer.end());
    CID3v1Tag tag;
    ASSERT_TRUE(ReadFile(tag, file));
    EXPECT_TRUE(tag.SetField(L"Name", L"x\u20ac\u00e9 this title is longer than thirty characters"));
    EXPECT_TRUE(tag.IsModified());
    // The euro sign has no ISO-8859-1 code and becomes "?", the accented letter takes one byte,
    // and the text is cut at 30 bytes without a terminator.
    EXPECT_EQ(0, memcmp(tag.GetBlock() + 3, "x?\xe9 this title is longer than ", 30));
    EXPECT_EQ('A', tag.GetBlock()[33]); // the next field is untouched
    EXPECT_TRUE(tag.SetField(L"Genre", L"rOCK"));
    EXPECT_EQ(17, tag.GetBlock()[127]);
    EXPECT_TRUE(tag.SetField(L"Genre", L"Not A Genre"));
    EXPECT_EQ(255, tag.GetBlock()[127]);
    EXPECT_TRUE(tag.SetField(L"Track #", L"258"));
    // Just the low byte is kept: 258 - 256 = 2.
    EXPECT_EQ(2, tag.GetBlock()[126]);
    EXPECT_TRUE(tag.SetField(L"Comment", L"short"));
    EXPECT_EQ(L"short", Value(tag, L"Comment"));
    EXPECT_FALSE(tag.SetField(L"Composer", L"x"));
    EXPECT_TRUE(tag.Save());
    EXPECT_TRUE(tag.Clear());
    EXPECT_FALSE(tag.IsValid());
    EXPECT_FALSE(tag.IsModified());
}

TEST_F(Id3v1, PairReadsTheRicherTagFirstAndWritesBoth)
{
    Bytes file(200, 0);
    Bytes trailer = Trailer("v1 title", "v1 comment", 1, 17);
    file.insert(file.end(), trailer.begin(), trailer.end());
    CMP3Tag pair;
    ASSERT_TRUE(ReadFile(pair.m_v1, file));
    ASSERT_TRUE(pair.m_v2.SetField(L"Name", L"v2 title"));
    KvPropertyMap map;
    EXPECT_TRUE(pair.GetField(L"Name", map));
    EXPECT_EQ(L"v2 title", map.GetProperty(L"Value"));
    EXPECT_TRUE(pair.GetField(L"Comment", map));
    EXPECT_EQ(L"v1 comment", map.GetProperty(L"Value"));
    // Neither tag has a composer. The call still succeeds, and must empty the map that held the
    // comment from the call before.
    EXPECT_TRUE(pair.GetField(L"Composer", map));
    EXPECT_TRUE(map.IsEmpty());

    EXPECT_TRUE(pair.SetField(L"Album", L"Both"));
    EXPECT_EQ(L"Both", pair.m_v2.GetValue(L"Album"));
    EXPECT_EQ(L"Both", Value(pair.m_v1, L"Album"));
    // The older tag refuses this name, but storing it in one of the two is enough for success.
    EXPECT_TRUE(pair.SetField(L"Composer", L"only v2"));
    EXPECT_EQ(L"only v2", pair.m_v2.GetValue(L"Composer"));
}
} // namespace
