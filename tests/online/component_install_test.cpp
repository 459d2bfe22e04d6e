// The optional-component installer in this process, with the tool
// library's application object (product definition, settings, lock
// manager) and the online-services simulator over HTTPS with a throw-away
// CA: the table and the names derived from it, installs that unpack the
// package with the modes the data folder wants, packages that must change
// nothing, the files kept across a reinstall, records of gone files and of
// older versions, and the download lock held by another process.
#include "ComponentTestSupport.h"

#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

#include <climits>

using namespace componenttest;

namespace {

const std::string CodecFile = "libavcodec-kv.so.56";

class ComponentInstallTest : public ComponentFixture
{
protected:
    std::string CodecPath() const { return Folder("linux_avcodec") + CodecFile; }
};

// The log lines of the installer, from "Playback: " on.
std::vector<std::string> InstallerLines(CLogToStringItem& capture)
{
    std::vector<std::string> lines;
    for (int i = 0; i < capture.GetLines().GetCount(); ++i)
    {
        const std::string line = Narrow(capture.GetLines()[i]);
        const size_t at = line.find("Playback: DependencyInstaller::");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

} // namespace

TEST_F(ComponentInstallTest, TableAndDerivedNames)
{
    struct Case
    {
        int id;
        const char* key;
        const char* name;
        const char* version;
        const char* file;
    } cases[] = {
        {0, "", "", "", "lame"},
        {1, "mp3_encoder", "MP3 Encoder", "2", "gogo.exe"},
        {2, "", "", "", "mpcenc"},
        {3, "", "", "", "oggenc"},
        {4, "chromium", "Chromium", "3", "libcef.dll"},
        {5, "lav", "LAV Splitter", "50", "LAVSplitter.ax"},
        {6, "lav", "LAV Audio Decoder", "50", "LAVAudio.ax"},
        {7, "lav", "LAV Video Decoder", "50", "LAVVideo.ax"},
        {8, "madvr", "madVR Video Renderer", "32", "madvr.ax"},
        {9, "linux_avcodec", "AVCodec", "2", "libavcodec-kv.so.56"},
        {10, "mc2xml", "mc2xml", "2", "mc2xml.exe"},
        {11, "mac_mp3_encoder", "MP3 Encoder", "1", "lame"},
        {12, "mac_avcodec", "AVCodec", "4", "libavcodec-kv.56.dylib"},
        {13, "", "", "", "lame"},
        {14, "", "", "", "oggenc"},
        {15, "", "", "", "mpcenc"},
        {16, "linux_avcodec", "AVCodec", "2", "libavcodec-kv.so.56"},
        {17, "", "", "", ""},
        {-1, "", "", "", ""},
        {1000, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyKey(c.id)), c.key);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyName(c.id, false)), c.key);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyName(c.id, true)), c.name);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyVersion(c.id)), c.version);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyFilename(c.id)), c.file);
        const std::string key = c.key;
        const std::string value = key.empty() ? "" : key + "_v" + c.version;
        const KvString version = Text(c.version);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyValueName(c.id, version)), value);
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyFolder(c.id)), key.empty() ? "" : Folder(key));
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyPackageFile(c.id, version)),
                  key.empty() ? "" : Plugins() + value + ".zip");
        EXPECT_EQ(Narrow(DependencyInstaller::GetDependencyRecordKey(c.id)), key.empty() ? "" : "Dependencies\\" + key);
    }
    EXPECT_EQ(Narrow(DependencyInstaller::GetDependenciesFolder()), Plugins());
    for (int id : {0, 2, 3, 9})
        EXPECT_EQ(DependencyInstaller::MapPlatformDependencyID(id), id == 0 ? 13 : id == 2 ? 15 : id == 3 ? 14 : 16);
    for (int id : {-5, 1, 4, 8, 13, 16, 17})
        EXPECT_EQ(DependencyInstaller::MapPlatformDependencyID(id), id);
}

TEST_F(ComponentInstallTest, BareProgramsAndUnknownIdsTouchNothing)
{
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", CodecPackage())));
    char lockFile[4096];
    ASSERT_TRUE(GlobalLockManager::GetLockFilePath(DependencyInstaller::LockName, lockFile, sizeof lockFile));
    const auto before = Tree(m_home.Path());
    struct Case
    {
        int id;
        const char* result;
    } cases[] = {{0, "lame"},  {2, "mpcenc"}, {3, "oggenc"}, {13, "lame"}, {14, "oggenc"},
                 {15, "mpcenc"}, {17, ""},      {-1, ""},     {1000, ""},  {INT_MIN, ""}};
    for (const Case& c : cases)
    {
        for (bool install : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.id) + (install ? " installing" : " looking"));
            EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(c.id, install)), c.result);
        }
    }
    // No lock file, no settings file, no folder, no request.
    EXPECT_EQ(Tree(m_home.Path()), before);
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_FALSE(fs::exists(Appdata() + "Settings"));
    EXPECT_EQ(m_sim.Count("component"), 0u);
}

TEST_F(ComponentInstallTest, InstallUnpacksWithTheModesOfTheDataFolder)
{
    const mode_t mask = umask(022);
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", CodecPackage())));
    // Ids 9 and 16 are one component.
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), CodecPath());
    umask(mask);

    EXPECT_EQ(Tree(Plugins()), (std::map<std::string, std::string>{{"linux_avcodec", "<dir>"},
                                                                    {"linux_avcodec/" + CodecFile, "codec v2"},
                                                                    {"linux_avcodec/docs", "<dir>"},
                                                                    {"linux_avcodec/docs/README", "read me"}}))
        << "the package is deleted";
    EXPECT_EQ(Mode(CodecPath()), "755");
    EXPECT_EQ(Mode(Folder("linux_avcodec") + "docs/README"), "644");
    for (const std::string& folder : {m_home.Path() + "/.tavrin", Appdata(), Plugins(), Folder("linux_avcodec"),
                                      Folder("linux_avcodec") + "docs"})
        EXPECT_EQ(Mode(folder), "700") << folder;
    EXPECT_EQ(Record("linux_avcodec"), (std::map<std::wstring, std::wstring>{
                                           {L"linux_avcodec_v2", W(Text(Folder("linux_avcodec")))}}));

    // The request named the component; both ids now find it without one.
    ASSERT_EQ(Downloads(), 1u);
    const std::string request = m_sim.Requests("component")[0];
    EXPECT_NE(request.find(R"("params": ["type", "prodname", "version", "dependency_name", "dependency_version"])"),
              std::string::npos)
        << request;
    for (int id : {9, 16})
    {
        for (bool install : {false, true})
            EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(id, install)), CodecPath()) << id;
    }
    EXPECT_EQ(Downloads(), 1u);
}

TEST_F(ComponentInstallTest, APackageThatFailsChangesNothing)
{
    ComponentState state;
    state.Add("linux_avcodec", "2", CodecPackage());
    ASSERT_TRUE(StartComponents(state));
    // A plain-HTTP service with the same packages: nothing may reach it.
    OnlineSim plain;
    ASSERT_TRUE(plain.Start(nullptr, state.Json()));
    const std::string plainScript = plain.Base() + "/cgi-bin/redirects/PD/v18/redirect.pl";
    // And one whose certificate comes from a CA this process does not trust.
    TempDir otherCA("kvcomponent-other-ca");
    ASSERT_TRUE(kvtest::MakeCertificates(otherCA, "/CN=Untrusted Test CA"));
    OnlineSim untrusted;
    ASSERT_TRUE(untrusted.Start(&otherCA, state.Json()));
    const std::string absolute = m_home.Path() + "/absolute-evil";

    struct Case
    {
        const char* what;
        std::string control;
        std::string redirectHost; // empty: the HTTPS simulator
        size_t downloads;         // answered requests of the HTTPS simulator
    } cases[] = {
        {"a truncated package", R"({"truncate": {"routes": ["component"]}})", "", 1},
        {"an entry whose CRC is altered", R"({"bad_crc": {}})", "", 1},
        {"an entry that climbs out", R"({"hostile_entry": {"name": "../evil", "data": "evil"}})", "", 1},
        {"an absolute entry", R"({"hostile_entry": {"name": ")" + absolute + R"(", "data": "evil"}})", "", 1},
        {"a package that unpacks past the limits", R"({"bomb": 64})", "", 1},
        {"a redirect to plain http",
         R"({"redirect": {"routes": ["component"], "location": ")" + plainScript +
             R"(?type=dependency&dependency_name=linux_avcodec&dependency_version=2"}})",
         "", 0},
        {"an http address", "{}", plain.Base(), 0},
        {"a certificate of another CA", "{}", untrusted.Base(), 0},
        {"no package for the version", R"({"status": {"component": 404}})", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An older version is installed: its folder, a file beside it, and
        // its record.
        kvtest::RemoveTree(Plugins());
        Put(Folder("linux_avcodec") + CodecFile, "codec v1");
        Put(Folder("linux_avcodec") + "old.txt", "kept?");
        {
            KvOptionsKey record(L"Dependencies\\linux_avcodec", false);
            record.DeleteAllValues();
        }
        WriteRecord("linux_avcodec", "linux_avcodec_v1", Folder("linux_avcodec"));
        const auto tree = Tree(Plugins());
        const auto record = Record("linux_avcodec");
        m_sim.ClearLog();
        plain.ClearLog();
        m_sim.SetControl(c.control);
        PointRedirectAt(c.redirectHost.empty() ? m_sim.Base() : c.redirectHost);

        CLogManager manager;
        manager.SetSettings(0x7fffffff, false, false);
        CLogToStringItem capture(0x7fffffff);
        EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), "");

        EXPECT_EQ(Tree(Plugins()), tree) << "folder, kept files or package changed";
        EXPECT_EQ(Record("linux_avcodec"), record);
        EXPECT_FALSE(fs::exists(absolute));
        EXPECT_FALSE(fs::exists(m_home.Path() + "/evil"));
        EXPECT_EQ(Downloads(), c.downloads);
        EXPECT_EQ(plain.Count(""), 0u) << plain.LogText();
        EXPECT_EQ(untrusted.Count(""), 0u) << untrusted.LogText();
        EXPECT_EQ(InstallerLines(capture),
                  std::vector<std::string>{"Playback: DependencyInstaller::GetInstalledFilename: Failed installing "
                                           "dependency 16, filename=" +
                                           CodecPath() + "\r\n"});
    }
}

TEST_F(ComponentInstallTest, APackageWithoutTheComponentsFileIsNoInstall)
{
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", {{"other.so", "not it"}})));
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), "");
    EXPECT_EQ(Record("linux_avcodec"), (std::map<std::wstring, std::wstring>{}));
    EXPECT_FALSE(fs::exists(Plugins() + "linux_avcodec_v2.zip"));
    // What the package held is there; nothing points at it.
    EXPECT_EQ(Tree(Folder("linux_avcodec")), (std::map<std::string, std::string>{{"other.so", "not it"}}));
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, false)), "");
}

TEST_F(ComponentInstallTest, ALinkEntryInstallsAsAPlainFile)
{
    // The package's component file is a symbolic link entry to a file
    // outside; extraction makes no link, so the mode goes to the plain file
    // made from the entry and the outside file keeps its own.
    const std::string outside = m_home.Path() + "/outside";
    Put(outside, "outside");
    chmod(outside.c_str(), 0600);
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", {{"docs/README", "read me"}})));
    m_sim.SetControl(R"({"hostile_entry": {"name": ")" + CodecFile + R"(", "data": ")" + outside +
                     R"(", "mode": "120777"}})");
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), CodecPath());
    EXPECT_FALSE(fs::is_symlink(CodecPath()));
    EXPECT_EQ(ReadFile(CodecPath()), outside);
    EXPECT_EQ(Mode(CodecPath()), "755");
    EXPECT_EQ(Mode(outside), "600");
    EXPECT_EQ(ReadFile(outside), "outside");
}

TEST_F(ComponentInstallTest, ReinstallKeepsTheFilesOfItsComponent)
{
    ComponentState state;
    state.Add("madvr", "32", {{"madvr.ax", "renderer"}, {"settings.bin", "package settings"}, {"new.3dlut", "n"}});
    state.Add("lav", "50", {{"LAVSplitter.ax", "s"}, {"LAVAudio.ax", "a"}, {"LAVVideo.ax", "v"}});
    ASSERT_TRUE(StartComponents(state));

    // The renderer keeps its settings (the old ones), its pictures and every
    // "bin" file; everything else goes.
    Put(Folder("madvr") + "settings.bin", "old settings");
    Put(Folder("madvr") + "Warm.3DLUT", "lut");
    Put(Folder("madvr") + "profile.Bin", "bin");
    Put(Folder("madvr") + "madvr.ax", "old renderer");
    Put(Folder("madvr") + "readme.txt", "old");
    Put(Folder("madvr") + "sub/inner.bin", "in a sub-folder");
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(8, true)), Folder("madvr") + "madvr.ax");
    EXPECT_EQ(Tree(Folder("madvr")), (std::map<std::string, std::string>{{"madvr.ax", "renderer"},
                                                                         {"settings.bin", "old settings"},
                                                                         {"new.3dlut", "n"},
                                                                         {"Warm.3DLUT", "lut"},
                                                                         {"profile.Bin", "bin"}}));

    // The splitter, audio and video decoders share one package, folder and
    // record, and keep the DTS decoder in whatever letter case it has.
    for (const char* dts : {"dtsdecoderdll.dll", "DTSDecoderDLL.DLL"})
    {
        SCOPED_TRACE(dts);
        kvtest::RemoveTree(Folder("lav"));
        {
            KvOptionsKey record(L"Dependencies\\lav", false);
            record.DeleteAllValues();
        }
        Put(Folder("lav") + dts, "dts");
        Put(Folder("lav") + "LAVSplitter.ax", "old");
        Put(Folder("lav") + "junk.ax", "junk");
        const size_t before = Downloads();
        EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(5, true)), Folder("lav") + "LAVSplitter.ax");
        EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(6, false)), Folder("lav") + "LAVAudio.ax");
        EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(7, true)), Folder("lav") + "LAVVideo.ax");
        EXPECT_EQ(Downloads(), before + 1);
        EXPECT_EQ(Tree(Folder("lav")), (std::map<std::string, std::string>{
                                           {dts, "dts"}, {"LAVSplitter.ax", "s"}, {"LAVAudio.ax", "a"}, {"LAVVideo.ax", "v"}}));
        EXPECT_EQ(Record("lav"), (std::map<std::wstring, std::wstring>{{L"lav_v50", W(Text(Folder("lav")))}}));
        EXPECT_FALSE(fs::exists(Plugins() + "lav_v50.zip"));
    }
}

TEST_F(ComponentInstallTest, RecordsOfGoneFilesAndOlderVersions)
{
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", CodecPackage())));

    // A record of an older version is not consulted, even with its file in
    // place, and is gone after the install.
    Put(CodecPath(), "codec v1");
    WriteRecord("linux_avcodec", "linux_avcodec_v1", Folder("linux_avcodec"));
    WriteRecord("linux_avcodec", "stray", "/elsewhere/");
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, false)), "");
    EXPECT_EQ(Downloads(), 0u);
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), CodecPath());
    EXPECT_EQ(ReadFile(CodecPath()), "codec v2");
    EXPECT_EQ(Record("linux_avcodec"), (std::map<std::wstring, std::wstring>{
                                           {L"linux_avcodec_v2", W(Text(Folder("linux_avcodec")))}}));

    // The recorded file has gone: nothing without installing, a new install
    // with it.
    fs::remove(CodecPath());
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(16, false)), "");
    EXPECT_EQ(Downloads(), 1u);
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(16, true)), CodecPath());
    EXPECT_EQ(Downloads(), 2u);
    EXPECT_EQ(ReadFile(CodecPath()), "codec v2");

    // While the service is down nothing is installed, and what is there
    // stays; a package file left by an earlier run goes.
    fs::remove(CodecPath());
    Put(Plugins() + "linux_avcodec_v2.zip", "left over");
    m_sim.Stop();
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), "");
    EXPECT_EQ(Tree(Plugins()), (std::map<std::string, std::string>{{"linux_avcodec", "<dir>"},
                                                                    {"linux_avcodec/docs", "<dir>"},
                                                                    {"linux_avcodec/docs/README", "read me"}}));
}

TEST_F(ComponentInstallTest, ALockHeldElsewherePastTheTimeOut)
{
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", CodecPackage())));
    ASSERT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), CodecPath());
    const auto record = Record("linux_avcodec");

    OtherProcessLock other;
    ASSERT_TRUE(other.Take(DependencyInstaller::LockName));
    DependencyInstaller::SetLockTimeout(300);
    CLogManager manager;
    manager.SetSettings(0x7fffffff, false, false);
    CLogToStringItem capture(0x7fffffff);

    // Looking takes no lock; installing waits for it, then gives up before
    // reading the record.
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, false)), CodecPath());
    fs::remove(CodecPath());
    EXPECT_EQ(Narrow(DependencyInstaller::GetInstalledFilename(9, true)), "");
    EXPECT_EQ(Downloads(), 1u);
    EXPECT_EQ(Record("linux_avcodec"), record);
    EXPECT_FALSE(fs::exists(CodecPath()));
    // The scope writes no start or finish line of its own.
    EXPECT_EQ(InstallerLines(capture),
              std::vector<std::string>{"Playback: DependencyInstaller::GetInstalledFilename: Timed out waiting for a "
                                       "named lock. Checking for dependency 16\r\n"});
    EXPECT_EQ(KvGetProcessLockManager()->GetLockDepth(DependencyInstaller::LockName), 0);
}
