// The drawing context every OnDraw receives: one image of the image library,
// sized to the area being painted, and the drawing state that composite
// windows move while they paint their children: the origin (where the
// current control's (0, 0) lies in the image) and the clip rectangle.
//
// This holds what painting child controls needs: making the image, the ready
// test, the origin and the clip. The drawing primitives and the copy to a
// window come with the drawn windows; they take coordinates relative to the
// origin, as the clip box is.
#pragma once

#include "core/KvRect.h"

struct _XDisplay;
struct _XGC;
class IKvImage;

class CGDIBuffer
{
public:
    CGDIBuffer() = default;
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

    // Where (0, 0) of the coordinates in use lies in the image.
    KvPoint GetOrigin() const { return m_origin; }
    void SetOrigin(const KvPoint& origin) { m_origin = origin; }
    // The clip rectangle relative to the origin (the whole image when none
    // is set); (0, 0, 0, 0) without an image.
    KvRect GetClipBox() const;
    // Clips to the rectangle, relative to the origin; null drops the clip.
    void SetClipBox(const KvRect* rect);

private:
    IKvImage* m_image = nullptr;  // owned
    KvPoint m_origin;
};
