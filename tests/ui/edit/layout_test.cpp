// The edit field's text layout, headless: lines and pieces for empty, wrapped,
// centred, right-aligned and password text, design-view pieces with their
// formats, links and fields, the caret's place, scrolling into view and the
// hit test. Expected numbers come from the font service's own measures (the
// image library's fixed DejaVu Sans).
#include "EditFieldTestSupport.h"

#include "ui/controls/KvControlScrollbars.h"

#include <numeric>

using namespace edittest;

namespace {

// The helpers think in text width rather than control width, so a test can choose to the pixel
// where a line must wrap and leave the control's own margins out of its sums.
class EditLayoutTest : public EditFieldTest
{
protected:
    // The sum of the character widths, as the layout adds them up.
    static int Sum(const std::wstring& text)
    {
        // Characters are measured one at a time because each becomes a piece with its own width;
        // measuring the whole string at once need not give the same number.
        int width = 0;
        for (wchar_t c : text)
            width += Width(std::wstring(1, c).c_str());
        return width;
    }
    // The horizontal room a field takes besides its text rectangle.
    int Margin(bool multiLine)
    {
        // A throwaway field 200 wide shows what is lost at the sides. With the single-line indent
        // of 4 on each side the text rectangle is 192 wide and the margin comes out as 8.
        KvEditCtrl* probe = Field(L"", KvRect(0, 200, 200, 280), [&](KvEditCtrl& f) { f.multiLine = multiLine; });
        const int margin = 200 - probe->textRect.Width();
        // DeleteControl wants the address of a handle, hence the local one. The margin is already
        // a plain number by now, so nothing reads the probe after it is gone.
        KvWndPtr handle(probe);
        host.DeleteControl(&handle);
        return margin;
    }
    // A field whose text rectangle is textWidth wide.
    KvEditCtrl* FieldOfTextWidth(const wchar_t* text, int textWidth, const std::function<void(KvEditCtrl&)>& options)
    {
        bool multiLine = false;
        {
            // The options run here on a bare control just to learn multiLine, and are then handed
            // to Field as well. They should therefore only set members and not rely on a host, a
            // text or being called once.
            KvEditCtrl probe;
            options(probe);
            multiLine = probe.multiLine;
        }
        // Only multiLine is passed on to Margin, so any other option that changed the margins
        // would make this width wrong; the check below would show it. For a text width of 100 and
        // a margin of 8 the control is 108 wide.
        const int width = textWidth + Margin(multiLine);
        KvEditCtrl* e = Field(text, KvRect(0, 0, width, 120), options);
        // This has to be an EXPECT, since the fatal ASSERT macros return without a value and do
        // not compile in a function that returns a pointer.
        EXPECT_EQ(textWidth, e->textRect.Width());
        return e;
    }
    // The characters one after another while they fit the width, line by
    // line: how a word longer than the line is broken.
    static std::vector<std::wstring> Broken(const std::wstring& word, int width)
    {
        // Starting with one empty line keeps back() valid from the first character on; an empty
        // word gives a single empty line.
        std::vector<std::wstring> lines(1);
        int x = 0;
        for (wchar_t c : word)
        {
            const int w = Sum(std::wstring(1, c));
            // The test for a non-empty line lets a character wider than the whole width stand
            // alone on its line. Without it, such a character would leave an empty line in front
            // of itself.
            if (x + w > width && !lines.back().empty())
            {
                lines.emplace_back();
                x = 0;
            }
            lines.back() += c;
            x += w;
        }
        return lines;
    }
};

TEST_F(EditLayoutTest, AnEmptyFieldHasOneCentredLineAndAPlaceForTheCaret)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 130, 40));
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(1, e->layout.GetLineCount());
    // Even without text there is one piece, with character 0 and width 0, so that the caret has an
    // x and a line to stand on.
    ASSERT_EQ(1, e->layout.GetPieceCount());
    const KvEditCtrlTextDrawPiece* piece = e->layout.GetPiece(0);
    EXPECT_EQ(0, piece->character);
    EXPECT_EQ(0, piece->width);
    EXPECT_EQ(e->textRect.left, piece->x);
    // The text rectangle: the indent of 4 each side, one pixel above and below.
    EXPECT_EQ(KvRect(4, 1, 116, 29), e->textRect);
    const int h = LineHeight();
    const KvRect line = e->layout.GetLineRect(0, false);
    // The text rectangle is 28 high. A line of 14, for example, would start at 1 + (28 - 14) / 2 =
    // 8, and when the rest is odd the division leaves the extra pixel below the line.
    EXPECT_EQ(e->textRect.top + (e->textRect.Height() - h) / 2, line.top);
    EXPECT_EQ(h, line.Height());
    EXPECT_EQ(e->textRect.left, e->GetStartOfText().GetX());
    EXPECT_GT(e->layout.generation, 0);
}

TEST_F(EditLayoutTest, WordsWrapWholeAndOverlongWordsBreakWhereTheyOverflow)
{
    auto multi = [](KvEditCtrl& f) { f.multiLine = true; };
    struct Case
    {
        const char* what;
        const wchar_t* text;
        int width;
        std::vector<std::wstring> lines;
    };
    // One pixel more than "cdef" needs: those four fit, and the next character overflows as long
    // as it is wider than that single pixel.
    const int narrow = Sum(L"cdef") + 1;
    std::vector<std::wstring> longWord = Broken(L"abcdefghij", Sum(L"abcd") + 1);
    // A multi-line layout of these texts closes with an empty line below the last one, so each
    // expected list ends in an empty string.
    longWord.push_back(L"");
    std::vector<std::wstring> afterShort{L"ab "};
    // The long word is broken on its own, as if from x = 0, because it does not fill up the line
    // that "ab " began. Only the word's own characters count towards the width.
    for (const std::wstring& part : Broken(L"cdefghijkl", narrow))
        afterShort.push_back(part);
    afterShort.push_back(L"");
    // The widths sit close to the limits on purpose. One pixel less than "alpha beta" sends "beta"
    // to the next line whole, while a few pixels more keep both words together.
    const Case cases[] = {
        {"two words too wide for one line: the space stays at the end of the first", L"alpha beta",
         Sum(L"alpha beta") - 1, {L"alpha ", L"beta", L""}},
        {"a word that fits stays", L"alpha beta", Sum(L"alpha beta") + 5, {L"alpha beta", L""}},
        {"a word longer than the line breaks at the character that overflows", L"abcdefghij", Sum(L"abcd") + 1,
         longWord},
        {"a long word after a short one starts a line, then breaks", L"ab cdefghijkl", narrow, afterShort},
        {"a line break ends its line", L"a\nb", 200, {L"a\n", L"b", L""}},
        {"one character: the text line and the empty line below", L"a", 200, {L"a", L""}},
    };
    for (const Case& c : cases)
    {
        KvEditCtrl* e = FieldOfTextWidth(c.text, c.width, multi);
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(c.lines, Lines(e)) << c.what;
        // Lines stand one below the other, each one line high.
        for (int i = 1; i < e->layout.GetLineCount(); ++i)
            EXPECT_EQ(e->layout.GetLineRect(i - 1, false).bottom, e->layout.GetLineRect(i, false).top) << c.what;
        // Every line starts at the left edge.
        for (int i = 0; i < e->layout.GetPieceCount(); ++i)
        {
            const KvEditCtrlTextDrawPiece* p = e->layout.GetPiece(i);
            // A piece begins a line when it is the very first or when its predecessor carries
            // another line number. The pieces further along a line are not expected at the left
            // edge.
            if (i == 0 || e->layout.GetPiece(i - 1)->line != p->line)
            {
                EXPECT_EQ(e->textRect.left, p->x) << c.what << ": piece " << i;
            }
        }
        // The field is removed before the next case builds its own in the same place.
        KvWndPtr handle(e);
        host.DeleteControl(&handle);
    }
}

TEST_F(EditLayoutTest, CentredAndRightAlignedText)
{
    const std::wstring text = L"centred";
    const int width = Sum(text);
    KvEditCtrl* centred = FieldOfTextWidth(text.c_str(), 100, [](KvEditCtrl& f) { f.centred = true; });
    const int shift = (100 - width) / 2;
    // With no shift, centred text would look just like left-aligned text and the loop below would
    // prove nothing.
    ASSERT_GT(shift, 0);
    int x = centred->textRect.left;
    for (int i = 0; i < int(text.size()); ++i)
    {
        // x runs on as if the text were left-aligned, so each piece has to be off by the same
        // shift. If the text were 40 wide, the shift would be (100 - 40) / 2 = 30.
        EXPECT_EQ(x + shift, centred->layout.GetPiece(i)->x) << i;
        x += centred->layout.GetPiece(i)->width;
    }

    // Right alignment lays the pieces out from the right edge, the first
    // rightmost; the caret of a position stands on the piece's other side.
    KvEditCtrl* right = FieldOfTextWidth(L"abc", 100, [](KvEditCtrl& f) { f.rightAligned = true; });
    // With a right edge of 104 and pieces 6 wide, the expected left edges would be 98, 92 and 86:
    // the text order runs from right to left.
    int xr = right->textRect.right;
    for (int i = 0; i < 3; ++i)
    {
        const KvEditCtrlTextDrawPiece* p = right->layout.GetPiece(i);
        EXPECT_EQ(xr - p->width, p->x) << i;
        xr -= p->width;
    }
    // Position 0 stands at the right edge of the rectangle and position 1 at the left edge of the
    // first piece, the reverse of left-aligned text.
    EXPECT_EQ(right->textRect.right, KvEditCtrlPosition(right, 0, 0).GetX());
    EXPECT_EQ(right->layout.GetPiece(0)->x, KvEditCtrlPosition(right, 0, 1).GetX());
}

TEST_F(EditLayoutTest, ThePiecesOfAPasswordAreStarsAndTheCaretFollowsThem)
{
    KvEditCtrl* e = Field(L"abcde", KvRect(0, 0, 200, 30), [](KvEditCtrl& f) { f.password = true; });
    ASSERT_EQ(5, e->layout.GetPieceCount());
    const int star = Width(L"*");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(star, e->layout.GetPiece(i)->width) << i;
    // The start value of -1 is no valid line, so a GetX that failed to set the line would be
    // noticed.
    int line = -1;
    EXPECT_EQ(PieceRect(e, 2).right, KvEditCtrlPosition(e, 0, 3).GetX(&line));
    EXPECT_EQ(0, line);
    // Three stars lie before the caret. If a star were 6 wide and the rectangle began at 4, this
    // would be 4 + 3 * 6 = 22, whatever the widths of a, b and c.
    EXPECT_EQ(e->textRect.left + 3 * star, PieceRect(e, 2).right);

    // What is drawn is five stars: the same pixels as a plain field holding them.
    KvEditCtrl* plain = Field(L"*****", KvRect(0, 40, 200, 70));
    // Both fields draw at the origin of a buffer of the same size, so their different places on
    // the host do not matter.
    CGDIBuffer a, b;
    ASSERT_TRUE(MakeBuffer(a, 200, 30));
    ASSERT_TRUE(MakeBuffer(b, 200, 30));
    // The mouse point lies far outside both fields, which keeps any effect of the pointer out of
    // the comparison.
    KvPoint away(-100, -100);
    e->OnDraw(&a, 0, 0, 200, 30, &away);
    plain->OnDraw(&b, 0, 0, 200, 30, &away);
    // The first count compares the two pictures. The second compares the password's picture with
    // its own top right corner pixel, because two blank pictures would be equal as well.
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
        {
            differing += a.GetImage()->GetPixel(x, y) != b.GetImage()->GetPixel(x, y);
            inked += a.GetImage()->GetPixel(x, y) != a.GetImage()->GetPixel(199, 0);
        }
    EXPECT_EQ(0, differing);
    EXPECT_GT(inked, 5) << "something was drawn";
}

TEST_F(EditLayoutTest, TheCaretStandsAfterItsCharacterAndPastALineBreakOnTheNextLine)
{
    KvEditCtrl* e = Field(L"ab\ncd", KvRect(0, 0, 200, 100), [](KvEditCtrl& f) { f.multiLine = true; });
    // The pieces are a, b, the break, c and d, numbered 0 to 4; the third line is the empty one
    // below.
    ASSERT_EQ(3, e->layout.GetLineCount());
    // An offset takes the left edge of the piece that begins there. Offset 5 is past the last
    // piece and so takes the right edge of d; offset 3 is the first on the second line.
    const struct
    {
        int offset;
        int x;
        int line;
    } cases[] = {
        {0, PieceRect(e, 0).left, 0},
        {1, PieceRect(e, 1).left, 0},
        {2, PieceRect(e, 2).left, 0},  // before the break
        {3, PieceRect(e, 3).left, 1},
        {5, PieceRect(e, 4).right, 1},
    };
    for (const auto& c : cases)
    {
        int line = -1;
        EXPECT_EQ(c.x, KvEditCtrlPosition(e, 0, c.offset).GetX(&line)) << c.offset;
        EXPECT_EQ(c.line, line) << c.offset;
    }
    // Past a break at the end: the start of the empty last line.
    KvEditCtrl* f = Field(L"ab\n", KvRect(0, 110, 200, 210), [](KvEditCtrl& g) { g.multiLine = true; });
    // Offset 3 has no piece of its own here, and the piece before it is a break, so the caret goes
    // down a line instead of standing at the right of the break.
    int line = -1;
    EXPECT_EQ(f->textRect.left, KvEditCtrlPosition(f, 0, 3).GetX(&line));
    EXPECT_EQ(1, line);
}

TEST_F(EditLayoutTest, ScrollingIntoViewNeverGoesPastTheEndOfASingleLine)
{
    const std::wstring text = L"a long text that is wider than its field";
    KvEditCtrl* e = Field(text.c_str(), KvRect(0, 0, 80, 30));
    const int end = e->GetEndOfText().GetX();
    // If the text fitted, the scroll offsets expected below would not be positive and the cases
    // would lose their meaning.
    ASSERT_GT(end, e->textRect.right);
    e->selection.caret = e->GetEndOfText();
    e->ScrollIntoView(e->selection.caret);
    // The field is 80 wide, so its text ends at 76; an end of text at 244 would need a scroll of
    // 244 - 76 = 168.
    EXPECT_EQ(end - e->textRect.right, e->scrollX) << "the end shows at the right edge";
    EXPECT_EQ(0, e->scrollY);
    e->ScrollIntoView(e->GetStartOfText());
    EXPECT_EQ(0, e->scrollX) << "home scrolls back";
    // From too far right the view comes back to the end, not beyond it.
    e->scrollX = 5000;
    e->ScrollIntoView(e->GetEndOfText());
    EXPECT_EQ(end - e->textRect.right, e->scrollX);
    e->scrollX = 5000;
    // This position lies to the left of the view, so the view moves back just far enough to put it
    // at the left edge. For an x of 64 and a left edge of 4 the offset would be 60.
    e->ScrollIntoView(KvEditCtrlPosition(e, 0, 10));
    const int x10 = KvEditCtrlPosition(e, 0, 10).GetX();
    EXPECT_EQ(std::max(0, x10 - e->textRect.left), e->scrollX);
    // A text that fits never scrolls.
    KvEditCtrl* short_ = Field(L"short", KvRect(0, 40, 200, 70));
    // A leftover offset is put in by hand; scrolling to the end must bring it back to 0, although
    // the end could be made visible with less movement.
    short_->scrollX = 30;
    short_->ScrollIntoView(short_->GetEndOfText());
    EXPECT_EQ(0, short_->scrollX);
}

TEST_F(EditLayoutTest, AMultiLineFieldScrollsByLinesToTheCaret)
{
    std::wstring text;
    for (int i = 1; i <= 20; ++i)
        text += std::to_wstring(i) + (i < 20 ? L"\n" : L"");
    KvEditCtrl* e = Field(text.c_str(), KvRect(0, 0, 120, 70), [](KvEditCtrl& f) { f.multiLine = true; });
    const int h = LineHeight();
    // The twenty numbered lines are followed by the empty one, hence more than 20.
    ASSERT_GT(e->layout.GetLineCount(), 20);
    e->selection.caret = e->GetEndOfText();
    int lineIndex = -1;
    e->GetEndOfText().GetX(&lineIndex);
    // The text does not end in a break, so its end is on the line with "20", index 19, and not on
    // the empty line below.
    EXPECT_EQ(19, lineIndex);
    const KvRect line = e->layout.GetLineRect(lineIndex, false);
    // The line's top and bottom are passed relative to the text rectangle, and the current offset
    // as 0, which is where the field stands before the call. The bounds checked further down do
    // not depend on this function.
    const int expected = CalcScrollIntoViewY(e->textRect, 0, line.top - e->textRect.top, line.bottom - e->textRect.top,
                                             h, false, false, 0.5f);
    e->ScrollIntoView(e->selection.caret);
    EXPECT_EQ(expected, e->scrollY);
    // The caret's line and a line of margin below it show.
    EXPECT_LE(line.bottom + h - e->scrollY, e->textRect.bottom);
    EXPECT_GE(line.top - e->scrollY, e->textRect.top);
    // The bar follows.
    ASSERT_NE(nullptr, e->scrollbars.GetVertical());
    // The scrollbar keeps a position of its own, which has to move together with scrollY.
    EXPECT_EQ(e->scrollY, e->scrollbars.GetVertical()->GetPos());
    e->ScrollIntoView(e->GetStartOfText());
    EXPECT_EQ(0, e->scrollY);
    EXPECT_EQ(0, e->scrollX);
}

TEST_F(EditLayoutTest, DesignViewPiecesComeFromTheVisibleCharactersInTheirFormats)
{
    auto design = [](KvEditCtrl& f) { f.designView = true; };
    KvEditCtrl* e = Field(L"", KvRect(0, 0, 300, 30), design);
    e->SetText(L"<b>bo</b>ld", KvEditCtrlData::ChangeQuiet, true);
    // The underscore stands for a piece without a character; here it is the one at the end that
    // holds the caret after "d".
    ASSERT_EQ(L"bold_", Characters(e));
    // Offsets count the tags: "<b>" takes 0 to 2, so b and o are at 3 and 4; "</b>" takes 5 to 8,
    // so l and d are at 9 and 10, and the end is 11.
    const int sources[] = {3, 4, 9, 10, 11};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sources[i], e->layout.GetPiece(i)->sourcePos) << i;
    // The bold format: the font service's font at 175 % weight.
    auto weightOf = [](const KvEditCtrlTextDrawPiece* p) {
        KvFontRecord record;
        // A missing format, font or record gives 0, which makes the comparison fail with a
        // readable number instead of crashing on a null pointer.
        if (!p->format || !p->format->font.Get() || !p->format->font.Get()->GetRecord(&record))
            return 0;
        return int(record.weight);
    };
    // The normal weight is 400, and 175 % of it is 700.
    EXPECT_EQ(700, weightOf(e->layout.GetPiece(0)));
    // These compare pointers: pieces of the same run share one format object, and the text after
    // the end tag uses another.
    EXPECT_EQ(e->layout.GetPiece(0)->format, e->layout.GetPiece(1)->format);
    EXPECT_EQ(400, weightOf(e->layout.GetPiece(2)));
    EXPECT_NE(e->layout.GetPiece(1)->format, e->layout.GetPiece(2)->format);
    // The width must be measured with the bold font itself; the default font could give a
    // different number.
    EXPECT_EQ(Width(L"b", e->layout.GetPiece(0)->format->font.Get()), e->layout.GetPiece(0)->width);

    struct Case
    {
        const char* what;
        const wchar_t* markup;
        const wchar_t* characters;
    };
    const Case cases[] = {
        {"entities and breaks", L"x&amp;y<br />z", L"x&y\nz_"},
        {"a hidden field shows nothing", L"a<f hidden=\"1\">secret</f>b", L"ab_"},
        {"a list item", L"<li>x</li>", L"   *x\n_"},
        {"a field ends in an empty piece", L"<f name=\"n\">v</f>", L"v__"},
        {"other elements show their text", L"<q>t</q>", L"t_"},
    };
    for (const Case& c : cases)
    {
        // One field serves all the cases, so each SetText also has to replace the pieces of the
        // markup before it.
        e->SetText(c.markup, KvEditCtrlData::ChangeQuiet, true);
        EXPECT_EQ(std::wstring(c.characters), Characters(e)) << c.what;
    }

    // Font size and colour: the innermost "font" wins; RRGGBB becomes 0x00BBGGRR.
    e->SetText(L"<font size=\"150%\" color=\"102030\">a<font color=\"0xFF0000\">r</font></font>",
               KvEditCtrlData::ChangeQuiet, true);
    ASSERT_EQ(L"ar_", Characters(e));
    // 102030 has red 10, green 20 and blue 30, which turns round into 0x302010. The "0x" in front
    // of the inner colour is accepted too, and its full red ends up in the lowest byte.
    EXPECT_EQ(0x302010, e->layout.GetPiece(0)->format->colour);
    EXPECT_EQ(0x0000FF, e->layout.GetPiece(1)->format->colour);
    EXPECT_GT(e->layout.GetPiece(0)->height, LineHeight()) << "a larger font";
    EXPECT_EQ(e->layout.GetPiece(0)->height, e->layout.GetLineRect(0, false).Height()) << "its line grows";
    e->SetText(L"<u>u</u>", KvEditCtrlData::ChangeQuiet, true);
    EXPECT_EQ(uint32_t(KvEditCtrlTextDrawFormat::Underline), e->layout.GetPiece(0)->format->flags);
}

TEST_F(EditLayoutTest, LinksAndWebsiteFieldsMarkTheirPieces)
{
    KvEditCtrl* e = Field(L"", KvRect(0, 0, 300, 30), [](KvEditCtrl& f) {
        f.designView = true;
        f.showFieldLabels = true;
    });
    e->SetText(L"<a href=\"x\">ln</a> <f name=\"Website\" type=\"Site\">w.org</f>", KvEditCtrlData::ChangeQuiet,
               true);
    // Pieces 0 and 1 are "ln", 2 the space, 3 to 7 "w.org", 8 the field's end, 9 to 16 the label
    // and 17 the end of the text. The indexes below follow this count.
    ASSERT_EQ(L"ln w.org_   site _", Characters(e));
    typedef KvEditCtrlTextDrawPiece P;
    for (int i : {0, 1})
        EXPECT_EQ(uint32_t(P::Link), e->layout.GetPiece(i)->flags & (P::Link | P::CtrlLink)) << i;
    EXPECT_EQ(0u, e->layout.GetPiece(2)->flags & (P::Link | P::CtrlLink));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(uint32_t(P::CtrlLink), e->layout.GetPiece(i)->flags & (P::Link | P::CtrlLink)) << i;
    // The label: three spaces, the type in lower case as a link, a space; no place in the text.
    for (int i = 9; i < 17; ++i)
    {
        const P* p = e->layout.GetPiece(i);
        EXPECT_EQ(-1, p->index) << i;
        EXPECT_EQ(-1, p->sourcePos) << i;
        // 19 is the offset of the field's start tag: 12 characters of link tag, two of text, four
        // of end tag and one space come before it. A label piece thus still leads back to its
        // field.
        EXPECT_EQ(19, p->labelPos) << i;
        EXPECT_EQ(i >= 12 && i < 16, (p->flags & P::Link) != 0) << i;
    }
    EXPECT_EQ(0u, e->layout.GetPiece(17)->flags & P::CtrlLink) << "the field's end clears the Ctrl link";
    // A Website link works only while Ctrl is held.
    EXPECT_FALSE(KvEditCtrlIsActiveLink(e->layout.GetPiece(4)));
    EXPECT_TRUE(KvEditCtrlIsActiveLink(e->layout.GetPiece(0)));
    // 17 is the virtual key code of Ctrl.
    native.keysDown.insert(17);
    EXPECT_TRUE(KvEditCtrlIsActiveLink(e->layout.GetPiece(4)));
    // The key must be up again, or the first cursor check on the Website link would see a hand.
    native.keysDown.clear();

    // The cursor: a hand over a link, over a Website link only with Ctrl.
    auto centre = [&](int i) {
        const KvRect r = PieceRect(e, i);
        KvPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return p;
    };
    // These are the l of the link, the dot in "w.org" and the space between the two, which belongs
    // to neither.
    KvPoint link = centre(0), site = centre(4), plain = centre(2);
    EXPECT_EQ(int(KvEditCtrl::CursorHand), e->GetCursor(&link));
    EXPECT_EQ(int(KvEditCtrl::CursorIBeam), e->GetCursor(&site));
    EXPECT_EQ(int(KvEditCtrl::CursorIBeam), e->GetCursor(&plain));
    native.keysDown.insert(17);
    EXPECT_EQ(int(KvEditCtrl::CursorHand), e->GetCursor(&site));
    native.keysDown.clear();
}

TEST_F(EditLayoutTest, AHitFindsTheNearestPieceAndItsRightHalf)
{
    KvEditCtrl* e = Field(L"abc", KvRect(0, 0, 200, 30));
    const KvRect b = PieceRect(e, 1);
    const int y = (b.top + b.bottom) / 2;
    struct Case
    {
        const char* what;
        KvPoint point;
        bool snap;
        // When nothing is found, the expected offset is -1.
        bool found;
        int offset;
    };
    // If b reached from 14 to 20, its middle would be 17: a point there still gives offset 1, and
    // one at 19 gives 2. Snap matters only for points that hit no piece.
    const Case cases[] = {
        {"the left half of b", KvPoint(b.left + 1, y), false, true, 1},
        {"the middle of b counts as its left half", KvPoint((b.left + b.right) / 2, y), false, true, 1},
        {"the right half of b: after it", KvPoint(b.right - 1, y), false, true, 2},
        {"the right half of the last character: the end", KvPoint(PieceRect(e, 2).right - 1, y), false, true, 3},
        {"right of the text: the end with snap", KvPoint(190, y), true, true, 3},
        {"right of the text: nothing without", KvPoint(190, y), false, false, -1},
        {"left of the text rectangle: the start with snap", KvPoint(1, y), true, true, 0},
        {"above the text: the start with snap", KvPoint(b.left + 1, -5), true, true, 0},
        {"below the text: the end with snap", KvPoint(b.left + 1, 40), true, true, 3},
        {"below the text: nothing without", KvPoint(b.left + 1, 40), false, false, -1},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh position, so an offset left by an earlier hit cannot pass for the
        // result of this one.
        KvEditCtrlPosition p(e);
        EXPECT_EQ(c.found, p.FromPoint(c.point, true, c.snap, false)) << c.what;
        EXPECT_EQ(c.offset, p.offset) << c.what;
        if (c.found)
        {
            EXPECT_EQ(0, p.token) << c.what;
        }
    }

    // A wrapped line: the right half of its last character (the space)
    // keeps the caret before it, on that line; the token's last character
    // still puts it at the end.
    KvEditCtrl* w = Field(L"alpha beta", KvRect(0, 40, 200, 140), [](KvEditCtrl& f) { f.multiLine = true; });
    // 200 minus the text rectangle's width is the field's margin. Adding it to the text's width
    // less 2 leaves too little room for both words, so the line wraps at the space.
    w->SetWindowPos(0, 40, Width(L"alpha beta") - 2 + 200 - w->textRect.Width(), 140, 0, nullptr);
    ASSERT_EQ((std::vector<std::wstring>{L"alpha ", L"beta", L""}), Lines(w));
    const KvRect space = PieceRect(w, 5);
    KvEditCtrlPosition p(w);
    ASSERT_TRUE(p.FromPoint(KvPoint(space.right - 1, (space.top + space.bottom) / 2), false, false, false));
    // Going after the space would mean offset 6, which is the start of "beta" on the next line,
    // and the caret would jump away from the line that was clicked.
    EXPECT_EQ(5, p.offset);
    EXPECT_EQ(5, p.piece);
    int line = -1;
    p.GetX(&line);
    EXPECT_EQ(0, line);
    const KvRect last = PieceRect(w, 9);
    ASSERT_TRUE(p.FromPoint(KvPoint(last.right - 1, (last.top + last.bottom) / 2), false, false, false));
    // Piece 9 also ends its line, but no text follows it, so its right half may give offset 10
    // without moving the caret to another word.
    EXPECT_EQ(10, p.offset);
    // The nearest centre among the pieces of the point's row.
    ASSERT_TRUE(p.FromPoint(KvPoint(last.right + 30, (last.top + last.bottom) / 2), false, true, false));
    EXPECT_EQ(10, p.offset) << "beyond the line's end: its last piece, right half";

    // A label has no place in the text: only a test of every piece finds it.
    KvEditCtrl* l = Field(L"", KvRect(0, 150, 300, 180), [](KvEditCtrl& f) {
        f.designView = true;
        f.showFieldLabels = true;
    });
    l->SetText(L"<f name=\"N\">v</f>", KvEditCtrlData::ChangeQuiet, true);
    // The label is made from the field's name in lower case, as the field has no type. Its n is
    // piece 5, after v, the field's end and three spaces.
    ASSERT_EQ(L"v_   n _", Characters(l));
    const KvRect n = PieceRect(l, 5);
    const KvPoint onLabel(n.left + 1, (n.top + n.bottom) / 2);
    KvEditCtrlPosition any(l);
    // The last argument widens the test to pieces that have no place in the text, and the answer
    // is then read from the piece index.
    EXPECT_TRUE(any.FromPoint(onLabel, false, false, true));
    EXPECT_EQ(5, any.piece);
    KvEditCtrlPosition text(l);
    EXPECT_FALSE(text.FromPoint(onLabel, false, false, false));
}

TEST_F(EditLayoutTest, LinesAndPiecesOutOfRangeAndTheVisibleRun)
{
    KvEditCtrl* e = Field(L"ab\ncd\nef", KvRect(0, 0, 200, 120), [](KvEditCtrl& f) { f.multiLine = true; });
    // An index out of range gives an empty rectangle, so callers need not check it first.
    EXPECT_EQ(KvRect(), e->layout.GetLineRect(-1, false));
    EXPECT_EQ(KvRect(), e->layout.GetLineRect(e->layout.GetLineCount(), true));
    EXPECT_EQ(KvRect(), e->layout.GetPieceRect(99, false));
    const KvRect second = e->layout.GetLineRect(1, false);
    int first = -1, last = -1;
    // The bottom is exclusive: the band stops where the third line begins, and that line's pieces,
    // from 6 on, stay out.
    e->layout.FindVisiblePieces(second.top, second.bottom, &first, &last);
    EXPECT_EQ(3, first);
    EXPECT_EQ(5, last) << "c, d and the break";
    // This band covers two rows of pixels, the last of the first line and the first of the second.
    // Touching a line by one row brings in all its pieces.
    e->layout.FindVisiblePieces(second.top - 1, second.top + 1, &first, &last);
    EXPECT_EQ(0, first);
    EXPECT_EQ(5, last) << "rows on two lines";
    e->layout.FindVisiblePieces(5000, 5001, &first, &last);
    // With first 0 and last -1, a loop from first to last runs zero times, so an empty result
    // needs no special case.
    EXPECT_EQ(0, first);
    EXPECT_EQ(-1, last);
    // Scrolled rectangles move up by the vertical offset.
    e->scrollY = 7;
    EXPECT_EQ(second.Translated(0, -7), e->layout.GetLineRect(1, true));
    EXPECT_EQ(KvRect(), e->layout.GetLineRect(40, true));
}

TEST_F(EditLayoutTest, TheWheelScrollsAMultiLineFieldByThreeLinesANotch)
{
    std::wstring text;
    for (int i = 0; i < 30; ++i)
        text += L"line\n";
    KvEditCtrl* e = Field(text.c_str(), KvRect(0, 0, 150, 80), [](KvEditCtrl& f) { f.multiLine = true; });
    KvScrollbar* bar = e->scrollbars.GetVertical();
    ASSERT_NE(nullptr, bar);
    // The wheel could not move the view if the text fitted, so the test makes sure first that
    // there is something to scroll.
    ASSERT_TRUE(bar->IsNeeded(nullptr, false));
    const int h = LineHeight();
    KvPoint p(20, 20);
    // One notch of the wheel is 120, and a negative value moves on through the text.
    e->OnMouseWheel(-120, &p);
    EXPECT_EQ(3 * h, e->scrollY) << "a notch toward the user";
    EXPECT_EQ(3 * h, bar->GetPos());
    e->OnMouseWheel(120, &p);
    EXPECT_EQ(0, e->scrollY);
    // Forty notches ask for 120 lines, but the text has 30 and an empty one, so the offset has to
    // stop at the end.
    for (int i = 0; i < 40; ++i)
        e->OnMouseWheel(-120, &p);
    const KvRect last = e->layout.GetLineRect(e->layout.GetLineCount() - 1, true);
    EXPECT_LE(last.bottom, e->textRect.bottom) << "the end of the text comes into view";
    EXPECT_GT(e->scrollY, 0);

    // A single-line field has no bar to scroll and never wraps.
    KvEditCtrl* single = Field(L"one long line of text that does not fit into the field at all", KvRect(0, 90, 80, 120));
    EXPECT_EQ(1, single->layout.GetLineCount());
    single->OnMouseWheel(-120, &p);
    EXPECT_EQ(0, single->scrollY);
}

TEST_F(EditLayoutTest, ManyPiecesLieInSeveralPoolBlocksAndSurviveARelayout)
{
    std::wstring text;
    // Words of 1 to 9 equal letters, each followed by a space or, after every eleventh, by a
    // break, so wrapped and broken lines mix. The text begins "a bb ccc ".
    for (int i = 0; text.size() < 6000; ++i)
        text += std::wstring(size_t(1 + i % 9), wchar_t(L'a' + i % 26)) + (i % 11 == 10 ? L"\n" : L" ");
    KvEditCtrl* e = Field(text.c_str(), KvRect(0, 0, 300, 200), [](KvEditCtrl& f) { f.multiLine = true; });
    // A non-empty multi-line text gets one piece per character, breaks included, and none for the
    // empty line at the end.
    ASSERT_EQ(int(text.size()), e->layout.GetPieceCount());
    // The values are copied out rather than the pointers kept, because the pieces may be reused or
    // moved by the second layout.
    auto snapshot = [&] {
        std::vector<std::vector<int>> pieces;
        for (int i = 0; i < e->layout.GetPieceCount(); ++i)
        {
            const KvEditCtrlTextDrawPiece* p = e->layout.GetPiece(i);
            pieces.push_back({int(p->character), p->index, p->sourcePos, p->line, p->x, p->width, p->height});
        }
        return pieces;
    };
    const auto first = snapshot();
    for (int i = 0; i < int(text.size()); ++i)
    {
        ASSERT_EQ(int(text[size_t(i)]), first[size_t(i)][0]) << i;
        ASSERT_EQ(i, first[size_t(i)][1]) << i;
        // In plain text the index and the source offset agree; with markup they drift apart, as
        // tags take up offsets but no pieces.
        ASSERT_EQ(i, first[size_t(i)][2]) << i;
        // Within a line each piece begins where the one before ends. The first piece of a line is
        // left out, since x starts over there.
        if (i > 0 && first[size_t(i)][3] == first[size_t(i - 1)][3])
        {
            ASSERT_EQ(first[size_t(i - 1)][4] + first[size_t(i - 1)][5], first[size_t(i)][4]) << "piece " << i;
        }
    }
    const int generation = e->layout.generation;
    // Laying out the same text in the same rectangle raises the generation by one but must give
    // identical pieces.
    e->layout.Layout(e->textRect);
    EXPECT_EQ(generation + 1, e->layout.generation);
    EXPECT_EQ(first, snapshot());
}

}  // namespace
