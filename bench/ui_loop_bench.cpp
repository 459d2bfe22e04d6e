// The toolkit's event pump against GTK 2 and GTK 3 main loops (one peer
// source, bench/ui_loop_peer.c, built against each), each with one 200 x 200
// window on the same private Xvfb:
//  - idle: the processor time and the wake-ups (the thread's voluntary
//    context switches, and the pump's own count of sleeps that ended before
//    the post that ends the 10 s) while nothing happens and no timer is
//    armed;
//  - key latency: from an XTEST key press until the window's key handler
//    runs, each press sent to an idle loop (median);
//  - motion: from the start of a burst of XTEST pointer motions until the
//    last of them reached the motion handler (median of several bursts);
//  - timer: the periods of a 16 ms repeating timer, their mean and their
//    mean error against 16 ms.
// Times are CLOCK_MONOTONIC, taken inside the handlers on every side. A
// plain program; the peers are separate processes, measured in the same run.
// Each ratio is the peer's figure / the pump's (> 1 faster, or fewer
// wake-ups and less processor time).
#if KV_UI_LOOP_BENCH
#include "runtime/KvCommandManager.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvUIMessageLoop.h"
#include "ui/window/KvWndTools.h"

#include "common/KvXvfb.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int kIdleSeconds = 10;
const int kBurst = 500;     // motions per burst
const int kRounds = 15;     // bursts per side
const int kKeys = 100;      // key presses per side
const int kKeyTurns = 5;    // in this many turns
const int kKeyGapMs = 15;   // the loop is idle again before each press
const int kTimerMs = 16;
const int kTimerRuns = 63;  // 62 periods, about 1 s
const int kMarkColumn = 199;

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

long ThreadWakes()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Result
{
    double idleCpuMs = -1;
    double idleWakes = -1;     // the thread's voluntary context switches
    double idleSleeps = -1;    // the pump's own count (ours only)
    double keyMs = -1;
    double motionMs = -1;
    double timerPeriodMs = -1;
    double timerErrorMs = -1;
};

// Mean period and mean absolute error against the nominal period.
void TimerFigures(const std::vector<double>& times, Result* result)
{
    if (times.size() < 2)
        return;
    double sum = 0;
    double error = 0;
    for (size_t i = 1; i < times.size(); ++i)
    {
        const double period = times[i] - times[i - 1];
        sum += period;
        error += std::fabs(period - kTimerMs);
    }
    result->timerPeriodMs = sum / double(times.size() - 1);
    result->timerErrorMs = error / double(times.size() - 1);
}

// One burst along the window's rows, ending in the mark column at row y.
void Burst(Display* xt, int y)
{
    for (int i = 0; i < kBurst - 1; ++i)
        XTestFakeMotionEvent(xt, 0, 10 + (i % 180), 10 + (i / 180) * 3, CurrentTime);
    XTestFakeMotionEvent(xt, 0, kMarkColumn, y, CurrentTime);
    XFlush(xt);
}

// A press and release of "a"; the time just before it was sent.
double SendKey(Display* xt)
{
    static const KeyCode code = XKeysymToKeycode(xt, XK_a);
    const double sent = Now();
    XTestFakeKeyEvent(xt, code, True, CurrentTime);
    XTestFakeKeyEvent(xt, code, False, CurrentTime);
    XFlush(xt);
    return sent;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class BenchWnd : public KvSystemWnd
{
public:
    std::atomic<int> lastMark{-1};
    bool painted = false;
    std::vector<double> timerTimes;

    intptr_t OnMouseMoveRaw(KvPoint* p) override
    {
        if (p->x == kMarkColumn)
            lastMark = p->y;
        return 0;
    }
    bool printKeys = false;  // as a peer process: "key T" for every press
    intptr_t OnKeyDown(int, int, int) override
    {
        const double now = Now();
        if (printKeys)
        {
            printf("key %.4f\n", now);
            fflush(stdout);
        }
        return 0;
    }
    intptr_t OnTimer(unsigned id) override
    {
        if (id != 1)
            return KvSystemWnd::OnTimer(id);
        timerTimes.push_back(Now());
        return 0;
    }
    void OnPaint(_XDisplay*, KvNativeId, _XGC*, int, int, int, int) override { painted = true; }
    intptr_t OnAppMessage(intptr_t, intptr_t) override { return 1; }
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
    auto* loop = static_cast<KvUIMessageLoop*>(ui.GetMessageLoop(true));
    KvMsg msg(display);

    // Idle: one pump that waits until a post ends it.
    {
        const uint64_t sleeps = loop->GetWait().GetSleepCount();
        uint64_t beforePost = sleeps;
        std::thread ender([&] {
            sleep(kIdleSeconds);
            // The sleeps that ended while nothing happened, the post's own not counted.
            beforePost = loop->GetWait().GetSleepCount();
            w.PostMessage(KV_WM_APP_MESSAGE, 1, 0);
        });
        const double cpu = ThreadCpuMs();
        const long wakes = ThreadWakes();
        loop->Pump(&msg);
        result.idleCpuMs = ThreadCpuMs() - cpu;
        result.idleWakes = double(ThreadWakes() - wakes);
        ender.join();
        result.idleSleeps = double(beforePost - sleeps);
    }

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

    w.SetTimer(1, kTimerMs);
    KvPumpUntil([&] { return int(w.timerTimes.size()) >= kTimerRuns; }, 10000);
    w.KillTimer(1);
    TimerFigures(w.timerTimes, &result);

    w.DestroyWindow();
    KvSetCmdManagerSource(nullptr);
    KvSetUI(nullptr);
    return result;
}

// The toolkit as a peer process, like the GTK ones (ui_loop_bench keys): a 200 x
// 200 window at (0, 0), "ready XID", then "key T" for every key press until
// stdin reaches its end.
int RunPumpPeer()
{
    KvUI ui;
    KvSetUI(&ui);
    KvInstallUIHooks();
    Display* display = ui.GetDisplay(true);
    BenchWnd w;
    w.printKeys = true;
    SystemWindowParams params;
    params.window = &w;
    params.style = KV_WS_VISIBLE;
    params.exStyle = KV_WS_EX_TOOLWINDOW;
    params.right = 200;
    params.bottom = 200;
    if (!display || !CreateSystemWindow(params))
        return 1;
    KvPumpUntil([&] { return w.painted; }, 5000);
    printf("ready %lu\n", w.GetHandle());
    fflush(stdout);
    IKvUI::CMessageLoop* loop = ui.GetMessageLoop(true);
    std::atomic<bool> ended{false};
    std::thread watcher([&] {
        char c;
        while (read(0, &c, 1) > 0)
        {
        }
        ended = true;
        loop->WakeUp();
    });
    KvPumpUntil([&] { return ended.load(); }, -1);
    watcher.join();
    w.DestroyWindow();
    KvSetCmdManagerSource(nullptr);
    KvSetUI(nullptr);
    return 0;
}

// A peer with its stdin and stdout as pipes.
struct Peer
{
    pid_t pid = -1;
    FILE* out = nullptr;
    int in = -1;
    unsigned long window = 0;

    // Started and its window mapped ("ready XID").
    bool Start(const std::vector<std::string>& args)
    {
        // Close-on-exec: a peer started later must not hold this one's stdin open.
        int toPeer[2], fromPeer[2];
        if (pipe2(toPeer, O_CLOEXEC) != 0 || pipe2(fromPeer, O_CLOEXEC) != 0)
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
        if (rc != 0 || !out)
            return false;
        std::istringstream ready(Line());
        std::string word;
        ready >> word >> window;
        return word == "ready";
    }
    // The next line, without its break; empty at the end.
    std::string Line()
    {
        std::string line;
        char buffer[4096];
        while (out && fgets(buffer, sizeof(buffer), out))
        {
            line += buffer;
            if (!line.empty() && line.back() == '\n')
                break;
        }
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

Result MeasurePeer(const char* path, Display* xt)
{
    Result result;
    Peer idle;
    if (!idle.Start({path, "idle", std::to_string(kIdleSeconds)}))
        return result;
    {
        std::istringstream line(idle.Line());
        std::string word;
        double cpu = -1, wakes = -1;
        line >> word >> cpu >> wakes;
        if (word == "idle")
        {
            result.idleCpuMs = cpu;
            result.idleWakes = wakes;
        }
    }
    idle.Stop();

    Peer motion;
    if (motion.Start({path, "motion"}))
    {
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round)
        {
            const int mark = 20 + round;
            const double start = Now();
            Burst(xt, mark);
            double at = -1;
            for (;;)
            {
                std::istringstream line(motion.Line());
                std::string word;
                int y = -1;
                if (!(line >> word >> y >> at))
                    break;
                if (word == "mark" && y == mark)
                    break;
                at = -1;
            }
            if (at < 0)
                break;
            times.push_back(at - start);
        }
        if (int(times.size()) == kRounds)
            result.motionMs = Median(times);
    }
    motion.Stop();

    Peer timer;
    if (timer.Start({path, "timer", std::to_string(kTimerMs), std::to_string(kTimerRuns)}))
    {
        std::istringstream line(timer.Line());
        std::string word;
        line >> word;
        std::vector<double> times;
        double t;
        while (line >> t)
            times.push_back(t);
        if (word == "timer")
            TimerFigures(times, &result);
    }
    timer.Stop();
    return result;
}

// Key latency of every side, measured in turns (so that the machine's load
// falls on all of them alike): each turn focuses one side's window and sends
// it presses, each to an idle loop; the medians.
std::vector<double> MeasureKeys(const std::vector<std::string>& peers, Display* xt)
{
    std::vector<Peer> sides(peers.size());
    std::vector<std::vector<double>> latencies(peers.size());
    std::vector<double> medians(peers.size(), -1);
    std::vector<bool> ok(peers.size());
    for (size_t i = 0; i < peers.size(); ++i)
        ok[i] = sides[i].Start({peers[i], "keys"});
    for (int turn = 0; turn < kKeyTurns; ++turn)
    {
        for (size_t i = 0; i < sides.size(); ++i)
        {
            if (!ok[i])
                continue;
            XSetInputFocus(xt, sides[i].window, RevertToParent, CurrentTime);
            XSync(xt, False);
            Pause(50);
            for (int k = 0; k < kKeys / kKeyTurns && ok[i]; ++k)
            {
                Pause(kKeyGapMs);
                const double sent = SendKey(xt);
                std::istringstream line(sides[i].Line());
                std::string word;
                double at = -1;
                line >> word >> at;
                ok[i] = word == "key";
                if (ok[i])
                    latencies[i].push_back(at - sent);
            }
        }
    }
    for (size_t i = 0; i < sides.size(); ++i)
    {
        sides[i].Stop();
        if (ok[i])
            medians[i] = Median(latencies[i]);
    }
    return medians;
}

std::string Figure(double value, const char* format)
{
    if (value < 0)
        return "skipped";
    char text[64];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// peer / ours, with ours taken as at least the floor.
std::string Ratio(double ours, double peer, double floor)
{
    if (ours < 0 || peer < 0)
        return "-";
    char text[64];
    snprintf(text, sizeof(text), "%.2f%s", peer / std::max(ours, floor), ours < floor ? "*" : "");
    return text;
}

void Row(const char* what, const char* format, double ours, double gtk2, double gtk3, double floor)
{
    printf("%-40s %12s %12s %12s %10s %10s\n", what, Figure(ours, format).c_str(), Figure(gtk2, format).c_str(),
           Figure(gtk3, format).c_str(), Ratio(ours, gtk2, floor).c_str(), Ratio(ours, gtk3, floor).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Run as the toolkit's peer process, with the GTK peers' arguments.
    if (argc > 1 && strcmp(argv[1], "keys") == 0)
        return RunPumpPeer();
    kvtest::XvfbServer server;
    if (!server.IsReady())
    {
        printf("ui_loop_bench: skipped (%s)\n", server.Error().c_str());
        return 0;
    }
    kvtest::ScopedDisplay env(server.Name());
    // GTK 3 without the accessibility bus, on X11.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    Display* xt = XOpenDisplay(server.Name().c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!xt || !XTestQueryExtension(xt, &event, &error, &major, &minor))
    {
        printf("ui_loop_bench: skipped (no XTEST)\n");
        return 0;
    }
    XTestFakeMotionEvent(xt, 0, 100, 100, CurrentTime);
    XSync(xt, False);
    Result ours = MeasurePump(xt);
    Result gtk2 = MeasurePeer(KV_UI_LOOP_PEER_GTK2, xt);
    Result gtk3 = MeasurePeer(KV_UI_LOOP_PEER_GTK3, xt);
    // The toolkit's side of the key latency is this program as a peer too.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0)
    {
        self[length] = 0;
        const std::vector<double> keys =
            MeasureKeys({self, KV_UI_LOOP_PEER_GTK2, KV_UI_LOOP_PEER_GTK3}, xt);
        ours.keyMs = keys[0];
        gtk2.keyMs = keys[1];
        gtk3.keyMs = keys[2];
    }
    printf("one 200 x 200 window on one Xvfb; idle for %d s; %d key presses %d ms apart in %d turns of the three "
           "sides (each a process); bursts of %d XTEST motions, median of %d; a %d ms timer, %d periods\n",
           kIdleSeconds, kKeys, kKeyGapMs, kKeyTurns, kBurst, kRounds, kTimerMs, kTimerRuns - 1);
    printf("%-40s %12s %12s %12s %10s %10s   (> 1 faster)\n", "", "pump", "gtk2", "gtk3", "gtk2/pump", "gtk3/pump");
    Row("idle CPU over 10 s (ms)", "%.3f", ours.idleCpuMs, gtk2.idleCpuMs, gtk3.idleCpuMs, 1.0);
    Row("idle wake-ups over 10 s (thread)", "%.0f", ours.idleWakes, gtk2.idleWakes, gtk3.idleWakes, 1.0);
    Row("idle sleeps ended before the last post", "%.0f", ours.idleSleeps, -1, -1, 1.0);
    Row("key latency, median (ms)", "%.3f", ours.keyMs, gtk2.keyMs, gtk3.keyMs, 0.001);
    Row("burst until the last motion (ms)", "%.3f", ours.motionMs, gtk2.motionMs, gtk3.motionMs, 0.001);
    Row("16 ms timer: mean period (ms)", "%.3f", ours.timerPeriodMs, gtk2.timerPeriodMs, gtk3.timerPeriodMs, 0.001);
    Row("16 ms timer: mean error (ms)", "%.3f", ours.timerErrorMs, gtk2.timerErrorMs, gtk3.timerErrorMs, 0.001);
    printf("(* the pump's figure is below the floor and taken as the floor: 1 for counts and CPU ms, 0.001 ms "
           "for times)\n");
    XCloseDisplay(xt);
    return 0;
}

#else
#include <cstdio>
int main()
{
    std::printf("ui_loop_bench: skipped (no GTK 2, GTK 3 or XTEST to compare with)\n");
    return 0;
}
#endif
