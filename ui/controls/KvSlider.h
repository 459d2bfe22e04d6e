// The slider: a windowless control for choosing a number from a continuous
// range by dragging a handle along a track, with the arrow keys or with the
// wheel. Its arithmetic lives in the embedded KvSliderModel; the control adds
// input, focus, painting from the skin element "Slider" and two
// notifications on its own callback table, both with (0, 0):
//   50  the shown value changed through the user (press, drag, keys, wheel,
//       Escape during a drag);
//   51  a drag ended with the button's release (or AddDelta committed).
// A value set by the program never notifies; the next user change is
// measured from it.
#pragma once

#include "ui/controls/KvSliderModel.h"
#include "ui/window/KvControlWnd.h"

class KvSlider : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvSlider, KvControlWnd)

    // Types: minimum at the left, at the right, at the top, at the bottom.
    enum
    {
        TypeLeftToRight = 0,
        TypeRightToLeft = 1,
        TypeTopToBottom = 2,
        TypeBottomToTop = 3,
    };
    enum
    {
        NotifyValueChanged = 50,
        NotifyDragEnded = 51,
        TabStopStyle = 0x10000,
    };

    // The model uses the tool services' skin manager (made elsewhere).
    explicit KvSlider(unsigned type);
    ~KvSlider() override;

    // Repaints when the range changed.
    void SetRange(double minimum, double maximum);
    // From the program: moves the drag's tracking value while tracking and
    // a drag is on, else the committed value; never notifies.
    void SetValue(double value, bool whileTracking);
    // The shown value (the tracking value during a drag).
    double GetValue() const { return m_model.GetValue(true, 1.0); }
    double GetMin() const { return m_model.GetMin(); }
    double GetMax() const { return m_model.GetMax(); }
    bool IsDragging() const { return m_model.IsDragging(); }
    // Moves the committed value by percent of the range, in the direction
    // the type shows on screen, and notifies.
    void Step(double percent);
    // Moves the tracking value (a drag starts when none is on); with commit
    // the drag ends keeping it, and 51 fires.
    void AddDelta(double delta, bool commit);
    void SetShowHandle(bool show);
    void SetSkinNames(const KvString& backgroundElement, const KvString& backgroundItem,
                      const KvString& frontElement, const KvString& frontItem, const KvString& handleElement,
                      const KvString& handleItem);
    unsigned GetType() const { return m_type; }
    KvSliderModel& GetModel() { return m_model; }
    const KvSliderModel& GetModel() const { return m_model; }
    bool IsFocusedLook() const { return m_focused; }

    // Repaints; when the shown value differs from the last one reported it
    // is recorded and, with notify, 50 fires. Nothing before Create.
    virtual void UpdateAndNotify(bool notify);

    // --- events -----------------------------------------------------------------
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    // Does nothing, so double clicks are not passed on.
    void OnLButtonDblClk(KvPoint* point) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    void OnSetFocus(KvWndPtr* previousFocus) override;
    void OnKillFocus(KvWndPtr* nextFocus) override;
    // The composite's, the skin names of the orientation, the tab stop.
    void OnInitialize() override;
    // No preference, except across: the track picture's height.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // The four arrow keys.
    bool WantsKey(int virtualKey) override;
    bool Create(const KvWndPtr& parent) override;

private:
    bool IsVerticalType() const { return m_type == TypeTopToBottom || m_type == TypeBottomToTop; }
    bool IsReversedType() const { return m_type == TypeRightToLeft || m_type == TypeBottomToTop; }

    unsigned m_type = TypeLeftToRight;
    KvSliderModel m_model;
    double m_lastReported = -1.0;
    bool m_focused = false;
    bool m_showHandle = true;
};

// The maker of KV_CONTROL_SLIDER: type 3 for style 3 (vertical) and 0
// otherwise, the range and the position, created in the parent.
class KvCompositeWnd;
struct KvControlSpec;
KvControlWnd* KvMakeSlider(KvCompositeWnd* parent, const KvControlSpec& spec);
