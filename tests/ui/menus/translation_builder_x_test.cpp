// The translation builder against the test server as the web translation
// service: the English list copied for a new language, the walk over its
// lines with one HTTPS request per untranslated phrase, the tokens that
// carry format codes there and back, the question before an existing file
// is updated, the wait window's Cancel, and the file as written (byte-order
// mark, CR LF, no trailing line end) and selected.
#include "TranslationTestSupport.h"

#include "ui/menus/CTranslationBuilder.h"
#include "ui/menus/KvWaitMessage.h"

#include <csignal>

#include <sys/resource.h>

#include <atomic>
#include <thread>

using namespace translationtest;

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// The English list: every phrase followed by "#!", a comment and a blank
// line between pairs, a CR LF at the end.
const char kEnglish[] =
    "# Phrases of the program\r\n"
    "Copied %d files to '%s'\r\n"
    "#!\r\n"
    "\r\n"
    "Save & close\r\n"
    "#!\r\n"
    "# The last one\r\n"
    "Cancel\r\n"
    "#!\r\n";

// What the test server answers for a phrase: the code in guillemets, then
// the phrase with its tokens; the format codes must come back unchanged.
std::string Answer(const std::string& code, const std::string& phrase)
{
    return "\xC2\xAB" + code + "\xC2\xBB " + phrase;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

class TranslationBuilderTest : public TranslationXTest
{
protected:
    bool Build(const std::string& name, const std::string& code)
    {
        return CTranslationBuilder(service).Build(KvString::FromUTF8(name.c_str()), KvString::FromUTF8(code.c_str()));
    }
};

TEST_F(TranslationBuilderTest, ANewLanguageStartsFromTheEnglishListAndGetsEveryPhraseTranslated)
{
    const std::string log = Scratch("texts.log");
    ASSERT_TRUE(StartService("{\"textlog\": \"" + log + "\"}"));
    WriteLanguage("English", kEnglish);

    EXPECT_TRUE(Build("Spanish", "es"));

    const std::string written = ReadLanguage("Spanish");
    ASSERT_EQ(0u, written.compare(0, 3, kBom)) << written;
    const std::string body = written.substr(3);
    const std::vector<std::string> expected = {
        "# Phrases of the program",
        "Copied %d files to '%s'",
        Answer("es", "Copied %d files to '%s'"),
        "",
        "Save & close",
        Answer("es", "Save & close"),
        "# The last one",
        "Cancel",
        Answer("es", "Cancel"),
    };
    EXPECT_EQ(expected, Lines(body));
    // The file ends with its last line; every line end is CR LF.
    EXPECT_NE("\r\n", body.substr(body.size() - 2));
    for (size_t i = 0; i < body.size(); ++i)
    {
        if (body[i] == '\n')
        {
            EXPECT_TRUE(i > 0 && body[i - 1] == '\r') << "a lone LF at " << i;
        }
    }

    // The format codes went out as tokens; '%s' in quotes as its own token.
    EXPECT_EQ("Copied abugadodob files to abugadodof\nSave & close\nCancel\n", ReadFile(log));

    // The new translation is the current language at once.
    EXPECT_EQ("Spanish", Utf8(Take(Service()->GetLanguage())));
    EXPECT_EQ(Answer("es", "Cancel"), Utf8(Translate(L"Cancel")));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TranslationBuilderTest, AnUpdateAsksFirstAndSendsOnlyThePhrasesStillMarked)
{
    const std::string log = Scratch("texts.log");
    ASSERT_TRUE(StartService("{\"textlog\": \"" + log + "\", \"failtext\": \"Refused\"}"));
    WriteLanguage("German",
                  "Open\r\n"
                  "\xC3\x96" "ffnen\r\n"
                  "Refused phrase\r\n"
                  "#!\r\n"
                  "# a comment alone\r\n"
                  "Close\r\n"
                  "#!\r\n"
                  "Help\r\n"
                  "#!");
    boxes.answerId = KvMessageBoxHelper::IdYes;

    EXPECT_TRUE(Build("German", "de"));

    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(L"Confirm Action", boxes.Shown()[0].caption);
    EXPECT_EQ(L"A translation already exists for the selected language.  Do you want to update the untranslated "
              L"phrases using Google Translate?",
              boxes.Shown()[0].text);
    const std::string expected = std::string(kBom) +
                                 "Open\r\n"
                                 "\xC3\x96" "ffnen\r\n"
                                 "Refused phrase\r\n"
                                 "#!\r\n"
                                 "# a comment alone\r\n"
                                 "Close\r\n" +
                                 Answer("de", "Close") + "\r\nHelp\r\n" + Answer("de", "Help");
    EXPECT_EQ(expected, ReadLanguage("German"));
    // The translated line was never sent; the refused phrase was, and stays marked.
    EXPECT_EQ("Refused phrase\nClose\nHelp\n", ReadFile(log));
    EXPECT_EQ("German", Utf8(Take(Service()->GetLanguage())));
}

TEST_F(TranslationBuilderTest, DecliningTheUpdateWritesNothing)
{
    ASSERT_TRUE(StartService());
    const std::string before = "Close\r\n#!\r\n";
    WriteLanguage("English", kEnglish);
    WriteLanguage("French", before);
    for (int answer : {int(KvMessageBoxHelper::IdNo), 0})
    {
        SCOPED_TRACE(answer);
        boxes.answerId = answer;
        EXPECT_FALSE(Build("French", "fr"));
        EXPECT_EQ(before, ReadLanguage("French"));
        EXPECT_EQ("English", Utf8(Take(Service()->GetLanguage())));
    }
}

TEST_F(TranslationBuilderTest, FailedRequestsAndRepliesWithoutAResultLeaveTheMark)
{
    const struct
    {
        const char* what;
        std::string parameters;
    } cases[] = {
        {"server error", "{\"status\": 500}"},
        {"no result part", "{\"noresult\": 1}"},
        {"connection dropped", "{\"drop\": 20}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartService(c.parameters));
        kvtest::RemoveTree(languages + "Italian");
        WriteLanguage("English", kEnglish);
        EXPECT_TRUE(Build("Italian", "it"));
        EXPECT_EQ(std::string(kBom) + std::string(kEnglish, sizeof(kEnglish) - 3), ReadLanguage("Italian"));
    }
}

TEST_F(TranslationBuilderTest, LineBreaksInAReplyPieceKeepThePairs)
{
    ASSERT_TRUE(StartService("{\"crlf\": 1}"));
    WriteLanguage("English", "Open the door\r\n#!\r\nClose\r\n#!\r\n");
    EXPECT_TRUE(Build("Dutch", "nl"));
    const std::vector<std::string> lines = Lines(ReadLanguage("Dutch").substr(3));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("Open the door", lines[0]);
    EXPECT_EQ("Close", lines[2]);
    // The server put CR LF and a tab into the middle of the first piece.
    EXPECT_EQ("\xC2\xABnl\xC2\xBB    Open the door", lines[1]);
    EXPECT_EQ("\xC2\xABn   l\xC2\xBB Close", lines[3]);
    // The phrase table pairs each phrase with its own line.
    EXPECT_EQ(lines[3], Utf8(Translate(L"Close")));
}

TEST_F(TranslationBuilderTest, WithoutTheEnglishListTheFileHoldsTheMarkAlone)
{
    ASSERT_TRUE(StartService());
    EXPECT_TRUE(Build("Polish", "pl"));
    EXPECT_EQ(kBom, ReadLanguage("Polish"));
    EXPECT_EQ("Polish", Utf8(Take(Service()->GetLanguage())));
}

TEST_F(TranslationBuilderTest, ANameThatIsNoFolderOfTheLanguagesCreatesNothing)
{
    ASSERT_TRUE(StartService());
    WriteLanguage("English", kEnglish);
    const std::string parent = languages.substr(0, languages.rfind('/', languages.size() - 2) + 1);
    for (const char* name : {"../x", "..", ".", "", "a/b", "tab\there", "line\nend"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Build(name, "es"));
        EXPECT_FALSE(std::filesystem::exists(parent + "x"));
        EXPECT_FALSE(std::filesystem::exists(languages + "a"));
        EXPECT_EQ(std::vector<std::string>{"English"}, kvtest::ListFolder(languages));
    }
}

TEST_F(TranslationBuilderTest, AFailedSaveKeepsThePreviousTranslation)
{
    ASSERT_TRUE(StartService());
    const std::string before = "Close\r\n#!\r\n";
    WriteLanguage("English", kEnglish);
    WriteLanguage("Swedish", before);
    boxes.answerId = KvMessageBoxHelper::IdYes;
    // No file of this process may grow past 16 bytes while the build runs:
    // the new translation (longer) cannot be written completely.
    struct rlimit saved = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = {16, saved.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    Build("Swedish", "sv");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(before, ReadLanguage("Swedish"));
    EXPECT_EQ(std::vector<std::string>{"Language.txt"}, kvtest::ListFolder(languages + "Swedish"));
}

TEST_F(TranslationBuilderTest, CancellingDuringTheFirstRequestKeepsThatPhraseAlone)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // The server holds every reply until the gate file is there: the first
    // request is open while the wait window's Cancel is pressed.
    const std::string gate = Scratch("gate");
    const std::string log = Scratch("texts.log");
    ASSERT_TRUE(StartService("{\"holdfile\": \"" + gate + "\", \"textlog\": \"" + log + "\"}"));

    // The wait window as the walk gets it, over a shown window of this
    // program's own (a wait window shows only over one).
    popuptest::OwnerWnd owner;
    ASSERT_TRUE(MakeOwner(&owner, KvRect(40, 40, 600, 440)));
    KvMessageBoxHelper helper;
    KvWaitMessage::Options options;
    options.text = L"Building translation...";
    options.delayMs = CTranslationBuilder::WaitDelayMs;
    options.cancellable = true;
    options.owner = KvWndPtr(&owner);
    std::unique_ptr<KvWaitMessage> wait(new KvWaitMessage(&helper, options));

    std::atomic<int> clicked{-1};
    std::thread user([&] {
        const std::string found = kvtest::RunOutput(
            {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Please Wait\\.\\.\\.$"});
        const std::string geometry =
            kvtest::RunOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(std::strtoul(found.c_str(), nullptr, 10))});
        int x = 0, y = 0, width = 0, height = 0;
        std::sscanf(geometry.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height);
        // The Cancel button is centred one spacing above the bottom edge.
        clicked = width == 0 ? -2
                             : Xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height - 8 - 10),
                                        "click", "1"});
        // The wait thread takes the click, then the first reply may come.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        WriteFile(gate, "open");
    });
    KvStringArray lines;
    lines.Split(KvString::FromUTF8(kEnglish).GetString(), L"\r\n");
    CTranslationBuilder(service).TranslateLines(lines, L"es", wait.get());
    user.join();
    ASSERT_EQ(0, clicked.load());
    EXPECT_TRUE(wait->IsCancelled());
    wait.reset();
    owner.DestroyWindow();

    ASSERT_EQ(9, lines.GetCount());
    EXPECT_EQ(Answer("es", "Copied %d files to '%s'"), Utf8(lines[2]));
    EXPECT_EQ("#!", Utf8(lines[5]));
    EXPECT_EQ("#!", Utf8(lines[8]));
    EXPECT_EQ("Copied abugadodob files to abugadodof\n", ReadFile(log));
}

} // namespace
