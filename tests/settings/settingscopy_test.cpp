// Copying values between helpers, find-and-replace in values, and copies of
// keys and whole settings files to and from other files.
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

namespace
{
using kvtest::W;

KvString K(const std::string& utf8)
{
    KvString s;
    s.SetUTF8(utf8.c_str());
    return s;
}

// Holds two settings files below a temporary home, one for the user and one for the machine, and
// the replacer that the helpers and copy functions share. HOME is process-wide, so these tests
// must not run side by side within one process.
class SettingsCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvcopy-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp has filled in the real folder name inside the array, so it is read only after
        // the call. HOME is changed before the files and the replacer are built, so whatever they
        // derive from it lies in the temporary home.
        m_home = pattern;
        const char* old = getenv("HOME");
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
        m_user.reset(new CSettingsFile(KvFilename(K(m_home + "/Settings/User Settings.ini"))));
        m_machine.reset(new CSettingsFile(KvFilename(K(m_home + "/Settings/Machine Settings.ini"))));
        m_replacer.reset(new COptionsHelperTokenReplacer());
    }
    void TearDown() override
    {
        // The files are released before the folder is deleted, so nothing they do on destruction
        // can come after the removal.
        m_user.reset();
        m_machine.reset();
        m_replacer.reset();
        setenv("HOME", m_oldHome.c_str(), 1);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // The caller owns the helper, but the helper is given plain pointers to the replacer and the
    // file, so it must not outlive either. Without a file argument it works on the user file.
    std::unique_ptr<CSettingsFileOptionsHelper> Helper(const wchar_t* path, CSettingsFile* file = nullptr)
    {
        return std::unique_ptr<CSettingsFileOptionsHelper>(
            new CSettingsFileOptionsHelper(m_replacer.get(), path, file ? file : m_user.get()));
    }
    static std::wstring Get(CSettingsFile& file, const wchar_t* key, const wchar_t* name, int* type = nullptr)
    {
        // The default is a text that no test stores, which tells a missing value apart from an
        // empty one.
        return W(file.GetValue(key, name, L"<missing>", type));
    }
    static int SectionCount(CSettingsFile& file)
    {
        KvStringArray names;
        file.GetSectionNames(names);
        return names.GetCount();
    }
    // Fills a small tree: Player (values), Player\Skin, Player\Skin\Colors, Player\Keys.
    void FillTree(CSettingsFile& file)
    {
        // One value of each type sits in Player, and one string starts with a folder token that
        // copies must carry over unexpanded. Other lies outside Player and shows whether a copy
        // reaches too far.
        file.SetValue(L"Player", L"Volume", L"80", CSettingsFile::TypeInteger);
        file.SetValue(L"Player", L"Folder", L"[Music Path]Rock", CSettingsFile::TypeString);
        file.SetValue(L"Player", L"State", L"AAEC", CSettingsFile::TypeBinary);
        file.SetValue(L"Player\\Skin", L"Name", L"Dark", CSettingsFile::TypeString);
        file.SetValue(L"Player\\Skin\\Colors", L"Back", L"1", CSettingsFile::TypeInteger);
        file.SetValue(L"Player\\Keys", L"Play", L"P", CSettingsFile::TypeString);
        file.SetValue(L"Other", L"x", L"1", CSettingsFile::TypeString);
    }

    std::string m_home, m_oldHome;
    std::unique_ptr<CSettingsFile> m_user, m_machine;
    std::unique_ptr<COptionsHelperTokenReplacer> m_replacer;
};
} // namespace

TEST(SettingsNameList, IsNameInList)
{
    // A null list or a count of 0 means no filter, so every name passes. Otherwise names match
    // without regard to case, and only within the count: "Keys" is found with 3 but not with 2, as
    // it is the third element. The empty name passes only if the list holds an empty text.
    const wchar_t* list[] = {L"Skin", L"", L"keys"};
    struct Case
    {
        const wchar_t* name;
        const wchar_t* const* list;
        int count;
        bool expected;
    } cases[] = {
        {L"anything", nullptr, 3, true}, {L"anything", list, 0, true}, {L"SKIN", list, 3, true},
        {L"", list, 3, true},            {L"Keys", list, 3, true},     {L"Keys", list, 2, false},
        {L"Colors", list, 3, false},     {L"", list, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsNameInList(c.name, c.list, c.count)) << c.name << " " << c.count;
}

TEST_F(SettingsCopyTest, CopyValueByTypeOverwriteAndMove)
{
    FillTree(*m_user);
    auto source = Helper(L"Player");
    auto target = Helper(L"Copy", m_machine.get());
    // The last two arguments are overwrite and move. Without a target the call fails before the
    // delete step, so a move cannot lose the value.
    EXPECT_FALSE(source->CopyValue(L"Volume", nullptr, true, true));
    EXPECT_EQ(L"80", Get(*m_user, L"Player", L"Volume")) << "a failed copy moves nothing";

    ASSERT_TRUE(source->CopyAllValues(target.get(), true, false));
    // Starts at a number that is none of the types checked here (0 for string, 1 for integer, 2
    // for binary), so an output that was never set would show.
    int type = -2;
    EXPECT_EQ(L"80", Get(*m_machine, L"Copy", L"Volume", &type));
    EXPECT_EQ(1, type);
    EXPECT_EQ(L"AAEC", Get(*m_machine, L"Copy", L"State", &type));
    EXPECT_EQ(2, type);
    EXPECT_EQ(L"[Music Path]Rock", Get(*m_machine, L"Copy", L"Folder", &type));
    EXPECT_EQ(0, type);

    // Without overwrite an existing value stays; move deletes the source anyway.
    m_machine->SetValue(L"Copy", L"Volume", L"5", CSettingsFile::TypeInteger);
    EXPECT_TRUE(source->CopyValue(L"Volume", target.get(), false, true));
    EXPECT_EQ(L"5", Get(*m_machine, L"Copy", L"Volume"));
    EXPECT_EQ(L"<missing>", Get(*m_user, L"Player", L"Volume"));

    // A value missing in the source: nothing copied, nothing deleted, true.
    m_machine->SetValue(L"Copy", L"Ghost", L"kept", CSettingsFile::TypeString);
    // Ghost exists only in the target. Even with overwrite and move on, the target keeps its own
    // value, because there is nothing in the source to replace it with.
    EXPECT_TRUE(source->CopyValue(L"Ghost", target.get(), true, true));
    EXPECT_EQ(L"kept", Get(*m_machine, L"Copy", L"Ghost"));
    // Unlike CopyValue, copying all values to a null target returns true.
    EXPECT_TRUE(source->CopyAllValues(nullptr, true, false));
}

TEST_F(SettingsCopyTest, ReplaceInValuesTouchesOnlyChangedStrings)
{
    std::wstring music = W(KvFileSystem::GetDirectoryMusic());
    auto helper = Helper(L"Paths");
    m_user->SetValue(L"Paths", L"Old", L"/mnt/old/Rock", CSettingsFile::TypeString);
    // A raw folder path that no find text matches must not be rewritten
    // (a rewrite would put the token in).
    m_user->SetValue(L"Paths", L"Raw", (music + L"Jazz").c_str(), CSettingsFile::TypeString);
    // A find text longer than the six random characters of the temporary
    // home folder, so no string value holding that folder matches it.
    m_user->SetValue(L"Paths", L"Count", L"123456789", CSettingsFile::TypeInteger);
    m_user->SetValue(L"Paths", L"Blob", L"L21udC9vbGQ=", CSettingsFile::TypeBinary);
    m_user->SetValue(L"Paths", L"Number", L"/mnt/old", CSettingsFile::TypeInteger);

    // The two arrays are read in pairs, so each find text belongs to the replacement at the same
    // index. The second pair matches Count exactly, yet Count stays as it is because only string
    // values are rewritten.
    const wchar_t* finds[] = {L"/mnt/old/", L"123456789"};
    const wchar_t* replacements[] = {L"/srv/new/", L"13"};
    ASSERT_TRUE(helper->ReplaceInValues(finds, replacements, 2, true));
    EXPECT_EQ(L"/srv/new/Rock", Get(*m_user, L"Paths", L"Old"));
    EXPECT_EQ(music + L"Jazz", Get(*m_user, L"Paths", L"Raw"));
    EXPECT_EQ(L"123456789", Get(*m_user, L"Paths", L"Count"));
    EXPECT_EQ(L"L21udC9vbGQ=", Get(*m_user, L"Paths", L"Blob"));
    EXPECT_EQ(L"/mnt/old", Get(*m_user, L"Paths", L"Number"));

    // Case sensitivity, and an empty find text that makes the call do nothing.
    const wchar_t* upper[] = {L"/SRV/NEW/"};
    const wchar_t* back[] = {L"/x/"};
    // The last argument true makes the search case-sensitive, so "/SRV/NEW/" does not match
    // "/srv/new/Rock". The same call with false matches and gives "/x/Rock".
    helper->ReplaceInValues(upper, back, 1, true);
    EXPECT_EQ(L"/srv/new/Rock", Get(*m_user, L"Paths", L"Old"));
    helper->ReplaceInValues(upper, back, 1, false);
    EXPECT_EQ(L"/x/Rock", Get(*m_user, L"Paths", L"Old"));
    const wchar_t* withEmpty[] = {L"/x/", L""};
    const wchar_t* two[] = {L"/y/", L"z"};
    // The first pair alone would turn "/x/Rock" into "/y/Rock". The empty find text in the second
    // pair cancels the whole call, not just its own pair.
    helper->ReplaceInValues(withEmpty, two, 2, true);
    EXPECT_EQ(L"/x/Rock", Get(*m_user, L"Paths", L"Old"));
}

TEST_F(SettingsCopyTest, ExportKeyWithFilters)
{
    FillTree(*m_user);
    std::string out = m_home + "/export.ini";
    const wchar_t* nothing[] = {L"NoSuchKey"};
    // The flag true means export. A filter that matches nothing is still a success: the call
    // returns 1 and creates the file, which then has no sections.
    ASSERT_EQ(1, CopySettingsKey(m_replacer.get(), true, K(out), L"Player", nothing, 1, m_user.get()));
    ASSERT_TRUE(KvFileSystem::FileExists(K(out).GetString()));
    {
        CSettingsFile file{KvFilename(K(out))};
        EXPECT_EQ(0, SectionCount(file));
    }

    std::string own = m_home + "/own.ini";
    // An empty text in the filter stands for the key's own values. They land in the unnamed
    // section, since paths in the exported file are relative to the exported key, and the sub-keys
    // are left out.
    const wchar_t* ownValues[] = {L""};
    ASSERT_EQ(1, CopySettingsKey(m_replacer.get(), true, K(own), L"Player", ownValues, 1, m_user.get()));
    {
        CSettingsFile file{KvFilename(K(own))};
        EXPECT_EQ(1, SectionCount(file));
        EXPECT_EQ(L"80", Get(file, L"", L"Volume"));
        EXPECT_EQ(L"[Music Path]Rock", Get(file, L"", L"Folder"));
    }

    // A listed sub-key comes with everything below it; the first level only is filtered.
    std::string skin = m_home + "/skin.ini";
    // Colors is not in the list but comes along below Skin, which makes two sections. Volume and
    // Play stay behind because neither the empty text nor Keys is listed.
    const wchar_t* skinOnly[] = {L"SKIN"};
    ASSERT_EQ(1, CopySettingsKey(m_replacer.get(), true, K(skin), L"Player", skinOnly, 1, m_user.get()));
    {
        CSettingsFile file{KvFilename(K(skin))};
        EXPECT_EQ(2, SectionCount(file));
        EXPECT_EQ(L"Dark", Get(file, L"Skin", L"Name"));
        EXPECT_EQ(L"1", Get(file, L"Skin\\Colors", L"Back"));
        EXPECT_EQ(L"<missing>", Get(file, L"", L"Volume"));
        EXPECT_EQ(L"<missing>", Get(file, L"Keys", L"Play"));
    }

    // No filter: the whole key.
    std::string all = m_home + "/all.ini";
    ASSERT_EQ(1, CopySettingsKey(m_replacer.get(), true, K(all), L"Player", nullptr, 0, m_user.get()));
    CSettingsFile file{KvFilename(K(all))};
    // The four sections are the key's own values, Skin, Skin\Colors and Keys; Other is not below
    // Player and is not exported.
    EXPECT_EQ(4, SectionCount(file));
    EXPECT_EQ(L"P", Get(file, L"Keys", L"Play"));
}

TEST_F(SettingsCopyTest, ImportKeyReplacesItsValuesAndSubKeys)
{
    std::string in = m_home + "/import.ini";
    // The import file does not exist yet, so the call reports 0.
    EXPECT_EQ(0, CopySettingsKey(m_replacer.get(), false, K(in), L"Player", nullptr, 0, m_user.get()));

    FillTree(*m_user);
    // This sub-key exists only in the target, so it can show that an import replaces the key
    // instead of merging into it.
    m_user->SetValue(L"Player\\Stale", L"old", L"1", CSettingsFile::TypeString);
    {
        // The block ends the life of this object before the import opens the same path, so two
        // objects never work on the file at once.
        CSettingsFile file{KvFilename(K(in))};
        file.SetValue(L"", L"Volume", L"20", CSettingsFile::TypeInteger);
        file.SetValue(L"Skin", L"Name", L"Light", CSettingsFile::TypeString);
    }
    // The filter has no effect on an import: nothing in the file is called "Nothing", yet Volume
    // and Skin both arrive.
    const wchar_t* ignored[] = {L"Nothing"};
    ASSERT_EQ(1, CopySettingsKey(m_replacer.get(), false, K(in), L"Player", ignored, 1, m_user.get()));
    int type = -2;
    EXPECT_EQ(L"20", Get(*m_user, L"Player", L"Volume", &type));
    EXPECT_EQ(1, type);
    // Folder is not in the imported file, so it is gone: the old values of the key are removed and
    // not only overwritten by name.
    EXPECT_EQ(L"<missing>", Get(*m_user, L"Player", L"Folder"));
    EXPECT_EQ(L"Light", Get(*m_user, L"Player\\Skin", L"Name"));
    EXPECT_EQ(L"<missing>", Get(*m_user, L"Player\\Keys", L"Play"));
    EXPECT_EQ(L"<missing>", Get(*m_user, L"Player\\Stale", L"old"));
    // The imported sub-key's own level was cleared as well.
    EXPECT_EQ(L"<missing>", Get(*m_user, L"Player\\Skin\\Colors", L"Back"));
    // Clearing stays within the imported key, so a neighbouring key keeps its values.
    EXPECT_EQ(L"1", Get(*m_user, L"Other", L"x"));
}

TEST_F(SettingsCopyTest, SettingsFilesToAndFromAFolder)
{
    FillTree(*m_user);
    m_machine->SetValue(L"Plugins\\Input\\flac", L"IVersion", L"4", CSettingsFile::TypeInteger);
    std::string folder = m_home + "/backup";
    // The machine file comes before the user file in the arguments. The folder is given with a
    // trailing slash here and without one for the import below; both forms work, and the export
    // creates the folder.
    ASSERT_EQ(1, CopySettingsFiles(m_replacer.get(), true, K(folder + "/"), m_machine.get(), m_user.get()));
    {
        CSettingsFile user{KvFilename(K(folder + "/User Settings.ini"))};
        CSettingsFile machine{KvFilename(K(folder + "/Machine Settings.ini"))};
        EXPECT_EQ(L"Dark", Get(user, L"Player\\Skin", L"Name"));
        EXPECT_EQ(L"[Music Path]Rock", Get(user, L"Player", L"Folder"));
        EXPECT_EQ(L"4", Get(machine, L"Plugins\\Input\\flac", L"IVersion"));
    }

    // Import into fresh library files.
    CSettingsFile user2{KvFilename(K(m_home + "/Two/User Settings.ini"))};
    CSettingsFile machine2{KvFilename(K(m_home + "/Two/Machine Settings.ini"))};
    // Present only in the target, so its absence after the import shows that the whole file
    // content is replaced.
    user2.SetValue(L"Gone", L"v", L"1", CSettingsFile::TypeString);
    ASSERT_EQ(1, CopySettingsFiles(m_replacer.get(), false, K(folder), &machine2, &user2));
    EXPECT_EQ(L"<missing>", Get(user2, L"Gone", L"v"));
    EXPECT_EQ(L"1", Get(user2, L"Player\\Skin\\Colors", L"Back"));
    EXPECT_EQ(L"AAEC", Get(user2, L"Player", L"State"));
    EXPECT_EQ(L"4", Get(machine2, L"Plugins\\Input\\flac", L"IVersion"));

    // A folder with only the user file: that one is imported, the answer is 0.
    std::string half = m_home + "/half";
    {
        CSettingsFile only{KvFilename(K(half + "/User Settings.ini"))};
        only.SetValue(L"Half", L"v", L"yes", CSettingsFile::TypeString);
    }
    // The answer 0 does not mean that nothing happened. The user file has already been imported by
    // then, and the machine file, having no counterpart in the folder, keeps its old content.
    EXPECT_EQ(0, CopySettingsFiles(m_replacer.get(), false, K(half), &machine2, &user2));
    EXPECT_EQ(L"yes", Get(user2, L"Half", L"v"));
    EXPECT_EQ(L"4", Get(machine2, L"Plugins\\Input\\flac", L"IVersion"));

    // Without the user file nothing changes.
    std::string empty = m_home + "/empty";
    // This folder was never created. With no user file to read, the call returns 0 and the value
    // from the previous import is still there.
    EXPECT_EQ(0, CopySettingsFiles(m_replacer.get(), false, K(empty), &machine2, &user2));
    EXPECT_EQ(L"yes", Get(user2, L"Half", L"v"));
    // An export needs a folder name, so an empty one gives 0.
    EXPECT_EQ(0, CopySettingsFiles(m_replacer.get(), true, L"", &machine2, &user2));
}
