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
    : m_display(nullptr), m_hasScreenSaver(false), m_hasDpms(false), m_keepingOn(false), m_disabledDpms(false)
{
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        KvSysLog(L"CSystemPowerManager::CSystemPowerManager", L"Cannot open display %s", name);
        return;
    }
    m_display = display;
    int event = 0, error = 0, major = 0, minor = 0;
    m_hasScreenSaver = XScreenSaverQueryExtension(display, &event, &error) &&
                       XScreenSaverQueryVersion(display, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 1)); // suspend came with 1.1
    m_hasDpms = DPMSQueryExtension(display, &event, &error) && DPMSCapable(display);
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
    Display* display = AsDisplay(m_display);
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
