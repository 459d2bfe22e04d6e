#include "ui/window/KvMsg.h"

#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>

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
    case MotionNotify:
        return 512;
    case ButtonPress:
        return m_event->xbutton.button == Button1 ? 513 : m_event->xbutton.button == Button3 ? 516 : 0;
    case ButtonRelease:
        return m_event->xbutton.button == Button1 ? 514 : m_event->xbutton.button == Button3 ? 517 : 0;
    default:
        return 0;
    }
}

int KvMsg::GetVirtualKey() const
{
    const unsigned message = GetMessage();
    if (message != 256 && message != 257)
        return 0;
    int character = -1;
    int virtualKey = -1;
    if (!TranslateKeyMessage(m_event, &character, &virtualKey) || virtualKey == -1)
        return 0;
    return virtualKey;
}
