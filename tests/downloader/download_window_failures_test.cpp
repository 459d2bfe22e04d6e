// The download window when downloads fail, on a private Xvfb with real
// workers against the store simulator over HTTPS: a folder that cannot be
// written, a full disk and a read-only one, tracks the store refuses or sends otherwise than it declared, a
// source on a closed port, a store that is down, and close requests
// answered while workers end. The window must not check again and again,
// must say why a row failed, must keep one row a track and must not crash.
#include "DownloadWindowXSupport.h"
#include "ScopedTmpfs.h"

#include "downloader/QuorvaneDownloadListCtrl.h"
#include "system/IKvImage.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"

#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace windowtest;

namespace {

namespace fs = std::filesystem;

const std::string kNotDeclared = "Failed\nthe file is not what the store declared";
const std::string kRefused = "Failed\nthe store refused the file";
const std::string kNetwork = "Failed\nthe network";

// One track as the simulator's state holds it, with its own file.
std::string Track(const std::string& title, const std::string& file, const std::string& extra = std::string())
{
    return "{\"file\": \"" + file + "\", \"file_name\": \"" + title + "\", \"vsong_title\": \"" + title +
           "\", \"valbum_title\": \"The Album\", \"format\": \"flac\", \"convert\": \"flac\"" + extra + "}";
}

// One open order of "carol" with the tracks (each with its "file").
std::string OrderOf(const std::vector<std::string>& tracks, const std::string& artist = "The Artist")
{
    std::string list;
    for (size_t i = 0; i < tracks.size(); ++i)
        list += (i ? ", " : "") + tracks[i];
    return "{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": [{\"id\": 501, "
           "\"customer\": \"carol\", \"open\": true, \"albums\": [{\"artist_name\": \"" +
           artist + "\", \"tracks\": [" + list + "]}]}]}";
}

// Whether something accepts connections at the port of 127.0.0.1.
bool Listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

class DownloadWindowFailuresTest : public RealWorkersWindowXTest
{
protected:
    // A FLAC file made by sox, a second of sound.
    std::string MakeFlac(const std::string& name)
    {
        const std::string file = m_tracks.File(name + ".flac");
        EXPECT_EQ(0, kvtest::RunQuiet({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1", "sine",
                                       "440"}));
        return file;
    }
    size_t LogIns() const { return m_sim.Requests("openOrders.php").size(); }
};

TEST_F(DownloadWindowFailuresTest, AFolderThatCannotBeWrittenIsNotTriedAgainAndAgain)
{
    RecordingOpener opener;
    // Under a plain file no folder can be made, whoever runs the test.
    kvtest::WriteFile(m_downloads.File("plain"), "x");
    const std::string folder = m_downloads.File("plain") + "/Music/";
    StartStore(OrderOf({Track("One", MakeFlac("one")), Track("Two", MakeFlac("two")),
                        Track("Three", MakeFlac("three"))}));
    StoreOptions(folder, 3, true);
    WindowProbe window;
    size_t logInsAfter20s = 0, logInsAfterCheck = 0;
    std::vector<std::string> opened, statusesAfter20s, statusesAfterCheck;
    int rowsAfter20s = -1, rowsAfterCheck = -1;
    std::vector<int> startsAfterCheck;
    RunShown(
        window,
        [&] {
            PumpUntil([] { return false; }, 20000);
            logInsAfter20s = LogIns();
            opened = opener.Opened();
            rowsAfter20s = window.GetRowCount();
            statusesAfter20s = Statuses(window);
            // The user's check offers the failed tracks again, in their rows.
            const int finished = window.finished;
            ClickControl(window.checkButton);
            PumpUntil([&] { return window.finished >= finished + 3 && AllEnded(window, 3); }, 30000);
            logInsAfterCheck = LogIns();
            rowsAfterCheck = window.GetRowCount();
            statusesAfterCheck = Statuses(window);
            for (int row = 0; row < window.GetRowCount(); ++row)
                startsAfterCheck.push_back(window.FindThread(window.GetRowId(row))->GetStartCount());
            window.EndDialog(1, false);
        },
        120000);

    // The first check and its follow-up: nothing more for a minute.
    EXPECT_GE(logInsAfter20s, 2u);
    EXPECT_LE(logInsAfter20s, 3u);
    EXPECT_TRUE(opened.empty()) << "no file arrived, yet the folder opened " << opened.size() << " times";
    EXPECT_EQ(3, rowsAfter20s);
    for (const std::string& status : statusesAfter20s)
        EXPECT_EQ(0u, status.rfind("Failed\n", 0)) << "no reason: " << status;
    EXPECT_EQ(logInsAfter20s + 2, logInsAfterCheck) << "the check and its follow-up";
    EXPECT_EQ(3, rowsAfterCheck);
    EXPECT_EQ(statusesAfter20s, statusesAfterCheck);
    EXPECT_EQ(std::vector<int>(3, 1), startsAfterCheck) << "each row has a new worker, started once";
}

TEST_F(DownloadWindowFailuresTest, EachFailedRowSaysWhyAndATrackOfferedAgainKeepsItsRow)
{
    RecordingOpener opener;
    const std::string empty = m_tracks.File("empty.flac");
    kvtest::WriteFile(empty, "");
    const std::string good = MakeFlac("good");
    StartStore(OrderOf({Track("Empty", empty), Track("Shorter", MakeFlac("shorter"), ", \"size\": 99999999"),
                        Track("Missing", m_tracks.File("not-there.flac"), ", \"size\": 1000"),
                        Track("Closed port", good, ", \"path\": \"https://127.0.0.1:1/files/x\""),
                        Track("Good", good)}));
    StoreOptions(m_downloads.Path() + "/", 3, true);
    // First the store refuses every file.
    m_sim.SetControl("{\"status_500\": [\"files\"]}");
    WindowProbe window;
    std::vector<std::string> refused, again;
    std::vector<std::string> openedRefused, openedAgain;
    int rowsRefused = -1, rowsAgain = -1;
    std::vector<std::string> drawnAgain;
    RunShown(
        window,
        [&] {
            if (!PumpUntil([&] { return AllEnded(window, 5); }, 60000))
                return window.EndDialog(1, false);
            // The follow-up check comes and adds nothing.
            PumpUntil([] { return false; }, 2000);
            refused = Statuses(window);
            rowsRefused = window.GetRowCount();
            openedRefused = opener.Opened();

            m_sim.SetControl("{}");
            ClickControl(window.checkButton);
            PumpUntil([&] { return AllEnded(window, 5) && window.GetRowText(4, CDownloadDlg::ColumnStatus) ==
                                                              L"Finished"; },
                      60000);
            PumpUntil([&] { return !opener.Opened().empty(); }, 5000);
            again = Statuses(window);
            rowsAgain = window.GetRowCount();
            openedAgain = opener.Opened();
            for (int row = 0; row < window.GetRowCount(); ++row)
            {
                KvListCellInfo cell(window.list.Get(), row, CDownloadDlg::ColumnStatus);
                window.list->GetCellRectByIndex(row, CDownloadDlg::ColumnStatus, &cell.rect);
                window.list->GetCellInfo(cell);
                drawnAgain.push_back(dialogtest::Utf8(cell.text));
            }
            window.EndDialog(1, false);
        },
        180000);

    EXPECT_EQ(5, rowsRefused);
    EXPECT_EQ((std::vector<std::string>{kRefused, kRefused, kRefused, kNetwork, kRefused}), refused);
    EXPECT_TRUE(openedRefused.empty());

    // Offered again, each track in its own row, which shows the new run.
    EXPECT_EQ(5, rowsAgain);
    EXPECT_EQ((std::vector<std::string>{kNotDeclared, kNotDeclared, kRefused, kNetwork, "Finished"}), again);
    EXPECT_EQ(std::vector<std::string>{"file://" + m_downloads.Path() + "/"}, openedAgain);
    // The cell shows the reason under "Failed", each line within the cell.
    ASSERT_EQ(5u, drawnAgain.size());
    EXPECT_EQ(0u, drawnAgain[0].rfind("Failed\nthe file is not what", 0)) << drawnAgain[0];
    EXPECT_EQ(kNetwork, drawnAgain[3]);
    // The log names what the network did.
    EXPECT_NE(std::string::npos, LogText().find("the transfer failed: refused"));
}

TEST_F(DownloadWindowFailuresTest, AFullDiskOrAReadOnlyFolderFailsTheRowWithItsReason)
{
    // Seconds of noise do not compress: far more than the small disk holds.
    const std::string noise = m_tracks.File("noise.flac");
    ASSERT_EQ(0, kvtest::RunQuiet({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "3",
                                   "whitenoise"}));
    StartStore(OrderOf({Track("One", noise)}));
    const struct
    {
        const char* what;
        const char* folder;
        bool readOnly;
        const char* status;
        const char* logged;
    } cases[] = {
        {"a disk too small for the file", "full", false, "Failed\ndisk full", "No space left on device"},
        {"a read-only disk", "read-only", true, "Failed\nfolder not writable", "Read-only file system"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = m_downloads.File(c.folder);
        kvtest::ScopedTmpfs disk(folder, 64 * 1024);
        if (!disk.IsMounted())
        {
            GTEST_SKIP() << "a full or read-only disk needs a tmpfs, which only root can mount";
        }
        if (c.readOnly)
        {
            ASSERT_TRUE(disk.MakeReadOnly());
        }
        StoreOptions(folder + "/", 3, true);
        WindowProbe window;
        std::vector<std::string> statuses;
        RunShown(
            window,
            [&] {
                PumpUntil([&] { return AllEnded(window, 1); }, 30000);
                statuses = Statuses(window);
                window.EndDialog(1, false);
            },
            60000);
        EXPECT_EQ(std::vector<std::string>{c.status}, statuses);
        EXPECT_NE(std::string::npos, LogText().find(c.logged));
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_TRUE(entry.is_directory() || entry.path().extension() != ".flac") << entry.path();
        EXPECT_TRUE(m_sim.Requests("orderComplete.php").empty()) << "a failed track leaves its order open";
    }
}

// The stop question's box runs the event loop: workers end while it is up.
int g_pumpInBoxMs = 0;
int AnswerYesAfterPumping(KvMessageBoxHelper*, const wchar_t*, const wchar_t* caption, int type, int, int,
                          const wchar_t*, int, int, int, int)
{
    PumpUntil([] { return false; }, g_pumpInBoxMs);
    (void)caption;
    return type == 4 ? 6 : 1;
}

TEST_F(DownloadWindowFailuresTest, AClosingAnsweredYesWhileFailedWorkersEndEndsTheWindowEveryTime)
{
    StartStore(OrderOf({Track("One", MakeFlac("one")), Track("Two", MakeFlac("two")),
                        Track("Three", MakeFlac("three"))}));
    StoreOptions(m_downloads.Path() + "/", 3, false);
    // Every file is refused after a second: the workers run, then fail.
    m_sim.SetControl("{\"status_500\": [\"files\"], \"stall\": 1, \"stall_scripts\": [\"files\"]}");
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.showMessageBoxEx = &AnswerYesAfterPumping;
    KvSetToolsServiceHooks(hooks);
    g_pumpInBoxMs = 1800;
    int ended = 0, asked = 0;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        WindowProbe window;
        bool running = false;
        const int result = RunShown(
            window,
            [&] {
                running = PumpUntil([&] { return window.RunningCount() > 0; }, 20000);
                if (!running)
                    return window.EndDialog(1, false);
                CloseFromOutside(window.GetHandle());
            },
            40000);
        asked += running ? 1 : 0;
        ended += result == -1 ? 1 : 0;
        EXPECT_EQ(0, window.RunningCount());
    }
    EXPECT_EQ(20, asked);
    EXPECT_EQ(20, ended) << "the close request answered Yes ends the window's run";
}

TEST_F(DownloadWindowFailuresTest, AStoreThatCannotBeReachedKeepsThePasswordAndIsAskedAgain)
{
    StartStore(OrderOf({Track("One", MakeFlac("one"))}));
    const int port = m_sim.Port();
    // The store goes down: nothing listens at its address.
    m_sim.Stop();
    StoreOptions(m_downloads.Path() + "/", 3, false, "carol", "pw");
    WindowProbe window;
    std::string passwordShown, noteShown;
    WhenDialogShows([&](KvPasswordPopupWnd& p) {
        passwordShown = dialogtest::Utf8(p.passwordEdit->GetWindowText());
        noteShown = p.extraStatic.IsValid() ? dialogtest::Utf8(p.extraStatic->GetWindowText()) : std::string();
        ClickControl(p.cancelButton);
    });
    int dialogsAfterCancel = -1, dialogsAfterCheck = -1, rowsAfterCheck = -1;
    RunShown(
        window,
        [&] {
            if (!PumpUntil([&] { return m_dialogs == 1 && !window.GetStore().IsBusy(); }, 30000))
                return window.EndDialog(1, false);
            PumpUntil([] { return false; }, 500);
            dialogsAfterCancel = m_dialogs;
            // Up again at the same address; the user checks.
            if (!m_sim.Start(m_certs, OrderOf({Track("One", m_tracks.File("one.flac"))}), true,
                             {"--port", std::to_string(port)}) ||
                !PumpUntil([&] { return Listening(port); }, 20000))
                return window.EndDialog(1, false);
            // A dialog now would be one too many: it is counted and closed.
            WhenDialogShows([&](KvPasswordPopupWnd& p) { ClickControl(p.cancelButton); });
            ClickControl(window.checkButton);
            PumpUntil([&] { return window.GetRowCount() == 1; }, 30000);
            dialogsAfterCheck = m_dialogs;
            rowsAfterCheck = window.GetRowCount();
            window.EndDialog(1, false);
        },
        90000);

    EXPECT_EQ("pw", passwordShown) << "the typed password stays in the dialog";
    EXPECT_EQ("There was a problem logging in.  Please try again later.", noteShown);
    EXPECT_EQ(1, dialogsAfterCancel);
    EXPECT_EQ(1, dialogsAfterCheck) << "the check asks the store, not the user";
    EXPECT_EQ(1, rowsAfterCheck);
    EXPECT_EQ(1u, m_sim.Requests("openOrders.php").size());
    EXPECT_NE(std::string::npos, LogText().find("the store could not be reached: refused"));
}

TEST_F(DownloadWindowFailuresTest, TheWindowKeepsItsButtonsWholeAndLongNamesOnOneLine)
{
    const std::string longName(300, 'W');
    StartStore(OrderOf({Track(longName, MakeFlac("one"))}, longName));
    StoreOptions(m_downloads.Path() + "/", 3, false);
    m_sim.SetControl("{\"stall\": 30, \"stall_scripts\": [\"files\"]}");
    WindowProbe window;
    XSizeHints hints = {};
    bool haveHints = false;
    std::vector<std::pair<std::string, KvRect>> placed;
    std::vector<int> idealWidths;
    KvRect client;
    int listRows = 0;
    std::string artistShown;
    int artistWidth = 0, artistCell = 0, textTop = -1, textBottom = -1;
    RunShown(
        window,
        [&] {
            if (!PumpUntil([&] { return window.GetRowCount() == 1 && window.list->GetItemCount() == 1; }, 30000))
                return window.EndDialog(1, false);
            // The long artist: one line within its cell, ending in "…".
            QuorvaneDownloadListCtrl& list = *window.list.Get();
            KvListCellInfo cell(&list, 0, CDownloadDlg::ColumnArtist);
            list.GetCellRectByIndex(0, CDownloadDlg::ColumnArtist, &cell.rect);
            list.GetCellInfo(cell);
            artistShown = dialogtest::Utf8(cell.text);
            KvRect textArea;
            cell.GetRects(0, nullptr, nullptr, &textArea);
            artistCell = textArea.Width();
            artistWidth = GetFontManager()
                              ->MeasureText(cell.text.GetString(), list.GetFont(), KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT)
                              .cx;
            list.UpdateWindow();
            window.UpdateWindow();
            const KvRect in = InDialog(window.list);
            const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window.GetHandle(), in.left + cell.rect.left,
                                                                in.top + cell.rect.top, cell.rect.Width(),
                                                                cell.rect.Height());
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x)
                {
                    const uint32_t p = shot.At(x, y);
                    if ((p >> 16 & 0xFF) < 128 && (p >> 8 & 0xFF) < 128 && (p & 0xFF) < 128)
                    {
                        textTop = textTop < 0 ? y : std::min(textTop, y);
                        textBottom = std::max(textBottom, y);
                    }
                }

            // The smallest size the window manager may give.
            long supplied = 0;
            haveHints = XGetWMNormalHints(m_display, window.GetHandle(), &hints, &supplied) && (hints.flags & PMinSize);
            if (haveHints)
            {
                window.SetWindowPos(0, 0, hints.min_width, hints.min_height, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE,
                                    nullptr);
                PumpUntil([&] { return window.GetWindowRect().Width() <= hints.min_width + 1; }, 5000);
                PumpUntil([] { return false; }, 500);
            }
            client = window.GetClientRect();
            listRows = window.list->GetItemArea(true).Height();
            for (auto control : {std::make_pair("Check For New Downloads", (KvWndPtr*)&window.checkButton),
                                 std::make_pair("Show Downloads", (KvWndPtr*)&window.showButton),
                                 std::make_pair("Settings", (KvWndPtr*)&window.settingsButton),
                                 std::make_pair("Change", (KvWndPtr*)&window.changeButton),
                                 std::make_pair("Username", (KvWndPtr*)&window.userNameStatic),
                                 std::make_pair("Help", (KvWndPtr*)&window.helpLink),
                                 std::make_pair("About", (KvWndPtr*)&window.aboutLink),
                                 std::make_pair("Logo", (KvWndPtr*)&window.logoStatic)})
            {
                placed.push_back({control.first, InDialog(*control.second)});
                KvSizeRequest request;
                request.flags = 4;
                idealWidths.push_back((*control.second)->GetIdealSize(&request).cx);
            }
            window.EndDialog(1, false);
        },
        60000);

    ASSERT_GT(artistCell, 0);
    EXPECT_LE(artistWidth, artistCell) << artistShown;
    ASSERT_GE(artistShown.size(), 3u);
    EXPECT_EQ("\xE2\x80\xA6", artistShown.substr(artistShown.size() - 3)) << artistShown;
    ASSERT_GE(textTop, 0) << "no text in the artist cell";
    EXPECT_LE(textBottom - textTop, 16) << "the name takes more than one line";

    ASSERT_TRUE(haveHints) << "the window gives the window manager no minimum size";
    EXPECT_GT(hints.min_width, 300);
    EXPECT_GE(listRows, QuorvaneDownloadListCtrl::RowHeight) << "no row of the list is left";
    ASSERT_EQ(8u, placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const KvRect& r = placed[i].second;
        EXPECT_GE(r.Width(), idealWidths[i]) << placed[i].first << " is cut";
        EXPECT_TRUE(r.left >= 0 && r.right <= client.right && r.top >= 0 && r.bottom <= client.bottom)
            << placed[i].first << " leaves the window";
        for (size_t j = 0; j < i; ++j)
        {
            KvRect both;
            EXPECT_FALSE(both.Intersect(r, placed[j].second)) << placed[i].first << " covers " << placed[j].first;
        }
    }
}

TEST(DownloadWindowBackOff, AMinuteDoublingToAnHour)
{
    const int expected[] = {60000, 120000, 240000, 480000, 960000, 1920000, 3600000, 3600000};
    for (int round = 0; round < 8; ++round)
        EXPECT_EQ(expected[round], CDownloadDlg::GetRetryDelayMs(round)) << round;
    EXPECT_EQ(3600000, CDownloadDlg::GetRetryDelayMs(1000));
}

} // namespace
