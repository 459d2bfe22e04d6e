// Objects kept as the "XMLPH" text of a property map: the saved text, the
// round trip, and the texts that are refused with the fields left alone.
#include "settings/KvSerializeHelper.h"
#include "settings/KvPropertyMap.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

namespace {

using kvtest::W;

// A small object with one field of each exchanged kind. It also counts loading calls, which lets a
// test prove that a refused text never reached Serialize.
class Point : public KvSerializeHelper
{
public:
    explicit Point(double version = 2.0) : KvSerializeHelper(version) {}

    int x = 0;
    KvString label;
    bool shown = false;
    int loads = 0;

    // One method serves both directions: the flag decides whether the map or the field is written,
    // so the names used for saving and loading cannot drift apart.
    void Serialize(bool loading, KvPropertyMap& map) override
    {
        if (loading)
            ++loads;
        map.ExchangeInt(loading, L"X", &x);
        map.ExchangeString(loading, L"Label", &label);
        map.ExchangeBool(loading, L"Shown", &shown);
    }
};

TEST(SerializeHelper, SavesAndLoadsThroughTheXmlphText)
{
    Point p;
    p.x = -4;
    p.label = L"a < b";
    p.shown = true;
    const KvString text = p.ToText();
    EXPECT_EQ(0, text.Find(L"<XMLPH version=\"2.0\">\r\n")) << W(text);
    EXPECT_NE(-1, text.Find(L"<Item Name=\"X\">-4</Item>")) << W(text);
    EXPECT_NE(-1, text.Find(L"<Item Name=\"Label\">a &lt; b</Item>")) << W(text);
    EXPECT_NE(-1, text.Find(L"<Item Name=\"Shown\">1</Item>")) << W(text);

    // The second object starts with 0, an empty label and false, all different from the saved
    // values, so matching fields can only come from the text.
    Point back;
    ASSERT_TRUE(back.FromText(text));
    EXPECT_EQ(-4, back.x);
    EXPECT_EQ(L"a < b", W(back.label));
    EXPECT_TRUE(back.shown);
}

TEST(SerializeHelper, RefusedTextsLeaveTheFieldsAlone)
{
    // The version must equal the object's own 2.0, and a missing one is no match. Empty text is
    // refused here, although the map's own FromXML accepts it.
    struct Case
    {
        const char* what;
        const wchar_t* text;
    } const cases[] = {
        {"empty text, not parsed at all", L""},
        {"null", nullptr},
        {"another version", L"<XMLPH version=\"1.0\"><Item Name=\"X\">9</Item></XMLPH>"},
        {"another root", L"<Other version=\"2.0\"><Item Name=\"X\">9</Item></Other>"},
        {"no version", L"<XMLPH><Item Name=\"X\">9</Item></XMLPH>"},
        {"not XML", L"X=9"},
    };
    for (const Case& c : cases)
    {
        Point p;
        p.x = 3;
        EXPECT_FALSE(p.FromText(c.text)) << c.what;
        EXPECT_EQ(3, p.x) << c.what;
        EXPECT_EQ(0, p.loads) << c.what;
    }
}

TEST(SerializeHelper, MissingPropertiesKeepTheirValues)
{
    Point p;
    p.x = 12;
    p.label = L"kept";
    // The root and version fit, so loading runs; the names X and Label are absent and their fields
    // act as the defaults.
    ASSERT_TRUE(p.FromText(L"<XMLPH version=\"2.0\"><Item Name=\"Shown\">7</Item></XMLPH>"));
    EXPECT_EQ(12, p.x);
    EXPECT_EQ(L"kept", W(p.label));
    EXPECT_TRUE(p.shown) << "any non-zero integer is true";
}

}  // namespace
