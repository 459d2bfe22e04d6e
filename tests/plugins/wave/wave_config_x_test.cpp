// The WAV/AIFF plug-in's settings dialog, shown by Command 1 through
// tools/kvplugin-check and by the test program as a host, on a private Xvfb.
#include "plugins/common/PluginDialogXTest.h"

#include "plugins/wave/CWaveAiffPluginConfigDlg.h"

using namespace plugintest;

namespace {

const char kTitle[] = "WAVE/AIFF plugin configuration";

class WaveConfigXTest : public DialogXTest
{
protected:
    std::string Plugin() { return Tree().PluginPath("wavesource.so"); }
    std::string MakeWav()
    {
        const std::string wav = File("tone.wav");
        EXPECT_EQ(0, RunQuiet({"sox", "-r", "8000", "-c", "1", "-n", "-b", "16", wav, "synth", "0.2", "sine", "440"}));
        return wav;
    }
    // The check box's rectangle as the dialog lays it out.
    KvRect BoxRect()
    {
        CWaveAiffPluginConfigDlg layout;
        ComputeLayout(layout);
        EXPECT_TRUE(layout.GetWriteTagsBox().IsValid());
        return layout.GetWriteTagsBox().IsValid() ? layout.GetWriteTagsBox()->GetRect() : KvRect();
    }
};

TEST_F(WaveConfigXTest, ClearingTheBoxForbidsTagsAndTheDialogReopensCleared)
{
    const KvRect box = BoxRect();
    EXPECT_EQ(Spacing, box.left);
    EXPECT_EQ(Spacing, box.top);
    EXPECT_GT(box.Height(), 0);
    const std::string wav = MakeWav();
    const std::string before = ReadFile(wav);

    // Shown on the opened input source twice, then a new file information
    // tries to write the payload.
    StartCheck({Plugin(), "--configure", "--configure", wav, "--set", "UITS Payload=<p/>"});
    const Window first = FindDialog(kTitle);
    ASSERT_NE(0u, first);
    EXPECT_EQ(kTitle, WindowName(first));
    const kvtest::XCapture checked = Capture(first);
    ASSERT_FALSE(checked.IsEmpty());
    EXPECT_EQ(KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth, checked.width);
    EXPECT_GT(Ink(checked, BoxImage(box)), 0);
    EXPECT_GT(Ink(checked, Caption(box)), 0);
    // The top margin above the box stays empty.
    EXPECT_EQ(0, Ink(checked, KvRect(Spacing, Spacing - 4, checked.width - Spacing, Spacing - 1)));

    ClickMiddle(first, BoxImage(box));
    ClickOK(first);

    const Window second = FindDialog(kTitle, first);
    ASSERT_NE(0u, second);
    const kvtest::XCapture cleared = Capture(second);
    ASSERT_FALSE(cleared.IsEmpty());
    EXPECT_NE(Pixels(checked, BoxImage(box)), Pixels(cleared, BoxImage(box)));
    EXPECT_EQ(Pixels(checked, Caption(box)), Pixels(cleared, Caption(box)));
    ClickCancel(second);

    std::string out;
    EXPECT_EQ(1, FinishCheck(out)) << out;  // the refused SetField fails the run
    EXPECT_EQ(2u, [&] {
        size_t n = 0;
        for (size_t at = out.find("Command 1: 0\n"); at != std::string::npos; at = out.find("Command 1: 0\n", at + 1))
            ++n;
        return n;
    }()) << out;
    EXPECT_TRUE(HasLine(out, "SetField UITS Payload: 0")) << out;
    EXPECT_TRUE(ReadFile(wav) == before);
    EXPECT_TRUE(HasLine(DumpSettings(), "\"DoNotWriteTagsToFiles\" (integer) = \"1\"")) << DumpSettings();
}

TEST_F(WaveConfigXTest, CancelWritesNothingWithoutAnOpenFile)
{
    // A first OK stores the default, so that the file exists.
    StartCheck({Plugin(), "--configure"});
    ClickOK(FindDialog(kTitle));
    std::string out;
    ASSERT_EQ(0, FinishCheck(out)) << out;
    EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
    EXPECT_TRUE(HasLine(DumpSettings(), "\"DoNotWriteTagsToFiles\" (integer) = \"0\"")) << DumpSettings();
    const std::string stored = ReadFile(SettingsFile());

    StartCheck({Plugin(), "--configure"});
    const Window dialog = FindDialog(kTitle);
    ClickMiddle(dialog, BoxImage(BoxRect()));
    ClickCancel(dialog);
    ASSERT_EQ(0, FinishCheck(out)) << out;
    EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
    EXPECT_TRUE(ReadFile(SettingsFile()) == stored);
}

TEST_F(WaveConfigXTest, WithoutADisplayTheAnswerIsMinusOneAtOnce)
{
    ExpectNoDisplayAnswer(Plugin(), MakeWav());
}

TEST_F(WaveConfigXTest, ALanguageFileTranslatesTheTitleAndTheCaption)
{
    UseLanguage({{kTitle, "WAVE/AIFF settings (test)"},
                 {"Write tags to WAVE/AIFF files (may not be compatible with all players)", "Tags go in (test)"}});
    {
        CWaveAiffPluginConfigDlg layout;
        ComputeLayout(layout);
        ASSERT_TRUE(layout.GetWriteTagsBox().IsValid());
        EXPECT_EQ("Tags go in (test)", Utf8(layout.GetWriteTagsBox()->GetWindowText()));
    }
    ExpectTitle(Plugin(), "WAVE/AIFF settings \\(test\\)", "WAVE/AIFF settings (test)");
}

// The test program is the host: after Command 1 returns it unloads the
// plug-in and runs the UI service until nothing is due; nothing of the
// plug-in's module is left there.
TEST_F(WaveConfigXTest, NothingOfTheDialogOutlivesTheCommand)
{
    KvStartPluginUI();
    KvNativeId dialog = 0;
    {
        LoadedPlugin plugin("wav");
        ASSERT_TRUE(plugin.IsLoaded());
        std::unique_ptr<IKvAudioInput> input = plugin.Input();
        ASSERT_TRUE(input);
        dialog = ShowFromTheHost(*input, kTitle);
    }
    ExpectNothingLeft({dialog});
}

} // namespace
