/*
 * Answers where a tracked X window lies and how large it is from a map keyed by display and window
 * id. Track puts in an unread entry, GetOrigin or GetSize fills it through Read at first need, and
 * OnEvent then corrects it from the numbers the events carry. The origin of a nested window is
 * added up through its tracked parents at each call, so a parent's move needs no change in its
 * children's entries. Read, OriginOf and Place work on entries in the map and need m_lock held by
 * their caller.
 */
#include "ui/window/KvXGeometry.h"

#include "ui/window/KvXPointer.h"

#include <iterator>

#include <X11/Xlib.h>
// XESetCloseDisplay; after the C++ headers, as it defines min and max.
#include <X11/Xlibint.h>

namespace {

// Tracked windows nest a few levels deep at most; a parent cycle must not hang.
const int kMaxDepth = 16;

int OnCloseDisplay(Display* display, XExtCodes*)
{
    // One after the other, never nested: the tracker takes its lock first
    // and then this cache's.
    KvXGeometry::Get().ForgetDisplay(display);
    KvXPointer::Get().ForgetDisplay(display);
    return 0;
}

}  // namespace

KvXGeometry& KvXGeometry::Get()
{
    static KvXGeometry cache;
    return cache;
}

void KvXGeometry::Track(_XDisplay* display, unsigned long window, unsigned long parent)
{
    if (!display || !window)
        return;
    WatchDisplay(display);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A fresh entry has read false, so tracking a window again drops its old numbers and the next
    // question goes to the server. The parent given here serves HasTrackedChild until Read puts in
    // the server's.
    Entry entry;
    entry.parent = parent;
    m_entries[Key{display, window}] = entry;
}

void KvXGeometry::WatchDisplay(_XDisplay* display)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The insert succeeds once per connection, so one hook is installed however often this is
    // called. ForgetDisplay takes the address out again; otherwise a later connection at the same
    // address would get no hook.
    if (!display || !m_watched.insert(display).second)
        return;
    if (XExtCodes* codes = XAddExtension(display))
        XESetCloseDisplay(display, codes->extension, &OnCloseDisplay);
}

bool KvXGeometry::IsTracked(_XDisplay* display, unsigned long window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_entries.count(Key{display, window}) != 0;
}

// Scans the whole map and finds direct children only: a tracked grandchild counts for its own
// parent, not for this window.
bool KvXGeometry::HasTrackedChild(_XDisplay* display, unsigned long window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const auto& entry : m_entries)
        if (entry.first.display == display && entry.second.parent == window)
            return true;
    return false;
}

void KvXGeometry::ForgetDisplay(_XDisplay* display)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_watched.erase(display);
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->first.display == display ? m_entries.erase(it) : std::next(it);
}

void KvXGeometry::Untrack(_XDisplay* display, unsigned long window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_entries.erase(Key{display, window});
}

// Clears the read flag alone, so the window stays tracked. While the flag is down OnEvent skips
// moves and resizes, as the next Read fetches everything anyway.
void KvXGeometry::Forget(_XDisplay* display, unsigned long window)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_entries.find(Key{display, window});
    if (found != m_entries.end())
        found->second.read = false;
}

int KvXGeometry::GetReadCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_reads;
}

bool KvXGeometry::Read(_XDisplay* display, unsigned long window, Entry& entry)
{
    Window root = 0, parent = 0, child = 0;
    Window* children = nullptr;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0, count = 0;
    // Each of the three requests is a round trip. The entry is written only after the last has
    // succeeded, so a failure leaves its old numbers and flags in place.
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) ||
        !XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    // XQueryTree is wanted for the parent alone, but the list of children it allocates must still
    // be freed.
    if (children)
        XFree(children);
    // Point (0, 0) of a window lies inside its border: a child of the root at x 10 with border 2
    // gives rootX 12.
    if (!XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child))
        return false;
    ++m_reads;
    entry.read = true;
    entry.root = root;
    entry.parent = parent;
    entry.x = x;
    entry.y = y;
    entry.border = int(border);
    entry.width = int(width);
    entry.height = int(height);
    entry.originKnown = true;
    entry.rootX = rootX;
    entry.rootY = rootY;
    return true;
}

bool KvXGeometry::OriginOf(_XDisplay* display, unsigned long window, KvPoint* origin, int depth)
{
    auto found = m_entries.find(Key{display, window});
    if (found == m_entries.end() || depth > kMaxDepth)
        return false;
    // The reference stays good through the recursion below, because neither Read nor OriginOf adds
    // or removes entries.
    Entry& entry = found->second;
    if (!entry.read && !Read(display, window, entry))
        return false;
    if (entry.parent != entry.root && m_entries.count(Key{display, entry.parent}))
    {
        KvPoint parent;
        // With the parent's inside at (100, 50) and this window at (10, 20) with border 1, the
        // origin is (111, 71). If the parent gives no answer, as at the depth limit, the window's
        // own root origin serves below.
        if (OriginOf(display, entry.parent, &parent, depth + 1))
        {
            *origin = KvPoint(parent.x + entry.x + entry.border, parent.y + entry.y + entry.border);
            return true;
        }
    }
    // Place clears originKnown while the parent is tracked. Once that parent is untracked the sum
    // is no longer possible, and the origin has to be read.
    if (!entry.originKnown && !Read(display, window, entry))
        return false;
    *origin = KvPoint(entry.rootX, entry.rootY);
    return true;
}

bool KvXGeometry::GetOrigin(_XDisplay* display, unsigned long window, KvPoint* origin)
{
    if (!display || !window || !origin)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return OriginOf(display, window, origin, 0);
}

bool KvXGeometry::GetSize(_XDisplay* display, unsigned long window, KvSize* size)
{
    if (!display || !window || !size)
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_entries.find(Key{display, window});
    if (found == m_entries.end())
        return false;
    Entry& entry = found->second;
    if (!entry.read && !Read(display, window, entry))
        return false;
    *size = KvSize(entry.width, entry.height);
    return true;
}

// Needs an entry that has been read, since it compares the parent with the stored root. The
// position and parent must already be the new ones.
void KvXGeometry::Place(_XDisplay* display, unsigned long window, Entry& entry)
{
    if (entry.parent == entry.root)
    {
        entry.originKnown = true;
        entry.rootX = entry.x + entry.border;
        entry.rootY = entry.y + entry.border;
    }
    else if (m_entries.count(Key{display, entry.parent}))
    {
        entry.originKnown = false;  // through the parent
    }
    else
    {
        // Inside a window of another program (a window manager's frame):
        // where that lies is the server's to say.
        Read(display, window, entry);
    }
}

void KvXGeometry::OnEvent(_XDisplay* display, const _XEvent& event)
{
    unsigned long window = 0;
    switch (event.type)
    {
    case ConfigureNotify:
        window = event.xconfigure.window;
        break;
    case ReparentNotify:
        window = event.xreparent.window;
        break;
    case GravityNotify:
        window = event.xgravity.window;
        break;
    case MapNotify:
        window = event.xmap.window;
        break;
    case DestroyNotify:
        window = event.xdestroywindow.window;
        break;
    default:
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_entries.find(Key{display, window});
    if (found == m_entries.end())
        return;
    Entry& entry = found->second;
    // The erase ends the life of entry, so nothing below may run for a destroyed window.
    if (event.type == DestroyNotify)
    {
        m_entries.erase(found);
        return;
    }
    if (event.type == MapNotify)
    {
        // Read once at every map: nothing was said of it while unmapped by
        // a window manager that reparents and places it meanwhile.
        Read(display, window, entry);
        return;
    }
    // An unread entry has no root for Place to compare with, and skipping the event loses nothing.
    if (!entry.read)
        return;  // read when next wanted
    switch (event.type)
    {
    case ConfigureNotify:
    {
        const XConfigureEvent& e = event.xconfigure;
        entry.width = e.width;
        entry.height = e.height;
        entry.border = e.border_width;
        // Only the size and border are common to both kinds of event. The position of a sent one
        // must not reach entry.x and entry.y, which are relative to the parent; a sent x of 200
        // with border 1 gives rootX 201.
        if (e.send_event)
        {
            // A window manager's word: root coordinates of the outer corner.
            if (!m_entries.count(Key{display, entry.parent}))
            {
                entry.originKnown = true;
                entry.rootX = e.x + e.border_width;
                entry.rootY = e.y + e.border_width;
            }
            break;
        }
        entry.x = e.x;
        entry.y = e.y;
        Place(display, window, entry);
        break;
    }
    case ReparentNotify:
        // The parent goes in first, because Place chooses its case by it.
        entry.parent = event.xreparent.parent;
        entry.x = event.xreparent.x;
        entry.y = event.xreparent.y;
        Place(display, window, entry);
        break;
    // The server moved the window because its parent was resized; its own size is unchanged.
    case GravityNotify:
        entry.x = event.xgravity.x;
        entry.y = event.xgravity.y;
        Place(display, window, entry);
        break;
    default:
        break;
    }
}
