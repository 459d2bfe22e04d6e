// A 200 MB download from a local server: the loader's LoadToFile against
// "curl -o" of the same URL. Reports the throughput of both, their ratio,
// and peak memory (the loader streams, so its growth stays near its block).
#include "system/KvSharedTools.h"
#include "web/CFileLoader.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int64_t FileSize = 200LL * 1024 * 1024;

std::string BuildDir()
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    for (int i = 0; i < 2; ++i)
        path = path.substr(0, path.rfind('/'));
    return path;
}

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, (sockaddr*)&address, sizeof(address)) == 0 && getsockname(fd, (sockaddr*)&address, &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool Listening(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, (sockaddr*)&address, sizeof(address)) == 0;
    close(fd);
    return ok;
}

// The served folder with the file, and a plain static server over it.
struct Fixture
{
    Fixture()
    {
        char folder[] = "/tmp/kvloader-bench-XXXXXX";
        dir = mkdtemp(folder);
        std::string file = dir + "/big.bin";
        FILE* out = fopen(file.c_str(), "wb");
        std::vector<unsigned char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (unsigned char)(i % 251);
        for (int64_t done = 0; out && done < FileSize; done += (int64_t)block.size())
            fwrite(block.data(), 1, block.size(), out);
        if (out)
            fclose(out);
        port = FreePort();
        server = Spawn({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir,
                        std::to_string(port)});
        for (int i = 0; i < 300 && server > 0 && !Listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
        setenv("QUORVANE_INSTALL_DIR", (BuildDir() + "/lib/").c_str(), 1);
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    ~Fixture()
    {
        if (server > 0)
        {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        unlink((dir + "/big.bin").c_str());
        unlink((dir + "/out.bin").c_str());
        rmdir(dir.c_str());
    }
    int64_t OutSize() const
    {
        struct stat st;
        return stat((dir + "/out.bin").c_str(), &st) == 0 ? st.st_size : -1;
    }
    std::string dir;
    std::string url;
    int port = 0;
    pid_t server = -1;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

long MaxRssKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds of one "curl -o"; its peak memory in peakKb.
double CurlOnce(Fixture& f, long& peakKb)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn({"curl", "-s", "-f", "-o", f.dir + "/out.bin", f.url});
    int status = 0;
    struct rusage usage = {};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    peakKb = usage.ru_maxrss;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoaderLoadToFile(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.server <= 0 || !Listening(f.port))
    {
        state.SkipWithError("no local server");
        return;
    }
    const long rssBefore = MaxRssKb();
    double loaderSeconds = 0;
    double curlSeconds = 0;
    long curlPeak = 0;
    for (auto _ : state)
    {
        CFileLoader loader;
        loader.SetTimeout(60000);
        KvFilename destination(KvString::FromUTF8((f.dir + "/out.bin").c_str()));
        auto start = std::chrono::steady_clock::now();
        bool ok = loader.LoadToFile(KvFilename(KvString::FromUTF8(f.url.c_str())), destination, 0);
        loaderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok || f.OutSize() != FileSize)
        {
            state.SkipWithError("loader download failed");
            return;
        }
        state.PauseTiming();
        double seconds = CurlOnce(f, curlPeak);
        if (seconds < 0)
        {
            state.SkipWithError("curl download failed");
            return;
        }
        curlSeconds += seconds;
        state.ResumeTiming();
    }
    const double mb = (double)FileSize / (1024.0 * 1024.0) * (double)state.iterations();
    state.SetBytesProcessed((int64_t)FileSize * state.iterations());
    state.counters["loader_MBps"] = mb / loaderSeconds;
    state.counters["curl_MBps"] = mb / curlSeconds;
    state.counters["throughput_ratio"] = curlSeconds / loaderSeconds;
    state.counters["loader_rss_growth_MB"] = (double)(MaxRssKb() - rssBefore) / 1024.0;
    state.counters["curl_peak_rss_MB"] = (double)curlPeak / 1024.0;
}
BENCHMARK(BM_LoaderLoadToFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
