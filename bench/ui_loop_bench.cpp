// The toolkit's event pump against a GTK 2 main loop (bench/ui_loop_peer.c),
// both with one 200 x 200 window on the same private Xvfb, printed as ratios
// (pump / peer):
//  - idle CPU: the CPU time used while nothing happens for 10 s (the pump
//    polls every 5 ms so that its timers run; GTK blocks in poll);
//  - motion latency: the time from the start of a burst of XTEST pointer
//    motions until the last of them reached the window's motion handler
//    (median of several bursts).
// A plain program; the peer is a separate process, measured in the same run.
#if KV_UI_LOOP_BENCH
#include "runtime/KvCommandManager.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndTools.h"

#include "common/KvXvfb.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int kIdleSeconds = 10;
const int kBurst = 500;   // motions per burst
const int kRounds = 15;   // bursts per side
const int kMarkColumn = 199;

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One burst along the window's rows, ending in the mark column at row y.
void Burst(Display* xt, int y)
{
    for (int i = 0; i < kBurst - 1; ++i)
        XTestFakeMotionEvent(xt, 0, 10 + (i % 180), 10 + (i / 180) * 3, CurrentTime);
    XTestFakeMotionEvent(xt, 0, kMarkColumn, y, CurrentTime);
    XFlush(xt);
}

class BenchWnd : public KvSystemWnd
{
public:
    std::atomic<int> lastMark{-1};
    bool painted = false;
    intptr_t OnMouseMoveRaw(KvPoint* p) override
    {
        if (p->x == kMarkColumn)
            lastMark = p->y;
        return 0;
    }
    void OnPaint(_XDisplay*, KvNativeId, _XGC*, int, int, int, int) override { painted = true; }
    intptr_t OnAppMessage(intptr_t, intptr_t) override { return 1; }
};

struct Result
{
    double idleCpuMs = -1;
    double motionMs = -1;
};

Result MeasurePump(Display* xt)
{
    Result result;
    KvUI ui;
    KvSetUI(&ui);
    KvInstallUIHooks();
    Display* display = ui.GetDisplay(true);
    BenchWnd w;
    SystemWindowParams params;
    params.window = &w;
    params.style = KV_WS_VISIBLE;
    params.exStyle = KV_WS_EX_TOOLWINDOW;
    params.right = 200;
    params.bottom = 200;
    if (!display || !CreateSystemWindow(params))
    {
        KvSetUI(nullptr);
        return result;
    }
    KvPumpUntil([&] { return w.painted; }, 5000);
    IKvUI::CMessageLoop* loop = ui.GetMessageLoop(true);
    KvMsg msg(display);

    // Idle: one pump that waits until a post ends it.
    std::thread ender([&] {
        sleep(kIdleSeconds);
        w.PostMessage(KV_WM_APP_MESSAGE, 1, 0);
    });
    const double cpu = ThreadCpuMs();
    loop->Pump(&msg);
    result.idleCpuMs = ThreadCpuMs() - cpu;
    ender.join();

    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round)
    {
        const int mark = 20 + round;
        const double start = Now();
        Burst(xt, mark);
        KvPumpUntil([&] { return w.lastMark == mark; }, 10000);
        times.push_back(Now() - start);
    }
    result.motionMs = Median(times);
    w.DestroyWindow();
    KvSetCmdManagerSource(nullptr);
    KvSetUI(nullptr);
    return result;
}

// The peer with its stdin and stdout as pipes.
struct Peer
{
    pid_t pid = -1;
    FILE* out = nullptr;
    int in = -1;

    bool Start(const std::vector<std::string>& args)
    {
        int toPeer[2], fromPeer[2];
        if (pipe(toPeer) != 0 || pipe(fromPeer) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
        posix_spawn_file_actions_addclose(&actions, toPeer[1]);
        posix_spawn_file_actions_addclose(&actions, fromPeer[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toPeer[0]);
        close(fromPeer[1]);
        in = toPeer[1];
        out = fdopen(fromPeer[0], "r");
        return rc == 0 && out;
    }
    // The next line, without its break; empty at the end.
    std::string Line()
    {
        char buffer[256];
        if (!out || !fgets(buffer, sizeof(buffer), out))
            return std::string();
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }
    void Stop()
    {
        if (in >= 0)
            close(in);
        in = -1;
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
        pid = -1;
        if (out)
            fclose(out);
        out = nullptr;
    }
};

Result MeasurePeer(Display* xt)
{
    Result result;
    Peer idle;
    if (!idle.Start({KV_UI_LOOP_PEER, "idle", std::to_string(kIdleSeconds)}) || idle.Line() != "ready")
        return result;
    const std::string cpu = idle.Line();
    if (cpu.compare(0, 4, "cpu ") == 0)
        result.idleCpuMs = atof(cpu.c_str() + 4);
    idle.Stop();

    Peer motion;
    if (!motion.Start({KV_UI_LOOP_PEER, "motion"}) || motion.Line() != "ready")
        return result;
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round)
    {
        const int mark = 20 + round;
        const double start = Now();
        Burst(xt, mark);
        const std::string expected = "mark " + std::to_string(mark);
        std::string line;
        do
            line = motion.Line();
        while (!line.empty() && line != expected);
        if (line.empty())
            break;
        times.push_back(Now() - start);
    }
    motion.Stop();
    if (int(times.size()) == kRounds)
        result.motionMs = Median(times);
    return result;
}

void Print(const char* what, const char* unit, double ours, double peer, double floor)
{
    if (ours < 0 || peer < 0)
    {
        printf("%-34s skipped\n", what);
        return;
    }
    printf("%-34s pump %9.3f %s   gtk2 %9.3f %s   ratio %7.2f%s\n", what, ours, unit, peer, unit,
           ours / std::max(peer, floor), peer < floor ? " (peer below the floor, taken as the floor)" : "");
}

}  // namespace

int main()
{
    kvtest::XvfbServer server;
    if (!server.IsReady())
    {
        printf("ui_loop_bench: skipped (%s)\n", server.Error().c_str());
        return 0;
    }
    kvtest::ScopedDisplay env(server.Name());
    Display* xt = XOpenDisplay(server.Name().c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!xt || !XTestQueryExtension(xt, &event, &error, &major, &minor))
    {
        printf("ui_loop_bench: skipped (no XTEST)\n");
        return 0;
    }
    XTestFakeMotionEvent(xt, 0, 100, 100, CurrentTime);
    XSync(xt, False);
    const Result ours = MeasurePump(xt);
    const Result peer = MeasurePeer(xt);
    printf("one 200 x 200 window on one Xvfb; idle for %d s; bursts of %d XTEST motions, median of %d\n",
           kIdleSeconds, kBurst, kRounds);
    Print("idle CPU", "ms", ours.idleCpuMs, peer.idleCpuMs, 1.0);
    Print("burst until the last motion", "ms", ours.motionMs, peer.motionMs, 0.001);
    XCloseDisplay(xt);
    return 0;
}

#else
#include <cstdio>
int main()
{
    std::printf("ui_loop_bench: skipped (GTK 2, XTEST or the toolkit is not built)\n");
    return 0;
}
#endif
