// The combo box without a display: the makers and styles, the selection
// as text and back, the item operations, the history under a settings key,
// the wheel of a drop-down list and the controller's sizes.
#include "ComboBoxTestSupport.h"
#include "ui/controls/ControlsTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvComboBoxListController.h"

#include <string>
#include <vector>

using namespace ctltest;

namespace {

using combotest::List;
using combotest::Texts;

const wchar_t kHistoryKey[] = L"Software\\Tests\\History";

class ComboBoxTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (Stopped())
            return;
        KvInstallControlMakers();
    }

    KvTypedWndPtr<KvComboBox> Make(bool dropDownList)
    {
        KvTypedWndPtr<KvComboBox> combo = host.AddComboBox(dropDownList ? 1 : 0);
        if (combo.IsValid())
            Place(combo, KvRect(10, 10, 110, 32));
        return combo;
    }
    static std::vector<std::string> Selection(KvComboBox* combo)
    {
        KvStringArray s;
        combo->GetSelection(s);
        return Texts(s);
    }
    static std::string Field(KvComboBox* combo)
    {
        return kvtest::Narrow(combo->GetText(false, KvEditCtrlData::TextPlain));
    }
    static std::map<std::string, std::string> Stored()
    {
        KvOptionsKey key(kHistoryKey);
        KvStringArray names;
        key.GetValueNames(names);
        std::map<std::string, std::string> values;
        for (int i = 0; i < names.GetCount(); ++i)
            values[kvtest::Narrow(names[i])] = kvtest::Narrow(key.ReadString(names[i].GetString()));
        return values;
    }
};

TEST_F(ComboBoxTest, TheMakersGiveBothStylesAndTheDropDownListAMultipleChoiceController)
{
    const struct Case
    {
        const char* what;
        KvTypedWndPtr<KvComboBox> combo;
        bool dropDownList;
        bool multiple;
    } cases[] = {
        {"editable", host.AddComboBox(0), false, false},
        {"drop-down list by style", host.AddComboBox(1), true, false},
        {"drop-down list", host.AddDropDownList(), true, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.combo.IsValid()) << c.what;
        EXPECT_STREQ("KvComboBox", c.combo->GetClassName()) << c.what;
        for (const char* kind : {"KvComboBox", "KvEditCtrl", "KvControlWnd", "KvCompositeWnd", "KvWnd"})
            EXPECT_TRUE(c.combo->IsKindOf(kind)) << c.what << " " << kind;
        EXPECT_FALSE(c.combo->IsKindOf("KvButton")) << c.what;
        EXPECT_EQ(KV_WND_CREATED, c.combo->GetState()) << c.what;
        EXPECT_EQ(c.dropDownList, c.combo->dropDownList) << c.what;
        EXPECT_EQ(int(KvEditCtrl::LookDropDown), c.combo->look) << c.what;
        EXPECT_EQ(c.dropDownList ? int(KvEditCtrlData::DisplayOnly) : int(KvEditCtrlData::Editable),
                  c.combo->editMode)
            << c.what;
        EXPECT_EQ(!c.dropDownList, c.combo->suggestionsEnabled) << c.what;
        EXPECT_EQ(4, c.combo->widthInCharacters) << c.what;
        EXPECT_TRUE(c.combo->HasArrowButton()) << c.what;
        auto* controller = dynamic_cast<KvComboBoxListController*>(c.combo->GetController());
        ASSERT_NE(nullptr, controller) << c.what;
        EXPECT_EQ(c.multiple, controller->IsMultipleChoice()) << c.what;
        EXPECT_EQ(c.combo.Get(), static_cast<KvWnd*>(controller->GetComboBox())) << c.what;
    }
}

TEST_F(ComboBoxTest, TheSelectionTextRoundTripsThroughTheSeparator)
{
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    const struct Case
    {
        const wchar_t* text;
        std::vector<std::string> selection;
    } cases[] = {
        {L"rock; jazz", {"rock", "jazz"}},
        {L"one", {"one"}},
        {L"", {}},
        {L"a;b", {"a;b"}},
        {L"; x", {"", "x"}},
    };
    for (const Case& c : cases)
    {
        combo->SetSelectionText(c.text);
        const std::string text = kvtest::Narrow(KvString(c.text));
        EXPECT_EQ(c.selection, Selection(combo.Get())) << text;
        EXPECT_EQ(text, kvtest::Narrow(combo->GetSelectionText())) << text;
        EXPECT_EQ(text, Field(combo.Get())) << "the field shows the selection: " << text;
    }
    // Another separator cuts elsewhere.
    combo->valueSeparator = L"|";
    combo->SetSelectionText(L"a; b|c");
    EXPECT_EQ((std::vector<std::string>{"a; b", "c"}), Selection(combo.Get()));
}

TEST_F(ComboBoxTest, TextWrittenIntoTheFieldBecomesTheSelectionAndFiresTwenty)
{
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    combo->AddItem(L"known", L"k");
    Notifications n;
    n.Listen(combo.Get(), this, {20});
    combo->SetText(L"new; known", KvEditCtrlData::ChangeNotify, false);
    EXPECT_EQ((std::vector<std::string>{"new", "known"}), Selection(combo.Get()));
    EXPECT_EQ(1, n.Count(20));
    EXPECT_FALSE(combo->syncGuard);
    EXPECT_EQ(-1, combo->GetCurSel()) << "a typed value need not be an item";
    // The selection written back fires the field's change once, not again
    // through the selection.
    combo->SetSelectionText(L"known");
    EXPECT_EQ("known", Field(combo.Get()));
    EXPECT_EQ(2, n.Count(20));
    EXPECT_EQ(0, combo->GetCurSel());
}

TEST_F(ComboBoxTest, CurrentSelectionByIndexAndByValue)
{
    KvTypedWndPtr<KvComboBox> combo = Make(true);
    ASSERT_TRUE(combo.IsValid());
    const KvStringArray texts = List({L"High", L"Low", L"x; y"});
    const KvStringArray values = List({L"3", L"1", L"2"});
    combo->SetItems(&texts, &values);
    EXPECT_EQ(3, combo->GetItemCount());
    EXPECT_TRUE(combo->SetCurSel(1));
    EXPECT_EQ("Low", Field(combo.Get()));
    EXPECT_EQ(1, combo->GetCurSel());
    EXPECT_EQ("1", kvtest::Narrow(combo->GetCurSelText())) << "the value, not the text";

    EXPECT_TRUE(combo->SetCurSel(2));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Selection(combo.Get())) << "an item holding the separator";
    EXPECT_EQ(-1, combo->GetCurSel());
    EXPECT_TRUE(combo->GetCurSelText().IsEmpty());

    EXPECT_FALSE(combo->SetCurSel(3));
    EXPECT_TRUE(Selection(combo.Get()).empty());
    EXPECT_EQ(-1, combo->GetCurSel()) << "an empty selection and no empty item";
    const KvStringArray withEmpty = List({L"a", L""});
    combo->SetItems(&withEmpty, nullptr);
    EXPECT_EQ(1, combo->GetCurSel()) << "an empty selection finds the empty item";

    combo->SetItems(&texts, &values);
    EXPECT_TRUE(combo->SelectItemsByValue(List({L"1", L"3"})));
    EXPECT_EQ((std::vector<std::string>{"Low", "High"}), Selection(combo.Get()));
    KvNumberArray<int> indices;
    combo->GetSelectedIndices(indices);
    ASSERT_EQ(2, indices.GetCount());
    EXPECT_EQ(1, indices[0]);
    EXPECT_EQ(0, indices[1]);
    KvStringArray selectedValues;
    combo->GetSelectedValues(selectedValues);
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), Texts(selectedValues));

    EXPECT_FALSE(combo->SelectItemsByValue(List({L"9", L"2"}))) << "one value is no item";
    EXPECT_EQ((std::vector<std::string>{"x; y"}), Selection(combo.Get())) << "the found one alone";
    EXPECT_FALSE(combo->SelectItemByText(L"9"));
    EXPECT_TRUE(Selection(combo.Get()).empty());
    EXPECT_TRUE(combo->SelectItemByText(L"3"));
    EXPECT_EQ("High", Field(combo.Get()));

    combo->ResetContent();
    EXPECT_EQ(0, combo->GetItemCount());
    EXPECT_TRUE(Selection(combo.Get()).empty());
    EXPECT_EQ("", Field(combo.Get()));
}

TEST_F(ComboBoxTest, ItemsWithFewerValuesThanTextsGetEmptyValues)
{
    KvTypedWndPtr<KvComboBox> combo = Make(true);
    ASSERT_TRUE(combo.IsValid());
    const KvStringArray texts = List({L"a", L"b", L"c"});
    const KvStringArray values = List({L"1"});
    const KvStringArray selection = List({L"c"});
    ASSERT_TRUE(combo->SetContent(&selection, &texts, &values));
    KvStringArray got;
    combo->GetController()->GetItemValues(got);
    EXPECT_EQ((std::vector<std::string>{"1", "", ""}), Texts(got));
    EXPECT_EQ(2, combo->GetCurSel());
    EXPECT_TRUE(combo->GetCurSelText().IsEmpty());
    // Texts alone: every value empty; the selection stays.
    combo->SetItems(&texts, nullptr);
    combo->GetController()->GetItemValues(got);
    EXPECT_EQ((std::vector<std::string>{"", "", ""}), Texts(got));
    EXPECT_EQ((std::vector<std::string>{"c"}), Selection(combo.Get()));
    // The controller's own lists handed back in.
    KvStringArray own;
    combo->GetItemTexts(own);
    combo->SetItems(&own, &got);
    combo->GetItemTexts(own);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Texts(own));
    combo->AddItem(L"d", L"4");
    combo->GetController()->GetItemValues(got);
    EXPECT_EQ((std::vector<std::string>{"", "", "", "4"}), Texts(got));
    EXPECT_EQ("c", Field(combo.Get())) << "adding changes no text";
}

TEST_F(ComboBoxTest, WithoutAControllerEverythingAnswersEmpty)
{
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    ASSERT_TRUE(combo->SetController(nullptr, false));
    EXPECT_FALSE(combo->AddItem(L"a"));
    combo->SetSelectionText(L"a");
    EXPECT_TRUE(combo->GetSelectionText().IsEmpty());
    EXPECT_EQ(-1, combo->GetCurSel());
    EXPECT_FALSE(combo->SelectItemByText(L"a"));
    EXPECT_EQ(KvSize(-1, -1), combo->GetIdealSize(nullptr));
    KvSizeRequest own;
    own.flags = 1;
    EXPECT_EQ(combo->KvEditCtrl::GetIdealSize(nullptr), combo->GetIdealSize(&own));
}

TEST_F(ComboBoxTest, SaveHistoryPutsTheTextFirstAndDropsItsOtherCase)
{
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    {
        KvOptionsKey key(kHistoryKey);
        key.WriteString(L"stale", L"old");
    }
    const KvStringArray items = List({L"x", L"ABC", L"y"});
    const KvStringArray selection = List({L"abc"});
    combo->SetContent(&selection, &items, nullptr);
    combo->SaveHistory(kHistoryKey);
    EXPECT_EQ((std::map<std::string, std::string>{{"0", "abc"}, {"1", "x"}, {"2", "y"}}), Stored());

    combo->SetSelectionText(KvString());
    combo->SaveHistory(kHistoryKey);
    EXPECT_EQ((std::map<std::string, std::string>{{"0", "x"}, {"1", "ABC"}, {"2", "y"}}), Stored())
        << "an empty text is not written";
}

TEST_F(ComboBoxTest, LoadHistoryTrimsDropsEmptiesAndKeepsTheOrderAfterAReload)
{
    {
        KvOptionsKey key(kHistoryKey);
        key.WriteString(L"0", L"  a  ");
        key.WriteString(L"1", L"   ");
        key.WriteString(L"2", L"b");
    }
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    EXPECT_FALSE(combo->historyDeletable);
    combo->LoadHistory(kHistoryKey);
    KvStringArray texts;
    combo->GetItemTexts(texts);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(texts));
    EXPECT_EQ("a", Field(combo.Get())) << "the first entry without a given text";
    EXPECT_TRUE(combo->historyDeletable);
    const KvString given(L"typed");
    combo->LoadHistory(kHistoryKey, &given);
    EXPECT_EQ("typed", Field(combo.Get()));

    // Twelve entries written, the settings file read again from disk.
    KvStringArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.Add(KvString(L"entry ") + KvStringFromInt(i));
    const KvStringArray first = List({L"entry 0"});
    combo->SetContent(&first, &twelve, nullptr);
    combo->SaveHistory(kHistoryKey);
    KvResetDirectOptionsHelpers();
    KvTypedWndPtr<KvComboBox> again = Make(false);
    again->LoadHistory(kHistoryKey);
    again->GetItemTexts(texts);
    EXPECT_EQ(Texts(twelve), Texts(texts));
    EXPECT_EQ("entry 0", Field(again.Get()));
}

TEST_F(ComboBoxTest, TheWheelStepsADropDownListWithinItsItems)
{
    KvTypedWndPtr<KvComboBox> combo = Make(true);
    ASSERT_TRUE(combo.IsValid());
    const KvStringArray texts = List({L"one", L"two", L"three"});
    combo->SetItems(&texts, nullptr);
    const int towardsUser = -120, away = 120;
    const struct Case
    {
        const char* what;
        int before;  // -1: no selection
        int delta;
        int after;
    } cases[] = {
        {"down from the first", 0, towardsUser, 1},
        {"the last stays last", 2, towardsUser, 2},
        {"up from the last", 2, away, 1},
        {"the first stays first", 0, away, 0},
        {"none selects the first, down", -1, towardsUser, 0},
        {"none selects the first, up", -1, away, 0},
    };
    for (const Case& c : cases)
    {
        combo->SetCurSel(c.before);
        KvPoint at(5, 5);
        combo->OnMouseWheel(c.delta, &at);
        EXPECT_EQ(c.after, combo->GetCurSel()) << c.what;
        EXPECT_FALSE(combo->IsDroppedDown()) << c.what;
    }
}

TEST_F(ComboBoxTest, IdealSizesOfTheControllerWithoutASkinManager)
{
    ASSERT_EQ(nullptr, GetSkinning(false)) << "this fixture has no skin manager";
    KvTypedWndPtr<KvComboBox> combo = Make(false);
    ASSERT_TRUE(combo.IsValid());
    combo->AddItem(L"a rather long item text");
    auto* controller = static_cast<KvComboBoxListController*>(combo->GetController());
    const int content = controller->GetContentWidth();
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    EXPECT_EQ(fonts->MeasureText(L"a rather long item text", fonts->GetDefaultFont(), 0, INT_MAX).cx, content);
    EXPECT_EQ(KvSize(content, 0), combo->GetIdealSize(nullptr)) << "the content width and height 0";
    KvSizeRequest forWidth;
    forWidth.flags = 2;
    EXPECT_EQ(-1, combo->GetIdealSize(&forWidth).cx);
    EXPECT_EQ(16, KvComboBoxListController::GetScrollbarWidth()) << "no skin item";
}

TEST_F(ComboBoxTest, WithoutAnEventLoopTheDropDownEndsAtOnceAndCanOpenAgain)
{
    KvTypedWndPtr<KvComboBox> combo = Make(true);
    ASSERT_TRUE(combo.IsValid());
    combo->AddItem(L"one");
    Notifications n;
    n.Listen(combo.Get(), this, {11, 12, 13, 1000});
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(combo->DropDown(true, -1)) << "no popup can run";
        EXPECT_FALSE(combo->IsDroppedDown()) << "the box is not left marked open";
        EXPECT_EQ(attempt + 1, n.Count(11));
    }
    EXPECT_EQ(0, n.Count(13)) << "the drop-down never ran";
    EXPECT_FALSE(combo->DropDown(false, -1)) << "nothing to close";
}

}  // namespace
