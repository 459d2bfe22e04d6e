// Help topics against product definitions signed for each case, with a
// recording "xdg-open" first on PATH: which address opens (the "Help"
// address, the "Wiki" address with the topic's page, the branded edition's
// page in English or Spanish) and when nothing does.
#include "ReleaseTestSupport.h"

#include "app/CTranslationHelper.h"
#include "downloader/KvHelpTopics.h"

#include <chrono>
#include <thread>

using namespace releasetest;

namespace {

// These tests check which address, if any, a help topic hands to the recording opener. A case
// writes a definition with UseDefinition, using URLs for its address block, removes the opener's
// log, calls the lookup and compares its result and the calls read back by Opened. The branded
// cases also choose a language through UseLanguage. The log is shared by all cases, so it has to
// be removed before the call under test, or earlier calls would be counted again.
class HelpTopicsTest : public ReleaseTest
{
protected:
    void TearDown() override
    {
        // The branded test changes both values. They are reset here rather than at the end of that
        // test because TearDown also runs after a failed assertion.
        KvSetStoreSetting(KvStoreBrandedHelpPage, nullptr);
        KvOptionsKey(L"Properties").WriteString(L"Language", L"");
        ReleaseTest::TearDown();
    }

    static std::string URLs(const std::string& help, const std::string& wiki)
    {
        // An empty argument leaves its element out altogether, while any other text is written as
        // it stands, so "none" becomes the content of a Wiki element. Nothing is escaped: an
        // address passed in must not hold "&" or "<".
        std::string text = "  <URLS>\n";
        if (!help.empty())
            text += "    <Help>" + help + "</Help>\n";
        if (!wiki.empty())
            text += "    <Wiki>" + wiki + "</Wiki>\n";
        return text + "  </URLS>\n";
    }

    // The addresses the opener was started with, one call a line; waits a
    // little for the expected number of calls (the opener runs detached).
    std::vector<std::string> Opened(size_t expected)
    {
        const std::string log = ReleaseEnvironment::Get().OpenerLog();
        std::vector<std::string> calls;
        // With calls expected, this polls up to 100 times at 50 ms, about five seconds. With none
        // expected there is nothing to wait for, so all 5 rounds run, about 250 ms, to give an
        // unwanted call time to show up.
        for (int i = 0; i < (expected ? 100 : 5); ++i)
        {
            // The whole log is read again each round, so calls found in the round before must go
            // first.
            calls.clear();
            std::istringstream lines(ReadFile(log));
            std::string count, argument;
            while (std::getline(lines, count))
            {
                std::string joined;
                // A record is a line with the argument count, then that many argument lines. The
                // lines "2", "a", "b" give the single call "a b".
                for (int n = std::atoi(count.c_str()); n > 0 && std::getline(lines, argument); --n)
                    joined += (joined.empty() ? "" : " ") + argument;
                calls.push_back(joined);
            }
            // Using >= lets a surplus call already in the log reach the caller, whose comparison
            // then fails.
            if (calls.size() >= expected && expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return calls;
    }

    static void UseLanguage(const std::string& name)
    {
        // The function returns void because the ASSERT macros need that. A failure leaves only
        // this function, and the calling test carries on.
        CTranslationHelper* translation = GetTranslationHelper(true);
        ASSERT_NE(translation, nullptr);
        wchar_t* folder = translation->GetLanguagesFolder();
        // The text is copied before the BSTR is freed, and a null folder becomes an empty string
        // that the assertion below catches.
        const std::string languages = Narrow(KvString(folder ? folder : L""));
        SysFreeString(folder);
        ASSERT_FALSE(languages.empty());
        // The folder is made before the setting names it. One that already exists is no error,
        // which matters because English is chosen twice.
        std::filesystem::create_directories(languages + "/" + name);
        KvOptionsKey(L"Properties").WriteString(L"Language", W(name));
    }
};

TEST_F(HelpTopicsTest, PagesOfTheTopicTable)
{
    // The preset text tells a page that was emptied from one that was never touched: topic 0
    // succeeds with an empty page, unknown topics fail and leave the string alone.
    KvString page = L"unchanged";
    EXPECT_TRUE(GetWikiHelpPage(0, page));
    EXPECT_TRUE(page.IsEmpty());
    for (int topic : {-1, 1, 30, 58, 59, 1000})
    {
        page = L"unchanged";
        EXPECT_FALSE(GetWikiHelpPage(topic, page)) << topic;
        EXPECT_EQ("unchanged", Narrow(page)) << topic;
    }
}

TEST_F(HelpTopicsTest, WhichAddressOpens)
{
    struct Case
    {
        const char* name;
        std::string definition;
        int topic;
        bool opened;
        // Its size is also the number of calls Opened waits for, so an empty list means the short
        // fixed wait.
        std::vector<std::string> calls;
    };
    // The rows show the order of the lookup: a Help address that can be opened wins even for topic
    // -1, and the topic counts only once the Wiki is reached. Topic 0 has an empty page, hence the
    // address ending in "&command=".
    const Case cases[] = {
        {"topic -1, no Help address", URLs("", "https://wiki.example.com/w.php?page=main"), -1, false, {}},
        {"a topic without a page, no Help address", URLs("", "https://wiki.example.com/w.php?page=main"), 7, false,
         {}},
        {"no Help and no Wiki address", URLs("", "none"), 0, false, {}},
        {"a Help address that opens leaves the Wiki alone",
         URLs("https://help.example.com/downloader", "https://wiki.example.com/w.php?page=main"), 0, true,
         {"https://help.example.com/downloader"}},
        {"topic -1 with a Help address", URLs("https://help.example.com/downloader", ""), -1, true,
         {"https://help.example.com/downloader"}},
        {"topic 0 opens the Wiki address with an empty page", URLs("", "https://wiki.example.com/w.php?page=main"), 0,
         true, {"https://wiki.example.com/w.php?page=main&command="}},
        {"a Help address of another scheme is not opened: the Wiki instead",
         URLs("ftp://help.example.com/downloader", "https://wiki.example.com/w.php?page=main"), 0, true,
         {"https://wiki.example.com/w.php?page=main&command="}},
        {"a Wiki address that may not be opened", URLs("", "file:///etc/passwd?"), 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
        UseDefinition(c.definition);
        EXPECT_EQ(c.opened, ShowWikiHelpTopic(c.topic));
        EXPECT_EQ(c.calls, Opened(c.calls.size()));
        // Without the branded edition ShowHelpTopic is the same lookup.
        std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
        // The log was removed again just above; otherwise the call made by ShowWikiHelpTopic would
        // be listed as well.
        EXPECT_EQ(c.opened, ShowHelpTopic(c.topic));
        EXPECT_EQ(c.calls, Opened(c.calls.size()));
    }
}

TEST_F(HelpTopicsTest, BrandedEditionOpensItsOwnPage)
{
    const std::string branded = "  <SpecialFeatures>\n    <NuvaloStyle>1</NuvaloStyle>\n  </SpecialFeatures>\n";
    const std::string english = Narrow(KvGetDefaultStoreSetting(KvStoreBrandedHelpPage));
    // Without this suffix find would return npos, and the Spanish address below would be the whole
    // English one with ".aspx" added.
    ASSERT_NE(std::string::npos, english.find("_en-US.aspx"));
    const std::string spanish = english.substr(0, english.find("_en-US.aspx")) + ".aspx";
    struct Case
    {
        const char* name;
        const char* language;
        int topic;
        std::string expected;
    };
    const Case cases[] = {
        {"English", "English", 0, english},
        {"the topic is not used", "English", -1, english},
        {"Spanish written in lower case", "spanish", 12, spanish},
        {"another language", "German", 0, english},
    };
    // Both addresses are present and could be opened, so a result with only the branded page shows
    // that it comes before them.
    UseDefinition(branded + URLs("https://help.example.com/downloader", "https://wiki.example.com/w.php?page=main"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseLanguage(c.language);
        std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
        EXPECT_TRUE(ShowHelpTopic(c.topic));
        EXPECT_EQ(std::vector<std::string>{c.expected}, Opened(1));
    }
    // The page is a setting; the Spanish page drops "_en-US" whatever its case.
    UseLanguage("Spanish");
    // The result ends in a lower-case ".aspx" although the setting has ".ASPX": the whole tail
    // "_EN-us.ASPX" is replaced, not just the language part.
    KvSetStoreSetting(KvStoreBrandedHelpPage, L"https://brand.example.com/Hilfe/Start_EN-us.ASPX");
    std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
    EXPECT_TRUE(ShowHelpTopic(0));
    EXPECT_EQ(std::vector<std::string>{"https://brand.example.com/Hilfe/Start.aspx"}, Opened(1));
}

TEST_F(HelpTopicsTest, BrandedEditionOffIsTheWikiLookup)
{
    // The element is present with the value 0, so this covers the feature being switched off
    // rather than left out.
    UseDefinition("  <SpecialFeatures>\n    <NuvaloStyle>0</NuvaloStyle>\n  </SpecialFeatures>\n" +
                  URLs("", "https://wiki.example.com/w.php?page=main"));
    std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
    EXPECT_TRUE(ShowHelpTopic(0));
    EXPECT_EQ(std::vector<std::string>{"https://wiki.example.com/w.php?page=main&command="}, Opened(1));
}

} // namespace
