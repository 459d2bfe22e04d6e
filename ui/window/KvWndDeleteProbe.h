// Delete probes: objects a window tells from its destructor that it is gone.
// A KvWndDeleteProbe guards a call out of a window (an event handler, a
// callback, a modal loop) that may delete the window; a window handle
// (KvWndPtr) is the other kind.
#pragma once

#include <atomic>

class KvWnd;

class IKvWndDeleteProbe
{
public:
    // Called once per registration, in registration order, by the window's
    // destructor while it holds the probe lock (GetMenuGlobalState): an
    // implementation only records the fact and calls nothing else.
    virtual void OnWindowDeleted(KvWnd* window) = 0;

protected:
    ~IKvWndDeleteProbe() = default;
};

// Lives on the stack of the guarded call:
//
//     KvWndDeleteProbe probe(this);
//     OnLButtonClick(point);
//     if (probe.IsDeleted())
//         return;  // touch nothing of the window
class KvWndDeleteProbe : public IKvWndDeleteProbe
{
public:
    // Registers with the window (a null window guards nothing).
    explicit KvWndDeleteProbe(KvWnd* window);
    // Unregisters unless the window is gone.
    ~KvWndDeleteProbe();

    KvWndDeleteProbe(const KvWndDeleteProbe&) = delete;
    KvWndDeleteProbe& operator=(const KvWndDeleteProbe&) = delete;

    bool IsDeleted() const { return m_deleted.load(std::memory_order_acquire); }
    // The guarded window; not to be used once IsDeleted.
    KvWnd* GetWindow() const { return m_window; }

    void OnWindowDeleted(KvWnd* window) override;

private:
    KvWnd* m_window = nullptr;  // not owned
    std::atomic<bool> m_deleted{false};
};
