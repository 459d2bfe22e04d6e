// The picker's Browse through the real GTK 2 Save File chooser on a private
// Xvfb, answered with xdotool from another thread while the chooser blocks:
// a typed name reaches the field, Escape leaves it; without a display the
// chooser answers empty at once and nothing changes.
#include "FilenameTestSupport.h"

#include "common/KvXvfb.h"

#include <atomic>
#include <thread>

using namespace fntest;

namespace {

using kvtest::Xdotool;

class FilenameXTest : public FilenameTest
{
protected:
    void SetUp() override
    {
        FilenameTest::SetUp();
        if (Stopped())
            return;
        tools->choosers.real = true;
        if (!kvtest::XvfbServer::IsAvailable())
            GTEST_SKIP() << "Xvfb is not installed";
        m_server.reset(new kvtest::XvfbServer());
        ASSERT_TRUE(m_server->IsReady()) << m_server->Error();
        m_display.reset(new kvtest::ScopedDisplay(m_server->Name()));
        if (Xdotool({"version"}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        // GTK records the files chosen there.
        std::filesystem::create_directories(Home() + "/.local/share");
        MakeFolders({"music"});
        kvtest::WriteFile(Root() + "/music/old take.flac", "x");
    }
    void TearDown() override
    {
        m_display.reset();
        m_server.reset();
        FilenameTest::TearDown();
    }

    // Once the chooser of the title shows, the steps (xdotool commands).
    std::thread Answer(const std::string& title, std::vector<std::vector<std::string>> steps)
    {
        return kvtest::AnswerWhenShown(title, std::move(steps), m_xdotool);
    }

    std::unique_ptr<kvtest::XvfbServer> m_server;
    std::unique_ptr<kvtest::ScopedDisplay> m_display;
    std::atomic<int> m_xdotool{-1};
};

TEST_F(FilenameXTest, ATypedNameInTheSaveChooserReachesTheFieldAndEscapeLeavesIt)
{
    const std::string start = Root() + "/music/old take.flac";
    KvTypedWndPtr<KvFilenameWnd> picker = Add(0, start);
    ASSERT_TRUE(picker.IsValid());
    const struct
    {
        const char* name;
        std::vector<std::vector<std::string>> steps;
        std::string shown;
    } cases[] = {
        {"a typed name", {{"key", "ctrl+a"}, {"type", "--delay", "30", "new take.flac"}, {"key", "Return"}},
         Root() + "/music/new take.flac"},
        {"cancelled", {{"key", "Escape"}}, Root() + "/music/new take.flac"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::thread answer = Answer("Select Filename", c.steps);
        picker->Browse();
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        EXPECT_EQ(c.shown, Shown(picker.Get()));
        EXPECT_EQ(c.shown, Narrow(picker->GetWindowText()));
    }
    ASSERT_EQ(2u, tools->choosers.asked.size());
    EXPECT_EQ("save " + Root() + "/music/old take.flac Select Filename", tools->choosers.asked.front());
    EXPECT_EQ("save " + Root() + "/music/new take.flac Select Filename", tools->choosers.asked.back());
}

TEST_F(FilenameXTest, WithoutADisplayTheChoosersAnswerEmptyAndNothingChanges)
{
    kvtest::ScopedDisplay none(nullptr);
    for (int mode : {0, 1, 3})
    {
        SCOPED_TRACE(mode);
        KvTypedWndPtr<KvFilenameWnd> picker = Add(mode, Root() + "/music/");
        ASSERT_TRUE(picker.IsValid());
        Type(picker.Get(), Root() + "/music/typed");
        picker->Browse();
        EXPECT_EQ(Root() + "/music/typed", Shown(picker.Get()));
        Drop(picker);
    }
    EXPECT_EQ(3u, tools->choosers.asked.size());
}

}  // namespace
