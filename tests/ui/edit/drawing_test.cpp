// The edit field's painting, headless through the host as a dialog paints
// it: the colours of each look with the cue blend, the background by state,
// the blinking caret on the stepped clock, the selection, the cue text and
// the dots under words a spell checker refuses.
#include "EditFieldTestSupport.h"

#include "app/CSpellChecker.h"

#include <set>

using namespace edittest;

namespace {

// The field keeps colours with red in the low byte (pure red is 0x0000FF), while painted pixels
// read as 0xAARRGGBB (red is 0xFFFF0000). A stored colour therefore goes through RgbOf and gets
// full alpha before it is compared with a pixel.
inline uint32_t Pixel(uint32_t skin)
{
    return 0xFF000000u | kvtest::RgbOf(skin);
}

// The cue colour's rule, byte by byte.
int CueOf(int text, int back)
{
    // Integer division truncates toward zero, so the direction matters: white text on black gives
    // 255 + (-255 * 102 / 256) = 255 - 101 = 154 per byte, where an arithmetic shift would give
    // 153.
    int cue = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int t = text >> shift & 0xFF, b = back >> shift & 0xFF;
        cue |= std::min(255, std::max(0, t + (b - t) * 102 / 256)) << shift;
    }
    return cue;
}

// A spell checker that refuses the words it was given.
class MarkingChecker : public CSpellChecker
{
public:
    std::set<std::wstring> wrong;
    // A list and not a set, so that the order of the questions and a word asked twice both stay
    // visible.
    std::vector<std::wstring> asked;
    bool CheckWord(const wchar_t* word, wchar_t**, bool, bool) override
    {
        // The word is recorded before it is judged, so accepted words show up in the list too. The
        // second parameter and both flags are left alone.
        asked.push_back(word);
        return wrong.count(word) == 0;
    }
};

class EditDrawingTest : public EditFieldTest
{
protected:
    // The pixel at a point of the field, from a paint of the whole host.
    uint32_t At(KvEditCtrl* e, int x, int y, KvPoint cursor = KvPoint(-1000, -1000))
    {
        // The point is relative to the field and the cursor to the host. Each call paints again,
        // so a state changed between two calls shows; to compare several pixels of one painting,
        // keep the result of Paint and use PixelAt with host coordinates.
        const KvRect r = e->GetRect();
        return PixelAt(Paint(cursor), r.left + x, r.top + y);
    }
};

TEST_F(EditDrawingTest, EachLookTakesItsColoursAndTheCueLiesTowardTheBackground)
{
    KvEditCtrl* e = Field(L"x", KvRect(0, 0, 100, 30));
    struct Case
    {
        int look;
        bool enabled;
        int text, back, selectedText, selection, link;  // colour indices; link -1: pure red
    };
    // Looks 0 and 2 change text and background when disabled; look 1 has the same colours in both
    // states. The selection pair does not depend on the enabled state in any look.
    const Case cases[] = {
        {0, true, 27, 30, 29, 33, -1}, {0, false, 28, 31, 29, 33, -1}, {1, true, 79, 81, 80, 82, -1},
        {1, false, 79, 81, 80, 82, -1}, {2, true, 38, 43, 29, 33, 40}, {2, false, 39, 42, 29, 33, 40},
    };
    for (const Case& c : cases)
    {
        // The state is set before the colours are resolved, because the text and background
        // expected of looks 0 and 2 depend on it.
        e->EnableWindow(c.enabled);
        e->ResolveColors(c.look);
        const std::string what = "look " + std::to_string(c.look) + (c.enabled ? "" : ", disabled");
        EXPECT_EQ(GetSkinColor(c.text), e->textColor) << what;
        EXPECT_EQ(GetSkinColor(c.back), e->backgroundColor) << what;
        EXPECT_EQ(GetSkinColor(c.selectedText), e->selectedTextColor) << what;
        EXPECT_EQ(GetSkinColor(c.selection), e->selectionColor) << what;
        EXPECT_EQ(c.link < 0 ? 0x0000FF : GetSkinColor(c.link), e->linkHoverColor) << what;
        EXPECT_EQ(CueOf(e->textColor, e->backgroundColor), e->cueColor) << what;
    }
    e->EnableWindow(true);
    // The search box's colours are the skin's own.
    e->ResolveColors(1);
    EXPECT_EQ(int(SearchPalette::text), e->textColor);
    EXPECT_EQ(int(SearchPalette::selection), e->selectionColor);
    EXPECT_EQ(int(SearchPalette::selectedText), e->selectedTextColor);
    // Black on white: 102/256 of the way is 0x65 in every byte.
    EXPECT_EQ(0x000000, GetSkinColor(27));
    EXPECT_EQ(0xFFFFFF, GetSkinColor(30));
    // Look 0 of an enabled field pairs text 27 with background 30, the black and white just
    // checked, which makes the cue colour a known constant.
    e->ResolveColors(0);
    EXPECT_EQ(0x656565, e->cueColor);

    // Fixed colours stay, whatever the look and the skin.
    e->SetColors(0x102030, 0xF0E0D0);
    // The skin is loaded after the colours were fixed, so a fixed pair that a new skin could
    // overwrite would fail in the loop.
    ASSERT_TRUE(LoadTestSkin(SkinOptions()));
    for (int look : {0, 1, 2})
    {
        e->ResolveColors(look);
        EXPECT_EQ(0x102030, e->textColor) << look;
        EXPECT_EQ(0xF0E0D0, e->backgroundColor) << look;
        // The cue colour is still derived, now from the fixed pair: bytes 0x10 to 0xF0, 0x20 to
        // 0xE0 and 0x30 to 0xD0 give 0x69, 0x6C and 0x6F, so 0x696C6F.
        EXPECT_EQ(CueOf(0x102030, 0xF0E0D0), e->cueColor) << look;
        // With fixed colours the selection uses index 33 and the link pure red in each look, even
        // where look 1 would take 82 and look 2 would take 40 for the link.
        EXPECT_EQ(GetSkinColor(33), e->selectionColor) << look;
        EXPECT_EQ(0x0000FF, e->linkHoverColor) << look;
    }
}

TEST_F(EditDrawingTest, TheBackgroundShowsTheFieldsState)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 110, 40));
    // Both points are in host coordinates, while the pixel read is (1, 1) of the field, host (11,
    // 11).
    const KvPoint inside(60, 25), outside(300, 200);
    EXPECT_EQ(Palette::field[0], At(e, 1, 1, outside)) << "normal";
    EXPECT_EQ(Palette::field[1], At(e, 1, 1, inside)) << "under the pointer";
    e->SetCaretIfNotFocused(0);
    // The pointer is outside, so this background can come from the editing state alone and not
    // from hovering.
    EXPECT_EQ(Palette::field[2], At(e, 1, 1, outside)) << "being edited";
    // Editing is ended in the field and the native focus is released as well before the next state
    // is looked at.
    e->LoseFocus(true);
    native.focus.Release();
    e->EnableWindow(false);
    // The pointer is over the field, yet the disabled background wins over the hot one.
    EXPECT_EQ(Palette::field[3], At(e, 1, 1, inside)) << "disabled";
    e->EnableWindow(true);
    e->editMode = KvEditCtrlData::DisplayOnly;
    EXPECT_EQ(Palette::field[0], At(e, 1, 1, inside)) << "display only: never hot";
    e->editMode = KvEditCtrlData::Editable;
    e->look = KvEditCtrl::LookSearchBox;
    EXPECT_EQ(SearchPalette::back, At(e, 1, 1, inside)) << "the search box";
    // The search box look is still set, so this also shows that noBackground takes precedence over
    // the look.
    e->noBackground = true;
    EXPECT_EQ(0xFFFF00FFu, At(e, 1, 1, inside)) << "nothing: the host's magenta";
}

TEST_F(EditDrawingTest, TheCaretBlinksEvery530MsAndShowsAtOnceAfterAMove)
{
    KvEditCtrl* e = Field(L"a  b", KvRect(10, 10, 150, 40));
    // Offsets count characters: in "a  b" offset 2 lies between the two spaces, which is the right
    // edge of piece 1.
    const KvEditCtrlPosition afterSpace(e, 0, 2);
    ASSERT_TRUE(e->SetCaret(&afterSpace, 0));
    ASSERT_TRUE(e->hasFocus);
    e->ResolveColors(0);
    const uint32_t caret = Pixel(uint32_t(e->textColor));
    // Were the caret's colour equal to the editing background, the blink checks below could not
    // tell shown from hidden.
    ASSERT_NE(caret, Palette::field[2]);
    // The caret's place: after the first space, a line high, centred on it.
    Paint();
    const KvRect space = PieceRect(e, 1);
    const KvRect line = e->layout.GetLineRect(0, false);
    const int h = LineHeight();
    const int top = (line.top + line.bottom) / 2 - h / 2;
    EXPECT_EQ(KvRect(space.right, top, space.right + 1, top + h), e->caretRect);
    // Both are relative to the field, as At expects; one pixel below the caret's top edge is
    // enough to see it.
    const int x = e->caretRect.left, y = e->caretRect.top + 1;
    StartTiming();
    struct Step
    {
        double ms;
        bool shown;
    };
    // Each entry is the time since the one before. The sums are 0, 529, 530, 1059, 1060, 1590 and
    // 2120 ms, and the caret shows while the sum divided by 530 is even: 1059 / 530 is 1, hidden;
    // 2120 / 530 is 4, shown.
    const Step steps[] = {{0, true}, {529, true}, {1, false}, {529, false}, {1, true}, {530, false}, {530, true}};
    for (const Step& s : steps)
    {
        Advance(s.ms);
        EXPECT_EQ(s.shown ? caret : Palette::field[2], At(e, x, y)) << "at " << Now() - m_start << " ms";
    }
    // Hidden, then moved: shown at once at its new place.
    Advance(530);
    ASSERT_NE(caret, At(e, x, y));
    // The selection is written directly, without SetCaret, so it is the painting that has to
    // notice the move. Anchor and caret move together, or a selection would appear. Offset 3 is
    // the right edge of piece 2.
    e->selection.caret.offset = 3;
    e->selection.anchor = e->selection.caret;
    const uint32_t moved = At(e, PieceRect(e, 2).right, y);
    EXPECT_EQ(caret, moved);
    EXPECT_EQ(0, e->blinkCount);
    // Without the focus no caret.
    e->LoseFocus(true);
    EXPECT_TRUE(e->caretRect.IsEmpty());
    EXPECT_NE(caret, At(e, PieceRect(e, 2).right, y));
}

TEST_F(EditDrawingTest, TheSelectionIsFilledWhileTheFieldIsEdited)
{
    KvEditCtrl* e = Field(L"a b c", KvRect(10, 10, 150, 40));
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    // Offsets 1 to 4 of "a b c" cover pieces 1 to 3: space, "b", space. The spaces are sampled in
    // their middle, where neither a glyph nor the caret at offset 4 covers the fill.
    e->selection.anchor = KvEditCtrlPosition(e, 0, 1);
    e->selection.caret = KvEditCtrlPosition(e, 0, 4);
    e->ResolveColors(0);
    const uint32_t selection = Pixel(uint32_t(e->selectionColor));
    ASSERT_NE(selection, Palette::field[2]);
    const KvRect inside = PieceRect(e, 1), after = PieceRect(e, 3), outside = PieceRect(e, 4);
    const int y = (inside.top + inside.bottom) / 2;
    std::unique_ptr<CGDIBuffer> shot = Paint();
    EXPECT_EQ(selection, PixelAt(shot, 10 + (inside.left + inside.right) / 2, 10 + y)) << "the first space";
    EXPECT_EQ(selection, PixelAt(shot, 10 + (after.left + after.right) / 2, 10 + y)) << "the second space";
    EXPECT_NE(selection, PixelAt(shot, 10 + outside.right + 2, 10 + y)) << "after the selection";
    e->LoseFocus(true);
    native.focus.Release();
    EXPECT_EQ(Palette::field[0], At(e, (inside.left + inside.right) / 2, y)) << "not shown without the focus";
}

TEST_F(EditDrawingTest, TheCueTextShowsInItsColourWhileTheFieldIsEmptyAndUnfocused)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 210, 40), [](KvEditCtrl& f) { f.cueText = L"Search here"; });
    const KvRect area = e->textRect;
    // Counts the pixels of the text area that belong to neither the normal nor the editing
    // background, leaving out the caret, so the same count serves before and after the field gets
    // the focus.
    auto inked = [&](const std::unique_ptr<CGDIBuffer>& shot, std::vector<uint32_t>* colours) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
            {
                const uint32_t p = PixelAt(shot, 10 + x, 10 + y);
                if (p != Palette::field[0] && p != Palette::field[2] && !e->caretRect.Contains(x, y))
                {
                    ++n;
                    if (colours)
                        colours->push_back(p);
                }
            }
        return n;
    };
    std::vector<uint32_t> colours;
    EXPECT_GT(inked(Paint(), &colours), 20);
    // Every inked pixel lies between the background and the cue colour.
    const uint32_t cue = Pixel(uint32_t(e->cueColor)), back = Palette::field[0];
    for (uint32_t p : colours)
        for (int shift = 0; shift < 24; shift += 8)
        {
            // Smoothed glyph edges mix the two colours, hence a range with one step of tolerance
            // for rounding. The bounds are stored as int: with unsigned values, lo - 1 would wrap
            // around for a channel of 0.
            const int c = p >> shift & 0xFF, lo = std::min(cue >> shift & 0xFF, back >> shift & 0xFF),
                      hi = std::max(cue >> shift & 0xFF, back >> shift & 0xFF);
            ASSERT_TRUE(c >= lo - 1 && c <= hi + 1) << std::hex << p;
        }
    EXPECT_TRUE(e->ShouldDrawCueText());
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    EXPECT_FALSE(e->ShouldDrawCueText()) << "not while focused";
    EXPECT_EQ(0, inked(Paint(), nullptr)) << "only the caret";
    EXPECT_FALSE(e->caretRect.IsEmpty());
    e->cueWhileFocused = true;
    EXPECT_TRUE(e->ShouldDrawCueText());
    // Each condition is put back before the next is tried, so that every refusal has a single
    // cause.
    e->cueWhileFocused = false;
    e->LoseFocus(true);
    native.focus.Release();
    e->cueTextEnabled = false;
    EXPECT_FALSE(e->ShouldDrawCueText());
    e->cueTextEnabled = true;
    e->SetText(L"x", KvEditCtrlData::ChangeQuiet, false);
    EXPECT_FALSE(e->ShouldDrawCueText()) << "not over text";
}

TEST_F(EditDrawingTest, WordsTheSpellCheckerRefusesAreDottedUnderneath)
{
    KvEditCtrl* e = Field(L"ok wrng ok", KvRect(10, 10, 210, 40));
    MarkingChecker* checker = new MarkingChecker();
    checker->wrong.insert(L"wrng");
    // The field takes ownership, so the test does not delete the checker; the plain pointer stays
    // usable while the field holds it.
    e->spellChecker.Set(checker, KvOwnedPtr<ISpellChecker>::Owned);
    std::unique_ptr<CGDIBuffer> shot = Paint();
    typedef KvEditCtrlTextDrawPiece P;
    for (int i = 0; i < e->layout.GetPieceCount(); ++i)
    {
        const P* p = e->layout.GetPiece(i);
        // One piece per character: "wrng" takes pieces 3 to 6 of "ok wrng ok". Spaces are marked
        // as checked too, but not as misspelled.
        const bool inWord = i >= 3 && i < 7;
        EXPECT_TRUE(p->flags & P::SpellChecked) << i;
        EXPECT_EQ(inWord, (p->flags & P::Misspelled) != 0) << i;
        const KvRect r = PieceRect(e, i);
        for (int x = r.left; x < r.right; ++x)
        {
            const uint32_t pixel = PixelAt(shot, 10 + x, 10 + r.bottom - 1);
            // The dots sit on even columns of the host, in the bottom row of the piece. Counting
            // from the host's edge keeps the pattern regular across pieces.
            const bool dot = inWord && ((10 + x) & 1) == 0;
            EXPECT_EQ(dot, pixel == 0xFFFF0000u) << "piece " << i << " x " << x;
        }
    }
    // One question per word a painting meets (both "ok" share a spelling
    // but not a place).
    EXPECT_EQ((std::vector<std::wstring>{L"ok", L"wrng", L"ok"}), checker->asked);

    // The system's own spell checker accepts every word.
    KvEditCtrl* f = Field(L"ok wrng ok", KvRect(10, 50, 210, 80));
    f->EnableSpellCheck(true);
    ASSERT_TRUE(f->spellChecker);
    Paint();
    for (int i = 0; i < f->layout.GetPieceCount(); ++i)
    {
        EXPECT_TRUE(f->layout.GetPiece(i)->flags & P::SpellChecked) << i;
        EXPECT_FALSE(f->layout.GetPiece(i)->flags & P::Misspelled) << i;
    }
    f->EnableSpellCheck(false);
    EXPECT_FALSE(f->spellChecker);
}

TEST_F(EditDrawingTest, TheLinkUnderThePointerTakesTheHoverColour)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 300, 40), [](KvEditCtrl& f) { f.designView = true; });
    // The last argument passes the string as model text. With false, design view would escape the
    // tags and show them as characters.
    e->SetText(L"<a href=\"x\">WWW</a> WWW", KvEditCtrlData::ChangeQuiet, true);
    // Count the reddest pixels of each word: red 255 is the hover colour.
    auto reds = [&](KvPoint cursor, int first, int last) {
        std::unique_ptr<CGDIBuffer> shot = Paint(cursor);
        int n = 0;
        const KvRect a = PieceRect(e, first), b = PieceRect(e, last);
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < b.right; ++x)
            {
                const uint32_t p = PixelAt(shot, 10 + x, 10 + y);
                // The comparison adds 1 or 0. The thresholds accept nearly pure red, so that
                // smoothed pixels close to the full colour count as well.
                n += (p >> 16 & 0xFF) > 200 && (p & 0xFF) < 100 && (p >> 8 & 0xFF) < 100;
            }
        return n;
    };
    // Tags make no pieces: the link is 0 to 2, the space 3, the plain word 4 to 6. Pointing at the
    // middle letter has to colour the link.
    const KvRect link = PieceRect(e, 1);
    const KvPoint over(10 + (link.left + link.right) / 2, 10 + (link.top + link.bottom) / 2);
    EXPECT_EQ(0, reds(KvPoint(-100, -100), 0, 2));
    EXPECT_GT(reds(over, 0, 2), 10) << "the whole link run";
    EXPECT_EQ(0, reds(over, 4, 6)) << "plain text stays";
}

}  // namespace
