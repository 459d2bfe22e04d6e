// The options key: closed keys, forwarding to the helper, lists, binary
// reads into memory, GUIDs, day checks and moving keys.
#include "settings/KvOptionsKey.h"

#include "core/KvBuffer.h"
#include "runtime/KvDate.h"
#include "settings/CSettingsFile.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "settings/KvSettingsDefaults.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace
{
using kvtest::W;

// The copy into a set drops order and duplicates, so a test compares the names found without
// relying on the order in which they are listed.
std::set<std::wstring> AsSet(const KvStringArray& a)
{
    std::set<std::wstring> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.insert(W(a[i]));
    return out;
}

// Stands in for a factory that cannot make a helper. A key constructed while it is installed stays
// closed.
CSettingsFileOptionsHelper* NoHelper(const wchar_t*, bool)
{
    return nullptr;
}

// Each test runs against its own HOME folder, with the direct helper factory installed before any
// key is made. Stored reads the settings file without going through KvOptionsKey, so a test can
// check what a key really wrote and not just what the same class reads back.
class OptionsKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kvkey-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        const char* old = getenv("HOME");
        m_oldHome = old ? old : "";
        const char* install = getenv("QUORVANE_INSTALL_DIR");
        // The leading "=" tells a variable that was set but empty ("=") from one that was not set
        // at all (empty string). TearDown skips that character with + 1, so "=/opt/q" is restored
        // as "/opt/q".
        m_oldInstall = install ? std::string("=") + install : std::string();
        setenv("HOME", m_home.c_str(), 1);
        // No tool library there: the loader's road gives closed keys.
        setenv("QUORVANE_INSTALL_DIR", (m_home + "/install").c_str(), 1);
        // Done after HOME has changed, so that no settings file object opened under the earlier
        // HOME is used by this test.
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        // The factory and the helpers go while HOME still names the temporary folder, before the
        // environment is restored and the folder is deleted.
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        setenv("HOME", m_oldHome.c_str(), 1);
        if (m_oldInstall.empty())
            unsetenv("QUORVANE_INSTALL_DIR");
        else
            setenv("QUORVANE_INSTALL_DIR", m_oldInstall.c_str() + 1, 1);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // The default text "<missing>" tells a value that does not exist from one stored as an empty
    // string. With machine set, the machine file is read in place of the user's.
    std::wstring Stored(const wchar_t* key, const wchar_t* name, bool machine = false)
    {
        return W(KvGetDirectSettingsFile(machine)->GetValue(key, name, L"<missing>"));
    }

    std::string m_home, m_oldHome, m_oldInstall;
};
} // namespace

TEST_F(OptionsKeyTest, ClosedKeysAnswerDefaultsAndFailWrites)
{
    // The factory counts at construction. viaFactory is built while NoHelper is installed and
    // viaLoader while no factory is, and putting the real factory back further down does not open
    // viaFactory.
    KvSetOptionsHelperFactory(&NoHelper);
    KvOptionsKey viaFactory(L"Properties");
    KvSetOptionsHelperFactory(nullptr);
    KvOptionsKey viaLoader(L"Properties", true);
    KvOptionsKey reserved(1, 2);
    for (KvOptionsKey* key : {&viaFactory, &viaLoader, &reserved})
    {
        EXPECT_FALSE(key->IsOpen());
        // The default comes back unchanged even with a passphrase given; it is not treated as
        // protected text.
        EXPECT_EQ(L"dflt", W(key->ReadString(L"v", L"dflt", 0, L"pw")));
        EXPECT_EQ(42, key->ReadInt(L"v", 42));
        EXPECT_EQ(-1, key->GetValueType(L"v"));
        // A closed key returns the bare name and drops the index, where an open key would answer
        // "Name (3)".
        EXPECT_EQ(L"Name", W(key->GetIndexedName(L"Name", 3)));
        EXPECT_EQ(L"", W(key->GetKeyPath()));
        EXPECT_FALSE(key->GetModified());
        EXPECT_FALSE(key->WriteString(L"v", L"x"));
        EXPECT_FALSE(key->WriteInt(L"v", 1));
        EXPECT_FALSE(key->WriteBinary(L"v", "x", 1));
        EXPECT_FALSE(key->WriteGUID(L"v", nullptr));
        EXPECT_FALSE(key->DeleteValue(L"v"));
        EXPECT_FALSE(key->DeleteAllValues());
        EXPECT_FALSE(key->DeleteSubKey(L"v"));
        EXPECT_FALSE(key->DeleteAllSubKeys());

        // A failed read must leave the caller's buffer alone, so the four bytes set here still
        // count afterwards.
        KvBuffer buffer;
        buffer.SetData("keep", 4);
        EXPECT_FALSE(key->ReadBinary(L"v", buffer));
        EXPECT_EQ(4, buffer.GetLength());

        // The flag says whether the array is emptied first. That happens even when the call then
        // fails: with false "old" survives, with true the array ends up empty.
        KvStringArray names;
        names.Add(L"old");
        EXPECT_FALSE(key->GetValueNames(names, false));
        EXPECT_EQ(1, names.GetCount());
        EXPECT_FALSE(key->GetSubKeyNames(names, true));
        EXPECT_EQ(0, names.GetCount());
    }
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    KvOptionsKey open(L"Properties");
    ASSERT_TRUE(open.IsOpen());
    open.WriteString(L"v", L"x");
    // Copying to a closed key copies nothing; only the single copy says so.
    EXPECT_TRUE(open.CopyAllValues(viaFactory, true, true));
    // The copy that had nowhere to go did not take the value away from its source.
    EXPECT_EQ(L"x", W(open.ReadString(L"v")));
    // A single copy fails whichever end is closed: here the target is, on the next line the
    // source.
    EXPECT_FALSE(open.CopyValue(L"v", viaFactory, true, false));
    EXPECT_FALSE(viaFactory.CopyValue(L"v", open, true, false));
}

// A list element is an ordinary value whose name carries the index, such as "Item (3)". Without an
// index the bare name "Item" is used, so the unnumbered value and the numbered ones live side by
// side in one key.
TEST_F(OptionsKeyTest, ListsAreNumberedValues)
{
    {
        // The writing key is destroyed at the end of this block, so the checks below cannot lean
        // on anything held in that object.
        KvOptionsKey key(L"History\\Search");
        ASSERT_TRUE(key.IsOpen());
        EXPECT_EQ(L"History\\Search", W(key.GetKeyPath()));
        EXPECT_TRUE(key.WriteString(L"Item", L"first"));
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(key.WriteString(L"Item", KvString::MakeFormatted(L"entry %d", i), i));
        EXPECT_EQ(L"Item (3)", W(key.GetIndexedName(L"Item", 3)));
    }
    EXPECT_EQ(L"entry 3", Stored(L"History\\Search", L"Item (3)"));
    EXPECT_EQ(L"first", Stored(L"History\\Search", L"Item"));

    // Path and value names are found whatever their case, while the spelling used for writing is
    // kept: the names listed below still read "Item" and not "item".
    KvOptionsKey again(L"history\\search");
    EXPECT_EQ(L"entry 2", W(again.ReadString(L"item", L"", 2)));
    EXPECT_EQ(L"first", W(again.ReadString(L"Item")));
    KvStringArray names;
    // With false the names found are added behind those already present, so "kept" stays at
    // position 0 and the set holds five names: one old and four stored.
    names.Add(L"kept");
    ASSERT_TRUE(again.GetValueNames(names, false));
    EXPECT_EQ(L"kept", W(names[0]));
    EXPECT_EQ((std::set<std::wstring>{L"kept", L"Item", L"Item (1)", L"Item (2)", L"Item (3)"}), AsSet(names));
}

// Keys opened on the same path share their data: a write through one is read through the other at
// once, while both are still open.
TEST_F(OptionsKeyTest, TwoKeysSeeEachOthersWrites)
{
    KvOptionsKey a(L"Properties");
    KvOptionsKey b(L"Properties");
    EXPECT_TRUE(a.WriteInt(L"Metric", 1));
    EXPECT_EQ(1, b.ReadInt(L"Metric", 0));
    // A value written by WriteInt has type 1. A name that does not exist gives -1, as the machine
    // key shows further down.
    EXPECT_TRUE(b.GetValueType(L"Metric") == 1);
    KvByte bytes[3] = {1, 2, 3};
    EXPECT_TRUE(b.WriteBinary(L"Blob", bytes, 3));
    KvBuffer out;
    // The buffer starts longer than the stored blob, so the read has to set its length to 3 and
    // not just overwrite the first bytes.
    out.SetData("xxxxxxxx", 8);
    ASSERT_TRUE(a.ReadBinary(L"Blob", out));
    ASSERT_EQ(3, out.GetLength());
    EXPECT_EQ(0, memcmp(out.GetData(), bytes, 3));
    // The machine file is another file.
    KvOptionsKey m(L"Properties", true);
    EXPECT_EQ(-1, m.GetValueType(L"Metric"));
    EXPECT_TRUE(m.WriteInt(L"Metric", 2));
    // The 2 written to the machine file has not replaced the user's 1, although path and name are
    // the same.
    EXPECT_EQ(1, a.ReadInt(L"Metric"));
    EXPECT_EQ(L"2", Stored(L"Properties", L"Metric", true));
}

// The passphrase has to be given on reading as well as on writing. A read without it does not fail
// and does not give the default: it returns the protected text exactly as stored, so a caller that
// leaves it out gets the wrong string without notice.
TEST_F(OptionsKeyTest, ProtectedValuesThroughTheKey)
{
    KvOptionsKey key(L"Properties");
    KvString passphrase = KvGetPassphrase(KvPassphraseStorePassword);
    ASSERT_TRUE(key.WriteString(L"Password", L"hunter2", 0, passphrase));
    std::wstring stored = Stored(L"Properties", L"Password");
    EXPECT_EQ(std::wstring::npos, stored.find(L"hunter2"));
    EXPECT_EQ(L"hunter2", W(key.ReadString(L"Password", L"", 0, passphrase)));
    EXPECT_EQ(stored, W(key.ReadString(L"Password")));
}

TEST_F(OptionsKeyTest, SubKeyNamesAppendAfterExistingElements)
{
    KvOptionsKey a(L"Plugins\\Input\\flac");
    KvOptionsKey b(L"Plugins\\Input\\wav");
    a.WriteInt(L"IVersion", 4);
    b.WriteInt(L"IVersion", 4);
    // Nothing was written to this key itself. Its sub-keys are known from the longer paths that
    // hold values.
    KvOptionsKey parent(L"Plugins\\Input");
    KvStringArray names;
    names.Add(L"x");
    ASSERT_TRUE(parent.GetSubKeyNames(names, false));
    // The count is checked apart from the set, which would hide a name listed twice. One old name
    // and two sub-keys make 3.
    ASSERT_EQ(3, names.GetCount());
    EXPECT_EQ(L"x", W(names[0]));
    EXPECT_EQ((std::set<std::wstring>{L"x", L"flac", L"wav"}), AsSet(names));
    // Without the flag the array is emptied first, so "x" is gone and 2 names remain.
    ASSERT_TRUE(parent.GetSubKeyNames(names));
    EXPECT_EQ(2, names.GetCount());
    EXPECT_TRUE(parent.DeleteSubKey(L"wav"));
    ASSERT_TRUE(parent.GetSubKeyNames(names));
    EXPECT_EQ((std::set<std::wstring>{L"flac"}), AsSet(names));
}

// The length is an in-out value in bytes: the room available on entry, the stored size after
// success. On failure it keeps what the caller passed in, so it cannot be used to learn the size
// needed.
TEST_F(OptionsKeyTest, ReadBinaryIntoMemory)
{
    KvOptionsKey key(L"Properties");
    int32_t placement[11];
    for (int i = 0; i < 11; ++i)
        placement[i] = i * 1000 - 3;
    ASSERT_TRUE(key.WriteBinary(L"Placement", placement, sizeof placement));

    // One element more than was stored, as a guard behind the data. Filling with 0x55 makes every
    // untouched element read 0x55555555.
    int32_t out[12];
    memset(out, 0x55, sizeof out);
    // The value takes 11 * 4 = 44 bytes; 43 is one too few.
    int length = (int)sizeof placement - 1;
    EXPECT_FALSE(key.ReadBinary(L"Placement", out, &length));
    EXPECT_EQ((int)sizeof placement - 1, length);
    EXPECT_EQ(0x55555555, out[0]) << "nothing copied into too small a buffer";

    // Now 48 bytes are offered and 44 are used. The length drops to 44 and the last element keeps
    // its fill pattern.
    length = (int)sizeof out;
    ASSERT_TRUE(key.ReadBinaryInto(L"Placement", out, &length));
    EXPECT_EQ((int)sizeof placement, length);
    EXPECT_EQ(0, memcmp(out, placement, sizeof placement));
    EXPECT_EQ(0x55555555, out[11]);

    length = (int)sizeof out;
    EXPECT_FALSE(key.ReadBinary(L"Missing", out, &length));
    EXPECT_EQ((int)sizeof out, length);
}

TEST_F(OptionsKeyTest, GUIDs)
{
    KvOptionsKey key(L"Properties");
    KvGUID guid;
    // The fill makes sure that the zeros checked below come from ReadGUID. A failed read clears
    // the result, unlike ReadBinary, which leaves too small a buffer as it was.
    memset(&guid, 0xAB, sizeof guid);
    EXPECT_FALSE(key.ReadGUID(L"Id", &guid));
    KvGUID zero = {};
    EXPECT_EQ(0, memcmp(&guid, &zero, sizeof guid));

    // The first three fields are written as numbers of 8, 4 and 4 hex digits. The first two of the
    // eight bytes form the fourth group (0xFE, 0xDC give "FEDC") and the other six the last.
    KvGUID known = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    ASSERT_TRUE(key.WriteGUID(L"Id", &known));
    EXPECT_EQ(L"{0123ABCD-4567-89EF-FEDC-BA9876543210}", Stored(L"Properties", L"Id"));
    ASSERT_TRUE(key.ReadGUID(L"Id", &guid));
    EXPECT_EQ(0, memcmp(&guid, &known, sizeof guid));

    // A null pointer asks an open key to make a new GUID and store it. The index works as for
    // strings, so the value is named "Random (2)".
    ASSERT_TRUE(key.WriteGUID(L"Random", nullptr, 2));
    KvGUID r1, r2;
    ASSERT_TRUE(key.ReadGUID(L"Random", &r1, 2));
    EXPECT_NE(0, memcmp(&r1, &zero, sizeof r1));
    EXPECT_TRUE(KvString(Stored(L"Properties", L"Random (2)").c_str()).MatchesPattern(
        L"{\\h\\h\\h\\h\\h\\h\\h\\h-\\h\\h\\h\\h-\\h\\h\\h\\h-\\h\\h\\h\\h-\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h}"));
    // Writing null again replaces the stored GUID with another new one, so r2 must differ from r1.
    key.WriteGUID(L"Random", nullptr, 2);
    key.ReadGUID(L"Random", &r2, 2);
    EXPECT_NE(0, memcmp(&r1, &r2, sizeof r1));
}

// The call both asks and records: whenever it answers that the time is up, today's date has
// already been stored. A caller that gets true has to act on it then, because the next call
// measures from the new date. The third argument matters only while nothing is stored.
TEST_F(OptionsKeyTest, CheckDaysElapsed)
{
    KvOptionsKey key(L"Installer");
    // Nothing stored: today is stored and the given result comes back.
    EXPECT_TRUE(key.CheckDaysElapsed(L"Last Check", 7, true));
    KvDate stored;
    ASSERT_TRUE(stored.SetFromNumberText(key.ReadString(L"Last Check")));
    // The age is in days, so 0.01 allows 864 seconds between storing the date and checking it.
    EXPECT_LT(stored.GetAge(99), 0.01);
    // Removed so that the call with false also starts with nothing stored; otherwise the date
    // written above would decide the result.
    key.DeleteValue(L"Last Check");
    EXPECT_FALSE(key.CheckDaysElapsed(L"Last Check", 7, false));
    EXPECT_FALSE(key.ReadString(L"Last Check").IsEmpty());

    // One day ago: too early, nothing written.
    KvString yesterday = KvDate(KvDate::GetCurrentDate().GetValue() - 1).GetNumberText();
    key.WriteString(L"Last Check", yesterday);
    // The given result is the opposite of the expected one, here and in the eight-day case, so the
    // answer can only come from the stored date.
    EXPECT_FALSE(key.CheckDaysElapsed(L"Last Check", 7, true));
    EXPECT_EQ(W(yesterday), W(key.ReadString(L"Last Check")));

    // Eight days ago: due, and today is stored.
    KvString older = KvDate(KvDate::GetCurrentDate().GetValue() - 8).GetNumberText();
    key.WriteString(L"Last Check", older);
    EXPECT_TRUE(key.CheckDaysElapsed(L"Last Check", 7, false));
    ASSERT_TRUE(stored.SetFromNumberText(key.ReadString(L"Last Check")));
    EXPECT_LT(stored.GetAge(99), 0.01);
}

TEST_F(OptionsKeyTest, MoveKeyMovesTheTree)
{
    {
        KvOptionsKey top(L"Old");
        top.WriteString(L"Name", L"top");
        top.WriteInt(L"Count", 3);
        KvOptionsKey sub(L"Old\\Sub");
        sub.WriteString(L"Name", L"sub");
        KvOptionsKey deep(L"Old\\Sub\\Deep");
        deep.WriteInt(L"Level", 2);
    }
    // Every level keeps its place below the moved key: "Old\Sub\Deep" becomes
    // "New\Place\Sub\Deep". The target's parent "New" need not exist beforehand.
    ASSERT_TRUE(KvOptionsKey::MoveKey(L"Old", L"New\\Place"));
    EXPECT_EQ(L"top", Stored(L"New\\Place", L"Name"));
    EXPECT_EQ(L"3", Stored(L"New\\Place", L"Count"));
    EXPECT_EQ(L"sub", Stored(L"New\\Place\\Sub", L"Name"));
    EXPECT_EQ(L"2", Stored(L"New\\Place\\Sub\\Deep", L"Level"));
    // A move also has to remove its source at every level, so no section beginning with "Old" may
    // be left.
    KvStringArray sections;
    KvGetDirectSettingsFile(false)->GetSectionNames(sections);
    for (int i = 0; i < sections.GetCount(); ++i)
        EXPECT_FALSE(sections[i].StartsWith(L"Old", true)) << W(sections[i]);

    // Onto itself it would delete the values: refused.
    EXPECT_FALSE(KvOptionsKey::MoveKey(L"New\\Place", L"new\\place\\"));
    // The refused call named the same key in other letter case and with a trailing backslash. Both
    // must be ignored when the paths are compared, or the values would be lost.
    EXPECT_EQ(L"top", Stored(L"New\\Place", L"Name"));
}

// Deleting sub-keys removes one level of sections only: a key has no section
// of its own when only deeper keys hold values, so "Plugins\Input" has nothing
// to remove and "Plugins\Input\FLAC" stays. Callers clear a tree bottom-up.
TEST_F(OptionsKeyTest, DeleteAllSubKeysRemovesOneLevelOnly)
{
    {
        KvOptionsKey flac(L"Plugins\\Input\\FLAC");
        ASSERT_TRUE(flac.WriteInt(L"IVersion", 4));
        KvOptionsKey other(L"Plugins\\Other");
        ASSERT_TRUE(other.WriteString(L"Name", L"other"));
        KvOptionsKey plugins(L"Plugins");
        ASSERT_TRUE(plugins.WriteInt(L"Own", 1));
        EXPECT_TRUE(plugins.DeleteAllSubKeys());
        EXPECT_TRUE(plugins.GetModified());
    }
    // The same expectations run twice, on the objects in memory and again after a reload; the text
    // passed in tells the two apart in a failure message.
    auto check = [this](const char* when) {
        EXPECT_EQ(L"<missing>", Stored(L"Plugins\\Other", L"Name")) << when;
        EXPECT_EQ(L"4", Stored(L"Plugins\\Input\\FLAC", L"IVersion")) << when;
        EXPECT_EQ(L"1", Stored(L"Plugins", L"Own")) << when << ": the key's own values stay";
        KvOptionsKey plugins(L"Plugins");
        KvStringArray names;
        ASSERT_TRUE(plugins.GetSubKeyNames(names));
        // "Input" is still listed although it has no section, because the section of
        // "Plugins\Input\FLAC" implies it.
        EXPECT_EQ((std::set<std::wstring>{L"Input"}), AsSet(names)) << when;
        KvOptionsKey input(L"Plugins\\Input");
        ASSERT_TRUE(input.GetSubKeyNames(names));
        EXPECT_EQ((std::set<std::wstring>{L"FLAC"}), AsSet(names)) << when;
    };
    check("in memory");
    // From disk, through fresh objects.
    KvResetDirectOptionsHelpers();
    check("after reload");

    // Bottom-up, the whole tree goes.
    {
        // This call removes FLAC, the last section below "Plugins". The call on "Plugins" then
        // finds nothing left and still returns true: an empty key is no failure.
        KvOptionsKey input(L"Plugins\\Input");
        EXPECT_TRUE(input.DeleteAllSubKeys());
        KvOptionsKey plugins(L"Plugins");
        EXPECT_TRUE(plugins.DeleteAllSubKeys());
    }
    KvResetDirectOptionsHelpers();
    // The prefix tested below ends in a backslash, so the section "Plugins" itself, which keeps
    // "Own", is not counted as a leftover.
    KvStringArray sections;
    ASSERT_TRUE(KvGetDirectSettingsFile(false)->GetSectionNames(sections));
    for (int i = 0; i < sections.GetCount(); ++i)
        EXPECT_FALSE(sections[i].StartsWith(L"Plugins\\", true)) << W(sections[i]);
    EXPECT_EQ(L"1", Stored(L"Plugins", L"Own"));
}
