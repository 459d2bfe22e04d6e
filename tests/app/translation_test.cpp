/*
 * Runs CTranslationHelper against small language files written into a test install. Loading a
 * file, by SetLanguage, LoadLanguageFolder or LoadFromText, fills a table of English and
 * translated line pairs, and TranslateText then replaces the phrases of a string in place. Most
 * tests look at one of these two halves: which pairs enter the table, or how a text is cut into
 * phrases and put together again. The options helper factory and the tools factories are shared by
 * the whole process, so whatever a test installs there has to be put back.
 */
#include "app_test_env.h"

#include "app/CKvToolsApp.h"
#include "app/CTranslationHelper.h"
#include "core/KvTextConvert.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"

#include <memory>

namespace
{

// The UTF-8 byte-order mark. Only the Spanish file gets it, so files with and without the mark are
// both loaded.
const char kBom[] = "\xEF\xBB\xBF";

// A Spanish file with comments, "#!" entries, CR LF lines and UTF-8 text
// (one character above U+FFFF).
const char kSpanish[] = "# Spanish\r\n"
                        "\r\n"
                        "Please select a language\r\n"
                        "Por favor, elija un idioma\r\n"
                        "Building translation\r\n"
                        "Construyendo la traducci\xC3\xB3n\r\n"
                        "Complete\r\n"
                        "Completo\r\n"
                        "Open Download Folder\r\n"
                        "Abrir carpeta de descargas\r\n"
                        "(%d%%)\r\n"
                        "(%d%% hecho)\r\n"
                        "Untranslated phrase\r\n"
                        "#!\r\n"
                        "Word\r\n"
                        "Palabra\r\n"
                        "# a comment between two pairs\r\n"
                        "Word\r\n"
                        "Otra palabra\r\n"
                        "%d files in %s\r\n"
                        "%s contiene %d archivos\r\n"
                        "%d of %s\r\n"
                        "%d\r\n"
                        "%d items in %s\r\n"
                        "%d elementos en %s\r\n"
                        "%02d minutes\r\n"
                        "%2d minutos\r\n"
                        "%.1f MB\r\n"
                        "%.1f MB\r\n"
                        "100%\r\n"
                        "cien por ciento \xF0\x9F\x98\x80\r\n"
                        "Dropped English\r\n"
                        "# a comment where the translation should be\r\n"
                        "Next\r\n"
                        "Siguiente\r\n"
                        "   \t \r\n"
                        "  Indented\r\n"
                        "Sangrado   \r\n"
                        "Hello\r\n"
                        "Hola\r\n"
                        "Last line without a translation\r\n";

class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        KvResetDirectOptionsHelpers();
        // Asked of a temporary helper, and only after the options factory is set. File names are
        // appended directly to the path, so it has to end in a separator.
        m_languages = AppTestEnv::Utf8(CTranslationHelper(/*loads nothing yet*/).GetLanguagesFolderPath());
        WriteLanguage("Spanish", std::string(kBom) + kSpanish);
        // The only pair has "#!" in place of a translation, so this file exists and is listed but
        // gives no phrases.
        WriteLanguage("English", "Complete\r\n#!\r\n");
        // Lines that end in LF alone are one line: no phrases at all.
        WriteLanguage("German", "Complete\nFertig\nNext\nWeiter\n");
    }
    void TearDown() override
    {
        // Runs while m_env still exists, since members are destroyed after TearDown, and resets
        // the helpers before their factory is taken away.
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(nullptr);
    }

    void WriteLanguage(const std::string& name, const std::string& bytes)
    {
        AppTestEnv::WriteFile(m_languages + name + "/Language.txt", bytes);
    }
    // The adapter writes the result back into value, so value must outlive it and is read only
    // after the call.
    static std::string Translate(CTranslationHelper& helper, const std::string& text)
    {
        KvString value = AppTestEnv::Wide(text);
        KvDllString adapter(value);
        helper.TranslateText(adapter);
        return AppTestEnv::Utf8(value);
    }
    // Takes ownership of a block the service returned and frees it. Null becomes an empty string,
    // and the text is copied out before the block goes.
    static std::string Take(wchar_t* block)
    {
        const std::string text = AppTestEnv::Utf8(KvString(block ? block : L""));
        SysFreeString(block);
        return text;
    }

    AppTestEnv m_env;
    std::string m_languages;
};

TEST_F(TranslationTest, PhraseKeyIsTheMultiplicativeHashOfTheCharacters)
{
    EXPECT_EQ(0u, CTranslationHelper::PhraseKey(L""));
    // The expected value follows h = h * 65599 + c from zero: 97, then 6363201, then 417419622498.
    // It does not fit 32 bits, so the key has to be wider. A change to the hash shows here at
    // once.
    EXPECT_EQ(417419622498ull, CTranslationHelper::PhraseKey(L"abc"));
    EXPECT_EQ(CTranslationHelper::PhraseKey(L"abc"), CTranslationHelper::PhraseKey(L"abcdef", 3));
    // Characters above U+FFFF take part whole.
    EXPECT_NE(CTranslationHelper::PhraseKey(L"\U0001F600"), CTranslationHelper::PhraseKey(L"\xF600"));
}

// A translation is accepted when its conversions are the same as the English ones, in the same
// order, with flags, width, precision and length included. This matters because the translated
// text may serve as a format string for the same arguments.
TEST_F(TranslationTest, PlaceholdersMustMatchWholeConversions)
{
    struct Case
    {
        const wchar_t* english;
        const wchar_t* translation;
        bool accepted;
    };
    // "%02d" against "%2d" fails on the flag alone, and "%lld" against "%lls" on the last letter.
    // "%%" and a lone percent sign are no placeholders, so they may move freely. An English text
    // without placeholders accepts anything, even "cien %s".
    const Case cases[] = {
        {L"No placeholder", L"%s %d anything", true},
        {L"%d then %s", L"%d y %s", true},
        {L"%d then %s", L"%s y %d", false},
        {L"%d then %s", L"solo %d", false},
        {L"%d then %s", L"%d, %s y %s", false},
        {L"%02d min", L"%02d min", true},
        {L"%02d min", L"%0s min", false},
        {L"%02d min", L"%2d min", false},
        {L"%.1f MB", L"%.2f MB", false},
        {L"%lld bytes", L"%lld octetos", true},
        {L"%lld bytes", L"%lls octetos", false},
        {L"%d%%", L"%d %%", true},
        {L"100%", L"cien %s", true},
        {L"(%d%%)", L"(%% %d)", true},
        {L"% (%d)", L"(%d) %", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, CTranslationHelper::PlaceholdersMatch(c.english, c.translation))
            << AppTestEnv::Utf8(c.english) << " / " << AppTestEnv::Utf8(c.translation);
    // Every placeholder counts, also beyond the sixteenth.
    KvString english, translation;
    // The first sixteen placeholders agree and only the seventeenth differs, "%d" against "%s". A
    // check that stopped after sixteen would accept the pair.
    for (int i = 0; i < 17; ++i)
    {
        english += L"%d ";
        translation += i < 16 ? L"%d " : L"%s ";
    }
    EXPECT_FALSE(CTranslationHelper::PlaceholdersMatch(english, translation));
}

TEST_F(TranslationTest, TranslatesPhrasesAroundSeparatorsAndKeepsTheRest)
{
    CTranslationHelper helper;
    // The second argument saves the choice in the settings and the third clears the table before
    // loading.
    helper.SetLanguage(L"Spanish", false, true);
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // "Complete - Open Download Folder" is cut at the dash, each part is looked up alone, and the
    // separator and outer spaces are kept. A full stop does not separate, so "Word." is looked up
    // whole and stays, while "..." is split off. "%d files in %s" stays English because its
    // translation swaps the placeholders and the pair was refused. "Dropped English" lost its
    // translation to a comment line, yet the pair after it, "Next", still loads. A note between
    // "^^" marks is removed, but an empty one, "^^^^", is left alone.
    const Case cases[] = {
        {"Please select a language:", "Por favor, elija un idioma:"},
        {"Building translation...", "Construyendo la traducci\xC3\xB3n..."},
        {"Complete - Open Download Folder", "Completo - Abrir carpeta de descargas"},
        {" (%d%%)", " (%d%% hecho)"},
        {"Word:\tNext", "Palabra:\tSiguiente"},
        {"Word;Complete|Next\\Hello", "Palabra;Completo|Siguiente\\Hola"},
        {"  Word \t", "  Palabra \t"},
        {"Word.", "Word."},
        {"Please select valid values for all settings.", "Please select valid values for all settings."},
        {"At 10:30", "At 10:30"},
        {"Untranslated phrase", "Untranslated phrase"},
        {"%d files in %s", "%d files in %s"},
        {"%d of %s", "%d of %s"},
        {"%d items in %s", "%d elementos en %s"},
        {"%02d minutes", "%02d minutes"},
        {"%.1f MB", "%.1f MB"},
        {"100%", "cien por ciento \xF0\x9F\x98\x80"},
        {"Dropped English", "Dropped English"},
        {"Next", "Siguiente"},
        {"Indented", "Sangrado"},
        {"Hello^^a greeting^^", "Hola"},
        {"Unknown^^a note^^ text", "Unknown text"},
        {"Hello^^^^", "Hello^^^^"},
        {"Last line without a translation", "Last line without a translation"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Translate(helper, c.text)) << c.text;
    // The first pair for a phrase wins.
    EXPECT_EQ("Palabra", Translate(helper, "Word"));
}

TEST_F(TranslationTest, FileFormRulesDecideWhichPairsEnter)
{
    CTranslationHelper helper;
    helper.SetLanguage(L"English", false, true);
    EXPECT_EQ(0, helper.GetPhraseCount());
    // Without the byte-order mark, with blank lines first.
    helper.SetCollectPhrases(true);
    // Collecting is switched on before the load because phrases are gathered while the text is
    // read. Blank lines and the "#" line are skipped without upsetting the pairing, so One/Uno and
    // Two/Dos enter, in file order.
    helper.LoadFromText(AppTestEnv::Wide("\r\n\r\n  \r\nOne\r\nUno\r\n#\r\nTwo\r\nDos\r\n"));
    EXPECT_EQ(2, helper.GetPhraseCount());
    EXPECT_EQ("Uno", Translate(helper, "One"));
    const KvStringArray collected = helper.GetCollectedPhrases();
    ASSERT_EQ(2, collected.GetCount());
    EXPECT_STREQ(L"One", collected[0]);
    EXPECT_STREQ(L"Two", collected[1]);

    helper.SetLanguage(L"German", false, true);
    // The whole file counts as one line and has no second line to pair with. The pairs loaded from
    // text above are gone too, since the language change cleared them.
    EXPECT_EQ(0, helper.GetPhraseCount());
    EXPECT_EQ("Complete", Translate(helper, "Complete"));
    // With an empty table notes still vanish.
    EXPECT_EQ("Complete", Translate(helper, "Complete^^verb^^"));
}

TEST_F(TranslationTest, LoadingWithoutClearingKeepsTheFirstTranslation)
{
    WriteLanguage("Other", "Complete\r\nTerminado\r\nFresh\r\nNuevo\r\n");
    CTranslationHelper helper;
    helper.SetLanguage(L"Spanish", false, true);
    // The generation goes up when the table is cleared, not when phrases are added, so the merge
    // below leaves it as it is.
    const int generation = helper.GetGeneration();
    helper.LoadLanguageFolder(AppTestEnv::Wide(m_languages + "Other/"), false);
    EXPECT_EQ(generation, helper.GetGeneration());
    // The Other file also translates "Complete", as "Terminado", but a phrase already in the table
    // keeps its translation. Only the new phrase "Fresh" is added.
    EXPECT_EQ("Completo", Translate(helper, "Complete"));
    EXPECT_EQ("Nuevo", Translate(helper, "Fresh"));
    // A missing file after a clear leaves the table empty.
    helper.LoadLanguageFolder(AppTestEnv::Wide(m_languages + "Missing"), true);
    EXPECT_EQ(generation + 1, helper.GetGeneration());
    EXPECT_EQ(0, helper.GetPhraseCount());
    // English clears whatever the flag says.
    helper.SetLanguage(L"Spanish", false, true);
    helper.SetLanguage(L"english", false, false);
    EXPECT_EQ(0, helper.GetPhraseCount());
    // Counted from the first value: the missing folder with a clear makes +1, Spanish +2 and
    // English +3. The name is given in lower case, so English is recognised without regard to
    // case.
    EXPECT_EQ(generation + 3, helper.GetGeneration());
    // A name that leaves the languages folder loads nothing.
    AppTestEnv::WriteFile(m_env.Home() + "/Language.txt", "Complete\r\nEscaped\r\n");
    helper.SetLanguage(AppTestEnv::Wide("../../../home"), false, true);
    EXPECT_EQ(0, helper.GetPhraseCount());
}

// Each block builds a new helper because the language is chosen from the settings and the
// installed folders when the helper is made. The blocks depend on each other: what one saves or
// deletes is what the next one starts from.
TEST_F(TranslationTest, InstalledLanguagesAndTheCurrentOne)
{
    {
        CTranslationHelper helper;
        // Starts at -2, which is neither an index nor the -1 for an empty list, so the checks show
        // that GetLanguages really wrote it. The index refers to the sorted list that is returned.
        int current = -2;
        EXPECT_EQ("English|German|Spanish", Take(helper.GetLanguages(&current)));
        EXPECT_EQ(0, current); // no setting: the default language, English
        EXPECT_EQ("English", Take(helper.GetLanguage()));
        EXPECT_EQ("en", Take(helper.GetLanguageCode()));
        EXPECT_EQ("English", Take(helper.GetDefaultLanguage()));
        EXPECT_EQ(m_languages, Take(helper.GetLanguagesFolder()));
        helper.SetLanguage(L"Spanish", true, true);
        // Has no save argument, yet the next helper reads the value back, so the call stores it by
        // itself.
        helper.SetMetric(true);
    }
    {
        // The saved choice is what a new service starts with.
        CTranslationHelper helper;
        EXPECT_EQ("Spanish", Take(helper.GetLanguage()));
        EXPECT_EQ("es", Take(helper.GetLanguageCode()));
        EXPECT_EQ("Completo", Translate(helper, "Complete"));
        EXPECT_TRUE(helper.GetMetric());
    }
    {
        KvOptionsKey key(L"Properties");
        // Names a language that has no folder, so the helper falls back to English. The value
        // stays stored for the blocks below.
        key.WriteString(L"Language", L"Klingon");
        CTranslationHelper helper;
        EXPECT_EQ("English", Take(helper.GetLanguage()));
    }
    std::filesystem::remove_all(m_languages + "English");
    {
        // Neither the setting nor English is there: the first in sorted order.
        CTranslationHelper helper;
        int current = -2;
        EXPECT_EQ("German|Spanish", Take(helper.GetLanguages(&current)));
        EXPECT_EQ(0, current);
        EXPECT_EQ("German", Take(helper.GetLanguage()));
        EXPECT_EQ("de", Take(helper.GetLanguageCode()));
    }
    std::filesystem::remove_all(m_languages);
    {
        CTranslationHelper helper;
        int current = -2;
        EXPECT_EQ("", Take(helper.GetLanguages(&current)));
        // With no folders left the list is empty and the index is -1, but GetLanguage still names
        // English rather than giving nothing.
        EXPECT_EQ(-1, current);
        EXPECT_EQ("English", Take(helper.GetLanguage()));
    }
}

} // namespace

namespace {

// The factory lambdas below capture nothing, so they can report what they were given only through
// variables like these.
CTranslationHelper* g_askedFor = nullptr;
int g_pickerRuns = 0;

TEST_F(TranslationTest, ThePopupsComeFromTheRegisteredFactories)
{
    const KvToolsFactories before = KvGetToolsFactories();
    KvToolsFactories none = before;
    none.showLanguagePicker = nullptr;
    none.buildTranslation = nullptr;
    // Only the two popup entries are emptied; the rest of the table stays as it was. The helper
    // must cope with a missing entry: the picker call does nothing and the build reports false.
    KvSetToolsFactories(none);
    CTranslationHelper helper;
    ITranslationHelper* service = &helper;
    // Without the window toolkit nothing opens and nothing is built.
    service->ShowLanguagePicker();
    EXPECT_FALSE(service->BuildTranslation());

    KvToolsFactories popups = none;
    popups.showLanguagePicker = [](CTranslationHelper* asked) {
        g_askedFor = asked;
        ++g_pickerRuns;
    };
    // Run with both results so that a fixed return value in BuildTranslation would be noticed. The
    // helper was made before these factories were set, so it has to look them up at each call and
    // not keep the ones it started with.
    for (bool built : {true, false})
    {
        SCOPED_TRACE(built);
        popups.buildTranslation = built ? [](CTranslationHelper* asked) { g_askedFor = asked; return true; }
                                        : [](CTranslationHelper* asked) { g_askedFor = asked; return false; };
        KvSetToolsFactories(popups);
        // Cleared in each pass, or the pointer left by the first one would satisfy the second
        // check without a call.
        g_askedFor = nullptr;
        EXPECT_EQ(built, service->BuildTranslation());
        EXPECT_EQ(&helper, g_askedFor);
    }
    g_askedFor = nullptr;
    service->ShowLanguagePicker();
    EXPECT_EQ(&helper, g_askedFor);
    // One run in all: the earlier call, made while no picker was registered, must not have
    // counted.
    EXPECT_EQ(1, g_pickerRuns);
    KvSetToolsFactories(before);
}

} // namespace
