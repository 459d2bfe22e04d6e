// The translation builder's pieces that need no service: the tokens that
// carry format codes, the request's address, the reading of a reply page and
// the names that can be a language folder.
#include "ui/menus/CTranslationBuilder.h"

#include "settings/CProductURLs.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Narrow;

// Lets the tables hold plain UTF-8 literals; Narrow takes the results back the same way for
// comparison.
KvString U(const char* utf8)
{
    return KvString::FromUTF8(utf8);
}

// A page as the loader decodes it: UTF-8 bytes detected as UTF-8.
KvString Page(const std::string& utf8)
{
    KvString page;
    page.SetFromBytes(utf8.data(), (int64_t)utf8.size(), 0);
    return page;
}

// The last letter of a token tells the codes apart: %s gives "a" and %d gives "b". A quoted '%s'
// becomes "f" with its quotes inside the token, so no quotes remain around it in the text sent.
// Codes outside the table, such as %% and %D, pass through unchanged.
TEST(TranslationReplyTest, FormatCodesBecomeTokensInTableOrder)
{
    const struct
    {
        const char* phrase;
        const char* sent;
    } cases[] = {
        {"Copied %d files to '%s'", "Copied abugadodob files to abugadodof"},
        {"%s of %s", "abugadodoa of abugadodoa"},
        {"%.1f MB, %.2f s, %.3f", "abugadodoc MB, abugadodod s, abugadodoe"},
        {"Track %02d of %03d", "Track abugadodog of abugadodoh"},
        {"Code 0x%2x", "Code abugadodoi"},
        {"100%% done", "100%% done"},
        {"Upper %D stays", "Upper %D stays"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(c.sent, Narrow(CTranslationBuilder::ProtectFormatCodes(U(c.phrase))));
    }
}

TEST(TranslationReplyTest, TheRequestEncodesThePhraseAndTheCode)
{
    // The host is a setting of the whole process, so it is put back to the default at the end;
    // otherwise later tests in the same program would build their addresses with the test host.
    KvProductURLSettings settings = KvGetDefaultProductURLSettings();
    settings.translationHost = L"https://translate.test/";
    KvSetProductURLSettings(settings);
    // Format codes are replaced first, then the text is encoded as UTF-8 bytes: a space becomes
    // %20, & becomes %26 and é becomes %C3%A9, while letters, ~, _, . and - stay. The code is
    // encoded as well, but the bar between "en" and the code is written plainly.
    const struct
    {
        const char* phrase;
        const char* code;
        const char* address;
    } cases[] = {
        {"Copied %d files to '%s'", "es",
         "https://translate.test/translate_t?hl=en&ie=UTF8&langpair=en|es&text=Copied%20abugadodob%20files%20to%20abugadodof"},
        {"Save & close", "zh-CN", "https://translate.test/translate_t?hl=en&ie=UTF8&langpair=en|zh-CN&text=Save%20%26%20close"},
        // A code cannot add parameters of its own.
        {"Hi", "es&text=evil#x", "https://translate.test/translate_t?hl=en&ie=UTF8&langpair=en|es%26text%3Devil%23x&text=Hi"},
        {"Caf\xC3\xA9 ~a_b.c-d", "fr", "https://translate.test/translate_t?hl=en&ie=UTF8&langpair=en|fr&text=Caf%C3%A9%20~a_b.c-d"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(c.address, Narrow(CTranslationBuilder::RequestURL(U(c.phrase), U(c.code))));
    }
    KvSetProductURLSettings(KvGetDefaultProductURLSettings());
}

// An empty string means no answer. The builder then leaves the "#!" mark in the file, so the
// phrase can be sent again on a later update.
TEST(TranslationReplyTest, TheAnswerIsThePiecesOfTheResultPart)
{
    // Only text inside the inner spans counts: in the first case the space before "archivos" comes
    // from the end of the first piece, not from between the spans. CR and LF become one space
    // each, which is why "Una" is followed by two. Literals are split after \xAB because the "e"
    // of "es" would otherwise be read as another hex digit.
    const struct
    {
        const char* what;
        std::string page;
        const char* answer;
    } cases[] = {
        {"two pieces joined directly",
         "<div><span id=result_box class=\"short_text\"><span title=\"a\">Copiado abugadodob </span> "
         "<span title=\"b\">archivos</span></span></div>",
         "Copiado %d archivos"},
        {"tokens back whatever their case",
         "<span id=result_box><span>Abugadodob a ABUGADODOF, abugadodoA</span></span>", "%d a '%s', %s"},
        {"markers found without regard to case",
         "<SPAN ID=RESULT_BOX><SPAN>Hola</SPAN></SPAN>", "Hola"},
        {"entities decoded", "<span id=result_box><span>Guardar &amp; cerrar &#233;</span></span>",
         "Guardar & cerrar \xC3\xA9"},
        {"non-ASCII text decoded once",
         "<span id=result_box><span>\xC2\xAB" "es\xC2\xBB Espa\xC3\xB1ol \xE4\xB8\xAD</span></span>",
         "\xC2\xAB" "es\xC2\xBB Espa\xC3\xB1ol \xE4\xB8\xAD"},
        {"line breaks and tabs become spaces",
         "<span id=result_box><span>Una\r\nl\xC3\xADnea\tm\xC3\xA1s</span></span>", "Una  l\xC3\xADnea m\xC3\xA1s"},
        {"white space at the ends goes",
         "<span id=result_box><span> \r\n</span> <span>Hola </span></span>", "Hola"},
        {"only white space is no answer", "<span id=result_box><span> \t </span></span>", ""},
        {"no result part", "<html><body>Error</body></html>", ""},
        {"no end marker", "<span id=result_box><span>Hola</span>", ""},
        {"pieces next to each other", "<span id=result_box><span>Uno</span><span>Dos</span></span>", "UnoDos"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer, Narrow(CTranslationBuilder::ParseReply(Page(c.page))));
    }
}

TEST(TranslationReplyTest, APageReadAsEightBitTextIsDecodedAsUTF8)
{
    // The loader read the bytes one character each (no UTF-8 detected).
    const std::string bytes = "<span id=result_box><span>Espa\xC3\xB1ol</span></span>";
    KvString page;
    // Read this way, the bytes C3 B1 are two characters instead of one ñ, and ParseReply has to
    // join them again. The table above holds the opposite case, where text already decoded must
    // not be decoded a second time.
    page.SetFromBytes(bytes.data(), (int64_t)bytes.size(), 1);
    EXPECT_EQ("Espa\xC3\xB1ol", Narrow(CTranslationBuilder::ParseReply(page)));
}

TEST(TranslationReplyTest, ALanguageNameMustBeOneFolderInsideTheLanguages)
{
    // Only the exact names "." and ".." are refused for their dots, so "..." and "my.language"
    // pass. Control characters are refused beyond the ASCII range too: the last case is U+0085,
    // written as its two UTF-8 bytes.
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        {"Spanish", true},         {"Google Translate", true}, {"Portugu\xC3\xAAs", true},
        {"my.language", true},     {"...", true},              {"", false},
        {".", false},              {"..", false},              {"../x", false},
        {"a/b", false},            {"/abs", false},            {"tab\there", false},
        {"line\nend", false},      {"cr\r", false},            {"del\x7F", false},
        {"c1\xC2\x85", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.valid, CTranslationBuilder::IsValidLanguageName(U(c.name)));
    }
}

} // namespace
