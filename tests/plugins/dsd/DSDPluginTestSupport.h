// The fixture of the tests that load dsdsource.so through the host from the
// throw-away install tree: DSD files written by tools/dsd-gen, the check tool
// run on them, their tags as mutagen reads them, and the plug-in's settings
// written by the host.
#pragma once

#include "plugins/common/PluginInstallTree.h"

#include "DSDTestSupport.h"

#include "settings/KvOptionsKey.h"

#include <string>
#include <vector>

namespace dsdplugin {

using namespace plugintest;

class DSDPluginTest : public PluginTest
{
protected:
    void TearDown() override
    {
        SetSetting(L"Low-pass mode", 0);
        SetSetting(L"DST Decoding Threads", 0);
        PluginTest::TearDown();
    }

    // A file of tools/dsd-gen in the test's folder; its path.
    std::string Gen(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {KV_DSD_GEN, "--out", File(name)};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(0, RunQuiet(args)) << name;
        return File(name);
    }
    static void SetSetting(const wchar_t* name, int value)
    {
        KvOptionsKey key(L"Plugins\\Input\\DSD");
        ASSERT_TRUE(key.WriteInt(name, value));
    }
#ifdef KV_PLUGIN_CHECK
    // tools/kvplugin-check on dsdsource.so with the arguments; its output.
    int Check(const std::vector<std::string>& args, std::string& out)
    {
        std::vector<std::string> all = {KV_PLUGIN_CHECK, Tree().PluginPath("dsdsource.so")};
        all.insert(all.end(), args.begin(), args.end());
        const int status = RunQuiet(all, File("check.txt"));
        out = ReadFile(File("check.txt"));
        return status;
    }
#endif
    // The frames of a DSF file's tag as mutagen reads them, one a line.
    std::string Mutagen(const std::string& path)
    {
        std::string out;
        EXPECT_EQ(0, dsdtest::RunScript("dsd_tags.py", {"read", path}, TempView(), out)) << out;
        return out;
    }
    void MutagenWrite(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"write"};
        all.insert(all.end(), args.begin(), args.end());
        std::string out;
        ASSERT_EQ(0, dsdtest::RunScript("dsd_tags.py", all, TempView(), out)) << out;
    }
    // A small picture made by ffmpeg.
    std::string Picture(const std::string& name, const char* colour)
    {
        const std::string path = File(name);
        EXPECT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               std::string("color=c=") + colour + ":s=16x16", "-frames:v", "1", path}));
        return path;
    }
    static bool Has(const std::string& out, const std::string& line)
    {
        return out.find(line + "\n") != std::string::npos;
    }
    // Every line of out that starts with the prefix, in order.
    static std::vector<std::string> Lines(const std::string& out, const std::string& prefix)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < out.size())
        {
            size_t end = out.find('\n', at);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(at, end - at);
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }

private:
    // RunScript keeps its output beside the test's files.
    const kvtest::TempDir& TempView()
    {
        if (!m_scratch)
            m_scratch.reset(new kvtest::TempDir("kvdsd-scripts"));
        return *m_scratch;
    }
    std::unique_ptr<kvtest::TempDir> m_scratch;
};

} // namespace dsdplugin
