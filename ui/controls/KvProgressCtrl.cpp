/*
 * Draws a progress bar as two skin cells, a back over the whole control and a front over the part
 * reached. SetRange and SetPos store values and invalidate; the geometry is worked out in OnDraw
 * through GetBarRects.
 */
#include "ui/controls/KvProgressCtrl.h"

#include "ui/controls/KvControlSkin.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>
#include <cmath>

KvProgressCtrl::KvProgressCtrl() = default;

KvProgressCtrl::~KvProgressCtrl() = default;

KvControlWnd* KvProgressCtrl::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* bar = new KvProgressCtrl();
    if (!bar->Create(KvWndPtr(parent)))
    {
        delete bar;
        return nullptr;
    }
    // The range goes first because SetRange clamps the position held, while SetPos stores its
    // value as given.
    bar->SetRange(spec.minimum, spec.maximum);
    bar->SetPos(spec.position);
    return bar;
}

void KvProgressCtrl::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Narrowing 0 to 100 down to 0 to 50 moves a position of 80 to 50. If the limits are reversed,
    // the minimum wins.
    m_position = std::max(std::min(m_position, m_maximum), m_minimum);
    InvalidateRect(false, nullptr, 0);
}

void KvProgressCtrl::SetPos(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    InvalidateRect(false, nullptr, 0);
}

double KvProgressCtrl::GetFraction() const
{
    // An empty or reversed range counts as no progress, which also avoids dividing by zero.
    if (m_maximum <= m_minimum)
        return 0.0;
    return (double(m_position) - m_minimum) / (double(m_maximum) - m_minimum);
}

void KvProgressCtrl::GetBarRects(int left, int top, int right, int bottom, KvRect* back, KvRect* front) const
{
    // SetPos may leave the position outside the range, so the fraction is limited here: 150 of 100
    // fills the bar. A quarter of a bar 200 wide gives a front of 50.
    const double fraction = std::min(1.0, std::max(0.0, GetFraction()));
    *back = KvRect(left, top, right, bottom);
    *front = KvRect(left, top, left + int(std::lround((double(right) - left) * fraction)), bottom);
}

bool KvProgressCtrl::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    KvRect back, front;
    GetBarRects(left, top, right, bottom, &back, &front);
    // The back must come first, as the front lies on top of it. At fraction 0 the front is empty
    // and DrawSkinCell skips it.
    DrawSkinCell(GetValidSkinItem(m_backElement.GetString(), m_backItem.GetString()), buffer, back, 0);
    DrawSkinCell(GetValidSkinItem(m_frontElement.GetString(), m_frontItem.GetString()), buffer, front, 0);
    return true;
}

KvSize KvProgressCtrl::GetIdealSize(const KvSizeRequest* /*request*/)
{
    return KvSize(-1, GetDefaultControlHeight());
}
