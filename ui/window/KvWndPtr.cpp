/*
 * Moves a window handle between its empty, weak and owning modes. Constructors and assignments
 * lead to Attach or Assign, which let go of the old target through Release before taking a new
 * one. Toolkit windows are joined as a delete probe, while foreign ids go to TakeWrapper.
 * OnWindowDeleted clears the target but not the mode, so a weak mode with a null target means the
 * window has died.
 */
#include "ui/window/KvWndPtr.h"

#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvWnd.h"
#include "ui/window/KvWndHooks.h"

KvWndPtr::KvWndPtr(KvWnd* window)
{
    Attach(window);
}

KvWndPtr::KvWndPtr(const KvWndPtr& other) : IKvWndDeleteProbe()
{
    Assign(other);
}

KvWndPtr& KvWndPtr::operator=(const KvWndPtr& other)
{
    Assign(other);
    return *this;
}

KvWndPtr& KvWndPtr::operator=(KvWnd* window)
{
    Attach(window);
    return *this;
}

KvWndPtr::~KvWndPtr()
{
    Release();
}

void KvWndPtr::Release()
{
    if (m_mode == ModeEmpty)
        return;
    KvWnd* wrapper = nullptr;
    {
        // The window's deletion clears the target under the same lock, so
        // either it is still there and we leave its list, or it is gone.
        KvMutexLock hold(GetMenuGlobalState().probeLock);
        KvWnd* target = m_target.load(std::memory_order_acquire);
        // A weak handle whose window has died matches neither branch and is only reset below.
        if (target && m_mode == ModeWeak)
            target->RemoveDeleteProbe(this);
        else if (m_mode == ModeOwned)
            wrapper = target;
        m_target.store(nullptr, std::memory_order_release);
        m_mode = ModeEmpty;
    }
    // The wrapper's own delete walk takes the lock again; its native window stays.
    delete wrapper;
}

void KvWndPtr::Attach(KvWnd* window)
{
    if (m_mode == ModeWeak && window && Get() == window)
        return;
    Release();
    if (!window)
        return;
    if (window->GetState() == KV_WND_FOREIGN)
    {
        TakeWrapper(window->GetHandle());
        return;
    }
    // Held across the store and the registration, so a deletion notice from another thread cannot
    // fall between them.
    KvMutexLock hold(GetMenuGlobalState().probeLock);
    m_target.store(window, std::memory_order_release);
    m_mode = ModeWeak;
    window->AddDeleteProbe(this);
}

void KvWndPtr::AttachHandle(KvNativeId id, bool anyApplication)
{
    if (GetHandle() == id)
        return;
    const KvWndHooks& hooks = KvGetWndHooks();
    KvWnd* found = (id && hooks.findWindow) ? hooks.findWindow(id, anyApplication) : nullptr;
    // A pool entry that is itself a foreign wrapper is passed over, and the handle makes its own
    // for the id.
    if (found && found->GetState() != KV_WND_FOREIGN)
    {
        Attach(found);
        return;
    }
    Release();
    if (id)
        TakeWrapper(id);
}

void KvWndPtr::Assign(const KvWndPtr& other)
{
    if (&other == this)
        return;
    Release();
    KvWnd* target = other.Get();
    // If the source's window has died, target is null and Attach leaves this handle empty.
    if (other.m_mode == ModeWeak)
        Attach(target);
    else if (other.m_mode == ModeOwned)
        AttachHandle(target ? target->GetHandle() : 0, false);
}

bool KvWndPtr::IsWindow() const
{
    KvWnd* target = Get();
    return target && target->IsWindow();
}

KvNativeId KvWndPtr::GetHandle() const
{
    KvWnd* target = Get();
    return target ? target->GetHandle() : 0;
}

void KvWndPtr::OnWindowDeleted(KvWnd* /*window*/)
{
    m_target.store(nullptr, std::memory_order_release);
}

void KvWndPtr::TakeWrapper(KvNativeId id)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    KvWnd* wrapper = hooks.newForeignWrapper ? hooks.newForeignWrapper(id) : nullptr;
    // Both callers have released the old target, so the handle stays empty here.
    if (!wrapper)
        return;
    m_target.store(wrapper, std::memory_order_release);
    m_mode = ModeOwned;
}
