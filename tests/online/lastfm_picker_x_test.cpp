// The Last.fm station picker on a private Xvfb: its logo, hint and combo box
// where the layout puts them at 320 pixels, the choices it offers, and what
// "Play" and Cancel leave in "Last.fm - Recent Radio Stations", typed into
// with xdotool as a user would.
#include "ui/menus/PopupCaptureSupport.h"

#include "online/CLastFM.h"
#include "online/CLastFMPlayRadioWnd.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvStatic.h"

#include <filesystem>

using namespace popuptest;
using kvtest::XCapture;

namespace {

const wchar_t kProperties[] = L"Properties";
const wchar_t kRecent[] = L"Last.fm - Recent Radio Stations";

std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

std::vector<std::string> Strings(const KvStringArray& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.GetCount(); ++i)
        out.push_back(Utf8(array.GetAt(i)));
    return out;
}

class PickerTest : public PopupCaptureXTest
{
protected:
    void SetUp() override
    {
        PopupCaptureXTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The logo is drawn into the build's default art.
        std::error_code error;
        const std::string art = ctltest::SharedInstall() + "/Default Art";
        if (!std::filesystem::exists(art))
            std::filesystem::create_symlink(std::string(KV_TEST_DATA_DIR) + "Default Art", art, error);
        ASSERT_FALSE(error) << error.message();
        SetRecent({});
    }
    void TearDown() override
    {
        SetRecent({});
        PopupCaptureXTest::TearDown();
    }

    static void SetRecent(const std::vector<std::string>& stations)
    {
        KvStringArray list;
        for (const std::string& s : stations)
            list.Add(FromUTF8(s));
        KvOptionsKey key(kProperties);
        ASSERT_TRUE(key.WriteString(kRecent, list.ToTokenText()));
    }
    static std::string StoredText()
    {
        KvOptionsKey key(kProperties);
        return Utf8(key.ReadString(kRecent, L"<none>"));
    }
    static std::vector<std::string> Recent()
    {
        KvOptionsKey key(kProperties);
        KvStringArray list;
        list.FromTokenText(key.ReadString(kRecent, L""));
        return Strings(list);
    }

    // Runs the picker modally; the steps run once it shows, and a picker
    // they left open ends with 99.
    int Run(CLastFMPlayRadioWnd& picker, std::function<void()> whenShown)
    {
        Later(30, [&, whenShown] {
            EXPECT_TRUE(WaitShown(&picker));
            PumpUntil([&] { return picker.GetLayoutCount() > 0; });
            whenShown();
            Later(3000, [&] {
                if (picker.IsWindow())
                    picker.EndDialog(99, false);
            });
        });
        return picker.DoModal(KvWndPtr(), KvSize(0, 0));
    }

    // Pixels of the rectangle unlike the background at the row's left end.
    static int Ink(const XCapture& shot, const KvRect& r)
    {
        int count = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                count += shot.At(x, y) != shot.At(0, y);
        return count;
    }
    static int Count(const XCapture& shot, const KvRect& r, uint32_t rgb)
    {
        int count = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                count += (shot.At(x, y) & 0xFFFFFF) == rgb;
        return count;
    }

    // Replaces the field's text by typing, as a user would.
    void TypeStation(const std::string& text)
    {
        ASSERT_EQ(0, XdotoolPumping({"key", "ctrl+a"}));
        ASSERT_EQ(0, XdotoolPumping({"key", "BackSpace"}));
        ASSERT_EQ(0, XdotoolPumping({"type", "--delay", "15", text}));
        PumpUntil([] { return false; }, 200);
    }
};

TEST_F(PickerTest, LogoHintAndComboBoxStandWhereTheLayoutPutsThem)
{
    SetRecent({"Tag: rock", "Cher"});
    CLastFMPlayRadioWnd picker(nullptr);
    bool checked = false;
    const int result = Run(picker, [&] {
        checked = true;
        EXPECT_EQ("Last.fm Radio", Utf8(picker.GetTitle()));
        ASSERT_TRUE(picker.GetLogo().IsValid() && picker.GetHint().IsValid() && picker.comboBox.IsValid());
        const KvRect client = picker.GetClientRect();
        EXPECT_EQ(CLastFMPlayRadioWnd::ContentWidth, client.Width());
        const KvRect logo = InDialog(picker.GetLogo()), hint = InDialog(picker.GetHint()),
                     combo = InDialog(picker.comboBox);
        // Stacked from the top, one below the other.
        EXPECT_LE(logo.bottom, hint.top);
        EXPECT_LE(hint.bottom, combo.top);
        EXPECT_LT(combo.bottom, InDialog(picker.okButton).top);
        EXPECT_GT(logo.Height(), 0);
        EXPECT_GT(hint.Height(), 2 * combo.Height());  // three paragraphs' lines

        // The hint and the choices: the recent stations, then the personal ones.
        EXPECT_EQ("Type an artist name or choose a station and press play.\r\n\r\nTo play radio based on a tag, "
                  "type 'Tag: ' and then the tag.  To play top fans radio, type 'Fan: ' then the artist name.",
                  Utf8(picker.GetHint()->GetWindowText()));
        KvStringArray items;
        picker.comboBox->GetItemTexts(items);
        EXPECT_EQ((std::vector<std::string>{"Tag: rock", "Cher", "Your Neighbourhood", "Your Recommended",
                                            "Your Library", "Your Loved"}),
                  Strings(items));
        EXPECT_EQ("Tag: rock", Utf8(picker.comboBox->GetSelectionText()));
        EXPECT_EQ("Play", Utf8(picker.okButton->GetWindowText()));
        EXPECT_TRUE(PumpUntil([&] { return picker.comboBox->IsFocusWithin(false); }));

        const XCapture shot = CaptureShown(picker);
        ASSERT_FALSE(shot.IsEmpty());
        EXPECT_EQ(CLastFMPlayRadioWnd::ContentWidth, shot.width);
        // The logo's red shows inside its control and nowhere else.
        const uint32_t red = 0xD51007;
        EXPECT_GT(Count(shot, logo, red), logo.Height() * 8);
        EXPECT_EQ(0, Count(shot, KvRect(0, logo.bottom, shot.width, shot.height), red));
        EXPECT_GT(Ink(shot, hint), 0);
        EXPECT_GT(Ink(shot, combo), 0);
        EXPECT_EQ(0, Ink(shot, KvRect(hint.left, hint.bottom, hint.right, combo.top)));
        ClickControl(picker.cancelButton);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(2, result);
}

// "Play" stores the normalised text first; a repeat in any letter case
// leaves its old place (the newer form stays); ten are kept.
TEST_F(PickerTest, PlayStoresTheNormalisedStationFirst)
{
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("Artist " + std::to_string(i));
    std::vector<std::string> nine(ten.begin(), ten.end() - 1);
    nine.insert(nine.begin(), "Tag: jazz");
    struct Case
    {
        const char* what;
        std::vector<std::string> before;
        std::string typed;
        std::string station;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a tag with blanks", {}, "tag:  rock", "Tag: rock", {"Tag: rock"}},
        {"a personal station in small letters", {"Cher"}, "your loved", "Your Loved", {"Your Loved", "Cher"}},
        {"fans of an artist", {"Cher"}, "fan Cher", "Fan: Cher", {"Fan: Cher", "Cher"}},
        {"a repeat in other letters moves to the front", {"Cher", "Tag: jazz", "Madonna"}, "madonna", "madonna",
         {"madonna", "Cher", "Tag: jazz"}},
        {"an eleventh station pushes the oldest out", ten, "tag:jazz", "Tag: jazz", nine},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetRecent(c.before);
        CLastFMPlayRadioWnd picker(nullptr);
        const int result = Run(picker, [&] {
            TypeStation(c.typed);
            // A text that begins a choice opens the suggestions; the user
            // closes them with Escape and keeps what was typed.
            if (picker.comboBox->HasSuggestion())
            {
                ASSERT_EQ(0, XdotoolPumping({"key", "Escape"}));
            }
            EXPECT_FALSE(picker.comboBox->HasSuggestion());
            EXPECT_EQ(c.typed, Utf8(picker.comboBox->GetSelectionText()));
            ClickControl(picker.okButton);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.station, Utf8(picker.stationText));
        EXPECT_EQ(c.after, Recent());
    }
}

TEST_F(PickerTest, CancelStoresNothing)
{
    for (const std::vector<std::string>& before : {std::vector<std::string>{}, std::vector<std::string>{"Cher"}})
    {
        SetRecent(before);
        const std::string stored = StoredText();
        CLastFMPlayRadioWnd picker(nullptr);
        const int result = Run(picker, [&] {
            TypeStation("tag: metal");
            ClickControl(picker.cancelButton);
        });
        EXPECT_EQ(2, result);
        EXPECT_EQ(stored, StoredText());
    }
}

} // namespace
