// Folder tokens: put in on reading, put back on writing, value references,
// and protected values that must come through untouched.
#include "settings/COptionsHelperTokenReplacer.h"

#include "core/KvTextConvert.h"
#include "settings/CSettingsFile.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "system/KvFileSystem.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kvtest::TakeText;
using kvtest::W;

class TokensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvtokens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        Save("HOME", m_oldHome);
        Save("QUORVANE_INSTALL_DIR", m_oldInstall);
        setenv("HOME", m_home.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (m_home + "/install").c_str(), 1);
        KvFileSystem::SetAppdataPath(L"");
        KvString path;
        path.SetUTF8((m_home + "/Settings/User Settings.ini").c_str());
        m_file.reset(new CSettingsFile(KvFilename(path)));
        m_replacer.reset(new COptionsHelperTokenReplacer());
        m_helper.reset(new CSettingsFileOptionsHelper(m_replacer.get(), L"Properties", m_file.get()));
        m_music = W(KvFileSystem::GetDirectoryMusic());
    }
    void TearDown() override
    {
        m_helper.reset();
        m_replacer.reset();
        m_file.reset();
        KvFileSystem::SetAppdataPath(L"");
        Restore("HOME", m_oldHome);
        Restore("QUORVANE_INSTALL_DIR", m_oldInstall);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    static void Save(const char* name, std::string& out)
    {
        const char* v = getenv(name);
        out = v ? std::string(1, '=') + v : std::string();
    }
    static void Restore(const char* name, const std::string& saved)
    {
        if (saved.empty())
            unsetenv(name);
        else
            setenv(name, saved.c_str() + 1, 1);
    }
    std::wstring Stored(const wchar_t* name)
    {
        return W(m_file->GetValue(L"Properties", name, L"<missing>"));
    }
    std::wstring Read(const wchar_t* name, int flags, const wchar_t* def = L"")
    {
        return TakeText(m_helper->ReadString(name, def, 0, nullptr, flags));
    }

    std::string m_home, m_oldHome, m_oldInstall;
    std::unique_ptr<CSettingsFile> m_file;
    std::unique_ptr<COptionsHelperTokenReplacer> m_replacer;
    std::unique_ptr<CSettingsFileOptionsHelper> m_helper;
    std::wstring m_music;
};
} // namespace

TEST_F(TokensTest, TableHasSevenFoldersEndingInSlash)
{
    EXPECT_EQ(7, m_replacer->Refresh());
    struct Case
    {
        const wchar_t* token;
        KvString folder;
    } cases[] = {
        {L"[App Data Path]", KvFileSystem::GetDirectoryAppdata()},
        {L"[Install Path]", KvFileSystem::GetDirectoryInstall()},
        {L"[Music Path]", KvFileSystem::GetDirectoryMusic()},
        {L"[Pictures Path]", KvFileSystem::GetDirectoryPictures()},
        {L"[Videos Path]", KvFileSystem::GetDirectoryVideo()},
        {L"[Documents Path]", KvFileSystem::GetDirectoryDocuments()},
        {L"[Desktop Path]", KvFileSystem::GetDirectoryDesktop()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.token);
        ASSERT_FALSE(c.folder.IsEmpty());
        EXPECT_EQ(L'/', c.folder[c.folder.GetLength() - 1]);
        m_file->SetValue(L"Properties", L"Folder", std::wstring(std::wstring(c.token) + L"x").c_str(), 0);
        EXPECT_EQ(W(c.folder) + L"x", Read(L"Folder", 0));
        // Token names match in any case.
        std::wstring lower = c.token;
        for (wchar_t& ch : lower)
            ch = (wchar_t)towlower(ch);
        m_file->SetValue(L"Properties", L"Folder", lower.c_str(), 0);
        EXPECT_EQ(W(c.folder), Read(L"Folder", 0));
    }
}

TEST_F(TokensTest, MusicFolderIsStoredAsTokenAndReadBack)
{
    m_file->SetValue(L"Properties", L"Download Folder", L"[Music Path]Rock", 0);
    EXPECT_EQ(m_music + L"Rock", Read(L"Download Folder", 0));

    ASSERT_TRUE(m_helper->WriteString(L"Other", (m_music + L"Rock").c_str(), 0, nullptr, 0));
    EXPECT_EQ(L"[Music Path]Rock", Stored(L"Other"));
    std::wstring upper = m_music;
    for (wchar_t& ch : upper)
        ch = (wchar_t)towupper(ch);
    ASSERT_TRUE(m_helper->WriteString(L"Upper", (upper + L"Rock").c_str(), 0, nullptr, 0));
    EXPECT_EQ(L"[Music Path]Rock", Stored(L"Upper"));

    // The earlier row wins: the app data folder lies inside the home folder
    // but no other folder is its prefix, so only its own token appears.
    std::wstring appdata = W(KvFileSystem::GetDirectoryAppdata());
    ASSERT_TRUE(m_helper->WriteString(L"Data", (appdata + L"Cache").c_str(), 0, nullptr, 0));
    EXPECT_EQ(L"[App Data Path]Cache", Stored(L"Data"));
}

TEST_F(TokensTest, FlagTwoSwitchesFolderTokensOff)
{
    m_file->SetValue(L"Properties", L"Plugins", L"[Install Path]Plugins", 0);
    EXPECT_EQ(L"[Install Path]Plugins", Read(L"Plugins", 2));
    std::wstring install = W(KvFileSystem::GetDirectoryInstall());
    ASSERT_TRUE(m_helper->WriteString(L"Raw", (install + L"Plugins").c_str(), 0, nullptr, 2));
    EXPECT_EQ(install + L"Plugins", Stored(L"Raw"));
    // Collapsing depends only on the write's own flags.
    Read(L"Plugins", 2);
    ASSERT_TRUE(m_helper->WriteString(L"Cooked", (install + L"Plugins").c_str(), 0, nullptr, 0));
    EXPECT_EQ(L"[Install Path]Plugins", Stored(L"Cooked"));
}

TEST_F(TokensTest, FlagOneReadsOtherValuesOfTheKey)
{
    m_file->SetValue(L"Properties", L"Artist", L"Nina [Album]", 0);
    m_file->SetValue(L"Properties", L"Album", L"Blue [Year]", 0);
    m_file->SetValue(L"Properties", L"Year", L"1971", 0);
    m_file->SetValue(L"Properties", L"Empty", L"", 0);
    m_file->SetValue(L"Properties", L"Gap", L"[Empty][Missing]", 0);

    EXPECT_EQ(L"Nina [Album]", Read(L"Artist", 0));
    // The referenced value comes as stored: its own token stays.
    EXPECT_EQ(L"Nina Blue [Year]", Read(L"Artist", 1));
    EXPECT_EQ(L"[Empty][Missing]", Read(L"Gap", 1));

    // With both bits a folder token name also reads another value.
    m_file->SetValue(L"Properties", L"Music Path", L"elsewhere/", 0);
    m_file->SetValue(L"Properties", L"Both", L"[Music Path]x", 0);
    EXPECT_EQ(L"elsewhere/x", Read(L"Both", 3));
    EXPECT_EQ(m_music + L"x", Read(L"Both", 1));
}

TEST_F(TokensTest, DefaultsUnclosedAndUnknownTokens)
{
    EXPECT_EQ(m_music, Read(L"Missing", 0, L"[Music Path]"));
    m_file->SetValue(L"Properties", L"Odd", L"[Music Path [Nothing] and [open", 0);
    EXPECT_EQ(L"[Music Path [Nothing] and [open", Read(L"Odd", 0));
    EXPECT_EQ(L"[Music Path [Nothing] and [open", Read(L"Odd", 1));
}

TEST_F(TokensTest, RefreshFollowsTheDataFolder)
{
    m_file->SetValue(L"Properties", L"Cache", L"[App Data Path]Cache", 0);
    std::wstring before = Read(L"Cache", 0);
    std::string moved = m_home + "/Moved Data";
    KvString path;
    path.SetUTF8(moved.c_str());
    KvFileSystem::SetAppdataPath(path);
    EXPECT_EQ(before, Read(L"Cache", 0)) << "the table changes only at a refresh";
    m_replacer->Refresh();
    EXPECT_EQ(W(path) + L"/Cache", Read(L"Cache", 0));
}

TEST_F(TokensTest, HelperWithoutReplacerKeepsTextsAsTheyAre)
{
    CSettingsFileOptionsHelper plain(nullptr, L"Properties", m_file.get());
    ASSERT_TRUE(plain.WriteString(L"Folder", (m_music + L"Jazz").c_str(), 0, nullptr, 0));
    EXPECT_EQ(m_music + L"Jazz", Stored(L"Folder"));
    m_file->SetValue(L"Properties", L"Token", L"[Music Path]", 0);
    EXPECT_EQ(L"[Music Path]", TakeText(plain.ReadString(L"Token", L"", 0, nullptr, 0)));
}

TEST_F(TokensTest, ProtectedValuesAreNeverCollapsed)
{
    // Make the install folder a piece of the stored form itself, so that a
    // collapse after enciphering would cut it out.
    const wchar_t* password = L"pw";
    KvString text, stored;
    int slash = -1;
    for (int i = 0; i < 1000 && slash < 3; ++i)
    {
        text = KvString::MakeFormatted(L"secret %d", i);
        stored = CSettingsFileOptionsHelper::ProtectText(text, password);
        slash = stored.Find(L'/', 3);
    }
    ASSERT_GE(slash, 3) << "no stored form with a slash found";
    std::wstring piece = W(stored.Left(slash + 1));
    setenv("QUORVANE_INSTALL_DIR", std::string(piece.begin(), piece.end()).c_str(), 1);
    m_replacer->Refresh();
    ASSERT_EQ(piece, W(KvFileSystem::GetDirectoryInstall()));

    ASSERT_TRUE(m_helper->WriteString(L"Password", text, 0, password, 0));
    EXPECT_EQ(W(stored), Stored(L"Password"));
    EXPECT_EQ(W(text), TakeText(m_helper->ReadString(L"Password", L"", 0, password, 0)));

    // Copies keep the stored form as well.
    CSettingsFileOptionsHelper other(m_replacer.get(), L"Copy", m_file.get());
    ASSERT_TRUE(m_helper->CopyValue(L"Password", &other, true, false));
    EXPECT_EQ(W(stored), W(m_file->GetValue(L"Copy", L"Password", L"")));
    EXPECT_EQ(W(text), TakeText(other.ReadString(L"Password", L"", 0, password, 0)));

    // A plain value holding the same text is collapsed as usual.
    ASSERT_TRUE(m_helper->WriteString(L"Plain", stored, 0, nullptr, 0));
    EXPECT_EQ(L"[Install Path]" + W(stored.MidFrom(slash + 1)), Stored(L"Plain"));
}

TEST_F(TokensTest, ThreadsExpandAndRefreshTogether)
{
    m_file->SetValue(L"Properties", L"Folder", L"[Music Path]a [Year]", 0);
    m_file->SetValue(L"Properties", L"Year", L"1971", 0);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            CSettingsFileOptionsHelper own(m_replacer.get(), L"Properties", m_file.get());
            for (int i = 0; i < 50; ++i)
            {
                if (t == 0 && i % 10 == 0)
                    m_replacer->Refresh();
                std::wstring v = TakeText(own.ReadString(L"Folder", L"", 0, nullptr, 1));
                if (v != m_music + L"a 1971")
                    ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(0, f);
}
