#include "ui/window/KvClipboard.h"

#include "ui/window/KvUI.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cwchar>
#include <poll.h>
#include <string>
#include <vector>

namespace {

// Longer texts go to requestors in INCR steps of this size.
const size_t kIncrChunk = 256 * 1024;
// How long a paste waits for the owner's answer (and each INCR step).
const int kAnswerTimeoutMs = 2000;
// Property of the clipboard window that answers are read into.
const char kAnswerProperty[] = "KV_CLIPBOARD_ANSWER";

struct Transfer
{
    Window requestor;
    Atom property;
    Atom type;
    std::string data;
    size_t offset;
};

// The clipboard's own window on the display, the text it owns and the INCR
// transfers it is sending.
struct Owner
{
    Display* display = nullptr;
    Window window = 0;
    bool owned = false;
    Time time = CurrentTime;
    std::string text;  // UTF-8
    std::vector<Transfer> transfers;
};

Owner g_owner;

Atom AtomOf(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

Display* ClipboardDisplay()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetDisplay(true) : nullptr;
}

// The clipboard's window (unmapped, property changes selected) on the display.
Window ClipboardWindow(Display* display)
{
    if (g_owner.display != display)
    {
        g_owner = Owner();
        g_owner.display = display;
    }
    if (!g_owner.window)
    {
        g_owner.window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        if (g_owner.window)
            XSelectInput(display, g_owner.window, PropertyChangeMask);
    }
    return g_owner.window;
}

// Waits for an event that the predicate accepts, leaving every other event
// queued for the loop; false after the time-out.
bool WaitForEvent(Display* display, XEvent* event, Bool (*accept)(Display*, XEvent*, XPointer), XPointer arg,
                  int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (XCheckIfEvent(display, event, accept, arg))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        XFlush(display);
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&p, 1, int(left)) > 0)
            XEventsQueued(display, QueuedAfterReading);
    }
}

struct PropertyWait
{
    Window window;
    Atom property;
    int state;
};

Bool IsPropertyChange(Display*, XEvent* event, XPointer arg)
{
    const auto* wait = reinterpret_cast<const PropertyWait*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == wait->window &&
           event->xproperty.atom == wait->property && event->xproperty.state == wait->state;
}

Bool IsSelectionNotify(Display*, XEvent* event, XPointer arg)
{
    return event->type == SelectionNotify && event->xselection.requestor == *reinterpret_cast<Window*>(arg);
}

// A server time for taking the selection: the time of a property change.
Time ServerTime(Display* display, Window window)
{
    const Atom property = AtomOf(display, kAnswerProperty);
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    PropertyWait wait = {window, property, PropertyNewValue};
    XEvent event;
    if (WaitForEvent(display, &event, &IsPropertyChange, reinterpret_cast<XPointer>(&wait), kAnswerTimeoutMs))
        return event.xproperty.time;
    return CurrentTime;
}

// The bytes of the property in steps the connection takes; the property is
// deleted. False when it is missing.
bool ReadProperty(Display* display, Window window, Atom property, Atom* type, std::string* bytes)
{
    bytes->clear();
    long offset = 0;
    for (;;)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, offset, 256 * 1024, False, AnyPropertyType, &actualType,
                               &format, &count, &after, &data) != Success)
            return false;
        if (actualType == None)
        {
            if (data)
                XFree(data);
            return false;
        }
        *type = actualType;
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        if (data)
        {
            bytes->append(reinterpret_cast<const char*>(data), count * unit);
            XFree(data);
        }
        // Offsets count 32-bit units of the property's own bytes.
        offset += long(count * size_t(format) / 32);
        if (after == 0)
            break;
    }
    XDeleteProperty(display, window, property);
    return true;
}

// Drops the property changes of the window's property that are queued: the
// owner's setting of its answer, which was read with the answer.
void DropQueuedChanges(Display* display, Window window, Atom property)
{
    XEvent event;
    for (int state : {PropertyNewValue, PropertyDelete})
    {
        PropertyWait wait = {window, property, state};
        while (XCheckIfEvent(display, &event, &IsPropertyChange, reinterpret_cast<XPointer>(&wait)))
        {
        }
    }
}

// Asks the owner of CLIPBOARD for the target; the bytes of its answer and
// their type (INCR transfers read to their end). False when it refused or
// was silent.
bool ConvertClipboard(Display* display, Window window, Atom target, std::string* bytes, Atom* type)
{
    const Atom clipboard = AtomOf(display, "CLIPBOARD");
    const Atom property = AtomOf(display, kAnswerProperty);
    const Atom incr = AtomOf(display, "INCR");
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XEvent event;
    Window self = window;
    if (!WaitForEvent(display, &event, &IsSelectionNotify, reinterpret_cast<XPointer>(&self), kAnswerTimeoutMs))
        return false;
    if (event.xselection.property == None)
        return false;
    DropQueuedChanges(display, window, property);
    std::string first;
    if (!ReadProperty(display, window, property, type, &first))
        return false;
    if (*type != incr)
    {
        *bytes = first;
        return true;
    }
    // INCR: deleting the property asked for the first step; an empty step
    // ends it. A change whose value is gone again is no step.
    PropertyWait wait = {window, property, PropertyNewValue};
    bytes->clear();
    for (;;)
    {
        if (!WaitForEvent(display, &event, &IsPropertyChange, reinterpret_cast<XPointer>(&wait), kAnswerTimeoutMs))
            return false;
        std::string step;
        Atom stepType = None;
        if (!ReadProperty(display, window, property, &stepType, &step))
            continue;
        *type = stepType;
        if (step.empty())
            return true;
        bytes->append(step);
    }
}

// Latin-1 for the STRING target: characters beyond it become "?".
std::string ToLatin1(const std::string& utf8)
{
    KvString text;
    text.SetUTF8(utf8.data(), int(utf8.size()));
    std::string out;
    out.reserve(size_t(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const unsigned c = unsigned(text[i]);
        out.push_back(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

KvString FromLatin1(const std::string& bytes)
{
    std::wstring wide(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        wide[i] = wchar_t(static_cast<unsigned char>(bytes[i]));
    return KvString(wide.c_str(), int(wide.size()));
}

// Cut buffer 0 in steps the connection takes (one request is limited).
void StoreCutBuffer(Display* display, const char* bytes, size_t length)
{
    const Window root = RootWindow(display, 0);
    long limit = XExtendedMaxRequestSize(display);
    if (limit <= 0)
        limit = XMaxRequestSize(display);
    const size_t step = std::min(kIncrChunk, size_t(limit) * 4 - 1024);
    size_t done = 0;
    int mode = PropModeReplace;
    do
    {
        const size_t n = std::min(step, length - done);
        XChangeProperty(display, root, XA_CUT_BUFFER0, XA_STRING, 8, mode,
                        reinterpret_cast<const unsigned char*>(bytes + done), int(n));
        done += n;
        mode = PropModeAppend;
    } while (done < length);
}

void Notify(Display* display, const XSelectionRequestEvent& request, Atom property)
{
    XEvent answer = {};
    answer.xselection.type = SelectionNotify;
    answer.xselection.display = display;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = property;
    answer.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
}

void SendTo(Display* display, const XSelectionRequestEvent& request, Atom property, Atom type, std::string data)
{
    if (data.size() <= kIncrChunk)
    {
        XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        Notify(display, request, property);
        return;
    }
    // The requestor deletes the property for every next step.
    XSelectInput(display, request.requestor, PropertyChangeMask);
    const long size = long(data.size());
    XChangeProperty(display, request.requestor, property, AtomOf(display, "INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    g_owner.transfers.push_back({request.requestor, property, type, std::move(data), 0});
    Notify(display, request, property);
}

void Answer(Display* display, const XSelectionRequestEvent& request)
{
    const Atom clipboard = AtomOf(display, "CLIPBOARD");
    const Atom targets = AtomOf(display, "TARGETS");
    const Atom timestamp = AtomOf(display, "TIMESTAMP");
    const Atom utf8 = AtomOf(display, "UTF8_STRING");
    // Obsolete requestors name no property: the target is the property.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection != clipboard || !g_owner.owned || request.owner != g_owner.window)
    {
        Notify(display, request, None);
        return;
    }
    if (request.target == targets)
    {
        const Atom list[] = {targets, timestamp, utf8, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), int(sizeof(list) / sizeof(list[0])));
        Notify(display, request, property);
    }
    else if (request.target == timestamp)
    {
        const long time = long(g_owner.time);
        XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        Notify(display, request, property);
    }
    else if (request.target == utf8)
    {
        SendTo(display, request, property, utf8, g_owner.text);
    }
    else if (request.target == XA_STRING)
    {
        SendTo(display, request, property, XA_STRING, ToLatin1(g_owner.text));
    }
    else
    {
        Notify(display, request, None);
    }
}

// The requestor took a step of an INCR transfer: the next one, or the end.
bool ContinueTransfer(Display* display, const XPropertyEvent& change)
{
    if (change.state != PropertyDelete)
        return false;
    for (size_t i = 0; i < g_owner.transfers.size(); ++i)
    {
        Transfer& t = g_owner.transfers[i];
        if (t.requestor != change.window || t.property != change.atom)
            continue;
        const size_t n = std::min(kIncrChunk, t.data.size() - t.offset);
        XChangeProperty(display, t.requestor, t.property, t.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t.data.data() + t.offset), int(n));
        t.offset += n;
        if (n == 0)
        {
            const Window requestor = t.requestor;
            g_owner.transfers.erase(g_owner.transfers.begin() + long(i));
            const bool more = std::any_of(g_owner.transfers.begin(), g_owner.transfers.end(),
                                          [requestor](const Transfer& other) { return other.requestor == requestor; });
            if (!more)
                XSelectInput(display, requestor, NoEventMask);
        }
        XFlush(display);
        return true;
    }
    return false;
}

// Text crosses to and from other programs with LF breaks, as they expect;
// CR LF and CR read in as LF, the text model's break.
KvString WithLineFeeds(const KvString& text)
{
    KvString result = text;
    result.ReplaceLineBreaks(false, L"\n");
    return result;
}

// The clipboard's text as its owner (or the cut buffer) has it.
bool ReadClipboardText(KvString& text)
{
    Display* display = ClipboardDisplay();
    if (!display)
        return false;
    const Window owner = XGetSelectionOwner(display, AtomOf(display, "CLIPBOARD"));
    if (owner != None)
    {
        if (owner == g_owner.window && g_owner.display == display && g_owner.owned)
        {
            text.SetUTF8(g_owner.text.data(), int(g_owner.text.size()));
            return true;
        }
        const Window window = ClipboardWindow(display);
        std::string bytes;
        Atom type = None;
        if (window && (ConvertClipboard(display, window, AtomOf(display, "UTF8_STRING"), &bytes, &type) ||
                       ConvertClipboard(display, window, XA_STRING, &bytes, &type)))
        {
            // Owners answer in the type they have, whatever was asked.
            if (type == XA_STRING)
                text = FromLatin1(bytes);
            else
                text.SetUTF8(bytes.data(), int(bytes.size()));
            return true;
        }
    }
    int bytes = 0;
    char* data = XFetchBytes(display, &bytes);
    if (data)
    {
        if (bytes > 0)
            text.SetUTF8(data, bytes);
        XFree(data);
    }
    return true;
}

}  // namespace

bool GetClipboardText(KvString& text)
{
    text.Empty();
    const bool read = ReadClipboardText(text);
    text = WithLineFeeds(text);
    return read;
}


bool GetClipboardHTML(KvString& html)
{
    html.Empty();
    return false;
}

bool SetClipboardText(const KvString& text, bool /*keepExisting*/)
{
    if (int64_t(text.GetLength()) * 4 > KV_CLIPBOARD_MAX_BYTES)
        return false;
    Display* display = ClipboardDisplay();
    if (!display)
        return false;
    const Window window = ClipboardWindow(display);
    if (!window)
        return false;
    // Nothing is changed before the selection is ours: a copy that fails
    // leaves the old clipboard as it was.
    const Atom clipboard = AtomOf(display, "CLIPBOARD");
    const Time time = ServerTime(display, window);
    XSetSelectionOwner(display, clipboard, window, time);
    if (XGetSelectionOwner(display, clipboard) != window)
        return false;
    KvUTF8Text bytes(WithLineFeeds(text));
    g_owner.owned = true;
    g_owner.time = time;
    g_owner.text.assign(bytes.GetText(), size_t(bytes.GetLength()));
    StoreCutBuffer(display, bytes.GetText(), size_t(bytes.GetLength()));
    // Done at the server when this returns: a program that reads next sees it.
    XSync(display, False);
    return true;
}

KvString MakeClipboardHTML(const KvString& fragment)
{
    // Every header line has a fixed width, so the offsets follow from the
    // lengths; the fragment's own text can never be taken for a marker.
    static const wchar_t kHeader[] = L"Version:0.9\r\nStartHTML:%08d\r\nEndHTML:%08d\r\nStartFragment:%08d\r\n"
                                     L"EndFragment:%08d\r\n";
    static const wchar_t kBefore[] = L"<html>\r\n<body>\r\n";
    static const wchar_t kStartMark[] = L"<!--StartFragment -->";
    static const wchar_t kEndMark[] = L"<!--EndFragment -->";
    KvString body(kBefore);
    body += kStartMark;
    body += L"\r\n";
    body += fragment;
    body += L"\r\n";
    const int endFragmentInBody = body.GetLength();
    body += kEndMark;
    body += L"\r\n</body>\r\n";
    const int endHtmlInBody = body.GetLength();
    body += L"</html>";
    KvString probe;
    probe.Format(kHeader, 0, 0, 0, 0);
    const int header = probe.GetLength();
    const int startFragment = header + int(wcslen(kBefore));
    KvString html;
    html.Format(kHeader, header, header + endHtmlInBody, startFragment, header + endFragmentInBody);
    html += body;
    return html;
}

bool SetClipboardHTML(const KvString& fragment, bool keepExisting)
{
    if (!keepExisting)
        ClearClipboard();
    // No clipboard target takes HTML here; the text is made and dropped.
    const KvString html = MakeClipboardHTML(fragment);
    KvUTF8Text bytes(html);
    (void)bytes;
    return false;
}

bool ClearClipboard()
{
    if (Display* display = ClipboardDisplay())
    {
        XStoreBytes(display, "", 0);
        if (g_owner.display == display && g_owner.owned)
        {
            XSetSelectionOwner(display, AtomOf(display, "CLIPBOARD"), None, g_owner.time);
            g_owner.owned = false;
            g_owner.text.clear();
        }
        XSync(display, False);
    }
    return false;
}

bool KvClipboardHandleEvent(_XEvent* event)
{
    if (!event || !g_owner.display || event->xany.display != g_owner.display)
        return false;
    Display* display = g_owner.display;
    switch (event->type)
    {
    case SelectionRequest:
        if (event->xselectionrequest.owner != g_owner.window)
            return false;
        Answer(display, event->xselectionrequest);
        XFlush(display);
        return true;
    case SelectionClear:
        if (event->xselectionclear.window != g_owner.window)
            return false;
        if (event->xselectionclear.selection == AtomOf(display, "CLIPBOARD"))
        {
            // Another program copied: its text is the clipboard now.
            g_owner.owned = false;
            g_owner.text.clear();
        }
        return true;
    case PropertyNotify:
        if (event->xproperty.window == g_owner.window)
            return true;
        return ContinueTransfer(display, event->xproperty);
    default:
        return false;
    }
}

void KvClipboardReleaseDisplay(_XDisplay* display)
{
    if (g_owner.display != display)
        return;
    if (display && g_owner.window)
        XDestroyWindow(display, g_owner.window);
    g_owner = Owner();
}

bool KvClipboardIsOwner()
{
    Display* display = g_owner.display;
    return display && g_owner.owned &&
           XGetSelectionOwner(display, AtomOf(display, "CLIPBOARD")) == g_owner.window;
}
