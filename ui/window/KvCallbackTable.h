// Callback tables: how one window's notifications and messages reach another
// object without subclassing. A control fires a notification code (70 click,
// 72 hover, 73 double click, 81 tab change, 1000 text change, ...) through
// its table; a native window hands messages nobody handled to its table. A
// dialog registers its handlers on its controls once, after creating them.
//
// An entry holds up to three handlers of different shapes; dispatch calls the
// first that is set, in this order: no arguments, the parameter record, the
// two values (whose result becomes the record's result).
#pragma once

#include "core/KvArray.h"
#include "ui/window/KvWndPtr.h"

#include <cstdint>
#include <functional>

class KvWnd;

// The record built for one dispatch.
struct KvCallbackParams
{
    KvWnd* source = nullptr;  // the window whose table is dispatched (not owned)
    int isMessage = 0;        // 0 notification, 1 message
    bool flag = false;        // notification: FireNotification's flag
    int code = 0;             // notification: the code fired
    int value = 0;            // notification: FireNotification's value
    unsigned message = 0;     // message: its number
    intptr_t wParam = 0;      // message: first argument
    intptr_t lParam = 0;      // message: second argument
    int handled = 0;          // entries that matched and ran
    intptr_t result = 0;      // what the last two-value handler gave
};

struct KvCallbackHandlers
{
    std::function<void()> plain;
    std::function<void(KvCallbackParams*)> withParams;
    std::function<intptr_t(intptr_t, intptr_t)> withValues;

    // Member functions of a target, bound to it.
    template <class T>
    static KvCallbackHandlers Bind(T* target, void (T::*handler)())
    {
        KvCallbackHandlers h;
        h.plain = [target, handler]() { (target->*handler)(); };
        return h;
    }
    template <class T>
    static KvCallbackHandlers Bind(T* target, void (T::*handler)(KvCallbackParams*))
    {
        KvCallbackHandlers h;
        h.withParams = [target, handler](KvCallbackParams* params) { (target->*handler)(params); };
        return h;
    }
    template <class T>
    static KvCallbackHandlers Bind(T* target, intptr_t (T::*handler)(intptr_t, intptr_t))
    {
        KvCallbackHandlers h;
        h.withValues = [target, handler](intptr_t w, intptr_t l) { return (target->*handler)(w, l); };
        return h;
    }
};

// One entry of a table.
struct KvCallbackInformation
{
    enum
    {
        KindNotification = 0,
        KindMessage = 1,
    };

    int kind = KindNotification;
    unsigned message = 0;     // message entries: the number that selects it
    KvWnd* source = nullptr;  // notification entries: the window owning the table (not owned)
    int code = 0;             // notification entries: the code that selects it
    // The object whose handler runs (for message entries the owning window).
    // A weak handle, so a target deleted meanwhile is skipped, not called.
    KvWndPtr target;
    bool hasTarget = false;   // a target was given (and must be created to run)
    KvCallbackHandlers handlers;
};

class KvCallbackTable
{
public:
    // owner: the window the table belongs to and dispatches for (not owned).
    explicit KvCallbackTable(KvWnd* owner) : m_owner(owner) {}

    KvCallbackTable(const KvCallbackTable&) = delete;
    KvCallbackTable& operator=(const KvCallbackTable&) = delete;

    // A notification entry for the code; target may be null (then it always runs).
    void AddNotificationCallback(KvWnd* target, int code, KvCallbackHandlers handlers);
    // Code 70.
    void AddClickCallback(KvWnd* target, KvCallbackHandlers handlers);
    // Code 31, the report control's.
    void AddReportCallback(KvWnd* target, KvCallbackHandlers handlers);
    // A message entry with the owner as target; message 0 adds nothing.
    void AddMessageCallback(unsigned message, KvCallbackHandlers handlers);

    // Dispatches a notification record; only the emptiness test when there
    // are no entries.
    void FireNotification(int code, bool flag, int value);
    // Dispatches a message record; false at once, *result untouched, without
    // entries. Otherwise *result is the record's result and the answer
    // whether an entry ran.
    bool Notify(unsigned message, intptr_t wParam, intptr_t lParam, intptr_t* result);
    // Runs the matching entries in registration order (entries added by a
    // handler are seen too). A notification entry whose target, or one of
    // its windowless ancestors, is not created is skipped and not counted.
    // A handler may delete the owner: the dispatch then ends at once and
    // touches neither the window nor this table.
    void DispatchCallbacks(KvCallbackParams* params);

    int GetCount() const { return m_entries.GetCount(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }

private:
    KvWnd* m_owner;
    KvOwnedPtrArray<KvCallbackInformation> m_entries;
};
