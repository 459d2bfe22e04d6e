// Where this program's X windows lie, kept from the events the server sends
// them instead of asked for each time: a window's origin on the root and its
// size are read once (when first wanted, and again when it is mapped) and
// then follow its ConfigureNotify and ReparentNotify events, so that
// converting a pointer position or asking a window's client rectangle costs
// no round trip.
//
// Only windows registered with Track are kept: windows that select the
// structure events (StructureNotifyMask), whose every move reaches the event
// loop. For any other window the answer is false and the caller asks the
// server as before. Origins follow the ICCCM: a reparenting window manager
// moving the frame sends the client a synthetic ConfigureNotify in root
// coordinates; a window inside another tracked window takes its origin from
// that window's. Positions and sizes are X pixels.
//
// Threads: windows of other threads' displays use it too; every member takes
// the cache's lock.
#pragma once

#include "core/KvRect.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

struct _XDisplay;
union _XEvent;

class KvXGeometry
{
public:
    // The process's cache.
    static KvXGeometry& Get();

    // The window (a child of parent) sends its events to this program from
    // now on.
    void Track(_XDisplay* display, unsigned long window, unsigned long parent);
    bool IsTracked(_XDisplay* display, unsigned long window);
    // Whether a tracked window lies inside this one.
    bool HasTrackedChild(_XDisplay* display, unsigned long window);
    // When the display is closed, what this cache and the pointer tracker
    // keep of it goes (a new connection may get its address).
    void WatchDisplay(_XDisplay* display);
    // Every window of the display goes (its watch calls it at the close).
    void ForgetDisplay(_XDisplay* display);
    // What is kept of the window goes (it was destroyed, or its id given up).
    void Untrack(_XDisplay* display, unsigned long window);
    // A move, resize or reparent was asked of the server for the window: what
    // is kept of it is read again when next wanted.
    void Forget(_XDisplay* display, unsigned long window);

    // The origin of the window's inside on the root window; the size of its
    // inside. False for a window that is not tracked or cannot be read.
    bool GetOrigin(_XDisplay* display, unsigned long window, KvPoint* origin);
    bool GetSize(_XDisplay* display, unsigned long window, KvSize* size);

    // Follows ConfigureNotify, ReparentNotify, MapNotify and DestroyNotify
    // of tracked windows; every other event changes nothing.
    void OnEvent(_XDisplay* display, const _XEvent& event);

    // The number of windows read from the server so far (for tests).
    int GetReadCount();

private:
    struct Key
    {
        _XDisplay* display;
        unsigned long window;
        bool operator==(const Key& o) const { return display == o.display && window == o.window; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.display) ^ (std::hash<unsigned long>()(k.window) * 31);
        }
    };
    struct Entry
    {
        bool read = false;       // geometry known (from the server or an event)
        unsigned long root = 0;  // the root window of its screen
        unsigned long parent = 0;
        int x = 0, y = 0;        // the outer corner in the parent
        int border = 0;
        int width = 0, height = 0;
        bool originKnown = false;  // rootX, rootY hold the inside's origin on the root
        int rootX = 0, rootY = 0;
    };

    // Reads the window's geometry, parent and origin from the server.
    bool Read(_XDisplay* display, unsigned long window, Entry& entry);
    // The origin, through a tracked parent when there is one; depth guards
    // against a parent cycle.
    bool OriginOf(_XDisplay* display, unsigned long window, KvPoint* origin, int depth);
    // After a change of position or parent: the origin from the event when
    // the parent is the root, through the parent when it is tracked, else
    // read again.
    void Place(_XDisplay* display, unsigned long window, Entry& entry);


    std::recursive_mutex m_lock;
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    std::unordered_set<_XDisplay*> m_watched;
    int m_reads = 0;
};
