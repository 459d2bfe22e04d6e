/*
 * Draws and drives a scroll bar that serves another window, the target, and paints a filler piece
 * from the skin's "Stump" item. The range, page and position in m_info are the shared state:
 * SetScrollInfo normalises them, painting turns them into the thumb rectangle, and input turns
 * pointer places back into a position. Mouse and wheel input first sets m_action, then
 * DoScrollAction works out the new position and SetPos holds it to the range, stores it and
 * notifies. Hit tests and drags use the thumb rectangle of the last paint. Notifications and
 * layouts can destroy the bar, so a probe is asked before members are used again.
 */
#include "ui/controls/KvScrollbar.h"

#include "core/KvNumeric.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>
#include <cstring>

namespace {

// The style bit of a disabled window.
const uint32_t kDisabledStyle = 0x08000000;
// The face colour of the colour table, and its highlight and shadow.
const int kFaceColour = 1, kHighlightColour = 2, kShadowColour = 3;

uint32_t SkinColour(int index)
{
    return uint32_t(GetSkinColor(index, nullptr));
}

// The face colour lightened: 60 more in each of the three low bytes.
uint32_t Lightened(uint32_t colour)
{
    // The top byte is kept. Each of the others stops at 255, so 200 becomes 255 and not 260, which
    // would carry into the next colour.
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min(255u, ((colour >> shift) & 0xFFu) + 60u) << shift;
    return out;
}

// Truncation toward zero of a single-precision value.
int Truncate(float value)
{
    return static_cast<int>(value);
}

// Compares the raw bytes, mask included, which is why SetScrollInfo clears the mask before it
// asks.
bool SameRecord(const KvScrollInfo& a, const KvScrollInfo& b)
{
    return std::memcmp(&a, &b, sizeof(KvScrollInfo)) == 0;
}

}  // namespace

KvScrollbar::KvScrollbar(IKvSkinning* skin) : m_skin(skin) {}

KvScrollbar::~KvScrollbar() = default;

// Any orientation other than 0 is stored as 1. The parent is the window the bar is made in and
// laid out by; the target decides whether scrolling is allowed and gets the focus back.
bool KvScrollbar::Bind(const KvWndPtr& parent, const KvWndPtr& target, int orientation)
{
    m_parent = parent;
    m_target = target;
    m_orientation = orientation == 0 ? 0 : 1;
    return Create(parent);
}

// Just stores the mode and tells whether it changed. Showing or hiding follows when
// ApplyScrollInfo next asks IsNeeded.
bool KvScrollbar::SetMode(unsigned mode)
{
    if (mode == m_mode)
        return false;
    m_mode = mode;
    return true;
}

IKvSkinningItem* KvScrollbar::FindItem(const wchar_t* name)
{
    return m_skin ? m_skin->GetItem(m_element, name, true) : nullptr;
}

IKvSkinningItem* KvScrollbar::GetBackgroundItem()
{
    return FindItem(IsVertical() ? L"VerticalBackground" : L"HorizontalBackground");
}

IKvSkinningItem* KvScrollbar::GetHandleItem()
{
    return FindItem(IsVertical() ? L"VerticalHandle" : L"HorizontalHandle");
}

// A skin item's size comes scaled already, so ScaleValue is applied to the default alone. The
// result is also the length of each arrow button, so the doubling under the pointer moves the
// arrows and the thumb's track too.
int KvScrollbar::GetThickness()
{
    int thickness = DefaultThickness;
    IKvSkinningItem* track = GetBackgroundItem();
    if (track && track->IsLoaded())
    {
        const KvSize size = track->GetScaledSize();
        thickness = IsVertical() ? size.cx : size.cy;
    }
    else
    {
        ScaleValue(thickness);
    }
    if (m_hovered && m_enlargeOnHover)
        thickness *= 2;
    return thickness;
}

// Scrolling makes sense when at least two positions exist: for 0 to 99 a page of 99 needs the bar
// and a page of 100 does not. The sums are 64-bit because maximum minus minimum can exceed an int.
// A rectangle given here is remembered for later calls with null. With force the mode is ignored,
// which lets painting show a bar kept visible by ModeAlways as disabled.
bool KvScrollbar::IsNeeded(const KvRect* ownerRect, bool force)
{
    bool need = int32_t(m_info.page) >= 1 && int64_t(int32_t(m_info.page)) <= int64_t(m_info.maximum) - m_info.minimum;
    if (ownerRect)
        m_ownerRect = *ownerRect;
    if (need)
    {
        const int across = IsVertical() ? m_ownerRect.Width() : m_ownerRect.Height();
        // Two thicknesses must fit across the owner: 16 in an owner 30 wide gives 32 and the bar
        // is dropped.
        need = 2 * GetThickness() < across;
    }
    if (force)
        return need;
    if (m_mode == ModeAlways)
        return true;
    if (m_mode == ModeNever)
        return false;
    return need;
}

// Brings a record to one normal form and returns whether it differs from the stored one. Null, a
// page that is negative as an int, or a page larger than maximum minus minimum gives the default
// record. So 0 to 99 with page 100 is reset, while 0 to 250 with page 0 is kept with page 1. The
// caller's own mask is set to 0 as well.
bool KvScrollbar::SetScrollInfo(KvScrollInfo* info)
{
    KvScrollInfo record;
    if (info)
    {
        info->mask = 0;
        record = *info;
    }
    const int64_t span = int64_t(record.maximum) - record.minimum;
    if (record.page != 0)
    {
        if (int32_t(record.page) <= 0 || span < int64_t(record.page))
            record = KvScrollInfo();
    }
    else if (record.maximum <= 0 || record.maximum == 100)
    {
        // Page 0 with maximum 100 is how an empty record used to look.
        record = KvScrollInfo();
    }
    else
    {
        record.page = 1;
        if (span < 1)
            record = KvScrollInfo();
    }
    // Repeated here for records replaced by the default above, since the comparison covers the
    // mask's bytes.
    record.mask = 0;
    if (SameRecord(record, m_info))
        return false;
    m_info = record;
    return true;
}

// The record is stored first because IsNeeded reads it, measured against the owner rectangle
// remembered last. Show may destroy the bar, so the probe comes before the repaint.
bool KvScrollbar::ApplyScrollInfo(KvScrollInfo* info, bool allowShow)
{
    const bool changed = SetScrollInfo(info);
    KvWndDeleteProbe probe(this);
    Show(IsNeeded(nullptr, false) && allowShow);
    if (!probe.IsDeleted() && changed)
        InvalidateRect(false, nullptr, 0);
    return true;
}

// The last position is maximum - page + 1: for 0 to 99 with page 10 it is 90, which shows 90 to
// 99. The position is stored before the notification, so a handler that reads it sees the new one.
// An unchanged position fires nothing and returns false.
bool KvScrollbar::SetPos(int position, bool redraw)
{
    int64_t p = std::max<int64_t>(position, m_info.minimum);
    p = std::min<int64_t>(p, int64_t(m_info.maximum) - int64_t(m_info.page) + 1);
    const int clamped = int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, p)));
    if (clamped == m_info.position)
        return false;
    m_info.position = clamped;
    NotifyPosition(redraw);
    return true;
}

void KvScrollbar::NotifyPosition(bool redraw)
{
    KvWndDeleteProbe probe(this);
    FireNotification(NotifyPositionChanged, false, m_info.position);
    if (!probe.IsDeleted() && redraw)
        InvalidateRect(false, nullptr, 0);
}

// Refused while another action is under way, such as a drag or a held arrow, because it would
// overwrite m_action. The sign chooses the direction and the multiplier stays positive: 240 is
// back with 2.0, -60 is forth with 0.5.
bool KvScrollbar::ScrollByWheel(int delta)
{
    if (m_action != ActionNone)
        return false;
    if (delta > 0)
    {
        m_action = ActionWheelBack;
        m_wheelMultiplier = float(delta) / 120.0f;
    }
    else
    {
        m_action = ActionWheelForth;
        m_wheelMultiplier = float(-delta) / 120.0f;
    }
    KvWndDeleteProbe probe(this);
    const bool moved = DoScrollAction(KvPoint(0, 0), true);
    if (probe.IsDeleted())
        return moved;
    // The arrow buttons use the same step formula, so a multiplier left over would change their
    // steps.
    m_wheelMultiplier = 1.0f;
    m_action = ActionNone;
    return moved;
}

// Needs a valid target; DoScrollAction tests that before calling.
bool KvScrollbar::IsTargetDisabled()
{
    return (m_target->GetStyle() & kDisabledStyle) != 0 || !m_target->IsWindowEnabled(false);
}

// Turns m_action, and for drag and page also the point, into a new position. Line and wheel
// actions ignore the point, so their callers pass (0, 0). Returns whether the position changed.
bool KvScrollbar::DoScrollAction(const KvPoint& point, bool redraw)
{
    if (!IsNeeded(nullptr, false) || !m_target.IsValid() || IsTargetDisabled())
        return false;
    const int position = m_info.position;
    int64_t next = position;
    switch (m_action)
    {
    case ActionDrag:
    case ActionPage:
    {
        const KvRect client = GetClientRectOf(KvWndPtr(this));
        const int thickness = GetThickness();
        // The distance the thumb can travel between the arrows. With a bar of 232, arrows of 16
        // and a thumb of 20 it is 180. For 0 to 99 with page 10, a pointer at 116 that holds the
        // thumb 10 from its start gives (116 - 10 - 16) / 180 = 0.5, and 90 x 0.5 is position 45.
        const float avail = float(LengthOf(client) - LengthOf(m_thumbRect) - 2 * thickness);
        const int start = IsVertical() ? client.top : client.left;
        const float ratio = avail > 0.1f ? float(Along(point) - start - m_dragOffset - thickness) / avail : 0.0f;
        const float range = float(int64_t(m_info.maximum) - m_info.minimum - int64_t(m_info.page) + 1);
        const int target = Truncate(float(m_info.minimum) + range * ratio + 0.5f);
        // A drag goes straight to the target. A page action moves at most one page and stops at
        // the target: from 0 towards 45 with page 10 it goes 10, 20, 30, 40, 45, so a repeat
        // doesn't run past the pointer.
        if (m_action == ActionDrag)
            next = target;
        else if (position > target)
            next = std::max<int64_t>(target, int64_t(position) - m_info.page);
        else if (position < target)
            next = std::min<int64_t>(target, int64_t(position) + m_info.page);
        break;
    }
    case ActionLineBack:
    case ActionLineForth:
    case ActionWheelBack:
    case ActionWheelForth:
    {
        // Three lines per arrow step or wheel notch, or a whole page whatever the multiplier when
        // m_pageStep is set. Half a notch with line size 1 is 1.5 and rounds to 2.
        const float step = m_pageStep ? float(m_info.page) : float(m_lineSize) * 3.0f * m_wheelMultiplier;
        const int rounded = step > 0 ? Truncate(step + 0.5f) : Truncate(step - 0.5f);
        if (m_action == ActionLineBack || m_action == ActionWheelBack)
            next = int64_t(position) - rounded;
        else
            next = int64_t(position) + rounded;
        break;
    }
    default:
        break;
    }
    // The sum is 64-bit and may lie outside an int, so it is held before the cast; SetPos then
    // applies the scroll range.
    next = std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, next));
    return SetPos(int(next), redraw);
}

// The arrows are tested first, so Shift has no effect on them. The offset is where the pointer
// holds the thumb, measured from the thumb's start; DoScrollAction subtracts it. For a page action
// it is half the thumb, which aims the thumb's centre at the pointer. Either result pointer may be
// null.
void KvScrollbar::HitTestPart(const KvPoint& point, int* offset, unsigned* action)
{
    const int c = Along(point);
    const int extent = LengthOf(GetClientRectOf(KvWndPtr(this)));
    const int thickness = GetThickness();
    const int thumbLength = LengthOf(m_thumbRect);
    int off = c - (IsVertical() ? m_thumbRect.top : m_thumbRect.left);
    unsigned act = ActionDrag;
    if (c < thickness)
    {
        act = ActionLineBack;
    }
    else if (c >= extent - thickness)
    {
        act = ActionLineForth;
    }
    else if (IsKeyDown(KV_VK_SHIFT))
    {
        // The thumb's centre jumps to the pointer and the drag begins.
        off = thumbLength / 2;
    }
    else if (off < 0 || off > thumbLength)
    {
        act = ActionPage;
        off = thumbLength / 2;
    }
    if (offset)
        *offset = off;
    if (action)
        *action = act;
}

// Part numbers are compared directly with action numbers, so a part is drawn pressed when its
// number equals that of the running action. Pressed is tested before hot, which keeps a dragged
// thumb pressed after the pointer has left it.
int KvScrollbar::GetPartState(int part, const KvPoint& pointer, const KvRect& rect)
{
    if (!IsNeeded(nullptr, true))
        return StateDisabled;
    if (m_pressed && m_action == unsigned(part))
        return StatePressed;
    if (rect.Contains(pointer))
        return StateHot;
    return StateNormal;
}

void KvScrollbar::DrawArrow(CGDIBuffer* buffer, const KvRect& rect, const wchar_t* arrow, int state)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!image)
        return;
    // Two layers in this order, the glyph over the button: for "VerticalUp" the items are
    // "VerticalUpArrow" and "VerticalUpArrowGlyph". A layer that is absent or not loaded is
    // skipped by itself.
    for (const wchar_t* suffix : {L"Arrow", L"ArrowGlyph"})
    {
        IKvSkinningItem* item = FindItem(KvString(arrow) + suffix);
        if (!item || !item->IsLoaded())
            continue;
        if (IKvImage* picture = item->GetImage())
            picture->SetDrawMode(KV_IMAGE_DRAW_SHARP);
        item->Draw(image, buffer->ToImage(rect), state);
    }
}

void KvScrollbar::DrawPlainHandle(CGDIBuffer* buffer, const KvRect& rect, bool pressed)
{
    buffer->FillSolidRect(rect, SkinColour(kFaceColour));
    const uint32_t light = SkinColour(kHighlightColour), dark = SkinColour(kShadowColour);
    // Swapping highlight and shadow makes the pressed handle look sunken.
    buffer->Draw3dRect(rect, pressed ? dark : light, pressed ? light : dark);
}

bool KvScrollbar::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!image)
        return true;
    const KvRect whole(left, top, right, bottom);
    const KvPoint pointer = cursor ? *cursor : KvPoint(-1, -1);
    const KvRect imageRect = buffer->ToImage(whole);
    image->Clear(&imageRect);

    // The track over the whole bar.
    IKvSkinningItem* track = GetBackgroundItem();
    if (track && track->IsLoaded())
    {
        const int count = std::max(1, track->GetNumberImages());
        // The state is held to the images the track has, so a track with a single image uses image
        // 0 in every state.
        const int state = std::min(std::max(GetPartState(PartTrack, pointer, whole), 0), count - 1);
        track->Draw(image, imageRect, state);
    }
    else
    {
        buffer->FillSolidRect(whole, Lightened(SkinColour(kFaceColour)));
    }

    const int thickness = GetThickness();
    const int length = IsVertical() ? bottom - top : right - left;
    // The thumb: its length is the page's share of the span, at least 16.
    const float span = float(int64_t(m_info.maximum) - m_info.minimum + 1);
    // The span is a whole number, so the test against 0.1 shuts out zero and below before the
    // division. For 0 to 99 with page 10, a bar of 232 and arrows of 16, the thumb is 200 x 0.1 =
    // 20.
    const float visible = span > 0.1f ? float(m_info.page) / span : 0.0f;
    int thumbLength = Truncate(float(length - 2 * thickness) * visible + 0.5f);
    if (thumbLength <= MinThumbLength - 1)
        thumbLength = MinThumbLength;
    const float positions = float(int64_t(m_info.maximum) - m_info.minimum - int64_t(m_info.page) + 1);
    const float ratio = positions > 0.1f ? float(int64_t(m_info.position) - m_info.minimum) / positions : 0.0f;
    if (IsNeeded(nullptr, true))
    {
        // The inverse of the drag formula in DoScrollAction; the two must change together or the
        // thumb would jump when grabbed. Position 45 of 90 on that bar starts the thumb at 16 +
        // 180 x 0.5 = 106. The rectangle is stored before its state is asked, so hot is judged at
        // the new place.
        const int leading = Truncate(float(IsVertical() ? top : left) + float(thickness) +
                                     float(length - thumbLength - 2 * thickness) * ratio);
        m_thumbRect = IsVertical() ? KvRect(left, leading, right, leading + thumbLength)
                                   : KvRect(leading, top, leading + thumbLength, bottom);
        const int state = GetPartState(PartThumb, pointer, m_thumbRect);
        IKvSkinningItem* handle = GetHandleItem();
        if (handle && handle->IsLoaded())
        {
            if (IKvImage* picture = handle->GetImage())
                picture->SetDrawMode(KV_IMAGE_DRAW_SHARP);
            handle->Draw(image, buffer->ToImage(m_thumbRect), state);
        }
        else
        {
            DrawPlainHandle(buffer, m_thumbRect, state == StatePressed);
        }
    }

    if (IsVertical())
    {
        const KvRect up(left, top, right, top + thickness), down(left, bottom - thickness, right, bottom);
        DrawArrow(buffer, up, L"VerticalUp", GetPartState(PartStartArrow, pointer, up));
        DrawArrow(buffer, down, L"VerticalDown", GetPartState(PartEndArrow, pointer, down));
    }
    else
    {
        const KvRect back(left, top, left + thickness, bottom), forth(right - thickness, top, right, bottom);
        DrawArrow(buffer, back, L"HorizontalLeft", GetPartState(PartStartArrow, pointer, back));
        DrawArrow(buffer, forth, L"HorizontalRight", GetPartState(PartEndArrow, pointer, forth));
    }
    return true;
}

// Runs the parent's layout over its whole client area, because hovering changes the bar's
// thickness and so the room for its neighbours. The layout may destroy the bar; both callers probe
// for that.
void KvScrollbar::LayoutParent()
{
    KvWndPtr parent = GetParent();
    if (!parent.IsValid())
        return;
    const KvRect client = GetClientRectOf(parent);
    CLayoutHelper layout(client.left, client.top, client.right, client.bottom);
    parent->OnLayout(&layout);
}

void KvScrollbar::OnMouseMove(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    if (m_enlargeOnHover && !m_hovered)
    {
        // Set before the layout, which reads the thickness, and tested above so that the layout
        // runs once per entry and not at each move.
        m_hovered = true;
        LayoutParent();
        if (probe.IsDeleted())
            return;
    }
    if (m_pressed && m_action == ActionDrag)
    {
        // No redraw is asked for here, as the repaint below follows in any case and also refreshes
        // the hot parts.
        DoScrollAction(*point, false);
        if (probe.IsDeleted())
            return;
    }
    InvalidateRect(false, nullptr, 0);
    KvControlWnd::OnMouseMove(point);
}

void KvScrollbar::OnMouseLeave()
{
    // Cleared before the layout so that it measures the normal thickness again.
    m_hovered = false;
    if (m_enlargeOnHover)
    {
        KvWndDeleteProbe probe(this);
        LayoutParent();
        if (probe.IsDeleted())
            return;
    }
    InvalidateRect(false, nullptr, 0);
    KvControlWnd::OnMouseLeave();
}

intptr_t KvScrollbar::OnLButtonDown(KvPoint* point)
{
    // Captures the mouse so that a drag goes on, and the release arrives, outside the bar.
    SetCapture();
    // When the focus is in the target or inside it, the bar borrows it for the press; OnLButtonUp
    // hands it back.
    const KvWndPtr focus = GetFocusWindow(false);
    if (focus.IsValid() && m_target.IsValid() && IsSelfOrAncestor(m_target, focus))
        SetFocus();
    // Must come before any scroll step, since DoScrollAction reads both the offset and the action.
    HitTestPart(*point, &m_dragOffset, &m_action);
    KvWndDeleteProbe probe(this);
    switch (m_action)
    {
    case ActionDrag:
        DoScrollAction(*point, true);
        break;
    case ActionPage:
        DoScrollAction(*point, true);
        if (!probe.IsDeleted())
            SetTimer(TrackRepeatTimer, TrackRepeatFirstMs);
        break;
    case ActionLineBack:
    case ActionLineForth:
        DoScrollAction(KvPoint(0, 0), true);
        if (!probe.IsDeleted())
            SetTimer(ArrowRepeatTimer, ArrowRepeatFirstMs);
        break;
    default:
        break;
    }
    if (probe.IsDeleted())
        return 0;
    m_pressed = true;
    return KvControlWnd::OnLButtonDown(point);
}

intptr_t KvScrollbar::OnLButtonUp(KvPoint* point)
{
    ReleaseCapture();
    // Both timers are stopped without asking which one ran. Resetting the action below lets the
    // wheel work again.
    KillTimer(TrackRepeatTimer);
    KillTimer(ArrowRepeatTimer);
    m_pressed = false;
    m_action = ActionNone;
    InvalidateRect(false, nullptr, 0);
    if (HasFocus(false, false) && m_target.IsValid())
        m_target->SetFocus();
    return KvControlWnd::OnLButtonUp(point);
}

// Each timer is stopped, does one step and is set again with the repeat time, which replaces the
// first delay set by OnLButtonDown. It goes on at the end of the range too, until the button is
// released.
intptr_t KvScrollbar::OnTimer(unsigned id)
{
    KvWndDeleteProbe probe(this);
    if (id == TrackRepeatTimer)
    {
        KillTimer(TrackRepeatTimer);
        // The repeat follows the pointer where it has moved.
        DoScrollAction(GetCursorPosInWindow(KvWndPtr(this)), true);
        if (probe.IsDeleted())
            return 0;
        SetTimer(TrackRepeatTimer, TrackRepeatMs);
    }
    else if (id == ArrowRepeatTimer)
    {
        KillTimer(ArrowRepeatTimer);
        DoScrollAction(KvPoint(0, 0), true);
        if (probe.IsDeleted())
            return 0;
        SetTimer(ArrowRepeatTimer, ArrowRepeatMs);
    }
    return KvControlWnd::OnTimer(id);
}

intptr_t KvScrollbar::OnMouseWheel(int delta, KvPoint* /*point*/)
{
    // The low 16 bits are read as a signed number: 0xFF88 is -120. The answer is 0 when nothing
    // moved, for example at the end of the range.
    return ScrollByWheel(int16_t(delta & 0xFFFF)) ? 1 : 0;
}

int KvScrollbar::GetCursor(KvPoint* /*point*/)
{
    return ArrowCursor;
}

// --- the corner piece ------------------------------------------------------------------------

KvScrollbarStumpWnd::KvScrollbarStumpWnd(IKvSkinning* skin) : m_skin(skin) {}

KvScrollbarStumpWnd::~KvScrollbarStumpWnd() = default;

bool KvScrollbarStumpWnd::Create(const KvWndPtr& parent)
{
    return KvControlWnd::Create(parent);
}

// Without a loaded item the piece gets the plain face colour, not the lightened one the scroll bar
// uses for its track.
bool KvScrollbarStumpWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!image)
        return true;
    const KvRect whole(left, top, right, bottom);
    const KvRect imageRect = buffer->ToImage(whole);
    image->Clear(&imageRect);
    IKvSkinningItem* item = m_skin ? m_skin->GetItem(m_element, L"Stump", true) : nullptr;
    if (item && item->IsLoaded())
        item->Draw(image, imageRect, 0);
    else
        buffer->FillSolidRect(whole, uint32_t(GetSkinColor(1, nullptr)));
    return true;
}
