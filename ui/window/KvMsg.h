// The native message record the event loop reads X events into and hands to
// the windows' PreTranslateMessage: one XEvent buffer (owned) and the display
// it was read from (not owned).
#pragma once

#include "ui/window/KvWndTypes.h"

union _XEvent;
struct _XDisplay;

class KvMsg
{
public:
    explicit KvMsg(_XDisplay* display = nullptr);
    ~KvMsg();

    KvMsg(const KvMsg&) = delete;
    KvMsg& operator=(const KvMsg&) = delete;

    _XEvent* GetEvent() const { return m_event; }
    _XDisplay* GetDisplay() const { return m_display; }
    void SetDisplay(_XDisplay* display) { m_display = display; }

    // The X event type.
    int GetType() const;
    // The window member every X event has.
    KvNativeId GetWindow() const;
    // The Win32 message the event stands for: Expose 15, KeyPress 256,
    // KeyRelease 257, MotionNotify 512, left press 513 and release 514,
    // right press 516 and release 517, middle press 519 and release 520;
    // 0 for everything else.
    unsigned GetMessage() const;
    // For key messages the virtual key of the window tools' translation; 0
    // otherwise or when the key does not translate.
    int GetVirtualKey() const;

private:
    _XEvent* m_event;
    _XDisplay* m_display;
};
