// The windowless control: the base of buttons, statics, edits, lists,
// sliders, tab controls and the rest. A control has no native window; it
// lives in the child table of a composite window and borrows that window
// for capture, timers and painting: SetCapture becomes the parent's capture
// of this control, SetTimer a control timer on the parent, InvalidateRect
// the parent's invalidation of the translated rectangle. Without a parent
// every such operation does nothing and answers false or 0.
//
// It keeps its rectangle in the parent's client coordinates, its enabled,
// visible and tab-stop state, its style bits, its font and its tooltip.
#pragma once

#include "ui/window/KvCallbackWnd.h"
#include "ui/window/KvTooltipHelper.h"
#include "ui/window/KvWndFont.h"

class KvControlWnd : public KvCallbackWnd
{
public:
    KV_DECLARE_WND_CLASS(KvControlWnd, KvCompositeWnd)

    KvControlWnd() = default;
    // Deletes an owned font and the tooltip window.
    ~KvControlWnd() override;

    // --- added by the control ---------------------------------------------------
    // Creates the control as a child of the parent: destroys an earlier
    // creation first, records the calling thread, runs OnInitialize. The
    // parent's child table is filled by its AddControl, not here.
    virtual bool Create(const KvWndPtr& parent);
    // The rectangle InvalidateRect is about to pass on (client coordinates,
    // maybe empty); it may be changed: widened (a report control adds its
    // item area) or emptied (while it lays itself out). Nothing here.
    virtual void OnInvalidate(KvRect* /*rect*/) {}
    // The control's own font (not owned by the caller), which its text is
    // measured and drawn with; null when it has none (the default font).
    IKvFont* GetFont() override { return m_font.Get(); }
    // The control's font into the holder, not owned by it (what the holder
    // owned is deleted first).
    virtual void GetFont(KvOwnedPtr<IKvFont>* holder);
    // Deletes the previous font when owned, takes the new one with the
    // ownership given; with redraw the control is invalidated.
    virtual void SetFont(IKvFont* font, bool redraw, bool owned);
    // A font of the font service from the three values (100, 175: bold;
    // 90, 100: small), owned by the control; null (the default font) when the
    // service gives none.
    virtual void SetFontBySize(int size, int weight, bool italic);
    virtual void SetTooltipText(const KvString& text);
    virtual void SetTooltipDelay(int milliseconds);
    // (-1, -1), the default, shows the tooltip at the pointer.
    virtual void SetTooltipPosition(int x, int y);
    // Closes the tooltip window; the text stays.
    virtual void HideTooltip();
    virtual KvString GetTooltipText();

    // The control's own font (null: the drawer's default) and whether it owns it.
    IKvFont* GetControlFont() const { return m_font.Get(); }
    bool IsFontOwned() const { return m_font.IsOwned(); }
    // The holder itself, for a control whose text model measures and draws
    // with the control's font (the edit control hands it to its model).
    // Replace the font through SetFont, not through the holder.
    KvWndFont* GetFontSlot() { return &m_font; }
    const KvTooltipHelper& GetTooltip() const { return m_tooltip; }
    void SetTabStop(bool tabStop) { m_tabStop = tabStop; }
    bool IsTabStop() const { return m_tabStop; }

    // --- KvWnd ------------------------------------------------------------------
    // Creating or created.
    bool IsWindow() const override;
    KvThreadId GetThreadId() const override { return m_thread; }
    pid_t GetProcessId() const override;
    // State 3, OnTerminate, state 4, when created; true in every case.
    bool DestroyWindow() override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled(bool withAncestors) override;
    // KV_SW_SHOW and KV_SW_SHOWNOACTIVATE show, KV_SW_HIDE hides, other
    // commands change nothing; native windows inside follow.
    bool ShowWindow(int showCommand) override;
    // A new rectangle runs the layout pass (an equal one only when a layout
    // is pending); then the show or hide flag, and the move is counted.
    bool SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter) override;
    uint32_t GetStyle() override { return m_style; }
    bool ModifyStyle(uint32_t remove, uint32_t add) override;
    KvRect GetWindowRect() override;
    KvRect GetClientRect() override { return KvRect(0, 0, m_rect.Width(), m_rect.Height()); }
    KvRect GetRect() override { return m_rect; }
    // Cut to the client area and handed to OnInvalidate, then, when not
    // empty, to the parent in its coordinates. Nothing while the control is
    // no window, hidden or of no size.
    void InvalidateRect(bool updateNow, const KvRect* rect, int flags) override;
    void UpdateWindow() override;
    // Tells the old parent first, so that timers follow the control.
    void SetParent(const KvWndPtr& parent) override;
    bool HasCapture() override;
    void SetCapture() override;
    // Only when this control holds the capture.
    void ReleaseCapture() override;
    void SetTimer(unsigned id, unsigned milliseconds) override;
    void KillTimer(unsigned id) override;
    // A tab stop, a window, enabled, visible and of some size.
    bool CanTakeFocus() override;
    // An empty rectangle stands for the whole control.
    bool InvalidateAnimated(int durationMs, int left, int top, int right, int bottom) override;
    void StopAnimation() override;

    // --- events -----------------------------------------------------------------
    // Paints the controls inside.
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // The core's, then the tooltip follows the pointer.
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;

private:
    // Shows or hides the native windows below the children of the composite
    // (the windowless ones keep their own flags).
    static void ShowNativeChildren(KvCompositeWnd* composite, bool show);

    KvWndFont m_font;
    KvRect m_rect;
    bool m_enabled = true;
    uint32_t m_style = KV_WS_CONTROL_DEFAULT;
    bool m_tabStop = false;
    KvTooltipHelper m_tooltip;
    KvThreadId m_thread{};
};
