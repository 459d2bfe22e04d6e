// The composite window: the host of windowless child controls. Every native
// window and every control that holds further controls derives from it.
// It routes what reaches it to its children:
//
// - pointer events go to the child under the point (the one added last
//   lies on top), or to the child holding the capture wherever the point
//   is, in the child's coordinates; then the composite's own core handling
//   runs with its own point, unless the child's handler deleted or
//   destroyed the composite;
// - keys go to the focused control inside this window;
// - control timers run on this window under host ids 6000 to 6999;
// - painting draws each visible child, in adding order, clipped to it.
//
// It also lays out attached labels (statics placed beside, above or after a
// control, optionally aligned in width across controls), keeps the tab
// order and moves the focus with Tab and the arrow keys, and makes controls
// through the control-factory seam (KvControlFactory.h).
//
// Children are kept through weak handles: a child deleted behind the
// composite's back leaves an empty record, its timers are dropped when they
// next fire, and a capture it held is gone.
#pragma once

#include "core/KvArray.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvLayoutWnd.h"

#include <functional>

class CGDIBuffer;
class IKvImage;
// The controls the factory operations make; their modules define them.
class KvButton;
class KvRadio;
class KvSpinButton;
class KvCheckbox;
class KvGroupBox;
class KvComboBox;
class KvStatic;
class KvImageStatic;
class KvEditCtrl;
class KvSlider;
class KvListManageWnd;
class KvOptionsReportCtrl;
class KvListReportCtrl;
class KvFilenameWnd;
class KvProgressCtrl;
class KvTabCtrl;

// Attach flags of AttachLabel and AddAttachedLabel: the kind in the low four
// bits, the static's look in 0xF00, and whether it is centred vertically.
enum
{
    KV_LABEL_LEFT = 0,            // left of the control, in the current alignment group
    KV_LABEL_LEFT_NEW_GROUP = 1,  // left of the control, starting a new alignment group
    KV_LABEL_ABOVE = 2,
    KV_LABEL_LEFT_UNALIGNED = 3,
    KV_LABEL_RIGHT = 4,
    KV_LABEL_KIND_MASK = 0xF,
    KV_LABEL_BOLD = 0x100,        // AddBoldStatic(text, false)
    KV_LABEL_BOLD_OPTION_C = 0x200,  // AddBoldStatic(text, true)
    KV_LABEL_SMALL = 0x300,       // AddSmallStatic
    KV_LABEL_LOOK_MASK = 0xF00,
    KV_LABEL_NO_VCENTER = 0x10000,
};

class KvCompositeWnd : public KvLayoutWnd
{
public:
    KV_DECLARE_WND_CLASS(KvCompositeWnd, KvLayoutWnd)

    // One child.
    struct CControl
    {
        KvWndPtr wnd;             // weak
        int tabIndex = 0;         // position in the tab order; the array index when added
        int savedMoveCount = -1;  // -1 outside a layout pass
        bool owned = false;       // destroyed and deleted with its removal or the composite's end
        // IsKindOf("KvControlWnd") of the child, asked once when it is
        // added: every pointer move and paint walks the children.
        bool isControl = false;
    };

    // A timer a child asked for, run on this window.
    struct CControlTimer
    {
        KvWndPtr control;         // weak
        unsigned hostTimerId = 0;  // 6000 to 6999
        unsigned controlTimerId = 0;
        unsigned interval = 0;    // ms
    };

    struct KvControlAttachedLabelInfo
    {
        KvWndPtr label;
        int kind = KV_LABEL_LEFT;  // KV_LABEL_LEFT ... KV_LABEL_RIGHT
        int alignedWidth = -1;     // -1 until measured
    };

    enum
    {
        CheckMove = 2,    // hit check passed for moves and the cursor
        CheckButton = 3,  // for buttons, wheels, clicks and the context menu
        LabelAboveGap = 3,  // px between a label above and its control
    };

    KvCompositeWnd() = default;
    // Deletes the owned children still held, without destroying them (a
    // window is destroyed before it is deleted, and that ends them properly).
    ~KvCompositeWnd() override;

    // --- events ---------------------------------------------------------------
    // Tab and the arrow keys move the focus (through the key translation of
    // the native side).
    bool PreTranslateMessage(_XEvent* event) override;
    intptr_t OnTimer(unsigned id) override;
    void UpdateVisualState(KvPoint* cursor) override;
    void OnBeforeLayout() override;
    // Measures the attached labels; a subclass calls it before placing.
    void OnLayout(CLayoutHelper* layout) override;
    void OnAfterLayout() override;
    intptr_t OnMouseMoveRaw(KvPoint* point) override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnMButtonDown(KvPoint* point) override;
    intptr_t OnMButtonUp(KvPoint* point) override;
    intptr_t OnRButtonDown(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    intptr_t OnXButtonDown(KvPoint* point, int button) override;
    intptr_t OnXButtonUp(KvPoint* point, int button) override;
    // A press over a child starts no click of the composite's own unless
    // clicks over children are set.
    void BeginClick(KvPoint* point, int button) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    intptr_t OnMouseHWheel(int delta, KvPoint* point) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    intptr_t OnKeyUp(int virtualKey, int repeat, int flags) override;
    intptr_t OnChar(int character, int repeat, int flags) override;
    // (-1, -1): the focused control's menu; else the child's under the point.
    bool OnContextMenu(KvWndPtr* window, KvPoint* screenPoint) override;
    int GetCursor(KvPoint* point) override;

    // --- window operations ----------------------------------------------------
    // The core's, then the skin service is asked for (made when missing).
    void OnInitialize() override;
    // Kills the host timers, destroys and deletes the owned children, then the core's.
    void OnTerminate() override;
    // This window or a child has a layout pending.
    bool IsLayoutPending() override;
    // The window is this one or lies inside it.
    bool IsDescendant(const KvWndPtr& window) override;
    // Appends the child (flags not 0: owned); false for an empty handle or
    // a control that is a child already.
    bool AddControl(KvTypedWndPtr<KvControlWnd>* control, int flags) override;
    bool AddControl(KvControlWnd* control, bool owned);
    // Moves a child to another composite with its owned flag and timers.
    bool RemoveControl(KvWndPtr* control, KvCompositeWnd* newParent) override;
    KvControlWnd* GetCaptureControl() override;
    // Holds the capture for the control (this window's own capture, so it
    // passes up to the native window); null releases it.
    void SetCaptureControl(KvControlWnd* control) override;
    void SetControlTimer(KvControlWnd* control, unsigned id, unsigned milliseconds) override;
    bool KillControlTimer(KvControlWnd* control, unsigned id) override;
    // Moves the control's timers to the new parent.
    void OnControlParentChanged(KvControlWnd* control, const KvWndPtr& newParent) override;

    // --- layout with attached labels ------------------------------------------
    int GetChildIdealHeight(const KvWndPtr& child, int width) override;
    int GetChildIdealWidth(const KvWndPtr& child) override;
    void LayoutAttachedLabels(const KvWndPtr& child, CLayoutHelper* layout) override;

    // Paints every visible child, in adding order, clipped to it, with the
    // buffer's origin at the child's corner.
    virtual void DrawControls(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor);

    // --- children ---------------------------------------------------------------
    int GetControlCount() const { return m_children.GetCount(); }
    // Empty out of range.
    KvWndPtr GetControl(int index) const;
    // Null out of range.
    const CControl* GetControlRecord(int index) const;
    int IndexOfControl(const KvWndPtr& control) const;
    bool HasControl(const KvWndPtr& control) const { return IndexOfControl(control) != -1; }
    // The child under the point (client coordinates) whose hit test passes
    // with check; with useCapture the capture control wherever the point
    // is; with recurse the deepest control.
    KvControlWnd* ChildFromPoint(const KvPoint& point, int check, bool useCapture, bool recurse);
    // Removes the child (its labels the same way, its timers, its capture),
    // destroys and deletes it when destroy is set and it is owned, and
    // empties the caller's handle.
    void DeleteControl(KvWndPtr* control, bool destroy = true);
    void DeleteAllControls();
    void HideAllControls();

    // --- attached labels ----------------------------------------------------------
    void AttachLabel(const KvWndPtr& control, const KvWndPtr& label, int flags);
    // A new static with the text as the control's label; its look from
    // flags & 0xF00, centred vertically unless KV_LABEL_NO_VCENTER.
    KvTypedWndPtr<KvStatic> AddAttachedLabel(const KvWndPtr& control, const KvString& text, int flags);
    int GetAttachedLabelCount(const KvWndPtr& control) const;
    KvWndPtr GetAttachedLabel(const KvWndPtr& control, int index) const;
    // The width of the label's GetRect; 0 when there is none.
    int GetAttachedLabelWidth(const KvWndPtr& control, int index) const;
    const KvControlAttachedLabelInfo* GetAttachedLabelInfo(const KvWndPtr& control, int index) const;
    // Enables the labels (and theirs), then the control: EnableWindow on the
    // whole tree of controls attached to it (a radio's description).
    void EnableControlAndLabels(const KvWndPtr& control, bool enable);

    // --- tab order and focus --------------------------------------------------------
    // The child records by ascending tab index (not owned by the array).
    void GetTabOrder(KvPointerArray<CControl>& order) const;
    // Puts the control right behind after (at the front when after is no child).
    void MoveInTabOrder(const KvWndPtr& control, const KvWndPtr& after);
    // Numbers the tab order by position, top to bottom then left to right,
    // here and in every composite child.
    void SetTabOrderFromScreenPosition();
    // Every child that can take the focus, in tab order, with those inside
    // composite children after their composite.
    void CollectTabStops(KvTypedWndPtrArray<KvWnd>& stops);
    // Moves the focus to the next (Tab, Right) or previous (Shift+Tab, Left)
    // stop; true when it moved.
    bool MoveFocus(int virtualKey, bool shift);
    // PreTranslateMessage for a translated key: true when the focus moved.
    bool PreTranslateKey(int virtualKey);
    // The focused window; the capture control when that is this window.
    KvWndPtr GetFocusOrCaptureControl();
    // The focused control inside this window (not this window itself); null when none.
    KvControlWnd* GetFocusedControl();

    // --- options --------------------------------------------------------------------
    void SetTabNavigation(bool on) { m_tabNavigation = on; }
    bool HasTabNavigation() const { return m_tabNavigation; }
    void SetArrowNavigation(bool on) { m_arrowNavigation = on; }
    bool HasArrowNavigation() const { return m_arrowNavigation; }
    // After a layout pass, hide the visible children it did not move.
    void SetHideUnplacedControls(bool on) { m_hideUnplaced = on; }
    bool GetHideUnplacedControls() const { return m_hideUnplaced; }
    // A press over a child still begins a click of the composite.
    void SetClickOverChildren(bool on) { m_clickOverChildren = on; }
    bool GetClickOverChildren() const { return m_clickOverChildren; }

    // --- factory operations: each makes, creates and adds an owned control -------------
    // An empty handle when its module has registered no maker.
    KvTypedWndPtr<KvButton> AddButton(const KvString& caption);
    KvTypedWndPtr<KvButton> AddSkinButton(const KvString& section, const KvString& element, const KvString& caption);
    KvTypedWndPtr<KvRadio> AddRadio(int group, const KvString& caption, int check);
    KvTypedWndPtr<KvSpinButton> AddSpinButton(int kind);
    KvTypedWndPtr<KvCheckbox> AddCheckbox(const KvString& caption, int check);
    KvTypedWndPtr<KvGroupBox> AddGroupBox(const KvString& caption);
    KvTypedWndPtr<KvComboBox> AddComboBox(int style);
    KvTypedWndPtr<KvComboBox> AddDropDownList();
    // a: text flag 1 (centred), b: option 1, c: option 2.
    KvTypedWndPtr<KvStatic> AddStaticEx(const KvString& text, bool a, bool b, bool c);
    KvTypedWndPtr<KvStatic> AddStatic(const KvString& text);
    KvTypedWndPtr<KvStatic> AddBoldStatic(const KvString& text, bool c);
    KvTypedWndPtr<KvStatic> AddSmallStatic(const KvString& text);
    KvTypedWndPtr<KvStatic> AddEmptyStatic();
    KvTypedWndPtr<KvStatic> AddLinkStatic(const KvString& text, const KvString& target);
    // With extended also text flag 4 and options 0x10 and 0x80.
    KvTypedWndPtr<KvStatic> AddSelfLinkStatic(const KvString& text, bool extended = false);
    // The static owns the image when own is set (and it is deleted when no
    // static can be made).
    KvTypedWndPtr<KvImageStatic> AddImageStatic(IKvImage* image, bool own, int value);
    KvTypedWndPtr<KvImageStatic> AddImageStaticFromFile(const KvString& path);
    KvTypedWndPtr<KvImageStatic> AddImageStaticFromName(const KvString& name);
    KvTypedWndPtr<KvImageStatic> AddSkinImageStatic(const KvString& section, const KvString& name);
    KvTypedWndPtr<KvEditCtrl> AddEditCtrl(const KvString& text);
    KvTypedWndPtr<KvSlider> AddSlider(int minimum, int maximum, int position, bool vertical);
    // *handle is set before the settings (the report module's record) apply.
    KvTypedWndPtr<KvListManageWnd> AddListManageWnd(KvTypedWndPtr<KvListManageWnd>* handle, const void* settings);
    KvTypedWndPtr<KvOptionsReportCtrl> AddOptionsReportCtrl();
    KvTypedWndPtr<KvListReportCtrl> AddListReportCtrl();
    KvTypedWndPtr<KvFilenameWnd> AddFilenameWnd(int kind, int flags, const KvString& text,
                                                 const KvString& filter = KvString());
    KvTypedWndPtr<KvProgressCtrl> AddProgressCtrl(int position, int minimum, int maximum);
    KvTypedWndPtr<KvTabCtrl> AddTabCtrl(int style, int layoutA, int layoutB);

private:
    struct LabelEntry
    {
        KvWndPtr control;
        KvOwnedPtrArray<KvControlAttachedLabelInfo> labels;
    };

    // Finds the child under the point and runs call with the point in its
    // coordinates under a delete probe. False when this window was deleted
    // or destroyed meanwhile (touch nothing then); *found says whether there
    // was a child.
    bool ForwardToChild(KvPoint* point, int check, const std::function<void(KvControlWnd*, KvPoint*)>& call,
                        bool* found = nullptr);
    // The same for the focused control, with keys.
    bool ForwardToFocus(const std::function<void(KvControlWnd*)>& call);

    LabelEntry* FindLabels(const KvWndPtr& control) const;
    // Measured first when -1.
    int AlignedWidth(KvControlAttachedLabelInfo* info);
    void MeasureAttachedLabels();
    // Drops the timer entries of a control (killing their host timers).
    void KillTimersOf(const KvWnd* control);
    // Drops entries whose control is gone.
    void PurgeDeadTimers();
    CControlTimer* FindTimer(const KvWnd* control, unsigned controlTimerId) const;
    int IndexOfHostTimer(unsigned hostTimerId) const;
    // UpdateParent on the window and every composite inside it.
    static void UpdateParentTree(KvWnd* window);

    // Makes a control through its kind's maker and adds it as owned; null when none.
    KvControlWnd* MakeControl(const KvControlSpec& spec);
    KvControlWnd* MakeStatic(const KvString& text, int textFlags, int options, int type, const KvString& target);
    // The look of a label: 0 plain, KV_LABEL_BOLD, KV_LABEL_BOLD_OPTION_C, KV_LABEL_SMALL.
    KvControlWnd* MakeStaticWithLook(const KvString& text, int look, int extraTextFlags);
    KvControlWnd* MakeImageStatic(int kind, const KvString& text, const KvString& section, const KvString& element);

    KvOwnedPtrArray<CControl> m_children;
    KvTypedWndPtr<KvControlWnd> m_captureControl;  // weak
    bool m_tabNavigation = true;
    bool m_arrowNavigation = true;
    bool m_hideUnplaced = false;
    bool m_clickOverChildren = false;
    KvOwnedPtrArray<LabelEntry> m_labels;
    KvOwnedPtrArray<CControlTimer> m_timers;
};
