// The list-edit values: KVLD text read and written (malformed and hostile
// texts included), plain text, finding, moving, sorting, writing back into
// an object's values, the merge of several objects and the recent values.
#include "ListEditTestSupport.h"

#include "ui/window/KvMenuGlobalState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvtest::FromUTF8;
using kvtest::Narrow;

namespace {

// "A:1 B:2 | ordered" style dump of a model.
std::string Dump(const KvListEditData& data)
{
    const std::string values = listedittest::States(data);
    return values + (values.empty() ? "" : " ") + (data.ordered ? "| ordered" : "| unordered");
}

KvStringArray Strings(const std::vector<const char*>& texts)
{
    return listedittest::Strings(std::vector<std::string>(texts.begin(), texts.end()));
}

std::string Join(const KvStringArray& list)
{
    return Narrow(list.Join(L","));
}

using listedittest::Model;

TEST(ListEditData, ReadsKvldText)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool isKvld;
        const char* model;
    };
    const Case cases[] = {
        {"the documented example", "(4:KVLD)(1:1)(1:1)(4:Rock)(1:1)(4:Jazz)(1:2)", true,
         "Rock:1 Jazz:2 | ordered"},
        {"version 2 is not read", "(4:KVLD)(1:2)(1:1)(1:A)(1:1)", false, "| ordered"},
        {"the tag is case-sensitive", "(4:kvld)(1:1)(1:1)(1:A)(1:1)", false, "| ordered"},
        {"no version token", "(4:KVLD)", false, "| ordered"},
        {"not token text", "KVLD 1", false, "| ordered"},
        {"empty", "", false, "| ordered"},
        {"tag and version alone: empty and ordered", "(4:KVLD)(1:1)", true, "| ordered"},
        {"a text without its state is dropped", "(4:KVLD)(1:1)(1:0)(1:A)(1:1)(1:B)", true, "A:1 | unordered"},
        {"no ordered token keeps the order", "(4:KVLD)(1:1)x", true, "| ordered"},
        {"an empty value text", "(4:KVLD)(1:1)(1:1)(0:)(1:1)(1:b)(1:0)", true, ":1 b:0 | ordered"},
        {"brackets inside values", "(4:KVLD)(1:1)(1:1)(3:a)()(1:1)(4:((:))(1:2)", true, "a)(:1 ((:):2 | ordered"},
        {"a state that is no number gives 0", "(4:KVLD)(1:1)(1:1)(1:a)(3:two)", true, "a:0 | ordered"},
        {"a state of another number is kept", "(4:KVLD)(1:1)(1:1)(1:a)(2:17)", true, "a:17 | ordered"},
        {"a huge state saturates", "(4:KVLD)(1:1)(1:1)(1:a)(11:99999999999)", true, "a:2147483647 | ordered"},
        {"a length past the end ends the values", "(4:KVLD)(1:1)(1:1)(1:a)(1:1)(9:b)(1:1)", true,
         "a:1 | ordered"},
        {"a length that overflows is refused", "(4:KVLD)(1:1)(1:1)(1:a)(1:1)(99999999999:b)(1:1)", true,
         "a:1 | ordered"},
        {"a missing close ends the values", "(4:KVLD)(1:1)(1:1)(1:a)(1:1)(1:bc(1:1)", true, "a:1 | ordered"},
        {"no digits ends the values", "(4:KVLD)(1:1)(1:1)(1:a)(1:1)(:b)(1:1)", true, "a:1 | ordered"},
        {"text after the tokens ends the values", "(4:KVLD)(1:1)(1:1)(1:a)(1:1) (1:b)(1:1)", true,
         "a:1 | ordered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvListEditData data;
        data.Append(L"left over", 1);
        data.ordered = false;
        EXPECT_EQ(KvListEditData::IsKvldText(FromUTF8(c.text)), c.isKvld);
        EXPECT_EQ(data.FromKvldText(FromUTF8(c.text)), c.isKvld);
        EXPECT_EQ(Dump(data), c.model);
    }
}

TEST(ListEditData, KvldTextRoundTripsAndTellsItsPosition)
{
    KvListEditData data = Model({{"Rock", 1}, {"Jazz", 2}});
    EXPECT_EQ(Narrow(data.ToKvldText()), "(4:KVLD)(1:1)(1:1)(4:Rock)(1:1)(4:Jazz)(1:2)");

    const char* const texts[] = {"a)(b", "(", ")", "", "(3:x)", "ünï ✓", "a;b", "  spaced  "};
    KvListEditData many;
    int state = 0;
    for (const char* text : texts)
        many.Append(FromUTF8(text), state++ % 3);
    many.ordered = false;
    KvListEditData back;
    ASSERT_TRUE(back.FromKvldText(many.ToKvldText()));
    EXPECT_EQ(Dump(back), Dump(many));

    int position = -1;
    ASSERT_TRUE(KvListEditData::IsKvldText(L"(4:KVLD)(1:1)(1:0)", &position));
    EXPECT_EQ(position, 13);
}

TEST(ListEditData, PlainText)
{
    KvListEditData data = Model({{"a", 1}, {"b", 0}, {"c", 2}, {"A", 1}, {"", 1}, {"d", 5}});
    // Every state but 0 counts, as the KVLD text may carry any number.
    EXPECT_EQ(Narrow(data.ToPlainText(false)), "a; c; d");
    EXPECT_EQ(Narrow(data.ToPlainText(true)), "a\r\nc\r\nd");
    EXPECT_EQ(Narrow(Model({{"only grayed", 2}}).ToPlainText(false)), "only grayed");

    struct Case
    {
        const char* what;
        const char* text;
        const char* model;
    };
    const Case cases[] = {
        {"line breaks and semicolons", "a\r\nb;c", "a:1 b:1 c:1 | ordered"},
        {"blanks trimmed, empty pieces skipped", "  a ;; \n\n b ;\r\n", "a:1 b:1 | ordered"},
        {"a lone carriage return is dropped", "a\rb", "ab:1 | ordered"},
        {"nothing", "", "| ordered"},
        {"only separators", " ; \n ; ", "| ordered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvListEditData back = Model({{"old", 2}}, false);
        back.FromPlainText(FromUTF8(c.text));
        EXPECT_EQ(Dump(back), c.model);
    }
}

TEST(ListEditData, FindMoveSortCopy)
{
    KvListEditData data = Model({{"Beta", 0}, {"ALPHA", 1}, {"gamma", 2}});
    EXPECT_EQ(data.Find(L"beta"), 0);
    EXPECT_EQ(data.Find(L"beta", true), -1);
    EXPECT_EQ(data.Find(L"alpha", true), 1);
    EXPECT_EQ(data.Find(L"GAMMA", true), 2);
    EXPECT_EQ(data.Find(L"delta"), -1);

    struct Case
    {
        int to;
        int from;
        int answer;
        const char* order;
    };
    const Case cases[] = {
        {5, 1, 2, "a c b"}, {0, 3, -1, "a b c"}, {0, -1, -1, "a b c"}, {-4, 2, 0, "c a b"},
        {1, 1, 1, "a b c"}, {2, 0, 2, "b c a"}, {0, 2, 0, "c a b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.to) + " <- " + std::to_string(c.from));
        KvListEditData three = Model({{"a", 1}, {"b", 2}, {"c", 0}});
        EXPECT_EQ(three.Move(c.to, c.from), c.answer);
        std::string order;
        for (int i = 0; i < three.GetCount(); ++i)
            order += (i ? " " : "") + Narrow(three.GetAt(i).text);
        EXPECT_EQ(order, c.order);
        // States travel with their texts.
        EXPECT_EQ(three.GetAt(three.Find(L"b")).state, 2);
    }

    KvListEditData sorted = Model({{"b", 1}, {"C", 2}, {"a", 0}});
    EXPECT_FALSE(sorted.IsSorted());
    sorted.Sort();
    EXPECT_TRUE(sorted.IsSorted());
    EXPECT_EQ(Dump(sorted), "a:0 b:1 C:2 | ordered");
    EXPECT_TRUE(Model({}).IsSorted());
    EXPECT_TRUE(Model({{"z", 1}}).IsSorted());

    KvListEditData copy;
    copy.Append(L"x", 1);
    sorted.ordered = false;
    copy.CopyFrom(sorted);
    EXPECT_EQ(Dump(copy), "a:0 b:1 C:2 | unordered");
    copy.Clear();
    EXPECT_EQ(Dump(copy), "| ordered");
}

TEST(ListEditData, ApplyToAnObjectsValues)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int>> model;
        bool ordered;
        std::vector<const char*> list;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"ordered: checked, and grayed ones already held, in the model's order",
         {{"c", 1}, {"b", 2}, {"a", 1}, {"x", 2}, {"u", 0}},
         true,
         {"a", "b", "u"},
         "c,b,a"},
        {"ordered: a grayed value held in another case is not held", {{"B", 2}}, true, {"b"}, ""},
        {"unordered: into a sorted list in sorted place",
         {{"a", 2}, {"b", 1}, {"d", 1}, {"c", 2}},
         false,
         {"a", "c", "e"},
         "a,b,c,d"},
        {"unordered: appended to an unsorted list", {{"z", 2}, {"b", 1}, {"a", 1}}, false, {"z", "y"}, "z,b,a"},
        {"unordered: unchecked and absent elements go", {{"a", 0}, {"b", 1}}, false, {"a", "b", "q"}, "b"},
        {"unordered: an element held in another case is kept, not doubled", {{"B", 1}}, false, {"b"}, "b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvListEditData data = Model(c.model, c.ordered);
        KvStringArray list = Strings(c.list);
        data.ApplyTo(list);
        EXPECT_EQ(Join(list), c.result);
    }
}

TEST(ListEditData, MergesSeveralObjects)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> sources;
        const char* model;
    };
    const std::vector<Case> cases = {
        {"in all checked, in some grayed, order kept", {{"x", "y"}, {"y"}}, "x:2 y:1 | ordered"},
        {"different orders sort and clear ordered", {{"x", "y"}, {"y", "x"}}, "x:1 y:1 | unordered"},
        {"a new value before a shared one is another order", {{"b", "c"}, {"a", "b"}, {"b"}},
         "a:2 b:1 c:2 | unordered"},
        {"letter case counts as one text", {{"Pop", "Rock"}, {"rock", "POP"}}, "Pop:1 Rock:1 | unordered"},
        {"a text listed twice by one object counts once", {{"x", "x"}, {"y"}}, "x:2 y:2 | ordered"},
        {"one source: all checked", {{"b", "a"}}, "b:1 a:1 | ordered"},
        {"no sources", {}, "| ordered"},
        {"an empty source", {{"a"}, {}}, "a:2 | ordered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvListEditData target = Model({{"stale", 1}}, false);
        KvListEditDataMerge merge;
        merge.Begin(&target);
        for (const auto& source : c.sources)
            merge.AddSource(Strings(source));
        merge.End();
        EXPECT_EQ(Dump(target), c.model);
    }

    // A merge object serves one merge after another.
    KvListEditData first;
    KvListEditData second;
    KvListEditDataMerge merge;
    merge.Begin(&first);
    merge.AddSource(Strings({"x", "y"}));
    merge.AddSource(Strings({"y", "x"}));
    merge.End();
    merge.Begin(&second);
    merge.AddSource(Strings({"q"}));
    merge.End();
    EXPECT_EQ(Dump(second), "q:1 | ordered");
}

TEST(ListEditData, RecentValues)
{
    GetMenuGlobalState().recentValues.RemoveAll();
    for (int i = 0; i < 14; ++i)
        AddRecentValue(FromUTF8("v" + std::to_string(i)));
    EXPECT_EQ(Join(GetRecentValues()), "v13,v12,v11,v10,v9,v8,v7,v6,v5,v4");
    AddRecentValue(L"v7");
    AddRecentValue(L"V13");
    EXPECT_EQ(Join(GetRecentValues()), "V13,v7,v13,v12,v11,v10,v9,v8,v6,v5");
    AddRecentValue(L"v7");
    EXPECT_EQ(Join(GetRecentValues()), "v7,V13,v13,v12,v11,v10,v9,v8,v6,v5");

    KvListEditData data = Model({{"v13", 1}, {"v12", 0}, {"v9", 2}});
    const KvStringArray choices = Strings({"v5", "v7", "v9", "v12", "v13", "other"});
    KvStringArray out;
    data.FilterRecent(out, choices, false);
    EXPECT_EQ(Join(out), "v7,v13,v12,v9,v5");
    data.FilterRecent(out, choices, true);
    EXPECT_EQ(Join(out), "v7,v12,v5");
    GetMenuGlobalState().recentValues.RemoveAll();
}

}  // namespace
