// The edit field: a windowless control that is at the same time its own text
// model. It hosts the search box's menu, clear and go buttons, the drop-down
// arrow of a combo box and a vertical scroll bar as child controls, lays the
// text out into lines, paints it with the caret, the selection, links and
// the cue text, and reports through notifications:
//
//   20    the text changed (right after each recorded change)
//   21    the text changed, once the change delay (10 ms) passed without a further change
//   22    editing ended: the field gave up its focused state
//   23    Enter in a field with wantsEnter
//   1000  Enter in a single-line field
//   1001  Escape ended editing
//   1002  the keyboard focus went to a window outside the field
//
// The kind of field is chosen by the model's options (multiLine, editMode,
// password, searchBox, clearButtonAllowed, cueText, ...), set right after
// creation and before the first layout.
//
// Keys go through the model's key table (HandleKey) unless Alt is held;
// what it leaves reaches the dialog. Printable characters are typed while
// the field is being edited. A press in the text places the caret (on a
// field not yet being edited it activates it, selecting everything), Shift
// extends the selection, dragging moves the caret with the pointer
// captured, a double click selects a word, a triple click the whole text,
// and a press on an active link opens it instead.
#pragma once

#include "ui/controls/KvControlScrollbars.h"
#include "ui/edit/KvEditCtrlData.h"
#include "ui/window/KvControlWnd.h"

struct KvControlSpec;

class KvEditCtrl : public KvControlWnd, public KvEditCtrlData
{
public:
    KV_DECLARE_WND_CLASS(KvEditCtrl, KvControlWnd)

    enum Look
    {
        LookPlain = 0,
        LookSearchBox = 1,
        LookDropDown = 2,   // set by the combo box
    };
    enum
    {
        NotifyChange = 20,
        NotifyChangeDelayed = 21,
        NotifyEditEnd = 22,
        NotifyEnterWanted = 23,
        NotifySuggestionChosen = 24,  // the value was completed from a suggestion
        NotifyEscape = 1001,
        NotifyFocusOutside = 1002,
        DefaultWidthInCharacters = 24,
        ButtonColumnWidth = 16,   // the menu button's column, before scaling
        ButtonColumnGap = 2,
        ButtonGap = 4,            // before the clear or go button, and the search box's left edge
        MultiLineInset = 4,       // above and below the text
        SingleLineInset = 1,
        IdealLayoutExtra = 32,    // below one line, for the layout an ideal size needs first
        PlainMinMargin = 8,       // vertical margins of the ideal size by look
        SearchBoxPaddingY = 10,   // default of "Playerbar::Search" "PaddingY"
    };
    // Cursor shapes.
    enum
    {
        CursorArrow = 32512,
        CursorIBeam = 32513,
        CursorHand = 32649,
    };

    // The scroll-bar set over the skin manager, the text indent from the
    // skin ("Frame::Edit" "Indent", {4, 0, 4, 0}; zeros without a skin
    // manager); children left unplaced by a layout pass are hidden.
    KvEditCtrl();
    ~KvEditCtrl() override;

    // The maker of KV_CONTROL_EDIT: a field created in the parent, holding
    // the text when it is not empty.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // --- added by the edit control (derived fields override them) ---------------------
    // The vertical bar moved: the text follows it.
    virtual void OnScrollbarNotify();
    virtual KvEditCtrl* GetEditCtrl() { return this; }
    // Fire 20, 21 and 22.
    virtual void NotifyChanged();
    virtual void NotifyChangedDelayed();
    virtual void NotifyFocusLost();
    // A suggestion driver bound to this field; none until the popup comes.
    virtual KvSuggestion* CreateSuggestion();
    // The field's background by look; *handled false would skip the text.
    // Nothing with noBackground. True.
    virtual bool DrawBackground(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor,
                                bool* handled);
    // The cue text in the text rectangle while ShouldDrawCueText holds.
    virtual void DrawCueText(CGDIBuffer* buffer);
    // A left press on the text at the position (any piece, no snap): opens
    // an active link there, else places the caret and starts dragging.
    virtual bool OnPressAt(const KvPoint& point, const KvEditCtrlPosition& position);
    virtual void OnMenuButtonClick();
    virtual void OnClearButtonClick();
    virtual void OnGoButtonClick();
    virtual void OnArrowButtonClick();
    // Key-state messages a host may forward (Ctrl down or up repaints the
    // lines under the pointer, for Ctrl links); true for those.
    virtual bool OnKeyStateMessage(unsigned message, int virtualKey);

    // --- the model's window questions ---------------------------------------------
    KvControlWnd* GetWindow() override { return this; }
    KvWndFont* GetFontHolder() override { return GetFontSlot(); }
    void NotifyTextChanged() override { NotifyChanged(); }
    void NotifyTextChangedDelayed() override { NotifyChangedDelayed(); }
    void NotifyEditEnded() override { NotifyFocusLost(); }
    KvSuggestion* CreateSuggestionDriver() override { return CreateSuggestion(); }
    // Makes the bars on the first call; a multi-line field always keeps its
    // vertical bar's column, a single-line one has none.
    bool LayoutScrollBars(CLayoutHelper* layout) override;
    bool UpdateScrollBars() override;

    // --- window events ----------------------------------------------------------------
    intptr_t OnTimer(unsigned id) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Places the buttons and the bar, lays the text out in what remains and
    // keeps the caret in view.
    void OnLayout(CLayoutHelper* layout) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    intptr_t OnChar(int character, int repeat, int flags) override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    void OnLButtonTripleClk(KvPoint* point) override;
    bool OnContextMenu(KvWndPtr* window, KvPoint* screenPoint) override;
    void OnSetFocus(KvWndPtr* previousFocus) override;
    void OnKillFocus(KvWndPtr* nextFocus) override;
    int GetCursor(KvPoint* point) override;
    void OnInitialize() override;
    void OnTerminate() override;
    void EnableWindow(bool enable) override;
    KvString GetWindowText() override;
    void SetWindowText(const KvString& text) override;
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    bool WantsKey(int virtualKey) override;
    bool CanTakeFocus() override;
    // Also a bold variant of the font for the model (always the field's own),
    // and the measured sizes are forgotten.
    void SetFont(IKvFont* font, bool redraw, bool owned) override;
    void SetTooltipText(const KvString& text) override;
    // The tooltip at the pointer's last position.
    KvString GetTooltipText() override;
    // The "title" of an "a" element open at the text under the point
    // (entities decoded), else the field's own tooltip text.
    KvString GetTooltipText(const KvPoint& point);

    // The suggestion popup is showing.
    bool HasSuggestion();

    // The field measures with its own font: these are the model's (the
    // line height of the control's font, not of the default one).
    using KvEditCtrlData::GetControlFont;
    using KvEditCtrlData::GetLineHeight;

    // --- fields, in declaration order ----------------------------------------------------
    int look = LookPlain;
    KvControlScrollbars scrollbars;
    int widthInCharacters = DefaultWidthInCharacters;
    KvRect textIndent;
    bool dropDownOpen = false;   // a combo box's list is open: focus loss is ignored
    KvString tooltipText;

private:
    // Registers the click handler on one of the four buttons.
    KvTypedWndPtr<KvButton> AddEditButton(const wchar_t* section, const wchar_t* item, const wchar_t* tooltip,
                                          void (KvEditCtrl::*handler)());
    // Every line holding the point (control coordinates), scrolled, repainted.
    void InvalidateLinesAt(const KvPoint& point);

    KvPoint m_lastPointer{-1, -1};  // where the pointer was last seen over the field
};
