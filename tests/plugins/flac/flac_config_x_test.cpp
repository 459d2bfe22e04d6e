// The FLAC plug-in's settings dialog, shown by Command 1 through
// tools/kvplugin-check and by the test program as a host, on a private Xvfb.
#include "plugins/common/PluginDialogXTest.h"

#include "FlacTestFiles.h"
#include "plugins/flac/CConfigDialog.h"
#include "ui/controls/KvStatic.h"

using namespace plugintest;
using namespace flactest;

namespace {

const char kTitle[] = "FLAC Options";

// The dialog's controls in the order they are stacked.
struct Layout
{
    KvRect decoding, decodeBox, tagging, imageBox;
};

class FlacConfigXTest : public DialogXTest
{
protected:
    std::string Plugin() { return Tree().PluginPath("flacsource.so"); }

    Layout ComputeDialogLayout()
    {
        flacsource::CConfigDialog dialog;
        ComputeLayout(dialog);
        Layout l;
        EXPECT_EQ(4 + 0, dialog.GetControlCount());
        if (dialog.GetControlCount() != 4)
            return l;
        l.decoding = dialog.GetControl(0)->GetRect();
        l.decodeBox = dialog.GetDecodeThroughErrorsBox()->GetRect();
        l.tagging = dialog.GetControl(2)->GetRect();
        l.imageBox = dialog.GetRemoveImageBlockBox()->GetRect();
        return l;
    }
    // A FLAC file of 2 s with one flipped byte in the middle of its frames.
    std::string MakeDamaged(std::string& reference)
    {
        const std::string path = File("damaged.flac");
        EXPECT_TRUE(MakeFlac(path, 44100, 16, 2, "2"));
        reference = FlacDecode(path, 16);
        std::string bytes = ReadFile(path);
        const size_t audio = size_t(FirstFrameOffset(path));
        EXPECT_GT(bytes.size(), audio + 1000);
        bytes[audio + (bytes.size() - audio) / 2] ^= 0x5A;
        WriteFile(path, bytes);
        return path;
    }
    static long long PcmBytes(const std::string& out, const std::string& label)
    {
        const size_t at = out.find("\n" + label + ": ");
        return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + label.size() + 3);
    }
};

TEST_F(FlacConfigXTest, HeadingsOverIndentedBoxesAsTheCaptureShows)
{
    const Layout l = ComputeDialogLayout();
    // Stacked from the top, each box 16 pixels right of its heading.
    EXPECT_EQ(Spacing, l.decoding.top);
    EXPECT_EQ(l.decoding.left + flacsource::CConfigDialog::Indent, l.decodeBox.left);
    EXPECT_EQ(l.tagging.left + flacsource::CConfigDialog::Indent, l.imageBox.left);
    EXPECT_EQ(l.decoding.left, l.tagging.left);
    EXPECT_LE(l.decoding.bottom, l.decodeBox.top);
    EXPECT_LE(l.decodeBox.bottom, l.tagging.top);
    EXPECT_LE(l.tagging.bottom, l.imageBox.top);

    StartCheck({Plugin(), "--configure"});
    const Window dialog = FindDialog(kTitle);
    ASSERT_NE(0u, dialog);
    const kvtest::XCapture shot = Capture(dialog);
    ASSERT_FALSE(shot.IsEmpty());
    EXPECT_EQ(KvFixedSizeOkCancelPopupWnd::DefaultFixedWidth, shot.width);
    for (const KvRect& text : {l.decoding, l.tagging, Caption(l.decodeBox), Caption(l.imageBox)})
        EXPECT_GT(Ink(shot, text), 0) << text.left << "," << text.top;
    for (const KvRect& box : {l.decodeBox, l.imageBox})
        EXPECT_GT(Ink(shot, BoxImage(box)), 0);
    // Nothing between the controls, nor left of the indented boxes.
    EXPECT_EQ(0, Ink(shot, Between(l.decoding, l.decodeBox)));
    EXPECT_EQ(0, Ink(shot, Between(l.decodeBox, l.tagging)));
    EXPECT_EQ(0, Ink(shot, Between(l.tagging, l.imageBox)));
    EXPECT_EQ(0, Ink(shot, KvRect(Spacing, l.decodeBox.top, l.decodeBox.left, l.decodeBox.bottom)));
    // The headings' font (100, 175 is the font service's bold) is at least
    // as tall as the captions'; "Decoding" and "Decode" start alike, so the
    // heavier strokes show in the same letters.
    EXPECT_GE(InkRows(shot, l.decoding), InkRows(shot, Caption(l.decodeBox)));
    const int letters = 40;  // about the width of "Deco" in either font
    EXPECT_GT(Ink(shot, KvRect(l.decoding.left, l.decoding.top, l.decoding.left + letters, l.decoding.bottom)),
              Ink(shot, KvRect(Caption(l.decodeBox).left, l.decodeBox.top, Caption(l.decodeBox).left + letters,
                               l.decodeBox.bottom)));
    // Decoding through errors is on and images stay by default.
    EXPECT_NE(Pixels(shot, BoxImage(l.decodeBox)), Pixels(shot, BoxImage(l.imageBox)));
    ClickCancel(dialog);
    std::string out;
    EXPECT_EQ(0, FinishCheck(out)) << out;
    EXPECT_TRUE(HasLine(out, "Command 1: 0")) << out;
}

TEST_F(FlacConfigXTest, TheDecoderThatShowedTheDialogStopsAtTheFirstErrorAtOnce)
{
    const Layout l = ComputeDialogLayout();
    std::string reference;
    const std::string damaged = MakeDamaged(reference);

    StartCheck({Plugin(), "--configure", "--configure", damaged, "--pcm", File("out.raw")});
    const Window first = FindDialog(kTitle);
    ASSERT_NE(0u, first);
    const kvtest::XCapture before = Capture(first);
    ClickMiddle(first, BoxImage(l.decodeBox));
    ClickMiddle(first, BoxImage(l.imageBox));
    ClickOK(first);
    // Shown again: both boxes show the stored states, swapped.
    const Window second = FindDialog(kTitle, first);
    ASSERT_NE(0u, second);
    const kvtest::XCapture after = Capture(second);
    EXPECT_EQ(Pixels(before, BoxImage(l.decodeBox)), Pixels(after, BoxImage(l.imageBox)));
    EXPECT_EQ(Pixels(before, BoxImage(l.imageBox)), Pixels(after, BoxImage(l.decodeBox)));
    ClickCancel(second);

    std::string out;
    FinishCheck(out);
    EXPECT_NE(std::string::npos, out.find("Command 1: 0\nCommand 1: 0\n")) << out;
    const std::string settings = DumpSettings();
    EXPECT_TRUE(HasLine(settings, "\"Decode Through Errors\" (integer) = \"0\"")) << settings;
    EXPECT_TRUE(HasLine(settings, "\"Remove Image Block\" (integer) = \"1\"")) << settings;
    // The input source that showed it and a new one both stop at the damage.
    const long long shown = PcmBytes(out, "PCM");
    const long long fresh = PcmBytes(out, "New input source PCM");
    EXPECT_GE(shown, 0) << out;
    EXPECT_LT(shown, (long long)reference.size() / 2 + 16384) << out;
    EXPECT_EQ(shown, fresh) << out;
    EXPECT_TRUE(reference.compare(0, size_t(shown), ReadFile(File("out.raw"))) == 0);

    // Another program's dialog shows the stored states too.
    StartCheck({Plugin(), "--configure"});
    const Window third = FindDialog(kTitle);
    ASSERT_NE(0u, third);
    const kvtest::XCapture stored = Capture(third);
    EXPECT_EQ(Pixels(after, BoxImage(l.decodeBox)), Pixels(stored, BoxImage(l.decodeBox)));
    EXPECT_EQ(Pixels(after, BoxImage(l.imageBox)), Pixels(stored, BoxImage(l.imageBox)));
    ClickCancel(third);
    EXPECT_EQ(0, FinishCheck(out)) << out;
}

TEST_F(FlacConfigXTest, ALanguageFileTranslatesTheTitleHeadingsAndCaptions)
{
    UseLanguage({{kTitle, "FLAC (test)"},
                 {"Decoding", "Decode (test)"},
                 {"Tagging", "Tags (test)"},
                 {"Decode through errors", "Go on (test)"},
                 {"Remove all images with tags", "No pictures (test)"}});
    {
        flacsource::CConfigDialog layout;
        ComputeLayout(layout);
        ASSERT_EQ(4, layout.GetControlCount());
        std::vector<std::string> texts;
        for (int i = 0; i < 4; ++i)
            texts.push_back(Utf8(layout.GetControl(i)->GetWindowText()));
        EXPECT_EQ((std::vector<std::string>{"Decode (test)", "Go on (test)", "Tags (test)", "No pictures (test)"}),
                  texts);
    }
    ExpectTitle(Plugin(), "FLAC \\(test\\)", "FLAC (test)");
}

TEST_F(FlacConfigXTest, WithoutADisplayTheAnswerIsMinusOneAtOnce)
{
    std::string reference;
    ExpectNoDisplayAnswer(Plugin(), MakeDamaged(reference));
}

// The test program is the host: the same input source shows its dialog
// twice; after the second Command 1 it unloads the plug-in and runs the UI
// service until nothing is due; nothing of the plug-in's module is left.
TEST_F(FlacConfigXTest, NothingOfTheDialogOutlivesTheCommand)
{
    KvStartPluginUI();
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin("flac"));
    ASSERT_TRUE(plugin->IsLoaded());
    std::unique_ptr<IKvAudioInput> input = plugin->Input();
    ASSERT_TRUE(input);
    std::vector<KvNativeId> shown;
    for (int i = 0; i < 2; ++i)
        shown.push_back(ShowFromTheHost(*input, kTitle));
    input.reset();
    plugin.reset();
    ExpectNothingLeft(shown);
}

} // namespace
