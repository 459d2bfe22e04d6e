/*
 * Turns mouse, wheel and key input into changes of the embedded model, then passes them to
 * UpdateAndNotify, which repaints and compares the shown value with m_lastReported to decide
 * whether to report it. A drag runs from OnLButtonDown through OnMouseMove to OnLButtonUp, which
 * commits it, while Escape drops it. During a drag the model holds a tracking value beside the
 * committed one. Notifications can run code that deletes the slider, so methods that go on
 * afterwards check a KvWndDeleteProbe before touching members.
 */
#include "ui/controls/KvSlider.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvWndDeleteProbe.h"

namespace {

enum
{
    KeyEscape = 27,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
};

}  // namespace

KvSlider::KvSlider(unsigned type) : m_type(type), m_model(GetSkinning(false))
{
    // The two flags are independent: TypeBottomToTop is both vertical and reversed,
    // TypeTopToBottom only vertical.
    m_model.SetOrientation(IsVerticalType(), IsReversedType());
}

KvSlider::~KvSlider() = default;

bool KvSlider::Create(const KvWndPtr& parent)
{
    return KvControlWnd::Create(parent);
}

void KvSlider::OnInitialize()
{
    KvControlWnd::OnInitialize();
    // Replaces names given earlier through SetSkinNames, so custom names have to be set after this
    // has run.
    if (IsVerticalType())
        m_model.SetSkinNames(L"Slider", L"VerticalBackground", L"Slider", L"VerticalFront", L"Slider",
                             L"VerticalHandle");
    else
        m_model.SetSkinNames(L"Slider", L"HorizontalBackground", L"Slider", L"HorizontalFront", L"Slider",
                             L"HorizontalHandle");
    ModifyStyle(0, TabStopStyle);
    // What the program set before creation counts as reported, so the first
    // user change is measured from it and a key at the end of the range
    // announces nothing.
    m_lastReported = GetValue();
}

void KvSlider::SetRange(double minimum, double maximum)
{
    if (m_model.SetRange(minimum, maximum))
        InvalidateRect(false, nullptr, 0);
}

void KvSlider::SetValue(double value, bool whileTracking)
{
    // Without a drag, whileTracking has no effect and the committed value is set.
    if (m_model.IsDragging() && whileTracking)
    {
        if (m_model.GetValue(true, 1.0) == value)
            return;
        m_model.SetValue(value, true, 1.0);
    }
    else
    {
        if (m_model.GetValue(false, 1.0) == value)
            return;
        m_model.SetValue(value, false, 1.0);
    }
    // Passing false still records the new value in m_lastReported, which keeps a program change
    // from being reported with the next user change.
    UpdateAndNotify(false);
}

void KvSlider::Step(double percent)
{
    // For a range of 0 to 200, -1 percent gives -2. A reversed type turns that into +2, so the
    // handle still moves left or up on screen.
    double x = m_model.GetRange() * percent / 100.0;
    if (IsReversedType())
        x = -x;
    m_model.AddToValue(x, false);
    UpdateAndNotify(true);
}

void KvSlider::AddDelta(double delta, bool commit)
{
    // Without commit the drag stays on, so further calls add to the same tracking value until one
    // commits.
    if (!m_model.IsDragging())
        m_model.SetTracking(true, true);
    m_model.AddToValue(delta, true);
    if (!commit)
    {
        UpdateAndNotify(true);
        return;
    }
    m_model.EndTracking(true);
    // The handler of 50 may delete the slider, so 51 fires only if it is still there.
    KvWndDeleteProbe probe(this);
    UpdateAndNotify(true);
    if (!probe.IsDeleted())
        FireNotification(NotifyDragEnded, false, 0);
}

void KvSlider::SetShowHandle(bool show)
{
    if (show == m_showHandle)
        return;
    m_showHandle = show;
    InvalidateRect(false, nullptr, 0);
}

void KvSlider::SetSkinNames(const KvString& backgroundElement, const KvString& backgroundItem,
                            const KvString& frontElement, const KvString& frontItem, const KvString& handleElement,
                            const KvString& handleItem)
{
    m_model.SetSkinNames(backgroundElement, backgroundItem, frontElement, frontItem, handleElement, handleItem);
    InvalidateRect(false, nullptr, 0);
}

void KvSlider::UpdateAndNotify(bool notify)
{
    // Before creation m_lastReported is left alone too; OnInitialize sets it from the value
    // reached by then.
    if (!IsWindow())
        return;
    InvalidateRect(false, nullptr, 0);
    const double shown = GetValue();
    if (shown == m_lastReported)
        return;
    // Recorded before firing, so a handler that calls back into the slider is compared with the
    // new value and does not report it twice. Nothing may touch members after the notification.
    m_lastReported = shown;
    if (notify)
        FireNotification(NotifyValueChanged, false, 0);
}

bool KvSlider::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    // Without a cursor the point (-1, -1) stands in, which lies outside the slider, so the handle
    // is not drawn as hovered.
    const KvPoint pointer = cursor ? *cursor : KvPoint(-1, -1);
    if (m_showHandle)
    {
        const bool enabled = IsWindowEnabled(false);
        m_model.UpdateHandleState(!enabled, enabled, pointer, m_focused);
    }
    else
    {
        m_model.SetHandleState(-1);
    }
    if (buffer && buffer->GetImage())
    {
        // The model draws straight into the image and needs image coordinates; the focus ring
        // below goes through the buffer and takes the rectangle unconverted.
        const KvRect area = buffer->ToImage(KvRect(left, top, right, bottom));
        m_model.Draw(buffer->GetImage(), area.left, area.top, area.right, area.bottom, 255);
    }
    if (m_focused && IsWindowEnabled(false))
        DrawControlRing(buffer, KvRect(left, top, right, bottom), 1, KV_FOCUS_RING_COLOUR);
    return true;
}

void KvSlider::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    // Read after the base class has done its layout, so the model gets what is left. BeginDrag and
    // Track receive just a point and depend on this rectangle.
    const KvRect& r = layout->GetRemaining();
    m_model.SetRects(r.left, r.top, r.right, r.bottom);
}

void KvSlider::OnMouseMove(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvControlWnd::OnMouseMove(point);
    if (probe.IsDeleted())
        return;
    if (m_model.IsDragging())
    {
        m_model.Track(*point, true);
        UpdateAndNotify(true);
        if (probe.IsDeleted())
            return;
        // Paints at once, so the handle keeps up with the pointer during a drag.
        UpdateWindow();
    }
    else
    {
        // The handle's hover look is worked out in OnDraw from the cursor, so a plain move needs a
        // repaint.
        InvalidateRect(false, nullptr, 0);
    }
}

void KvSlider::OnMouseLeave()
{
    KvControlWnd::OnMouseLeave();
    InvalidateRect(false, nullptr, 0);
}

intptr_t KvSlider::OnLButtonDown(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvControlWnd::OnLButtonDown(point);
    if (probe.IsDeleted())
        return 0;
    // Capture keeps moves and the release coming here when the pointer leaves the slider.
    SetCapture();
    // Has to come before SetFocus: OnSetFocus sees the drag and leaves m_focused off, so a click
    // does not bring up the focus ring.
    m_model.BeginDrag(*point);
    SetFocus();
    if (probe.IsDeleted())
        return 0;
    UpdateAndNotify(true);
    return 0;
}

intptr_t KvSlider::OnLButtonUp(KvPoint* point)
{
    ReleaseCapture();
    // After Escape has ended the drag, the button's release arrives here and fires no 51.
    if (!m_model.IsDragging())
        return 0;
    m_model.EndDrag(*point);
    KvWndDeleteProbe probe(this);
    UpdateAndNotify(true);
    // Fires even when the drag left the value unchanged, and after any 50.
    if (!probe.IsDeleted())
        FireNotification(NotifyDragEnded, false, 0);
    return 0;
}

void KvSlider::OnLButtonDblClk(KvPoint* /*point*/) {}

intptr_t KvSlider::OnMouseWheel(int delta, KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvControlWnd::OnMouseWheel(delta, point);
    if (probe.IsDeleted())
        return 0;
    // The low word is read as signed: 0xFF88 is -120, one notch back, giving -1 percent. A delta
    // of 30 gives a quarter of a percent.
    double x = int16_t(delta & 0xFFFF) / 120.0;
    // Away from the user: right in a horizontal slider, up in a vertical one.
    if (IsVerticalType())
        x = -x;
    Step(x);
    return 1;
}

intptr_t KvSlider::OnKeyDown(int virtualKey, int repeat, int flags)
{
    switch (virtualKey)
    {
    case KeyEscape:
        // With no drag to cancel, Escape goes on to the base class.
        if (!m_model.IsDragging())
            break;
        // The handle goes back to the committed value.
        m_model.SetTracking(false, false);
        ReleaseCapture();
        // Fires 50 if the shown value changed, but no 51, since the drag was dropped rather than
        // completed.
        UpdateAndNotify(true);
        return 1;
    case KeyLeft:
    case KeyUp:
        // Negative means left or up on screen; Step flips the sign for reversed types, so Up
        // raises the value in a bottom-to-top slider.
        Step(-1);
        return 1;
    case KeyRight:
    case KeyDown:
        Step(+1);
        return 1;
    default:
        break;
    }
    return KvControlWnd::OnKeyDown(virtualKey, repeat, flags);
}

void KvSlider::OnSetFocus(KvWndPtr* /*previousFocus*/)
{
    if (!m_model.IsDragging())
        m_focused = true;
    InvalidateRect(false, nullptr, 0);
}

void KvSlider::OnKillFocus(KvWndPtr* /*nextFocus*/)
{
    m_focused = false;
    InvalidateRect(false, nullptr, 0);
}

KvSize KvSlider::GetIdealSize(const KvSizeRequest* /*request*/)
{
    const int thickness = m_model.GetIdealThickness();
    return IsVerticalType() ? KvSize(thickness, -1) : KvSize(-1, thickness);
}

bool KvSlider::WantsKey(int virtualKey)
{
    return virtualKey == KeyLeft || virtualKey == KeyUp || virtualKey == KeyRight || virtualKey == KeyDown;
}

KvControlWnd* KvMakeSlider(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    KvSlider* slider = new KvSlider(spec.style == 3 ? KvSlider::TypeBottomToTop : KvSlider::TypeLeftToRight);
    // Range and position go in before Create, while UpdateAndNotify still returns at once, so the
    // starting value is never announced.
    slider->SetRange(spec.minimum, spec.maximum);
    slider->SetValue(spec.position, false);
    if (!slider->Create(KvWndPtr(parent)))
    {
        // A slider that could not be created is deleted here, so the caller gets either a created
        // control or null.
        delete slider;
        return nullptr;
    }
    return slider;
}
