// Finding items by text, path, value and prefix (type-ahead), item paths,
// unique child names and the lists of expanded paths.
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Dump;
using kvtest::Expanded;
using kvtest::FromUTF8;
using kvtest::TestData;
using kvtest::TextOf;

namespace {

TEST(ReportFind, ByTextExactOrIgnoringCaseFlatOrDeep)
{
    TestData data;
    Build(data, "Alpha(beta Gamma(delta)) gamma(Delta)");
    struct Case
    {
        const wchar_t* text;
        const char* parent;
        bool exact;
        bool recursive;
        const char* found;
    } cases[] = {
        {L"gamma", nullptr, true, false, "gamma"},
        {L"GAMMA", nullptr, false, false, "gamma"},
        {L"GAMMA", nullptr, true, false, "(null)"},
        // Deep: each child's subtree before its next sibling.
        {L"gamma", nullptr, false, true, "Alpha/Gamma"},
        {L"delta", nullptr, true, true, "Alpha/Gamma/delta"},
        {L"Delta", nullptr, true, true, "gamma/Delta"},
        {L"delta", "gamma", false, false, "gamma/Delta"},
        {L"beta", "gamma", false, true, "(null)"},
        {L"", nullptr, false, true, "(null)"},
    };
    for (const Case& c : cases)
    {
        KvReportCtrlItem* parent = c.parent ? At(data, c.parent) : nullptr;
        KvReportCtrlItem* found = data.FindItemByText(c.text, parent, c.exact, c.recursive);
        EXPECT_EQ(c.found, data.Path(found)) << kvtest::Narrow(c.text) << (c.exact ? " exact" : "")
                                             << (c.recursive ? " deep" : " flat");
    }
    Build(data, "x", At(data, "gamma"));
    data.SetItemData(At(data, "gamma/x"), 9);
    EXPECT_EQ("gamma/x", data.Path(data.FindChildByData(9, At(data, "gamma"))));
    EXPECT_EQ(nullptr, data.FindChildByData(9, nullptr));
}

TEST(ReportFind, PathsAnnounceTheCollapsedItemsTheyEnter)
{
    TestData data;
    Build(data, "a(b(c) d) e");
    KvStringArray path;
    path.Add(L"a");
    path.Add(L"b");
    path.Add(L"c");
    EXPECT_EQ("a/b/c", data.Path(data.FindItemByPath(path, false, true)));
    EXPECT_TRUE(data.log.empty());
    EXPECT_EQ("a/b/c", data.Path(data.FindItemByPath(path, true, true)));
    EXPECT_EQ((std::vector<std::string>{"expanding a 1", "expanding a/b 1"}), data.log);
    // The announcement is all: nothing is expanded by finding.
    EXPECT_EQ("", Expanded(data));

    // A hook that fills on demand makes the rest of the path findable.
    data.log.clear();
    data.onExpanding = [&](KvReportCtrlItem* item, bool) {
        if (data.Path(item) == "e" && !item->GetChildCount())
            Build(data, "f", item);
    };
    EXPECT_EQ("e/f", data.Path(data.FindItemByPathText(L"e\\f", L"\\", true, true)));
    EXPECT_EQ(nullptr, data.FindItemByPathText(L"a\\B", L"\\", false, true));
    EXPECT_EQ("a/b", data.Path(data.FindItemByPathText(L"a\\B", L"\\", false, false)));
    EXPECT_EQ(nullptr, data.FindItemByPathText(L"", L"\\", false, false));
    EXPECT_EQ(nullptr, data.FindItemByPath(KvStringArray(), false, false));
    EXPECT_EQ("a/d", data.Path(data.FindItemByPathText(L"a/d", L"/", false, true)));
}

TEST(ReportFind, ItemPathsBothWaysRound)
{
    TestData data;
    Build(data, "a(b(c))");
    KvStringArray path;
    path.Add(L"left over");
    data.GetItemPath(At(data, "a/b/c"), path, false);
    EXPECT_EQ("a|b|c", kvtest::Narrow(path.Join(L"|")));
    data.GetItemPath(At(data, "a/b/c"), path, true);
    EXPECT_EQ("c|b|a", kvtest::Narrow(path.Join(L"|")));
    EXPECT_EQ("a\\b\\c", kvtest::Narrow(data.GetItemPathText(At(data, "a/b/c"))));
    EXPECT_EQ("a", kvtest::Narrow(data.GetItemPathText(At(data, "a"))));
    EXPECT_EQ("", kvtest::Narrow(data.GetItemPathText(data.GetRoot())));
    EXPECT_EQ("", kvtest::Narrow(data.GetItemPathText(nullptr)));
}

TEST(ReportFind, TypeAheadCyclesAndPrefersTheStartLevel)
{
    TestData data;
    Build(data, "apple(avocado) banana(apricot) cherry almond");
    data.ExpandAll(1);
    struct Case
    {
        const char* what;
        const wchar_t* text;
        const char* start;
        const char* found;
    } cases[] = {
        {"one letter moves on from a match", L"a", "apple", "almond"},
        {"and wraps to the first", L"a", "almond", "apple"},
        {"starting between matches", L"c", "apple", "cherry"},
        {"the only match finds itself after a round", L"c", "cherry", "cherry"},
        {"a longer text starts at the start item", L"ap", "apple", "apple"},
        {"a longer text moves on when it has to", L"al", "apple", "almond"},
        {"case and leading punctuation are ignored", L"(BAN", "cherry", "banana"},
        {"a deeper match when the level has none", L"avo", "banana", "apple/avocado"},
        {"a shallower match from a deep start", L"ch", "apple/avocado", "cherry"},
        {"the start's level wins over a nearer deeper one", L"a", "banana", "almond"},
        {"nothing matches", L"z", "apple", "(null)"},
        {"no start: from the first item", L"b", nullptr, "banana"},
    };
    for (const Case& c : cases)
    {
        KvReportCtrlItem* start = c.start ? At(data, c.start) : nullptr;
        EXPECT_EQ(c.found, data.Path(data.FindItemByPrefix(c.text, start))) << c.what;
    }
}

TEST(ReportFind, TypeAheadFoldsUnicodeLetters)
{
    TestData data;
    KvReportCtrlItem* rock = data.InsertItem(nullptr, L"Rock", -1, 0, KvReportCtrlData::InsertLast);
    KvReportCtrlItem* genre = data.InsertItem(nullptr, L"\u0416\u0430\u043D\u0440", -1, 0, KvReportCtrlData::InsertLast);
    KvReportCtrlItem* summer = data.InsertItem(nullptr, L"\u00C9t\u00E9", -1, 0, KvReportCtrlData::InsertLast);
    EXPECT_EQ(genre, data.FindItemByPrefix(L"\u0436", rock));      // Жанр by ж
    EXPECT_EQ(genre, data.FindItemByPrefix(L"\u0436\u0430", rock));
    EXPECT_EQ(summer, data.FindItemByPrefix(L"\u00E9", rock));     // Été by é
    EXPECT_EQ(nullptr, data.FindItemByPrefix(L"e", rock));
}

TEST(ReportFind, TypeAheadEntersCollapsedItemsOnlyWhenAsked)
{
    TestData data;
    Build(data, "a(ab) b(bb) c");
    data.SetExpandable(At(data, "c"), true);
    EXPECT_EQ("(null)", data.Path(data.FindItemByPrefix(L"bb", At(data, "a"))));
    EXPECT_TRUE(data.log.empty());
    data.SetTypeAheadExpands(true);
    EXPECT_EQ("b/bb", data.Path(data.FindItemByPrefix(L"bb", At(data, "a"))));
    EXPECT_EQ((std::vector<std::string>{"expanding a 1", "expanding b 1", "expanding c 1"}), data.log);
    // Filled on demand while passing.
    data.log.clear();
    data.onExpanding = [&](KvReportCtrlItem* item, bool) {
        if (data.Path(item) == "c" && !item->GetChildCount())
            Build(data, "cq", item);
    };
    EXPECT_EQ("c/cq", data.Path(data.FindItemByPrefix(L"cq", At(data, "b/bb"))));
    EXPECT_EQ(std::vector<std::string>{"expanding c 1"}, data.log);
    EXPECT_EQ("", Expanded(data));
}

TEST(ReportFind, UniqueChildTextsCountUp)
{
    struct Case
    {
        const char* children;  // separated by "|"
        const wchar_t* text;
        const char* unique;
    } cases[] = {
        {"X", L"X", "X (1)"},
        {"X|X (1)", L"X", "X (2)"},
        {"X (1)|X", L"X", "X (2)"},  // the scan starts again from the first child
        {"x", L"X", "X (1)"},        // compared ignoring case
        {"X (3)|X", L"X", "X (1)"},
        {"A (9)|A (10)", L"A (9)", "A (11)"},
        {"Y", L"X", "X"},
        {"", L"X", "X"},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, "p");
        KvReportCtrlItem* p = At(data, "p");
        std::string names = c.children;
        for (size_t start = 0; !names.empty() && start <= names.size();)
        {
            size_t bar = names.find('|', start);
            if (bar == std::string::npos)
                bar = names.size();
            data.InsertItem(p, FromUTF8(names.substr(start, bar - start)), -1, 0, KvReportCtrlData::InsertLast);
            start = bar + 1;
        }
        EXPECT_EQ(c.unique, kvtest::Narrow(data.MakeUniqueChildText(p, c.text))) << c.children;
    }
}

TEST(ReportFind, ExpandedPathsAreSavedAndRestored)
{
    TestData data;
    Build(data, "a(b(c) d(e)) f(g)");
    data.SetExpandable(At(data, "a/b/c"), true);
    data.ExpandItem(At(data, "a"), 1, false);
    data.ExpandItem(At(data, "a/d"), 1, false);
    KvStringArray expanded, collapsed;
    data.GetExpandedPaths(expanded, true, true);
    data.GetExpandedPaths(collapsed, false, true);
    EXPECT_EQ("a|a\\d", kvtest::Narrow(expanded.Join(L"|")));
    EXPECT_EQ("a\\b|a\\b\\c|f", kvtest::Narrow(collapsed.Join(L"|")));
    data.GetExpandedPaths(collapsed, false, false);
    EXPECT_EQ(6, collapsed.GetCount());

    data.CollapseAll();
    data.ExpandItem(At(data, "f"), 1, false);
    data.scrollChanges = 0;
    data.SetExpandedPaths(expanded, true, 0);
    EXPECT_EQ("a a/d", Expanded(data));
    // Everything else was collapsed first; one content change for all.
    EXPECT_EQ(1, data.scrollChanges);
    // The other way round from the second path on: everything expanded
    // (the empty Expandable item loses the flag), then a\d collapsed.
    data.SetExpandedPaths(expanded, false, 1);
    EXPECT_EQ("a a/b f", Expanded(data));
    EXPECT_FALSE(At(data, "a/b/c")->HasFlag(KvReportItemFlags::Expandable));
}

}  // namespace
