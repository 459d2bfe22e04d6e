// The shared X test helper of KvXvfb.h.
#include "common/KvXvfb.h"

namespace kvtest {

ScopedDisplay::ScopedDisplay(const char* value)
{
    // The old value is copied because a later setenv may invalidate the pointer that getenv
    // returned. m_had tells an unset DISPLAY from one set to an empty string, so the destructor
    // can restore either state.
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

ScopedDisplay::~ScopedDisplay()
{
    if (m_had)
        setenv("DISPLAY", m_old.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string FindXvfb()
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
        // An empty PATH entry has end equal to start and would give "/Xvfb" in the root folder, so
        // it is passed over: ":/bin" tries only /bin/Xvfb.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// Returns with either m_ready true or m_error set. The parent makes a log and a pipe, forks, reads
// the display number from the pipe and then tries real connections. Until the child runs, each
// early return closes the descriptors opened so far; after that, failures go through Fail(), which
// ends the child first.
void XvfbServer::Start()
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
    // The log is optional: with no descriptor for it, the server keeps the standard output and
    // error it inherits.
    if (logFd >= 0)
        m_log = logName;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of Xvfb. Only the copy that dup2 makes at 3 survives
    // the exec, since dup2 clears the flag on the copy.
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
    // The argument vector is built before the fork because allocating memory in the child would
    // not be async-signal-safe. Its pointers lead into args, so args must not change from here on.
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
        // If the parent died before prctl took effect, its death signal will never come. The
        // changed parent id shows this, and the child ends by itself.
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
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which then reads end of file from the pipe.
        _exit(127);
    }
    // The parent has to drop its own write end. Otherwise a server that dies without writing would
    // not show as end of file, and the read would last its full 30 seconds.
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
        // A server that has already ended is reaped here. Setting m_pid to -1 keeps Stop() from
        // signalling a process id that may since belong to another process.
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

int XvfbServer::AboveStandard(int fd)
{
    if (fd < 0)
        return -1;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

std::string XvfbServer::ReadDisplayNumber(int fd)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The number may arrive in pieces, so text is gathered up to the line break: "1" followed by
    // "2\n" gives "12".
    while (text.find('\n') == std::string::npos)
    {
        // The time left is worked out anew on each pass, so interrupted calls and partial reads
        // cannot stretch the 30 seconds.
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

void XvfbServer::Fail(const std::string& why)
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

// Runs from the destructor and also from Fail(), so it must bear being called twice: once m_pid is
// -1 and m_log is empty, nothing is left to signal or unlink.
void XvfbServer::Stop()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline)
        {
            const pid_t r = waitpid(m_pid, nullptr, WNOHANG);
            // waitpid gives 0 while the server still runs. An error other than EINTR means there
            // is no such child to wait for, so it counts as ended too.
            ended = r == m_pid || (r < 0 && errno != EINTR);
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended)
        {
            // SIGKILL cannot be caught or ignored, so the wait without a time limit is acceptable
            // here; it also reaps the process.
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

Window CreateTestWindow(Display* display, int width, int height, int x, int y)
{
    if (!display || width <= 0 || height <= 0)
        return 0;
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
    // The events must be selected before the window is mapped, or MapNotify could be missed and
    // the loop would wait its full ten seconds.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < deadline)
    {
        XEvent event;
        // This check does not block, so the deadline holds. It also flushes the queued map request
        // and leaves events of other kinds in the queue.
        if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
            mapped = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Later structure events would mix with those a test selects itself, so the selection is taken
    // back before the window is handed out.
    XSelectInput(display, window, NoEventMask);
    XSync(display, False);
    if (!mapped)
    {
        XDestroyWindow(display, window);
        return 0;
    }
    return window;
}

// Shifts the channel down to bit 0 and scales it to 0..255, with max / 2 added to round to the
// nearest value. Red mask 0xF800 gives shift 11 and max 31, so a channel value of 16 becomes (4080
// + 15) / 31 = 132 and 31 becomes 255. The mask's bits must be contiguous. A zero mask returns
// early because the loop would find no set bit.
uint32_t XChannelTo8(unsigned long pixel, unsigned long mask)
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

XCapture CaptureWindow(Display* display, Window window, int x, int y, int width, int height)
{
    XCapture shot;
    if (!display || !window)
        return shot;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return shot;
    // A negative size means the rest of the window: x = 10 in a window 64 wide gives 54. An x at
    // or past the edge gives 0 or less and so an empty capture.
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
                // In the other visual classes the pixel is an index into the colormap, so the
                // server is asked for its colour, one round trip per pixel. XColor channels have
                // 16 bits; the shift keeps the upper 8, so 0xFFFF becomes 0xFF.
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
