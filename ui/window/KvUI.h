// The UI service object (see IKvUI.h). The tool library makes one through
// the factory of its service GetUI and owns it; window code reaches it with
// KvGetUI. The destructor closes the display first, then destroys the scaler,
// the command manager (when owned), the window pool, the focus service and
// the message loop.
//
// The command manager it hands out is this module's process-wide table
// (KvGetDefaultCmdManager), not owned: timers armed through command targets
// before the service existed stay armed and run from the pump.
#pragma once

#include "core/KvThread.h"
#include "ui/window/IKvUI.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

class KvUI : public IKvUI
{
public:
    KvUI();
    ~KvUI() override;

    KvUI(const KvUI&) = delete;
    KvUI& operator=(const KvUI&) = delete;

    CMessageLoop* GetMessageLoop(bool create) override;
    CFocus* GetFocus(bool create) override;
    CWndPool* GetWndPool(bool create) override;
    KvCmdManager* GetCmdManager(bool create) override;
    CScaler* GetScaler(bool create) override;
    // XInitThreads, the error handler, then XOpenDisplay of DISPLAY; tried
    // again on the next request while it fails.
    _XDisplay* GetDisplay(bool open) override;
    int CloseDisplay() override;
    // Every X protocol error is swallowed (its text is fetched and dropped).
    void InstallErrorHandler() override;

    bool PostWindowMessage(KvNativeId window, unsigned message, intptr_t wParam, intptr_t lParam) override;
    bool TakePostedMessage(KvNativeId window, long id, KvPostedMessage* entry) override;
    void DropPostedMessages(KvNativeId window) override;
    int GetPostedMessageCount() override;
    unsigned long GetUserMessageAtom() override { return m_userAtom.load(); }

private:
    // An owned pointer with its flags: bit 0 owned, bit 1 an array. Made
    // under the lock; once made it is read without it (every paint and
    // pointer move asks for members).
    template <class T>
    struct Member
    {
        std::atomic<T*> object{nullptr};
        int flags = 0;
    };
    template <class T>
    static void Free(Member<T>& member);

    KvMutex m_lock;
    Member<CMessageLoop> m_loop;
    Member<CFocus> m_focus;
    Member<CWndPool> m_pool;
    Member<KvCmdManager> m_cmdManager;
    Member<CScaler> m_scaler;
    std::atomic<_XDisplay*> m_display{nullptr};
    std::atomic<unsigned long> m_userAtom{0};

    // Posted messages by id. Lock order: the post lock, then the pool's.
    std::mutex m_postLock;
    std::unordered_map<long, KvPostedMessage> m_posted;
    long m_nextId;
};

// The UI service window code uses: the one installed with KvSetUI, else the
// tool library's (through this module's IKvTools: the library's own object
// inside it, the loaded library's elsewhere). Null when there is none.
KvUI* KvGetUI(bool create = true);
// Installs a service of the caller's (tests without the tool library); null
// goes back to the tool library's. Not owned.
void KvSetUI(KvUI* ui);

class KvScopedUI
{
public:
    explicit KvScopedUI(KvUI* ui) { KvSetUI(ui); }
    ~KvScopedUI() { KvSetUI(nullptr); }

    KvScopedUI(const KvScopedUI&) = delete;
    KvScopedUI& operator=(const KvScopedUI&) = delete;
};

// The factory pair of the tool library's UI service (GetUI).
void* KvCreateUIService();
void KvDestroyUIService(void* service);

// The display of the UI service, without opening it; null without either.
_XDisplay* KvGetUIDisplay();
// The members of the UI service (made when missing); null without a service.
IKvUI::CScaler* KvGetUIScaler();
IKvUI::CFocus* KvGetUIFocus();
IKvUI::CWndPool* KvGetUIWndPool();
