// The window pool of the UI service: X window ids to the window objects that
// own them, so that the event loop finds the receiver of each X event. It
// does not own the windows; native message windows add themselves when they
// get an id and remove themselves when they lose it. Any thread.
#pragma once

#include "core/KvMap.h"
#include "core/KvThread.h"
#include "ui/window/IKvUI.h"

class KvWndPool : public IKvUI::CWndPool
{
public:
    KvWndPool() = default;

    bool Add(KvNativeId id, KvWnd* window) override;
    // True also when the id was not there.
    bool Remove(KvNativeId id) override;
    KvWnd* Find(KvNativeId id, bool anyApplication) override;

    int GetCount();

private:
    KvMutex m_lock;
    KvMap<KvNativeId, KvNativeId, KvWnd*, KvWnd*> m_windows;
};
