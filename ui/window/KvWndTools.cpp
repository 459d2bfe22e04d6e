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
#include <string>
#include <unistd.h>

namespace {

// Window trees are shallow; the walk still has a bound.
const int kMaxTreeDepth = 64;

struct KeyRow
{
    KeySym first;
    KeySym last;     // the range's last keysym (first for a single one)
    int character;   // -1: none; 0: the keysym itself; else this character (counted up as the key)
    int virtualKey;  // -1: none; for a range the first key of it
    bool counts;     // a range whose keys count up (F1 to F12); else they share one key
};

// Keys the toolkit names. A row without a character types nothing, whatever
// the keyboard map's text for it would be (Return, Tab, Escape, Delete).
const KeyRow kKeyTable[] = {
    {XK_space, XK_space, 32, 32, false},
    {XK_period, XK_period, 0, -1, false},
    {XK_slash, XK_slash, 0, -1, false},
    {XK_colon, XK_colon, 0, -1, false},
    {XK_semicolon, XK_semicolon, 0, -1, false},
    {XK_question, XK_question, 0, -1, false},
    {XK_backslash, XK_backslash, 0, -1, false},
    {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, -1, 48, false},
    {XK_ISO_Left_Tab, XK_ISO_Left_Tab, -1, 9, false},
    {XK_Tab, XK_Tab, -1, 9, false},
    {XK_KP_Tab, XK_KP_Tab, -1, 9, false},
    {XK_ISO_Enter, XK_ISO_Enter, -1, 13, false},
    {XK_Linefeed, XK_Linefeed, -1, 13, false},
    {XK_Return, XK_Return, -1, 13, false},
    {XK_KP_Enter, XK_KP_Enter, -1, 13, false},
    {XK_BackSpace, XK_BackSpace, -1, 8, false},
    {XK_Escape, XK_Escape, -1, 27, false},
    {XK_Home, XK_Home, -1, 36, false},
    {XK_KP_Home, XK_KP_Home, -1, 36, false},
    {XK_Left, XK_Left, -1, 37, false},
    {XK_KP_Left, XK_KP_Left, -1, 37, false},
    {XK_Up, XK_Up, -1, 38, false},
    {XK_KP_Up, XK_KP_Up, -1, 38, false},
    {XK_Right, XK_Right, -1, 39, false},
    {XK_KP_Right, XK_KP_Right, -1, 39, false},
    {XK_Down, XK_Down, -1, 40, false},
    {XK_KP_Down, XK_KP_Down, -1, 40, false},
    {XK_Prior, XK_Prior, -1, 33, false},
    {XK_KP_Prior, XK_KP_Prior, -1, 33, false},
    {XK_Next, XK_Next, -1, 34, false},
    {XK_KP_Next, XK_KP_Next, -1, 34, false},
    {XK_End, XK_End, -1, 35, false},
    {XK_KP_End, XK_KP_End, -1, 35, false},
    {XK_KP_Space, XK_KP_Space, -1, 32, false},
    {XK_KP_Delete, XK_KP_Delete, -1, 46, false},
    {XK_Delete, XK_Delete, -1, 46, false},
    {XK_F1, XK_F12, -1, 112, true},
    {XK_Shift_L, XK_Shift_R, -1, 16, false},
    {XK_Control_L, XK_Control_R, -1, 17, false},
    {XK_Alt_L, XK_Alt_R, -1, 18, false},
    // Keys that type nothing: locks, editing and system keys, the other
    // modifiers, function keys beyond F12, the keypad without Num Lock.
    {XK_Caps_Lock, XK_Caps_Lock, -1, 20, false},
    {XK_Shift_Lock, XK_Shift_Lock, -1, 20, false},
    {XK_Num_Lock, XK_Num_Lock, -1, 144, false},
    {XK_Scroll_Lock, XK_Scroll_Lock, -1, 145, false},
    {XK_Insert, XK_Insert, -1, 45, false},
    {XK_KP_Insert, XK_KP_Insert, -1, 45, false},
    {XK_Menu, XK_Menu, -1, 93, false},
    {XK_Pause, XK_Pause, -1, 19, false},
    {XK_Break, XK_Break, -1, 19, false},
    {XK_Print, XK_Print, -1, 44, false},
    {XK_Sys_Req, XK_Sys_Req, -1, 44, false},
    {XK_Super_L, XK_Super_L, -1, 91, false},
    {XK_Super_R, XK_Super_R, -1, 92, false},
    {XK_Meta_L, XK_Meta_R, -1, 18, false},
    {XK_F13, XK_F24, -1, 124, true},
    {XK_KP_F1, XK_KP_F4, -1, 112, true},
    {XK_KP_Begin, XK_KP_Begin, -1, 12, false},
    // The keypad with Num Lock: digits and operators type their characters.
    {XK_KP_0, XK_KP_9, '0', 96, true},
    {XK_KP_Multiply, XK_KP_Multiply, '*', 106, false},
    {XK_KP_Add, XK_KP_Add, '+', 107, false},
    {XK_KP_Separator, XK_KP_Separator, ',', 108, false},
    {XK_KP_Subtract, XK_KP_Subtract, '-', 109, false},
    {XK_KP_Decimal, XK_KP_Decimal, '.', 110, false},
    {XK_KP_Divide, XK_KP_Divide, '/', 111, false},
    {XK_KP_Equal, XK_KP_Equal, '=', -1, false},
    // Media keys.
    {0x1008FF12, 0x1008FF12, -1, 173, false},  // XF86AudioMute
    {0x1008FF11, 0x1008FF11, -1, 174, false},  // XF86AudioLowerVolume
    {0x1008FF13, 0x1008FF13, -1, 175, false},  // XF86AudioRaiseVolume
    {0x1008FF17, 0x1008FF17, -1, 176, false},  // XF86AudioNext
    {0x1008FF16, 0x1008FF16, -1, 177, false},  // XF86AudioPrev
    {0x1008FF15, 0x1008FF15, -1, 178, false},  // XF86AudioStop
    {0x1008FF14, 0x1008FF14, -1, 179, false},  // XF86AudioPlay
    {0x1008FF31, 0x1008FF31, -1, 179, false},  // XF86AudioPause
};

const KeyRow* FindKeyRow(KeySym keysym)
{
    for (const KeyRow& row : kKeyTable)
    {
        if (keysym >= row.first && keysym <= row.last)
            return &row;
    }
    return nullptr;
}

// Keysyms that stand for no character of their own: modifiers and locks
// (0xFFE1 to 0xFFEE), the ISO group and level keys and dead keys
// (0xFE00 to 0xFEFF), function, cursor and keypad keys (0xFF00 to 0xFFFF)
// and the vendor keys (0x1008xxxx, media and launch keys).
bool IsKeysymWithoutText(KeySym keysym)
{
    return (keysym >= 0xFE00 && keysym <= 0xFFFF) || (keysym >= 0x10080000 && keysym <= 0x1008FFFF);
}

// A letter or digit gives its upper-case form as the virtual key ("a": 65).
int VirtualKeyOfKeysym(KeySym keysym)
{
    if (keysym >= 'a' && keysym <= 'z')
        return int(keysym - 'a' + 'A');
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9'))
        return int(keysym);
    return -1;
}

// The character of a keysym without an input method: Latin-1 and the
// keysyms that carry a code point.
int CharacterOfKeysym(KeySym keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return int(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        return int(keysym - 0x01000000);
    return -1;
}

// Ctrl or Alt without AltGr (level 3 on Mod5, or another group): the key is
// a shortcut, not text.
bool IsShortcutState(unsigned state)
{
    const bool altGr = (state & Mod5Mask) != 0 || ((state >> 13) & 3) != 0;
    return !altGr && (state & (ControlMask | Mod1Mask)) != 0;
}

void AppendCodePoint(KvString* text, uint32_t c)
{
    if (!text || c == 0)
        return;
    wchar_t w[2] = {wchar_t(c), 0};
    *text += w;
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

bool KvTranslateKeyEvent(_XEvent* event, _XIC* inputContext, int* virtualKey, KvString* text)
{
    if (virtualKey)
        *virtualKey = -1;
    if (text)
        text->Empty();
    if (!event || (event->type != KeyPress && event->type != KeyRelease))
        return false;
    XKeyEvent* key = &event->xkey;
    KeySym keysym = NoSymbol;
    std::string looked;
    char buffer[256];
    if (event->type == KeyPress && inputContext)
    {
        Status status = 0;
        int n = Xutf8LookupString(inputContext, key, buffer, sizeof(buffer) - 1, &keysym, &status);
        if (status == XBufferOverflow && n > 0)
        {
            std::string big(size_t(n) + 1, '\0');
            n = Xutf8LookupString(inputContext, key, &big[0], n, &keysym, &status);
            if (n > 0)
                looked.assign(big.data(), size_t(n));
        }
        else if (n > 0 && (status == XLookupChars || status == XLookupBoth))
        {
            looked.assign(buffer, size_t(n));
        }
        if (status != XLookupKeySym && status != XLookupBoth)
            keysym = NoSymbol;
    }
    else
    {
        XLookupString(key, buffer, sizeof(buffer), &keysym, nullptr);
    }

    int vk = -1;
    int character = -1;
    bool fixed = false;  // the table decides the character
    if (keysym != NoSymbol)
    {
        if (const KeyRow* row = FindKeyRow(keysym))
        {
            fixed = true;
            const bool counts = row->counts;
            if (row->virtualKey != -1)
                vk = row->virtualKey + (counts ? int(keysym - row->first) : 0);
            if (row->character == 0)
                character = int(keysym);
            else if (row->character > 0)
                character = row->character + (counts ? int(keysym - row->first) : 0);
        }
        else
        {
            vk = VirtualKeyOfKeysym(keysym);
            fixed = IsKeysymWithoutText(keysym);
        }
    }

    KvString typed;
    if (event->type == KeyPress)
    {
        if (IsShortcutState(key->state))
        {
            // A letter gives its control character (Ctrl+A: 1), nothing else
            // types: a shortcut never inserts text.
            const int letter = VirtualKeyOfKeysym(keysym);
            if (letter >= 'A' && letter <= 'Z')
                AppendCodePoint(&typed, uint32_t(letter - 'A' + 1));
        }
        else if (fixed)
        {
            if (character > 0)
                AppendCodePoint(&typed, uint32_t(character));
        }
        else if (!looked.empty())
        {
            KvString utf8;
            utf8.SetUTF8(looked.data(), int(looked.size()));
            // Control characters the keyboard map gives are no text.
            for (int i = 0; i < utf8.GetLength(); ++i)
            {
                const uint32_t c = uint32_t(utf8[i]);
                if (c >= 0x20 && c != 0x7F)
                    AppendCodePoint(&typed, c);
            }
        }
        else if (!inputContext && keysym != NoSymbol)
        {
            const int c = CharacterOfKeysym(keysym);
            if (c > 0)
                AppendCodePoint(&typed, uint32_t(c));
        }
    }
    if (virtualKey)
        *virtualKey = vk;
    if (text)
        *text = typed;
    return vk != -1 || !typed.IsEmpty();
}

bool TranslateKeyMessage(_XEvent* event, int* character, int* virtualKey)
{
    int vk = -1;
    KvString text;
    if (event && event->type == KeyPress)
        KvTranslateKeyEvent(event, nullptr, &vk, &text);
    const int c = text.IsEmpty() ? -1 : int(text[0]);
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

// ---- the key being dispatched ----

namespace {
thread_local _XEvent* g_dispatchedKey = nullptr;
}

KvScopedKeyEvent::KvScopedKeyEvent(_XEvent* event) : m_previous(g_dispatchedKey)
{
    g_dispatchedKey = event;
}

KvScopedKeyEvent::~KvScopedKeyEvent()
{
    g_dispatchedKey = m_previous;
}

_XEvent* KvGetDispatchedKeyEvent()
{
    return g_dispatchedKey;
}

namespace {

// Shift, Ctrl and Alt as the key or pointer event saw them: its state holds
// the modifiers before it, so a press or release of the modifier itself
// counts too. -1 for other keys (asked of the key map).
int ModifierFromEvent(XEvent* event, int virtualKey)
{
    unsigned mask = 0;
    switch (virtualKey)
    {
    case 16:
        mask = ShiftMask;
        break;
    case 17:
        mask = ControlMask;
        break;
    case 18:
        mask = Mod1Mask;
        break;
    default:
        return -1;
    }
    if (event->type == ButtonPress || event->type == ButtonRelease)
        return (event->xbutton.state & mask) != 0 ? 1 : 0;
    if (event->type == MotionNotify)
        return (event->xmotion.state & mask) != 0 ? 1 : 0;
    int own = -1;
    KvTranslateKeyEvent(event, nullptr, &own, nullptr);
    if (own == virtualKey)
        return event->type == KeyPress ? 1 : 0;
    return (event->xkey.state & mask) != 0 ? 1 : 0;
}

}  // namespace

bool IsKeyBitSet(const char* keyMap, int n)
{
    if (!keyMap || n < 0 || n > 255)
        return false;
    return (static_cast<unsigned char>(keyMap[n / 8]) >> (n % 8)) & 1;
}

bool KvIsKeyDownNative(int virtualKey)
{
    if (XEvent* event = KvGetDispatchedKeyEvent())
    {
        const int fromEvent = ModifierFromEvent(event, virtualKey);
        if (fromEvent >= 0)
            return fromEvent == 1;
    }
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

namespace {

// The pointer on screen 0 in X pixels and the buttons and modifiers held;
// false without a display.
bool QueryPointer(KvPoint* root, unsigned int* mask)
{
    Display* display = KvGetUIDisplay();
    if (!display)
        return false;
    Window rootWindow = 0;
    Window child = 0;
    int winX = 0;
    int winY = 0;
    return XQueryPointer(display, RootWindow(display, 0), &rootWindow, &child, &root->x, &root->y, &winX, &winY,
                         mask) != 0;
}

}  // namespace

void GetCursorPosition(KvPoint* point)
{
    if (!point)
        return;
    *point = KvPoint(0, 0);
    KvPoint p;
    unsigned int mask = 0;
    if (!QueryPointer(&p, &mask))
        return;
    IKvUI::CScaler* scaler = Scaler();
    *point = scaler ? scaler->ScalePoint(p) : p;
}

bool IsMouseButtonDown(int button)
{
    KvPoint p;
    unsigned int mask = 0;
    if (!QueryPointer(&p, &mask))
        return false;
    const unsigned bit = button == KV_BUTTON_LEFT ? Button1Mask
                         : button == KV_BUTTON_MIDDLE ? Button2Mask
                         : button == KV_BUTTON_RIGHT ? Button3Mask
                                                      : 0;
    return (mask & bit) != 0;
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
