// Last.fm radio: the station texts users type and what they become, the
// station URLs, tuning and XSPF playlists against the simulator, what is
// never sent or opened, and the list of recent stations the picker keeps.
#include "LastFMTestSupport.h"

#include "web/KvXMLDocument.h"

using namespace lastfmtest;

namespace {

// Follows a station from typed text to playlist. Static functions of CLastFM normalise the text,
// turn it into a station URL and cut the playlist out of a reply, so their tests need no
// simulator. The fixture's tests give a client a session and then keep to one order: TuneStation
// puts the user into the URL and fills a CStationInfo, and GetPlaylist accepts only such a tuned
// record. The recent list runs beside this, held in an array the caller passes in and saved at the
// same time. The stations below are a bare JSON member that State() takes in.
const char* const Stations = R"("stations": {
  "lastfm://user/alice/loved": {"type": "user", "name": "alice's Loved Tracks",
                                "url": "lastfm://user/alice/loved", "supportsdiscovery": 0,
                                "tracks": [{"location": "http://play.example/1.mp3", "title": "Believe",
                                            "creator": "Cher", "album": "Believe", "duration": 239000}]},
  "lastfm://globaltags/rock": {"type": "tag", "name": "Rock Tag Radio", "supportsdiscovery": 1,
                               "tracks": [{"location": "http://play.example/2.mp3", "title": "Sigur Rós"}]},
  "lastfm://artist/Björk/fans": {"type": "artist", "name": "Björk's Top Fans", "supportsdiscovery": 1}
})";

// Adds nothing to its base; it gives the tests that need the simulator or saved settings a suite
// name of their own.
class LastFMRadioTest : public LastFMFixture
{
};

} // namespace

// A prefix counts only with a colon or blank behind it, and the whole run of both is skipped:
// "tag: :: hip hop" gives "hip hop", while "fan" and "Tagtraum" are artist names. A personal
// station must match as a whole in any letter case, so "your loved tracks" is an artist too.
TEST(LastFMStations, TypedTextsBecomeStations)
{
    struct Case
    {
        const char* typed;
        // The prefix gets one fixed spelling, and the name behind it stays as typed. An empty name
        // is kept: "Fan: " remains "Fan: ", with its blank.
        const char* normalised;
        // Blanks and letters beyond ASCII stand unencoded here, and [User] stays a placeholder
        // until TuneStation knows the user.
        const char* url;
        // GetStationURLForText changes its argument: a tag or fan prefix is taken off, a personal
        // name gets its fixed spelling, and an artist's name is left alone.
        const char* left; // the text after GetStationURLForText
    } cases[] = {
        {"tag:  rock", "Tag: rock", "lastfm://globaltags/rock", "rock"},
        {"TAG rock", "Tag: rock", "lastfm://globaltags/rock", "rock"},
        {"Tag: rock", "Tag: rock", "lastfm://globaltags/rock", "rock"},
        {"tag: :: hip hop", "Tag: hip hop", "lastfm://globaltags/hip hop", "hip hop"},
        {"fan:Björk", "Fan: Björk", "lastfm://artist/Björk/fans", "Björk"},
        {"FAN:   Cher", "Fan: Cher", "lastfm://artist/Cher/fans", "Cher"},
        {"Fan: ", "Fan: ", "lastfm://artist//fans", ""},
        {"your loved", "Your Loved", "lastfm://user/[User]/loved", "Your Loved"},
        {"YOUR NEIGHBOURHOOD", "Your Neighbourhood", "lastfm://user/[User]/neighbours", "Your Neighbourhood"},
        {"your recommended", "Your Recommended", "lastfm://user/[User]/recommended", "Your Recommended"},
        {"Your Library", "Your Library", "lastfm://user/[User]/library", "Your Library"},
        {"your loved tracks", "your loved tracks", "lastfm://artist/your loved tracks/similarartists",
         "your loved tracks"},
        {"fanatic", "fanatic", "lastfm://artist/fanatic/similarartists", "fanatic"},
        {"Tagtraum", "Tagtraum", "lastfm://artist/Tagtraum/similarartists", "Tagtraum"},
        {"fan", "fan", "lastfm://artist/fan/similarartists", "fan"},
        {"Cher", "Cher", "lastfm://artist/Cher/similarartists", "Cher"},
        {"", "", "lastfm://artist//similarartists", ""},
    };
    for (const Case& c : cases)
    {
        KvString text = Text(c.typed);
        CLastFM::NormalizeStationText(text);
        EXPECT_EQ(Narrow(text), c.normalised) << c.typed;
        // Normalising is idempotent.
        CLastFM::NormalizeStationText(text);
        // Stored stations are already normalised and the picker offers them again, so a second
        // pass must not alter them.
        EXPECT_EQ(Narrow(text), c.normalised) << c.typed;

        // The typed form is put back because normalising worked in place; the URL has to come out
        // right from raw text as well.
        text = Text(c.typed);
        EXPECT_EQ(Narrow(CLastFM::GetStationURLForText(text)), c.url) << c.typed;
        EXPECT_EQ(Narrow(text), c.left) << c.typed;
    }
}

TEST(LastFMStations, EveryKindHasItsURL)
{
    // The index is the station kind, so the order here must be that of the kinds in CLastFM. Kinds
    // 2 to 5 belong to the user and ignore the name: "Cher" does not appear in them.
    const char* const urls[] = {"lastfm://artist/Cher/similarartists", "lastfm://artist/Cher/fans",
                                "lastfm://user/[User]/library",        "lastfm://user/[User]/neighbours",
                                "lastfm://user/[User]/loved",          "lastfm://user/[User]/recommended",
                                "lastfm://globaltags/Cher"};
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_EQ(Narrow(CLastFM::GetStationURL(kind, L"Cher")), urls[kind]) << kind;
    // Kinds run from 0 to 6; a number on either side gives an empty URL.
    EXPECT_TRUE(CLastFM::GetStationURL(7, L"Cher").IsEmpty());
    EXPECT_TRUE(CLastFM::GetStationURL(-1, L"Cher").IsEmpty());
    EXPECT_EQ(W(CLastFM::GetPersonalStationName(CLastFM::UserLoved)), L"Your Loved");
    // Only the user's own stations have a fixed name; a tag station's name depends on the tag, so
    // the answer is empty.
    EXPECT_TRUE(CLastFM::GetPersonalStationName(CLastFM::GlobalTag).IsEmpty());
}

// The playlist must be a direct child of the root and properly closed, with the elements inside it
// closed too; otherwise the result is empty rather than a partial text. Its end is found by
// following the elements, not by searching for text, which is why a </lfm> within CDATA does not
// cut it short.
TEST(LastFMPlaylist, APlaylistIsItsOwnElementOrNothing)
{
    // When the reply begins with a declaration, the playlist gets it in front with one line break
    // between them; the white space around the playlist inside the root is dropped.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const std::string list = "<playlist version=\"1\"><trackList><track><location>http://play.example/1.mp3"
                             "</location></track></trackList></playlist>";
    struct Case
    {
        const char* what;
        std::string reply;
        std::string playlist;
    } cases[] = {
        {"with its declaration", declaration + "\n<lfm status=\"ok\">\n" + list + "\n</lfm>\n",
         declaration + "\n" + list},
        {"without one", "<lfm status=\"ok\">" + list + "</lfm>", list},
        {"what follows it stays out", "<lfm status=\"ok\">" + list + "<lfm status=\"ok\"><x/></lfm></lfm>", list},
        {"a text of </lfm> inside is its own",
         "<lfm status=\"ok\"><playlist><title><![CDATA[</lfm>]]></title></playlist></lfm>",
         "<playlist><title><![CDATA[</lfm>]]></title></playlist>"},
        {"closed by itself", "<lfm status=\"ok\"><playlist/></lfm>", "<playlist/>"},
        // A start tag the reader cannot take apart, stray end tags and a
        // later "</lfm>": the playlist never ends.
        {"no end tag", "<lfm status=\"ok\">\n<playlist v]roding=k></trackList></playtrack>\n</lfm>\n", ""},
        {"a stray end tag inside", "<lfm status=\"ok\"><playlist></trackList></playlist></lfm>", ""},
        {"an element inside not ended", "<lfm status=\"ok\"><playlist><track></playlist></lfm>", ""},
        {"deeper than the root's child", "<lfm status=\"ok\"><radio>" + list + "</radio></lfm>", ""},
        {"no playlist", "<lfm status=\"ok\"><station/></lfm>", ""},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument reply;
        reply.SetDocument(Text(c.reply));
        EXPECT_EQ(Narrow(CLastFM::ReadPlaylist(reply)), c.playlist) << c.what;
    }
}

TEST_F(LastFMRadioTest, ASubscriberTunesAndGetsXSPFPlaylists)
{
    ASSERT_TRUE(StartLastFM(State(Stations)));
    CLastFM client;
    // The session is set directly, without authorising. The last argument is the subscriber flag,
    // which radio depends on.
    client.SetSession(true, Text(AliceKey), L"alice", true);

    KvString text = L"your loved";
    KvString url = CLastFM::GetStationURLForText(text);
    ASSERT_EQ(Narrow(url), "lastfm://user/[User]/loved");
    CLastFM::CStationInfo station;
    // A leftover name shows that tuning overwrites the record rather than filling only empty
    // fields.
    station.name = L"earlier";
    // Both arguments are changed: the URL gets the user's name, and the record is filled from the
    // reply.
    ASSERT_TRUE(client.TuneStation(url, station));
    EXPECT_EQ(Narrow(url), "lastfm://user/alice/loved") << "the user in place of [User]";
    EXPECT_TRUE(station.tuned);
    EXPECT_EQ(W(station.type), L"user");
    EXPECT_EQ(W(station.name), L"alice's Loved Tracks");
    EXPECT_EQ(W(station.url), L"lastfm://user/alice/loved");
    EXPECT_FALSE(station.supportsDiscovery);

    const std::vector<std::string> tunes = Calls("radio.tune");
    ASSERT_EQ(tunes.size(), 1u);
    // The whole parameter list is compared, so an added, missing or moved parameter fails. The
    // signature comes last because it is calculated from the others.
    EXPECT_NE(tunes[0].find(R"("params": ["method", "station", "api_key", "sk", "api_sig"])"), std::string::npos);
    EXPECT_NE(tunes[0].find("\"sig_ok\": true"), std::string::npos);
    // The user's name has to be in place before signing and sending; the simulator has no station
    // with [User] in its URL.
    EXPECT_EQ(Value(tunes[0], "station"), "lastfm://user/alice/loved");

    const KvString playlist = client.GetPlaylist(station);
    const std::string xspf = Narrow(playlist);
    // The playlist is a document of its own: it starts with the reply's declaration and ends with
    // its closing tag, with nothing of the surrounding lfm element left.
    EXPECT_EQ(xspf.compare(0, 5, "<?xml"), 0) << xspf;
    EXPECT_NE(xspf.find("<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"), std::string::npos);
    EXPECT_NE(xspf.find("<location>http://play.example/1.mp3</location>"), std::string::npos);
    EXPECT_EQ(xspf.find("lfm"), std::string::npos) << xspf;
    EXPECT_EQ(xspf.back(), '>');
    const std::vector<std::string> playlists = Calls("radio.getPlaylist");
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_NE(playlists[0].find(R"("params": ["method", "discovery", "rtp", "bitrate", "buylinks", )"
                                R"("speed_multiplier", "api_key", "sk", "api_sig"])"),
              std::string::npos)
        << playlists[0];
    EXPECT_NE(playlists[0].find("\"sig_ok\": true"), std::string::npos);
    // The values are compared as the text sent, so "false" and "2.0" must keep that form.
    // Discovery goes out as 1 although the station just tuned has supportsDiscovery false.
    for (const auto& field : std::vector<std::pair<std::string, std::string>>{
             {"discovery", "1"}, {"rtp", "1"}, {"bitrate", "128"}, {"buylinks", "false"}, {"speed_multiplier", "2.0"}})
        EXPECT_EQ(Value(playlists[0], field.first), field.second) << field.first;

    // A tag station and a fan station with a name beyond ASCII.
    text = L"tag: rock";
    url = CLastFM::GetStationURLForText(text);
    ASSERT_TRUE(client.TuneStation(url, station));
    // The rock station's entry has no url, so the record takes the one asked for and does not keep
    // alice's from the tuning before.
    EXPECT_EQ(W(station.url), L"lastfm://globaltags/rock") << "the station URL asked for when none is told";
    EXPECT_TRUE(station.supportsDiscovery);
    EXPECT_NE(Narrow(client.GetPlaylist(station)).find(u8"Sigur Rós"), std::string::npos);
    text = Text(u8"fan: Björk");
    url = CLastFM::GetStationURLForText(text);
    ASSERT_TRUE(client.TuneStation(url, station));
    EXPECT_EQ(Narrow(station.name), u8"Björk's Top Fans");
    // The ö takes two bytes in UTF-8, and the signature must be calculated over the same bytes
    // that are sent. The last logged call is this station's.
    EXPECT_NE(Calls("radio.tune").back().find("\"sig_ok\": true"), std::string::npos);

    // A station the service cannot play: not tuned, and the record cleared.
    url = L"lastfm://artist/Nobody/similarartists";
    // The record still holds the station tuned before. Clearing it on failure keeps a later
    // GetPlaylist from fetching that station's tracks under the new choice.
    EXPECT_FALSE(client.TuneStation(url, station));
    EXPECT_FALSE(station.tuned);
    EXPECT_TRUE(station.name.IsEmpty() && station.type.IsEmpty() && station.url.IsEmpty());
    // One logged error for this station also shows that the refused call was not repeated.
    EXPECT_EQ(m_sim.Count("lastfm", "\"outcome\": \"error 20\""), 1u);
}

// GetPlaylist needs both halves of the record, the tuned flag and a URL, so each is left out in
// turn. These calls must fail before any request goes out.
TEST_F(LastFMRadioTest, UntunedStationsAndMissingSessionsSendAndOpenNothing)
{
    ASSERT_TRUE(StartLastFM(State(Stations)));
    Browser browser;
    CLastFM client;
    CLastFM::CStationInfo station;
    station.url = L"lastfm://user/alice/loved";
    EXPECT_TRUE(client.GetPlaylist(station).IsEmpty()) << "not tuned";
    station.tuned = true;
    station.url.Empty();
    EXPECT_TRUE(client.GetPlaylist(station).IsEmpty()) << "no URL";
    EXPECT_FALSE(client.OpenUserPage()) << "no session yet";
    KvString empty;
    EXPECT_FALSE(client.TuneStation(empty, station));
    // A browser page is recorded with some delay, so an empty list checked at once would prove
    // nothing; the pause gives a wrongly opened page time to appear.
    usleep(200 * 1000);
    EXPECT_EQ(m_sim.LogText(), "");
    EXPECT_TRUE(browser.Pages().empty());

    // Once a session was loaded, the user's page opens.
    client.SetSession(true, Text(AliceKey), L"alice", true);
    // A second client starts without the session the first one saved. OpenUserPage does not load
    // it, but GetUser does, and after that the same call succeeds.
    CLastFM later;
    EXPECT_FALSE(later.OpenUserPage()) << "not loaded yet";
    KvString user;
    bool subscriber;
    ASSERT_TRUE(later.GetUser(user, subscriber));
    EXPECT_TRUE(later.OpenUserPage());
    // The page arrives from outside the call, so the test waits for it before reading the first
    // entry.
    ASSERT_TRUE(WaitFor([&] { return browser.Pages().size() == 1; }));
    EXPECT_EQ(browser.Pages()[0], m_sim.Base() + "/user/alice");
}

TEST_F(LastFMRadioTest, WithoutASubscriptionRadioIsRefusedWithAMessage)
{
    ASSERT_TRUE(LoadToolsWithMessageBoxes()) << "the tool library with a message-box service did not load";
    ASSERT_TRUE(StartLastFM(State(Stations)));
    CLastFM client;
    client.SetSession(true, Text(BobKey), L"bob", false);
    KvString url = L"lastfm://globaltags/rock";
    CLastFM::CStationInfo station;
    EXPECT_FALSE(client.TuneStation(url, station));
    const std::vector<Box> boxes = Boxes::Get().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"This feature is only available to Last.fm subscribers.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    // The refused tuning left no usable record, so it is filled by hand; otherwise GetPlaylist
    // could come back empty merely because the station is not tuned.
    station.tuned = true;
    station.url = url;
    EXPECT_TRUE(client.GetPlaylist(station).IsEmpty());
    // The boxes add up over the test: one from TuneStation and one from GetPlaylist.
    EXPECT_EQ(Boxes::Get().Shown().size(), 2u);
    // The refusal rests on the session's subscriber flag alone, so the service is not asked at
    // all.
    EXPECT_EQ(m_sim.LogText(), "");
}

// AddRecentStation normalises the text, removes an equal entry in any letter case, puts the new
// one first, cuts the list to ten and saves it. It returns the normalised text.
TEST_F(LastFMRadioTest, PlayedStationsGoFirstInTheRecentList)
{
    KvStringArray recent = CLastFM::LoadRecentStations();
    EXPECT_EQ(recent.GetCount(), 0);

    // Eleven distinct stations: the oldest one goes.
    for (int i = 1; i <= 11; ++i)
        CLastFM::AddRecentStation(Text("Artist " + std::to_string(i)), recent);
    // Artist 11 was added last and stands first; Artist 1 was the oldest and is gone, which leaves
    // Artist 2 at index 9.
    ASSERT_EQ(recent.GetCount(), CLastFM::RecentStationCount);
    EXPECT_EQ(W(recent[0]), L"Artist 11");
    EXPECT_EQ(W(recent[9]), L"Artist 2");
    EXPECT_EQ(List(CLastFM::LoadRecentStations()), List(recent)) << "saved";

    // The third moves to the front; a repeat in other letter case too, in
    // its newer form.
    CLastFM::AddRecentStation(L"Artist 9", recent);
    EXPECT_EQ(W(recent[0]), L"Artist 9");
    EXPECT_EQ(W(recent[1]), L"Artist 11");
    EXPECT_EQ(W(recent[2]), L"Artist 10");
    EXPECT_EQ(W(recent[3]), L"Artist 8");
    EXPECT_EQ(recent.GetCount(), 10);
    CLastFM::AddRecentStation(L"ARTIST 8", recent);
    EXPECT_EQ(W(recent[0]), L"ARTIST 8");
    // Find tells letter case apart: the entry is there as "ARTIST 8", and the older spelling must
    // not remain beside it.
    EXPECT_EQ(recent.Find(L"Artist 8"), -1);
    EXPECT_EQ(recent.GetCount(), 10);

    // What is stored is the normalised text.
    EXPECT_EQ(W(CLastFM::AddRecentStation(L"tag:  rock", recent)), L"Tag: rock");
    EXPECT_EQ(W(CLastFM::AddRecentStation(L"your loved", recent)), L"Your Loved");
    // This becomes "Tag: rock" and so repeats the entry added two calls earlier, which moves ahead
    // of "Your Loved". The two new stations together pushed out Artist 2 and Artist 3.
    EXPECT_EQ(W(CLastFM::AddRecentStation(L"TAG rock", recent)), L"Tag: rock");
    const std::vector<std::wstring> saved = List(CLastFM::LoadRecentStations());
    ASSERT_EQ(saved.size(), 10u);
    EXPECT_EQ(saved[0], L"Tag: rock");
    EXPECT_EQ(saved[1], L"Your Loved");
    EXPECT_EQ(saved[2], L"ARTIST 8");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), L"Tag: rock"), 1);

    // The picker offers the recent ones, then the personal ones not among them.
    EXPECT_EQ(List(CLastFM::GetStationChoices(CLastFM::LoadRecentStations())),
              (std::vector<std::wstring>{L"Tag: rock", L"Your Loved", L"ARTIST 8", L"Artist 9", L"Artist 11",
                                         L"Artist 10", L"Artist 7", L"Artist 6", L"Artist 5", L"Artist 4",
                                         L"Your Neighbourhood", L"Your Recommended", L"Your Library"}));
    // With no recent stations the four personal names keep their own order, "Your Loved" last. In
    // the choices above it already stood among the ten recent ones, so just three were added,
    // thirteen in all.
    KvStringArray none;
    EXPECT_EQ(List(CLastFM::GetStationChoices(none)),
              (std::vector<std::wstring>{L"Your Neighbourhood", L"Your Recommended", L"Your Library",
                                         L"Your Loved"}));
}
