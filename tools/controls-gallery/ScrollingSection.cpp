/*
 * Builds a scrolling checkerboard view and a slider, and logs how both move. The view keeps no
 * scroll offset of its own: the bars hold the positions, and OnDraw reads them at each paint. A
 * layout pass sizes the content area and hands the bars their new ranges. When a bar moves, its
 * callback logs the position and invalidates the view, which brings the squares up to date.
 */
#include "Gallery.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvControlScrollbars.h"
#include "ui/controls/KvSlider.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"

#include <cstdio>

namespace {

enum
{
    ContentWidth = 1000,
    ContentHeight = 2000,
    LineSize = 10,
    ViewWidth = 300,
    ViewHeight = 200,
    SliderWidth = 300,
    Cell = 50,
};
const uint32_t kLight = 0xF4EEE8, kDark = 0xC8B8A8;  // skin colours 0x00BBGGRR

// A view that scrolls a checkerboard with its two bars.
class GalleryScrollView : public KvControlWnd
{
public:
    explicit GalleryScrollView(Gallery& gallery) : m_gallery(gallery), m_bars(GetSkinning(false)) {}

    void OnLayout(CLayoutHelper* layout) override
    {
        // UpdateBars runs on both sides of the placing. The first call creates the bars if needed
        // and uses the previous content size, or the client area when there is none; the second
        // uses the room the bars left. With a client area of 300 x 200 and bars taking, say, 17,
        // the horizontal range goes from 1000 - 300 = 700 to 1000 - 283 = 717. Each call logs both
        // records, so one pass writes four lines.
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
        // Starts at the square that the top edge cuts through. At position 70 the first y is 20
        // above the content, and the clipping below trims it.
        for (int y = m_content.top - (y0 % Cell); y < m_content.bottom; y += Cell)
            for (int x = m_content.left - (x0 % Cell); x < m_content.right; x += Cell)
            {
                KvRect cell(x, y, x + Cell, y + Cell);
                cell.Intersect(cell, m_content);
                // Counts squares from the start of the whole board, so colours travel with the
                // content: at position 70 the first row is (-20 + 70) / 50 = 1, the next (30 + 70)
                // / 50 = 2.
                const int row = (y - m_content.top + y0) / Cell, column = (x - m_content.left + x0) / Cell;
                buffer->FillSolidRect(cell, (row + column) % 2 ? kDark : kLight);
            }
        return KvControlWnd::OnDraw(buffer, left, top, right, bottom, cursor);
    }

    // The wheel over the content scrolls it, as edit fields do.
    intptr_t OnMouseWheel(int delta, KvPoint* point) override
    {
        KvScrollbar* bar = m_bars.GetVertical();
        // The low 16 bits of delta are taken as a signed number: 0xFF88 becomes -120. Outside the
        // content, or when the bar is not needed, the base class gets the event.
        if (bar && m_content.Contains(*point) && bar->IsNeeded(nullptr, false))
            return bar->ScrollByWheel(int16_t(delta & 0xFFFF)) ? 1 : 0;
        return KvControlWnd::OnMouseWheel(delta, point);
    }

    // A rectangle of the view in the dialog's client coordinates; empty
    // without the window.
    KvRect InDialog(const KvRect& r) { return r.IsEmpty() ? r : r.Translated(GetRect().left, GetRect().top); }
    KvRect Content() { return InDialog(m_content); }
    // A bar that does not exist yet gives an empty rectangle, which WriteLayout leaves out.
    KvRect Vertical() { return m_bars.GetVertical() ? InDialog(m_bars.GetVertical()->GetRect()) : KvRect(); }
    KvRect Horizontal() { return m_bars.GetHorizontal() ? InDialog(m_bars.GetHorizontal()->GetRect()) : KvRect(); }
    KvRect Corner() { return m_bars.GetCorner() ? InDialog(m_bars.GetCorner()->GetRect()) : KvRect(); }

private:
    void UpdateBars()
    {
        const int page = m_content.Height() > 0 ? m_content.Height() : GetClientRect().Height();
        const int width = m_content.Width() > 0 ? m_content.Width() : GetClientRect().Width();
        // The positions are read before the update and passed back in, so a new layout does not
        // send the view to the start.
        const int vertical = m_bars.GetVertical() ? m_bars.GetVertical()->GetPos() : 0;
        const int horizontal = m_bars.GetHorizontal() ? m_bars.GetHorizontal()->GetPos() : 0;
        // Listeners are added only when Create returns true; adding them at every call would log
        // one move several times.
        if (m_bars.Create(this))
        {
            Listen(m_bars.GetVertical(), "vertical");
            Listen(m_bars.GetHorizontal(), "horizontal");
        }
        m_bars.Update(this, KvScrollbar::ModeAutomatic, ContentWidth - width, horizontal, width, LineSize,
                      KvScrollbar::ModeAutomatic, ContentHeight - page, vertical, page, LineSize, false);
        LogRecord("vertical", m_bars.GetVertical());
        LogRecord("horizontal", m_bars.GetHorizontal());
    }
    // The callback keeps the name as a bare pointer, so it must be a string that outlives the bar,
    // such as a literal.
    void Listen(KvScrollbar* bar, const char* name)
    {
        KvCallbackHandlers handlers;
        handlers.withParams = [this, name](KvCallbackParams* params) {
            m_gallery.Log(name, std::to_string(int(KvScrollbar::NotifyPositionChanged)) + " " +
                                    std::to_string(params->value));
            // OnDraw picks up the new position only when it runs, so the view has to be repainted
            // here.
            InvalidateRect(false, nullptr, 0);
        };
        bar->AddNotificationCallback(this, KvScrollbar::NotifyPositionChanged, handlers);
    }
    // The bar must exist, which holds in UpdateBars because Create comes first.
    void LogRecord(const char* name, KvScrollbar* bar)
    {
        const KvScrollInfo& info = bar->GetScrollInfo();
        char text[96];
        std::snprintf(text, sizeof text, "record %d %d %u %d %u", info.minimum, info.maximum, info.page,
                      info.position, bar->GetLineSize());
        m_gallery.Log(name, text);
    }

    Gallery& m_gallery;
    KvControlScrollbars m_bars;
    // In the view's own coordinates, what the bars leave free; painting and the wheel test both
    // keep to it.
    KvRect m_content;
};

}  // namespace

void AddScrollingSection(Gallery& g)
{
    auto* view = new GalleryScrollView(g);
    view->Create(KvWndPtr(&g));
    g.AddControl(view, true);
    g.Add("view", KvTypedWndPtr<GalleryScrollView>(view), KvSize(ViewWidth, ViewHeight));
    // The parts hold the bare view pointer, so the view must still exist when WriteLayout calls
    // them; main writes the file before it destroys the window.
    g.AddPart("content", [view] { return view->Content(); });
    g.AddPart("vertical", [view] { return view->Vertical(); });
    g.AddPart("horizontal", [view] { return view->Horizontal(); });
    g.AddPart("corner", [view] { return view->Corner(); });

    KvTypedWndPtr<KvSlider> slider = g.Add("slider", g.AddSlider(0, 100, 25, false), KvSize(SliderWidth, 0));
    if (!slider.IsValid())
        return;
    KvSlider* source = slider.Get();
    for (int code : {int(KvSlider::NotifyValueChanged), int(KvSlider::NotifyDragEnded)})
    {
        KvCallbackHandlers handlers;
        handlers.plain = [&g, source, code] {
            char text[48];
            // Two decimals: a value of 40 is logged as the code followed by "40.00".
            std::snprintf(text, sizeof text, "%d %.2f", code, source->GetValue());
            g.Log("slider", text);
        };
        source->AddNotificationCallback(nullptr, code, handlers);
    }
    g.AddPart("slider.track", [source] { return source->GetModel().GetTrackRect().Translated(source->GetRect().left, source->GetRect().top); });
    // Only the handle is used of the three rectangles. The model gives them relative to the
    // slider, so its left and top are added: a handle at 75 in a slider at 20 is reported at 95.
    g.AddPart("slider.handle", [source] {
        KvRect background, front, handle;
        source->GetModel().GetRects(&background, &front, &handle);
        return handle.Translated(source->GetRect().left, source->GetRect().top);
    });
}
