// The downloader's main job without a window, against the store simulator
// over HTTPS: a check, one worker per track with its messages delivered by
// the host's timer loop, conversion, tags, the signed payload, the move into
// place and the completion report; resumes, size rules and stops; and the
// log the headless command keeps.
#include "DownloadTestSupport.h"

#include "downloader/CHeadlessDownloader.h"
#include "downloader/QuorvanDownloadThread.h"
#include "runtime/KvCommandManager.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace downloadtest;

namespace {

namespace fs = std::filesystem;

// Runs whole orders through the headless host and judges them by the files on disk, the store's
// request log and the client's download records. A test makes its source tracks, starts the
// simulated store with a state that lists them, sets faults such as a stall or a dropped body, and
// then runs a host to its end. The client belongs to the fixture, so a second host in the same
// test continues with the records and temporary files of the first. Two tests also change
// process-wide state, the command manager source and the environment. The last test starts the
// command as a process of its own instead of using a host.
class DownloadTest : public DownloadFixture
{
protected:
    // sha256sum of a WAV file's "data" chunk payload.
    std::string DataChunkHash(const std::string& file, const std::string& bytes)
    {
        // The first 12 bytes are the RIFF header: "RIFF", a size and "WAVE". After them come
        // chunks, each with a four-byte id and a four-byte size before its data.
        size_t at = 12;
        while (at + 8 <= bytes.size())
        {
            // The size is little-endian: the bytes 10 27 00 00 give 0x2710, or 10000. The cast to
            // uint8_t comes first because char may be signed, and a byte of 0x80 or more would
            // then spread its sign over the upper bits.
            const uint32_t size = uint32_t(uint8_t(bytes[at + 4])) | uint32_t(uint8_t(bytes[at + 5])) << 8 |
                                  uint32_t(uint8_t(bytes[at + 6])) << 16 | uint32_t(uint8_t(bytes[at + 7])) << 24;
            if (bytes.compare(at, 4, "data") == 0)
                return Sha256OfRange(file, at + 8, at + 8 + size, m_work);
            // Chunks start on even offsets, so an odd size is followed by a pad byte that the size
            // leaves out: 5 bytes of data move the position by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        return std::string();
    }
    // Runs one host over the client; the results by download id order.
    std::vector<CHeadlessDownloader::Result> RunHost()
    {
        // The host is gone when this returns; the results are handed back by value and outlive it.
        // The check is an EXPECT because ASSERT can only stand in functions that return void.
        CHeadlessDownloader host(m_client, FromUTF8(m_folder));
        EXPECT_TRUE(host.Run());
        return host.GetResults();
    }
    // A missing result reads as "(none)", so a test that got too few results fails on the
    // comparison and does not read past the end.
    std::string Status(const std::vector<CHeadlessDownloader::Result>& results, size_t index) const
    {
        return index < results.size() ? Narrow(results[index].status) : std::string("(none)");
    }
    // A single kept FLAC track of the given size in seconds.
    void StartSingleTrack(double seconds = 3)
    {
        ASSERT_TRUE(MakeTrack(m_work.File("one.flac"), "flac", seconds));
        // Disc 1 and track 5 fix the "01-05-" prefix that the two path helpers below spell out, so
        // these values have to change together.
        StartStore(State("A", "B", Track(m_work.File("one.flac"), "Song.flac", "flac", "flac", 1, 5)));
    }
    std::string FinalOfSingle() const { return m_folder + "/A/B/01-05-Song.flac"; }
    // Tests write this file before a run to stand for what an earlier run left. It must match the
    // worker's own temporary name exactly, or the worker would start afresh.
    std::string TemporaryOfSingle() const { return m_folder + "/A/B/01-05-Song.track_qvdownload"; }
};

// One order takes the different routes at once: FLAC kept, WAV to ALAC, AIFF to WAV, and an
// unsupported format that is only moved.
TEST_F(DownloadTest, AnOrderIsDownloadedConvertedTaggedSignedAndReported)
{
    ASSERT_TRUE(MakeTrack(m_work.File("src.flac"), "flac", 1.5,
                          {"ARTIST=Mira", "ALBUM=Lights", "TITLE=Song", "GENRE=Ambient", "DATE=2021",
                           "TRACKNUMBER=5"}));
    ASSERT_TRUE(MakeTrack(m_work.File("src.wav"), "wav", 1.5));
    ASSERT_TRUE(MakeTrack(m_work.File("src.aif"), "aif", 1.5));
    // This is no real audio, which is enough for a file that nothing decodes. Byte i is i * 31 mod
    // 251, so byte 9 is 279 - 251 = 28, and a lost or shifted byte shows up in the comparison.
    std::string mp3(20000, '\0');
    for (size_t i = 0; i < mp3.size(); ++i)
        mp3[i] = char(i * 31 % 251);
    WriteFile(m_work.File("src.mp3"), mp3);
    // The first format is what the store delivers and the second what was bought. The blank in
    // "Air .aif" has to vanish from the final "03-Air.wav".
    const std::string tracks = Track(m_work.File("src.flac"), "Song.flac", "flac", "flac", 1, 5, Metadata("T1")) +
                               ", " + Track(m_work.File("src.wav"), "Wave.wav", "wav", "alac", 0, 2, Metadata("T2")) +
                               ", " + Track(m_work.File("src.aif"), "Air .aif", "aiff", "wav", 0, 3, Metadata("T3")) +
                               ", " + Track(m_work.File("src.mp3"), "Tune.mp3", "mp3", "mp3", 0, 0);
    StartStore(State("Mira", "Lights", tracks));

    const auto results = RunHost();
    // The results are indexed directly below, so a wrong count has to end the test here.
    ASSERT_EQ(results.size(), 4u);
    const std::string album = m_folder + "/Mira/Lights/";

    // FLAC bought as FLAC: kept, with a payload over its audio frames.
    EXPECT_EQ(Status(results, 0), "Finished");
    const std::string flac = album + "01-05-Song.flac";
    EXPECT_EQ(Narrow(results[0].finalPath), flac);
    // The flac tool decodes the whole file in test mode, which shows that adding tags and the
    // payload left the audio intact.
    EXPECT_EQ(RunQuiet({"flac", "-s", "-t", flac}), 0);
    const std::string flacBytes = ReadFile(flac);
    std::string signedText;
    EXPECT_TRUE(PayloadVerifies(FindPayload(flacBytes), m_work, &signedText));
    // With "sh -c" the first argument after the script becomes $0. The path therefore reaches
    // metaflac as one word, whatever blanks it holds.
    EXPECT_EQ(RunQuiet({"sh", "-c", "metaflac --list --block-type=APPLICATION \"$0\" | grep -q 'application ID: 55495453'",
                        flac}),
              0)
        << "the payload is a UITS application block";
    // The hash is worked out again from the first audio frame to the end of the file. Metadata
    // lies before that point, so storing the payload there does not change the hash it contains.
    EXPECT_EQ(Between(signedText, "<Media algorithm=\"SHA256\">", "</Media>"),
              Sha256OfRange(flac, FlacFramesOffset(flacBytes), flacBytes.size(), m_work));
    EXPECT_NE(signedText.find("<TID version=\"1\">T1</TID>"), std::string::npos) << signedText;

    // The unsupported format is moved untouched, without a payload.
    EXPECT_EQ(Status(results, 3), "Finished");
    EXPECT_TRUE(ReadFile(album + "Tune.mp3") == mp3) << "the mp3 is untouched";

    const std::string m4a = album + "02-Wave.m4a";
    const std::string wav = album + "03-Air.wav";
    EXPECT_EQ(Status(results, 1), "Finished");
    EXPECT_EQ(Status(results, 2), "Finished");
    // The M4A's tags and payload go through the MP4 plug-in.
    const std::string m4aBytes = ReadFile(m4a);
    // Receives the byte range of the audio inside the "mdat" box, the part of an M4A that its hash
    // covers.
    uint64_t from = 0, to = 0;
    ASSERT_TRUE(MdatPayload(m4aBytes, from, to));
    // Each successful check replaces signedText, so the comparison that follows it belongs to this
    // file and not to the FLAC before.
    ASSERT_TRUE(PayloadVerifies(FindPayload(m4aBytes), m_work, &signedText));
    EXPECT_EQ(Between(signedText, "<Media algorithm=\"SHA256\">", "</Media>"),
              Sha256OfRange(m4a, from, to, m_work));
    // An M4A can hold AAC as well as ALAC, so the extension proves little; ffprobe names the codec
    // really inside.
    EXPECT_EQ(RunQuiet({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", m4a},
                       m_work.File("codec")),
              0);
    EXPECT_EQ(ReadFile(m_work.File("codec")), "alac\n");
    EXPECT_EQ(RunQuiet({"sox", "--i", wav}), 0);
    const std::string wavBytes = ReadFile(wav);
    ASSERT_TRUE(PayloadVerifies(FindPayload(wavBytes), m_work, &signedText));
    EXPECT_EQ(Between(signedText, "<Media algorithm=\"SHA256\">", "</Media>"), DataChunkHash(wav, wavBytes))
        << "the hash covers the audio data";
    EXPECT_FALSE(std::filesystem::exists(album + "02-Wave.track_qvdownload"));
    EXPECT_FALSE(std::filesystem::exists(album + "03-Air.track_qvdownload"));
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1) << "the order is reported once";
    EXPECT_FALSE(std::filesystem::exists(album + "01-05-Song.track_qvdownload"));
    EXPECT_FALSE(std::filesystem::exists(album + "Tune.mp3_qvdownload"));
}

TEST_F(DownloadTest, ADSFPurchaseIsConvertedToFLACWithItsTagsCoverAndPayload)
{
    // A DSF file as a store sells it: 1.5 s of stereo DSD64 with a title,
    // an artist and a cover in its ID3v2 tag (written by mutagen).
    const std::string source = m_work.File("src.dsf");
    const std::string cover = m_work.File("cover.png");
    ASSERT_EQ(RunQuiet({KV_DSD_GEN, "--out", source, "--seconds", "1.5", "--signal", "sine:440:0.5"}), 0);
    ASSERT_EQ(RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=16x16", "-frames:v", "1",
                        cover}),
              0);
    // With "python3 -c" the arguments after the script start at sys.argv[1], here the DSF file,
    // followed by the cover. Picture type 3 is the front cover, which the last metaflac check
    // looks for in the FLAC.
    ASSERT_EQ(RunQuiet({"/usr/bin/python3", "-c",
                        "import sys\n"
                        "from mutagen.dsf import DSF\n"
                        "from mutagen.id3 import APIC, TIT2, TPE1\n"
                        "f = DSF(sys.argv[1]); f.add_tags()\n"
                        "f.tags.add(TIT2(encoding=3, text='Night Song'))\n"
                        "f.tags.add(TPE1(encoding=3, text='Ines Vale'))\n"
                        "f.tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read()))\n"
                        "f.save()\n",
                        source, cover}),
              0);
    StartStore(State("Ines Vale", "Nocturnes", Track(source, "Song.dsf", "dsf", "flac", 1, 5, Metadata("T7"))));

    const auto results = RunHost();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Status(results, 0), "Finished");
    const std::string flac = m_folder + "/Ines Vale/Nocturnes/01-05-Song.flac";
    EXPECT_EQ(Narrow(results[0].finalPath), flac);
    EXPECT_EQ(RunQuiet({"flac", "-s", "-t", flac}), 0);
    // Every sample of the sound data at an eighth of the DSD rate; the
    // padding of the DSF file's last blocks is not audio.
    ASSERT_EQ(RunQuiet({"metaflac", "--show-sample-rate", "--show-channels", "--show-total-samples", flac},
                       m_work.File("info")),
              0);
    // DSD64 runs at 2822400 Hz, an eighth of which is 352800, and 1.5 s of that are 529200 samples
    // per channel. A DSF file pads each channel to blocks of 4096 bytes; counting the padding
    // would give 130 * 4096 = 532480.
    EXPECT_EQ(ReadFile(m_work.File("info")), "352800\n2\n529200\n");
    const std::string bytes = ReadFile(flac);
    std::string signedText;
    EXPECT_TRUE(PayloadVerifies(FindPayload(bytes), m_work, &signedText));
    EXPECT_EQ(Between(signedText, "<Media algorithm=\"SHA256\">", "</Media>"),
              Sha256OfRange(flac, FlacFramesOffset(bytes), bytes.size(), m_work));
    EXPECT_NE(signedText.find("<TID version=\"1\">T7</TID>"), std::string::npos) << signedText;
    ASSERT_EQ(RunQuiet({"metaflac", "--show-tag=TITLE", "--show-tag=ARTIST", flac}, m_work.File("tags")), 0);
    EXPECT_EQ(ReadFile(m_work.File("tags")), "TITLE=Night Song\nARTIST=Ines Vale\n");
    EXPECT_EQ(RunQuiet({"sh", "-c", "metaflac --list --block-type=PICTURE \"$0\" | grep -q 'type: 3'", flac}), 0)
        << "the cover is copied";
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/Ines Vale/Nocturnes/01-05-Song.track_qvdownload"));
}

// The first run continues a quarter of the file and is cut off again; the second picks up from
// there with a new host over the same client.
TEST_F(DownloadTest, ADroppedBodyIsResumedByTheNextCheck)
{
    StartSingleTrack();
    const std::string source = ReadFile(m_work.File("one.flac"));
    std::filesystem::create_directories(m_folder + "/A/B");
    // What an earlier run left; the continuation is dropped half-way.
    WriteFile(TemporaryOfSingle(), source.substr(0, source.size() / 4));
    m_sim.SetControl("{\"drop_mid_body\": true}");
    auto results = RunHost();
    EXPECT_EQ(Status(results, 0), "Failed");
    EXPECT_FALSE(std::filesystem::exists(FinalOfSingle()));
    ASSERT_TRUE(std::filesystem::exists(TemporaryOfSingle())) << "a short transfer stays for resuming";
    const auto partial = std::filesystem::file_size(TemporaryOfSingle());
    // Not less than the quarter means the continuation was added to the old bytes and did not
    // replace them; less than the source means the transfer really was cut.
    EXPECT_GE(partial, source.size() / 4);
    EXPECT_LT(partial, source.size());

    m_sim.SetControl("{}");
    // The first run also sent a request for the file. Clearing the log makes the count of 206
    // replies below speak for the second run alone.
    m_sim.ClearLog();
    results = RunHost();
    EXPECT_EQ(Status(results, 0), "Finished");
    EXPECT_EQ(CountRequests("files", "206"), 1) << "a Range request continues the file";
    EXPECT_TRUE(ReadFile(FinalOfSingle()) == source);
    EXPECT_FALSE(std::filesystem::exists(TemporaryOfSingle()));
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadTest, SizesDecideWhetherATransferCounts)
{
    StartSingleTrack();
    const std::string source = ReadFile(m_work.File("one.flac"));
    std::filesystem::create_directories(m_folder + "/A/B");

    // An exact-size temporary file is not fetched again.
    WriteFile(TemporaryOfSingle(), source);
    auto results = RunHost();
    EXPECT_EQ(Status(results, 0), "Finished");
    // Size alone decides here: the temporary file already has the track's full length, so the
    // worker goes straight on to filing it without a request.
    EXPECT_EQ(CountRequests("files"), 0);
    EXPECT_TRUE(ReadFile(FinalOfSingle()) == source);
}

TEST_F(DownloadTest, AShortWholeReplyNeverBecomesAFinalFile)
{
    StartSingleTrack();
    const std::string source = ReadFile(m_work.File("one.flac"));
    std::filesystem::create_directories(m_folder + "/A/B");
    WriteFile(TemporaryOfSingle(), source.substr(0, 1000));
    // The store answers the Range request with the file from its start and then breaks off, so the
    // reply must neither be added to the 1000 bytes on disk nor pass for a full track.
    m_sim.SetControl("{\"ignore_range\": true, \"drop_mid_body\": true}");
    auto results = RunHost();
    EXPECT_EQ(Status(results, 0), "Failed");
    EXPECT_FALSE(std::filesystem::exists(FinalOfSingle()));
    // Whether the short file stays is left open. If it does, it has to be shorter than the track,
    // or the next run would take it as complete.
    if (std::filesystem::exists(TemporaryOfSingle()))
    {
        EXPECT_LT(std::filesystem::file_size(TemporaryOfSingle()), source.size());
    }

    // A temporary file longer than the track is fetched again.
    m_sim.SetControl("{}");
    // With 500 bytes too many there is nothing to resume. The equal final file shows that the
    // surplus was discarded and not just carried along.
    WriteFile(TemporaryOfSingle(), source + std::string(500, 'x'));
    results = RunHost();
    EXPECT_EQ(Status(results, 0), "Finished");
    EXPECT_TRUE(ReadFile(FinalOfSingle()) == source);
}

TEST_F(DownloadTest, AStopInATransferEndsCanceledAndMarksNothing)
{
    StartSingleTrack();
    m_sim.SetControl("{\"stall\": 20, \"stall_scripts\": [\"files\"]}");
    CHeadlessDownloader host(m_client, FromUTF8(m_folder));
    // Run keeps this thread busy, so the stop has to come from another one. It waits until the
    // store logs the stall, for at most 400 * 25 ms = 10 s, and then stops the host in any case so
    // that the test cannot wait forever.
    std::thread stopper([&] {
        for (int i = 0; i < 400 && CountRequests("files", "stalling") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        host.StopAll();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(host.Run());
    // The thread holds references to the host and the fixture, so it must have ended before either
    // goes away.
    stopper.join();
    // The limit lies below the 20 s stall, so a run that merely sat the stall out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "the stop cut the stall short";
    ASSERT_EQ(host.GetResults().size(), 1u);
    EXPECT_EQ(Narrow(host.GetResults()[0].status), "Canceled");
    EXPECT_FALSE(std::filesystem::exists(FinalOfSingle()));
    // Held to the end of the test, because the record found below is a pointer into the client's
    // data and is read through it.
    KvMutexLock lock(m_client.GetRecordLock());
    const CQuorvane::CDownload* record = m_client.FindDownload(host.GetResults()[0].downloadId);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->m_failed);
    EXPECT_FALSE(record->m_done);
}

// The command manager of one test, counting its timer passes.
class CountingTimers : public KvCmdManager
{
public:
    void RunTimers() override
    {
        ++passes;
        KvCmdManager::RunTimers();
    }
    // Atomic, so the count stays correct whichever thread runs a pass and whichever one reads it.
    std::atomic<int> passes{0};
};
// The source is a plain function pointer and cannot carry an object, so it finds the manager here.
// The pointer does not own it: it refers to a local of the test and is cleared before that local
// ends.
CountingTimers* g_countingTimers = nullptr;
KvCmdManager* CountingTimersSource(bool)
{
    return g_countingTimers;
}

TEST_F(DownloadTest, TheHostSleepsWhileItsWorkerWaitsForTheStore)
{
    StartSingleTrack();
    // Has to match the stall written in the control text below. The limit on passes follows from
    // it: 1500 ms / 5 = 300, and a quarter of that is 75.
    const double stallSeconds = 1.5;
    m_sim.SetControl("{\"stall\": 1.5, \"stall_scripts\": [\"files\"]}");
    CountingTimers timers;
    g_countingTimers = &timers;
    // Installed after the pointer is set, so the source has a manager to return from the first
    // request on.
    KvSetCmdManagerSource(&CountingTimersSource);
    std::vector<CHeadlessDownloader::Result> results;
    {
        // The inner block ends the host while its command manager is still installed; only then
        // are the source and the pointer reset.
        CHeadlessDownloader host(m_client, FromUTF8(m_folder));
        EXPECT_TRUE(host.Run());
        results = host.GetResults();
    }
    KvSetCmdManagerSource(nullptr);
    g_countingTimers = nullptr;
    EXPECT_EQ(Status(results, 0), "Finished");
    // A pass when a message is due, not one every few milliseconds of the
    // stall (which alone would give hundreds).
    EXPECT_LT(timers.passes.load(), int(stallSeconds * 1000 / 5) / 4);
}

// Stops a worker from its own report once its conversion has begun.
class StopWhenProcessing : public CHeadlessDownloader
{
public:
    using CHeadlessDownloader::CHeadlessDownloader;
    // A report can arrive when no worker is found for the id, hence the null check. The test of
    // the stop flag makes the stop happen once, though further reports may follow while the worker
    // winds down.
    void RefreshDownload(int downloadId) override
    {
        QuorvanDownloadThread* thread = FindThread(downloadId);
        if (thread && thread->GetStatusText() == L"Processing..." && !thread->GetStopFlag())
        {
            thread->SetStopFlag(true);
            m_stopped = true;
        }
    }
    // Tells the test that the stop really fell into the conversion. Without it, a run canceled for
    // another reason would look the same.
    bool m_stopped = false;
};

TEST_F(DownloadTest, AStopInAConversionEndsCanceledAndLeavesNoOutput)
{
    // Two minutes of audio give the encoder enough work to be still busy when the stop arrives.
    ASSERT_TRUE(MakeTrack(m_work.File("long.wav"), "wav", 120));
    StartStore(State("A", "B", Track(m_work.File("long.wav"), "Long.wav", "wav", "flac", 0, 1, Metadata("T9"))));
    StopWhenProcessing host(m_client, FromUTF8(m_folder));
    ASSERT_TRUE(host.Run());
    EXPECT_TRUE(host.m_stopped);
    ASSERT_EQ(host.GetResults().size(), 1u);
    EXPECT_EQ(Narrow(host.GetResults()[0].status), "Canceled");
    // Neither the final name nor the half-written conversion output may remain. The downloaded
    // temporary file is not looked at.
    for (const char* gone : {"/A/B/01-Long.flac", "/A/B/01-Long.qvconvert"})
        EXPECT_FALSE(std::filesystem::exists(m_folder + gone)) << gone;
    EXPECT_EQ(CountRequests("orderComplete.php"), 0);
    KvMutexLock lock(m_client.GetRecordLock());
    const CQuorvane::CDownload* record = m_client.FindDownload(host.GetResults()[0].downloadId);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->m_failed) << "a stop marks nothing";
}

TEST_F(DownloadTest, TheHeadlessCommandWritesTheWorkersLogWhenTheSettingsAskForIt)
{
    ASSERT_TRUE(MakeTrack(m_work.File("src.wav"), "wav", 1));
    StartStore(State("A", "B", Track(m_work.File("src.wav"), "Song.wav", "wav", "flac", 0, 1, Metadata("T1"))));
    // Orders stay open, so that every run downloads the track again.
    WriteFileAtomic(DownloadTree::Shared().Install() + "Quorvane.xml",
                    "<Quorvane><Token>" + Narrow(KvGetStoreSetting(KvStoreOverrideToken)) +
                        "</Token><WebServiceURL>" + m_sim.BaseURL() + "</WebServiceURL><CloseOrders>0</CloseOrders>"
                        "</Quorvane>\n");
    // An empty home folder stands for a fresh user. The variables set below are inherited by the
    // commands this test starts.
    const std::string home = m_work.File("home");
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("QUORVANE_STORE_PASSWORD", "secret", 1);
    const std::string accountHash = "1eebd12e6a6cff36ae73b39f4d802d7f";
    // The order of the runs matters: the second saves the wish for a log in the home folder, and
    // the third, without the option, relies on finding it there.
    struct Run
    {
        const char* what;
        bool logOption;
        bool logged;
    } runs[] = {
        {"the settings of a fresh user ask for no log", false, false},
        {"--log asks for every type, as the program does at start", true, true},
        {"the settings now ask for it", false, true},
    };
    for (size_t i = 0; i < std::size(runs); ++i)
    {
        const Run& r = runs[i];
        SCOPED_TRACE(r.what);
        // Each run gets a download folder of its own, so no file of an earlier run can spare it
        // the transfer and the conversion.
        std::vector<std::string> args = {KV_STORE_CHECK, "--user", "carol", "--download",
                                         m_work.File("Downloads" + std::to_string(i)), "--uits-key",
                                         DownloadTree::Shared().Dir().File("uits-key.der"), "--uits-key-id",
                                         DownloadTree::Shared().KeyId()};
        if (r.logOption)
            args.push_back("--log");
        const std::string out = m_work.File("out.txt");
        ASSERT_EQ(RunQuiet(args, out), 0) << ReadFile(out);
        const std::string text = ReadFile(out);
        EXPECT_NE(text.find("Finished"), std::string::npos) << text;
        const size_t said = text.find("Log: ");
        if (!r.logged)
        {
            EXPECT_EQ(said, std::string::npos) << text;
            // This can hold because the run without a log comes first; the later runs write to
            // this very path.
            EXPECT_FALSE(fs::exists(home + "/.tavrin/Quorvane Downloader/Log.txt"));
            continue;
        }
        ASSERT_NE(said, std::string::npos) << text;
        // "Log: " is five characters long, so the path starts at said + 5 and runs up to the end
        // of that line.
        const std::string logFile = text.substr(said + 5, text.find('\n', said) - said - 5);
        EXPECT_EQ(logFile, home + "/.tavrin/Quorvane Downloader/Log.txt");
        const std::string log = ReadFile(logFile);
        // Both logged runs write to the same path, so a count of one also shows that the third
        // run's log does not still hold the lines of the second.
        int checks = 0;
        for (size_t at = log.find("QuorvanDownloadThread::Thread: checking url="); at != std::string::npos;
             at = log.find("QuorvanDownloadThread::Thread: checking url=", at + 1))
            ++checks;
        EXPECT_EQ(checks, 1) << "the run's one worker";
        for (const char* line : {"QuorvanDownloadThread::Thread: Start", "QuorvanDownloadThread::Convert: Start",
                                 "QuorvanDownloadThread::Convert: running conversion with FLAC Encoder encoder",
                                 "QuorvanDownloadThread::Thread: good result, deleting temp file"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // Secrets never reach the log.
        EXPECT_EQ(log.find("secret"), std::string::npos);
        EXPECT_EQ(log.find(accountHash), std::string::npos);
    }
    // Takes the password out of the environment again, so that tests run later in this process do
    // not pass it on.
    unsetenv("QUORVANE_STORE_PASSWORD");
}

} // namespace
