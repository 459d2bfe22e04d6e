// Small Xlib helpers the native windows share: atoms by name, ATOM-list
// properties, UTF-8 and CARDINAL properties, client messages and the
// _NET_WM_STATE request to the window manager. An atom that cannot be had is 0 and the property
// is then left alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct _XDisplay;

// X geometry is 16 bits on the wire: a size clamped to 1 .. 65535 and a
// position to -32768 .. 32767, where a plain cast would wrap them.
inline unsigned KvClampXSize(int64_t size)
{
    return unsigned(size < 1 ? 1 : size > 65535 ? 65535 : size);
}
inline int KvClampXCoordinate(int64_t value)
{
    return int(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// XInternAtom; 0 without a display or, with onlyIfExists, when no client made it.
unsigned long KvAtom(_XDisplay* display, const char* name, bool onlyIfExists = false);
// Replaces the property with the atoms of the names (type ATOM, format 32).
void KvSetAtomList(_XDisplay* display, unsigned long window, const char* property,
                   std::initializer_list<const char*> names);
// The atoms of an ATOM-list property; empty when it is missing.
std::vector<unsigned long> KvGetAtomList(_XDisplay* display, unsigned long window, const char* property);
bool KvHasAtom(_XDisplay* display, unsigned long window, const char* property, const char* name);
// Replaces the property with 32-bit items (type as named), one long each.
void KvSetCardinals(_XDisplay* display, unsigned long window, const char* property, const char* type,
                    const std::vector<long>& values);
// The items of a format-32 property of the type (0: any); empty when missing.
std::vector<long> KvGetCardinals(_XDisplay* display, unsigned long window, const char* property,
                                 const char* type);
// Replaces the property with UTF-8 bytes (type UTF8_STRING).
void KvSetUtf8Property(_XDisplay* display, unsigned long window, const char* property, const std::string& text);
// The bytes of an 8-bit property of the type; empty when missing.
std::string KvGetTextProperty(_XDisplay* display, unsigned long window, const char* property, const char* type);
// A format-32 client message (at most five items) of the type about the
// window, sent to destination with the event mask; false when not sent.
bool KvSendClientMessage(_XDisplay* display, unsigned long destination, long eventMask, unsigned long window,
                         unsigned long type, std::initializer_list<long> data);
// Asks the window manager through the root window: _NET_WM_STATE with
// action 1 (add) or 0 (remove) and one or two state atoms.
void KvSendWMState(_XDisplay* display, unsigned long window, long action, const char* first,
                   const char* second = nullptr);
