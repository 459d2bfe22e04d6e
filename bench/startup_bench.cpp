// The installed program's start against a GTK 2 program of the same window
// (bench/startup_peer.c: 950 x 400, a six-column GtkTreeView, four buttons),
// each started several times on the same private Xvfb with a fresh home:
//  - first paint: from the exec until the top-level window of its title is
//    mapped and holds more than one colour (its content is drawn; the
//    window's own background is one), polled by captures every millisecond;
//  - memory: the peak resident set (VmHWM) once it has idled for a second
//    after that paint.
// Both ratios are ours / peer. The program runs from an install tree made
// by cmake --install of the build. A plain program; the peer is a separate
// process measured the same way in the same run.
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

Sample Measure(Display* display, const std::vector<std::string>& command, const std::string& title)
{
    Sample sample;
    kvtest::TempDir home("kvstartup");
    setenv("HOME", home.Path().c_str(), 1);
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
    sample.peakKb = KvBenchStatusKb(("/proc/" + std::to_string(pid) + "/status").c_str(), "VmHWM");
    kvtest::Stop(pid);
    return sample;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians over the runs; -1 when a run had no window.
Sample Run(Display* display, const std::vector<std::string>& command, const std::string& title)
{
    std::vector<double> paints, peaks;
    for (int i = 0; i < kRuns; ++i)
    {
        const Sample s = Measure(display, command, title);
        if (s.paintMs < 0 || s.peakKb < 0)
            return Sample();
        paints.push_back(s.paintMs);
        peaks.push_back(double(s.peakKb));
    }
    Sample median;
    median.paintMs = Median(paints);
    median.peakKb = long(Median(peaks));
    return median;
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

    const Sample ours = Run(display, {install + "QuorvaneDownloader"}, "Quorvane Downloader");
    const Sample peer = Run(display, {KV_STARTUP_PEER}, "Startup Peer");
    XCloseDisplay(display);
    std::printf("startup (median of %d runs)        ours        GTK 2 peer   ratio\n", kRuns);
    auto line = [](const char* what, double a, double b, const char* unit) {
        char ours[32] = "no window", theirs[32] = "no window", ratio[32] = "-";
        if (a >= 0)
            std::snprintf(ours, sizeof ours, "%.1f %s", a, unit);
        if (b >= 0)
            std::snprintf(theirs, sizeof theirs, "%.1f %s", b, unit);
        if (a >= 0 && b > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", a / b);
        std::printf("%-26s %12s %12s   %s\n", what, ours, theirs, ratio);
    };
    line("exec to first paint", ours.paintMs, peer.paintMs, "ms");
    line("peak resident once idle", double(ours.peakKb), double(peer.peakKb), "kB");
    if (ours.paintMs < 0 || peer.paintMs < 0)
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
