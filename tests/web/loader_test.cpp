// The loader's request building and its loads of local files; opening links.
#include "web/CFileLoader.h"
#include "web/CFormData.h"
#include "web/CURLParameterMap.h"
#include "web/KvOpenURL.h"
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

// Has to stand above the support header below: a macro is seen just by the text that follows its
// definition.
#define KV_TESTSERVER ""
#include "LoaderTestSupport.h"

using readertest::ReadFile;
using readertest::TempDir;
using readertest::WriteFile;

namespace {

using loadertest::Bytes;
using loadertest::ListFolder;
using loadertest::Name;
using loadertest::Narrow;

// Copies the loader's flat option list, in which keys and values alternate, into narrow strings.
// Comparing the whole vector checks the order of the pairs too, and shows that no stray pair was
// left behind.
std::vector<std::string> Options(const CFileLoader& loader)
{
    std::vector<std::string> out;
    for (int i = 0; i < loader.GetOptions().GetCount(); ++i)
        out.push_back(Narrow(loader.GetOptions()[i]));
    return out;
}

// One key and its value: the list of a new loader, and what remains after a reset, a refused
// request or the local loads below.
const std::vector<std::string> kReset = {"INFO_HEADERS", "Accept-Encoding: gzip"};

// Records the reported fractions and can, when a test sets it up, cancel the load or start a
// second one from inside the callback.
class Progress : public IFileLoaderProgressCallback
{
public:
    // A negative cancelAfter turns cancelling off. Otherwise the answer becomes true once more
    // than cancelAfter fractions are stored: with 1, from the second report on.
    bool IsCanceled() override { return cancelAfter >= 0 && (int)fractions.size() > cancelAfter; }
    void OnProgress(float fraction) override
    {
        fractions.push_back(fraction);
        if (reenter)
        {
            KvBuffer inner;
            // Overwritten at each report, so the test sees the outcome of the last nested attempt.
            innerResult = reenter->LoadToBuffer(innerName, inner);
        }
    }
    int CountOf(float value) const
    {
        int n = 0;
        // Adds 1 for each match. The exact comparison works because the tests ask for 1.0f, which
        // a float holds without rounding.
        for (float f : fractions)
            n += f == value;
        return n;
    }
    std::vector<float> fractions;
    int cancelAfter = -1;
    CFileLoader* reenter = nullptr;
    KvFilename innerName;
    // Starts as true, so a false seen by the test means that a nested load ran and failed.
    bool innerResult = true;
};

class LoaderLocal : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { readertest::UseBuiltReaderLibrary(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing library gives
        // this one message and not a row of failed loads.
        ASSERT_EQ(access((LoaderTestLibDir() + "libKvReader.so").c_str(), R_OK), 0)
            << "build the KvReader target first";
    }
    // gtest builds a new fixture object for each test, so each test works with its own TempDir.
    TempDir dir;
};

}  // namespace

// --- request building --------------------------------------------------------------

TEST(LoaderRequest, NewLoaderAndResetState)
{
    CFileLoader loader;
    EXPECT_EQ(Options(loader), kReset);
    EXPECT_EQ(loader.GetPostData(), nullptr);
    EXPECT_EQ(loader.GetTimeout(), 20000);

    const char body[] = "<a/>";
    // The length 4 leaves out the terminating zero of the array.
    loader.SetRequest(nullptr, body, 4, false);
    // A body turns the request into a POST, and its content type goes ahead of the default header
    // inside the same INFO_HEADERS value.
    EXPECT_EQ(Options(loader), (std::vector<std::string>{"HTTPREQUEST_TYPE", "POST", "INFO_HEADERS",
                                                         "Content-Type: text/xml\nAccept-Encoding: gzip"}));
    // Compares addresses, not text: the loader refers to the caller's array here, so the array has
    // to outlive the request.
    EXPECT_EQ(loader.GetPostData(), body);
    // A null body undoes the POST: the request type and the content type both go, and the length
    // returns to 0.
    loader.SetRequest(nullptr, nullptr, 0, false);
    EXPECT_EQ(Options(loader), kReset);
    EXPECT_EQ(loader.GetPostDataLength(), 0);
}

TEST(LoaderRequest, HeadersAreAddedAndDeduplicated)
{
    CFileLoader loader;
    EXPECT_TRUE(loader.AddHeader(L"If-Modified-Since", L"Wed, 5 Mar 2008 11:00:00 GMT"));
    // The key is asked for in lower case although the list holds INFO_HEADERS: keys match without
    // regard to case.
    EXPECT_EQ(Narrow(loader.GetOption(L"info_headers")),
              "Accept-Encoding: gzip\nIf-Modified-Since: Wed, 5 Mar 2008 11:00:00 GMT");

    KvStringArray lines;
    lines.Add(L"X-Test: one");
    lines.Add(L"");
    lines.Add(L"x-test: ONE");
    lines.Add(L"accept-encoding: GZIP");
    // The given lines replace the earlier headers, so If-Modified-Since is gone. The empty line is
    // skipped, and "x-test: ONE" is dropped as a repeat of the first line, since case does not
    // count. The spelling of the first occurrence stays.
    EXPECT_TRUE(loader.SetHeaders(lines, true));
    EXPECT_EQ(Narrow(loader.GetOption(L"INFO_HEADERS")), "X-Test: one\naccept-encoding: GZIP");
}

TEST(LoaderRequest, SetOptionReplacesByKeyOnly)
{
    CFileLoader loader;
    loader.SetOption(L"NO_COOKIE", L"1");
    // The value is spelled like the key set just before, so a search that also looked at values
    // could hit the wrong entry.
    loader.SetOption(L"USE_CACHE", L"NO_COOKIE");
    // Replaces the value in place: the pair keeps its position and the spelling of its key,
    // NO_COOKIE.
    EXPECT_TRUE(loader.SetOption(L"no_cookie", L"0"));
    EXPECT_EQ(Options(loader), (std::vector<std::string>{"INFO_HEADERS", "Accept-Encoding: gzip", "NO_COOKIE", "0",
                                                         "USE_CACHE", "NO_COOKIE"}));
    // A value that spells a key is not a key.
    CFileLoader other;
    other.SetOption(L"A", L"B");
    // The list now has INFO_HEADERS at 0, its value at 1, A at 2 and the value B at 3. A search
    // over all entries would stop at 3; one that steps by pairs finds no key B and adds a new
    // pair.
    other.SetOption(L"B", L"x");
    EXPECT_EQ(Narrow(other.GetOption(L"A")), "B");
    EXPECT_EQ(Narrow(other.GetOption(L"B")), "x");
    EXPECT_EQ(Narrow(other.GetOption(L"Missing")), "");
}

TEST(LoaderRequest, TextsThatCouldBreakTheOptionListAreRefused)
{
    // The bar is refused in keys and values, and so is an empty key. Line breaks are refused as
    // well, except in the value of INFO_HEADERS, where they part the headers; even there a lone
    // carriage return is not accepted.
    struct Case
    {
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"NO|COOKIE", L"1"},   {L"NO_COOKIE", L"1|USE_CACHE|1"}, {L"A\nB", L"1"},
        {L"A", L"1\r\nX: y"},   {L"A", L"1\n2"},                  {L"INFO_HEADERS", L"X: a\rY: b"},
        {L"INFO_HEADERS", L"X: a|b"}, {L"", L"1"},
    };
    for (const Case& c : cases)
    {
        // A new loader for each case, so that the comparison with kReset shows that a refusal
        // changes nothing.
        CFileLoader loader;
        EXPECT_FALSE(loader.SetOption(c.key, c.value)) << Narrow(c.key) << " = " << Narrow(c.value);
        EXPECT_EQ(Options(loader), kReset);
    }
    CFileLoader loader;
    // Both kinds of line end are accepted and kept as given; the check further down finds them
    // unchanged.
    EXPECT_TRUE(loader.SetOption(L"INFO_HEADERS", L"X: a\r\nY: b\nZ: c"));
    // Four ways to spoil a header: a line break in the name, a line break in the value, a colon in
    // the name and a bar in the value. The headers set above must survive all of them.
    EXPECT_FALSE(loader.AddHeader(L"X-Evil\r\nHost", L"a"));
    EXPECT_FALSE(loader.AddHeader(L"X-Evil", L"a\r\nHost: b"));
    EXPECT_FALSE(loader.AddHeader(L"Name: x", L"a"));
    EXPECT_FALSE(loader.AddHeader(L"X", L"a|b"));
    KvStringArray lines;
    lines.Add(L"X: 1\r\nY: 2");
    // One array entry may hold one header, not two. Although SetHeaders would replace the old
    // headers, a refused call leaves them as they were.
    EXPECT_FALSE(loader.SetHeaders(lines, true));
    EXPECT_EQ(Narrow(loader.GetOption(L"INFO_HEADERS")), "X: a\r\nY: b\nZ: c");

    KvStringArray bad;
    bad.Add(L"USE_CACHE");
    bad.Add(L"1|NO_COOKIE");
    // Unlike a refused header, a refused request does not keep the earlier options. The list falls
    // back to the reset state, with neither the first header set nor a POST left in it.
    EXPECT_FALSE(loader.SetRequest(&bad, "x", 1, true));
    EXPECT_EQ(Options(loader), kReset);
}

TEST(LoaderRequest, TextBodiesAndPut)
{
    CFileLoader loader;
    // Characters of two, three and four bytes in UTF-8, so a length of 9 shows that bytes are
    // counted and not the 3 characters.
    loader.SetPostXMLText(L"\u00e9\u20ac\U0001F600");
    ASSERT_EQ(loader.GetPostDataLength(), 2 + 3 + 4);
    EXPECT_EQ(std::string(static_cast<const char*>(loader.GetPostData()), 9), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // Here the headers are joined by carriage return and line feed, and the request type follows
    // them; SetRequest uses a bare line feed and puts the type first.
    EXPECT_EQ(Options(loader),
              (std::vector<std::string>{"INFO_HEADERS",
                                        "Content-Type: text/xml; charset=UTF-8\r\nAccept-Encoding: gzip\r\nContent-length: 9",
                                        "HTTPREQUEST_TYPE", "POST"}));

    // An empty text sends the content headers but stays a GET.
    loader.SetPostJSON(L"");
    // The POST pair of the previous call is gone, so the options are built anew for each body and
    // not added to the old ones.
    EXPECT_EQ(Options(loader),
              (std::vector<std::string>{
                  "INFO_HEADERS", "Content-Type: application/json; charset=UTF-8\r\nAccept-Encoding: gzip\r\nContent-length: 0"}));

    KvBuffer put;
    put.Append("abc", 3);
    loader.SetPutBuffer(put);
    // Compares addresses again: the loader points into the buffer, which therefore has to stay
    // alive and unchanged while the loader may send it.
    EXPECT_EQ(loader.GetPostData(), put.GetData());
    EXPECT_EQ(Options(loader), (std::vector<std::string>{"HTTPREQUEST_TYPE", "PUT", "INFO_HEADERS",
                                                         "Content-Type: text/xml\nAccept-Encoding: gzip"}));

    CURLParameterMap map;
    map.Parse(L"USER_AGENT=kv&NO_COOKIE=1", false, true);
    // Takes the place of the whole list: the PUT pair is gone, and the default header pair now
    // comes after the given parameters.
    loader.SetOptionsFromParameters(map);
    EXPECT_EQ(Options(loader), (std::vector<std::string>{"USER_AGENT", "kv", "NO_COOKIE", "1", "INFO_HEADERS",
                                                         "Accept-Encoding: gzip"}));
}

// --- local loads --------------------------------------------------------------------

TEST_F(LoaderLocal, BuffersWithOffsetsAndLimits)
{
    // 3145745 bytes, an odd number, so reading in blocks of any larger power of two leaves a short
    // last block.
    const std::string data = readertest::Pattern(3 * 1048576 + 17);
    const std::string path = dir.File("data.bin");
    WriteFile(path, data);

    // The results must be the same on both ways, so the body makes no difference between them.
    for (bool useReader : {true, false})
    {
        SCOPED_TRACE(useReader ? "through the reader" : "direct");
        CFileLoader loader;
        loader.SetUseReader(useReader);
        KvBuffer buffer;
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_EQ(Bytes(buffer), data);

        loader.m_startOffset = 1000;
        // The buffer still holds the whole file from the load before. The exact comparison shows
        // that a load replaces the contents and does not append to them.
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_EQ(Bytes(buffer), data.substr(1000));

        // 3145750, five bytes past the end. This counts as a success with no data, and the loader
        // pulls the offset back to the real size, 3145745.
        loader.m_startOffset = (int64_t)data.size() + 5;
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_EQ(buffer.GetLength(), 0);
        EXPECT_EQ(loader.m_startOffset, (int64_t)data.size());
        // The offset stays in the loader after a load. Without this line the next one would begin
        // at the end of the file.
        loader.m_startOffset = 0;

        // The second argument chooses what happens to a larger file: false cuts it at 4096 bytes
        // and succeeds, true makes the load fail.
        loader.SetMaximumSize(4096, false);
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_EQ(Bytes(buffer), data.substr(0, 4096));
        loader.SetMaximumSize(4096, true);
        EXPECT_FALSE(loader.LoadToBuffer(Name(path), buffer));
        // The buffer held 4096 bytes before this call; a failed load empties it, so a caller does
        // not mistake old data for new.
        EXPECT_EQ(buffer.GetLength(), 0);
        // Lifts the limit again, so that the next failure comes from the missing file alone.
        loader.SetMaximumSize(-1, false);

        EXPECT_FALSE(loader.LoadToBuffer(Name(dir.File("missing")), buffer));
        EXPECT_EQ(Options(loader), kReset);
    }
}

TEST_F(LoaderLocal, ProgressAndContentChecks)
{
    const std::string data = readertest::Pattern(3 * 1048576 + 17);
    const std::string path = dir.File("data.bin");
    WriteFile(path, data);
    {
        CFileLoader loader;
        Progress progress;
        loader.SetProgressCallback(&progress);
        KvBuffer buffer;
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        // The end is reported once, and as the last value: a repeated 1 or a later smaller
        // fraction would fail here.
        EXPECT_EQ(progress.CountOf(1.0f), 1);
        EXPECT_EQ(progress.fractions.back(), 1.0f);

        // An empty resource reports 0 once.
        WriteFile(dir.File("empty"), "");
        progress.fractions.clear();
        ASSERT_TRUE(loader.LoadToBuffer(Name(dir.File("empty")), buffer));
        EXPECT_EQ(buffer.GetLength(), 0);
        EXPECT_EQ(progress.fractions, std::vector<float>{0.0f});

        // A load from inside the progress callback of the same loader fails.
        progress.fractions.clear();
        progress.reenter = &loader;
        progress.innerName = Name(path);
        // The inner load is refused, but it must not disturb the outer one, which still has to
        // succeed.
        ASSERT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_FALSE(progress.innerResult);
        // Taken out again, or the loads that follow would start nested ones too.
        progress.reenter = nullptr;

        // The progress callback's cancel ends the load as a failure.
        progress.cancelAfter = 1;
        // The reports of the load before are still in fractions and count towards cancelAfter, so
        // the cancel may come before this load has made two reports of its own.
        EXPECT_FALSE(loader.LoadToBuffer(Name(path), buffer));
        EXPECT_EQ(buffer.GetLength(), 0);
        progress.cancelAfter = -1;
        // ... and does not carry over to the next load.
        EXPECT_TRUE(loader.LoadToBuffer(Name(path), buffer));
    }
    {
        CFileLoader loader;
        KvBuffer buffer;
        // With no callback object the text alone decides: a load whose data lacks it fails, and
        // the marked file below, which begins with the text, passes.
        loader.SetDataCallback(100, true, L"not in the data", nullptr, 0);
        EXPECT_FALSE(loader.LoadToBuffer(Name(path), buffer));
        WriteFile(dir.File("marked"), "<?xml version=\"1.0\"?><a/>" + data);
        loader.SetDataCallback(100, true, L"<?xml", nullptr, 0);
        EXPECT_TRUE(loader.LoadToBuffer(Name(dir.File("marked")), buffer));

        struct Check : IFileLoaderDataCallback
        {
            bool CheckData(KvBuffer& loaded, int userData) override
            {
                seen = loaded.GetLength();
                return userData == 7;
            }
            // Begins at -1, which no buffer length gives, so a check that was not called can be
            // told from one that saw an empty buffer.
            int64_t seen = -1;
        } check;
        loader.SetDataCallback(5000, true, L"", &check, 7);
        EXPECT_TRUE(loader.LoadToBuffer(Name(path), buffer));
        // The check runs in the middle of the load: it sees 5000 bytes of the 3145745, and after
        // it agrees the rest is still loaded.
        EXPECT_EQ(check.seen, 5000);
        EXPECT_EQ(buffer.GetLength(), (int64_t)data.size());
        // The number is handed to the callback as given. With 8 in place of 7 the check answers
        // false, and that fails the load.
        loader.SetDataCallback(5000, true, L"", &check, 8);
        EXPECT_FALSE(loader.LoadToBuffer(Name(path), buffer));
    }
}

TEST_F(LoaderLocal, AnOutsideCancelRecordStopsEveryLoad)
{
    WriteFile(dir.File("a"), "abc");
    CFileLoader loader;
    CancelHelper record;
    // The loader works on this record through its pointer, so the record has to live as long as
    // loads may look at it.
    loader.SetCancelFlagPointer(&record);
    KvBuffer buffer;
    EXPECT_TRUE(loader.LoadToBuffer(Name(dir.File("a")), buffer));
    // Writes through to the outside record, which is how others who share the record learn of the
    // cancel.
    loader.Cancel(true);
    EXPECT_TRUE(record.canceled);
    EXPECT_TRUE(loader.IsCancelled());
    EXPECT_FALSE(loader.LoadToBuffer(Name(dir.File("a")), buffer));
    // Clearing the record is enough, with no call on the loader, for the next load to run again.
    record.canceled = false;
    EXPECT_TRUE(loader.LoadToBuffer(Name(dir.File("a")), buffer));

    CFileLoader offline;
    offline.SetAllowInternet(false);
    // A loopback address, so the test does not reach beyond this machine.
    EXPECT_FALSE(offline.LoadToBuffer(KvFilename(L"http://127.0.0.1:9/x"), buffer));
}

TEST_F(LoaderLocal, TextsAndDocuments)
{
    WriteFile(dir.File("page.xml"), "\xef\xbb\xbf<root>a<br>b \xc3\xa9</root>");
    CFileLoader loader;
    KvString text;
    ASSERT_TRUE(loader.LoadToString(Name(dir.File("page.xml")), text, 5, 0));
    // The three-byte UTF-8 mark at the start is dropped; the rest, with the unclosed br, comes
    // through as it is.
    EXPECT_EQ(Narrow(text), "<root>a<br>b \xc3\xa9</root>");
    KvXMLDocument document;
    ASSERT_TRUE(loader.LoadXML(Name(dir.File("page.xml")), document, 5));
    // LoadXML turns the br into a blank before it parses. Left in, the open br would meet the end
    // tag of root and the document would be rejected as mismatched.
    EXPECT_EQ(Narrow(document.GetDocumentText()), "<root>a b \xc3\xa9</root>");
    EXPECT_FALSE(loader.LoadXML(Name(dir.File("none.xml")), document, 5));
    // The document held the page from the load before, so this shows that a failure clears it; the
    // text below is treated alike.
    EXPECT_TRUE(document.GetDocumentText().IsEmpty());
    EXPECT_FALSE(loader.LoadToString(Name(dir.File("none.xml")), text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(LoaderLocal, DocumentsWithSeveralTopLevelElementsLoad)
{
    CFileLoader loader;
    KvXMLDocument document;

    // A list reply: every top-level element is read; the parse keeps its
    // note about the siblings.
    WriteFile(dir.File("orders.xml"), "<order>1</order>\n<order>2</order><noorder/><error>e</error>");
    ASSERT_TRUE(loader.LoadXML(Name(dir.File("orders.xml")), document));
    // The load succeeds although there is an error text, so success has to be judged by the return
    // value and not by an empty error.
    EXPECT_EQ(Narrow(document.GetErrorText()), "Root element has sibling");
    std::string seen;
    // Walks the top-level elements by their next links; the id 0 ends the chain. An element
    // without content adds its name and an equals sign alone.
    for (uint32_t id = document.GetRootElement(); id; id = document.Node(id).next)
        seen += Narrow(document.GetTagName(id)) + "=" + Narrow(document.GetData(id)) + ";";
    EXPECT_EQ(seen, "order=1;order=2;noorder=;error=e;");

    struct Case
    {
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"<a>x</a>", true},
        {"<a/><b/>", true},
        {"  <a/>\n<b>t</b>  ", true},
        {"", false},                      // empty document
        {"no markup at all", false},      // no element
        {"<a>1</a><b>2", false},          // an element not ended
        {"<a><b></a>", false},            // mismatched end tag
        {"<a/></c>", false},              // lone end tag
        {"<a/><1>", false},               // bad tag name
    };
    for (const Case& c : cases)
    {
        WriteFile(dir.File("c.xml"), c.text);
        // Puts old content in place, so that a failed load must be seen to clear it and a good one
        // to replace it.
        document.SetDocumentText(L"<left>over</left>");
        EXPECT_EQ(c.loads, loader.LoadXML(Name(dir.File("c.xml")), document)) << c.text;
        // A loaded document keeps its text as it was read, with the blanks around the elements of
        // the third case.
        if (c.loads)
            EXPECT_EQ(Narrow(document.GetDocumentText()), c.text);
        else
            EXPECT_TRUE(document.GetDocumentText().IsEmpty()) << c.text;
    }
}

TEST_F(LoaderLocal, CoreSeamsLoadThroughTheLoader)
{
    // Comes first because the LoadFile calls below are made on a buffer and a document, with no
    // CFileLoader named; the hooks connect them to it.
    KvInstallFileLoaderHooks();
    const std::string data = readertest::Pattern(70000);
    WriteFile(dir.File("d"), data);
    KvBuffer buffer;
    ASSERT_TRUE(buffer.LoadFile(KvString::FromUTF8(dir.File("d").c_str())));
    EXPECT_EQ(Bytes(buffer), data);
    // The second argument is a size limit that cuts: a larger file still counts as loaded.
    ASSERT_TRUE(buffer.LoadFile(KvString::FromUTF8(dir.File("d").c_str()), 10));
    EXPECT_EQ(Bytes(buffer), data.substr(0, 10));
    EXPECT_FALSE(buffer.LoadFile(KvString::FromUTF8(dir.File("nothing").c_str())));
    // A failed LoadFile leaves the buffer alone, so the ten bytes are still there. This differs
    // from LoadToBuffer, which empties its buffer on failure.
    EXPECT_EQ(Bytes(buffer), data.substr(0, 10));

    WriteFile(dir.File("t.xml"), "<a>\xe2\x82\xac</a>");
    KvXMLDocument document;
    ASSERT_TRUE(document.LoadFile(KvString::FromUTF8(dir.File("t.xml").c_str())));
    EXPECT_EQ(Narrow(document.GetDocumentText()), "<a>\xe2\x82\xac</a>");
}

TEST_F(LoaderLocal, FileLoadsNeverDamageTheDestination)
{
    const std::string data = readertest::Pattern(200000);
    WriteFile(dir.File("source"), data);
    const std::string target = dir.File("out/target.bin");

    CFileLoader loader;
    // The name goes in and comes out: a failure empties it and the unique mode changes it. That is
    // why it is set anew before the later calls.
    KvFilename destination = Name(target);
    ASSERT_TRUE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModePlain));
    EXPECT_EQ(ReadFile(target), data);  // the missing folder was made

    // A failing load keeps the good file and leaves no stray copy beside it.
    WriteFile(target, "good");
    destination = Name(target);
    EXPECT_FALSE(loader.LoadToFile(Name(dir.File("no-source")), destination, CFileLoader::ModePlain));
    // The emptied name tells the caller that this load produced no file, even though the old one
    // is still on disk.
    EXPECT_TRUE(destination.IsEmpty());
    EXPECT_EQ(ReadFile(target), "good");
    destination = Name(target);
    // The source exists this time but is larger than 10 bytes, so the failure has another cause
    // than the missing source above.
    loader.SetMaximumSize(10, true);
    EXPECT_FALSE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModePlain));
    loader.SetMaximumSize(-1, false);
    EXPECT_EQ(ReadFile(target), "good");
    // Lists the whole folder, so a left-over partial file under whatever name would show.
    EXPECT_EQ(ListFolder(dir.File("out")), std::vector<std::string>{"target.bin"});

    // Mode 1 keeps the existing file and reports the new name.
    destination = Name(target);
    ASSERT_TRUE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModeUniqueName));
    // The number goes before the extension, so the file keeps its type.
    EXPECT_EQ(Narrow(destination.GetPath()), dir.File("out/target (1).bin"));
    EXPECT_EQ(ReadFile(dir.File("out/target (1).bin")), data);
    EXPECT_EQ(ReadFile(target), "good");

    KvFilename temporary = loader.LoadToTemporaryFile(Name(dir.File("source")), L"dat");
    ASSERT_FALSE(temporary.IsEmpty());
    EXPECT_NE(Narrow(temporary.GetName()).find("Kv File Loader"), std::string::npos);
    EXPECT_EQ(ReadFile(Narrow(temporary.GetPath())), data);
    // The temporary file outlives the call that made it, so the caller has to delete it.
    unlink(Narrow(temporary.GetPath()).c_str());
    EXPECT_TRUE(loader.LoadToTemporaryFile(Name(dir.File("no-source")), L"dat").IsEmpty());
}

TEST_F(LoaderLocal, ResumeModesOnLocalFiles)
{
    const std::string data = readertest::Pattern(100000);
    WriteFile(dir.File("source"), data);
    CFileLoader loader;

    // A partial copy as large as the source is complete.
    WriteFile(dir.File("full"), data);
    KvFilename destination = Name(dir.File("full"));
    ASSERT_TRUE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModeResumeKeep));
    EXPECT_EQ(ReadFile(dir.File("full")), data);

    // A local source knows no ranges: the file starts over, never doubled.
    WriteFile(dir.File("part"), data.substr(0, 500));
    destination = Name(dir.File("part"));
    // Appending the whole source to the 500 bytes would give 100500; the comparison accepts
    // exactly the 100000 of the source.
    ASSERT_TRUE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModeResume));
    EXPECT_EQ(ReadFile(dir.File("part")), data);

    // A fresh file of a failed load goes in mode 2 and stays in mode 4.
    loader.SetMaximumSize(10, true);
    destination = Name(dir.File("fresh2"));
    EXPECT_FALSE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModeResume));
    EXPECT_NE(access(dir.File("fresh2").c_str(), F_OK), 0);
    destination = Name(dir.File("fresh4"));
    EXPECT_FALSE(loader.LoadToFile(Name(dir.File("source")), destination, CFileLoader::ModeResumeKeep));
    // Both failures came from the same size limit, so the mode alone decides whether the new file
    // remains.
    EXPECT_EQ(access(dir.File("fresh4").c_str(), F_OK), 0);
}

TEST_F(LoaderLocal, StaleSiblingsOfTheDestinationAreRemoved)
{
    const std::string data = readertest::Pattern(20000);
    WriteFile(dir.File("source"), data);
    const time_t now = time(nullptr);
    // To be removed, a name needs a dot, the destination's name, eight lower-case hex digits and
    // .part at its very end, and the file needs some age: one 60 seconds past a day goes, one of
    // an hour stays.
    struct Case
    {
        const char* name;
        time_t age;
        bool removed;
    } cases[] = {
        {".t.bin.0123abcd.part", 2 * 86400, true},
        {".t.bin.89abcdef.part", 86400 + 60, true},
        {".t.bin.fedcba98.part", 3600, false},     // a load of this hour may still own it
        {".u.bin.0123abcd.part", 2 * 86400, false}, // another destination's
        {".t.bin.part", 2 * 86400, false},          // not a name the loader gives
        {".t.bin.0123ABCD.part", 2 * 86400, false},
        {".t.bin.0123abcd.part.keep", 2 * 86400, false},
    };
    // The clean-up must happen both when the target is written from the start and when a partial
    // file is resumed.
    for (int mode : {CFileLoader::ModePlain, CFileLoader::ModeResumeKeep})
    {
        SCOPED_TRACE(mode);
        // A new folder for each mode, since the first pass has already removed some of the files.
        TempDir folder;
        for (const Case& c : cases)
        {
            WriteFile(folder.File(c.name), "left over");
            // Access and change time are both set back, and after the writing, because a write
            // would make the file new again.
            struct timeval times[2] = {{now - c.age, 0}, {now - c.age, 0}};
            ASSERT_EQ(utimes(folder.File(c.name).c_str(), times), 0);
        }
        // The current partial file is old too, and is continued as before.
        WriteFile(folder.File("t.bin"), data.substr(0, 700));
        struct timeval old[2] = {{now - 3 * 86400, 0}, {now - 3 * 86400, 0}};
        // Three days, older than all the other files: age alone must not make the destination
        // itself count as stale.
        ASSERT_EQ(utimes(folder.File("t.bin").c_str(), old), 0);

        CFileLoader loader;
        KvFilename destination = Name(folder.File("t.bin"));
        ASSERT_TRUE(loader.LoadToFile(Name(dir.File("source")), destination, mode));
        // Compared inside EXPECT_TRUE, which keeps a failure from printing both texts of 20000
        // bytes.
        EXPECT_TRUE(ReadFile(folder.File("t.bin")) == data);
        // access gives a value other than 0 once the file is gone, so the comparison yields true
        // for a removed file.
        for (const Case& c : cases)
            EXPECT_EQ(access(folder.File(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    }
}

// --- opening links ------------------------------------------------------------------------

namespace {

// A stand-in xdg-open on PATH that records its arguments, then waits for a
// release file (bounded) before it ends.
class FakeOpener
{
public:
    FakeOpener()
    {
        // One argument goes on each line, so a link split in two would show as two lines. The list
        // is written under another name and then renamed, so a waiting test does not read half of
        // it. The wait for release ends after 100 rounds of 0.1 seconds, about ten seconds.
        const std::string script = "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   dir.File("args.tmp") + "'\nmv '" + dir.File("args.tmp") + "' '" + dir.File("args") +
                                   "'\n"
                                   "i=0; while [ ! -e '" +
                                   dir.File("release") + "' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                                   "touch '" + dir.File("done") + "'\n";
        WriteFile(dir.File("xdg-open"), script);
        // Without the execute permission the search along PATH would not run the script.
        chmod(dir.File("xdg-open").c_str(), 0755);
        const char* old = getenv("PATH");
        // Copied before setenv, because the pointer from getenv may no longer be valid after the
        // change.
        m_oldPath = old ? old : "";
        // The folder goes first, so this script is found before an installed xdg-open. The old
        // folders stay behind it, as the script itself needs mv, sleep and touch.
        setenv("PATH", (dir.Path() + ":" + m_oldPath).c_str(), 1);
    }
    // Runs as well when an ASSERT leaves the test early, so the changed PATH does not reach later
    // tests.
    ~FakeOpener()
    {
        setenv("PATH", m_oldPath.c_str(), 1);
    }
    // Looks up to 200 times, 50 milliseconds apart, so it gives up after about ten seconds.
    bool WaitFor(const char* name)
    {
        for (int i = 0; i < 200; ++i)
        {
            if (access(dir.File(name).c_str(), F_OK) == 0)
                return true;
            usleep(50000);
        }
        return false;
    }
    // Lets the running opener end and waits for it.
    void Finish()
    {
        WriteFile(dir.File("release"), "");
        // The release file may go only after done has appeared; deleted sooner, it could be missed
        // by the script, which looks every 0.1 seconds. Removing both readies the folder for the
        // next opener.
        EXPECT_TRUE(WaitFor("done"));
        unlink(dir.File("release").c_str());
        unlink(dir.File("done").c_str());
    }
    std::string TakeArgs()
    {
        std::string text = WaitFor("args") ? ReadFile(dir.File("args")) : std::string();
        // Removed after reading, so the next call waits for the next opener's list and does not
        // return this one. A timeout gives an empty text.
        unlink(dir.File("args").c_str());
        return text;
    }
    TempDir dir;

private:
    std::string m_oldPath;
};

}  // namespace

TEST(OpenURL, OnlyWebAndMailLinksReachTheOpenerAsOneArgument)
{
    FakeOpener opener;
    ASSERT_TRUE(OpenURLInBrowser(L"example.com/a b;c'`touch x`\"d"));
    // The call returned while the opener still runs: it does not wait.
    EXPECT_NE(access(opener.dir.File("done").c_str(), F_OK), 0);
    EXPECT_EQ(opener.TakeArgs(), "http://example.com/a b;c'`touch x`\"d\n");
    opener.Finish();
    // Had a shell carried out the part in backquotes, touch would have made a file x in the
    // current folder.
    EXPECT_NE(access("x", F_OK), 0);

    ASSERT_TRUE(OpenURLInBrowser(L"HTTPS://host/x"));
    // The scheme is recognised in capitals too and is passed on as written.
    EXPECT_EQ(opener.TakeArgs(), "HTTPS://host/x\n");
    opener.Finish();
    ASSERT_TRUE(OpenURLInBrowser(L"mailto:someone@example.com"));
    EXPECT_EQ(opener.TakeArgs(), "mailto:someone@example.com\n");
    opener.Finish();

    // Other schemes are refused whatever their case, and so is a text with a leading dash, which
    // an opener could take for an option.
    for (const wchar_t* refused : {L"FILE:///etc/passwd", L"ftp://host/x", L"javascript://x", L"-x://y"})
        EXPECT_FALSE(OpenURLInBrowser(refused)) << Narrow(refused);
    // The last TakeArgs removed this file, so a new one would mean that a refused link was handed
    // on.
    EXPECT_NE(access(opener.dir.File("args").c_str(), F_OK), 0);

    KvString cookie(L"old");
    // Both cookie calls report failure, and GetCookie also empties the text it was given, so the
    // old value does not pass for an answer.
    EXPECT_FALSE(GetCookie(L"http://host/", cookie));
    EXPECT_TRUE(cookie.IsEmpty());
    EXPECT_FALSE(SetCookie(L"http://host/", L"a=b", 3));
}

TEST(OpenURL, MissingOpenerFails)
{
    const char* old = getenv("PATH");
    // Copied for the same reason as in FakeOpener: setenv may invalidate the pointer.
    std::string kept = old ? old : "";
    TempDir empty;
    setenv("PATH", empty.Path().c_str(), 1);
    // EXPECT and not ASSERT, so that a failure still reaches the next line, which puts PATH back.
    EXPECT_FALSE(OpenURLInBrowser(L"http://example.com/"));
    setenv("PATH", kept.c_str(), 1);
}
