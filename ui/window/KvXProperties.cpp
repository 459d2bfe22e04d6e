/*
 * Reads and writes window properties by name and sends client messages. Names become atoms through
 * KvAtom; the getters share ReadProperty, which checks type and format and frees Xlib's buffer,
 * and the setters replace the whole property. A getter returns an empty result on failure, so a
 * missing property and an empty one look alike to its caller.
 */
#include "ui/window/KvXProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// Properties read here are small; this caps what one read may fetch.
const long kMaxPropertyItems = 1L << 20;

// Reads the property when it has the type (AnyPropertyType: any) and the
// format, and hands its items to take; false when it is missing.
template <class Take>
bool ReadProperty(_XDisplay* display, unsigned long window, const char* property, Atom wanted, int format,
                  Take take)
{
    // Looks the name up without creating it: if no client has made the atom, no window can have
    // the property.
    const Atom key = KvAtom(display, property, true);
    if (!key || !window)
        return false;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units whatever the format, so the cap of 1 << 20 means 4
    // MiB. A longer value is handed on cut to that length.
    if (XGetWindowProperty(display, window, key, 0, kMaxPropertyItems, False, wanted, &actualType, &actualFormat,
                           &count, &after, &data) != Success)
        return false;
    // The call also succeeds for a missing property or one of another type, so the type and format
    // returned have to be compared.
    const bool found = data && actualFormat == format && (wanted == AnyPropertyType || actualType == wanted);
    if (found)
        take(data, count);
    // The buffer may be set even when the type or format did not match, so it is freed in both
    // cases. The take function must therefore copy what it wants to keep.
    if (data)
        XFree(data);
    return found;
}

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
    // Xlib expects format-32 items as longs, also where a long has 64 bits; an array of 32-bit
    // integers would be misread there.
    std::vector<long> atoms;
    for (const char* name : names)
    {
        // A name whose atom cannot be had is left out and the rest are still written. An empty
        // list leaves an empty property, not a deleted one.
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
    // A null type becomes AnyPropertyType, which makes ReadProperty skip its type comparison.
    const Atom wanted = type ? KvAtom(display, type) : AnyPropertyType;
    ReadProperty(display, window, property, wanted, 32, [&](const unsigned char* data, unsigned long count) {
        // Format-32 data comes as longs on every architecture.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    });
    return values;
}

std::vector<unsigned long> KvGetAtomList(_XDisplay* display, unsigned long window, const char* property)
{
    std::vector<unsigned long> atoms;
    // The top three bits of an atom are zero, so passing through a signed long changes nothing.
    for (long value : KvGetCardinals(display, window, property, "ATOM"))
        atoms.push_back(static_cast<unsigned long>(value));
    return atoms;
}

bool KvHasAtom(_XDisplay* display, unsigned long window, const char* property, const char* name)
{
    // If the atom does not exist no list can contain it, and the property need not be read.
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
    // The type's atom is created when missing, unlike in the text getter, since a property cannot
    // be written without a type.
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
    // Format 8 counts bytes, not characters: a two-byte letter such as é adds 2. No terminating
    // zero is stored.
    XChangeProperty(display, window, key, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

std::string KvGetTextProperty(_XDisplay* display, unsigned long window, const char* property, const char* type)
{
    std::string text;
    const Atom wanted = KvAtom(display, type, true);
    // Returning here matters: 0 is also AnyPropertyType, so going on would accept bytes of any
    // type.
    if (!wanted)
        return text;
    ReadProperty(display, window, property, wanted, 8, [&](const unsigned char* data, unsigned long count) {
        // The length comes from count, so zero bytes between several strings in one property are
        // kept.
        text.assign(reinterpret_cast<const char*>(data), count);
    });
    return text;
}

bool KvSendClientMessage(_XDisplay* display, unsigned long destination, long eventMask, unsigned long window,
                         unsigned long type, std::initializer_list<long> data)
{
    if (!display || !window || !type)
        return false;
    XEvent event;
    // Items that the caller does not give stay zero.
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (long item : data)
    {
        // The event holds five longs; a sixth item and those after it are dropped.
        if (i < 5)
            event.xclient.data.l[i++] = item;
    }
    // A nonzero result means that Xlib could encode the event, not that a client received it.
    return XSendEvent(display, destination, False, eventMask, &event) != 0;
}

// The display must not be null, because DefaultRootWindow reads it before KvSendClientMessage can
// test it. With action 1 and one name the items are 1, the atom, 0 and 1, and the fifth stays 0.
void KvSendWMState(_XDisplay* display, unsigned long window, long action, const char* first, const char* second)
{
    // l[3] 1: a normal application asks.
    KvSendClientMessage(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask, window,
                        KvAtom(display, "_NET_WM_STATE"),
                        {action, long(KvAtom(display, first)), second ? long(KvAtom(display, second)) : 0L, 1});
}
