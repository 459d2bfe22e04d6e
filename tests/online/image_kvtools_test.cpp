// The internet image search of the installed tool library (cmake --install of
// this build), as a client program reaches it: the library loaded through
// the sibling loader, the service made through slot 21, a crawl of a page of
// the simulator and the results freed with SysFreeString.
#include "OnlineSimSupport.h"
#include "SeriesTestData.h"

#include "core/KvTextConvert.h"
#include "system/IGetInternetImage.h"

#include "common/KvInstalledToolkit.h"

using namespace onlinetest;

namespace {

class InstalledImageSearch : public OnlineSimFixture
{
protected:
    static void SetUpTestSuite()
    {
        OnlineSimFixture::SetUpTestSuite();
        s_toolkit = new kvtest::InstalledToolkit("kvimage-installed");
        s_installed = s_toolkit->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_toolkit;
        s_toolkit = nullptr;
        OnlineSimFixture::TearDownTestSuite();
    }

    static inline kvtest::InstalledToolkit* s_toolkit = nullptr;
    static inline bool s_installed = false;
};

} // namespace

TEST_F(InstalledImageSearch, AClientMakesTheServiceThroughItsSlotAndCrawlsAPage)
{
    ASSERT_TRUE(s_installed) << "cmake --install failed";
    setenv("QUORVANE_INSTALL_DIR", (s_toolkit->Folder() + "/").c_str(), 1);
    ASSERT_TRUE(StartSim(R"json({"sites": {"localhost": {
        "/music/index.html": {"body": "<a href=\"track\">t</a> <img src=\"cover.jpg\" alt=\"c\"> </html>"},
        "/music/track": {"type": "audio/flac", "body": "fLaC"}}}})json"));

    IKvTools* tools = s_toolkit->LoadTools();
    ASSERT_NE(tools, nullptr);
    IGetInternetImage* images = tools->CreateInternetImage();
    ASSERT_NE(images, nullptr);

    const std::wstring page = W(Text(m_sim.Base() + "/music/index.html"));
    int pages = 0;
    int found = 0;
    wchar_t* links = images->GetPageMediaLinks(page.c_str(), &pages, &found, nullptr);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(std::wstring(links), W(Text(m_sim.Base() + "/music/cover.jpg|" + m_sim.Base() + "/music/track")));
    SysFreeString(links);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(found, 2);
    // The server was asked for the type of the untyped link.
    EXPECT_EQ(m_sim.Count("page", "\"path\": \"/music/track\""), 1u);

    wchar_t* none = images->GetNoImage();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(std::wstring(none), L"");
    SysFreeString(none);
    // The caller owns the object and deletes it through its virtual destructor.
    delete images;
}
