/*
 * Wraps one library image as a drawing surface with a movable origin. Create makes or resizes the
 * image, drawing calls that take coordinates shift them through ToImage and forward, and PaintTo
 * copies the result to a drawable. The image keeps the clip in its own coordinates while the
 * origin lives here, so clip boxes are converted on the way in and out.
 */
#include "ui/window/CGDIBuffer.h"

#include "system/KvSharedTools.h"

#include <algorithm>
#include <climits>

namespace {

// Adds in 64 bits and holds the sum to the 32-bit range, so an edge near the limit stays there
// instead of wrapping: 2147483647 moved by 10 is still 2147483647.
int32_t Moved(int32_t value, int32_t by)
{
    const int64_t sum = int64_t(value) + by;
    return int32_t(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, sum)));
}

}  // namespace

CGDIBuffer::CGDIBuffer(const KvRect& rect, _XDisplay* display, unsigned long drawable, _XGC* gc, bool prepare)
{
    CreateForRect(rect, display, drawable, gc, false, prepare);
}

CGDIBuffer::CGDIBuffer(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool prepare)
{
    Create(width, height, display, drawable, gc, false, prepare);
}

CGDIBuffer::~CGDIBuffer()
{
    Release();
}

bool CGDIBuffer::Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool imageFlag,
                        bool prepare, bool* outFlag)
{
    if (!m_image)
    {
        m_image = CreateImage();
        // The buffer is painted all over each time: a new size need not clear.
        if (m_image)
            m_image->SetCreateProperty(KV_IMAGE_CREATE_KEEP_PIXELS);
    }
    // Release also clears the pointer, so after either failure the null test at the end answers
    // false.
    if (!m_image || !m_image->Create(width, height, display, drawable, gc, imageFlag))
        Release();
    else if (prepare)
        m_image->IsReady();
    m_origin = KvPoint();
    if (outFlag)
        *outFlag = false;
    return m_image != nullptr;
}

bool CGDIBuffer::CreateForRect(const KvRect& rect, _XDisplay* display, unsigned long drawable, _XGC* gc,
                               bool imageFlag, bool prepare, bool* outFlag)
{
    return Create(rect.Width(), rect.Height(), display, drawable, gc, imageFlag, prepare, outFlag);
}

void CGDIBuffer::Release()
{
    // The member is cleared before the delete, so it never points at a deleted image; a second
    // call does nothing.
    IKvImage* image = m_image;
    m_image = nullptr;
    delete image;
    m_origin = KvPoint();
}

bool CGDIBuffer::IsReady() const
{
    return m_image && m_image->IsReady();
}

KvNativeTarget CGDIBuffer::GetDrawableInfo() const
{
    return m_image ? m_image->GetBinding() : KvNativeTarget();
}

KvRect CGDIBuffer::ToImage(const KvRect& rect) const
{
    // With origin (10, 20), the rectangle (5, 5, 15, 15) becomes (15, 25, 25, 35).
    return KvRect(Moved(rect.left, m_origin.x), Moved(rect.top, m_origin.y), Moved(rect.right, m_origin.x),
                  Moved(rect.bottom, m_origin.y));
}

KvRect CGDIBuffer::GetClipBox() const
{
    if (!m_image)
        return KvRect();
    return m_image->GetClipRect().Translated(-m_origin.x, -m_origin.y);
}

void CGDIBuffer::SetClipBox(const KvRect* rect)
{
    if (!m_image)
        return;
    if (!rect)
    {
        m_image->ResetClipRect();
        return;
    }
    // Converted with the origin of this moment: a later SetOrigin leaves the clip where it is in
    // the image, so put the old origin back before restoring a saved clip box.
    const KvRect device = ToImage(*rect);
    m_image->SetClipRect(&device);
}

bool CGDIBuffer::RectVisible(const KvRect* rect) const
{
    if (!rect)
        return false;
    const KvRect clip = GetClipBox();
    return std::max(rect->left, clip.left) < std::min(rect->right, clip.right) &&
           std::max(rect->top, clip.top) < std::min(rect->bottom, clip.bottom);
}

void CGDIBuffer::DrawLine(int x1, int y1, int x2, int y2, uint32_t colour)
{
    if (!IsReady())
        return;
    // The rectangle only carries the two end points through ToImage; its edges may be in either
    // order.
    const KvRect ends = ToImage(KvRect(x1, y1, x2, y2));
    m_image->DrawLine(ends.left, ends.top, ends.right, ends.bottom, colour, 255);
}

void CGDIBuffer::Erase(uint32_t colour, int opacity)
{
    if (IsReady())
        m_image->Erase(colour, opacity);
}

void CGDIBuffer::Draw3dRect(int x, int y, int cx, int cy, uint32_t topLeft, uint32_t bottomRight)
{
    Draw3dRect(KvRect(x, y, Moved(x, cx), Moved(y, cy)), topLeft, bottomRight);
}

void CGDIBuffer::Draw3dRect(const KvRect& rect, uint32_t topLeft, uint32_t bottomRight)
{
    if (m_image)
        m_image->Draw3dRect(ToImage(rect), topLeft, bottomRight, 255);
}

void CGDIBuffer::FillSolidRect(const KvRect& rect, uint32_t colour)
{
    if (m_image)
        m_image->FillRect(ToImage(rect), colour, 255);
}

void CGDIBuffer::FillSolidRect(int x, int y, int cx, int cy, uint32_t colour)
{
    FillSolidRect(KvRect(x, y, Moved(x, cx), Moved(y, cy)), colour);
}

void CGDIBuffer::PaintTo(_XDisplay* display, unsigned long drawable, _XGC* gc, const KvRect& destination,
                         bool readyAfter)
{
    if (!gc || !IsReady())
        return;
    KvRect source;
    // An image of 200 x 100 and a destination of 150 x 120 copy (0, 0, 150, 100). With no overlap
    // the copy is skipped, but the ready test below still runs.
    if (source.Intersect(m_image->GetRect(), KvRect(0, 0, destination.Width(), destination.Height())))
        m_image->PaintTo(display, drawable, gc, destination.left, destination.top, &source);
    if (readyAfter)
        m_image->IsReady();
}
