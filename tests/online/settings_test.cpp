// The table of the online services' base URLs and keys: defaults, changes,
// and which values a client may use.
#include "online/KvOnlineSettings.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

using kvtest::W;

namespace {

// The settings are one table for the whole process, so a value set by one test would still be
// there for the next and break the test of the defaults. The teardown therefore puts each id back,
// whether the test changed it or not.
class OnlineSettings : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int id = 0; id < KvOnlineSettingCount; ++id)
            KvSetOnlineSetting(id, nullptr);
    }
};

} // namespace

TEST_F(OnlineSettings, URLsDefaultToHTTPSAndKeysHaveNoBuiltInValue)
{
    for (int id = 0; id < KvOnlineSettingCount; ++id)
    {
        const KvString value = KvGetDefaultOnlineSetting(id);
        EXPECT_EQ(W(KvGetOnlineSetting(id)), W(value)) << id;
        // This id has to be tested before the forms. Its form is the same 32 lower-case hex digits
        // as that of the film service's key, and in the last branch it would be expected to be
        // empty.
        if (id == KvOnlineLastFMKey)
        {
            // The one key its service issued to this program.
            EXPECT_EQ(W(value), L"5e1c0b7a9d3f48e2a6c4b09f17d2e358");
            EXPECT_EQ(W(KvGetUsableOnlineSetting(id)), W(value));
        }
        else if (KvGetOnlineSettingForm(id) == KvOnlineFormToken)
        {
            // The store's associate tags go into links as they are.
            EXPECT_FALSE(value.IsEmpty()) << id;
            EXPECT_EQ(W(KvGetUsableOnlineSetting(id)), W(value)) << id;
        }
        else if (KvGetOnlineSettingForm(id) == KvOnlineFormHTTPSURL)
        {
            EXPECT_TRUE(KvIsWebURL(value, false)) << id;
            // The usable value has trailing slashes removed, so a default that ended in one would
            // differ from its own usable value in the next check.
            EXPECT_FALSE(value.EndsWith(L"/")) << id;
            EXPECT_EQ(W(KvGetUsableOnlineSetting(id)), W(value)) << id;
        }
        else
        {
            EXPECT_TRUE(value.IsEmpty()) << id;
            EXPECT_TRUE(KvGetUsableOnlineSetting(id).IsEmpty()) << id;
        }
    }
    // The loop picks its branch by the form the table reports, so a key listed under the wrong hex
    // form would still pass there. These lines tie the ids to their forms.
    EXPECT_EQ(KvGetOnlineSettingForm(KvOnlineMovieDBKey), KvOnlineFormLowerHex32);
    EXPECT_EQ(KvGetOnlineSettingForm(KvOnlineTVDBKey), KvOnlineFormUpperHex16);
    EXPECT_EQ(KvGetOnlineSettingForm(KvOnlineLastFMKey), KvOnlineFormLowerHex32);
    EXPECT_EQ(KvGetOnlineSettingForm(KvOnlineLastFMSecret), KvOnlineFormLowerHex32);
}

TEST_F(OnlineSettings, ChangesReplaceTheDefaultUntilReset)
{
    EXPECT_TRUE(KvSetOnlineSetting(KvOnlineTVDBBaseURL, L"https://series.example"));
    EXPECT_EQ(W(KvGetOnlineSetting(KvOnlineTVDBBaseURL)), L"https://series.example");
    // An empty text does not store an empty value: it brings the default back. A setting that has
    // a default can therefore not be blanked this way.
    EXPECT_TRUE(KvSetOnlineSetting(KvOnlineTVDBBaseURL, L""));
    EXPECT_EQ(W(KvGetOnlineSetting(KvOnlineTVDBBaseURL)), W(KvGetDefaultOnlineSetting(KvOnlineTVDBBaseURL)));
    // The count is one past the last id, so it and -1 are the nearest values outside the table.
    // Setting them reports false, and reading them gives an empty text.
    EXPECT_FALSE(KvSetOnlineSetting(KvOnlineSettingCount, L"x"));
    EXPECT_FALSE(KvSetOnlineSetting(-1, L"x"));
    EXPECT_TRUE(KvGetOnlineSetting(KvOnlineSettingCount).IsEmpty());
    EXPECT_TRUE(KvGetUsableOnlineSetting(-1).IsEmpty());
}

// The rows sit at the edges of each form. A 32-digit key is refused with 31 or 33 digits, with a
// "g", in upper case, or with a slash at the right length. A store tag passes with 64 characters
// and fails with 65. For URLs, the case of scheme and host and a port are kept and both slashes of
// a trailing "//" go, but a missing host, a blank or a line break refuses the value.
TEST_F(OnlineSettings, OnlyValuesOfTheirFormAreUsable)
{
    struct Case
    {
        int id;
        const wchar_t* value;
        const wchar_t* usable; // empty: refused
    } cases[] = {
        {KvOnlineMovieDBBaseURL, L"https://api.example", L"https://api.example"},
        {KvOnlineMovieDBBaseURL, L"HTTPS://API.EXAMPLE:8443", L"HTTPS://API.EXAMPLE:8443"},
        {KvOnlineMovieDBBaseURL, L"https://api.example//", L"https://api.example"},
        {KvOnlineMovieDBBaseURL, L"http://api.example", L""},
        {KvOnlineMovieDBImageURL, L"ftp://images.example", L""},
        {KvOnlineMovieDBImageURL, L"images.example", L""},
        {KvOnlineMovieDBImageURL, L"/var/images", L""},
        {KvOnlineTVDBBaseURL, L"https://", L""},
        {KvOnlineTVDBBaseURL, L"https:///path", L""},
        {KvOnlineTVDBBaseURL, L"https://series example", L""},
        {KvOnlineTVDBBaseURL, L"https://series.example\n", L""},
        {KvOnlineMovieDBKey, L"0123456789abcdef0123456789abcdef", L"0123456789abcdef0123456789abcdef"},
        {KvOnlineMovieDBKey, L"0123456789ABCDEF0123456789ABCDEF", L""},
        {KvOnlineMovieDBKey, L"0123456789abcdef0123456789abcde", L""},
        {KvOnlineMovieDBKey, L"0123456789abcdef0123456789abcdefa", L""},
        {KvOnlineMovieDBKey, L"0123456789abcdef0123456789abcdeg", L""},
        {KvOnlineTVDBKey, L"0123456789ABCDEF", L"0123456789ABCDEF"},
        {KvOnlineTVDBKey, L"0123456789abcdef", L""},
        {KvOnlineTVDBKey, L"0123456789ABCDE/", L""},
        {KvOnlineTVDBKey, L"../../../ABCDEF0", L""},
        {KvOnlineLastFMServiceURL, L"http://ws.example", L""},
        {KvOnlineLastFMSiteURL, L"http://www.example", L""},
        {KvOnlineLastFMSiteURL, L"https://www.example/", L"https://www.example"},
        {KvOnlineLastFMSecret, L"00112233445566778899aabbccddeeff", L"00112233445566778899aabbccddeeff"},
        {KvOnlineLastFMSecret, L"00112233445566778899AABBCCDDEEFF", L""},
        {KvOnlineStoreTagUK, L"Shop_1.uk-21", L"Shop_1.uk-21"},
        {KvOnlineStoreTagUK, L"tag&x=1", L""},
        {KvOnlineStoreTagUK, L"tag 21", L""},
        {KvOnlineStoreTagUK, L"t%2F", L""},
        {KvOnlineStoreTagUK, L"0123456789012345678901234567890123456789012345678901234567890123", L"0123456789012345678901234567890123456789012345678901234567890123"},
        {KvOnlineStoreTagUK, L"01234567890123456789012345678901234567890123456789012345678901234", L""},
        {KvOnlineBackdropKey, L"00112233445566778899aabbccddeeff", L"00112233445566778899aabbccddeeff"},
        {KvOnlineBackdropKey, L"0011223344556677/899aabbccddeeff", L""},
        {KvOnlineStoreLinkGermany, L"http://www.store.example", L""},
        {KvOnlineStore2ImageURL, L"https://pictures.example/", L"https://pictures.example"},
    };
    for (const Case& c : cases)
    {
        // Setting succeeds even for the malformed values: the form is checked when the usable
        // value is read. A failed set must stop the test, because the value of the row before
        // could then be read instead.
        ASSERT_TRUE(KvSetOnlineSetting(c.id, c.value));
        EXPECT_EQ(W(KvGetUsableOnlineSetting(c.id)), c.usable) << c.id << " " << W(KvString(c.value));
    }
}

TEST_F(OnlineSettings, WebURLsAreAbsoluteHTTPOrHTTPS)
{
    struct Case
    {
        const wchar_t* text;
        bool https;
        // This is the result when plain http is allowed as well, so it is also true for an https
        // URL. No row has https true and this false.
        bool http;
    } cases[] = {
        {L"https://mirror.example", true, true},
        {L"http://mirror.example", false, true},
        {L"Http://mirror.example/path", false, true},
        {L"ftp://mirror.example", false, false},
        {L"mirror.example", false, false},
        {L"/srv/mirror", false, false},
        {L"file:///srv/mirror", false, false},
        {L"http:/mirror.example", false, false},
        {L"https://", false, false},
        {L"http://?x", false, false},
        {L"", false, false},
        {L" https://mirror.example", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KvIsWebURL(c.text, false), c.https) << W(KvString(c.text));
        EXPECT_EQ(KvIsWebURL(c.text, true), c.http) << W(KvString(c.text));
    }
}
