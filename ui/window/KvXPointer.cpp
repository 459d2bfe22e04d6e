/*
 * Keeps, for each display, the last pointer position and the tracked window beneath it. OnEvent
 * takes both from pointer events, and Query asks the server where events cannot tell. The getters
 * query only while the state is unknown, whereas Refresh does so each time. KvXGeometry supplies
 * which windows are tracked and where they lie, and it is called with this tracker's lock held, so
 * the tracker must not be called with the geometry lock held.
 */
#include "ui/window/KvXPointer.h"

#include "ui/window/KvXGeometry.h"

#include <X11/Xlib.h>

namespace {

// Windows of ours nest a few levels deep at most.
const int kMaxDepth = 8;

}  // namespace

KvXPointer& KvXPointer::Get()
{
    static KvXPointer tracker;
    return tracker;
}

int KvXPointer::GetQueryCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queries;
}

// False for an untracked window, as GetOrigin then fails. An origin of (100, 50) and a size of 300
// by 200 make the rectangle (100, 50, 400, 250).
bool KvXPointer::Contains(_XDisplay* display, unsigned long window, const KvPoint& root)
{
    KvPoint origin;
    KvSize size;
    KvXGeometry& geometry = KvXGeometry::Get();
    return geometry.GetOrigin(display, window, &origin) && geometry.GetSize(display, window, &size) &&
           KvRect(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy).Contains(root);
}

// The caller holds m_lock. The reference stays valid while other displays are added, as an
// unordered_map keeps its elements in place, and ends with ForgetDisplay.
KvXPointer::State& KvXPointer::StateOf(_XDisplay* display)
{
    auto found = m_states.find(display);
    if (found != m_states.end())
        return found->second;
    KvXGeometry::Get().WatchDisplay(display);
    return m_states[display];
}

bool KvXPointer::Query(_XDisplay* display, State& state)
{
    // Counts calls of this method, not round trips: the walk down below may make several.
    ++m_queries;
    KvXGeometry& geometry = KvXGeometry::Get();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    const bool sameScreen =
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask) != 0;
    // The state counts as known even when the pointer is on another screen. The position is then
    // relative to that screen's root, no window is under it, and the getters do not ask again by
    // themselves.
    state.known = true;
    state.root = KvPoint(rootX, rootY);
    state.under = 0;
    if (!sameScreen)
        return false;
    // Down from the top-level window (or a window manager's frame) under
    // the pointer to the deepest tracked window there.
    for (int depth = 0; child && depth < kMaxDepth; ++depth)
    {
        // Untracked windows, such as a frame, are passed through without being recorded. If
        // nothing deeper is tracked, the last tracked window found stays the answer.
        if (geometry.IsTracked(display, child))
        {
            state.under = child;
            // Without a tracked direct child the walk can end here, which saves a round trip.
            if (!geometry.HasTrackedChild(display, child))
                break;
        }
        Window inner = 0;
        if (!XQueryPointer(display, child, &root, &inner, &rootX, &rootY, &x, &y, &mask))
            break;
        child = inner;
    }
    return true;
}

// True whenever the arguments are valid, even if Query found the pointer on another screen;
// Refresh is the one that reports that.
bool KvXPointer::GetPosition(_XDisplay* display, KvPoint* root)
{
    if (!display || !root)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    State& state = StateOf(display);
    if (!state.known)
        Query(display, state);
    *root = state.root;
    return true;
}

unsigned long KvXPointer::GetWindowUnder(_XDisplay* display)
{
    if (!display)
        return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    State& state = StateOf(display);
    if (!state.known)
        Query(display, state);
    return state.under;
}

bool KvXPointer::Refresh(_XDisplay* display, KvPoint* root)
{
    if (!display)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    State& state = StateOf(display);
    const bool answered = Query(display, state);
    // The position is handed out even when the result is false.
    if (root)
        *root = state.root;
    return answered;
}

void KvXPointer::ForgetDisplay(_XDisplay* display)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_states.erase(display);
}

void KvXPointer::OnEvent(_XDisplay* display, const _XEvent& event)
{
    unsigned long window = 0;
    int x = 0, y = 0;
    KvPoint root;
    switch (event.type)
    {
    case MotionNotify:
        // On another screen x and y do not refer to the event window, so the event is dropped and
        // the state kept.
        if (!event.xmotion.same_screen)
            return;
        window = event.xmotion.window;
        x = event.xmotion.x;
        y = event.xmotion.y;
        root = KvPoint(event.xmotion.x_root, event.xmotion.y_root);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!event.xbutton.same_screen)
            return;
        window = event.xbutton.window;
        x = event.xbutton.x;
        y = event.xbutton.y;
        root = KvPoint(event.xbutton.x_root, event.xbutton.y_root);
        break;
    case EnterNotify:
    case LeaveNotify:
    {
        // A grab's crossings come while the pointer stays where it is.
        const XCrossingEvent& e = event.xcrossing;
        if (e.mode != NotifyNormal || !e.same_screen)
            return;
        if (event.type == LeaveNotify)
        {
            // Into a child: the child's EnterNotify follows. Anywhere else the
            // pointer is over no window of ours that tells where it goes.
            if (e.detail == NotifyInferior)
                return;
            // Known with under 0 lets GetWindowUnder answer 0 without asking the server.
            std::lock_guard<std::mutex> hold(m_lock);
            State& state = StateOf(display);
            state.known = true;
            state.root = KvPoint(e.x_root, e.y_root);
            state.under = 0;
            return;
        }
        window = e.window;
        x = e.x;
        y = e.y;
        root = KvPoint(e.x_root, e.y_root);
        break;
    }
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
    case ConfigureNotify:
    {
        window = event.type == MapNotify       ? event.xmap.window
                 : event.type == UnmapNotify   ? event.xunmap.window
                 : event.type == DestroyNotify ? event.xdestroywindow.window
                                               : event.xconfigure.window;
        std::lock_guard<std::mutex> hold(m_lock);
        // Looks the state up without StateOf, so a structure event neither creates a state nor
        // starts a watch.
        auto found = m_states.find(display);
        if (found == m_states.end() || !found->second.known)
            return;  // asked when first wanted
        State& state = found->second;
        bool ask = false;
        // A newly mapped window may cover the pointer wherever it lies. A moved one matters if it
        // was under the pointer or now contains it, which is why KvXGeometry must have seen the
        // event first. For an unmap or destruction the stored id is compared, since a destroyed
        // window is no longer tracked by then.
        if (event.type == MapNotify)
            ask = KvXGeometry::Get().IsTracked(display, window);
        else if (event.type == ConfigureNotify)
            ask = state.under == window ||
                  (KvXGeometry::Get().IsTracked(display, window) && Contains(display, window, state.root));
        else
            ask = state.under == window;
        if (ask)
            Query(display, state);
        return;
    }
    default:
        return;
    }
    // A pointer event: where it happened, and whether that was inside the
    // window (a press holds the pointer's events for its window while it is
    // dragged outside).
    KvSize size;
    // For a window 100 wide, x 99 is inside, while 100 or a drag to -5 is outside. An untracked
    // window has no size here and so counts as outside.
    const bool inside = KvXGeometry::Get().GetSize(display, window, &size) && x >= 0 && y >= 0 && x < size.cx &&
                        y < size.cy;
    std::lock_guard<std::mutex> hold(m_lock);
    State& state = StateOf(display);
    state.known = true;
    state.root = root;
    state.under = inside ? window : 0;
}
