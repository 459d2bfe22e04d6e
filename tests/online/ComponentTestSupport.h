// Helpers of the optional-component tests: the simulator's component
// packages as a state, product definitions signed with the build's key
// (tools/options-sign), the installation record, the install folders as
// trees, and a fixture with the tool library's application object in this
// process whose product definition names the simulator's redirect script.
#pragma once

#include "OnlineSimSupport.h"
#include "SeriesTestData.h"

#include "app/CKvToolsApp.h"
#include "online/DependencyInstaller.h"
#include "settings/CProductInfo.h"
#include "settings/CProductURLs.h"
#include "settings/KvOptionsKey.h"
#include "system/GlobalLockManager.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The build's public key for signed product definitions.
void KvInstallOptionsPublicKey();

namespace componenttest {

using namespace onlinetest;
namespace fs = std::filesystem;

// One component version's package: entry names and texts, in order; a name
// ending in "/" is a folder entry.
using Files = std::vector<std::pair<std::string, std::string>>;

// The simulator's "components" state: key -> version -> files.
class ComponentState
{
public:
    ComponentState& Add(const std::string& key, const std::string& version, const Files& files)
    {
        m_packages[key][version] = files;
        return *this;
    }
    std::string Json() const
    {
        std::string json = "{\"components\": {";
        bool firstKey = true;
        for (const auto& [key, versions] : m_packages)
        {
            json += (firstKey ? "" : ", ") + Quote(key) + ": {";
            firstKey = false;
            bool firstVersion = true;
            for (const auto& [version, files] : versions)
            {
                json += (firstVersion ? "" : ", ") + Quote(version) + ": {\"files\": {";
                firstVersion = false;
                for (size_t i = 0; i < files.size(); ++i)
                    json += (i ? ", " : "") + Quote(files[i].first) + ": " + Quote(files[i].second);
                json += "}}";
            }
            json += "}";
        }
        return json + "}}";
    }

private:
    std::map<std::string, std::map<std::string, Files>> m_packages;
};

// The audio codec library's package of this table's version, with a
// sub-folder that keeps its ordinary mode.
inline Files CodecPackage(const std::string& content = "codec v2")
{
    return {{"libavcodec-kv.so.56", content}, {"docs/", ""}, {"docs/README", "read me"}};
}

// Writes a file, making its folders first.
inline void Put(const std::string& path, const std::string& data)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, data);
}

// Every file (with its text) and folder ("<dir>") under root by relative
// path; empty when root is missing.
inline std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    if (!fs::exists(root, error))
        return tree;
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        const std::string rel = fs::relative(e.path(), root).string();
        tree[rel] = e.is_directory() ? std::string("<dir>") : ReadFile(e.path().string());
    }
    return tree;
}

// The permission bits as `stat -c %a` prints them; empty when missing.
inline std::string Mode(const std::string& path)
{
    std::string out = kvtest::RunOutput({"stat", "-c", "%a", path});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The values of a component's installation record, by name.
inline std::map<std::wstring, std::wstring> Record(const std::string& key)
{
    KvOptionsKey record(Text("Dependencies\\" + key), false);
    KvStringArray names;
    record.GetValueNames(names);
    std::map<std::wstring, std::wstring> values;
    for (int i = 0; i < names.GetCount(); ++i)
        values[W(names[i])] = W(record.ReadString(names[i], L"<missing>"));
    return values;
}

inline void WriteRecord(const std::string& key, const std::string& valueName, const std::string& folder)
{
    KvOptionsKey record(Text("Dependencies\\" + key), false);
    ASSERT_TRUE(record.WriteString(Text(valueName), Text(folder)));
}

// A product definition with the given "URLS" children, as the build signs
// its own; the signed file's path.
inline std::string SignProduct(const TempDir& dir, const std::string& urls, const std::string& name = "Options.xml")
{
    const std::string source = dir.File(name + ".source");
    const std::string target = dir.File(name);
    WriteFile(source, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWCO version=\"2\">\n  <Product>\n"
                      "    <InternalName>QuorvaneDownloader</InternalName>\n    <Version>1.2.3</Version>\n"
                      "  </Product>\n  <URLS>" +
                          urls + "</URLS>\n</ZWCO>\n");
    if (kvtest::RunQuiet({KV_OPTIONS_SIGN, "sign", "--key", KV_OPTIONS_KEY, "--in", source, "--out", target}) != 0)
        return std::string();
    return target;
}

// Holds a named lock's file from another process until stopped.
class OtherProcessLock
{
public:
    ~OtherProcessLock() { kvtest::Stop(m_pid); }
    bool Take(const wchar_t* name)
    {
        char path[4096];
        if (!GlobalLockManager::GetLockFilePath(name, path, sizeof path))
            return false;
        fs::create_directories(fs::path(path).parent_path());
        const std::string marker = m_dir.File("locked");
        m_pid = kvtest::Spawn({"python3", "-c",
                               "import fcntl, os, sys, time\n"
                               "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                               "fcntl.lockf(fd, fcntl.LOCK_EX)\n"
                               "open(sys.argv[2], 'w').close()\n"
                               "time.sleep(120)\n",
                               path, marker});
        for (int i = 0; i < 1000 && m_pid > 0 && !fs::exists(marker); ++i)
            usleep(10000);
        return fs::exists(marker);
    }

private:
    TempDir m_dir{"kvlockholder"};
    pid_t m_pid = -1;
};

// The tool library's application object in this process, its product
// definition naming the simulator's redirect script through the redirect
// host, and the simulator serving the state's packages.
class ComponentFixture : public OnlineSimFixture
{
protected:
    void SetUp() override
    {
        OnlineSimFixture::SetUp();
        KvInstallOptionsPublicKey();
        m_app = std::make_unique<CKvToolsApp>();
        const std::string product = SignProduct(m_work, "");
        ASSERT_FALSE(product.empty()) << "options-sign failed";
        CProductInfo* info = m_app->GetProductInfo(true);
        ASSERT_NE(info, nullptr);
        wchar_t* error = nullptr;
        const bool loaded = info->Load(L"", &error, true, Text(product), L"");
        SysFreeString(error);
        ASSERT_TRUE(loaded);
    }
    void TearDown() override
    {
        DependencyInstaller::SetLockTimeout(0);
        KvSetProductURLSettings(KvGetDefaultProductURLSettings());
        m_sim.Stop();
        m_app.reset();
        OnlineSimFixture::TearDown();
    }

    // Starts the simulator over HTTPS and points the redirect host at it.
    bool StartComponents(const ComponentState& state)
    {
        if (!StartSim(state.Json()))
            return false;
        PointRedirectAt(m_sim.Base());
        return true;
    }
    static void PointRedirectAt(const std::string& base)
    {
        KvProductURLSettings settings = KvGetProductURLSettings();
        settings.redirectHost = Text(base);
        KvSetProductURLSettings(settings);
    }

    std::string Appdata() const { return m_home.Path() + "/.tavrin/Generic/"; }
    std::string Plugins() const { return Appdata() + "Plugins/"; }
    std::string Folder(const std::string& key) const { return Plugins() + key + "/"; }
    // Requests that reached the component service and were answered.
    size_t Downloads() const { return m_sim.Count("component", "\"outcome\": \"200\""); }

    TempDir m_work{"kvcomponent-work"};
    std::unique_ptr<CKvToolsApp> m_app;
};

} // namespace componenttest
