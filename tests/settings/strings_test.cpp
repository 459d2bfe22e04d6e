// The product string table and the string adapter that crosses libraries.
#include "product_test_support.h"

#include "settings/CCustomOptionsReader.h"
#include "settings/CProductStrings.h"
#include "settings/KvDllString.h"

using product_test::Take;

namespace {

// A translation service: "<fr:" + text + ">", counting its work; the counter
// changes when another language is "loaded".
struct FakeTranslator
{
    int counter = 7;
    int translations = 0;
};
FakeTranslator* g_translator = nullptr;

CTranslationHelper* TranslatorHelper()
{
    return reinterpret_cast<CTranslationHelper*>(g_translator);
}
int TranslatorCounter(CTranslationHelper* helper)
{
    return reinterpret_cast<FakeTranslator*>(helper)->counter;
}
void TranslatorTranslate(CTranslationHelper* helper, IKvDllString& text)
{
    FakeTranslator* t = reinterpret_cast<FakeTranslator*>(helper);
    ++t->translations;
    KvString result(L"<fr:");
    result += text.Get();
    result += L">";
    text.Set(result, -1);
}

void ReaderTranslate(KvString& text)
{
    text.InsertText(0, L"reader:");
}

class ProductStringsTest : public ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        g_translator = &m_translator;
        KvSetProductStringTranslation({&TranslatorHelper, &TranslatorCounter, &TranslatorTranslate});
        CCustomOptionsReader::SetTranslateHandler(&ReaderTranslate);
    }
    void TearDown() override
    {
        CCustomOptionsReader::SetTranslateHandler(nullptr);
        KvSetProductStringTranslation({nullptr, nullptr, nullptr});
        g_translator = nullptr;
        ProductTest::TearDown();
    }
    FakeTranslator m_translator;
};

} // namespace

TEST_F(ProductStringsTest, EveryStringWithItsNameAndDefault)
{
    ASSERT_TRUE(Load(Document(Product())));
    struct Row
    {
        int id;
        const wchar_t* name;
        const char* text;
    } rows[] = {
        {0, L"Mode_Standard", "Standard View"},
        {1, L"Mode_Mini", "Mini View"},
        {2, L"Mode_Display", "Display View"},
        {3, L"Mode_Spectavue", "Spectavue"},
        {4, L"Mode_Cover", "Cover View"},
        {5, L"TVTuner", "Television"},
        {6, L"Start", "Start"},
        {7, L"PlayingNow", "Playing Now"},
        {8, L"MediaLibrary", "Media Library"},
        {9, L"Audio", "Audio"},
        {10, L"Images", "Images"},
        {11, L"Video", "Video"},
        {12, L"Devices", "Drives & Devices"},
        {13, L"Playlists", "Playlists"},
        {14, L"Podcasts", "Podcasts"},
        {15, L"MyComputer", "Explorer"},
        {16, L"WebMedia", "Connected Media"},
        {17, L"InterfacePlugins", "Plug-ins"},
        {18, L"TopHits", "Top Hits"},
        {19, L"RecentlyImported", "Recently Imported"},
        {20, L"RecentlyPlayed", "Recently Played"},
        {21, L"RecentlyRipped", "Recently Ripped"},
        {22, L"RecentlyPN", "Recent Playing Now's"},
        {23, L"PurchasedMedia", "Purchased Media"},
        {24, L"FS_Library", "Media Library"},
        {25, L"FS_Devices", "DVD"},
        {26, L"FS_TV", "Television"},
        {27, L"FS_Playlists", "Playlists"},
        {28, L"FS_PlayingNow", "Playing Now"},
        {29, L"FS_Audio", "Audio"},
        {30, L"FS_Images", "Images"},
        {31, L"FS_Video", "Video"},
        {32, L"Field_NumberPlays", "Number Plays"},
        {33, L"Field_FileType", "File Type"},
        {34, L"Field_DateImported", "Date Imported"},
        {35, L"Field_Series", "Series"},
        {36, L"Field_Season", "Season"},
        {37, L"Field_Episode", "Episode"},
        {38, L"Tooltip_PlayingNow", "View and manage currently playing media"},
        {39, L"Tooltip_Audio", "Browse, search, and manage media"},
        {40, L"Tooltip_Images", "Browse, search, and manage media"},
        {41, L"Tooltip_Video", "Browse, search, and manage media"},
        {42, L"Tooltip_Playlists", "Create and organize Playlists and Smartlists"},
        {43, L"Tooltip_Devices", "Manage handhelds"},
        {44, L"Tooltip_Explorer", "Browse and manage files on your computer"},
        {45, L"ActionWindow_Burn", "Burn Disc"},
        {46, L"ActionWindow_Rip", "Rip Disc"},
        {47, L"ActionWindow_Handheld", "Sync Handheld"},
        {48, L"ActionWindow_Playlist", "Build Playlist"},
        {49, L"ActionWindow_Convert", "Convert Format"},
        {50, L"PlayerWindow_Live", "Live"},
        {51, L"Sequence", "Seq"},
        {52, L"Unassigned", "Unassigned"},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == PD_STRING_COUNT, "every string");
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.text, Take(m_info.GetString(row.id, false))) << row.id;
        EXPECT_EQ(row.text, Take(m_info.GetStringByName(row.name, false))) << row.id;
    }
    EXPECT_EQ("", Take(m_info.GetString(53, false)));
    EXPECT_EQ("", Take(m_info.GetString(-1, true)));
    EXPECT_EQ("", Take(m_info.GetStringByName(nullptr, false)));
}

TEST_F(ProductStringsTest, DocumentReplacesAStringUntranslated)
{
    ASSERT_TRUE(Load(Document(Product() + "<StringTable><PlayingNow>Now Playing</PlayingNow></StringTable>")));
    // Taken raw: the reader's own translation does not touch it.
    EXPECT_EQ("Now Playing", Take(m_info.GetString(7, false)));
    EXPECT_EQ("<fr:Now Playing>", Take(m_info.GetString(7, true)));
    EXPECT_EQ("Now Playing", Take(m_info.GetString(7, false)));
    // Lookups of the document itself still translate string-table values.
    EXPECT_EQ("reader:Now Playing",
              Take(m_info.GetOption(L"/*/StringTable/PlayingNow", L"", false, false)));
}

TEST_F(ProductStringsTest, NamesMatchWithoutCaseButNotTexts)
{
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_EQ("Playing Now", Take(m_info.GetStringByName(L"playingnow", false)));
    EXPECT_EQ("Playing Now", Take(m_info.GetStringByName(L"PLAYINGNOW", false)));
    EXPECT_EQ("<fr:Playing Now>", Take(m_info.GetStringByName(L"PlayingNow", true)));
    EXPECT_EQ("", Take(m_info.GetStringByName(L"Playing Now", false)));
    EXPECT_EQ("", Take(m_info.GetStringByName(L"", false)));
}

TEST_F(ProductStringsTest, TranslatesOncePerLanguage)
{
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_EQ("<fr:Start>", Take(m_info.GetString(6, true)));
    EXPECT_EQ("<fr:Start>", Take(m_info.GetString(6, true)));
    EXPECT_EQ(1, m_translator.translations);
    m_translator.counter = 8;   // another translation was loaded
    EXPECT_EQ("<fr:Start>", Take(m_info.GetString(6, true)));
    EXPECT_EQ(2, m_translator.translations);
    // Each string keeps its own translation.
    EXPECT_EQ("<fr:Audio>", Take(m_info.GetString(9, true)));
    EXPECT_EQ(3, m_translator.translations);
}

TEST_F(ProductStringsTest, WithoutTranslationServiceTheValueIsAnswered)
{
    ASSERT_TRUE(Load(Document(Product())));
    g_translator = nullptr;   // no helper
    EXPECT_EQ("Start", Take(m_info.GetString(6, true)));
    KvSetProductStringTranslation({nullptr, nullptr, nullptr});
    EXPECT_EQ("Start", Take(m_info.GetString(6, true)));
    EXPECT_EQ(0, m_translator.translations);
}

TEST_F(ProductStringsTest, PlaylistTooltipFollowsSmartlists)
{
    ASSERT_TRUE(Load(Document(Product() + "<Features><Smartlists>0</Smartlists></Features>")));
    EXPECT_EQ("Create and organize Playlists", Take(m_info.GetString(42, false)));
    // The document's own text still wins over either default.
    ASSERT_TRUE(Load(Document(Product() + "<StringTable><Tooltip_Playlists>Lists</Tooltip_Playlists></StringTable>")));
    EXPECT_EQ("Lists", Take(m_info.GetString(42, false)));
}

TEST(ProductStringsWithoutTable, AnswerEmpty)
{
    CProductInfo info;
    EXPECT_EQ("", Take(info.GetString(7, false)));
    EXPECT_EQ("", Take(info.GetStringByName(L"PlayingNow", true)));
}

// ---------------------------------------------------------------------------

TEST(DllString, SetCopiesCountOrUpToTheEnd)
{
    KvString text(L"abcdef");
    KvDllString handle(text);
    IKvDllString& string = handle;
    string.Set(L"uvwxyz", -1);
    EXPECT_TRUE(text == L"uvwxyz");
    string.Set(L"123456", 3);
    EXPECT_TRUE(text == L"123");
    string.Set(nullptr, -1);
    EXPECT_TRUE(text.IsEmpty());
    string.Set(nullptr, 5);   // no characters to copy, whatever the count says
    EXPECT_TRUE(text.IsEmpty());
    string.Set(L"\U0001F600x", -1);
    EXPECT_EQ(2, text.GetLength());
    EXPECT_EQ(wchar_t(0x1F600), text[0]);
    // The own text, or a part of it, as the source.
    text = L"abcdef";
    string.Set(string.Get() + 2, -1);
    EXPECT_TRUE(text == L"cdef");
    string.Set(string.Get(), 2);
    EXPECT_TRUE(text == L"cd");
    EXPECT_STREQ(L"cd", string.Get());
    string.Empty();
    EXPECT_TRUE(text.IsEmpty());
}

TEST(DllString, BufferWritesTheCallersString)
{
    KvString text(L"keep");
    KvString shared(text);   // the write must not reach the copy
    KvDllString handle(text);
    wchar_t* buffer = handle.GetBuffer(10, true);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, wcsncmp(buffer, L"keep", 4));
    wcscpy(buffer + 4, L"ing it");
    handle.ReleaseBuffer(-1);
    EXPECT_TRUE(text == L"keeping it");
    EXPECT_TRUE(shared == L"keep");
    buffer = handle.GetBuffer(3, false);
    ASSERT_NE(nullptr, buffer);
    wcsncpy(buffer, L"xyz", 3);
    handle.ReleaseBuffer(2);
    EXPECT_TRUE(text == L"xy");
}

namespace {
// An implementation that keeps the interface's own Empty.
class RecordingString : public IKvDllString
{
public:
    const wchar_t* Get() override { return m_text; }
    void Set(const wchar_t* chars, int count) override
    {
        m_text.AssignChars(chars, count < 0 ? int(wcslen(chars)) : count);
        ++m_sets;
    }
    wchar_t* GetBuffer(int, bool) override { return nullptr; }
    void ReleaseBuffer(int) override {}
    KvString m_text{L"full"};
    int m_sets = 0;
};
} // namespace

TEST(DllString, InterfaceEmptyIsSetOfNothing)
{
    RecordingString string;
    IKvDllString& face = string;
    face.Empty();
    EXPECT_TRUE(string.m_text.IsEmpty());
    EXPECT_EQ(1, string.m_sets);
}
