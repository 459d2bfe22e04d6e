// The download window tests on a private Xvfb against the store simulator
// over HTTPS: a throw-away CA, the reader library and the override file in
// the install folder the dialogs run from, and the stop question (and any
// other message box of the tool library) recorded through the message-box
// hooks and answered with the test's choice.
#pragma once

#include "DialogTestSupport.h"
#include "DownloadWindowSupport.h"

#include "downloader/KvDownloaderServices.h"
#include "runtime/CLogManager.h"

#include <algorithm>
#include <filesystem>

namespace windowtest {

// A status cell's progress bar in a capture under the bar skin, measured
// along the cell's middle line: the pixels of the solid "Back" and "Front"
// parts, and the first and last column of either (-1 without a bar).
struct CellBar
{
    int back = 0;
    int front = 0;
    int first = -1;
    int last = -1;
    bool Shown() const { return back + front > 0; }
};
// cell: the cell's rectangle in the capture.
inline CellBar MeasureBar(const kvtest::XCapture& shot, const KvRect& cell)
{
    const uint32_t back = ctltest::DisplayPalette::progressBack & 0xFFFFFF;
    const uint32_t front = ctltest::DisplayPalette::progressFront & 0xFFFFFF;
    CellBar bar;
    const int y = cell.top + cell.Height() / 2;
    for (int x = std::max(0, cell.left); x < std::min(shot.width, cell.right); ++x)
    {
        const uint32_t pixel = shot.At(x, y);
        if (pixel != back && pixel != front)
            continue;
        (pixel == back ? bar.back : bar.front) += 1;
        if (bar.first < 0)
            bar.first = x;
        bar.last = x;
    }
    return bar;
}

class DownloadWindowXTest : public dialogtest::DialogXTest
{
protected:
    // The window is 950 pixels wide and more.
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.width = 1280;
        options.height = 1024;
        return options;
    }
    void SetUp() override
    {
        ASSERT_TRUE(kvtest::MakeCertificates(m_certs, "/CN=Window Test CA")) << "openssl failed";
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        const std::string install = ctltest::SharedInstall() + "/";
        std::error_code error;
        std::filesystem::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvReader.so", install + "libKvReader.so",
                                        error);
        BeforeLibraries();
        if (HasFatalFailure())
            return;
        DialogXTest::SetUp();
        if (Stopped())
            return;
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBoxEx = &AnswerMessageBox;
        KvSetToolsServiceHooks(hooks);
        Answer() = 7;
    }
    void TearDown() override
    {
        m_sim.Stop();
        std::filesystem::remove(ctltest::SharedInstall() + "/Quorvane.xml");
        DialogXTest::TearDown();
    }

    // A skin whose progress bar parts are solid colours, for MeasureBar.
    bool LoadBarSkin()
    {
        ctltest::SkinOptions skinOptions;
        ctltest::AddDisplayControlsSkin(skinOptions);
        const std::string folder = m_dir.File("barskin") + "/";
        return ctltest::WriteTestSkin(folder, skinOptions) &&
               GetSkinning(true)->LoadSkinFolder(dialogtest::FromUTF8(folder).GetString());
    }

    // Runs before the tool library and the product definition are loaded
    // from the install folder.
    virtual void BeforeLibraries() {}

    // Starts the simulator (with its extra arguments) and points the
    // override file at it.
    void StartStore(const std::string& state, const std::vector<std::string>& extra = {})
    {
        ASSERT_TRUE(m_sim.Start(m_certs, state, true, extra)) << "store simulator did not start";
        kvtest::WriteFileAtomic(ctltest::SharedInstall() + "/Quorvane.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" +
                                    Narrow(KvGetStoreSetting(KvStoreOverrideToken)) + "</Token>\n  <WebServiceURL>" +
                                    m_sim.BaseURL() + "</WebServiceURL>\n</Quorvane>\n");
    }

    // The answer of the stop question: 6 yes, 7 no.
    static int& Answer()
    {
        static int answer = 7;
        return answer;
    }
    static int AnswerMessageBox(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, int type, int,
                                int, const wchar_t*, int, int, int, int)
    {
        Boxes().push_back({KvSysToUtf8(text), KvSysToUtf8(caption)});
        return type == 4 ? Answer() : 1;
    }

    kvtest::TempDir m_certs;
    kvtest::TempDir m_tracks;
    kvtest::TempDir m_downloads;
    StoreSim m_sim;
};

// The download window with real workers: the player and the plug-ins in the
// install folder the dialogs run from, the downloader's services started as
// the program starts them, the bar skin, and the message boxes recorded
// (the stop question answered by the test's hook).
class RealWorkersWindowXTest : public DownloadWindowXTest
{
protected:
    static int HostId() { return 1; }

    void BeforeLibraries() override
    {
        // The program is the tool library's first host; the plug-ins attach
        // as hosts of their own.
        KvSetCurrentHostIdProc(&HostId);
        const std::string install = ctltest::SharedInstall() + "/";
        std::error_code error;
        std::filesystem::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvPlayer.so", install + "libKvPlayer.so",
                                        error);
        std::filesystem::create_directories(install + "Plugins", error);
        // Links to the built files, not copies (plug-ins load only from
        // inside Plugins/, never through a symbolic link).
        for (const char* name : {"wavesource.so", "flacsource.so", "mp4source.so", "encodermain.so"})
        {
            const std::string from = std::string(KV_READER_LIB_DIR) + "Plugins/" + name, to = install + "Plugins/" + name;
            std::filesystem::remove(to, error);
            std::filesystem::create_hard_link(from, to, error);
            if (error)
                std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/FileAssociations.xml",
                                   install + "Default Resources/English/FileAssociations.xml",
                                   std::filesystem::copy_options::overwrite_existing, error);
    }

    void SetUp() override
    {
        DownloadWindowXTest::SetUp();
        if (Stopped())
            return;
        KvSetOptionsHelperFactory(nullptr);
        KvDownloaderServicesOptions services;
        KvString problem;
        {
            kvtest::ScopedDisplay noDisplay(nullptr);
            ASSERT_TRUE(KvStartDownloaderServices(services, &problem)) << Narrow(problem);
        }
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = &RecordMessageBox;
        hooks.showMessageBoxEx = &AnswerMessageBox;
        KvSetToolsServiceHooks(hooks);
        ASSERT_TRUE(LoadBarSkin());
        // Every log type to the log file, as the program logs.
        if (CLogManager* log = GetLogManager(true))
            log->SetSettings(KV_LOG_ALL_TYPES, false, true);
    }

    // A plug-in's connection to this test's display outlives the server
    // (see download_window_e2e_test.cpp): past this point its loss ends the
    // process with the tests' result.
    void TearDown() override
    {
        DownloadWindowXTest::TearDown();
        XSetIOErrorHandler(&LeftoverConnectionLost);
    }
    static int LeftoverConnectionLost(Display*)
    {
        _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }

    // Status texts of every row, in list order.
    static std::vector<std::string> Statuses(CDownloadDlg& window)
    {
        std::vector<std::string> out;
        for (int row = 0; row < window.GetRowCount(); ++row)
            out.push_back(dialogtest::Utf8(window.GetRowText(row, CDownloadDlg::ColumnStatus)));
        return out;
    }
    // Every row ended (finished or failed) and no worker runs.
    static bool AllEnded(WindowProbe& window, int rows)
    {
        if (window.GetRowCount() != rows || window.RunningCount() != 0)
            return false;
        for (const std::string& status : Statuses(window))
            if (status != "Finished" && status.rfind("Failed", 0) != 0)
                return false;
        return true;
    }
    // The log file of HOME's per-user data; empty when there is none.
    static std::string LogText()
    {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(getenv("HOME"), error), end; it != end;
             it.increment(error))
            if (it->path().filename() == "Log.txt")
                return kvtest::ReadFile(it->path().string());
        return std::string();
    }
};

} // namespace windowtest
