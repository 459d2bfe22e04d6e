// The popup: the dialog frame of the toolkit. A top-level X window holding
// windowless controls, owned by another window (WM_TRANSIENT_FOR) or standing
// alone, placed from a remembered placement or centred on its owner, kept on
// the monitors, and run modally until it ends with a result code.
//
// Its look comes from Win32-style bits kept by the popup itself (native
// windows keep none) and told to the window manager: the caption, system
// menu, sizing frame and the boxes become _MOTIF_WM_HINTS, a fixed size or a
// pinned width or height becomes WM_NORMAL_HINTS' minimum and maximum.
//
// Ending: EndDialog stores the result, gives the owner its enabled state and
// the focus back and destroys the window; the modal run sees the window
// gone and answers the result. Deferred, it posts message 34970 through the
// UI service's queue (only windows of this process's pool take those), which
// is how another thread ends a dialog. UI thread otherwise.
#pragma once

#include "core/KvBuffer.h"
#include "ui/window/KvControlsWnd.h"

#include <memory>

class KvFocusKeeper;

// Messages of the popups.
enum : unsigned
{
    KV_WM_POPUP_END = 34970,       // wParam: the result
    KV_WM_POPUP_CLICK_OK = 34971,
    KV_WM_POPUP_CLICK_CANCEL = 34972,
};

class KvPopupWnd : public KvControlsWnd
{
public:
    // GetClassName keeps its base's name; IsKindOf knows the popup.
    bool IsKindOf(const char* name) const override
    {
        return KvIsClassName(name, "KvPopupWnd") || KvControlsWnd::IsKindOf(name);
    }

    enum PopupType
    {
        TypeFixed = 0,
        TypeFree = 1,
        TypeWidthFixed = 2,
        TypeHeightFixed = 3,
        TypeBorderless = 4,
    };
    // Style bits.
    enum : uint32_t
    {
        StyleMaximizeBox = 0x00010000,
        StyleMinimizeBox = 0x00020000,
        StyleSizingFrame = 0x00040000,
        StyleSysMenu = 0x00080000,
        StyleBorder = 0x00800000,
        StyleOwnedFixed = 0x82C80000,      // popup, clip children, caption, system menu
        StyleOwnedSizable = 0x82CD0000,    // and sizing frame and maximise box
        StyleTopLevelFixed = 0x02CA0000,   // clip children, caption, system menu, minimise box
        StyleTopLevelSizable = 0x02CF0000, // and sizing frame and maximise box
    };
    enum
    {
        TimerRaise = 5006,
        RaiseDelayMs = 20,
        FallbackWidth = 320,
        FallbackHeight = 180,
        TinyExtent = 15,  // a restored window this wide or high (or less) is re-centred
    };
    // Hit codes of the sizing edges (UpdateCursor).
    enum
    {
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17,
    };

    // Tab and the left and right arrows move the focus between the controls.
    KvPopupWnd();
    // Lets the focus reference go (without moving the focus).
    ~KvPopupWnd() override;

    // --- what subclasses answer -------------------------------------------------
    // Asked at the start of PreTranslateMessage; the answer changes nothing.
    virtual bool PreTranslateHook() { return true; }
    virtual int GetPopupType() { return TypeFixed; }
    // The title given at creation.
    virtual KvString GetTitle() { return KvString(); }
    // The settings value of the remembered placement; empty: none.
    virtual KvString GetPlacementName() { return KvString(); }
    virtual KvString GetSettingsKey() { return L"Properties"; }
    // Whether a remembered placement restores the size too (never for type 0).
    virtual bool RestoresSize() { return true; }
    virtual int GetShowCommand() { return KV_SW_SHOW; }
    // Ends the dialog at once with 1.
    virtual void OnOK();
    // Destroys the window; no result is stored (a modal run answers -1).
    virtual void OnCancel();
    // The button Return presses when the focused control leaves Return to
    // the dialog; empty (the default): Return is the controls' alone.
    virtual KvWndPtr GetDefaultButton() { return KvWndPtr(); }
    // Escape reached the dialog (no control inside took it): true when the
    // dialog answered it. The default: a plain popup leaves it alone.
    virtual bool OnEscape() { return false; }

    // --- running ------------------------------------------------------------------
    // Creates the X window owned by the owner (resolved: see ResolveOwner) or,
    // topLevel, standing alone; with place it is placed and shown. Whether
    // the window system made it.
    bool Create(const KvWndPtr& owner, const KvSize& size, bool topLevel, bool place);
    // Create (owned, placed) and RunModal; -1 when the window was not made.
    int DoModal(const KvWndPtr& owner, const KvSize& size);
    // Runs the event loop until the window is gone; the end code. -1 at
    // once without a window or off the main thread.
    int RunModal();
    // Ends with the result now, or (deferred) when the posted 34970 arrives.
    void EndDialog(int result, bool deferred);
    void UpdateTitle() { SetWindowText(GetTitle()); }

    int GetEndCode() const { return m_endCode; }
    bool IsInModalLoop() const { return m_inModalLoop; }
    bool IsPositioning() const { return m_positioning; }

    // The owner a popup takes for the given one: the given window, else the
    // top-level window of the focus, else the process's main window (when it
    // is this thread's); child windows give way to their parents and a
    // window's owner (other than a menu) is taken instead. Empty: the root.
    static KvWndPtr ResolveOwner(const KvWndPtr& given);
    // The rectangle moved into the union of the monitors when its centre
    // lies on one of them, else centred on the first monitor.
    static KvRect KeepOnMonitors(const KvRect& rect);
    // Whether a value read from the settings is a placement record: exactly
    // its size, with its own length field.
    static bool IsPlacementRecord(const KvBuffer& value);

    // --- window operations and events -------------------------------------------------
    bool PreTranslateMessage(_XEvent* event) override;
    // Return presses the default button and Escape answers the dialog,
    // unless the focused control claims the key (WantsKey; a check box or
    // radio button leaves Return to the dialog) or lives in a native window
    // of its own (an in-place editor, a drop-down).
    bool HandleDialogKey(int virtualKey);
    // During a modal run the dialog ends with -1; otherwise the window goes.
    void OnClose() override;
    intptr_t OnTimer(unsigned id) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Types 2 and 3 pin the width or height to the current size, except while
    // the popup moves itself.
    intptr_t OnGetMinMaxInfo(KvMinMaxInfo* info) override;
    // Font, the style of the popup type and the ideal size of the content.
    void OnInitialize() override;
    bool CanLayout() override { return !m_positioning; }
    // Marks the move as the popup's own; the size hints follow the new size.
    bool SetWindowPosInternal(KvWndPtr* insertAfter, int x, int y, int width, int height, uint32_t flags) override;
    // The popup's messages go to its message procedure.
    intptr_t OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    // 34970 ends the dialog with wParam.
    intptr_t WindowProc(unsigned message, intptr_t wParam, intptr_t lParam) override;
    using KvSystemWnd::UpdateCursor;
    // A sizing edge the popup type pins shows the arrow (answered as
    // handled); everything else is the system window's cursor.
    bool UpdateCursor(const KvWndPtr& window, int hitCode, unsigned mouseMessage);
    // Whether the edge of the hit code is pinned for the type.
    static bool IsPinnedEdge(int popupType, int hitCode);

    // The popup's own style bits; changes go to the window manager.
    uint32_t GetStyle() override { return m_style; }
    bool ModifyStyle(uint32_t remove, uint32_t add) override;

protected:
    // Moves and sizes the window for the placement and shows it.
    void Place(KvSize size);

private:
    // The size the popup was asked for centred on its parent (or the
    // screen), kept on the monitors.
    KvRect CenteredRect(const KvSize& size);
    bool ReadPlacement(KvWindowPlacement* placement);
    // After a restore: tiny or off every monitor -> the size centred.
    void HoldOnScreen(const KvRect& applied, const KvSize& size);
    // _MOTIF_WM_HINTS, the window type and WM_TRANSIENT_FOR from the style
    // bits and the owner.
    void ApplyWindowHints();
    // WM_NORMAL_HINTS' minimum and maximum from the size limits.
    void ApplySizeHints();

    int32_t m_endCode = -1;
    bool m_inModalLoop = false;
    bool m_ownerDisabled = false;
    std::unique_ptr<KvFocusKeeper> m_focusRestore;
    bool m_positioning = false;
    bool m_inSetWindowPos = false;
    uint32_t m_style = 0;
};
