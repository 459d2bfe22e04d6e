/*
 * Fades pictures out over parts of a window. AddImage, AddSnapshot and AddSolid store a picture
 * for a rectangle and set the timer; Draw then blends each picture into the paint buffer with an
 * opacity computed from the time passed. OnTimer invalidates the rectangles until every fade has
 * ended, and then Stop clears the list. Draw has to come after the window's own content is in the
 * buffer, as it lays the pictures over what is there.
 */
#include "ui/window/VAnimationHelper.h"

#include "runtime/KvClock.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

double NowMs()
{
    return KvGetClock()->GetMonotonicMs();
}

// A new image of the size, or null.
IKvImage* NewImage(const KvSize& size)
{
    // The unique_ptr deletes the image if Create fails; on success the caller becomes its owner.
    std::unique_ptr<IKvImage> image(CreateImage());
    if (!image || !image->Create(size.cx, size.cy, nullptr, 0, nullptr, false))
        return nullptr;
    return image.release();
}

}  // namespace

VAnimationHelperInfo::~VAnimationHelperInfo()
{
    // The image may be null here, after TakeImageOf has taken it out of the entry.
    delete image;
}

VAnimationHelper::VAnimationHelper(KvWnd* window, unsigned timerId) : m_window(window), m_timerId(timerId)
{
}

VAnimationHelper::~VAnimationHelper()
{
    Stop();
}

bool VAnimationHelper::AddImage(const KvRect& rect, IKvImage* image, int durationMs)
{
    // Ownership passes at the call, so the image is deleted on a refusal too. A null image is
    // simply refused, which lets AddSnapshot and AddSolid pass on a failed allocation.
    std::unique_ptr<IKvImage> taken(image);
    if (!m_window.IsWindow() || durationMs <= 0 || rect.IsEmpty() || !taken)
        return false;
    VAnimationHelperInfo* entry = nullptr;
    // There is one entry per rectangle: adding the same one again replaces its picture and
    // restarts the fade instead of laying a second over it.
    for (int i = 0; i < m_entries.GetCount() && !entry; ++i)
    {
        if (m_entries.GetAt(i)->rect == rect)
            entry = m_entries.GetAt(i);
    }
    if (entry)
    {
        delete entry->image;
        entry->image = nullptr;
    }
    else
    {
        entry = new VAnimationHelperInfo();
        entry->rect = rect;
        m_entries.Add(entry);
    }
    entry->image = taken.release();
    entry->started = true;
    entry->startMs = NowMs();
    entry->durationMs = durationMs;
    m_window->SetTimer(m_timerId, TickMs);
    return true;
}

bool VAnimationHelper::AddSnapshot(CGDIBuffer* buffer, const KvRect& rect, int durationMs)
{
    if (!buffer || !buffer->IsReady() || rect.IsEmpty())
        return false;
    IKvImage* source = buffer->GetImage();
    const KvPoint origin = buffer->GetOrigin();
    const KvRect inImage = rect.Translated(origin.x, origin.y);
    IKvImage* copy = nullptr;
    // Tests what AddImage will test again. Otherwise an image could be taken from a running entry
    // and then be deleted by the refusal.
    if (m_window.IsWindow() && durationMs > 0)
        copy = TakeImageOf(rect);
    if (copy)
    {
        // The copy below replaces every pixel only from inside the buffer
        // at full opacity; else the rest starts transparent, as in a new image.
        KvRect inside;
        if (source->GetOpacity() < 255 || !inside.Intersect(inImage, source->GetRect()) || inside != inImage)
            copy->Clear(nullptr);
    }
    else
    {
        copy = NewImage(rect.Size());
    }
    if (copy)
    {
        // The pixels as they are, alpha included.
        const int mode = source->GetDrawMode();
        // The draw mode belongs to the buffer's own image, so it is put back right after the copy.
        source->SetDrawMode(KV_IMAGE_DRAW_COPY);
        source->CopyTo(copy, 0, 0, &inImage);
        source->SetDrawMode(mode);
    }
    return AddImage(rect, copy, durationMs);
}

IKvImage* VAnimationHelper::TakeImageOf(const KvRect& rect)
{
    // A control going in and out of a state fades over the same rectangle
    // again and again: its entry's image is reused for the next snapshot.
    for (int i = 0; i < m_entries.GetCount(); ++i)
    {
        VAnimationHelperInfo* entry = m_entries.GetAt(i);
        IKvImage* image = entry->image;
        // Only a plain picture like the ones NewImage makes.
        if (entry->rect != rect || !image || image->HasAlpha() || image->GetWidth() != rect.Width() ||
            image->GetHeight() != rect.Height())
            continue;
        // The entry stays in the list without a picture until AddImage finds it by its rectangle.
        // The opacity is reset because Draw left it at the value of its last frame.
        entry->image = nullptr;
        image->SetOpacity(255);
        image->SetDrawMode(KV_IMAGE_DRAW_BLEND);
        image->ResetClipRect();
        return image;
    }
    return nullptr;
}

bool VAnimationHelper::AddSolid(const KvRect& rect, uint32_t colour, int durationMs)
{
    if (rect.IsEmpty())
        return false;
    IKvImage* image = NewImage(rect.Size());
    if (image)
        image->Erase(colour, 255);
    return AddImage(rect, image, durationMs);
}

// The square root makes the fade quick at first and slow at the end: of 400 ms, 100 ms already
// give 0.5. An entry not started counts as finished.
double VAnimationHelper::GetProgress(const VAnimationHelperInfo& entry)
{
    if (!entry.started)
        return 1.0;
    // A negative time would make the square root not a number.
    const double elapsed = std::max(0.0, NowMs() - entry.startMs);
    const double duration = entry.durationMs < 1 ? 1.0 : double(entry.durationMs);
    return std::min(1.0, std::sqrt(elapsed / duration));
}

int VAnimationHelper::GetOpacity(const VAnimationHelperInfo& entry)
{
    // The cast cuts the fraction off: progress 0.5 gives 127, and anything above about 0.996 gives
    // 0, so Draw may skip an entry shortly before its fade ends.
    return int(255.0 - GetProgress(entry) * 255.0);
}

void VAnimationHelper::Draw(CGDIBuffer* buffer)
{
    if (!buffer || !buffer->IsReady())
        return;
    const KvRect clip = buffer->GetClipBox();
    const KvPoint origin = buffer->GetOrigin();
    for (int i = 0; i < m_entries.GetCount(); ++i)
    {
        VAnimationHelperInfo* entry = m_entries.GetAt(i);
        KvRect area;
        if (!entry->image || !area.Intersect(entry->rect, clip))
            continue;
        const int opacity = GetOpacity(*entry);
        if (opacity <= 0)
            continue;
        entry->image->SetOpacity(opacity);
        // The source is relative to the picture: if the entry starts at x 30 and the clipped area
        // at 40, copying starts at column 10. The target is shifted by the buffer's origin
        // instead.
        const KvRect source = area.Translated(-entry->rect.left, -entry->rect.top);
        entry->image->CopyTo(buffer->GetImage(), area.left + origin.x, area.top + origin.y, &source);
    }
}

void VAnimationHelper::Stop()
{
    if (m_window.IsValid())
        m_window->KillTimer(m_timerId);
    m_entries.RemoveAll();
}

// True means that the id was this helper's timer, even when the window is gone.
bool VAnimationHelper::OnTimer(unsigned id)
{
    if (id != m_timerId)
        return false;
    if (!m_window.IsWindow())
    {
        Stop();
        return true;
    }
    KvRect regions;
    bool running = false;
    for (int i = 0; i < m_entries.GetCount(); ++i)
    {
        const VAnimationHelperInfo* entry = m_entries.GetAt(i);
        regions.Union(regions, entry->rect);
        // Entries leave together when the last fade ends. With fades of 200 and 500 ms, the first
        // stays listed until 500 ms and its rectangle is still invalidated, but Draw skips it at
        // opacity 0.
        running = running || GetProgress(*entry) < 1.0;
    }
    // The last repaint comes after the entries went, so it shows no overlay.
    if (!regions.IsEmpty())
        m_window->InvalidateRect(false, &regions, 0);
    if (!running)
        Stop();
    return true;
}
