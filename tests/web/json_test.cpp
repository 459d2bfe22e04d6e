#include "web/CParseJSON.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The tree as "name=value" for leaves and "name{...}" for nodes with
// children, siblings joined by ";".
std::wstring Dump(const CParseJSON::CNode* node)
{
    std::wstring out;
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        const CParseJSON::CNode* child = node->GetChildAt(i);
        if (i)
            out += L";";
        out += child->GetName().GetString();
        if (child->GetChildCount())
            out += L"{" + Dump(child) + L"}";
        else
            out += std::wstring(L"=") + child->GetValue().GetString();
    }
    return out;
}

std::wstring ParseAndDump(const wchar_t* text)
{
    CParseJSON json;
    EXPECT_TRUE(json.Parse(text));
    return Dump(json.GetRoot());
}

struct TreeCase
{
    const char* what;
    const wchar_t* text;
    const wchar_t* tree;
};

const TreeCase kTreeCases[] = {
    {"objects, arrays and null", L"{\"a\":\"x\",\"b\":{\"c\":1},\"d\":[1,\"two\",{\"e\":null}]}",
     L"a=x;b{c=1};d{0=1;1=two;2{e=}}"},
    {"members without commas", L"{\"a\":\"1\" \"b\":\"2\"}", L"a=1;b=2"},
    {"escapes in strings", L"{\"s\":\"\\\"hi\\\"\\t\",\"u\":\"\\u00e9\",\"n\":\"a\\nb\"}",
     L"s=\"hi\"\t;u=u00e9;n=a\nb"},
    {"unquoted null in any case", L"{\"a\":NULL,\"b\":Null,\"c\":null,\"d\":\"null\"}",
     L"a=;b=;c=;d=null"},
    {"true, false and numbers as written", L"{\"t\":true,\"f\":FALSE,\"x\":-1.5e3}",
     L"t=true;f=FALSE;x=-1.5e3"},
    {"pretty-printed last member keeps the line break", L"{\n  \"n\": 5\n}", L"n=5\n"},
    {"pretty-printed null before the brace is text", L"{\n  \"n\": null\n}", L"n=null\n"},
    {"array of numbers then more members", L"{\"a\":[1,2,3],\"b\":\"x\"}",
     L"a{0=1;1=2;2=3};b=x"},
    {"objects in arrays are counted", L"{\"a\":[{\"x\":1},{\"y\":2}, \"z\"]}",
     L"a{0{x=1};1{y=2};2=z}"},
    {"text before the first brace", L"callback({\"a\":\"1\"});", L"a=1"},
    {"reply starting with an array", L"[{\"a\":\"1\"},{\"b\":\"2\"}]", L"a=1"},
    {"no brace at all", L"[1,2,3]", L""},
    {"empty text", L"", L""},
    {"empty brackets", L"{\"a\":{},\"b\":[],\"c\":\"x\"}", L"a=;b=;c=x"},
    {"object with only blanks is not empty", L"{\"a\":{ },\"b\":\"x\"}", L"a{b=x}"},
    {"array with only blanks is not empty", L"{\"a\":[ ],\"b\":\"x\"}", L"a{0=];1=b;2=:\"x\"}}"},
    {"a nested array element is read as text", L"{\"a\":[[1,2],3]}", L"a{0=[1;1=2}"},
    {"duplicate keys stay separate", L"{\"k\":\"1\",\"K\":\"2\"}", L"k=1;K=2"},
    {"keys are verbatim", L"{\"a\\u\":\"1\"}", L"a\\u=1"},
    {"code points above the 16-bit range", L"{\"e\":\"\U0001F600\"}", L"e=\U0001F600"},
    {"text between members is skipped", L"{\"a\":\"1\", b:2, \"c\":3}", L"a=1;c=3"},
    {"missing key quote ends the object", L"{\"a\":\"1\", b:2}", L"a=1"},
    {"missing colon ends the parse", L"{\"a\" \"b\"}", L"a="},
    {"unterminated string ends the parse", L"{\"a\":\"1\",\"b\":\"abc", L"a=1;b=abc"},
    {"the last character never closes a string", L"{\"a\":\"abc\"", L"a=abc\""},
    {"an escaped backslash still hides the quote", L"{\"a\":\"x\\\\\",\"b\":\"y\"}",
     L"a=x\\\",;:="},
    {"white space before the value is skipped", L"{\"a\" :   \"v\" , \"b\":\t7}", L"a=v;b=7"},
};

TEST(ParseJSON, TreeShapes)
{
    for (const TreeCase& c : kTreeCases)
        EXPECT_EQ(ParseAndDump(c.text), std::wstring(c.tree)) << c.what;
}

TEST(ParseJSON, LookupsByPath)
{
    CParseJSON json;
    EXPECT_EQ(json.FindNode(L""), nullptr) << "no root before the first parse";
    EXPECT_TRUE(json.GetValue(L"a").IsEmpty());

    ASSERT_TRUE(json.Parse(L"{\"a\":\"x\",\"b\":{\"c\":1},\"d\":[1,\"two\",{\"e\":null}]}"));
    const CParseJSON::CNode* c = json.FindNode(L"b\\c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValue(), L"1");
    EXPECT_EQ(json.FindNode(L"B\\C"), c);
    EXPECT_EQ(json.FindNode(L"b\\"), json.FindNode(L"b")) << "trailing empty piece dropped";
    EXPECT_EQ(json.FindNode(L"b\\x"), nullptr);
    EXPECT_EQ(json.FindNode(L"x\\c"), nullptr);
    EXPECT_EQ(json.FindNode(L""), json.GetRoot());
    EXPECT_EQ(json.FindNode(nullptr), json.GetRoot());
    EXPECT_NE(json.FindNode(L"d\\2\\e"), nullptr);
    EXPECT_TRUE(json.GetValue(L"d\\2\\e").IsEmpty());
    EXPECT_EQ(json.GetValue(L"d\\1"), L"two");
    EXPECT_EQ(json.GetValue(L"A"), L"x");

    const CParseJSON::CNode* root = json.GetRoot();
    EXPECT_EQ(root->GetChildValue(L"a"), L"x");
    EXPECT_TRUE(root->GetChildValue(L"zz").IsEmpty());
    EXPECT_EQ(root->GetValueAtPath(L"b\\c"), L"1");
    EXPECT_EQ(root->GetValueAtPath(L"D\\1"), L"two");
    EXPECT_TRUE(root->GetValueAtPath(L"x\\c").IsEmpty());
    EXPECT_TRUE(root->GetValueAtPath(L"").IsEmpty());
    EXPECT_EQ(root->GetChildAt(3), nullptr);
    EXPECT_EQ(root->GetChildAt(-1), nullptr);
}

// Array elements are found by the exact decimal text of their index, which
// is also the name they report; nodes a caller makes join a parsed tree and
// go with it.
TEST(ParseJSON, IndexNamesAndNodesOfTheCaller)
{
    CParseJSON json;
    ASSERT_TRUE(json.Parse(L"{\"d\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\"]}"));
    struct
    {
        const wchar_t* path;
        const wchar_t* value;
    } cases[] = {{L"d\\0", L"a"}, {L"d\\1", L"b"}, {L"d\\10", L"k"}, {L"d\\11", L"l"},
                 {L"d\\01", L""}, {L"d\\1 ", L""}, {L"d\\12", L""}, {L"d\\-1", L""}};
    for (const auto& c : cases)
        EXPECT_EQ(json.GetValue(c.path), c.value) << c.path;
    const CParseJSON::CNode* d = json.FindNode(L"d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetChildAt(10)->GetName(), L"10");
    EXPECT_EQ(d->GetChildAt(0)->GetName(), L"0");
    EXPECT_EQ(d->GetName(), L"d");

    CParseJSON::CNode* root = json.GetRoot();
    root->AddChild(new CParseJSON::CNode(KvString(L"mine"), KvString(L"1")));
    EXPECT_EQ(json.GetValue(L"mine"), L"1");
    ASSERT_TRUE(json.Parse(L"{\"again\":2}"));
    EXPECT_EQ(Dump(json.GetRoot()), L"again=2");
}

TEST(ParseJSON, DuplicateKeysFindTheFirst)
{
    CParseJSON json;
    ASSERT_TRUE(json.Parse(L"{\"k\":\"1\",\"K\":\"2\"}"));
    EXPECT_EQ(json.GetValue(L"K"), L"1");
    EXPECT_EQ(json.GetRoot()->GetChildCount(), 2);
}

TEST(ParseJSON, ResetAndReparseReplaceTheTree)
{
    CParseJSON json;
    json.Reset();
    ASSERT_NE(json.GetRoot(), nullptr);
    EXPECT_EQ(json.GetRoot()->GetChildCount(), 0);

    ASSERT_TRUE(json.Parse(L"{\"a\":1}"));
    ASSERT_TRUE(json.Parse(L"{\"b\":2}"));
    EXPECT_EQ(Dump(json.GetRoot()), L"b=2");
    json.Reset();
    EXPECT_EQ(json.GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(json.FindNode(L"b"), nullptr);
}

std::wstring Nested(int depth, const wchar_t* open, const wchar_t* close)
{
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += L"\"v\"";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(ParseJSON, DeepNestingFailsCleanly)
{
    CParseJSON json;
    // Objects and objects inside arrays both recurse.
    for (const auto& shape : {std::pair<const wchar_t*, const wchar_t*>{L"{\"a\":", L"}"},
                              std::pair<const wchar_t*, const wchar_t*>{L"{\"a\":[", L"]}"}})
    {
        EXPECT_FALSE(json.Parse(Nested(200000, shape.first, shape.second).c_str()));
        ASSERT_NE(json.GetRoot(), nullptr);
        EXPECT_EQ(json.GetRoot()->GetChildCount(), 0) << "a failed parse leaves an empty root";
    }

    // The outer object is level 1: MaxDepth levels parse, one more fails.
    ASSERT_TRUE(json.Parse(Nested(CParseJSON::MaxDepth, L"{\"a\":", L"}").c_str()));
    std::wstring path;
    for (int i = 0; i < CParseJSON::MaxDepth; ++i)
        path += i ? L"\\a" : L"a";
    EXPECT_EQ(json.GetValue(path.c_str()), L"v");
    EXPECT_FALSE(json.Parse(Nested(CParseJSON::MaxDepth + 1, L"{\"a\":", L"}").c_str()));
}

TEST(ParseJSON, LargeFlatReply)
{
    // A long array exercises the single forward scan.
    std::wstring text = L"{\"items\":[";
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        text += L"{\"id\":" + std::to_wstring(i) + L",\"name\":\"n" + std::to_wstring(i) + L"\"},";
    text += L"{}],\"after\":\"yes\"}";
    CParseJSON json;
    ASSERT_TRUE(json.Parse(text.c_str()));
    const CParseJSON::CNode* items = json.FindNode(L"items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetChildCount(), count + 1);
    EXPECT_EQ(json.GetValue(L"items\\49999\\name"), L"n49999");
    EXPECT_EQ(json.GetValue(L"after"), L"yes");
}

} // namespace
