#include "tools/controls-gallery/ScrollingSection.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvControlScrollbars.h"
#include "ui/controls/KvSlider.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlsWnd.h"

namespace {

const int kCell = 50;
const uint32_t kLight = 0xF4EEE8, kDark = 0xC8B8A8;  // skin colours 0x00BBGGRR

void LogRect(const char* name, KvRect rect)
{
    GalleryLog("layout %s %d %d %d %d", name, rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace

// A view that scrolls a checkerboard with its two bars.
class GalleryScrollView : public KvControlWnd
{
public:
    GalleryScrollView() : m_bars(GetSkinning(false)) {}

    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlWnd::OnLayout(layout);
        // The bars are placed first, then the records decide which are shown.
        UpdateBars();
        CLayoutHelper inner(GetClientRect(), *layout);
        m_bars.Layout(&inner, 0);
        m_content = inner.GetRemaining();
        UpdateBars();
    }

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override
    {
        const int x0 = m_bars.GetHorizontal() ? m_bars.GetHorizontal()->GetPos() : 0;
        const int y0 = m_bars.GetVertical() ? m_bars.GetVertical()->GetPos() : 0;
        for (int y = m_content.top - (y0 % kCell); y < m_content.bottom; y += kCell)
            for (int x = m_content.left - (x0 % kCell); x < m_content.right; x += kCell)
            {
                KvRect cell(x, y, x + kCell, y + kCell);
                cell.Intersect(cell, m_content);
                const int row = (y - m_content.top + y0) / kCell, column = (x - m_content.left + x0) / kCell;
                buffer->FillSolidRect(cell, (row + column) % 2 ? kDark : kLight);
            }
        return KvControlWnd::OnDraw(buffer, left, top, right, bottom, cursor);
    }

    // The wheel over the content scrolls it, as edit fields do.
    intptr_t OnMouseWheel(int delta, KvPoint* point) override
    {
        KvScrollbar* bar = m_bars.GetVertical();
        if (bar && m_content.Contains(*point) && bar->IsNeeded(nullptr, false))
            return bar->ScrollByWheel(int16_t(delta & 0xFFFF)) ? 1 : 0;
        return KvControlWnd::OnMouseWheel(delta, point);
    }

    void LogLayout()
    {
        const KvPoint at = GetRect().TopLeft();
        LogRect("view", GetRect());
        LogRect("content", m_content.Translated(at.x, at.y));
        if (KvScrollbar* bar = m_bars.GetVertical())
            LogRect("vertical", bar->GetRect().Translated(at.x, at.y));
        if (KvScrollbar* bar = m_bars.GetHorizontal())
            LogRect("horizontal", bar->GetRect().Translated(at.x, at.y));
        if (KvScrollbarStumpWnd* corner = m_bars.GetCorner())
            LogRect("corner", corner->GetRect().Translated(at.x, at.y));
    }

private:
    void UpdateBars()
    {
        const int page = m_content.Height() > 0 ? m_content.Height() : GetClientRect().Height();
        const int width = m_content.Width() > 0 ? m_content.Width() : GetClientRect().Width();
        const int vertical = m_bars.GetVertical() ? m_bars.GetVertical()->GetPos() : 0;
        const int horizontal = m_bars.GetHorizontal() ? m_bars.GetHorizontal()->GetPos() : 0;
        const bool first = m_bars.Create(this);
        if (first)
        {
            Listen(m_bars.GetVertical(), "vertical");
            Listen(m_bars.GetHorizontal(), "horizontal");
        }
        m_bars.Update(this, KvScrollbar::ModeAutomatic, ScrollingSection::ContentWidth - width, horizontal, width,
                      ScrollingSection::LineSize, KvScrollbar::ModeAutomatic,
                      ScrollingSection::ContentHeight - page, vertical, page, ScrollingSection::LineSize, false);
        LogRecord("vertical", m_bars.GetVertical());
        LogRecord("horizontal", m_bars.GetHorizontal());
    }
    void Listen(KvScrollbar* bar, const char* name)
    {
        KvCallbackHandlers handlers;
        handlers.withParams = [this, name](KvCallbackParams* params) {
            GalleryLog("scroll %s %d", name, params->value);
            InvalidateRect(false, nullptr, 0);
        };
        bar->AddNotificationCallback(this, KvScrollbar::NotifyPositionChanged, handlers);
    }
    static void LogRecord(const char* name, KvScrollbar* bar)
    {
        const KvScrollInfo& info = bar->GetScrollInfo();
        GalleryLog("record %s %d %d %u %d %u", name, info.minimum, info.maximum, info.page, info.position,
                   bar->GetLineSize());
    }

    KvControlScrollbars m_bars;
    KvRect m_content;
};

void ScrollingSection::Create(KvControlsWnd* dialog)
{
    m_view = new GalleryScrollView();
    m_view->Create(KvWndPtr(dialog));
    dialog->AddControl(m_view, true);
    KvTypedWndPtr<KvSlider> slider = dialog->AddSlider(0, 100, 25, false);
    m_slider = slider.Get();
    if (!m_slider)
        return;
    for (int code : {int(KvSlider::NotifyValueChanged), int(KvSlider::NotifyDragEnded)})
    {
        KvCallbackHandlers handlers;
        KvSlider* source = m_slider;
        handlers.plain = [source, code] {
            GalleryLog("slider %s %.2f", code == KvSlider::NotifyValueChanged ? "changed" : "released",
                       source->GetValue());
        };
        m_slider->AddNotificationCallback(nullptr, code, handlers);
    }
}

void ScrollingSection::Layout(KvControlsWnd* dialog, CLayoutHelper* layout)
{
    const KvRect view = layout->PlaceTop(ViewHeight, ViewWidth);
    dialog->SetChildRect(KvWndPtr(m_view), view.left, view.top, view.right, view.bottom, false);
    m_view->LogLayout();
    if (!m_slider)
        return;
    const KvSize ideal = m_slider->GetIdealSize(nullptr);
    const KvRect slider = layout->PlaceTop(ideal.cy > 0 ? ideal.cy : 20, SliderWidth);
    dialog->SetChildRect(KvWndPtr(m_slider), slider.left, slider.top, slider.right, slider.bottom, false);
    LogRect("slider", slider);
    const KvRect& track = m_slider->GetModel().GetTrackRect();
    const KvSize handle = m_slider->GetModel().GetHandleSize();
    GalleryLog("slider track %d %d %d %d handle %d %d", track.left + slider.left, track.top + slider.top,
               track.right + slider.left, track.bottom + slider.top, handle.cx, handle.cy);
}
