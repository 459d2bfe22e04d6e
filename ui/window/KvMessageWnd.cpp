/*
 * Ties a native id to its window object through the UI pool. AttachHandle adds the entry;
 * LeavePool, run on a change of id and on destruction, removes it and drops messages still posted
 * to that id. HandleMessage wraps WindowProc, which asks the callback table through Notify before
 * answering itself.
 */
#include "ui/window/KvMessageWnd.h"

#include "ui/window/KvUI.h"

KvMessageWnd::~KvMessageWnd()
{
    LeavePool();
}

void KvMessageWnd::LeavePool()
{
    const KvNativeId id = GetHandle();
    if (!id)
        return;
    if (KvUI* ui = KvGetUI(false))
    {
        if (IKvUI::CWndPool* pool = ui->GetWndPool(false))
            pool->Remove(id);
        ui->DropPostedMessages(id);
    }
}

void KvMessageWnd::AttachHandle(KvNativeId id)
{
    // Must come before the base call, since LeavePool reads the old id from GetHandle.
    if (id != GetHandle())
        LeavePool();
    KvBasicWnd::AttachHandle(id);
    if (id)
    {
        if (IKvUI::CWndPool* pool = KvGetUIWndPool())
            pool->Add(id, this);
    }
}

intptr_t KvMessageWnd::HandleMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    const unsigned oldMessage = m_message;
    const intptr_t oldWParam = m_wParam;
    const intptr_t oldLParam = m_lParam;
    m_message = message;
    m_wParam = wParam;
    m_lParam = lParam;
    // A handler may delete this object; its members are then gone and must not be restored.
    KvWndDeleteProbe probe(this);
    const intptr_t result = WindowProc(message, wParam, lParam);
    if (probe.IsDeleted() || !IsWindow())
        return result;
    m_message = oldMessage;
    m_wParam = oldWParam;
    m_lParam = oldLParam;
    return result;
}

intptr_t KvMessageWnd::WindowProc(unsigned message, intptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    if (Notify(message, wParam, lParam, &result))
        return result;
    if (message == KV_WM_GET_WINDOW_OBJECT)
        return reinterpret_cast<intptr_t>(this);
    return 0;
}

bool KvMessageWnd::CreateMessageWindow(KvNativeId id)
{
    AttachHandle(id);
    return IsWindow();
}
