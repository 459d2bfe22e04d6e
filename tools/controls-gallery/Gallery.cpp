/*
 * Lays the gallery's sections out one under the other, logs its controls' notifications and writes
 * their rectangles to a file. AddEntry and AddPart fill lists that OnLayout and WriteLayout walk
 * later, so a control has to be registered before the layout pass that is to place it. OnDraw and
 * OnClose update draws and closed, which the main loop watches to know when to write the layout
 * file and when to end.
 */
#include "Gallery.h"

#include "ui/controls/KvButtonBase.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlsWndLayouts.h"

#include <algorithm>

void Gallery::AddEntry(const std::string& name, KvCallbackWnd* control, KvSize fixed,
                       std::function<void(CLayoutHelper& row)> place)
{
    // The entry goes to the section begun last, so BeginSection must have run before: back() needs
    // a non-empty list.
    m_sections.back().entries.push_back({name, KvWndPtr(control), fixed, std::move(place)});
    for (int code : {int(KV_NOTIFY_CLICK), int(KV_NOTIFY_REPEAT), int(KV_NOTIFY_HOVER), int(KV_NOTIFY_DBLCLK)})
    {
        KvCallbackHandlers handlers;
        handlers.plain = [this, name, code]() { Log(name, std::to_string(code)); };
        control->AddNotificationCallback(nullptr, code, handlers);
    }
}

void Gallery::AddPart(const std::string& name, std::function<KvRect()> rect)
{
    // The function is stored, not called: WriteLayout asks it for the rectangle of that moment, so
    // whatever it captured must still be valid then.
    m_parts.push_back({name, std::move(rect)});
}

void Gallery::Log(const std::string& name, const std::string& what)
{
    if (!m_log)
        return;
    std::fprintf(m_log, "%s %s\n", name.c_str(), what.c_str());
    std::fflush(m_log);
}

void Gallery::OnLayout(CLayoutHelper* layout)
{
    KvControlsWnd::OnLayout(layout);
    layout->Deflate(GetSpacing(1));
    for (Section& section : m_sections)
    {
        KvControlsWndSectionLayout block(this, layout, section.caption, -1);
        int height = 0;
        for (const Entry& e : section.entries)
        {
            // A self-placed entry without a height has no say in the row's height. The picture is
            // one: the group box's function places it inside the box.
            if (e.place && !e.fixed.cy)
                continue;
            // The tallest entry sets the row's height: tab controls of 70 and 26 make a row of 70.
            height = std::max(height, e.fixed.cy ? e.fixed.cy : GetChildIdealHeight(e.control, -1));
        }
        CLayoutHelper row(layout->PlaceTop(height, -1), *layout);
        for (const Entry& e : section.entries)
        {
            if (e.place)
                e.place(row);
            else if (e.fixed.cx)
            {
                // With a fixed width but no fixed height, the ideal height is taken at that width.
                const int h = e.fixed.cy ? e.fixed.cy : GetChildIdealHeight(e.control, e.fixed.cx);
                const KvRect r = row.PlaceLeft(e.fixed.cx, h, GetSpacing(1), true);
                SetChildRect(e.control, r.left, r.top, r.right, r.bottom, true);
            }
            else
            {
                LayoutLeft(e.control, &row, GetSpacing(1), 2);
            }
        }
    }
}

bool Gallery::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    ++draws;
    return KvControlsWnd::OnDraw(buffer, left, top, right, bottom, cursor);
}

void Gallery::OnClose()
{
    // Only the flag is set; the window stays until main leaves its loop and calls DestroyWindow.
    closed = true;
}

bool Gallery::WriteLayout(const std::string& path)
{
    // Everything goes to a neighbouring ".part" file first, so a reader waiting for the final name
    // does not meet a half-written layout.
    const std::string temporary = path + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out)
        return false;
    std::fprintf(out, "window %lu\n", static_cast<unsigned long>(GetHandle()));
    auto line = [out](const std::string& name, const KvRect& r) {
        std::fprintf(out, "%s %d %d %d %d\n", name.c_str(), r.left, r.top, r.right, r.bottom);
    };
    for (const Section& section : m_sections)
        for (const Entry& e : section.entries)
        {
            if (e.control.IsValid())
                line(e.name, e.control->GetRect());
        }
    for (const Part& part : m_parts)
    {
        const KvRect r = part.rect();
        // An empty rectangle means there is nothing to show, such as a progress bar with no filled
        // part, and gets no line.
        if (!r.IsEmpty())
            line(part.name, r);
    }
    std::fprintf(out, "ready\n");
    const bool written = std::fclose(out) == 0;
    // Closing flushes the last buffered output and can fail, on a full disk for instance; the
    // rename is then skipped and a file already at the path stays as it was.
    return written && std::rename(temporary.c_str(), path.c_str()) == 0;
}
