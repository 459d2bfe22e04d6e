// The options helper over a settings file: indexed names, typed values,
// protected values, enumeration and deletion.
#include "settings/CSettingsFileOptionsHelper.h"

#include "core/KvBuffer.h"
#include "core/KvTextConvert.h"
#include "settings/CSettingsFile.h"
#include "settings/KvDllBuffer.h"
#include "settings/KvSettingsDefaults.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using kvtest::TakeText;
using kvtest::W;

std::set<std::wstring> SplitSet(const std::wstring& list)
{
    std::set<std::wstring> out;
    size_t start = 0;
    while (start <= list.size() && !list.empty())
    {
        size_t end = list.find(L'\x0001', start);
        out.insert(list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

class OptionsHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvoptions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        const char* old = getenv("HOME");
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
        KvString path;
        path.SetUTF8((m_home + "/Settings/User Settings.ini").c_str());
        m_file.reset(new CSettingsFile(KvFilename(path)));
    }
    void TearDown() override
    {
        m_file.reset();
        setenv("HOME", m_oldHome.c_str(), 1);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    std::unique_ptr<CSettingsFileOptionsHelper> Helper(const wchar_t* path)
    {
        return std::unique_ptr<CSettingsFileOptionsHelper>(new CSettingsFileOptionsHelper(nullptr, path, m_file.get()));
    }
    std::wstring Stored(const wchar_t* key, const wchar_t* name, int* type = nullptr)
    {
        return W(m_file->GetValue(key, name, L"<missing>", type));
    }

    std::string m_home;
    std::string m_oldHome;
    std::unique_ptr<CSettingsFile> m_file;
};
} // namespace

TEST_F(OptionsHelperTest, IndexedNamesAddressNumberedValues)
{
    struct Case
    {
        int index;
        const wchar_t* expected;
    } cases[] = {{0, L"Name"}, {2, L"Name (2)"}, {12, L"Name (12)"}, {-1, L"Name (-1)"}};
    auto helper = Helper(L"List");
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, TakeText(helper->GetIndexedName(L"Name", c.index)));
        EXPECT_TRUE(helper->WriteString(L"Name", c.expected, c.index, nullptr, 0));
        EXPECT_EQ(c.expected, Stored(L"List", c.expected));
        EXPECT_EQ(c.expected, TakeText(helper->ReadString(L"Name", L"", c.index, nullptr, 0)));
    }
}

TEST_F(OptionsHelperTest, TrailingBackslashesNameTheSameKey)
{
    auto plain = Helper(L"Plugins\\Input");
    auto trailing = Helper(L"Plugins\\Input\\\\");
    EXPECT_EQ(L"Plugins\\Input", TakeText(trailing->GetKeyPath()));
    EXPECT_TRUE(trailing->WriteInt(L"IVersion", 4, 0, 0));
    EXPECT_EQ(4, plain->ReadInt(L"IVersion", -1, 0, 0));
    EXPECT_EQ(L"4", Stored(L"Plugins\\Input", L"IVersion"));
}

TEST_F(OptionsHelperTest, ProtectedValuesRoundTripAndStoreWholeCipherBlocks)
{
    const wchar_t* texts[] = {L"", L"secret", L"with \x1F600 emoji and \x00E9", L"a rather long password text that spans blocks"};
    auto helper = Helper(L"Properties");
    const wchar_t* password = L"Vq7#Lr2!Xw";
    for (const wchar_t* text : texts)
    {
        SCOPED_TRACE(testing::Message() << "text length " << wcslen(text));
        ASSERT_TRUE(helper->WriteString(L"Password", text, 0, password, 0));
        int type = -2;
        std::wstring stored = Stored(L"Properties", L"Password", &type);
        EXPECT_EQ(0, type);
        EXPECT_NE(std::wstring(text), stored);
        // Decoded by the real tool: a whole number of 32-byte blocks holding
        // the 32-bit characters, a zero unit and padding.
        std::string b64;
        for (wchar_t c : stored)
            b64 += (char)c;
        std::string bytes = RunTool("printf '%s' '" + b64 + "' | base64 -d");
        EXPECT_EQ(0u, bytes.size() % 32);
        EXPECT_EQ(((wcslen(text) + 1) * 4 + 31) / 32 * 32, bytes.size());
        if (!*text)
        {
            EXPECT_EQ(44u, stored.size());
        }
        EXPECT_EQ(text, TakeText(helper->ReadString(L"Password", L"", 0, password, 0)));
        std::wstring wrong = TakeText(helper->ReadString(L"Password", L"", 0, L"other", 0));
        if (*text)
        {
            EXPECT_NE(std::wstring(text), wrong);
        }
    }
}

TEST_F(OptionsHelperTest, ProtectedReadsOfMissingOrShortValues)
{
    auto helper = Helper(L"Properties");
    // A missing value gives the default as given, not deciphered.
    EXPECT_EQ(L"not base64 !", TakeText(helper->ReadString(L"Missing", L"not base64 !", 0, L"pw", 0)));
    // Fewer than 32 decoded bytes read as the empty text, not the default.
    ASSERT_TRUE(helper->WriteString(L"Short", L"QUJD", 0, nullptr, 0));
    EXPECT_EQ(L"", TakeText(helper->ReadString(L"Short", L"dflt", 0, L"pw", 0)));
    // The plain text stays readable without a password.
    EXPECT_EQ(L"QUJD", TakeText(helper->ReadString(L"Short", L"", 0, nullptr, 0)));
}

TEST_F(OptionsHelperTest, UnprotectedNoiseIsKeptWellFormed)
{
    // A block that deciphers to code units outside Unicode must not reach the text.
    KvBuffer bytes;
    uint32_t units[8] = {0x41, 0xD800, 0x110000, 0xFFFFFFFF, 0x42, 0, 0, 0};
    bytes.SetData(units, sizeof units);
    bytes.Encrypt(KvString(L"pw"));
    KvString stored = bytes.ToBase64();
    KvString text = CSettingsFileOptionsHelper::UnprotectText(stored, L"pw");
    EXPECT_EQ(L"A\xFFFD\xFFFD\xFFFD" L"B", W(text));
}

TEST_F(OptionsHelperTest, PassphrasesAreSettingsWithDefaults)
{
    EXPECT_EQ(L"Plum Harbor Violet Crane", W(KvGetPassphrase(KvPassphraseUITSKey)));
    EXPECT_EQ(10, KvGetPassphrase(KvPassphraseStorePassword).GetLength());
    EXPECT_EQ(4, KvGetPassphrase(KvPassphraseReleaseChannel).GetLength());
    EXPECT_EQ(7, KvGetPassphrase(KvPassphraseServiceSession).GetLength());
    EXPECT_EQ(L"", W(KvGetPassphrase(KvPassphraseCount)));
    EXPECT_FALSE(KvSetPassphrase(-1, L"x"));

    // A value stored under the configured passphrase reads back with it and
    // not with the default.
    auto helper = Helper(L"Installer");
    ASSERT_TRUE(KvSetPassphrase(KvPassphraseReleaseChannel, L"Zq1!"));
    EXPECT_EQ(L"Zq1!", W(KvGetPassphrase(KvPassphraseReleaseChannel)));
    helper->WriteString(L"Release Channel - Password", L"beta42", 0, KvGetPassphrase(KvPassphraseReleaseChannel), 0);
    EXPECT_EQ(L"beta42", TakeText(helper->ReadString(L"Release Channel - Password", L"", 0,
                                              KvGetPassphrase(KvPassphraseReleaseChannel), 0)));
    ASSERT_TRUE(KvSetPassphrase(KvPassphraseReleaseChannel, nullptr));
    EXPECT_EQ(W(KvGetDefaultPassphrase(KvPassphraseReleaseChannel)), W(KvGetPassphrase(KvPassphraseReleaseChannel)));
    EXPECT_NE(L"beta42", TakeText(helper->ReadString(L"Release Channel - Password", L"", 0,
                                              KvGetPassphrase(KvPassphraseReleaseChannel), 0)));
}

TEST_F(OptionsHelperTest, IntegerValues)
{
    auto helper = Helper(L"Debug");
    ASSERT_TRUE(helper->WriteInt(L"Level", -5, 0, 0));
    int type = -2;
    EXPECT_EQ(L"-5", Stored(L"Debug", L"Level", &type));
    EXPECT_EQ(1, type);
    EXPECT_EQ(-5, helper->ReadInt(L"Level", 0, 0, 0));
    EXPECT_EQ(77, helper->ReadInt(L"Missing", 77, 0, 0));
    // Reads ask for no type: a string that holds a number is read as one.
    helper->WriteString(L"Text", L"  12", 0, nullptr, 0);
    EXPECT_EQ(12, helper->ReadInt(L"Text", 0, 0, 0));
    helper->WriteString(L"Word", L"abc", 0, nullptr, 0);
    EXPECT_EQ(0, helper->ReadInt(L"Word", 9, 0, 0));
    // The whole int range round-trips; texts beyond it saturate.
    for (int v : {INT_MIN, INT_MAX, 0})
    {
        helper->WriteInt(L"Level", v, 3, 0);
        EXPECT_EQ(v, helper->ReadInt(L"Level", 0, 3, 0));
    }
    helper->WriteString(L"Big", L"-99999999999", 0, nullptr, 0);
    EXPECT_EQ(INT_MIN, helper->ReadInt(L"Big", 0, 0, 0));
    helper->WriteString(L"Big", L"99999999999", 0, nullptr, 0);
    EXPECT_EQ(INT_MAX, helper->ReadInt(L"Big", 0, 0, 0));
}

TEST_F(OptionsHelperTest, BinaryValuesAreBase64WithLineFeeds)
{
    auto helper = Helper(L"Properties");
    std::vector<KvByte> bytes(49);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (KvByte)(i * 37 + 5);
    ASSERT_TRUE(helper->WriteBinary(L"Placement", bytes.data(), (int)bytes.size(), 0, 0));
    int type = -2;
    std::wstring stored = Stored(L"Properties", L"Placement", &type);
    EXPECT_EQ(2, type);
    EXPECT_EQ(69u, stored.size());
    EXPECT_EQ(L'\n', stored[64]);
    // The same text as the real tool writes with 64-character lines.
    std::string file = m_home + "/bytes.bin";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string tool = RunTool("base64 -w 64 '" + file + "'");
    while (!tool.empty() && tool.back() == '\n')
        tool.pop_back();
    EXPECT_EQ(std::wstring(tool.begin(), tool.end()), stored);

    KvBuffer out;
    out.SetData("old", 3);
    KvDllBuffer adapter(out);
    ASSERT_TRUE(helper->ReadBinary(L"Placement", &adapter, 0, 0));
    ASSERT_EQ(49, out.GetLength());
    EXPECT_EQ(0, memcmp(out.GetData(), bytes.data(), 49));

    // Missing: false, buffer left alone; not base64: the lenient decoder's bytes.
    out.SetData("keep", 4);
    EXPECT_FALSE(helper->ReadBinary(L"Missing", &adapter, 0, 0));
    EXPECT_EQ(4, out.GetLength());
    helper->WriteString(L"Odd", L"!!!!", 0, nullptr, 0);
    EXPECT_TRUE(helper->ReadBinary(L"Odd", &adapter, 0, 0));
    // An empty write stores the empty text.
    EXPECT_TRUE(helper->WriteBinary(L"Empty", bytes.data(), 0, 0, 0));
    EXPECT_EQ(L"", Stored(L"Properties", L"Empty"));
    EXPECT_FALSE(helper->ReadBinary(L"Empty", &adapter, 0, 0));
}

TEST_F(OptionsHelperTest, DllBufferSizes)
{
    KvBuffer buffer;
    buffer.SetData("abcdef", 6);
    KvDllBuffer adapter(buffer);
    adapter.SetSize(3);
    EXPECT_EQ(3, adapter.GetSize());
    EXPECT_EQ(0, memcmp(adapter.GetData(), "abc", 3));
    adapter.SetSize(5);
    ASSERT_EQ(5, adapter.GetSize());
    EXPECT_EQ(0, memcmp(adapter.GetData(), "abc\0\0", 5));
    adapter.SetSize(-4);
    EXPECT_EQ(0, adapter.GetSize());
    EXPECT_EQ(0, buffer.GetLength());
}

TEST_F(OptionsHelperTest, ValueTypes)
{
    auto helper = Helper(L"Types");
    EXPECT_EQ(-1, helper->GetValueType(L"v"));
    helper->WriteString(L"v", L"x", 0, nullptr, 0);
    EXPECT_EQ(0, helper->GetValueType(L"V"));
    helper->WriteInt(L"v", 1, 0, 0);
    EXPECT_EQ(1, helper->GetValueType(L"v"));
    KvByte b = 7;
    helper->WriteBinary(L"v", &b, 1, 0, 0);
    EXPECT_EQ(2, helper->GetValueType(L"v"));
    EXPECT_EQ(0, helper->ReservedQuery1(L"v"));
    EXPECT_EQ(0, helper->ReservedQuery2(L"anything"));
}

TEST_F(OptionsHelperTest, SubKeyNamesAndDeletion)
{
    for (const wchar_t* section : {L"A\\x", L"A\\X\\y", L"a\\z", L"B", L"Bx\\q"})
        ASSERT_TRUE(m_file->SetValue(section, L"v", L"1", 0));
    auto a = Helper(L"A");
    std::set<std::wstring> names = SplitSet(TakeText(a->GetSubKeyNames(L"\x0001")));
    ASSERT_EQ(2u, names.size());
    EXPECT_TRUE(names.count(L"x") || names.count(L"X"));
    EXPECT_TRUE(names.count(L"z"));

    auto root = Helper(L"");
    names = SplitSet(TakeText(root->GetSubKeyNames(L"\x0001")));
    ASSERT_EQ(3u, names.size());
    EXPECT_TRUE(names.count(L"A") || names.count(L"a"));
    EXPECT_TRUE(names.count(L"B"));
    EXPECT_TRUE(names.count(L"Bx"));
    // The separator is the caller's.
    std::wstring joined = TakeText(root->GetSubKeyNames(L", "));
    EXPECT_NE(std::wstring::npos, joined.find(L", "));

    // Only the one section goes; the deeper one keeps X listed.
    EXPECT_TRUE(a->DeleteSubKey(L"x"));
    EXPECT_TRUE(a->GetModified());
    EXPECT_EQ(L"<missing>", Stored(L"A\\x", L"v"));
    EXPECT_EQ(L"1", Stored(L"A\\X\\y", L"v"));
    names = SplitSet(TakeText(a->GetSubKeyNames(L"\x0001")));
    EXPECT_TRUE(names.count(L"X"));
    EXPECT_FALSE(a->DeleteSubKey(L"none"));

    auto b = Helper(L"B");
    ASSERT_TRUE(b->WriteString(L"w", L"2", 0, nullptr, 0));
    EXPECT_TRUE(b->DeleteAllValues());
    EXPECT_EQ(L"", TakeText(b->GetValueNames(L"\x0001")));
    EXPECT_TRUE(root->DeleteAllSubKeys());
    // First-level sections are gone; deeper ones stay.
    KvStringArray sections;
    ASSERT_TRUE(m_file->GetSectionNames(sections));
    EXPECT_FALSE(sections.Contains(L"B", false));
    EXPECT_TRUE(sections.Contains(L"Bx\\q", false));
    EXPECT_EQ(L"1", Stored(L"a\\z", L"v"));
    EXPECT_EQ(L"1", Stored(L"A\\X\\y", L"v"));
    EXPECT_EQ(L"1", Stored(L"Bx\\q", L"v"));
}

TEST_F(OptionsHelperTest, ValueNamesAndDeleteValue)
{
    auto helper = Helper(L"History");
    helper->WriteString(L"One", L"1", 0, nullptr, 0);
    helper->WriteInt(L"Two", 2, 0, 0);
    std::set<std::wstring> names = SplitSet(TakeText(helper->GetValueNames(L"\x0001")));
    EXPECT_EQ((std::set<std::wstring>{L"One", L"Two"}), names);
    EXPECT_TRUE(helper->DeleteValue(L"ONE"));
    EXPECT_TRUE(helper->GetModified());
    EXPECT_EQ(-1, helper->GetValueType(L"One"));
    EXPECT_EQ(L"", TakeText(Helper(L"Nowhere")->GetValueNames(L"\x0001")));
}

TEST_F(OptionsHelperTest, ModifiedFollowsTheLastWrite)
{
    auto helper = Helper(L"Properties");
    EXPECT_FALSE(helper->GetModified());
    helper->WriteString(L"Language", L"English", 0, nullptr, 0);
    EXPECT_TRUE(helper->GetModified());
    TakeText(helper->ReadString(L"Language", L"", 0, nullptr, 0));
    EXPECT_TRUE(helper->GetModified());
    helper->WriteString(L"Language", L"English", 0, nullptr, 0);
    EXPECT_FALSE(helper->GetModified());
    // Same text, other type: a change.
    helper->WriteInt(L"Language", 0, 0, 0);
    helper->WriteString(L"Number", L"5", 0, nullptr, 0);
    helper->WriteInt(L"Number", 5, 0, 0);
    EXPECT_TRUE(helper->GetModified());
}

TEST_F(OptionsHelperTest, HelperWithoutFileAnswersDefaultsAndFails)
{
    CSettingsFileOptionsHelper helper(nullptr, L"Key", nullptr);
    EXPECT_EQ(L"dflt", TakeText(helper.ReadString(L"v", L"dflt", 0, L"pw", 0)));
    EXPECT_EQ(3, helper.ReadInt(L"v", 3, 0, 0));
    EXPECT_FALSE(helper.WriteString(L"v", L"x", 0, nullptr, 0));
    EXPECT_FALSE(helper.WriteInt(L"v", 1, 0, 0));
    EXPECT_FALSE(helper.WriteBinary(L"v", "x", 1, 0, 0));
    EXPECT_FALSE(helper.DeleteValue(L"v"));
    EXPECT_EQ(-1, helper.GetValueType(L"v"));
    EXPECT_EQ(nullptr, NewSettingsFileOptionsHelper(nullptr, L"Key", nullptr));
}
