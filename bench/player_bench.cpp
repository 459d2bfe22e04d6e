// Conversion of a 10-minute 16-bit 44.1 kHz stereo WAV through the player
// library (decoded by wavesource, encoded by the shared encoders) against
// the command-line tools on the same file: FLAC against flac -5, Apple
// Lossless against ffmpeg's ALAC encoder, alternating over 3 rounds each.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "bench/PluginBenchSupport.h"
#include "downloader/CPluginInstaller.h"
#include "system/KvFilename.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Ends in a path separator, because file names are appended to it directly; the WAV and the four
// encoded files all go under it.
std::string g_work;
KvString g_source; // the XMLFN text with its "FileType"
std::string g_wav;
// Set by either side of a comparison and never cleared, so one failed conversion in any round
// makes the exit status 1.
bool g_failed = false;

bool Prepare()
{
    std::string plugin;
    g_work = pluginbench::PrepareTree("kvplayer-bench", "wavesource.so", plugin);
    if (g_work.empty())
        return false;
    std::error_code error;
    // Needs the tree from PrepareTree to exist already. The error_code overload reports failure
    // through error instead of throwing.
    std::filesystem::create_symlink(pluginbench::BuildDir() + "lib/libKvPlayer.so", g_work + "install/libKvPlayer.so",
                                    error);
    if (error || !InstallPlugin(KvString::FromUTF8(plugin.c_str()), true))
        return false;
    g_wav = g_work + "source.wav";
    // -R keeps sox's output repeatable between runs. The samples come to 600 s x 44100 x 2
    // channels x 2 bytes = 105,840,000 bytes.
    if (pluginbench::RunQuietly({"sox", "-R", "-n", "-r", "44100", "-b", "16", "-c", "2", g_wav, "synth", "600", "sine",
                                 "440", "sine", "660", "vol", "0.5"}) != 0)
        return false;
    KvFilename name(KvString::FromUTF8(g_wav.c_str()));
    name.SetProperty(L"FileType", L"wav");
    g_source = name.GetXMLFNText();
    return CreatePlayerEncoder() != nullptr;
}

// Creates and initializes a fresh encoder on every call, so that setup is part of the work
// compared with starting a tool. Only a Convert result of 1 counts as success.
void Player(const wchar_t* encoderName, const char* output)
{
    std::unique_ptr<IKvPlayerEncoder> encoder(CreatePlayerEncoder());
    const std::string target = g_work + output;
    if (!encoder || !encoder->Initialize(0) ||
        encoder->Convert(g_source, KvString::FromUTF8(target.c_str()), 2, nullptr, nullptr, encoderName,
                         L"File Conversion", 0) != 1)
        g_failed = true;
}

void Tool(const std::vector<std::string>& argv)
{
    if (pluginbench::RunQuietly(argv) != 0)
        g_failed = true;
}

} // namespace

int main()
{
    if (!Prepare())
    {
        std::fprintf(stderr, "player_bench: could not prepare (sox, libKvPlayer.so, wavesource.so or libKvTools.so)\n");
        return 1;
    }
    // Each side rewrites its own output every round; without -f, flac would refuse to overwrite
    // the file left by the round before.
    KvBenchRun("FLAC of 10 minutes of 16-bit 44.1 kHz stereo",
               {"player library", [] { Player(L"FLAC Encoder", "player.flac"); }},
               {"flac -5", [] { Tool({"flac", "-5", "-s", "-f", "-o", g_work + "cli.flac", g_wav}); }}, 3, 1);
    // -y does the same for ffmpeg, which would otherwise ask or stop.
    KvBenchRun("Apple Lossless of 10 minutes of 16-bit 44.1 kHz stereo",
               {"player library", [] { Player(L"Apple Lossless Audio Codec (ALAC)", "player.m4a"); }},
               {"ffmpeg -c:a alac",
                [] { Tool({"ffmpeg", "-v", "error", "-y", "-i", g_wav, "-c:a", "alac", g_work + "cli.m4a"}); }},
               3, 1);
    std::error_code ignored;
    // A failed removal neither throws nor changes the exit status.
    std::filesystem::remove_all(g_work, ignored);
    if (g_failed)
    {
        std::fprintf(stderr, "player_bench: a conversion failed\n");
        return 1;
    }
    return 0;
}
