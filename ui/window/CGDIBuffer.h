// The drawing context every OnDraw receives: one image of the image library,
// sized to the area being painted, and the drawing state that composite
// windows move while they paint their children: the origin (where the
// current control's (0, 0) lies in the image) and the clip rectangle.
//
// Bound to a window's X display, drawable and graphics context, the finished
// picture is copied onto the window in one step (PaintTo); without a binding
// it is a plain off-screen image, for composing before a copy.
//
// The drawing operations take coordinates relative to the origin, as the
// clip box is, and skin colours (0x00BBGGRR). All pixel work is the image
// library's; the buffer creates, releases and forwards.
#pragma once

#include "core/KvRect.h"
#include "system/IKvImage.h"

#include <cstdint>

class CGDIBuffer
{
public:
    CGDIBuffer() = default;
    // CreateForRect (or Create) without the image flag.
    CGDIBuffer(const KvRect& rect, _XDisplay* display, unsigned long drawable, _XGC* gc, bool prepare);
    CGDIBuffer(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool prepare);
    virtual ~CGDIBuffer();

    CGDIBuffer(const CGDIBuffer&) = delete;
    CGDIBuffer& operator=(const CGDIBuffer&) = delete;

    // (Re)creates the image at the size for the optional X target (a plain
    // off-screen image without one); the image object is made once and kept
    // from call to call. The origin goes back to (0, 0), the clip is dropped.
    // With prepare the ready test runs once. *outFlag, when given, becomes
    // false. Answers whether an image is held; a failed creation releases it.
    bool Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool imageFlag,
                bool prepare, bool* outFlag = nullptr);
    bool CreateForRect(const KvRect& rect, _XDisplay* display, unsigned long drawable, _XGC* gc, bool imageFlag,
                       bool prepare, bool* outFlag = nullptr);
    // Deletes the image.
    void Release();
    // An image is held and holds pixels.
    bool IsReady() const;
    // The image (owned by the buffer); null before the first Create.
    IKvImage* GetImage() const { return m_image; }
    // The X target the image was created for; all zero without an image.
    KvNativeTarget GetDrawableInfo() const;

    // Where (0, 0) of the coordinates in use lies in the image.
    KvPoint GetOrigin() const { return m_origin; }
    void SetOrigin(const KvPoint& origin) { m_origin = origin; }
    // The clip rectangle relative to the origin (the whole image when none
    // is set); (0, 0, 0, 0) without an image.
    KvRect GetClipBox() const;
    // Clips to the rectangle, relative to the origin; null drops the clip.
    void SetClipBox(const KvRect* rect);
    // The rectangle and the clip box overlap (touching edges do not); false
    // for null.
    bool RectVisible(const KvRect* rect) const;
    // A rectangle relative to the origin in the image's own coordinates
    // (held to the 32-bit range), for work on GetImage() directly.
    KvRect ToImage(const KvRect& rect) const;

    // --- drawing, when ready, fully opaque ------------------------------------
    // From (x1, y1) up to but not including (x2, y2).
    void DrawLine(int x1, int y1, int x2, int y2, uint32_t colour);
    // The whole image (inside the clip) at the opacity.
    void Erase(uint32_t colour, int opacity);
    // The outline of (x, y, x + cx, y + cy): top and left in topLeft, bottom
    // and right in bottomRight.
    void Draw3dRect(int x, int y, int cx, int cy, uint32_t topLeft, uint32_t bottomRight);
    void Draw3dRect(const KvRect& rect, uint32_t topLeft, uint32_t bottomRight);
    void FillSolidRect(const KvRect& rect, uint32_t colour);
    void FillSolidRect(int x, int y, int cx, int cy, uint32_t colour);

    // Copies the whole image to the drawable with its top-left corner at the
    // destination's, no more of it than the destination holds. Nothing
    // without a context or an image, or when not ready; with readyAfter the
    // ready test runs once more at the end.
    void PaintTo(_XDisplay* display, unsigned long drawable, _XGC* gc, const KvRect& destination, bool readyAfter);

private:
    IKvImage* m_image = nullptr;  // owned
    KvPoint m_origin;
};
