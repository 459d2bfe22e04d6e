// Where the pointer is, as the pointer events of this program's windows show
// it: every motion, press, release and crossing carries the position on the
// root and the window it happened in, so paints and pointer moves need not
// ask the server (XQueryPointer). Once the pointer has left our windows (a
// LeaveNotify) the position is the one it left at and no window of ours is
// under it; where it goes next only the server knows. The server is asked
// while nothing is known, when a window of ours is mapped, unmapped or moved
// where the pointer may be, and when a caller wants the position now
// (Refresh: the leave poll and the timers that follow a pointer outside our
// windows).
//
// Positions are X pixels on the root; the window under the pointer is a
// window tracked by KvXGeometry (0: none of ours, as far as is known).
// Threads: every member takes the tracker's lock.
#pragma once

#include "core/KvRect.h"

#include <mutex>
#include <unordered_map>

struct _XDisplay;
union _XEvent;

class KvXPointer
{
public:
    static KvXPointer& Get();

    // The last known position; read from the server when none is known.
    bool GetPosition(_XDisplay* display, KvPoint* root);
    // The tracked window the pointer is over; 0 when none is.
    unsigned long GetWindowUnder(_XDisplay* display);
    // Asks the server now; false when it cannot say.
    bool Refresh(_XDisplay* display, KvPoint* root);
    // Follows pointer and crossing events, and maps, unmaps, moves and
    // destruction of tracked windows; call after KvXGeometry::OnEvent.
    void OnEvent(_XDisplay* display, const _XEvent& event);
    // The display was closed (called by KvXGeometry's watch).
    void ForgetDisplay(_XDisplay* display);

    // The number of times the server was asked (for tests).
    int GetQueryCount();

private:
    struct State
    {
        bool known = false;
        KvPoint root;
        unsigned long under = 0;
    };
    bool Query(_XDisplay* display, State& state);
    // The display's state, made (and the display watched) when missing.
    State& StateOf(_XDisplay* display);
    // Whether the root point lies in the tracked window.
    static bool Contains(_XDisplay* display, unsigned long window, const KvPoint& root);

    std::mutex m_lock;
    std::unordered_map<_XDisplay*, State> m_states;
    int m_queries = 0;
};
