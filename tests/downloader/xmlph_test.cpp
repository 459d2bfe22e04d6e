// The parameter bag and its one-line XML form.
#include "downloader/CXMLParameterHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring W(const KvString& text)
{
    return std::wstring(text.GetString(), (size_t)text.GetLength());
}

} // namespace

TEST(XmlParameterBag, EmptyBagIsOpeningAndClosingOnly)
{
    CXMLParameterHelper bag;
    EXPECT_EQ(W(bag.ToXML()), L"<XMLPH version=\"1.0\"></XMLPH>");
    CXMLParameterHelper back;
    EXPECT_EQ(back.FromXML(bag.ToXML()), 0);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(XmlParameterBag, StatusRoundTripWithNamesIgnoringCase)
{
    CXMLParameterHelper bag;
    bag.SetString(L"Text", L"Downloading 42%");
    bag.SetInt(L"ProgressPercentage", 42);
    const KvString text = bag.ToXML();
    EXPECT_TRUE(CXMLParameterHelper::IsParameterText(text));
    EXPECT_NE(W(text).find(L"<Item Name=\"Text\">Downloading 42%</Item>\r\n"), std::wstring::npos) << W(text);

    CXMLParameterHelper back(text);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(W(back.GetString(L"Text")), L"Downloading 42%");
    EXPECT_EQ(back.GetInt(L"progresspercentage", -1), 42);
    EXPECT_TRUE(back.Has(L"TEXT"));
    EXPECT_FALSE(back.Has(L"Other"));
}

TEST(XmlParameterBag, MarkupAndWideCharactersComeBackUnchanged)
{
    const wchar_t* values[] = {L"a < b && c > d", L"\"quoted\" 'single'", L"caf\u00e9 \U0001F3B5 \u4e2d",
                               L"  padded  ", L"line1\r\nline2"};
    CXMLParameterHelper bag;
    for (int i = 0; i < 5; ++i)
        bag.SetString(KvStringFromInt(i), values[i]);
    bag.SetString(L"<odd & \"name\">", L"x");
    const KvString text = bag.ToXML();
    EXPECT_EQ(W(text).find(L"a < b"), std::wstring::npos) << "markup must be escaped";

    CXMLParameterHelper back(text);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(W(back.GetString(KvStringFromInt(i))), values[i]) << i;
    EXPECT_EQ(W(back.GetString(L"<odd & \"name\">")), L"x");
}

TEST(XmlParameterBag, OnlyVersionOneZeroIsRead)
{
    struct Case
    {
        const wchar_t* text;
        int result;
    } cases[] = {
        {L"<XMLPH version=\"1.0\"><Item Name=\"a\">1</Item></XMLPH>", 1},
        {L"<XMLPH version=\"1.00\"><Item Name=\"a\">1</Item></XMLPH>", 0},
        {L"<XMLPH version=\"1.0 \"><Item Name=\"a\">1</Item></XMLPH>", 0},
        {L"<XMLPH><Item Name=\"a\">1</Item></XMLPH>", 0},
        {L"<Other version=\"1.0\"><Item Name=\"a\">1</Item></Other>", 0},
        {L"", 0},
        {L"not xml at all", 0},
    };
    for (const Case& c : cases)
    {
        CXMLParameterHelper bag;
        bag.SetString(L"stale", L"value");
        EXPECT_EQ(bag.FromXML(c.text), c.result) << c.text;
        EXPECT_FALSE(bag.Has(L"stale")) << "reading empties the bag first";
    }
}

TEST(XmlParameterBag, LaterItemReplacesEarlierOfSameName)
{
    CXMLParameterHelper bag(L"<XMLPH version=\"1.0\"><Item Name=\"Text\">old</Item>"
                            L"<Item Name=\"TEXT\">new</Item></XMLPH>");
    EXPECT_EQ(bag.GetCount(), 1);
    EXPECT_EQ(W(bag.GetString(L"text")), L"new");
}

TEST(XmlParameterBag, NumbersAndDefaults)
{
    CXMLParameterHelper bag;
    bag.SetString(L"empty", L"");
    bag.SetString(L"partly", L"7x");
    bag.SetString(L"blank", L"  -12");
    bag.SetInt64(L"big", INT64_C(-9000000000));
    EXPECT_EQ(bag.GetInt(L"missing", 5), 5);
    EXPECT_EQ(bag.GetInt(L"empty", 5), 5);
    EXPECT_EQ(bag.GetInt(L"partly", 5), 7);
    EXPECT_EQ(bag.GetInt(L"blank", 5), -12);
    EXPECT_EQ(bag.GetInt64(L"big", 0), INT64_C(-9000000000));
    EXPECT_EQ(bag.GetInt64(L"missing", 3), 3);
    EXPECT_EQ(W(bag.GetString(L"missing", L"dflt")), L"dflt");
    EXPECT_EQ(W(bag.GetString(L"empty", L"dflt")), L"") << "a present empty value is not the default";
    bag.Clear();
    EXPECT_EQ(bag.GetCount(), 0);
}

TEST(XmlParameterBag, RecognisesItsFormIgnoringCase)
{
    EXPECT_TRUE(CXMLParameterHelper::IsParameterText(L"<xmlph VERSION=\"1.0\">"));
    EXPECT_FALSE(CXMLParameterHelper::IsParameterText(L" <XMLPH version=\"1.0\">"));
    EXPECT_FALSE(CXMLParameterHelper::IsParameterText(L"<XMLPH"));
    EXPECT_FALSE(CXMLParameterHelper::IsParameterText(L"Downloading..."));
    EXPECT_FALSE(CXMLParameterHelper::IsParameterText(nullptr));
}
