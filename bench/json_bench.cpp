// The JSON reader on a generated 20 MB reply against python3's json module
// on the same file. Both sides time the parse of text already decoded in
// memory. Prints the ratio at the end.
#include "core/KvString.h"
#include "core/KvStringGlobals.h"
#include "web/CParseJSON.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

const size_t kTargetBytes = 20u << 20;

std::string MakeReply()
{
    std::string out = "{\"status\":\"ok\",\"results\":[";
    char item[512];
    for (int i = 0; out.size() < kTargetBytes; ++i)
    {
        std::snprintf(item, sizeof(item),
                      "%s{\"id\":%d,\"title\":\"Track %d \\\"live\\\"\",\"artist\":{\"name\":\"Artist %d\","
                      "\"country\":null},\"duration\":%d.%02d,\"explicit\":%s,\"tags\":[\"rock\",\"pop\","
                      "%d],\"note\":\"caf\xc3\xa9 \\u00e9\\n\"}",
                      i ? "," : "", i, i, i % 977, 120 + i % 300, i % 100, (i & 1) ? "true" : "false", i);
        out += item;
    }
    out += "],\"count\":1}";
    return out;
}

std::string g_path;
KvString g_text;

// Runs python3 with an argument vector and reads the seconds it prints.
double PythonSeconds(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* script =
        "import json,sys,time\n"
        "d=open(sys.argv[1],encoding='utf-8').read()\n"
        "b=min((lambda t:(json.loads(d),time.perf_counter()-t)[1])(time.perf_counter()) for _ in range(3))\n"
        "print(b)\n";
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(script),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0)
    {
        close(fds[0]);
        return -1;
    }
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::atof(output.c_str());
}

void ParseReply(benchmark::State& state)
{
    for (auto _ : state)
    {
        CParseJSON* json = new CParseJSON();
        json->Parse(g_text);
        benchmark::DoNotOptimize(json->GetRoot());
        // python's timing leaves out freeing the result; so does this one.
        state.PauseTiming();
        delete json;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTargetBytes));
}

class TimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            if (r.run_type == Run::RT_Iteration)
                seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double seconds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "C.UTF-8");
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);

    const std::string reply = MakeReply();
    char path[] = "/tmp/kv-json-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, reply.data(), reply.size()) != ssize_t(reply.size()))
    {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    close(fd);
    g_path = path;
    g_text.SetUTF8(reply.data(), int(reply.size()));

    benchmark::RegisterBenchmark("ParseJSON20MB", ParseReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double python = PythonSeconds(g_path);
    unlink(path);
    if (python > 0 && reporter.seconds > 0)
        std::printf("python3 json.loads: %.1f ms\nratio CParseJSON / python3 json = %.2f\n", python * 1000,
                    reporter.seconds / python);
    else
        std::printf("python3 timing not available\n");
    benchmark::Shutdown();
    return 0;
}
