// Picture files out: the pixels as a JPEG through gdk-pixbuf's encoder.
#pragma once

#include "platform/image/KvPixels.h"

namespace kvimage {

// The highest JPEG quality (libjpeg's scale starts at 1).
constexpr int kMaxJpegQuality = 100;

// Writes the premultiplied pixels, laid over white, as a baseline JPEG of
// quality 1 to kMaxJpegQuality to path (UTF-8), through a new file that
// replaces the one at path only once complete. False for an empty view or
// another quality, or when encoding or writing failed.
bool SaveJpegFile(const PixelView& pixels, const char* path, int quality);

} // namespace kvimage
