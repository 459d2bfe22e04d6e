/*
 * Tests the reader of signed custom options files against files made by the real signing tool. The
 * suite creates a temporary folder and a key once; before each test the public key is set again
 * and the translate handler cleared, since both are held outside the reader objects. A typical
 * test signs some XML with Sign, loads it with Load and reads values back with Get. The other
 * tests damage the signed bytes, replace the file loader or refer to further files, and check what
 * is refused and what lookups return afterwards.
 */
#include "settings/CCustomOptionsReader.h"

#include "core/KvBuffer.h"
#include "settings/BigNum.h"
#include "settings/KvSignedFile.h"
#include "system/KvFileSystem.h"
#include "web/KvXMLDocument.h"

#include "signing_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace signing_test;

namespace
{
KvString Wide(const std::string& s)
{
    KvString w;
    w.SetUTF8(s.c_str(), (int)s.size());
    return w;
}

// Builds the string from pointer and length while the converted text t is still alive, so the
// result owns its bytes.
std::string Narrow(const KvString& s)
{
    KvUTF8Text t(s);
    return std::string((const char*)t, (size_t)t.GetLength());
}

// Marks translated texts so a test can tell them apart.
void MarkTranslated(KvString& text) { text = KvString(L"T:") + text; }

// The shared document, where an element's text often is the test case. PRODUCTNAME is defined as a
// keyword although the name is built in, Nested needs two rounds of replacement, and Entity is
// escaped twice.
const char kMain[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZWCO version=\"2\">\n"
    "  <Product><Name>Demo [PRODUCTVERSION]</Name><InternalName>demo</InternalName></Product>\n"
    "  <General>\n"
    "    <Empty></Empty>\n"
    "    <Entity>&amp;lt;b&amp;gt; &amp;amp; more</Entity>\n"
    "    <Number>12abc</Number>\n"
    "    <Negative> -42</Negative>\n"
    "    <Plugins>[INSTALL_PATH]Plugins</Plugins>\n"
    "    <Undefined>[NoSuchToken]x</Undefined>\n"
    "    <Unclosed>[A</Unclosed>\n"
    "    <Brand>[PaBrand] inside</Brand>\n"
    "    <Version>[PRODUCTVERSION]</Version>\n"
    "    <Name>[PRODUCTNAME]</Name>\n"
    "    <Home>[LOCAL_APPDATA]</Home>\n"
    "    <Nested>[Pa[PaInner]]</Nested>\n"
    "    <Wide>caf\xC3\xA9 \xF0\x9F\x8E\xB5</Wide>\n"
    "  </General>\n"
    "  <Features><Base>1</Base><Burn>0</Burn><Sync>1</Sync></Features>\n"
    "  <StringTable><CheckForNewDownloads>Check for new downloads</CheckForNewDownloads></StringTable>\n"
    "  <Keywords><PaBrand>Acme</PaBrand><PaInner>Brand</PaInner><PRODUCTNAME>Overridden</PRODUCTNAME>"
    "</Keywords>\n"
    "</ZWCO>\n";

class CustomOptionsTest : public ::testing::Test
{
protected:
    static std::string dir, keyFile, tool;

    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/customoptions_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        keyFile = dir + "/key.txt";
        tool = ToolPath();
        ASSERT_EQ(0, access(tool.c_str(), X_OK)) << "signing tool not built: " << tool;
        ASSERT_EQ(0, RunProgram({tool, "genkey", "--out", keyFile, "--bits", "512"}, nullptr));
        // Ends with a slash because the value is put directly in front of the following text:
        // [INSTALL_PATH]Plugins has to become install/Plugins.
        setenv("QUORVANE_INSTALL_DIR", (dir + "/install/").c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        RunProgram({"/bin/rm", "-rf", dir}, nullptr);
        KvResetSignedFileSettings();
    }

    void SetUp() override
    {
        std::string out;
        ASSERT_EQ(0, RunProgram({tool, "pubkey", "--key", keyFile}, &out));
        std::map<std::string, std::string> f;
        std::istringstream lines(out);
        std::string line;
        // The tool prints name=value lines. Each is split at its first equals sign, so a value
        // could contain further ones.
        while (std::getline(lines, line))
            f[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        KvResetSignedFileSettings();
        // The converted strings are temporaries that live only until this call returns.
        KvSetSignedFilePublicKey(Wide(f["A"]).GetString(), Wide(f["B"]).GetString(), Wide(f["C"]).GetString());
        CCustomOptionsReader::SetTranslateHandler(nullptr);
    }
    void TearDown() override
    {
        CCustomOptionsReader::SetTranslateHandler(nullptr);
        // Also covers a test that stops at a failed ASSERT after installing a loader; the next
        // test would otherwise read its files through it.
        KvBuffer::SetLoadFileHandler(nullptr);
    }

    static std::string Path(const std::string& name) { return dir + "/" + name; }

    // A signed custom options file made by the tool from the XML text.
    static std::string Sign(const std::string& name, const std::string& xml)
    {
        // The unsigned text stays next to the result with .src added to its name. Folders named in
        // the path must already exist.
        const std::string in = Path(name + ".src");
        WriteFile(in, xml);
        const std::string out = Path(name);
        // A failed run is recorded, but the path is returned all the same, so the Load that
        // follows fails as well.
        EXPECT_EQ(0, RunProgram({tool, "sign", "--key", keyFile, "--in", in, "--out", out}, nullptr));
        return out;
    }

    static std::string Get(CCustomOptionsReader& reader, const wchar_t* path, const wchar_t* def = L"",
                           bool removeSpaces = false, bool raw = false)
    {
        return Narrow(reader.GetString(path, def, removeSpaces, raw));
    }

    static bool Load(CCustomOptionsReader& reader, const std::string& path)
    {
        return reader.Load(Wide(path).GetString());
    }
};
std::string CustomOptionsTest::dir, CustomOptionsTest::keyFile, CustomOptionsTest::tool;
} // namespace

TEST_F(CustomOptionsTest, ValidFileLoadsAndAnswersLookups)
{
    const std::string path = Sign("Options.xml", kMain);
    CCustomOptionsReader reader;
    // Nothing is loaded yet, so the version token is replaced by empty text.
    EXPECT_EQ("", Narrow(reader.ReplaceKeywords(L"[PRODUCTVERSION]")));
    ASSERT_TRUE(Load(reader, path));
    EXPECT_TRUE(reader.IsLoaded());
    ASSERT_NE(nullptr, reader.GetDocument());

    // The product name was read while the version text was still empty.
    EXPECT_EQ("Demo ", Narrow(reader.GetProductName()));
    EXPECT_EQ("20.0.27", Narrow(reader.GetVersionText()));
    EXPECT_EQ("20.0.27", Get(reader, L"/*/General/Version"));
    // The keyword table of the document sets PRODUCTNAME to "Overridden", but the product name is
    // used. It keeps the gap left by the version token, hence the space at its end.
    EXPECT_EQ("Demo ", Get(reader, L"/*/General/Name")) << "built-in names win over keywords";
    EXPECT_EQ("demo", Get(reader, L"/*/product/internalname")) << "element names ignore case";
    EXPECT_EQ("caf\xC3\xA9 \xF0\x9F\x8E\xB5", Get(reader, L"/*/General/Wide"));

    // An element without text is treated like a missing one, so both give the default.
    EXPECT_EQ("fallback", Get(reader, L"/*/General/Empty", L"fallback"));
    EXPECT_EQ("fallback", Get(reader, L"/*/General/Missing", L"fallback"));
    // The text &amp;lt; becomes &lt; in the first pass and < in the second.
    EXPECT_EQ("<b> & more", Get(reader, L"/*/General/Entity")) << "entities are decoded twice";

    // Reading stops at the first character that is no digit, so "12abc" gives 12, and the space
    // before -42 is skipped. The default is used when the element is missing.
    EXPECT_EQ(12, reader.GetInt(L"/*/General/Number", 5));
    EXPECT_EQ(-42, reader.GetInt(L"/*/General/Negative", 5));
    EXPECT_EQ(7, reader.GetInt(L"/*/General/Missing", 7));
    EXPECT_EQ(1, reader.GetValueInt(L"/*/Features/Base", 0));

    // Children are counted from 0. The three features have the indexes 0 to 2, so 3 gives an empty
    // name, as does a path that matches nothing.
    EXPECT_EQ("Base", Narrow(reader.GetChildName(L"/*/Features", 0)));
    EXPECT_EQ("Sync", Narrow(reader.GetChildName(L"/*/Features", 2)));
    EXPECT_EQ("", Narrow(reader.GetChildName(L"/*/Features", 3)));
    EXPECT_EQ("", Narrow(reader.GetChildName(L"/*/NoSuch", 0)));
    EXPECT_EQ("Burn", Narrow(reader.GetChildElementName(L"/*/Features", 1)));
}

TEST_F(CustomOptionsTest, TokensAndKeywords)
{
    CCustomOptionsReader reader;
    ASSERT_TRUE(Load(reader, Sign("Tokens.xml", kMain)));
    EXPECT_EQ(Narrow(KvFileSystem::GetDirectoryInstall()) + "Plugins", Get(reader, L"/*/General/Plugins"));
    // The line above compares with the file system's own answer; this one fixes the literal path,
    // so a wrong folder in both places would still be noticed.
    EXPECT_EQ(dir + "/install/Plugins", Get(reader, L"/*/General/Plugins"));
    // An unknown token disappears and leaves the rest, whereas a bracket that is never closed
    // stays in the text.
    EXPECT_EQ("x", Get(reader, L"/*/General/Undefined"));
    EXPECT_EQ("[A", Get(reader, L"/*/General/Unclosed"));
    EXPECT_EQ("Acme inside", Get(reader, L"/*/General/Brand"));
    // [PaInner] gives Brand first, which forms [PaBrand], and that gives Acme.
    EXPECT_EQ("Acme", Get(reader, L"/*/General/Nested")) << "inner tokens first";
    EXPECT_EQ(Narrow(KvFileSystem::GetDirectoryHome()), Get(reader, L"/*/General/Home"));
    EXPECT_EQ("Acme!", Narrow(reader.ReplaceKeywords(L"[PaBrand]!")));
    EXPECT_EQ("", Narrow(reader.ReplaceKeywords(L"[pabrand]"))) << "keywords are case-sensitive";

    // Keywords outlive the reader and later loads of files without them.
    CCustomOptionsReader other;
    // This document has no keywords of its own, so the value can only come from the file that the
    // other reader loaded.
    ASSERT_TRUE(Load(other, Sign("Plain.xml", "<ZWCO><General><B>[PaBrand]</B></General></ZWCO>")));
    EXPECT_EQ("Acme", Get(other, L"/*/General/B"));
    // A later definition replaces the value.
    ASSERT_TRUE(Load(other, Sign("Redefine.xml", "<ZWCO><Keywords><PaBrand>Zenith</PaBrand></Keywords></ZWCO>")));
    // The first reader was not loaded again and still shows the new value, so tokens are replaced
    // at the lookup and not while loading.
    EXPECT_EQ("Zenith inside", Get(reader, L"/*/General/Brand"));
}

TEST_F(CustomOptionsTest, StringTableValuesAreTranslatedUnlessRaw)
{
    CCustomOptionsReader::SetTranslateHandler(&MarkTranslated);
    CCustomOptionsReader reader;
    ASSERT_TRUE(Load(reader, Sign("Strings.xml", kMain)));
    // Removing the spaces turns the last step of the path into CheckForNewDownloads, the name of
    // the element.
    EXPECT_EQ("T:Check for new downloads",
              Get(reader, L"/*/StringTable/Check For New Downloads", L"", true, false));
    EXPECT_EQ("Check for new downloads", Get(reader, L"/*/StringTable/Check For New Downloads", L"", true, true));
    EXPECT_EQ("", Get(reader, L"/*/StringTable/Check For New Downloads", L"", false, true))
        << "without removing spaces the path names no element";
    EXPECT_EQ("1", Get(reader, L"/*/Features/Base")) << "only string-table paths are translated";
    // The element is found because names ignore case, but the text stays untranslated because the
    // path has to spell StringTable exactly.
    EXPECT_EQ("Check for new downloads",
              Get(reader, L"/*/stringtable/CheckForNewDownloads")) << "the path test is case-sensitive";
    // Switches translation off for this reader, while the handler itself remains installed.
    reader.SetTranslateStringTable(false);
    EXPECT_EQ("Check for new downloads", Get(reader, L"/*/StringTable/CheckForNewDownloads"));
}

TEST_F(CustomOptionsTest, FilesThatMustNotLoad)
{
    const std::string good = ReadFile(Sign("Good.xml", kMain));
    // Leaves more than 88 bytes before the 512-byte trailer, so the byte at offset 40 changed
    // below lies between the 8-byte magic and the trailer.
    ASSERT_GT(good.size(), 600u);
    const KvSignedFileSettings settings = KvGetSignedFileSettings();

    std::string tamperedBody = good;
    tamperedBody[40] ^= 0x01;

    // The trailer deciphered, changed and enciphered again.
    auto withTrailer = [&](void (*change)(KvBuffer&)) {
        // The trailer is deciphered with the configured password, changed and enciphered again, so
        // the file differs from a good one just in the deciphered field. The callback is a plain
        // function pointer, so the lambdas passed in cannot capture anything.
        KvBuffer t;
        t.SetData(good.data() + good.size() - 512, 512);
        EXPECT_TRUE(t.Decrypt(settings.trailerPassword));
        change(t);
        EXPECT_TRUE(t.Encrypt(settings.trailerPassword));
        return good.substr(0, good.size() - 512) + std::string((const char*)t.GetData(), 512);
    };
    const std::string changedDigest = withTrailer([](KvBuffer& t) { t.GetData()[KvSignedTrailerDigestOffset] ^= 1; });
    const std::string wrongMarker = withTrailer([](KvBuffer& t) { t.GetData()[0] ^= 1; });

    struct Case
    {
        const char* name;
        // The shortest complete file has 8 + 512 = 520 bytes. One case has 519 and is a byte
        // short; another has exactly 520, which leaves no document between magic and trailer.
        std::string data;
    } cases[] = {
        {"plain XML", kMain},
        {"tampered body", tamperedBody},
        {"changed digest", changedDigest},
        {"wrong marker", wrongMarker},
        {"four bytes", "ZWCO"},
        {"magic only", "ZWCO0002"},
        {"too short for a trailer", good.substr(0, 8) + good.substr(good.size() - 511)},
        {"trailer right after the magic", good.substr(0, 8) + good.substr(good.size() - 512)},
        {"wrong magic", "ZWCO0003" + good.substr(8)},
    };
    for (const Case& c : cases) {
        const std::string path = Path("bad.xml");
        WriteFile(path, c.data);
        CCustomOptionsReader reader;
        EXPECT_FALSE(Load(reader, path)) << c.name;
        EXPECT_FALSE(reader.IsLoaded()) << c.name;
        // After a failed load a string lookup ignores its default and gives empty text, while
        // GetInt still returns the default passed in. Callers cannot rely on string defaults
        // without a loaded document.
        EXPECT_EQ("", Get(reader, L"/*/Product/InternalName", L"default")) << c.name;
        EXPECT_EQ(9, reader.GetInt(L"/*/Features/Base", 9)) << c.name;
        EXPECT_EQ("", Narrow(reader.GetChildName(L"/*/Features", 0))) << c.name;
        EXPECT_EQ("", Narrow(reader.GetVersionText())) << c.name;
    }
    CCustomOptionsReader reader;
    EXPECT_FALSE(Load(reader, Path("missing.xml")));
    EXPECT_FALSE(reader.Load(L""));
    // A null path is refused with false, like a file that does not exist.
    EXPECT_FALSE(reader.Load(nullptr));

    // A file signed under another key.
    const std::string otherKey = Path("other.key");
    // The file is complete and correctly signed, but not under the key set in SetUp, so the key
    // alone decides.
    ASSERT_EQ(0, RunProgram({tool, "genkey", "--out", otherKey, "--bits", "512"}, nullptr));
    WriteFile(Path("o.src"), kMain);
    ASSERT_EQ(0, RunProgram({tool, "sign", "--key", otherKey, "--in", Path("o.src"), "--out", Path("o.xml")},
                            nullptr));
    EXPECT_FALSE(Load(reader, Path("o.xml")));
}

TEST_F(CustomOptionsTest, FailedLoadDropsThePreviousDocument)
{
    CCustomOptionsReader reader;
    ASSERT_TRUE(Load(reader, Sign("First.xml", kMain)));
    WriteFile(Path("junk.xml"), "not an options file at all");
    // A failed load does not fall back to the earlier document: the pointer is null afterwards and
    // the old values are gone.
    EXPECT_FALSE(Load(reader, Path("junk.xml")));
    EXPECT_EQ(nullptr, reader.GetDocument());
    EXPECT_EQ("", Get(reader, L"/*/Product/InternalName", L"d"));
}

TEST_F(CustomOptionsTest, SignedDocumentThatDoesNotParse)
{
    CCustomOptionsReader reader;
    // The signature is fine but the XML is not. Load returns false although the document pointer
    // is set, so a non-null GetDocument does not mean that loading worked.
    EXPECT_FALSE(Load(reader, Sign("Broken.xml", "<ZWCO><Product><Name>x</Product></ZWCO>")));
    EXPECT_NE(nullptr, reader.GetDocument()) << "the document stays attached";
    EXPECT_EQ("", Get(reader, L"/*/Product/Name", L"d"));
    EXPECT_EQ("", Narrow(reader.GetProductName()));
}

TEST_F(CustomOptionsTest, PayloadInUtf16IsDetected)
{
    const std::string xml = "<ZWCO><General><V>utf16</V></General></ZWCO>";
    // Starts with the byte order mark FF FE for little-endian UTF-16. The text is plain ASCII, so
    // each character is its own byte followed by a zero.
    std::string utf16 = "\xFF\xFE";
    for (char c : xml) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    CCustomOptionsReader reader;
    ASSERT_TRUE(Load(reader, Sign("Utf16.xml", utf16)));
    EXPECT_EQ("utf16", Get(reader, L"/*/General/V"));
}

// The bytes whose signature is checked are the bytes that get used: a
// loader handing out different bytes than the file holds cannot slip them in.
TEST_F(CustomOptionsTest, SignatureCoversTheBytesThatAreUsed)
{
    // Static, so that the handler below can use it without capturing anything.
    static std::string served;
    const std::string good = ReadFile(Sign("Served.xml", kMain));
    // Ignores the requested path and hands out the served bytes, which separates what is on disk
    // from what the reader gets.
    KvBuffer::SetLoadFileHandler([](KvBuffer& buffer, const KvString&, int64_t, int) {
        return buffer.SetData(served.data(), (int64_t)served.size());
    });

    // The file on disk is valid, the bytes read through the loader are not.
    served = good;
    served[60] ^= 0x08;
    CCustomOptionsReader reader;
    EXPECT_FALSE(Load(reader, Path("Served.xml")));

    // The file on disk is junk, the bytes read are a valid file.
    served = good;
    // Now the disk holds junk and the load still succeeds, so the check did not go back to the
    // file.
    WriteFile(Path("Junk.xml"), "junk");
    EXPECT_TRUE(Load(reader, Path("Junk.xml")));
    EXPECT_EQ("demo", Get(reader, L"/*/Product/InternalName"));
    KvBuffer::SetLoadFileHandler(nullptr);
}

TEST_F(CustomOptionsTest, ExternalsMustBeSignedRelativeAndHarmless)
{
    mkdir(Path("ext").c_str(), 0700);
    mkdir(Path("ext/sub").c_str(), 0700);
    // References are resolved from the folder of the main file, ext, so this one is listed there
    // as sub/one.xml.
    Sign("ext/sub/one.xml", "<ExtraOne><Value>first</Value></ExtraOne>");
    Sign("ext/two.xml", "<?xml version=\"1.0\"?><ExtraTwo><Value>second</Value></ExtraTwo>");
    WriteFile(Path("ext/plain.xml"), "<ExtraPlain><Value>unsigned</Value></ExtraPlain>");
    // Properly signed, so its location alone rules it out. The main file names it both with a
    // leading ../ and by its absolute path.
    Sign("outside.xml", "<ExtraOutside><Value>outside</Value></ExtraOutside>");
    // This file and the next two are signed and inside the folder, and are refused for their
    // content: URLS, Features and Keywords may not come from an external file, even when Features
    // sits below another root as in ExtraF.
    Sign("ext/urls.xml", "<URLS><Store>https://evil.example/</Store></URLS>");
    Sign("ext/features.xml", "<ExtraF><Features><Burn>1</Burn></Features></ExtraF>");
    Sign("ext/keywords.xml", "<Keywords><PaSneaky>yes</PaSneaky></Keywords>");
    Sign("ext/broken.xml", "<ExtraBroken><Value>x</ExtraBroken>");
    const std::string main = Sign("ext/Options.xml",
                                  "<ZWCO><Externals>"
                                  "<A>sub/one.xml</A><B>plain.xml</B><C>../outside.xml</C>"
                                  "<D>" + Path("outside.xml") + "</D><E>urls.xml</E><F>features.xml</F>"
                                  "<G>keywords.xml</G><H>missing.xml</H><I>broken.xml</I><J>two.xml</J>"
                                  "</Externals><Product><Name>P</Name></Product></ZWCO>");
    CCustomOptionsReader reader;
    // Eight of the ten references are refused, yet the main file loads. The second good one is
    // listed last, so a refused entry must not end the processing of the list.
    ASSERT_TRUE(Load(reader, main));
    EXPECT_EQ("first", Get(reader, L"/*/ExtraOne/Value"));
    EXPECT_EQ("second", Get(reader, L"/*/ExtraTwo/Value"));
    EXPECT_EQ("", Get(reader, L"/*/ExtraPlain/Value")) << "unsigned";
    EXPECT_EQ("", Get(reader, L"/*/ExtraOutside/Value")) << "outside the folder";
    EXPECT_EQ("", Get(reader, L"/*/URLS/Store"));
    EXPECT_EQ("", Get(reader, L"/*/ExtraF/Features/Burn"));
    EXPECT_EQ("", Get(reader, L"/*/ExtraBroken/Value"));
    // Keywords are shared between readers, so one accepted here would also show up in the others.
    EXPECT_EQ("", Narrow(reader.ReplaceKeywords(L"[PaSneaky]")));
    // Added after "Externals", in order.
    EXPECT_EQ("Externals", Narrow(reader.GetChildName(L"/*", 0)));
    // Product follows directly after the two accepted files, which shows that the refused ones
    // left no element behind under the root.
    EXPECT_EQ("ExtraOne", Narrow(reader.GetChildName(L"/*", 1)));
    EXPECT_EQ("ExtraTwo", Narrow(reader.GetChildName(L"/*", 2)));
    EXPECT_EQ("Product", Narrow(reader.GetChildName(L"/*", 3)));
    EXPECT_EQ("P", Narrow(reader.GetProductName()));
}
