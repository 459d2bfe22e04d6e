// The Last.fm client against the online-services simulator over HTTPS:
// signatures as the service computes them, the session and the error codes
// that end it, the desktop authorisation through the browser and a message
// box, artist pictures by area, similar artists with their disk cache under
// a fixed clock, requests that must not be sent, and what never reaches a
// log.
#include "LastFMTestSupport.h"

#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"
#include "web/CURLParameterMap.h"
#include "web/KvXMLDocument.h"

#include <sys/time.h>

#include <regex>

using namespace lastfmtest;

namespace {

// A member to be put into the simulator's state, not a whole document. Each image tests one rule
// at a minimum of 250000: 500x500 is exactly enough, 499x500 is 249500 and too small, a missing
// side counts as 0, the size name is matched in any letter case, and the first original decides.
// 70000x70000 is 4900000000, which does not fit in 32 bits.
const char* const Artists = R"("artists": {
  "Cher": {
    "images": [
      {"sizes": [{"name": "large", "width": 126, "height": 126, "url": "https://img.example/in-large.jpg"},
                 {"name": "original", "width": 500, "height": 500, "url": "https://img.example/500x500.jpg"}]},
      {"sizes": [{"name": "original", "width": 499, "height": 500, "url": "https://img.example/499x500.jpg"}]},
      {"sizes": [{"name": "original", "width": 400, "height": 400, "url": "https://img.example/400x400.jpg"}]},
      {"sizes": [{"name": "original", "height": 9000, "url": "https://img.example/no-width.jpg"}]},
      {"sizes": [{"name": "original", "width": 9000, "url": "https://img.example/no-height.jpg"}]},
      {"sizes": [{"name": "extralarge", "width": 2000, "height": 2000, "url": "https://img.example/no-original.jpg"}]},
      {"sizes": [{"name": "ORIGINAL", "width": 700, "height": 400, "url": "https://img.example/700x400.jpg"},
                 {"name": "original", "width": 10, "height": 10, "url": "https://img.example/second.jpg"}]},
      {"sizes": [{"name": "original", "width": 70000, "height": 70000, "url": "https://img.example/huge.jpg"}]}
    ],
    "similar": [{"name": "Madonna", "match": "1"}, {"name": "Sonny & Cher", "match": "0.5"},
                {"name": "", "match": "0.9"}, {"name": "Kylie", "match": "0"}, {"name": "Björk", "match": "0.25"}]
  }
})";

// The 64-bit key of the cache: h = h * 65599 + the lower-case character.
uint64_t CacheKey(const std::wstring& artist)
{
    // Computed here apart from the client, so a change of the client's file names shows as a
    // failure. For "ab" the key is 97 * 65599 + 98 = 6363201; longer names wrap modulo 2 to the
    // 64th. Lower-casing gives one file for every spelling in upper and lower case.
    uint64_t h = 0;
    for (wchar_t c : artist)
        h = h * 65599 + (uint64_t)towlower(c);
    return h;
}

std::string CacheFile(const std::string& home, const std::wstring& artist)
{
    // Sixteen digits padded with zeros, the extension and the terminator take 21 characters.
    char name[32];
    snprintf(name, sizeof(name), "%016llX.xml", (unsigned long long)CacheKey(artist));
    return home + "/.tavrin/Generic/Cache/Last.fm Similar Artists/1/" + name;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LastFMTest : public LastFMFixture
{
};

} // namespace

// A plain TEST without the fixture: signing needs no service, only the secret, which the test sets
// itself.
TEST(LastFMSignature, TheDigestOfTheSortedNamesAndValuesAndTheSecret)
{
    KvSetOnlineSetting(KvOnlineLastFMSecret, Text(Secret));
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parameters;
        // Passed to SignRequest beside the parameters. Where it is given, the parameters contain
        // no method of their own.
        const char* method;
        const char* signature; // computed with Python's hashlib
    } cases[] = {
        {"a session request",
         {{"method", "auth.getSession"}, {"token", "cff8ea5ba5698b1f4134ea1bee72b993"}, {"api_key", ApiKey}},
         "",
         "928dfdc95b06e092d2d36db95f0cb47f"},
        {"UTF-8 of every character, format and callback left out",
         {{"method", "track.scrobble"},
          {"artist", u8"Björk"},
          {"format", "json"},
          {"track", u8"Jóga"},
          {"album", u8"東京"},
          {"callback", "cb"},
          {"albumArtist", u8"\U0001F3B5 x"},
          {"timestamp", "1200000000"},
          {"api_key", ApiKey},
          {"sk", AliceKey}},
         "",
         "bcbe3e63b3d17ef43f1368164ea58250"},
        {"the method name given", {{"artist", "Cher"}, {"api_key", ApiKey}}, "artist.getInfo",
         "ff28fa5ff2d11ec2b5982046e6f4f7e0"},
        {"upper case before lower case", {{"alpha", "2"}, {"Zeta", "1"}, {"api_key", ApiKey}}, "",
         "d7ee8f502c8e7834761ee65a15d0aebf"},
    };
    CLastFM client;
    for (const Case& c : cases)
    {
        CURLParameterMap parameters;
        for (const auto& p : c.parameters)
            parameters.Set(Text(p.first), Text(p.second));
        ASSERT_TRUE(client.SignRequest(parameters, Text(c.method))) << c.what;
        // Only the signature is added. The method name given separately enters the digest but not
        // the parameters: that case goes in with two and comes out with three.
        ASSERT_EQ(parameters.GetCount(), (int)c.parameters.size() + 1) << c.what;
        // The caller's parameters are kept, the signature comes last.
        for (size_t i = 0; i < c.parameters.size(); ++i)
            EXPECT_EQ(Narrow(parameters.GetName((int)i)), c.parameters[i].first) << c.what;
        EXPECT_EQ(Narrow(parameters.GetName(parameters.GetCount() - 1)), "api_sig") << c.what;
        EXPECT_EQ(Narrow(parameters.Get(L"api_sig")), c.signature) << c.what;
        // Signing again replaces the signature with the same one.
        ASSERT_TRUE(client.SignRequest(parameters, Text(c.method)));
        EXPECT_EQ(Narrow(parameters.Get(L"api_sig")), c.signature) << c.what;
    }

    // Without a secret of its form nothing is signed.
    for (const char* secret : {"", "00112233445566778899AABBCCDDEEFF"})
    {
        KvSetOnlineSetting(KvOnlineLastFMSecret, Text(secret));
        CURLParameterMap parameters;
        parameters.Set(L"method", L"auth.getSession");
        EXPECT_FALSE(client.SignRequest(parameters, KvString())) << secret;
        // A refusal leaves the parameters as they were, with no empty signature added.
        EXPECT_EQ(parameters.GetCount(), 1) << secret;
    }
    KvSetOnlineSetting(KvOnlineLastFMSecret, nullptr);
}

TEST_F(LastFMTest, SignedFormsReachTheServiceAsItChecksThem)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    CLastFM client;
    CURLParameterMap parameters;
    parameters.Set(L"method", L"artist.getImages");
    parameters.Set(L"artist", Text(u8"Cher"));
    parameters.Set(L"format", L"xml");
    parameters.Set(L"callback", L"cb");
    // Holds what a form must escape (an ampersand, a plus, an equals sign, blanks) and characters
    // of two, three and four bytes in UTF-8.
    parameters.Set(L"note", Text(u8"Björk & 東京 \U0001F3B5 a+b=c"));
    parameters.Set(L"api_key", Text(ApiKey));
    ASSERT_TRUE(client.SignRequest(parameters, KvString()));
    KvXMLDocument reply;
    // Starts at a value that is not expected, so the 0 must have been written by the call.
    int code = 99;
    ASSERT_TRUE(client.PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, nullptr, &code));
    EXPECT_EQ(code, 0);
    KvStringArray urls;
    CLastFM::ReadArtistImages(reply, urls, 0);
    EXPECT_GT(urls.GetCount(), 0);

    const std::vector<std::string> calls = Calls("artist.getImages");
    ASSERT_EQ(calls.size(), 1u);
    const std::string& line = calls[0];
    EXPECT_NE(line.find("\"method\": \"POST\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"path\": \"/2.0/\""), std::string::npos) << line;
    // The format and callback are sent although the digest leaves them out. The order is the one
    // in which the test set them, with the signature at the end.
    EXPECT_NE(line.find(R"("params": ["method", "artist", "format", "callback", "note", "api_key", "api_sig"])"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"sig_ok\": true"), std::string::npos) << line;
    EXPECT_NE(line.find("\"body_ascii\": true"), std::string::npos) << "percent-encoded: " << line;
    EXPECT_EQ(Value(line, "note"), u8"Björk & 東京 \U0001F3B5 a+b=c");

    // A signature that does not match is refused by the service (code 13),
    // which the client reads as a reply.
    parameters.Set(L"api_sig", L"00000000000000000000000000000000");
    // True means that a reply of the service was read, not that the request succeeded; the code
    // tells the two apart. The reply document is used again from the first call.
    ASSERT_TRUE(client.PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, nullptr, &code));
    EXPECT_EQ(code, 13);
}

TEST_F(LastFMTest, OnlyTheSessionErrorsEndTheSession)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    struct Case
    {
        int code;
        // Whether the error ends the session, both in the client and in the saved settings.
        bool ends;
    } cases[] = {{4, true}, {9, true}, {15, true}, {6, false}, {11, false}, {16, false}, {29, false}};
    for (const Case& c : cases)
    {
        CLastFM client;
        client.SetSession(true, Text(AliceKey), L"alice", true);
        // The error is limited to the one method that this test calls.
        m_sim.SetControl("{\"lastfm_error\": {\"methods\": [\"artist.getImages\"], \"code\": " +
                         std::to_string(c.code) + "}}");
        KvStringArray urls;
        urls.Add(L"kept");
        // The result is true even for an error reply. The caller can tell only from the array,
        // which keeps its earlier entries and gains none.
        EXPECT_TRUE(client.GetArtistImages(urls, L"Cher", 250000)) << c.code;
        EXPECT_EQ(List(urls), std::vector<std::wstring>{L"kept"}) << c.code;

        KvString user;
        // Set to true beforehand, so that a client without a session has to write false.
        bool subscriber = true;
        // Read from the settings and not from the client, so the saved session is checked apart
        // from the one in memory.
        const Saved saved = ReadSaved();
        if (c.ends)
        {
            EXPECT_FALSE(client.GetUser(user, subscriber)) << c.code;
            EXPECT_TRUE(user.IsEmpty());
            EXPECT_FALSE(subscriber);
            EXPECT_EQ(saved.key, L"") << c.code;
            EXPECT_EQ(saved.user, L"") << c.code;
            EXPECT_EQ(saved.subscriber, 0) << c.code;
        }
        else
        {
            EXPECT_TRUE(client.GetUser(user, subscriber)) << c.code;
            EXPECT_EQ(W(user), L"alice");
            EXPECT_TRUE(subscriber);
            EXPECT_EQ(saved.key, Text(AliceKey).GetString()) << c.code;
            EXPECT_EQ(saved.user, L"alice") << c.code;
            EXPECT_EQ(saved.subscriber, 1) << c.code;
        }
        // The status 429 of a rate limit still brings the reply.
        EXPECT_EQ(m_sim.Count("lastfm", "\"outcome\": \"error " + std::to_string(c.code) + "\""), 1u) << c.code;
        // Each case counts only its own request.
        m_sim.ClearLog();
    }
}

TEST_F(LastFMTest, ARequestWithoutAServiceReplyFails)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    CLastFM client;
    client.SetSession(false, Text(AliceKey), L"alice", true);
    CURLParameterMap parameters;
    parameters.Set(L"method", L"artist.getImages");
    parameters.Set(L"artist", L"Cher");
    parameters.Set(L"api_key", Text(ApiKey));
    // Four ways to get no usable reply: a server error, a bare status 200, a body cut short and a
    // rate limit. All give false and the code -1, so even a status 200 does not count without a
    // reply that can be read.
    for (const char* control : {R"({"status": {"lastfm": 500}})", R"({"status": {"lastfm": 200}})",
                                R"({"truncate": {"routes": ["lastfm"]}})", R"({"rate_limit": {}})"})
    {
        m_sim.SetControl(control);
        KvXMLDocument reply;
        // Not -1, so that the failed call has to write it.
        int code = 0;
        EXPECT_FALSE(client.PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, nullptr, &code)) << control;
        EXPECT_EQ(code, -1) << control;
    }
    KvString user;
    bool subscriber;
    // The session ends only on an error that the service itself reports, not on a failed transfer.
    EXPECT_TRUE(client.GetUser(user, subscriber)) << "no reply: the session stays";

    // Cancelled, every request fails until the flag is cleared.
    m_sim.SetControl("{}");
    client.Cancel(true);
    KvXMLDocument reply;
    // The flag stays set after Cancel(true) and is not used up by the request it stops. The last
    // argument, the code, may be left out.
    EXPECT_FALSE(client.PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, nullptr));
    client.Cancel(false);
    EXPECT_TRUE(client.PerformRequest(CLastFM::GetServiceURL(), reply, &parameters, nullptr));
}

TEST_F(LastFMTest, ImagesWhoseOriginalSizeCoversTheArea)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    CLastFM client;
    KvStringArray urls;
    urls.Add(L"earlier");
    // The lower-case name still finds the artist in the simulator.
    EXPECT_TRUE(client.GetArtistImages(urls, L"cher", 250000));
    // The results are added after the entry already there. 500x500 meets the minimum exactly,
    // 700x400 is 280000, and the last one would fail if its area were cut to 32 bits.
    EXPECT_EQ(List(urls), (std::vector<std::wstring>{L"earlier", L"https://img.example/500x500.jpg",
                                                     L"https://img.example/700x400.jpg",
                                                     L"https://img.example/huge.jpg"}));
    const std::vector<std::string> calls = Calls("artist.getImages");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(R"("params": ["method", "artist", "limit", "order", "api_key"])"), std::string::npos);
    EXPECT_EQ(Value(calls[0], "limit"), "50");
    EXPECT_EQ(Value(calls[0], "order"), "popularity");
    EXPECT_EQ(calls[0].find("api_sig"), std::string::npos) << "not signed";

    // With no minimum, a missing width or height (0) is enough.
    urls.RemoveAll();
    client.GetArtistImages(urls, L"Cher", 0);
    // Eight images less the one without an original size. The two that lack a side have the area
    // 0, which meets a minimum of 0.
    EXPECT_EQ(urls.GetCount(), 7);

    // An unknown artist (error 6) leaves the array.
    urls.RemoveAll();
    urls.Add(L"kept");
    // An unknown artist is also reported as true; only the unchanged array shows that nothing was
    // found.
    EXPECT_TRUE(client.GetArtistImages(urls, L"Nobody", 0));
    EXPECT_EQ(List(urls), std::vector<std::wstring>{L"kept"});
}

TEST_F(LastFMTest, SimilarArtistsByMatchAreCachedOnlyWhenFound)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    CLastFM client;
    KvStringArray names;
    // Unlike the image addresses, the names are replaced: the array is emptied even if nothing is
    // found.
    names.Add(L"emptied first");
    bool network = false;
    // Above every match: nothing, and no cache file.
    EXPECT_FALSE(client.GetSimilarArtists(L"Cher", names, &network, 1.5));
    EXPECT_TRUE(network);
    EXPECT_EQ(names.GetCount(), 0);
    const std::string file = CacheFile(m_home.Path(), L"Cher");
    // The reply did arrive but was not stored, so the next call has to ask the network again.
    EXPECT_TRUE(ReadFile(file).empty());

    // Minimum 0: every named artist, in reply order.
    EXPECT_TRUE(client.GetSimilarArtists(L"Cher", names, &network, 0.0));
    EXPECT_TRUE(network);
    // The entry without a name is skipped although its match is 0.9, while a match of 0 passes the
    // minimum of 0.
    EXPECT_EQ(List(names),
              (std::vector<std::wstring>{L"Madonna", L"Sonny & Cher", L"Kylie", L"Bj\u00f6rk"}));
    const std::vector<std::string> calls = Calls("artist.getSimilar");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[1].find(R"("params": ["method", "artist", "limit", "api_key"])"), std::string::npos);
    EXPECT_EQ(Value(calls[1], "limit"), "100");

    // The reply went to the cache file of the artist (in any letter case),
    // UTF-8 without a mark, in a private folder.
    const std::string cached = ReadFile(file);
    ASSERT_FALSE(cached.empty()) << file;
    EXPECT_EQ(cached.compare(0, 5, "<?xml"), 0);
    EXPECT_NE(cached.find(u8"<name>Björk</name>"), std::string::npos);
    struct stat st;
    // The folder was made by the client, so these are the permissions it chose: access for the
    // owner alone.
    ASSERT_EQ(stat((m_home.Path() + "/.tavrin/Generic/Cache/Last.fm Similar Artists/1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CacheFile(m_home.Path(), L"CHER"), file);

    // From the cache now, in any letter case, with another minimum.
    EXPECT_TRUE(client.GetSimilarArtists(L"cHER", names, &network, 0.5));
    EXPECT_FALSE(network);
    // The minimum is applied when the cache is read: 1 and 0.5 pass, 0.25 and 0 do not. The file
    // holds the whole reply, so one file serves different minimums.
    EXPECT_EQ(List(names), (std::vector<std::wstring>{L"Madonna", L"Sonny & Cher"}));
    // Still the two calls from before, so the cache answered without a request.
    EXPECT_EQ(Calls("artist.getSimilar").size(), 2u);
    // From network may be left out.
    EXPECT_TRUE(client.GetSimilarArtists(L"Cher", names, nullptr, 0.0));

    // An empty artist asks nothing.
    network = true;
    EXPECT_FALSE(client.GetSimilarArtists(L"", names, &network, 0.0));
    EXPECT_FALSE(network);
    EXPECT_EQ(Calls("artist.getSimilar").size(), 2u);
}

TEST_F(LastFMTest, ACacheFileIsUsedUntilItIsNinetyDaysOld)
{
    ASSERT_TRUE(StartLastFM(State(Artists)));
    // Declared before the scoped clock that points to it, so it is destroyed after it.
    FixedClock clock;
    KvScopedClock scoped(&clock);
    const std::string file = CacheFile(m_home.Path(), L"Cher");
    const std::string folder = file.substr(0, file.rfind('/'));
    // No client has run yet in this home folder, so the cache folder has to be made first.
    ASSERT_EQ(kvtest::RunQuiet({"mkdir", "-p", folder}), 0);
    // A cached reply that differs from what the service says.
    const std::string cached = R"(<?xml version="1.0" encoding="utf-8"?><lfm status="ok"><similarartists>
        <artist><name>From The Cache</name><match>1</match></artist></similarartists></lfm>)";
    const int64_t written = 1600000000;
    struct Case
    {
        // Seconds between the writing of the file and the clock. The two cases lie one second on
        // either side of the limit; the limit itself is not tested.
        int64_t age;
        bool fromNetwork;
    } cases[] = {{CLastFM::SimilarArtistsMaximumAge - 1, false}, {CLastFM::SimilarArtistsMaximumAge + 1, true}};
    for (const Case& c : cases)
    {
        kvtest::WriteFile(file, cached);
        // The access and the modification time are set back together, so the file's age follows
        // from the fixed clock and not from when the test runs.
        struct timeval times[2] = {{(time_t)written, 0}, {(time_t)written, 0}};
        ASSERT_EQ(utimes(file.c_str(), times), 0);
        clock.now = written + c.age;
        // The log goes on over both cases, so the calls are compared with the number before.
        const size_t before = Calls("artist.getSimilar").size();

        CLastFM client;
        KvStringArray names;
        // Starts at the opposite of what is expected, so the call has to write it.
        bool network = !c.fromNetwork;
        EXPECT_TRUE(client.GetSimilarArtists(L"Cher", names, &network, 0.0)) << c.age;
        EXPECT_EQ(network, c.fromNetwork) << c.age;
        EXPECT_EQ(Calls("artist.getSimilar").size(), before + (c.fromNetwork ? 1 : 0)) << c.age;
        if (c.fromNetwork)
        {
            EXPECT_EQ(names.GetCount(), 4) << c.age;
            // The fresh reply overwrote the old file; the 4 names above are those of the service.
            EXPECT_EQ(ReadFile(file).find("From The Cache"), std::string::npos) << "replaced";
        }
        else
        {
            EXPECT_EQ(List(names), std::vector<std::wstring>{L"From The Cache"});
            // A file that is still good is read and not rewritten.
            EXPECT_EQ(ReadFile(file), cached);
        }
    }

    // A cached file that is no Last.fm reply is asked for again.
    kvtest::WriteFile(file, "<other/>");
    // The file has just been written and bears the real time, so the clock is brought there too.
    // The file is then fresh, and only its content can be the reason for asking again.
    clock.now = (int64_t)time(nullptr);
    CLastFM client;
    KvStringArray names;
    bool network = false;
    EXPECT_TRUE(client.GetSimilarArtists(L"Cher", names, &network, 0.0));
    EXPECT_TRUE(network);
}

TEST_F(LastFMTest, WithoutASavedSessionTheUserIsNotAskedFor)
{
    ASSERT_TRUE(StartLastFM(State()));
    CLastFM client;
    // Both values are filled beforehand, to show that a failed GetUser clears them.
    KvString user = L"x";
    bool subscriber = true;
    EXPECT_FALSE(client.GetUser(user, subscriber));
    EXPECT_TRUE(user.IsEmpty());
    EXPECT_FALSE(subscriber);
    EXPECT_FALSE(client.IsSubscriber());
    EXPECT_EQ(m_sim.LogText(), "");

    // A saved session is read when first needed, and a second client finds it.
    client.SetSession(true, Text(BobKey), L"bob", false);
    // Shares nothing with the first client but the settings, so the user it finds was read from
    // there.
    CLastFM other;
    EXPECT_TRUE(other.GetUser(user, subscriber));
    EXPECT_EQ(W(user), L"bob");
    EXPECT_FALSE(subscriber);
    EXPECT_FALSE(other.IsSubscriber());
    // Reading a saved session is purely local: the service is not asked whether the key still
    // holds.
    EXPECT_EQ(m_sim.LogText(), "");
}

TEST_F(LastFMTest, TheSessionKeyIsStoredEnciphered)
{
    CLastFM client;
    client.SetSession(true, Text(AliceKey), L"alice", true);
    const std::string settings = SettingsText();
    // An assertion, because the search for the plain key below would prove nothing on settings
    // that were never written.
    ASSERT_NE(settings.find("Last.fm - Username"), std::string::npos) << settings;
    EXPECT_NE(settings.find("alice"), std::string::npos);
    EXPECT_NE(settings.find("Last.fm - Session Key"), std::string::npos);
    EXPECT_EQ(settings.find(AliceKey), std::string::npos) << settings;
    struct stat st;
    ASSERT_EQ(stat((m_home.Path() + "/.tavrin/Generic/Settings/User Settings.ini").c_str(), &st), 0);
    // The settings file can be read and written by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadSaved().key, Text(AliceKey).GetString());
    // Under another passphrase it does not read back.
    KvOptionsKey key(L"Properties");
    // A wrong passphrase need not be reported as an error; the test asks only that the text
    // differs from the key.
    EXPECT_NE(W(key.ReadString(L"Last.fm - Session Key", L"", 0, L"other!!")), Text(AliceKey).GetString());

    // Clears the saved session as well as the one in the client.
    client.ClearSession();
    const Saved saved = ReadSaved();
    EXPECT_EQ(saved.key, L"");
    EXPECT_EQ(saved.user, L"");
    EXPECT_EQ(saved.subscriber, 0);
}

TEST_F(LastFMTest, TheObsoleteTokenGoesAndTheScrobbleSettingsKeepTheirDefaults)
{
    {
        // The scope closes the key before the client is constructed.
        KvOptionsKey key(L"Properties");
        key.WriteString(L"Last.fm - Authorization Token", L"old token");
        key.WriteString(L"Other", L"stays");
    }
    CLastFM client;
    KvOptionsKey key(L"Properties");
    // Constructing the client was enough to remove the value; -1 is the type reported for it now
    // that it is gone.
    EXPECT_EQ(key.GetValueType(L"Last.fm - Authorization Token"), -1);
    EXPECT_EQ(W(key.ReadString(L"Other", L"")), L"stays");

    EXPECT_FALSE(CLastFM::GetAutoScrobble());
    EXPECT_EQ(W(CLastFM::GetScrobbleFilter()), L"[Media Type]=[Audio] -[Artist]=[] -[Name]=[]");
    CLastFM::SetAutoScrobble(true);
    CLastFM::SetScrobbleFilter(L"[Artist]=[Cher]");
    EXPECT_TRUE(CLastFM::GetAutoScrobble());
    // The default of -1 tells a written 0 or 1 from a value that is missing.
    EXPECT_EQ(key.ReadInt(L"Last.fm - Automatically Scrobble", -1), 1);
    EXPECT_EQ(W(CLastFM::GetScrobbleFilter()), L"[Artist]=[Cher]");
    CLastFM::SetAutoScrobble(false);
    EXPECT_FALSE(CLastFM::GetAutoScrobble());
    EXPECT_EQ(key.ReadInt(L"Last.fm - Automatically Scrobble", -1), 0);
}

TEST_F(LastFMTest, NothingIsSentOrOpenedWithoutHTTPS)
{
    ASSERT_TRUE(StartAuthorising(State(Artists), true));
    const Browser& browser = *m_browser;
    std::string plain = m_sim.Base();
    // Replaces the five letters of the scheme "https" with "http"; the host and the port stay, so
    // only the scheme is at fault.
    plain.replace(0, 5, "http");
    CLastFM client;
    {
        SetSetting(KvOnlineLastFMServiceURL, plain);
        // An address without https is given back as an empty one, so every caller that uses it has
        // nowhere to send.
        EXPECT_TRUE(CLastFM::GetServiceURL().IsEmpty());
        KvStringArray names;
        bool network = false;
        EXPECT_FALSE(client.GetSimilarArtists(L"Cher", names, &network, 0.0));
        // The flag says that the cache could not answer, not that a request went out: it is true
        // here although nothing was sent.
        EXPECT_TRUE(network);
        KvStringArray urls;
        EXPECT_TRUE(client.GetArtistImages(urls, L"Cher", 0));
        EXPECT_EQ(urls.GetCount(), 0);
        EXPECT_FALSE(client.Authorize(false));
        KvXMLDocument reply;
        CURLParameterMap parameters;
        parameters.Set(L"method", L"artist.getImages");
        parameters.Set(L"api_key", Text(ApiKey));
        // The plain address is given directly, past GetServiceURL, so PerformRequest has to refuse
        // it by itself.
        EXPECT_FALSE(client.PerformRequest(Text(plain + "/2.0/"), reply, &parameters, nullptr));
    }
    {
        // A site that is not https: no authorisation page, so no token.
        PointLastFMAt(m_sim.Base());
        // The service address is good again and only the site is wrong. The empty log at the end
        // shows that the site is checked before a token is requested.
        SetSetting(KvOnlineLastFMSiteURL, plain);
        EXPECT_FALSE(client.Authorize(false));
        // With a user known, the site address is what keeps OpenUserPage from opening anything.
        client.SetSession(false, Text(AliceKey), L"alice", true);
        EXPECT_FALSE(client.OpenUserPage());
    }
    {
        // Without a usable key nothing goes out either.
        PointLastFMAt(m_sim.Base());
        SetSetting(KvOnlineLastFMKey, "not a key");
        KvStringArray urls;
        EXPECT_TRUE(client.GetArtistImages(urls, L"Cher", 0));
        EXPECT_EQ(urls.GetCount(), 0);
    }
    EXPECT_EQ(m_sim.LogText(), "");
    // A browser that was started would report its page a little later, so it is given time before
    // the check.
    usleep(200 * 1000);
    EXPECT_TRUE(browser.Pages().empty());
}

TEST_F(LastFMTest, AuthorisationOpensThePageAndWaitsForTheUser)
{
    ASSERT_TRUE(LoadToolsWithMessageBoxes()) << "the tool library with a message-box service did not load";
    ASSERT_TRUE(StartAuthorising(State(), true));
    Browser& browser = *m_browser;

    CLastFM client;
    // Runs on this thread and returns only when the box has been answered and the session
    // requested.
    ASSERT_TRUE(client.Authorize(false));

    // The page of the token, opened once; then the box, on this thread.
    const std::vector<std::string> pages = browser.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // The page must name the API key and a token of 32 lower-case hexadecimal digits, with nothing
    // before or after, since regex_match compares the whole address.
    const std::regex page(m_sim.Base() + "/api/auth\\?api_key=" + ApiKey + "&token=[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(pages[0], page)) << pages[0];
    const std::vector<Box> boxes = Boxes::Get().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Please authorize access to your Last.fm account using the web page that was "
                             L"launched, and then click 'OK' to continue.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    EXPECT_EQ(boxes[0].key, L"");
    EXPECT_EQ(boxes[0].buttons, 0);
    EXPECT_TRUE(pthread_equal(boxes[0].thread, pthread_self()));

    // The token unsigned by GET, the session signed as the service checks.
    EXPECT_EQ(m_sim.Routes(), (std::vector<std::string>{"lastfm", "lastfm-auth", "lastfm"}));
    const std::vector<std::string> tokens = Calls("auth.getToken");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].find("\"method\": \"GET\""), std::string::npos);
    // The simulator notes sig_ok for a signed request, so its absence shows that the token was
    // requested without a signature.
    EXPECT_EQ(tokens[0].find("sig_ok"), std::string::npos);
    const std::vector<std::string> sessions = Calls("auth.getSession");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0].find(R"("params": ["method", "token", "api_key", "api_sig"])"), std::string::npos);
    EXPECT_NE(sessions[0].find("\"sig_ok\": true"), std::string::npos);
    EXPECT_NE(sessions[0].find("\"outcome\": \"200\""), std::string::npos);

    // The session is kept, and saved.
    KvString user;
    bool subscriber = false;
    EXPECT_TRUE(client.GetUser(user, subscriber));
    EXPECT_EQ(W(user), L"alice");
    EXPECT_TRUE(subscriber);
    const Saved saved = ReadSaved();
    EXPECT_EQ(saved.key.size(), 32u);
    EXPECT_EQ(saved.user, L"alice");
    EXPECT_EQ(saved.subscriber, 1);

    // Asked again, the session is there; forced, a new one is made.
    m_sim.ClearLog();
    EXPECT_TRUE(client.Authorize(false));
    // A client with a session returns true without any request.
    EXPECT_EQ(m_sim.LogText(), "");
    EXPECT_TRUE(client.Authorize(true));
    // One call, because the log was cleared; the pages below are two, because the browser's list
    // was not.
    EXPECT_EQ(Calls("auth.getSession").size(), 1u);
    EXPECT_EQ(browser.Pages().size(), 2u);
    // The forced authorisation also replaced the saved key.
    EXPECT_NE(ReadSaved().key, saved.key);
}

TEST_F(LastFMTest, AnUnconfirmedTokenGivesNoSession)
{
    ASSERT_TRUE(LoadToolsWithMessageBoxes()) << "the tool library with a message-box service did not load";
    // The false makes the browser open the page without confirming the token.
    ASSERT_TRUE(StartAuthorising(State(), false));
    Browser& browser = *m_browser;

    CLastFM client;
    EXPECT_FALSE(client.Authorize(false));
    EXPECT_EQ(browser.Pages().size(), 1u);
    EXPECT_EQ(Boxes::Get().Shown().size(), 1u);
    // The client cannot know that the user did not confirm. It asks for the session after the box,
    // and the service refuses.
    EXPECT_EQ(m_sim.Count("lastfm", "\"outcome\": \"error 14\""), 1u);
    EXPECT_EQ(ReadSaved().key, L"");
    KvString user;
    bool subscriber;
    EXPECT_FALSE(client.GetUser(user, subscriber));

    // A refused token request shows nothing and opens nothing.
    m_sim.SetControl(R"({"lastfm_error": {"methods": ["auth.getToken"], "code": 11}})");
    // The counts below stay at their earlier values: without a token there is no page, no box and
    // no session request.
    EXPECT_FALSE(client.Authorize(false));
    EXPECT_EQ(browser.Pages().size(), 1u);
    EXPECT_EQ(Boxes::Get().Shown().size(), 1u);
    EXPECT_EQ(Calls("auth.getSession").size(), 1u);
}

TEST_F(LastFMTest, NoSecretReachesALog)
{
    // Not asserted: without the message-box service the session is set directly, and the search of
    // the logs still runs.
    const bool boxes = LoadToolsWithMessageBoxes();
    ASSERT_TRUE(StartAuthorising(State(Artists), true));
    CLogManager manager;
    manager.SetSettings(0x7fffffff, true, true);
    // Catches the lines in memory while the calls run. The log file is searched as well, so both
    // places are covered.
    CLogToStringItem capture(0x7fffffff);

    CLastFM client;
    if (boxes)
        EXPECT_TRUE(client.Authorize(false));
    else
        client.SetSession(true, Text(AliceKey), L"alice", true);
    // Taken from the settings because an authorisation gives a new key that the test cannot know
    // beforehand.
    const std::string sessionKey = Narrow(KvString(ReadSaved().key.c_str()));
    // An empty string would be found in every text, so the length is asserted before the key is
    // searched for.
    ASSERT_EQ(sessionKey.size(), 32u);
    KvStringArray urls, names;
    client.GetArtistImages(urls, L"Cher", 0);
    client.GetSimilarArtists(L"Cher", names, nullptr, 0.0);
    CLastFM::CStationInfo station;
    KvString url = L"lastfm://artist/Cher/similarartists";
    // The image and similar-artist requests send neither a session key nor a signature. This call
    // brings the key into the requests, which the check for a masked one below needs.
    client.TuneStation(url, station);
    m_sim.SetControl(R"({"lastfm_error": {"code": 9}})");
    // Code 9 ends the session, so the messages of that path are searched too.
    client.GetArtistImages(urls, L"Cher", 0);

    std::vector<std::string> lines;
    for (int i = 0; i < capture.GetLines().GetCount(); ++i)
        lines.push_back(Narrow(capture.GetLines()[i]));
    lines.push_back(ReadFile(m_home.Path() + "/.tavrin/Generic/Log.txt"));
    for (const std::string& line : lines)
    {
        // The last two are pieces of a request's form text: if either is found, a whole request or
        // its address was written to a log.
        for (const std::string& secret : {std::string(Secret), std::string(AliceKey), std::string("api_sig="),
                                          std::string("method=")})
            EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
    }
    // The simulator masks what identifies the session.
    const std::string requests = m_sim.LogText();
    EXPECT_NE(requests.find("\"sk\": \"<masked>\""), std::string::npos);
    EXPECT_NE(requests.find("\"api_sig\": \"<masked>\""), std::string::npos);
    for (const std::string& secret : {std::string(Secret), std::string(AliceKey), sessionKey})
        EXPECT_EQ(requests.find(secret), std::string::npos) << secret;
}
