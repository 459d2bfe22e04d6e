// Encoding a 10-minute 24-bit 96 kHz stereo WAV through the encoder host
// (emulator thread feeding encodermain's encoders) against the command line
// tools, alternating over 5 rounds: "FLAC Encoder" against flac at the same
// level (-5), and "Apple Lossless Audio Codec (ALAC)" against ffmpeg's ALAC
// encoder writing its own .m4a.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "downloader/CEncoderHost.h"
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"
#include "settings/KvOptionsKey.h"
#include "system/KvLibrary.h"
#include "tests/common/KvTestSupport.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds a scratch folder with a generated source file, registers the encoder plug-in library,
// then has KvBenchRun time pairs of functions that encode the same source. Prepare has to succeed
// first, because the timed functions take their paths from the globals it fills. Those functions
// return nothing, so a failure travels through g_failed, which main reads once both comparisons
// are over.
std::string g_work;
std::string g_source;
std::string g_buildDir;
KvCmdManager g_timers;

KvCmdManager* TimerSource(bool)
{
    return &g_timers;
}

struct Owner : IKvEncoderCallback
{
    void OnEncodingFinished(IKvEncoder*) override { done = true; }
    void OnEncodingError(IKvEncoder*, int32_t, const wchar_t*) override { failed = true; }
    void OnEncodingProgress(IKvEncoder*, int) override {}
    bool done = false;
    bool failed = false;
};

// The build folder: the bench program lives in <build>/bench/.
std::string BuildDir()
{
    // Two parents are stripped from the program's own path: /b/bench/encoder_bench gives "/b/". An
    // unreadable link gives an empty string.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().parent_path().string() + "/";
}

bool Prepare()
{
    g_buildDir = BuildDir();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kvencoder-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_work = std::string(pattern) + "/";
    // HOME moves into the scratch folder before the plug-in is loaded, so settings looked up under
    // it are not the user's own.
    setenv("HOME", pattern, 1);
    const std::string install = g_work + "install/";
    std::filesystem::create_directories(install);
    std::filesystem::create_symlink(g_buildDir + "lib/libKvReader.so", install + "libKvReader.so");
    setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
    KvSetOptionsHelperFactory(KvCreateDirectOptionsHelper);
    KvSetCmdManagerSource(TimerSource);

    KvLibrary library;
    if (!library.Load(KvString::FromUTF8((g_buildDir + "lib/Plugins/encodermain.so").c_str()), KvLibrary::KV_LOAD_LAZY))
        return false;
    auto registerServer = reinterpret_cast<KvDllRegisterServerProc>(library.GetProcAddress("DllRegisterServer"));
    if (!registerServer || registerServer() != 0)
        return false;
    g_source = g_work + "source.wav";
    return kvtest::RunQuiet({"sox", "-R", "-n", "-r", "96000", "-b", "24", "-c", "2", g_source, "synth", "600", "sine",
                       "440", "sine", "660", "vol", "0.5"}) == 0;
}

// Set by any failed encoding and never cleared, so one bad round makes the whole run exit with 1.
bool g_failed = false;

// The extension serves only to delete the previous round's result: for "flac" it removes
// host.flac, while EncodeFile is given the bare name "host".
void HostEncode(CMainThreadMessageManager& messages, const wchar_t* encoder, const char* extension)
{
    const std::string target = g_work + "host." + extension;
    std::filesystem::remove(target);
    // Declared before the plug-in object, so it is destroyed after it and the callback pointer
    // handed to Load stays valid for the plug-in's whole life.
    Owner owner;
    CEncoderPlugin plugin(encoder, L"File Conversion");
    if (!plugin.Load(&owner, true) ||
        plugin.EncodeFile(KvString::FromUTF8(g_source.c_str()), KvString::FromUTF8((g_work + "host").c_str()), true) !=
            0)
    {
        g_failed = true;
        return;
    }
    while (!owner.done)
    {
        // The waiting thread has to keep flushing messages here; the 1 ms sleep between flushes
        // keeps the wait from taking a whole core from the encoder being timed.
        messages.FlushMessages(nullptr);
        usleep(1000);
    }
    if (owner.failed)
        g_failed = true;
}

void FlacCommand()
{
    // -f overwrites the file left by the round before; without it flac would refuse from the
    // second round on.
    if (kvtest::RunQuiet({"flac", "-5", "-s", "-f", "-o", g_work + "cli.flac", g_source}) != 0)
        g_failed = true;
}

void FFmpegAlac()
{
    if (kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", g_source, "-c:a",
                          "alac", g_work + "cli.m4a"}) != 0)
        g_failed = true;
}

} // namespace

int main()
{
    if (!Prepare())
    {
        std::fprintf(stderr,
                     "encoder_bench: could not prepare (sox, ffmpeg, encodermain.so or libKvReader.so missing)\n");
        return 1;
    }
    CMainThreadMessageManager messages;
    KvBenchRun("FLAC of 10 minutes of 24-bit 96 kHz stereo",
               {"encoder host", [&messages] { HostEncode(messages, L"FLAC Encoder", "flac"); }},
               {"flac -5", [] { FlacCommand(); }}, 5, 1);
    KvBenchRun("ALAC of 10 minutes of 24-bit 96 kHz stereo",
               {"encoder host",
                [&messages] { HostEncode(messages, L"Apple Lossless Audio Codec (ALAC)", "m4a"); }},
               {"ffmpeg -c:a alac", [] { FFmpegAlac(); }}, 5, 1);
    std::error_code ignored;
    // The error_code overload does not throw, so a failed clean-up cannot hide the result, and the
    // folder goes before g_failed decides the exit code.
    std::filesystem::remove_all(g_work, ignored);
    if (g_failed)
    {
        std::fprintf(stderr, "encoder_bench: an encoding failed\n");
        return 1;
    }
    return 0;
}
