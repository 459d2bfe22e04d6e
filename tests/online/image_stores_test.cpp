// The store page covers against the simulator over HTTPS: the online
// store's result list and product page, the second store's result rows and
// product page, with the request each search sends.
#include "ImageTestSupport.h"

using namespace onlinetest;

namespace {

// Looks up covers in two stores against one simulator state and compares the picture address found
// with the requests the simulator logged. A lookup sends one search, picks a result row by title
// and then loads that row's product page for its picture; it ends early when no row or usable link
// turns up, and in the first store a picture on the search page itself can serve instead. Both
// tests run a table of cases against one simulator, so the log is cleared before a case and its
// counts belong to that case alone.
class StoreCovers : public ImageFixture
{
};

// Searches are keyed by the text left after the request is decoded. The first store's keys hold
// real plus signs, because the client joins the words with + and then encodes that: Artist%2BAlbum
// decodes to Artist+Album. The second store's queries are encoded once, so its keys hold blanks.
// An entry given as a string is page markup written out, for cases that depend on the exact text
// of the page.
const char* const StoreState = R"json({
  "amazon": {
    "searches": {
      "Artist+Album": [{"title": "Other", "asin": "B0"}, {"title": "Album", "asin": "B1"}],
      "Band": [{"title": "Band", "asin": "B2"}],
      "Red+&+Blue": [{"title": "Red & Blue", "asin": "B3"}],
      "Greatest+Hits": [{"title": "Greatest Hits (Deluxe)", "asin": "B4"}],
      "Live+at+Home": [{"title": "Other", "asin": "B0"}, {"title": "Live - at the club", "asin": "B5"}],
      "Plain": "<html>no results list <script>registerImage(\"original_image\", \"https://img.example/plain.jpg\", 0);</script></html>",
      "Zero": "<span class=\"resultindex\">1.</span> class=\"resultCount\">Showing <a href=\"{base}/dp/B1\"> registerImage(\"original_image\", \"https://img.example/search-page.jpg\")"
    },
    "products": {
      "B0": {"image": "https://img.example/other.jpg"},
      "B1": {"image": "https://img.example/album.jpg"},
      "B2": {"image": "https://img.example/band.jpg"},
      "B3": {"image": "https://img.example/red-blue.jpg"},
      "B4": {"image": "https://img.example/hits.jpg"},
      "B5": {"image": "https://img.example/live.jpg"}
    }
  },
  "store2": {
    "searches": {
      "Red & Blue #1 100%": [{"title": "Something", "sku": "1"}, {"title": "Red & Blue #1 100%", "sku": "2"}],
      "Night Songs": [{"title": "Night Songs", "sku": "3"}],
      "Nigh": [{"title": "Nighthawks", "sku": "4"}],
      "Early": "<b class=\"medBlueText\"><b>Early</b> <a href=\"/retail/product.asp?sku=3\">",
      "Long": [{"title": "Long", "sku": "5"}],
      "Away": [{"title": "Away", "link": "@elsewhere.example/retail/product.asp?sku=3"}]
    },
    "products": {
      "2": {"image": "https://pictures.store2.example/db_assets/large_images/rb.jpg"},
      "3": {"image": "https://pictures.store2.example/db_assets/large_images/night.jpg"},
      "4": "<img src='https://pictures.store2.example/db_assets/large_images/hawks.jpg' alt=x>",
      "5": {"image": "https://pictures.store2.example/db_assets/large_images/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg"}
    }
  }
})json";

} // namespace

// The row is looked for by the title first. With a complete query the title's first word is
// enough: "Live at Home" has no row of its own, but "Live" finds "Live - at the club", product B5.
// With an incomplete one the title is added once more, and the doubled search text has no entry in
// the state, so there is no picture.
TEST_F(StoreCovers, TheStoreSearchFollowsTheTitlesRowToItsProductPicture)
{
    ASSERT_TRUE(StartImageSim(StoreState));
    struct Case
    {
        const char* what;
        const wchar_t* query;
        const wchar_t* title;
        // True when the query already names the title: the title then serves to find the row and
        // is not added to the keyword, as with "Plain" and title "x", which sends just Plain.
        bool complete;
        const char* keyword; // as sent
        std::wstring picture;
        // Tells where the picture came from: 1 means a product page was followed, 0 means the
        // search page supplied it or nothing was found.
        unsigned productLoads;
    };
    const Case cases[] = {
        {"the title added to the query", L"Artist", L"Album", false, "Artist%2BAlbum", L"https://img.example/album.jpg", 1},
        {"an empty title adds nothing", L"Band", L"", false, "Band", L"https://img.example/band.jpg", 1},
        {"an ampersand is looked for as &amp;", L"Red & Blue", L"Red & Blue", true, "Red%2B%26%2BBlue",
         L"https://img.example/red-blue.jpg", 1},
        {"the title marker without its end", L"Greatest Hits", L"Greatest Hits", true, "Greatest%2BHits",
         L"https://img.example/hits.jpg", 1},
        {"the first word of a complete query's title", L"Live at Home", L"Live at Home", true, "Live%2Bat%2BHome",
         L"https://img.example/live.jpg", 1},
        {"the first word only for a complete query", L"Live at Home", L"Live at Home", false,
         "Live%2Bat%2BHome%2BLive%2Bat%2BHome", L"", 0},
        {"no result list: the search page's own picture", L"Plain", L"x", true, "Plain",
         L"https://img.example/plain.jpg", 0},
        {"a row at the very start follows no link", L"Zero", L"<span", true, "Zero",
         L"https://img.example/search-page.jpg", 0},
    };
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        EXPECT_EQ(Take(m_images.GetStoreSearchCover(c.query, c.title, c.complete, nullptr)), c.picture) << c.what;
        const std::vector<std::string> searches = m_sim.Requests("amazon-search");
        // An assertion, since the next check reads the first element; a failure here ends the
        // whole test, not just this case.
        ASSERT_EQ(searches.size(), 1u) << c.what;
        EXPECT_EQ(Query(searches[0]), std::string("keyword=") + c.keyword + "&mode=music") << c.what;
        EXPECT_EQ(m_sim.Count("amazon-product"), c.productLoads) << c.what;
    }
}

// Here the row is matched on the first four characters of the title: "Nigh" is enough for
// "Nighthawks at the Diner" to reach the row "Nighthawks". The link of the row must be a path of
// the site. One beginning with @ would, once joined to a host name, turn that name into user
// information and make elsewhere.example the host.
TEST_F(StoreCovers, TheSecondStoreFindsTheRowAndCutsThePicture)
{
    ASSERT_TRUE(StartImageSim(StoreState));
    struct Case
    {
        const char* what;
        const wchar_t* query;
        const wchar_t* title;
        const char* qu; // as sent
        std::wstring picture;
    };
    // These are 55 characters, so the 128-character limit in the long case leaves 73 for the file
    // name, and the expected address ends without its .jpg.
    const std::wstring prefix = L"https://pictures.store2.example/db_assets/large_images/";
    const Case cases[] = {
        {"an encoded query cannot rewrite the request", L"Red & Blue #1 100%", L"Red & Blue #1 100%",
         "Red+%26+Blue+%231+100%25", prefix + L"rb.jpg"},
        {"an empty query searches the title", L"", L"Night Songs", "Night+Songs", prefix + L"night.jpg"},
        {"a null query searches the title", nullptr, L"Night Songs", "Night+Songs", prefix + L"night.jpg"},
        {"the first four characters of the title", L"Nigh", L"Nighthawks at the Diner", "Nigh",
         prefix + L"hawks.jpg"},
        {"a row within 128 characters of the start", L"Early", L"Early", "Early", L""},
        {"a picture cut to 128 characters", L"Long", L"Long", "Long",
         (prefix + L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg")
             .substr(0, 128)},
        {"a link that is no path of the site is not followed", L"Away", L"Away", "Away", L""},
        {"a title without a row", L"Night Songs", L"Unlisted", "Night+Songs", L""},
    };
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        EXPECT_EQ(Take(m_images.GetStorePageCover(c.query, c.title, nullptr)), c.picture) << c.what;
        const std::vector<std::string> searches = m_sim.Requests("store2-search");
        ASSERT_EQ(searches.size(), 1u) << c.what;
        EXPECT_EQ(Query(searches[0]), std::string("search_store=6&querytype=music&qu=") + c.qu + "&loc=109") << c.what;
        // The expected load count follows from the picture: the cases without one must stop at the
        // search page, before a product page is asked for.
        EXPECT_EQ(m_sim.Count("store2-product"), c.picture.empty() ? 0u : 1u) << c.what;
    }
    // The request that was sent is the only one: nothing went to another host.
    EXPECT_EQ(m_sim.Count("", "elsewhere"), 0u);
}
