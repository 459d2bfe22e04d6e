#include "ui/window/KvCallbackTable.h"

#include "ui/window/KvWnd.h"

void KvCallbackTable::AddNotificationCallback(KvWnd* target, int code, KvCallbackHandlers handlers)
{
    auto* entry = new KvCallbackInformation();
    entry->kind = KvCallbackInformation::KindNotification;
    entry->source = m_owner;
    entry->code = code;
    entry->target = target;
    entry->hasTarget = target != nullptr;
    entry->handlers = std::move(handlers);
    m_entries.Add(entry);
}

void KvCallbackTable::AddClickCallback(KvWnd* target, KvCallbackHandlers handlers)
{
    AddNotificationCallback(target, KV_NOTIFY_CLICK, std::move(handlers));
}

void KvCallbackTable::AddReportCallback(KvWnd* target, KvCallbackHandlers handlers)
{
    AddNotificationCallback(target, KV_NOTIFY_REPORT, std::move(handlers));
}

void KvCallbackTable::AddMessageCallback(unsigned message, KvCallbackHandlers handlers)
{
    if (message == 0)
        return;
    auto* entry = new KvCallbackInformation();
    entry->kind = KvCallbackInformation::KindMessage;
    entry->message = message;
    entry->target = m_owner;
    entry->hasTarget = m_owner != nullptr;
    entry->handlers = std::move(handlers);
    m_entries.Add(entry);
}

void KvCallbackTable::FireNotification(int code, bool flag, int value)
{
    if (m_entries.IsEmpty())
        return;
    KvCallbackParams params;
    params.source = m_owner;
    params.isMessage = 0;
    params.flag = flag;
    params.code = code;
    params.value = value;
    DispatchCallbacks(&params);
}

bool KvCallbackTable::Notify(unsigned message, intptr_t wParam, intptr_t lParam, intptr_t* result)
{
    if (m_entries.IsEmpty())
        return false;
    KvCallbackParams params;
    params.source = m_owner;
    params.isMessage = 1;
    params.message = message;
    params.wParam = wParam;
    params.lParam = lParam;
    DispatchCallbacks(&params);
    // The table may be gone now; only the record and the caller's result are used.
    if (result)
        *result = params.result;
    return params.handled > 0;
}

void KvCallbackTable::DispatchCallbacks(KvCallbackParams* params)
{
    KvWndDeleteProbe probe(m_owner);
    for (int i = 0; !probe.IsDeleted() && m_owner->IsWindow() && i < m_entries.GetCount(); ++i)
    {
        const KvCallbackInformation* entry = m_entries.GetAt(i);
        if (!entry)
            continue;
        const bool matches = entry->kind == KvCallbackInformation::KindNotification
                                 ? entry->code == params->code
                                 : entry->message == params->message;
        if (!matches)
            continue;
        if (!params->isMessage && entry->hasTarget)
        {
            KvWnd* target = entry->target.Get();
            if (!target || !target->IsCreated(true))
                continue;
        }
        // A copy of the handler runs, so one that deletes the owner (and with
        // it this table and the entry) still returns into live code.
        if (entry->handlers.plain)
        {
            std::function<void()> run = entry->handlers.plain;
            run();
        }
        else if (entry->handlers.withParams)
        {
            std::function<void(KvCallbackParams*)> run = entry->handlers.withParams;
            run(params);
        }
        else if (entry->handlers.withValues)
        {
            std::function<intptr_t(intptr_t, intptr_t)> run = entry->handlers.withValues;
            params->result = run(params->wParam, params->lParam);
        }
        params->handled++;
    }
}
