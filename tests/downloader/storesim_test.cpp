// The store simulator itself, reached through the loader over HTTPS: the log-in
// checks, the completion digest, track files with Range and the fault
// switches the download tests rely on, and the demo catalogue generator.
#include "StoreSimSupport.h"

#include "core/KvBuffer.h"
#include "core/KvHash.h"
#include "downloader/CQuorvane.h"
#include "web/CFileLoader.h"
#include "web/CURLParameterMap.h"

using namespace storetest;

namespace {

class StoreSimTest : public StoreSimFixture
{
protected:
    void SetUp() override
    {
        StoreSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_data = std::string(100000, '\0');
        for (size_t i = 0; i < m_data.size(); ++i)
            m_data[i] = (char)(i * 7 % 253);
        WriteFile(m_install.File("track.bin"), m_data);
        const std::string state =
            "{\"customers\": [{\"username\": \"carol\", \"password\": \"pw & more\"}], \"orders\": [{\"id\": 7, "
            "\"customer\": \"carol\", \"open\": true, \"albums\": [{\"artist_name\": \"A\", \"tracks\": "
            "[{\"file\": \"" +
            m_install.File("track.bin") + "\", \"format\": \"flac\"}]}]}]}";
        ASSERT_TRUE(m_sim.Start(*s_certs, state));
        m_loader.SetTimeout(20000);
    }

    KvString Url(const std::string& path) const
    {
        return KvString(Wide("https://localhost:" + std::to_string(m_sim.Port()) + path).c_str());
    }

    // A form post; the reply text, or "FAILED".
    std::string Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields)
    {
        CURLParameterMap map;
        for (const auto& f : fields)
            map.Set(Wide(f.first).c_str(), Wide(f.second).c_str());
        m_loader.SetPostParameters(map);
        KvString reply;
        if (!m_loader.LoadToString(KvFilename(Url(path)), reply))
            return "FAILED";
        return Narrow(reply);
    }

    // The file body with an optional resume offset; "FAILED" when the load failed.
    std::string Fetch(int64_t from, std::string* status = nullptr)
    {
        if (from > 0)
            m_loader.SetOption(L"RANGE_START", KvStringFromInt((int)from));
        KvBuffer buffer;
        const bool ok = m_loader.LoadToBuffer(KvFilename(Url("/files/7/0")), buffer);
        if (status)
            *status = Narrow(m_loader.GetStatusCode());
        if (!ok)
            return "FAILED";
        return std::string((const char*)buffer.GetData(), (size_t)buffer.GetLength());
    }

    static std::string Hash() { return Narrow(KvMD5TextDigestLower(L"carolpw & more")); }
    static std::string Digest(int order)
    {
        return Narrow(KvMD5TextDigestLower(KvGetStoreSetting(KvStoreServiceSecret) + L"carol" +
                                           KvString(Wide(Hash()).c_str()) + KvStringFromInt(order)));
    }

    CFileLoader m_loader;
    std::string m_data;
};

} // namespace

TEST_F(StoreSimTest, LogInChecksNamePasswordAndHash)
{
    struct Case
    {
        std::string uid, hash, password;
        bool accepted;
    } cases[] = {
        {"carol", Hash(), "pw & more", true},
        {"carol", Hash(), "pw", false},
        {"carol", std::string(32, '0'), "pw & more", false},
        {"Carol", Hash(), "pw & more", false},
        {"", "", "", false},
    };
    for (const Case& c : cases)
    {
        const std::string reply =
            Post("/scripts/openOrders.php", {{"uid", c.uid}, {"hashid", c.hash}, {"password", c.password}});
        if (c.accepted)
            EXPECT_NE(reply.find("<order>7</order>"), std::string::npos) << reply;
        else
            EXPECT_NE(reply.find("<error>"), std::string::npos) << reply;
    }
    const std::string tracks = Post("/scripts/stream_xml.php", {{"oid", "7"}, {"hash", Hash()}, {"password", "pw & more"}});
    EXPECT_NE(tracks.find("<order_master>"), std::string::npos) << tracks;
    EXPECT_NE(tracks.find("<size>100000</size>"), std::string::npos) << tracks;
    EXPECT_NE(tracks.find("/files/7/0</path>"), std::string::npos) << tracks;
    EXPECT_NE(Post("/scripts/stream_xml.php", {{"oid", "8"}, {"hash", Hash()}, {"password", "pw & more"}}).find("<error>"),
              std::string::npos);
}

TEST_F(StoreSimTest, CompletionChecksTheDigestAndClosesTheOrder)
{
    const std::string good = Digest(7);
    const std::string path = "/scripts/orderComplete.php?uid=" + good;
    EXPECT_EQ(Post("/scripts/orderComplete.php?uid=" + Digest(8),
                   {{"orderid", "7"}, {"uid", Digest(8)}, {"password", "pw & more"}}),
              "..0..\n");
    EXPECT_EQ(Post(path, {{"orderid", "7"}, {"uid", good}, {"password", "wrong"}}), "..0..\n");
    EXPECT_EQ(Post(path, {{"orderid", "7"}, {"uid", "other"}, {"password", "pw & more"}}), "..0..\n")
        << "query and form digests must agree";
    m_sim.SetControl("{\"wrong_digest\": true}");
    EXPECT_EQ(Post(path, {{"orderid", "7"}, {"uid", good}, {"password", "pw & more"}}), "..0..\n");
    m_sim.SetControl("{}");
    EXPECT_EQ(Post(path, {{"orderid", "7"}, {"uid", good}, {"password", "pw & more"}}), "..1..\n");
    EXPECT_EQ(Post(path, {{"orderid", "7"}, {"uid", good}, {"password", "pw & more"}}), "..0..\n")
        << "a closed order is not closed again";
    EXPECT_NE(Post("/scripts/openOrders.php", {{"uid", "carol"}, {"hashid", Hash()}, {"password", "pw & more"}})
                  .find("<noorder/>"),
              std::string::npos);
    EXPECT_NE(m_sim.State().find("\"open\": false"), std::string::npos) << "closing is kept in the state file";
}

TEST_F(StoreSimTest, TrackFilesHonourRangeUnlessTold)
{
    std::string status;
    EXPECT_TRUE(Fetch(0, &status) == m_data);
    EXPECT_EQ(status, "200");
    EXPECT_TRUE(Fetch(60000, &status) == m_data.substr(60000));
    EXPECT_EQ(status, "206");

    m_sim.SetControl("{\"ignore_range\": true}");
    KvBuffer buffer;
    m_loader.SetOption(L"RANGE_START", L"60000");
    EXPECT_TRUE(m_loader.LoadToBuffer(KvFilename(Url("/files/7/0")), buffer));
    EXPECT_EQ(Narrow(m_loader.GetStatusCode()), "200");
    EXPECT_EQ(buffer.GetLength(), (int64_t)m_data.size()) << "the whole file came";

    m_sim.SetControl("{}");
    m_sim.ClearLog();
    KvBuffer none;
    EXPECT_FALSE(m_loader.LoadToBuffer(KvFilename(Url("/files/7/5")), none));
    const std::vector<std::string> lines = m_sim.Requests("files");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"outcome\": \"404\""), std::string::npos) << lines[0];
}

TEST_F(StoreSimTest, FaultSwitchesMakeLoadsFail)
{
    const char* faults[] = {"{\"drop_mid_body\": true}", "{\"status_500\": true}", "{\"status_500\": [\"files\"]}"};
    for (const char* control : faults)
    {
        m_sim.SetControl(control);
        EXPECT_EQ(Fetch(0), "FAILED") << control;
    }
    m_sim.SetControl("{\"status_500\": [\"openOrders.php\"]}");
    EXPECT_EQ(Post("/scripts/openOrders.php", {{"uid", "carol"}, {"hashid", Hash()}, {"password", "pw & more"}}),
              "FAILED");
    EXPECT_TRUE(Fetch(0) == m_data) << "other scripts still answer";
}

TEST_F(StoreSimTest, TrackLoadsStopAtTheSizeTheStoreGave)
{
    const int64_t size = (int64_t)m_data.size();
    struct Case
    {
        const char* what;
        int64_t announced;
        bool loads;
    } cases[] = {
        {"the size the store gave", size, true},
        {"a little less (the margin)", size - 1000, true},
        {"half the file", size / 2, false},
        {"no size given", -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFileLoader loader;
        loader.SetTimeout(20000);
        CQuorvane::SetTrackSizeLimit(loader, c.announced);
        const std::string path = m_install.File("download.bin");
        KvFilename destination(Wide(path).c_str());
        EXPECT_EQ(loader.LoadToFile(KvFilename(Url("/files/7/0")), destination, CFileLoader::ModeResume), c.loads);
        if (c.loads)
            EXPECT_TRUE(ReadFile(path) == m_data);
        else
            EXPECT_NE(access(path.c_str(), F_OK), 0) << "a cut file was left";
        unlink(path.c_str());
    }
}

TEST_F(StoreSimTest, LogHoldsNamesButNoValues)
{
    Post("/scripts/openOrders.php", {{"uid", "carol"}, {"hashid", Hash()}, {"password", "pw & more"}});
    const std::vector<std::string> lines = m_sim.Requests();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"fields\": [\"uid\", \"hashid\", \"password\"]"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("pw & more"), std::string::npos);
    EXPECT_EQ(lines[0].find(Hash()), std::string::npos);
}

TEST(StoreCatalogue, GeneratesPlayableFlacWavAndAiffTracks)
{
    TempDir dir;
    ASSERT_EQ(RunQuiet({"python3", KV_GEN_CATALOG, "--out", dir.File("cat"), "--seconds", "0.2", "--orders", "1"}),
              0);
    const std::string state = ReadFile(dir.File("cat/state.json"));
    EXPECT_NE(state.find("\"format\": \"flac\""), std::string::npos);
    EXPECT_NE(state.find("\"format\": \"wav\""), std::string::npos);
    EXPECT_NE(state.find("\"format\": \"aiff\""), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("cat/tracks/o1-t1.flac")).substr(0, 4), "fLaC");
    EXPECT_EQ(ReadFile(dir.File("cat/tracks/o1-t2.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(ReadFile(dir.File("cat/tracks/o1-t3.aif")).substr(0, 4), "FORM");
    EXPECT_EQ(RunQuiet({"flac", "-s", "-t", dir.File("cat/tracks/o1-t1.flac")}), 0) << "the FLAC file decodes";
}

TEST_F(StoreSimTest, StoreCheckListsTheAccountsOrders)
{
    WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)),
                  "https://localhost:" + std::to_string(m_sim.Port()) + "/scripts/");
    setenv("QUORVANE_STORE_PASSWORD", "pw & more", 1);
    const std::string out = m_install.File("out.txt");
    EXPECT_EQ(RunQuiet({KV_STORE_CHECK, "--user", "carol"}, out), 0);
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("Order 7"), std::string::npos) << text;
    EXPECT_NE(text.find("flac -> "), std::string::npos) << text;
    EXPECT_NE(text.find("100000 bytes"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw & more"), std::string::npos);
    EXPECT_TRUE(m_sim.Requests("orderComplete.php").empty()) << "a look never closes an order";

    setenv("QUORVANE_STORE_PASSWORD", "wrong", 1);
    EXPECT_EQ(RunQuiet({KV_STORE_CHECK, "--user", "carol"}, out), 1);
    unsetenv("QUORVANE_STORE_PASSWORD");
}

TEST_F(StoreSimTest, StoreCheckNamesALibraryItCannotLoadAndWhereItLooked)
{
    setenv("QUORVANE_STORE_PASSWORD", "pw", 1);
    const std::string empty = m_install.File("empty/");
    mkdir(empty.c_str(), 0700);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{KV_STORE_CHECK, "--user", "carol", "--install", empty},
          std::vector<std::string>{KV_STORE_CHECK, "--user", "carol", "--install", empty, "--download",
                                   m_install.File("Downloads")}})
    {
        SCOPED_TRACE(args.size());
        kvtest::ProgramIO io;
        io.outFile = m_install.File("out.txt");
        io.errFile = m_install.File("err.txt");
        EXPECT_EQ(kvtest::RunProgram(args, io), 1);
        const std::string said = ReadFile(io.errFile);
        EXPECT_NE(said.find("store-check: libKvReader.so cannot be loaded from " + empty +
                            " (QUORVANE_INSTALL_DIR): "),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("cannot open shared object file"), std::string::npos) << said;
    }
    unsetenv("QUORVANE_STORE_PASSWORD");
}
