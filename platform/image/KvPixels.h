// Pixel work on a premultiplied ARGB32 buffer (the layout of a cairo image
// surface): colour conversions, blended fills and lines, and the colour
// filters. Every operation takes an area already cut to the buffer and to
// the clip; none reads or writes outside it.
#pragma once

#include "core/KvRect.h"

#include <cstdint>

namespace kvimage {

struct PixelView
{
    uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // in pixels

    uint32_t* Row(int y) const { return data + static_cast<int64_t>(y) * stride; }
    KvRect Bounds() const { return KvRect(0, 0, width, height); }
};

// A skin colour 0x00BBGGRR as an image colour 0x00RRGGBB (and back: the
// swap is its own inverse).
inline uint32_t SwapRedBlue(uint32_t colour)
{
    return (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// A rectangle from 64-bit edges, each held within +-2^30 so that later
// arithmetic on it cannot overflow; it is cut to an image afterwards anyway.
inline KvRect SafeRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    auto hold = [](int64_t v) {
        const int64_t limit = int64_t(1) << 30;
        return static_cast<int32_t>(v < -limit ? -limit : (v > limit ? limit : v));
    };
    return KvRect(hold(left), hold(top), hold(right), hold(bottom));
}

// 0xAARRGGBB to the stored premultiplied form and back.
uint32_t Premultiply(uint32_t argb);
uint32_t Unpremultiply(uint32_t pixel);

// The area blended with an opaque image colour 0x00RRGGBB at opacity:
// each channel (alpha included, as 255) becomes
// (colour x opacity + old x (255 - opacity) + 127) / 255.
void FillArea(const PixelView& view, const KvRect& area, uint32_t rgb, int opacity);
// Every pixel of the area to 0.
void ClearArea(const PixelView& view, const KvRect& area);
// A one-pixel line from (x1, y1) up to but not including (x2, y2), blended
// like FillArea, drawn only where it lies inside clip.
void DrawLinePixels(const PixelView& view, const KvRect& clip, int x1, int y1, int x2, int y2, uint32_t rgb,
                    int opacity);

// Filters over every pixel, on the values without premultiplication; the
// alpha is kept unless the filter says otherwise.
void ShiftChannels(const PixelView& view, int red, int green, int blue);
void AdjustBrightnessContrast(const PixelView& view, double brightness, double contrast);
void Tint(const PixelView& view, uint32_t rgb);
void BlendToward(const PixelView& view, uint32_t rgb); // channels halfway, alpha halved
void ApplyFilter(const PixelView& view, int filter);

// Every pixel of the area (inside ramp) times a factor running linearly
// from start at ramp's first row (vertical) or column to end at its last,
// each held to 0 .. 1; a ramp one pixel long uses start.
void RampAlpha(const PixelView& view, const KvRect& area, const KvRect& ramp, double start, double end,
               bool vertical);

// The area (inside rect) blended at opacity with colours running linearly
// from the image colours of rect's four corners (top-left, top-right,
// bottom-left, bottom-right) across and down; corner pixels take the
// corner colours.
void FillGradientArea(const PixelView& view, const KvRect& area, const KvRect& rect, const uint32_t corners[4],
                      int opacity);
// The shadow of the frame decoration: black over the area (outside inner)
// with an alpha of 96 inside shadow and falling by 32 for each pixel of
// distance from it.
void DrawShadowArea(const PixelView& view, const KvRect& area, const KvRect& inner, const KvRect& shadow);

// Whether any pixel is not fully opaque.
bool HasTransparentPixel(const PixelView& view);

} // namespace kvimage
