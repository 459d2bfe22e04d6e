/*
 * Checks CSettingsFile through its public calls and, next to that, through the exact bytes it
 * leaves on disk. Most tests change a file through one object, then read it with a second one, so
 * that an answer cannot come from the first object's memory. Others write the bytes by hand first,
 * to cover damaged files, other encodings and files with the wrong permissions. The expected bytes
 * rest on one layout: a mark at the start, then for each section a header, its values and a line
 * of spaces that later changes can grow into.
 */
#include "settings/CSettingsFile.h"

#include "core/KvBuffer.h"

#include "common/KvStringTestSupport.h"

#include "settings_test_home.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The UTF-8 byte order mark. A file that lacks it is still read, but is written whole on its first
// change.
const std::string kMark = "\xEF\xBB\xBF";
// The spare room written after a section's values. A change that fits into it is made in place;
// one that does not causes a whole-file write.
const std::string kPad(256, ' ');

using kvtest::W;
} // namespace

class SettingsFileTest : public SettingsHomeTest
{
protected:
    // Gives each object a name built afresh from the same path, so several objects in one test
    // share only the file.
    KvFilename Name() const { return KvFilename(Wide(m_file)); }
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndTheFirstChangeCreatesIt)
{
    CSettingsFile settings(Name());
    // Starts at a value that is not a type, so the check below proves that the call set it even
    // though nothing was found.
    int type = 7;
    EXPECT_EQ(L"dflt", W(settings.GetValue(L"Debug", L"File", L"dflt", &type)));
    EXPECT_EQ(CSettingsFile::TypeMissing, type);
    KvStringArray names;
    // The leftover entry shows that the call empties the array before filling it. A missing file
    // counts as a file without sections, not as a failure.
    names.Add(L"stale");
    EXPECT_TRUE(settings.GetSectionNames(names));
    EXPECT_EQ(0, names.GetCount());
    // Reading must not create the file; only the first change does.
    EXPECT_FALSE(std::filesystem::exists(m_file));

    bool changed = false;
    ASSERT_TRUE(settings.SetValue(L"Debug", L"File", L"1", CSettingsFile::TypeInteger, false, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(kMark + "[Debug]\r\nFile=i:\"1\"\r\n" + kPad + "\r\n", ReadBytes(m_file));
    // Settings may hold protected values.
    EXPECT_EQ(mode_t(0600), Mode(m_file));
    EXPECT_EQ(0, StrayFiles());
}

TEST_F(SettingsFileTest, TypedValuesReadBackInAnotherObject)
{
    // The array's size counts its closing zero, so that byte is encoded, stored and compared too.
    const char bytes[] = "binary\x01\x02\xff payload that is long enough for more than one base64 line";
    {
        CSettingsFile settings(Name());
        ASSERT_TRUE(settings.SetValue(L"Types", L"Text", L"hello world", CSettingsFile::TypeString));
        ASSERT_TRUE(settings.SetValue(L"Types", L"Number", L"-42", CSettingsFile::TypeInteger));
        KvString base64;
        base64.SetBase64(bytes, int(sizeof(bytes)));
        // Makes sure the encoded text really has a line break; without one the check for an
        // escaped line feed at the end would prove nothing.
        ASSERT_NE(-1, base64.Find(L'\n'));
        ASSERT_TRUE(settings.SetValue(L"Types", L"Blob", base64, CSettingsFile::TypeBinary));
        ASSERT_TRUE(settings.SetValue(L"Types", L"Empty", L"", CSettingsFile::TypeString));
        ASSERT_TRUE(settings.SetValue(L"Types", L"Wide", L"\x1F3B5 caf\x00E9", CSettingsFile::TypeString));
    }
    CSettingsFile settings(Name());
    struct Case
    {
        const wchar_t* name;
        // Written as plain numbers to pin the values behind the constants: 0 for a string, 1 for
        // an integer, 2 for binary.
        int type;
    } cases[] = {{L"Text", 0}, {L"Number", 1}, {L"Blob", 2}, {L"Empty", 0}, {L"Wide", 0}};
    for (const Case& c : cases)
    {
        int type = -5;
        settings.GetValue(L"Types", c.name, L"missing", &type);
        EXPECT_EQ(c.type, type) << c.name;
    }
    EXPECT_EQ(L"hello world", W(settings.GetValue(L"Types", L"Text", L"")));
    EXPECT_EQ(L"-42", W(settings.GetValue(L"Types", L"Number", L"")));
    // The default differs from the stored empty text, so a present but empty value cannot pass for
    // a missing one.
    EXPECT_EQ(L"", W(settings.GetValue(L"Types", L"Empty", L"x")));
    EXPECT_EQ(L"\x1F3B5 caf\x00E9", W(settings.GetValue(L"Types", L"Wide", L"")));
    KvBuffer decoded;
    ASSERT_TRUE(settings.GetValue(L"Types", L"Blob", L"").DecodeBase64(decoded));
    ASSERT_EQ(int64_t(sizeof(bytes)), decoded.GetLength());
    EXPECT_EQ(0, memcmp(bytes, decoded.GetData(), sizeof(bytes)));
    // The binary text's line feeds are written escaped.
    EXPECT_NE(std::string::npos, ReadBytes(m_file).find("b:\""));
    EXPECT_NE(std::string::npos, ReadBytes(m_file).find("\\n"));
}

TEST_F(SettingsFileTest, EscapedNamesAndTextsSurviveAWriteAndARead)
{
    // Each row holds characters that mean something in the file format: comment signs, brackets,
    // the equals sign, quotes, line breaks and backslashes at the end, where they could swallow
    // the closing quote or bracket. An empty value name is allowed as well.
    struct Case
    {
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {L"Plugins\\Input", L"Path", L"C:\\dir\\file"},
        {L"Plain", L"Special", L"line1\r\nline2 \"quoted\" [brackets] a=b back\\slash\ttab"},
        {L"Plain", L";semicolon", L"1"},
        {L"Plain", L"#hash", L"2"},
        {L"Plain", L"ends in backslash\\", L"3"},
        {L"Plain", L"a=b", L"4"},
        {L"Plain", L"[bracket", L"5"},
        {L"Plain", L"", L"empty name"},
        {L"Plain", L"trailing\\\\", L"\\"},
        {L"Odd]Key[", L"quote\"name", L"\""},
        {L"Ends\\", L"x", L""},
    };
    {
        CSettingsFile settings(Name());
        for (const Case& c : cases)
            ASSERT_TRUE(settings.SetValue(c.key, c.name, c.text, CSettingsFile::TypeString));
    }
    const std::string bytes = ReadBytes(m_file);
    // A backslash is doubled in the header too, not just in value texts.
    EXPECT_NE(std::string::npos, bytes.find(kMark + "[Plugins\\\\Input]\r\n"));
    CSettingsFile settings(Name());
    for (const Case& c : cases)
    {
        int type = -5;
        EXPECT_EQ(std::wstring(c.text), W(settings.GetValue(c.key, c.name, L"<missing>", &type)))
            << Utf8(c.key) << " / " << Utf8(c.name);
        EXPECT_EQ(0, type) << Utf8(c.name);
    }
    KvStringArray names;
    ASSERT_TRUE(settings.GetValueNames(L"Plain", names));
    // One for each "Plain" row; a name cut at its equals sign or taken for a comment or a header
    // would change the count.
    EXPECT_EQ(8, names.GetCount());
}

TEST_F(SettingsFileTest, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
    CSettingsFile settings(Name());
    ASSERT_TRUE(settings.SetValue(L"Debug", L"Type", L"1", CSettingsFile::TypeInteger));
    // Finds the existing section and value despite the capitals, so it replaces the 1 and adds no
    // second entry.
    ASSERT_TRUE(settings.SetValue(L"DEBUG", L"TYPE", L"2", CSettingsFile::TypeInteger));
    EXPECT_EQ(L"2", W(settings.GetValue(L"debug", L"type", L"")));

    KvStringArray names;
    ASSERT_TRUE(settings.GetSectionNames(names));
    ASSERT_EQ(1, names.GetCount());
    EXPECT_EQ(L"Debug", W(names[0]));
    ASSERT_TRUE(settings.GetValueNames(L"dEbUg", names));
    ASSERT_EQ(1, names.GetCount());
    EXPECT_EQ(L"Type", W(names[0]));

    CSettingsFile reread(Name());
    EXPECT_EQ(L"2", W(reread.GetValue(L"DEBUG", L"type", L"")));
    const std::string bytes = ReadBytes(m_file);
    EXPECT_NE(std::string::npos, bytes.find("[Debug]\r\nType=i:\"2\"\r\n"));
    // The spelling used in the later change must not reach the file.
    EXPECT_EQ(std::string::npos, bytes.find("DEBUG"));
}

TEST_F(SettingsFileTest, WholeFileWriteSortsKeysByPathAndValuesByName)
{
    CSettingsFile settings(Name());
    settings.SetAutoSave(false);
    // Chosen so that plain character order would give another result: the subkey "A\B" must follow
    // "A" directly, ahead of "A B" and "AB", and the lowercase "b" comes last.
    const wchar_t* keys[] = {L"AB", L"A B", L"A\\B", L"A", L"b"};
    for (const wchar_t* key : keys)
        ASSERT_TRUE(settings.SetValue(key, L"v", L"1", CSettingsFile::TypeString));
    ASSERT_TRUE(settings.SetValue(L"A", L"b", L"2", CSettingsFile::TypeString));
    ASSERT_TRUE(settings.SetValue(L"A", L"C", L"3", CSettingsFile::TypeString));
    ASSERT_TRUE(settings.SetValue(L"A", L"a", L"4", CSettingsFile::TypeString));
    EXPECT_FALSE(std::filesystem::exists(m_file)); // auto-save off: nothing written yet
    // Turning auto-save on again writes the pending changes by itself; there is no call to Save
    // before the file is read.
    settings.SetAutoSave(true);

    const std::string bytes = ReadBytes(m_file);
    // Begins with the line break that ends the last value, followed by the spare room and its own
    // line break.
    const std::string block = "\r\n" + kPad + "\r\n";
    // Values sort without regard to case: a, b, C, v, where character codes would put C first.
    const std::string expected = kMark + "[A]\r\na=\"4\"\r\nb=\"2\"\r\nC=\"3\"\r\nv=\"1\"" + block +
                                 "[A\\\\B]\r\nv=\"1\"" + block + "[A B]\r\nv=\"1\"" + block + "[AB]\r\nv=\"1\"" +
                                 block + "[b]\r\nv=\"1\"" + block;
    EXPECT_EQ(expected, bytes);

    KvStringArray names;
    ASSERT_TRUE(settings.GetSectionNames(names));
    EXPECT_EQ(5, names.GetCount());
    for (const wchar_t* key : keys)
        EXPECT_TRUE(names.Contains(key)) << Utf8(key);
}

TEST_F(SettingsFileTest, UnchangedValuesWriteNothingAndDeletesReallyRemove)
{
    CSettingsFile settings(Name());
    ASSERT_TRUE(settings.SetValue(L"K", L"v", L"same", CSettingsFile::TypeString));
    ASSERT_TRUE(settings.SetValue(L"K", L"empty", L"", CSettingsFile::TypeString));
    const std::string before = ReadBytes(m_file);

    // Starts as true, so the call has to clear it for the check to pass.
    bool changed = true;
    // Names in another case still reach the same value, and the same text with the same type is no
    // change, so the file is not touched.
    EXPECT_TRUE(settings.SetValue(L"k", L"V", L"same", CSettingsFile::TypeString, false, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(before, ReadBytes(m_file));

    // Another type is a change.
    EXPECT_TRUE(settings.SetValue(L"K", L"v", L"same", CSettingsFile::TypeInteger, false, &changed));
    EXPECT_TRUE(changed);
    EXPECT_NE(std::string::npos, ReadBytes(m_file).find("v=i:\"same\""));

    // A delete removes a value that holds the empty text too.
    EXPECT_TRUE(settings.SetValue(L"K", L"empty", L"", CSettingsFile::TypeString, true, &changed));
    EXPECT_TRUE(changed);
    // Any value but -1 would do here; the call must report the deleted value as missing, not as an
    // empty string.
    int type = 0;
    settings.GetValue(L"K", L"empty", L"gone", &type);
    EXPECT_EQ(-1, type);
    CSettingsFile reread(Name());
    EXPECT_EQ(L"gone", W(reread.GetValue(L"K", L"empty", L"gone")));

    // Deleting what is not there changes and writes nothing.
    const std::string after = ReadBytes(m_file);
    EXPECT_TRUE(settings.SetValue(L"K", L"never", L"", CSettingsFile::TypeString, true, &changed));
    EXPECT_FALSE(changed);
    // Deleting from a key that does not exist must not create that key, neither in the file nor in
    // the list of names checked below.
    EXPECT_TRUE(settings.SetValue(L"NoKey", L"never", L"", CSettingsFile::TypeString, true, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(after, ReadBytes(m_file));
    KvStringArray names;
    settings.GetSectionNames(names);
    EXPECT_FALSE(names.Contains(L"NoKey"));
}

TEST_F(SettingsFileTest, SectionsChangeInPlaceAndNewKeysAreAppended)
{
    CSettingsFile settings(Name());
    ASSERT_TRUE(settings.SetValue(L"A", L"x", L"1", CSettingsFile::TypeString));
    // 273 bytes: 3 for the mark, 5 for the header line, 7 for the value line, 256 spaces and a
    // line break of 2.
    const std::string first = ReadBytes(m_file);

    // A new key goes to the end; earlier bytes stay.
    ASSERT_TRUE(settings.SetValue(L"B", L"y", L"2", CSettingsFile::TypeString));
    const std::string sectionB = "[B]\r\ny=\"2\"\r\n" + kPad + "\r\n";
    EXPECT_EQ(first + sectionB, ReadBytes(m_file));

    // A change within the room of the section keeps the size and the rest.
    const std::string longer(200, 'z');
    ASSERT_TRUE(settings.SetValue(L"A", L"x", Wide(longer), CSettingsFile::TypeString));
    std::string bytes = ReadBytes(m_file);
    ASSERT_EQ(first.size() + sectionB.size(), bytes.size());
    EXPECT_EQ(sectionB, bytes.substr(first.size()));
    const std::string lineA = "[A]\r\nx=\"" + longer + "\"\r\n";
    // The text grows by 199 characters, so 57 of the 256 spaces remain: 273 - 3 - 211 - 2 = 57.
    // The section's closing line break keeps its position, and so does everything after it.
    EXPECT_EQ(kMark + lineA + std::string(first.size() - kMark.size() - lineA.size() - 2, ' ') + "\r\n",
              bytes.substr(0, first.size()));

    // A shrinking change also stays in place.
    ASSERT_TRUE(settings.SetValue(L"A", L"x", L"s", CSettingsFile::TypeString));
    EXPECT_EQ(first.size() + sectionB.size(), ReadBytes(m_file).size());

    // Outgrowing the room writes the whole file: every section again has 256 spaces.
    const std::string huge(400, 'h');
    // Going from 1 to 400 characters needs 399 more bytes, which is beyond the 256 that the
    // section has to spare.
    ASSERT_TRUE(settings.SetValue(L"A", L"x", Wide(huge), CSettingsFile::TypeString));
    bytes = ReadBytes(m_file);
    EXPECT_EQ(kMark + "[A]\r\nx=\"" + huge + "\"\r\n" + kPad + "\r\n" + sectionB, bytes);
    EXPECT_EQ(0, StrayFiles());

    CSettingsFile reread(Name());
    EXPECT_EQ(W(Wide(huge)), W(reread.GetValue(L"A", L"x", L"")));
    EXPECT_EQ(L"2", W(reread.GetValue(L"B", L"y", L"")));
}

TEST_F(SettingsFileTest, DeleteSection)
{
    CSettingsFile settings(Name());
    ASSERT_TRUE(settings.SetValue(L"Top", L"a", L"1", CSettingsFile::TypeString));
    ASSERT_TRUE(settings.SetValue(L"Top\\Sub", L"b", L"2", CSettingsFile::TypeString));
    const std::string before = ReadBytes(m_file);
    // A missing section gives false and leaves the file alone, unlike deleting a missing value
    // with SetValue, which succeeds.
    EXPECT_FALSE(settings.DeleteSection(L"Missing"));
    EXPECT_EQ(before, ReadBytes(m_file));

    // Names ignore case here too. Only the named section goes: "Top\Sub" is a section of its own
    // and stays.
    EXPECT_TRUE(settings.DeleteSection(L"TOP"));
    CSettingsFile reread(Name());
    EXPECT_EQ(L"-", W(reread.GetValue(L"Top", L"a", L"-")));
    EXPECT_EQ(L"2", W(reread.GetValue(L"Top\\Sub", L"b", L"-")));

    // Auto-save off does not hold a section delete back.
    settings.SetAutoSave(false);
    EXPECT_TRUE(settings.DeleteSection(L"Top\\Sub"));
    // With its last section gone the file still exists and holds just the mark.
    EXPECT_EQ(kMark, ReadBytes(m_file));
}

TEST_F(SettingsFileTest, FilesWithoutTheMarkOrEmptyAreWrittenWholeOnTheFirstChange)
{
    // A file without the mark (written by hand or by another program) keeps
    // its keys: read as UTF-8, a byte that is not UTF-8 as Latin-1.
    const std::string added = "[New]\r\nk=\"2\"\r\n" + kPad + "\r\n";
    struct Case
    {
        const char* label;
        std::string content;
        const wchar_t* key;
        const wchar_t* value; // of "v" in key; "-" when the file reads as empty
        // The new section stands before or after the old one by name: "New" precedes "Old" but
        // follows "Café". Comments in the old text are dropped, and line feeds become full line
        // breaks.
        std::string written;  // the file after the first change
    } cases[] = {
        {"no mark", "[Old]\r\nv=\"1\"\r\n", L"Old", L"1",
         kMark + added + "[Old]\r\nv=\"1\"\r\n" + kPad + "\r\n"},
        {"no mark, line feeds and UTF-8", "; note\n[Caf\xc3\xa9]\nv=\"\xe2\x82\xac 5\"\nw=i:\"7\"\n", L"Caf\u00e9",
         L"\u20ac 5", kMark + "[Caf\xc3\xa9]\r\nv=\"\xe2\x82\xac 5\"\r\nw=i:\"7\"\r\n" + kPad + "\r\n" + added},
        {"no mark, Latin-1 bytes", "[Old]\r\nv=\"caf\xe9 \xff\"\r\n", L"Old", L"caf\u00e9 \u00ff",
         kMark + added + "[Old]\r\nv=\"caf\xc3\xa9 \xc3\xbf\"\r\n" + kPad + "\r\n"},
        {"empty", "", L"Old", L"-", kMark + added},
        {"garbage", "\x01\x02 not a settings file", L"Old", L"-", kMark + added},
    };
    for (const Case& c : cases)
    {
        // Replaces the file left by the previous row, so each case starts from its own content.
        WriteBytes(m_file, c.content);
        CSettingsFile settings(Name());
        EXPECT_EQ(c.value, W(settings.GetValue(c.key, L"v", L"-"))) << c.label;
        ASSERT_TRUE(settings.SetValue(L"New", L"k", L"2", CSettingsFile::TypeString)) << c.label;
        EXPECT_EQ(c.written, ReadBytes(m_file)) << c.label;
        // By now the file has its mark, so this second change works on a file in the usual layout.
        // The new object below must find both additions and the old value.
        ASSERT_TRUE(settings.SetValue(L"Newer", L"k", L"3", CSettingsFile::TypeString)) << c.label;

        CSettingsFile reread(Name());
        EXPECT_EQ(L"2", W(reread.GetValue(L"New", L"k", L"-"))) << c.label;
        EXPECT_EQ(L"3", W(reread.GetValue(L"Newer", L"k", L"-"))) << c.label;
        EXPECT_EQ(c.value, W(reread.GetValue(c.key, L"v", L"-"))) << c.label;
    }
}

TEST_F(SettingsFileTest, ReadsDamagedAndHandWrittenFiles)
{
    // One file with many faults: a value before any header, a repeated section, a header without
    // its bracket, a value without quotes, a line without an equals sign and a last line without
    // an end.
    const std::string content = kMark +
                                "stray=\"before any header\"\r\n"
                                "; a comment\r\n"
                                "# another\r\n"
                                "[Dup]\r\n"
                                "old=\"1\"\r\n"
                                "[Keep]\r\n"
                                "  spaced = \"text\"\r\n"
                                "typed= i:\"5\"\r\n"
                                "noquotes=plain\r\n"
                                "no equals sign\r\n"
                                "\r\n"
                                "[dup]\r\n"
                                "new=\"2\"\r\n"
                                "[Unclosed\r\n"
                                "u=\"3\"\r\n"
                                "[Last]\n"
                                "lf=\"only\"";
    WriteBytes(m_file, content);
    CSettingsFile settings(Name());
    // A repeated section replaces the earlier one and is not merged with it, so "old" is gone.
    EXPECT_EQ(L"-", W(settings.GetValue(L"Dup", L"old", L"-")));
    EXPECT_EQ(L"2", W(settings.GetValue(L"DUP", L"new", L"-")));
    // Spaces around the name belong to it, so the lookup has to include them; the space between
    // the equals sign and the text is skipped.
    EXPECT_EQ(L"text", W(settings.GetValue(L"Keep", L"  spaced ", L"-")));
    int type = -1;
    EXPECT_EQ(L"5", W(settings.GetValue(L"Keep", L"typed", L"-", &type)));
    EXPECT_EQ(1, type);
    EXPECT_EQ(L"plain", W(settings.GetValue(L"Keep", L"noquotes", L"-")));
    EXPECT_EQ(L"3", W(settings.GetValue(L"Unclosed", L"u", L"-")));
    EXPECT_EQ(L"only", W(settings.GetValue(L"Last", L"lf", L"-")));
    KvStringArray names;
    ASSERT_TRUE(settings.GetSectionNames(names));
    // Dup, Keep, Unclosed and Last; the two spellings of Dup count once.
    EXPECT_EQ(4, names.GetCount());
    ASSERT_TRUE(settings.GetValueNames(L"Keep", names));
    // "  spaced ", "typed" and "noquotes"; the line without an equals sign gives no value.
    EXPECT_EQ(3, names.GetCount());

    // The file ends without a line feed: a new key cannot be appended to it.
    ASSERT_TRUE(settings.SetValue(L"Zed", L"z", L"9", CSettingsFile::TypeString));
    CSettingsFile reread(Name());
    EXPECT_EQ(L"9", W(reread.GetValue(L"Zed", L"z", L"-")));
    EXPECT_EQ(L"only", W(reread.GetValue(L"Last", L"lf", L"-")));
    // Comments and stray lines are gone after the whole-file write.
    const std::string bytes = ReadBytes(m_file);
    EXPECT_EQ(std::string::npos, bytes.find("comment"));
    EXPECT_EQ(std::string::npos, bytes.find("stray"));
}

TEST_F(SettingsFileTest, Utf16FileIsConvertedOnLoad)
{
    const std::wstring text = L"[Old]\r\nv=\"caf\x00E9 \x1F3B5\"\r\n";
    // The little-endian UTF-16 mark, which is why each unit below is added with its low byte
    // first.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text)
    {
        auto unit = [&bytes](unsigned u) {
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        };
        if (unsigned(c) > 0xFFFF)
        {
            // Characters above 0xFFFF need two units. For 0x1F3B5 the rest is 0xF3B5, which gives
            // 0xD83C and 0xDFB5.
            const unsigned v = unsigned(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        }
        else
            unit(unsigned(c));
    }
    WriteBytes(m_file, bytes);
    CSettingsFile settings(Name());
    EXPECT_EQ(L"caf\x00E9 \x1F3B5", W(settings.GetValue(L"Old", L"v", L"-")));
    // The read alone has rewritten the file as UTF-8 with its mark. The converted section gets no
    // spare room.
    EXPECT_EQ(kMark + "[Old]\r\nv=\"caf\xC3\xA9 \xF0\x9F\x8E\xB5\"\r\n", ReadBytes(m_file));
    // Now a file with its mark: a new key is appended in place.
    ASSERT_TRUE(settings.SetValue(L"New", L"k", L"1", CSettingsFile::TypeString));
    CSettingsFile reread(Name());
    EXPECT_EQ(L"caf\x00E9 \x1F3B5", W(reread.GetValue(L"Old", L"v", L"-")));
    EXPECT_EQ(L"1", W(reread.GetValue(L"New", L"k", L"-")));
}

TEST_F(SettingsFileTest, AnotherObjectsWritesAreSeenAtOnce)
{
    // Two objects on one file stand for two processes: every change, even
    // one that keeps the size and lands within the same second, is seen.
    CSettingsFile a(Name());
    CSettingsFile b(Name());
    ASSERT_TRUE(a.SetValue(L"Shared", L"fromA", L"0", CSettingsFile::TypeInteger));
    ASSERT_TRUE(b.SetValue(L"Shared", L"fromB", L"0", CSettingsFile::TypeInteger));
    for (int i = 1; i <= 30; ++i)
    {
        // One digit that differs from the one before, so the file's size gives no hint that it
        // changed. The last round, 30, leaves 0, which the final checks expect.
        const KvString digit = KvStringFromInt(i % 10);
        ASSERT_TRUE(a.SetValue(L"Shared", L"fromA", digit, CSettingsFile::TypeInteger));
        EXPECT_EQ(W(digit), W(b.GetValue(L"Shared", L"fromA", L"-"))) << i;
        ASSERT_TRUE(b.SetValue(L"Shared", L"fromB", digit, CSettingsFile::TypeInteger));
        EXPECT_EQ(W(digit), W(a.GetValue(L"Shared", L"fromB", L"-"))) << i;
    }
    // Both values must be in the file: neither object may write back an old copy of the other's
    // value.
    CSettingsFile reread(Name());
    EXPECT_EQ(L"0", W(reread.GetValue(L"Shared", L"fromA", L"-")));
    EXPECT_EQ(L"0", W(reread.GetValue(L"Shared", L"fromB", L"-")));
}

TEST_F(SettingsFileTest, AutoSaveOff)
{
    CSettingsFile settings(Name());
    ASSERT_TRUE(settings.SetValue(L"K", L"a", L"1", CSettingsFile::TypeString));
    const std::string before = ReadBytes(m_file);
    settings.SetAutoSave(false);
    EXPECT_FALSE(settings.GetAutoSave());
    ASSERT_TRUE(settings.SetValue(L"K", L"b", L"2", CSettingsFile::TypeString));
    EXPECT_EQ(before, ReadBytes(m_file));
    // The object answers with the change it has not written yet.
    EXPECT_EQ(L"2", W(settings.GetValue(L"K", L"b", L"-")));
    settings.SetAutoSave(true);
    CSettingsFile reread(Name());
    EXPECT_EQ(L"2", W(reread.GetValue(L"K", L"b", L"-")));
    // Succeeds also when the pending change has already been written.
    EXPECT_TRUE(settings.Save());
}

TEST_F(SettingsFileTest, ExistingFilesBecomeOwnerOnly)
{
    // Has the mark and the full spare room, so the first change can be made in place; the mode
    // must be tightened on that path too.
    WriteBytes(m_file, kMark + "[K]\r\nv=\"1\"\r\n" + kPad + "\r\n", 0644);
    {
        CSettingsFile settings(Name());
        ASSERT_TRUE(settings.SetValue(L"K", L"v", L"2", CSettingsFile::TypeString)); // in place
    }
    EXPECT_EQ(mode_t(0600), Mode(m_file));

    chmod(m_file.c_str(), 0644);
    CSettingsFile settings(Name());
    // 600 characters exceed the spare room, which forces the other path, the whole-file write.
    ASSERT_TRUE(settings.SetValue(L"K", L"v", Wide(std::string(600, 'x')), CSettingsFile::TypeString)); // whole
    EXPECT_EQ(mode_t(0600), Mode(m_file));
    EXPECT_EQ(0, StrayFiles());
}

TEST_F(SettingsFileTest, FailedWholeWriteLeavesNoTemporaryFileBehind)
{
    // The settings path is a folder: no file can take its place.
    std::filesystem::create_directories(m_file);
    CSettingsFile settings(Name());
    // The change must be reported as failed, and the later Save as well, since neither can reach
    // the disk.
    EXPECT_FALSE(settings.SetValue(L"K", L"v", L"1", CSettingsFile::TypeString));
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(std::filesystem::is_directory(m_file));
    EXPECT_EQ(0, StrayFiles());
}

TEST_F(SettingsFileTest, UnreadableFileAnswersAsMissingAndChangesNothing)
{
    // Root could read the file in spite of its mode, and the test would then fail for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root";
    const std::string content = kMark + "[K]\r\nv=\"1\"\r\n";
    WriteBytes(m_file, content, 0000);
    CSettingsFile settings(Name());
    int type = 0;
    EXPECT_EQ(L"-", W(settings.GetValue(L"K", L"v", L"-", &type)));
    EXPECT_EQ(-1, type);
    KvStringArray names;
    // False here, but true for a file that does not exist: a caller can tell "no settings yet"
    // from "could not read them".
    EXPECT_FALSE(settings.GetSectionNames(names));
    EXPECT_FALSE(settings.GetValueNames(L"K", names));
    // Must be refused: writing without having read the file would lose the values it holds.
    EXPECT_FALSE(settings.SetValue(L"K", L"v", L"2", CSettingsFile::TypeString));
    EXPECT_FALSE(settings.DeleteSection(L"K"));
    chmod(m_file.c_str(), 0600);
    EXPECT_EQ(content, ReadBytes(m_file));
    // Readable again: the next operation loads.
    EXPECT_EQ(L"1", W(settings.GetValue(L"K", L"v", L"-")));
}

TEST_F(SettingsFileTest, TheLockFolderIsMadeOwnerOnly)
{
    const std::string lockFolder = m_home + "/.tavrin/Lock";
    EXPECT_FALSE(std::filesystem::exists(lockFolder));
    CSettingsFile settings(Name());
    // Even a read needs the lock, so the folder and the lock file exist after it although no
    // settings file was written.
    settings.GetValue(L"K", L"v", L"");
    ASSERT_TRUE(std::filesystem::is_directory(lockFolder));
    EXPECT_EQ(mode_t(0700), Mode(lockFolder));
    EXPECT_TRUE(std::filesystem::exists(lockFolder + "/Tavrin Settings File Lock"));
}

TEST_F(SettingsFileTest, AChangeTheDiskCannotHoldFailsAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        const wchar_t* key;
        std::string value;
    } cases[] = {
        {"a new key, appended", L"B", "2"},
        {"a value outgrowing its section", L"A", std::string(400, 'h')},
    };
    for (const Case& c : cases)
    {
        // Every case starts from the same small file with one section.
        std::filesystem::remove(m_file);
        {
            CSettingsFile settings(Name());
            ASSERT_TRUE(settings.SetValue(L"A", L"x", L"1", CSettingsFile::TypeString));
        }
        const std::string before = ReadBytes(m_file);
        // Empties the output buffers so that the child does not start with a copy of text still
        // waiting to be written.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            // A disk with room for a few more bytes only.
            signal(SIGXFSZ, SIG_IGN);
            // 273 + 16 = 289 bytes. Appending the new section would need 543 and the whole file
            // with the long value 672, so neither fits. With the signal ignored, a write past the
            // limit fails with an error and does not end the child.
            const rlim_t room = rlim_t(before.size() + 16);
            struct rlimit limit = {room, room};
            setrlimit(RLIMIT_FSIZE, &limit);
            CSettingsFile settings(Name());
            const bool stored = settings.SetValue(c.key, L"x", Wide(c.value), CSettingsFile::TypeString);
            // Leaves at once, without the exit handlers and the test's own clean-up, which belong
            // to the parent. Status 0 means that the change was refused, as it should be.
            _exit(stored ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": reported as stored";
        // Part of an append may fit below the limit before the failure, so equal bytes show that
        // no such piece was left at the end.
        EXPECT_EQ(before, ReadBytes(m_file)) << c.what;
        EXPECT_EQ(0, StrayFiles()) << c.what;
        CSettingsFile reread(Name());
        EXPECT_EQ(L"1", W(reread.GetValue(L"A", L"x", L""))) << c.what;
        EXPECT_EQ(L"none", W(reread.GetValue(L"B", L"x", L"none"))) << c.what;
    }
}
