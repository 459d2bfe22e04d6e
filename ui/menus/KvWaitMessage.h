// The wait window: while a long operation blocks its caller (a load through
// CFileLoader, say), a small window tells the user that the program is
// busy, with the message, an optional detail line and progress bar and an
// optional Cancel button.
//
// KvWaitMessage is what the caller holds. Its thread waits for the delay
// (at least 10 ms) and only then makes the window, so that short operations
// never show one; deleting the message before that shows nothing. The
// window lives on the wait thread: it is made on an X connection and a
// command manager of that thread, which takes the connection's events and
// runs the timers every 10 ms, so that it shows, paints and takes its
// Cancel click while the caller's thread is blocked.
//
// Of several live wait messages only the most recent one shows, whatever
// the order in which they go. The setters may be called from any thread.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "ui/menus/KvPopupWnd.h"
#include "web/CFileLoader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class KvButton;
class KvMessageBoxHelper;
class KvProgressCtrl;
class KvStatic;
class KvWaitMessageWnd;

class KvWaitMessage : public IKvWaitMessage, public KvThread
{
public:
    struct Options
    {
        KvString text;
        KvString detailText;
        KvString title;               // empty: "Please Wait..."
        int delayMs = 0;
        bool stayOnTop = false;
        bool cancellable = false;
        bool showOnce = false;
        bool showProgress = false;
        IKvWaitMessageCallback* callback = nullptr;  // not owned
        KvWndPtr owner;                              // empty: resolved as for a popup
    };
    enum
    {
        MinDelayMs = 10,
        StepMs = 10,
    };

    // Starts the thread only when the owner (resolved as for a popup) is
    // there, visible and not minimised.
    KvWaitMessage(KvMessageBoxHelper* helper, const Options& options);
    // Stops the thread and waits for it, then enables the owner again.
    ~KvWaitMessage() override;

    // --- IKvWaitMessage ----------------------------------------------------------
    void SetText(const wchar_t* text) override;
    void SetDetailText(const wchar_t* text) override;
    void SetProgress(int percent) override;
    void SetTextAndProgress(const wchar_t* text, const wchar_t* detailText, int percent) override;
    void DisableOwner() override;
    bool IsCancelled() override;
    int ReservedQuery() override { return 0; }
    uint8_t* GetCancelledFlag() override { return &cancelledFlag; }

    // --- for the window -------------------------------------------------------------
    // The texts and the progress, copied under the text lock.
    void GetState(KvString* shownText, KvString* shownDetail, int* shownProgress);
    // Cancel was pressed: the flag, the state and the callback (once).
    void OnCancel();
    // Whether this is the most recent live wait message.
    bool IsCurrent();
    // Whether the window exists (while the thread runs).
    bool HasWindow();
    // The window's X id, 0 without one.
    KvNativeId GetWindowId();
    // The percentage its bar shows; -1 without a window or a bar.
    int GetShownProgress();
    // Whether the thread body runs.
    bool IsThreadRunning() { return IsRunning(); }

    // --- fields -------------------------------------------------------------------------
    KvMessageBoxHelper* helper;
    KvWndPtr owner;
    KvWaitMessageWnd* window = nullptr;  // on the wait thread; guarded by textLock for others
    KvString text;
    KvString detailText;
    KvString title;
    int32_t delayMs;
    bool stayOnTop;
    bool cancellable;
    bool showOnce;
    bool showProgress;
    int32_t progress = 0;
    IKvWaitMessageCallback* callback;
    KvMutex textLock;
    std::mutex stateLock;
    std::condition_variable stateChanged;
    bool cancelled = false;
    uint8_t cancelledFlag = 0;
    bool ownerDisabled = false;

protected:
    int Run() override;

private:
    // Asks the window to copy the texts and the progress.
    void Refresh();
};

class KvWaitMessageWnd : public KvPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(KvWaitMessageWnd, KvPopupWnd)

    enum
    {
        TimerRedraw = 1,
        TimerVisibility = 2,
        TimerRefresh = 3,
        RedrawIntervalMs = 100,
        VisibilityIntervalMs = 100,
        IconColumn = 48,
        ProgressHeight = 18,
        CancelWidth = 80,
        MinTextWidth = 360,
        MaxTextWidth = 640,
        ExStyle = 0x8000084,     // no activation, tool window, no parent notification
        Style = 0x82C00000,      // popup, clip children, caption
    };

    explicit KvWaitMessageWnd(KvWaitMessage* message);
    ~KvWaitMessageWnd() override;

    // Centred on the owner at the ideal size; then the timers start.
    void PlaceAndStart();
    // Disables the button and tells the message.
    void OnCancelClicked();

    KvString GetTitle() override;
    void OnInitialize() override;
    void OnLayout(CLayoutHelper* layout) override;
    intptr_t OnTimer(unsigned id) override;
    void OnClose() override;
    void OnSetFocus(KvWndPtr* previousFocus) override;

    // --- fields, in declaration order ---------------------------------------------
    KvWaitMessage* message;
    KvTypedWndPtr<KvStatic> textStatic;
    KvTypedWndPtr<KvStatic> detailStatic;
    KvTypedWndPtr<KvProgressCtrl> progressBar;
    KvTypedWndPtr<KvButton> cancelButton;
    bool cancelPressed = false;
    bool closeAllowed = false;
    bool hasDetail = false;
    int32_t tickCount = 0;
    // The percentage the bar shows (-1 without a bar); read by other threads.
    std::atomic<int> shownProgress{-1};

private:
    void CheckVisibility();
    void CopyState();

    int m_textWidth = MinTextWidth;
};
