// The download job against a hostile download folder and store: what lies at
// the temporary name (a planted link, foreign bytes), names the store gives
// that clean down to nothing, and audio without data. Nothing but the
// purchase may be filed and reported, since a reported order is no longer
// offered by the store.
#include "DownloadTestSupport.h"

#include "downloader/CHeadlessDownloader.h"
#include "downloader/QuorvanDownloadThread.h"

#include <filesystem>

#include <sys/stat.h>

using namespace downloadtest;

namespace {

namespace fs = std::filesystem;

class DownloadHostileTest : public DownloadFixture
{
protected:
    std::vector<CHeadlessDownloader::Result> RunHost()
    {
        CHeadlessDownloader host(m_client, FromUTF8(m_folder));
        EXPECT_TRUE(host.Run());
        return host.GetResults();
    }
    static std::string Status(const std::vector<CHeadlessDownloader::Result>& results, size_t index = 0)
    {
        return index < results.size() ? Narrow(results[index].status) : std::string("(none)");
    }
    // Two kept FLAC tracks of one source with UITS metadata, filed as
    // /A/B/01-Song.flac and /A/B/02-Song.flac.
    void StartSignedTracks()
    {
        ASSERT_TRUE(MakeTrack(m_work.File("one.flac"), "flac", 2, {"TITLE=Song"}));
        m_track = ReadFile(m_work.File("one.flac"));
        StartStore(State("A", "B",
                         Track(m_work.File("one.flac"), "Song.flac", "flac", "flac", 0, 1, Metadata("T1")) + ", " +
                             Track(m_work.File("one.flac"), "Song.flac", "flac", "flac", 0, 2, Metadata("T2"))));
        fs::create_directories(m_folder + "/A/B");
    }
    std::string Final(int track) const { return m_folder + "/A/B/0" + std::to_string(track) + "-Song.flac"; }
    std::string Temporary(int track) const
    {
        return m_folder + "/A/B/0" + std::to_string(track) + "-Song.track_qvdownload";
    }
    // Track bodies asked for, by the reply's status ("200" whole, "206" a
    // continuation); the size checks' HEAD requests do not count.
    int Fetches(const std::string& status) const
    {
        int count = 0;
        for (const std::string& line : m_sim.Requests("files"))
            count += line.find("\"method\": \"GET\"") != std::string::npos &&
                             line.find("\"outcome\": \"" + status + "\"") != std::string::npos
                         ? 1
                         : 0;
        return count;
    }

    // The delivered file is the track as sold: a regular file, a FLAC that
    // flac accepts, carrying a payload that openssl verifies.
    void ExpectDelivered(const std::string& file)
    {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "a link or nothing";
        EXPECT_EQ(RunQuiet({"flac", "-s", "-t", file}), 0);
        EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(file)), m_work));
    }

    std::string m_track;
};

TEST_F(DownloadHostileTest, ALinkPlantedAtTheTemporaryNameIsRemovedNeverFollowed)
{
    StartSignedTracks();
    // What the links point at: a copy of the track itself (which would even
    // open as a FLAC), and other bytes of exactly the track's size.
    const std::string copy = m_work.File("copy.flac");
    const std::string other = m_work.File("other.bin");
    const std::string otherBytes(m_track.size(), 'x');
    WriteFile(copy, m_track);
    WriteFile(other, otherBytes);
    fs::create_symlink(copy, Temporary(1));
    fs::create_symlink(other, Temporary(2));

    const auto results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(ReadFile(copy) == m_track) << "the link's target was written";
    EXPECT_TRUE(ReadFile(other) == otherBytes) << "the link's target was written";
    EXPECT_EQ(Fetches("200"), 2) << "each track is fetched from zero";
    EXPECT_EQ(Fetches("206"), 0);
    for (int track : {1, 2})
    {
        EXPECT_EQ(Status(results, size_t(track - 1)), "Finished");
        ExpectDelivered(Final(track));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary(track))));
    }
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadHostileTest, ForeignBytesAtTheTemporaryNameAreNeverFinished)
{
    StartSignedTracks();
    // A resume continues whatever is there (track 1); a file of exactly the
    // track's size counts as transferred (track 2). Neither may become the
    // purchase, nor be continued again.
    WriteFile(Temporary(1), std::string(m_track.size() / 3, '\x5a'));
    WriteFile(Temporary(2), std::string(m_track.size(), '\x5a'));

    auto results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Fetches("206"), 1) << "track 1 is continued";
    EXPECT_EQ(Fetches("200"), 0);
    for (int track : {1, 2})
    {
        SCOPED_TRACE(track);
        EXPECT_EQ(Status(results, size_t(track - 1)), "Failed");
        EXPECT_FALSE(fs::exists(Final(track)));
        EXPECT_FALSE(fs::exists(Temporary(track))) << "kept for another resume";
    }
    EXPECT_EQ(CountRequests("orderComplete.php"), 0) << "the order stays open";

    // The next check offers both again; they are fetched from zero.
    m_sim.ClearLog();
    results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Fetches("200"), 2);
    EXPECT_EQ(Fetches("206"), 0);
    for (int track : {1, 2})
    {
        EXPECT_EQ(Status(results, size_t(track - 1)), "Finished");
        ExpectDelivered(Final(track));
    }
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadHostileTest, WhatIsPlantedAtAClaimFilesNameIsNeverWrittenThrough)
{
    StartSignedTracks();
    // A link to another file at track 1's claim name, a pipe at track 2's.
    const std::string target = m_work.File("target.txt");
    WriteFile(target, "keep");
    fs::create_symlink(target, m_folder + "/A/B/.01-Song.qvclaim");
    ASSERT_EQ(mkfifo((m_folder + "/A/B/.02-Song.qvclaim").c_str(), 0600), 0);

    const auto results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(ReadFile(target), "keep") << "the link's target was written";
    EXPECT_EQ(Status(results, 0), "Finished");
    ExpectDelivered(Final(1));
    // A name that cannot be claimed is left to whatever lies there.
    EXPECT_EQ(Status(results, 1), "Finished");
    EXPECT_EQ(Narrow(results[1].finalPath), m_folder + "/A/B/02-Song (2).flac");
    ExpectDelivered(m_folder + "/A/B/02-Song (2).flac");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_folder + "/A/B/.01-Song.qvclaim")));
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

// The purchase check itself, over real files: where the produced file lies,
// what it is, and whether the input plug-in of its type opens it.
class PurchaseCheck : public QuorvanDownloadThread
{
public:
    PurchaseCheck() : QuorvanDownloadThread(nullptr, nullptr, 1) {}
    using QuorvanDownloadThread::IsPurchase;
};

TEST_F(DownloadHostileTest, OnlyARegularFileInsideTheFolderThatItsPlugInOpensIsThePurchase)
{
    const std::string folder = m_work.File("m") + "/";
    fs::create_directories(folder + "A");
    ASSERT_TRUE(MakeTrack(folder + "A/good.track", "flac", 0.5));
    ASSERT_TRUE(MakeTrack(folder + "A/good.wav", "wav", 0.5));
    fs::rename(folder + "A/good.wav", folder + "A/good.wav.track");
    WriteFile(folder + "A/junk.track", std::string(5000, 'j'));
    WriteFile(folder + "A/empty.track", "");
    WriteFile(folder + "A/song.mp3", std::string(5000, 'm'));
    ASSERT_TRUE(MakeTrack(m_work.File("outside.flac"), "flac", 0.5));
    fs::create_symlink(folder + "A/good.track", folder + "A/link.track");
    fs::create_directories(folder + "A/dir.track");

    struct Case
    {
        const char* what;
        std::string produced;
        const char* format;
        int status;
        bool purchase;
    } cases[] = {
        {"a FLAC inside the folder", folder + "A/good.track", "flac", 1, true},
        {"a WAV, typed by its format", folder + "A/good.wav.track", "WAV", 1, true},
        {"a FLAC outside the folder", m_work.File("outside.flac"), "flac", 1, false},
        {"a climbing name", folder + "A/../../outside.flac", "flac", 1, false},
        {"a link to a FLAC", folder + "A/link.track", "flac", 1, false},
        {"a folder", folder + "A/dir.track", "flac", 1, false},
        {"an empty file", folder + "A/empty.track", "flac", 1, false},
        {"foreign bytes as a FLAC", folder + "A/junk.track", "flac", 1, false},
        {"a FLAC taken for a WAV", folder + "A/good.track", "wav", 1, false},
        {"no plug-in for the type", folder + "A/junk.track", "ogg", 1, false},
        {"an unsupported format is filed as it came", folder + "A/song.mp3", "mp3", 2, true},
        {"a missing file", folder + "A/none.track", "flac", 1, false},
    };
    PurchaseCheck check;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQuorvane::CDownload record(1, nullptr);
        record.m_format = FromUTF8(c.format);
        record.m_status = c.status;
        KvString problem;
        EXPECT_EQ(check.IsPurchase(record, false, FromUTF8(c.produced), FromUTF8(folder), problem), c.purchase)
            << Narrow(problem);
        EXPECT_EQ(problem.IsEmpty(), c.purchase) << Narrow(problem);
    }
}

TEST_F(DownloadHostileTest, NamesThatCleanToNothingKeepTheFormatsExtension)
{
    ASSERT_TRUE(MakeTrack(m_work.File("t.flac"), "flac", 0.5));
    ASSERT_TRUE(MakeTrack(m_work.File("t.wav"), "wav", 0.5));
    // One album each, so that the names do not meet in one folder.
    std::string albums;
    const struct
    {
        const char* album;
        const char* fileName;
        const char* source;
        const char* format;
        const char* expected;
    } tracks[] = {
        {"Dot", ".", "t.flac", "flac", "/A/Dot/_.flac"},
        {"Dots", "..", "t.flac", "flac", "/A/Dots/_.flac"},
        {"Empty", "", "t.flac", "flac", "/A/Empty/_.flac"},
        {"Bare", "Song", "t.wav", "wav", "/A/Bare/Song.wav"},
        {"Trailing", "Song.", "t.wav", "wav", "/A/Trailing/Song.wav"},
    };
    for (const auto& t : tracks)
    {
        if (!albums.empty())
            albums += ", ";
        albums += "{\"artist_name\": \"A\", \"tracks\": [{\"valbum_title\": \"" + std::string(t.album) +
                  "\", \"file\": \"" + m_work.File(t.source) + "\", \"file_name\": \"" + t.fileName +
                  "\", \"format\": \"" + t.format + "\", \"convert\": \"" + t.format +
                  "\", \"uits_metadata\": \"" + Metadata(t.album) + "\"}]}";
    }
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"secret\"}], \"orders\": [{\"id\": 501, "
               "\"customer\": \"carol\", \"open\": true, \"albums\": [" +
               albums + "]}]}");
    const auto results = RunHost();
    ASSERT_EQ(results.size(), std::size(tracks));
    for (size_t i = 0; i < results.size(); ++i)
    {
        const std::string expected = m_folder + tracks[i].expected;
        SCOPED_TRACE(expected);
        EXPECT_EQ(Status(results, i), "Finished");
        EXPECT_EQ(Narrow(results[i].finalPath), expected);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(expected)));
        const bool flac = std::string(tracks[i].format) == "flac";
        EXPECT_EQ(RunQuiet(flac ? std::vector<std::string>{"flac", "-s", "-t", expected}
                                : std::vector<std::string>{"sox", "--i", expected}),
                  0);
        EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(expected)), m_work)) << "the plug-in of its type wrote it";
    }
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadHostileTest, AudioWithoutDataGetsNoPayload)
{
    // A WAV whose data chunk is empty has no media hash: a payload signed
    // without one would vouch for any bytes.
    ASSERT_EQ(RunQuiet({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", m_work.File("silent.wav"), "trim", "0",
                        "0"}),
              0);
    ASSERT_TRUE(MakeTrack(m_work.File("sound.wav"), "wav", 0.5));
    StartStore(State("A", "B",
                     Track(m_work.File("silent.wav"), "Silent.wav", "wav", "wav", 0, 1, Metadata("T1")) + ", " +
                         Track(m_work.File("sound.wav"), "Sound.wav", "wav", "wav", 0, 2, Metadata("T2"))));
    const auto results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Status(results, 0), "Finished") << "the file itself is the purchase";
    EXPECT_EQ(Status(results, 1), "Finished");
    const std::string silent = ReadFile(m_folder + "/A/B/01-Silent.wav");
    ASSERT_FALSE(silent.empty());
    EXPECT_EQ(silent.find("uits:UITS"), std::string::npos) << "a payload without a media hash";
    EXPECT_EQ(silent.find("<signature"), std::string::npos);
    // The same track with audio gets its payload.
    EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(m_folder + "/A/B/02-Sound.wav")), m_work));
}

} // namespace
