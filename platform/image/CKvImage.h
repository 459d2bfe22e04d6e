// The image object of the library: an ARGB32 cairo image surface with its
// clip, opacity, draw mode, X binding and skin layout.
#pragma once

#include "platform/image/KvImageLayout.h"
#include "platform/image/KvImageXOutput.h"
#include "platform/image/KvPixels.h"
#include "platform/image/KvShmPixels.h"
#include "system/IKvImage.h"

#include <cairo.h>

#include <memory>

namespace kvimage {

class CKvImage : public IKvImage
{
public:
    CKvImage() = default;
    ~CKvImage() override;

    void SetCreateProperty(int property) override { m_createProperty = property; }
    int GetCreateProperty() const override { return m_createProperty; }
    bool Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool alpha) override;
    bool IsReady() const override { return m_surface != nullptr; }
    KvRect GetRect() const override { return KvRect(0, 0, m_width, m_height); }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    KvNativeTarget GetBinding() const override { return m_binding; }
    bool HasAlpha() const override { return m_alpha; }

    void SetClipRect(const KvRect* rect) override;
    void ResetClipRect() override;
    KvRect GetClipRect() const override;
    bool HasClipRect() const override { return m_hasClip; }

    void DrawLine(int x1, int y1, int x2, int y2, uint32_t colour, int opacity) override;
    void Draw3dRect(const KvRect& rect, uint32_t topLeft, uint32_t bottomRight, int opacity) override;
    void FillRect(const KvRect& rect, uint32_t colour, int opacity) override;
    void Erase(uint32_t colour, int opacity) override;
    void Clear(const KvRect* rect) override;

    uint32_t GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, uint32_t argb) override;

    void SetOpacity(int opacity) override;
    int GetOpacity() const override { return m_opacity; }
    void SetDrawMode(int mode) override { m_drawMode = mode; }
    int GetDrawMode() const override { return m_drawMode; }
    bool CopyTo(IKvImage* target, int x, int y, const KvRect* source) const override;
    bool StretchTo(IKvImage* target, const KvRect& destination, const KvRect* source) const override;
    bool ScaleTo(IKvImage* target, int x, int y, double ratio, const KvRect* source) const override;

    bool Resize(double factor) override;
    bool Finish(int what) override;

    bool PaintTo(_XDisplay* display, unsigned long drawable, _XGC* gc, int x, int y,
                 const KvRect* source) const override;

    bool LoadFile(const wchar_t* path, uint32_t transparentColour) override;
    bool LoadData(const void* bytes, size_t count, uint32_t transparentColour) override;
    int GetLoadError() const override { return m_loadError; }
    bool GetARGB(int side, uint32_t* pixels, size_t count) const override;

    bool SetCellGrid(int cellWidth, int cellHeight, const wchar_t* columns, const wchar_t* rows,
                     const wchar_t* cells) override;
    bool SetMargins(int cellWidth, int cellHeight, int left, int top, int right, int bottom,
                    int regionFlags) override;
    void ResetLayout() override { m_layout.Reset(); }
    KvSize GetCellSize() const override;
    int GetCellCount() const override;
    bool DrawCell(IKvImage* target, const KvRect& destination, int cell, double ratio) const override;

    void ShiftChannels(int red, int green, int blue) override;
    void AdjustBrightnessContrast(double brightness, double contrast) override;
    void Tint(uint32_t colour) override;
    void BlendInactive(uint32_t colour) override;
    void ApplyFilter(int filter) override;

    bool SaveJPEG(const wchar_t* path, int quality) const override;

    void ApplyAlphaRamp(double start, double end, bool vertical, const KvRect* rect) override;

    bool DrawText(const wchar_t* text, KvRect* rect, uint32_t colour, IKvFont* font, int flags, int reserved,
                  int opacity) override;
    void SetAlphaChannel(int alpha, const KvRect& rect) override;

    bool DrawInto(IKvImage* target, const KvRect& rect, int flags) const override;
    void AdjustColors(int brightness, int contrast, int tint) override;

    bool DrawFrameDecoration(const KvRect& inner) override;
    void FillGradient(const KvRect& rect, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                      uint32_t bottomRight, int opacity) override;

private:
    // Size-changing draws take the nearest pixel.
    bool IsSharp() const { return m_drawMode == KV_IMAGE_DRAW_SHARP; }

    CKvImage(const CKvImage&) = delete;
    CKvImage& operator=(const CKvImage&) = delete;

    // Gives up the pixels and everything tied to their size.
    void Drop();
    // Takes a surface of its own (its size already checked) as the pixels,
    // with the shared memory it draws into, if any.
    void Adopt(cairo_surface_t* surface, bool alpha, std::unique_ptr<KvShmPixels> shared = nullptr);
    // Returns once the server has read the pixels of the last shared put:
    // every write to the pixels waits for it.
    void WaitForServer() const;
    // The pixels for direct work (flushed); mark them dirty afterwards.
    PixelView Pixels() const;
    void Dirty() const;
    // rect cut to the image and the clip.
    KvRect WriteArea(const KvRect& rect) const;
    // Paints pattern into target inside area (cut to the target's clip) with
    // this image's draw mode and opacity.
    bool PaintPattern(CKvImage& target, const KvRect& area, cairo_pattern_t* pattern) const;
    // This image's pixel (x + offsetX, y + offsetY) onto every pixel (x, y)
    // of area (cut to the target's clip) of target, with this image's draw
    // mode and opacity (copy mode only at full opacity), through pixman.
    bool Composite(CKvImage& target, const KvRect& area, int offsetX, int offsetY) const;
    // source (cut to this image) stretched over destination of target.
    bool Stretch(CKvImage& target, const KvRect& destination, const KvRect& source) const;
    // One piece of a layout that repeats along one or both axes.
    bool Tile(CKvImage& target, const LayoutPiece& piece, double ratio) const;
    // The target as an image of this library; null otherwise or for this one.
    CKvImage* Target(IKvImage* target) const;
    template <typename F>
    void Filter(F f);

    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    KvNativeTarget m_binding;
    bool m_alpha = false;
    int m_createProperty = 0;
    bool m_hasClip = false;
    KvRect m_clip;
    int m_opacity = 255;
    int m_drawMode = KV_IMAGE_DRAW_BLEND;
    int m_loadError = KV_IMAGE_LOAD_OK;
    KvImageLayout m_layout;
    mutable KvXOutput m_output; // the last drawable's format, kept between paints
    // The pixels' memory when it is shared with the server of the display
    // the image was created for; null for ordinary memory.
    std::unique_ptr<KvShmPixels> m_shared;
};

} // namespace kvimage
