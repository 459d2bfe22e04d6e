// The native message window: a native window registered in the UI service's
// window pool under its X id (so the event loop finds it), with a message
// procedure. Posted messages for it are dropped when it loses its id.
#pragma once

#include "ui/window/KvBasicWnd.h"

class KvMessageWnd : public KvBasicWnd
{
public:
    KV_DECLARE_WND_CLASS(KvMessageWnd, KvBasicWnd)

    KvMessageWnd() = default;
    // Leaves the pool (a deleted window must not receive events).
    ~KvMessageWnd() override;

    // Moves the pool entry from the old id to the new one.
    void AttachHandle(KvNativeId id) override;
    // Keeps the message as the current one while WindowProc runs.
    intptr_t HandleMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    // The callback table's answer; KV_WM_GET_WINDOW_OBJECT answers this object.
    virtual intptr_t WindowProc(unsigned message, intptr_t wParam, intptr_t lParam);
    virtual bool DefWindowProc() { return DefaultHandler() != 0; }
    // The window manager's close request destroys the window (every native
    // window class below inherits this).
    void OnClose() override { DestroyWindow(); }
    // Sets the pointer shape for the point under the pointer; false here.
    virtual bool UpdateCursor() { return false; }
    // Attaches an id made elsewhere.
    virtual bool CreateMessageWindow(KvNativeId id);

    unsigned GetCurrentMessage() const { return m_message; }
    intptr_t GetCurrentWParam() const { return m_wParam; }
    intptr_t GetCurrentLParam() const { return m_lParam; }

private:
    void LeavePool();

    unsigned m_message = 0;
    intptr_t m_wParam = 0;
    intptr_t m_lParam = 0;
};
