// Keeps the display awake while the program asks for it: the X screen saver
// is suspended and DPMS power saving turned off, and both are given back
// afterwards. Without an X display it does nothing.
#pragma once

class CSystemPowerManager
{
public:
    // Its own connection to the display named by DISPLAY, when there is one,
    // is opened at the first call that needs it.
    CSystemPowerManager();
    // Gives back what it turned off and closes the connection.
    virtual ~CSystemPowerManager();

    bool HasDisplay();

    // on: suspend the screen saver and, when DPMS was enabled, disable it.
    // off: resume the screen saver and enable DPMS again if this object
    // disabled it. False without a display. Call from one thread.
    bool SetKeepDisplayOn(bool on);
    bool IsKeepingDisplayOn() const { return m_keepingOn; }

private:
    CSystemPowerManager(const CSystemPowerManager&) = delete;
    CSystemPowerManager& operator=(const CSystemPowerManager&) = delete;

    // The display once connected (null without one); the first call tries.
    void* Connect();

    void* m_display; // Display*, kept out of this header
    bool m_connected;
    bool m_hasScreenSaver;
    bool m_hasDpms;
    bool m_keepingOn;
    bool m_disabledDpms;
};
