// A 200 MB download from a local server: the loader's LoadToFile against
// "curl -o" of the same URL, alternating round by round. Reports the times,
// their ratio and the peak memory of each side: the growth of this process's
// peak resident set while the loader runs (the peak is reset before each
// run), and curl's own peak (VmHWM of its /proc status, read until it
// ends). The child's rusage would not do: a child started with vfork
// inherits the parent's peak when it execs.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchMemory.h"
#include "bench/KvBenchRounds.h"
#include "system/KvSharedTools.h"
#include "tests/common/KvTestSupport.h"
#include "web/CFileLoader.h"

#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
        server = kvtest::Spawn({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir,
                                std::to_string(port)},
                               kvtest::OutTo("", true));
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

long g_loaderGrowthKb = 0;
long g_curlPeakKb = 0;

bool LoaderOnce(Fixture& f)
{
    KvBenchResetPeak();
    const long before = KvBenchStatusKb("/proc/self/status", "VmRSS");
    CFileLoader loader;
    loader.SetTimeout(60000);
    KvFilename destination(KvString::FromUTF8((f.dir + "/out.bin").c_str()));
    const bool ok = loader.LoadToFile(KvFilename(KvString::FromUTF8(f.url.c_str())), destination, 0);
    const long peak = KvBenchStatusKb("/proc/self/status", "VmHWM");
    if (before >= 0 && peak >= before)
        g_loaderGrowthKb = std::max(g_loaderGrowthKb, peak - before);
    return ok && f.OutSize() == FileSize;
}

// One "curl -o", its peak read from its own status while it runs.
bool CurlOnce(Fixture& f)
{
    pid_t pid = kvtest::Spawn({"curl", "-s", "-f", "-o", f.dir + "/out.bin", f.url}, kvtest::OutTo("", true));
    if (pid <= 0)
        return false;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    long peak = 0;
    int code = 0;
    for (;;)
    {
        const long hwm = KvBenchStatusKb(status.c_str(), "VmHWM");
        if (hwm > peak)
            peak = hwm;
        const pid_t done = waitpid(pid, &code, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return false;
        usleep(2000);
    }
    g_curlPeakKb = std::max(g_curlPeakKb, peak);
    return WIFEXITED(code) && WEXITSTATUS(code) == 0 && f.OutSize() == FileSize;
}

}  // namespace

int main()
{
    Fixture& f = GetFixture();
    if (f.server <= 0 || !Listening(f.port))
    {
        fprintf(stderr, "loader_bench: no local server\n");
        return 1;
    }
    bool failed = false;
    KvBenchSide ours{"CFileLoader::LoadToFile", [&] { failed |= !LoaderOnce(f); }};
    KvBenchSide curl{"curl -o", [&] { failed |= !CurlOnce(f); }};
    const KvBenchResult r = KvBenchRun("200 MB over HTTP from 127.0.0.1", ours, curl, 5, 1);
    if (failed)
    {
        fprintf(stderr, "loader_bench: a download failed\n");
        return 1;
    }
    const double mb = (double)FileSize / (1024.0 * 1024.0);
    printf("  throughput (medians): loader %.0f MB/s, curl %.0f MB/s\n", mb / r.ours.median, mb / r.peer.median);
    printf("  peak memory: loader growth %.1f MB, curl %.1f MB\n", (double)g_loaderGrowthKb / 1024.0,
           (double)g_curlPeakKb / 1024.0);
    return 0;
}
