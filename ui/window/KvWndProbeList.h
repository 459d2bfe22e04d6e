// The delete probes registered with one window, in registration order. Every
// access takes the probe lock of the menu global state, so handles may be
// attached and released on other threads while the window lives on the UI
// thread.
#pragma once

#include "core/KvArray.h"

class IKvWndDeleteProbe;
class KvWnd;

class KvWndProbeList
{
public:
    KvWndProbeList() = default;
    // Frees the list; whoever owns it has notified the probes first.
    ~KvWndProbeList();

    KvWndProbeList(const KvWndProbeList&) = delete;
    KvWndProbeList& operator=(const KvWndProbeList&) = delete;

    // Appends; a probe added twice is notified twice.
    void Add(IKvWndDeleteProbe* probe);
    // Removes the first entry equal to the probe, keeping the order of the
    // others; a probe that is not there is ignored.
    void Remove(IKvWndDeleteProbe* probe);
    // The same for a probe registered once (a call's KvWndDeleteProbe),
    // looked for from the end, where the probes of the calls on the stack
    // lie; a window's handles come before them.
    void RemoveSingle(IKvWndDeleteProbe* probe);
    int GetCount() const;

    // Tells every probe, in order, that the window is gone, re-reading the
    // count on each step, then frees the list. Holds the lock throughout, so
    // a probe released on another thread meanwhile waits and then finds its
    // window gone.
    void NotifyDeleted(KvWnd* window);

private:
    KvPointerArray<IKvWndDeleteProbe>* m_probes = nullptr;  // owned; made by the first Add
};
