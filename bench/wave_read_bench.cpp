// PCM read of a 10-minute 24-bit 96 kHz stereo AIFF: through wavesource.so
// as the host loads it (input source, 65,536-byte reads) against
// `sox in.aiff -t raw -` writing to /dev/null. Prints plug-in time / sox time.
#include "app/CAudioInputPluginOwner.h"
#include "system/KvLibrary.h"
#include "system/KvSharedTools.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_work;
std::string g_source;
std::string g_plugin;
double g_pluginSeconds = 0;
double g_soxSeconds = 0;

int ProgramHostId()
{
    return 1;
}

// Runs a program (no shell) with its standard output to /dev/null.
int RunQuietly(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The build folder: the bench program lives in <build>/bench/.
std::string BuildDir()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().parent_path().string() + "/";
}

// An install tree with the tool and reader libraries and the plug-in, as
// the program has it.
bool Prepare()
{
    const std::string build = BuildDir();
    char pattern[] = "/tmp/kvwave-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_work = std::string(pattern) + "/";
    setenv("HOME", pattern, 1);
    const std::string install = g_work + "install/";
    std::error_code error;
    std::filesystem::create_directories(install + "Plugins", error);
    for (const char* name : {"libKvTools.so", "libKvReader.so"})
        std::filesystem::create_symlink(build + "lib/" + name, install + name, error);
    g_plugin = install + "Plugins/wavesource.so";
    std::filesystem::copy_file(build + "lib/Plugins/wavesource.so", g_plugin, error);
    if (error)
        return false;
    setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
    KvSetCurrentHostIdProc(&ProgramHostId);
    if (!CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""))
        return false;
    g_source = g_work + "source.aiff";
    return RunQuietly({"sox", "-R", "-r", "96000", "-c", "2", "-n", "-b", "24", g_source, "synth", "600", "sine",
                       "440", "sine", "660", "vol", "0.5"}) == 0;
}

void BM_PluginRead(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load wavesource.so");
        return;
    }
    std::vector<char> buffer(65536);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<IKvAudioInput> input(GetPluginInputSource(plugin));
        if (!input || input->Open(KvString::FromUTF8(g_source.c_str())) != 0)
        {
            state.SkipWithError("the plug-in did not open the file");
            return;
        }
        int64_t total = 0;
        int got = 0;
        while ((got = input->Read(buffer.data(), int(buffer.size()))) > 0)
            total += got;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (got != 0 || total != int64_t(600) * 96000 * 6)
        {
            state.SkipWithError("the plug-in did not deliver the whole file");
            return;
        }
        state.SetIterationTime(seconds);
        state.SetBytesProcessed(total);
        g_pluginSeconds = seconds;
    }
}
BENCHMARK(BM_PluginRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoxRaw(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (RunQuietly({"sox", g_source, "-t", "raw", "-"}) != 0)
        {
            state.SkipWithError("sox failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_soxSeconds = seconds;
    }
}
BENCHMARK(BM_SoxRaw)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "wave_read_bench: could not prepare (sox, wavesource.so or the libraries missing)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pluginSeconds > 0 && g_soxSeconds > 0)
        std::printf("plug-in / sox time ratio: %.2f\n", g_pluginSeconds / g_soxSeconds);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
