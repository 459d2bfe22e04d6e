// The formatting commands of design view: wrapping the selection in an
// element, switching an element off where it is open, splitting around
// other elements, merging with the same element, the empty element at the
// caret, and the font size and colour elements.
#include "EditTestSupport.h"

using namespace kvtest;

namespace {

enum Command
{
    Bold,
    Italic,
    Underline,
    Large,
    Small,
    Red,
    Black,
    Green,
    Blue,
};

// Each call runs one command on the model. The toggles' cases answer 0 here, and the font cases
// pass on what the model returns. -1 is reached only by a value outside the enum.
int RunCommand(RecordingModel& model, Command command)
{
    switch (command)
    {
    case Bold:
        model.ToggleBold();
        return 0;
    case Italic:
        model.ToggleItalic();
        return 0;
    case Underline:
        model.ToggleUnderline();
        return 0;
    case Large:
        return model.ApplyFontSize(L"150%");
    case Small:
        return model.ApplyFontSize(L"75%");
    // Colours are numbers with red in the lowest byte, while the markup writes red first: 255
    // becomes FF0000, 65280 becomes 00FF00 and 0xFF0000 becomes 0000FF.
    case Red:
        return model.ApplyFontColor(255);
    case Black:
        return model.ApplyFontColor(0);
    case Green:
        return model.ApplyFontColor(65280);
    case Blue:
        return model.ApplyFontColor(0xFF0000);
    }
    return -1;
}

TEST(EditFormattingTest, CommandsRewriteTheMarkupAroundTheSelection)
{
    struct Case
    {
        const char* what;
        const wchar_t* markup;
        // Offsets count the characters of the markup, tags included. In "<b>xy</b>" 4 lies between
        // x and y, 5 before the closing tag and 9 behind it.
        int caret;
        int anchor;
        Command command;
        const char* after;
        // The selection comes back with the caret at its left end, whichever way it was made: 4 to
        // 9 and 9 to 4 both end as 8 and 9. The left end goes inside a newly opened element and
        // the right end behind its closing tag, so wrapping "xyz" gives 3 and 10.
        int caretAfter;
        int anchorAfter;
    } cases[] = {
        {"switched off for the y", L"<b>xy</b>", 4, 9, Bold, "<b>x</b>y", 8, 9},
        {"the y alone", L"<b>xy</b>", 4, 5, Bold, "<b>x</b>y", 8, 9},
        {"the y, the other way", L"<b>xy</b>", 9, 4, Bold, "<b>x</b>y", 8, 9},
        {"wrapped", L"xyz", 0, 3, Bold, "<b>xyz</b>", 3, 10},
        {"the middle", L"xyz", 1, 2, Italic, "x<i>y</i>z", 4, 9},
        {"around another element", L"x<i>y</i>z", 0, 10, Bold, "<b>x</b><i><b>y</b></i><b>z</b>", 3, 31},
        {"merged with itself", L"<b>x</b>y", 0, 9, Bold, "<b>xy</b>", 3, 9},
        {"off in the middle", L"<u>abc</u>", 4, 5, Underline, "<u>a</u>b<u>c</u>", 8, 12},
        {"empty element", L"ab", 1, 1, Bold, "a<b></b>b", 4, 4},
        {"empty at the end of bold text", L"<b>x</b>", 8, 8, Bold, "<b>x</b><b></b>", 11, 11},
        {"large", L"xyz", 0, 3, Large, "<font size=\"150%\">xyz</font>", 18, 28},
        {"small, empty", L"", 0, 0, Small, "<font size=\"75%\"></font>", 17, 17},
        {"red", L"xyz", 0, 3, Red, "<font color=\"FF0000\">xyz</font>", 21, 31},
        {"black", L"x", 0, 1, Black, "<font color=\"000000\">x</font>", 21, 29},
        {"green", L"x", 0, 1, Green, "<font color=\"00FF00\">x</font>", 21, 29},
        {"blue", L"x", 0, 1, Blue, "<font color=\"0000FF\">x</font>", 21, 29},
        // Fonts nest: a font inside bold text is never "open".
        {"font in font", L"<font size=\"75%\">x</font>", 17, 18, Large,
         "<font size=\"75%\"><font size=\"150%\">x</font></font>", 35, 43},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        // Has to be on before the command runs, since without design view the commands leave the
        // text alone.
        model.designView = true;
        model.Put(c.markup, c.caret, c.anchor);
        RunCommand(model, c.command);
        EXPECT_EQ(c.after, model.Text()) << c.what;
        EXPECT_EQ(c.caretAfter, model.Caret()) << c.what;
        EXPECT_EQ(c.anchorAfter, model.Anchor()) << c.what;
        // A lower bound only: a command may report its change more than once, but it must not stay
        // silent.
        EXPECT_GE(model.Count("changed"), 1) << c.what;
    }
}

// With nothing selected the element is split at the caret. The first half "<b>x</b>" is 8
// characters long, so caret and anchor at 8 stand between the halves, and the z typed next is not
// bold.
TEST(EditFormattingTest, SwitchingOffWithoutASelectionTypesOutsideTheElement)
{
    RecordingModel model;
    model.designView = true;
    model.Put(L"<b>xy</b>", 4);
    model.ToggleBold();
    EXPECT_EQ("<b>x</b><b>y</b>", model.Text());
    EXPECT_EQ(8, model.Caret());
    EXPECT_EQ(8, model.Anchor());
    ASSERT_TRUE(model.InsertText(L"z", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("<b>x</b>z<b>y</b>", model.Text());
    EXPECT_EQ("xzy", Narrow(model.GetText(false, KvEditCtrlData::TextPlain)));
}

TEST(EditFormattingTest, OnlyInDesignView)
{
    RecordingModel model;
    model.Put(L"xyz", 0, 3);
    // The font commands answer 0 when they change nothing. The toggle below gives no answer to
    // test, so the text and the count of "changed" stand in for it.
    EXPECT_EQ(0, model.ApplyFontSize(L"150%"));
    model.ToggleBold();
    EXPECT_EQ("xyz", model.Text());
    EXPECT_EQ(0, model.Count("changed"));
    KvEditCtrlData plain;
    EXPECT_EQ(0, plain.ApplyTag(nullptr));

    // A field that takes no typing takes no formatting either.
    for (int editMode : {int(KvEditCtrlData::DisplayOnly), int(KvEditCtrlData::ReadOnly)})
    {
        RecordingModel fixed;
        // Design view is on here, so the edit mode alone is what holds the commands back.
        fixed.designView = true;
        fixed.editMode = editMode;
        fixed.Put(L"xyz", 0, 3);
        fixed.ToggleBold();
        EXPECT_EQ(0, fixed.ApplyFontColor(255));
        EXPECT_EQ("xyz", fixed.Text());
    }
}

}  // namespace
