/*
 * Reads the fields of one buffered X event and maps its type and button to Win32 message numbers,
 * which in turn decide whether a key is looked up.
 */
#include "ui/window/KvMsg.h"

#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>

// The parentheses zero the event, so before a first read its type is 0 and GetMessage returns 0.
KvMsg::KvMsg(_XDisplay* display) : m_event(new XEvent()), m_display(display) {}

KvMsg::~KvMsg()
{
    delete m_event;
}

int KvMsg::GetType() const
{
    return m_event->type;
}

KvNativeId KvMsg::GetWindow() const
{
    return m_event->xany.window;
}

unsigned KvMsg::GetMessage() const
{
    switch (m_event->type)
    {
    case Expose:
        return 15;
    case KeyPress:
        return 256;
    case KeyRelease:
        return 257;
    case MotionNotify:
        return 512;
    case ButtonPress:
        switch (m_event->xbutton.button)
        {
        case Button1:
            return 513;
        case Button2:
            return 519;
        case Button3:
            return 516;
        // Buttons 4 and up, which X uses for the wheel, get no message number.
        default:
            return 0;
        }
    case ButtonRelease:
        switch (m_event->xbutton.button)
        {
        case Button1:
            return 514;
        case Button2:
            return 520;
        case Button3:
            return 517;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

int KvMsg::GetVirtualKey() const
{
    const unsigned message = GetMessage();
    if (message != 256 && message != 257)
        return 0;
    // -1 marks a key the translation left unset.
    int virtualKey = -1;
    if (!KvTranslateKeyEvent(m_event, nullptr, &virtualKey, nullptr) || virtualKey == -1)
        return 0;
    return virtualKey;
}
