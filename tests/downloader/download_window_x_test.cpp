// The download window on a private Xvfb against the store simulator: its
// first check runs from its own timer, the workers' messages come through
// the window's event loop, and a close request while downloads run asks
// first (recorded through the message-box hooks).
#include "DownloadWindowXSupport.h"

#include "downloader/QuorvaneDownloadListCells.h"
#include "downloader/QuorvaneDownloadListCtrl.h"
#include "system/IKvImage.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvComboBox.h"
#include "ui/controls/KvFilenameWnd.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/controls/KvStatic.h"

#include <algorithm>
#include <filesystem>

using namespace dialogtest;

namespace {

using windowtest::DownloadWindowXTest;

// Ten tracks against a limit of three give the arithmetic of this test: rows 0 to 2 start at the
// first check, one release lets row 3 in, and three workers are running again when the first close
// request arrives.
TEST_F(DownloadWindowXTest, TheEventLoopRunsTheWorkersAndACloseRequestAsksFirst)
{
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(10)));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    // Everything is recorded inside the callback and checked after the window has gone. The
    // starting values are ones the checks reject, so an early return from the callback fails the
    // test instead of passing it.
    std::vector<int> firstStarted, afterOneEnded;
    int runningAfterNo = -1;
    bool openAfterNo = false;
    std::string title, user;
    const int result = RunShown(window, [&] {
        // The first check runs from the window's own timer.
        if (!PumpUntil([&] { return window.GetRowCount() == 10; }, 10000))
            return;
        title = Utf8(window.GetWindowText());
        user = window.userNameStatic.IsValid() ? Utf8(window.userNameStatic->GetWindowText()) : "<none>";
        firstStarted = window.StartedRows();
        // The gated workers hold their slots until released. Ending the one on row 2 frees one
        // slot of three, so the started rows grow from 0, 1, 2 to 0, 1, 2, 3.
        window.Worker(2)->Release();
        // The result is not checked here: if row 3 never starts, the comparison of afterOneEnded
        // fails with the actual list.
        PumpUntil([&] { return window.StartedRows().size() == 4; }, 5000);
        afterOneEnded = window.StartedRows();

        // 7 is the No button of a message box and 6 is Yes. The answer must be in place before the
        // close request, because the hook replies as soon as the question comes up.
        Answer() = 7;
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !Boxes().empty(); }, 3000);
        // A condition that is never true makes this a plain 200 ms of message pumping. A wrong
        // reaction to No, such as stopping workers or closing, gets its time to happen before the
        // state is read.
        PumpUntil([] { return false; }, 200);
        runningAfterNo = window.RunningCount();
        openAfterNo = window.IsWindow();

        Answer() = 6;
        // The second request has to ask again, which is why two boxes are expected at the end.
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !window.IsWindow(); }, 5000);
    });
    // 99 is the result that stands for a window still open when the run was given up.
    EXPECT_NE(99, result) << "the window did not close";
    EXPECT_EQ("Quorvane Downloader", title);
    EXPECT_EQ("carol", user);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), firstStarted);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), afterOneEnded);
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("Confirm Stop Downloads", Boxes()[0].caption);
    EXPECT_EQ("This will stop any pending downloads.\r\n\r\nAre you sure you want to continue?", Boxes()[0].text);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(3, runningAfterNo) << "No keeps the downloads running";
    // After Yes nothing may still run, and the count of finished workers stays at the single one
    // released by hand, although three more were stopped.
    EXPECT_EQ(0, window.RunningCount());
    EXPECT_EQ(1, window.finished) << "stopped workers report no end of their own";
}

// The counterpart of the test above: an account without orders has no rows and no workers, so the
// close request must go through without a box.
TEST_F(DownloadWindowXTest, ClosingWithNothingRunningAsksNothing)
{
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": []}");
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    RunShown(window, [&] {
        // Closing before the first check has reached the store would prove little, so the test
        // waits for that request and then pumps another 100 ms for the reply to be handled.
        PumpUntil([&] { return m_sim.Requests("openOrders.php").size() == 1; }, 10000);
        PumpUntil([] { return false; }, 100);
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !window.IsWindow(); }, 5000);
    });
    // Checked after the run, since the wait inside the callback can also end by its timeout.
    EXPECT_FALSE(window.IsWindow());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(0, window.GetRowCount());
}

// Calls GetArtworkImage directly, without showing the window. The order has one album per picture
// file, so the album number in the address is also the index into files.
TEST_F(DownloadWindowXTest, ArtworkIsFetchedOnceScaledAndRefusedWhenUnsafe)
{
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "300x300", "xc:#3366cc", m_tracks.File("square.png")}));
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "200x100", "gradient:red-blue", m_tracks.File("wide.png")}));
    // A PNG header that declares a picture of 10^10 pixels.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
    // The header is followed by zero bytes only, so a loader that trusted the declared size would
    // find no picture data behind it.
    huge += std::string(64, '\0');
    kvtest::WriteFile(m_tracks.File("huge.png"), huge);
    // The length is given by hand: 8 signature bytes and 13 letters make 21. The file passes a
    // look at its signature and fails when it is decoded.
    kvtest::WriteFile(m_tracks.File("broken.png"), std::string("\x89PNG\r\n\x1a\nnot a picture", 21));
    // More than a cover can be, whatever it holds.
    kvtest::WriteFile(m_tracks.File("large.bin"), std::string((16 << 20) + 10, 'x'));
    std::string albums;
    const char* files[] = {"square.png", "wide.png", "huge.png", "broken.png", "large.bin", "missing.png"};
    // The separator is empty for the first album, which keeps the JSON list free of a leading
    // comma.
    for (int i = 0; i < 6; ++i)
        albums += std::string(i ? ", " : "") + "{\"artist_name\": \"A\", \"artwork_file\": \"" +
                  m_tracks.File(files[i]) + "\", \"tracks\": []}";
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": [{\"id\": 501, "
               "\"customer\": \"carol\", \"open\": true, \"albums\": [" +
               albums + "]}]}");
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    // Builds the artwork address from the simulator's base address less its last 8 characters. 501
    // is the id of the order stored above, and album counts from 0, so url(1) leads to wide.png.
    const auto url = [&](int album) {
        return KvString::FromUTF8((m_sim.BaseURL().substr(0, m_sim.BaseURL().size() - 8) + "files/art/501/" +
                                   std::to_string(album))
                                      .c_str());
    };
    // Counts afresh at each call, so a comparison before and after a fetch shows whether the store
    // was asked.
    const auto artworkRequests = [&] { return m_sim.Requests("artwork").size(); };

    IKvImage* square = window.GetArtworkImage(url(0));
    ASSERT_NE(nullptr, square);
    EXPECT_EQ(48, square->GetWidth());
    EXPECT_EQ(48, square->GetHeight());
    // The same pointer, not just an equal picture: the second call has to answer from the window's
    // cache. The test never deletes the image.
    EXPECT_EQ(square, window.GetArtworkImage(url(0)));
    EXPECT_EQ(1u, artworkRequests()) << "a cached cover is not fetched again";

    // The source is 200 x 100, twice as wide as high, yet the result must fill the same 48 x 48
    // square as the square cover, not 48 x 24.
    IKvImage* wide = window.GetArtworkImage(url(1));
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(48, wide->GetWidth());
    EXPECT_EQ(48, wide->GetHeight());

    // Albums 2 to 5 are the huge, broken, oversized and missing files, in that order.
    for (int album : {2, 3, 4, 5})
    {
        EXPECT_EQ(nullptr, window.GetArtworkImage(url(album))) << files[album];
        // Taken after the first attempt, so it does not matter how many requests that attempt
        // made; the second one must add none.
        const size_t before = artworkRequests();
        EXPECT_EQ(nullptr, window.GetArtworkImage(url(album))) << files[album];
        EXPECT_EQ(before, artworkRequests()) << "a failure is cached: " << files[album];
    }
    // Only web addresses are fetched.
    for (const wchar_t* unsafe : {L"file:///etc/hostname", L"/etc/hostname", L"ftp://localhost/a.png", L""})
        EXPECT_EQ(nullptr, window.GetArtworkImage(unsafe)) << KvSysToUtf8(unsafe);
}

// The dialog is opened twice. The first round cancels and compares the settings file; the second
// tries a refused folder, corrects it, presses OK and reads the stored settings back. The clicks
// are real ones made through xdotool, hence the skip without it.
TEST_F(DownloadWindowXTest, SettingsOpensItsDialogWhoseOKChecksTheFolderAndCancelChangesNothing)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": []}");
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    std::string title, settingsBefore, settingsAfterCancel;
    int clientWidth = 0, cancelResult = 0;
    bool stayedOpen = false;
    std::string dump, shownMaximum, comboItems;
    // Polled from a timer that never waits itself, so that the dialog's own
    // modal run is never nested inside the poll.
    std::function<void()> poll;
    std::function<void(QuorvaneDownloadOptionsWnd&)> pending;
    // Looks every 50 ms whether the dialog exists, is visible and has a buffer to find controls
    // in, and sets a new timer if not. Once it is ready the queued steps run exactly once.
    poll = [&] {
        if (!window.shownOptions || !window.shownOptions->IsWindowVisible(false, true) ||
            !window.shownOptions->FindBuffer())
        {
            Later(50, poll);
            return;
        }
        // Moved out and cleared before the call, because the steps pump messages themselves;
        // pending is then already empty and free for the next round.
        auto steps = std::move(pending);
        pending = nullptr;
        steps(*window.shownOptions);
    };
    // To be called before the click that opens the dialog: the steps must already be queued when
    // the dialog's modal run takes over.
    const auto whenOptionsShow = [&](std::function<void(QuorvaneDownloadOptionsWnd&)> steps) {
        pending = std::move(steps);
        Later(50, poll);
    };
    RunShown(window, [&] {
        // The snapshot of the settings file is taken once the first check has reached the store,
        // so that the window's start-up is less likely to show up as a change made by Cancel.
        PumpUntil([&] { return m_sim.Requests("openOrders.php").size() == 1; }, 10000);
        settingsBefore = kvtest::ReadFile(windowtest::UserSettingsFile());

        whenOptionsShow([&](QuorvaneDownloadOptionsWnd& options) {
            title = Utf8(options.GetWindowText());
            clientWidth = options.GetClientRect().Width();
            ClickControl(options.cancelButton);
        });
        ClickControl(window.settingsButton);
        // shownOptions going back to null marks the end of the dialog's run; optionsResult is read
        // after that.
        PumpUntil([&] { return window.shownOptions == nullptr; }, 5000);
        cancelResult = window.optionsResult;
        settingsAfterCancel = kvtest::ReadFile(windowtest::UserSettingsFile());

        // A folder that is not absolute is refused and the dialog stays.
        window.GetOptions().downloadFolder = KvFilename(L"relative/place");
        whenOptionsShow([&](QuorvaneDownloadOptionsWnd& options) {
            ClickControl(options.okButton);
            PumpUntil([&] { return !Boxes().empty(); }, 3000);
            // Leaves time for a dialog that closes after its message to do so, which stayedOpen
            // would then show.
            PumpUntil([] { return false; }, 100);
            stayedOpen = options.IsWindow();
            // A folder it can make, 5 at once, the box cleared, OK.
            if (options.maximumCombo.IsValid())
            {
                // The selection is read before it is changed, so it still shows the stored limit
                // of 3.
                shownMaximum = Utf8(options.maximumCombo->GetSelectionText());
                KvStringArray items;
                options.maximumCombo->GetItemTexts(items);
                // The texts are joined without a separator, so one string checks both their number
                // and their order: 1 to 7 gives 1234567.
                for (int i = 0; i < items.GetCount(); ++i)
                    comboItems += Utf8(items[i]);
                options.maximumCombo->SelectItemByText(L"5");
            }
            // Typed into the picker, which OK reads.
            ASSERT_TRUE(options.folderPicker.IsValid());
            options.folderPicker->SetFilename(KvFilename(KvString::FromUTF8(m_downloads.File("new/place").c_str())));
            ClickControl(options.openFolderCheckbox);
            // Keeps the second press of OK well apart from the clicks before it.
            PumpUntil([] { return false; }, 800);
            ClickControl(options.okButton);
            // By the time the timer fires the dialog is normally gone, so the timer holds a
            // checked window pointer and not the reference. If the dialog is still open it is
            // ended with 99, which frees the modal run and fails the check that expects 1.
            KvWndPtr still(&options);
            Later(5000, [still] {
                if (still.IsValid() && still->IsWindow())
                    static_cast<QuorvaneDownloadOptionsWnd*>(still.Get())->EndDialog(99, false);
            });
        });
        // Far enough from the first press not to make a double click.
        PumpUntil([] { return false; }, 800);
        ClickControl(window.settingsButton);
        PumpUntil([&] { return window.shownOptions == nullptr; }, 5000);
        // Dumped before the main window ends, so the file is seen as the dialog's OK left it.
        dump = kvtest::RunOutput({KV_SETTINGS_DUMP, windowtest::UserSettingsFile()});
        window.EndDialog(1, false);
    });
    EXPECT_EQ("Quorvane Settings", title);
    EXPECT_EQ(450, clientWidth);
    // 2 is the result of Cancel and 1, expected further down for the second round, the result of
    // OK.
    EXPECT_EQ(2, cancelResult);
    // Two empty readings would be equal as well, so the comparison below needs a file with
    // content.
    EXPECT_FALSE(settingsBefore.empty());
    EXPECT_EQ(settingsBefore, settingsAfterCancel) << "Cancel changed the settings file";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("Information", Boxes()[0].caption);
    EXPECT_EQ("The selected download folder could not be created.\r\n\r\nPlease select a different download folder.",
              Boxes()[0].text);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(1, window.optionsResult);
    EXPECT_TRUE(std::filesystem::is_directory(m_downloads.File("new/place")));
    EXPECT_NE(std::string::npos, dump.find("Complete - Open Download Folder")) << dump;
    // A newly built options object, sharing nothing with the window's own: the values below can
    // match only if they were stored and are loaded again.
    QuorvaneDownloadOptions saved;
    EXPECT_FALSE(saved.openFolderWhenComplete);
    // The picker was given the folder without a slash at its end; the stored path has one.
    EXPECT_EQ(m_downloads.File("new/place") + "/", storetest::Narrow(saved.downloadFolder.GetPath()));
    EXPECT_EQ("3", shownMaximum);
    EXPECT_EQ("1234567", comboItems);
    EXPECT_EQ(5, saved.maximumConcurrent);
    EXPECT_NE(std::string::npos, dump.find("Maximum Concurrent Downloads")) << dump;
}

// Draws into plain images without any window. The logo is pure red and the target white, so both
// the place and the strength of the drawing can be read from single pixels.
TEST_F(DownloadWindowXTest, TheLogoIsLaidFaintlyAndKeepsItsOpacity)
{
    IKvImageApp* images = GetImageApp();
    ASSERT_NE(nullptr, images);
    std::unique_ptr<IKvImage> logo(images->CreateImage());
    std::unique_ptr<IKvImage> target(images->CreateImage());
    ASSERT_TRUE(logo->Create(10, 10, nullptr, 0, nullptr, true));
    ASSERT_TRUE(target->Create(100, 50, nullptr, 0, nullptr, false));
    logo->Erase(0xFFFF0000, 255);
    target->Erase(0xFFFFFFFF, 255);
    // Differs both from full opacity and from the faint strength used for drawing, so a draw that
    // forgot to restore the old value would be noticed.
    logo->SetOpacity(200);

    ASSERT_TRUE(KvDrawDownloadListLogo(logo.get(), target.get(), KvRect(0, 0, 100, 50)));
    EXPECT_EQ(200, logo->GetOpacity());
    // The square logo keeps its aspect: 50 x 50 in the middle of 100 x 50.
    for (const KvPoint& at : {KvPoint(25, 0), KvPoint(74, 49), KvPoint(50, 25)})
    {
        // (25, 0) and (74, 49) are the outermost corners of the logo: (100 - 50) / 2 = 25 pixels
        // stay free on each side, which leaves columns 25 to 74.
        const uint32_t pixel = target->GetPixel(at.x, at.y);
        // White under a pure colour at 30 of 255: its channel stays, the
        // other two drop by about 30.
        std::vector<int> channels = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        // Sorting makes the check independent of the channel order. Red at 30 of 255 over white
        // gives 255, 225 and 225, and the tolerance of 2 covers rounding in the blend.
        std::sort(channels.begin(), channels.end());
        EXPECT_EQ(255, channels[2]) << std::hex << pixel;
        EXPECT_NEAR(255 - 30, channels[0], 2) << std::hex << pixel;
        EXPECT_NEAR(255 - 30, channels[1], 2) << std::hex << pixel;
    }
    // Columns 24 and 75 lie directly beside the logo and must still be white. The mask leaves the
    // alpha byte out of the comparison.
    for (const KvPoint& at : {KvPoint(0, 0), KvPoint(24, 25), KvPoint(75, 25), KvPoint(99, 49)})
        EXPECT_EQ(0xFFFFFFu, target->GetPixel(at.x, at.y) & 0xFFFFFF) << at.x << "," << at.y;
    // A draw that fails leaves the opacity as it was too.
    EXPECT_FALSE(KvDrawDownloadListLogo(logo.get(), logo.get(), KvRect(0, 0, 10, 10)));
    EXPECT_EQ(200, logo->GetOpacity());
    // An empty rectangle leaves no room for a logo; it is refused, and the opacity must survive
    // this way out as well.
    EXPECT_FALSE(KvDrawDownloadListLogo(logo.get(), target.get(), KvRect()));
    EXPECT_EQ(200, logo->GetOpacity());
}

// Reads the cells through GetCellInfo, the call that supplies text, image and progress, so no
// pixels are needed here.
TEST_F(DownloadWindowXTest, TheListShowsRowsOf48CoversStatusBarsAndTheColumnsOfItsWidth)
{
    // Larger than 48 on purpose: the width of 48 found in the cell later shows that the cover was
    // scaled.
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "120x120", "xc:#3366cc", m_tracks.File("cover.png")}));
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(4),
                                         ", \"artwork_file\": \"" + m_tracks.File("cover.png") + "\""));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    // Sized in advance because GetColumnWidths writes through a bare pointer and needs room for
    // ColumnCount values.
    std::vector<int> heights, widths, expected(CDownloadDlg::ColumnCount);
    std::vector<std::string> titles;
    bool coverInColumn0 = false, noCoverElsewhere = true;
    std::vector<std::pair<std::string, int>> status;
    int otherFormat = 0;
    RunShown(window, [&] {
        // Both counts are awaited: the window may know its rows before the list control exists or
        // has taken them over.
        if (!PumpUntil([&] { return window.GetRowCount() == 4 && window.list.IsValid() &&
                                    window.list->GetItemCount() == 4; }, 10000))
            return;
        PumpUntil([] { return false; }, 200);
        QuorvaneDownloadListCtrl& list = *window.list.Get();
        for (int row = 0; row < 4; ++row)
        {
            KvRect r;
            list.GetItemRectByIndex(row, &r, 0);
            heights.push_back(r.Height());
        }
        // The expected widths come from the item area as it is on screen, so the test does not
        // depend on a fixed window size.
        CDownloadDlg::GetColumnWidths(list.GetItemArea(true).Width(), expected.data());
        for (int column = 0; column < list.GetColumnCount(); ++column)
        {
            widths.push_back(list.GetColumnWidth(column));
            titles.push_back(Utf8(list.GetColumnName(column)));
        }
        KvListCellInfo cover(&list, 0, CDownloadDlg::ColumnArtwork);
        list.GetCellInfo(cover);
        coverInColumn0 = cover.image != nullptr && cover.image->GetWidth() == 48;
        // The artist cell stands for the text columns: it must carry no image, and its format
        // flags are kept for the check below.
        KvListCellInfo artist(&list, 0, CDownloadDlg::ColumnArtist);
        list.GetCellInfo(artist);
        noCoverElsewhere = artist.image == nullptr;
        otherFormat = artist.textFormat;

        // Status texts as the workers' messages would leave them.
        const KvString texts[] = {CDownloadDlg::FormatStatusText(L"Downloading...", 0.425f, 0), L"Finished",
                                  CDownloadDlg::FormatStatusText(L"Downloading...", 0.004f, 0)};
        // 0.425 is 42.5 percent and shows as 43; 0.004 is 0.4 percent and shows as 0. The text
        // without a percentage has to give a cell without a bar.
        for (int row = 0; row < 3; ++row)
        {
            list.SetItemText(row, CDownloadDlg::ColumnStatus, texts[row]);
            KvListCellInfo cell(&list, row, CDownloadDlg::ColumnStatus);
            list.GetCellInfo(cell);
            KvString shown;
            cell.GetText(shown);
            status.push_back({Utf8(shown), cell.progress});
        }
        // The gated workers were never released and still hold their rows, so they are stopped
        // before the dialog ends.
        window.StopAllDownloads(false);
        window.EndDialog(1, false);
    });
    EXPECT_EQ((std::vector<int>{48, 48, 48, 48}), heights);
    EXPECT_EQ(expected, widths);
    EXPECT_EQ((std::vector<std::string>{"", "Artist", "Album", "Track", "Format", "Status"}), titles);
    EXPECT_TRUE(coverInColumn0);
    EXPECT_TRUE(noCoverElsewhere);
    // One line, vertically centred: long names end in an ellipsis.
    EXPECT_EQ(KvDownloadListLineFlags, otherFormat);
    // Progress -1 means no bar at all, which is different from 0, an empty bar. The dots of the
    // status text are gone from the shown form.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Downloading 43%", 43}, {"Finished", -1}, {"Downloading 0%", 0}}),
              status);
}

TEST_F(DownloadWindowXTest, TheColumnsFitTheListWhenItsRowsBringTheScrollBar)
{
    // The window is laid out empty; ten rows then need the vertical scroll
    // bar, and the columns must share what is left, with no horizontal bar.
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(10)));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    // Left at 0 if the rows never arrive, which the fatal check after the run catches.
    int usable = 0, total = 0;
    std::vector<int> widths, expected(CDownloadDlg::ColumnCount);
    RunShown(window, [&] {
        if (!PumpUntil([&] { return window.list.IsValid() && window.list->GetItemCount() == 10; }, 10000))
            return;
        PumpUntil([] { return false; }, 200);
        QuorvaneDownloadListCtrl& list = *window.list.Get();
        // Measured after the rows are in, so the width taken by a vertical scroll bar is already
        // missing from it.
        usable = list.GetItemArea(true).Width();
        CDownloadDlg::GetColumnWidths(usable, expected.data());
        for (int column = 0; column < list.GetColumnCount(); ++column)
        {
            widths.push_back(list.GetColumnWidth(column));
            total += list.GetColumnWidth(column);
        }
        window.StopAllDownloads(false);
        window.EndDialog(1, false);
    });
    ASSERT_GT(usable, 0);
    // Equality shows the columns were laid out again for the narrower area; the sum below shows
    // separately that they need no horizontal scrolling.
    EXPECT_EQ(expected, widths) << "the item area is " << usable << " wide";
    EXPECT_LE(total, usable);
}

TEST_F(DownloadWindowXTest, RowsStay48HighWhateverTheListsFont)
{
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(3)));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    // One entry per font: the text height as proof that the font took effect, and the height and
    // top of each row.
    struct Seen
    {
        int textHeight = 0;
        std::vector<int> heights, tops;
    };
    std::vector<Seen> seen;
    RunShown(window, [&] {
        if (!PumpUntil([&] { return window.list.IsValid() && window.list->GetItemCount() == 3; }, 10000))
            return;
        QuorvaneDownloadListCtrl& list = *window.list.Get();
        // The default font is only described and then copied with another height, so face and
        // style stay the same in both passes.
        KvFontDescriptor standard;
        if (!standard.FromFont(GetFontManager()->GetDefaultFont()))
            return;
        // The default font, and one big enough that rows fitted to its text
        // would pass 48.
        for (int scale : {1, 4})
        {
            KvFontDescriptor wanted(standard);
            wanted.Height = standard.Height * scale;
            IKvFont* font = wanted.CreateFont();
            if (!font)
                return;
            // The list gets the font first, and the test deletes its own object before the list is
            // laid out again.
            list.SetReportFont(font, false);
            delete font;
            // Marks the content as changed, asks for a repaint and pumps for 100 ms, so the
            // heights below belong to the new font and not to the previous layout.
            list.SetDirty(QuorvaneDownloadListCtrl::ContentChanged);
            list.InvalidateRect(false, nullptr, 0);
            PumpUntil([] { return false; }, 100);
            Seen s;
            s.textHeight = list.GetTextHeight();
            for (int row = 0; row < 3; ++row)
            {
                KvRect r;
                list.GetItemRectByIndex(row, &r, 0);
                s.heights.push_back(r.Height());
                s.tops.push_back(r.top);
            }
            seen.push_back(s);
        }
        window.StopAllDownloads(false);
        window.EndDialog(1, false);
    });
    // Fewer than two entries mean the callback returned early, and the next line needs the second
    // one.
    ASSERT_EQ(2u, seen.size());
    EXPECT_GT(seen[1].textHeight + 3, 48) << "the big font is not big enough to tell";
    for (const Seen& s : seen)
    {
        EXPECT_EQ((std::vector<int>{48, 48, 48}), s.heights) << "text height " << s.textHeight;
        // Equal heights alone would allow gaps or overlaps; the distance of 48 between tops shows
        // that the rows follow each other directly.
        EXPECT_EQ(48, s.tops[1] - s.tops[0]);
        EXPECT_EQ(48, s.tops[2] - s.tops[1]);
    }
}

// Measures the bar in a screen capture, where the list test above reads the progress value from
// the cell.
TEST_F(DownloadWindowXTest, StatusCellsShowTheirBarAsWideAsThePercentage)
{
    ASSERT_TRUE(LoadBarSkin());
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(3)));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    std::vector<windowtest::CellBar> bars;
    RunShown(window, [&] {
        if (!PumpUntil([&] { return window.list.IsValid() && window.list->GetItemCount() == 3; }, 10000))
            return;
        QuorvaneDownloadListCtrl& list = *window.list.Get();
        // The same three texts as in that test: 43 percent, no percentage, and a value that rounds
        // down to 0.
        const KvString texts[] = {CDownloadDlg::FormatStatusText(L"Downloading...", 0.425f, 0), L"Finished",
                                  CDownloadDlg::FormatStatusText(L"Downloading...", 0.004f, 0)};
        for (int row = 0; row < 3; ++row)
            list.SetItemText(row, CDownloadDlg::ColumnStatus, texts[row]);
        list.InvalidateRect(false, nullptr, 0);
        const KvRect inDialog = InDialog(window.list);
        for (int row = 0; row < 3; ++row)
        {
            KvRect cell;
            list.GetCellRectByIndex(row, CDownloadDlg::ColumnStatus, &cell);
            // The cell comes in the list's coordinates while the capture is taken from the window.
            // Adding the list's position converts it: a cell at 400 in a list that starts at 10
            // lies at 410.
            cell = cell.Translated(inDialog.left, inDialog.top);
            const kvtest::XCapture shot = CaptureRect(window, cell);
            // The capture holds just the cell, so measuring starts at 0, 0 and covers its whole
            // size.
            const windowtest::CellBar bar = windowtest::MeasureBar(shot, KvRect(0, 0, shot.width, shot.height));
            bars.push_back(bar);
        }
        window.StopAllDownloads(false);
        window.EndDialog(1, false);
    });
    ASSERT_EQ(3u, bars.size());
    // 43%: front and back make one bar, the front 43% of it within a pixel.
    const int whole = bars[0].back + bars[0].front;
    // Without a bar of some width the comparison below would hold for zero pixels too.
    EXPECT_GT(whole, 10);
    // For a bar 100 pixels long the front must be 42 to 44 pixels.
    EXPECT_NEAR(whole * 0.43, bars[0].front, 1.0) << bars[0].front << " of " << whole;
    EXPECT_EQ(0, bars[1].back + bars[1].front) << "a finished row has no bar";
    // The row at 0 percent keeps its background, which tells a download that has just begun from a
    // finished one.
    EXPECT_GT(bars[2].back, 10) << "0% shows the empty bar";
    EXPECT_EQ(0, bars[2].front);
}

} // namespace
