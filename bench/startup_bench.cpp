// The installed program's start against a GTK 2 program of the same window
// (bench/startup_peer.c: 950 x 400, a six-column GtkTreeView, four buttons),
// each started several times on the same private Xvfb:
//  - first paint: from the exec until the top-level window of its title is
//    mapped and holds more than one colour (its content is drawn; the
//    window's own background is one), polled by captures every millisecond;
//    on a first start (a fresh home: for the program the first start of its
//    version, which registers its plug-ins) and on a later start (a home
//    that one start has used before);
//  - memory: the resident set once it has idled for a second after that
//    paint, and its peak (VmHWM) until then.
// Every ratio is peer / ours (> 1 faster, or smaller for memory). The
// program runs from an install tree made by cmake --install of the build.
// A plain program; the peer is a separate process measured the same way in
// the same run, its starts alternating with ours.
#if KV_STARTUP_BENCH
#include "KvBenchMemory.h"

#include "common/KvTestSupport.h"
#include "common/KvXvfb.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRuns = 5;

struct Sample
{
    double paintMs = -1;
    long idleKb = -1;
    long peakKb = -1;
};

// The mapped top-level window whose name is title; 0 when there is none.
Window FindWindow(Display* display, Window parent, const std::string& title)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && title == name &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (name)
            XFree(name);
        if (!found)
            found = FindWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the window holds more than one colour.
bool IsDrawn(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width < 2 || attributes.height < 2)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool drawn = false;
    for (int y = 0; y < attributes.height && !drawn; y += 3)
        for (int x = 0; x < attributes.width && !drawn; x += 3)
            drawn = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return drawn;
}

int g_errors = 0;
int CountError(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

// One start with HOME at home, until its window is drawn and a second after.
Sample Measure(Display* display, const std::vector<std::string>& command, const std::string& title,
               const std::string& home)
{
    Sample sample;
    setenv("HOME", home.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = kvtest::Spawn(command, kvtest::OutTo("/dev/null", true));
    if (pid < 0)
        return sample;
    const auto until = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until)
    {
        const Window window = FindWindow(display, DefaultRootWindow(display), title);
        if (window && IsDrawn(display, window))
        {
            sample.paintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            std::fprintf(stderr, "startup_bench: %s ended without a window\n", command[0].c_str());
            return sample;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    sample.idleKb = KvBenchStatusKb(status.c_str(), "VmRSS");
    sample.peakKb = KvBenchStatusKb(status.c_str(), "VmHWM");
    kvtest::Stop(pid);
    return sample;
}

struct Figures
{
    double min = -1;
    double median = -1;
};

Figures Summary(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.min = values.front();
    f.median = values[values.size() / 2];
    return f;
}

struct Side
{
    Side(const std::vector<std::string>& command, const std::string& title) : command(command), title(title) {}
    std::vector<std::string> command;
    std::string title;
    std::vector<double> firstPaint, laterPaint, firstIdleKb, laterIdleKb, peakKb;
    bool failed = false;
};

// One round of a side: a first start in a fresh home, then a later start in
// the same home.
void Round(Display* display, Side& side)
{
    kvtest::TempDir home("kvstartup");
    const Sample first = Measure(display, side.command, side.title, home.Path());
    const Sample later = Measure(display, side.command, side.title, home.Path());
    if (first.paintMs < 0 || later.paintMs < 0)
    {
        side.failed = true;
        return;
    }
    side.firstPaint.push_back(first.paintMs);
    side.laterPaint.push_back(later.paintMs);
    side.firstIdleKb.push_back(double(first.idleKb));
    side.laterIdleKb.push_back(double(later.idleKb));
    side.peakKb.push_back(double(std::max(first.peakKb, later.peakKb)));
}

void Line(const char* what, const std::vector<double>& ours, const std::vector<double>& peer, double scale,
          const char* unit)
{
    const Figures a = Summary(ours), b = Summary(peer);
    if (a.min < 0 || b.min <= 0)
    {
        std::printf("%-32s no figures\n", what);
        return;
    }
    std::printf("%-32s %9.1f %-2s %9.1f %-2s %9.1f %-2s %9.1f %-2s   %5.2f  %5.2f\n", what, a.min * scale, unit,
                a.median * scale, unit, b.min * scale, unit, b.median * scale, unit, b.min / a.min,
                b.median / a.median);
}

} // namespace

int main()
{
    kvtest::TempDir work("kvstartupbench");
    const std::string install = work.File("install/");
    if (kvtest::RunQuiet({"cmake", "--install", KV_BUILD_DIR, "--prefix", install}) != 0)
    {
        std::fprintf(stderr, "startup_bench: the build does not install\n");
        return 1;
    }
    kvtest::XvfbServer server(kvtest::XvfbOptions{1280, 1024, 24});
    if (!server.IsReady())
    {
        std::fprintf(stderr, "startup_bench: no Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    kvtest::ScopedDisplay scoped(server.Name());
    setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
    Display* display = XOpenDisplay(server.Name().c_str());
    if (!display)
        return 1;
    // Windows may go between the lookup and the capture.
    XSetErrorHandler(&CountError);

    Side ours({install + "QuorvaneDownloader"}, "Quorvane Downloader");
    Side peer({KV_STARTUP_PEER}, "Startup Peer");
    {
        // Warm-up: the files of both in the page cache before the first round.
        Side warm = ours;
        Round(display, warm);
        warm = peer;
        Round(display, warm);
    }
    for (int r = 0; r < kRuns && !ours.failed && !peer.failed; ++r)
    {
        if (r % 2 == 0)
        {
            Round(display, ours);
            Round(display, peer);
        }
        else
        {
            Round(display, peer);
            Round(display, ours);
        }
    }
    XCloseDisplay(display);
    std::printf("startup, %d rounds                     ours (min, median)       GTK 2 peer (min, median)   "
                "peer / ours, > 1 faster or smaller (min, median)\n",
                kRuns);
    Line("exec to first paint, first start", ours.firstPaint, peer.firstPaint, 1, "ms");
    Line("exec to first paint, later start", ours.laterPaint, peer.laterPaint, 1, "ms");
    Line("resident once idle, first start", ours.firstIdleKb, peer.firstIdleKb, 1.0 / 1024, "MB");
    Line("resident once idle, later start", ours.laterIdleKb, peer.laterIdleKb, 1.0 / 1024, "MB");
    Line("peak resident until idle", ours.peakKb, peer.peakKb, 1.0 / 1024, "MB");
    if (ours.failed || peer.failed)
        return 1;
    return 0;
}
#else
#include <cstdio>
int main()
{
    std::puts("startup_bench: built without GTK 2 or the program");
    return 0;
}
#endif
