#include "ui/window/KvWndTools.h"

#include "runtime/KvClock.h"
#include "runtime/KvCommandManager.h"
#include "system/KvProcessInfo.h"
#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndTrace.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cwctype>
#include <unistd.h>

namespace {

// Window trees are shallow; the walk still has a bound.
const int kMaxTreeDepth = 64;

struct KeyRow
{
    KeySym first;
    KeySym last;     // the range's last keysym (first for a single one)
    int character;   // -1: none; 0: the keysym itself
    int virtualKey;  // -1: none; for a range the first key of it
};

const KeyRow kKeyTable[] = {
    {XK_space, XK_space, 32, 32},
    {XK_period, XK_period, 0, -1},
    {XK_slash, XK_slash, 0, -1},
    {XK_colon, XK_colon, 0, -1},
    {XK_semicolon, XK_semicolon, 0, -1},
    {XK_question, XK_question, 0, -1},
    {XK_backslash, XK_backslash, 0, -1},
    {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, -1, 48},
    {XK_ISO_Left_Tab, XK_ISO_Left_Tab, -1, 9},
    {XK_Tab, XK_Tab, -1, 9},
    {XK_KP_Tab, XK_KP_Tab, -1, 9},
    {XK_ISO_Enter, XK_ISO_Enter, -1, 13},
    {XK_Linefeed, XK_Linefeed, -1, 13},
    {XK_Return, XK_Return, -1, 13},
    {XK_KP_Enter, XK_KP_Enter, -1, 13},
    {XK_BackSpace, XK_BackSpace, -1, 8},
    {XK_Escape, XK_Escape, -1, 27},
    {XK_Home, XK_Home, -1, 36},
    {XK_KP_Home, XK_KP_Home, -1, 36},
    {XK_Left, XK_Left, -1, 37},
    {XK_KP_Left, XK_KP_Left, -1, 37},
    {XK_Up, XK_Up, -1, 38},
    {XK_KP_Up, XK_KP_Up, -1, 38},
    {XK_Right, XK_Right, -1, 39},
    {XK_KP_Right, XK_KP_Right, -1, 39},
    {XK_Down, XK_Down, -1, 40},
    {XK_KP_Down, XK_KP_Down, -1, 40},
    {XK_Prior, XK_Prior, -1, 33},
    {XK_KP_Prior, XK_KP_Prior, -1, 33},
    {XK_Next, XK_Next, -1, 34},
    {XK_KP_Next, XK_KP_Next, -1, 34},
    {XK_End, XK_End, -1, 35},
    {XK_KP_End, XK_KP_End, -1, 35},
    {XK_KP_Space, XK_KP_Space, -1, 32},
    {XK_KP_Delete, XK_KP_Delete, -1, 46},
    {XK_Delete, XK_Delete, -1, 46},
    {XK_F1, XK_F12, -1, 112},
    {XK_Shift_L, XK_Shift_R, -1, 16},
    {XK_Control_L, XK_Control_R, -1, 17},
    {XK_Alt_L, XK_Alt_R, -1, 18},
};

bool TranslateKeysym(KeySym keysym, int* character, int* virtualKey)
{
    for (const KeyRow& row : kKeyTable)
    {
        if (keysym < row.first || keysym > row.last)
            continue;
        if (row.character == 0)
            *character = int(keysym);
        else if (row.character > 0)
            *character = row.character;
        if (row.virtualKey != -1)
        {
            // F1 to F12 count up; the modifier pairs share one key.
            const bool counts = row.first == XK_F1;
            *virtualKey = row.virtualKey + (counts ? int(keysym - row.first) : 0);
        }
        return true;
    }
    const char* name = XKeysymToString(keysym);
    if (!name || !*name)
        return false;
    if (name[1] == 0)
    {
        const wchar_t c = wchar_t(static_cast<unsigned char>(name[0]));
        *character = int(c);
        if (std::iswalnum(c) || c == L' ')
            *virtualKey = int(std::towupper(c));
    }
    else
    {
        *character = int(keysym);
    }
    return true;
}

IKvUI::CScaler* Scaler()
{
    return KvGetUIScaler();
}

// The deepest viewable child of parent that holds the root point (x, y);
// parent's inside lies at (originX, originY) of the root.
Window ChildAt(Display* display, Window parent, int originX, int originY, int x, int y, int depth)
{
    if (depth >= kMaxTreeDepth)
        return 0;
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (int i = int(count) - 1; i >= 0 && !found; --i)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        const int left = originX + a.x;
        const int top = originY + a.y;
        const int right = left + a.width + 2 * a.border_width;
        const int bottom = top + a.height + 2 * a.border_width;
        if (x < left || x >= right || y < top || y >= bottom)
            continue;
        const Window inner =
            ChildAt(display, children[i], left + a.border_width, top + a.border_width, x, y, depth + 1);
        found = inner ? inner : children[i];
    }
    if (children)
        XFree(children);
    return found;
}

bool IsOfClass(const KvWndPtr& window, const char* name)
{
    return window.IsValid() && window->IsKindOf(name);
}

}  // namespace

// ---- keys ----

bool TranslateKeyMessage(_XEvent* event, int* character, int* virtualKey)
{
    int c = -1;
    int vk = -1;
    if (event && event->type == KeyPress)
    {
        char buffer[256];
        KeySym keysym = NoSymbol;
        XLookupString(&event->xkey, buffer, sizeof(buffer), &keysym, nullptr);
        if (keysym != NoSymbol)
            TranslateKeysym(keysym, &c, &vk);
    }
    if (character)
        *character = c;
    if (virtualKey)
        *virtualKey = vk;
    return c != -1 || vk != -1;
}

bool TranslateKeyMessage(KvMsg* msg, int* character, int* virtualKey)
{
    return TranslateKeyMessage(msg ? msg->GetEvent() : nullptr, character, virtualKey);
}

int KvVirtualKeyOfEvent(_XEvent* event)
{
    int character = -1;
    int virtualKey = -1;
    if (!TranslateKeyMessage(event, &character, &virtualKey) || virtualKey == -1)
        return 0;
    return virtualKey;
}

bool IsKeyBitSet(const char* keyMap, int n)
{
    if (!keyMap || n < 0 || n > 255)
        return false;
    return (static_cast<unsigned char>(keyMap[n / 8]) >> (n % 8)) & 1;
}

bool KvIsKeyDownNative(int virtualKey)
{
    KeySym first = NoSymbol;
    KeySym second = NoSymbol;
    switch (virtualKey)
    {
    case 9:
        first = XK_Tab;
        break;
    case 16:
        first = XK_Shift_L;
        second = XK_Shift_R;
        break;
    case 17:
        first = XK_Control_L;
        second = XK_Control_R;
        break;
    case 18:
        first = XK_Alt_L;
        second = XK_Alt_R;
        break;
    case 48:
        first = XK_ISO_Level3_Shift;
        break;
    default:
        return false;
    }
    Display* display = KvGetUIDisplay();
    if (!display)
        return false;
    char keys[32];
    XQueryKeymap(display, keys);
    for (KeySym keysym : {first, second})
    {
        if (keysym == NoSymbol)
            continue;
        const KeyCode code = XKeysymToKeycode(display, keysym);
        if (code && IsKeyBitSet(keys, code))
            return true;
    }
    return false;
}

// ---- windows and points ----

KvWndPtr WindowFromPoint(const KvPoint& screen)
{
    KvWndPtr result;
    Display* display = KvGetUIDisplay();
    if (!display)
        return result;
    IKvUI::CScaler* scaler = Scaler();
    const KvPoint x = scaler ? scaler->UnscalePoint(screen) : screen;
    const Window found = ChildAt(display, RootWindow(display, DefaultScreen(display)), 0, 0, x.x, x.y, 0);
    if (!found)
        return result;
    result.AttachHandle(found, false);
    if (result.IsValid() && result->IsKindOf("KvCompositeWnd"))
    {
        KvPoint client = screen;
        result->ScreenToClient(&client);
        auto* composite = static_cast<KvCompositeWnd*>(result.Get());
        if (KvControlWnd* control = composite->ChildFromPoint(client, 0, false, true))
            result = control;
    }
    return result;
}

bool IsSameWindow(const KvWndPtr& a, const KvWndPtr& b)
{
    if (!a.IsValid() || !b.IsValid())
        return !a.IsValid() && !b.IsValid();
    if (a.GetMode() == KvWndPtr::ModeWeak && b.GetMode() == KvWndPtr::ModeWeak)
        return a.Get() == b.Get();
    return a.GetHandle() != 0 && a.GetHandle() == b.GetHandle();
}

bool IsSelfOrAncestor(const KvWndPtr& ancestor, const KvWndPtr& window, bool stopAtTopLevel)
{
    if (!ancestor.IsValid())
        return false;
    int depth = 0;
    for (KvWndPtr w(window); w.IsValid() && depth < 4096; w = w->GetParent(), ++depth)
    {
        if (IsSameWindow(w, ancestor))
            return true;
        if (stopAtTopLevel && w->IsTopLevel())
            return false;
    }
    return false;
}

bool IsWindowOfThisProcess(const KvWndPtr& window)
{
    return window.IsValid() && window->GetProcessId() == getpid();
}

bool IsMouseOverWindow(const KvWndPtr& window, int x, int y, int anyProcess)
{
    if (!window.IsValid())
        return false;
    KvPoint point(x, y);
    if (x == -1 && y == -1)
        GetCursorPosition(&point);
    KvWndPtr under = WindowFromPoint(point);
    const bool tooltip = IsOfClass(under, "KvTooltipWnd");
    if (under.GetMode() == KvWndPtr::ModeWeak && under.IsValid())
    {
        if (!window->IsDescendant(under) && !tooltip)
            return false;
    }
    else if (!window->GetWindowRect().Contains(point))
    {
        return false;
    }
    // A tooltip lies over the window but is a top-level window of its own.
    if (!tooltip && !IsSameWindow(window->GetTopLevelWindow(), under.IsValid() ? under->GetTopLevelWindow() : KvWndPtr()))
        return false;
    if (anyProcess != 1 && !IsWindowOfThisProcess(window))
        return false;
    if (!IsSelfOrAncestor(window, under, true))
        return !IsOfClass(under, "KvMenuWnd");
    return true;
}

void GetCursorPosition(KvPoint* point)
{
    if (!point)
        return;
    *point = KvPoint(0, 0);
    Display* display = KvGetUIDisplay();
    if (!display)
        return;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, RootWindow(display, 0), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return;
    IKvUI::CScaler* scaler = Scaler();
    const KvPoint p(rootX, rootY);
    *point = scaler ? scaler->ScalePoint(p) : p;
}

KvNativeId GetMainFrameWindow(const wchar_t* /*className*/, bool /*searchClass*/)
{
    CProcessInfo* info = CProcessInfo::GetInstance(false);
    return info ? KvNativeId(info->GetMainWindow()) : 0;
}

// ---- waits ----

bool KvPumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    KvUI* ui = KvGetUI(false);
    Display* display = ui ? ui->GetDisplay(false) : nullptr;
    if (!display)
        return true;
    IKvUI::CMessageLoop* loop = ui->GetMessageLoop(true);
    KvMsg msg(display);
    const double start = KvGetClock()->GetMonotonicMs();
    while (!done())
    {
        int left = -1;
        if (timeoutMs >= 0)
        {
            const double passed = KvGetClock()->GetMonotonicMs() - start;
            if (passed > timeoutMs)
                return true;
            // At least 1 ms, so that the wait ends after the limit.
            left = int(timeoutMs - passed) + 1;
        }
        // Returns after a batch, a timer run or a wake-up, so that a flag
        // a timer set, or the time-out, ends the wait without an event.
        if (!loop->PumpFor(&msg, left))
            return false;
    }
    return true;
}

bool KvWaitForFlag(const volatile uint8_t* flag, const KvWndPtr* guarded, int timeoutMs)
{
    const bool guarding = guarded && guarded->IsValid();
    bool lost = false;
    const bool ended = KvPumpUntil(
        [&] {
            if (guarding && !guarded->IsWindow())
            {
                lost = true;
                return true;
            }
            return flag && *flag != 0;
        },
        timeoutMs);
    return ended && !lost;
}

void KvRunModalLoop(uint64_t window)
{
    const KvNativeId id = KvNativeId(window);
    if (!id)
        return;
    KvPumpUntil(
        [id] {
            IKvUI::CWndPool* pool = KvGetUIWndPool();
            KvWnd* w = pool ? pool->Find(id, true) : nullptr;
            return !w || !w->IsWindow();
        },
        -1);
}

// ---- text stubs ----

namespace KvWndTools {

void StringToWindowText(const KvString& text, const KvWndPtr& window)
{
    if (!window.IsValid())
        return;
    if (window->GetWindowText() != text)
        window->SetWindowText(text);
}

KvString StringFromWindowClass(const KvWndPtr& /*window*/)
{
    KvWndTrace(L"KvWndTools::StringFromWindowClass");
    return KvString();
}

KvString StringFromWindowText(const KvWndPtr& /*window*/)
{
    KvWndTrace(L"KvWndTools::StringFromWindowText");
    return KvString();
}

KvString StringFromDlgItem(const KvWndPtr& /*window*/, int /*item*/)
{
    KvWndTrace(L"KvWndTools::StringFromDlgItem");
    return KvString();
}

void StringToComboBox(const KvString& /*text*/, const KvWndPtr& /*window*/)
{
    KvWndTrace(L"KvWndTools::StringToComboBox");
}

KvSize StringGetTextExtent(const KvString& /*text*/, const KvWndPtr& /*window*/)
{
    KvWndTrace(L"KvWndTools::StringGetTextExtent");
    return KvSize(0, 0);
}

}  // namespace KvWndTools
