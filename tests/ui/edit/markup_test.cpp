// The markup of rich edit fields: tags read and written, units read one by
// one (entities, line breaks, stray end tags), the open elements at an
// offset, the visible characters with their map, the markup of a range and
// the removal of empty elements, and what a link click opens.
#include "EditTestSupport.h"

#include "common/KvTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kvtest;

namespace {

std::string Attributes(const KvEditCtrlTag& tag)
{
    std::string all;
    for (int i = 0; i < tag.attributes.GetCount(); ++i)
        all += (i ? " " : "") + Narrow(tag.attributes[i]->name) + "=[" + Narrow(tag.attributes[i]->value) + "]";
    return all;
}

TEST(EditTagTest, ParsingTakesNamesAndValuesAsWritten)
{
    struct Case
    {
        const wchar_t* markup;
        const char* name;
        const char* attributes;
        int end;  // where the position ends
    } cases[] = {
        {L"<a href=x title=\"A B\">link", "a", "href=[x] title=[A B]", 22},
        {L"<f hidden>", "f", "", 10},
        {L"<font size=\"150%\" color=\"FF0000\">", "font", "size=[150%] color=[FF0000]", 33},
        {L"<x a=\"1\" a=\"2\">", "x", "a=[1] a=[2]", 15},
        // Single quotes are ordinary characters; a name without "=" is dropped.
        {L"<a href='x y'>", "a", "href=['x]", 14},
        // ">" ends the tag even inside a quoted value.
        {L"<a title=\"x>y\">", "a", "title=[x]", 12},
        // Unterminated: the tag runs to the end of the text.
        {L"<b class=z", "b", "class=[z]", 10},
        {L"<>", "", "", 2},
        {L"<Em>", "Em", "", 4},
    };
    for (const Case& c : cases)
    {
        KvEditCtrlTag tag;
        int position = 0;
        ASSERT_TRUE(tag.Parse(c.markup, &position)) << Narrow(c.markup);
        EXPECT_EQ(c.name, Narrow(tag.name)) << Narrow(c.markup);
        EXPECT_EQ(c.attributes, Attributes(tag)) << Narrow(c.markup);
        EXPECT_EQ(c.end, position) << Narrow(c.markup);
        EXPECT_EQ(0, tag.sourcePos);
    }

    KvEditCtrlTag tag;
    int position = 0;
    EXPECT_FALSE(tag.Parse(KvString(L"x<b>"), &position));
    EXPECT_EQ(0, position);
    position = 1;
    ASSERT_TRUE(tag.Parse(KvString(L"x<b>"), &position));
    EXPECT_EQ(1, tag.sourcePos);
}

TEST(EditTagTest, LookupTakesTheLastValueOfANameInAnyCase)
{
    KvEditCtrlTag tag;
    ASSERT_TRUE(tag.ParseText(L"<a HREF=\"one\" href=\"two\" title=\"t\">"));
    EXPECT_EQ("two", Narrow(tag.GetAttribute(L"Href")));
    EXPECT_EQ("t", Narrow(tag.GetAttribute(L"TITLE")));
    EXPECT_TRUE(tag.GetAttribute(L"name").IsEmpty());
    EXPECT_TRUE(tag.IsNamed(L"A"));
}

TEST(EditTagTest, WritingGivesTheSystemsForm)
{
    KvEditCtrlTag font(L"font");
    font.AddAttribute(L"size", L"150%");
    font.AddAttribute(L"color", L"FF0000");
    EXPECT_EQ("<font size=\"150%\" color=\"FF0000\">", Narrow(font.GetOpenText()));
    EXPECT_EQ("</font>", Narrow(font.GetCloseText()));
    EXPECT_EQ("<font size=\"150%\" color=\"FF0000\">x</font>", Narrow(font.Wrap(L"x")));
    EXPECT_EQ(-1, font.sourcePos);

    // Nothing is escaped; a tag without a name writes nothing.
    KvEditCtrlTag link(L"a");
    link.AddAttribute(L"href", L"a&b<c");
    EXPECT_EQ("<a href=\"a&b<c\">", Narrow(link.GetOpenText()));
    KvEditCtrlTag empty;
    empty.AddAttribute(L"x", L"1");
    EXPECT_TRUE(empty.GetOpenText().IsEmpty());
    EXPECT_TRUE(empty.GetCloseText().IsEmpty());
    EXPECT_EQ("y", Narrow(empty.Wrap(L"y")));
}

// The units of a markup text, one per entry: "c" and the character, "<" or
// "</" and the name of a tag, "</?" for an end tag whose element was not
// open, "-" for a unit that shows nothing.
std::string Units(const wchar_t* markup, bool designView)
{
    KvEditCtrlData model;
    model.designView = designView;
    KvEditCtrlMarkupReader reader(&model);
    const KvString text(markup);
    std::string all;
    int position = 0;
    while (position < text.GetLength())
    {
        const int before = position;
        wchar_t character = 0;
        KvEditCtrlMarkupUnit unit;
        reader.ReadUnit(text, &position, &character, &unit);
        EXPECT_GT(position, before);
        std::string one;
        switch (unit.kind)
        {
        case KvEditCtrlMarkupUnit::StartTag:
            one = "<" + Narrow(unit.name);
            EXPECT_EQ(before, unit.tag->sourcePos);
            break;
        case KvEditCtrlMarkupUnit::EndTagOpen:
            one = "</" + Narrow(unit.name);
            EXPECT_TRUE(unit.tag && unit.tag->IsNamed(unit.name));
            break;
        case KvEditCtrlMarkupUnit::EndTagStray:
            one = "</?" + Narrow(unit.name);
            EXPECT_EQ(nullptr, unit.tag);
            break;
        default:
            if (character == L'\n')
                one = "br";
            else if (character == 0)
                one = "-";
            else
                one = "c" + Narrow(KvString(&character, 1));
        }
        all += (all.empty() ? "" : " ") + one + "@" + std::to_string(before);
    }
    EXPECT_EQ(text.GetLength(), position);
    return all;
}

TEST(EditMarkupReaderTest, UnitsOfMarkup)
{
    struct Case
    {
        const wchar_t* markup;
        const char* units;
    } cases[] = {
        {L"x&amp;y<br />z", "cx@0 c&@1 cy@6 br@7 cz@13"},
        // Unknown entities are ordinary characters.
        {L"&nbsp;", "c&@0 cn@1 cb@2 cs@3 cp@4 c;@5"},
        {L"&QUOT;&Lt;&gt;&amp", "c\"@0 c<@6 c>@10 c&@14 ca@15 cm@16 cp@17"},
        {L"<b>x</b></i>", "<b@0 cx@3 </b@4 </?i@8"},
        {L"<B>x</b>", "<B@0 cx@3 </b@4"},
        // A break is "<br", spaces and at most one "/", then ">", in any case.
        {L"a<br>xy", "ca@0 br@1 cx@5 cy@6"},
        {L"<BR/><br  / ><Br >", "br@0 br@5 br@13"},
        {L"<br//>", "<br//@0"},
        {L"<bright>x</bright>", "<bright@0 cx@8 </bright@9"},
        {L"<br x>a", "<br@0 ca@6"},
        {L"<br", "<br@0"},
        // A raw line break shows nothing in design view.
        {L"a\r\nb", "ca@0 -@1 -@2 cb@3"},
        // Unterminated tags end at the end of the text.
        {L"a<b c=\"d", "ca@0 <b@1"},
        {L"a</b", "ca@0 </?b@1"},
        {L"<", "<@0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.units, Units(c.markup, true)) << Narrow(c.markup);
    EXPECT_EQ("ca@0 c\r@1 br@2 cb@3", Units(L"a\r\nb", false));
}

TEST(EditMarkupReaderTest, ReadingUpToAnOffsetLeavesTheElementsOpenThere)
{
    const KvString markup(L"<a href=\"u\" title=\"T\">li<b>nk</b></a> after");
    struct Case
    {
        int offset;
        int openCount;
        const char* innermost;
    } cases[] = {
        {-1, 0, ""}, {0, 1, "a"}, {22, 1, "a"}, {25, 2, "b"}, {28, 2, "b"}, {29, 1, "a"}, {36, 0, ""}, {100, 0, ""},
    };
    for (const Case& c : cases)
    {
        KvEditCtrlMarkupReader reader(nullptr);
        reader.ReadUpTo(markup, c.offset);
        ASSERT_EQ(c.openCount, reader.open.GetCount()) << c.offset;
        if (c.openCount)
        {
            EXPECT_EQ(c.innermost, Narrow(reader.open[c.openCount - 1]->name)) << c.offset;
        }
    }
    KvEditCtrlMarkupReader reader(nullptr);
    reader.ReadUpTo(markup, 25);
    EXPECT_EQ(0, reader.FindOpen(L"A"));
    EXPECT_EQ(1, reader.FindOpen(L"b"));
    EXPECT_EQ(-1, reader.FindOpen(L"i"));
    EXPECT_EQ("T", Narrow(reader.GetOpen(L"a")->GetAttribute(L"title")));
    EXPECT_FALSE(reader.CloseElement(L"i", true));
    EXPECT_TRUE(reader.CloseElement(L"a", true));
    EXPECT_EQ(1, reader.open.GetCount());
    EXPECT_EQ("a", Narrow(reader.closed[reader.closed.GetCount() - 1]->name));
    EXPECT_TRUE(reader.CloseElement(L"B", false));
    EXPECT_EQ(0, reader.open.GetCount());
    reader.Clear();
    EXPECT_EQ(0, reader.closed.GetCount());
}

TEST(EditMarkupTest, PlainTextWithItsMap)
{
    KvNumberArray<int> map;
    EXPECT_EQ("x&y\nz", Narrow(MarkupToPlainText(L"x&amp;y<br />z", &map)));
    const int expected[] = {0, 1, 6, 7, 13, 14};
    ASSERT_EQ(6, map.GetCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], map[i]) << i;
    // Source to text: the character produced there, or the next one.
    EXPECT_EQ(0, MarkupTextIndexOf(map, 0));
    EXPECT_EQ(2, MarkupTextIndexOf(map, 2));
    EXPECT_EQ(2, MarkupTextIndexOf(map, 6));
    EXPECT_EQ(4, MarkupTextIndexOf(map, 13));
    EXPECT_EQ(5, MarkupTextIndexOf(map, 14));
    EXPECT_EQ(5, MarkupTextIndexOf(map, 99));

    EXPECT_EQ("bold text", Narrow(MarkupToPlainText(L"<b>bold</b> <!x><i>text</i>", nullptr)));
    EXPECT_EQ("ab", Narrow(MarkupToPlainText(L"a\r\n<u>b", &map)));
    ASSERT_EQ(3, map.GetCount());
    EXPECT_EQ(6, map[1]);
    EXPECT_EQ("", Narrow(MarkupToPlainText(L"", &map)));
    ASSERT_EQ(1, map.GetCount());
    EXPECT_EQ(0, map[0]);
}

TEST(EditMarkupTest, RangesStandAlone)
{
    struct Case
    {
        const wchar_t* markup;
        int start;
        int end;
        const char* range;
    } cases[] = {
        {L"<b>x</b>", 0, 8, "<b>x</b>"},
        {L"<b>x</b>", 3, 4, "<b>x</b>"},
        {L"<i>a<b>bc</b>d</i>", 8, 9, "<i><b>c</b></i>"},
        {L"<i>a<b>bc</b>d</i>", 3, 14, "<i>a<b>bc</b>d</i>"},
        {L"a<b>x</b>y", 0, 1, "a"},
        {L"a<b>x</b>y", 9, 10, "y"},
        // A start tag at the end of the range is closed again.
        {L"ab<u>c</u>", 1, 5, "b<u></u>"},
        // Beyond the end of the text the open elements are still closed.
        {L"<b>xy", 3, 99, "<b>xy</b>"},
        {L"<b>x</b>", 4, 4, ""},
        {L"<b>x</b>", 8, 9, ""},
        // A stray end tag is copied as it is.
        {L"x</i>y", 0, 6, "x</i>y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.range, Narrow(GetMarkupRange(c.markup, c.start, c.end)))
            << Narrow(c.markup) << " " << c.start << "-" << c.end;
}

TEST(EditMarkupTest, EmptyElementsGoOnePassAtATime)
{
    struct Case
    {
        const wchar_t* markup;
        const char* after;
        bool removed;
    } cases[] = {
        {L"a<b></b>c", "ac", true},
        {L"<i><b></b></i>", "<i></i>", true},
        {L"<i></i>", "", true},
        {L"<b>x</b>", "<b>x</b>", false},
        {L"<b><br /></b>", "<b><br /></b>", false},
        {L"<b>&amp;</b><u></u><i></I>", "<b>&amp;</b>", true},
        {L"<font size=\"75%\"></font>x", "x", true},
        // An end tag between keeps the element: "<b><i></b></i>" loses no tag.
        {L"<b><i></b></i>", "<b><i></b></i>", false},
        {L"<b>\n</b>", "<b>\n</b>", false},
        {L"</b><b>", "</b><b>", false},
        {L"", "", false},
    };
    for (const Case& c : cases)
    {
        KvString markup(c.markup);
        EXPECT_EQ(c.removed, RemoveEmptyElements(nullptr, markup)) << Narrow(c.markup);
        EXPECT_EQ(c.after, Narrow(markup)) << Narrow(c.markup);
    }
}

TEST(EditMarkupTest, RemovingEmptyElementsMovesTheSelectionWithTheText)
{
    struct Case
    {
        int caret;
        int anchor;
        int caretAfter;
        int anchorAfter;
    } cases[] = {
        // "x<b></b>y<i></i>z": the two empty elements stand at 1-8 and 9-16.
        {0, 1, 0, 1}, {4, 8, 1, 1}, {9, 17, 2, 3}, {12, 18, 2, 4},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.designView = true;
        model.Put(L"x<b></b>y<i></i>z", c.caret, c.anchor);
        KvString markup = model.GetText(false, KvEditCtrlData::TextModel);
        ASSERT_TRUE(RemoveEmptyElements(&model, markup));
        EXPECT_EQ("xyz", Narrow(markup));
        EXPECT_EQ(c.caretAfter, model.Caret()) << c.caret;
        EXPECT_EQ(c.anchorAfter, model.Anchor()) << c.anchor;
    }
}

TEST(EditMarkupTest, ALinkClickOpensTheInnermostLinksTarget)
{
    TempDir bin("kvedit-opener");
    const std::string record = bin.File("args");
    WriteFile(bin.File("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp'\nmv '" + record +
                                        ".tmp' '" + record + "'\n");
    chmod(bin.File("xdg-open").c_str(), 0755);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);

    RecordingModel model;
    model.designView = true;
    const KvString markup(L"<a href=\"https://one.example/\">o<a href=\"https://two.example/x\">t</a>o</a> plain");
    {
        KvEditCtrlMarkupReader reader(&model);
        reader.ReadUpTo(markup, markup.Find(L">t<") + 1);
        EXPECT_TRUE(model.OnLinkClicked(&reader));
    }
    std::string args;
    for (int i = 0; i < 100 && args.empty(); ++i)
    {
        usleep(20000);
        args = ReadFile(record);
    }
    EXPECT_EQ("https://two.example/x\n", args);
    {
        KvEditCtrlMarkupReader reader(&model);
        reader.ReadUpTo(markup, markup.GetLength() - 2);
        EXPECT_FALSE(model.OnLinkClicked(&reader));
    }
    {
        // Only web and mail addresses are opened.
        KvEditCtrlMarkupReader reader(&model);
        const KvString local(L"<a href=\"file:///etc/passwd\">x</a>");
        reader.ReadUpTo(local, local.Find(L">x<") + 1);
        ASSERT_NE(nullptr, reader.GetOpen(L"a"));
        EXPECT_FALSE(model.OnLinkClicked(&reader));
    }
    EXPECT_FALSE(model.OnLinkClicked(nullptr));
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
