#include "ui/controls/KvSliderModel.h"

#include "core/KvNumeric.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A handle pixel counts from this alpha on (0x33 = 51): above 0x32FFFFFF.
const uint32_t kOpaqueEnough = 0x32FFFFFFu;

int Truncate(double value)
{
    return static_cast<int>(value);
}

// The share of the range a marker gives; 0 without a range.
double MarkerShare(double marker, double range)
{
    return range > 0 ? marker / range : 0.0;
}

}  // namespace

KvSliderModel::KvSliderModel(IKvSkinning* skin) : m_skin(skin) {}

KvSliderModel::~KvSliderModel() = default;

IKvSkinningItem* KvSliderModel::Item(const KvString& element, const KvString& item)
{
    return m_skin ? m_skin->GetItem(element, item, true) : nullptr;
}

IKvSkinningItem* KvSliderModel::GetBackgroundItem()
{
    return Item(m_backgroundElement, m_backgroundItem);
}

IKvSkinningItem* KvSliderModel::GetFrontItem()
{
    return Item(m_frontElement, m_frontItem);
}

IKvSkinningItem* KvSliderModel::GetHandleItem()
{
    return Item(m_handleElement, m_handleItem);
}

IKvSkinningItem* KvSliderModel::ValidHandle()
{
    IKvSkinningItem* handle = GetHandleItem();
    return handle && handle->IsLoaded() ? handle : nullptr;
}

void KvSliderModel::SetSkinNames(const KvString& backgroundElement, const KvString& backgroundItem,
                                 const KvString& frontElement, const KvString& frontItem,
                                 const KvString& handleElement, const KvString& handleItem)
{
    m_backgroundElement = backgroundElement;
    m_backgroundItem = backgroundItem;
    m_frontElement = frontElement;
    m_frontItem = frontItem;
    m_handleElement = handleElement;
    m_handleItem = handleItem;
    const KvString element = backgroundElement + L"::" + backgroundItem;
    m_leftDeadSpace = m_skin ? m_skin->GetValue(element, L"LeftDeadSpace", 0, true, true) : 0;
    m_rightDeadSpace = m_skin ? m_skin->GetValue(element, L"RightDeadSpace", 0, true, true) : 0;
}

void KvSliderModel::SetRects(int left, int top, int right, int bottom)
{
    m_controlRect = KvRect(left, top, right, bottom);
    m_trackRect = KvRect(left + m_leftDeadSpace, top, right - m_rightDeadSpace, bottom);
}

bool KvSliderModel::SetRange(double minimum, double maximum)
{
    if (minimum == m_minimum && maximum == m_maximum)
        return false;
    if (minimum >= maximum)
        minimum = maximum = 0.0;
    m_minimum = minimum;
    m_maximum = maximum;
    return true;
}

double KvSliderModel::GetRange() const
{
    const double range = m_maximum - m_minimum;
    return range > 0 ? range : 0.0;
}

void KvSliderModel::SetMarkers(double start, double end)
{
    m_startMarker = start;
    m_endMarker = end;
}

double KvSliderModel::Normalise(double v) const
{
    const double range = m_maximum - m_minimum;
    if (!(range > 0))
        return 0.0;
    return std::min(1.0, std::max(0.0, (v - m_minimum) / range));
}

bool KvSliderModel::SetValue(double v, bool tracking, double power)
{
    if (power != 1.0)
        v = m_minimum + GetRange() * std::pow(Normalise(v), 1.0 / power);
    v = std::min(m_maximum, v);
    v = std::max(m_minimum, v);
    double& stored = tracking ? m_trackingValue : m_value;
    if (stored != v)
        stored = v;
    return true;
}

double KvSliderModel::GetValue(bool tracking, double power) const
{
    const double v = tracking && m_dragging ? m_trackingValue : m_value;
    if (power == 1.0)
        return v;
    return m_minimum + GetRange() * std::pow(Normalise(v), power);
}

double KvSliderModel::GetFraction(bool tracking) const
{
    return Normalise(GetValue(tracking, 1.0));
}

void KvSliderModel::SetValueFraction(double fraction, bool tracking)
{
    SetValue(fraction * GetRange() + m_minimum, tracking, 1.0);
}

void KvSliderModel::AddToValue(double delta, bool tracking)
{
    const double v = (tracking ? m_trackingValue : m_value) + delta;
    SetValue(std::max(m_minimum, std::min(m_maximum, v)), tracking, 1.0);
}

void KvSliderModel::SetTracking(bool dragging, bool reset)
{
    m_dragging = dragging;
    if (reset)
    {
        m_dragOffset = 0;
        m_trackingValue = m_value;
    }
}

void KvSliderModel::EndTracking(bool commit)
{
    if (!m_dragging)
        return;
    if (commit)
        m_value = m_trackingValue;
    m_dragging = false;
}

KvSize KvSliderModel::GetHandleSize()
{
    KvSize size(m_handleWidth, m_handleHeight);
    if (size.cx != 0 && size.cy != 0)
        return size;
    if (IKvSkinningItem* handle = ValidHandle())
    {
        const KvSize scaled = handle->GetScaledSize();
        if (size.cx == 0)
            size.cx = scaled.cx;
        if (size.cy == 0)
            size.cy = scaled.cy;
    }
    return size;
}

void KvSliderModel::GetRects(KvRect* background, KvRect* front, KvRect* handle)
{
    const KvSize size = GetHandleSize();
    int w = size.cx, h = size.cy;
    double f = GetFraction(true);
    if (m_reversed)
        f = 1.0 - f;
    KvRect back = m_controlRect;
    if (!m_handleHeightUnlimited && h > m_trackRect.Height())
        h = m_trackRect.Height();
    int left, top;
    if (m_vertical)
    {
        top = m_trackRect.top + Truncate(double(m_trackRect.Height() - h) * f);
        left = (m_controlRect.left + m_controlRect.right) / 2 - w / 2;
    }
    else
    {
        left = m_trackRect.left + Truncate(double(m_trackRect.Width() - w) * f);
        top = (m_controlRect.top + m_controlRect.bottom) / 2 - h / 2;
    }
    const KvRect grip(left, top, left + w, top + h);
    KvRect filled = m_controlRect;
    filled.right = (grip.left + grip.right) / 2;
    const double range = GetRange();
    const int width = m_controlRect.Width();
    if (m_endMarker >= 0)
    {
        const double e = MarkerShare(m_endMarker, range);
        const double cut = e > 1 ? 0.0 : (e < 0 ? 1.0 : 1.0 - e);
        back.right -= KvRoundHalfAway(width * cut);
    }
    if (m_startMarker >= 0)
    {
        const double s = std::min(1.0, std::max(0.0, MarkerShare(m_startMarker, range)));
        const int shift = KvRoundHalfAway(width * s);
        back.left += shift;
        filled.left += shift;
    }
    if (background)
        *background = back;
    if (front)
        *front = filled;
    if (handle)
        *handle = grip;
}

void KvSliderModel::Draw(IKvImage* image, int left, int top, int /*right*/, int /*bottom*/, int alpha)
{
    if (!image)
        return;
    KvRect back, front, handle;
    GetRects(&back, &front, &handle);
    auto draw = [&](IKvSkinningItem* item, const KvRect& rect, int cell) {
        if (!item || !item->IsLoaded())
            return;
        const KvRect at = rect.Translated(left, top);
        if (alpha >= 255)
        {
            item->Draw(image, at, cell);
            return;
        }
        // Skin items paint from a draw cache of their own, which the
        // opacity of the item's image does not reach once it is filled: the
        // cell is drawn into a scratch image first and laid over at alpha.
        std::unique_ptr<IKvImage> scratch(CreateImage());
        if (at.IsEmpty() || !scratch || !scratch->Create(at.Width(), at.Height(), nullptr, 0, nullptr, true) ||
            !item->Draw(scratch.get(), scratch->GetRect(), cell))
            return;
        scratch->SetOpacity(alpha);
        scratch->CopyTo(image, at.left, at.top, nullptr);
    };
    draw(GetBackgroundItem(), back, 0);
    draw(GetFrontItem(), front, 0);
    if (m_handleState >= 0)
        draw(GetHandleItem(), handle, m_handleState);
}

bool KvSliderModel::HitTestHandle(const KvRect& rect, const KvPoint& point, int state)
{
    if (!rect.Contains(point))
        return false;
    if (state == -1)
        state = m_handleState;
    IKvSkinningItem* handle = ValidHandle();
    if (!handle || state < 0)
        return false;
    std::unique_ptr<IKvImage> probe(CreateImage());
    if (!probe || !probe->Create(rect.Width(), rect.Height(), nullptr, 0, nullptr, true))
        return false;
    handle->Draw(probe.get(), KvRect(0, 0, rect.Width(), rect.Height()), state);
    return probe->GetPixel(point.x - rect.left, point.y - rect.top) > kOpaqueEnough;
}

void KvSliderModel::UpdateHandleState(bool disabled, bool enabled, const KvPoint& point, bool focused)
{
    KvRect handleRect;
    GetRects(nullptr, nullptr, &handleRect);
    IKvSkinningItem* handle = ValidHandle();
    if (!handle)
    {
        m_handleState = 0;
        return;
    }
    switch (handle->GetNumberImages())
    {
    case 2:
        m_handleState = disabled ? 1 : 0;
        break;
    case 4:
        if (disabled)
            m_handleState = 3;
        else if (enabled && m_dragging)
            m_handleState = 2;
        else if (enabled && HitTestHandle(handleRect, point, 1))
            m_handleState = 1;
        else
            m_handleState = focused && enabled ? 1 : 0;
        break;
    default:
        m_handleState = 0;
        break;
    }
}

void KvSliderModel::BeginDrag(const KvPoint& point)
{
    KvRect handle;
    GetRects(nullptr, nullptr, &handle);
    m_dragOffset = 0;
    if (HitTestHandle(handle, point, -1))
    {
        const int centre = m_vertical ? (handle.top + handle.bottom) / 2 : (handle.left + handle.right) / 2;
        m_dragOffset = Along(point) - centre;
    }
    m_dragging = true;
    Track(point, true);
}

bool KvSliderModel::Track(const KvPoint& point, bool tracking)
{
    int c = Along(point);
    if (tracking && m_dragging)
        c -= m_dragOffset;
    const KvSize size = GetHandleSize();
    const int span = m_vertical ? m_trackRect.Height() - size.cy : m_trackRect.Width() - size.cx;
    double ratio = 0.0;
    if (span > 0)
        ratio = m_vertical ? double(c - size.cy / 2 - m_trackRect.top) / span
                           : double(c - size.cx / 2 - m_trackRect.left) / span;
    if (m_reversed)
        ratio = 1.0 - ratio;
    SetValueFraction(ratio, tracking);
    return true;
}

void KvSliderModel::EndDrag(const KvPoint& point)
{
    if (!m_dragging)
        return;
    Track(point, true);
    m_dragging = false;
    SetValue(m_trackingValue, false, 1.0);
}

int KvSliderModel::GetIdealThickness()
{
    IKvSkinningItem* back = GetBackgroundItem();
    return back && back->IsLoaded() ? back->GetScaledSize().cy : -1;
}

bool KvSliderModel::GetBackgroundFlag()
{
    IKvSkinningItem* back = GetBackgroundItem();
    return back && back->IsLoaded() && back->HasAlpha();
}

double SliderValueToPixel(double value, double valueAtStart, double valueAtEnd, double pixelAtStart,
                          double pixelAtEnd)
{
    return MapToRange(float(value), float(valueAtStart), float(valueAtEnd), float(pixelAtStart), float(pixelAtEnd));
}

double SliderPixelToValue(double pixel, double valueAtStart, double valueAtEnd, double pixelAtStart,
                          double pixelAtEnd)
{
    return MapToRange(float(pixel), float(pixelAtStart), float(pixelAtEnd), float(valueAtStart), float(valueAtEnd));
}
