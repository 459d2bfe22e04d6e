// The font service: the default face is DejaVu Sans, an empty text is one
// line high, bold measures wider, a width limit wraps, and the metrics do not
// move between calls. Fonts from a record: heights in points and in line
// pixels, weight and slant, the X logical names that fall back to the
// default family, and the record read back.
#include "ImageTestSupport.h"

#include <cwchar>

using namespace imagetest;

namespace {

class FontTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        if (HasFatalFailure())
            return;
        m_fonts = GetFontManager();
        ASSERT_NE(m_fonts, nullptr);
    }

    static std::wstring Family(IKvFont& font)
    {
        wchar_t name[64];
        const int length = font.GetFamilyName(name, 64);
        EXPECT_GT(length, 0);
        return name;
    }

    IKvFontManager* m_fonts = nullptr;
};

const wchar_t kLongText[] = L"The quick brown fox jumps over the lazy dog again and again";

TEST_F(FontTest, TheDefaultFaceIsDejaVuSans)
{
    IKvFont* font = m_fonts->GetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, m_fonts->GetDefaultFont()); // one, owned by the service
    EXPECT_EQ(Family(*font), L"DejaVu Sans");
    FontPtr bold(m_fonts->GetScaledFont(100, 175, false));
    ASSERT_TRUE(bold);
    EXPECT_EQ(Family(*bold), L"DejaVu Sans");
    // A short buffer gets a cut, terminated name and the full length.
    wchar_t small[4];
    EXPECT_EQ(font->GetFamilyName(small, 4), 11);
    EXPECT_STREQ(small, L"Dej");
}

TEST_F(FontTest, AnEmptyTextMeasuresOneLine)
{
    IKvFont* font = m_fonts->GetDefaultFont();
    const int line = font->GetLineHeight();
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 20);
    for (const wchar_t* text : {L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(m_fonts->MeasureText(text, nullptr, 0, KV_TEXT_NO_LIMIT), KvSize(0, line));
    EXPECT_EQ(m_fonts->MeasureText(L"Wg", nullptr, 0, KV_TEXT_NO_LIMIT).cy, line);
    EXPECT_EQ(m_fonts->MeasureText(L"one\ntwo", nullptr, 0, KV_TEXT_NO_LIMIT).cy, 2 * line);
    // One line: the break reads as a space.
    EXPECT_EQ(m_fonts->MeasureText(L"one\ntwo", nullptr, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT),
              m_fonts->MeasureText(L"one two", nullptr, 0, KV_TEXT_NO_LIMIT));
}

TEST_F(FontTest, ScaledFontsFollowTheirPercentages)
{
    FontPtr normal(m_fonts->GetScaledFont(100, 100, false));
    FontPtr bold(m_fonts->GetScaledFont(100, 175, false));
    FontPtr large(m_fonts->GetScaledFont(200, 100, false));
    FontPtr italic(m_fonts->GetScaledFont(100, 100, true));
    ASSERT_TRUE(normal && bold && large && italic);
    const KvSize plain = m_fonts->MeasureText(kLongText, normal.get(), 0, KV_TEXT_NO_LIMIT);
    EXPECT_EQ(plain, m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT)); // null: the default
    EXPECT_GT(m_fonts->MeasureText(kLongText, bold.get(), 0, KV_TEXT_NO_LIMIT).cx, plain.cx);
    const KvSize twice = m_fonts->MeasureText(kLongText, large.get(), 0, KV_TEXT_NO_LIMIT);
    EXPECT_NEAR(double(twice.cx), 2.0 * plain.cx, 4.0);
    EXPECT_GT(twice.cy, plain.cy);
    EXPECT_GT(bold->GetAverageCharWidth(), 0);
    EXPECT_GE(bold->GetAverageCharWidth(), normal->GetAverageCharWidth());
    EXPECT_EQ(normal->GetAverageCharWidth(), m_fonts->GetDefaultFont()->GetAverageCharWidth());
    EXPECT_NEAR(double(large->GetAverageCharWidth()), 2.0 * normal->GetAverageCharWidth(), 1.0);
    for (int size : {0, -5, 1001})
        EXPECT_EQ(m_fonts->GetScaledFont(size, 100, false), nullptr) << size;
    EXPECT_EQ(m_fonts->GetScaledFont(100, 0, false), nullptr);
}

TEST_F(FontTest, AWidthLimitWrapsALongText)
{
    const KvSize oneLine = m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT);
    const int line = m_fonts->GetDefaultFont()->GetLineHeight();
    EXPECT_EQ(oneLine.cy, line);
    const int limit = oneLine.cx / 3;
    const KvSize wrapped = m_fonts->MeasureText(kLongText, nullptr, 0, limit);
    EXPECT_LE(wrapped.cx, limit);
    EXPECT_GE(wrapped.cy, 3 * line);
    EXPECT_EQ(wrapped.cy % line, 0);
    // One line ignores the limit.
    EXPECT_EQ(m_fonts->MeasureText(kLongText, nullptr, KV_TEXT_SINGLE_LINE, limit), oneLine);
    // A word longer than the limit breaks where it no longer fits: no line
    // runs past the width (one character is the least a line holds).
    const KvSize one = m_fonts->MeasureText(L"I", nullptr, 0, KV_TEXT_NO_LIMIT);
    const KvSize whole = m_fonts->MeasureText(L"Incomprehensibilities", nullptr, 0, KV_TEXT_NO_LIMIT);
    const int wordLimit = whole.cx / 2;
    const KvSize word = m_fonts->MeasureText(L"Incomprehensibilities", nullptr, 0, wordLimit);
    EXPECT_LE(word.cx, wordLimit);
    EXPECT_GE(word.cy, 2 * line);
    EXPECT_EQ(word.cy % line, 0);
    EXPECT_EQ(m_fonts->MeasureText(L"I", nullptr, 0, 1).cy, one.cy);
    // Flags the measuring does not read change nothing.
    EXPECT_EQ(m_fonts->MeasureText(kLongText, nullptr, 0x10005, limit), wrapped);
}

TEST_F(FontTest, MetricsAreTheSameEveryTime)
{
    const KvSize first = m_fonts->MeasureText(kLongText, nullptr, 0, 150);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(m_fonts->MeasureText(kLongText, nullptr, 0, 150), first);
    // Text beyond the first plane and CJK measure without trouble.
    EXPECT_GT(m_fonts->MeasureText(L"\U0001F600 \u6F22\u5B57", nullptr, 0, KV_TEXT_NO_LIMIT).cx, 0);
}

KvFontRecord Record(int height, int weight, bool italic, const wchar_t* name)
{
    KvFontRecord record;
    record.height = height;
    record.weight = weight;
    record.italic = italic;
    wcsncpy(record.typeName, name, KV_FONT_NAME_MAX - 1);
    return record;
}

TEST_F(FontTest, ARecordOfNinePointsIsTheDefaultFont)
{
    for (const wchar_t* name : {L"", L"DejaVu Sans", L"-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso10646-1"})
    {
        const KvFontRecord record = Record(-9, 400, false, name);
        FontPtr font(m_fonts->CreateFontFromRecord(&record));
        ASSERT_TRUE(font);
        EXPECT_EQ(Family(*font), L"DejaVu Sans") << "the default family for \"" << name << "\"";
        EXPECT_EQ(m_fonts->MeasureText(kLongText, font.get(), 0, KV_TEXT_NO_LIMIT),
                  m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT));
        EXPECT_EQ(font->GetLineHeight(), m_fonts->GetDefaultFont()->GetLineHeight());
    }
    // Height 0 is the default size too.
    const KvFontRecord zero = Record(0, 0, false, L"");
    FontPtr font(m_fonts->CreateFontFromRecord(&zero));
    EXPECT_EQ(m_fonts->MeasureText(kLongText, font.get(), 0, KV_TEXT_NO_LIMIT),
              m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT));
    EXPECT_EQ(m_fonts->CreateFontFromRecord(nullptr), nullptr);
}

TEST_F(FontTest, BoldItalicMeasuresWiderAndReadsItsRecordBack)
{
    KvFontRecord record = Record(-9, 700, true, L"DejaVu Sans");
    record.strikeout = true;
    record.intraLineTrim = 3;
    FontPtr font(m_fonts->CreateFontFromRecord(&record));
    ASSERT_TRUE(font);
    EXPECT_GT(m_fonts->MeasureText(kLongText, font.get(), 0, KV_TEXT_NO_LIMIT).cx,
              m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT).cx);
    KvFontRecord back;
    ASSERT_TRUE(font->GetRecord(&back));
    EXPECT_EQ(back.height, -9);
    EXPECT_EQ(back.weight, 700);
    EXPECT_TRUE(back.italic);
    EXPECT_TRUE(back.strikeout);
    EXPECT_STREQ(back.typeName, L"DejaVu Sans");
    EXPECT_EQ(back.intraLineTrim, 3);
    EXPECT_FALSE(font->GetRecord(nullptr));
    // The X name comes back as given, though the face is the default one.
    const KvFontRecord core = Record(20, 400, false, L"-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso10646-1");
    FontPtr coreFont(m_fonts->CreateFontFromRecord(&core));
    ASSERT_TRUE(coreFont && coreFont->GetRecord(&back));
    EXPECT_STREQ(back.typeName, core.typeName);
    EXPECT_EQ(back.height, 20);
}

TEST_F(FontTest, HeightsInPointsAndInLinePixels)
{
    const int defaultLine = m_fonts->GetDefaultFont()->GetLineHeight();
    const KvSize plain = m_fonts->MeasureText(kLongText, nullptr, 0, KV_TEXT_NO_LIMIT);
    // 18 points are 24 pixels: twice the default face.
    const KvFontRecord big = Record(-18, 400, false, L"");
    FontPtr twice(m_fonts->CreateFontFromRecord(&big));
    ASSERT_TRUE(twice);
    EXPECT_NEAR(double(m_fonts->MeasureText(kLongText, twice.get(), 0, KV_TEXT_NO_LIMIT).cx), 2.0 * plain.cx, 4.0);
    // A positive height is the line: the face is sized to make it so.
    for (int line : {20, 40, defaultLine})
    {
        const KvFontRecord record = Record(line, 400, false, L"DejaVu Sans");
        FontPtr font(m_fonts->CreateFontFromRecord(&record));
        ASSERT_TRUE(font);
        EXPECT_NEAR(font->GetLineHeight(), line, 1) << line;
    }
}

TEST_F(FontTest, TheServiceFontsGiveTheirRecords)
{
    KvFontRecord record;
    ASSERT_TRUE(m_fonts->GetDefaultFont()->GetRecord(&record));
    EXPECT_EQ(record.height, -9) << "12 pixels are 9 points";
    EXPECT_EQ(record.weight, 400);
    EXPECT_FALSE(record.italic);
    EXPECT_STREQ(record.typeName, L"DejaVu Sans");
    FontPtr bold(m_fonts->GetScaledFont(200, 175, true));
    ASSERT_TRUE(bold && bold->GetRecord(&record));
    EXPECT_EQ(record.height, -18);
    EXPECT_EQ(record.weight, 700);
    EXPECT_TRUE(record.italic);
    // A font made from that record measures like the scaled font.
    FontPtr again(m_fonts->CreateFontFromRecord(&record));
    EXPECT_EQ(m_fonts->MeasureText(kLongText, again.get(), 0, KV_TEXT_NO_LIMIT),
              m_fonts->MeasureText(kLongText, bold.get(), 0, KV_TEXT_NO_LIMIT));
}

TEST_F(FontTest, AnOverlongNameIsCutNotRead)
{
    KvFontRecord record = Record(-9, 400, false, L"");
    for (int i = 0; i < KV_FONT_NAME_MAX; ++i)
        record.typeName[i] = L'x';  // no terminator at all
    FontPtr font(m_fonts->CreateFontFromRecord(&record));
    ASSERT_TRUE(font);
    KvFontRecord back;
    ASSERT_TRUE(font->GetRecord(&back));
    EXPECT_EQ(wcslen(back.typeName), size_t(KV_FONT_NAME_MAX - 1));
}

} // namespace
