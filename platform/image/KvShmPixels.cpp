#include "platform/image/KvShmPixels.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unordered_map>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
// XESetCloseDisplay; after the C++ headers, as it defines min and max.
#include <X11/Xlibint.h>

namespace kvimage {

struct KvShmPixels::DisplayState
{
    bool usable = false;
    bool closed = false; // XCloseDisplay ran: the server let go of every segment itself
    int major = 0;       // the extension's request code
};

namespace {

std::mutex g_stateLock;
std::unordered_map<Display*, std::shared_ptr<KvShmPixels::DisplayState>> g_states;

bool SwitchedOff()
{
    const char* value = getenv("KV_IMAGE_NO_SHM");
    return value && *value && strcmp(value, "0") != 0;
}

int HostByteOrder()
{
    const uint32_t probe = 1;
    uint8_t first;
    memcpy(&first, &probe, 1);
    return first ? LSBFirst : MSBFirst;
}

int OnCloseDisplay(Display* display, XExtCodes*)
{
    std::lock_guard<std::mutex> hold(g_stateLock);
    auto found = g_states.find(display);
    if (found != g_states.end())
    {
        found->second->closed = true;
        g_states.erase(found);
    }
    return 0;
}

// Errors of the attach are caught: a server that cannot reach our memory (on
// another machine) answers it with one, and the default handler would end
// the program. Other errors go on to the handler that was installed.
std::mutex g_trapLock;
Display* g_trapDisplay = nullptr;
int g_trapMajor = 0;
bool g_trapFailed = false;
XErrorHandler g_previousHandler = nullptr;

int TrapAttachError(Display* display, XErrorEvent* error)
{
    if (display == g_trapDisplay && error->request_code == g_trapMajor)
    {
        g_trapFailed = true;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

bool AttachCaught(Display* display, int major, XShmSegmentInfo* info)
{
    std::lock_guard<std::mutex> hold(g_trapLock);
    // Errors of earlier requests reach the handler they were meant for.
    XSync(display, False);
    g_trapDisplay = display;
    g_trapMajor = major;
    g_trapFailed = false;
    g_previousHandler = XSetErrorHandler(&TrapAttachError);
    const Status sent = XShmAttach(display, info);
    XSync(display, False);
    XSetErrorHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_trapDisplay = nullptr;
    return sent && !g_trapFailed;
}

// A segment of size bytes, attached here read-write and by the server read-only,
// and marked for removal so that it goes when both have let go of it.
bool MakeSegment(Display* display, int major, size_t size, XShmSegmentInfo* info)
{
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1))
    {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    info->shmid = id;
    info->shmaddr = static_cast<char*>(data);
    info->readOnly = True;
    const bool attached = AttachCaught(display, major, info);
    shmctl(id, IPC_RMID, nullptr);
    if (!attached)
    {
        shmdt(data);
        return false;
    }
    return true;
}

void Probe(Display* display, KvShmPixels::DisplayState& state)
{
    int event = 0, error = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (SwitchedOff() || !XQueryExtension(display, "MIT-SHM", &state.major, &event, &error) ||
        !XShmQueryVersion(display, &major, &minor, &pixmaps) || ImageByteOrder(display) != HostByteOrder())
        return;
    XShmSegmentInfo info = {};
    if (!MakeSegment(display, state.major, 4096, &info))
        return;
    XShmDetach(display, &info);
    XSync(display, False);
    shmdt(info.shmaddr);
    state.usable = true;
}

std::shared_ptr<KvShmPixels::DisplayState> StateOf(Display* display)
{
    std::lock_guard<std::mutex> hold(g_stateLock);
    std::shared_ptr<KvShmPixels::DisplayState>& state = g_states[display];
    if (!state)
    {
        state = std::make_shared<KvShmPixels::DisplayState>();
        if (XExtCodes* codes = XAddExtension(display))
            XESetCloseDisplay(display, codes->extension, &OnCloseDisplay);
        Probe(display, *state);
    }
    return state;
}

} // namespace

bool KvShmPixels::IsUsable(_XDisplay* display)
{
    return display && StateOf(display)->usable;
}

std::unique_ptr<KvShmPixels> KvShmPixels::Create(_XDisplay* display, int width, int height, int stride)
{
    // The server takes rows packed at 32 bits a pixel.
    if (!display || width <= 0 || height <= 0 || stride != width * 4)
        return nullptr;
    std::shared_ptr<DisplayState> state = StateOf(display);
    if (!state->usable)
        return nullptr;
    XShmSegmentInfo info = {};
    if (!MakeSegment(display, state->major, size_t(stride) * size_t(height), &info))
        return nullptr;
    std::unique_ptr<KvShmPixels> pixels(new KvShmPixels());
    pixels->m_display = display;
    pixels->m_state = state;
    pixels->m_id = info.shmid;
    pixels->m_seg = info.shmseg;
    pixels->m_data = reinterpret_cast<uint8_t*>(info.shmaddr);
    pixels->m_width = width;
    pixels->m_height = height;
    return pixels;
}

KvShmPixels::~KvShmPixels()
{
    bool closed;
    {
        std::lock_guard<std::mutex> hold(g_stateLock);
        closed = m_state->closed;
    }
    if (!closed)
    {
        XShmSegmentInfo info = {m_seg, m_id, reinterpret_cast<char*>(m_data), True};
        // A put still queued reads the segment first: the server detaches
        // after it, and the memory lives until both sides let go.
        XShmDetach(m_display, &info);
        XFlush(m_display);
    }
    shmdt(m_data);
}

bool KvShmPixels::Put(unsigned long drawable, _XGC* gc, void* visual, int depth, int sourceX, int sourceY, int width,
                      int height, int x, int y)
{
    {
        std::lock_guard<std::mutex> hold(g_stateLock);
        if (m_state->closed)
            return false;
    }
    XShmSegmentInfo info = {m_seg, m_id, reinterpret_cast<char*>(m_data), True};
    XImage* image = XShmCreateImage(m_display, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap,
                                    info.shmaddr, &info, static_cast<unsigned>(m_width),
                                    static_cast<unsigned>(m_height));
    if (!image)
        return false;
    const bool packed = image->bits_per_pixel == 32 && image->bytes_per_line == m_width * 4;
    if (packed)
    {
        const unsigned long serial = NextRequest(m_display);
        // The completion event tells Xlib (and so WaitUntilRead) that the
        // server is done with the pixels, without a round trip.
        XShmPutImage(m_display, drawable, gc, image, sourceX, sourceY, x, y, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        m_pendingSerial = serial;
        m_pending = true;
        XFlush(m_display);
    }
    XFree(image); // the struct only: the pixels and the segment are ours
    return packed;
}

void KvShmPixels::WaitUntilRead()
{
    if (!m_pending)
        return;
    {
        std::lock_guard<std::mutex> hold(g_stateLock);
        if (m_state->closed)
        {
            m_pending = false;
            return;
        }
    }
    const unsigned long serial = m_pendingSerial;
    if (long(LastKnownRequestProcessed(m_display) - serial) < 0)
        XSync(m_display, False);
    m_pending = false;
}

} // namespace kvimage
