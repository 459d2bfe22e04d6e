// The download window's logic without a display, against the store
// simulator: its options, the cells it shows for a worker, the columns it
// lays out, and how it starts, stops and follows up on downloads (with
// workers on their own threads whose bodies the test releases).
#include "DownloadWindowSupport.h"

#include "downloader/CXMLParameterHelper.h"
#include "downloader/QuorvaneDownloadListCells.h"
#include "downloader/QuorvaneDownloadOptionsWnd.h"
#include "settings/KvOptionsKey.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include <filesystem>

using namespace windowtest;

namespace {

std::string U8(const KvString& text)
{
    return Narrow(text);
}

class DownloadWindowTest : public HeadlessStoreSimFixture
{
protected:
    void StartStore(const std::string& state)
    {
        ASSERT_TRUE(m_sim.Start(*s_certs, state)) << "store simulator did not start";
        WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)), m_sim.BaseURL());
    }
    size_t OrderChecks() const { return m_sim.Requests("openOrders.php").size(); }

    TempDir m_tracks;
    TempDir m_downloads;
};

TEST_F(DownloadWindowTest, OptionsOfAFirstStartAndTheirFolderRule)
{
    QuorvaneDownloadOptions first;
    EXPECT_EQ("", U8(first.userName));
    EXPECT_EQ("", U8(first.password));
    EXPECT_EQ(std::string(getenv("HOME")) + "/Music/Quorvane/", U8(first.downloadFolder.GetPath()));
    EXPECT_EQ(3, first.maximumConcurrent);
    EXPECT_TRUE(first.openFolderWhenComplete);

    const std::string fallback = U8(QuorvaneDownloadOptions::GetDefaultDownloadFolder());
    const struct
    {
        const wchar_t* stored;
        std::string loaded;
    } cases[] = {
        {L"", fallback},
        {L"quorvane", fallback},
        {L"QUORVANE/Music", fallback},
        {L"Quorvane...", fallback},
        {L"/x/Quorvane", "/x/Quorvane"},
        {L"/srv/music/", "/srv/music/"},
        {L"elsewhere", "elsewhere"},
    };
    for (const auto& c : cases)
    {
        {
            KvOptionsKey key(L"Properties");
            key.WriteString(L"Download Folder", c.stored);
        }
        QuorvaneDownloadOptions loaded;
        EXPECT_EQ(c.loaded, U8(loaded.downloadFolder.GetPath())) << Narrow(c.stored);
    }
}

TEST_F(DownloadWindowTest, OptionsSaveEverythingAndThePasswordOnlyEnciphered)
{
    {
        QuorvaneDownloadOptions options;
        options.userName = L"erin";
        options.password = L"Secret-Pass-42";
        options.downloadFolder = KvFilename(L"/data/tracks/");
        options.maximumConcurrent = 5;
        options.openFolderWhenComplete = false;
        ASSERT_TRUE(options.Save());
    }
    const std::string file = UserSettingsFile();
    ASSERT_FALSE(file.empty());
    const std::string stored = ReadFile(file);
    EXPECT_EQ(std::string::npos, stored.find("Secret-Pass-42")) << "the password is stored in the clear";
    EXPECT_NE(std::string::npos, stored.find("erin"));

    QuorvaneDownloadOptions loaded;
    EXPECT_EQ("erin", U8(loaded.userName));
    EXPECT_EQ("Secret-Pass-42", U8(loaded.password));
    EXPECT_EQ("/data/tracks/", U8(loaded.downloadFolder.GetPath()));
    EXPECT_EQ(5, loaded.maximumConcurrent);
    EXPECT_FALSE(loaded.openFolderWhenComplete);
    KvOptionsKey key(L"Properties");
    EXPECT_NE("Secret-Pass-42", U8(key.ReadString(L"Password")));
    EXPECT_EQ(0, key.ReadInt(L"Complete - Open Download Folder", -1));
}

TEST_F(DownloadWindowTest, SettingsDialogChoicesAndItsOKChecks)
{
    EXPECT_EQ("1", U8(QuorvaneDownloadOptionsWnd::GetMaximumItemText(0)));
    EXPECT_EQ("7", U8(QuorvaneDownloadOptionsWnd::GetMaximumItemText(6)));
    const struct
    {
        int stored;
        int item;
    } selections[] = {{5, 4}, {1, 0}, {7, 6}, {9, -1}, {0, -1}, {-2, -1}};
    for (const auto& s : selections)
        EXPECT_EQ(s.item, QuorvaneDownloadOptionsWnd::GetMaximumItemIndex(s.stored)) << s.stored;

    QuorvaneDownloadOptions options;
    options.maximumConcurrent = 4;
    QuorvaneDownloadOptionsWnd dialog(&options);
    const KvString before = options.downloadFolder.GetPath();
    EXPECT_FALSE(dialog.Apply(L"relative/folder", false, L"2"));
    EXPECT_FALSE(dialog.Apply(L"", false, L"2"));
    EXPECT_EQ(U8(before), U8(options.downloadFolder.GetPath()));
    EXPECT_EQ(4, options.maximumConcurrent) << "a refused folder stores nothing";

    // Missing parents are made; a folder keeps its trailing '/'.
    const std::string deep = m_downloads.File("a/b/c");
    EXPECT_TRUE(dialog.Apply(Wide(deep).c_str(), false, L"6"));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(deep + "/", U8(options.downloadFolder.GetPath()));
    EXPECT_EQ(6, options.maximumConcurrent);
    EXPECT_FALSE(options.openFolderWhenComplete);

    // A text that is not 1 to 7 keeps the old limit, so that downloads
    // never stop starting.
    for (const wchar_t* text : {L"", L"0", L"12", L"many"})
    {
        EXPECT_TRUE(dialog.Apply(Wide(deep).c_str(), true, text));
        EXPECT_EQ(6, options.maximumConcurrent) << Narrow(text);
    }
    QuorvaneDownloadOptions saved;
    EXPECT_EQ(6, saved.maximumConcurrent);
    EXPECT_TRUE(saved.openFolderWhenComplete);
}

TEST_F(DownloadWindowTest, StatusCellText)
{
    const struct
    {
        const wchar_t* status;
        float download;
        float conversion;
        const char* text;  // the cell's text, or the bag's "Text"
        int percent;       // -1: a plain text
    } cases[] = {
        {L"Downloading...", 0.425f, 0, "Downloading 43%", 43},
        {L"Downloading...", 0.42f, 0, "Downloading 42%", 42},
        {L"Downloading...", 0, 0, "Downloading...", -1},
        {L"Downloading...", 0.995f, 0, "Downloading 100%", 100},
        {L"Downloading...", 1.2f, 0, "Downloading 100%", 100},
        {L"Downloading...", 0.004f, 0.5f, "Downloading 0%", 0},
        {L"Processing...", 0.9f, 0.25f, "Processing 25%", 25},
        {L"Processing...", 0.9f, 0, "Processing...", -1},
        {L"Finished", 1, 1, "Finished", -1},
        {L"Ready to download", 0.5f, 0.5f, "Ready to download", -1},
    };
    for (const auto& c : cases)
    {
        const KvString cell = CDownloadDlg::FormatStatusText(c.status, c.download, c.conversion);
        if (c.percent < 0)
        {
            EXPECT_EQ(c.text, U8(cell)) << Narrow(c.status);
            continue;
        }
        ASSERT_TRUE(CXMLParameterHelper::IsParameterText(cell.GetString())) << U8(cell);
        CXMLParameterHelper bag(cell.GetString());
        EXPECT_EQ(c.text, U8(bag.GetString(L"Text"))) << Narrow(c.status) << " " << c.download;
        EXPECT_EQ(c.percent, bag.GetInt(L"ProgressPercentage", -1)) << Narrow(c.status) << " " << c.download;
    }
}

TEST_F(DownloadWindowTest, StatusCellsOfTheList)
{
    const auto bag = [](std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> items) {
        CXMLParameterHelper helper;
        for (const auto& item : items)
            helper.SetString(item.first, item.second);
        return helper.ToXML();
    };
    const struct
    {
        KvString column;
        const char* text;
        int percent;
    } cases[] = {
        {L"Finished", "Finished", -1},
        {L"", "", -1},
        {CDownloadDlg::FormatStatusText(L"Downloading...", 0.425f, 0), "Downloading 43%", 43},
        {bag({{L"Text", L"Downloading 0%"}, {L"ProgressPercentage", L"0"}}), "Downloading 0%", 0},
        {bag({{L"ProgressPercentage", L"61"}}), "", 61},
        {bag({{L"Text", L"Waiting"}}), "Waiting", -1},
        // The bag's mark in any case; anything else is plain text.
        {L"<xmlph version=\"1.0\"><Item Name=\"Text\">a</Item><Item Name=\"ProgressPercentage\">5</Item></xmlph>",
         "a", 5},
        {L"<XMLP version=\"1.0\">", "<XMLP version=\"1.0\">", -1},
    };
    for (const auto& c : cases)
    {
        KvString text = L"unchanged";
        int percent = 12345;
        KvReadDownloadStatusCell(c.column, text, percent);
        EXPECT_EQ(c.text, U8(text)) << U8(c.column);
        EXPECT_EQ(c.percent, percent) << U8(c.column);
    }
}

TEST_F(DownloadWindowTest, FormatCellTextAndColumns)
{
    const struct
    {
        const wchar_t* format;
        bool converted;
        const wchar_t* extension;
        const char* text;
    } cases[] = {
        {L"m4a", false, L"", "ALAC"},
        {L"flac", false, L"", "FLAC"},
        {L"wav", true, L"m4a", "ALAC"},
        {L"aiff", true, L"wav", "WAV"},
        {L"wav", true, L"", "WAV"},
        {L"wav", false, L"flac", "WAV"},
        {L"", false, L"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, U8(CDownloadDlg::FormatFormatText(c.format, c.converted, c.extension))) << Narrow(c.format);

    int widths[CDownloadDlg::ColumnCount];
    CDownloadDlg::GetColumnWidths(1000, widths);
    EXPECT_EQ((std::vector<int>{48, 166, 166, 285, 95, 238}), std::vector<int>(widths, widths + 6));
}

TEST_F(DownloadWindowTest, StartsInListOrderUpToTheLimitAndNeverRestarts)
{
    StartStore(OneOrderState(m_tracks, FlacTracks(10)));
    StoreOptions(m_downloads.Path() + "/", 3, true);
    RecordingOpener opener;
    GatedWindow window;
    ASSERT_TRUE(window.CheckForNewDownloads());
    ASSERT_EQ(10, window.GetRowCount());
    EXPECT_EQ("Track 1", U8(window.GetRowText(0, CDownloadDlg::ColumnTrack)));
    EXPECT_EQ("The Artist", U8(window.GetRowText(9, CDownloadDlg::ColumnArtist)));
    EXPECT_EQ("The Album", U8(window.GetRowText(9, CDownloadDlg::ColumnAlbum)));
    EXPECT_EQ("44.1 kHz FLAC", U8(window.GetRowText(4, CDownloadDlg::ColumnFormat)));
    EXPECT_EQ("Ready to download", U8(window.GetRowText(4, CDownloadDlg::ColumnStatus)));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), window.StartedRows());

    // One ending by itself starts the fourth, and only that one.
    window.Worker(1)->Release();
    ASSERT_TRUE(PumpUntil([&] { return window.StartedRows().size() == 4; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), window.StartedRows());
    EXPECT_EQ(1, window.finished);
    EXPECT_EQ(3, window.RunningCount());

    // Stopped workers end without a finished report and never start again;
    // nothing else starts either.
    ASSERT_TRUE(window.StopAllDownloads(false));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(1, window.finished);
    EXPECT_EQ(0, window.RunningCount());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), window.StartedRows());
    for (int row : {0, 2, 3})
        EXPECT_EQ(1, window.Worker(row)->GetStartCount());

    // The rest start three at a time as they end; after the last one the
    // folder opens (the option is set) and a new check follows.
    const size_t checks = OrderChecks();
    window.StartPendingDownloads();
    for (int row = 4; row < 10; ++row)
    {
        ASSERT_TRUE(PumpUntil([&] { return window.Worker(row)->IsRunning() || window.Worker(row)->GetStartCount(); }))
            << row;
        window.Worker(row)->Release();
    }
    ASSERT_TRUE(PumpUntil([&] { return OrderChecks() > checks; }));
    EXPECT_EQ(10, window.GetRowCount()) << "the follow-up check finds nothing new";
    EXPECT_EQ(std::vector<std::string>{"file://" + m_downloads.Path() + "/"}, opener.Opened());
}

TEST_F(DownloadWindowTest, WithoutTheOptionTheFolderStaysClosedButTheCheckFollows)
{
    StartStore(OneOrderState(m_tracks, FlacTracks(2)));
    StoreOptions(m_downloads.Path() + "/", 3, false);
    RecordingOpener opener;
    GatedWindow window;
    ASSERT_TRUE(window.CheckForNewDownloads());
    const size_t checks = OrderChecks();
    window.Worker(0)->Release();
    window.Worker(1)->Release();
    ASSERT_TRUE(PumpUntil([&] { return OrderChecks() > checks; }));
    EXPECT_EQ(2, window.finished);
    EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(DownloadWindowTest, ALimitBelowOneStillStartsOne)
{
    StartStore(OneOrderState(m_tracks, FlacTracks(3)));
    StoreOptions(m_downloads.Path() + "/", 0, false);
    GatedWindow window;
    ASSERT_TRUE(window.CheckForNewDownloads());
    EXPECT_EQ((std::vector<int>{0}), window.StartedRows());
    window.Worker(0)->Release();
    ASSERT_TRUE(PumpUntil([&] { return window.StartedRows().size() == 2; }));
    window.StopAllDownloads(false);
}

TEST_F(DownloadWindowTest, AnEmptyCheckAddsNoRowAndARefusedOneKeepsTheOptionsName)
{
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": []}");
    StoreOptions(m_downloads.Path() + "/", 3, true);
    GatedWindow window;
    EXPECT_TRUE(window.CheckForNewDownloads());
    EXPECT_EQ(0, window.GetRowCount());

    // A refused log-in with no prompt to show gives up: no rows, the
    // stored account unchanged.
    StoreOptions(m_downloads.Path() + "/", 3, true, "carol", "wrong");
    GatedWindow refused;
    EXPECT_FALSE(refused.CheckForNewDownloads());
    EXPECT_EQ(0, refused.GetRowCount());
    EXPECT_EQ("carol", U8(refused.GetOptions().userName));
}

TEST_F(DownloadWindowTest, ChangeEndsWithoutChangesWhenTheStopIsDeclinedOrTheAccountStays)
{
    StartStore(OneOrderState(m_tracks, FlacTracks(2)));
    StoreOptions(m_downloads.Path() + "/", 3, false);
    GatedWindow window;
    ASSERT_TRUE(window.CheckForNewDownloads());
    const size_t checks = OrderChecks();
    // No message box can answer Yes here: the stop is declined.
    window.OnChangeAccount();
    EXPECT_EQ(2, window.RunningCount());
    EXPECT_EQ(2, window.GetRowCount());
    window.Worker(0)->Release();
    window.Worker(1)->Release();
    ASSERT_TRUE(PumpUntil([&] { return OrderChecks() > checks; }));
    // Nothing runs: the credentials prompt cannot be shown, the account
    // stays, and so do the rows.
    window.OnChangeAccount();
    EXPECT_EQ(2, window.GetRowCount());
    EXPECT_EQ("carol", U8(window.GetOptions().userName));
    EXPECT_EQ(OrderChecks(), checks + 1);
}

TEST_F(DownloadWindowTest, WorkersGetACopyOfTheFolderAndADeletedWindowTakesNoMessage)
{
    StartStore(OneOrderState(m_tracks, FlacTracks(3)));
    StoreOptions(m_downloads.Path() + "/", 3, true);
    {
        GatedWindow window;
        EXPECT_EQ(m_downloads.Path() + "/", U8(window.GetDownloadFolder()));
        ASSERT_TRUE(window.CheckForNewDownloads());
        // Ends queued for the main thread, then the window goes with them.
        window.Worker(0)->Release();
        window.Worker(1)->Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Nothing left to deliver reaches the deleted window or its workers.
    PumpUntil([] { return false; }, 200);
}

} // namespace
