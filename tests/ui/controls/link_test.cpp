// Link statics opening their targets through the desktop's handler: a
// recording xdg-open first on PATH shows the one argument it is started
// with; a target the handler may not open, or no handler at all, starts
// nothing and tells the user in a message box (recorded by the tool
// services' message-box hook).
#include "ControlsTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace ctltest;

namespace {

class LinkTest : public SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        SkinnedControlsTest::SetUp();
        if (Stopped())
            return;
        m_bin = m_dir.File("bin");
        std::filesystem::create_directories(m_bin);
        m_record = m_dir.File("opened.txt");
        const std::string script = m_bin + "/xdg-open";
        kvtest::WriteFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + m_record +
                                      ".part' && mv '" + m_record + ".part' '" + m_record + "'\n");
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_bin + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        SkinnedControlsTest::TearDown();
    }

    KvTypedWndPtr<KvStatic> MakeLink(const wchar_t* target)
    {
        KvTypedWndPtr<KvStatic> link = host.AddLinkStatic(L"Open", target);
        Place(link, KvRect(10, 10, 200, 30));
        Paint();
        return link;
    }
    // What the handler was started with; empty when it did not run within 10 s.
    std::string Recorded()
    {
        for (int i = 0; i < 1000 && access(m_record.c_str(), R_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return access(m_record.c_str(), R_OK) == 0 ? kvtest::ReadFile(m_record) : std::string();
    }

    std::string m_bin, m_record, m_oldPath;
};

TEST_F(LinkTest, ATargetWithoutASchemeOpensAsAWebAddress)
{
    KvTypedWndPtr<KvStatic> link = MakeLink(L"example.com/help?a=1&b=2");
    Click(link.Get(), KvPoint(3, 10));
    EXPECT_EQ("1\nhttp://example.com/help?a=1&b=2\n", Recorded());
    EXPECT_TRUE(link->options & KV_STATIC_LINK_OPENED);
    EXPECT_TRUE(Boxes().empty());
    // The keyboard opens it too; a mail address keeps its scheme.
    std::filesystem::remove(m_record);
    link->linkTarget = L"mailto:help@example.com";
    native.focus = link.Get();
    Key(13);
    EXPECT_EQ("1\nmailto:help@example.com\n", Recorded());
}

TEST_F(LinkTest, ATargetTheHandlerMayNotOpenStartsNothingAndSaysSo)
{
    struct Case
    {
        const char* what;
        const wchar_t* target;
        bool withHandler;
    } cases[] = {
        {"a local file", L"file:///etc/passwd", true},
        {"another scheme", L"javascript://alert(1)", true},
        {"no handler on the path", L"https://example.com/", false},
    };
    for (const Case& c : cases)
    {
        Boxes().clear();
        if (!c.withHandler)
            setenv("PATH", "/nonexistent", 1);
        KvTypedWndPtr<KvStatic> link = MakeLink(c.target);
        Advance(1000);
        Click(link.Get(), KvPoint(3, 10));
        setenv("PATH", (m_bin + ":" + m_oldPath).c_str(), 1);
        ASSERT_EQ(1u, Boxes().size()) << c.what;
        EXPECT_EQ(std::wstring(L"Can't open link:\r\n\r\n") + c.target, Boxes()[0].text) << c.what;
        EXPECT_EQ(L"Information", Boxes()[0].caption) << c.what;
        EXPECT_FALSE(link->options & KV_STATIC_LINK_OPENED) << c.what;
        // OpenURLInBrowser answers before it starts anything, so a refused
        // target has started nothing by now.
        EXPECT_NE(0, access(m_record.c_str(), F_OK)) << c.what;
    }
}

TEST_F(LinkTest, ACommandLabelNotifiesInsteadOfOpening)
{
    KvTypedWndPtr<KvStatic> command = host.AddSelfLinkStatic(L"Details");
    Place(command, KvRect(10, 10, 200, 30));
    Paint();
    Notifications events;
    events.Listen(command.Get(), this, {70});
    Click(command.Get(), KvPoint(3, 10));
    EXPECT_EQ(1, events.Count(70));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(0, access(m_record.c_str(), F_OK));
}

}  // namespace
