// The focus service of the UI service: the window or windowless control that
// holds the keyboard focus (a weak handle, or a wrapper of a foreign X
// window), kept in step with the X input focus. UI thread.
#pragma once

#include "ui/window/IKvUI.h"

#include <atomic>
#include <cstdint>

class KvUIFocus : public IKvUI::CFocus
{
public:
    // The service gives the display; not owned.
    explicit KvUIFocus(IKvUI* ui) : m_ui(ui) { NoteChange(); }
    ~KvUIFocus() override { NoteChange(); }

    // A stored focus that is being destroyed or is no window is dropped first.
    KvWndPtr GetFocus(bool activeOnly) override;
    KvWndPtr GetNativeFocus() override;
    bool IsFocus(const KvWndPtr& window, bool includeDescendants, bool activeOnly) override;
    KvCoreWnd* GetFocusedControl(const KvWndPtr& window) override;
    // The focus window again only sets the X input focus again; a window
    // that cannot be activated changes nothing.
    void SetFocus(const KvWndPtr& window) override;
    bool SyncWithNativeFocus() override;
    bool IsFocusWindow(KvWnd* window, bool includeDescendants, bool activeOnly) override;

    // True while SetFocus runs.
    bool IsBusy() const { return m_busy; }

    // Counts every focus service's changes of its focus, and the services'
    // making and ending: an answer read from a service holds while the
    // count stays the same.
    static uint64_t GetChangeCount() { return s_changes.load(std::memory_order_acquire); }
    // Whether a focus is stored, and the window object when a weak handle
    // holds it (null for a foreign window's handle or none).
    bool HasStoredFocus() const { return m_focus.IsValid(); }
    const KvWnd* GetWeakFocusObject() const
    {
        return m_focus.GetMode() == KvWndPtr::ModeWeak ? m_focus.Get() : nullptr;
    }

private:
    void SetNativeFocus(const KvWndPtr& window);
    // After the focus was written, never before.
    static void NoteChange() { s_changes.fetch_add(1, std::memory_order_acq_rel); }

    static inline std::atomic<uint64_t> s_changes{0};

    IKvUI* m_ui;
    KvWndPtr m_focus;
    bool m_busy = false;
};
