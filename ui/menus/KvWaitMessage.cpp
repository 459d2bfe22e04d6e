/*
 * Shows a "please wait" window from a thread of its own, so that it keeps drawing and taking
 * clicks while the caller is busy. After a delay the thread opens a separate X connection, builds
 * the window and pumps its events and timers until it is told to stop. The setters store text,
 * detail and progress under textLock and arm a refresh timer, whose handler on the window copies
 * the stored values into the controls. Cancelling sets a flag and calls the callback, and the
 * window stays up until the thread is stopped. When several messages are alive, a shared list lets
 * the newest one show and makes the others hide themselves.
 */
#include "ui/menus/KvWaitMessage.h"

#include "runtime/KvCommandManager.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvProgressCtrl.h"
#include "ui/controls/KvStatic.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvCallbackTable.h"
#include "ui/window/KvControlMetrics.h"
#include "ui/window/KvMonitor.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIMessageLoop.h"
#include "ui/window/KvWndFunctions.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

// The live wait messages, oldest first: the last one is the one that shows.
std::mutex g_liveLock;
std::vector<KvWaitMessage*> g_live;

const uint32_t kPlaceFlags = 0x1000010;   // on top if covered, no activation
const uint32_t kRaiseFlags = 0x2000053;   // above, shown, no activation, no move, no size

// Keeps a percentage within 0 to 100: 130 becomes 100 and -5 becomes 0.
int Clamp(int percent)
{
    return std::max(0, std::min(100, percent));
}

}  // namespace

// ---- the message ----

KvWaitMessage::KvWaitMessage(KvMessageBoxHelper* creator, const Options& options)
    : KvThread(false, false),
      helper(creator),
      text(options.text),
      detailText(options.detailText),
      title(options.title),
      delayMs(options.delayMs),
      stayOnTop(options.stayOnTop),
      cancellable(options.cancellable),
      showOnce(options.showOnce),
      showProgress(options.showProgress),
      callback(options.callback)
{
    {
        // Registered before Start, so the thread already finds its message in the list at its
        // first visibility check.
        std::lock_guard<std::mutex> hold(g_liveLock);
        g_live.push_back(this);
    }
    // The thread starts here only when the resolved owner is visible and not minimized.
    owner = KvPopupWnd::ResolveOwner(options.owner);
    if (owner.IsValid() && owner->IsWindowVisible(false, true) && !owner->IsMinimized())
        Start();
}

KvWaitMessage::~KvWaitMessage()
{
    // Without limit: the body reads the fields until it has ended.
    Stop(-1);
    // The window thread still asks IsCurrent while it winds down, so the list entry goes only
    // after the exit. With the entry gone, the next older message becomes the last one and can
    // show itself again at its next check.
    WaitForExit();
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
    }
    // Undoes DisableOwner, and only if this message was the one that disabled the owner.
    if (ownerDisabled && owner.IsValid())
        owner->EnableWindow(true);
    owner.Release();
}

bool KvWaitMessage::IsCurrent()
{
    std::lock_guard<std::mutex> hold(g_liveLock);
    return !g_live.empty() && g_live.back() == this;
}

bool KvWaitMessage::HasWindow()
{
    KvMutexLock hold(textLock);
    return window != nullptr;
}

// The X window's id, or 0 while no window is open.
KvNativeId KvWaitMessage::GetWindowId()
{
    KvMutexLock hold(textLock);
    return window ? window->GetHandle() : 0;
}

// The position last put into the progress bar, which can trail the stored value until the next
// refresh; -1 while no window is open.
int KvWaitMessage::GetShownProgress()
{
    KvMutexLock hold(textLock);
    return window ? window->shownProgress.load() : -1;
}

void KvWaitMessage::Refresh()
{
    // Run clears the window pointer under this same lock before it destroys the window, so the
    // object can't be deleted between the test and the SetTimer call.
    KvMutexLock hold(textLock);
    if (window && IsRunning())
        window->SetTimer(KvWaitMessageWnd::TimerRefresh, 1);
}

void KvWaitMessage::SetText(const wchar_t* value)
{
    {
        KvMutexLock hold(textLock);
        text = value ? value : L"";
    }
    // Called once the block above has released textLock, because Refresh takes that lock itself.
    Refresh();
}

void KvWaitMessage::SetDetailText(const wchar_t* value)
{
    {
        KvMutexLock hold(textLock);
        detailText = value ? value : L"";
    }
    Refresh();
}

void KvWaitMessage::SetProgress(int percent)
{
    {
        KvMutexLock hold(textLock);
        progress = Clamp(percent);
    }
    Refresh();
}

// Changes all three values under one lock, so a reader can't see the new text beside the old
// percentage.
void KvWaitMessage::SetTextAndProgress(const wchar_t* value, const wchar_t* detail, int percent)
{
    {
        KvMutexLock hold(textLock);
        text = value ? value : L"";
        detailText = detail ? detail : L"";
        progress = Clamp(percent);
    }
    Refresh();
}

void KvWaitMessage::GetState(KvString* shownText, KvString* shownDetail, int* shownProgress)
{
    KvMutexLock hold(textLock);
    *shownText = text;
    *shownDetail = detailText;
    *shownProgress = progress;
}

void KvWaitMessage::DisableOwner()
{
    // An owner that was disabled already is left alone and not recorded, otherwise the destructor
    // would enable a window that somebody else had disabled.
    if (owner.IsValid() && owner->IsWindowEnabled(false))
    {
        owner->EnableWindow(false);
        ownerDisabled = true;
    }
}

// Reports a cancel only while the thread runs and its window is open; once the window has gone the
// answer is false, even if the user had cancelled.
bool KvWaitMessage::IsCancelled()
{
    bool value;
    {
        std::lock_guard<std::mutex> hold(stateLock);
        value = cancelled;
    }
    return value && IsRunning() && HasWindow();
}

void KvWaitMessage::OnCancel()
{
    {
        std::lock_guard<std::mutex> hold(stateLock);
        // A second cancel returns here, so the callback runs at most once per message.
        if (cancelled)
            return;
        cancelledFlag = 1;
        cancelled = true;
    }
    // Waiters and the callback are reached after stateLock is released; a callback that asks
    // IsCancelled would otherwise block on the mutex its own thread holds.
    stateChanged.notify_all();
    if (callback)
        callback->OnWaitMessageCancel();
}

int KvWaitMessage::Run()
{
    Wait(std::max(int(delayMs), int(MinDelayMs)));
    // A stop during the delay ends the thread before any connection or window is made, so short
    // waits show nothing.
    if (GetStopFlag())
        return 0;
    // The window lives on a connection and a timer table of this thread.
    Display* shared = KvGetUIDisplay();
    // Connects to the same X server as the UI thread, or to the default display when the UI has
    // none.
    Display* display = XOpenDisplay(shared ? DisplayString(shared) : nullptr);
    KvUI* ui = KvGetUI(false);
    if (!display || !ui)
    {
        if (display)
            XCloseDisplay(display);
        return 0;
    }
    IKvSkinning* skin = GetSkinning(false);
    if (skin)
        skin->AttachThread(GetCurrentThreadId());
    KvCmdManager timers;
    KvSetThreadCmdManager(&timers);
    {
        // The inner block ends the loop's life before the thread's timer table is unset and the
        // connection closed below.
        KvUIMessageLoop loop(ui, ui->GetWndPool(true), &timers);
        KvWaitMessageWnd* made = new KvWaitMessageWnd(this);
        SystemWindowParams params;
        params.window = made;
        params.exStyle = KvWaitMessageWnd::ExStyle;
        params.style = KvWaitMessageWnd::Style;
        params.display = display;
        if (CreateSystemWindow(params))
        {
            {
                // From here on the other threads can see the window: HasWindow turns true and the
                // setters begin to arm refreshes.
                KvMutexLock hold(textLock);
                window = made;
            }
            IKvMessageBoxFactory* factory = helper ? helper->GetMessageBoxFactory() : nullptr;
            KvString shownText, detail;
            int percent = 0;
            GetState(&shownText, &detail, &percent);
            // A factory that returns false keeps the window from being placed and its visibility
            // timer from starting; the thread still pumps events until it is stopped.
            if (!factory || factory->OnWaitWindowOpen(shownText.GetString()))
                made->PlaceAndStart();
            while (!GetStopFlag())
            {
                while (XPending(display) > 0)
                {
                    KvMsg msg(display);
                    XNextEvent(display, msg.GetEvent());
                    loop.DispatchMessage(&msg);
                }
                timers.RunTimers();
                // Sends the requests made by the timers now, rather than leaving them in Xlib's
                // buffer through the pause.
                XFlush(display);
                Wait(StepMs);
            }
            made->KillTimer(KvWaitMessageWnd::TimerRedraw);
            made->KillTimer(KvWaitMessageWnd::TimerVisibility);
            if (factory)
                factory->OnWaitWindowClose();
            {
                // The pointer is withdrawn before the window is destroyed, and waiting for the
                // lock lets a Refresh in progress finish first.
                KvMutexLock hold(textLock);
                window = nullptr;
            }
            made->DestroyWindow();
        }
        // Also reached when CreateSystemWindow failed, in which case the pointer was never
        // published.
        delete made;
        loop.ReleaseDisplay();
    }
    KvSetThreadCmdManager(nullptr);
    XCloseDisplay(display);
    if (skin)
        skin->DetachThread(GetCurrentThreadId());
    return 0;
}

// ---- the window ----

KvWaitMessageWnd::KvWaitMessageWnd(KvWaitMessage* owner) : message(owner) {}

KvWaitMessageWnd::~KvWaitMessageWnd()
{
    for (KvWndPtr* handle : {static_cast<KvWndPtr*>(&textStatic), static_cast<KvWndPtr*>(&detailStatic),
                             static_cast<KvWndPtr*>(&progressBar), static_cast<KvWndPtr*>(&cancelButton)})
        handle->Release();
}

KvString KvWaitMessageWnd::GetTitle()
{
    return message->title.IsEmpty() ? Translate(L"Please Wait...") : message->title;
}

void KvWaitMessageWnd::OnInitialize()
{
    KvPopupWnd::OnInitialize();
    KvString text, detail;
    int percent = 0;
    message->GetState(&text, &detail, &percent);
    SetWindowText(GetTitle());
    const int spacing = GetSpacing(1);
    const KvSize textSize = MeasureDefaultText(text, 0, MaxTextWidth);
    // The main text sets the width, between MinTextWidth and the wrapping limit; the detail text
    // wraps to that width and can't widen the window.
    m_textWidth = std::max(int(textSize.cx), int(MinTextWidth));
    int height = spacing + textSize.cy;
    textStatic = AddStatic(text);
    hasDetail = !detail.IsEmpty();
    if (hasDetail)
    {
        detailStatic = AddStatic(detail);
        height += spacing + MeasureDefaultText(detail, 0, m_textWidth).cy;
    }
    if (message->showProgress)
    {
        progressBar = AddProgressCtrl(percent, 0, 100);
        shownProgress = percent;
        height += spacing + ProgressHeight;
    }
    if (message->cancellable)
    {
        cancelButton = AddButton(Translate(L"Cancel"));
        if (cancelButton.IsValid())
            cancelButton->AddClickCallback(this, KvCallbackHandlers::Bind(this, &KvWaitMessageWnd::OnCancelClicked));
        height += spacing + GetDefaultControlHeight();
    }
    // Each part adds its height and one spacing, and a last spacing closes the bottom. With a
    // spacing of 8, a text 20 high and a button 24 high, that is 8 + 20 + 8 + 24 + 8 = 68.
    KvSize ideal(IconColumn + m_textWidth + spacing, height + spacing);
    CalcWindowSize(&ideal, false, false);
    SetFixedIdealSize(ideal.cx, ideal.cy);
}

void KvWaitMessageWnd::OnLayout(CLayoutHelper* layout)
{
    KvPopupWnd::OnLayout(layout);
    const KvRect client = GetClientRect();
    const int spacing = GetSpacing(1);
    KvString text, detail;
    int percent = 0;
    message->GetState(&text, &detail, &percent);
    const int left = IconColumn;
    // Keeps the column at least one pixel wide when the client area is too narrow.
    const int right = std::max(left + 1, int(client.right) - spacing);
    int top = spacing;
    if (textStatic.IsValid())
    {
        const int h = MeasureDefaultText(text, 0, right - left).cy;
        SetChildRect(textStatic, left, top, right, top + h, false);
        top += h + spacing;
    }
    if (detailStatic.IsValid())
    {
        const int h = MeasureDefaultText(detail, 0, right - left).cy;
        SetChildRect(detailStatic, left, top, right, top + h, false);
        top += h + spacing;
    }
    if (progressBar.IsValid())
    {
        SetChildRect(progressBar, left, top, right, top + ProgressHeight, false);
        top += ProgressHeight + spacing;
    }
    if (cancelButton.IsValid())
    {
        // A band of the control height along the bottom, the button centred.
        const int band = GetDefaultControlHeight();
        const int bottom = client.bottom - spacing;
        // In a client area from 0 to 400, a button 100 wide starts at (0 + 400 - 100) / 2 = 150.
        const int x = (client.left + client.right - CancelWidth) / 2;
        SetChildRect(cancelButton, x, bottom - band, x + CancelWidth, bottom, false);
    }
}

void KvWaitMessageWnd::PlaceAndStart()
{
    const KvSize size = GetIdealSize(nullptr);
    KvRect reference;
    if (message->owner.IsValid())
        reference = message->owner->GetWindowRect();
    // Without an owner, or with one whose rectangle is empty, the window is centred on the monitor
    // instead.
    if (reference.IsEmpty())
        reference = KvMonitor().GetMonitorRect();
    CLayoutHelper area(reference, CLayoutHelper(0, 0));
    const KvRect r = KeepOnMonitors(area.PlaceCenter(size.cx, size.cy, 0, true, false));
    SetWindowPos(r.left, r.top, r.right, r.bottom, kPlaceFlags, nullptr);
    RecalcLayout(true);
    SetTimer(TimerRedraw, RedrawIntervalMs);
    tickCount = 0;
    // The first check comes almost at once and is what shows the window; OnTimer then sets the
    // regular interval.
    SetTimer(TimerVisibility, 1);
}

void KvWaitMessageWnd::CheckVisibility()
{
    if (!IsWindow())
        return;
    ++tickCount;
    // Tested before stayOnTop, so even a message that stays on top gives way to a newer one.
    if (!message->IsCurrent())
    {
        ShowWindow(KV_SW_HIDE);
        return;
    }
    if (message->stayOnTop)
    {
        KvWndPtr top;
        SetWindowPos(0, 0, 0, 0, kRaiseFlags, &top);
        BringWindowToTop(true);
        return;
    }
    // After the first check such a message no longer follows its owner's state.
    if (message->showOnce && tickCount > 1)
        return;
    const KvWndPtr& owner = message->owner;
    // Hides along with a hidden or minimized owner, and a later check shows the window again once
    // the owner is back.
    if (owner.IsValid() && (!owner->IsWindowVisible(false, true) || owner->IsMinimized()))
        ShowWindow(KV_SW_HIDE);
    else
        ShowWindow(KV_SW_SHOWNOACTIVATE);
}

void KvWaitMessageWnd::CopyState()
{
    KvString text, detail;
    int percent = 0;
    message->GetState(&text, &detail, &percent);
    if (textStatic.IsValid())
        textStatic->SetWindowText(text);
    if (hasDetail && detailStatic.IsValid())
        detailStatic->SetWindowText(detail);
    if (message->showProgress && progressBar.IsValid())
    {
        progressBar->SetPos(percent);
        // Read back from the bar, so GetShownProgress reports what the control really holds.
        shownProgress = progressBar->GetPos();
    }
    InvalidateRect(false, nullptr, 0);
}

intptr_t KvWaitMessageWnd::OnTimer(unsigned id)
{
    switch (id)
    {
    case TimerRedraw:
        InvalidateRect(false, nullptr, 0);
        return 0;
    case TimerVisibility:
        SetTimer(TimerVisibility, VisibilityIntervalMs);
        CheckVisibility();
        return 0;
    case TimerRefresh:
        // Fires once per request; the copy takes the latest state, so one refresh can serve
        // several setter calls.
        KillTimer(TimerRefresh);
        CopyState();
        return 0;
    default:
        return KvPopupWnd::OnTimer(id);
    }
}

void KvWaitMessageWnd::OnCancelClicked()
{
    if (cancelButton.IsValid())
        cancelButton->EnableWindow(false);
    cancelPressed = true;
    // The window stays until the owner of the wait ends it.
    message->OnCancel();
}

void KvWaitMessageWnd::OnClose()
{
    // Until closeAllowed is set, a request to close the window counts as pressing Cancel and
    // leaves it open.
    if (!closeAllowed)
    {
        OnCancelClicked();
        return;
    }
    KvPopupWnd::OnClose();
}

void KvWaitMessageWnd::OnSetFocus(KvWndPtr* /*previousFocus*/)
{
    // The wait window never takes the focus.
}
