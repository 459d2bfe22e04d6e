#include "ui/window/KvUIMessageLoop.h"

#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvTooltipHelper.h"
#include "ui/window/KvWnd.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/syscall.h>
#include <unistd.h>

static_assert(KvLoopWait::ISource::ModeAlready == QueuedAlready &&
                  KvLoopWait::ISource::ModeAfterReading == QueuedAfterReading &&
                  KvLoopWait::ISource::ModeAfterFlush == QueuedAfterFlush,
              "the wait's queue modes are Xlib's");

namespace {

// Native ancestors are few; a parent cycle must not hang the loop.
const int kMaxAncestors = 256;

bool IsKeyMessage(unsigned message)
{
    return message >= 256 && message <= 265;
}

// The display connection as the loop's wait watches it: the connection
// and the internal connections of Xlib (an input method's, for one).
class KvXLoopSource : public KvLoopWait::ISource
{
public:
    explicit KvXLoopSource(Display* display) : m_display(display) {}

    int GetQueued(int mode) override { return XEventsQueued(m_display, mode); }
    int GetDescriptors(int* fds, int max) override
    {
        if (max <= 0)
            return 0;
        int count = 0;
        fds[count++] = ConnectionNumber(m_display);
        int* internal = nullptr;
        int internalCount = 0;
        if (XInternalConnectionNumbers(m_display, &internal, &internalCount) && internal)
        {
            for (int i = 0; i < internalCount && count < max; ++i)
                fds[count++] = internal[i];
            XFree(internal);
        }
        return count;
    }
    void OnReadable(int fd) override
    {
        if (fd != ConnectionNumber(m_display))
            XProcessInternalConnection(m_display, fd);
    }

private:
    Display* m_display;
};

bool IsInputEvent(int type)
{
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify;
}

// A disabled window, or a native child of one, takes no input; the owner of
// a top-level window (a dialog's) does not count.
bool IsInputDisabled(KvWnd* window)
{
    KvWndPtr w(window);
    for (int depth = 0; depth < kMaxAncestors && w.IsValid(); ++depth)
    {
        if (!w->IsWindowEnabled(false))
            return true;
        if (w->IsTopLevel())
            break;
        w = w->GetParent();
    }
    return false;
}

// The application object runs on the main thread.
bool OnApplicationThread()
{
    return KvApp::GetCurrentApp() && syscall(SYS_gettid) == getpid();
}

}  // namespace

KvUIMessageLoop::KvUIMessageLoop(IKvUI* ui, IKvUI::CWndPool* pool, KvCmdManager* cmdManager)
    : m_ui(ui), m_pool(pool), m_wait(cmdManager)
{
}

KvUIMessageLoop::~KvUIMessageLoop() = default;

bool KvUIMessageLoop::Pump(KvMsg* msg)
{
    Display* display = msg ? msg->GetDisplay() : nullptr;
    if (!display)
        return false;
    KvXLoopSource source(display);
    DispatchBatch(msg, m_wait.Wait(&source, -1, false));
    return true;
}

bool KvUIMessageLoop::PumpFor(KvMsg* msg, int timeoutMs)
{
    Display* display = msg ? msg->GetDisplay() : nullptr;
    if (!display)
        return false;
    KvXLoopSource source(display);
    DispatchBatch(msg, m_wait.Wait(&source, timeoutMs, true));
    return true;
}

void KvUIMessageLoop::DispatchBatch(KvMsg* msg, int count)
{
    Display* display = msg->GetDisplay();
    for (int i = 0; i < count; ++i)
    {
        // A handler that ran a nested loop may have taken the rest of the
        // batch; waiting for it here would block until some new event came.
        if (XEventsQueued(display, QueuedAlready) <= 0)
            break;
        XNextEvent(display, msg->GetEvent());
        DispatchMessage(msg);
    }
}

bool KvUIMessageLoop::PreTranslateMessage(KvMsg* msg, KvNativeId stopWindow, bool useFilter)
{
    if (!msg || !msg->GetEvent())
        return false;
    KvWndPtr candidate;
    if (IsKeyMessage(msg->GetMessage()))
    {
        IKvUI::CFocus* focus = m_ui ? m_ui->GetFocus(true) : nullptr;
        if (focus)
            candidate = GetNativeAncestor(focus->GetFocus(false));
    }
    else
    {
        candidate.AttachHandle(msg->GetWindow(), true);
    }
    for (int depth = 0; depth < kMaxAncestors && candidate.GetMode() == KvWndPtr::ModeWeak && candidate.IsValid();
         ++depth)
    {
        if (!candidate->IsCurrentThread())
            break;
        if (candidate->GetEvents()->PreTranslateMessage(msg->GetEvent()))
            return true;
        if (!candidate.IsValid() || candidate->GetHandle() == stopWindow)
            break;
        KvWndPtr next = candidate->GetNativeWindow(false);
        candidate = next;
    }
    if (useFilter && OnApplicationThread())
        return m_filter ? m_filter->FilterMessage(msg) : false;
    return false;
}

void KvUIMessageLoop::DispatchMessage(KvMsg* msg)
{
    XEvent* event = msg ? msg->GetEvent() : nullptr;
    Display* display = msg ? msg->GetDisplay() : nullptr;
    if (event && display)
    {
        // Keys are looked up as they come: a key bound just for this press
        // (what xdotool types) is known by then.
        if (event->type == MappingNotify)
        {
            XRefreshKeyboardMapping(&event->xmapping);
            return;
        }
        // The input method sees every event first; it takes the keys of
        // dead keys and compose sequences and sends the result instead. A
        // window's context is made when it gets the focus: made at its first
        // key, the slow start of the input method could outlast a key bound
        // only for that press (what typing tools do), and the key would be
        // lost.
        if ((event->type == KeyPress || event->type == KeyRelease || event->type == FocusIn) && m_pool &&
            m_pool->Find(event->xany.window, true))
            m_input.GetContext(display, event->xany.window);
        if (XFilterEvent(event, None))
            return;
        // Other programs asking for the clipboard's text.
        if (KvClipboardHandleEvent(event))
            return;
    }
    const bool input = event && IsInputEvent(event->type);
    if (input && m_pool)
    {
        KvWnd* target = m_pool->Find(event->xany.window, true);
        if (target && IsInputDisabled(target))
            return;
    }
    // Shift, Ctrl and Alt of a key or a click, also while it is translated,
    // are those of the event, not of the keyboard when it is handled.
    KvScopedKeyEvent modifiers(input ? event : KvGetDispatchedKeyEvent());
    // A press or a key ends the tooltips shown: what they described is acted on.
    if (event && (event->type == ButtonPress || event->type == KeyPress))
        KvHideAllTooltips();
    if (PreTranslateMessage(msg, 0, true))
        return;
    if (!display || !m_pool)
        return;
    KvNativeId id = event->xany.window;
    if (event->type == DestroyNotify)
        id = event->xdestroywindow.window;
    else if (event->type == ConfigureNotify)
        id = event->xconfigure.window;
    KvWnd* window = m_pool->Find(id, true);
    if (!window)
        return;
    KvWndEvents* events = window->GetEvents();
    IKvUI::CScaler* scaler = m_ui ? m_ui->GetScaler(true) : nullptr;
    auto pointOf = [scaler](int x, int y) {
        const KvPoint p(x, y);
        // Toolkit coordinates are X pixels times the system scale.
        return scaler ? scaler->ScalePoint(p) : p;
    };
    switch (event->type)
    {
    case KeyPress:
    case KeyRelease:
        DispatchKey(window, msg);
        break;
    case MotionNotify:
    {
        KvPoint p = pointOf(event->xmotion.x, event->xmotion.y);
        events->OnMouseMoveRaw(&p);
        break;
    }
    case ButtonPress:
    {
        KvPoint p = pointOf(event->xbutton.x, event->xbutton.y);
        switch (event->xbutton.button)
        {
        case Button1:
            events->OnLButtonDown(&p);
            break;
        case Button2:
            events->OnMButtonDown(&p);
            break;
        case Button3:
            events->OnRButtonDown(&p);
            break;
        case Button4:
            events->OnMouseWheel(KV_WHEEL_DELTA, &p);
            break;
        case Button5:
            events->OnMouseWheel(-KV_WHEEL_DELTA, &p);
            break;
        // The horizontal wheel: 6 to the left, 7 to the right (positive).
        case 6:
            events->OnMouseHWheel(-KV_WHEEL_DELTA, &p);
            break;
        case 7:
            events->OnMouseHWheel(KV_WHEEL_DELTA, &p);
            break;
        default:
            break;
        }
        break;
    }
    case ButtonRelease:
    {
        KvPoint p = pointOf(event->xbutton.x, event->xbutton.y);
        if (event->xbutton.button == Button1)
        {
            events->OnLButtonUp(&p);
        }
        else if (event->xbutton.button == Button2)
        {
            events->OnMButtonUp(&p);
        }
        else if (event->xbutton.button == Button3)
        {
            KvWndDeleteProbe probe(window);
            events->OnRButtonUp(&p);
            if (probe.IsDeleted() || !window->IsWindow())
                break;
            KvPoint screen = p;
            window->ClientToScreen(&screen);
            KvWndPtr self(window);
            events->OnContextMenu(&self, &screen);
        }
        break;
    }
    case ClientMessage:
        DispatchClientMessage(window, msg);
        break;
    case Expose:
        if (!window->IsFrozen())
        {
            const XExposeEvent& e = event->xexpose;
            events->OnPaint(display, e.window, DefaultGC(display, DefaultScreen(display)), e.x, e.y, e.x + e.width,
                            e.y + e.height);
        }
        break;
    case ConfigureNotify:
        if (!event->xconfigure.override_redirect && !window->IsFrozen())
        {
            // In toolkit units, as GetClientRect answers.
            const KvPoint size = pointOf(event->xconfigure.width, event->xconfigure.height);
            events->OnSize(0, size.x, size.y);
        }
        break;
    case FocusIn:
    case FocusOut:
        DispatchActivation(window, msg);
        break;
    case DestroyNotify:
        m_input.ForgetWindow(id);
        if (m_ui)
            m_ui->DropPostedMessages(id);
        events->OnDestroy();
        break;
    default:
        break;
    }
}

void KvUIMessageLoop::DispatchKey(KvWnd* window, KvMsg* msg)
{
    XEvent* event = msg->GetEvent();
    // The key state while handlers run is this event's own.
    KvScopedKeyEvent current(event);
    const bool press = event->type == KeyPress;
    XIC context = press ? m_input.GetContext(msg->GetDisplay(), event->xkey.window) : nullptr;
    int virtualKey = -1;
    KvString text;
    if (!KvTranslateKeyEvent(event, context, &virtualKey, &text))
        return;
    KvWndEvents* events = window->GetEvents();
    KvWndDeleteProbe probe(window);
    if (!press)
    {
        if (virtualKey != -1)
            events->OnKeyUp(virtualKey, 0, 0);
        return;
    }
    if (virtualKey != -1)
    {
        events->OnKeyDown(virtualKey, 0, 0);
        if (probe.IsDeleted() || !window->IsWindow())
            return;
    }
    // A composed sequence may give more than one character.
    for (int i = 0; i < text.GetLength(); ++i)
    {
        events->OnChar(int(text[i]), 0, 0);
        if (probe.IsDeleted() || !window->IsWindow())
            return;
    }
}

void KvUIMessageLoop::DispatchActivation(KvWnd* window, KvMsg* msg)
{
    const XFocusChangeEvent& change = msg->GetEvent()->xfocus;
    // A top-level window's own gain or loss; moves between its children,
    // pointer focus and grabs starting or ending are none.
    if (!window->IsTopLevel() || (change.mode != NotifyNormal && change.mode != NotifyWhileGrabbed))
        return;
    if (change.detail == NotifyInferior || change.detail == NotifyPointer || change.detail == NotifyPointerRoot ||
        change.detail == NotifyDetailNone)
        return;
    KvWndPtr other;
    if (change.type == FocusOut)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(msg->GetDisplay(), &focus, &revert);
        if (focus != None && focus != PointerRoot)
            other.AttachHandle(focus, true);
    }
    window->GetEvents()->OnActivate(change.type == FocusIn, &other);
}

void KvUIMessageLoop::DispatchClientMessage(KvWnd* window, KvMsg* msg)
{
    const XClientMessageEvent& message = msg->GetEvent()->xclient;
    if (message.format != 32)
        return;
    Display* display = msg->GetDisplay();
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (message.message_type == protocols)
    {
        if (Atom(message.data.l[0]) == deleteWindow)
            window->GetEvents()->OnClose();
        return;
    }
    const unsigned long userAtom = m_ui ? m_ui->GetUserMessageAtom() : 0;
    if (!userAtom || message.message_type != userAtom)
        return;
    KvPostedMessage entry;
    if (!m_ui->TakePostedMessage(message.window, message.data.l[0], &entry))
        return;
    window->GetEvents()->OnMessage(entry.message, entry.wParam, entry.lParam);
}
