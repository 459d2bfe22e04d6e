// The page media crawler against two sites of the simulator: the HTTPS site
// "localhost" and a plain HTTP site "127.0.0.1" on a second simulator. Links
// without a type hint are probed, and the simulator gives each its
// Content-Type; the request log shows what was asked.
#include "ImageTestSupport.h"
#include "SeriesTestData.h"

using namespace onlinetest;

namespace {

// One page of a site: its path, Content-Type and body.
struct Page
{
    std::string path;
    std::string type;
    std::string body;
    long pad = 0; // blanks after the body
};

std::string SitesJson(const std::vector<std::pair<std::string, std::vector<Page>>>& sites)
{
    std::string out = "{\"sites\": {";
    for (size_t s = 0; s < sites.size(); ++s)
    {
        out += (s ? ", " : "") + Quote(sites[s].first) + ": {";
        for (size_t p = 0; p < sites[s].second.size(); ++p)
        {
            const Page& page = sites[s].second[p];
            // A value ends at a blank or ">": pages end as real ones do, with
            // the closing tags after a blank.
            out += (p ? ", " : "") + Quote(page.path) + ": {\"type\": " + Quote(page.type) +
                   ", \"body\": " + Quote(page.body + " </body> </html>") + ", \"pad\": " + std::to_string(page.pad) +
                   "}";
        }
        out += "}";
    }
    return out + "}}";
}

class PageCrawl : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        ASSERT_TRUE(StartImageSim("{}"));
        ASSERT_TRUE(m_other.Start(nullptr, "{}"));
        m_a = m_sim.Base() + "/";
        m_b = "http://127.0.0.1:" + std::to_string(m_other.Port()) + "/";
    }

    // Pages of site A (served over HTTPS) and B (plain HTTP).
    void Serve(const std::vector<Page>& a, const std::vector<Page>& b = {})
    {
        m_sim.SetState(SitesJson({{"localhost", a}}));
        m_other.SetState(SitesJson({{"127.0.0.1", b}}));
    }

    std::vector<std::wstring> Crawl(const std::string& start, int* pages = nullptr, int* found = nullptr)
    {
        return Items(Take(m_images.GetPageMediaLinks(W(Text(start)).c_str(), pages, found, nullptr)));
    }

    std::wstring A(const std::string& path) const { return W(Text(m_a + path)); }
    std::wstring B(const std::string& path) const { return W(Text(m_b + path)); }
    // Requests to one path of site A.
    size_t Asked(const std::string& path) const { return m_sim.Count("page", "\"path\": \"" + path + "\""); }

    OnlineSim m_other;
    std::string m_a;
    std::string m_b;
};

const char* const Html = "text/html";

} // namespace

TEST_F(PageCrawl, PagesOfTheSiteAreCrawledOneLevelDeep)
{
    Serve({{"/depth/index.html", Html,
            "<a href=\"/depth/sub.html\">sub</a> <a href=\"" + m_b + "other.html\">other</a> "
            "<a href=\"song\">untyped</a> <a href=\"notes\">text</a>"},
           {"/depth/sub.html", Html, "<a href=\"deeper.html\">deeper</a> <a href=\"/depth/track.mp3\">track</a>"},
           {"/depth/deeper.html", Html, "<a href=\"deep.mp3\">deep</a>"},
           {"/depth/track.mp3", "audio/mpeg", "ID3"},
           {"/depth/song", "audio/flac", "fLaC"},
           {"/depth/notes", "text/plain", "words"}},
          {{"/other.html", Html, "<a href=\"x.mp3\">"}});
    int pages = 0;
    int found = 0;
    EXPECT_EQ(Crawl(m_a + "depth/index.html", &pages, &found),
              (std::vector<std::wstring>{A("depth/track.mp3"), A("depth/song")}));
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(found, 2);
    // A page at the maximum depth is classified, not crawled; a link to
    // another site in a link tag is not asked at all.
    EXPECT_EQ(Asked("/depth/deeper.html"), 1u);
    EXPECT_EQ(Asked("/depth/deep.mp3"), 0u);
    EXPECT_EQ(m_other.Requests().size(), 0u);
    // The counters belong to the caller and are never reset; null ones are
    // accepted.
    Crawl(m_a + "depth/index.html", &pages, &found);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(found, 4);
    EXPECT_EQ(Crawl(m_a + "depth/index.html").size(), 2u);
}

TEST_F(PageCrawl, ImageTagsTryTheFollowingLinkThenThePicture)
{
    Serve({{"/img/trick.html", Html, "<img src=\"a.jpg\"><a href=\"big\">big</a>"},
           {"/img/big", "image/png", "PNG"},
           {"/img/fallback.html", Html, "<img src=\"b.jpg\" alt=\"b\"><a href=\"notes\">notes</a>"},
           {"/img/notes", "text/plain", "words"},
           {"/img/remote.html", Html, "<img src=\"" + m_b + "remote.jpg\" alt=\"r\"> <a href=\"" + m_b + "song\">s</a>"},
           {"/img/nosrc.html", Html, "<img alt=\"none\"><a href=\"" + m_b + "song\">s</a>"},
           {"/img/quotes.html", Html, "<img src='q.jpg'> <img src= alt=\"x\"> <a href=\"my song.mp3\">"},
           {"/img/my", "text/plain", "words"},
           {"/img/script.html", Html,
            "<img src=\"javascript:show('y.jpg')\" > <img src=\"z.png\"><a href=\"javascript:go('a.mp3')\" >"}},
          {{"/song", "audio/mpeg", "ID3"}, {"/remote.jpg", "image/jpeg", "JPEG"}});
    struct Case
    {
        const char* what;
        std::string start;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"the link after the picture is taken", "img/trick.html", {A("img/big")}},
        {"the picture when the link is no media", "img/fallback.html", {A("img/b.jpg")}},
        {"another site's link after a picture", "img/remote.html", {B("song")}},
        {"a picture without src is skipped", "img/nosrc.html", {}},
        {"single quotes stay, a blank cuts, an empty src is the folder", "img/quotes.html",
         {A("img/'q.jpg'"), A("img/")}},
        {"javascript values stay as they are", "img/script.html", {L"javascript:show('y.jpg')", A("img/z.png")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crawl(m_a + c.start), c.expected) << c.what;
    // The pictures with their type hint were never asked; the blank cut the
    // link to "my"; javascript was classified without a request.
    EXPECT_EQ(Asked("/img/a.jpg") + Asked("/img/b.jpg") + Asked("/img/q.jpg"), 0u);
    EXPECT_EQ(Asked("/img/my"), 1u);
    EXPECT_EQ(m_sim.Count("", "javascript"), 0u);
    EXPECT_EQ(m_other.Count("page", "\"path\": \"/remote.jpg\""), 0u);
    EXPECT_EQ(m_other.Count("page", "\"path\": \"/song\""), 1u);
}

TEST_F(PageCrawl, LinksResolveAgainstTheFolderOrTheSiteRootAndCountOnceInAnyCase)
{
    Serve({{"/deep/folder/page.html", Html,
            "<a href=\"/root.mp3\">root</a> <a href=\"here.mp3\">here</a> "
            "<a href=\"/case/Song.mp3\">a</a> <a href=\"/CASE/song.MP3\">b</a>"},
           {"/root.mp3", "audio/mpeg", "ID3"},
           {"/deep/folder/here.mp3", "audio/mpeg", "ID3"},
           {"/case/Song.mp3", "audio/mpeg", "ID3"},
           {"/", Html, "<a href=\"top.mp3\">top</a>"},
           {"/top.mp3", "audio/mpeg", "ID3"}},
          {{"/", Html, "<a href=\"plain.mp3\">p</a>"}, {"/plain.mp3", "audio/mpeg", "ID3"}});
    EXPECT_EQ(Crawl(m_a + "deep/folder/page.html"),
              (std::vector<std::wstring>{A("root.mp3"), A("deep/folder/here.mp3"), A("case/Song.mp3")}));
    EXPECT_EQ(m_sim.Count("page", "\"path\": \"/CASE/song.MP3\""), 0u);
    // Scheme and host alone get their "/": folder and site root are both that.
    EXPECT_EQ(Crawl(m_sim.Base()), (std::vector<std::wstring>{A("top.mp3")}));
    // Without a scheme the address is crawled as http.
    EXPECT_EQ(Crawl("127.0.0.1:" + std::to_string(m_other.Port())), (std::vector<std::wstring>{B("plain.mp3")}));
}

TEST_F(PageCrawl, FiftyResultsEndTheCrawlAlsoInTheEnclosingPage)
{
    std::string many;
    for (int i = 0; i < 60; ++i)
        many += "<img src=\"p" + std::to_string(i) + ".jpg\">\n";
    Serve({{"/limit/index.html", Html, "<a href=\"many.html\">many</a> <a href=\"extra.mp3\">extra</a>"},
           {"/limit/many.html", Html, many},
           {"/limit/extra.mp3", "audio/mpeg", "ID3"}});
    int pages = 0;
    int found = 0;
    const std::vector<std::wstring> results = Crawl(m_a + "limit/index.html", &pages, &found);
    ASSERT_EQ(results.size(), 50u);
    EXPECT_EQ(results.front(), A("limit/p0.jpg"));
    EXPECT_EQ(results.back(), A("limit/p49.jpg"));
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(found, 50);
    EXPECT_EQ(Asked("/limit/extra.mp3"), 0u);
}

TEST_F(PageCrawl, APageOverTheLoadersMemoryLimitContributesNothing)
{
    Serve({{"/big.html", Html, "<a href=\"song.mp3\">s</a>", (16L << 20) + 1},
           {"/small.html", Html, "<a href=\"song.mp3\">s</a>", 1000},
           {"/song.mp3", "audio/mpeg", "ID3"}});
    int pages = 0;
    EXPECT_EQ(Crawl(m_a + "big.html", &pages), std::vector<std::wstring>{});
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(Asked("/song.mp3"), 0u);
    EXPECT_EQ(Crawl(m_a + "small.html"), std::vector<std::wstring>{A("song.mp3")});
}

TEST_F(PageCrawl, LocalFilesAndOtherSchemesAreNeverOpened)
{
    // A local page that, once read, would make the crawler ask for "leak".
    TempDir local("kvcrawl-local");
    WriteFile(local.File("secret.html"), "<a href=\"" + m_a + "leak.mp3\">leak</a>");
    const std::string secret = "file://" + local.File("secret.html");
    Serve({{"/unsafe.html", Html,
            "<img src=\"a.jpg\"><a href=\"" + secret + "\">file</a>\n"
            "<img src=\"b.jpg\"><a href=\"file:///etc/passwd\">passwd</a>\n"
            "<img src=\"c.jpg\"><a href=\"ftp://127.0.0.1:" + std::to_string(m_other.Port()) + "/list.html\">ftp</a>\n"
            "<a href=\"" + local.File("secret.html") + "\">local path</a>\n"
            "<frame src=\"" + secret + "\">"},
           {"/leak.mp3", "audio/mpeg", "ID3"}});
    // Addresses of other schemes and local paths are relative names of the
    // page's site: asked there, never opened as what they name.
    for (const std::wstring& link : Crawl(m_a + "unsafe.html"))
        EXPECT_EQ(link.rfind(A(""), 0), 0u) << Narrow(KvString(link.c_str()));
    EXPECT_EQ(Asked("/leak.mp3"), 0u);
    EXPECT_EQ(m_sim.Count("", "\"path\": \"" + local.File("secret.html") + "\""), 1u);
    EXPECT_EQ(m_sim.Count("", "\"path\": \"/file:///etc/passwd\""), 1u);
    EXPECT_EQ(m_other.Requests().size(), 0u);
    // Nor is a start address of another scheme.
    m_sim.ClearLog();
    EXPECT_EQ(Crawl(secret), std::vector<std::wstring>{});
    EXPECT_EQ(m_sim.Requests().size(), 0u);
}
