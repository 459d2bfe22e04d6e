// Three download workers fetching three 200 MB tracks at once from the store
// simulator on 127.0.0.1 (plain HTTP), under the headless host that runs
// the program's main loop, against three parallel "curl -o" of the same
// URLs, alternating round by round. Prints the times and the throughput
// ratio.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "downloader/CHeadlessDownloader.h"
#include "downloader/CQuorvane.h"
#include "downloader/KvStoreSettings.h"
#include "tests/common/KvTestSupport.h"
#include "web/CFileLoader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A whole number of the 1 MiB blocks the fixture writes: 200 writes end exactly at 209,715,200
// bytes, the size WorkersOnce demands of each finished file. A size that is not a multiple would
// be overshot by the last block.
const int64_t TrackSize = 200LL * 1024 * 1024;
const int Tracks = 3;

std::string Narrow(const KvString& text)
{
    return KvUTF8Text(text).GetText();
}

// Sets up everything both sides share, in a fixed order: the track files, the state that lists
// them, the simulator, then the settings that need its port. It must outlive every round, since
// both sides fetch from its server.
struct Fixture
{
    Fixture()
    {
        namespace fs = std::filesystem;
        std::string tracks;
        std::vector<unsigned char> block(1 << 20);
        for (int t = 0; t < Tracks; ++t)
        {
            const std::string file = dir.File("t" + std::to_string(t) + ".bin");
            FILE* out = fopen(file.c_str(), "wb");
            // Each track starts one step further into the 0 to 250 cycle, so the files differ:
            // byte 250 is 250 in track 0 and 0 in track 1.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = (unsigned char)((i + t) % 251);
            for (int64_t done = 0; out && done < TrackSize; done += (int64_t)block.size())
                fwrite(block.data(), 1, block.size(), out);
            if (out)
                fclose(out);
            tracks += std::string(t ? ", " : "") + "{\"file\": \"" + file + "\", \"file_name\": \"Track " +
                      std::to_string(t) + ".ogg\", \"format\": \"ogg\", \"convert\": \"ogg\", \"valbum_title\": \"B\"}";
        }
        // The user name and password here must match those WorkersOnce passes to SetCredentials.
        kvtest::WriteFile(dir.File("state.json"),
                          "{\"customers\": [{\"username\": \"bench\", \"password\": \"pw\"}], \"orders\": [{\"id\": 1, "
                          "\"customer\": \"bench\", \"open\": true, \"albums\": [{\"artist_name\": \"A\", \"tracks\": [" +
                              tracks + "]}]}]}");
        // The simulator gets the secret from the client's own setting, so the two agree without a
        // second copy here.
        server = kvtest::Spawn({"python3", KV_STORE_SIM, "--state", dir.File("state.json"), "--port-file",
                                dir.File("port"), "--secret", Narrow(KvGetStoreSetting(KvStoreServiceSecret))},
                               kvtest::OutTo("", true));
        port = kvtest::WaitForPortFile(server, dir.File("port"));
        fs::create_directories(dir.File("install"));
        // KV_BUILD_LIB_DIR is joined without a separator, so it has to end in a slash.
        fs::create_symlink(std::string(KV_BUILD_LIB_DIR) + "libKvReader.so", dir.File("install/libKvReader.so"));
        setenv("QUORVANE_INSTALL_DIR", (dir.File("install") + "/").c_str(), 1);
        setenv("HOME", dir.Path().c_str(), 1);
        kvtest::UnsetProxies();
        // The override points at the simulator; orders stay open for every round.
        KvSetStoreAllowPlainHTTP(true);
        // Can only be written once the port is known, because the service URL contains it.
        kvtest::WriteFile(dir.File("install/Quorvane.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane><Token>" +
                              Narrow(KvGetStoreSetting(KvStoreOverrideToken)) + "</Token><WebServiceURL>http://127.0.0.1:" +
                              std::to_string(port) + "/scripts/</WebServiceURL><CloseOrders>0</CloseOrders></Quorvane>\n");
        KvInstallFileLoaderSeams();
    }
    // The body runs before the members are destroyed, so the server is stopped while dir still
    // exists.
    ~Fixture() { kvtest::Stop(server); }

    std::string Url(int t) const { return "http://127.0.0.1:" + std::to_string(port) + "/files/1/" + std::to_string(t); }

    kvtest::TempDir dir;
    pid_t server = -1;
    int port = 0;
};

bool WorkersOnce(Fixture& f)
{
    const std::string folder = f.dir.File("Downloads");
    // Every round starts without earlier downloads. On the first round the folder is missing,
    // which remove_all accepts.
    std::filesystem::remove_all(folder);
    CQuorvane client;
    client.SetCredentials(L"bench", L"pw");
    CHeadlessDownloader host(client, KvString::FromUTF8(folder.c_str()));
    if (!host.Run() || host.GetResults().size() != Tracks)
        return false;
    // Checks the exact size, not the contents. The tracks have ogg as both format and convert, so
    // the size is expected to stay that of the source.
    for (const CHeadlessDownloader::Result& result : host.GetResults())
        if (std::filesystem::file_size(Narrow(result.finalPath)) != (uintmax_t)TrackSize)
            return false;
    return true;
}

bool CurlOnce(Fixture& f)
{
    std::vector<pid_t> children;
    // All three processes start before the first wait, so they overlap. With -f an HTTP error
    // gives a non-zero exit code, and -o overwrites the previous round's file.
    for (int t = 0; t < Tracks; ++t)
        children.push_back(kvtest::Spawn({"curl", "-s", "-f", "-o", f.dir.File("curl" + std::to_string(t)), f.Url(t)},
                                         kvtest::OutTo("", true)));
    bool ok = true;
    // Wait stands left of the && so that every child is reaped, even after an earlier one has
    // failed.
    for (pid_t child : children)
        ok = kvtest::Wait(child) == 0 && ok;
    return ok;
}

} // namespace

int main()
{
    Fixture f;
    if (f.port <= 0)
    {
        fprintf(stderr, "download_bench: the store simulator did not start\n");
        return 1;
    }
    // Sticky over all rounds: one failed download on either side discards the whole comparison, as
    // a broken round's time means nothing.
    bool failed = false;
    KvBenchSide ours{"3 download workers", [&] { failed |= !WorkersOnce(f); }};
    KvBenchSide curl{"3 x curl -o", [&] { failed |= !CurlOnce(f); }};
    const KvBenchResult r = KvBenchRun("three 200 MB tracks over HTTP from 127.0.0.1", ours, curl, 5, 1);
    if (failed)
    {
        fprintf(stderr, "download_bench: a download failed\n");
        return 1;
    }
    // 3 x 200 = 600 MB for each round. With medians of 0.5 s for the workers and 0.6 s for curl
    // this prints 1200 MB/s, 1000 MB/s and a ratio of 1.20.
    const double mb = (double)TrackSize * Tracks / (1024.0 * 1024.0);
    printf("  throughput (medians): workers %.0f MB/s, curl %.0f MB/s, curl time / workers (> 1 faster) %.2f\n",
           mb / r.ours.median, mb / r.peer.median, r.peer.median / r.ours.median);
    return 0;
}
