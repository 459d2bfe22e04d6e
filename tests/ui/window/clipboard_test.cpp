// The clipboard on Xvfb: text in cut buffer 0 as UTF-8 (read back by a
// second X connection), the size rule, keep-existing, and HTML that is
// never read or stored.
#include "UITestSupport.h"

#include "ui/window/KvClipboard.h"

#include <cwchar>
#include <string>

using namespace kvtest;

namespace {

class ClipboardTest : public UIXTest
{
protected:
    // Cut buffer 0 as another client sees it.
    std::string FetchFromOtherClient()
    {
        Display* other = Connect();
        int bytes = 0;
        char* data = XFetchBytes(other, &bytes);
        std::string text = data ? std::string(data, size_t(bytes)) : std::string();
        if (data)
            XFree(data);
        return text;
    }
};

TEST_F(ClipboardTest, TextOutsideTheBasicPlaneRoundTripsAsUTF8)
{
    if (Stopped())
        return;
    const KvString text(L"Gr\u00fc\u00dfe \U0001F600 \U0001D11E \u65e5\u672c\r\n");
    ASSERT_TRUE(SetClipboardText(text, false));
    KvString back(L"old");
    ASSERT_TRUE(GetClipboardText(back));
    EXPECT_TRUE(back == text);
    EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e \xe6\x97\xa5\xe6\x9c\xac\r\n",
              FetchFromOtherClient());
}

TEST_F(ClipboardTest, FourMebiCharactersAreStoredAndOneMoreIsRefused)
{
    if (Stopped())
        return;
    const int limit = KV_CLIPBOARD_MAX_BYTES / 4;
    ASSERT_EQ(4194304, limit);
    const std::wstring as(size_t(limit), L'a');
    const KvString big(as.c_str(), limit);
    ASSERT_TRUE(SetClipboardText(big, false));
    EXPECT_EQ(size_t(limit), FetchFromOtherClient().size());

    ASSERT_TRUE(SetClipboardText(L"kept", false));
    const std::wstring bs(size_t(limit) + 1, L'b');
    const KvString tooBig(bs.c_str(), limit + 1);
    EXPECT_FALSE(SetClipboardText(tooBig, false));
    EXPECT_FALSE(SetClipboardText(tooBig, true));
    EXPECT_EQ("kept", FetchFromOtherClient());
}

TEST_F(ClipboardTest, KeepExistingStillReplacesAndClearingEmpties)
{
    if (Stopped())
        return;
    ASSERT_TRUE(SetClipboardText(L"first", false));
    ASSERT_TRUE(SetClipboardText(L"second", true));
    KvString text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"second");

    EXPECT_FALSE(ClearClipboard());
    text = L"x";
    EXPECT_TRUE(GetClipboardText(text));  // an empty cut buffer: empty and true
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ClipboardTest, HTMLIsNeverReadNorStored)
{
    if (Stopped())
        return;
    ASSERT_TRUE(SetClipboardText(L"plain", false));
    KvString html(L"leftover");
    EXPECT_FALSE(GetClipboardHTML(html));
    EXPECT_TRUE(html.IsEmpty());
    EXPECT_FALSE(SetClipboardHTML(L"<b>bold</b>", true));
    EXPECT_EQ("plain", FetchFromOtherClient());  // kept
    EXPECT_FALSE(SetClipboardHTML(L"<b>bold</b>", false));
    EXPECT_EQ("", FetchFromOtherClient());  // cleared, nothing stored
}

TEST(ClipboardHTMLTest, TheOffsetsPointAtTheirMarkers)
{
    // A fragment that holds a marker itself cannot move the offsets.
    const KvString fragment(L"<i>x</i> StartHTML:00000000\r\n <!--EndFragment -->");
    const KvString html = MakeClipboardHTML(fragment);
    auto number = [&](const wchar_t* label) {
        const int at = html.Find(label);
        return at < 0 ? -1 : KvString(html.GetString() + at + int(wcslen(label))).ToInt();
    };
    auto startsWith = [&](int at, const wchar_t* text) {
        return at >= 0 && at < html.GetLength() && wcsncmp(html.GetString() + at, text, wcslen(text)) == 0;
    };
    EXPECT_EQ(0, html.Find(L"Version:0.9\r\nStartHTML:"));
    EXPECT_TRUE(startsWith(number(L"StartHTML:"), L"<html>\r\n<body>\r\n"));
    EXPECT_TRUE(startsWith(number(L"StartFragment:"), L"<!--StartFragment -->\r\n<i>x</i>"));
    EXPECT_TRUE(startsWith(number(L"EndFragment:"), L"<!--EndFragment -->\r\n</body>"));
    EXPECT_TRUE(startsWith(number(L"EndHTML:"), L"</html>"));
    EXPECT_EQ(html.GetLength() - 7, number(L"EndHTML:"));
    EXPECT_TRUE(startsWith(html.GetLength() - 7, L"</html>"));
}

}  // namespace
