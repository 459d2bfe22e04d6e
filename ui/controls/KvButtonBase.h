// The button base: the windowless control under every control that shows a
// caption and reacts to a click (push button, check box, spin button, radio
// button, static text and link). It adds to the control:
//
// - a visual state (normal, hot, pressed, disabled) worked out before every
//   paint, and a cross-fade when it changes (150 ms, 250 ms back to normal);
// - the press, capture and release cycle: a press and a release inside give
//   Click (KV_NOTIFY_CLICK in the base), a release outside gives nothing, a
//   second click in time gives KV_NOTIFY_DBLCLK instead;
// - auto-repeat while the left button is held (timer 5005): AutoRepeatStep
//   at the first delay and then at each interval, a last step on release,
//   and no click;
// - Space and Enter click on key-down while the control has the focus;
// - hover mode (AddHoverCallback): the control is its composite's hover
//   item and fires KV_NOTIFY_HOVER, never KV_NOTIFY_CLICK, for hover, press,
//   click and keys alike;
// - the caption and its painter with the skin's text colour of the state.
//
// The base paints nothing; each subclass draws in OnDraw and calls
// DrawButtonText for its caption. Subclasses answer IsKindOf with their own
// name and the control chain only: "KvButtonBase" names no subclass.
#pragma once

#include "ui/window/KvControlWnd.h"

class CGDIBuffer;

// Visual states; skin strips of push buttons hold their images in this order.
enum
{
    KV_BUTTON_NORMAL = 0,
    KV_BUTTON_HOT = 1,      // under the pointer, focused, or forced
    KV_BUTTON_PRESSED = 2,
    KV_BUTTON_DISABLED = 3,
};

enum
{
    KV_NOTIFY_REPEAT = 71,  // a push button's auto-repeat step
};

class KvButtonBase : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvButtonBase, KvControlWnd)

    enum
    {
        AutoRepeatTimer = 5005,
        FadeInMs = 150,   // into a state other than normal
        FadeOutMs = 250,  // back to normal
        ArrowCursor = 32512,
        HandCursor = 32649,
    };

    KvButtonBase() = default;
    ~KvButtonBase() override;

    // A tab stop with the caption and the font service's default font (lent,
    // not owned), created in the parent.
    bool CreateWithText(const KvWndPtr& parent, const KvString& caption);
    // Forced looks; a change repaints.
    void SetPressedLook(bool on);
    void SetHotLook(bool on);
    // From the next press: the first step after firstDelayMs, then one every
    // intervalMs (0 or less: none after the first); firstDelayMs 0 or less
    // turns auto-repeat off.
    void SetAutoRepeat(int firstDelayMs, int intervalMs);
    // Ends a press without a step or a notification; nothing when not pressed.
    void CancelPress();
    // Turns hover mode on (for good) and registers the handler for 72.
    void AddHoverCallback(KvWnd* target, KvCallbackHandlers handlers);
    // The caption in *rect with the state's text colour of the skin element
    // (empty: "Frame::Button"); "&&" shows as "&". Centred: one line in the
    // middle; else left-aligned, centred vertically, wrapping. The area is
    // made opaque and *rect becomes the bounds of the drawn text, so that
    // what follows the text can line up with it. Nothing without a skin manager.
    void DrawButtonText(CGDIBuffer* buffer, KvRect* rect, const KvString& text, const KvString& element,
                        bool centred);

    int GetVisualState() const { return m_visualState; }
    bool IsMousePressed() const { return m_mousePressed; }
    int GetRepeatSteps() const { return m_repeatSteps; }
    bool IsHoverMode() const { return m_hoverMode; }
    const KvString& GetCaption() const { return m_caption; }

    // --- added by the button base -----------------------------------------------
    // Whether the pointer shows the hand over the control.
    virtual bool UsesHandCursor() { return false; }
    // False makes a passive label: no hot state, press, keyboard click or focus.
    virtual bool IsClickable() { return true; }
    // A completed click: KV_NOTIFY_CLICK, or in hover mode the activation.
    virtual void Click();
    virtual void AutoRepeatStep() {}
    // The skin element's "TextColor", or its "OverTextColor",
    // "PressedTextColor" or "DisabledTextColor" for states 1 to 3 when it has one.
    virtual uint32_t GetTextColor(int state, const KvString& element);

    // --- KvCoreWnd and events ---------------------------------------------------
    // Hit tests ask by input kind (KV_INPUT_..., ui/window/KvWndTypes.h):
    // the hot state and presses by KV_INPUT_PRESS, the cursor by
    // KV_INPUT_CURSOR, hover mode by KV_INPUT_HOVER; subclasses narrow the
    // area or refuse a kind.
    intptr_t OnTimer(unsigned id) override;
    void UpdateVisualState(KvPoint* cursor) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    void OnLButtonClick(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    void OnSetFocus(KvWndPtr* previousFocus) override;
    void OnKillFocus(KvWndPtr* nextFocus) override;
    // The hand over the hit area when UsesHandCursor, else the arrow.
    int GetCursor(KvPoint* point) override;
    KvString GetWindowText() override { return m_caption; }
    // A new text relays out and repaints; the same text does nothing.
    void SetWindowText(const KvString& text) override;
    // Space and Enter, while clickable.
    bool WantsKey(int virtualKey) override;
    bool CanTakeFocus() override;
    KvHoverItem GetHoverItem(KvPoint* point) override;
    int OnHoverItem(KvHoverItem item) override;
    // The core's rule, and clickable, over the hit area and not repeating.
    bool IsMultiClick(KvPoint* point, int button, bool checkTime) override;

private:
    // The hit test of the hot state.
    bool IsUnderPoint(KvPoint point);

    KvString m_caption;
    int m_visualState = KV_BUTTON_NORMAL;
    bool m_mousePressed = false;
    bool m_pressedLook = false;
    bool m_hotLook = false;
    int m_firstRepeatDelay = -1;  // ms; 0 or less: no auto-repeat
    int m_repeatInterval = -1;    // ms; 0 or less: one step only
    int m_repeatSteps = 0;        // since the current press
    bool m_hoverMode = false;
};
