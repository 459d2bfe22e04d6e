// The event loop of the UI service, the main loop of every program: Pump
// runs due timers, sleeps until work is due (KvLoopWait: events on the
// connection, the next timer, a wake-up) and hands each queued X event to
// the window that the pool maps its X window to.
//
// Before a window sees an event, a keyboard mapping change is taken over
// (keys bound for one press type what they say), the input method filters
// it (dead keys, compose) and the clipboard answers other programs'
// requests. Key presses give OnKeyDown and then OnChar for each character
// typed (KvTranslateKeyEvent, with the input context of the window), key
// releases OnKeyUp, both with the key state of the event itself; buttons
// 1, 2 and 3 their down and up events, 4 and 5 the wheel, 6 and 7 the
// horizontal wheel; a top-level window's own focus changes OnActivate.
// Sizes and points are in toolkit units.
//
// Client messages are taken only in two forms: WM_PROTOCOLS with
// WM_DELETE_WINDOW (OnClose), and the posted-message atom with the id of an
// entry queued in this process for that very window (OnMessage with the
// entry's message and parameters). Every other client message is dropped,
// so no number or pointer is ever taken from another client. UI thread.
#pragma once

#include "ui/window/IKvUI.h"
#include "ui/window/KvInputMethod.h"
#include "ui/window/KvLoopWait.h"

class KvUIMessageLoop : public IKvUI::CMessageLoop
{
public:
    // None of the three is owned.
    KvUIMessageLoop(IKvUI* ui, IKvUI::CWndPool* pool, KvCmdManager* cmdManager);
    ~KvUIMessageLoop() override;

    void SetMessageFilter(IKvUI::IMessageFilter* filter) override { m_filter = filter; }
    // Timers run once before each batch; the batch is the count queued when
    // it starts, and it ends early when a nested loop has taken its events.
    bool Pump(KvMsg* msg) override;
    bool PumpFor(KvMsg* msg, int timeoutMs) override;
    void WakeUp() override { m_wait.WakeUp(); }
    bool PreTranslateMessage(KvMsg* msg, KvNativeId stopWindow, bool useFilter) override;
    void DispatchMessage(KvMsg* msg) override;

    KvLoopWait& GetWait() { return m_wait; }
    KvInputMethod& GetInputMethod() { return m_input; }
    // The display is about to close: what the loop made on it goes.
    void ReleaseDisplay() { m_input.Release(); }

private:
    void DispatchBatch(KvMsg* msg, int count);
    void DispatchClientMessage(KvWnd* window, KvMsg* msg);
    void DispatchKey(KvWnd* window, KvMsg* msg);
    void DispatchActivation(KvWnd* window, KvMsg* msg);

    IKvUI* m_ui;
    IKvUI::CWndPool* m_pool;
    IKvUI::IMessageFilter* m_filter = nullptr;
    KvLoopWait m_wait;
    KvInputMethod m_input;
};
