// The focus service of the UI service: the window or windowless control that
// holds the keyboard focus (a weak handle, or a wrapper of a foreign X
// window), kept in step with the X input focus. UI thread.
#pragma once

#include "ui/window/IKvUI.h"

class KvUIFocus : public IKvUI::CFocus
{
public:
    // The service gives the display; not owned.
    explicit KvUIFocus(IKvUI* ui) : m_ui(ui) {}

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

private:
    void SetNativeFocus(const KvWndPtr& window);

    IKvUI* m_ui;
    KvWndPtr m_focus;
    bool m_busy = false;
};
