// The README's first command on the built tree: tools/run-demo installs the
// build into a demo tree, runs the simulator and the headless downloader,
// and every file it lists decodes with an outside tool, carries a payload
// that openssl verifies with the key the demo printed, and is reported as
// verified by the demo's own check, which must refuse what does not hold.
// The run keeps its log and says where.
#include "DownloadTestSupport.h"

#include "ProgramTestSupport.h"

#include <filesystem>
#include <map>
#include <regex>

using namespace downloadtest;

namespace {

namespace fs = std::filesystem;

uint32_t LE32At(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The payload of a WAV file's "data" chunk, by walking its chunks.
bool DataChunk(const std::string& bytes, uint64_t& from, uint64_t& to)
{
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = LE32At(bytes, at + 4);
        if (bytes.compare(at, 4, "data") == 0)
        {
            from = at + 8;
            to = from + size;
            return to <= bytes.size();
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The files the demo delivered into demo/Downloads (a download whose
// conversion failed stays for the next run under its temporary name).
std::vector<fs::path> DeliveredFiles(const std::string& demo)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(demo + "/Downloads", error), end; it != end; it.increment(error))
        if (it->is_regular_file() && it->path().string().find("_qvdownload") == std::string::npos)
            files.push_back(it->path());
    return files;
}

// Checks what a demo run delivered: each file is named verified in the
// demo's output (text), decodes with an outside tool and carries a payload
// openssl verifies with the key the demo printed. How many were checked.
int CheckDelivered(const std::string& demo, const std::string& text, const TempDir& work)
{
    const std::string keyId = Between(text, "(key id ", ")");
    EXPECT_NE(text.find("run-demo: the download folder is " + demo + "/Downloads"), std::string::npos) << text;
    EXPECT_EQ(keyId.size(), 40u) << text;
    int checked = 0;
    for (const fs::path& path : DeliveredFiles(demo))
    {
        const std::string file = path.string();
        const std::string ext = path.extension().string();
        SCOPED_TRACE(file);
        const std::string relative = file.substr(demo.size() + std::string("/Downloads/").size());
        EXPECT_NE(text.find("  verified: " + relative + ": signature by key " + keyId), std::string::npos) << text;
        if (ext == ".flac")
            EXPECT_EQ(RunQuiet({"flac", "-s", "-t", file}), 0);
        else if (ext == ".m4a")
            EXPECT_EQ(RunQuiet({"ffprobe", "-v", "error", file}), 0);
        else
            EXPECT_EQ(RunQuiet({"sox", "--i", file}), 0);
        EXPECT_TRUE(PayloadVerifiesWith(FindPayload(ReadFile(file)), work, demo + "/uits-public.pem", keyId));
        ++checked;
    }
    EXPECT_EQ(text.find("NOT verified"), std::string::npos) << text;
    return checked;
}

class RunDemo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_work = new TempDir();
        s_demo = s_work->File("demo");
        setenv("BUILD_DIR", KV_BUILD_DIR, 1);
        setenv("DEMO_DIR", s_demo.c_str(), 1);
        UnsetProxies();
        // Without a display the job runs headless.
        const char* display = getenv("DISPLAY");
        const std::string kept = display ? display : "";
        unsetenv("DISPLAY");
        s_status = RunQuiet({KV_SOURCE_DIR "/tools/run-demo", "--no-build"}, s_work->File("out.txt"));
        if (display)
            setenv("DISPLAY", kept.c_str(), 1);
        unsetenv("DEMO_DIR");
        s_text = ReadFile(s_work->File("out.txt"));
    }
    static void TearDownTestSuite()
    {
        delete s_work;
        s_work = nullptr;
    }

    static std::vector<fs::path> Delivered() { return DeliveredFiles(s_demo); }
    static std::string KeyId() { return Between(s_text, "(key id ", ")"); }
    static std::string PublicKey() { return s_demo + "/uits-public.pem"; }

    // The demo's check on files; its output in out.
    static int Verify(const std::vector<std::string>& files, std::string& out, const std::string& key = PublicKey(),
                      const std::string& keyId = KeyId())
    {
        std::vector<std::string> args = {"python3", KV_SOURCE_DIR "/tools/uits-verify/uits-verify.py",
                                         "--public-key", key, "--key-id", keyId};
        args.insert(args.end(), files.begin(), files.end());
        const int status = RunQuiet(args, s_work->File("verify.txt"));
        out = ReadFile(s_work->File("verify.txt"));
        return status;
    }

    static TempDir* s_work;
    static std::string s_demo;
    static std::string s_text;
    static int s_status;
};

TempDir* RunDemo::s_work = nullptr;
std::string RunDemo::s_demo;
std::string RunDemo::s_text;
int RunDemo::s_status = -1;

TEST_F(RunDemo, TheDemoCatalogueIsDownloadedConvertedAndSigned)
{
    const int checked = CheckDelivered(s_demo, s_text, *s_work);
    EXPECT_EQ(s_status, 0) << s_text;
    EXPECT_EQ(checked, 8) << "two orders of three tracks and the first order's surround album of two";
    EXPECT_NE(s_text.find("run-demo: every payload verified"), std::string::npos) << s_text;
}

TEST_F(RunDemo, TheRunSaysWhereItsLogIs)
{
    const std::string log = s_demo + "/home/.tavrin/Quorvane Downloader/Log.txt";
    EXPECT_NE(s_text.find("run-demo: the log of the run is " + log + "\n"), std::string::npos) << s_text;
    const std::string lines = ReadFile(log);
    for (const char* line : {"QuorvanDownloadThread::Thread: checking url=", "QuorvanDownloadThread::Convert: Start",
                             "QuorvanDownloadThread::Thread: good result, deleting temp file"})
        EXPECT_NE(lines.find(line), std::string::npos) << line;
}

TEST_F(RunDemo, TheCheckRefusesWhatDoesNotHold)
{
    std::vector<fs::path> delivered = Delivered();
    ASSERT_FALSE(delivered.empty()) << s_text;
    // One file of each kind the demo delivered.
    std::map<std::string, std::string> byKind;
    for (const fs::path& path : delivered)
        byKind.emplace(path.extension().string(), path.string());
    TempDir work;
    ASSERT_EQ(RunQuiet({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                        work.File("other.key")}),
              0);
    ASSERT_EQ(RunQuiet({"openssl", "pkey", "-in", work.File("other.key"), "-pubout", "-out", work.File("other.pem")}),
              0);

    for (const auto& kind : byKind)
    {
        SCOPED_TRACE(kind.second);
        const std::string original = ReadFile(kind.second);
        const size_t payload = original.find("<uits:UITS");
        const size_t signature = original.find("</signature>");
        const size_t tid = original.find("</TID>");
        ASSERT_NE(payload, std::string::npos);
        ASSERT_NE(signature, std::string::npos);
        ASSERT_NE(tid, std::string::npos);
        // The last audio byte: the end of the file for FLAC, of the data
        // chunk or the media box for the others.
        const std::string copy = work.File("copy" + kind.first);
        struct Case
        {
            const char* what;
            std::string bytes;
            std::string key;
            std::string keyId;
            std::string says;
        };
        std::string audio = original;
        uint64_t from = 0, to = 0;
        if (kind.first == ".m4a")
        {
            ASSERT_TRUE(MdatPayload(original, from, to));
            audio[size_t(to - 1)] ^= 0x01;
        }
        else if (kind.first == ".flac")
            audio[audio.size() - 1] ^= 0x01;
        else
        {
            ASSERT_TRUE(DataChunk(original, from, to));
            audio[size_t(to - 1)] ^= 0x01;
        }
        std::string signatureByte = original;
        signatureByte[signature - 5] = signatureByte[signature - 5] == 'A' ? 'B' : 'A';
        std::string metadata = original;
        metadata[tid - 1] ^= 0x01;
        std::string none = original;
        none.replace(payload, 10, "<uits:XXXX");
        const Case cases[] = {
            {"untouched", original, PublicKey(), KeyId(), "verified: "},
            {"one audio byte", audio, PublicKey(), KeyId(), "NOT verified: " + copy + ": the media hash is not"},
            {"one signature character", signatureByte, PublicKey(), KeyId(),
             "NOT verified: " + copy + ": openssl does not verify"},
            {"one byte of the signed metadata", metadata, PublicKey(), KeyId(),
             "NOT verified: " + copy + ": openssl does not verify"},
            {"another key", original, work.File("other.pem"), KeyId(),
             "NOT verified: " + copy + ": openssl does not verify"},
            {"another key id", original, PublicKey(), std::string(40, 'a'),
             "NOT verified: " + copy + ": signed under key id"},
            {"no payload", none, PublicKey(), KeyId(), "NOT verified: " + copy + ": no UITS payload"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            WriteFile(copy, c.bytes);
            std::string out;
            EXPECT_EQ(Verify({copy}, out, c.key, c.keyId), std::string(c.what) == "untouched" ? 0 : 1) << out;
            EXPECT_EQ(out.find(c.says), 0u) << out;
        }
    }
    // Every file is checked: one bad file among good ones fails the run.
    std::vector<std::string> files;
    for (const fs::path& path : delivered)
        files.push_back(path.string());
    std::string bad = ReadFile(files[0]);
    bad[bad.size() - 1] ^= 0x01;
    WriteFile(work.File("bad" + fs::path(files[0]).extension().string()), bad);
    files.push_back(work.File("bad" + fs::path(files[0]).extension().string()));
    std::string out;
    EXPECT_EQ(Verify(files, out), 1) << out;
    EXPECT_NE(out.find("NOT verified: " + files.back()), std::string::npos) << out;
}

TEST_F(RunDemo, TheCheckWantsTheMediaHashInTheSignedText)
{
    // A payload signed here, with a key of this test, over a WAV file made
    // by sox: with the media hash of its data chunk it verifies; without a
    // Media element, or with another file's hash, it does not.
    TempDir work;
    ASSERT_EQ(RunQuiet({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                        work.File("k.key")}),
              0);
    ASSERT_EQ(RunQuiet({"openssl", "pkey", "-in", work.File("k.key"), "-pubout", "-out", work.File("k.pem")}), 0);
    ASSERT_TRUE(MakeTrack(work.File("t.wav"), "wav", 0.3));
    const std::string wav = ReadFile(work.File("t.wav"));
    uint64_t from = 0, to = 0;
    ASSERT_TRUE(DataChunk(wav, from, to));
    const std::string hash = Sha256OfRange(work.File("t.wav"), from, to, work);
    ASSERT_EQ(hash.size(), 64u);
    const std::string keyId(40, 'c');
    struct Case
    {
        const char* what;
        std::string metadata;
        int status;
        const char* says;
    } cases[] = {
        {"with the media hash", "<metadata><TID>1</TID><Media algorithm=\"SHA256\">" + hash + "</Media></metadata>", 0,
         "verified: "},
        {"without a Media element", "<metadata><TID>1</TID></metadata>", 1, "media hashes, not one"},
        {"another file's hash", "<metadata><TID>1</TID><Media algorithm=\"SHA256\">" + std::string(64, '0') +
                                    "</Media></metadata>",
         1, "the media hash is not"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(work.File("signed.txt"), c.metadata);
        ASSERT_EQ(RunQuiet({"openssl", "dgst", "-sha256", "-sign", work.File("k.key"), "-out", work.File("sig"),
                            work.File("signed.txt")}),
                  0);
        ASSERT_EQ(RunQuiet({"openssl", "base64", "-A", "-in", work.File("sig")}, work.File("sig.b64")), 0);
        const std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?><uits:UITS xmlns:uits=\"u\">" +
                                     c.metadata +
                                     "<signature algorithm=\"RSA2048\" canonicalization=\"none\" keyID=\"" + keyId +
                                     "\">" + ReadFile(work.File("sig.b64")) + "</signature></uits:UITS>";
        // The document as a chunk after the audio.
        std::string file = wav + "UITS" + std::string(4, '\0') + document + std::string(document.size() & 1, '\0');
        const uint32_t length = uint32_t(document.size());
        for (int i = 0; i < 4; ++i)
            file[wav.size() + 4 + size_t(i)] = char(length >> (8 * i));
        WriteFile(work.File("signed.wav"), file);
        std::string out;
        EXPECT_EQ(Verify({work.File("signed.wav")}, out, work.File("k.pem"), keyId), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// With a display the demo keeps the key in the program's settings, names
// the demo account and starts the installed program: the account typed
// into the credentials dialog brings the catalogue into the demo's folder,
// and once every row is done (the window opens the folder) a close request
// ends the program and the demo checks the files as the headless run does.
TEST(RunDemoWithDisplay, TheWindowDownloadsTheCatalogueWithTheTypedAccount)
{
    kvtest::XvfbServer server;
    ASSERT_TRUE(server.IsReady()) << server.Error();
    TempDir work;
    const std::string demo = work.File("demo");
    setenv("BUILD_DIR", KV_BUILD_DIR, 1);
    setenv("DEMO_DIR", demo.c_str(), 1);
    UnsetProxies();
    // The folder is opened by a recording xdg-open, first on PATH.
    fs::create_directories(work.File("bin"));
    programtest::WriteRecordingOpener(work.File("bin/xdg-open"), work.File("opened"), work.File("opener-exit"));
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (work.File("bin") + ":" + path).c_str(), 1);
    int status = -2;
    int width = 0, height = 0;
    std::string opened;
    {
        kvtest::ScopedDisplay display(server.Name());
        // The demo leads a process group of its own: a failure stops the
        // simulator and the program with it.
        programtest::ChildGuard run(
            kvtest::Spawn({"setsid", KV_SOURCE_DIR "/tools/run-demo", "--no-build"},
                          kvtest::OutTo(work.File("out.txt"))),
            true);
        unsigned long window = 0;
        const bool loggedIn = programtest::LogInThroughTheDialog(run, "demo", "demo", &window);
        setenv("PATH", path.c_str(), 1);
        unsetenv("DEMO_DIR");
        ASSERT_TRUE(loggedIn) << ReadFile(work.File("out.txt"));
        EXPECT_TRUE(programtest::WindowSize(window, width, height));
        EXPECT_TRUE(programtest::WaitUntil([&] { return !ReadFile(work.File("opened")).empty(); }, 300))
            << "the rows did not all end";
        opened = ReadFile(work.File("opened"));
        status = programtest::CloseWindowsAndWait(run, 120);
    }
    const std::string text = ReadFile(work.File("out.txt"));
    EXPECT_EQ(950, width);
    EXPECT_EQ(400, height);
    EXPECT_NE(text.find("run-demo: opening the download window; the demo account is user 'demo', password 'demo'"),
              std::string::npos)
        << text;
    const std::string settings = ReadFile(demo + "/home/.tavrin/Quorvane Downloader/Settings/Machine Settings.ini");
    EXPECT_TRUE(std::regex_search(settings, std::regex("Signing Key Id=\"[0-9a-f]{40}\""))) << settings;
    EXPECT_EQ("1\nfile://" + demo + "/Downloads/\n", opened);
    const int checked = CheckDelivered(demo, text, work);
    EXPECT_EQ(0, status) << text;
    EXPECT_EQ(8, checked) << text;
    EXPECT_NE(text.find("run-demo: every payload verified"), std::string::npos) << text;
}

} // namespace
