// The edit field's keys and pointer, headless: the key table's moves by
// character, word, line and text end, what it answers, Enter and Escape with
// their notifications, typed characters, presses, drags and multiple
// clicks, and a field deleted by a notification handler in the middle of a
// key. Keys come through the host as the dialog hands them on, with the
// modifiers of the fake native side.
#include "EditFieldTestSupport.h"

#include "ui/edit/KvEditCtrlMarkup.h"

using namespace edittest;
using kvtest::Narrow;

namespace {

enum
{
    kBackspace = 8,
    kTab = 9,
    kEnter = 13,
    kShift = 16,
    kCtrl = 17,
    kAlt = 18,
    kEscape = 27,
    kPageUp = 33,
    kPageDown = 34,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
};

class EditInputTest : public EditFieldTest
{
protected:
    // A field being edited, the caret and anchor at the offsets.
    KvEditCtrl* Editing(const wchar_t* text, int caret, int anchor = -1, bool multiLine = false,
                        const KvRect& r = KvRect(10, 10, 310, 33))
    {
        KvEditCtrl* e = Field(text, r, [multiLine](KvEditCtrl& f) { f.multiLine = multiLine; });
        EXPECT_TRUE(e->SetCaretIfNotFocused(0));
        Put(e, caret, anchor);
        return e;
    }
    static void Put(KvEditCtrl* e, int caret, int anchor = -1)
    {
        e->selection.caret = KvEditCtrlPosition(e, 0, caret);
        e->selection.anchor = KvEditCtrlPosition(e, 0, anchor < 0 ? caret : anchor);
    }
    // The key with the modifiers held, through the host.
    void KeyWith(int virtualKey, std::set<int> held = {})
    {
        native.keysDown = held;
        Key(virtualKey);
        native.keysDown.clear();
    }
    static std::pair<int, int> Ends(KvEditCtrl* e)
    {
        return {e->selection.caret.offset, e->selection.anchor.offset};
    }
    // The centre of the piece at the index, in the field's coordinates.
    static KvPoint Centre(KvEditCtrl* e, int index)
    {
        const KvRect r = e->layout.GetPieceRect(index, true);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    struct Heard
    {
        std::vector<int> codes;
    };
    static void Listen(KvEditCtrl* e, Heard* heard)
    {
        for (int code : {20, 21, 22, 23, 1000, 1001, 1002})
        {
            KvCallbackHandlers h;
            h.plain = [heard, code] { heard->codes.push_back(code); };
            e->AddNotificationCallback(nullptr, code, h);
        }
    }
};

TEST_F(EditInputTest, CtrlArrowsMoveByWordsAndTheSpaceAfterThem)
{
    struct Case
    {
        const wchar_t* text;
        int from;
        int key;
        int to;
    };
    const Case cases[] = {
        {L"hello world", 2, kRight, 6},   // inside the first word: before the second
        {L"hello world", 6, kLeft, 0},    // from the second's start: the first's
        {L"hello world", 11, kLeft, 6},
        {L"hello world", 8, kLeft, 6},
        {L"hello world", 0, kRight, 6},
        {L"hello world", 6, kRight, 11},
        {L"hello world", 11, kRight, 11},  // the end stays
        {L"hello world", 0, kLeft, 0},
        {L"don't stop", 0, kRight, 6},     // an apostrophe between letters is part of the word
        {L"abc123 x", 0, kRight, 3},       // letters and digits are runs of their own
        {L"abc123 x", 3, kRight, 7},
        {L"a, b", 0, kRight, 1},           // the comma is a run of one
        {L"a, b", 1, kRight, 3},
        {L"a, b", 4, kLeft, 3},
        {L"a, b", 3, kLeft, 1},
        {L"one   two", 0, kRight, 4},      // one space more, not the whole gap
        {L"one   two", 9, kLeft, 6},
        {L"one   two", 6, kLeft, 0},
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = Editing(c.text, c.from);
        KeyWith(c.key, {kCtrl});
        EXPECT_EQ(std::make_pair(c.to, c.to), Ends(e)) << Narrow(c.text) << " from " << c.from << " key " << c.key;
        KvWndPtr handle(e);
        host.DeleteControl(&handle);
    }
    // With Shift the anchor stays.
    KvEditCtrl* e = Editing(L"hello big world", 0);
    KeyWith(kRight, {kCtrl, kShift});
    KeyWith(kRight, {kCtrl, kShift});
    EXPECT_EQ(std::make_pair(10, 0), Ends(e));
    KeyWith(kLeft, {kCtrl, kShift});
    EXPECT_EQ(std::make_pair(6, 0), Ends(e));
}

TEST_F(EditInputTest, WordMovesInDesignViewCountVisibleCharacters)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 410, 33), [](KvEditCtrl& f) { f.designView = true; });
    e->SetText(L"<b>hello</b> w&amp;rld <i>again</i>", KvEditCtrlData::ChangeQuiet, true);
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    e->selection.caret = e->GetStartOfText();
    e->selection.anchor = e->selection.caret;
    const KvString markup = e->GetText(false, KvEditCtrlData::TextModel);
    auto before = [&] { return Narrow(MarkupToPlainText(markup.Left(e->selection.caret.offset))); };
    std::vector<std::string> stops;
    for (int i = 0; i < 6; ++i)
    {
        KeyWith(kRight, {kCtrl});
        stops.push_back(before());
    }
    // "w&rld" is three runs: the word, the ampersand alone and the word.
    EXPECT_EQ((std::vector<std::string>{"hello ", "hello w", "hello w&", "hello w&rld ", "hello w&rld again",
                                        "hello w&rld again"}),
              stops);
    KeyWith(kLeft, {kCtrl});
    EXPECT_EQ("hello w&rld ", before());
    KeyWith(kLeft, {kCtrl});
    EXPECT_EQ("hello w&", before());
}

TEST_F(EditInputTest, ArrowsCollapseOrExtendTheSelectionByCharacters)
{
    struct Case
    {
        int caret;
        int anchor;
        std::vector<std::pair<int, bool>> keys;  // key, Shift held
        std::pair<int, int> ends;                // caret, anchor
    };
    const Case cases[] = {
        {0, 0, {{kRight, true}, {kRight, true}, {kRight, true}}, {3, 0}},
        {0, 0, {{kRight, true}, {kRight, true}, {kRight, true}, {kRight, false}}, {4, 4}},
        {5, 5, {{kLeft, true}, {kLeft, true}, {kLeft, true}}, {2, 5}},
        {5, 5, {{kLeft, true}, {kLeft, true}, {kLeft, true}, {kRight, false}}, {5, 5}},
        {5, 5, {{kLeft, true}, {kLeft, true}, {kLeft, true}, {kLeft, false}}, {1, 1}},
        {3, 0, {{kLeft, false}}, {0, 0}},   // caret after the anchor: Left collapses to the left end
        {0, 0, {{kLeft, true}}, {0, 0}},
        {8, 8, {{kRight, false}}, {8, 8}},
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = Editing(L"abcdefgh", c.caret, c.anchor);
        for (const auto& key : c.keys)
            KeyWith(key.first, key.second ? std::set<int>{kShift} : std::set<int>{});
        EXPECT_EQ(c.ends, Ends(e)) << c.caret << "," << c.anchor << " after " << c.keys.size() << " keys";
        KvWndPtr handle(e);
        host.DeleteControl(&handle);
    }
}

TEST_F(EditInputTest, HomeEndAndTheVerticalKeysOfAMultiLineField)
{
    // Lines: "abcdef" (0-6, LF at 6), "abcdef" (7-13, LF at 13), "abc" (14-17).
    KvEditCtrl* e = Editing(L"abcdef\nabcdef\nabc", 2, -1, true, KvRect(10, 10, 310, 130));
    ASSERT_GE(e->layout.GetLineCount(), 3);
    KeyWith(kEnd);
    EXPECT_EQ(std::make_pair(6, 6), Ends(e)) << "End: the line's end";
    KeyWith(kHome);
    EXPECT_EQ(std::make_pair(0, 0), Ends(e));
    Put(e, 9);
    KeyWith(kHome);
    EXPECT_EQ(std::make_pair(7, 7), Ends(e)) << "Home: the line's start";
    Put(e, 9);
    KeyWith(kEnd, {kCtrl});
    EXPECT_EQ(std::make_pair(17, 17), Ends(e)) << "Ctrl+End: the text's end";
    Put(e, 9, 8);
    KeyWith(kEnd);
    EXPECT_EQ(std::make_pair(17, 17), Ends(e)) << "End with a selection: the text's end";
    Put(e, 9);
    KeyWith(kHome, {kShift});
    EXPECT_EQ(std::make_pair(7, 9), Ends(e));

    // Up on the first line: handled, nothing moves.
    Put(e, 2);
    EXPECT_TRUE(e->HandleKey(kUp, false, false));
    EXPECT_EQ(std::make_pair(2, 2), Ends(e));
    KeyWith(kDown);
    EXPECT_EQ(std::make_pair(9, 9), Ends(e)) << "below the caret";
    KeyWith(kDown, {kShift});
    EXPECT_EQ(std::make_pair(16, 9), Ends(e));
    KeyWith(kPageUp);
    EXPECT_EQ(std::make_pair(2, 2), Ends(e)) << "eight lines up, stopped at the first";
    // Down to the layout's last line, the empty one after the text: its end.
    KeyWith(kPageDown);
    EXPECT_EQ(std::make_pair(17, 17), Ends(e));
    EXPECT_TRUE(e->hasFocus);
}

TEST_F(EditInputTest, WhatTheKeyTableAnswers)
{
    struct Case
    {
        int key;
        bool ctrl;
        bool shift;
        bool multiLine;
        bool handled;
    };
    const Case cases[] = {
        {kUp, false, false, false, false},      // a single line leaves Up to the dialog
        {kUp, false, false, true, true},
        {kPageUp, false, false, false, false},
        {kPageDown, false, false, false, false},
        {kPageDown, false, false, true, true},
        {kDown, false, false, false, true},     // ends editing
        {kEnter, false, false, false, false},   // acts, and the dialog sees it too
        {kEscape, false, false, false, false},
        {kTab, false, false, false, false},     // no completion pending
        {kHome, false, false, false, true},
        {kLeft, false, false, false, true},
        {'A', true, false, false, true},
        {'A', false, false, false, false},
        {'Q', true, false, false, false},
        {45, false, false, false, false},       // Insert alone
        {45, true, false, false, true},
        {112, false, false, false, false},      // F1
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = Editing(L"some text", 4, -1, c.multiLine, KvRect(10, 10, 310, 80));
        EXPECT_EQ(c.handled, e->HandleKey(c.key, c.ctrl, c.shift))
            << c.key << " ctrl " << c.ctrl << " multi-line " << c.multiLine;
        KvWndPtr handle(e);
        host.DeleteControl(&handle);
    }
}

TEST_F(EditInputTest, EnterAndEscapeNotifyAndEndEditingByTheFieldsOptions)
{
    struct Case
    {
        std::function<void(KvEditCtrl&)> options;
        std::vector<int> keys;  // Shift+Escape as -kEscape
        std::vector<int> codes;
        std::string text;
        bool stillEditing;
    };
    const Case cases[] = {
        {[](KvEditCtrl&) {}, {kEnter}, {1000}, "abc", true},
        {[](KvEditCtrl& f) { f.wantsEnter = true; }, {kEnter}, {23, 1000}, "abc", true},
        {[](KvEditCtrl& f) { f.leaveOnEnter = true; }, {kEnter}, {22}, "abc", false},
        {[](KvEditCtrl& f) { f.multiLine = true; }, {kEnter}, {20}, "ab\r\nc", true},
        {[](KvEditCtrl&) {}, {kEscape}, {22, 1001}, "abc", false},
        // Emptying the text ends the edit, and the field is activated again.
        {[](KvEditCtrl&) {}, {-kEscape}, {22, 20}, "", true},
        {[](KvEditCtrl&) {}, {kDown}, {22}, "abc", false},
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = Field(L"abc", KvRect(10, 10, 310, 80), c.options);
        ASSERT_TRUE(e->SetCaretIfNotFocused(0));
        Put(e, 2);
        Heard heard;
        Listen(e, &heard);
        for (int key : c.keys)
            KeyWith(key < 0 ? -key : key, key < 0 ? std::set<int>{kShift} : std::set<int>{});
        EXPECT_EQ(c.codes, heard.codes) << c.keys[0];
        EXPECT_EQ(c.text, Narrow(e->GetWindowText())) << c.keys[0];
        EXPECT_EQ(c.stillEditing, e->hasFocus) << c.keys[0];
        KvWndPtr handle(e);
        host.DeleteControl(&handle);
    }
}

TEST_F(EditInputTest, OnlyPrintableCharactersAreTypedAndOnlyWhileEditing)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 310, 33));
    e->OnChar('x', 1, 0);
    EXPECT_EQ("", Narrow(e->GetWindowText())) << "not being edited";
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    for (int c : {int('a'), 1, 8, 13, 27, 0x7F, 0xE9, 0x20AC, int(' '), 9})
        e->OnChar(c, 1, 0);
    EXPECT_EQ("a\xc3\xa9\xe2\x82\xac ", Narrow(e->GetWindowText()));
    // Tab: typed from the key only with tabTyped.
    KeyWith(kTab);
    EXPECT_EQ("a\xc3\xa9\xe2\x82\xac ", Narrow(e->GetWindowText()));
    e->tabTyped = true;
    KeyWith(kTab);
    EXPECT_EQ("a\xc3\xa9\xe2\x82\xac \t", Narrow(e->GetWindowText()));
    // Alt chords are not looked at.
    KeyWith(kLeft, {kAlt});
    EXPECT_EQ(e->GetEndOfText(), e->selection.caret);
}

TEST_F(EditInputTest, PressesDragsAndMultipleClicks)
{
    // The fixture's clock is the stepped one: clicks count by it.
    KvEditCtrl* e = Field(L"hello world", KvRect(10, 10, 310, 33));
    Heard heard;
    Listen(e, &heard);
    // The first press activates the field and selects everything.
    const KvPoint inWorld = Centre(e, 8);
    Click(e, inWorld);
    EXPECT_TRUE(e->hasFocus);
    bool whole = false;
    EXPECT_TRUE(e->selection.HasSelection(&whole));
    EXPECT_TRUE(whole);
    clock.Advance(1000);
    // A later one only places the caret (after the character: the right half).
    Click(e, KvPoint(e->layout.GetPieceRect(3, true).right - 1, inWorld.y));
    EXPECT_EQ(std::make_pair(4, 4), Ends(e));
    EXPECT_TRUE(heard.codes.empty());
    // Shift extends from the anchor.
    clock.Advance(1000);
    native.keysDown = {kShift};
    Click(e, KvPoint(e->layout.GetPieceRect(7, true).left + 1, inWorld.y));
    native.keysDown.clear();
    EXPECT_EQ(std::make_pair(7, 4), Ends(e));
    // A drag moves the caret while the anchor stays.
    clock.Advance(1000);
    Press(e, KvPoint(e->layout.GetPieceRect(1, true).left + 1, inWorld.y));
    EXPECT_TRUE(e->dragging);
    EXPECT_TRUE(e->HasCapture());
    MoveTo(e, KvPoint(e->layout.GetPieceRect(9, true).left + 1, inWorld.y));
    EXPECT_EQ(std::make_pair(9, 1), Ends(e));
    Release(e, KvPoint(e->layout.GetPieceRect(9, true).left + 1, inWorld.y));
    EXPECT_FALSE(e->dragging);
    EXPECT_FALSE(e->HasCapture());
    // A drag that loses the focus stops moving the caret and lets the
    // pointer go at the release.
    clock.Advance(1000);
    Press(e, KvPoint(e->layout.GetPieceRect(2, true).left + 1, inWorld.y));
    ASSERT_TRUE(e->dragging);
    e->LoseFocus(true);
    EXPECT_FALSE(e->dragging);
    MoveTo(e, KvPoint(e->layout.GetPieceRect(6, true).left + 1, inWorld.y));
    EXPECT_EQ(std::make_pair(2, 2), Ends(e));
    Release(e, KvPoint(e->layout.GetPieceRect(6, true).left + 1, inWorld.y));
    EXPECT_FALSE(e->HasCapture());
    EXPECT_EQ((std::vector<int>{22}), heard.codes);
    heard.codes.clear();
    // Two quick clicks: the word; three: the whole text.
    clock.Advance(1000);
    Click(e, inWorld);
    clock.Advance(100);
    Click(e, inWorld);
    EXPECT_EQ(std::make_pair(11, 6), Ends(e)) << "the word around the caret";
    clock.Advance(100);
    Click(e, inWorld);
    EXPECT_EQ(std::make_pair(11, 0), Ends(e)) << "the whole text, not a line";
    EXPECT_TRUE(heard.codes.empty());
}

TEST_F(EditInputTest, AFieldDeletedByItsEnterHandlerStopsTheKey)
{
    KvTypedWndPtr<KvEditCtrl> e = host.AddEditCtrl(L"abc");
    Place(e, KvRect(10, 10, 310, 33));
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    KvCallbackHandlers h;
    KvTypedWndPtr<KvEditCtrl> held = e;
    h.plain = [this, &held] {
        KvWndPtr handle(held.Get());
        host.DeleteControl(&handle);
    };
    e->AddNotificationCallback(nullptr, 1000, h);
    KeyWith(kEnter);
    EXPECT_FALSE(e.IsValid());
    EXPECT_EQ(0, host.GetControlCount());
}

}  // namespace
