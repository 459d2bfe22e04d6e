// The field's context menu in a real window: the items and their states for
// the kinds of field, the spelling group from a spell checker, formatting
// checks and the views, carrying out a spelling suggestion (and refusing
// one whose word changed meanwhile), and the menu opened by a real right
// click and chosen with keys.
#include "ui/edit/EditWindowTestSupport.h"

#include "core/KvTextConvert.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/KvClipboard.h"

#include <set>

namespace {

using namespace edittest;

// Marks the chosen words misspelled and offers fixed suggestions for them;
// remembers the words added to its dictionary.
class TestSpellChecker : public CSpellChecker
{
public:
    std::set<std::wstring> wrong;
    std::vector<std::wstring> offers;
    std::vector<std::wstring> added;

    bool CheckWord(const wchar_t* word, wchar_t** suggestions, bool add, bool) override
    {
        if (!word)
            return true;
        if (add)
        {
            added.push_back(word);
            wrong.erase(word);
            return true;
        }
        const bool ok = wrong.count(word) == 0;
        if (!ok && suggestions)
        {
            KvStringArray list;
            for (const std::wstring& offer : offers)
                list.Add(KvString(offer.c_str()));
            *suggestions = SysAllocString(list.ToTokenText().GetString());
        }
        return ok;
    }
};

struct Item
{
    std::string text;
    int id;
    uint32_t flags;
    std::string value;
    uint32_t data;
};

class ContextMenuXTest : public EditWindowTest
{
protected:
    std::vector<Item> Build(KvEditCtrl* e, const KvEditCtrlPosition& at)
    {
        KvMenuManager manager;
        KvMenu* root = manager.Init(KvWndPtr(w), nullptr);
        EXPECT_TRUE(e->BuildContextMenu(root, at));
        std::vector<Item> items;
        for (int i = 0; i < root->GetItems().GetCount(); ++i)
        {
            const KvMenuItem* item = root->GetItems()[i];
            items.push_back({Narrow(item->text), item->id, item->flags, Narrow(item->value), item->data});
        }
        return items;
    }
    std::vector<Item> Build(KvEditCtrl* e) { return Build(e, KvEditCtrlPosition(e)); }
    static const Item* Find(const std::vector<Item>& items, int id, int nth = 0)
    {
        for (const Item& item : items)
            if (item.id == id && nth-- == 0)
                return &item;
        return nullptr;
    }
    static bool Grayed(const std::vector<Item>& items, int id)
    {
        const Item* item = Find(items, id);
        return item && (item->flags & KVMF_GRAYED) != 0;
    }
    static bool Checked(const std::vector<Item>& items, int id, int nth = 0)
    {
        const Item* item = Find(items, id, nth);
        return item && (item->flags & KVMF_CHECKED) != 0;
    }
    static void Select(KvEditCtrl* e, int caret, int anchor)
    {
        e->selection.caret = KvEditCtrlPosition(e, 0, caret);
        e->selection.anchor = KvEditCtrlPosition(e, 0, anchor);
    }
    static KvMenuInfoEx Choice(const Item& item)
    {
        KvMenuInfoEx info;
        info.id = item.id;
        info.value = FromUTF8(item.value);
        info.dataPath.Add(int(item.data));
        return info;
    }
    // The position on the first character of the word in the field's text.
    static KvEditCtrlPosition On(KvEditCtrl* e, int offset)
    {
        KvEditCtrlPosition at(e, 0, offset);
        at.piece = e->layout.FindPieceIndex(0, offset);
        return at;
    }
    TestSpellChecker* Speller(KvEditCtrl* e)
    {
        TestSpellChecker* checker = new TestSpellChecker();
        e->spellChecker.Set(checker, KvOwnedPtr<ISpellChecker>::Owned);
        return checker;
    }
};

TEST_F(ContextMenuXTest, TheStatesFollowTheKindOfField)
{
    ASSERT_TRUE(SetClipboardText(L"clip", false));
    struct Case
    {
        const char* name;
        int editMode;
        bool password;
        bool selection;
        bool cut, copy, paste, del;
    };
    // true: grayed.
    const Case cases[] = {
        {"editable with a selection", KvEditCtrlData::Editable, false, true, false, false, false, false},
        {"editable without a selection", KvEditCtrlData::Editable, false, false, true, true, false, true},
        {"read-only with a selection", KvEditCtrlData::ReadOnly, false, true, true, false, true, true},
        {"password with a selection", KvEditCtrlData::Editable, true, true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = Field(L"some text", KvRect(10, 10, 210, 33), [&](KvEditCtrl& f) {
            f.editMode = c.editMode;
            f.password = c.password;
            f.richEditing = true;
            f.designView = true;
        });
        Select(e, 0, c.selection ? 4 : 0);
        const std::vector<Item> items = Build(e);
        EXPECT_EQ(c.cut, Grayed(items, 10000)) << c.name;
        EXPECT_EQ(c.copy, Grayed(items, 10001)) << c.name;
        EXPECT_EQ(c.paste, Grayed(items, 10002)) << c.name;
        EXPECT_EQ(c.del, Grayed(items, 10003)) << c.name;
        const bool locked = c.editMode != KvEditCtrlData::Editable;
        EXPECT_EQ(true, Grayed(items, 10004)) << c.name << ": nothing to undo";
        EXPECT_EQ(true, Grayed(items, 10005)) << c.name;
        EXPECT_FALSE(Grayed(items, 10006)) << c.name;
        EXPECT_EQ(!locked, Find(items, 10200) != nullptr) << c.name << ": formatting only while editable";
        ASSERT_NE(nullptr, Find(items, 10400, 1)) << c.name << ": the two views";
        EXPECT_EQ("Cut\tCtrl+X", Find(items, 10000)->text);
        EXPECT_EQ("Delete\tDel", Find(items, 10003)->text);
        e->DestroyWindow();
    }
    // An empty clipboard grays Paste.
    ASSERT_TRUE(SetClipboardText(L"", false));
    KvEditCtrl* e = Field(L"x", KvRect(10, 10, 210, 33));
    EXPECT_TRUE(Grayed(Build(e), 10002));
    EXPECT_EQ(nullptr, Find(Build(e), 10400)) << "no views without rich editing";
}

TEST_F(ContextMenuXTest, FormattingIsCheckedWhereItIsOpenAndTheViewsKeepTheMarkup)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 310, 33), [](KvEditCtrl& f) {
        f.richEditing = true;
        f.designView = true;
    });
    e->SetText(L"<b>xy</b>z", KvEditCtrlData::ChangeQuiet, true);
    Select(e, 4, 4);  // inside the bold element
    std::vector<Item> items = Build(e);
    EXPECT_TRUE(Checked(items, 10200));
    EXPECT_FALSE(Checked(items, 10201));
    EXPECT_TRUE(Checked(items, 10400, 0)) << "Design View";
    EXPECT_FALSE(Checked(items, 10400, 1));
    Select(e, 10, 10);  // after it
    EXPECT_FALSE(Checked(Build(e), 10200));

    // "HTML View": the same markup, shown as source.
    items = Build(e);
    const Item* html = Find(items, 10400, 1);
    ASSERT_NE(nullptr, html);
    EXPECT_EQ("HTML View", html->text);
    EXPECT_TRUE(e->HandleMenuCommand(Choice(*html)));
    EXPECT_FALSE(e->designView);
    EXPECT_EQ("<b>xy</b>z", Narrow(e->GetText(false, KvEditCtrlData::TextModel)));
    EXPECT_EQ(nullptr, Find(Build(e), 10200)) << "no formatting in the source view";

    // Colours go to the markup as RRGGBB.
    e->designView = true;
    e->SetText(L"abc", KvEditCtrlData::ChangeQuiet, true);
    Select(e, 0, 3);
    KvMenuInfoEx red;
    red.id = 10303;
    red.dataPath.Add(255);
    EXPECT_TRUE(e->HandleMenuCommand(red));
    EXPECT_EQ("<font color=\"FF0000\">abc</font>", Narrow(e->GetText(false, KvEditCtrlData::TextModel)));
    KvMenuInfoEx unknown;
    unknown.id = 12345;
    EXPECT_FALSE(e->HandleMenuCommand(unknown));
}

TEST_F(ContextMenuXTest, ASpellingSuggestionReplacesItsWordUnlessTheTextMoved)
{
    KvEditCtrl* e = Field(L"the qiuck fox", KvRect(10, 10, 310, 33));
    TestSpellChecker* checker = Speller(e);
    checker->wrong = {L"qiuck"};
    checker->offers = {L"quick", L"quack"};
    e->RecalcLayout(true);
    std::vector<Item> items = Build(e, On(e, 5));
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ("quick", items[0].text);
    EXPECT_EQ(10100, items[0].id);
    EXPECT_EQ("quack", items[1].text);
    const Item* add = Find(items, 10101);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ("Add 'qiuck' To Dictionary", add->text);
    EXPECT_EQ("qiuck", add->value);
    // A correct word has no spelling group.
    EXPECT_EQ(nullptr, Find(Build(e, On(e, 1)), 10100));

    // The word changed while the menu was open: nothing is replaced.
    const KvMenuInfoEx quick = Choice(items[0]);
    e->SetText(L"a qiuck fox", KvEditCtrlData::ChangeQuiet, false);
    EXPECT_TRUE(e->HandleMenuCommand(quick));
    EXPECT_EQ("a qiuck fox", Narrow(e->GetText(false, KvEditCtrlData::TextPlain)));
    e->SetText(L"the", KvEditCtrlData::ChangeQuiet, false);
    EXPECT_TRUE(e->HandleMenuCommand(quick));
    EXPECT_EQ("the", Narrow(e->GetText(false, KvEditCtrlData::TextPlain))) << "past the end";

    // Unchanged: the suggestion replaces the word and stays selected.
    e->SetText(L"the qiuck fox", KvEditCtrlData::ChangeQuiet, false);
    EXPECT_TRUE(e->HandleMenuCommand(quick));
    EXPECT_EQ("the quick fox", Narrow(e->GetText(false, KvEditCtrlData::TextPlain)));
    EXPECT_EQ("quick", Narrow(e->GetText(true, KvEditCtrlData::TextPlain)));

    // The dictionary item adds the word.
    EXPECT_TRUE(e->HandleMenuCommand(Choice(*add)));
    ASSERT_EQ(1u, checker->added.size());
    EXPECT_EQ(L"qiuck", checker->added[0]);
}

TEST_F(ContextMenuXTest, ARealRightClickOpensTheMenuAndKeysChooseFromIt)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    KvEditCtrl* e = Field(L"select me", KvRect(10, 10, 210, 33));
    ClickOn(e, KvPoint(30, 10));
    ASSERT_TRUE(PumpUntil([&] { return e->hasFocus; }));
    Select(e, 2, 2);
    // The last item, "Select All", with Up and Enter once the menu is up.
    const pid_t keys = Spawn({"xdotool", "sleep", "1", "key", "Up", "sleep", "0.3", "key", "Return"});
    ASSERT_GT(keys, 0);
    const KvPoint at = OnScreen(e, KvPoint(30, 10));
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
    ASSERT_EQ(0, XdotoolPumping({"click", "3"}));
    EXPECT_EQ(0, Wait(keys));
    EXPECT_TRUE(PumpUntil([&] {
        bool whole = false;
        return e->selection.HasSelection(&whole) && whole;
    })) << "Select All was carried out";
    EXPECT_TRUE(e->hasFocus);
    EXPECT_FALSE(e->ignoreFocusLoss);
}

}  // namespace
