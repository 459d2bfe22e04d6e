// The shared X test helper: every test that needs a real X server uses it.
//
//   kvtest::XvfbServer server;           // a private Xvfb, ready when IsReady()
//   kvtest::ScopedDisplay env(server.Name());  // DISPLAY for this scope only
//   Display* d = XOpenDisplay(server.Name().c_str());
//   Window w = kvtest::CreateTestWindow(d, 64, 32);   // mapped and viewable
//   ... draw into w ...
//   kvtest::XCapture shot = kvtest::CaptureWindow(d, w);   // XGetImage
//   shot.At(3, 4) == 0xFF0000              // pixels as 0x00RRGGBB
//
// GoogleTest programs derive their fixture from kvtest::XTest (common/KvXTest.h),
// which starts the server, sets DISPLAY around each test and closes the
// connections it handed out with Connect().
//
// Include these headers after the project's own: Xlib's macros (None, Bool,
// Status, ...) clash with names there.
//
// The server is started as `Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 WxHxD`
// (with -extension MIT-SHM when the options ask for no shared memory):
// it picks a free display itself and writes its number to descriptor 3 once
// it listens, so parallel test programs never collide on a display number;
// -noreset keeps it from resetting when the readiness check disconnects
// (a reset drops the next client). The helper then waits until a client
// connects. It ends the server by its process id (SIGTERM, then SIGKILL),
// and the server gets SIGTERM on its own if the test program dies first
// (started from the thread that stays alive, i.e. the main thread).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvtest {

// The screen the server offers.
struct XvfbOptions
{
    int width = 640;
    int height = 480;
    int depth = 24; // 8, 16, 24 or 32 (Xvfb's choices)
    // false: the server offers no shared memory (-extension MIT-SHM), as a
    // remote or older one
    bool sharedMemory = true;

    bool operator==(const XvfbOptions& o) const
    {
        return width == o.width && height == o.height && depth == o.depth && sharedMemory == o.sharedMemory;
    }
};

// Sets DISPLAY (or removes it for null) until the scope ends, then puts the
// previous value back.
class ScopedDisplay
{
public:
    explicit ScopedDisplay(const char* value)
    {
        if (const char* old = getenv("DISPLAY"))
        {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    explicit ScopedDisplay(const std::string& value) : ScopedDisplay(value.c_str()) {}
    ~ScopedDisplay()
    {
        if (m_had)
            setenv("DISPLAY", m_old.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// The full path of Xvfb on PATH; empty when it is not installed.
inline std::string FindXvfb()
{
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// A private Xvfb server, running from construction to destruction.
class XvfbServer
{
public:
    explicit XvfbServer(const XvfbOptions& options = XvfbOptions()) : m_options(options) { Start(); }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when Xvfb is installed at all; a test may skip without it.
    static bool IsAvailable() { return !FindXvfb().empty(); }

    // Listening and a client has connected.
    bool IsReady() const { return m_ready; }
    // Why it is not ready (with the end of the server's output).
    const std::string& Error() const { return m_error; }
    // The display name, e.g. ":3".
    const std::string& Name() const { return m_name; }
    pid_t Pid() const { return m_pid; }
    const XvfbOptions& Options() const { return m_options; }

private:
    void Start()
    {
        const std::string xvfb = FindXvfb();
        if (xvfb.empty())
        {
            m_error = "Xvfb is not installed";
            return;
        }
        char logName[] = "/tmp/kvxvfb-XXXXXX";
        // Both descriptors are moved above the three standard ones and 3: a
        // log that took 3 would be replaced by the pipe in the child, and
        // Xvfb's own messages (e.g. "server already running" for every taken
        // display it tries first) would then be read as the display number.
        const int logFd = AboveStandard(mkstemp(logName));
        if (logFd >= 0)
            m_log = logName;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
        {
            m_error = "pipe failed";
            if (logFd >= 0)
                close(logFd);
            return;
        }
        fds[0] = AboveStandard(fds[0]);
        fds[1] = AboveStandard(fds[1]);
        if (fds[0] < 0 || fds[1] < 0)
        {
            m_error = "pipe failed";
            for (int fd : {fds[0], fds[1], logFd})
                if (fd >= 0)
                    close(fd);
            return;
        }
        const std::string screen = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x" +
                                   std::to_string(m_options.depth);
        std::vector<std::string> args = {xvfb, "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                                         screen};
        if (!m_options.sharedMemory)
        {
            args.push_back("-extension");
            args.push_back("MIT-SHM");
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(126);
            // Every source lies above 3, so no dup2 below overwrites another's.
            if (dup2(fds[1], 3) != 3)
                _exit(126);
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0)
                dup2(null, 0);
            if (logFd >= 0)
            {
                dup2(logFd, 1);
                dup2(logFd, 2);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (logFd >= 0)
            close(logFd);
        if (m_pid < 0)
        {
            close(fds[0]);
            m_error = "fork failed";
            return;
        }
        const std::string number = ReadDisplayNumber(fds[0]);
        close(fds[0]);
        if (number.empty())
        {
            Fail("Xvfb reported no display");
            return;
        }
        m_name = ":" + number;
        // Listening is not yet serving; wait until a client gets through.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Display* d = XOpenDisplay(m_name.c_str()))
            {
                XCloseDisplay(d);
                m_ready = true;
                break;
            }
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!m_ready)
            Fail("no client could connect to " + m_name);
    }

    // The descriptor moved to 10 or above (close-on-exec); the old one is
    // closed. -1 stays -1, and so does a failed move.
    static int AboveStandard(int fd)
    {
        if (fd < 0)
            return -1;
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        close(fd);
        return moved;
    }

    // The digits Xvfb writes to descriptor 3, up to the line break; empty on
    // end of file or after the time-out.
    std::string ReadDisplayNumber(int fd)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return std::string();
            pollfd p = {fd, POLLIN, 0};
            const int n = poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::string();
            char buffer[32];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::string();
            text.append(buffer, static_cast<size_t>(got));
        }
        text.resize(text.find('\n'));
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return std::string();
        return text;
    }

    void Fail(const std::string& why)
    {
        Stop();
        m_error = why;
        std::string log;
        if (FILE* f = fopen(m_log.c_str(), "rb"))
        {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                log.append(buffer, n);
            fclose(f);
        }
        if (log.size() > 2000)
            log = log.substr(log.size() - 2000);
        if (!log.empty())
            m_error += "; Xvfb said:\n" + log;
    }

    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool ended = false;
            while (!ended && std::chrono::steady_clock::now() < deadline)
            {
                const pid_t r = waitpid(m_pid, nullptr, WNOHANG);
                ended = r == m_pid || (r < 0 && errno != EINTR);
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!ended)
            {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
        }
        m_ready = false;
        if (!m_log.empty())
        {
            unlink(m_log.c_str());
            m_log.clear();
        }
    }

    XvfbOptions m_options;
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_name;
    std::string m_error;
    std::string m_log;
};

// A plain top-level window, mapped and viewable when this returns (Xvfb has
// no window manager, so it sits at (x, y) unobscured); 0 on failure.
inline Window CreateTestWindow(Display* display, int width, int height, int x = 0, int y = 0)
{
    if (!display || width <= 0 || height <= 0)
        return 0;
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < deadline)
    {
        XEvent event;
        if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
            mapped = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XSelectInput(display, window, NoEventMask);
    XSync(display, False);
    if (!mapped)
    {
        XDestroyWindow(display, window);
        return 0;
    }
    return window;
}

// Pixels read back from a window with XGetImage.
struct XCapture
{
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<uint32_t> raw;   // the server's pixel values
    std::vector<uint32_t> rgb;   // the same as 0x00RRGGBB, 8 bits a channel

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    uint32_t RawAt(int x, int y) const { return raw[static_cast<size_t>(y) * width + x]; }
};

// One channel of a pixel value, widened or narrowed to 8 bits.
inline uint32_t XChannelTo8(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint32_t>((value * 255 + max / 2) / max);
}

// The rectangle (x, y, width, height) of a window (all of it for width or
// height -1), after everything sent so far has been drawn. Empty on failure.
inline XCapture CaptureWindow(Display* display, Window window, int x = 0, int y = 0, int width = -1,
                              int height = -1)
{
    XCapture shot;
    if (!display || !window)
        return shot;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return shot;
    if (width < 0)
        width = attributes.width - x;
    if (height < 0)
        height = attributes.height - y;
    if (width <= 0 || height <= 0)
        return shot;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return shot;
    const Visual* visual = attributes.visual;
    const bool trueColour = visual && (visual->c_class == TrueColor || visual->c_class == DirectColor);
    shot.width = width;
    shot.height = height;
    shot.depth = image->depth;
    shot.raw.resize(static_cast<size_t>(width) * height);
    shot.rgb.resize(shot.raw.size());
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            const size_t at = static_cast<size_t>(row) * width + column;
            shot.raw[at] = static_cast<uint32_t>(pixel);
            if (trueColour)
            {
                shot.rgb[at] = XChannelTo8(pixel, visual->red_mask) << 16 |
                               XChannelTo8(pixel, visual->green_mask) << 8 | XChannelTo8(pixel, visual->blue_mask);
            }
            else
            {
                XColor colour = {};
                colour.pixel = pixel;
                XQueryColor(display, attributes.colormap, &colour);
                shot.rgb[at] = static_cast<uint32_t>(colour.red >> 8) << 16 |
                               static_cast<uint32_t>(colour.green >> 8) << 8 | static_cast<uint32_t>(colour.blue >> 8);
            }
        }
    }
    XDestroyImage(image);
    return shot;
}

} // namespace kvtest
