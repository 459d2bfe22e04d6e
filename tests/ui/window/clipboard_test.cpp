// The clipboard on Xvfb, shared with other programs: xclip and xsel read
// what the toolkit copied (while its event loop runs) and copy what it
// pastes, in both targets and with INCR transfers of large texts; cut
// buffer 0 is still written and is the fallback when no program owns the
// clipboard; a copy that cannot be stored keeps the old clipboard.
#include "UITestSupport.h"

#include "ui/window/KvClipboard.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cwchar>
#include <string>

using namespace kvtest;

namespace {

// "Grüße 😀 𝄞 日本" and a line break, as UTF-8.
const char kMixedUTF8[] = "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e \xe6\x97\xa5\xe6\x9c\xac\r\n";
// The same as other programs get it and as it is pasted: an LF break.
const char kMixedLF[] = "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e \xe6\x97\xa5\xe6\x9c\xac\n";

KvString FromUTF8(const std::string& bytes)
{
    KvString text;
    text.SetUTF8(bytes.data(), int(bytes.size()));
    return text;
}

std::string ToUTF8(const KvString& text)
{
    KvUTF8Text bytes(text);
    return std::string(bytes.GetText(), size_t(bytes.GetLength()));
}

class ClipboardTest : public UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        m_other = Connect();
        ASSERT_NE(nullptr, m_other);
    }

    void TearDown() override
    {
        for (pid_t pid : m_servers)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        m_servers.clear();
        UIXTest::TearDown();
    }

    static bool Have(const char* tool) { return RunQuiet({"which", tool}) == 0; }

    // Cut buffer 0 as another client sees it.
    std::string FetchFromOtherClient()
    {
        int bytes = 0;
        char* data = XFetchBytes(m_other, &bytes);
        std::string text = data ? std::string(data, size_t(bytes)) : std::string();
        if (data)
            XFree(data);
        return text;
    }

    Window OwnerSeenByOtherClient()
    {
        return XGetSelectionOwner(m_other, XInternAtom(m_other, "CLIPBOARD", False));
    }

    // What the program prints for the clipboard while the loop serves it.
    std::string ReadWith(const std::vector<std::string>& args)
    {
        const std::string out = m_dir.File("out");
        EXPECT_EQ(0, RunPumping(args, out)) << args[0];
        return ReadFile(out);
    }

    // A program that owns the clipboard with the bytes until TearDown.
    void CopyWith(std::vector<std::string> args, const std::string& bytes)
    {
        const std::string in = m_dir.File("in" + std::to_string(m_servers.size()));
        WriteFile(in, bytes);
        ProgramIO io;
        io.inFile = in;
        io.quiet = true;
        const Window before = OwnerSeenByOtherClient();
        const pid_t pid = Spawn(args, io);
        ASSERT_GT(pid, 0);
        m_servers.push_back(pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (OwnerSeenByOtherClient() == before || OwnerSeenByOtherClient() == None)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << args[0] << " took no clipboard";
            usleep(5000);
        }
    }

    Display* m_other = nullptr;
    TempDir m_dir{"kvclip"};
    std::vector<pid_t> m_servers;
};

TEST_F(ClipboardTest, OtherProgramsReadWhatWasCopied)
{
    if (Stopped())
        return;
    const KvString text = FromUTF8(kMixedUTF8);
    ASSERT_TRUE(SetClipboardText(text, false));
    EXPECT_TRUE(KvClipboardIsOwner());
    KvString back(L"old");
    ASSERT_TRUE(GetClipboardText(back));
    EXPECT_TRUE(back == FromUTF8(kMixedLF));
    EXPECT_EQ(kMixedLF, FetchFromOtherClient());  // cut buffer 0 as well
    if (Have("xclip"))
    {
        EXPECT_EQ(kMixedLF, ReadWith({"xclip", "-o", "-selection", "clipboard"}));
        EXPECT_EQ("TARGETS\nTIMESTAMP\nUTF8_STRING\nSTRING\n",
                  ReadWith({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}));
        // STRING is Latin-1: what it cannot hold becomes "?".
        EXPECT_EQ("Gr\xfc\xdf" "e ? ? ??\n", ReadWith({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}));
    }
    if (Have("xsel"))
    {
        EXPECT_EQ(kMixedLF, ReadWith({"xsel", "--clipboard", "--output"}));
    }
}

TEST_F(ClipboardTest, WhatOtherProgramsCopiedIsPasted)
{
    if (Stopped())
        return;
    if (!Have("xclip") || !Have("xsel"))
        GTEST_SKIP() << "xclip or xsel is not installed";
    ASSERT_TRUE(SetClipboardText(L"ours", false));
    // The password a browser copied: the clipboard, not the cut buffer.
    CopyWith({"xclip", "-selection", "clipboard", "-i", "-quiet"}, kMixedUTF8);
    ASSERT_TRUE(PumpUntil([] { return !KvClipboardIsOwner(); }));
    KvString text;
    ASSERT_TRUE(GetClipboardText(text));
    // CR LF from another program reads as LF.
    EXPECT_EQ(kMixedLF, ToUTF8(text));
    EXPECT_EQ("ours", FetchFromOtherClient());

    CopyWith({"xsel", "--nodetach", "--clipboard", "--input"}, "from xsel");
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"from xsel");

    // An owner that offers only STRING (Latin-1).
    CopyWith({"xclip", "-selection", "clipboard", "-t", "STRING", "-i", "-quiet"}, "Gr\xfc\xdf" "e");
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"Gr\u00fc\u00dfe");
}

TEST_F(ClipboardTest, LargeTextsTravelInSteps)
{
    if (Stopped())
        return;
    // And back: 3 MiB from xclip, which sends it in INCR steps too.
    if (Have("xclip"))
    {
        const std::string theirs(3 * 1024 * 1024, 'q');
        CopyWith({"xclip", "-selection", "clipboard", "-i", "-quiet"}, theirs);
        KvString text;
        ASSERT_TRUE(GetClipboardText(text));
        EXPECT_EQ(int(theirs.size()), text.GetLength());
        EXPECT_TRUE(ToUTF8(text) == theirs);
    }
    // 4 Mi characters of two UTF-8 bytes each: 8 MiB, above one request.
    const int limit = KV_CLIPBOARD_MAX_BYTES / 4;
    ASSERT_EQ(4194304, limit);
    const std::wstring zhe(size_t(limit), L'\u0436');
    const KvString big(zhe.c_str(), limit);
    ASSERT_TRUE(SetClipboardText(big, false));
    const std::string bytes = ToUTF8(big);
    ASSERT_EQ(size_t(2 * limit), bytes.size());
    EXPECT_TRUE(FetchFromOtherClient() == bytes);
    if (Have("xclip"))
    {
        EXPECT_TRUE(ReadWith({"xclip", "-o", "-selection", "clipboard"}) == bytes);
    }
    if (Have("xsel"))
    {
        EXPECT_TRUE(ReadWith({"xsel", "--clipboard", "--output"}) == bytes);
    }

}

TEST_F(ClipboardTest, ACopyThatCannotBeStoredKeepsTheOldClipboard)
{
    if (Stopped())
        return;
    const int limit = KV_CLIPBOARD_MAX_BYTES / 4;
    const std::wstring bs(size_t(limit) + 1, L'b');
    const KvString tooBig(bs.c_str(), limit + 1);

    ASSERT_TRUE(SetClipboardText(L"kept", false));
    EXPECT_FALSE(SetClipboardText(tooBig, false));
    EXPECT_FALSE(SetClipboardText(tooBig, true));
    KvString text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"kept");
    EXPECT_EQ("kept", FetchFromOtherClient());

    // Another program's text stays too, and it stays the owner.
    if (Have("xclip"))
    {
        CopyWith({"xclip", "-selection", "clipboard", "-i", "-quiet"}, "theirs");
        const Window owner = OwnerSeenByOtherClient();
        EXPECT_FALSE(SetClipboardText(tooBig, false));
        EXPECT_EQ(owner, OwnerSeenByOtherClient());
        ASSERT_TRUE(GetClipboardText(text));
        EXPECT_TRUE(text == L"theirs");
    }
}

TEST_F(ClipboardTest, CutBufferZeroIsTheFallbackAndClearingEmptiesBoth)
{
    if (Stopped())
        return;
    ASSERT_TRUE(SetClipboardText(L"first", false));
    ASSERT_TRUE(SetClipboardText(L"second", true));  // keep-existing still replaces
    KvString text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"second");

    EXPECT_FALSE(ClearClipboard());
    EXPECT_EQ(Window(None), OwnerSeenByOtherClient());
    text = L"x";
    EXPECT_TRUE(GetClipboardText(text));  // nothing anywhere: empty and true
    EXPECT_TRUE(text.IsEmpty());

    // No owner: an older program's cut buffer is read.
    XStoreBytes(m_other, "from a cut buffer", 17);
    XSync(m_other, False);
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_TRUE(text == L"from a cut buffer");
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
    EXPECT_FALSE(KvClipboardIsOwner());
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

TEST(ClipboardNoDisplayTest, WithoutADisplayNothingIsStored)
{
    ScopedDisplay none(nullptr);
    KvUI ui;
    KvScopedUI scoped(&ui);
    KvString text(L"x");
    EXPECT_FALSE(SetClipboardText(L"lost", false));
    EXPECT_FALSE(GetClipboardText(text));
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
