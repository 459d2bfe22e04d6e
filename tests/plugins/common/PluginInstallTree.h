// The throw-away install tree of the plug-in tests: HOME and the install
// folder under /tmp, libKvTools.so, libKvReader.so and the default skin
// linked in from the build, the build's "Default Resources" copied in, the
// built plug-ins copied into Plugins/ (the host loads nothing that resolves
// outside it) and registered with the installer, as the program does on
// first install. The test program is the host: it has host id 1 and loads
// the tool library first, so its settings and the plug-ins' go through the
// same library.
//
// Use: a tests/plugins/<name>/CMakeLists.txt calls kv_plugin_test_folder()
// of PluginTests.cmake; a test derives its fixture from PluginTest (or calls
// PluginInstallTree::Shared) and loads a plug-in with LoadedPlugin.
#pragma once

#include "app/CAudioInputPluginOwner.h"
#include "core/KvString.h"
#include "downloader/CPluginInstaller.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvLibrary.h"
#include "system/KvSharedTools.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// KV_BUILD_LIB_DIR, KV_BUILD_DATA_DIR and KV_TEST_PLUGINS: set by
// kv_plugin_test_folder (and for the player tests by their folder).

namespace plugintest {

using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::WriteFile;

inline KvString Wide(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}
inline std::string Utf8(const KvString& text)
{
    return kvtest::Narrow(text);
}

class PluginInstallTree
{
public:
    // plugins: file names in <build>/lib/Plugins/, e.g. "wavesource.so".
    explicit PluginInstallTree(const std::vector<std::string>& plugins)
    {
        char pattern[] = "/tmp/kvplugins-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
        {
            m_problem = "no temporary folder";
            return;
        }
        m_root = made;
        m_home = m_root + "/home";
        m_install = m_root + "/install/";
        std::error_code error;
        std::filesystem::create_directories(m_home, error);
        std::filesystem::create_directories(m_install + "Plugins", error);
        // Both stay pointed at the tree, also after it is gone: nothing
        // that runs late may reach the real ones.
        setenv("HOME", m_home.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", m_install.c_str(), 1);

        const std::string lib = KV_BUILD_LIB_DIR;
        for (const char* name : {"libKvTools.so", "libKvReader.so"})
        {
            // Links: the tool library's load of itself must find the very
            // file that was opened.
            std::filesystem::create_symlink(lib + name, m_install + name, error);
            if (error)
                m_problem = std::string("cannot link ") + name;
        }
        // The default skin, which the settings dialogs draw with (a test that
        // shows them links the image library in too).
        std::filesystem::create_directories(m_install + "Data", error);
        std::filesystem::create_directories(m_install + "Skins", error);
        for (const char* name : {"Data/Default Skin Items", "Skins/Standard View"})
        {
            if (std::filesystem::exists(lib + name))
                std::filesystem::create_symlink(lib + name, m_install + name, error);
            if (error)
                m_problem = std::string("cannot link ") + name;
        }
        std::filesystem::copy(std::string(KV_BUILD_DATA_DIR) + "Default Resources", m_install + "Default Resources",
                              std::filesystem::copy_options::recursive, error);
        if (error)
            m_problem = "cannot copy the Default Resources";
        for (const std::string& plugin : plugins)
        {
            const std::string to = PluginPath(plugin);
            std::filesystem::copy_file(lib + "Plugins/" + plugin, to, error);
            if (error || chmod(to.c_str(), 0755) != 0)
                m_problem = "cannot copy " + plugin;
        }
        if (!m_problem.empty())
            return;

        KvSetCurrentHostIdProc(&ProgramHostId);
        if (!CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""))
        {
            m_problem = "libKvTools.so does not load";
            return;
        }
        for (const std::string& plugin : plugins)
            if (!InstallPlugin(Wide(PluginPath(plugin)), true))
                m_problem = "the installer refused " + plugin;
    }
    // Removes the tree. The tool library stays loaded: unloading it would
    // drop the process-lifetime objects of its own copies of the lower
    // libraries, which leak checkers then report.
    ~PluginInstallTree() { kvtest::RemoveTree(m_root); }
    PluginInstallTree(const PluginInstallTree&) = delete;
    PluginInstallTree& operator=(const PluginInstallTree&) = delete;

    // The one tree of this test program, with the plug-ins its CMakeLists
    // names (KV_TEST_PLUGINS, separated by ",").
    static PluginInstallTree& Shared()
    {
        static PluginInstallTree tree(SplitList(KV_TEST_PLUGINS));
        return tree;
    }

    // Empty when the tree is complete, else what went wrong.
    const std::string& Problem() const { return m_problem; }
    const std::string& Home() const { return m_home; }
    const std::string& Install() const { return m_install; }
    std::string PluginPath(const std::string& name) const { return m_install + "Plugins/" + name; }
    // A fresh folder for the running test's own files (with its slash);
    // empty when it cannot be made.
    std::string MakeWorkFolder() const
    {
        const std::string folder =
            m_home + "/work-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return error ? std::string() : folder;
    }

private:
    static int ProgramHostId() { return 1; }
    static std::vector<std::string> SplitList(const std::string& text)
    {
        std::vector<std::string> items;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                items.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return items;
    }

    std::string m_root, m_home, m_install;
    std::string m_problem;
};

// A plug-in loaded through the host: the registered one of an extension, or
// one file of Plugins/. Unloaded (Detach, close) at the end.
class LoadedPlugin
{
public:
    explicit LoadedPlugin(const std::string& pathOrExtension)
    {
        KvString path = Wide(pathOrExtension);
        if (pathOrExtension.find('/') == std::string::npos)
            path = FindInputPluginPath(path);
        m_loaded = LoadPluginLibrary(m_handle, path);
    }
    ~LoadedPlugin() { UnloadPluginLibrary(m_handle); }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool IsLoaded() const { return m_loaded; }
    KvLibrary& Handle() { return m_handle; }
    std::unique_ptr<IKvAudioInput> Input() { return std::unique_ptr<IKvAudioInput>(GetPluginInputSource(m_handle)); }
    std::unique_ptr<IKvAudioFileInfo> FileInfo()
    {
        return std::unique_ptr<IKvAudioFileInfo>(GetPluginFileInfo(m_handle));
    }

private:
    KvLibrary m_handle;
    bool m_loaded = false;
};

// An input source's answer to GetInfo, or "<-1>" when it answered -1.
inline std::string Info(IKvAudioInput& input, int type)
{
    KvString text;
    KvDllString out(text);
    return input.GetInfo(type, out) == 0 ? Utf8(text) : std::string("<-1>");
}

// A file-information object's field, or "<0>" when it did not answer.
inline std::string Field(IKvAudioFileInfo& info, const wchar_t* name)
{
    KvString text;
    KvDllString out(text);
    return info.GetField(name, out) != 0 ? Utf8(text) : std::string("<0>");
}

// All the PCM of an input source, read in pieces of the given size.
inline std::string ReadAll(IKvAudioInput& input, int piece = 100000)
{
    std::string pcm;
    std::vector<char> buffer(size_t(piece > 0 ? piece : 1));
    for (;;)
    {
        const int got = input.Read(buffer.data(), piece);
        if (got <= 0)
            break;
        pcm.append(buffer.data(), size_t(got));
    }
    return pcm;
}

// The names a built library exports, as nm lists its defined dynamic
// symbols; listing is a scratch file for nm's output.
inline std::set<std::string> DefinedExports(const std::string& library, const std::string& listing)
{
    std::set<std::string> names;
    if (RunQuiet({"nm", "-D", "--defined-only", library}, listing) != 0)
        return names;
    std::istringstream lines(ReadFile(listing));
    std::string line;
    while (std::getline(lines, line))
        names.insert(line.substr(line.find_last_of(' ') + 1));
    return names;
}

// The fixture of the plug-in tests: the shared tree, and a fresh folder for
// the test's own files.
class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PluginInstallTree& tree = PluginInstallTree::Shared();
        ASSERT_EQ("", tree.Problem());
        m_work = tree.MakeWorkFolder();
        ASSERT_NE("", m_work);
    }
    void TearDown() override
    {
        m_plugin.reset();
        kvtest::RemoveTree(m_work);
    }

    PluginInstallTree& Tree() { return PluginInstallTree::Shared(); }
    // The plug-in registered for the extension, loaded on first use and
    // unloaded at the end of the test.
    LoadedPlugin& Plugin(const std::string& extension)
    {
        if (!m_plugin)
            m_plugin.reset(new LoadedPlugin(extension));
        return *m_plugin;
    }
    std::string File(const std::string& name) const { return m_work + name; }
    // "DoNotWriteTagsToFiles" of the WAV plug-in in the user settings.
    static void SetDoNotWriteTags(int value)
    {
        KvOptionsKey key(L"Plugins\\Input\\WAV");
        ASSERT_TRUE(key.WriteInt(L"DoNotWriteTagsToFiles", value));
    }

    std::string m_work;
    std::unique_ptr<LoadedPlugin> m_plugin;
};

} // namespace plugintest
