// The options tree driven as a user drives it, with xdotool on a private
// Xvfb and the clock stepped by hand: check rows toggled, radio rows chosen,
// the choice menus (drop-down, command list, multiple choice) and their
// reopen guard, commands, the in-place editor, the check-and-text rows, the
// folder chooser's checks, Return and Space, and an editor the parent hands
// over; the parent hears each change with the option's path.
#include "OptionsTestSupport.h"

#include "ui/edit/KvEditCtrl.h"

#include <filesystem>
#include <memory>

using namespace optionstest;

namespace {

class OptionsInputTest : public OptionsXTest
{
protected:
    bool WantsManualClock() const override { return true; }
    void SetUp() override
    {
        OptionsXTest::SetUp();
        if (Stopped())
            return;
        XSetInputFocus(m_display, page.GetHandle(), RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // Clicks the row's text (dx right of its middle) after ms on the clock:
    // 600 keeps a click from counting as the second of a double click.
    void Click(const wchar_t* path, int dx = 0, int ms = 600)
    {
        KvReportCtrlItem* row = C().FindRow(path);
        ASSERT_NE(nullptr, row) << Narrow(path);
        ClickRow(row, dx, ms);
    }
    void ClickRow(KvReportCtrlItem* row, int dx = 0, int ms = 600)
    {
        Later(ms);
        ClickText(row, dx);
    }
    // A step that waits (inside the menu's loop) until the menu shows, then runs.
    void WhenMenuShown(std::function<void()> step)
    {
        // The queued steps hold the poll; the poll itself only a weak
        // reference, so that it goes with the last of them.
        auto wait = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = wait;
        auto spins = std::make_shared<int>(0);
        *wait = [this, self, spins, step] {
            if (Shown(OpenMenu()))
            {
                step();
                return;
            }
            if (++*spins > 4000)
            {
                ADD_FAILURE() << "no menu opened";
                return;
            }
            if (auto again = self.lock())
                m_steps.steps.push_front([again] { (*again)(); });
        };
        Then([wait] { (*wait)(); });
    }
    // The last step: a menu still open fails the test and is ended.
    void ThenNoMenuLeft()
    {
        // The loop looks at the batch the step before caused first.
        Then([] {});
        Then([] {});
        Then([] {
            if (KvMenuManager* m = GetMenuGlobalState().currentManager)
            {
                ADD_FAILURE() << "a menu is open";
                m->EndMenu(false);
            }
        });
    }
    // Runs the queued steps with the click that opens the menu.
    void ClickWithSteps(const wchar_t* path, int dx = 0, int ms = 600)
    {
        ThenNoMenuLeft();
        KvReportCtrlItem* row = C().FindRow(path);
        ASSERT_NE(nullptr, row);
        Later(ms);
        const KvPoint p = Middle(OnScreen(row, 0));
        ClickAt(KvPoint(p.x + dx, p.y));
        StartSteps();
        ASSERT_TRUE(PumpUntil([&] { return StepsDone(); })) << "steps left: " << m_steps.steps.size();
        Settle();
    }
    std::string Notes()
    {
        std::string all;
        for (const std::string& n : page.notes)
            all += (all.empty() ? "" : ", ") + n;
        page.notes.clear();
        return all;
    }
};

}  // namespace

TEST_F(OptionsInputTest, ClickingCheckAndRadioRowsChangesThemAndTellsTheParent)
{
    C().AddCheckBox(L"General\\Tag files", false, -1);
    C().AddOptionInt(L"General\\Quality", 0, L"Low|High", -1, false);
    Show();
    Click(L"General\\Tag files");
    EXPECT_EQ(1, C().GetOptionInt(L"General\\Tag files"));
    EXPECT_EQ(3, Image(L"General\\Tag files"));
    EXPECT_EQ("4 General\\Tag files", Notes());
    Click(L"General\\Tag files");
    EXPECT_EQ(0, C().GetOptionInt(L"General\\Tag files"));
    EXPECT_EQ(2, Image(L"General\\Tag files"));
    EXPECT_EQ("4 General\\Tag files", Notes());

    KvReportCtrlItem* high = C().GetChild(C().FindRow(L"General\\Quality"), 1);
    ClickRow(high);
    EXPECT_EQ(1, C().GetOptionInt(L"General\\Quality"));
    EXPECT_EQ(5, high->GetImage());
    EXPECT_EQ("4 General\\Quality", Notes());
    // A disabled row changes nothing.
    C().EnableOption(L"General\\Tag files", false);
    Click(L"General\\Tag files");
    EXPECT_EQ(0, C().GetOptionInt(L"General\\Tag files"));
    EXPECT_EQ("", Notes());
}

TEST_F(OptionsInputTest, ADropDownMenuChoosesAndIsNotReopenedByTheClickThatClosedIt)
{
    C().AddOptionInt(L"Output\\Format", 0, L"FLAC|WAV|AIFF", -1, true);
    Show();
    std::vector<uint32_t> flags;
    WhenMenuShown([&] {
        KvMenu* menu = OpenMenu();
        for (int i = 0; i < menu->GetItems().GetCount(); ++i)
        {
            EXPECT_EQ(1000 + i, menu->GetItems()[i]->id);
            flags.push_back(menu->GetItems()[i]->flags);
        }
        Later(600);
        ClickAt(Centre(Entry(2)));
    });
    ClickWithSteps(L"Output\\Format");
    EXPECT_EQ((std::vector<uint32_t>{KVMF_CHECKED, 0, 0}), flags);
    EXPECT_EQ(2, C().GetOptionInt(L"Output\\Format"));
    EXPECT_EQ("Format: AIFF", Text(L"Output\\Format"));
    EXPECT_EQ("4 Output\\Format", Notes());

    // 100 ms after the menu closed (away from the first click, so no double
    // click): nothing opens.
    ClickWithSteps(L"Output\\Format", 30, 100);
    EXPECT_EQ("", Notes());
    // Later the menu opens again; Escape chooses nothing.
    WhenMenuShown([&] {
        Later(600);
        Key("Escape");
    });
    ClickWithSteps(L"Output\\Format", -30, 400);
    EXPECT_EQ(2, C().GetOptionInt(L"Output\\Format"));
    EXPECT_EQ("", Notes());
}

TEST_F(OptionsInputTest, MultipleChoiceEntriesToggleWhileTheMenuStaysOpen)
{
    KvStringArray selected, all;
    selected.Add(L"Pop");
    for (const wchar_t* v : {L"Rock", L"Pop", L"Jazz"})
        all.Add(v);
    C().AddMultiselect(L"Library\\Genres", selected, all, -1);
    Show();
    std::vector<uint32_t> before, after;
    WhenMenuShown([&] {
        for (int i = 0; i < 3; ++i)
            before.push_back(Entry(i)->flags);
        ClickAt(Centre(Entry(0)));
    });
    WhenMenuShown([&] {
        Later(600);
        ClickAt(Centre(Entry(1)));
    });
    WhenMenuShown([&] {
        Later(600);
        ClickAt(Centre(Entry(2)));
    });
    WhenMenuShown([&] {
        for (int i = 0; i < 3; ++i)
            after.push_back(Entry(i)->flags);
        // The value is stored once the menu closes.
        EXPECT_EQ("Pop", Narrow(C().GetOptionText(L"Library\\Genres", false)));
        Key("Escape");
    });
    ClickWithSteps(L"Library\\Genres");
    EXPECT_EQ((std::vector<uint32_t>{0x100000, 0x100008, 0x100000}), before);
    EXPECT_EQ((std::vector<uint32_t>{0x100008, 0x100000, 0x100008}), after);
    EXPECT_EQ("Rock|Jazz", Narrow(C().GetOptionText(L"Library\\Genres", false)));
    EXPECT_EQ("Genres: Rock; Jazz", Text(L"Library\\Genres"));
    EXPECT_EQ("4 Library\\Genres", Notes());
    EXPECT_EQ(nullptr, C().menuSelection);
}

TEST_F(OptionsInputTest, ACommandListNamesTheChosenCommand)
{
    C().AddCommandList(L"Library\\Tools", L"Export list|Import list", -1);
    Show();
    WhenMenuShown([&] {
        EXPECT_EQ(0u, Entry(0)->flags);
        Later(600);
        ClickAt(Centre(Entry(1)));
    });
    ClickWithSteps(L"Library\\Tools");
    EXPECT_EQ("5 Library\\Tools\\Import list", Notes());
    EXPECT_EQ("Tools", Narrow(C().GetOptionText(L"Library\\Tools", false)));
}

TEST_F(OptionsInputTest, CommandRowsTellTheParentWithTheirRectangleOnTheScreen)
{
    C().AddCommand(L"Library\\Rescan now", -1);
    C().AddCustomMenu(L"Library\\More", -1);
    Show();
    const KvRect text = OnScreen(C().FindRow(L"Library\\Rescan now"), 0);
    KvRect seen;
    page.onNotify = [&](int, const KvString&) { seen = C().GetCommandRect(); };
    Click(L"Library\\Rescan now");
    EXPECT_EQ("1 Library\\Rescan now", Notes());
    EXPECT_EQ(text, seen);
    // On the screen: inside the page's window, right of its left edge.
    const KvRect window = page.GetWindowRect();
    EXPECT_GE(seen.left, window.left);
    EXPECT_GE(seen.top, window.top);
    const KvRect first = seen;
    Click(L"Library\\More");
    EXPECT_EQ("1 Library\\More", Notes());
    EXPECT_GT(seen.top, first.top);
}

TEST_F(OptionsInputTest, AnEditRowOpensTheEditorAndEnterStoresTheText)
{
    C().AddEdit(L"Store\\User name", L"old", -1);
    C().AddEditInt(L"Store\\Retries", 3, -1, 1, 10);
    C().AddPassword(L"Store\\Password", L"1234", -1);
    Show();
    Click(L"Store\\User name");
    ASSERT_NE(nullptr, C().GetEditor());
    EXPECT_EQ("6 Store\\User name", Notes());
    EXPECT_EQ("old", Narrow(C().GetEditor()->GetValueText()));
    EXPECT_FALSE(C().GetEditor()->edit->password);
    ASSERT_EQ(0, Xdotool({"type", "--delay", "0", "jo"}));
    Key("Return");
    Settle();
    EXPECT_EQ(nullptr, C().GetEditor());
    EXPECT_EQ("jo", Narrow(C().GetOptionText(L"Store\\User name", false)));
    EXPECT_EQ("User name: jo", Text(L"Store\\User name"));
    EXPECT_EQ("3 Store\\User name", Notes());

    // A number field keeps to its range.
    Click(L"Store\\Retries");
    ASSERT_NE(nullptr, C().GetEditor());
    ASSERT_EQ(0, Xdotool({"type", "--delay", "0", "25"}));
    Key("Return");
    Settle();
    EXPECT_EQ("10", Narrow(C().GetOptionText(L"Store\\Retries", false)));
    Click(L"Store\\Retries");
    ASSERT_EQ(0, Xdotool({"type", "--delay", "0", "abc"}));
    Key("Return");
    Settle();
    EXPECT_EQ("10", Narrow(C().GetOptionText(L"Store\\Retries", false)));
    Notes();

    // A password is edited masked and never shown.
    Click(L"Store\\Password");
    ASSERT_NE(nullptr, C().GetEditor());
    EXPECT_TRUE(C().GetEditor()->edit->password);
    ASSERT_EQ(0, Xdotool({"type", "--delay", "0", "56"}));
    Key("Return");
    Settle();
    EXPECT_EQ("56", Narrow(C().GetOptionText(L"Store\\Password", false)));
    EXPECT_EQ(std::string::npos, Text(L"Store\\Password").find("56"));
}

TEST_F(OptionsInputTest, ACheckEditRowEditsOnItsTextAndTogglesOnItsBox)
{
    C().AddCheckEdit(L"Net\\Proxy %s", false, L"proxy.lan", -1);
    Show();
    KvReportCtrlItem* row = C().FindRow(L"Net\\Proxy %s");
    // The box: the check state flips, the text stays.
    Later(600);
    ClickAt(Middle(OnScreen(row, 1)));
    Settle();
    bool checked = false;
    KvString text;
    C().GetCheckEditValue(L"Net\\Proxy %s", &checked, &text);
    EXPECT_TRUE(checked);
    EXPECT_EQ("proxy.lan", Narrow(text));
    EXPECT_EQ(nullptr, C().GetEditor());
    EXPECT_EQ("4 Net\\Proxy %s", Notes());
    Later(600);
    ClickAt(Middle(OnScreen(row, 1)));
    Settle();
    C().GetCheckEditValue(L"Net\\Proxy %s", &checked, &text);
    EXPECT_FALSE(checked);
    Notes();
    // The text: the editor with the text alone; storing checks the row.
    ClickRow(row);
    ASSERT_NE(nullptr, C().GetEditor());
    EXPECT_EQ("proxy.lan", Narrow(C().GetEditor()->GetValueText()));
    ASSERT_EQ(0, Xdotool({"type", "--delay", "0", "cache.lan"}));
    Key("Return");
    Settle();
    C().GetCheckEditValue(L"Net\\Proxy %s", &checked, &text);
    EXPECT_TRUE(checked);
    EXPECT_EQ("cache.lan", Narrow(text));
    EXPECT_EQ("Proxy cache.lan", Text(L"Net\\Proxy %s"));
    EXPECT_EQ("6 Net\\Proxy %s, 3 Net\\Proxy %s", Notes());
}

TEST_F(OptionsInputTest, TheFolderChooserRefusesWhatIsNoFolder)
{
    ASSERT_TRUE(boxes.Install());
    kvtest::TempDir music("kvoptions-music");
    C().AddFolder(L"Library\\Folder", L"/start/", true, -1);
    Show();
    const std::string folder = music.Path() + "/";
    const struct
    {
        std::string answer;
        bool refused;
        std::string value;
    } cases[] = {
        {"/no/such/folder", true, "/start/"},
        {"relative/folder", true, "/start/"},
        {"", false, "/start/"},  // cancelled: no notice
        {music.Path(), false, folder},
        {folder + "//", false, folder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        const size_t shown = boxes.Shown().size();
        const std::string before = Narrow(C().GetOptionText(L"Library\\Folder", false));
        chooser.answer = c.answer;
        Click(L"Library\\Folder");
        ASSERT_FALSE(chooser.asked.empty());
        // Its title, the current folder to start in, folders may be made.
        EXPECT_EQ("Select folder|" + before + "|1", chooser.asked.back());
        EXPECT_EQ(c.value, Narrow(C().GetOptionText(L"Library\\Folder", false)));
        ASSERT_EQ(shown + (c.refused ? 1 : 0), boxes.Shown().size());
        if (c.refused)
        {
            EXPECT_EQ(L"Invalid directory.", boxes.Shown().back().text);
            EXPECT_EQ(L"Information", boxes.Shown().back().caption);
        }
        // The chooser's answer is stored without a notification.
        EXPECT_EQ("", Notes());
    }
    EXPECT_EQ("Folder: " + folder, Text(L"Library\\Folder"));
}

TEST_F(OptionsInputTest, ReturnAndSpaceActOnTheSelectedRow)
{
    C().AddCheckBox(L"General\\Tag files", false, -1);
    C().AddEdit(L"General\\Name", L"x", -1);
    Show();
    C().SetFocus();
    C().SelectItem(C().FindRow(L"General\\Tag files"), false, 1, true, 0);
    Key("space");
    Settle();
    EXPECT_EQ(1, C().GetOptionInt(L"General\\Tag files"));
    Key("Return");
    Settle();
    EXPECT_EQ(0, C().GetOptionInt(L"General\\Tag files"));
    EXPECT_EQ("4 General\\Tag files, 4 General\\Tag files", Notes());
    // Return on an edit row opens the editor; the keys then belong to it.
    C().SelectItem(C().FindRow(L"General\\Name"), false, 1, true, 0);
    Key("Return");
    Settle();
    ASSERT_NE(nullptr, C().GetEditor());
    Key("space");
    Key("Return");
    Settle();
    EXPECT_EQ(" ", Narrow(C().GetOptionText(L"General\\Name", false)));
    EXPECT_EQ(0, C().GetOptionInt(L"General\\Tag files"));
}

TEST_F(OptionsInputTest, TheParentMayHandOverTheEditor)
{
    C().AddEdit(L"Store\\Note", L"first", -1);
    Show();
    CUniversalEditCtrl* handed = nullptr;
    page.onNotify = [&](int code, const KvString&) {
        if (code != KvOptionsReportCtrl::NotifyCreateEditor)
            return;
        handed = new CUniversalEditCtrl(-1, -1, 0, true);
        ASSERT_TRUE(handed->CreateByKind(CUniversalEditCtrl::KindMultiLineEdit, KvWndPtr(&C())));
        C().suppliedEditor = handed;
    };
    Click(L"Store\\Note");
    ASSERT_NE(nullptr, handed);
    EXPECT_EQ(handed, C().GetEditor());
    EXPECT_EQ(CUniversalEditCtrl::KindMultiLineEdit, handed->kind);
    EXPECT_EQ("first", Narrow(handed->GetValueText()));
    EXPECT_EQ(nullptr, C().suppliedEditor);
}
