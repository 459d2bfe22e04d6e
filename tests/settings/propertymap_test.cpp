/*
 * Checks a property map that finds its values by name without regard to case, and stores each
 * value as text. The tests set entries through the text or typed calls, then read them back
 * through lookups, iteration, the bracketed length-prefixed form, XML or the two-way exchange
 * calls. Output of one form is often fed to a second map, so writer and reader are checked against
 * each other. Each test builds its own maps, so no state passes between tests and their order does
 * not matter.
 */
#include "settings/KvPropertyMap.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using kvtest::W;

// Serialize appends to its argument, so a fresh string is used for each call. The flag true writes
// the entries; an empty map still yields the count token "(1:0)".
std::wstring Serialized(const KvPropertyMap& map)
{
    KvString out;
    map.Serialize(out, true);
    return W(out);
}
} // namespace

TEST(PropertyMap, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    KvPropertyMap map;
    map.SetProperty(L"Name", L"x", false);
    // The second call finds the entry under another spelling and replaces only its value, so the
    // count stays 1 and iteration still reports "Name".
    map.SetProperty(L"NAME", L"y", false);
    EXPECT_EQ(1, map.GetCount());
    EXPECT_TRUE(map.HasProperty(L"name"));
    EXPECT_EQ(L"y", W(map.GetProperty(L"nAmE")));
    KvPosition p = map.GetStartPosition();
    KvString name, value;
    // The call moves the position on to the next entry and sets it to null after the last one,
    // which is how loops over a map end.
    map.GetNextProperty(p, name, value);
    EXPECT_EQ(L"Name", W(name));
    EXPECT_EQ(L"y", W(value));
    EXPECT_EQ(nullptr, p);
    // Values compare exactly.
    EXPECT_EQ(L"dflt", W(map.GetProperty(L"missing", L"dflt")));
    // Without a default, a missing name reads as empty text, just like a stored empty value; only
    // HasProperty tells the two apart.
    EXPECT_EQ(L"", W(map.GetProperty(L"missing")));
}

TEST(PropertyMap, EmptyValuesAndRemoval)
{
    KvPropertyMap map;
    map.SetProperty(L"only", L"v", false);
    // With the last argument true, an empty value deletes the entry, whatever the case of the
    // name.
    map.SetProperty(L"ONLY", L"", true);
    EXPECT_FALSE(map.HasProperty(L"only"));
    EXPECT_EQ(0, map.GetCount());
    EXPECT_EQ(L"(1:0)", Serialized(map));

    // Removing a missing name changes nothing.
    map.SetProperty(L"a", L"1", false);
    // A null value counts as empty here, so with the flag on no entry "b" is created and the count
    // stays at 1.
    map.SetProperty(L"b", nullptr, true);
    map.RemoveProperty(L"c");
    EXPECT_EQ(1, map.GetCount());

    // Kept when the flag is off; the integer of an empty text is 0, not the default.
    map.SetProperty(L"empty", L"", false);
    EXPECT_TRUE(map.HasProperty(L"empty"));
    EXPECT_EQ(0, map.GetPropertyInt(L"empty", 42));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(nullptr, map.GetStartPosition());
}

// Reading skips leading blanks, takes an optional sign and stops at the first character that is no
// digit: "12abc" gives 12, and "0x10" gives 0 because it stops at the x. Values out of range are
// clamped to plus or minus 2147483647, so the negative limit is one above INT_MIN.
TEST(PropertyMap, IntegerTexts)
{
    struct Case
    {
        const wchar_t* stored;
        int expected;
    } cases[] = {
        {L"  -7", -7},
        {L"12abc", 12},
        {L"0x10", 0},
        {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647},
        {L"+15", 15},
        {L"\x0661\x0662\x0663", 123}, // Arabic-Indic digits
        {L"\xFF14\xFF12", 42},        // fullwidth digits
        {L"abc", 0},
    };
    KvPropertyMap map;
    for (const Case& c : cases)
    {
        map.SetProperty(L"n", c.stored, false);
        // The default 99 equals none of the expected numbers, so a fall back to it for a stored
        // but odd text would show up.
        EXPECT_EQ(c.expected, map.GetPropertyInt(L"n", 99)) << c.stored;
    }
    EXPECT_EQ(-31, map.GetPropertyInt(L"missing", -31));

    map.SetPropertyInt(L"neg", -5);
    EXPECT_EQ(L"-5", W(map.GetProperty(L"neg")));
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates the
    // number would overflow; the text must still carry all the digits.
    map.SetPropertyInt(L"min", INT_MIN);
    EXPECT_EQ(L"-2147483648", W(map.GetProperty(L"min")));
}

TEST(PropertyMap, PointerAndDoubleTexts)
{
    KvPropertyMap map;
    // Pointers are written as upper-case hexadecimal, padded with zeros to at least eight digits:
    // 0x1234 becomes "00001234", while a larger value takes up to sixteen.
    map.SetPropertyPointer(L"p", reinterpret_cast<void*>(uintptr_t(0x1234)));
    EXPECT_EQ(L"00001234", W(map.GetProperty(L"p")));
    // Every bit of a 64-bit pointer comes back.
    void* wide = reinterpret_cast<void*>(uintptr_t(0xFEDCBA9876543210ULL));
    map.SetPropertyPointer(L"p", wide);
    EXPECT_EQ(L"FEDCBA9876543210", W(map.GetProperty(L"p")));
    EXPECT_EQ(wide, map.GetPropertyPointer(L"p", nullptr));
    void* fallback = &map;
    EXPECT_EQ(fallback, map.GetPropertyPointer(L"missing", fallback));

    map.SetPropertyDouble(L"d", 2.5);
    EXPECT_EQ(L"2.5", W(map.GetProperty(L"d")));
    // Whole numbers lose their decimal part in the text, so 3.0 is stored as "3" and not "3.0".
    map.SetPropertyDouble(L"d", 3.0);
    EXPECT_EQ(L"3", W(map.GetProperty(L"d")));
    map.SetPropertyDouble(L"d", 0.1);
    EXPECT_DOUBLE_EQ(0.1, map.GetPropertyDouble(L"d", 7.0));
    map.SetPropertyDouble(L"d", -1234.0625);
    EXPECT_DOUBLE_EQ(-1234.0625, map.GetPropertyDouble(L"d", 7.0));
    // Both decimal marks read back.
    map.SetProperty(L"d", L"2,75", false);
    EXPECT_DOUBLE_EQ(2.75, map.GetPropertyDouble(L"d", 7.0));
    EXPECT_DOUBLE_EQ(-0.5, map.GetPropertyDouble(L"missing", -0.5));
}

// The form is a count token followed by a name and a value token per entry, each written as
// "(length:text)". The length makes escaping needless: in "(4:a:b))" four characters are taken, so
// the first closing bracket belongs to the value.
TEST(PropertyMap, SerializeFormAndAppending)
{
    KvPropertyMap map;
    map.SetProperty(L"Title", L"a:b)", false);
    EXPECT_EQ(L"(1:1)(5:Title)(4:a:b))", Serialized(map));

    KvString out(L"head");
    // With the flag false the text claims zero entries although the map holds one. The next call
    // appends after it instead of replacing it.
    map.Serialize(out, false);
    EXPECT_EQ(L"head(1:0)", W(out));
    map.Serialize(out, true);
    EXPECT_EQ(L"head(1:0)(1:1)(5:Title)(4:a:b))", W(out));
}

TEST(PropertyMap, DeserializeRoundTrip)
{
    KvPropertyMap map;
    // This value looks like a token itself, so a reader that searched for the closing bracket
    // instead of counting characters would cut it short.
    map.SetProperty(L"Title", L"(3:x)y)", false);
    map.SetProperty(L"", L"empty name", false);
    map.SetProperty(L"Empty", L"", false);
    map.SetProperty(L"Wide", L"\x1F3B5 \x00E9", false);
    for (int i = 0; i < 40; ++i) // enough entries for the table to grow
        map.SetPropertyInt(KvString::MakeFormatted(L"key %d", i), i);
    const std::wstring text = Serialized(map);

    KvPropertyMap back;
    back.SetProperty(L"stale", L"gone", false);
    // Loading replaces the content instead of merging into it, so the entry set before is gone.
    back.Deserialize(text.c_str());
    EXPECT_FALSE(back.HasProperty(L"stale"));
    EXPECT_EQ(map.GetCount(), back.GetCount());
    // Equality is asked from both sides, so a comparison that only walks the names of one map
    // could not hide an extra or missing entry in the other.
    EXPECT_TRUE(back.IsEqual(map));
    EXPECT_TRUE(map.IsEqual(back));
    EXPECT_EQ(L"(3:x)y)", W(back.GetProperty(L"title")));
    EXPECT_EQ(L"\x1F3B5 \x00E9", W(back.GetProperty(L"Wide")));

    // The position form starts and ends where it is told.
    const std::wstring embedded = L"XY(1:1)(1:a)(1:b)rest";
    // The position is both input and output. Starting at 2 skips "XY", and three tokens of five
    // characters each end at 2 + 15 = 17, where "rest" begins.
    int position = 2;
    back.Deserialize(embedded.c_str(), position);
    EXPECT_EQ(17, position);
    EXPECT_EQ(L"b", W(back.GetProperty(L"a")));
}

TEST(PropertyMap, DeserializeStopsAtTheFirstMissingOrMalformedToken)
{
    // The end position is the one after the last complete pair, or after the count token if no
    // pair was complete. For "(1:1)(1:a)" the name is read but has no value, so the position goes
    // back to 5 and no entry is kept. Without a readable count it stays at 0.
    struct Case
    {
        const wchar_t* text;
        int entries;
        int endPosition;
    } cases[] = {
        // The second pair is missing: no entry is made up for it.
        {L"(1:2)(1:a)(1:b)", 1, 15},
        // A huge count ends with the text instead of running on.
        {L"(10:2000000000)(1:a)(1:b)", 1, 25},
        // A token that claims more characters than remain.
        {L"(1:2)(1:a)(1:b)(1:c)(9:d)", 1, 15},
        // A name without its value.
        {L"(1:1)(1:a)", 0, 5},
        {L"(1:3)garbage(1:a)(1:b)", 0, 5},
        {L"nothing", 0, 0},
        {L"", 0, 0},
    };
    for (const Case& c : cases)
    {
        KvPropertyMap map;
        int position = 0;
        map.Deserialize(c.text, position);
        EXPECT_EQ(c.entries, map.GetCount()) << c.text;
        EXPECT_EQ(c.endPosition, position) << c.text;
        // A failed read of a name must not leave behind an entry with an empty name.
        EXPECT_FALSE(map.HasProperty(L"")) << c.text;
    }

    // A position beyond the text reads nothing.
    KvPropertyMap map;
    // The text has five characters, so 50 lies past its end; the position comes back unchanged
    // instead of being pulled back to the end.
    int position = 50;
    map.Deserialize(L"(1:0)", position);
    EXPECT_EQ(0, map.GetCount());
    EXPECT_EQ(50, position);
    map.Deserialize(nullptr);
    EXPECT_EQ(0, map.GetCount());
}

TEST(PropertyMap, EqualityNeedsTheSameNamesAndExactValues)
{
    KvPropertyMap a, b;
    EXPECT_TRUE(a.IsEqual(b)); // two empty maps
    EXPECT_TRUE(a.IsEqual(a));

    // Both values are empty, which is also what a lookup returns for a missing name. Comparing
    // looked-up texts alone would call these maps equal, so presence has to be checked too.
    a.SetProperty(L"a", L"", false);
    b.SetProperty(L"b", L"", false);
    EXPECT_FALSE(a.IsEqual(b)); // same count, other names
    EXPECT_FALSE(b.IsEqual(a));

    KvPropertyMap c;
    c.SetProperty(L"b", L"x", false);
    EXPECT_FALSE(a.IsEqual(c));

    KvPropertyMap upper, lower;
    upper.SetProperty(L"NAME", L"Value", false);
    lower.SetProperty(L"name", L"Value", false);
    EXPECT_TRUE(upper.IsEqual(lower));
    lower.SetProperty(L"name", L"value", false);
    EXPECT_FALSE(upper.IsEqual(lower));

    // Now the counts differ as well: the map with more entries must not pass for equal to the one
    // with fewer.
    lower.SetProperty(L"extra", L"1", false);
    EXPECT_FALSE(lower.IsEqual(upper));
}

TEST(PropertyMap, CopyAndDebugText)
{
    KvPropertyMap source;
    source.SetProperty(L"k", L"v", false);
    // The two marks are put around every entry, with "name: value" between them, so an empty map
    // gives no text at all, not even the marks.
    EXPECT_EQ(L"[k: v]\n", W(source.GetDebugText(L"[", L"]\n")));
    EXPECT_EQ(L"", W(KvPropertyMap().GetDebugText(L"[", L"]")));

    KvPropertyMap copy(source);
    EXPECT_TRUE(copy.IsEqual(source));
    copy.SetProperty(L"k", L"changed", false);
    EXPECT_EQ(L"v", W(source.GetProperty(L"k"))); // copies are independent

    KvPropertyMap empty;
    // Copying from an empty map empties the target; it does not leave the old entries in place.
    EXPECT_TRUE(copy.Copy(empty));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(copy.Copy(copy));

    copy = source;
    EXPECT_EQ(L"v", W(copy.GetProperty(L"K")));
}

TEST(PropertyMap, IterationVisitsEveryEntryOnce)
{
    KvPropertyMap map;
    std::set<std::wstring> expected;
    for (int i = 0; i < 100; ++i)
    {
        KvString name = KvString::MakeFormatted(L"Entry%d", i);
        map.SetPropertyInt(name, i);
        expected.insert(W(name));
    }
    // The order of iteration is not relied on, so names are compared as sets. A set hides
    // duplicates, which is why the visits are counted separately.
    std::set<std::wstring> seen;
    int visits = 0;
    for (KvPosition p = map.GetStartPosition(); p;)
    {
        KvString name, value;
        map.GetNextProperty(p, name, value);
        // The number looked up by name, turned back into text, must match the value handed out
        // with that name. This also shows that lookups during a walk do not disturb the position.
        EXPECT_EQ(W(KvStringFromInt(map.GetPropertyInt(name, -1))), W(value));
        seen.insert(W(name));
        ++visits;
    }
    EXPECT_EQ(100, visits);
    EXPECT_EQ(expected, seen);
}

namespace
{
// The typed operations reach the text operations through the table.
class CUpperMap : public KvPropertyMap
{
public:
    // Answers "77" for exactly "Magic" without any stored entry, so a typed read that returns 77
    // must have passed through this override.
    KvString GetProperty(const wchar_t* name, const wchar_t* defaultText = nullptr) const override
    {
        if (KvString(name) == L"Magic")
            return KvString(L"77");
        return KvPropertyMap::GetProperty(name, defaultText);
    }
    void SetProperty(const wchar_t* name, const wchar_t* value, bool removeIfEmpty = false) override
    {
        KvString text(value);
        text += L"0";
        // The call names the base class explicitly, since a plain call would come back here
        // without end. The added "0" means the text is never empty, so removeIfEmpty has no effect
        // in this class.
        KvPropertyMap::SetProperty(name, text, removeIfEmpty);
    }
};
} // namespace

TEST(PropertyMap, TypedOperationsGoThroughTheTextOperations)
{
    CUpperMap map;
    EXPECT_EQ(77, map.GetPropertyInt(L"Magic", 1));
    map.SetPropertyInt(L"n", 4);
    // SetPropertyInt hands over "4", the override stores "40", and the integer read gives 40. A
    // typed write that went straight to the table would give 4.
    EXPECT_EQ(40, map.GetPropertyInt(L"n", 0));
}

TEST(PropertyMap, XmlForm)
{
    KvPropertyMap map;
    // The second argument true asks for empty text when the map has no entries; false gives the
    // bare root element. Once there is an entry, the flag changes nothing.
    EXPECT_EQ(L"", W(map.ToXML(L"XMLPH", true, 1.0)));
    EXPECT_EQ(L"<XMLPH version=\"1.0\">\r\n</XMLPH>", W(map.ToXML(L"XMLPH", false, 1.0)));

    map.SetPropertyInt(L"Height", 12);
    EXPECT_EQ(L"<XMLPH version=\"1.0\">\r\n<Item Name=\"Height\">12</Item>\r\n</XMLPH>",
              W(map.ToXML(L"XMLPH", false, 1.0)));
    EXPECT_EQ(L"<T version=\"2.5\">\r\n<Item Name=\"Height\">12</Item>\r\n</T>", W(map.ToXML(L"T", true, 2.5)));
    EXPECT_EQ(L"<T version=\"-1.0\">\r\n<Item Name=\"Height\">12</Item>\r\n</T>", W(map.ToXML(L"T", true, -1.0)));

    // Values with markup characters, an empty value, a quote inside a name and a character above
    // 0xFFFF must all survive the trip through XML, so both the element text and the Name
    // attribute need escaping.
    map.SetProperty(L"Markup", L"a < b && c > \"d\" 'e'", false);
    map.SetProperty(L"Empty", L"", false);
    map.SetProperty(L"Quote\"Name", L"q", false);
    map.SetProperty(L"Wide", L"\x1F3B5", false);
    const KvString xml = map.ToXML(L"XMLPH", false, 1.0);
    EXPECT_NE(-1, xml.Find(L"<Item Name=\"Empty\"/>\r\n"));

    KvPropertyMap back;
    EXPECT_TRUE(back.FromXML(xml, L"XMLPH", 1.0));
    EXPECT_TRUE(back.IsEqual(map)) << W(xml);
    EXPECT_TRUE(back.HasProperty(L"Empty"));
    EXPECT_EQ(L"", W(back.GetProperty(L"Empty", L"x")));
}

TEST(PropertyMap, FromXmlChecksTagAndVersion)
{
    // The root tag matches without regard to case and only Item elements are read. The Other
    // element is skipped, and the Item without a name is stored under the empty name, which makes
    // two entries.
    const wchar_t* version1 = L"<xmlph version=\"1.0\"><Other Name=\"x\">1</Other><Item Name=\"a\">b</Item>"
                              L"<Item>no name</Item></xmlph>";
    KvPropertyMap map;
    ASSERT_TRUE(map.FromXML(version1, L"XMLPH", 1.0));
    EXPECT_EQ(2, map.GetCount());
    EXPECT_EQ(L"b", W(map.GetProperty(L"a")));
    EXPECT_EQ(L"no name", W(map.GetProperty(L"")));
    EXPECT_FALSE(map.HasProperty(L"x"));

    struct Case
    {
        const wchar_t* text;
        bool accepted;
    } cases[] = {
        {L"<XMLPH version=\"2.0\"><Item Name=\"a\">b</Item></XMLPH>", false},
        {L"<XMLPH><Item Name=\"a\">b</Item></XMLPH>", false},
        {L"<Other version=\"1.0\"><Item Name=\"a\">b</Item></Other>", false},
        {L"not xml at all", false},
        {L"", true},
    };
    for (const Case& c : cases)
    {
        // A fresh entry is put in before each case because the map ends up empty every time: a
        // refused text clears the old content too. The empty text is the one case that is
        // accepted.
        map.SetProperty(L"stale", L"1", false);
        EXPECT_EQ(c.accepted, map.FromXML(c.text, L"XMLPH", 1.0)) << c.text;
        EXPECT_TRUE(map.IsEmpty()) << c.text;
    }
}

TEST(PropertyMap, ExchangeMovesMembersBothWays)
{
    KvString text(L"keep");
    int number = 5;
    double real = 1.5;
    bool flag = true;
    // Loading from an empty map keeps each variable's current value, so callers set their defaults
    // first. It also must not create entries in the map.
    KvPropertyMap empty;
    empty.Exchange(true, L"Text", text);
    empty.Exchange(true, L"Number", number);
    empty.Exchange(true, L"Real", real);
    empty.Exchange(true, L"Flag", flag);
    EXPECT_EQ(L"keep", W(text));
    EXPECT_EQ(5, number);
    EXPECT_EQ(1.5, real);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(empty.IsEmpty());

    KvPropertyMap map;
    KvString blank;
    map.ExchangeString(false, L"Blank", &blank);
    map.Exchange(false, L"Number", number);
    map.Exchange(false, L"Real", real);
    map.ExchangeBool(false, L"Flag", &flag);
    EXPECT_TRUE(map.HasProperty(L"Blank")); // texts are kept even when empty
    EXPECT_EQ(L"1", W(map.GetProperty(L"Flag")));

    // A bool is loaded as an integer and is true for any non-zero value, so "5" counts as true
    // although saving writes "1".
    map.SetProperty(L"Flag", L"5", false);
    map.SetPropertyInt(L"Number", -9);
    bool loaded = false;
    int loadedNumber = 0;
    double loadedReal = 0;
    map.ExchangeBool(true, L"flag", &loaded);
    map.ExchangeInt(true, L"number", &loadedNumber);
    map.ExchangeDouble(true, L"real", &loadedReal);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(-9, loadedNumber);
    EXPECT_EQ(1.5, loadedReal);

    KvString out;
    BoolToText(out, false);
    EXPECT_EQ(L"0", W(out));
    // The text is replaced, not appended to: reusing the same string gives "1" and not "01".
    BoolToText(out, true);
    EXPECT_EQ(L"1", W(out));
}
