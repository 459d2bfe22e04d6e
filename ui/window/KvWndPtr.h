// The window handle: how the toolkit keeps a window. It is empty, a weak
// reference that empties itself when the window is deleted (the handle is
// one of the window's delete probes), or the owner of a wrapper around a
// native window that belongs to no toolkit object (another program's window,
// or an id from an event). Copies of an owning handle make their own wrapper.
//
// Threads: a handle is used on one thread at a time. Attaching needs a live
// window; releasing (and destroying) a weak handle is safe on any thread
// while the UI thread deletes its window, because both sides read and write
// the target under the probe lock.
#pragma once

#include "core/KvArray.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndTypes.h"

#include <atomic>

class KvWndPtr : public IKvWndDeleteProbe
{
public:
    enum Mode
    {
        ModeEmpty = 0,
        ModeWeak = 1,   // registered as a delete probe of the target
        ModeOwned = 2,  // the target is a foreign-window wrapper this handle made and deletes
    };

    KvWndPtr() = default;
    // Attaches the window (see Attach); null gives an empty handle.
    KvWndPtr(KvWnd* window);
    KvWndPtr(const KvWndPtr& other);
    KvWndPtr& operator=(const KvWndPtr& other);
    KvWndPtr& operator=(KvWnd* window);
    virtual ~KvWndPtr();

    // Unregisters from the target (weak) or deletes the wrapper (owned);
    // then the handle is empty.
    void Release();
    // Weak reference to a toolkit window. Attaching the window already held
    // changes nothing (one probe, not two). A foreign-window wrapper (state
    // KV_WND_FOREIGN) is not referenced: the handle makes its own wrapper
    // around the same native id.
    void Attach(KvWnd* window);
    // The toolkit window that owns the native id in the window pool (one of
    // the current application object's only, unless anyApplication), else an
    // owned wrapper around the id. Nothing happens when the handle already
    // stands for that id; id 0 leaves the handle empty.
    void AttachHandle(KvNativeId id, bool anyApplication = false);
    // Becomes a copy: the same weak reference, or a new wrapper for the same
    // native id.
    void Assign(const KvWndPtr& other);

    bool IsValid() const { return Get() != nullptr; }
    // Valid and the target answers IsWindow.
    bool IsWindow() const;
    // The target's native id; 0 when empty.
    KvNativeId GetHandle() const;
    int GetMode() const { return m_mode; }

    KvWnd* Get() const { return m_target.load(std::memory_order_acquire); }
    KvWnd* operator->() const { return Get(); }
    explicit operator bool() const { return IsValid(); }
    // Same target (two empty handles are equal).
    bool operator==(const KvWndPtr& other) const { return Get() == other.Get(); }
    bool operator!=(const KvWndPtr& other) const { return !(*this == other); }

    // The target is deleted: forget it; the mode stays, so the next release
    // only resets it.
    void OnWindowDeleted(KvWnd* window) override;

private:
    // Holds a new wrapper around a foreign id (empty when there is no native side).
    void TakeWrapper(KvNativeId id);

    std::atomic<KvWnd*> m_target{nullptr};
    int m_mode = ModeEmpty;
};

// A handle with typed access, for window classes that dialogs keep as
// members or get back from factory helpers.
template <class T>
class KvTypedWndPtr : public KvWndPtr
{
public:
    KvTypedWndPtr() = default;
    KvTypedWndPtr(T* window) : KvWndPtr(window) {}
    // A copy of a plain handle whose window the caller knows to be a T; T
    // need not be complete here (factories hand out handles of classes
    // defined above them).
    explicit KvTypedWndPtr(const KvWndPtr& window) : KvWndPtr(window) {}
    KvTypedWndPtr(const KvTypedWndPtr& other) = default;
    KvTypedWndPtr& operator=(const KvTypedWndPtr& other) = default;
    KvTypedWndPtr& operator=(T* window)
    {
        Attach(window);
        return *this;
    }

    T* Get() const { return static_cast<T*>(KvWndPtr::Get()); }
    T* operator->() const { return Get(); }
};

// An owning array of heap-allocated typed handles.
template <class T>
class KvTypedWndPtrArray : public KvOwnedPtrArray<KvTypedWndPtr<T>>
{
public:
    // Appends a new handle to the window; the index.
    int AddWindow(T* window) { return this->Add(new KvTypedWndPtr<T>(window)); }
    T* GetWindow(int index) const { return this->GetAt(index)->Get(); }
};
