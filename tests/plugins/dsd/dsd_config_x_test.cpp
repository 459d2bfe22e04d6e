// The DSD plug-in's settings window, shown by Command 1 through
// tools/kvplugin-check and by the test program as a host, on a private Xvfb.
#include "plugins/common/PluginDialogXTest.h"

#include "plugins/dsd/CDSDConfigureWnd.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "ui/controls/KvStatic.h"

using namespace plugintest;

namespace {

const char kTitle[] = "DSD Configuration";

const std::vector<std::string> kLowPassItems = {
    "Safe (24kHz @ 48dB/octave)", "Medium (30kHz @ 24dB/octave)", "Permissive (50kHz @ 24dB/octave)",
    "Off (external low-pass strongly recommended)"};
const std::vector<std::string> kThreadItems = {"Auto", "1 Thread", "2 Threads", "3 Threads", "4 Threads"};

// The rectangles of the window's contents as they are stacked.
struct Layout
{
    KvRect lowPassLabel, lowPass, note, threadsLabel, threads;
    int lowPassSelection = -2, threadsSelection = -2;
    std::vector<std::string> lowPassItems, threadItems;
    std::string noteText;
};

class DSDConfigXTest : public DialogXTest
{
protected:
    void SetUp() override
    {
        DialogXTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The test program writes the settings through the tool library, as
        // the plug-in in kvplugin-check reads them.
        KvInstallToolsServiceHooks();
        SetDSDLowPassMode(0);
        SetDSTDecodingThreads(0);
    }

    std::string Plugin() { return Tree().PluginPath("dsdsource.so"); }
    std::string MakeDsf()
    {
        const std::string dsf = File("tone.dsf");
        EXPECT_EQ(0, RunQuiet({KV_DSD_GEN, "--out", dsf, "--seconds", "0.2"}));
        return dsf;
    }

    static std::vector<std::string> Items(const KvTypedWndPtr<KvComboBox>& box)
    {
        KvStringArray texts;
        box->GetItemTexts(texts);
        std::vector<std::string> out;
        for (int i = 0; i < texts.GetCount(); ++i)
            out.push_back(Utf8(texts.GetAt(i)));
        return out;
    }
    static KvRect LabelOf(CDSDConfigureWnd& dialog, const KvTypedWndPtr<KvComboBox>& box)
    {
        EXPECT_EQ(1, dialog.GetAttachedLabelCount(box));
        const KvWndPtr label = dialog.GetAttachedLabel(box, 0);
        return label.IsValid() ? label->GetRect() : KvRect();
    }
    // The window laid out in the test program with the stored settings.
    Layout ComputeWindowLayout()
    {
        CDSDConfigureWnd dialog;
        ComputeLayout(dialog);
        Layout l;
        EXPECT_TRUE(dialog.GetLowPassBox().IsValid() && dialog.GetThreadsBox().IsValid() && dialog.GetNote().IsValid());
        if (!dialog.GetLowPassBox().IsValid() || !dialog.GetThreadsBox().IsValid() || !dialog.GetNote().IsValid())
            return l;
        l.lowPass = dialog.GetLowPassBox()->GetRect();
        l.lowPassLabel = LabelOf(dialog, dialog.GetLowPassBox());
        l.note = dialog.GetNote()->GetRect();
        l.threads = dialog.GetThreadsBox()->GetRect();
        l.threadsLabel = LabelOf(dialog, dialog.GetThreadsBox());
        l.lowPassSelection = dialog.GetLowPassBox()->GetCurSel();
        l.threadsSelection = dialog.GetThreadsBox()->GetCurSel();
        l.lowPassItems = Items(dialog.GetLowPassBox());
        l.threadItems = Items(dialog.GetThreadsBox());
        l.noteText = Utf8(dialog.GetNote()->GetWindowText());
        return l;
    }

    // Wheel steps over the list: each goes one item on (a drop-down list
    // steps through its items with the wheel, without opening).
    static void WheelDown(Window window, const KvRect& r, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            ASSERT_EQ(0, RunQuiet({"xdotool", "mousemove", "--window", std::to_string(window),
                                   std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2),
                                   "click", "5"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    // A capture with the pointer off the lists, once their hover look has
    // faded.
    kvtest::XCapture CaptureAway(Window window)
    {
        EXPECT_EQ(0, RunQuiet({"xdotool", "mousemove", "--window", std::to_string(window), "1", "1"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return Capture(window);
    }
    std::string Stored(const std::string& name, const std::string& value)
    {
        return "\"" + name + "\" (integer) = \"" + value + "\"";
    }
    static size_t Count(const std::string& out, const std::string& line)
    {
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    }
};

TEST_F(DSDConfigXTest, LabelsListsAndTheNoteStandWhereTheLayoutPutsThem)
{
    const Layout l = ComputeWindowLayout();
    EXPECT_EQ(kLowPassItems, l.lowPassItems);
    EXPECT_EQ(kThreadItems, l.threadItems);
    EXPECT_EQ("DSD requires a low-pass filter to remove high frequency noise present in the 1-bit DSD format.  If "
              "you leave this noise, it can cause audible distortion or damage to your equipment.  You can use "
              "Tonalworks > Analyzer to view frequency information during playback.",
              l.noteText);
    // Stacked from the top across the content width, each label over its list.
    EXPECT_EQ(Spacing, l.lowPassLabel.top);
    for (const KvRect& r : {l.lowPassLabel, l.lowPass, l.note, l.threadsLabel, l.threads})
    {
        EXPECT_EQ(Spacing, r.left);
        EXPECT_EQ(KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth - Spacing, r.right);
        EXPECT_GT(r.Height(), 0);
    }
    EXPECT_LE(l.lowPassLabel.bottom, l.lowPass.top);
    EXPECT_LE(l.lowPass.bottom, l.note.top);
    EXPECT_LE(l.note.bottom, l.threadsLabel.top);
    EXPECT_LE(l.threadsLabel.bottom, l.threads.top);
    // The note wraps over more than one line.
    EXPECT_GT(l.note.Height(), l.lowPassLabel.Height());

    StartCheck({Plugin(), "--configure"});
    const Window dialog = FindDialog(kTitle);
    ASSERT_NE(0u, dialog);
    EXPECT_EQ(kTitle, WindowName(dialog));
    const kvtest::XCapture shot = Capture(dialog);
    ASSERT_FALSE(shot.IsEmpty());
    EXPECT_EQ(KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth, shot.width);
    for (const KvRect& r : {l.lowPassLabel, l.lowPass, l.note, l.threadsLabel, l.threads})
        EXPECT_GT(Ink(shot, r), 0) << r.left << "," << r.top;
    // The note's lines: more rows of ink than one label has.
    EXPECT_GT(InkRows(shot, l.note), InkRows(shot, l.lowPassLabel));
    // Nothing between the stacked controls, nor above the first.
    EXPECT_EQ(0, Ink(shot, KvRect(Spacing, 1, shot.width - Spacing, Spacing - 1)));
    EXPECT_EQ(0, Ink(shot, Between(l.lowPass, l.note)));
    EXPECT_EQ(0, Ink(shot, Between(l.note, l.threadsLabel)));
    // Both lists show their first item, "Safe ..." and "Auto": different texts.
    EXPECT_NE(Pixels(shot, l.lowPass), Pixels(shot, KvRect(l.threads.left, l.threads.top, l.threads.right,
                                                           l.threads.top + l.lowPass.Height())));
    ClickCancel(dialog);
    std::string out;
    EXPECT_EQ(0, FinishCheck(out)) << out;
    EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
}

// The item whose value is the stored number is selected; a number no item
// carries selects none.
TEST_F(DSDConfigXTest, TheStoredValuesSelectTheirItems)
{
    struct Case
    {
        int lowPass, threads, lowPassSelection, threadsSelection;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{2, 4, 2, 4}, Case{3, 1, 3, 1}, Case{7, -1, -1, -1},
                          Case{-3, 5, -1, -1}})
    {
        SetDSDLowPassMode(c.lowPass);
        SetDSTDecodingThreads(c.threads);
        const Layout l = ComputeWindowLayout();
        EXPECT_EQ(c.lowPassSelection, l.lowPassSelection) << c.lowPass;
        EXPECT_EQ(c.threadsSelection, l.threadsSelection) << c.threads;
    }
}

TEST_F(DSDConfigXTest, OffStoresThreeAndTheWindowReopensWithIt)
{
    const Layout l = ComputeWindowLayout();
    const std::string dsf = MakeDsf();
    // Shown on the opened input source, then again without a file.
    StartCheck({Plugin(), "--configure", dsf, "--configure"});
    const Window first = FindDialog(kTitle);
    ASSERT_NE(0u, first);
    const kvtest::XCapture safe = CaptureAway(first);
    WheelDown(first, l.lowPass, 3);
    WheelDown(first, l.threads, 2);
    const kvtest::XCapture changed = CaptureAway(first);
    EXPECT_NE(Pixels(safe, l.lowPass), Pixels(changed, l.lowPass));
    EXPECT_NE(Pixels(safe, l.threads), Pixels(changed, l.threads));
    ClickOK(first);

    const Window second = FindDialog(kTitle, first);
    ASSERT_NE(0u, second);
    const kvtest::XCapture reopened = CaptureAway(second);
    EXPECT_EQ(Pixels(changed, l.lowPass), Pixels(reopened, l.lowPass));
    EXPECT_EQ(Pixels(changed, l.threads), Pixels(reopened, l.threads));
    ClickOK(second);

    std::string out;
    EXPECT_EQ(0, FinishCheck(out)) << out;
    EXPECT_EQ(2u, Count(out, "Command 1: 0\n")) << out;
    const std::string settings = DumpSettings();
    EXPECT_TRUE(HasLine(settings, Stored("Low-pass mode", "3"))) << settings;
    EXPECT_TRUE(HasLine(settings, Stored("DST Decoding Threads", "2"))) << settings;
    EXPECT_EQ(3, GetDSDLowPassMode());
    EXPECT_EQ(2, GetDSTDecodingThreads());
}

TEST_F(DSDConfigXTest, AStoredValueWithoutAnItemBecomesZeroOnOK)
{
    SetDSDLowPassMode(7);
    SetDSTDecodingThreads(1000);
    StartCheck({Plugin(), "--configure"});
    const Window dialog = FindDialog(kTitle);
    ASSERT_NE(0u, dialog);
    ClickOK(dialog);
    std::string out;
    EXPECT_EQ(0, FinishCheck(out)) << out;
    EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
    EXPECT_EQ(0, GetDSDLowPassMode());
    EXPECT_EQ(0, GetDSTDecodingThreads());
}

TEST_F(DSDConfigXTest, CancelStoresNothingWithOrWithoutAFile)
{
    SetDSDLowPassMode(1);
    SetDSTDecodingThreads(3);
    const Layout l = ComputeWindowLayout();
    const std::string stored = ReadFile(SettingsFile());
    ASSERT_NE("", stored);
    const std::string dsf = MakeDsf();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{Plugin(), "--configure"}, std::vector<std::string>{Plugin(), "--configure", dsf}})
    {
        StartCheck(args);
        const Window dialog = FindDialog(kTitle);
        ASSERT_NE(0u, dialog);
        WheelDown(dialog, l.lowPass, 2);
        WheelDown(dialog, l.threads, 1);
        ClickCancel(dialog);
        std::string out;
        EXPECT_EQ(0, FinishCheck(out)) << out;
        EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
        EXPECT_TRUE(ReadFile(SettingsFile()) == stored);
    }
    EXPECT_EQ(1, GetDSDLowPassMode());
    EXPECT_EQ(3, GetDSTDecodingThreads());
}

TEST_F(DSDConfigXTest, WithoutADisplayTheAnswerIsMinusOneAtOnce)
{
    ExpectNoDisplayAnswer(Plugin(), MakeDsf());
}

// The test program is the host: after Command 1 returns it unloads the
// plug-in and runs the UI service until nothing is due; nothing of the
// plug-in's module is left there.
TEST_F(DSDConfigXTest, NothingOfTheWindowOutlivesTheCommand)
{
    KvStartPluginUI();
    KvNativeId dialog = 0;
    {
        LoadedPlugin plugin("dsf");
        ASSERT_TRUE(plugin.IsLoaded());
        std::unique_ptr<IKvAudioInput> input = plugin.Input();
        ASSERT_TRUE(input);
        dialog = ShowFromTheHost(*input, kTitle);
    }
    ExpectNothingLeft({dialog});
}

} // namespace
