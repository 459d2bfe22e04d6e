// The callback window: the composite window with a callback table, the base
// of every window and control of the toolkit. A control fires notification
// codes through its table (70 click, 72 hover, 73 double click, ...); a
// native window hands messages no event handled to it; entries call member
// functions of the dialog that registered them (see KvCallbackTable.h).
// It declares no class name of its own: it answers "KvCompositeWnd".
#pragma once

#include "ui/window/KvCallbackTable.h"
#include "ui/window/KvCompositeWnd.h"

class KvCallbackWnd : public KvCompositeWnd
{
public:
    KvCallbackWnd() = default;

    // Dispatches a notification of this window; only the emptiness test
    // when nobody registered.
    virtual void FireNotification(int code, bool flag, int value) { m_callbacks.FireNotification(code, flag, value); }
    // Dispatches a message; false (and *result untouched) when no entry ran.
    virtual bool Notify(unsigned message, intptr_t wParam, intptr_t lParam, intptr_t* result)
    {
        return m_callbacks.Notify(message, wParam, lParam, result);
    }
    // Runs the matching entries; a handler may delete this window, which
    // ends the dispatch at once.
    virtual void DispatchCallbacks(KvCallbackParams* params) { m_callbacks.DispatchCallbacks(params); }

    // An entry for a code this window fires; the target (null: none) must be
    // created when it runs.
    void AddNotificationCallback(KvWnd* target, int code, KvCallbackHandlers handlers)
    {
        m_callbacks.AddNotificationCallback(target, code, std::move(handlers));
    }
    void AddClickCallback(KvWnd* target, KvCallbackHandlers handlers)
    {
        m_callbacks.AddClickCallback(target, std::move(handlers));
    }
    void AddReportCallback(KvWnd* target, KvCallbackHandlers handlers)
    {
        m_callbacks.AddReportCallback(target, std::move(handlers));
    }
    // An entry for a message this window receives; message 0 adds nothing.
    void AddMessageCallback(unsigned message, KvCallbackHandlers handlers)
    {
        m_callbacks.AddMessageCallback(message, std::move(handlers));
    }
    int GetCallbackCount() const { return m_callbacks.GetCount(); }

private:
    KvCallbackTable m_callbacks{this};
};
