#include "ui/window/KvUI.h"

#include "app/CKvToolsApp.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/KvUIFocus.h"
#include "ui/window/KvUIMessageLoop.h"
#include "ui/window/KvUIScaler.h"
#include "ui/window/KvWndPool.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>

#include <cstring>
#include <random>

namespace {

std::atomic<KvUI*> g_installed{nullptr};

// The atom of posted messages; created, so that the receiver can tell them
// from every other client message.
const char kUserMessageAtom[] = "Tavrin User Message";

int SwallowXError(Display* display, XErrorEvent* error)
{
    char text[256];
    std::memset(text, 0, sizeof(text));
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    return 0;
}

// Ids of posted messages start at a random point, so that another client
// cannot guess one that is queued. Format-32 items are 32 bits on the wire
// (and come back sign-extended), so ids stay within 1 .. 2^31 - 1.
const long kMaxId = 0x7fffffffL;

long RandomIdBase()
{
    std::random_device device;
    return long(device() % uint32_t(kMaxId)) + 1;
}

}  // namespace

KvUI::KvUI() : m_nextId(RandomIdBase()) {}

KvUI::~KvUI()
{
    CloseDisplay();
    Free(m_scaler);
    Free(m_cmdManager);
    Free(m_pool);
    Free(m_focus);
    Free(m_loop);
    KvUI* self = this;
    g_installed.compare_exchange_strong(self, nullptr);
}

template <class T>
void KvUI::Free(Member<T>& member)
{
    T* object = member.object.exchange(nullptr);
    const int flags = member.flags;
    member.flags = 0;
    if (!(flags & 1))
        return;
    if (flags & 2)
        delete[] object;
    else
        delete object;
}

IKvUI::CMessageLoop* KvUI::GetMessageLoop(bool create)
{
    if (auto* made = m_loop.object.load(std::memory_order_acquire))
        return made;
    KvMutexLock hold(m_lock);
    if (!m_loop.object && create)
    {
        m_loop.object = new KvUIMessageLoop(this, GetWndPool(true), GetCmdManager(true));
        m_loop.flags = 1;
    }
    return m_loop.object;
}

IKvUI::CFocus* KvUI::GetFocus(bool create)
{
    if (auto* made = m_focus.object.load(std::memory_order_acquire))
        return made;
    KvMutexLock hold(m_lock);
    if (!m_focus.object && create)
    {
        m_focus.object = new KvUIFocus(this);
        m_focus.flags = 1;
    }
    return m_focus.object;
}

IKvUI::CWndPool* KvUI::GetWndPool(bool create)
{
    if (auto* made = m_pool.object.load(std::memory_order_acquire))
        return made;
    KvMutexLock hold(m_lock);
    if (!m_pool.object && create)
    {
        m_pool.object = new KvWndPool();
        m_pool.flags = 1;
    }
    return m_pool.object;
}

KvCmdManager* KvUI::GetCmdManager(bool create)
{
    if (auto* made = m_cmdManager.object.load(std::memory_order_acquire))
        return made;
    KvMutexLock hold(m_lock);
    if (!m_cmdManager.object)
    {
        // The module's one table, not owned.
        m_cmdManager.object = KvGetDefaultCmdManager(create);
        m_cmdManager.flags = 0;
    }
    return m_cmdManager.object;
}

IKvUI::CScaler* KvUI::GetScaler(bool create)
{
    if (auto* made = m_scaler.object.load(std::memory_order_acquire))
        return made;
    KvMutexLock hold(m_lock);
    if (!m_scaler.object && create)
    {
        m_scaler.object = new KvUIScaler();
        m_scaler.flags = 1;
    }
    return m_scaler.object;
}

_XDisplay* KvUI::GetDisplay(bool open)
{
    if (_XDisplay* opened = m_display.load(std::memory_order_acquire))
        return opened;
    KvMutexLock hold(m_lock);
    if (!m_display && open)
    {
        XInitThreads();
        InstallErrorHandler();
        Display* display = XOpenDisplay(nullptr);
        if (display)
            m_userAtom.store(XInternAtom(display, kUserMessageAtom, False));
        m_display.store(display, std::memory_order_release);
    }
    return m_display;
}

int KvUI::CloseDisplay()
{
    KvMutexLock hold(m_lock);
    Display* display = m_display;
    if (!display)
        return 0;
    // What was made on the connection goes before it.
    if (m_loop.object)
        static_cast<KvUIMessageLoop*>(m_loop.object.load())->ReleaseDisplay();
    KvClipboardReleaseDisplay(display);
    m_display = nullptr;
    m_userAtom.store(0);
    return XCloseDisplay(display);
}

void KvUI::InstallErrorHandler()
{
    XSetErrorHandler(&SwallowXError);
}

// ---- posted messages ----

bool KvUI::PostWindowMessage(KvNativeId window, unsigned message, intptr_t wParam, intptr_t lParam)
{
    Display* display = GetDisplay(false);
    const unsigned long atom = m_userAtom.load();
    if (!display || !atom || !window)
        return false;
    CWndPool* pool = GetWndPool(false);
    KvPostedMessage entry;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        // Only windows of this process's pool read the queue; the check and
        // the entry are made under the lock that dropping entries takes too.
        if (!pool || !pool->Find(window, true))
            return false;
        entry.id = m_nextId;
        m_nextId = m_nextId >= kMaxId ? 1 : m_nextId + 1;
        entry.window = window;
        entry.message = message;
        entry.wParam = wParam;
        entry.lParam = lParam;
        m_posted[entry.id] = entry;
    }
    // Only the id travels; the message and its parameters stay here.
    const bool sent = KvSendClientMessage(display, window, NoEventMask, window, atom, {entry.id});
    XFlush(display);
    if (!sent)
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        m_posted.erase(entry.id);
        return false;
    }
    // The event comes back on the connection; should another thread's Xlib
    // call read it into the queue first, the loop would not see it there.
    if (CMessageLoop* loop = GetMessageLoop(false))
        loop->WakeUp();
    return true;
}

bool KvUI::TakePostedMessage(KvNativeId window, long id, KvPostedMessage* entry)
{
    std::lock_guard<std::mutex> guard(m_postLock);
    auto it = m_posted.find(id);
    if (it == m_posted.end() || it->second.window != window)
        return false;
    if (entry)
        *entry = it->second;
    m_posted.erase(it);
    return true;
}

void KvUI::DropPostedMessages(KvNativeId window)
{
    if (!window)
        return;
    std::lock_guard<std::mutex> guard(m_postLock);
    for (auto it = m_posted.begin(); it != m_posted.end();)
    {
        if (it->second.window == window)
            it = m_posted.erase(it);
        else
            ++it;
    }
}

int KvUI::GetPostedMessageCount()
{
    std::lock_guard<std::mutex> guard(m_postLock);
    return int(m_posted.size());
}

// ---- where window code finds the service ----

KvUI* KvGetUI(bool create)
{
    if (KvUI* installed = g_installed.load(std::memory_order_acquire))
        return installed;
    IKvTools* tools = KvGetLocalTools();
    return tools ? tools->GetUI(create) : nullptr;
}

void KvSetUI(KvUI* ui)
{
    g_installed.store(ui, std::memory_order_release);
}

void* KvCreateUIService()
{
    return new KvUI();
}

void KvDestroyUIService(void* service)
{
    delete static_cast<KvUI*>(service);
}

_XDisplay* KvGetUIDisplay()
{
    KvUI* ui = KvGetUI(false);
    return ui ? ui->GetDisplay(false) : nullptr;
}

IKvUI::CScaler* KvGetUIScaler()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetScaler(true) : nullptr;
}

IKvUI::CFocus* KvGetUIFocus()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetFocus(true) : nullptr;
}

IKvUI::CWndPool* KvGetUIWndPool()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetWndPool(true) : nullptr;
}
