// A control's tooltip: its text, delay and position, and the tooltip window
// while one is open. The window itself belongs to the menus module, which
// registers its factory when the library starts; without one no tooltip
// window opens and the helper only keeps its values.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

class KvWnd;

// An open tooltip window, owned by the helper that made it.
class IKvTooltipWindow
{
public:
    virtual ~IKvTooltipWindow() {}
    // Takes a new text and redraws.
    virtual void SetText(const KvString& text) = 0;
    // The pointer moved to the point (client coordinates of the control).
    virtual void Track(const KvPoint& point) = 0;
};

class KvTooltipHelper;
// A new tooltip window for the control, reading the helper's text, delay
// and position; null when none can be made.
typedef IKvTooltipWindow* (*KvTooltipWindowFactory)(KvWnd* control, const KvTooltipHelper& helper);
// Installs the factory (once at start, on the UI thread); null removes it.
void KvSetTooltipWindowFactory(KvTooltipWindowFactory factory);
KvTooltipWindowFactory KvGetTooltipWindowFactory();
// Hides every shown tooltip of the process: a button press or a key ends
// them (the event loop calls it). The menus module installs the function
// with its factory; without one nothing happens.
typedef void (*KvTooltipHideAll)();
void KvSetTooltipHideAll(KvTooltipHideAll hideAll);
void KvHideAllTooltips();

class KvTooltipHelper
{
public:
    enum { DefaultDelayMs = 750 };

    KvTooltipHelper() = default;
    // Deletes the window.
    ~KvTooltipHelper();

    KvTooltipHelper(const KvTooltipHelper&) = delete;
    KvTooltipHelper& operator=(const KvTooltipHelper&) = delete;

    // An open window takes a new text; an equal text changes nothing.
    void SetText(const KvString& text);
    const KvString& GetText() const { return m_text; }
    void SetDelay(int milliseconds) { m_delayMs = milliseconds; }
    int GetDelay() const { return m_delayMs; }
    // (-1, -1): at the pointer.
    void SetPosition(const KvPoint& position) { m_position = position; }
    KvPoint GetPosition() const { return m_position; }

    // The pointer moved over the control: opens the window when the text is
    // not empty and none is open, and lets the window follow the pointer.
    void Track(KvWnd* control, const KvPoint& point);
    // Deletes the window; the text stays.
    void Hide();
    bool IsOpen() const { return m_window != nullptr; }

private:
    KvString m_text;
    IKvTooltipWindow* m_window = nullptr;  // owned
    int m_delayMs = DefaultDelayMs;
    KvPoint m_position{-1, -1};
};
