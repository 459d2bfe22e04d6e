/*
 * Holds one picture as a premultiplied ARGB32 cairo surface, where possible in memory shared with
 * the display's server, and loads, edits, draws and shows it. Surface, shared segment and size
 * change together in Adopt and Drop, which also forget the clip and the cell layout. Direct pixel
 * work takes its view from Pixels, which waits for the server and flushes cairo, and calls Dirty
 * after writing. Fills and ramps are cut to the clip by WriteArea, while the colour filters cover
 * the whole image. Scaled and tiled drawing ends in PaintPattern; most copies at the same scale go
 * straight to pixman in Composite.
 */
#include "platform/image/CKvImage.h"

#include "platform/image/KvFontManager.h"
#include "platform/image/KvImageApp.h"
#include "platform/image/KvImageDecoder.h"
#include "platform/image/KvImageEncoder.h"
#include "platform/image/KvImageLimits.h"

#include "core/KvBuffer.h"
#include "system/KvSysUtf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pixman.h>

namespace kvimage {

namespace {

// Ratios and factors beyond this are refused: they only make huge images.
const double kMaxRatio = 64.0;

// NaN fails the first comparison and infinity the second, so neither reaches the size arithmetic.
bool IsUsableRatio(double ratio)
{
    return ratio > 0 && ratio <= kMaxRatio;
}

// The caller owns the result. A new cairo image surface starts fully transparent, which GetARGB
// relies on for its margins.
cairo_surface_t* NewSurface(int width, int height)
{
    if (!IsAllowedSize(width, height))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not through null, so the status has to be
    // asked and the error object released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// An ARGB32 surface over memory shared with the display's server; null (and
// no segment) when the display cannot share memory.
cairo_surface_t* NewSharedSurface(_XDisplay* display, int width, int height, std::unique_ptr<KvShmPixels>* shared)
{
    if (!display || !IsAllowedSize(width, height))
        return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    std::unique_ptr<KvShmPixels> pixels = KvShmPixels::Create(display, width, height, stride);
    if (!pixels)
        return nullptr;
    // The surface only borrows the segment's memory, so the segment has to outlive it. On failure
    // below, pixels frees the segment and *shared stays as it was.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels->GetData(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    *shared = std::move(pixels);
    return surface;
}

// Paints pattern over all of surface, replacing what is there.
void PaintAll(cairo_surface_t* surface, cairo_pattern_t* pattern)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// A pattern over the part source of surface, padded at its edges (no pixel
// beyond it is ever sampled), read through matrix.
cairo_pattern_t* PiecePattern(cairo_surface_t* surface, const KvRect& source, const cairo_matrix_t& matrix,
                              bool exact)
{
    // The part has its own origin: pattern position (0, 0) is the corner of source, so callers
    // build their matrices relative to the piece and not to the whole image.
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(surface, source.left, source.top, source.Width(), source.Height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_surface_destroy(part); // the pattern keeps it
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // A cairo pattern matrix leads from the target to the pattern. Drawing at double size
    // therefore needs a scale of 0.5, which is why callers divide source by destination.
    cairo_pattern_set_matrix(pattern, &matrix);
    return pattern;
}

// Where a picture of width x height lands in rect under the DrawInto flags.
KvRect FitInto(int width, int height, const KvRect& rect, int flags)
{
    int64_t drawnWidth = rect.Width(), drawnHeight = rect.Height();
    if (flags & KV_IMAGE_FIT_KEEP_ASPECT)
    {
        // The smaller ratio makes both sides fit: 200 x 100 in a 100 x 100 rect gives 0.5 and a
        // drawn size of 100 x 50. The clamps below keep a very thin picture at least one pixel
        // wide and high.
        double scale = std::min(double(rect.Width()) / width, double(rect.Height()) / height);
        if (flags & KV_IMAGE_FIT_NO_ENLARGE)
            scale = std::min(scale, 1.0);
        drawnWidth = std::min<int64_t>(rect.Width(), std::max<int64_t>(1, std::llround(width * scale)));
        drawnHeight = std::min<int64_t>(rect.Height(), std::max<int64_t>(1, std::llround(height * scale)));
    }
    else if (flags & KV_IMAGE_FIT_NO_ENLARGE)
    {
        // Each axis is capped by itself here: a 200 x 20 picture in a 100 x 50 rect is drawn 100 x
        // 20, squeezed in width only.
        drawnWidth = std::min<int64_t>(drawnWidth, width);
        drawnHeight = std::min<int64_t>(drawnHeight, height);
    }
    // Centred; an odd remainder leaves its extra pixel at the right or bottom, so 5 spare pixels
    // become 2 before and 3 after.
    const int64_t left = rect.left + (rect.Width() - drawnWidth) / 2;
    const int64_t top = rect.top + (rect.Height() - drawnHeight) / 2;
    return SafeRect(left, top, left + drawnWidth, top + drawnHeight);
}

} // namespace

CKvImage::~CKvImage()
{
    Drop();
}

// Returns the image to empty. The native binding, the opacity and the draw mode are not touched,
// so they carry over to the next picture.
void CKvImage::Drop()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    // After the surface: it draws into the segment's memory.
    m_shared.reset();
    m_width = m_height = 0;
    m_hasClip = false;
    m_clip.SetEmpty();
    m_layout.Reset();
}

// Takes ownership of surface, which must be valid and not the current one, because Drop destroys
// that first. Pixels still wanted from the old surface have to be copied before the call. Without
// a shared argument the image leaves shared memory.
void CKvImage::Adopt(cairo_surface_t* surface, bool alpha, std::unique_ptr<KvShmPixels> shared)
{
    Drop();
    m_surface = surface;
    m_shared = std::move(shared);
    m_width = cairo_image_surface_get_width(surface);
    m_height = cairo_image_surface_get_height(surface);
    m_alpha = alpha;
}

// The view is writable although the method is const; whoever writes through it must call Dirty
// afterwards. Without a surface a default view comes back.
PixelView CKvImage::Pixels() const
{
    PixelView view;
    if (!m_surface)
        return view;
    WaitForServer();
    // Completes drawing that cairo may still hold back, before the memory is used directly.
    cairo_surface_flush(m_surface);
    view.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface));
    view.width = m_width;
    view.height = m_height;
    // cairo counts the stride in bytes, the view in 32-bit pixels.
    view.stride = cairo_image_surface_get_stride(m_surface) / 4;
    return view;
}

// The server may still be reading the segment after an earlier PaintTo. Writing sooner could
// change the picture that is on its way to the screen.
void CKvImage::WaitForServer() const
{
    if (m_shared)
        m_shared->WaitUntilRead();
}

// cairo has to be told of changes made behind its back, or it may go on using what it knew of the
// old pixels.
void CKvImage::Dirty() const
{
    if (m_surface)
        cairo_surface_mark_dirty(m_surface);
}

// Either keeps the present pixels, when the property asks for it and the size is unchanged, or
// starts a new surface. Both ways end with no clip, no cell layout and the new binding.
bool CKvImage::Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool alpha)
{
    const bool keep =
        m_createProperty == KV_IMAGE_CREATE_KEEP_PIXELS && m_surface && width == m_width && height == m_height;
    if (keep)
    {
        // Done here as well as in Adopt, since the surface often stays and Adopt is then not
        // called.
        ResetClipRect();
        m_layout.Reset();
        m_alpha = alpha;
        // First bound to a display: the kept pixels move into shared memory.
        std::unique_ptr<KvShmPixels> shared;
        // Null when the image is shared already or the display cannot share memory; the kept
        // surface then stays where it is.
        cairo_surface_t* surface = m_shared ? nullptr : NewSharedSurface(display, width, height, &shared);
        if (surface)
        {
            // Copied row by row because the two strides may differ, and before Adopt, which
            // destroys the surface being read.
            const PixelView from = Pixels();
            uint8_t* to = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y)
                memcpy(to + int64_t(y) * stride, from.Row(y), size_t(width) * 4);
            cairo_surface_mark_dirty(surface);
            Adopt(surface, alpha, std::move(shared));
        }
    }
    else
    {
        std::unique_ptr<KvShmPixels> shared;
        cairo_surface_t* surface = NewSharedSurface(display, width, height, &shared);
        if (!surface)
            surface = NewSurface(width, height);
        if (!surface)
        {
            // A failed Create leaves an empty, unbound image, so a later PaintTo without a display
            // returns false instead of using an old drawable.
            Drop();
            m_binding = KvNativeTarget();
            return false;
        }
        Adopt(surface, alpha, std::move(shared));
    }
    // The handles are only remembered for PaintTo and are not released by Drop. They must stay
    // valid as long as PaintTo may fall back on them.
    m_binding.display = display;
    m_binding.drawable = drawable;
    m_binding.gc = gc;
    return true;
}

void CKvImage::SetClipRect(const KvRect* rect)
{
    if (!rect)
    {
        ResetClipRect();
        return;
    }
    // A clip outside the image is an empty clip: nothing is drawn.
    m_clip.Intersect(*rect, GetRect());
    m_hasClip = true;
}

void CKvImage::ResetClipRect()
{
    m_hasClip = false;
    m_clip.SetEmpty();
}

KvRect CKvImage::GetClipRect() const
{
    return m_hasClip ? m_clip : GetRect();
}

// The clip lies within the image, and Drop clears it when the size changes. The result therefore
// lies within the image too, and the pixel loops that use it need no bounds checks.
KvRect CKvImage::WriteArea(const KvRect& rect) const
{
    KvRect area;
    area.Intersect(rect, GetClipRect());
    return area;
}

void CKvImage::DrawLine(int x1, int y1, int x2, int y2, uint32_t colour, int opacity)
{
    if (!m_surface)
        return;
    // Drawing colours carry red in the low byte while the surface has blue there, hence the swap.
    // GetPixel and SetPixel take ARGB values and do not swap.
    DrawLinePixels(Pixels(), GetClipRect(), x1, y1, x2, y2, SwapRedBlue(colour), opacity);
    Dirty();
}

void CKvImage::Draw3dRect(const KvRect& rect, uint32_t topLeft, uint32_t bottomRight, int opacity)
{
    // An empty rectangle would otherwise still produce edges, as they are computed from single
    // corners.
    if (rect.IsEmpty())
        return;
    // Four edges that do not overlap, so a partial opacity blends each pixel once.
    FillRect(KvRect(rect.left, rect.top, rect.right - 1, rect.top + 1), topLeft, opacity);
    // The corners at the top right and bottom left belong to bottomRight. A 4 x 3 rectangle is
    // made of 3 top, 1 left, 3 right and 3 bottom pixels, which are the 10 of its border.
    FillRect(KvRect(rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1), topLeft, opacity);
    FillRect(KvRect(rect.right - 1, rect.top, rect.right, rect.bottom), bottomRight, opacity);
    FillRect(KvRect(rect.left, rect.bottom - 1, rect.right - 1, rect.bottom), bottomRight, opacity);
}

void CKvImage::FillRect(const KvRect& rect, uint32_t colour, int opacity)
{
    if (!m_surface)
        return;
    const KvRect area = WriteArea(rect);
    if (area.IsEmpty())
        return;
    FillArea(Pixels(), area, SwapRedBlue(colour), opacity);
    Dirty();
}

void CKvImage::Erase(uint32_t colour, int opacity)
{
    // Goes through FillRect, so a clip limits erasing as well.
    FillRect(GetRect(), colour, opacity);
}

void CKvImage::Clear(const KvRect* rect)
{
    if (!m_surface)
        return;
    // Null means the whole image, still cut to the clip.
    const KvRect area = WriteArea(rect ? *rect : GetRect());
    if (area.IsEmpty())
        return;
    ClearArea(Pixels(), area);
    Dirty();
}

// Reads without regard to the clip, which limits writing only. The 0 for a place outside the image
// cannot be told from a transparent pixel. Every call waits for the server and flushes, so loops
// do better with one view from Pixels.
uint32_t CKvImage::GetPixel(int x, int y) const
{
    if (!m_surface || !GetRect().Contains(x, y))
        return 0;
    return Unpremultiply(Pixels().Row(y)[x]);
}

void CKvImage::SetPixel(int x, int y, uint32_t argb)
{
    if (!m_surface || !GetClipRect().Contains(x, y))
        return;
    // The surface holds colours multiplied by alpha: 0x80FF0000, a half-transparent red, is stored
    // as 0x80800000.
    Pixels().Row(y)[x] = Premultiply(argb);
    Dirty();
}

void CKvImage::SetOpacity(int opacity)
{
    m_opacity = std::min(255, std::max(0, opacity));
}

// Null for a null target, another implementation of the interface, an image without a surface, and
// this image itself, whose pixels would be overwritten while they are read.
CKvImage* CKvImage::Target(IKvImage* target) const
{
    CKvImage* image = dynamic_cast<CKvImage*>(target);
    return image && image != this && image->m_surface ? image : nullptr;
}

// The pattern's matrix must already lead from target positions to the pattern. False also means
// that nothing was visible, because of the clip or an opacity of 0, and not just that cairo
// failed.
bool CKvImage::PaintPattern(CKvImage& target, const KvRect& area, cairo_pattern_t* pattern) const
{
    KvRect clip;
    if (!clip.Intersect(area, target.GetClipRect()) || m_opacity <= 0)
        return false;
    // cairo is about to write to memory the server may be reading. No Dirty follows, since cairo
    // knows of its own drawing.
    target.WaitForServer();
    cairo_t* cr = cairo_create(target.m_surface);
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, m_drawMode == KV_IMAGE_DRAW_COPY ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_set_source(cr, pattern);
    if (m_opacity >= 255)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, m_opacity / 255.0);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

// The offsets lead from target to source: target pixel (x, y) takes source pixel (x + offsetX, y +
// offsetY). The caller must see to it that all of area, so shifted, lies inside this image.
bool CKvImage::Composite(CKvImage& target, const KvRect& area, int offsetX, int offsetY) const
{
    KvRect clip;
    if (!clip.Intersect(area, target.GetClipRect()) || m_opacity <= 0)
        return false;
    target.WaitForServer();
    // pixman works on the memory directly, so both surfaces must have their cairo drawing
    // completed first.
    cairo_surface_flush(m_surface);
    cairo_surface_flush(target.m_surface);
    // The pixman images only wrap the surfaces' memory; releasing them below leaves the pixels
    // alone.
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, m_width, m_height, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface)),
        cairo_image_surface_get_stride(m_surface));
    pixman_image_t* destination = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, target.m_width, target.m_height,
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target.m_surface)),
        cairo_image_surface_get_stride(target.m_surface));
    pixman_image_t* mask = nullptr;
    if (m_opacity < 255)
    {
        // cairo's paint with alpha: a solid mask of that alpha in 16 bits.
        const pixman_color_t alpha = {0, 0, 0, static_cast<uint16_t>(m_opacity / 255.0 * 65535.0 + 0.5)};
        // Opacity 128 gives 128 / 255 * 65535 = 32896, or 0x8080, the 8-bit value repeated in 16
        // bits.
        mask = pixman_image_create_solid_fill(&alpha);
    }
    const bool ok = source && destination && (m_opacity >= 255 || mask);
    if (ok)
        pixman_image_composite32(m_drawMode == KV_IMAGE_DRAW_COPY ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source, mask,
                                 destination, clip.left + offsetX, clip.top + offsetY, 0, 0, clip.left, clip.top,
                                 clip.Width(), clip.Height());
    // Entries can be null here, after a failed creation or at full opacity, which needs no mask.
    for (pixman_image_t* image : {source, destination, mask})
        if (image)
            pixman_image_unref(image);
    cairo_surface_mark_dirty_rectangle(target.m_surface, clip.left, clip.top, clip.Width(), clip.Height());
    return ok;
}

bool CKvImage::CopyTo(IKvImage* target, int x, int y, const KvRect* source) const
{
    CKvImage* image = Target(target);
    const KvRect wanted = source ? *source : GetRect();
    KvRect cut;
    if (!image || !m_surface || !cut.Intersect(wanted, GetRect()))
        return false;
    // Where the part that lies inside this image lands.
    const int64_t left = int64_t(x) + (int64_t(cut.left) - wanted.left);
    const int64_t top = int64_t(y) + (int64_t(cut.top) - wanted.top);
    // A source running from -10 to 30 copied to x = 100 is cut to 0 to 30 and lands at 110: the
    // missing part leaves a gap instead of moving the rest. Composite then gets the offset 0 - 110
    // = -110, so target column 110 reads source column 0.
    const KvRect area = SafeRect(left, top, left + cut.Width(), top + cut.Height());
    // A copy at the same scale is pixman's composite of the two memories;
    // through cairo it costs a context, a clip and a pattern per copy (a
    // paint's many small skin pictures and fades). The same operators and
    // mask cairo would use, so the pixels are the same; copy mode below
    // full opacity keeps cairo's own meaning of it.
    if (m_drawMode != KV_IMAGE_DRAW_COPY || m_opacity >= 255)
        return Composite(*image, area, cut.left - area.left, cut.top - area.top);
    // The same offsets as for Composite, as a translation from target to source. The nearest
    // filter keeps the pixels exact, since nothing is scaled.
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, double(cut.left) - double(area.left), double(cut.top) - double(area.top));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(m_surface);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_matrix(pattern, &matrix);
    const bool ok = PaintPattern(*image, area, pattern);
    cairo_pattern_destroy(pattern);
    return ok;
}

bool CKvImage::Stretch(CKvImage& target, const KvRect& destination, const KvRect& source) const
{
    KvRect cut;
    if (destination.IsEmpty() || source.IsEmpty() || !cut.Intersect(source, GetRect()))
        return false;
    // Pattern pixels per destination pixel, and the exact place of the part
    // of the source that lies inside this image.
    const double scaleX = double(source.Width()) / destination.Width();
    const double scaleY = double(source.Height()) / destination.Height();
    // A source from -10 to 10 drawn onto 0 to 40 has a scaleX of 0.5. The part inside the image
    // starts at 0, so left is 0 + 10 / 0.5 = 20 and right is 20 + 10 / 0.5 = 40.
    const double left = destination.left + (double(cut.left) - source.left) / scaleX;
    const double top = destination.top + (double(cut.top) - source.top) / scaleY;
    const double right = left + cut.Width() / scaleX;
    const double bottom = top + cut.Height() / scaleY;
    // Only the painted area is rounded to whole pixels; the matrix below keeps the exact left and
    // top, so rounding does not shift the picture's content.
    const KvRect area = SafeRect(std::llround(left), std::llround(top), std::llround(right), std::llround(bottom));
    cairo_matrix_t matrix;
    // cairo applies the later translation first: a target position has left taken off and is then
    // scaled. In the other order the offset would be counted in source pixels.
    cairo_matrix_init_scale(&matrix, scaleX, scaleY);
    cairo_matrix_translate(&matrix, -left, -top);
    // Smoothing is left out at the original size, where it could only blur, and when the image is
    // set to sharp.
    cairo_pattern_t* pattern = PiecePattern(m_surface, cut, matrix, IsSharp() || (scaleX == 1.0 && scaleY == 1.0));
    const bool ok = PaintPattern(target, area, pattern);
    cairo_pattern_destroy(pattern);
    return ok;
}

bool CKvImage::StretchTo(IKvImage* target, const KvRect& destination, const KvRect* source) const
{
    CKvImage* image = Target(target);
    return image && m_surface && Stretch(*image, destination, source ? *source : GetRect());
}

bool CKvImage::ScaleTo(IKvImage* target, int x, int y, double ratio, const KvRect* source) const
{
    if (!IsUsableRatio(ratio))
        return false;
    const KvRect wanted = source ? *source : GetRect();
    // A part so small that its scaled size rounds to 0, such as 3 pixels at 0.1, gives an empty
    // destination, which Stretch refuses.
    const KvRect destination = SafeRect(x, y, x + std::llround(wanted.Width() * ratio),
                                        y + std::llround(wanted.Height() * ratio));
    return StretchTo(target, destination, &wanted);
}

bool CKvImage::Resize(double factor)
{
    if (!m_surface || !IsUsableRatio(factor))
        return false;
    const int64_t width = std::max<int64_t>(1, std::llround(m_width * factor));
    const int64_t height = std::max<int64_t>(1, std::llround(m_height * factor));
    // Tested on the 64-bit values, before they are narrowed to int for NewSurface.
    if (!IsAllowedSize(width, height))
        return false;
    cairo_surface_t* surface = NewSurface(static_cast<int>(width), static_cast<int>(height));
    if (!surface)
        return false;
    cairo_matrix_t matrix;
    // Built from the rounded size, not from factor, so the picture fills the new surface to its
    // edge: 5 pixels at 0.5 become 3, read at 5 / 3 pixels each.
    cairo_matrix_init_scale(&matrix, double(m_width) / width, double(m_height) / height);
    cairo_pattern_t* pattern = PiecePattern(m_surface, GetRect(), matrix, false);
    PaintAll(surface, pattern);
    cairo_pattern_destroy(pattern);
    // The clip, the cell layout and any shared memory are gone after this. A later Create that
    // keeps the pixels can share them again.
    Adopt(surface, m_alpha);
    return true;
}

bool CKvImage::Finish(int what)
{
    if (!m_surface)
        return false;
    // Looks at the pixels afresh, because filters and alpha changes do not update m_alpha. Other
    // values of what change nothing.
    if (what == KV_IMAGE_FINISH_ALPHA)
        m_alpha = HasTransparentPixel(Pixels());
    return true;
}

bool CKvImage::PaintTo(_XDisplay* display, unsigned long drawable, _XGC* gc, int x, int y,
                       const KvRect* source) const
{
    // The three belong together: without a display the drawable and gc arguments are ignored as
    // well, and Create's binding serves instead.
    if (!display)
    {
        display = m_binding.display;
        drawable = m_binding.drawable;
        gc = m_binding.gc;
    }
    const KvRect wanted = source ? *source : GetRect();
    KvRect cut;
    if (!display || !drawable || !m_surface || !cut.Intersect(wanted, GetRect()))
        return false;
    const int64_t left = int64_t(x) + (int64_t(cut.left) - wanted.left);
    const int64_t top = int64_t(y) + (int64_t(cut.top) - wanted.top);
    // The protocol carries 16-bit positions.
    if (left < -32768 || left > 32767 || top < -32768 || top > 32767)
        return false;
    cairo_surface_flush(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // The address of the first visible pixel, cut.top rows down and 4 bytes for each column.
    const uint8_t* first = cairo_image_surface_get_data(m_surface) + static_cast<int64_t>(cut.top) * stride +
                           static_cast<int64_t>(cut.left) * 4;
    // The segment was attached through one display connection, so another display gets null here
    // and the pixels by their address.
    KvShmPixels* shared = m_shared && m_shared->GetDisplay() == display ? m_shared.get() : nullptr;
    return m_output.Put(display, drawable, gc, first, stride, cut.Width(), cut.Height(), static_cast<int>(left),
                        static_cast<int>(top), shared, cut.left, cut.top);
}

bool CKvImage::LoadFile(const wchar_t* path, uint32_t transparentColour)
{
    KvBuffer bytes;
    // A failed load leaves the previous picture in place; m_loadError keeps the reason, whichever
    // of the two steps failed.
    m_loadError = ReadPictureFile(path, bytes);
    if (m_loadError != KV_IMAGE_LOAD_OK)
        return false;
    return LoadData(bytes.GetData(), static_cast<size_t>(bytes.GetLength()), transparentColour);
}

bool CKvImage::LoadData(const void* bytes, size_t count, uint32_t transparentColour)
{
    DecodedPicture picture;
    // A null pointer is passed on with a count of 0, whatever the caller gave.
    m_loadError = DecodePicture(static_cast<const uint8_t*>(bytes), bytes ? count : 0, transparentColour,
                                kMaxPixels, picture);
    if (m_loadError != KV_IMAGE_LOAD_OK)
        return false;
    Adopt(picture.surface, picture.hasAlpha);
    return true;
}

// Fills pixels row by row without padding, as ARGB not multiplied by alpha. A buffer with fewer
// than side * side entries is refused before anything is written.
bool CKvImage::GetARGB(int side, uint32_t* pixels, size_t count) const
{
    if (!m_surface || !pixels || side < 1 || side > 1024 || count < size_t(side) * size_t(side))
        return false;
    cairo_surface_t* square = NewSurface(side, side);
    if (!square)
        return false;
    // Fitted inside the square, whole pixels from its edges.
    const double scale = std::min(double(side) / m_width, double(side) / m_height);
    // A 200 x 100 picture in a square of 64 has a scale of 0.32 and covers 64 x 32 pixels from top
    // 16.
    const double left = std::floor((side - m_width * scale) / 2);
    const double top = std::floor((side - m_height * scale) / 2);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, 1 / scale, 1 / scale);
    cairo_matrix_translate(&matrix, -left, -top);
    cairo_pattern_t* pattern = PiecePattern(m_surface, GetRect(), matrix, scale == 1.0);
    cairo_t* cr = cairo_create(square);
    // The pattern repeats its edge pixels outward without end. This clip keeps them off the
    // margins, which stay transparent.
    cairo_rectangle(cr, left, top, std::round(m_width * scale), std::round(m_height * scale));
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_flush(square);
    const uint8_t* data = cairo_image_surface_get_data(square);
    const int stride = cairo_image_surface_get_stride(square);
    for (int y = 0; y < side; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<int64_t>(y) * stride);
        for (int x = 0; x < side; ++x)
            pixels[size_t(y) * side + x] = Unpremultiply(row[x]);
    }
    cairo_surface_destroy(square);
    return true;
}

// Needs a picture first, since the layout is worked out for its present size. Loading, resizing or
// creating drops the layout, so it has to be set again afterwards.
bool CKvImage::SetCellGrid(int cellWidth, int cellHeight, const wchar_t* columns, const wchar_t* rows,
                           const wchar_t* cells)
{
    return m_surface && m_layout.SetGrid(m_width, m_height, cellWidth, cellHeight, columns, rows, cells);
}

bool CKvImage::SetMargins(int cellWidth, int cellHeight, int left, int top, int right, int bottom, int regionFlags)
{
    return m_surface &&
           m_layout.SetMargins(m_width, m_height, cellWidth, cellHeight, left, top, right, bottom, regionFlags);
}

KvSize CKvImage::GetCellSize() const
{
    return m_layout.IsSet() ? KvSize(m_layout.CellWidth(), m_layout.CellHeight()) : KvSize(m_width, m_height);
}

int CKvImage::GetCellCount() const
{
    if (!m_surface)
        return 0;
    // Cells lie side by side in one row: a width of 96 with cells of 24 makes 4. A remainder
    // narrower than a cell is not counted.
    return m_layout.IsSet() ? m_width / m_layout.CellWidth() : 1;
}

bool CKvImage::Tile(CKvImage& target, const LayoutPiece& piece, double ratio) const
{
    // Worked out before the tile is made, so a piece outside the clip costs no surface.
    KvRect visible;
    if (!visible.Intersect(piece.destination, target.GetClipRect()))
        return false;
    const KvRect& source = piece.source;
    const KvRect& destination = piece.destination;
    // One tile: the piece at ratio along a repeating axis; along a stretching
    // axis the visible stretch of the whole piece, so the tile stays small.
    const int64_t fullWidth = std::max<int64_t>(1, std::llround(source.Width() * ratio));
    const int64_t fullHeight = std::max<int64_t>(1, std::llround(source.Height() * ratio));
    // A source 10 pixels wide at ratio 1.5 repeats every 15 pixels. Along a stretching axis the
    // tile is just as long as the visible part, so it does not repeat there.
    const int64_t tileWidth = piece.tileX ? fullWidth : visible.Width();
    const int64_t tileHeight = piece.tileY ? fullHeight : visible.Height();
    // A repeating axis counts from the destination's edge and not from the clip, so a partial
    // repaint continues the same rhythm of tiles.
    const int originX = piece.tileX ? destination.left : visible.left;
    const int originY = piece.tileY ? destination.top : visible.top;
    // The limit only keeps the cast from overflowing; NewSurface still decides whether the size is
    // allowed.
    cairo_surface_t* tile = NewSurface(static_cast<int>(std::min<int64_t>(tileWidth, INT32_MAX)),
                                       static_cast<int>(std::min<int64_t>(tileHeight, INT32_MAX)));
    if (!tile)
        return false;
    // Taken from the rounded tile size, so that exactly one source piece fills the tile: 5 pixels
    // at 1.5 round to 8, read at 5 / 8 each.
    const double scaleX = piece.tileX ? double(source.Width()) / fullWidth : double(source.Width()) / destination.Width();
    const double scaleY =
        piece.tileY ? double(source.Height()) / fullHeight : double(source.Height()) / destination.Height();
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, scaleX, scaleY);
    // Skips the hidden start of a stretched piece. Along a repeating axis the origin is the
    // destination's own edge and the shift is 0.
    cairo_matrix_translate(&matrix, double(originX - destination.left), double(originY - destination.top));
    cairo_pattern_t* piecePattern =
        PiecePattern(m_surface, source, matrix, IsSharp() || (scaleX == 1.0 && scaleY == 1.0));
    PaintAll(tile, piecePattern);
    cairo_pattern_destroy(piecePattern);

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile); // the pattern keeps it
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Puts a tile corner at the origin chosen above; pixels then map one to one, which is why the
    // nearest filter is enough.
    cairo_matrix_init_translate(&matrix, -originX, -originY);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Opacity and draw mode take effect here, once; the tile was painted without them.
    const bool ok = PaintPattern(target, visible, pattern);
    cairo_pattern_destroy(pattern);
    return ok;
}

bool CKvImage::DrawCell(IKvImage* target, const KvRect& destination, int cell, double ratio) const
{
    CKvImage* image = Target(target);
    if (!image || !m_surface || destination.IsEmpty() || !IsUsableRatio(ratio) || cell < 0 ||
        cell >= GetCellCount())
        return false;
    // The cell can only be 0 here, and ratio has no effect on the result.
    if (!m_layout.IsSet())
        return Stretch(*image, destination, GetRect());
    bool drawn = false;
    for (const LayoutPiece& piece : m_layout.Pieces(cell, destination, ratio))
    {
        // The drawing call stands before || on purpose: with drawn first, the remaining pieces
        // would be skipped after the first success. True means at least one piece was painted.
        if (piece.tileX || piece.tileY)
            drawn = Tile(*image, piece, ratio) || drawn;
        else
            drawn = Stretch(*image, piece.destination, piece.source) || drawn;
    }
    return drawn;
}

// The frame of the colour filters: f gets the whole picture, and the clip is not applied.
template <typename F>
void CKvImage::Filter(F f)
{
    if (!m_surface)
        return;
    f(Pixels());
    Dirty();
}

void CKvImage::ShiftChannels(int red, int green, int blue)
{
    // The namespace is spelled out because the method of the same name hides the free function.
    Filter([=](const PixelView& view) { kvimage::ShiftChannels(view, red, green, blue); });
}

void CKvImage::AdjustBrightnessContrast(double brightness, double contrast)
{
    Filter([=](const PixelView& view) { kvimage::AdjustBrightnessContrast(view, brightness, contrast); });
}

void CKvImage::Tint(uint32_t colour)
{
    Filter([=](const PixelView& view) { kvimage::Tint(view, colour & 0xFFFFFFu); });
}

void CKvImage::BlendInactive(uint32_t colour)
{
    Filter([=](const PixelView& view) { BlendToward(view, SwapRedBlue(colour & 0xFFFFFFu)); });
}

void CKvImage::ApplyFilter(int filter)
{
    Filter([=](const PixelView& view) { kvimage::ApplyFilter(view, filter); });
}

bool CKvImage::SaveJPEG(const wchar_t* path, int quality) const
{
    return path && SaveJpegFile(Pixels(), KvSysToUtf8(path).c_str(), quality);
}

void CKvImage::ApplyAlphaRamp(double start, double end, bool vertical, const KvRect* rect)
{
    if (!m_surface)
        return;
    const KvRect ramp = rect ? *rect : GetRect();
    const KvRect area = WriteArea(ramp);
    if (area.IsEmpty())
        return;
    // The uncut ramp goes along with area, so the progress from start to end can be measured over
    // the full rectangle even when a clip hides part of it.
    RampAlpha(Pixels(), area, ramp, start, end, vertical);
    Dirty();
}

bool CKvImage::DrawText(const wchar_t* text, KvRect* rect, uint32_t colour, IKvFont* font, int flags,
                        int /*reserved*/, int opacity)
{
    if (!m_surface || !rect)
        return false;
    // -1 stands for the caller's default: black text, fully opaque.
    const uint32_t rgb = colour == 0xFFFFFFFFu ? 0u : SwapRedBlue(colour & 0xFFFFFFu);
    // Values above 255 are capped. The default colour was recognised on all 32 bits before
    // masking, so 0x00FFFFFF is still white while 0xFFFFFFFF means black.
    opacity = opacity < 0 ? 255 : std::min(255, opacity);
    auto* fonts = static_cast<KvFontManager*>(KvImageApp::Instance().GetFontManager());
    // Called directly, since the text is drawn on the surface itself and not on a view from
    // Pixels.
    WaitForServer();
    fonts->DrawText(m_surface, GetClipRect(), text, rect, rgb, opacity, font, flags);
    Dirty();
    return true;
}

// Replaces the alpha of each pixel while keeping its colour, as far as it is still stored: a fully
// transparent pixel has lost it. m_alpha stays as it was until Finish looks again.
void CKvImage::SetAlphaChannel(int alpha, const KvRect& rect)
{
    if (!m_surface)
        return;
    const KvRect area = WriteArea(rect);
    if (area.IsEmpty())
        return;
    const uint32_t top = uint32_t(std::min(255, std::max(0, alpha))) << 24;
    const PixelView view = Pixels();
    for (int y = area.top; y < area.bottom; ++y)
    {
        // New alpha means new stored colours: 0x80800000 set to 255 is first taken back to full
        // red and becomes 0xFFFF0000.
        uint32_t* row = view.Row(y);
        for (int x = area.left; x < area.right; ++x)
        {
            // Most of a painted caption area is opaque already.
            if ((row[x] & 0xFF000000u) != top)
                row[x] = Premultiply((Unpremultiply(row[x]) & 0xFFFFFFu) | top);
        }
    }
    Dirty();
}

bool CKvImage::DrawInto(IKvImage* target, const KvRect& rect, int flags) const
{
    CKvImage* image = Target(target);
    if (!image || !m_surface || rect.IsEmpty())
        return false;
    // Flags decide the fitted rectangle alone; clip, opacity and draw mode apply as for other
    // stretched drawing.
    return Stretch(*image, FitInto(m_width, m_height, rect, flags), GetRect());
}

void CKvImage::AdjustColors(int brightness, int contrast, int tint)
{
    // Zero and negative values mean no tint, so black cannot be asked for. The tint comes first,
    // and the adjustment below then works on the tinted picture.
    if (tint > 0)
        Tint(uint32_t(tint));
    // Percentages are limited before division: 150 becomes 1.0 and -30 becomes -0.3.
    const auto percent = [](int value) { return std::min(100, std::max(-100, value)) / 100.0; };
    AdjustBrightnessContrast(percent(brightness), percent(contrast));
}

bool CKvImage::DrawFrameDecoration(const KvRect& inner)
{
    if (!m_surface || inner.IsEmpty())
        return false;
    // Widened to 64 bits first, so adding the frame to a rectangle near the int limits cannot
    // overflow.
    const KvRect outer = SafeRect(int64_t(inner.left) - KV_IMAGE_FRAME_LEFT, int64_t(inner.top) - KV_IMAGE_FRAME_TOP,
                                  int64_t(inner.right) + KV_IMAGE_FRAME_RIGHT,
                                  int64_t(inner.bottom) + KV_IMAGE_FRAME_BOTTOM);
    const KvRect area = WriteArea(outer);
    // A frame that is wholly clipped away counts as success here, unlike in the copying and
    // stretching methods.
    if (area.IsEmpty())
        return true;
    KvRect shadow = inner;
    // The shadow is the inner rectangle moved 2 pixels right and down.
    shadow.Translate(2, 2);
    DrawShadowArea(Pixels(), area, inner, shadow);
    Dirty();
    return true;
}

void CKvImage::FillGradient(const KvRect& rect, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                            uint32_t bottomRight, int opacity)
{
    if (!m_surface)
        return;
    const KvRect area = WriteArea(rect);
    if (area.IsEmpty())
        return;
    const uint32_t corners[4] = {SwapRedBlue(topLeft), SwapRedBlue(topRight), SwapRedBlue(bottomLeft),
                                 SwapRedBlue(bottomRight)};
    // As with the alpha ramp, rect goes in uncut beside area, so a partial repaint can use the
    // same colours as a full one.
    FillGradientArea(Pixels(), area, rect, corners, opacity);
    Dirty();
}

} // namespace kvimage
