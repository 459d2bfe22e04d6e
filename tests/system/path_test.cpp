/*
 * Checks the path and text helpers of KvPath.h, mostly with tables in which each row pairs an
 * input with its expected result. The cases cover splitting a path into parts, telling URLs and
 * rooted paths from plain files, converting separators, validating URLs and forming counted words.
 * The helpers are called as free functions on wide strings, and the tests share no state, so their
 * order does not matter. Results that come back as KvString pass through S() before they are
 * compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/KvPath.h"

// Copies by pointer and length rather than up to the first null, so a wrong length shows up in the
// comparison too.
static std::wstring S(const KvString& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

TEST(PathParts, FolderNameExtensionTable)
{
    // Folder plus name gives the whole path again, since the folder keeps its last slash. The
    // extension comes without its dot, and neither a leading dot nor a dot in a folder name starts
    // one. In the URL row the search stops at the question mark: "mp3" is found, not "2", and only
    // ".mp3" is cut, which leaves "track?id=1.2".
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* ext;
        const wchar_t* noExt;
    } cases[] = {
        {L"/music/a/b.flac", L"/music/a/", L"b.flac", L"flac", L"/music/a/b"},
        {L"b.tar.gz", L"", L"b.tar.gz", L"gz", L"b.tar"},
        {L"/music/noext", L"/music/", L"noext", L"", L"/music/noext"},
        {L"/home/u/.hidden", L"/home/u/", L".hidden", L"", L"/home/u/.hidden"},
        {L"/dir.d/file", L"/dir.d/", L"file", L"", L"/dir.d/file"},
        {L"/folder/", L"/folder/", L"", L"", L"/folder/"},
        {L"", L"", L"", L"", L""},
        {L"http://h/x/track.mp3?id=1.2", L"http://h/x/", L"track.mp3?id=1.2", L"mp3", L"http://h/x/track?id=1.2"},
        {L"/m/\U0001F3B5 song.m4a", L"/m/", L"\U0001F3B5 song.m4a", L"m4a", L"/m/\U0001F3B5 song"},
    };
    for (const Case& c : cases)
    {
        // The path is narrowed one character at a time for the failure message only, so characters
        // beyond ASCII may look wrong there without affecting the checks.
        SCOPED_TRACE(testing::Message() << "path " << std::string(c.path, c.path + wcslen(c.path)));
        EXPECT_EQ(S(GetPathFolder(c.path)), c.folder);
        EXPECT_EQ(S(GetPathName(c.path)), c.name);
        EXPECT_EQ(S(GetPathExtension(c.path)), c.ext);
        EXPECT_EQ(S(GetPathWithoutExtension(c.path)), c.noExt);
    }
    EXPECT_EQ(S(GetPathFolder(nullptr)), L"");
    EXPECT_EQ(S(GetPathName(nullptr)), L"");
}

TEST(PathParts, ExtensionPrefersFileTypeProperty)
{
    // The Path attribute ends in "bin", but the FileType property says "ogg" and wins. The name is
    // still taken from Path.
    const wchar_t* xml = L"<XMLFN Path=\"/m/stream.bin\"><Property Name=\"FileType\" Value=\"ogg\"/></XMLFN>";
    EXPECT_EQ(S(GetPathExtension(xml)), L"ogg");
    EXPECT_EQ(S(GetPathName(xml)), L"stream.bin");
}

TEST(PathTests, SchemeRootAndStyle)
{
    EXPECT_TRUE(HasURLScheme(L"https://x"));
    EXPECT_TRUE(HasURLScheme(L"m01p://x"));
    EXPECT_FALSE(HasURLScheme(L"/a:/b"));
    EXPECT_FALSE(HasURLScheme(nullptr));
    EXPECT_TRUE(IsRootedPath(L"/a"));
    EXPECT_FALSE(IsRootedPath(L"a/b"));
    EXPECT_FALSE(IsRootedPath(L""));
    EXPECT_FALSE(IsRootedPath(nullptr));
    EXPECT_EQ(S(ConvertPathStyle(L"C:\\Data\\Tavrin\\", KV_PATH_STYLE_BACKSLASH, KV_PATH_STYLE_SLASH)),
              L"C:/Data/Tavrin/");
    EXPECT_EQ(S(ConvertPathStyle(L"a/b", KV_PATH_STYLE_SLASH, KV_PATH_STYLE_BACKSLASH)), L"a\\b");
    // With the same style on both sides nothing is converted, so the backslash stays.
    EXPECT_EQ(S(ConvertPathStyle(L"a\\b", KV_PATH_STYLE_SLASH, KV_PATH_STYLE_SLASH)), L"a\\b");
}

TEST(PathTests, PlainFilePathTable)
{
    // Only a whole "." or ".." component makes a path not plain, so "/a/..b/c" passes while
    // "/a/../b" does not.
    struct Case
    {
        const wchar_t* text;
        bool plain;
    } cases[] = {
        {L"/home/u/Music/", true},  {L"relative/name.txt", true}, {L"", false},
        {L"http://host/x", false},   {L"C:/x", false},             {L"/a/../b", false},
        {L"/a/./b", false},          {L"~/x", false},              {L"/a/*.mp3", false},
        {L"/a\nb", false},           {L"/a/..b/c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFilePath(c.text), c.plain) << std::string(c.text, c.text + wcslen(c.text));
    // Each optional argument lifts one refusal, in this order: empty text, a drive letter, a URL,
    // relative components.
    EXPECT_TRUE(IsPlainFilePath(L"", true));
    EXPECT_TRUE(IsPlainFilePath(L"C:/x", false, true));
    EXPECT_TRUE(IsPlainFilePath(L"http://h/x", false, false, true));
    EXPECT_TRUE(IsPlainFilePath(L"/a/../b", false, false, false, true));
}

TEST(PathTests, ValidURLTable)
{
    // A port needs one to five digits in these rows: 65535 passes, while an empty port and the six
    // digits of 123456 fail. A host without any scheme is accepted.
    struct Case
    {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"https://store.example.com/channels/", true},
        {L"http://user:pw@host:8080/x", true},
        {L"host.example", true},
        {L"http://127.0.0.1:65535", true},
        {L"", false},
        {L"://host", false},
        {L"ht tp://host", false},
        {L"abcdefghijklmnopq://host", false}, // 17-letter scheme
        {L"http://host:/x", false},
        {L"http://host:123456/x", false},
        {L"http://ho_st/x", false},
        {L"http:///x", false},
        {L"<html>error</html>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidURL(c.text), c.valid) << std::string(c.text, c.text + wcslen(c.text));
    // The host limit lies between these two calls: 513 letters are refused, and substr(1) drops
    // one to leave 512, which pass.
    std::wstring longHost(513, L'a');
    EXPECT_FALSE(IsValidURL((L"http://" + longHost).c_str()));
    EXPECT_TRUE(IsValidURL((L"http://" + longHost.substr(1)).c_str()));
}

TEST(PathTests, FormatCount)
{
    // Without the tool library the translation is the text itself.
    EXPECT_EQ(S(FormatCount(45, L"second", L"s")), L"45 seconds");
    EXPECT_EQ(S(FormatCount(1, L"second", L"s")), L"1 second");
    EXPECT_EQ(S(FormatCount(0, L"file", L"s")), L"0 files");
    // Only a count of exactly 1 takes the singular, so 0 and negative counts get the plural
    // ending.
    EXPECT_EQ(S(FormatCount(-2, L"hour", L"s")), L"-2 hours");
    // The last argument leaves the number out for a count of 1 only; 3 keeps it.
    EXPECT_EQ(S(FormatCount(1, L"hour", L"s", true)), L"hour");
    EXPECT_EQ(S(FormatCount(3, L"hour", L"s", true)), L"3 hours");
}
