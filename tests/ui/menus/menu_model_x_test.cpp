// The menu tree as callers build it: separators, paths, mnemonics, check
// marks as text, the chosen item's record and the insertion positions.
#include "MenuTestSupport.h"

#include "core/KvTextConvert.h"

#include <string>
#include <vector>

namespace {

using menutest::MenuXTest;

// Lists one level of a menu and does not go down into sub-menus. It reads displayText, so check
// marks and assigned mnemonics show up in the comparisons, and a separator becomes "-" whatever
// its text.
std::vector<std::wstring> Texts(KvMenu* menu)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < menu->GetItems().GetCount(); ++i)
    {
        const KvMenuItem* item = menu->GetItems()[i];
        out.push_back((item->flags & KVMF_SEPARATOR) ? L"-" : item->displayText.GetString());
    }
    return out;
}

class MenuModelTest : public MenuXTest
{
protected:
    // These tests call the menu objects directly and send no pointer or key input, so they can run
    // where xdotool is absent. Each still returns early when Stopped() says the set-up did not go
    // through.
    bool NeedsXdotool() const override { return false; }
};

TEST(StringCopyNTest, CopiesAtMostNMinusOneAndAlwaysTerminates)
{
    struct Case
    {
        const wchar_t* source;
        int n;
        std::wstring expected;
        int copied;
    };
    // The limit n includes the terminator: "abcdef" with n 4 gives "abc" and returns 3, and n 1
    // leaves room for the terminator only. A null source is treated as an empty string.
    for (const Case& c : std::vector<Case>{{L"abcdef", 4, L"abc", 3},
                                           {L"ab", 4, L"ab", 2},
                                           {L"abc", 1, L"", 0},
                                           {nullptr, 4, L"", 0}})
    {
        wchar_t buffer[8];
        // The filler makes a write past the limit visible. The largest n here is 4, so buffer[c.n]
        // stays inside the 8 characters.
        for (wchar_t& w : buffer)
            w = L'#';
        EXPECT_EQ(c.copied, StringCopyN(buffer, c.source, c.n));
        EXPECT_EQ(c.expected, std::wstring(buffer));
        EXPECT_EQ(L'#', buffer[c.n]) << "nothing written at or past n";
    }
    wchar_t untouched = L'#';
    // With n 0 there is no room even for a terminator, so the destination must stay as it was.
    EXPECT_EQ(0, StringCopyN(&untouched, L"x", 0));
    EXPECT_EQ(L'#', untouched);
}

TEST_F(MenuModelTest, SeparatorsAreNeverFirstLastOrDoubled)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendSeparator();
    EXPECT_EQ(0, root->GetItems().GetCount()) << "on an empty menu";
    root->AppendItem(1, L"One", 0, 0, nullptr);
    root->AppendSeparator();
    root->AppendSeparator();
    root->AppendItem(2, L"Two", 0, 0, nullptr);
    root->AppendSeparator();
    // AppendSeparator refuses a separator on an empty menu or straight after another, but the
    // trailing one stays, since a further item may still follow it.
    EXPECT_EQ((std::vector<std::wstring>{L"One", L"-", L"Two", L"-"}), Texts(root));
    // One placed first by hand goes before display.
    root->InsertItem(0, -1, L"", KVMF_SEPARATOR, 0, nullptr, nullptr);
    // Both ends are cleaned in one call, while the separator between two items stays.
    root->RemoveStraySeparators();
    EXPECT_EQ((std::vector<std::wstring>{L"One", L"-", L"Two"}), Texts(root));
}

TEST_F(MenuModelTest, PathsMakeEachSubMenuOnceAndCompareCaseSensitively)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AddItemByPath(7, L"A\\B\\C", 0, 5, L"v", false);
    // The same path again adds nothing: A and B are found and reused, and C is not doubled either.
    root->AddItemByPath(7, L"A\\B\\C", 0, 5, L"v", false);
    ASSERT_EQ(1, root->GetItems().GetCount());
    KvMenu* a = root->GetItems()[0]->subMenu;
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(1, a->GetItems().GetCount());
    KvMenu* b = a->GetItems()[0]->subMenu;
    ASSERT_NE(nullptr, b);
    EXPECT_EQ((std::vector<std::wstring>{L"C"}), Texts(b));
    EXPECT_EQ(5u, b->GetItems()[0]->data);
    // Only the last part of a path becomes an item. Here "a" is a new sub-menu because the case
    // differs, and its "B" is a plain item, which is why the manager counts four menus and not
    // five.
    root->AddItemByPath(8, L"a\\B", 0, 0, nullptr, false);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"a"}), Texts(root));
    EXPECT_NE(nullptr, root->GetItems()[1]->subMenu) << "a second sub-menu";
    EXPECT_EQ(4, m.GetMenus().GetCount()) << "root, A, B and a";
}

TEST_F(MenuModelTest, MnemonicsAreGivenOnceEachAndNeverFromTheAccelerator)
{
    if (Stopped())
        return;
    struct Case
    {
        std::vector<std::wstring> texts;
        std::vector<std::wstring> shown;
    };
    // A letter is used once per menu, ignoring case: "File" takes F, so "Find" moves on to i. Text
    // after the tab is never used, so "c\tC" gets no mnemonic once "C" has taken the letter. An
    // ampersand before a blank does not count as a mnemonic, so "& more" still gets one on m. An
    // item with "&&" is left alone, in line with KvFindMnemonic returning 0 for "&&" in the next
    // test.
    const std::vector<Case> cases{
        {{L"File", L"Find", L"&Edit"}, {L"&File", L"F&ind", L"&Edit"}},
        {{L"Copy\tCtrl+C", L"Cut\tCtrl+X"}, {L"&Copy\tCtrl+C", L"C&ut\tCtrl+X"}},
        {{L"Ab", L"ab\tb"}, {L"&Ab", L"a&b\tb"}},
        {{L"C", L"c\tC"}, {L"&C", L"c\tC"}},
        {{L"& more", L"x"}, {L"& &more", L"&x"}},
        {{L"Tom && Jerry"}, {L"Tom && Jerry"}},
    };
    for (const Case& c : cases)
    {
        KvMenuManager m;
        KvMenu* root = m.Init(KvWndPtr(), nullptr);
        for (const std::wstring& t : c.texts)
            root->AppendItem(1, t.c_str(), 0, 0, nullptr);
        root->AssignMnemonics();
        EXPECT_EQ(c.shown, Texts(root));
    }
}

TEST_F(MenuModelTest, AnAmpersandBeforeABlankStaysVisibleAndIsNoMnemonic)
{
    if (Stopped())
        return;
    EXPECT_EQ(-1, KvFindMnemonic(L"Salt & Pepper"));
    // The result is the index of the ampersand, not of the letter after it: the one at 5 stands
    // before a blank and is passed over, the one at 7 counts.
    EXPECT_EQ(7, KvFindMnemonic(L"Salt & &Pepper"));
    EXPECT_EQ(0, KvFindMnemonic(L"&&"));
    EXPECT_EQ(-1, KvFindMnemonic(L"End&"));
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    root->AppendItem(1, L"Salt & Pepper", 0, 0, nullptr);
    root->AppendItem(2, L"Save", 0, 0, nullptr);
    root->AssignMnemonics();
    EXPECT_EQ((std::vector<std::wstring>{L"&Salt & Pepper", L"S&ave"}), Texts(root));
    // GetItemTexts belongs to the menu's window, so the menu has to be shown before the drawn
    // texts can be read.
    root->Popup(100, 100, 100, 100);
    KvMenuWnd* w = root->GetWindow();
    ASSERT_NE(nullptr, w);
    KvString text;
    KvString accelerator;
    w->GetItemTexts(0, &text, &accelerator, false);
    EXPECT_STREQ(L"Salt && Pepper", text.GetString()) << "drawn as one visible ampersand";
    m.mnemonicMode = true;
    w->GetItemTexts(0, &text, &accelerator, false);
    EXPECT_STREQ(L"&Salt && Pepper", text.GetString()) << "the mnemonic kept for the underline";
    // With the last argument true the mnemonic mark is dropped even though mnemonicMode is on; the
    // doubled ampersand stays.
    w->GetItemTexts(0, &text, &accelerator, true);
    EXPECT_STREQ(L"Salt && Pepper", text.GetString());
}

TEST_F(MenuModelTest, CheckedItemsShowTextMarksAndTheRecordKeepsThePlainText)
{
    if (Stopped())
        return;
    KvMenuManager m;
    // This must be set before the item is added, because the "[X] " prefix goes into displayText
    // at insertion.
    m.textCheckMarks = true;
    m.itemTag = 42;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    KvMenu* sub = root->AddSubMenu(L"Sub", 3, false, 11, nullptr);
    sub->AppendItem(4, L"Shuffle", KVMF_CHECKED, 12, L"the value");
    KvMenuItem* item = sub->GetItems()[0];
    EXPECT_STREQ(L"[X] Shuffle", item->displayText.GetString());
    // Decided at insertion: clearing the flag later keeps the text.
    item->flags &= ~uint32_t(KVMF_CHECKED);
    EXPECT_STREQ(L"[X] Shuffle", item->displayText.GetString());
    KvMenuInfoEx info;
    // The record describes the way down to the item: texts, path and dataPath have one entry per
    // level, outermost first, so the data values read 11 then 12. The root adds no entry, and the
    // texts are the plain ones without "[X] ".
    m.FillMenuInfo(sub, &info, item);
    EXPECT_EQ(4, info.id);
    EXPECT_STREQ(L"Shuffle", info.text);
    EXPECT_STREQ(L"Shuffle", info.itemText.GetString());
    EXPECT_STREQ(L"the value", info.value.GetString());
    EXPECT_STREQ(L"Sub\\Shuffle", info.path.GetString());
    ASSERT_EQ(2, info.texts.GetCount());
    EXPECT_STREQ(L"Sub", info.texts[0].GetString());
    ASSERT_EQ(2, info.dataPath.GetCount());
    EXPECT_EQ(11, info.dataPath[0]);
    EXPECT_EQ(12, info.dataPath[1]);
    EXPECT_EQ(42, info.tag);
    EXPECT_EQ(sub, info.menu);
    // A copy carries every field; Reset empties them all.
    KvMenuInfoEx copy(info);
    EXPECT_STREQ(L"Sub\\Shuffle", copy.path.GetString());
    EXPECT_EQ(2, copy.dataPath.GetCount());
    // The id and the tag go back to -1, not 0. The copy was taken before this, so it still holds
    // the values that CopyFrom reads below.
    info.Reset();
    EXPECT_EQ(-1, info.id);
    EXPECT_EQ(0, info.text[0]);
    EXPECT_TRUE(info.itemText.IsEmpty() && info.path.IsEmpty() && info.value.IsEmpty());
    EXPECT_EQ(0, info.texts.GetCount());
    EXPECT_EQ(0, info.dataPath.GetCount());
    EXPECT_EQ(-1, info.tag);
    EXPECT_EQ(nullptr, info.menu);
    KvMenuInfo plain;
    plain.CopyFrom(copy);
    EXPECT_EQ(4, plain.id);
    EXPECT_STREQ(L"Shuffle", plain.text);
}

TEST_F(MenuModelTest, ALongTextIsCutInTheRecordAndWholeInItsItemText)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    const std::wstring text(2000, L'x');
    root->AppendItem(1, text.c_str(), 0, 0, nullptr);
    KvMenuInfoEx info;
    m.FillMenuInfo(root, &info, root->GetItems()[0]);
    // The text field holds at most 1023 characters, so code that needs a long text whole must read
    // itemText.
    EXPECT_EQ(1023u, std::wcslen(info.text));
    EXPECT_EQ(2000, info.itemText.GetLength());
}

TEST_F(MenuModelTest, InsertItemPutsNegativeIndexesFirstAndLargeOnesLast)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    for (const wchar_t* t : {L"a", L"b", L"c"})
        root->AppendItem(1, t, 0, 0, nullptr);
    root->InsertItem(-1, 2, L"first", 0, 0, nullptr, L"tip");
    root->InsertItem(1000, 3, L"last", 0, 0, nullptr, nullptr);
    // The index counts the items as they stand at the call: after the first two insertions the
    // list is first, a, b, c, last, so index 2 puts the new item before "b".
    root->InsertItem(2, 4, L"middle", 0, 0, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"a", L"middle", L"b", L"c", L"last"}), Texts(root));
    EXPECT_STREQ(L"tip", root->GetItems()[0]->tooltip.GetString());
    EXPECT_EQ(root, root->GetItems()[0]->menu);
    // Items directly in the root have no parent item; those in a sub-menu reach theirs through the
    // menu's GetParentItem.
    EXPECT_EQ(nullptr, root->GetItems()[0]->parentItem);
}

TEST_F(MenuModelTest, SortOrdersEveryLevel)
{
    if (Stopped())
        return;
    KvMenuManager m;
    KvMenu* root = m.Init(KvWndPtr(), nullptr);
    KvMenu* sub = root->AddSubMenu(L"Zeta", 1, false, 0, nullptr);
    root->AppendItem(2, L"Alpha", 0, 0, nullptr);
    for (const wchar_t* t : {L"pear", L"apple", L"fig"})
        sub->AppendItem(3, t, 0, 0, nullptr);
    // One call on the root also sorts the sub-menu. "Zeta" was added first so that its item has to
    // move.
    root->Sort(true);
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Zeta"}), Texts(root));
    EXPECT_EQ((std::vector<std::wstring>{L"apple", L"fig", L"pear"}), Texts(sub));
    // The sub-menu must still lead back to its own item after that item has moved from index 0 to
    // 1.
    EXPECT_EQ(L"Zeta", std::wstring(sub->GetParentItem()->text.GetString()));
}

}  // namespace
