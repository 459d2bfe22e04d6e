#include "system/KvPowerManager.h"

#include "system/KvSysLog.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>

namespace
{
Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}
} // namespace

CSystemPowerManager::CSystemPowerManager()
    : m_display(nullptr), m_connected(false), m_hasScreenSaver(false), m_hasDpms(false), m_keepingOn(false),
      m_disabledDpms(false)
{
}

bool CSystemPowerManager::HasDisplay()
{
    return Connect() != nullptr;
}

void* CSystemPowerManager::Connect()
{
    // Opened at the first need, not when the tool library starts: the
    // connection and its extension queries are round trips to the server
    // that a program's first window would otherwise wait behind.
    if (m_connected)
        return m_display;
    m_connected = true;
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        KvSysLog(L"CSystemPowerManager::Connect", L"Cannot open display %s", name);
        return nullptr;
    }
    m_display = display;
    int event = 0, error = 0, major = 0, minor = 0;
    m_hasScreenSaver = XScreenSaverQueryExtension(display, &event, &error) &&
                       XScreenSaverQueryVersion(display, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 1)); // suspend came with 1.1
    m_hasDpms = DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
    return m_display;
}

CSystemPowerManager::~CSystemPowerManager()
{
    if (!m_display)
        return;
    if (m_keepingOn)
        SetKeepDisplayOn(false);
    XCloseDisplay(AsDisplay(m_display));
    m_display = nullptr;
}

bool CSystemPowerManager::SetKeepDisplayOn(bool on)
{
    Display* display = AsDisplay(Connect());
    if (!display)
        return false;
    if (on == m_keepingOn)
        return true;
    if (m_hasScreenSaver)
        XScreenSaverSuspend(display, on ? True : False);
    if (m_hasDpms)
    {
        if (on)
        {
            CARD16 level = 0;
            BOOL enabled = False;
            if (DPMSInfo(display, &level, &enabled) && enabled)
            {
                DPMSDisable(display);
                m_disabledDpms = true;
            }
        }
        else if (m_disabledDpms)
        {
            DPMSEnable(display);
            m_disabledDpms = false;
        }
    }
    XFlush(display);
    m_keepingOn = on;
    return true;
}
