// The size limits of every image this library makes or decodes, and the
// checks that apply them before anything is allocated.
#pragma once

#include "system/IKvImage.h"

#include <cstdint>

namespace kvimage {

// Sides above this are refused (cairo's own limit for image surfaces).
constexpr int64_t kMaxSide = KV_IMAGE_MAX_SIDE;
// 2^28 pixels (1 GiB of ARGB32): larger areas are refused, so that
// width x height x 4 never overflows the drawing library's int strides.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Both sides 1 to kMaxSide and the area within maxPixels; done in 64 bits,
// so no product can overflow.
inline bool IsAllowedSize(int64_t width, int64_t height, int64_t maxPixels = kMaxPixels)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= maxPixels;
}

} // namespace kvimage
