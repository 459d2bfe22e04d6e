// The file-name picker headless: what each mode reads back, lays out and
// measures, the subfolders it suggests (and completes) over a temporary
// tree, the chooser each mode asks for and what it does with the answer,
// and the composite's factory operation.
#include "FilenameTestSupport.h"

#include "ui/controls/KvButton.h"


using namespace fntest;

namespace {

// Modes 3, 4 and 5 reduce any run of trailing slashes to one, so "/a///" reads as "/a/" and "/tmp"
// as "/tmp/". An empty field stays empty instead of turning into "/", which would name the root
// folder. Modes 0, 1, 2 and 6 return the text unchanged, doubled slashes included.
TEST_F(FilenameTest, TheFolderModesReadBackOneTrailingSlashTheOthersWhatWasTyped)
{
    const struct
    {
        int mode;
        const char* typed;
        const char* read;
    } cases[] = {
        {3, "/tmp", "/tmp/"},
        {3, "/tmp/", "/tmp/"},
        {3, "/tmp//", "/tmp/"},
        {3, "", ""},
        {5, "/music/new", "/music/new/"},
        {4, "/a///", "/a/"},
        {2, "/x/y/", "/x/y/"},
        {0, "/tmp", "/tmp"},
        {0, "/tmp//", "/tmp//"},
        {0, "name.flac", "name.flac"},
        {1, "/x/y/", "/x/y/"},
        {6, "/x", "/x"},
        {6, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        // The starting name differs from every typed text, so a picker that answered with its
        // stored name instead of the field's text would fail.
        KvTypedWndPtr<KvFilenameWnd> picker = Add(c.mode, "/start/");
        ASSERT_TRUE(picker.IsValid());
        Type(picker.Get(), c.typed);
        EXPECT_EQ(c.read, Narrow(picker->GetFilename().GetPath()));
        EXPECT_EQ(c.read, Narrow(picker->GetWindowText()));
        EXPECT_EQ(c.typed, Shown(picker.Get())) << "reading back leaves the field as typed";
        Drop(picker);
    }
}

TEST_F(FilenameTest, TheStartingNameAndSetWindowTextShowOnlyThePath)
{
    KvTypedWndPtr<KvFilenameWnd> picker = Add(0, "/music/a.flac");
    ASSERT_TRUE(picker.IsValid());
    EXPECT_EQ("/music/a.flac", Shown(picker.Get()));
    EXPECT_STREQ("KvFilenameWnd", picker->GetClassName());
    for (const char* kind : {"KvFilenameWnd", "KvControlWnd", "KvCompositeWnd", "KvLayoutWnd", "KvCoreWnd", "KvWnd"})
        EXPECT_TRUE(picker->IsKindOf(kind)) << kind;
    // One letter short of the real name: the kind check must compare whole names, not accept a
    // prefix.
    EXPECT_FALSE(picker->IsKindOf("KvFilenameWn"));

    // A name with properties keeps them but shows its path.
    KvFilename withProperties(L"/music/b.flac");
    withProperties.SetProperty(L"Track", L"3");
    const KvString text = withProperties.GetXMLFNText();
    // Guards the next check: if the text form were just the path, showing it unparsed would pass
    // as well.
    ASSERT_NE(text, withProperties.GetPath()) << "the text form carries the property";
    picker->SetWindowText(text);
    EXPECT_EQ("/music/b.flac", Shown(picker.Get()));
    // The false leaves the field alone. Its text already equals this name's path, so the read
    // gives the same result whichever of the two is used; the step below tells them apart.
    picker->SetFilename(withProperties, false);
    EXPECT_EQ("/music/b.flac", Narrow(picker->GetWindowText()));

    // Without updating the field, the field's text wins at the next read.
    picker->SetFilename(KvFilename(L"/elsewhere.wav"), false);
    EXPECT_EQ("/music/b.flac", Shown(picker.Get()));
    EXPECT_EQ("/music/b.flac", Narrow(picker->GetFilename().GetPath()));
}

TEST_F(FilenameTest, LayoutAndIdealSizeByMode)
{
    // -1 lies outside the modes 0 to 6 and is expected to be laid out like 0 and 3, with the
    // button at the right.
    for (int mode : {-1, 0, 3, 5, 6})
    {
        SCOPED_TRACE(mode);
        KvFilenameWnd* picker = new KvFilenameWnd();
        ASSERT_TRUE(picker->Create(KvWndPtr(&host), KvFilename(L"/x/"), mode, KvString()));
        host.AddControl(picker, true);
        KvTypedWndPtr<KvFilenameWnd> handle{KvWndPtr(picker)};
        Place(handle, KvRect(0, 0, 400, 40));
        // The rectangles are read straight afterwards with no event loop in between, so the layout
        // is run explicitly.
        picker->RecalcLayout(true);
        KvTypedWndPtr<KvEditCtrl> field = picker->GetField();
        KvTypedWndPtr<KvButton> button = picker->GetBrowseButton();
        ASSERT_TRUE(field.IsValid());
        ASSERT_TRUE(button.IsValid());
        const KvSize fieldSize = field->GetIdealSize(nullptr);
        const KvSize buttonSize = button->GetIdealSize(nullptr);
        // The row is as tall as the taller of the field's ideal height and the default control
        // height; the button's own height plays no part.
        const int height = std::max(fieldSize.cy, picker->GetDefaultControlHeight());
        const KvSize ideal = picker->GetIdealSize(nullptr);
        EXPECT_EQ(64, field->widthInCharacters);
        if (mode == 5)
        {
            EXPECT_EQ(KvRect(0, 0, 400, 40), field->GetRect()) << "the field fills the picker";
            // The button still exists in mode 5, as the validity check above shows; it is only
            // given no room. Code that reaches for it needs no null check, but must not rely on
            // its rectangle.
            EXPECT_TRUE(button->GetRect().IsEmpty()) << "no button is placed";
            EXPECT_EQ(KvSize(fieldSize.cx, height), ideal);
        }
        else
        {
            // The button takes its ideal width at the right edge, and the field gets what is left
            // less one gap. With a button 80 wide and a gap of 5, the button spans 320 to 400 and
            // the field 0 to 315.
            const KvRect b = button->GetRect();
            EXPECT_EQ(400, b.right);
            EXPECT_EQ(buttonSize.cx, b.Width());
            EXPECT_EQ(0, field->GetRect().left);
            EXPECT_EQ(b.left - picker->GetSpacing(1), field->GetRect().right);
            if (mode == 6)
            {
                // Mode 6 asks for the field's width alone, without the button's, and for a further
                // gap and 400 in height below the row. This 400 is a height; the one checked above
                // is the width the picker was placed with.
                EXPECT_EQ(KvSize(fieldSize.cx, height + picker->GetSpacing(1) + 400), ideal);
            }
            else
            {
                EXPECT_EQ(KvSize(fieldSize.cx + picker->GetSpacing(1) + buttonSize.cx, height), ideal);
            }
        }
        Drop(handle);
    }
}

// The text is cut after its last slash and the folder before it is listed without filtering by the
// rest: root + "/Mu" offers "Pictures/" too, and narrowing to "Mu" is left to the search. Relative
// paths, URLs, paths containing ".." and the bare "/" give nothing, and so do modes 0, 1, 2 and 6
// even for a folder that has subfolders.
TEST_F(FilenameTest, FolderSuggestionsAreTheSubfoldersOfARootedPlainPath)
{
    MakeFolders({"Music/Rock", "Music/Jazz", "Mudlark", "Pictures", "Music Videos"});
    kvtest::WriteFile(Root() + "/Mu.txt", "not a folder");
    const std::string root = Root();
    const struct
    {
        int mode;
        std::string text;
        // In sorted order. "Music Videos/" comes before "Music/" because a space sorts before a
        // slash.
        std::vector<std::string> expected;
    } cases[] = {
        {3, root + "/Mu", {"Mudlark/", "Music Videos/", "Music/", "Pictures/"}},
        {4, root + "/", {"Mudlark/", "Music Videos/", "Music/", "Pictures/"}},
        {5, root + "/Music/", {"Jazz/", "Rock/"}},
        {3, root + "/Music/Rock/", {}},
        {3, root + "/missing/", {}},
        {3, "/", {}},
        {3, "Music/Rock/", {}},
        {3, "docs/old/", {}},
        {3, "file:///" + root.substr(1) + "/", {}},
        {3, "http://host" + root + "/", {}},
        {3, root + "/../" + root.substr(root.rfind('/') + 1) + "/", {}},
        {3, "", {}},
        {0, root + "/", {}},
        {1, root + "/", {}},
        {2, root + "/", {}},
        {6, root + "/", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.text);
        KvTypedWndPtr<KvFilenameWnd> picker = Add(c.mode);
        ASSERT_TRUE(picker.IsValid());
        KvStringArray out;
        // An entry placed beforehand shows whether the call appends or clears the array; the loop
        // below starts at 1 to step over it.
        out.Add(KvString(L"kept"));
        // True is expected even where nothing is suggested, so callers have to look at the array
        // and not at the return value.
        EXPECT_TRUE(picker->GetFolderSuggestions(ctltest::K(c.text), out));
        std::vector<std::string> got;
        for (int i = 1; i < out.GetCount(); ++i)
            got.push_back(Narrow(out.GetAt(i)));
        // The order in which a file system lists folders isn't fixed, so the names are sorted
        // before the comparison.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(c.expected, got);
        EXPECT_EQ("kept", Narrow(out.GetAt(0))) << "appended after what was there";
        // The field offers the same candidates, for its whole text.
        Type(picker.Get(), c.text);
        KvStringArray field;
        picker->GetField()->GetSuggestionCandidates(field);
        // This array started empty, so its count has no extra entry to allow for.
        EXPECT_EQ(int(c.expected.size()), field.GetCount());
        // Holds in every mode, also in those that offer no subfolders.
        EXPECT_EQ("/", Narrow(picker->GetField()->GetSuggestionSeparators()));
        Drop(picker);
    }
}

TEST_F(FilenameTest, ChoosingASuggestedSubfolderCompletesThePartAfterTheLastSlash)
{
    MakeFolders({"Music", "Mudlark", "Pictures"});
    KvTypedWndPtr<KvFilenameWnd> picker = Add(3);
    ASSERT_TRUE(picker.IsValid());
    KvEditCtrl* field = picker->GetField().Get();
    EXPECT_TRUE(field->suggestionsEnabled);
    Type(picker.Get(), Root() + "/Mu");
    // The test owns the driver and drives it by hand, without a drop-down. The category pointer
    // taken from it below is used to the end of the test, so the driver must live that long.
    std::unique_ptr<KvSuggestion> driver(field->CreateSuggestion());
    driver->CreateCategories();
    ASSERT_EQ(1, driver->GetCategoryCount());
    KvSuggestionCategory* category = driver->GetCategory(0);
    // The search word is only the part after the last slash; the folder to list comes from the
    // field's text, which therefore has to be typed first. The word is what drops "Pictures/" from
    // the rows.
    category->StartSearch(L"Mu");
    // The results are complete only after this wait; locking them earlier could show a partial
    // list.
    ASSERT_TRUE(WaitDone(category));
    bool searching = false;
    KvSuggestionResultArray* rows = category->LockResults(&searching);
    std::vector<std::string> texts;
    KvSuggestionResult* music = nullptr;
    // A null array skips the loop, so the lock is still released and the failure shows in the
    // checks that follow.
    for (int i = 0; rows && i < rows->GetCount(); ++i)
    {
        texts.push_back(Narrow(rows->GetAt(i)->text));
        if (texts.back() == "Music/")
            music = rows->GetAt(i)->Clone();
    }
    category->UnlockResults();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Mudlark/", "Music/"}), texts);
    ASSERT_NE(nullptr, music);
    category->OnChoose(music);
    // Choosing doesn't take the clone over, so the test deletes it.
    delete music;
    // Only the text after the last slash is replaced: Root() + "/Mu" becomes Root() + "/Music/".
    // The slash that ends the suggestion lets the next level be typed at once.
    EXPECT_EQ(Root() + "/Music/", Shown(picker.Get()));
    EXPECT_EQ(Root() + "/Music/", Narrow(picker->GetWindowText()));

    // Another folder with the same last part is searched afresh.
    MakeFolders({"Music/Mules"});
    Type(picker.Get(), Root() + "/Music/Mu");
    // The same word as in the first search, so results remembered by word alone would bring back
    // "Mudlark/" and "Music/", two rows where one is expected.
    category->StartSearch(L"Mu");
    ASSERT_TRUE(WaitDone(category));
    rows = category->LockResults(&searching);
    ASSERT_NE(nullptr, rows);
    ASSERT_EQ(1, rows->GetCount());
    EXPECT_EQ("Mules/", Narrow(rows->GetAt(0)->text));
    category->UnlockResults();
}

TEST_F(FilenameTest, SetHistoryInAnEditModeKeepsTheListAndTouchesNoComboBox)
{
    KvTypedWndPtr<KvFilenameWnd> picker = Add(1, "/a.flac");
    ASSERT_TRUE(picker.IsValid());
    // Counted before SetHistory, so that a combo box added by it would show as a difference.
    const int children = picker->GetControlCount();
    KvStringArray entries;
    entries.Add(KvString(L"/one.flac"));
    entries.Add(KvString(L"/two.flac"));
    picker->SetHistory(entries);
    ASSERT_EQ(2, picker->GetHistory().GetCount());
    EXPECT_EQ("/two.flac", Narrow(picker->GetHistory().GetAt(1)));
    EXPECT_EQ(children, picker->GetControlCount());
    EXPECT_FALSE(picker->GetField()->IsKindOf("KvComboBox"));
    EXPECT_EQ("/a.flac", Shown(picker.Get()));
}

// Both combo modes use an editable field: setting the history fills the list in the order given
// but must not replace what the user has in the field.
TEST_F(FilenameTest, TheComboModesOfferTheHistoryOnlyOnceItIsSet)
{
    for (int mode : {2, 4})
    {
        SCOPED_TRACE(mode);
        KvTypedWndPtr<KvFilenameWnd> picker = Add(mode, "/music/a.flac");
        ASSERT_TRUE(picker.IsValid());
        KvEditCtrl* field = picker->GetField().Get();
        ASSERT_TRUE(field->IsKindOf("KvFilenameComboBox"));
        ASSERT_TRUE(field->IsKindOf("KvComboBox"));
        // The cast is unchecked; the kind assertions above end the test first if the field is
        // something else.
        auto* box = static_cast<KvComboBox*>(field);
        EXPECT_FALSE(box->dropDownList) << "an editable combo box";
        EXPECT_EQ(64, box->widthInCharacters);
        EXPECT_EQ("/music/a.flac", Shown(picker.Get()));
        // The starting name is shown as text but doesn't become an entry of the list.
        EXPECT_EQ(0, box->GetItemCount()) << "no items before SetHistory";
        KvStringArray entries;
        entries.Add(KvString(L"/one/"));
        entries.Add(KvString(L"/two/"));
        picker->SetHistory(entries);
        KvStringArray items;
        box->GetItemTexts(items);
        ASSERT_EQ(2, items.GetCount());
        EXPECT_EQ("/one/", Narrow(items.GetAt(0)));
        EXPECT_EQ("/two/", Narrow(items.GetAt(1)));
        EXPECT_EQ("/music/a.flac", Shown(picker.Get())) << "the items leave the text";
        EXPECT_EQ("/", Narrow(field->GetSuggestionSeparators()));
        Drop(picker);
    }
}

// The button and the field are asked for their own state, so the picker has to pass the change on
// to both, and pass it on again when it is re-enabled.
TEST_F(FilenameTest, DisablingThePickerDisablesButtonAndField)
{
    KvTypedWndPtr<KvFilenameWnd> picker = Add(3, "/x/");
    ASSERT_TRUE(picker.IsValid());
    picker->EnableWindow(false);
    EXPECT_FALSE(picker->GetBrowseButton()->IsWindowEnabled(false));
    EXPECT_FALSE(picker->GetField()->IsWindowEnabled(false));
    EXPECT_FALSE(picker->IsWindowEnabled(false));
    picker->EnableWindow(true);
    EXPECT_TRUE(picker->GetBrowseButton()->IsWindowEnabled(false));
    EXPECT_TRUE(picker->GetField()->IsWindowEnabled(false));
}

// Mode 0 hands the chooser the whole path and modes 1 and 2 only the folder, "/music/" for
// "/music/a.flac". Modes 3 and 4 hand over the name as read back, so a typed "/music" is asked as
// "/music/". An empty answer counts as cancelled and leaves the field alone. Modes 5, 6 and -1 ask
// nothing.
TEST_F(FilenameTest, EachModeAsksItsChooserAndTakesANonEmptyAnswer)
{
    const struct
    {
        int mode;
        const char* typed;
        std::vector<std::string> asked;
        // Where no chooser may open, this is "/never": it would turn up in the field if one were
        // asked after all.
        const char* answer;
        const char* shown;   // afterwards
        const char* read;
    } cases[] = {
        {0, "/music/a b.flac", {"save /music/a b.flac Select Filename"}, "/out/c.flac", "/out/c.flac", "/out/c.flac"},
        {0, "/music/a.flac", {"save /music/a.flac Select Filename"}, "", "/music/a.flac", "/music/a.flac"},
        {1, "/music/a.flac", {"open /music/ Select Filename 0"}, "/other/b.wav", "/other/b.wav", "/other/b.wav"},
        {2, "/music/a.flac", {"open /music/ Select Filename 0"}, "/other/b.wav", "/other/b.wav", "/other/b.wav"},
        {3, "/music", {"folder Select Path /music/ 1"}, "/chosen", "/chosen", "/chosen/"},
        {4, "/music/", {"folder Select Path /music/ 1"}, "", "/music/", "/music/"},
        {5, "/music/", {}, "/never", "/music/", "/music/"},
        {6, "/music/x", {}, "/never", "/music/x", "/music/x"},
        {-1, "/music/x", {}, "/never", "/music/x", "/music/x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        // The recorder is shared by the cases, so the requests of the previous one are cleared
        // first.
        tools->choosers.asked.clear();
        tools->choosers.answer = kvtest::FromUTF8(c.answer).GetString();
        KvFilenameWnd* picker = new KvFilenameWnd();
        ASSERT_TRUE(picker->Create(KvWndPtr(&host), KvFilename(L"/start/"), c.mode, KvString(L"*.flac")));
        host.AddControl(picker, true);
        KvTypedWndPtr<KvFilenameWnd> handle{KvWndPtr(picker)};
        Type(picker, c.typed);
        int changes = 0;
        KvCallbackHandlers heard;
        heard.plain = [&changes]() { ++changes; };
        // Registered only after the text was typed, so the count covers nothing but the change
        // made by the chooser's answer.
        picker->GetField()->AddNotificationCallback(nullptr, KvEditCtrl::NotifyChange, heard);
        // The button's click reaches Browse.
        picker->GetBrowseButton()->FireNotification(KvFilenameWnd::ClickNotification, false, 0);
        EXPECT_EQ(c.asked, tools->choosers.asked);
        EXPECT_EQ(c.shown, Shown(picker));
        EXPECT_EQ(c.read, Narrow(picker->GetWindowText()));
        // Compared as std::string because two const char* would compare addresses. Typing "/music"
        // and choosing "/chosen" counts one change; an empty answer counts none.
        EXPECT_EQ(std::string(c.shown) != c.typed ? 1 : 0, changes) << "the chosen name is a change of the field";
        Drop(handle);
    }
}

TEST_F(FilenameTest, TheFactoryOperationHandsTheMakerModeNameAndFilter)
{
    KvTypedWndPtr<KvFilenameWnd> picker = host.AddFilenameWnd(3, 0, L"/downloads/", L"Audio|*.flac");
    ASSERT_TRUE(picker.IsValid());
    EXPECT_EQ(3, picker->GetMode());
    EXPECT_EQ("Audio|*.flac", Narrow(picker->GetFilter()));
    EXPECT_EQ("/downloads/", Shown(picker.Get()));
    EXPECT_TRUE(host.HasControl(picker));
    // The host's record must mark the picker as owned, since the caller gets only a handle and has
    // no part in deleting it.
    EXPECT_TRUE(host.GetControlRecord(host.IndexOfControl(picker))->owned);
    // The filter stays the picker's: the choosers take none.
    tools->choosers.answer = L"/music";
    picker->Browse();
    EXPECT_EQ(std::vector<std::string>{"folder Select Path /downloads/ 1"}, tools->choosers.asked);
    // The field holds "/music" as chosen; the slash is added on reading because the factory passed
    // mode 3 on.
    EXPECT_EQ("/music/", Narrow(picker->GetWindowText()));

    // Leaving the filter out gives an empty one, and a non-zero second argument must not find its
    // way into the mode.
    KvTypedWndPtr<KvFilenameWnd> plain = host.AddFilenameWnd(0, 0x30, L"/a.wav");
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(0, plain->GetMode());
    EXPECT_TRUE(plain->GetFilter().IsEmpty());
}

}  // namespace
