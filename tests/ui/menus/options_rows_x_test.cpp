// The options tree's rows as a settings page shows them: texts and images of
// every kind, label rows from the paths, links that hide and disable rows,
// number fields held to their range, filtering, the setup's expanding and
// collapsing, saving through the store (a masked value protected, also in
// the settings file) and a capture of the page.
#include "OptionsTestSupport.h"

#include "CaptureFiles.h"

#include "settings/CSettingsFile.h"
#include "ui/controls/KvFontDescriptor.h"

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace optionstest;

namespace {

// The fixture's tests drive the control through its own calls and through captures, so none of
// them needs the xdotool program to be there.
class OptionsRowsTest : public OptionsXTest
{
protected:
    bool NeedsXdotool() const override { return false; }
};

// Eight copies of one three-byte UTF-8 character. The four-letter password and the 31-letter one
// are both expected to show exactly this, so a row gives away nothing about the length.
const std::string kMasked = "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F";

// Gives the raw bytes of a file, with no line-end conversion. A file that can't be opened gives an
// empty string rather than an error, so a caller that checks for the absence of something must
// also check that something expected is present.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(OptionsRowsTest, EveryKindShowsItsTextAndImage)
{
    // "selected" is a subset of "all" in the same order: Pop is offered but not chosen, so the
    // Genres row must read "Rock; Jazz".
    KvStringArray selected, all;
    selected.Add(L"Rock");
    selected.Add(L"Jazz");
    for (const wchar_t* v : {L"Rock", L"Pop", L"Jazz"})
        all.Add(v);
    C().AddCheckBox(L"General\\Tag files", true, -1);
    C().AddCheckBox(L"General\\Keep logs", false, -1);
    // The number is a zero-based index into the choices split at "|", so 1 picks "Apple\Lossless".
    // The backslash belongs to the choice here and makes no path level; the row shows it as " - ",
    // while the option's text keeps it.
    C().AddOptionInt(L"General\\Format", 1, L"FLAC|Apple\\Lossless|WAV", -1, true);
    C().AddOptionInt(L"General\\Bare", 2, L"One|Two|Three", -1, true);
    // With this label the row shows its value alone: index 2 gives "Three" and not "Bare: Three".
    C().SetOptionLabel(L"General\\Bare", KvOptionsReportCtrl::kValueWithNoLabel, false);
    // Index 7 of two choices has no text. The row still keeps its label and separator, "Out of
    // range: ", and the option's choice text is empty.
    C().AddOptionInt(L"General\\Out of range", 7, L"One|Two", -1, true);
    C().AddEdit(L"Store\\User", L"jo@example.org", -1);
    // A "%s" in the path's last component is where the value goes, so the row reads "Retries (3
    // times)" with no ": 3" after it. Lookups still need the path with the "%s" in it.
    C().AddEdit(L"Store\\Retries (%s times)", L"3", -1);
    C().AddPassword(L"Store\\Password", L"1234", -1);
    C().AddPassword(L"Store\\Long password", L"a much longer secret than eight", -1);
    C().AddCheckEdit(L"Store\\Proxy %s", true, L"proxy.lan", -1);
    // Without a "%s" in the label, the text of this unticked row appears nowhere: the row reads
    // just "Plain".
    C().AddCheckEdit(L"Store\\Plain", false, L"ignored", -1);
    C().AddMultiselect(L"Library\\Genres", selected, all, -1);
    C().AddCommand(L"Library\\Rescan", -1);
    C().AddCustomMenu(L"Library\\More", -1);
    C().AddCommandList(L"Library\\Tools", L"Export|Import", -1);
    // The flag before the last argument decides whether the label is shown: true gives "Folder:
    // /music/", and false below gives only "/other/".
    C().AddFolder(L"Library\\Folder", L"/music/", true, -1);
    C().AddFolder(L"Library\\Bare folder", L"/other/", false, -1);
    C().AddStatic(L"Library\\Note", -1);
    C().SetOptionLabel(L"Library\\Note", L"Changes apply at once", false);
    Show();

    // Each case holds the path used for the lookup, the row's whole text and its image index.
    // Image 3 is a ticked box and 2 an unticked one, 7 goes with choices and menus, 8 with edit
    // fields, 6 with commands and folders, 9 with static text, and -1 means no image.
    const struct
    {
        const wchar_t* path;
        std::string text;
        int image;
    } cases[] = {
        {L"General", "General", -1},
        {L"General\\Tag files", "Tag files", 3},
        {L"General\\Keep logs", "Keep logs", 2},
        {L"General\\Format", "Format: Apple - Lossless", 7},
        {L"General\\Bare", "Three", 7},
        {L"General\\Out of range", "Out of range: ", 7},
        {L"Store\\User", "User: jo@example.org", 8},
        {L"Store\\Retries (%s times)", "Retries (3 times)", 8},
        {L"Store\\Password", "Password: " + kMasked, 8},
        {L"Store\\Long password", "Long password: " + kMasked, 8},
        {L"Store\\Proxy %s", "Proxy proxy.lan", 3},
        {L"Store\\Plain", "Plain", 2},
        {L"Library\\Genres", "Genres: Rock; Jazz", 7},
        {L"Library\\Rescan", "Rescan", 6},
        {L"Library\\More", "More", 7},
        {L"Library\\Tools", "Tools", 7},
        {L"Library\\Folder", "Folder: /music/", 6},
        {L"Library\\Bare folder", "/other/", 6},
        {L"Library\\Note", "Changes apply at once", 9},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.text, Text(c.path)) << Narrow(c.path);
        EXPECT_EQ(c.image, Image(c.path)) << Narrow(c.path);
    }
    // The label rows are the path's components, with the kind in their data.
    KvReportCtrlItem* general = C().FindRow(L"General");
    // An assertion and not an expectation, because the lines below use the row and a null one
    // would end the whole program.
    ASSERT_NE(nullptr, general);
    EXPECT_EQ(KvOptionsReportCtrl::KindLabel, KvOptionsReportCtrl::KindOf(general));
    EXPECT_EQ(general, C().FindRow(L"General\\Tag files")->GetParent());
    // The lookup ignores case and a separator at the end, so "general\" finds the same row object
    // as "General".
    EXPECT_EQ(general, C().FindRow(L"general\\"));
    // The 18 options share three first components, and each component gets one label row at the
    // top: General, Store and Library.
    EXPECT_EQ(3, C().GetChildCount(C().GetRoot()));
    // Choices and command values.
    EXPECT_EQ("Apple\\Lossless", Narrow(C().GetOptionText(L"General\\Format", true)));
    EXPECT_EQ("", Narrow(C().GetOptionText(L"General\\Out of range", true)));
    // The option's own text joins the chosen values with "|", the same separator the choice lists
    // use; the "; " is only for the row.
    EXPECT_EQ("Rock|Jazz", Narrow(C().GetOptionText(L"Library\\Genres", false)));
    EXPECT_EQ("Rescan", Narrow(C().GetOptionText(L"Library\\Rescan", false)));
    bool checked = false;
    KvString text;
    EXPECT_TRUE(C().GetCheckEditValue(L"Store\\Proxy %s", &checked, &text));
    EXPECT_TRUE(checked);
    EXPECT_EQ("proxy.lan", Narrow(text));
    // No text of a row or its tooltip shows the password.
    for (KvReportCtrlItem* row = C().GetNextItem(nullptr, true, true, 0); row; row = C().GetNextItem(row, true, true, 0))
        EXPECT_EQ(std::string::npos, RowText(row).find("1234")) << RowText(row);
}

TEST_F(OptionsRowsTest, ChoiceListsWithoutTheDropDownFlagGetRadioRows)
{
    // The last argument is the drop-down flag. With false the choices become child rows of the
    // list row, where true would give a single row.
    C().AddOptionInt(L"Output\\Quality", 1, L"Low|Medium|High", -1, false);
    Show();
    KvReportCtrlItem* list = C().FindRow(L"Output\\Quality");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(KvOptionsReportCtrl::KindChoiceList, KvOptionsReportCtrl::KindOf(list));
    EXPECT_TRUE(list->IsExpandedFlag());
    ASSERT_EQ(3, C().GetChildCount(list));
    const char* names[] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; ++i)
    {
        KvReportCtrlItem* choice = C().GetChild(list, i);
        // The item data packs two values: the choice's index above the low byte and 3 in the low
        // byte for a radio row. The three rows therefore hold 3, 259 and 515.
        EXPECT_EQ(i * 256 + 3, int(choice->GetItemData()));
        EXPECT_EQ(names[i], RowText(choice));
        // Image 5 is the chosen radio button and 4 an unchosen one; index 1 was set, so only
        // "Medium" has 5.
        EXPECT_EQ(i == 1 ? 5 : 4, choice->GetImage());
        // A radio row gives the path of the option it belongs to, not one of its own, so code
        // handling a click can go from any of the rows to the option.
        EXPECT_EQ("Output\\Quality", Narrow(C().GetOptionPath(choice)));
    }
    C().SetOptionInt(L"Output\\Quality", 2, true);
    EXPECT_EQ(4, C().GetChild(list, 1)->GetImage());
    EXPECT_EQ(5, C().GetChild(list, 2)->GetImage());
    // As a drop-down the radio rows go.
    C().SetOptionChoices(L"Output\\Quality", L"Draft|Final|Best", true);
    // The chosen index survives the change of choices: it was 2 for "High" and now names "Best".
    EXPECT_EQ(0, C().GetChildCount(list));
    EXPECT_EQ("Quality: Best", Text(L"Output\\Quality"));
    // Removing the rows takes every row of the option.
    C().AddOptionInt(L"Output\\Other", 0, L"A|B", -1, false);
    C().RemoveOptionRows(L"Output\\Other");
    EXPECT_EQ(nullptr, C().FindRow(L"Output\\Other"));
    // A null row gives an empty path, so callers needn't test for one first.
    EXPECT_EQ("", Narrow(C().GetOptionPath(nullptr)));
    // An option added again replaces the old one and its rows.
    C().AddOptionInt(L"Output\\Again", 0, L"A|B", -1, false);
    C().AddEdit(L"Output\\Again", L"text", -1);
    C().RefreshRows();
    int count = 0;
    // Radio rows report their option's path too, so any row left over from the replaced choice
    // list would raise the count above the edit field's single row.
    for (KvReportCtrlItem* row = C().GetNextItem(nullptr, true, true, 0); row; row = C().GetNextItem(row, true, true, 0))
        count += C().GetOptionPath(row) == L"Output\\Again";
    EXPECT_EQ(1, count);
    EXPECT_EQ("Again: text", Text(L"Output\\Again"));
}

TEST_F(OptionsRowsTest, LinksHideAndDisableRowsByTheTargetsValue)
{
    // Both targets are added before the links are made, as a link is refused when either of its
    // ends doesn't exist yet.
    C().AddEdit(L"Proxy\\Host", L"", -1);
    C().AddCheckBox(L"Proxy\\Use proxy", false, -1);
    C().AddEdit(L"Proxy\\Port", L"8080", -1);
    C().AddEdit(L"Proxy\\Shown while empty", L"", -1);
    C().AddEdit(L"Proxy\\Shown while set", L"", -1);
    C().AddEdit(L"Proxy\\Enabled while on", L"", -1);
    C().AddEdit(L"Proxy\\Enabled while off", L"", -1);
    // Kind 1 to an empty value: hidden unless the link's value is empty too.
    C().AddLink(L"Proxy\\Port", L"Proxy\\Host", 1, L"localhost");
    C().AddLink(L"Proxy\\Shown while empty", L"Proxy\\Host", 1, L"");
    // Kind 2 is the reverse of kind 1: the row is hidden while the target equals the link's value,
    // here while Host is empty.
    C().AddLink(L"Proxy\\Shown while set", L"Proxy\\Host", 2, L"");
    // Kinds 3 and 4 do the same for the Disabled flag: 3 disables unless the target equals the
    // value, 4 disables when it does. A check box counts as "1" or "0" here.
    C().AddLink(L"Proxy\\Enabled while on", L"Proxy\\Use proxy", 3, L"1");
    C().AddLink(L"Proxy\\Enabled while off", L"Proxy\\Use proxy", 4, L"1");
    // Links to or from a missing option are not made.
    C().AddLink(L"Proxy\\Port", L"Proxy\\Missing", 1, L"x");
    C().AddLink(L"Proxy\\Missing", L"Proxy\\Port", 1, L"x");
    // Only the link to Host is counted; the one to the missing option left nothing behind.
    EXPECT_EQ(1, C().FindOption(L"Proxy\\Port")->links.GetCount());
    Show();

    // In the second case Host is "localhost": Port is shown because its value matches, "Shown
    // while empty" is hidden, and "Shown while set" is shown. In the third, "other" hides Port
    // again, since kind 1 wants equality and not just any text.
    const struct
    {
        const char* host;
        const char* useProxy;
        bool portHidden, emptyHidden, setHidden, onDisabled, offDisabled;
    } cases[] = {
        {"", "0", true, false, true, true, false},
        {"localhost", "0", false, true, false, true, false},
        {"other", "1", true, true, false, false, true},
    };
    for (const auto& c : cases)
    {
        C().SetOptionText(L"Proxy\\Host", FromUTF8(c.host), false);
        // The first call passes false as its last argument and this one true; the flags are read
        // right after it, when both values are in place.
        C().SetOptionText(L"Proxy\\Use proxy", FromUTF8(c.useProxy), true);
        SCOPED_TRACE(std::string(c.host) + " " + c.useProxy);
        EXPECT_EQ(c.portHidden, Has(L"Proxy\\Port", KvReportItemFlags::Hidden));
        EXPECT_EQ(c.emptyHidden, Has(L"Proxy\\Shown while empty", KvReportItemFlags::Hidden));
        EXPECT_EQ(c.setHidden, Has(L"Proxy\\Shown while set", KvReportItemFlags::Hidden));
        EXPECT_EQ(c.onDisabled, Has(L"Proxy\\Enabled while on", KvReportItemFlags::Disabled));
        EXPECT_EQ(c.offDisabled, Has(L"Proxy\\Enabled while off", KvReportItemFlags::Disabled));
        EXPECT_FALSE(Has(L"Proxy\\Enabled while on", KvReportItemFlags::Hidden));
    }
    // A hidden row takes no room in the layout.
    C().SetOptionText(L"Proxy\\Host", L"", true);
    // The qualified name runs the layout class's own version, whatever a derived class overrides.
    // The rows' rectangles are read only after it.
    C().KvReportCtrlLayout::RecalcLayout(false);
    EXPECT_EQ(0, C().GetItemRect(C().FindRow(L"Proxy\\Port"), false, false, false).Height());
    // A visible row must have some height, which shows that the zero above comes from hiding and
    // not from a layout that never ran.
    EXPECT_LT(0, C().GetItemRect(C().FindRow(L"Proxy\\Host"), false, false, false).Height());
    // EnableOption sets and clears the flag directly.
    C().EnableOption(L"Proxy\\Host", false);
    EXPECT_TRUE(Has(L"Proxy\\Host", KvReportItemFlags::Disabled));
    C().EnableOption(L"Proxy\\Host", true);
    EXPECT_FALSE(Has(L"Proxy\\Host", KvReportItemFlags::Disabled));
}

TEST_F(OptionsRowsTest, NumbersAreHeldToTheirRange)
{
    C().AddEditInt(L"Net\\Connections", 4, -1, 1, 10);
    C().AddEdit(L"Net\\Name", L"x", -1);
    // Numbers outside 1 to 10 move to the nearer end: 25 gives 10, and 0 and -3 give 1. Text that
    // is no number, or is empty, falls back to 4, the value the option holds. An option without a
    // range and an unknown path give the text back unchanged.
    const struct
    {
        const wchar_t* path;
        const char* text;
        const char* expected;
    } cases[] = {
        {L"Net\\Connections", "25", "10"}, {L"Net\\Connections", "0", "1"},  {L"Net\\Connections", "-3", "1"},
        {L"Net\\Connections", "7", "7"},   {L"Net\\Connections", "abc", "4"}, {L"Net\\Connections", "", "4"},
        {L"Net\\Name", "abc", "abc"},      {L"Net\\Missing", "25", "25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Narrow(C().ValidateNumber(c.path, FromUTF8(c.text)))) << c.text;
    EXPECT_EQ(4, C().GetOptionIntInRange(L"Net\\Connections", 1, 5, -1));
    // Unlike ValidateNumber, this doesn't move a value to the nearest end: 4 lies outside 5 to 9,
    // so the given default of -1 comes back.
    EXPECT_EQ(-1, C().GetOptionIntInRange(L"Net\\Connections", 5, 9, -1));
    // A range of 0 to 0 means no range at all, so 25 then passes unchanged instead of becoming 0.
    C().SetOptionRange(L"Net\\Connections", 0, 0);
    EXPECT_EQ("25", Narrow(C().ValidateNumber(L"Net\\Connections", L"25")));
}

TEST_F(OptionsRowsTest, FilteringShowsRowsHoldingEveryWordWithTheirAncestors)
{
    C().AddCheckBox(L"Output\\Write tags to files", true, -1);
    C().AddCheckBox(L"Output\\Write logs", true, -1);
    C().AddEdit(L"Store\\Tags server", L"", -1);
    C().AddOptionInt(L"Store\\Mode", 0, L"Fast|Careful tags in files|Other", -1, false);
    Show();
    // Everything starts collapsed, so the labels found expanded further down were opened by the
    // filter.
    C().CollapseAll();
    // The words needn't stand together: "Write tags to files" matches with "to" between them. The
    // result tells whether any row matched.
    EXPECT_TRUE(C().Filter(L"tags files"));
    // "Write tags to files" and the choice list holding the words; "Write
    // logs" and "Tags server" only hold one of them.
    const struct
    {
        const wchar_t* path;
        bool hidden;
    } cases[] = {
        {L"Output", false},      {L"Output\\Write tags to files", false}, {L"Output\\Write logs", true},
        {L"Store", false},       {L"Store\\Tags server", true},          {L"Store\\Mode", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hidden, Has(c.path, KvReportItemFlags::Hidden)) << Narrow(c.path);
    EXPECT_TRUE(C().FindRow(L"Output")->IsExpandedFlag());
    EXPECT_TRUE(C().FindRow(L"Store")->IsExpandedFlag());
    EXPECT_EQ(0, C().GetScrollY());
    // Without a match the filter returns false and hides even the top label rows.
    EXPECT_FALSE(C().Filter(L"nothing here"));
    EXPECT_TRUE(Has(L"Output", KvReportItemFlags::Hidden));
    // An empty filter counts as a match and takes the Hidden flag off the rows again.
    EXPECT_TRUE(C().Filter(L""));
    for (const auto& c : cases)
        EXPECT_FALSE(Has(c.path, KvReportItemFlags::Hidden)) << Narrow(c.path);
}

TEST_F(OptionsRowsTest, SetupExpandsPrefixesCollapsesPathsAndLoadsTheIcons)
{
    C().AddCheckBox(L"A\\One\\x", true, -1);
    C().AddCheckBox(L"A\\Two\\y", true, -1);
    C().AddCheckBox(L"B\\Three\\z", true, -1);
    C().CollapseAll();
    KvStringArray expand, collapse;
    // The prefix is compared without regard to case against a row's path, so "b\" matches
    // "B\Three" but not "B" itself.
    expand.Add(L"b\\");
    collapse.Add(L"a\\two\\");
    C().FinishSetup(expand, collapse, false);
    EXPECT_FALSE(C().FindRow(L"A")->IsExpandedFlag());
    EXPECT_TRUE(C().FindRow(L"B\\Three")->IsExpandedFlag());
    EXPECT_FALSE(C().FindRow(L"B")->IsExpandedFlag());  // its path has no separator after it
    // With true, every label is expanded first and the collapse list is applied afterwards. That
    // is why A\Two ends up closed while its parent and A\One are open.
    C().FinishSetup(expand, collapse, true);
    EXPECT_TRUE(C().FindRow(L"A")->IsExpandedFlag());
    EXPECT_TRUE(C().FindRow(L"A\\One")->IsExpandedFlag());
    EXPECT_FALSE(C().FindRow(L"A\\Two")->IsExpandedFlag());
    EXPECT_TRUE(C().FindRow(L"B")->IsExpandedFlag());
    ASSERT_NE(nullptr, C().GetImage()) << "the OptionsTree icon set did not load";
}

TEST_F(OptionsRowsTest, SavingWritesNumbersAsIntegersAndOtherTextAsStrings)
{
    // Text that reads as a number is written as an integer: "1.5" and "2e3" count as numbers but
    // keep only their leading digits, 1 and 2, an empty text gives 0, and a value too large stops
    // at 2147483647. "12 monkeys" has other text after the digits and stays a string.
    const struct
    {
        const char* value;
        std::string call;
    } cases[] = {
        {"007", "WriteInt 1 7 0"},      {"1.5", "WriteInt 2 1 0"},        {"abc", "WriteString 3 abc 0"},
        {"", "WriteInt 4 0 0"},         {"-12", "WriteInt 5 -12 0"},      {"99999999999", "WriteInt 6 2147483647 0"},
        {"2e3", "WriteInt 7 2 0"},      {"12 monkeys", "WriteString 8 12 monkeys 0"},
    };
    // The ids run from 1 in the order of the table, and each expected call names its id, so a new
    // case must carry the next number.
    int id = 1;
    for (const auto& c : cases)
    {
        const std::wstring path = L"Saved\\Value " + std::to_wstring(id);
        C().AddSettingOption(path.c_str(), id, L"EDIT", -1, false);
        C().SetOptionText(path.c_str(), FromUTF8(c.value), false);
        ++id;
    }
    // This option has no setting id, so saving must pass over it; a call for it would make the
    // lists differ.
    C().AddEdit(L"Saved\\Not stored", L"kept", -1);
    // Adding a setting option reads the store, and those reads are recorded too; they are dropped
    // so that only the calls made by saving are compared.
    store.calls.clear();
    C().SaveValues();
    // Both lists are sorted because the order in which options are saved is no part of what is
    // checked.
    std::sort(store.calls.begin(), store.calls.end());
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.call);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, store.calls);
    // Without a store nothing is written; Reset saves when asked and empties the page.
    C().SetOptionsStore(nullptr);
    C().SaveValues();
    C().SetOptionsStore(&store);
    store.calls.clear();
    C().Reset(false);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(0, C().GetOptionCount());
    EXPECT_EQ(0, C().GetItemCount());
}

TEST_F(OptionsRowsTest, SettingOptionsReadTheStore)
{
    store.ints[12] = 2;
    // The stored form is two tokens of "(length:text)": "0" for the tick, then the nine characters
    // of "proxy.lan". The length lets the text itself hold brackets or colons.
    store.strings[20] = "(1:0)(9:proxy.lan)";
    store.strings[21] = "";
    C().AddSettingOption(L"Output\\Format", 12, L"FLAC|WAV|AIFF", -1, true);
    // The given state is true but the stored tick is "0", and the stored one wins.
    C().AddCheckEditSetting(L"Net\\Proxy %s", 20, true, -1);
    C().AddCheckEditSetting(L"Net\\Fallback %s", 21, true, -1);
    Show();
    EXPECT_EQ("Format: AIFF", Text(L"Output\\Format"));
    // Starts as true, so the false expected below can only have come from the call. The second
    // call, in turn, has to change it back to true.
    bool checked = true;
    KvString text;
    C().GetCheckEditValue(L"Net\\Proxy %s", &checked, &text);
    EXPECT_FALSE(checked);
    EXPECT_EQ("proxy.lan", Narrow(text));
    EXPECT_EQ(2, Image(L"Net\\Proxy %s"));
    // Without stored tokens the given state stands.
    C().GetCheckEditValue(L"Net\\Fallback %s", &checked, &text);
    EXPECT_TRUE(checked);
    EXPECT_EQ("", Narrow(text));
    // Each option is read once, at the time it is added; showing the page and asking for values
    // cause no further reads.
    EXPECT_EQ((std::vector<std::string>{"ReadInt 12 0", "ReadString 20 0", "ReadString 21 0"}), store.calls);
    // Saved back as the two tokens.
    store.calls.clear();
    C().SaveValues();
    EXPECT_EQ("(1:0)(9:proxy.lan)", store.strings[20]);
}

TEST_F(OptionsRowsTest, APasswordWithASettingIdIsStoredProtectedWhateverItLooksLike)
{
    C().AddPassword(L"Store\\Password", L"1234", -1);
    // AddPassword takes no setting id, so it is set on the option itself; SaveValues goes by that
    // id.
    C().FindOption(L"Store\\Password")->settingId = 30;
    C().AddPassword(L"Store\\Word", L"secret", -1);
    C().FindOption(L"Store\\Word")->settingId = 31;
    C().SaveValues();
    std::sort(store.calls.begin(), store.calls.end());
    // "1234" would be written as an integer in an ordinary field. A password is written as a
    // string, with a passphrase, whether or not it looks like a number.
    EXPECT_EQ((std::vector<std::string>{"WriteString 30 1234 0 protected", "WriteString 31 secret 0 protected"}),
              store.calls);
    EXPECT_EQ(Narrow(KvGetPassphrase(KvPassphraseOptionsPassword)), store.passphrases[30]);
    EXPECT_FALSE(KvGetDefaultPassphrase(KvPassphraseOptionsPassword).IsEmpty());
}

TEST_F(OptionsRowsTest, APasswordSavedThroughTheSettingsFileIsNotThereInTheClear)
{
    kvtest::TempDir home("kvoptions-home");
    // HOME is changed before the helpers are reset, so the settings file made after that lies
    // under the temporary folder, where the search below looks for it.
    setenv("HOME", home.Path().c_str(), 1);
    KvResetDirectOptionsHelpers();
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    {
        KeyStore settings(L"Options Page");
        ASSERT_TRUE(settings.key.IsOpen());
        C().SetOptionsStore(&settings);
        C().AddPassword(L"Store\\Password", L"1234", -1);
        C().FindOption(L"Store\\Password")->settingId = 7;
        // An ordinary number beside the password, to show that plain values go through the same
        // store and come back as integers.
        C().AddEditInt(L"Store\\Retries", 3, -1, 0, 9);
        C().FindOption(L"Store\\Retries")->settingId = 8;
        C().SaveValues();
        EXPECT_EQ(3, settings.ReadInt(8, 0));
        // Read back with the same passphrase only.
        const KvString passphrase = KvGetPassphrase(KvPassphraseOptionsPassword);
        EXPECT_EQ("1234", Narrow(settings.ReadString(7, 0, L"", passphrase)));
        // Reading without the passphrase must not give the password back, so the stored text
        // differs from the typed one.
        EXPECT_NE("1234", Narrow(settings.ReadString(7, 0, L"", nullptr)));
        // The control keeps using the store it was given, and "settings" is destroyed at the end
        // of this block, so the fixture's store goes back in first.
        C().SetOptionsStore(&store);
    }
    // The values are looked for on disk, so the file has to be written out before it is read.
    ASSERT_TRUE(KvGetDirectSettingsFile(false)->Save());
    std::string file;
    // Searched by name through all subfolders, so the test doesn't depend on which folder under
    // HOME holds the file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().filename() == "User Settings.ini")
            file = entry.path().string();
    ASSERT_FALSE(file.empty());
    const std::string bytes = ReadAll(file);
    // Proves that this is the right file and that the setting reached it; without this, an empty
    // file would pass the two checks below.
    EXPECT_NE(std::string::npos, bytes.find("Setting 7")) << bytes;
    EXPECT_EQ(std::string::npos, bytes.find("1234")) << bytes;
    // The same four digits as two-byte characters, low byte first. The length of 8 is given
    // because the text holds null bytes, and the literal is split so that "\0" doesn't take the
    // next digit into its octal escape.
    const std::string wide("1\0" "2\0" "3\0" "4\0", 8);
    EXPECT_EQ(std::string::npos, bytes.find(wide));
    // The factory and the helpers are shared by the whole program, so both are put back before
    // another test runs.
    KvSetOptionsHelperFactory(nullptr);
    KvResetDirectOptionsHelpers();
}

TEST_F(OptionsRowsTest, RowsAreTallerThanPlainRowsAndLabelsBold)
{
    C().AddCheckBox(L"Section\\Option", true, -1);
    Show();
    KvReportCtrlItem* label = C().FindRow(L"Section");
    KvReportCtrlItem* option = C().FindRow(L"Section\\Option");
    ASSERT_TRUE(label && option);
    const int base = C().GetRowHeight();
    // Heights are rounded from the control's plain row height: with a base of 20, a label would be
    // 24 and an option 22.
    EXPECT_EQ(int(std::lround(base * 1.2)), label->GetHeight());
    EXPECT_EQ(int(std::lround(base * 1.1)), option->GetHeight());
    EXPECT_EQ(4, label->GetSpaceAfterChildren());
    EXPECT_EQ(0, option->GetSpaceAfterChildren());
    KvFontDescriptor font;
    // Starts from a normal weight, so the 600 checked below must have been set by the label row.
    font.Weight = 400;
    label->AdjustFont(&C(), font);
    EXPECT_EQ(600, font.Weight);
    // The layout has to use each row's own height and not the common one, so the rectangles are
    // compared with GetHeight.
    C().KvReportCtrlLayout::RecalcLayout(false);
    EXPECT_EQ(label->GetHeight(), C().GetItemRect(label, false, false, false).Height());
    EXPECT_EQ(option->GetHeight(), C().GetItemRect(option, false, false, false).Height());
}

TEST_F(OptionsRowsTest, ACapturedPageShowsItsRowsWhereTheLayoutPutThem)
{
    C().AddCheckBox(L"Downloads\\Tag files", true, -1);
    C().AddEdit(L"Downloads\\Folder name", L"Music", -1);
    C().AddOptionInt(L"Downloads\\Format", 0, L"FLAC|WAV", -1, true);
    Show();
    ASSERT_TRUE(PumpUntil([&] { return page.IsWindowVisible(false, true); }));
    page.UpdateWindow();
    // The condition never becomes true, so this handles events for the whole time given instead of
    // stopping early.
    PumpUntil([] { return false; }, 300);  // the paint after the update
    kvtest::XCapture shot = kvtest::CaptureWindow(m_display, page.GetHandle());
    ASSERT_FALSE(shot.IsEmpty());
    // The page's background: far below the last row.
    const KvRect client = C().KvControlWnd::GetClientRect();
    KvPoint empty(client.right - 20, client.bottom - 20);
    // The capture is of the page while the rectangles are in the control's coordinates, so each
    // point and rectangle is converted before pixels are read.
    C().ClientToParent(&empty);
    const uint32_t background = shot.At(empty.x, empty.y);
    // Counts the pixels in a rectangle that differ from the background. The rectangle is taken by
    // value because it is converted here, and it is cut to the capture's size so that no pixel
    // outside the picture is asked for.
    auto inkIn = [&](KvRect r) {
        C().ClientToParent(&r);
        int ink = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                ink += shot.At(x, y) != background;
        return ink;
    };
    int lastBottom = 0;
    // Listed from top to bottom as the page shows them; the check on lastBottom relies on this
    // order.
    for (const wchar_t* path : {L"Downloads", L"Downloads\\Tag files", L"Downloads\\Folder name", L"Downloads\\Format"})
    {
        KvReportCtrlItem* row = C().FindRow(path);
        KvRect image, text;
        ASSERT_TRUE(row->GetRects(&C(), nullptr, nullptr, &image, &text, nullptr, nullptr));
        EXPECT_GT(inkIn(text), 10) << Narrow(path) << " shows no text at its place";
        // The label row has image -1 and so no picture to look for.
        if (row->GetImage() >= 0)
        {
            EXPECT_GT(inkIn(image), 10) << Narrow(path) << " shows no image at its place";
            // The cell of the row's image in the "OptionsTree" art.
            KvPoint middle((image.left + image.right) / 2, (image.top + image.bottom) / 2);
            C().ClientToParent(&middle);
            // An exact comparison: each cell of the test art has its own expected colour, so a
            // wrong image index fails here even though something was drawn.
            EXPECT_EQ(OptionsXTest::CellColour(row->GetImage()), shot.At(middle.x, middle.y)) << Narrow(path);
        }
        // A row's text may begin exactly where the one above ends, but may not overlap it.
        EXPECT_GT(text.top, lastBottom - 1) << Narrow(path);
        lastBottom = text.bottom;
    }
    // From 30 pixels below the last text down to near the bottom nothing may be drawn, so a row
    // painted twice or in the wrong place shows up as ink. The small margins keep the control's
    // edges out of the count.
    EXPECT_EQ(0, inkIn(KvRect(client.left + 2, lastBottom + 30, client.right - 2, client.bottom - 10)));
    popuptest::SaveCapture(shot, "options-page");
}
