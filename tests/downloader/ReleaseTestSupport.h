// Helpers of the self-update tests: one throw-away home and install folder per
// test program with the built tool and reader libraries loaded as the program
// loads them, product definitions signed with the build's key and loaded for
// a test, tools/testserver over HTTPS with a throw-away CA serving the base
// URL text, the channel feeds and packages, Debian packages made with
// dpkg-deb, and a folder of programs that stands first (or alone) on PATH
// with a recording "xdg-open".
#pragma once

#include "downloader/CReleaseChannels.h"
#include "downloader/KvStoreSettings.h"
#include "downloader/KvUpdatePackage.h"
#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "ui/menus/KvMessageBoxInfo.h"

#include "common/KvTestSupport.h"
#include "platform/reader/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace releasetest {

using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::TempDir;
using kvtest::Wide;
using kvtest::WriteFile;

inline std::string Narrow(const KvString& text)
{
    // The length is passed on explicitly, so the result does not end at the first zero character.
    // The bytes are copied out before the converter goes out of scope.
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}
inline KvString W(const std::string& text)
{
    return KvString::FromUTF8(text.c_str());
}

// Uses lstat, not stat, so a symbolic link counts as existing even when its target is gone.
inline bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Where a program of the machine lies, found on the test's own PATH.
inline std::string Which(const std::string& name)
{
    std::istringstream folders(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    std::string folder;
    // Folders are tried in PATH order and the first hit wins, as a shell would choose. Empty
    // entries are skipped, and a name found nowhere gives an empty string.
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return std::string();
}

// The home, install folder, certificates and program folder of one test
// program, with the tool library loaded from the install folder.
class ReleaseEnvironment
{
public:
    // Built at the first call and kept until the process ends. The HOME, install folder and CA
    // variables its constructor sets therefore hold for all later tests of the program.
    static ReleaseEnvironment& Get()
    {
        static ReleaseEnvironment environment;
        return environment;
    }
    // Empty when the setup worked. ReleaseTest::SetUp asserts this, so a machine without dpkg-deb,
    // for example, fails each test with the reason as its message.
    const std::string& Problem() const { return m_problem; }
    const TempDir& Dir() const { return m_dir; }
    std::string Home() const { return m_dir.File("home"); }
    std::string Install() const { return m_dir.File("install/"); }
    const TempDir& Certificates() const { return m_certs; }
    const TempDir& OtherCertificates() const { return m_otherCerts; }
    // The programs the checks need (dpkg-deb with what it runs) and the
    // recording "xdg-open"; nothing else.
    std::string Bin() const { return m_dir.File("bin"); }
    std::string OpenerLog() const { return m_dir.File("xdg-open.log"); }
    std::string OpenerExitFile() const { return m_dir.File("xdg-open.exit"); }
    const std::string& OriginalPath() const { return m_path; }

private:
    ReleaseEnvironment()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // Saved before a test puts Bin() on PATH. SetUp builds its PATH from this copy and
        // TearDown goes back to it, so prefixes do not pile up from test to test.
        m_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        fs::create_directories(Install(), error);
        fs::create_directories(Home(), error);
        fs::create_directories(Bin(), error);
        for (const char* name : {"libKvTools.so", "libKvReader.so"})
            fs::create_symlink(std::string(KV_READER_LIB_DIR) + name, Install() + name, error);
        // With these links dpkg-deb still works when a test makes Bin() the whole PATH. If several
        // are missing, the problem names the last one.
        for (const char* name : {"dpkg-deb", "tar", "rm"})
        {
            const std::string found = Which(name);
            if (found.empty())
                m_problem = std::string(name) + " is not installed";
            else
                fs::create_symlink(found, Bin() + "/" + name, error);
        }
        // The log gets the argument count, then one argument per line: a call with a single
        // address adds "1" and the address. Without an exit file the variable code stays unset and
        // ${code:-0} ends the script with 0.
        WriteFile(Bin() + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + OpenerLog() +
                                           "'\nread code < '" + OpenerExitFile() + "' 2>/dev/null\nexit ${code:-0}\n");
        chmod((Bin() + "/xdg-open").c_str(), 0700);
        // Two unrelated authorities: only the first one's ca.pem goes into KV_CA_BUNDLE below, so
        // a server using the second one's certificate is signed by a CA outside that bundle.
        if (!kvtest::MakeCertificates(m_certs, "/CN=Release Test CA") ||
            !kvtest::MakeCertificates(m_otherCerts, "/CN=Another CA"))
            m_problem = "openssl failed";
        // Leaves before the process environment is changed. After a failure up to here HOME is
        // still the caller's own, so nothing may touch settings before Problem() has been checked.
        if (!m_problem.empty())
            return;
        // These variables have to be in place before LoadToolsLibrary below, since the tool
        // library is to come from the throw-away install folder and work on the throw-away home.
        setenv("HOME", Home().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        KvSetCurrentHostIdProc(&HostId);
        if (!CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""))
            m_problem = "libKvTools.so does not load";
    }

    static int HostId() { return 1; }

    TempDir m_dir;
    TempDir m_certs;
    TempDir m_otherCerts;
    std::string m_path;
    std::string m_problem;
};

// A feed entry; the defaults are this program's Linux entry.
struct FeedEntry
{
    std::string version;
    std::string url;
    std::string name = "QuorvaneDownloader";
    std::string platform = "Linux";
    std::string message;
    std::string messageURL;
    // Decides whether Feed writes the two message elements at all. It is separate from the text so
    // that a feed can carry an empty message as well as none.
    bool hasMessage = false;
};

inline FeedEntry Entry(const std::string& version, const std::string& url,
                       const std::string& name = "QuorvaneDownloader", const std::string& platform = "Linux")
{
    FeedEntry entry;
    entry.version = version;
    entry.url = url;
    entry.name = name;
    entry.platform = platform;
    return entry;
}
// Takes the entry by value and returns the changed copy, so it can be wrapped around a call of
// Entry. With no messageURL the feed still gets an UpToDateMessageURL element, an empty one.
inline FeedEntry WithMessage(FeedEntry entry, const std::string& message, const std::string& messageURL = "")
{
    entry.message = message;
    entry.messageURL = messageURL;
    entry.hasMessage = true;
    return entry;
}

// An "index.xml" with the entries; indexAttributes go on its "Index" element.
inline std::string Feed(const std::vector<FeedEntry>& entries, const std::string& indexAttributes = " version=\"1\"")
{
    // indexAttributes is joined directly to the element name, so it must begin with a space; an
    // empty string gives a bare "<Index>".
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Index" + indexAttributes + ">\n";
    for (const FeedEntry& e : entries)
    {
        // The fields go in as they are, without XML escaping. A test that wants "&" or "<" in a
        // value has to pass it already escaped, and can also use this to produce a malformed feed.
        xml += "  <Entry>\n    <Name>" + e.name + "</Name>\n    <Platform>" + e.platform + "</Platform>\n    <Version>" +
               e.version + "</Version>\n    <URL>" + e.url + "</URL>\n";
        if (e.hasMessage)
            xml += "    <UpToDateMessage>" + e.message + "</UpToDateMessage>\n    <UpToDateMessageURL>" +
                   e.messageURL + "</UpToDateMessageURL>\n";
        xml += "  </Entry>\n";
    }
    return xml + "</Index>\n";
}

// Records the retry question and answers with the set text.
struct QuestionRecord
{
    int asked = 0;
    std::wstring text, caption, defaultAnswer, cancelAnswer;
    std::vector<std::wstring> answers;
    std::wstring reply;
    // When false, RecordQuestion still records the question but returns false and leaves the
    // result unset.
    bool shown = true;
};
// The message box handler is a plain function without a context argument, so the test and the
// handler meet in this one static record. SetUp assigns a fresh one, so counts do not carry over
// between tests.
inline QuestionRecord& Question()
{
    static QuestionRecord record;
    return record;
}
inline bool RecordQuestion(KvMessageBoxInfo* info)
{
    QuestionRecord& q = Question();
    ++q.asked;
    q.text = KvMessageBoxInfo::Text(info->text);
    q.caption = KvMessageBoxInfo::Text(info->caption);
    q.defaultAnswer = KvMessageBoxInfo::Text(info->defaultAnswer);
    q.cancelAnswer = KvMessageBoxInfo::Text(info->cancelAnswer);
    // The texts and answers describe the latest question only, while asked keeps counting: after
    // two questions asked is 2 and answers holds the second list.
    q.answers.clear();
    for (int i = 0; i < info->GetAnswerCount(); ++i)
        q.answers.push_back(KvMessageBoxInfo::Text(info->answers[i]));
    if (!q.shown)
        return false;
    KvMessageBoxInfo::SetText(info->result, q.reply.c_str());
    return true;
}

// The usual order in a test is Serve or ServeStatus for the paths, StartServer, then
// ServeBaseAndProduct or UseProduct. The port is known only once the server runs, and the
// addresses in the base text and the definition contain it.
class ReleaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseEnvironment& environment = ReleaseEnvironment::Get();
        // A failed assertion returns from SetUp here, before the deletions below. That matters
        // because with a failed environment HOME may still be the real one, and the keys cleared
        // below would be the user's settings.
        ASSERT_EQ(environment.Problem(), "");
        setenv("PATH", (environment.Bin() + ":" + environment.OriginalPath()).c_str(), 1);
        // The tests of one program share a process, so these process-wide switches are put back
        // here whatever an earlier test left.
        KvSetStoreAllowPlainHTTP(false);
        KvSetUpdatePackageName(nullptr);
        // Clears the user's and the machine's "Installer" key, so that a value in either one
        // cannot reach the next test.
        for (bool machine : {false, true})
        {
            KvOptionsKey key(L"Installer", machine);
            key.DeleteAllValues();
        }
        std::filesystem::remove_all(Appdata());
        std::filesystem::remove(environment.OpenerLog());
        // With the exit file gone, the recording opener ends with 0 again until a test writes
        // another status.
        std::filesystem::remove(environment.OpenerExitFile());
        Question() = QuestionRecord();
        CReleaseChannels::SetMessageBoxHandler(&RecordQuestion);
    }
    // GoogleTest calls this after a failed SetUp too, so it may run when no server was started.
    void TearDown() override
    {
        CReleaseChannels::SetMessageBoxHandler(nullptr);
        KvSetStoreAllowPlainHTTP(false);
        setenv("PATH", ReleaseEnvironment::Get().OriginalPath().c_str(), 1);
        m_server.Stop();
    }

    // --- the server --------------------------------------------------------
    // The path answers with the file's bytes (written now) and the extra
    // reply parameters of tools/testserver.
    void Serve(const std::string& path, const std::string& body, const std::map<std::string, std::string>& extra = {})
    {
        // The path begins with a slash: "/ch/index.xml" is stored as "served/ch/index.xml" in the
        // work folder. Serving the same path again overwrites that file.
        const std::string file = m_work.File("served" + path);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteFile(file, body);
        ServeFile(path, file, extra);
    }
    void ServeFile(const std::string& path, const std::string& file,
                   const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> parameters = extra;
        // Set after the copy, so a "file" in extra is overridden. The whole entry for the path is
        // replaced, including one made by ServeStatus. Only m_script changes here; StartServer
        // writes it out, so a path first added after the start is not in the server's script.
        parameters["file"] = file;
        m_script[path] = parameters;
    }
    void ServeStatus(const std::string& path, int status) { m_script[path] = {{"status", std::to_string(status)}}; }

    // Starts tools/testserver (https with the test CA's certificate, plain
    // http, or https with another CA's) and points the product definition's
    // "ReleaseChannels" address at it; the base URL text names "/ch/".
    void StartServer(const std::string& mode = "https")
    {
        // The base text must name the server's port, which is not known yet. An empty file is
        // registered now so that the path is in the script, and ServeBaseAndProduct fills the same
        // file once the server runs.
        if (!m_script.count("/ReleaseChannels.txt"))
            Serve("/ReleaseChannels.txt", "");
        std::string json = "{";
        for (const auto& [path, parameters] : m_script)
        {
            // A length of 1 means only the opening brace is there, so no comma is needed. One path
            // with a status gives {"/a": {"status": "404"}}; numbers are written as strings too.
            json += (json.size() > 1 ? ", " : "") + Quote(path) + ": {";
            bool first = true;
            for (const auto& [key, value] : parameters)
            {
                json += (first ? "" : ", ") + Quote(key) + ": " + Quote(value);
                first = false;
            }
            json += "}";
        }
        json += "}";
        WriteFile(m_work.File("script.json"), json);
        std::vector<std::string> args = {"--script", m_work.File("script.json")};
        if (mode != "http")
        {
            const TempDir& certs = mode == "other-ca" ? ReleaseEnvironment::Get().OtherCertificates()
                                                      : ReleaseEnvironment::Get().Certificates();
            args.insert(args.end(), {"--cert", certs.File("server.pem"), "--key", certs.File("server.key")});
        }
        // Any mode but "http" gives an https address, "other-ca" included; the two https modes
        // differ only in the certificate.
        m_scheme = mode == "http" ? "http" : "https";
        ASSERT_TRUE(m_server.Start(args));
    }
    // Valid only after StartServer, which sets both the scheme and the port.
    std::string Url(const std::string& path) const
    {
        return m_scheme + "://localhost:" + std::to_string(m_server.Port()) + path;
    }

    // --- the product definition --------------------------------------------
    // Signs and loads a definition; releaseURL empty: the server's
    // "/ReleaseChannels.txt".
    void UseProduct(const std::string& internalName = "QuorvaneDownloader", const std::string& version = "1.0.0",
                    const std::string& releaseURL = std::string())
    {
        // The default address asks the server for its port, so StartServer must come first unless
        // releaseURL is given.
        const std::string address = releaseURL.empty() ? Url("/ReleaseChannels.txt") : releaseURL;
        UseDefinition("  <URLS>\n    <ReleaseChannels>" + address + "</ReleaseChannels>\n  </URLS>\n", internalName,
                      version);
    }
    // Signs and loads a definition of the product whose root holds the XML
    // after the product's own element.
    void UseDefinition(const std::string& body, const std::string& internalName = "QuorvaneDownloader",
                       const std::string& version = "1.0.0")
    {
        const std::string source = m_work.File("Options.source.xml");
        const std::string target = m_work.File("Options.xml");
        WriteFile(source, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWCO version=\"2\">\n  <Product>\n"
                          "    <InternalName>" +
                              internalName + "</InternalName>\n    <DisplayName>Quorvane Test</DisplayName>\n"
                                             "    <Version>" +
                              version + "</Version>\n  </Product>\n" + body + "</ZWCO>\n");
        // Only the signed copy is loaded. Both files have fixed names in the work folder, so a
        // second definition in the same test replaces the first.
        ASSERT_EQ(RunQuiet({KV_OPTIONS_SIGN, "sign", "--key", KV_OPTIONS_KEY, "--in", source, "--out", target}), 0);
        IProductInfo* info = GetProductInfo(true);
        ASSERT_NE(info, nullptr);
        wchar_t* error = nullptr;
        const bool loaded = info->Load(L"", &error, true, W(target), L"");
        // Freed before the assertion, which returns from the function on failure and would leak
        // the string. SysFreeString accepts null, the value when no error was set.
        SysFreeString(error);
        ASSERT_TRUE(loaded);
    }
    // The base URL text and a product definition pointing at it.
    void ServeBaseAndProduct(const std::string& internalName = "QuorvaneDownloader",
                             const std::string& version = "1.0.0")
    {
        // Overwrites the file that Serve or StartServer registered for this path, with the real
        // port now in the address. A test that registered another file for it through ServeFile
        // would not see this text.
        WriteFile(m_work.File("served/ReleaseChannels.txt"), Url("/ch/") + "\n");
        UseProduct(internalName, version);
    }

    // --- packages ----------------------------------------------------------
    // A Debian package made with dpkg-deb; with payloadBytes it carries a
    // file of that many incompressible bytes.
    std::string MakePackage(const std::string& package, const std::string& version, size_t payloadBytes = 0)
    {
        // The counter gives each package its own tree and file, pkg-1 and pkg-1.deb, then pkg-2,
        // so packages with the same name and version can exist side by side.
        const std::string root = m_work.File("pkg-" + std::to_string(++m_packages));
        std::filesystem::create_directories(root + "/DEBIAN");
        WriteFile(root + "/DEBIAN/control", "Package: " + package + "\nVersion: " + version +
                                                "\nArchitecture: all\nMaintainer: Test <test@example.com>\n"
                                                "Description: a test package\n");
        if (payloadBytes)
        {
            std::filesystem::create_directories(root + "/usr/share/quorvane-test");
            std::string bytes(payloadBytes, '\0');
            // The seed differs by package number, so two packages of equal size have different
            // contents, while each run repeats the same bytes. It must not be zero, as the shifts
            // and exclusive-ors below would then yield zeros for ever.
            uint32_t state = 2463534242u + m_packages;
            for (char& c : bytes)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                c = char(state);
            }
            WriteFile(root + "/usr/share/quorvane-test/payload", bytes);
        }
        const std::string deb = root + ".deb";
        // With -Znone the members are stored uncompressed, so the package size follows
        // payloadBytes. EXPECT is used because ASSERT cannot return from a function with a result;
        // the path is returned even when the build failed.
        EXPECT_EQ(RunQuiet({"dpkg-deb", "--root-owner-group", "-Znone", "--build", root, deb}), 0);
        return deb;
    }

    // --- settings ----------------------------------------------------------
    static KvString UserString(const wchar_t* name)
    {
        // The key is opened anew for each read, and the marker text tells a missing value from an
        // empty one. UserInt does the same with its missing argument.
        return KvOptionsKey(L"Installer").ReadString(name, L"<missing>");
    }
    static int UserInt(const wchar_t* name, int missing = -99)
    {
        return KvOptionsKey(L"Installer").ReadInt(name, missing);
    }
    static void SetChannel(int channel, const wchar_t* password = L"")
    {
        CReleaseChannelSettings settings;
        // Loading first keeps the other stored settings, as Save would otherwise write the
        // defaults of a new object over them.
        settings.Load();
        settings.Channel = channel;
        settings.Password = password;
        settings.Save();
    }
    static std::string Appdata() { return ReleaseEnvironment::Get().Home() + "/.tavrin/Generic/"; }
    static std::string DefaultFolder() { return Appdata() + "Install/"; }

    static std::string Quote(const std::string& text) { return kvtest::JsonQuote(text); }

    // Declared before m_server and so destroyed after it: the served files outlive the server
    // object. GoogleTest makes a new fixture for each test, so folder, script and package counter
    // start afresh.
    TempDir m_work;
    readertest::TestServer m_server;
    std::map<std::string, std::map<std::string, std::string>> m_script;
    std::string m_scheme = "https";
    int m_packages = 0;
};

} // namespace releasetest
