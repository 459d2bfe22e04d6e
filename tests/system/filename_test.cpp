/*
 * Checks how KvFilename splits a path, carries properties beside it, and turns the pair into XMLFN
 * text and back. Each test builds its own objects from wide literals and compares results as
 * std::wstring through S(). The paths are made up, so what counts is the text of the names. HOME
 * is the one piece of process state set here, just before a tilde is expanded.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "system/KvFilename.h"

// Copies by length, so a zero character inside the KvString would show up in the comparison
// instead of ending it early.
static std::wstring S(const KvString& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

TEST(Filename, PlainTextIsThePath)
{
    KvFilename f(L"/music/Artist/Album/01-Song.flac");
    EXPECT_EQ(S(f.GetPath()), L"/music/Artist/Album/01-Song.flac");
    EXPECT_EQ(S(f.GetXMLFNText()), L"/music/Artist/Album/01-Song.flac");
    EXPECT_EQ(S(f.GetFolder()), L"/music/Artist/Album/");
    EXPECT_EQ(S(f.GetName()), L"01-Song.flac");
    EXPECT_EQ(S(f.GetNameWithoutExtension()), L"01-Song");
    EXPECT_EQ(S(f.GetPathWithoutExtension()), L"/music/Artist/Album/01-Song");
    EXPECT_EQ(S(f.GetRoot()), L"/");
    EXPECT_EQ(S(f.GetExtension()), L"flac");
    EXPECT_EQ(f.GetPropertyCount(), 0);
    EXPECT_FALSE(f.IsURL());
}

TEST(Filename, XMLFNRoundTripKeepsAwkwardTexts)
{
    KvFilename f(L"/m/a \"quoted\" & <odd> name.dff");
    f.SetPropertyInt(L"PostExtensionData", 3);
    f.SetProperty(L"FileType", L"dff");
    f.SetProperty(L"Note", L"line1\nline2\t\U0001F3B5 & \"x\" <y>");
    // With properties set, the text takes the element form. Quotes, ampersands, angle brackets,
    // line breaks and a character beyond 16 bits must all survive it.
    KvString text = f.GetXMLFNText();
    EXPECT_EQ(S(text).compare(0, 6, L"<XMLFN"), 0);

    KvFilename back(text.GetString());
    EXPECT_EQ(S(back.GetPath()), L"/m/a \"quoted\" & <odd> name.dff");
    EXPECT_EQ(back.GetPropertyInt(L"postextensiondata", 0), 3); // names without case
    EXPECT_EQ(S(back.GetProperty(L"Note")), L"line1\nline2\t\U0001F3B5 & \"x\" <y>");
    EXPECT_EQ(back.GetPropertyCount(), 3);
    // Writing the parsed copy again must give identical text, so the order of the properties has
    // to be stable too.
    EXPECT_EQ(S(back.GetXMLFNText()), S(text));
}

TEST(Filename, PropertiesDefaultsAndFileType)
{
    KvFilename f(L"/x/stream.bin");
    EXPECT_EQ(f.GetPropertyInt(L"PostExtensionData", 0), 0);
    EXPECT_EQ(f.GetPropertyInt(L"Missing", -7), -7);
    EXPECT_EQ(S(f.GetProperty(L"Missing", L"dflt")), L"dflt");
    f.SetProperty(L"Count", L"not a number");
    // A value that does not parse as a number gives the caller's default, just as a missing
    // property does.
    EXPECT_EQ(f.GetPropertyInt(L"Count", 5), 5);
    f.SetProperty(L"FileType", L"mp3");
    EXPECT_EQ(S(f.GetExtension()), L"mp3");
    // False passes over the FileType property and reads the extension from the path.
    EXPECT_EQ(S(f.GetExtension(false)), L"bin");
    f.SetProperty(L"filetype", L"ogg"); // same property
    EXPECT_EQ(S(f.GetExtension(true)), L"ogg");
    f.RemoveProperty(L"Count");
    f.RemoveProperty(L"FileType");
    EXPECT_EQ(f.GetPropertyCount(), 0);
    EXPECT_EQ(S(f.GetXMLFNText()), L"/x/stream.bin");
}

TEST(Filename, CopiesAreIndependent)
{
    KvFilename a(L"/a.wav");
    a.SetProperty(L"K", L"1");
    KvFilename b(a);
    KvFilename c;
    c = a;
    b.SetProperty(L"K", L"2");
    c.Set(L"/c.wav", 7);
    EXPECT_EQ(S(a.GetProperty(L"K")), L"1");
    EXPECT_EQ(S(b.GetProperty(L"K")), L"2");
    EXPECT_EQ(S(b.GetPath()), L"/a.wav");
    EXPECT_EQ(c.GetFlag(), 7);
    EXPECT_EQ(c.GetPropertyCount(), 0); // Set replaces the properties too
    c = c;
    EXPECT_EQ(S(c.GetPath()), L"/c.wav");
}

TEST(Filename, MalformedXMLFNAndEmptySet)
{
    // In turn: an element never closed, an unknown entity, no Path attribute, an unterminated
    // value. None may be half parsed: the whole text becomes the path and no property is kept, not
    // even x from the first.
    const wchar_t* broken[] = {
        L"<XMLFN Path=\"/a\"><Property Name=\"x\" Value=\"1\">",
        L"<XMLFN Path=\"/a&bogus;\"/>",
        L"<XMLFN NoPath=\"/a\"/>",
        L"<XMLFN Path=\"/a",
    };
    for (const wchar_t* t : broken)
    {
        KvFilename f(t);
        EXPECT_EQ(S(f.GetPath()), t);
        EXPECT_EQ(f.GetPropertyCount(), 0);
    }
    KvFilename plain;
    plain.Set(L"<XMLFN Path=\"/a\"/>", 0, KvFilename::ParsePlain);
    EXPECT_EQ(S(plain.GetPath()), L"<XMLFN Path=\"/a\"/>");
    KvFilename empty(L"/x");
    empty.SetProperty(L"a", L"b");
    empty.Set(L"");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetPropertyCount(), 0);
    EXPECT_EQ(S(empty.GetFolder()), L"");
}

TEST(Filename, ResolveM01pScheme)
{
    KvFilename f(L"M01P://store/track.m4a");
    EXPECT_TRUE(f.ResolveM01pScheme());
    EXPECT_EQ(S(f.GetPath()), L"http://store/track.m4a");
    // The path starts with http by now, so a second call finds nothing to change.
    EXPECT_FALSE(f.ResolveM01pScheme());
    // The scheme counts only at the very start of the path.
    KvFilename g(L"/m01p://x");
    EXPECT_FALSE(g.ResolveM01pScheme());
    EXPECT_EQ(S(g.GetPath()), L"/m01p://x");
}

TEST(Filename, LocalPathDecodesFileURLsAndHome)
{
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(S(KvFilename(L"file:///a%20b/%C3%A9t%C3%A9/%F0%9F%8E%B5.mp3").GetLocalPath()),
              L"/a b/\u00e9t\u00e9/\U0001F3B5.mp3");
    // An escape cut short, %2 with no second digit, stays as written.
    EXPECT_EQ(S(KvFilename(L"file://localhost/x%2").GetLocalPath()), L"/x%2");
    EXPECT_EQ(S(KvFilename(L"~/Music/x").GetLocalPath()), L"/home/tester/Music/x");
    EXPECT_EQ(S(KvFilename(L"/plain/~x").GetLocalPath()), L"/plain/~x");
}

TEST(Filename, LimitPathLength)
{
    std::wstring longDir(3000, L'd');
    std::wstring longAlbum(2000, L'a');
    std::wstring name(200, L'n');
    // The parts add up to 6 + 3000 + 1 + 2000 + 1 + 200 + 5 = 5213 characters. The result may have
    // at most 4094 - 16 = 4078, so at least 1135 must go. The 2000 of longAlbum can give that
    // alone, which is why longDir has to come through whole.
    KvFilename f((L"/base/" + longDir + L"/" + longAlbum + L"/" + name + L".flac").c_str());
    EXPECT_TRUE(f.LimitPathLength(false, 50, 16, 30));
    std::wstring p = S(f.GetPath());
    EXPECT_LE(p.size() + 16, 4094u);
    EXPECT_EQ(p.compare(0, 6, L"/base/"), 0);
    EXPECT_EQ(p.substr(p.size() - 5), L".flac");
    // The last folder is cut first, never below the minimum.
    KvFilename parts(f);
    std::wstring folder = S(parts.GetFolder());
    EXPECT_NE(folder.find(longDir), std::wstring::npos);
    // Without its trailing slash the folder reads as a file name, so GetName() returns the last
    // folder.
    EXPECT_GE(S(KvFilename(folder.substr(0, folder.size() - 1).c_str()).GetName()).size(), 30u);

    KvFilename shortName(L"/music/a/b.mp3");
    EXPECT_FALSE(shortName.LimitPathLength(false, 50, 16, 30));
    EXPECT_EQ(S(shortName.GetPath()), L"/music/a/b.mp3");
}

TEST(Filename, DetectFileTypeOfLocalName)
{
    KvFilename f(L"/m/Track.FLAC");
    EXPECT_TRUE(f.DetectFileType(false, true));
    EXPECT_EQ(S(f.GetProperty(L"FileType")), L"FLAC");
    KvFilename none(L"/m/README");
    EXPECT_FALSE(none.DetectFileType(false, true));
    // Streaming addresses are not probed.
    KvFilename stream(L"rtmp://host/live");
    EXPECT_FALSE(stream.DetectFileType(false, true));
    EXPECT_EQ(stream.GetPropertyCount(), 0);
}
