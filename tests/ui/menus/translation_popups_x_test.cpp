// The translation service's two popups over a languages folder the test
// writes (English, French, German and Spanish, the last two translating the
// popups' texts): the language picker in the current language with its one
// button, the selection that switches the language at once, the list's
// height bounds, captures of the controls where the layout put them, the
// builder popup's refusal of missing or unusable values, and the picker as
// a deliverable reaches it, through the built tool library's service.
#include "TranslationTestSupport.h"

#include "ui/controls/KvStatic.h"
#include "ui/menus/CTranslationCreateFromGooglePopupWnd.h"
#include "ui/menus/CTranslationPickerPopupWnd.h"
#include "ui/menus/KvComboBox.h"
#include "ui/report/KvListReportCtrl.h"

#include <atomic>
#include <cstdio>
#include <thread>

using namespace translationtest;
using kvtest::XCapture;

namespace {

// The lists alternate a phrase line with its translation line, so an odd number of lines would
// shift each later pair. The prompt's phrase is stored without a colon, while the picker's tests
// expect "Por favor, elija un idioma:", so the colon is not part of the phrase looked up.
const char kSpanish[] =
    "Please select a language\r\nPor favor, elija un idioma\r\n"
    "Continue\r\nContinuar\r\n"
    "Language\r\nIdioma\r\n";
// The umlaut is written as its two UTF-8 bytes. The escape \xA4 ends at the "h" because that is no
// hex digit; a letter from a to f there would need the literal split in two.
const char kGerman[] =
    "Please select a language\r\nBitte eine Sprache w\xC3\xA4hlen\r\n"
    "Continue\r\nWeiter\r\n"
    "Language\r\nSprache\r\n";

// The tests share one pattern: a callback is queued with Later, DoModal then runs the popup, and
// the callback reads the open popup into locals and closes it. The checks on those locals follow
// after DoModal has returned.
class TranslationPopupsTest : public TranslationXTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because WriteLanguage needs the folder it prepares. A skip or
        // fatal failure inside the base's SetUp returns from that function only, hence the
        // question to Stopped() before anything is written.
        TranslationXTest::SetUp();
        if (Stopped())
            return;
        // The "#!" line marks "Continue" as untranslated, so under English the button keeps the
        // English word. The folders written here are also the exact list that later checks compare
        // with to show that a popup created nothing.
        WriteLanguage("English", "Continue\r\n#!\r\n");
        WriteLanguage("French", "Continue\r\nContinuer\r\n");
        WriteLanguage("German", kGerman);
        WriteLanguage("Spanish", kSpanish);
    }

    static std::string Text(const KvWndPtr& window) { return Utf8(window->GetWindowText()); }
};

TEST_F(TranslationPopupsTest, ThePickerSpeaksTheCurrentLanguageWithOneButton)
{
    // The language is switched before the picker is constructed, so the German texts are what the
    // popup starts with and not the result of a change while it is open.
    Service()->SetLanguage(L"German", true, true);
    CTranslationPickerPopupWnd picker(service);
    XCapture shot;
    KvRect ok;
    std::string title, prompt, button;
    // Starts as true, the opposite of what is expected, so the check below can pass only if the
    // callback really ran and found no cancel button.
    bool cancel = true;
    // Queued before DoModal because that call does not return until the popup is closed, and
    // closing it is the callback's last step.
    Later(30, [&] {
        shot = CaptureShown(picker);
        ok = InDialog(picker.okButton);
        title = Utf8(picker.GetWindowText());
        prompt = Text(picker.prompt);
        button = Text(picker.okButton);
        cancel = picker.cancelButton.IsValid();
        // Closing the window counts as the button.
        picker.OnClose();
    });
    // The result is 1 although the window was closed and no button pressed; the builder popup's
    // tests get 2 from their cancel.
    EXPECT_EQ(1, picker.DoModal(KvWndPtr(), KvSize(0, 0)));
    // Stops the test here when no picture was taken, since the checks below read its width and
    // pixels.
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "translation-picker");
    EXPECT_EQ("Sprache", title);
    EXPECT_EQ("Bitte eine Sprache w\xC3\xA4hlen:", prompt);
    EXPECT_EQ("Weiter", button);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(int(CTranslationPickerPopupWnd::FixedWidth), shot.width);
    ExpectButtonAt(shot, ok, "Continue", true);
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok}));
    // Closing without a choice leaves the setting as it was before the popup opened.
    EXPECT_EQ("German", Utf8(Take(Service()->GetLanguage())));
}

// Nothing is filled in before OnOK. The name box already holds a default text, as the test of the
// choices shows, so the code is the value that is missing.
TEST_F(TranslationPopupsTest, TheBuilderPopupRefusesMissingValuesAndStaysOpen)
{
    CTranslationCreateFromGooglePopupWnd popup(service);
    bool open = false;
    std::string title;
    Later(30, [&] {
        EXPECT_TRUE(WaitShown(&popup));
        title = Utf8(popup.GetWindowText());
        popup.OnOK();
        // Read between OnOK and the cancel: a refusal must leave the window standing, and after
        // the cancel the question would tell nothing.
        open = popup.IsWindow();
        popup.ClickCancel(true);
    });
    // The 2 comes from the cancel; had OnOK accepted the empty code, the result would be 1.
    EXPECT_EQ(2, popup.DoModal(KvWndPtr(), KvSize(0, 0)));
    EXPECT_EQ("Language", title);
    EXPECT_TRUE(open);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(L"Please select valid values for all settings.", boxes.Shown()[0].text);
    EXPECT_EQ(L"Information", boxes.Shown()[0].caption);
    // Nothing was made.
    EXPECT_EQ((std::vector<std::string>{"English", "French", "German", "Spanish"}), kvtest::ListFolder(languages));
}

TEST_F(TranslationPopupsTest, TheToolLibrarysServiceOpensThePicker)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // The library's popup shows on its own connection; xdotool finds it by
    // its title and presses its one button.
    std::atomic<int> found{-1};
    // Written by the helper thread and read by the test's thread. It stays 0 when no geometry
    // could be read, which fails the width check.
    std::atomic<int> width{0};
    // The thread must be running before the picker is requested, because its key press is what
    // ends the popup. The 20 second limit on the search lets the thread finish, and the join
    // return, even if no window with that title appears.
    std::thread user([&] {
        const std::string id = kvtest::RunOutput(
            {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Language$"});
        // Three outcomes stay distinguishable: -1 if the thread never got this far, 1 if the
        // search printed nothing, 0 if a window was found.
        found = id.empty() ? 1 : 0;
        const std::string geometry = kvtest::RunOutput({"xdotool", "getwindowgeometry", "--shell", id});
        int x = 0, y = 0, w = 0, h = 0;
        // The %*u reads the window number without storing it, so the four pointers match X, Y,
        // WIDTH and HEIGHT. Output in another form leaves the zeros in place.
        std::sscanf(geometry.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h);
        width = w;
        // One xdotool call runs the three commands in sequence: focus the window and wait for it,
        // pause 0.3 seconds, then press Return. The key goes to whichever window has the focus, so
        // the order matters.
        Xdotool({"windowfocus", "--sync", id, "sleep", "0.3", "key", "Return"});
    });
    Service()->ShowLanguagePicker();
    // Joined before the values are checked, so both are final; a std::thread destroyed while still
    // joinable would also end the whole program.
    user.join();
    EXPECT_EQ(0, found.load());
    EXPECT_EQ(int(CTranslationPickerPopupWnd::FixedWidth), width.load());
}

// The callback works in two halves: rows, selection, rectangles and picture are taken while
// English is current, the three texts only after the click has switched the language.
TEST_F(TranslationPopupsTest, ThePickerListsTheLanguagesAndSwitchesAtOnceWhenOneIsClicked)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    CTranslationPickerPopupWnd picker(service);
    std::vector<std::string> rows;
    int selected = -2;
    XCapture shot;
    KvRect list, ok;
    std::string title, prompt, button;
    Later(30, [&] {
        shot = CaptureShown(picker);
        KvListReportCtrl* report = picker.languageList.Get();
        ASSERT_NE(nullptr, report);
        // The rows follow the folder names, not the shown ones: "Deutsch" comes third, where
        // "German" sorts, although its shown text would put it first.
        for (int i = 0; i < report->GetItemCount(); ++i)
            rows.push_back(Utf8(report->GetItemTextByIndex(i, 0)));
        selected = report->GetSelectedIndex(false);
        // Both rectangles are taken before the click so that they belong to the same state as the
        // picture they are compared with.
        list = InDialog(picker.languageList);
        ok = InDialog(picker.okButton);
        // A user clicks "Español".
        KvRect row;
        // Index 3 is the Spanish folder, after English, French and German. The rectangle is in the
        // list's client coordinates and has to be converted, because xdotool moves the pointer in
        // screen coordinates.
        ASSERT_TRUE(report->GetItemRectByIndex(3, &row, 0));
        report->ClientToScreen(&row);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string((row.left + row.right) / 2),
                              std::to_string((row.top + row.bottom) / 2)}));
        ASSERT_EQ(0, XdotoolPumping({"click", "1"}));
        // The click arrives as an event and takes effect only once it is handled. The button's new
        // text is the sign that the switch is done; reading the title and prompt earlier could
        // still give the English ones.
        PumpUntil([&] { return Text(picker.okButton) == "Continuar"; });
        title = Utf8(picker.GetWindowText());
        prompt = Text(picker.prompt);
        button = Text(picker.okButton);
        picker.ClickOK(true);
    });
    EXPECT_EQ(1, picker.DoModal(KvWndPtr(), KvSize(0, 0)));
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "translation-picker-list");

    // The service's sorted names, two shown in their own language; the
    // current one selected.
    EXPECT_EQ((std::vector<std::string>{"English", "French", "Deutsch", "Espa\xC3\xB1ol"}), rows);
    // This is the selection from before the click, row 0 for English.
    EXPECT_EQ(0, selected);
    // The list spans the content's width below the prompt, above the button.
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_LE(list.bottom, ok.top);
    // The list is drawn in its rectangle (the selected first row at its
    // top), the dialog's background around it.
    const uint32_t back = shot.At(1, 1);
    // The right edge is exclusive, so the four probes are symmetric: left + 2 and right - 3 lie
    // two pixels in from the outermost columns of the list, left - 2 and right + 1 two pixels out
    // from them.
    EXPECT_NE(back, shot.At(list.left + 2, list.top + 2));
    EXPECT_NE(back, shot.At(list.right - 3, list.top + 2));
    EXPECT_EQ(back, shot.At(list.left - 2, (list.top + list.bottom) / 2));
    EXPECT_EQ(back, shot.At(list.right + 1, (list.top + list.bottom) / 2));
    ExpectButtonAt(shot, ok, "Continue", true);
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok}));

    // The setting names the folder, not the shown name; its phrases show.
    EXPECT_EQ("Spanish", Utf8(Take(Service()->GetLanguage())));
    EXPECT_EQ("Idioma", title);
    EXPECT_EQ("Por favor, elija un idioma:", prompt);
    EXPECT_EQ("Continuar", button);
    EXPECT_EQ("Continuar", Utf8(Translate(L"Continue")));
}

TEST_F(TranslationPopupsTest, TheListIsAtLeastFortyAndAtMostFiveHundredPixelsHigh)
{
    // With 100 languages both bounds are 500, so the height must be exactly the maximum. With one
    // language only the range from 40 to 500 is required, not a particular height.
    const struct
    {
        int languages;
        int lowest;
        int highest;
    } cases[] = {{100, 500, 500}, {1, 40, 500}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.languages);
        // Removes the four languages from SetUp and those of the previous case, so that the row
        // count can equal the case's number exactly.
        kvtest::RemoveTree(languages);
        for (int i = 0; i < c.languages; ++i)
        {
            // Sixteen bytes are ample: the names run from "Lang000" to at most "Lang099", seven
            // characters and the terminator.
            char name[16];
            std::snprintf(name, sizeof(name), "Lang%03d", i);
            // An empty list is enough for a language to get its row, as the row count below
            // confirms.
            WriteLanguage(name, "");
        }
        CTranslationPickerPopupWnd picker(service);
        KvRect list;
        int rows = 0;
        Later(30, [&] {
            EXPECT_TRUE(WaitShown(&picker));
            list = InDialog(picker.languageList);
            rows = picker.languageList->GetItemCount();
            picker.ClickOK(true);
        });
        EXPECT_EQ(1, picker.DoModal(KvWndPtr(), KvSize(0, 0)));
        EXPECT_EQ(c.languages, rows);
        EXPECT_GE(list.Height(), c.lowest);
        EXPECT_LE(list.Height(), c.highest);
    }
}

// Each case opens a fresh popup, fills both boxes and presses OK. Accepted values end the popup
// with 1; refused ones leave it open with one message shown, and the callback then cancels it,
// which gives 2.
TEST_F(TranslationPopupsTest, TheBuilderPopupOffersTheLanguagesAndCodesAndTakesTheChoice)
{
    const struct
    {
        const char* what;
        const char* name;      // typed into the name box
        int codeItem;          // the code box's item chosen, -1: none
        const char* codeText;  // typed into the code box when no item is chosen
        bool accepted;
        const char* code;      // the code taken
    } cases[] = {
        {"an installed language and a listed code", "Spanish", 1, "", true, "es"},
        {"a new language and a code of its own", "Portugu\xC3\xAAs", -1, "pt", true, "pt"},
        {"the first code of the list", "Chinese", 0, "", true, "zh-CN"},
        {"no code", "Spanish", -1, "", false, ""},
        {"no name", "", 2, "", false, ""},
        {"a name outside the languages folder", "../x", 1, "", false, ""},
        {"the languages folder itself", ".", 1, "", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The recorded messages add up over the cases, so each case compares with the count before
        // its own popup.
        const size_t shownBefore = boxes.Shown().size();
        CTranslationCreateFromGooglePopupWnd popup(service);
        std::vector<std::string> names, codes;
        std::string initialName;
        bool open = false;
        Later(30, [&] {
            EXPECT_TRUE(WaitShown(&popup));
            KvComboBox* nameBox = popup.nameBox.Get();
            KvComboBox* codeBox = popup.codeBox.Get();
            ASSERT_NE(nullptr, nameBox);
            ASSERT_NE(nullptr, codeBox);
            KvStringArray texts;
            nameBox->GetItemTexts(texts);
            for (int i = 0; i < texts.GetCount(); ++i)
                names.push_back(Utf8(texts[i]));
            // The same array is used again; the exact comparison of the codes below relies on this
            // call replacing the names read before.
            codeBox->GetItemTexts(texts);
            for (int i = 0; i < texts.GetCount(); ++i)
                codes.push_back(Utf8(texts[i]));
            // Has to be read before the next line overwrites the box's default text.
            initialName = Utf8(nameBox->GetWindowText());
            nameBox->SetWindowText(KvString::FromUTF8(c.name));
            // A chosen item shows a label such as "Spanish (es)", from which the popup must take
            // just "es". Typed text such as "pt" is taken as it stands, and an empty one counts as
            // no code.
            if (c.codeItem >= 0)
                codeBox->SetCurSel(c.codeItem);
            else
                codeBox->SetWindowText(KvString::FromUTF8(c.codeText));
            popup.OnOK();
            open = popup.IsWindow();
            // An accepted choice has already closed the window, so only a refused one still needs
            // the cancel to let DoModal return.
            if (open)
                popup.ClickCancel(true);
        });
        const int result = popup.DoModal(KvWndPtr(), KvSize(0, 0));
        EXPECT_EQ((std::vector<std::string>{"English", "French", "German", "Spanish"}), names);
        EXPECT_EQ((std::vector<std::string>{"Simplified Chinese (zh-CN)", "Spanish (es)", "German (de)", "Italian (it)",
                                            "Arabic (ar)"}),
                  codes);
        EXPECT_EQ("Google Translate", initialName);
        EXPECT_EQ(c.accepted ? 1 : 2, result);
        EXPECT_EQ(!c.accepted, open);
        EXPECT_EQ(shownBefore + (c.accepted ? 0 : 1), boxes.Shown().size());
        if (c.accepted)
        {
            // The choice is read from the popup object after DoModal has returned, so these
            // members have to outlive the window.
            EXPECT_EQ(c.name, Utf8(popup.languageName));
            EXPECT_EQ(c.code, Utf8(popup.languageCode));
        }
        // Holds for accepted cases too: the popup only hands over the name and code, and
        // "Português" gets no folder from it.
        EXPECT_EQ((std::vector<std::string>{"English", "French", "German", "Spanish"}), kvtest::ListFolder(languages));
    }
}

TEST_F(TranslationPopupsTest, TheBuilderPopupsCaptureShowsItsControlsWhereTheyWerePlaced)
{
    CTranslationCreateFromGooglePopupWnd popup(service);
    XCapture shot;
    KvRect ok, cancel, name, code, link;
    Later(30, [&] {
        shot = CaptureShown(popup);
        ok = InDialog(popup.okButton);
        cancel = InDialog(popup.cancelButton);
        name = InDialog(popup.nameBox);
        code = InDialog(popup.codeBox);
        link = InDialog(popup.homePageLink);
        popup.ClickCancel(true);
    });
    // Closed by its cancel button, hence 2; the rectangles were copied while the controls still
    // existed.
    EXPECT_EQ(2, popup.DoModal(KvWndPtr(), KvSize(0, 0)));
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "translation-builder");
    EXPECT_EQ(int(CTranslationCreateFromGooglePopupWnd::FixedWidth), shot.width);
    ExpectButtonAt(shot, ok, "OK", true);
    ExpectButtonAt(shot, cancel, "Cancel");
    // Both buttons are passed here because this popup has two, where the picker passes its single
    // one.
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok, cancel}));
    // Stacked from the top in order, each below the one before, above the row.
    ASSERT_FALSE(name.IsEmpty());
    ASSERT_FALSE(code.IsEmpty());
    ASSERT_FALSE(link.IsEmpty());
    EXPECT_LT(name.bottom, code.top);
    EXPECT_LT(code.bottom, link.top);
    EXPECT_LT(link.bottom, ok.top);
    // Each is drawn inside its rectangle.
    const uint32_t back = shot.At(1, 1);
    // Looks for one pixel that differs from the background and stops both loops at the first. The
    // right and bottom edges are exclusive, so an empty control fails even if something is drawn
    // directly beside it.
    for (const KvRect& r : {name, code, link})
    {
        bool drawn = false;
        for (int y = r.top; y < r.bottom && !drawn; ++y)
            for (int x = r.left; x < r.right && !drawn; ++x)
                drawn = shot.At(x, y) != back;
        EXPECT_TRUE(drawn) << r.left << "," << r.top;
    }
}

} // namespace
