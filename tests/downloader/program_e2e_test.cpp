// The installed program as a customer uses it, on a private X server with
// the store simulator over HTTPS: ten tracks in three orders (FLAC, WAV and
// AIFF bought as FLAC, Apple Lossless, AIFF and WAV, with covers, the last
// one long), transfers slowed so that they overlap, and the simulator's
// release feed behind a product definition signed with the build's key.
// The credentials are typed into the program's dialog; three transfers run
// at once and never more, and three status cells show their bars; every
// delivered file decodes with an outside tool and carries a payload openssl
// verifies. Closing the window while the long track alone transfers, and
// answering Yes, ends the program with 0; the next start asks nothing,
// resumes that track from the bytes on disk with a Range request, fetches
// nothing that arrived, reports the last order and opens the folder.
#include "DownloadTestSupport.h"

#include "ProgramTestSupport.h"

#include <regex>
#include <set>

using namespace programtest;

namespace {

namespace fs = std::filesystem;

const char kUser[] = "carol";
const char kPassword[] = "Tr4ck-pass";

// One "transfer" line of the simulator's log.
struct TransferEvent
{
    std::string track;   // "order/index"
    bool start = false;
};

std::vector<TransferEvent> Transfers(const std::vector<std::string>& lines)
{
    std::vector<TransferEvent> events;
    const std::regex pattern("\"order\": \"([0-9]+)\", \"track\": \"([0-9]+)\", \"event\": \"(start|end)\"");
    for (const std::string& line : lines)
    {
        std::smatch found;
        if (std::regex_search(line, found, pattern))
            events.push_back({found[1].str() + "/" + found[2].str(), found[3] == "start"});
    }
    return events;
}

// The tracks whose transfer has started and not ended.
std::set<std::string> OpenTransfers(const std::vector<TransferEvent>& events)
{
    std::set<std::string> open;
    for (const TransferEvent& event : events)
    {
        if (event.start)
            open.insert(event.track);
        else
            open.erase(event.track);
    }
    return open;
}

// The most transfers that ran at once.
size_t MostAtOnce(const std::vector<TransferEvent>& events)
{
    std::set<std::string> open;
    size_t most = 0;
    for (const TransferEvent& event : events)
    {
        if (event.start)
            open.insert(event.track);
        else
            open.erase(event.track);
        most = std::max(most, open.size());
    }
    return most;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    int count = 0;
    for (const std::string& line : lines)
        count += Contains(line, part) ? 1 : 0;
    return count;
}

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The progress bars in the window's status column: runs of lines that hold
// the bar's green, in its right quarter (the covers, which may be green
// too, sit at the left end).
int CountStatusBars(const kvtest::XCapture& shot)
{
    int bars = 0;
    bool inBar = false;
    for (int y = 0; y < shot.height; ++y)
    {
        int green = 0;
        for (int x = shot.width * 3 / 4; x < shot.width; ++x)
        {
            const uint32_t pixel = shot.At(x, y);
            const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
            green += g > 130 && r < 100 && b < 110 && g - r > 80 ? 1 : 0;
        }
        if (green >= 1 && !inBar)
            ++bars;
        inBar = green >= 1;
    }
    return bars;
}

class ProgramEndToEnd : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        kvtest::UnsetProxies();
        ASSERT_TRUE(kvtest::MakeCertificates(m_certs, "/CN=End To End Test CA")) << "openssl failed";
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);

        // Nine short tracks and a long one at the end of the last order.
        ASSERT_EQ(0, RunQuiet({"python3", KV_GEN_CATALOG, "--out", m_catalog.Path(), "--user", kUser, "--password",
                               kPassword, "--orders", "3", "--tracks", "3", "--no-surround", "--formats",
                               "flac:flac,wav:alac,aif:wav,flac:aiff", "--large-seconds", "40"}));
        std::string state = ReadFile(m_catalog.File("state.json"));
        // The simulator reads the files from its own copy of the state's folder.
        for (const char* folder : {"tracks/", "art/"})
            state = std::regex_replace(state, std::regex(std::string("\": \"") + folder),
                                       "\": \"" + m_catalog.Path() + "/" + folder);
        std::smatch version;
        const std::string definition = ReadFile(KV_SOURCE_DIR "/data/Options.xml");
        ASSERT_TRUE(std::regex_search(definition, version, std::regex("<Version>([^<]+)</Version>")));
        ASSERT_TRUE(m_sim.Start(m_certs, state, true, {"--release-version", version[1].str()}));
        m_sim.SetControl("{\"file_rate\": 100000}");

        const std::string install = ProgramEnvironment::Get().Install();
        kvtest::WriteFileAtomic(install + "Quorvane.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" +
                            storetest::Narrow(KvGetStoreSetting(KvStoreOverrideToken)) +
                            "</Token>\n  <WebServiceURL>" + m_sim.BaseURL() + "</WebServiceURL>\n</Quorvane>\n");
        // The release check asks the simulator, as the demo's does.
        const std::string channels = "<ReleaseChannels>https://localhost:" + std::to_string(m_sim.Port()) +
                                     "/release/ReleaseChannels.txt</ReleaseChannels>";
        WriteFile(m_work.File("Options.xml"),
                  std::regex_replace(definition, std::regex("<ReleaseChannels>[^<]*</ReleaseChannels>"), channels));
        ASSERT_EQ(0, RunQuiet({KV_OPTIONS_SIGN, "sign", "--key", KV_OPTIONS_KEY, "--in", m_work.File("Options.xml"),
                               "--out", install + "Default Resources/English/Options.xml"}));

        // The signing key, kept in the program's settings once.
        ASSERT_TRUE(downloadtest::MakeUitsKey(m_keys, m_keys.File("uits-key.der"), PublicKey(), m_keyId));
        ASSERT_EQ(0, RunQuiet({KV_STORE_CHECK, "--uits-key", m_keys.File("uits-key.der"), "--uits-key-id", m_keyId,
                               "--save-key"}));
        m_folder = m_home + "/Music/Quorvane/";
    }
    void TearDown() override
    {
        m_sim.Stop();
        ProgramTest::TearDown();
    }

    std::string PublicKey() const { return m_keys.File("uits-public.pem"); }

    // The files in the download folder: the delivered ones, or those still
    // arriving under their temporary name (a running worker's hidden claim
    // file on its names is neither).
    std::vector<std::string> Files(bool partial) const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_folder, error), end; it != end; it.increment(error))
            if (it->is_regular_file() && it->path().extension() != ".qvclaim" &&
                Contains(it->path().string(), "_qvdownload") == partial)
                files.push_back(it->path().string());
        return files;
    }

    TempDir m_certs{"kve2ecerts"};
    TempDir m_catalog{"kve2ecatalog"};
    TempDir m_keys{"kve2ekeys"};
    storetest::StoreSim m_sim;
    std::string m_keyId;
    std::string m_folder;
    unsigned long m_window = 0;
};

TEST_F(ProgramEndToEnd, TenTracksArriveThreeAtATimeAndAStoppedTrackResumesAtTheNextStart)
{
    kvtest::ScopedDisplay scoped(Display());
    const std::string err1 = m_work.File("err1.txt");
    kvtest::ProgramIO io;
    io.errFile = err1;
    ChildGuard program(kvtest::Spawn({ProgramEnvironment::Get().Program()}, io));
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(LogInThroughTheDialog(program, kUser, kPassword, &m_window)) << ReadFile(err1);
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSize(m_window, width, height));
    EXPECT_EQ(950, width);
    EXPECT_EQ(400, height);

    // Three transfers at once: three status cells show a bar (a transfer
    // that has not reported progress yet shows none, so a few looks).
    ASSERT_TRUE(WaitUntil([&] { return OpenTransfers(Transfers(m_sim.Requests("transfer"))).size() == 3; }, 90))
        << ReadFile(err1);
    ::Display* x = XOpenDisplay(Display().c_str());
    ASSERT_NE(nullptr, x);
    int bars = 0, mostBars = 0;
    for (int look = 0; look < 100 && bars != 3; ++look)
    {
        if (look)
            usleep(50 * 1000);
        bars = CountStatusBars(kvtest::CaptureWindow(x, Window(m_window)));
        mostBars = std::max(mostBars, bars);
    }
    XCloseDisplay(x);
    EXPECT_EQ(3, bars);
    EXPECT_LE(mostBars, 3);

    // The nine short tracks arrive; the long one alone goes on.
    const std::string large = "1003/3";
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Files(false).size() == 9 &&
                   OpenTransfers(Transfers(m_sim.Requests("transfer"))) == std::set<std::string>{large};
        },
        240))
        << ReadFile(err1) << LogText();
    const std::vector<std::string> first = m_sim.Requests();
    EXPECT_EQ(3u, MostAtOnce(Transfers(first))) << ::testing::PrintToString(first);
    // One row, and one worker, a track: the store listed ten.
    EXPECT_EQ(1, CountContaining(first, "\"outcome\": \"order 1001 tracks 3\""));
    EXPECT_EQ(1, CountContaining(first, "\"outcome\": \"order 1002 tracks 3\""));
    EXPECT_EQ(1, CountContaining(first, "\"outcome\": \"order 1003 tracks 4\""));
    EXPECT_EQ(10, CountOccurrences(LogText(), "QuorvanDownloadThread::Thread: checking url="));
    // Each album's cover once, and the release feed of the signed definition.
    EXPECT_EQ(3, CountContaining(first, "\"script\": \"artwork\""));
    EXPECT_GE(CountContaining(first, "\"outcome\": \"feed\""), 1);

    // Closing asks first; Yes stops the long track and ends the program.
    ASSERT_TRUE(SendCloseRequest(Display(), m_window));
    std::vector<unsigned long> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = FindWindows("^Confirm Stop Downloads$")).empty(); }, 30))
        << "no question before the downloads stop";
    const std::string box = std::to_string(boxes.front());
    ASSERT_TRUE(WaitUntil([&] { return kvtest::RunOutput({"xdotool", "getwindowfocus"}) == box + "\n"; }, 30));
    // Yes is the box's default answer: Return stops the downloads.
    ASSERT_EQ(0, RunQuiet({"xdotool", "key", "Return"}));
    EXPECT_EQ(0, program.Wait(60)) << ReadFile(err1);
    program.Stop();

    // The bytes already written stay for the next start; the order of the
    // long track is not reported yet, the other two once.
    const std::vector<std::string> partial = Files(true);
    ASSERT_EQ(1u, partial.size());
    const uintmax_t kept = fs::file_size(partial[0]);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, fs::file_size(m_catalog.File("tracks/o3-t4.wav")));
    const std::vector<std::string> stopped = m_sim.Requests();
    EXPECT_EQ(1, CountContaining(stopped, "\"outcome\": \"closed 1001\""));
    EXPECT_EQ(1, CountContaining(stopped, "\"outcome\": \"closed 1002\""));
    EXPECT_EQ(0, CountContaining(stopped, "\"outcome\": \"closed 1003\""));
    EXPECT_EQ("", OpenerLog()) << "the folder opens when every download is done";

    // The next start, at full speed.
    m_sim.SetControl("{}");
    m_sim.ClearLog();
    const std::string err2 = m_work.File("err2.txt");
    io.errFile = err2;
    ChildGuard again(kvtest::Spawn({ProgramEnvironment::Get().Program()}, io));
    ASSERT_GT(again.Pid(), 0);
    size_t mostWindows = 0;
    const std::string folderURL = "1\nfile://" + m_folder + "\n";
    ASSERT_TRUE(WaitUntil(
        [&] {
            mostWindows = std::max(mostWindows, FindWindows().size());
            return OpenerLog() == folderURL || again.Wait(0) != -2;
        },
        180))
        << ReadFile(err2) << OpenerLog();
    EXPECT_EQ(folderURL, OpenerLog());
    const std::vector<unsigned long> windows = FindWindows();
    ASSERT_EQ(1u, windows.size()) << ReadFile(err2);
    EXPECT_EQ(1u, mostWindows) << "the saved account logs in without a dialog";
    ASSERT_TRUE(SendCloseRequest(Display(), windows.front()));
    EXPECT_EQ(0, again.Wait(60)) << ReadFile(err2);

    const std::vector<std::string> resumed = m_sim.Requests();
    const std::vector<std::string> gets = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : m_sim.Requests("files"))
            if (Contains(line, "\"method\": \"GET\""))
                lines.push_back(line);
        return lines;
    }();
    ASSERT_EQ(1u, gets.size()) << "only the long track is fetched";
    EXPECT_TRUE(Contains(gets[0], "\"range\": \"bytes=" + std::to_string(kept) + "-\"")) << gets[0];
    EXPECT_TRUE(Contains(gets[0], "\"outcome\": \"206\"")) << gets[0];
    for (const TransferEvent& event : Transfers(resumed))
        EXPECT_EQ(large, event.track);
    EXPECT_EQ(1, CountContaining(resumed, "\"outcome\": \"closed 1003\""));
    EXPECT_EQ(0, CountContaining(resumed, "\"outcome\": \"closed 1001\""));
    EXPECT_EQ(0, CountContaining(resumed, "\"outcome\": \"closed 1002\""));
    EXPECT_EQ(0, CountContaining(resumed, "\"outcome\": \"refused\""));

    // The program logs every type of line, and never the password nor the
    // account hash made from it.
    const std::string log = LogText();
    const std::string hash = kvtest::RunOutput({"md5sum"}, std::string(kUser) + kPassword).substr(0, 32);
    ASSERT_EQ(32u, hash.size());
    EXPECT_FALSE(Contains(log, kPassword));
    EXPECT_FALSE(Contains(log, hash));
    EXPECT_TRUE(Contains(log, "QuorvanDownloadThread::Thread: good result")) << log;

    // Every purchase, in the format bought, decodes and carries a payload
    // signed with the saved key.
    EXPECT_TRUE(Files(true).empty());
    const std::vector<std::string> files = Files(false);
    ASSERT_EQ(10u, files.size());
    std::map<std::string, int> kinds;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string ext = fs::path(file).extension().string();
        ++kinds[ext];
        if (ext == ".flac")
            EXPECT_EQ(0, RunQuiet({"flac", "-s", "-t", file}));
        else if (ext == ".m4a")
            EXPECT_EQ(0, RunQuiet({"ffprobe", "-v", "error", file}));
        else
            EXPECT_EQ(0, RunQuiet({"sox", "--i", file}));
        EXPECT_TRUE(downloadtest::PayloadVerifiesWith(downloadtest::FindPayload(ReadFile(file)), m_keys, PublicKey(),
                                                      m_keyId));
    }
    EXPECT_EQ((std::map<std::string, int>{{".aiff", 2}, {".flac", 2}, {".m4a", 3}, {".wav", 3}}), kinds);
}

} // namespace
