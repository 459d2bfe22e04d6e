// The settings dialogs of the plug-ins on a private Xvfb: tools/kvplugin-check
// shows them from the shared install tree (PluginInstallTree.h) as a host
// would, and xdotool finds, clicks and closes them from outside; the test
// program reads the stored settings with tools/settings-dump and the pixels
// of the dialog window with XGetImage.
//
// Each test program runs in a tree of its own, so every test starts from
// the default settings.
//
// The dialog's layout is computed in the test program itself with the same
// BuildLayout at scale 1, without a window (ComputeLayout), on the same
// tool library, skin and fonts that kvplugin-check uses.
#pragma once

#include "plugins/common/PluginInstallTree.h"

#include "app/CTranslationHelper.h"
#include "app/KvApp.h"
#include "core/KvTextConvert.h"
#include "plugins/common/KvPluginDialogs.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/menus/KvOkCancelPopupWnd.h"
#include "ui/window/KvControlsWndLayouts.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndTools.h"

#include "common/KvXTest.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plugintest {

class DialogXTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        {
            // The services the product definition starts keep no connection
            // of their own to the server, which goes before the program ends.
            kvtest::ScopedDisplay noDisplay(nullptr);
            PluginInstallTree& tree = PluginInstallTree::Shared();
            // The dialogs draw their texts with the image library.
            const std::string library = tree.Install() + "libKvImage.so";
            std::error_code error;
            if (!std::filesystem::exists(library))
                std::filesystem::create_symlink(std::string(KV_BUILD_LIB_DIR) + "libKvImage.so", library, error);
            ASSERT_FALSE(error) << error.message();
        }
        XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PluginInstallTree& tree = PluginInstallTree::Shared();
        ASSERT_EQ("", tree.Problem());
        m_work = tree.MakeWorkFolder();
        ASSERT_NE("", m_work);
    }
    void TearDown() override
    {
        StopCheck();
        kvtest::RemoveTree(m_work);
        // This program's connection goes before the server does.
        if (KvUI* ui = KvGetUI(false))
            ui->CloseDisplay();
        XTest::TearDown();
    }

    PluginInstallTree& Tree() { return PluginInstallTree::Shared(); }
    std::string File(const std::string& name) const { return m_work + name; }
    // The user settings file of the tool library: in the folder of the
    // product that the install tree's definition names.
    std::string SettingsFile()
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Tree().Home() + "/.tavrin", error))
        {
            const std::string file = entry.path().string() + "/Settings/User Settings.ini";
            if (entry.path().filename() != "Generic" && std::filesystem::exists(file))
                return file;
        }
        return Tree().Home() + "/.tavrin/<no settings>";
    }

    // kvplugin-check with the arguments, running while the test drives its
    // dialogs; its output goes to check.txt.
    void StartCheck(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {KV_PLUGIN_CHECK};
        all.insert(all.end(), args.begin(), args.end());
        kvtest::ProgramIO io;
        io.outFile = File("check.txt");
        io.errFile = File("check-error.txt");
        m_check = kvtest::Spawn(all, io);
        ASSERT_GT(m_check, 0);
    }
    // Its exit status once it ended (-1 when it had to be stopped), and its
    // output.
    int FinishCheck(std::string& out)
    {
        for (int i = 0; i < 400 && m_check > 0; ++i)
        {
            int status = 0;
            const pid_t done = waitpid(m_check, &status, WNOHANG);
            if (done == m_check)
            {
                m_check = -1;
                out = ReadFile(File("check.txt"));
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        StopCheck();
        out = ReadFile(File("check.txt"));
        return -1;
    }
    void StopCheck()
    {
        if (m_check > 0)
            kvtest::Stop(m_check);
        m_check = -1;
    }

    // The X window of the dialog with the title, shown and painted, other
    // than the one given (a dialog that has just ended); 0 when none came
    // within the time-out.
    Window FindDialog(const std::string& title, Window other = 0)
    {
        for (int i = 0; i < 100; ++i)
        {
            std::istringstream ids(kvtest::RunOutput(
                {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}));
            for (std::string id; std::getline(ids, id);)
            {
                const Window window = Window(std::strtoul(id.c_str(), nullptr, 10));
                if (window && window != other)
                {
                    // The first paint follows the map: the button row shows
                    // once the dialog's buffer has been put on the window.
                    for (int wait = 0; wait < 100; ++wait)
                    {
                        const kvtest::XCapture shot = kvtest::CaptureWindow(Connect(), window);
                        if (!shot.IsEmpty() &&
                            Ink(shot, KvRect(shot.width / 2, shot.height - 3 * Spacing, shot.width - Spacing,
                                             shot.height - Spacing)) > 0)
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    return window;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
    // The title xdotool reads.
    static std::string WindowName(Window window)
    {
        std::string name = kvtest::RunOutput({"xdotool", "getwindowname", std::to_string(window)});
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        return name;
    }
    // A click at the point of the window.
    static void Click(Window window, int x, int y)
    {
        ASSERT_EQ(0, RunQuiet({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                               std::to_string(y), "click", "1"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    static void ClickMiddle(Window window, const KvRect& r) { Click(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // The buttons of the row: Cancel ends at the right margin, OK is left of
    // it; both are one control height high above the bottom margin.
    void ClickCancel(Window window)
    {
        const kvtest::XCapture shot = Capture(window);
        Click(window, shot.width - Spacing - 6, shot.height - Spacing - 6);
    }
    // OK: the button left of Cancel, found in a capture of the row (the gap
    // between the two buttons shows the dialog's background).
    void ClickOK(Window window)
    {
        const kvtest::XCapture shot = Capture(window);
        ASSERT_FALSE(shot.IsEmpty());
        const int y = shot.height - Spacing - 6;
        const uint32_t background = shot.At(1, y);
        int x = shot.width - Spacing - 2;
        while (x > 0 && shot.At(x, y) != background)
            --x;
        while (x > 0 && shot.At(x, y) == background)
            --x;
        ASSERT_GT(x, shot.width / 2);
        Click(window, x - 10, y);
    }

    kvtest::XCapture Capture(Window window)
    {
        kvtest::XCapture shot = kvtest::CaptureWindow(Connect(), window);
        if (getenv("KV_DUMP_CAPTURES"))
        {
            static int n = 0;
            std::vector<uint32_t> argb;
            for (uint32_t p : shot.rgb)
                argb.push_back(p | 0xff000000u);
            WriteFile(std::string(getenv("KV_DUMP_CAPTURES")) + std::to_string(++n) + ".pam",
                      kvtest::Pam(shot.width, shot.height, argb));
        }
        return shot;
    }

    // "name" (type) = "text" lines of the user settings, as settings-dump
    // lists them.
    std::string DumpSettings()
    {
        return kvtest::RunOutput({KV_SETTINGS_DUMP, SettingsFile()});
    }
    static bool HasLine(const std::string& out, const std::string& line)
    {
        return out.find(line + "\n") != std::string::npos;
    }

    // The dialog's contents laid out as its window lays them out when it is
    // made, at scale 1, without a window: the rectangles are the controls'
    // rectangles in the dialog's client area.
    static void ComputeLayout(KvFixedSizeOkCancelPopupWnd& dialog)
    {
        // Texts are translated through the tool library, as in a plug-in.
        KvInstallToolsServiceHooks();
        KvStartPluginUI();
        KvControlsWndFixedSizeLayout layout(&dialog, KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth, true);
        layout.Reset(KvRect(Spacing, Spacing, KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth - Spacing,
                            Spacing + KvLayoutWnd::UnboundedHeight),
                     Spacing);
        dialog.BuildLayout(layout);
    }

    // Pixels of the rectangle that differ from the dialog's background in
    // their row (the left margin's pixel: a skin may shade the background).
    static int Ink(const kvtest::XCapture& shot, const KvRect& r)
    {
        int count = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                count += shot.At(x, y) != shot.At(1, y);
        return count;
    }
    // The number of rows of the rectangle that hold ink.
    static int InkRows(const kvtest::XCapture& shot, const KvRect& r)
    {
        int rows = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            rows += Ink(shot, KvRect(r.left, y, r.right, y + 1)) > 0;
        return rows;
    }
    // The pixels of the rectangle, to compare two captures.
    static std::vector<uint32_t> Pixels(const kvtest::XCapture& shot, const KvRect& r)
    {
        std::vector<uint32_t> out;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                out.push_back(shot.At(x, y));
        return out;
    }

    // The check-box image sits at the left of the box, its caption after it.
    static KvRect BoxImage(const KvRect& box)
    {
        return KvRect(box.left, box.top, box.left + KvCheckbox::FallbackBoxSize, std::min(box.bottom, box.top + 18));
    }
    // The caption: right of the box and its gap.
    static KvRect Caption(const KvRect& box)
    {
        return KvRect(box.left + KvCheckbox::FallbackBoxSize + KvCheckbox::BoxGap, box.top, box.right, box.bottom);
    }
    // Rows strictly between two stacked controls, across the content width.
    static KvRect Between(const KvRect& upper, const KvRect& lower)
    {
        return KvRect(Spacing, upper.bottom, KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth - Spacing, lower.top);
    }

    // A language "Testish" with the phrase pairs (English, translation),
    // chosen in the user settings and loaded in this program's tool library.
    static void UseLanguage(const std::vector<std::pair<std::string, std::string>>& phrases)
    {
        CTranslationHelper* helper = GetTranslationHelper(true);
        ASSERT_NE(nullptr, helper);
        // The tool library's folder (this program's copy of the file system
        // code knows no product).
        wchar_t* languages = helper->GetLanguagesFolder();
        const std::string folder = Utf8(KvString(languages ? languages : L"")) + "Testish/";
        SysFreeString(languages);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::string text;
        for (const auto& phrase : phrases)
            text += phrase.first + "\r\n" + phrase.second + "\r\n";
        WriteFile(folder + "Language.txt", text);
        helper->SetLanguage(L"Testish", true, true);
    }

    // kvplugin-check --configure shows the dialog under the title (the
    // pattern finds it); Cancel ends it and the run.
    void ExpectTitle(const std::string& plugin, const std::string& pattern, const std::string& title)
    {
        StartCheck({plugin, "--configure"});
        const Window dialog = FindDialog(pattern);
        ASSERT_NE(0u, dialog);
        EXPECT_EQ(title, WindowName(dialog));
        ClickCancel(dialog);
        std::string out;
        EXPECT_EQ(0, FinishCheck(out)) << out;
        EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
    }
    // Without DISPLAY, Command 1 answers -1, with and without an open file.
    static void ExpectNoDisplayAnswer(const std::string& plugin, const std::string& file)
    {
        kvtest::ScopedDisplay noDisplay(nullptr);
        for (const std::vector<std::string>& args : {std::vector<std::string>{KV_PLUGIN_CHECK, plugin, "--configure"},
                                                     std::vector<std::string>{KV_PLUGIN_CHECK, plugin, "--configure", file}})
        {
            const std::string out = kvtest::RunOutput(args);
            EXPECT_TRUE(HasLine(out, "Command 1: -1")) << out;
        }
    }

    // The test program as the host: Command 1 on the input source while
    // xdotool waits for the dialog with the title and presses Return (OK
    // has the focus). The dialog's X window id; 0 when it was not seen.
    KvNativeId ShowFromTheHost(IKvAudioInput& input, const std::string& title)
    {
        const std::string pattern = "^" + title + "$";
        // One script finds the window first and only then presses Return: two
        // xdotool searches side by side could see the window go mid-search.
        const pid_t presser = kvtest::Spawn(
            {"timeout", "20", "sh", "-c",
             "id=$(xdotool search --sync --onlyvisible --name \"$1\" | head -n 1) && [ -n \"$id\" ] && "
             "echo \"$id\" > \"$2\" && sleep 0.3 && xdotool windowfocus --sync \"$id\" key Return",
             "presser", pattern, File("found.txt")});
        EXPECT_EQ(0, input.Command(1, 0, 0));
        EXPECT_EQ(0, kvtest::Wait(presser));
        return KvNativeId(std::strtoul(ReadFile(File("found.txt")).c_str(), nullptr, 10));
    }
    // After the plug-in went: the UI service runs what is due, and then holds
    // none of the dialog windows, no posted message and no armed timer.
    static void ExpectNothingLeft(const std::vector<KvNativeId>& dialogs)
    {
        KvUI* ui = KvGetUI(false);
        ASSERT_NE(nullptr, ui);
        KvPumpUntil([] { return false; }, 300);
        for (KvNativeId id : dialogs)
        {
            EXPECT_NE(KvNativeId(0), id);
            EXPECT_EQ(nullptr, ui->GetWndPool(true)->Find(id, true));
        }
        EXPECT_EQ(0, ui->GetPostedMessageCount());
        KvCmdManager* manager = ui->GetCmdManager(false);
        ASSERT_NE(nullptr, manager);
        EXPECT_LT(manager->GetWaitTime(), 0.0);
    }

    enum { Spacing = 8 };

    std::string m_work;
    pid_t m_check = -1;
};

} // namespace plugintest
