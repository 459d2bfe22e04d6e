// Picture files in: the type from the first bytes (PNG, JPEG, GIF, BMP and
// nothing else), the size the header declares, and the decoding through
// gdk-pixbuf with the one loader of that type, into a premultiplied ARGB32
// cairo image surface with the transparent colour keyed out.
#pragma once

#include "platform/image/KvImageLimits.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

class KvBuffer;

namespace kvimage {

enum class PictureType
{
    None,
    Png,
    Jpeg,
    Gif,
    Bmp,
};

// The largest file read into memory for decoding.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

PictureType SniffPictureType(const uint8_t* data, size_t size);

// The size the header declares (for a GIF the logical screen grown to hold
// its first frame). KV_IMAGE_LOAD_OK, BAD_HEADER or UNKNOWN_TYPE. For a GIF,
// end receives the offset just past the first frame's data.
int ReadDeclaredSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height, size_t* gifFirstFrameEnd);

struct DecodedPicture
{
    cairo_surface_t* surface = nullptr; // owned by the caller
    bool hasAlpha = false;
};

// Decodes data: KV_IMAGE_LOAD_OK with out filled, or the reason it did not.
// Sizes above maxPixels are refused before the decoder sees a byte. The
// transparent colour is a skin colour 0x00BBGGRR (KV_IMAGE_NO_TRANSPARENCY:
// none).
int DecodePicture(const uint8_t* data, size_t size, uint32_t transparentColour, int64_t maxPixels,
                  DecodedPicture& out);

// Reads a whole regular file of at most kMaxFileBytes. KV_IMAGE_LOAD_OK,
// NO_FILE or TOO_LARGE.
int ReadPictureFile(const wchar_t* path, KvBuffer& bytes);
// Only the first count bytes (fewer at the end of the file); false when the
// path is not a regular file that can be read.
bool ReadFileStart(const wchar_t* path, size_t count, KvBuffer& bytes);

} // namespace kvimage
