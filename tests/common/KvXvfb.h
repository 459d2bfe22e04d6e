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
// The server is started as `Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 WxHxD`:
// it picks a free display itself and writes its number to descriptor 3 once
// it listens, so parallel test programs never collide on a display number;
// -noreset keeps it from resetting when the readiness check disconnects
// (a reset drops the next client). The helper then waits until a client
// connects. It ends the server by its process id (SIGTERM, then SIGKILL),
// and the server gets SIGTERM on its own if the test program dies first
// (started from the thread that stays alive, i.e. the main thread).
// Compiled into the tests' support library (tests/common/CMakeLists.txt).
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

    bool operator==(const XvfbOptions& o) const
    {
        return width == o.width && height == o.height && depth == o.depth;
    }
};

// Sets DISPLAY (or removes it for null) until the scope ends, then puts the
// previous value back.
class ScopedDisplay
{
public:
    explicit ScopedDisplay(const char* value);
    explicit ScopedDisplay(const std::string& value) : ScopedDisplay(value.c_str()) {}
    ~ScopedDisplay();
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// The full path of Xvfb on PATH; empty when it is not installed.
std::string FindXvfb();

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
    void Start();
    // The descriptor moved to 10 or above (close-on-exec); the old one is
    // closed. -1 stays -1, and so does a failed move.
    static int AboveStandard(int fd);
    // The digits Xvfb writes to descriptor 3, up to the line break; empty on
    // end of file or after the time-out.
    std::string ReadDisplayNumber(int fd);
    void Fail(const std::string& why);
    void Stop();

    XvfbOptions m_options;
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_name;
    std::string m_error;
    std::string m_log;
};

// A plain top-level window, mapped and viewable when this returns (Xvfb has
// no window manager, so it sits at (x, y) unobscured); 0 on failure.
Window CreateTestWindow(Display* display, int width, int height, int x = 0, int y = 0);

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
uint32_t XChannelTo8(unsigned long pixel, unsigned long mask);

// The rectangle (x, y, width, height) of a window (all of it for width or
// height -1), after everything sent so far has been drawn. Empty on failure.
XCapture CaptureWindow(Display* display, Window window, int x = 0, int y = 0, int width = -1, int height = -1);

} // namespace kvtest
