// The event loop of the UI service, the main loop of every program: Pump
// runs due timers, sleeps 5 ms at a time while no event is queued, and hands
// each queued X event to the window that the pool maps its X window to.
//
// Client messages are taken only in two forms: WM_PROTOCOLS with
// WM_DELETE_WINDOW (OnClose), and the posted-message atom with the id of an
// entry queued in this process for that very window (OnMessage with the
// entry's message and parameters). Every other client message is dropped,
// so no number or pointer is ever taken from another client. UI thread.
#pragma once

#include "ui/window/IKvUI.h"

class KvUIMessageLoop : public IKvUI::CMessageLoop
{
public:
    // None of the three is owned.
    KvUIMessageLoop(IKvUI* ui, IKvUI::CWndPool* pool, KvCmdManager* cmdManager);

    void SetMessageFilter(IKvUI::IMessageFilter* filter) override { m_filter = filter; }
    // Timers run once before each batch; the batch is the count queued when
    // it starts, and it ends early when a nested loop has taken its events.
    bool Pump(KvMsg* msg) override;
    bool PreTranslateMessage(KvMsg* msg, KvNativeId stopWindow, bool useFilter) override;
    void DispatchMessage(KvMsg* msg) override;

    enum { IdleSleepMs = 5 };

private:
    void DispatchClientMessage(KvWnd* window, KvMsg* msg);
    void DispatchKey(KvWnd* window, KvMsg* msg);

    IKvUI* m_ui;
    IKvUI::CWndPool* m_pool;
    KvCmdManager* m_cmdManager;
    IKvUI::IMessageFilter* m_filter = nullptr;
};
