// The download window as a customer sees it, on a private Xvfb: the real
// window with its real workers against the store simulator over HTTPS, a
// catalogue of FLAC, WAV and AIFF tracks made now (some bought in other
// formats) and sent slowly, the release check pointed at the simulator by a
// product definition signed with the build's key, and what the screen shows
// read back from captures at places computed from the list's layout.
#include "DownloadWindowXSupport.h"

#include "downloader/KvDownloaderServices.h"
#include "downloader/QuorvaneDownloadListCtrl.h"
#include "ui/controls/KvButton.h"
#include "ui/menus/KvComboBox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace windowtest;

namespace {

namespace fs = std::filesystem;

const char kUser[] = "carol";
const char kPassword[] = "pw";
// Bytes a second of every track transfer: the smallest track takes about
// two seconds, the largest more than ten, so that transfers overlap for
// seconds however loaded the machine is.
const int kFileRate = 20000;

// One "transfer" line of the simulator's log.
struct Transfer
{
    bool start = false;
    std::string track;  // "order/index"
    bool operator==(const Transfer& o) const { return start == o.start && track == o.track; }
};

std::string Field(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t end = line.find('"', at + key.size());
    return line.substr(at + key.size(), end - at - key.size());
}

std::vector<Transfer> Transfers(const StoreSim& sim)
{
    std::vector<Transfer> out;
    for (const std::string& line : sim.Requests("transfer"))
    {
        Transfer t;
        t.start = Field(line, "event") == "start";
        t.track = Field(line, "order") + "/" + Field(line, "track");
        out.push_back(t);
    }
    return out;
}

// The transfer lines of the simulator's log as the test read them. The
// simulator logs a slowed transfer's end as its last slice goes out, so in
// the log an end comes before any start it made room for.
class TransferWatch
{
public:
    explicit TransferWatch(const StoreSim& sim) : m_sim(sim) {}
    // Reads the log; true when it grew.
    bool Poll()
    {
        const std::vector<Transfer> now = Transfers(m_sim);
        if (now.size() <= m_seen.size())
            return false;
        m_seen = now;
        return true;
    }
    const std::vector<Transfer>& Seen() const { return m_seen; }

private:
    const StoreSim& m_sim;
    std::vector<Transfer> m_seen;
};

// How the transfers overlapped: at every start, in the log's order, the
// transfers started so far less those ended before it.
struct Overlap
{
    int most = 0;
    int starts = 0;
    int ends = 0;
    // Ends before the start that went past the first `limit`; -1 without one.
    int endsByStartPastLimit = -1;
};

Overlap Follow(const std::vector<Transfer>& seen, int limit)
{
    Overlap o;
    for (const Transfer& s : seen)
    {
        if (!s.start)
        {
            ++o.ends;
            continue;
        }
        ++o.starts;
        o.most = std::max(o.most, o.starts - o.ends);
        if (o.starts == limit + 1)
            o.endsByStartPastLimit = o.ends;
    }
    return o;
}

// Transfers open at the end of a log.
int OpenTransfers(const std::vector<Transfer>& transfers)
{
    int open = 0;
    for (const Transfer& t : transfers)
        open += t.start ? 1 : -1;
    return open;
}

// What the generated catalogue holds, one entry per track in store order.
struct CatalogueTrack
{
    std::string album;
    std::string convert;
    std::string cover;  // the album's cover file
};

class DownloadWindowE2ETest : public DownloadWindowXTest
{
protected:
    static int HostId() { return 1; }

    void BeforeLibraries() override
    {
        // This process is the tool library's first host, as the program is:
        // the plug-ins registered below attach and detach as hosts of their
        // own, and the last detach of the first host shuts the library down.
        KvSetCurrentHostIdProc(&HostId);
        const std::string out = m_catalogue.Path();
        ASSERT_EQ(0, kvtest::RunQuiet({"python3", KV_GEN_CATALOG, "--out", out, "--user", kUser, "--password",
                                       kPassword, "--orders", "2", "--tracks", "4", "--seconds", "1"}))
            << "gen-catalog.py failed";
        // The state names its files relative to itself; the simulator's copy
        // lies elsewhere.
        std::string state = kvtest::ReadFile(out + "/state.json");
        for (const std::string folder : {"tracks/", "art/"})
            for (size_t at = state.find("\"" + folder); at != std::string::npos;
                 at = state.find("\"" + folder, at + out.size() + folder.size()))
                state.insert(at + 1, out + "/");
        const std::string listing = kvtest::RunOutput(
            {"python3", "-c",
             "import json, sys\n"
             "for o in json.load(open(sys.argv[1]))['orders']:\n"
             "  for a in o['albums']:\n"
             "    for t in a['tracks']:\n"
             "      print(t['valbum_title'] + '\\t' + t['convert'] + '\\t' + a['artwork_file'])\n",
             out + "/state.json"});
        std::istringstream lines(listing);
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (b != std::string::npos)
                m_tracksOfStore.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), out + "/" + line.substr(b + 1)});
        }
        ASSERT_EQ(10u, m_tracksOfStore.size()) << listing;

        const std::string definition = kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/data/Options.xml");
        const size_t v = definition.find("<Version>");
        ASSERT_NE(std::string::npos, v);
        const std::string version = definition.substr(v + 9, definition.find('<', v + 9) - v - 9);
        // The simulator answers the release check too, with this version as
        // the newest.
        StartStore(state, {"--release-version", version});
        if (HasFatalFailure())
            return;
        UseReleaseChannels(definition, "https://localhost:" + std::to_string(m_sim.Port()) +
                                           "/release/ReleaseChannels.txt");
        if (HasFatalFailure())
            return;

        // What the workers load: the player and the plug-ins (copies: they
        // load only from inside Plugins/) with the file types they read.
        const std::string install = ctltest::SharedInstall() + "/";
        std::error_code error;
        fs::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvPlayer.so", install + "libKvPlayer.so", error);
        fs::create_directories(install + "Plugins", error);
        for (const char* name : {"wavesource.so", "flacsource.so", "mp4source.so", "encodermain.so"})
        {
            fs::copy_file(std::string(KV_READER_LIB_DIR) + "Plugins/" + name, install + "Plugins/" + name,
                          fs::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        fs::copy_file(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/FileAssociations.xml",
                      install + "Default Resources/English/FileAssociations.xml", fs::copy_options::overwrite_existing,
                      error);
    }

    // The product definition of the install folder with its release channels
    // at the address, signed with the build's key.
    void UseReleaseChannels(std::string definition, const std::string& address)
    {
        const std::string open = "<ReleaseChannels>", close = "</ReleaseChannels>";
        const size_t from = definition.find(open), to = definition.find(close);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        definition.replace(from + open.size(), to - from - open.size(), address);
        kvtest::WriteFile(m_catalogue.File("Options.xml"), definition);
        // The install folder links the build's definition: the link goes,
        // never what it names.
        const std::string target = ctltest::SharedInstall() + "/Default Resources/English/Options.xml";
        fs::remove(target);
        ASSERT_EQ(0, kvtest::RunQuiet({KV_OPTIONS_SIGN, "sign", "--key", KV_OPTIONS_KEY, "--in",
                                       m_catalogue.File("Options.xml"), "--out", target}));
    }

    void SetUp() override
    {
        DownloadWindowXTest::SetUp();
        if (Stopped())
            return;
        // Settings go through the tool library, as in the program: the
        // encoder plug-in records itself there, where the workers look.
        KvSetOptionsHelperFactory(nullptr);
        KvDownloaderServicesOptions services;
        KvString problem;
        {
            // What the services and the plug-ins start keeps no connection
            // of its own to this test's server, which goes before they do.
            kvtest::ScopedDisplay noDisplay(nullptr);
            ASSERT_TRUE(KvStartDownloaderServices(services, &problem)) << Narrow(problem);
        }
        // Message boxes stay recorded whatever the services install.
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = &RecordMessageBox;
        hooks.showMessageBoxEx = &AnswerMessageBox;
        KvSetToolsServiceHooks(hooks);
        ASSERT_TRUE(LoadBarSkin());
        m_sim.SetControl("{\"file_rate\": " + std::to_string(kFileRate) + "}");
    }

    // The FLAC plug-in's decoders make a settings dialog object, which opens
    // a connection of the plug-in's own to the display; it outlives this
    // test's server and fails when the plug-in closes it at the process's
    // exit. Past this point that failure ends the process with the tests'
    // result instead of Xlib's 1.
    void TearDown() override
    {
        DownloadWindowXTest::TearDown();
        XSetIOErrorHandler(&LeftoverConnectionLost);
    }
    static int LeftoverConnectionLost(Display*)
    {
        _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }

    // The rectangle of a cell in the list's coordinates, from the layout:
    // rows of 48 below the header, the columns' widths side by side.
    static KvRect CellRect(QuorvaneDownloadListCtrl& list, int row, int column)
    {
        const KvRect area = list.GetItemArea(true);
        int widths[CDownloadDlg::ColumnCount];
        CDownloadDlg::GetColumnWidths(area.Width(), widths);
        int left = area.left;
        for (int c = 0; c < column; ++c)
            left += widths[c];
        const int top = area.top + row * QuorvaneDownloadListCtrl::RowHeight;
        return KvRect(left, top, left + widths[column], top + QuorvaneDownloadListCtrl::RowHeight);
    }

    // The list as shown now: what was changed is painted first, without
    // running the loop (which would let the workers change it again).
    kvtest::XCapture CaptureList(CDownloadDlg& window)
    {
        window.list->UpdateWindow();
        window.UpdateWindow();
        const KvRect r = InDialog(window.list);
        return kvtest::CaptureWindow(m_display, window.GetHandle(), r.left, r.top, r.Width(), r.Height());
    }

    // The percentage each row's status cell shows; -1 without a bar.
    static std::vector<int> Percentages(CDownloadDlg& window)
    {
        std::vector<int> out;
        for (int row = 0; row < window.GetRowCount(); ++row)
        {
            KvListCellInfo cell(window.list.Get(), row, CDownloadDlg::ColumnStatus);
            window.list->GetCellInfo(cell);
            out.push_back(cell.progress);
        }
        return out;
    }

    // Makes the window tall enough for every row, all of it on the screen
    // (a capture takes only what is there).
    bool ShowAllRows(CDownloadDlg& window, int rows)
    {
        const KvRect r = window.GetWindowRect();
        window.SetWindowPos(0, 0, r.Width(), r.Height() + 400, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE, nullptr);
        return PumpUntil([&] { return window.list->GetItemArea(true).Height() >= rows * 48; }, 10000);
    }

    kvtest::TempDir m_catalogue;
    std::vector<CatalogueTrack> m_tracksOfStore;
};

// The status cells of a capture of the list: each row's bar.
std::vector<CellBar> StatusBars(const kvtest::XCapture& shot, const std::vector<KvRect>& cells)
{
    std::vector<CellBar> bars;
    for (const KvRect& cell : cells)
        bars.push_back(MeasureBar(shot, cell));
    return bars;
}

// The colour of a capture pixel as close to the expected as each channel.
int ColourDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

TEST_F(DownloadWindowE2ETest, DownloadsThreeAtOnceShowingCoversAndBarsAndOpensTheFolderAtTheEnd)
{
    RecordingOpener opener;
    const std::string folder = m_downloads.Path() + "/";
    StoreOptions(folder, 3, true, kUser, kPassword);
    WindowProbe window;
    const int rows = int(m_tracksOfStore.size());
    TransferWatch watch(m_sim);

    bool laidOut = false;
    std::vector<KvRect> statusCells, artworkCells;
    std::vector<std::string> albums;
    // The sample taken while three transfers ran.
    std::vector<CellBar> barsWhileThree;
    std::vector<int> percentsWhileThree;
    std::vector<Transfer> logWhileThree;
    // Pixels that changed after it, and those of them outside status cells.
    int changed = 0, changedElsewhere = 0;
    kvtest::XCapture first;
    std::vector<std::string> statusAtEnd;
    std::vector<CellBar> barsAtEnd;
    size_t checksAtEnd = 0;
    std::vector<std::string> openedAtEnd;
    int finishedAtEnd = 0;

    RunShown(
        window,
        [&] {
            // The first check runs from the window's own timer.
            if (!PumpUntil([&] { return window.GetRowCount() == rows && window.list.IsValid() &&
                                        window.list->GetItemCount() == rows; }, 60000))
                return;
            if (!ShowAllRows(window, rows))
                return;
            QuorvaneDownloadListCtrl& list = *window.list.Get();
            laidOut = true;
            for (int row = 0; row < rows; ++row)
            {
                statusCells.push_back(CellRect(list, row, CDownloadDlg::ColumnStatus));
                artworkCells.push_back(CellRect(list, row, CDownloadDlg::ColumnArtwork));
                KvRect known;
                list.GetCellRectByIndex(row, CDownloadDlg::ColumnStatus, &known);
                laidOut = laidOut && known == statusCells.back();
                albums.push_back(dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnAlbum)));
            }

            // Three transfers open, none started or ended for a while: the
            // screen then shows exactly their bars.
            std::vector<Transfer> last = Transfers(m_sim);
            watch.Poll();
            auto steady = std::chrono::steady_clock::now();
            PumpUntil(
                [&] {
                    const std::vector<Transfer> now = Transfers(m_sim);
                    if (!(now == last))
                    {
                        last = now;
                        steady = std::chrono::steady_clock::now();
                        return false;
                    }
                    watch.Poll();
                    if (OpenTransfers(now) != 3 ||
                        std::chrono::steady_clock::now() - steady < std::chrono::milliseconds(500))
                        return false;
                    const std::vector<int> percents = Percentages(window);
                    const kvtest::XCapture shot = CaptureList(window);
                    if (!(Transfers(m_sim) == now))
                        return false;
                    barsWhileThree = StatusBars(shot, statusCells);
                    percentsWhileThree = percents;
                    logWhileThree = now;
                    first = shot;
                    return true;
                },
                120000);

            // A later capture differs from it only where a status changed.
            // A worker reports its progress at most twice a second, so the
            // list is captured again until something moved, for as long as
            // several reports take.
            if (!first.IsEmpty())
            {
                PumpUntil(
                    [&] {
                        const kvtest::XCapture second = CaptureList(window);
                        changed = changedElsewhere = 0;
                        for (int y = 0; y < std::min(first.height, second.height); ++y)
                            for (int x = 0; x < std::min(first.width, second.width); ++x)
                            {
                                if (first.At(x, y) == second.At(x, y))
                                    continue;
                                ++changed;
                                bool inStatus = false;
                                for (const KvRect& cell : statusCells)
                                    inStatus = inStatus || cell.Contains(KvPoint(x, y));
                                changedElsewhere += inStatus ? 0 : 1;
                            }
                        return changed > 0;
                    },
                    5000);
            }

            // Every track ends, then the folder opens and a new check runs.
            const size_t checksBefore = m_sim.Requests("openOrders.php").size();
            const auto allEnded = [&] {
                watch.Poll();
                for (int row = 0; row < rows; ++row)
                {
                    const std::string status = dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnStatus));
                    if (status == "Failed")
                        return true;
                    if (status != "Finished")
                        return false;
                }
                return window.RunningCount() == 0;
            };
            PumpUntil(allEnded, 300000);
            PumpUntil([&] { return !opener.Opened().empty() && m_sim.Requests("openOrders.php").size() > checksBefore; },
                      20000);
            PumpUntil([] { return false; }, 500);
            for (int row = 0; row < rows; ++row)
                statusAtEnd.push_back(dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnStatus)));
            barsAtEnd = StatusBars(CaptureList(window), statusCells);
            checksAtEnd = m_sim.Requests("openOrders.php").size() - checksBefore;
            openedAtEnd = opener.Opened();
            finishedAtEnd = window.finished;
            window.EndDialog(1, false);
        },
        600000);

    ASSERT_TRUE(laidOut) << "the rows did not come, or their cells are not where the layout puts them";

    // The covers, each row its album's, in column 0.
    ASSERT_FALSE(first.IsEmpty()) << "no moment with three transfers open came";
    std::map<std::string, uint32_t> coverColours;
    for (const CatalogueTrack& track : m_tracksOfStore)
    {
        // ImageMagick gives 8 or 16 bits a channel.
        const std::string hex = kvtest::RunOutput({"convert", track.cover, "-format", "%[hex:p{10,10}]", "info:"});
        const size_t digits = hex.size() >= 12 ? 4 : 2;
        uint32_t colour = 0;
        for (size_t c = 0; c < 3 && (c + 1) * digits <= hex.size(); ++c)
            colour = colour << 8 | uint32_t(std::strtoul(hex.substr(c * digits, 2).c_str(), nullptr, 16));
        coverColours[track.album] = colour;
    }
    for (int row = 0; row < rows; ++row)
    {
        ASSERT_TRUE(coverColours.count(albums[size_t(row)])) << albums[size_t(row)];
        const uint32_t expected = coverColours[albums[size_t(row)]];
        const KvRect& cell = artworkCells[size_t(row)];
        for (const KvPoint& at : {KvPoint(8, 8), KvPoint(39, 39), KvPoint(8, 39)})
            EXPECT_LE(ColourDistance(expected, first.At(cell.left + at.x, cell.top + at.y)), 4)
                << "row " << row << " at " << at.x << "," << at.y << ": " << std::hex
                << first.At(cell.left + at.x, cell.top + at.y) << " for " << expected;
    }

    // Three transfers open: exactly three bars, each front as wide as its
    // percentage within a pixel, ending 5 pixels inside the cell.
    EXPECT_EQ(3, OpenTransfers(logWhileThree));
    int shown = 0;
    for (int row = 0; row < rows; ++row)
    {
        const CellBar& bar = barsWhileThree[size_t(row)];
        const int percent = percentsWhileThree[size_t(row)];
        if (!bar.Shown())
        {
            EXPECT_LT(percent, 0) << "row " << row << " shows no bar at " << percent << "%";
            continue;
        }
        ++shown;
        const int whole = bar.back + bar.front;
        EXPECT_EQ(whole, bar.last - bar.first + 1) << "row " << row << ": the bar has a gap";
        EXPECT_NEAR(whole * percent / 100.0, bar.front, 1.0) << "row " << row << ": " << bar.front << " of " << whole
                                                            << " at " << percent << "%";
        EXPECT_EQ(statusCells[size_t(row)].right - 6, bar.last) << "row " << row;
        EXPECT_GT(bar.first, statusCells[size_t(row)].left + 5) << "row " << row << ": the bar follows the text";
    }
    EXPECT_EQ(3, shown);

    EXPECT_GT(changed, 0) << "nothing moved in 5 s while three transfers ran";
    EXPECT_EQ(0, changedElsewhere) << "of " << changed << " changed pixels";

    // Never more than three at once, the fourth only after one ended.
    watch.Poll();
    const Overlap overlap = Follow(watch.Seen(), 3);
    EXPECT_EQ(3, overlap.most);
    EXPECT_EQ(rows, overlap.starts);
    EXPECT_EQ(rows, overlap.ends);
    EXPECT_GE(overlap.endsByStartPastLimit, 1) << "the fourth transfer started before one ended";

    // The end: every row finished without a bar, the folder opened once with
    // its URL, and a new check.
    EXPECT_EQ(std::vector<std::string>(size_t(rows), "Finished"), statusAtEnd);
    ASSERT_EQ(size_t(rows), barsAtEnd.size());
    for (int row = 0; row < rows; ++row)
        EXPECT_FALSE(barsAtEnd[size_t(row)].Shown()) << "row " << row;
    EXPECT_EQ(std::vector<std::string>{"file://" + folder}, openedAtEnd);
    EXPECT_GE(checksAtEnd, 1u);
    EXPECT_EQ(rows, finishedAtEnd);

    // The release check asked the simulator, not the world.
    bool askedFeed = false;
    for (const std::string& line : m_sim.Requests("release"))
        askedFeed = askedFeed || Field(line, "outcome") == "feed";
    EXPECT_TRUE(askedFeed) << "the release check did not reach the local server";

    // The files, each in its bought format and whole by the tools of that
    // format.
    std::multiset<std::string> kinds, expectedKinds;
    const std::map<std::string, std::string> extensionOf = {
        {"flac", ".flac"}, {"alac", ".m4a"}, {"wav", ".wav"}, {"aiff", ".aif"}};
    for (const CatalogueTrack& track : m_tracksOfStore)
        expectedKinds.insert(extensionOf.at(track.convert));
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        const std::string extension = entry.path().extension().string();
        kinds.insert(extension);
        if (extension == ".flac")
            EXPECT_EQ(0, kvtest::RunQuiet({"flac", "-t", "-s", path})) << path;
        else if (extension == ".m4a")
            EXPECT_NE(std::string::npos,
                      kvtest::RunOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", path})
                          .find("codec_name=alac"))
                << path;
        else
            EXPECT_EQ(0, kvtest::RunQuiet({"sox", "--i", path})) << path;
    }
    EXPECT_EQ(expectedKinds, kinds);
}

TEST_F(DownloadWindowE2ETest, FiveChosenInTheSettingsRunFiveTransfersAtTheNextCheck)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string folder = m_downloads.Path() + "/";
    StoreOptions(folder, 3, false, kUser, kPassword);
    // The first check meets a failing store: the credentials dialog asks
    // again, and the customer cancels it.
    m_sim.SetControl("{\"status_500\": [\"openOrders.php\"], \"file_rate\": " + std::to_string(kFileRate) + "}");
    WindowProbe window;
    const int rows = int(m_tracksOfStore.size());
    TransferWatch watch(m_sim);
    // Set before the window runs: its first check opens the dialog from the
    // window's own timer, possibly before the steps below start.
    WhenDialogShows([&](KvPasswordPopupWnd& p) { ClickControl(p.cancelButton); });
    int rowsAfterFailure = -1, dialogsAfterFailure = -1;
    std::string shownMaximum;
    std::vector<std::string> statusAtEnd;
    std::function<void()> poll;
    RunShown(
        window,
        [&] {
            if (!PumpUntil([&] { return m_dialogs == 1 && !m_sim.Requests("openOrders.php").empty(); }, 30000))
                return;
            PumpUntil([] { return false; }, 500);
            rowsAfterFailure = window.GetRowCount();
            dialogsAfterFailure = m_dialogs;
            m_sim.SetControl("{\"file_rate\": " + std::to_string(kFileRate) + "}");

            // "5" in the settings dialog, then OK; polled from a timer so
            // that the dialog's modal run is not nested inside the poll.
            poll = [&] {
                QuorvaneDownloadOptionsWnd* options = window.shownOptions;
                if (!options || !options->IsWindowVisible(false, true) || !options->FindBuffer() ||
                    !options->maximumCombo.IsValid())
                {
                    Later(50, poll);
                    return;
                }
                shownMaximum = dialogtest::Utf8(options->maximumCombo->GetSelectionText());
                options->maximumCombo->SelectItemByText(L"5");
                PumpUntil([] { return false; }, 300);
                ClickControl(options->okButton);
            };
            Later(50, poll);
            ClickControl(window.settingsButton);
            if (!PumpUntil([&] { return window.optionsResult != 0 && window.shownOptions == nullptr; }, 20000))
                return;

            // The next check: the cancelled dialog left no account hash, so
            // the dialog asks again; the password typed, OK.
            WhenDialogShows([&](KvPasswordPopupWnd& p) {
                ClickControl(p.passwordEdit);
                FocusedOn(p.passwordEdit);
                Type(kPassword);
                PumpUntil([&] { return dialogtest::Utf8(p.passwordEdit->GetWindowText()) == kPassword; }, 3000);
                ClickControl(p.okButton);
            });
            PumpUntil([] { return false; }, 800);
            ClickControl(window.checkButton);
            if (!PumpUntil([&] { return window.GetRowCount() == rows; }, 60000))
            {
                std::string checks;
                for (const std::string& line : m_sim.Requests("openOrders.php"))
                    checks += Field(line, "outcome") + "; ";
                ADD_FAILURE() << "the check after the settings gave " << window.GetRowCount() << " rows; dialogs "
                              << m_dialogs << "; checks: " << checks;
                window.EndDialog(1, false);
                return;
            }
            PumpUntil(
                [&] {
                    watch.Poll();
                    if (window.GetRowCount() != rows)
                        return false;
                    for (int row = 0; row < rows; ++row)
                    {
                        const std::string status =
                            dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnStatus));
                        if (status == "Failed")
                            return true;
                        if (status != "Finished")
                            return false;
                    }
                    return window.RunningCount() == 0;
                },
                300000);
            for (int row = 0; row < window.GetRowCount(); ++row)
                statusAtEnd.push_back(dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnStatus)));
            window.EndDialog(1, false);
        },
        600000);

    EXPECT_EQ(0, rowsAfterFailure) << "a failed check adds no row";
    EXPECT_EQ(1, dialogsAfterFailure);
    EXPECT_EQ(1, window.optionsResult);
    EXPECT_EQ("3", shownMaximum);
    QuorvaneDownloadOptions saved;
    EXPECT_EQ(5, saved.maximumConcurrent);
    EXPECT_EQ(std::vector<std::string>(size_t(rows), "Finished"), statusAtEnd);

    // Five at once, never more, the sixth only after one ended.
    watch.Poll();
    const Overlap overlap = Follow(watch.Seen(), 5);
    EXPECT_EQ(5, overlap.most);
    EXPECT_EQ(rows, overlap.starts);
    EXPECT_GE(overlap.endsByStartPastLimit, 1) << "the sixth transfer started before one ended";
}

} // namespace
