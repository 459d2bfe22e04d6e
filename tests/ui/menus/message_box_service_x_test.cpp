// The message boxes as the program's callers reach them: the forwarders of
// system/KvSharedTools.h with this program's hooks filled at start-up
// (KvInstallMenuServices), through the loaded tool library's service,
// whose box shows on the library's own connection. xdotool answers from
// another thread while the call blocks.
#include "PopupTestSupport.h"

#include "system/IKvTools.h"
#include "system/KvSysUtf8.h"
#include "ui/window/KvUI.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/menus/KvMessageBoxInfo.h"

#include "web/CFileLoader.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace popuptest;

namespace {

class MessageBoxServiceTest : public PopupXTest
{
protected:
    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        KvInstallMenuServices();
    }
    void TearDown() override
    {
        // The library's boxes opened its UI service's own connection to
        // this test's server: it goes before the server does.
        if (IKvTools* tools = GetTools(false))
        {
            if (IKvUI* ui = static_cast<IKvUI*>(tools->GetUI(false)))
                ui->CloseDisplay();
        }
        PopupXTest::TearDown();
    }

    // Once a window of the title shows: the keys, given to it.
    std::thread Answer(const std::string& title, std::vector<std::string> keys)
    {
        m_keysSent = false;
        return std::thread([this, title, keys] {
            const int found = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
            m_keysSent = true;
            // The focused button takes the keys once the box has given it
            // the focus. The keys go alone: once the box is gone a chained
            // command that still names its window would fail.
            std::vector<std::string> args{"key"};
            args.insert(args.end(), keys.begin(), keys.end());
            m_xdotool = found != 0 ? found
                        : Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync",
                                   "sleep", "0.3"}) != 0 ? -2
                        : Xdotool(args);
        });
    }

    std::atomic<int> m_xdotool{-1};
    std::atomic<bool> m_keysSent{false};
};

TEST_F(MessageBoxServiceTest, AYesNoQuestionAnswersSixOrSevenAsPressed)
{
    const struct
    {
        const char* name;
        std::vector<std::string> keys;
        int answer;
    } cases[] = {
        {"Enter on the focused Yes", {"Return"}, 6},
        {"Escape", {"Escape"}, 7},
        {"Tab to No, then Space", {"Tab", "space"}, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::thread answer = Answer("Replace", c.keys);
        const int result = ShowMessageBoxEx(L"Replace the existing file?", L"Replace", 4, 6, 7, L"", -1, 0, 6, 0);
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        EXPECT_EQ(c.answer, result);
    }
}

TEST_F(MessageBoxServiceTest, ANoticeWaitsUntilItIsClosed)
{
    std::thread answer = Answer("Information", {"Return"});
    ShowMessageBox(L"Please authorize access, then click 'OK' to continue.", L"Information", L"", 0, 0);
    // It came back only once the box had shown and the keys were on their way.
    EXPECT_TRUE(m_keysSent.load());
    answer.join();
    EXPECT_EQ(0, m_xdotool.load());
}

TEST_F(MessageBoxServiceTest, ARetryQuestionGetsTheUsersAnswer)
{
    // The record the self-update's retry question fills.
    const struct
    {
        std::vector<std::string> keys;
        const char* result;
    } cases[] = {{{"Return"}, "Retry Update"}, {{"Escape"}, "Cancel Update"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        KvMessageBoxInfo info;
        KvMessageBoxInfo::SetText(info.text, L"There was a problem installing an update.\r\n\r\nPlease retry the update.");
        KvMessageBoxInfo::SetText(info.caption, L"Update");
        info.AddAnswer(L"Retry Update");
        info.AddAnswer(L"Cancel Update");
        KvMessageBoxInfo::SetText(info.defaultAnswer, L"Retry Update");
        KvMessageBoxInfo::SetText(info.cancelAnswer, L"Cancel Update");
        KvMessageBoxInfo::SetText(info.result, L"Cancel Update");
        std::thread answer = Answer("Update", c.keys);
        EXPECT_TRUE(ShowMessageBox(&info, true));
        answer.join();
        EXPECT_EQ(c.result, KvSysToUtf8(KvMessageBoxInfo::Text(info.result)));
    }
}

TEST_F(MessageBoxServiceTest, AListOfAnswersGetsTheChosenRow)
{
    const struct
    {
        std::vector<std::string> keys;
        const char* result;
    } cases[] = {{{"Down", "Return"}, "AIFF"}, {{"Up", "Return"}, "FLAC"}, {{"Escape"}, "Keep"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        KvMessageBoxInfo info;
        KvMessageBoxInfo::SetText(info.text, L"Convert the downloads to:");
        KvMessageBoxInfo::SetText(info.caption, L"Format");
        info.listMode = true;
        for (const wchar_t* answer : {L"FLAC", L"Apple Lossless", L"AIFF"})
            info.AddAnswer(answer);
        KvMessageBoxInfo::SetText(info.defaultAnswer, L"Apple Lossless");
        KvMessageBoxInfo::SetText(info.cancelAnswer, L"Keep");
        KvMessageBoxInfo::SetText(info.result, L"Keep");
        std::thread answer = Answer("Format", c.keys);
        EXPECT_TRUE(ShowMessageBox(&info, true));
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        EXPECT_EQ(c.result, KvSysToUtf8(KvMessageBoxInfo::Text(info.result)));
    }
}

TEST_F(MessageBoxServiceTest, TheFileLoaderGetsItsWaitWindowsFromTheService)
{
    KvCreateWaitMessageFn factory = KvGetWaitMessageFactory();
    ASSERT_NE(nullptr, factory);
    // Made by the library's service; nothing to own it here, so it never
    // shows, and it answers as a wait window that was not cancelled.
    std::unique_ptr<IKvWaitMessage> wait(factory(L"Downloading", 10, nullptr, true, false, false, nullptr, true, nullptr));
    ASSERT_NE(nullptr, wait);
    wait->SetTextAndProgress(L"Downloading 'x'  (1 KB", L"", 150);
    EXPECT_FALSE(wait->IsCancelled());
    ASSERT_NE(nullptr, wait->GetCancelledFlag());
    EXPECT_EQ(0, *wait->GetCancelledFlag());
}

}  // namespace
