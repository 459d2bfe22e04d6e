// Edit fields as a dialog has them, headless: the controls tests' host with
// the tool library (skin colour table, fonts, skin manager), the built image
// library and a test skin that adds the search box's items, with the edit
// module's maker registered. Expected sizes are worked out from the font
// service's own measures.
//
//   class MyTest : public edittest::EditFieldTest {};
//   TEST_F(MyTest, Wraps)
//   {
//       KvEditCtrl* e = Field(L"aaa bbb", KvRect(0, 0, 60, 60), [](KvEditCtrl& f) { f.multiLine = true; });
//       EXPECT_EQ(2, e->layout.GetLineCount());
//   }
#pragma once

#include "ui/controls/ControlsTestSupport.h"

#include "ui/edit/KvEditControls.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditCtrlLayout.h"

#include <functional>

namespace edittest {

using ctltest::Palette;
using ctltest::SkinHex;
using ctltest::SkinOptions;
using ctltest::WriteCells;

// Image colours (0xAARRGGBB) of the search box's pictures and the skin
// colours (0x00BBGGRR) of its text.
struct SearchPalette
{
    static constexpr uint32_t menu[4] = {0xFF405000, 0xFF506000, 0xFF607000, 0xFF708000};
    static constexpr uint32_t clear[4] = {0xFF004050, 0xFF005060, 0xFF006070, 0xFF007080};
    static constexpr uint32_t go[4] = {0xFF500040, 0xFF600050, 0xFF700060, 0xFF800070};
    static constexpr uint32_t back = 0xFFF0F8E0;
    static constexpr uint32_t text = 0x102030;
    static constexpr uint32_t selectedText = 0xF0F0F0;
    static constexpr uint32_t backColour = 0xE0F8F0;
    static constexpr uint32_t selection = 0x803010;
    static constexpr int paddingY = 12;
    static constexpr int buttonSide = 12;
};

// The search box's items, for SkinOptions::extra and pictures.
inline void AddSearchBoxItems(SkinOptions& options)
{
    typedef SearchPalette S;
    const auto previous = options.pictures;
    options.pictures = [previous](const std::string& folder) {
        const int side = S::buttonSide;
        return (!previous || previous(folder)) &&
               WriteCells(folder + "searchmenu.png", side, side, std::vector<uint32_t>(S::menu, S::menu + 4)) &&
               WriteCells(folder + "searchclear.png", side, side, std::vector<uint32_t>(S::clear, S::clear + 4)) &&
               WriteCells(folder + "searchgo.png", side, side, std::vector<uint32_t>(S::go, S::go + 4)) &&
               WriteCells(folder + "searchback.png", 12, 12, {S::back});
    };
    options.extra += R"(
  <PlayerBar>
    <Entry Name="SearchMenuButton" Bitmap="searchmenu.png" NumberImages="4"/>
    <Entry Name="SearchClearButton" Bitmap="searchclear.png" NumberImages="4"/>
    <Entry Name="SearchGoButton" Bitmap="searchgo.png" NumberImages="4"/>
    <Entry Name="Search" Bitmap="searchback.png" PaddingY=")" +
                     std::to_string(S::paddingY) + R"(" TextColor=")" + SkinHex(S::text) + R"(" SelectedTextColor=")" +
                     SkinHex(S::selectedText) + R"(" BackColor=")" + SkinHex(S::backColour) +
                     R"(" SelectedBackColor=")" + SkinHex(S::selection) + R"("/>
  </PlayerBar>)";
}

class EditFieldTest : public ctltest::SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        SkinnedControlsTest::SetUp();
        if (Stopped())
            return;
        KvInstallEditMakers();
        SkinOptions options;
        AddSearchBoxItems(options);
        ASSERT_TRUE(LoadTestSkin(options));
    }
    void TearDown() override
    {
        KvRegisterControlMaker(KV_CONTROL_EDIT, nullptr);
        SkinnedControlsTest::TearDown();
    }

    // A field of the host holding the text, placed at the rectangle (the
    // first layout pass). The options are set first and the text is set
    // after them, so that it enters the field of their kind.
    KvEditCtrl* Field(const wchar_t* text, const KvRect& r, const std::function<void(KvEditCtrl&)>& options = {})
    {
        KvTypedWndPtr<KvEditCtrl> edit = host.AddEditCtrl(options ? L"" : text);
        EXPECT_TRUE(edit.IsValid());
        if (!edit.IsValid())
            return nullptr;
        if (options)
        {
            options(*edit.Get());
            edit->SetText(text, KvEditCtrlData::ChangeQuiet, false);
        }
        Place(edit, r);
        return edit.Get();
    }

    // The font service's measure of the text in the font (null: the default font).
    static KvSize Measure(const wchar_t* text, IKvFont* font = nullptr)
    {
        return GetFontManager()->MeasureText(text, font, 0, KV_TEXT_NO_LIMIT);
    }
    static int Width(const wchar_t* text, IKvFont* font = nullptr) { return Measure(text, font).cx; }
    static int LineHeight() { return GetFontManager()->GetDefaultFont()->GetLineHeight(); }

    static KvRect PieceRect(KvEditCtrl* e, int index) { return e->layout.GetPieceRect(index, false); }
    // The characters of the pieces, 0 shown as '_'.
    static std::wstring Characters(KvEditCtrl* e)
    {
        std::wstring text;
        for (int i = 0; i < e->layout.GetPieceCount(); ++i)
        {
            const wchar_t c = e->layout.GetPiece(i)->character;
            text += c ? c : L'_';
        }
        return text;
    }
    // The pieces of each line as text.
    static std::vector<std::wstring> Lines(KvEditCtrl* e)
    {
        std::vector<std::wstring> lines(size_t(e->layout.GetLineCount()));
        for (int i = 0; i < e->layout.GetPieceCount(); ++i)
        {
            const KvEditCtrlTextDrawPiece* p = e->layout.GetPiece(i);
            if (p->character)
                lines.at(size_t(p->line)) += p->character;
        }
        return lines;
    }
};

}  // namespace edittest
