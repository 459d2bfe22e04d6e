// The file choosers of the message-box service: what they ask of GTK
// (through the replaceable calls), the empty answer without a display, and
// the GTK 2 dialogs themselves on a private Xvfb, answered with xdotool
// from another thread while the chooser blocks.
#include "PopupTestSupport.h"

#include "system/KvSysUtf8.h"
#include "ui/menus/KvMessageBoxHelper.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace popuptest;

namespace {

// Takes ownership of the block: its text is copied into a std::string before the block is freed,
// so the result outlives it. A null block reads as "", so the cases can't tell a null answer from
// an empty one.
std::string Take(wchar_t* block)
{
    const std::string text = KvSysToUtf8(block ? block : L"");
    SysFreeString(block);
    return text;
}

// What the choosers asked of the replaced GTK calls.
struct Asked
{
    // The defaults describe a run that succeeds: the init check passes and the response is -3, the
    // one for which the cases expect the file name to be fetched and freed.
    bool ready = true;
    int response = -3;
    const char* chosen = "/chosen/file.flac";
    std::vector<std::string> calls;
    int freed = 0;
} g_asked;

// Only the address matters: it gives newDialog a non-null handle to return, and the other fakes
// ignore the handle they are passed.
int g_dialog;

// Builds a table of fakes that capture nothing and write to g_asked instead, so one list keeps the
// order of the calls across all of them. Steps that take a value put it in the entry, such as
// "multiple 1", and one string comparison then checks both the order and the arguments.
KvFileChooserCalls FakeCalls()
{
    KvFileChooserCalls calls;
    calls.initCheck = [] {
        g_asked.calls.push_back("init");
        return g_asked.ready;
    };
    calls.newDialog = [](const char* title, int action, const char* accept) -> void* {
        g_asked.calls.push_back(std::string("new ") + title + " " + std::to_string(action) + " " + accept);
        return &g_dialog;
    };
    calls.setCurrentFolder = [](void*, const char* folder) { g_asked.calls.push_back(std::string("folder ") + folder); };
    calls.setCurrentName = [](void*, const char* name) { g_asked.calls.push_back(std::string("name ") + name); };
    calls.setSelectMultiple = [](void*, bool multiple) {
        g_asked.calls.push_back(std::string("multiple ") + (multiple ? "1" : "0"));
    };
    calls.setCreateFolders = [](void*, bool create) {
        g_asked.calls.push_back(std::string("create ") + (create ? "1" : "0"));
    };
    calls.run = [](void*) {
        g_asked.calls.push_back("run");
        return g_asked.response;
    };
    // Hands out a heap copy because freeText below passes the text to free(); returning
    // g_asked.chosen itself would free a string literal.
    calls.getFilename = [](void*) -> char* {
        g_asked.calls.push_back("filename");
        return strdup(g_asked.chosen);
    };
    // Counted apart from the call list, so the expected lists in the cases hold no entry for it.
    calls.freeText = [](char* text) {
        ++g_asked.freed;
        free(text);
    };
    calls.destroy = [](void*) { g_asked.calls.push_back("destroy"); };
    calls.flushEvents = [] { g_asked.calls.push_back("flush"); };
    return calls;
}

class FileChooserTest : public PopupXTest
{
protected:
    void TearDown() override
    {
        // Puts a default-constructed table back, since the fakes were installed through a free
        // function and would otherwise outlive the case. The GTK cases below derive from this
        // fixture and need the real dialogs.
        KvSetFileChooserCalls(KvFileChooserCalls());
        PopupXTest::TearDown();
    }

    KvMessageBoxHelper m_helper;
};

// The save chooser splits its path after the last slash: "/music/Album/Track 1.flac" becomes the
// folder "/music/Album/" and the name "Track 1.flac". The open and folder choosers pass their
// folder on unchanged and set no name, and an empty start folder leaves the folder call out
// altogether. An empty title falls back to one that fits the kind of chooser.
TEST_F(FileChooserTest, TheChoosersAskGtkForTheirKindFolderNameAndOptions)
{
    KvSetFileChooserCalls(FakeCalls());
    const struct
    {
        const char* name;
        std::function<wchar_t*(KvMessageBoxHelper&)> open;
        int response;
        bool ready;
        const char* result;
        // The whole sequence is compared, so a call that is extra, left out or moved fails the
        // case. After a cancelled run "filename" must be absent, while "destroy" and "flush" must
        // still follow.
        std::vector<std::string> calls;
    } cases[] = {
        {"save with a file's path", [](KvMessageBoxHelper& h) { return h.BrowseForSaveFile(0, L"/music/Album/Track 1.flac", L""); },
         -3, true, "/chosen/file.flac",
         {"init", "new Save File 1 gtk-save", "folder /music/Album/", "name Track 1.flac", "multiple 0", "create 1",
          "run", "filename", "destroy", "flush"}},
        {"save with a title, cancelled", [](KvMessageBoxHelper& h) { return h.BrowseForSaveFile(0, L"/tmp/x.wav", L"Export"); },
         -6, true, "",
         {"init", "new Export 1 gtk-save", "folder /tmp/", "name x.wav", "multiple 0", "create 1", "run", "destroy",
          "flush"}},
        {"open, several allowed", [](KvMessageBoxHelper& h) { return h.BrowseForOpenFile(0, L"/music", L"", true); },
         -3, true, "/chosen/file.flac",
         {"init", "new Open File 0 gtk-open", "folder /music", "multiple 1", "create 0", "run", "filename", "destroy",
          "flush"}},
        {"open with a title, one file", [](KvMessageBoxHelper& h) { return h.BrowseForOpenFile(0, L"/music", L"Add Music", false); },
         -3, true, "/chosen/file.flac",
         {"init", "new Add Music 0 gtk-open", "folder /music", "multiple 0", "create 0", "run", "filename", "destroy",
          "flush"}},
        {"folder, new folders allowed", [](KvMessageBoxHelper& h) { return h.BrowseForFolder(0, L"", L"/music", true); },
         -3, true, "/chosen/file.flac",
         {"init", "new Select Folder 2 gtk-open", "folder /music", "multiple 0", "create 1", "run", "filename",
          "destroy", "flush"}},
        {"folder without a start folder", [](KvMessageBoxHelper& h) { return h.BrowseForFolder(0, L"Library", L"", false); },
         -3, true, "/chosen/file.flac",
         {"init", "new Library 2 gtk-open", "multiple 0", "create 0", "run", "filename", "destroy", "flush"}},
        {"no display GTK can use", [](KvMessageBoxHelper& h) { return h.BrowseForSaveFile(0, L"/tmp/x.wav", L""); },
         -3, false, "", {"init"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from a fresh record, or the calls and the free count of the previous case would
        // add up. The reset also restores the default response and readiness, so the case's own
        // values have to be set after it.
        g_asked = Asked();
        g_asked.response = c.response;
        g_asked.ready = c.ready;
        EXPECT_EQ(c.result, Take(c.open(m_helper)));
        EXPECT_EQ(c.calls, g_asked.calls);
        // The condition groups as (response == -3 && ready) ? 1 : 0. The case without a display
        // also carries -3, but no name was ever fetched there, so it expects no free.
        EXPECT_EQ(c.response == -3 && c.ready ? 1 : 0, g_asked.freed);
    }
}

// Installs no fakes, so the choosers go through their default calls. Nothing here would answer a
// dialog: a chooser that opened one would block the test.
TEST_F(FileChooserTest, WithoutADisplayEveryChooserAnswersEmptyAtOnce)
{
    const char* display = getenv("DISPLAY");
    // Copied before unsetenv, because the pointer from getenv need not stay valid once the
    // environment changes.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_EQ("", Take(m_helper.BrowseForSaveFile(0, L"/tmp/x.wav", L"")));
    EXPECT_EQ("", Take(m_helper.BrowseForOpenFile(0, L"/tmp", L"", false)));
    EXPECT_EQ("", Take(m_helper.BrowseForFolder(0, L"", L"/tmp", true)));
    // The checks above are EXPECTs, which carry on after a failure, so this line still runs and
    // later cases get their display back.
    setenv("DISPLAY", saved.c_str(), 1);
}

class GtkChooserTest : public FileChooserTest
{
protected:
    void SetUp() override
    {
        FileChooserTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here before going on.
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        m_folder = m_dir.File("music");
        // No sub-folder the folder chooser could select at once.
        std::filesystem::create_directories(m_folder);
        // The open chooser's case types this name, so the file must exist before that dialog is
        // answered.
        kvtest::WriteFile(m_folder + "/one.flac", "x");
        // GTK records the files chosen there.
        std::filesystem::create_directories(std::string(getenv("HOME")) + "/.local/share");
    }

    // Once the chooser of the title shows: the steps (each one xdotool
    // command: "type" takes the rest of its command as text), given to it.
    std::thread Answer(const std::string& title, std::vector<std::vector<std::string>> steps)
    {
        // The caller must join the returned thread: destroying a std::thread that is still
        // joinable ends the program. Joining also makes sure that the steps are over before
        // m_xdotool is read.
        return kvtest::AnswerWhenShown(title, std::move(steps), m_xdotool);
    }

    std::string m_folder;
    // Written on the answering thread and read on the test's, hence atomic. It starts at -1 so
    // that an outcome never stored doesn't pass for the 0 the cases expect.
    std::atomic<int> m_xdotool{-1};
};

TEST_F(GtkChooserTest, TheSaveChooserStartsInTheFilesFolderWithItsName)
{
    const struct
    {
        const char* name;
        std::vector<std::vector<std::string>> steps;
        // Appended to m_folder to form the expected path; null stands for a cancelled chooser,
        // whose answer is empty.
        const char* chosen;
    } cases[] = {
        {"the proposed name", {{"key", "Return"}}, "/old take.flac"},
        {"a typed name", {{"key", "ctrl+a"}, {"type", "--delay", "30", "new take.flac"}, {"key", "Return"}},
         "/new take.flac"},
        {"cancelled", {{"key", "Escape"}}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to start before the chooser is called, since that call returns only once the dialog
        // is answered. The title given here must equal the one passed to the chooser, or the
        // thread waits for a window that never shows.
        std::thread answer = Answer("Export", c.steps);
        const std::string result =
            Take(m_helper.BrowseForSaveFile(0, kvtest::FromUTF8(m_folder + "/old take.flac").GetString(), L"Export"));
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        // Typing "new take.flac" must give m_folder + "/new take.flac": only the name was
        // replaced, so the folder part shows where the chooser started.
        EXPECT_EQ(c.chosen ? m_folder + c.chosen : std::string(), result);
    }
}

TEST_F(GtkChooserTest, TheOpenAndFolderChoosersStartInTheFolder)
{
    {
        SCOPED_TRACE("open");
        // Ctrl+L opens GTK's location entry. The name typed there is relative, so the full path in
        // the result proves that the dialog started in m_folder.
        std::thread answer = Answer("Add Music", {{"key", "ctrl+l"}, {"type", "--delay", "30", "one.flac"}, {"key", "Return"}});
        const std::string result =
            Take(m_helper.BrowseForOpenFile(0, kvtest::FromUTF8(m_folder).GetString(), L"Add Music", false));
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        EXPECT_EQ(m_folder + "/one.flac", result);
    }
    {
        SCOPED_TRACE("folder");
        std::thread answer = Answer("Library", {{"key", "alt+o"}});  // Open: the folder shown
        const std::string result =
            Take(m_helper.BrowseForFolder(0, L"Library", kvtest::FromUTF8(m_folder).GetString(), false));
        answer.join();
        EXPECT_EQ(0, m_xdotool.load());
        // The folder comes back without a trailing slash; the file-name picker adds one itself in
        // its folder modes.
        EXPECT_EQ(m_folder, result);
    }
}

}  // namespace
