/*
 * Delivers messages to callback objects and KvThread objects through one command queue. The public
 * methods and the thread seam both turn the receiver into an integer key; Post, Cancel and Flush
 * work on that key alone, and OnMessage turns it back into a pointer to call MainThreadCallback. A
 * receiver's address travels in the queue, so it has to stay alive until its messages are
 * delivered or cancelled.
 */
#include "runtime/CMainThreadMessageManager.h"

#include <cstdint>

namespace {

// Marks a key as a thread: a KvThread at 0x1000 gets key 0x1001, a callback at 0x1000 keeps
// 0x1000.
const intptr_t kThreadTag = 1;

intptr_t KeyOf(IMainThreadMessageManagerCallback* callback)
{
    return reinterpret_cast<intptr_t>(callback);
}

intptr_t KeyOf(KvThread* thread)
{
    // Null stays 0 without the tag; a tagged null would be 1 and pass the zero checks in Post,
    // Cancel and OnMessage.
    return thread ? (reinterpret_cast<intptr_t>(thread) | kThreadTag) : 0;
}

} // namespace

static_assert(alignof(KvThread) > 1 && alignof(IMainThreadMessageManagerCallback) > 1,
              "the low bit of param3 tells thread objects from callbacks");

CMainThreadMessageManager::CMainThreadMessageManager() : KvCmdTarget(true), m_seam(this)
{
    KvSetMainThreadMessages(&m_seam);
}

CMainThreadMessageManager::~CMainThreadMessageManager()
{
    // Clears the seam only while it is still this manager's, so one installed later by another
    // stays in place.
    if (KvGetMainThreadMessages() == &m_seam)
        KvSetMainThreadMessages(nullptr);
}

bool CMainThreadMessageManager::IsCreated()
{
    return KvCmdTarget::IsCreated();
}

bool CMainThreadMessageManager::RegisterCallback(IMainThreadMessageManagerCallback* /*callback*/)
{
    return true;
}

bool CMainThreadMessageManager::Post(intptr_t key, KvWParam wparam, KvLParam lparam)
{
    // A message without a receiver would only be dropped at delivery.
    if (key == 0)
        return false;
    KvCmd cmd;
    cmd.command = 1;
    cmd.param1 = intptr_t(wparam);
    cmd.param2 = lparam;
    cmd.param3 = key;
    cmd.internal = 0;
    // Queued is what counts: without a timer the message waits for the next
    // pump.
    return QueueMessage(cmd, nullptr);
}

bool CMainThreadMessageManager::Cancel(intptr_t key)
{
    if (key == 0)
        return false;
    CPumpFilter filter(key, false);
    PumpPendingMessages(&filter);
    // The caller may destroy the receiver next: a message already taken out
    // of the queue by the owner thread must have been delivered by then.
    if (!pthread_equal(GetCurrentThreadId(), GetOwnerThread())) {
        // Skipped on the owner thread: a receiver cancelling from inside its own callback would
        // wait for itself for ever.
        while (IsDelivering(key))
            Sleep(1);
    }
    return true;
}

bool CMainThreadMessageManager::Flush(intptr_t key)
{
    CPumpFilter filter(key, true);
    PumpPendingMessages(&filter);
    return true;
}

bool CMainThreadMessageManager::PostThreadMessage(IMainThreadMessageManagerCallback* callback, KvWParam wparam,
                                                  KvLParam lparam)
{
    return Post(KeyOf(callback), wparam, lparam);
}

bool CMainThreadMessageManager::CancelMessages(IMainThreadMessageManagerCallback* callback)
{
    return Cancel(KeyOf(callback));
}

bool CMainThreadMessageManager::FlushMessages(IMainThreadMessageManagerCallback* callback)
{
    return Flush(KeyOf(callback));
}

void CMainThreadMessageManager::OnMessage(const KvCmd* cmd)
{
    intptr_t key = cmd->param3;
    if (key == 0)
        return;
    // The tag has to come off before the cast, or the pointer would be one byte past the object.
    if (key & kThreadTag)
        reinterpret_cast<KvThread*>(key & ~kThreadTag)->MainThreadCallback(KvWParam(cmd->param1), cmd->param2);
    else
        reinterpret_cast<IMainThreadMessageManagerCallback*>(key)->MainThreadCallback(KvWParam(cmd->param1),
                                                                                      cmd->param2);
}

// ------------------------------------------------------ the KvThread seam

bool CMainThreadMessageManager::CThreadSeam::RegisterCallback(KvThread* thread)
{
    return thread != nullptr && m_owner->IsCreated();
}

bool CMainThreadMessageManager::CThreadSeam::PostThreadMessage(KvThread* thread, KvWParam wparam, KvLParam lparam)
{
    return m_owner->Post(KeyOf(thread), wparam, lparam);
}

void CMainThreadMessageManager::CThreadSeam::FlushMessages(KvThread* thread)
{
    // Flush, unlike Cancel, has no check for a zero key, so null is stopped here.
    if (thread)
        m_owner->Flush(KeyOf(thread));
}

void CMainThreadMessageManager::CThreadSeam::CancelMessages(KvThread* thread)
{
    m_owner->Cancel(KeyOf(thread));
}
