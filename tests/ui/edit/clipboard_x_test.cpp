// The edit model's clipboard commands on a real X server: Copy stores the
// plain text of the selection (the whole text without one; nothing in a
// password field) while the HTML form is built and dropped, Cut also
// deletes, Paste inserts the clipboard's text (one line in a single-line
// field). Other programs see the copy and offer text through the CLIPBOARD
// selection (xclip) once the window system owns that selection; a window
// system that keeps text only in cut buffer 0 skips those checks.
#include "EditTestSupport.h"

#include "common/KvTestSupport.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/UITestSupport.h"

#include <X11/Xatom.h>

#include <csignal>
#include <sys/wait.h>

using namespace kvtest;

namespace {

class EditClipboardTest : public UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    }

    void TearDown() override
    {
        for (pid_t pid : m_servers)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        m_servers.clear();
        UIXTest::TearDown();
    }

    static bool HaveXclip() { return RunQuiet({"xclip", "-version"}) == 0; }

    // Whether the clipboard functions own the CLIPBOARD selection after a
    // copy, so that other programs can read it.
    bool SharesTheClipboard()
    {
        return HaveXclip() && XGetSelectionOwner(m_display, m_clipboard) != None;
    }

    // What another program reads from the CLIPBOARD selection; the loop runs
    // meanwhile, so that this process can answer the request.
    std::string ReadWithXclip()
    {
        TempDir dir("kvedit-xclip");
        const pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard"}, OutTo(dir.File("out"), true));
        int status = -1;
        PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        return ReadFile(dir.File("out"));
    }

    // Another program takes the CLIPBOARD selection with the text and keeps
    // serving it until the test ends.
    bool OfferWithXclip(const std::string& text)
    {
        WriteFile(m_offer.File("in"), text);
        ProgramIO io;
        io.inFile = m_offer.File("in");
        io.quiet = true;
        const Window before = XGetSelectionOwner(m_display, m_clipboard);
        const pid_t pid = Spawn({"xclip", "-quiet", "-selection", "clipboard"}, io);
        if (pid < 0)
            return false;
        m_servers.push_back(pid);
        return PumpUntil([&] {
            const Window owner = XGetSelectionOwner(m_display, m_clipboard);
            return owner != None && owner != before;
        });
    }

    static std::string Clipboard()
    {
        KvString text;
        EXPECT_TRUE(GetClipboardText(text));
        return Narrow(text);
    }

    Atom m_clipboard = None;
    std::vector<pid_t> m_servers;
    TempDir m_offer{"kvedit-offer"};
};

TEST_F(EditClipboardTest, CopyStoresThePlainTextWhileTheHTMLFormIsDropped)
{
    if (Stopped())
        return;
    RecordingModel model;
    model.designView = true;
    // "old &amp; i" selected in "bold & it".
    model.Put(L"<b>bold</b> &amp; <i>it</i>", 4, 22);
    ASSERT_EQ("<b>old</b> &amp; <i>i</i>", Narrow(model.GetText(true, KvEditCtrlData::TextMarkup)));
    model.Copy();
    EXPECT_EQ("old & i", Clipboard());
    KvString html(L"x");
    EXPECT_FALSE(GetClipboardHTML(html));
    if (SharesTheClipboard())
    {
        EXPECT_EQ("old & i", ReadWithXclip());
    }

    // Without a selection the whole text; multi-line text leaves with LF
    // breaks, as terminals and editors expect.
    RecordingModel plain;
    plain.multiLine = true;
    plain.SetText(L"one\ntwo", KvEditCtrlData::ChangeNotify, false);
    plain.Put(L"one\ntwo", 2);
    plain.Copy();
    EXPECT_EQ("one\ntwo", Clipboard());
    if (SharesTheClipboard())
    {
        EXPECT_EQ("one\ntwo", ReadWithXclip());
    }
}

TEST_F(EditClipboardTest, APasswordIsNeverCopied)
{
    if (Stopped())
        return;
    ASSERT_TRUE(SetClipboardText(L"kept", false));
    RecordingModel model;
    model.password = true;
    model.Put(L"secret", 0, 6);
    model.Copy();
    model.Cut();
    EXPECT_EQ("kept", Clipboard());
    EXPECT_EQ("secret", model.Text());
}

TEST_F(EditClipboardTest, CutCopiesAndDeletes)
{
    if (Stopped())
        return;
    RecordingModel model;
    model.Put(L"abcdef", 4, 1);
    model.Cut();
    EXPECT_EQ("bcd", Clipboard());
    EXPECT_EQ("aef", model.Text());
    EXPECT_EQ(1, model.Caret());
    EXPECT_EQ(1, model.Count("changed aef"));
    if (SharesTheClipboard())
    {
        EXPECT_EQ("bcd", ReadWithXclip());
    }

    // Read-only: copied, not deleted.
    RecordingModel readOnly;
    readOnly.editMode = KvEditCtrlData::ReadOnly;
    readOnly.Put(L"xyz", 0, 2);
    readOnly.Cut();
    EXPECT_EQ("xy", Clipboard());
    EXPECT_EQ("xyz", readOnly.Text());
}

TEST_F(EditClipboardTest, PasteTakesOneLineIntoASingleLineField)
{
    if (Stopped())
        return;
    struct Case
    {
        const char* what;
        bool multiLine;
        bool designView;
        const wchar_t* clipboard;
        const char* after;
    } cases[] = {
        {"three lines, one taken", false, false, L"one\r\ntwo\r\nthree", "[one]"},
        {"breaks around trimmed", false, false, L"\r\n\nfirst\nsecond\n", "[first]"},
        {"all lines", true, false, L"one\r\ntwo\r\nthree", "[one\ntwo\nthree]"},
        {"plain into design view", true, true, L"a<b>\nc", "[a&lt;b&gt;<br />c]"},
        {"nothing", false, false, L"", "[]"},
        {"only breaks", false, false, L"\r\n", "[]"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SetClipboardText(c.clipboard, false));
        RecordingModel model;
        model.multiLine = c.multiLine;
        model.designView = c.designView;
        model.Put(L"[]", 1);
        model.Paste();
        EXPECT_EQ(c.after, model.Text()) << c.what;
    }
    // A field that takes no typing takes no paste.
    ASSERT_TRUE(SetClipboardText(L"x", false));
    RecordingModel readOnly;
    readOnly.editMode = KvEditCtrlData::ReadOnly;
    readOnly.Put(L"ab", 1);
    readOnly.Paste();
    EXPECT_EQ("ab", readOnly.Text());
}

TEST_F(EditClipboardTest, PasteInsertsWhatAnotherProgramOffers)
{
    if (Stopped())
        return;
    ASSERT_TRUE(SetClipboardText(L"ours", false));
    if (!SharesTheClipboard())
        GTEST_SKIP() << "the clipboard functions keep text only in cut buffer 0";
    ASSERT_TRUE(OfferWithXclip("from xclip \xc3\xa9\nsecond line"));
    RecordingModel model;
    model.Put(L"<>", 1);
    model.Paste();
    EXPECT_EQ("<from xclip \xc3\xa9>", model.Text());
    RecordingModel multi;
    multi.multiLine = true;
    multi.Put(L"", 0);
    multi.Paste();
    EXPECT_EQ("from xclip \xc3\xa9\nsecond line", multi.Text());

    // CR LF and CR from another program read as the model's break.
    ASSERT_TRUE(OfferWithXclip("dos\r\nmac\runix\n"));
    RecordingModel breaks;
    breaks.multiLine = true;
    breaks.Put(L"", 0);
    breaks.Paste();
    EXPECT_EQ("dos\nmac\nunix\n", breaks.Text());
}

}  // namespace
