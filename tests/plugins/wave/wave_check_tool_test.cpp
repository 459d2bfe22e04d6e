// tools/kvplugin-check on wavesource in the test install tree, and run from
// the build tree as a developer would, on the build's own libraries.
#include "plugins/common/PluginInstallTree.h"

using namespace plugintest;

namespace {

// Each test starts the tool as its own process and judges it by exit status and printed lines.
// Here the status is 0 for a run that succeeds, 1 when a library, the plug-in or the file is
// refused, and 2 when there are no arguments.
class WaveCheckToolTest : public PluginTest
{
protected:
    // Both output files have fixed names, so each run's text is read back before the next run.
    // error is filled just for callers that pass it.
    int Check(const std::vector<std::string>& args, std::string& out, std::string* error = nullptr)
    {
        std::vector<std::string> all = {KV_PLUGIN_CHECK};
        all.insert(all.end(), args.begin(), args.end());
        kvtest::ProgramIO io;
        io.outFile = File("check.txt");
        io.errFile = File("check-error.txt");
        const int status = kvtest::RunProgram(all, io);
        out = ReadFile(io.outFile);
        if (error)
            *error = ReadFile(io.errFile);
        return status;
    }
    // The newline ties the match to the end of a line: "GetInfo 12: 8000" is not satisfied by a
    // printed 80000.
    static bool Has(const std::string& out, const std::string& line)
    {
        return out.find(line + "\n") != std::string::npos;
    }
};

TEST_F(WaveCheckToolTest, PrintsAnswersSeeksWritesPcmAndSetsFields)
{
    const std::string plugin = Tree().PluginPath("wavesource.so");
    const std::string wav = File("tone.wav");
    ASSERT_EQ(0, RunQuiet({"sox", "-r", "8000", "-c", "2", "-n", "-b", "16", wav, "synth", "1", "sine", "440"}));
    std::string out;
    ASSERT_EQ(0, Check({plugin, wav, "--seek", "500", "--pcm", File("out.raw"), "--set", "UITS Payload=<p/>"}, out))
        << out;
    // One second at 8,000 Hz, 2 channels and 16 bits makes 256 kbit/s and 32,000 data bytes after
    // a 44-byte header, hence 44-32044. The seek to 500 ms leaves 4,000 frames of 4 bytes, the
    // 16,000 bytes of PCM. Line breaks are printed as backslash escapes, which keeps the format
    // text on the one line that Has looks for.
    for (const char* line : {"GetInfo 2: WAV & AIFF input plug-in", "GetInfo 24: 4", "Open: 0", "GetInfo 0: 256",
                             "GetInfo 1: 1000", "GetInfo 8: 8000", "GetInfo 9: 2", "GetInfo 10: 16",
                             "GetInfo 12: 8000", "GetInfo 27: 1", "GetInfo 30: base64 of 1452 bytes",
                             "SetValue 3 500: 0", "PCM: 16000 bytes, last read 0", "File information Open: 1",
                             "Field Compression: None (PCM)", "Field UITS Media Hash Byte Range: 44-32044",
                             "Format text: Uncompressed Audio File (wav)\\r\\n8.0 kHz, 16 bit, 2 ch\\r\\n\\r\\n"
                             "ID3v2 Tag: none\\r\\n",
                             "SetField UITS Payload: 1", "Close: 1"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
    // The second half of the signal, as sox decodes it.
    ASSERT_EQ(0, RunQuiet({"sox", wav, "-t", "raw", "-L", "-e", "signed-integer", "-b", "16", File("all.raw")}));
    EXPECT_TRUE(ReadFile(File("out.raw")) == ReadFile(File("all.raw")).substr(16000));
    // The payload was written and reads back.
    ASSERT_EQ(0, Check({plugin, wav}, out));
    EXPECT_TRUE(Has(out, "Field UITS Payload: <p/>")) << out;
}

TEST_F(WaveCheckToolTest, FailsWhereTheHostRefuses)
{
    std::string out;
    // Outside the install tree's Plugins/ the host loads nothing.
    EXPECT_EQ(1, Check({std::string(KV_BUILD_LIB_DIR) + "Plugins/wavesource.so"}, out));
    EXPECT_NE(std::string::npos, out.find("not loaded")) << out;
    WriteFile(File("bad.wav"), "RIFF junk");
    EXPECT_EQ(1, Check({Tree().PluginPath("wavesource.so"), File("bad.wav")}, out));
    EXPECT_TRUE(Has(out, "Open: -1")) << out;
    EXPECT_EQ(2, Check({}, out));
}

TEST_F(WaveCheckToolTest, FromTheBuildTreeItUsesTheBuildsLibrariesAndNamesAMissingOne)
{
    const std::string wav = File("tone.wav");
    ASSERT_EQ(0, RunQuiet({"sox", "-r", "8000", "-c", "1", "-n", "-b", "16", wav, "synth", "0.2", "sine", "440"}));
    const std::string plugin = std::string(KV_BUILD_LIB_DIR) + "Plugins/wavesource.so";
    // The values are copied into strings because a later setenv or unsetenv may invalidate what
    // getenv returned. From here on the checks are EXPECT, so a failed one still reaches the
    // setenv calls at the end.
    const std::string installDir = getenv("QUORVANE_INSTALL_DIR") ? getenv("QUORVANE_INSTALL_DIR") : "";
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", File("").c_str(), 1);

    std::string out, error;
    unsetenv("QUORVANE_INSTALL_DIR");
    EXPECT_EQ(0, Check({plugin, wav}, out, &error)) << out << error;
    EXPECT_TRUE(Has(out, "Open: 0")) << out;
    EXPECT_TRUE(Has(out, "Close: 1")) << out;

    // The folder exists but holds no libraries. The tool has to fail and name it, trailing slash
    // included, instead of falling back to the build's libraries.
    const std::string empty = File("empty/");
    mkdir(empty.c_str(), 0700);
    setenv("QUORVANE_INSTALL_DIR", empty.c_str(), 1);
    EXPECT_EQ(1, Check({plugin, wav}, out, &error));
    EXPECT_NE(std::string::npos, error.find("libKvTools.so cannot be loaded from " + empty + " (QUORVANE_INSTALL_DIR)"))
        << error;

    setenv("QUORVANE_INSTALL_DIR", installDir.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
}

} // namespace
