// Leading and trailing articles with the default list and custom lists,
// loading and saving the list, and the string service skipping articles.
#include "app_test_env.h"

#include "app/KvArticles.h"
#include "core/CStringHelper.h"
#include "settings/KvOptionsKey.h"

#include <memory>
#include <string>

namespace
{

// Checks how many characters an article takes up at either end of a text, and how the list behind
// that answer is loaded, changed and saved. The fixture gives each test a fresh environment and
// direct options helpers, and its static methods reach the stored list through their own options
// key, so a test can look at or alter the stored value without going through the KvArticles
// object. Texts are compared as std::wstring made with an explicit length.
std::wstring W(const KvString& text)
{
    return std::wstring(text.GetString(), size_t(text.GetLength()));
}

class ArticlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first so that HOME is already the temporary one when options are
        // used. TearDown undoes the three steps in the opposite order.
        m_env.reset(new AppTestEnv);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        m_env.reset();
    }
    static void Store(const wchar_t* list)
    {
        KvOptionsKey key(L"Properties");
        key.WriteString(L"Articles", list);
    }
    static std::wstring Stored()
    {
        KvOptionsKey key(L"Properties");
        // The default is a text no test stores, so a missing value cannot be mistaken for an empty
        // list.
        return W(key.ReadString(L"Articles", L"<none>"));
    }
    static void Load(KvArticles& articles)
    {
        KvOptionsKey key(L"Properties");
        articles.LoadArticles(key);
    }

    std::unique_ptr<AppTestEnv> m_env;
};

} // namespace

TEST_F(ArticlesTest, DefaultListWhenNothingIsStored)
{
    KvArticles articles;
    EXPECT_EQ(0, articles.GetLeadingArticleLength(L"The Wanderers"));  // nothing loaded yet
    Load(articles);
    EXPECT_EQ(KvArticles::GetDefaultList(), W(articles.GetListText()));
    ASSERT_EQ(22, articles.GetArticles().GetCount());
    EXPECT_EQ(L"a", W(articles.GetArticles()[0]));
    EXPECT_EQ(L"l'", W(articles.GetArticles()[21]));

    // An empty stored value counts as no list, so the defaults apply here as well.
    Store(L"");
    KvArticles fromEmpty;
    Load(fromEmpty);
    EXPECT_EQ(22, fromEmpty.GetArticles().GetCount());
}

TEST_F(ArticlesTest, LeadingAndTrailingLengthsWithTheDefaultList)
{
    KvArticles articles;
    Load(articles);
    struct Case
    {
        const wchar_t* text;
        int leading;
        int trailing;
    };
    // A leading length includes the blank after the article: "The " is 4, while "l'" needs no
    // blank and is 2. Articles can follow one another, as "de l'" with 5. A trailing length
    // includes the comma and blank, so ", The" is 5. An article with no other text, as in "The" or
    // ", the", gives 0, and so does a comma without a blank after it.
    const Case cases[] = {
        {L"The Wanderers", 4, 0},
        {L"the wanderers", 4, 0},
        {L"The", 0, 0},
        {L"Theory", 0, 0},
        {L"an apple", 3, 0},
        {L"l'amour", 2, 0},
        {L"de l'amour", 5, 0},
        {L"la vie", 3, 0},
        {L"Les Mis", 4, 0},
        {L"Wanderers, The", 0, 5},
        {L"Wanderers, the", 0, 5},
        {L"Amour, L'", 0, 4},
        {L", the", 0, 0},
        {L"Wanderers,the", 0, 0},
        {L"Wanderers the", 0, 0},
        {L"", 0, 0},
        {L"Zebra", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.leading, articles.GetLeadingArticleLength(c.text)) << AppTestEnv::Utf8(KvString(c.text));
        EXPECT_EQ(c.trailing, articles.GetTrailingArticleLength(c.text, -1)) << AppTestEnv::Utf8(KvString(c.text));
    }
    EXPECT_EQ(0, articles.GetLeadingArticleLength(nullptr));
    EXPECT_EQ(0, articles.GetTrailingArticleLength(nullptr, -1));
    // Only the counted characters take part.
    EXPECT_EQ(5, articles.GetTrailingArticleLength(L"Wanderers, The (Live)", 14));
    // A count of 0 means no characters at all, unlike -1, which takes the whole text.
    EXPECT_EQ(0, articles.GetTrailingArticleLength(L"Wanderers, The", 0));
}

TEST_F(ArticlesTest, CountBeyondTheTextStopsAtItsEnd)
{
    KvArticles articles;
    Load(articles);
    // A count larger than the text reads nothing past the terminator.
    const wchar_t text[] = L"Wanderers, The";
    EXPECT_EQ(5, articles.GetTrailingArticleLength(text, 1000));
}

TEST_F(ArticlesTest, CustomListsWithExclusions)
{
    KvArticles articles;
    // Blanks around entries are dropped and an entry starting with "-" is an exclusion. That
    // leaves "the", "de la" and "el" as the 3 articles; the lone "-" and the empty entry add
    // nothing, while the list text keeps its original spacing.
    articles.SetArticles(L" the ; -the end ; de la;-;;el ", false);
    EXPECT_EQ(L" the ; -the end ; de la;-;;el ", W(articles.GetListText()));
    ASSERT_EQ(3, articles.GetArticles().GetCount());

    struct Case
    {
        const wchar_t* text;
        int leading;
    };
    // The exclusion "the end" holds for the entire text in either case, not for a prefix, so "The
    // Endings" still gives 4. "a song" gives 0 because a custom list replaces the defaults instead
    // of adding to them.
    const Case cases[] = {
        {L"The End", 0},
        {L"THE END", 0},
        {L"The Endings", 4},
        {L"de la mer", 6},
        {L"El Camino", 3},
        {L"a song", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.leading, articles.GetLeadingArticleLength(c.text)) << AppTestEnv::Utf8(KvString(c.text));
    // The comma, the blank and the five characters of "de la" make 7.
    EXPECT_EQ(7, articles.GetTrailingArticleLength(L"Mer, de la", -1));

    // A list of nothing usable matches nothing.
    articles.SetArticles(L" ; ;  ", false);
    EXPECT_EQ(0, articles.GetArticles().GetCount());
    EXPECT_EQ(0, articles.GetLeadingArticleLength(L"The Wanderers"));
}

TEST_F(ArticlesTest, SetArticlesLowerCasesAndSavesOnlyChanges)
{
    KvArticles articles;
    articles.SetArticles(L"The;A", true);
    EXPECT_EQ(L"the;a", W(articles.GetListText()));
    EXPECT_EQ(L"the;a", Stored());
    EXPECT_EQ(2, articles.GetLeadingArticleLength(L"A Day"));

    // The same list again writes nothing.
    Store(L"changed elsewhere");
    // Lower-cased, this equals the current list. The value stored behind the object's back would
    // be overwritten by a save, so its survival proves that none took place.
    articles.SetArticles(L"THE;a", true);
    EXPECT_EQ(L"changed elsewhere", Stored());

    // Without the save flag nothing is written either.
    articles.SetArticles(L"la", false);
    EXPECT_EQ(L"changed elsewhere", Stored());
    // The new list is in force at once, although it was not saved.
    EXPECT_EQ(3, articles.GetLeadingArticleLength(L"La Vie"));
}

TEST_F(ArticlesTest, StoredCapitalsMatchNothing)
{
    // Loading keeps the list as stored, whereas SetArticles lower-cases it. Articles are expected
    // in lower case, so "The" matches neither spelling of the text.
    Store(L"The;A");
    KvArticles articles;
    Load(articles);
    EXPECT_EQ(L"The;A", W(articles.GetListText()));
    EXPECT_EQ(0, articles.GetLeadingArticleLength(L"The Wanderers"));
    EXPECT_EQ(0, articles.GetLeadingArticleLength(L"the wanderers"));
    EXPECT_EQ(0, articles.GetLeadingArticleLength(L"A Day"));
}

TEST_F(ArticlesTest, StringServiceSkipsLeadingArticles)
{
    KvArticles articles;
    Load(articles);
    CStringHelper helper;
    // The helper is given the address of a local object, so the last line of the test takes it
    // away again before articles is destroyed.
    helper.SetArticlesService(&articles);
    EXPECT_EQ(4, helper.GetLeadingArticleLength(L"The Wanderers"));
    EXPECT_EQ(5, helper.GetTrailingArticleLength(L"Wanderers, The", -1));

    helper.SetSortFlags(true, true);
    // With the first flag set, "Apple" is compared with "Banana" and sorts first. With it cleared
    // below, the "T" of "The" counts and the order turns round.
    EXPECT_LT(helper.Compare(L"The Apple", L"Banana", 1), 0);
    helper.SetSortFlags(false, true);
    EXPECT_GT(helper.Compare(L"The Apple", L"Banana", 1), 0);
    helper.SetArticlesService(nullptr);
}
