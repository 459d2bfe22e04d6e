#include "ui/window/KvXProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// Properties read here are small; this caps what one read may fetch.
const long kMaxPropertyItems = 1L << 20;

}  // namespace

unsigned long KvAtom(_XDisplay* display, const char* name, bool onlyIfExists)
{
    if (!display || !name)
        return 0;
    return XInternAtom(display, name, onlyIfExists ? True : False);
}

void KvSetAtomList(_XDisplay* display, unsigned long window, const char* property,
                   std::initializer_list<const char*> names)
{
    const Atom key = KvAtom(display, property);
    if (!key || !window)
        return;
    std::vector<long> atoms;
    for (const char* name : names)
    {
        if (const Atom a = KvAtom(display, name))
            atoms.push_back(long(a));
    }
    XChangeProperty(display, window, key, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

std::vector<long> KvGetCardinals(_XDisplay* display, unsigned long window, const char* property,
                                 const char* type)
{
    std::vector<long> values;
    const Atom key = KvAtom(display, property, true);
    if (!key || !window)
        return values;
    const Atom wanted = type ? KvAtom(display, type) : AnyPropertyType;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, key, 0, kMaxPropertyItems, False, wanted, &actualType, &format,
                           &count, &after, &data) != Success)
        return values;
    if (data && format == 32 && (wanted == AnyPropertyType || actualType == wanted))
    {
        // Format-32 data comes as longs on every architecture.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

std::vector<unsigned long> KvGetAtomList(_XDisplay* display, unsigned long window, const char* property)
{
    std::vector<unsigned long> atoms;
    for (long value : KvGetCardinals(display, window, property, "ATOM"))
        atoms.push_back(static_cast<unsigned long>(value));
    return atoms;
}

bool KvHasAtom(_XDisplay* display, unsigned long window, const char* property, const char* name)
{
    const Atom wanted = KvAtom(display, name, true);
    if (!wanted)
        return false;
    for (unsigned long atom : KvGetAtomList(display, window, property))
    {
        if (atom == wanted)
            return true;
    }
    return false;
}

void KvSetCardinals(_XDisplay* display, unsigned long window, const char* property, const char* type,
                    const std::vector<long>& values)
{
    const Atom key = KvAtom(display, property);
    const Atom typeAtom = KvAtom(display, type);
    if (!key || !typeAtom || !window)
        return;
    XChangeProperty(display, window, key, typeAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

void KvSetUtf8Property(_XDisplay* display, unsigned long window, const char* property, const std::string& text)
{
    const Atom key = KvAtom(display, property);
    const Atom utf8 = KvAtom(display, "UTF8_STRING");
    if (!key || !utf8 || !window)
        return;
    XChangeProperty(display, window, key, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

std::string KvGetTextProperty(_XDisplay* display, unsigned long window, const char* property, const char* type)
{
    std::string text;
    const Atom key = KvAtom(display, property, true);
    const Atom wanted = KvAtom(display, type, true);
    if (!key || !wanted || !window)
        return text;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, key, 0, kMaxPropertyItems, False, wanted, &actualType, &format,
                           &count, &after, &data) != Success)
        return text;
    if (data && format == 8 && actualType == wanted)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

void KvSendWMState(_XDisplay* display, unsigned long window, long action, const char* first, const char* second)
{
    const Atom state = KvAtom(display, "_NET_WM_STATE");
    if (!state || !window)
        return;
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = long(KvAtom(display, first));
    event.xclient.data.l[2] = second ? long(KvAtom(display, second)) : 0;
    event.xclient.data.l[3] = 1;  // a normal application asks
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}
