// The store client against the store simulator over HTTPS with a test CA:
// orders and tracks, log-in failures and the prompt, the override file, the
// completion report and its retries.
#include "StoreSimSupport.h"

#include "core/KvHash.h"
#include "downloader/CQuorvane.h"
#include "downloader/IStorePrompt.h"
#include "system/KvSysLog.h"

#include <atomic>
#include <mutex>

using namespace storetest;

namespace {

// A prompt that answers from a script and remembers what it was shown.
class ScriptedPrompt : public IStorePrompt
{
public:
    // One scripted reply. The tests use result 1 for a filled-in prompt; running out of answers
    // yields 2, which the client treats as a cancel.
    struct Answer
    {
        int result;
        std::string userName;
        std::string password;
    };

    // userName is both input and output: on entry it holds the name the prompt should show, on
    // return the one that was typed. Every call is recorded before the script is consulted, so a
    // cancelled prompt is counted too.
    int AskCredentials(const KvString& title, const KvString& prompt, const KvString& note, KvString& userName,
                       KvString& password) override
    {
        titles.push_back(Narrow(title));
        prompts.push_back(Narrow(prompt));
        notes.push_back(Narrow(note));
        // Must be taken before userName is overwritten below, or the test would see the scripted
        // name instead of the one the client offered.
        shownUser.push_back(Narrow(userName));
        // With no answers left both output strings stay as they were passed in. This also keeps a
        // test from looping: a client that asks once more than scripted gets a cancel.
        if (answers.empty())
            return 2;
        Answer a = answers.front();
        answers.erase(answers.begin());
        userName = KvString(Wide(a.userName).c_str());
        password = KvString(Wide(a.password).c_str());
        return a.result;
    }

    // Used up from the front, one per call.
    std::vector<Answer> answers;
    // These four grow together, one entry per call, so the same index in each describes the same
    // prompt.
    std::vector<std::string> titles, prompts, notes, shownUser;
};

// A track of the state file; extra is spliced into the JSON object.
std::string Track(int n, const std::string& extra = std::string())
{
    // Because extra is added last, a key it repeats appears twice in the object and the tests rely
    // on the later one counting: a track with an extra "duration" of "4:05" is expected to last
    // 245 seconds, not the 60 of the default "1:00".
    std::string t = "{\"file\": \"t" + std::to_string(n) + ".flac\", \"file_name\": \"Track " + std::to_string(n) +
                    "\", \"format\": \"flac\", \"convert\": \"flac\", \"size\": 1000, \"duration\": \"1:00\"";
    if (!extra.empty())
        t += ", " + extra;
    return t + "}";
}

// Builds an open order with a single album holding all the tracks. The strings go into the JSON
// unescaped, so callers must escape quotes themselves. An empty track vector gives an empty
// "tracks" array, which is how an order without downloads is made.
std::string Order(int id, const std::string& customer, const std::vector<std::string>& tracks,
                  const std::string& albumExtra = std::string())
{
    std::string list;
    for (size_t i = 0; i < tracks.size(); ++i)
        list += (i ? ", " : "") + tracks[i];
    std::string album = "{\"artist_name\": \"Artist\", \"genre\": \"Jazz\", \"year\": \"2020\", \"artwork\": "
                        "\"https://img/a.jpg\", \"sampling_frequency\": \"96000\"";
    if (!albumExtra.empty())
        album += ", " + albumExtra;
    album += ", \"tracks\": [" + list + "]}";
    return "{\"id\": " + std::to_string(id) + ", \"customer\": \"" + customer + "\", \"open\": true, \"albums\": [" +
           album + "]}";
}

// The two accounts are fixed, and every order in these tests belongs to one of them. The password
// of alice contains a space, so a log-in as alice also exercises the encoding of form values.
std::string State(const std::vector<std::string>& orders)
{
    std::string list;
    for (size_t i = 0; i < orders.size(); ++i)
        list += (i ? ", " : "") + orders[i];
    return "{\"customers\": [{\"username\": \"alice\", \"password\": \"s3cret pass\"}, "
           "{\"username\": \"bob\", \"password\": \"bobpw\"}], \"orders\": [" +
           list + "]}";
}

// Copies into a std::vector so that a whole id list can be compared in one expectation.
std::vector<int> Ids(const KvNumberArray<int>& ids)
{
    std::vector<int> out;
    for (int i = 0; i < ids.GetCount(); ++i)
        out.push_back(ids[i]);
    return out;
}

// Each test describes the store as JSON, starts the simulator with it and then creates a client.
// SetControl changes how the simulator answers, and Requests returns the log lines, by script name
// if one is given, which show what the client really sent.
class StoreClientTest : public StoreSimFixture
{
protected:
    void SetUp() override
    {
        StoreSimFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked for here.
        if (HasFatalFailure())
            return;
        // The switch is set through a free function and not per client, so it is reset before and
        // after each test to keep one test from changing the next.
        KvSetStoreAllowPlainHTTP(false);
    }
    void TearDown() override { KvSetStoreAllowPlainHTTP(false); }

    // Starts the simulator with the state and points the override file at it.
    void StartStore(const std::string& state)
    {
        // The override is written after the start because it needs the simulator's base URL. Tests
        // call StartStore before they create the client. If the start fails, the assertion leaves
        // only this helper and the file is not written.
        ASSERT_TRUE(m_sim.Start(*s_certs, state)) << "store simulator did not start";
        WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)), m_sim.BaseURL());
    }

    // Only hands the credentials over. A wrong password shows up later, when GetNewDownloads is
    // refused by the store. The defaults match the alice account of State.
    static void Login(CQuorvane& client, const char* user = "alice", const char* password = "s3cret pass")
    {
        client.SetCredentials(KvString(Wide(user).c_str()), KvString(Wide(password).c_str()));
    }
};

} // namespace

TEST_F(StoreClientTest, AccountHashIsLowerCaseMd5OfNameAndPassword)
{
    // Name and password are joined without a separator before hashing.
    EXPECT_EQ(Narrow(CQuorvane::ComputeAccountHash(L"alice", L"s3cret pass")),
              Narrow(KvMD5TextDigestLower(L"alices3cret pass")));
    // UTF-8 above the BMP: md5sum of the bytes "u\xf0\x9f\x8e\xb5" + "p".
    EXPECT_EQ(Narrow(CQuorvane::ComputeAccountHash(L"u\U0001F3B5", L"p")), "0f527078598c99bda2226b9ebd627adb")
        << "if this fails, check the value with: printf 'u\\xf0\\x9f\\x8e\\xb5p' | md5sum";
}

TEST_F(StoreClientTest, NewOrdersAreFetchedOnceAndKnownOrdersAreSkipped)
{
    // Order 14 belongs to bob and must never show up for alice, neither in the ids nor among the
    // fetched track lists.
    StartStore(State({Order(11, "alice", {Track(1)}), Order(12, "alice", {Track(2), Track(3)}),
                      Order(13, "alice", {Track(4)}), Order(14, "bob", {Track(5)})}));
    CQuorvane client;
    Login(client);

    // The first check only hears of order 11.
    m_sim.SetControl("{\"reply\": {\"openOrders.php\": \"<order>11</order>\"}}");
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));
    // Download ids start at 1 and count tracks, not orders.
    EXPECT_EQ(Ids(ids), std::vector<int>({1}));

    // Three orders now, one of them known: two track lists are fetched.
    m_sim.SetControl("{}");
    // Emptied so that the request counts below cover the second check alone.
    m_sim.ClearLog();
    ASSERT_TRUE(client.GetNewDownloads(ids));
    // Order 12 brings ids 2 and 3, order 13 brings id 4. Id 1 belongs to the known order 11 and is
    // not offered again.
    EXPECT_EQ(Ids(ids), std::vector<int>({2, 3, 4}));
    const std::vector<std::string> fetched = m_sim.Requests("stream_xml.php");
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_NE(fetched[0].find("order 12 tracks 2"), std::string::npos) << fetched[0];
    EXPECT_NE(fetched[1].find("order 13 tracks 1"), std::string::npos) << fetched[1];
    EXPECT_EQ(client.GetOrderCount(), 3);
    const std::vector<std::string> listed = m_sim.Requests("openOrders.php");
    ASSERT_EQ(listed.size(), 1u);
    // The log lists the names of the form fields in the order they were sent. The account hash
    // field is called "hashid" for the order list but "hash" for the track list, so the two
    // requests cannot share one field list.
    EXPECT_NE(listed[0].find("\"fields\": [\"uid\", \"hashid\", \"password\"]"), std::string::npos) << listed[0];
    EXPECT_NE(fetched[0].find("\"fields\": [\"oid\", \"hash\", \"password\"]"), std::string::npos);

    // Nothing new and nothing failed: nothing offered, nothing fetched.
    m_sim.ClearLog();
    ASSERT_TRUE(client.GetNewDownloads(ids));
    EXPECT_TRUE(Ids(ids).empty());
    EXPECT_TRUE(m_sim.Requests("stream_xml.php").empty());

    // A failed download of a known order is offered again, once.
    client.MarkDownload(3, true);
    ASSERT_TRUE(client.GetNewDownloads(ids));
    EXPECT_EQ(Ids(ids), std::vector<int>({3}));
    // Offering the download clears its failed mark, which is why the following check returns
    // nothing.
    EXPECT_FALSE(client.FindDownload(3)->m_failed);
    ASSERT_TRUE(client.GetNewDownloads(ids));
    EXPECT_TRUE(Ids(ids).empty());

    // Download ids are never reused, also after the orders are cleared.
    client.ClearOrders();
    EXPECT_EQ(client.FindDownload(1), nullptr);
    ASSERT_TRUE(client.GetNewDownloads(ids));
    // Clearing makes all three orders unknown, so their four tracks are fetched again. Numbering
    // goes on after 4, so an id still held from before cannot hit a different download.
    EXPECT_EQ(Ids(ids), std::vector<int>({5, 6, 7, 8}));
}

TEST_F(StoreClientTest, NoOrderAddsNothing)
{
    StartStore(State({Order(14, "bob", {Track(5)})}));
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    // A leftover entry shows that GetNewDownloads empties the array itself. An empty order list
    // counts as success, not as a failed check.
    ids.Add(99);
    EXPECT_TRUE(client.GetNewDownloads(ids));
    EXPECT_EQ(ids.GetCount(), 0);
    EXPECT_EQ(client.GetOrderCount(), 0);
    EXPECT_TRUE(m_sim.Requests("stream_xml.php").empty());
}

TEST_F(StoreClientTest, RefusedLogInOpensThePromptWithTheStoreErrorOrTheDefaultNote)
{
    StartStore(State({Order(11, "alice", {Track(1)})}));
    struct Case
    {
        // An emptied error text leads to the general note, while the unchanged simulator leads to
        // the note about name and password.
        const char* control;
        const char* note;
    } cases[] = {
        {"{\"error_text\": \"\"}", "There was a problem logging in.  Please try again later."},
        {"{}", "Invalid username or password."},
    };
    for (const Case& c : cases)
    {
        m_sim.SetControl(c.control);
        ScriptedPrompt prompt;
        // The client starts with a wrong password, so the check can succeed only if it takes the
        // prompt's answer and logs in again.
        prompt.answers = {{1, "alice", "s3cret pass"}};
        CQuorvane client;
        client.SetPrompt(&prompt);
        Login(client, "alice", "wrong");
        KvNumberArray<int> ids;
        EXPECT_TRUE(client.GetNewDownloads(ids)) << "the second log-in is right";
        // Fatal on purpose, since the lines below read element 0 of the recorded vectors.
        ASSERT_EQ(prompt.notes.size(), 1u);
        EXPECT_EQ(prompt.notes[0], c.note);
        EXPECT_EQ(prompt.titles[0], "Quorvane Downloader");
        EXPECT_EQ(prompt.prompts[0], "Please enter your Quorvane username and password.");
        // The refused name is offered again, so the user need not retype it.
        EXPECT_EQ(prompt.shownUser[0], "alice");
        EXPECT_EQ(Ids(ids), std::vector<int>({1}));
        EXPECT_EQ(Narrow(client.GetPassword()), "s3cret pass");
    }
}

TEST_F(StoreClientTest, CancelledPromptEmptiesTheHashAndEndsTheCheck)
{
    StartStore(State({Order(11, "alice", {Track(1)})}));
    ScriptedPrompt prompt; // no answers: cancel
    CQuorvane client;
    client.SetPrompt(&prompt);
    Login(client, "alice", "wrong");
    KvNumberArray<int> ids;
    // The script is empty, so the prompt returns 2 after the refused log-in. The check then fails
    // without asking a second time, and the account hash is cleared.
    EXPECT_FALSE(client.GetNewDownloads(ids));
    EXPECT_EQ(prompt.notes.size(), 1u);
    EXPECT_TRUE(client.GetAccountHash().IsEmpty());

    // Without stored credentials the prompt comes first; without any prompt
    // the check fails at once.
    CQuorvane fresh;
    EXPECT_FALSE(fresh.GetNewDownloads(ids));
    EXPECT_TRUE(m_sim.Requests("openOrders.php").size() == 1u) << "only the first client reached the store";
}

TEST_F(StoreClientTest, OverrideFileNeedsTheTokenAndAnHttpsURL)
{
    const std::string token = Narrow(KvGetStoreSetting(KvStoreOverrideToken));
    // The token with the case of every letter flipped, to show that the comparison ignores case.
    std::string mixed = token;
    for (char& ch : mixed)
        ch = (char)(std::isupper((unsigned char)ch) ? std::tolower((unsigned char)ch) : std::toupper((unsigned char)ch));
    // The double slash after the host belongs to the expected URL, which is compared character by
    // character.
    const std::string fallback = "https://" + Narrow(KvGetStoreSetting(KvStoreHostName)) + "//scripts/";
    struct Case
    {
        std::string token;
        std::string url;
        bool allowHttp;
        std::string expected;
        // The file always says "0" here, so false means the file was accepted. The token decides
        // about the whole file, the URL only about itself: with a right token and an http URL the
        // address falls back, yet closing stays off. With a wrong token both values are the
        // defaults.
        bool closeOrders;
    } cases[] = {
        {mixed, "https://example.test/api/", false, "https://example.test/api/", false},
        {token, "HTTPS://example.test/api/", false, "HTTPS://example.test/api/", false},
        {"WrongTok", "https://example.test/api/", false, fallback, true},
        {"", "https://example.test/api/", false, fallback, true},
        {token, "http://example.test/api/", false, fallback, false},
        {token, "http://example.test/api/", true, "http://example.test/api/", false},
        {token, "ftp://example.test/api/", true, fallback, false},
        {token, "", false, fallback, false},
    };
    for (const Case& c : cases)
    {
        WriteOverride(m_install, c.token, c.url, "0", true);
        // Set before the client is created, so that it is in force whenever the client judges the
        // URL.
        KvSetStoreAllowPlainHTTP(c.allowHttp);
        CQuorvane client;
        EXPECT_EQ(Narrow(client.GetWebServiceURL()), c.expected) << c.token << " " << c.url;
        EXPECT_EQ(client.GetCloseOrders(), c.closeOrders) << c.token << " " << c.url;
    }
    ::remove(m_install.File("Quorvane.xml").c_str());
    // A missing file gives the same defaults as a wrong token.
    CQuorvane client;
    EXPECT_EQ(Narrow(client.GetWebServiceURL()), fallback);
    EXPECT_TRUE(client.GetCloseOrders());
}

TEST_F(StoreClientTest, CloseOrdersValues)
{
    const std::string token = Narrow(KvGetStoreSetting(KvStoreOverrideToken));
    struct Case
    {
        // "00" is off while "10" is on, so neither the first character nor a plain comparison with
        // "0" decides. An empty value leaves closing on, and the words are matched in any case.
        const char* text;
        bool expected;
    } cases[] = {{"0", false},   {"false", false}, {"no", false},  {"NO", false},  {"off", false},
                 {"00", false},  {"1", true},      {"true", true}, {"Yes", true},  {"2", true},
                 {"10", true},   {"", true}};
    for (const Case& c : cases)
    {
        WriteOverride(m_install, token, "https://example.test/", c.text, true);
        CQuorvane client;
        EXPECT_EQ(client.GetCloseOrders(), c.expected) << "\"" << c.text << "\"";
    }
}

TEST_F(StoreClientTest, TrackFieldsFormatsAndDurations)
{
    // The extras repeat keys that Track already wrote, such as "format" and "duration", and
    // replace their defaults. Mixed-case format names check that formats are recognised regardless
    // of case.
    StartStore(State({Order(21, "alice",
                            {Track(1, "\"format\": \"FLAC\", \"duration\": \"4:05\", \"track_number\": 3, "
                                      "\"disc_number\": 2, \"valbum_title\": \"Album <&> One\", \"vsong_title\": "
                                      "\"Song \\u00e9\\ud83c\\udfb5\", \"uits_metadata\": \"<meta/>\""),
                             Track(2, "\"format\": \"mp3\", \"duration\": \"245.5\", \"size\": \"\""),
                             Track(3, "\"format\": \"dsf\", \"duration\": \"1:02:03\", \"path\": "
                                      "\"file:///etc/passwd\""),
                             Track(4, "\"format\": \"Aiff\", \"convert\": \"ALAC\", \"path\": \"ftp://x/y\"")})}));
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));
    ASSERT_EQ(ids.GetCount(), 4);

    const CQuorvane::CDownload* flac = client.FindDownload(ids[0]);
    ASSERT_TRUE(flac);
    // The lossless formats here, flac, dsf and aiff, get status 1; mp3 gets 2.
    EXPECT_EQ(flac->m_status, 1);
    EXPECT_EQ(Narrow(flac->m_samplingFrequency), "96000");
    // 4:05 is 4 * 60 + 5 = 245 seconds.
    EXPECT_EQ(flac->m_duration, 245);
    EXPECT_EQ(flac->m_trackNumber, 3);
    EXPECT_EQ(flac->m_discNumber, 2);
    EXPECT_EQ(flac->m_size, 1000);
    EXPECT_EQ(Narrow(flac->m_albumTitle), "Album <&> One");
    // The JSON carries the last character as a surrogate pair, which must come out as one
    // character. Compared as wide strings, without the detour through Narrow.
    EXPECT_EQ(std::wstring(flac->m_trackTitle.GetString()), L"Song \u00e9\U0001F3B5");
    EXPECT_EQ(Narrow(flac->m_artist), "Artist");
    EXPECT_EQ(Narrow(flac->m_genre), "Jazz");
    EXPECT_EQ(Narrow(flac->m_year), "2020");
    EXPECT_EQ(Narrow(flac->m_artwork), "https://img/a.jpg");
    EXPECT_EQ(Narrow(flac->m_fileName), "Track 1");
    EXPECT_EQ(Narrow(flac->m_uitsMetadata), "<meta/>");
    // The track has no path of its own, so the simulator's is expected: the base URL without its
    // last nine characters, then the order number and the track's index counted from 0.
    EXPECT_EQ(Narrow(flac->m_path), m_sim.BaseURL().substr(0, m_sim.BaseURL().size() - 9) + "/files/21/0");
    EXPECT_EQ(flac->m_order, client.FindOrder(21));
    EXPECT_FALSE(flac->m_done);
    EXPECT_FALSE(flac->m_failed);

    const CQuorvane::CDownload* mp3 = client.FindDownload(ids[1]);
    EXPECT_EQ(mp3->m_status, 2);
    // The album states 96000 for all its tracks, but the value is not kept for mp3.
    EXPECT_TRUE(mp3->m_samplingFrequency.IsEmpty());
    // Plain seconds are accepted as well as colon forms, and 245.5 is rounded up instead of cut
    // off.
    EXPECT_EQ(mp3->m_duration, 246);
    EXPECT_EQ(mp3->m_size, 0) << "an empty size reads as 0";
    EXPECT_EQ(mp3->m_trackNumber, 0);

    const CQuorvane::CDownload* dsf = client.FindDownload(ids[2]);
    EXPECT_EQ(dsf->m_status, 1);
    // 1:02:03 is 3600 + 2 * 60 + 3 = 3723 seconds.
    EXPECT_EQ(dsf->m_duration, 3723);
    EXPECT_TRUE(dsf->m_path.IsEmpty()) << "only http and https sources are kept";

    const CQuorvane::CDownload* aiff = client.FindDownload(ids[3]);
    EXPECT_EQ(aiff->m_status, 1);
    // The conversion target keeps its spelling, and only the ftp path is dropped; the track itself
    // is still offered.
    EXPECT_EQ(Narrow(aiff->m_convert), "ALAC");
    EXPECT_TRUE(aiff->m_path.IsEmpty());

    EXPECT_TRUE(CQuorvane::IsAllowedSourceURL(L"HTTP://host/a"));
    // A scheme without a host is refused too.
    EXPECT_FALSE(CQuorvane::IsAllowedSourceURL(L"https://"));
    EXPECT_FALSE(CQuorvane::IsAllowedSourceURL(L"/local/file"));
}

TEST_F(StoreClientTest, CompletionReplyMustBeExactlyOneBetweenDots)
{
    StartStore(State({Order(31, "alice", {Track(1)})}));
    struct Case
    {
        // Each refused reply text contains a 1, so merely searching for it would accept them all.
        // Even "..1.." alone is refused, as are a carriage return, a leading blank and text on a
        // further line.
        const char* control;
        bool expected;
    } cases[] = {
        {"{}", true},
        {"{\"complete_reply\": \"1\"}", false},
        {"{\"complete_reply\": \"..1..\"}", false},
        {"{\"complete_reply\": \"..1..\\nmore\"}", false},
        {"{\"complete_reply\": \"..1..\\r\\n\"}", false},
        {"{\"complete_reply\": \" ..1..\\n\"}", false},
        {"{\"wrong_digest\": true}", false},
        {"{\"status_500\": [\"orderComplete.php\"]}", false},
    };
    for (const Case& c : cases)
    {
        m_sim.SetControl(c.control);
        CQuorvane client;
        Login(client);
        // The client has not fetched any orders at this point: CompleteOrder needs only the number
        // and the credentials.
        EXPECT_EQ(client.CompleteOrder(31), c.expected) << c.control;
        if (c.expected)
        {
            // The store closed it; open it again for the next case.
            m_sim.Stop();
            StartStore(State({Order(31, "alice", {Track(1)})}));
        }
    }
}

TEST_F(StoreClientTest, CompletionSendsDigestAndNeverOrderZero)
{
    StartStore(State({Order(32, "alice", {Track(1)})}));
    CQuorvane client;
    Login(client);
    // Numbers below 1 are turned down before a request is made.
    EXPECT_FALSE(client.CompleteOrder(0));
    EXPECT_FALSE(client.CompleteOrder(-5));
    EXPECT_TRUE(m_sim.Requests("orderComplete.php").empty());

    // Order elements without a usable number are never asked for.
    m_sim.SetControl("{\"reply\": {\"openOrders.php\": \"<order>0</order><order>abc</order><noorder/>\"}}");
    KvString error;
    // Unusable order elements are skipped and do not make the retrieval fail.
    EXPECT_TRUE(client.RetrieveOrders(error));
    EXPECT_EQ(client.GetOrderCount(), 0);
    EXPECT_TRUE(m_sim.Requests("stream_xml.php").empty());

    m_sim.SetControl("{}");
    EXPECT_TRUE(client.CompleteOrder(32));
    const std::vector<std::string> sent = m_sim.Requests("orderComplete.php");
    ASSERT_EQ(sent.size(), 1u);
    // The uid is sent twice, in the query string and as a form field.
    EXPECT_NE(sent[0].find("\"query\": [\"uid\"], \"fields\": [\"orderid\", \"uid\", \"password\"]"),
              std::string::npos)
        << sent[0];
    EXPECT_NE(sent[0].find("closed 32"), std::string::npos) << "the simulator checked the digest: " << sent[0];
    // The state holds a single order, so the match can only be order 32.
    EXPECT_NE(m_sim.State().find("\"open\": false"), std::string::npos);
}

TEST_F(StoreClientTest, CompletionWithoutCredentialsFailsWithoutPrompt)
{
    StartStore(State({Order(33, "alice", {Track(1)})}));
    ScriptedPrompt prompt;
    // A usable answer is ready, so the call would succeed if it opened the prompt; failure
    // together with no recorded note proves that it did not.
    prompt.answers = {{1, "alice", "s3cret pass"}};
    CQuorvane client;
    client.SetPrompt(&prompt);
    EXPECT_FALSE(client.CompleteOrder(33));
    EXPECT_TRUE(prompt.notes.empty());
    EXPECT_TRUE(m_sim.Requests().empty());

    // A worker thread never sees the prompt either.
    bool asked = true;
    std::thread worker([&] { asked = client.EnsureCredentials(true, false, KvString()); });
    worker.join();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(prompt.notes.empty());
}

TEST_F(StoreClientTest, OrderIsReportedOnceAfterItsLastDownload)
{
    StartStore(State({Order(41, "alice", {Track(1), Track(2), Track(3)}), Order(42, "alice", {})}));
    CQuorvane client;
    Login(client);
    EXPECT_EQ(client.FindDownload(1), nullptr) << "empty client";
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));
    ASSERT_EQ(Ids(ids), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(client.GetOrderCount(), 2) << "an order without tracks is still listed";

    // An unknown id is ignored.
    client.MarkDownload(999, false);
    client.MarkDownload(1, false);
    client.MarkDownload(2, false);
    EXPECT_TRUE(m_sim.Requests("orderComplete.php").empty());
    client.MarkDownload(3, false);
    // The request is already in the log when MarkDownload returns, so the report is made inside
    // that call.
    EXPECT_EQ(m_sim.Requests("orderComplete.php").size(), 1u);
    EXPECT_TRUE(client.FindOrder(41)->m_complete);
    client.MarkDownload(3, false);
    // Marking a download as failed afterwards does not reopen the complete order either.
    client.MarkDownload(1, true);
    EXPECT_EQ(m_sim.Requests("orderComplete.php").size(), 1u) << "a complete order is not reported again";
    EXPECT_FALSE(client.FindOrder(42)->m_complete) << "an order without downloads is never reported";
}

TEST_F(StoreClientTest, FailedCompletionIsRetriedByMarkingAndByTheNextCheck)
{
    StartStore(State({Order(51, "alice", {Track(1), Track(2)}), Order(52, "alice", {Track(3)})}));
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));

    // Both orders reach their last download while the replies are refused, so all downloads are
    // done but neither order is complete.
    m_sim.SetControl("{\"wrong_digest\": true}");
    client.MarkDownload(1, false);
    client.MarkDownload(2, false);
    client.MarkDownload(3, false);
    EXPECT_FALSE(client.FindOrder(51)->m_complete);
    EXPECT_FALSE(client.FindOrder(52)->m_complete);

    // Marking a download of the order done again reports it again.
    m_sim.SetControl("{}");
    // Only order 51 is retried here, because marking touches just the order of that download; 52
    // is left for the next check.
    client.MarkDownload(2, false);
    EXPECT_TRUE(client.FindOrder(51)->m_complete);

    // The next check reports the order whose downloads are all done.
    m_sim.ClearLog();
    ASSERT_TRUE(client.GetNewDownloads(ids));
    EXPECT_TRUE(Ids(ids).empty());
    EXPECT_TRUE(client.FindOrder(52)->m_complete);
    const std::vector<std::string> sent = m_sim.Requests("orderComplete.php");
    // A single request shows that the check skips order 51, which is already complete.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("closed 52"), std::string::npos);
}

TEST_F(StoreClientTest, ClosingOffReportsWithoutRequest)
{
    StartStore(State({Order(61, "alice", {Track(1)})}));
    // Replaces the file StartStore wrote, keeping token and address but turning closing off. It
    // has to happen before the client is created.
    WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)), m_sim.BaseURL(), "no", true);
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));
    client.MarkDownload(ids[0], false);
    // The order still becomes complete locally, so it is not taken for one that awaits a retry.
    EXPECT_TRUE(client.FindOrder(61)->m_complete);
    EXPECT_TRUE(m_sim.Requests("orderComplete.php").empty());
}

TEST_F(StoreClientTest, ConcurrentLastDownloadsReportTheOrderOnce)
{
    std::vector<std::string> tracks;
    for (int i = 1; i <= 8; ++i)
        tracks.push_back(Track(i));
    StartStore(State({Order(71, "alice", tracks), Order(72, "alice", {Track(9)})}));
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    ASSERT_TRUE(client.GetNewDownloads(ids));
    ASSERT_EQ(ids.GetCount(), 9);

    std::vector<std::thread> workers;
    for (int i = 0; i < ids.GetCount(); ++i)
    {
        // A copy for each thread, since i moves on while the threads run.
        const int id = ids[i];
        workers.emplace_back([&client, id] { client.MarkDownload(id, false); });
    }
    for (std::thread& t : workers)
        t.join();
    // One request for each order. If two threads both saw themselves as the last of order 71,
    // there would be a third.
    EXPECT_EQ(m_sim.Requests("orderComplete.php").size(), 2u);
    EXPECT_TRUE(client.FindOrder(71)->m_complete);
    EXPECT_TRUE(client.FindOrder(72)->m_complete);
}

TEST_F(StoreClientTest, CancelStopsAStalledRequest)
{
    StartStore(State({Order(81, "alice", {Track(1)})}));
    m_sim.SetControl("{\"stall\": 5, \"stall_scripts\": [\"openOrders.php\"]}");
    CQuorvane client;
    Login(client);
    // Atomic because the loop below reads it while the check runs. The plain bool result is read
    // only after join, which makes the thread's write visible.
    std::atomic<bool> done{false};
    bool result = true;
    std::thread check([&] {
        KvNumberArray<int> ids;
        result = client.GetNewDownloads(ids);
        done = true;
    });
    // Cancel until the check gives up (the first cancel may come before the
    // request started, which clears the flag).
    for (int i = 0; i < 300 && !done; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        client.Cancel();
    }
    check.join();
    EXPECT_FALSE(result);
}

TEST_F(StoreClientTest, SecretsNeverReachTheLog)
{
    // Static because the sink lambda captures nothing and could not reach local variables. The
    // lock covers messages that arrive from several threads.
    static std::mutex s_lock;
    static std::wstring s_logged;
    KvSysLogSink previous = KvSetSysLogSink([](int, const wchar_t* function, const wchar_t* message) {
        std::lock_guard<std::mutex> guard(s_lock);
        s_logged += (function ? function : L"");
        s_logged += (message ? message : L"");
        s_logged += L"\n";
    });
    StartStore(State({Order(91, "alice", {Track(1)})}));
    {
        // Goes through a refused log-in, the prompt, the track list and the completion report, so
        // that each of these gets a chance to log a secret.
        ScriptedPrompt prompt;
        prompt.answers = {{1, "alice", "s3cret pass"}};
        CQuorvane client;
        client.SetPrompt(&prompt);
        Login(client, "alice", "wrong pw");
        KvNumberArray<int> ids;
        ASSERT_TRUE(client.GetNewDownloads(ids));
        client.MarkDownload(ids[0], false);
    }
    // Put back before the text is examined, so nothing more is added and later tests log as
    // before.
    KvSetSysLogSink(previous);
    std::lock_guard<std::mutex> guard(s_lock);
    // The password with a blank is searched for as typed and in both its URL-encoded forms, with +
    // and with %20.
    for (const wchar_t* secret : {L"s3cret", L"wrong pw", L"wrong+pw", L"wrong%20pw"})
        EXPECT_EQ(s_logged.find(secret), std::wstring::npos) << "logged: " << std::string(s_logged.begin(), s_logged.end());
    // The hash stands in for the password in requests, so it must stay out of the log as well.
    const KvString hash = CQuorvane::ComputeAccountHash(L"alice", L"s3cret pass");
    EXPECT_EQ(s_logged.find(hash.GetString()), std::wstring::npos);
}

TEST_F(StoreClientTest, CredentialsAreStoredInTheOptionsWhenChanged)
{
    class Options : public IStoreAccountOptions
    {
    public:
        KvString GetUsername() const override { return user; }
        KvString GetPassword() const override { return password; }
        void SetUsername(const KvString& v) override { user = v; }
        void SetPassword(const KvString& v) override { password = v; }
        // Counts the saves, so the test can tell an unchanged account from one written again.
        bool Save() override
        {
            ++saves;
            return true;
        }
        KvString user, password;
        int saves = 0;
    } options;
    CQuorvane client;
    client.SetCredentials(L"Alice", L"pw");
    EXPECT_TRUE(StoreCredentialsInOptions(options, client));
    EXPECT_EQ(options.saves, 1);
    EXPECT_EQ(Narrow(options.user), "Alice");
    // Nothing differs from the stored values, so the result is false; the total of two saves at
    // the end shows that this call wrote nothing.
    EXPECT_FALSE(StoreCredentialsInOptions(options, client));
    client.SetCredentials(L"alice", L"pw");
    EXPECT_TRUE(StoreCredentialsInOptions(options, client)) << "names compare case-sensitively";
    EXPECT_EQ(options.saves, 2);
}

TEST_F(StoreClientTest, StoreWithUntrustedCertificateIsNotAsked)
{
    StartStore(State({Order(95, "alice", {Track(1)})}));
    // Without the bundle the client no longer knows the test CA that vouches for the simulator, so
    // the TLS handshake must fail before any form data is sent.
    unsetenv("KV_CA_BUNDLE");
    CQuorvane client;
    Login(client);
    KvNumberArray<int> ids;
    EXPECT_FALSE(client.GetNewDownloads(ids));
    EXPECT_FALSE(client.CompleteOrder(95));
    EXPECT_TRUE(m_sim.Requests().empty()) << "nothing may be posted to a server that is not trusted";
}
