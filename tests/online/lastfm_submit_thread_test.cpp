// Submission of played tracks to Last.fm against the simulator, with a fixed
// clock and the main thread pumped by the test: now-playing notices that
// replace each other, the retry of failed and deferred scrobbles after 1800
// seconds while later events go first, refusals that drop an event, the
// UTC timestamps of plays in other zones, a client destroyed during a
// stalled transfer, and the authorisation that the thread leaves to the
// main thread.
#include "LastFMTestSupport.h"

#include "runtime/CDateTimeHelper.h"

using namespace lastfmtest;

namespace {

// Makes an event on the heap that the tests hand to Submit and do not delete themselves. The
// default play time is the value that the first test expects back as its timestamp.
CLastFM::CSubmitInfo* Event(int type, const std::string& name, int64_t playedAt = 1200000000)
{
    CLastFM::CSubmitInfo* info = new CLastFM::CSubmitInfo;
    info->type = type;
    // The accented letter takes two bytes in UTF-8, so the signature and artist checks also cover
    // text outside ASCII.
    info->artist = Text(u8"Sigur Rós");
    info->albumArtist = L"Various";
    info->album = L"Takk";
    info->name = Text(name);
    info->duration = 421;
    KvDate date;
    date.SetFromTimeT(playedAt, 0, true);
    info->playDate = date;
    return info;
}

CLastFM::CSubmitInfo* Scrobble(const std::string& name, int64_t playedAt = 1200000000)
{
    return Event(CLastFM::CSubmitInfo::Scrobble, name, playedAt);
}

// Takes no play time, since a now-playing request carries no timestamp among its parameters.
CLastFM::CSubmitInfo* NowPlaying(const std::string& name)
{
    return Event(CLastFM::CSubmitInfo::NowPlaying, name);
}

// The process's zone and a date-time helper made for it, for a scope.
class Zone
{
public:
    // The previous helper is remembered before the new one is installed. TZ is set and tzset
    // called before the helper is constructed, so a zone read at construction is already the new
    // one.
    explicit Zone(const char* name) : m_previous(KvGetDateTimeHelper())
    {
        setenv("TZ", name, 1);
        tzset();
        m_helper.reset(new CDateTimeHelper);
        KvSetDateTimeHelper(m_helper.get());
    }
    // The previous helper goes back first. The members are destroyed after this body, so the
    // installed pointer never refers to a deleted helper. The zone afterwards is UTC, whatever it
    // was before.
    ~Zone()
    {
        KvSetDateTimeHelper(m_previous);
        setenv("TZ", "UTC", 1);
        tzset();
    }

private:
    CDateTimeHelper* m_previous;
    std::unique_ptr<CDateTimeHelper> m_helper;
};

class SubmitTest : public LastFMFixture
{
protected:
    SubmitTest() : m_scoped(&m_clock) {}

    // "method track" of every answered submission, in order.
    std::vector<std::string> Sent() const
    {
        // Keeps the log lines whose method starts with "track." and cuts those six characters:
        // "track.scrobble" for First with outcome 200 gives "scrobble First 200". Held, closed and
        // plain 503 transfers are not counted, and the tests below rely on that.
        std::vector<std::string> out;
        for (const std::string& line : m_sim.Requests("lastfm"))
        {
            const std::string method = Field(line, "lfm_method");
            if (method.find("track.") == 0)
                out.push_back(method.substr(6) + " " + Value(line, "track") + " " + Field(line, "outcome"));
        }
        return out;
    }
    size_t SentCount() const { return Sent().size(); }

    // The client with a saved session of alice.
    std::unique_ptr<CLastFM> Client()
    {
        // With a session in place the thread can send at once. A client without one has to go
        // through the authorisation, as the last three tests show.
        std::unique_ptr<CLastFM> client(new CLastFM);
        client->SetSession(true, Text(AliceKey), L"alice", true);
        return client;
    }

    // Pumps until the client's thread has ended and been deleted.
    bool Finished(CLastFM& client)
    {
        // Waiting alone is not enough here: the thread object goes only when the main thread
        // handles its end message, so this has to pump.
        return PumpUntil([&] { return !client.HasSubmitThread(); });
    }

    // Declared before m_scoped, which takes its address: the clock is built first and destroyed
    // last.
    FixedClock m_clock;
    KvScopedClock m_scoped;
};

} // namespace

TEST_F(SubmitTest, NowPlayingNoticesReplaceEachOtherAndScrobblesStay)
{
    ASSERT_TRUE(StartLastFM(State()));
    std::unique_ptr<CLastFM> client = Client();
    // A null event is refused and starts no thread.
    EXPECT_FALSE(client->Submit(nullptr));
    EXPECT_FALSE(client->HasSubmitThread());

    // The first transfer is held, so that the others wait in the queue.
    m_sim.SetControl(R"({"stall": {"routes": ["lastfm"], "seconds": 4}})");
    ASSERT_TRUE(client->Submit(Scrobble("First")));
    // The stall must have caught the first request before the control is cleared. Otherwise First
    // could be answered at once and the later events would not meet in the queue.
    ASSERT_TRUE(WaitFor([&] { return m_sim.Count("lastfm", "\"outcome\": \"held\"") == 1; }));
    m_sim.SetControl("{}");
    ASSERT_TRUE(client->Submit(NowPlaying("Playing One")));
    ASSERT_TRUE(client->Submit(Scrobble("Second")));
    ASSERT_TRUE(client->Submit(NowPlaying("Playing Two")));
    // First is in transfer and no longer counted. Playing One, Second and Playing Two were added,
    // and Playing Two pushed out Playing One, which leaves two.
    EXPECT_EQ(client->GetQueuedCount(), 2);
    EXPECT_TRUE(client->HasSubmitThread());

    ASSERT_TRUE(Finished(*client));
    // Playing Two comes after Second, so a newer notice joins the end of the queue and does not
    // take the place of the one it replaces.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"scrobble First 200", "scrobble Second 200",
                                                 "updateNowPlaying Playing Two 200"}));
    EXPECT_EQ(client->GetQueuedCount(), 0);

    // The parameters of each, signed as the service checks.
    const std::vector<std::string> playing = Calls("track.updateNowPlaying");
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_NE(playing[0].find(R"("params": ["method", "artist", "track", "album", "albumArtist", "duration", )"
                              R"("api_key", "sk", "api_sig"])"),
              std::string::npos)
        << playing[0];
    const std::vector<std::string> scrobbles = Calls("track.scrobble");
    ASSERT_EQ(scrobbles.size(), 2u);
    // A scrobble differs from a notice by the timestamp between albumArtist and duration. The
    // order is that of the request, with the signature last.
    EXPECT_NE(scrobbles[0].find(R"("params": ["method", "artist", "track", "album", "albumArtist", "timestamp", )"
                                R"("duration", "api_key", "sk", "api_sig"])"),
              std::string::npos)
        << scrobbles[0];
    for (const std::string& line : {playing[0], scrobbles[0], scrobbles[1]})
    {
        EXPECT_NE(line.find("\"sig_ok\": true"), std::string::npos) << line;
        EXPECT_EQ(Value(line, "artist"), u8"Sigur Rós");
        EXPECT_EQ(Value(line, "albumArtist"), "Various");
        EXPECT_EQ(Value(line, "album"), "Takk");
        EXPECT_EQ(Value(line, "duration"), "421");
        // The simulator masks the session key in its log, so this shows only that a key was sent;
        // that it fits is left to sig_ok.
        EXPECT_EQ(Value(line, "sk"), "<masked>");
    }
    EXPECT_EQ(Value(scrobbles[0], "timestamp"), "1200000000");

    // A later event starts a new thread.
    ASSERT_TRUE(client->Submit(Scrobble("Third")));
    EXPECT_TRUE(client->HasSubmitThread());
    ASSERT_TRUE(Finished(*client));
    // The log was not cleared, so the count is the three earlier submissions plus Third.
    EXPECT_EQ(SentCount(), 4u);
}

TEST_F(SubmitTest, AFailedScrobbleWaitsWhileLaterEventsGoFirst)
{
    ASSERT_TRUE(StartLastFM(State()));
    std::unique_ptr<CLastFM> client = Client();
    m_sim.SetControl(R"({"status": {"lastfm": 503}})");
    ASSERT_TRUE(client->Submit(Scrobble("Failed")));
    // The 503 must have been given before the service is restored, so that Failed is the one event
    // that meets it.
    ASSERT_TRUE(WaitFor([&] { return m_sim.Count("lastfm", "\"outcome\": \"503\"") == 1; }));
    m_sim.SetControl("{}");

    // Fresh events go at once; the failed one waits.
    ASSERT_TRUE(client->Submit(NowPlaying("Playing")));
    ASSERT_TRUE(client->Submit(Scrobble("Fresh")));
    ASSERT_TRUE(WaitFor([&] { return SentCount() == 2; }));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"updateNowPlaying Playing 200", "scrobble Fresh 200"}));
    // The steps add up: the clock stands at 0, then at 1799 seconds after the failure, and the
    // further 2 below make 1801. Nothing else moves this clock.
    for (int64_t step : {(int64_t)0, (int64_t)1799})
    {
        m_clock.now += step;
        // That nothing is sent can only be seen by giving the thread real time in which it could
        // have sent.
        usleep(300 * 1000);
        EXPECT_EQ(SentCount(), 2u) << step;
        EXPECT_EQ(client->GetQueuedCount(), 1) << step;
        // The thread stays alive as long as a scrobble waits for its retry.
        EXPECT_TRUE(client->HasSubmitThread());
    }
    // 1801 seconds after the failure.
    m_clock.now += 2;
    // No new event is submitted here: the waiting thread notices the moved clock by itself.
    ASSERT_TRUE(WaitFor([&] { return SentCount() == 3; }));
    EXPECT_EQ(Sent().back(), "scrobble Failed 200");
    EXPECT_EQ(m_sim.Count("lastfm", "\"outcome\": \"503\""), 1u);
    ASSERT_TRUE(Finished(*client));
    EXPECT_EQ(client->GetQueuedCount(), 0);
}

TEST_F(SubmitTest, DeferredScrobblesStayQueuedAndRefusedOnesGo)
{
    ASSERT_TRUE(StartLastFM(State()));
    struct Case
    {
        int code;
        int type;
        // True if the event stays queued after the refusal. The same code 29 keeps a scrobble and
        // drops a now-playing notice, so the type counts as well as the code.
        bool kept;
    } cases[] = {
        {29, CLastFM::CSubmitInfo::Scrobble, true},   {11, CLastFM::CSubmitInfo::Scrobble, true},
        {16, CLastFM::CSubmitInfo::Scrobble, true},   {9, CLastFM::CSubmitInfo::Scrobble, false},
        {6, CLastFM::CSubmitInfo::Scrobble, false},   {29, CLastFM::CSubmitInfo::NowPlaying, false},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.code) + (c.type ? " scrobble" : " now playing");
        // Sent reads the whole log, so it is emptied for each case.
        m_sim.ClearLog();
        // A new client saves the session again, which the case after code 9 needs because that
        // error erased it.
        std::unique_ptr<CLastFM> client = Client();
        m_sim.SetControl("{\"lastfm_error\": {\"code\": " + std::to_string(c.code) + "}}");
        ASSERT_TRUE(client->Submit(Event(c.type, "Track")));
        const std::string refused = "\"outcome\": \"error " + std::to_string(c.code) + "\"";
        ASSERT_TRUE(WaitFor([&] { return m_sim.Count("lastfm", refused) == 1; })) << what;
        if (!c.kept)
        {
            ASSERT_TRUE(Finished(*client)) << what;
            EXPECT_EQ(client->GetQueuedCount(), 0) << what;
            EXPECT_EQ(SentCount(), 1u) << what;
            // Only the session error ends the session.
            EXPECT_EQ(ReadSaved().key.empty(), c.code == 9) << what;
            continue;
        }
        // Time in which a retry that came too early, or a wrongly dropped event, would show.
        usleep(300 * 1000);
        EXPECT_EQ(client->GetQueuedCount(), 1) << what;
        EXPECT_EQ(SentCount(), 1u) << what;
        EXPECT_EQ(ReadSaved().user, L"alice") << what;
        // The error must be lifted before the clock moves, or the retry would meet the same
        // refusal again.
        m_sim.SetControl("{}");
        // One second past the interval, so what happens at exactly the interval is not tested.
        m_clock.now += CLastFM::RetryIntervalSeconds + 1;
        ASSERT_TRUE(Finished(*client)) << what;
        // Both attempts are in the log: the refused one with its error code, then the same track
        // accepted.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"scrobble Track error " + std::to_string(c.code),
                                                     "scrobble Track 200"}))
            << what;
    }
}

TEST_F(SubmitTest, TimestampsAreTheStartOfThePlayInUTC)
{
    ASSERT_TRUE(StartLastFM(State()));
    // Summer and winter instants, and a play before 1970.
    const int64_t july = 1216000000;
    // The two instants lie on different sides of the clock change. Berlin is two hours ahead of
    // UTC in July and one in January, so a single fixed offset would put one of the timestamps
    // wrong by 3600.
    const int64_t january = 1232000000;
    for (const char* zone : {"Europe/Berlin", "America/New_York", "UTC"})
    {
        m_sim.ClearLog();
        {
            // Encloses both the making of the events and their sending, so dates are set and read
            // back in one zone. Declared before the client, it also outlives it, and the helper is
            // still there while the client is being destroyed.
            Zone local(zone);
            std::unique_ptr<CLastFM> client = Client();
            CLastFM::CSubmitInfo* old = Scrobble("1965");
            // Replaces the date that Event had set. An instant before 1970 would be a negative
            // number, and it is sent as 0 instead.
            old->playDate.Set(1965, 6, 1, 12, 0, 0);
            ASSERT_TRUE(client->Submit(Scrobble("July", july)));
            ASSERT_TRUE(client->Submit(Scrobble("January", january)));
            ASSERT_TRUE(client->Submit(old));
            ASSERT_TRUE(Finished(*client)) << zone;
        }
        const std::vector<std::string> scrobbles = Calls("track.scrobble");
        // An assertion, because the three lines are indexed below. They are in the order of
        // submission.
        ASSERT_EQ(scrobbles.size(), 3u) << zone;
        EXPECT_EQ(Value(scrobbles[0], "timestamp"), std::to_string(july)) << zone;
        EXPECT_EQ(Value(scrobbles[1], "timestamp"), std::to_string(january)) << zone;
        EXPECT_EQ(Value(scrobbles[2], "timestamp"), "0") << zone;
    }
}

TEST_F(SubmitTest, DestroyingTheClientCancelsAStalledTransferAndDropsTheQueue)
{
    ASSERT_TRUE(StartLastFM(State()));
    std::unique_ptr<CLastFM> client = Client();
    m_sim.SetControl(R"({"stall": {"routes": ["lastfm"], "seconds": 60}})");
    ASSERT_TRUE(client->Submit(Scrobble("Held")));
    ASSERT_TRUE(WaitFor([&] { return m_sim.Count("lastfm", "\"outcome\": \"held\"") == 1; }));
    ASSERT_TRUE(client->Submit(Scrobble("Queued One")));
    ASSERT_TRUE(client->Submit(NowPlaying("Queued Two")));
    // The held scrobble is already out of the queue, so only the two later events count.
    EXPECT_EQ(client->GetQueuedCount(), 2);

    // The stall lasts 60 seconds, so the connection can close early only if the destructor cancels
    // the transfer.
    client.reset();
    ASSERT_TRUE(WaitFor([&] { return m_sim.Count("lastfm", "\"outcome\": \"client closed\"") == 1; }));
    m_sim.SetControl("{}");
    usleep(300 * 1000);
    // Handles whatever message the thread may have left for the main thread, now that the client
    // is gone.
    Pump();
    EXPECT_EQ(SentCount(), 0u) << "nothing answered, nothing sent later";
    // Both lines belong to the one transfer: first held, then closed by the client.
    EXPECT_EQ(m_sim.Count("lastfm"), 2u) << m_sim.LogText();
}

TEST_F(SubmitTest, TheAuthorisationAndTheEndRunOnTheMainThread)
{
    ASSERT_TRUE(LoadToolsWithMessageBoxes()) << "the tool library with a message-box service did not load";
    ASSERT_TRUE(StartAuthorising(State(), true));
    Browser& browser = *m_browser;

    // No session is set, so the first event needs an authorisation.
    CLastFM client;
    ASSERT_TRUE(client.Submit(Scrobble("After Authorising")));
    // Without the main thread nothing happens: the thread waits.
    usleep(300 * 1000);
    // Not even the token is requested before the main thread pumps.
    EXPECT_EQ(m_sim.LogText(), "");
    EXPECT_TRUE(Boxes::Get().Shown().empty());
    EXPECT_TRUE(browser.Pages().empty());
    EXPECT_TRUE(client.HasSubmitThread());

    // Pumping runs the authorisation on this thread, including the box.
    ASSERT_TRUE(PumpUntil([&] { return !Boxes::Get().Shown().empty(); }));
    const std::vector<Box> boxes = Boxes::Get().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(pthread_equal(boxes[0].thread, pthread_self())) << "the box on the main thread";
    EXPECT_EQ(browser.Pages().size(), 1u);

    // The scrobble goes with the new session; the thread object is deleted
    // only when the main thread takes its end message.
    ASSERT_TRUE(WaitFor([&] { return SentCount() == 1; }));
    EXPECT_EQ(Sent(), std::vector<std::string>{"scrobble After Authorising 200"});
    EXPECT_EQ(ReadSaved().user, L"alice");
    usleep(200 * 1000);
    // The scrobble is answered, but WaitFor and the sleep do not pump, so the end message is still
    // waiting.
    EXPECT_TRUE(client.HasSubmitThread());
    ASSERT_TRUE(Finished(client));
}

TEST_F(SubmitTest, AnAuthorisationNotCompletedDropsOnlyTheEventAtHand)
{
    ASSERT_TRUE(LoadToolsWithMessageBoxes()) << "the tool library with a message-box service did not load";
    ASSERT_TRUE(StartAuthorising(State(), false));
    Browser& browser = *m_browser;

    CLastFM client;
    ASSERT_TRUE(client.Submit(Scrobble("Dropped")));
    // Both events are queued before the main thread pumps, so the authorisation fails while a
    // second one waits.
    ASSERT_TRUE(client.Submit(Scrobble("Kept")));
    ASSERT_TRUE(Finished(client));
    // The thread ended with an event still queued. It did not try a second authorisation for it,
    // as the single error 14 below shows.
    EXPECT_EQ(client.GetQueuedCount(), 1);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(m_sim.Count("lastfm", "\"outcome\": \"error 14\""), 1u);

    // Confirmed the next time: the kept event goes, then the new one.
    browser.Confirm(true);
    // The new event starts the thread again, which also takes up the one left behind.
    ASSERT_TRUE(client.Submit(Scrobble("New")));
    ASSERT_TRUE(Finished(client));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"scrobble Kept 200", "scrobble New 200"}));
    // One box for the failed authorisation and one for the confirmed one: New used the session
    // obtained for Kept.
    EXPECT_EQ(Boxes::Get().Shown().size(), 2u);
}

TEST_F(SubmitTest, AStopEndsTheWaitForTheAuthorisation)
{
    // Not asserted: the test also runs without the message-box service and then leaves out the
    // check of the boxes.
    const bool boxes = LoadToolsWithMessageBoxes();
    ASSERT_TRUE(StartAuthorising(State(), true));
    Browser& browser = *m_browser;
    {
        CLastFM client;
        ASSERT_TRUE(client.Submit(Scrobble("Never")));
        // Time for the thread to reach its wait for the main thread. The client is then destroyed
        // without any pumping, so its destructor must not depend on the main thread handling that
        // request.
        usleep(200 * 1000);
        EXPECT_TRUE(client.HasSubmitThread());
    }
    // The authorisation asked of the main thread went with the thread.
    for (int i = 0; i < 20; ++i)
    {
        // Twenty rounds of 10 ms, so that a request left behind by the thread would be carried out
        // and show up below.
        Pump();
        usleep(10 * 1000);
    }
    EXPECT_EQ(m_sim.LogText(), "");
    EXPECT_TRUE(browser.Pages().empty());
    if (boxes)
    {
        EXPECT_TRUE(Boxes::Get().Shown().empty());
    }
}
