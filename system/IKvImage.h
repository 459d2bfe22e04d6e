// Interfaces of the outside image library (libKvImage): the image object that
// every control paints into, its font service and fonts, and the library's
// application interface (its export "GetKvImageDLL"). The slot order of each
// class is a binary contract with that library: add operations at the end
// only, never reorder or remove them.
//
// Colours. Two byte orders meet here, and each operation says which it takes:
//  - image colours 0x00RRGGBB (red in bits 16-23), with alpha in the top byte
//    where a pixel value is meant (0xAARRGGBB, not premultiplied): pixel get
//    and set, the ARGB read-out, the tint target;
//  - skin colours 0x00BBGGRR (red in the low byte, the skin files' and the
//    product definition's order; the top byte is ignored): lines, outlines,
//    fills, the whole-image fill, the inactive blend and the transparent
//    colour of a picture file.
// Opacity is 0 (nothing) to 255 (opaque).
//
// Coordinates are signed 32-bit pixels, right and bottom exclusive. Every
// rectangle is cut to the image (and, for writes, to the clip rectangle)
// before a pixel is touched, so a rectangle partly or wholly outside reads
// and writes nothing outside. Images are at most 32767 pixels a side (the
// drawing library's own limit) and at most 2^28 pixels in all; larger sizes
// are refused before anything is allocated.
//
// Threads: one image is used by one thread at a time (different images on
// different threads are fine); the font service may be called from any
// thread.
#pragma once

#include "core/KvRect.h"

#include <cstddef>
#include <cstdint>

struct _XDisplay; // Xlib's Display
struct _XGC;      // Xlib's GC (a pointer to it)
class IKvFont;

// The three words that name an X drawing target: display, drawable (window
// or pixmap id) and graphics context. All zero: no target.
struct KvNativeTarget
{
    _XDisplay* display = nullptr;
    unsigned long drawable = 0;
    _XGC* gc = nullptr;
};

enum
{
    // 2: IKvImage::SaveJPEG.
    // 3: KV_IMAGE_DRAW_SHARP, IKvImage::ApplyAlphaRamp, fonts from a
    //    KvFontRecord (IKvFontManager::CreateFontFromRecord, IKvFont::GetRecord).
    // 4: IKvImage::DrawText and SetAlphaChannel, the KV_TEXT_ format flags
    //    they and MeasureText take.
    // 5: IKvImage::DrawInto with the KV_IMAGE_FIT_ flags, IKvImage::AdjustColors.
    // 6: IKvImage::DrawFrameDecoration with the KV_IMAGE_FRAME_ margins,
    //    IKvImage::FillGradient.
    KV_IMAGE_INTERFACE_VERSION = 6,

    // The margins the frame decoration of a borderless popup (a tooltip)
    // takes around its inner area: a shadow that falls to the right and
    // below.
    KV_IMAGE_FRAME_LEFT = 1,
    KV_IMAGE_FRAME_TOP = 1,
    KV_IMAGE_FRAME_RIGHT = 4,
    KV_IMAGE_FRAME_BOTTOM = 4,

    KV_IMAGE_MAX_SIDE = 32767,

    // SetCreateProperty: a new Create at the image's present size keeps the
    // pixels it has instead of starting from transparent ones (a drawing
    // buffer that is painted all over each time skips the clearing).
    KV_IMAGE_CREATE_KEEP_PIXELS = 1,

    // Draw modes (SetDrawMode), used when this image is the source of
    // CopyTo, StretchTo, ScaleTo and DrawCell:
    KV_IMAGE_DRAW_BLEND = 0, // laid over the target with its alpha and opacity
    KV_IMAGE_DRAW_COPY = 1,  // replaces the target's pixels, alpha included (times the opacity)
    // Laid over the target as KV_IMAGE_DRAW_BLEND, but a draw that changes
    // the size (StretchTo, ScaleTo, DrawCell) takes the nearest source pixel
    // instead of filtering, so the one-pixel lines of skin parts stay sharp
    // at any length and UI scale. The scroll bar sets it on the images of
    // its skin items before drawing them.
    KV_IMAGE_DRAW_SHARP = 32,

    // Finish: look at the pixels once and note whether any is not opaque
    // (HasAlpha answers from then on); drawing an opaque image is faster.
    KV_IMAGE_FINISH_ALPHA = 4,

    // ApplyFilter: the four parameterless colour filters.
    KV_IMAGE_FILTER_GREY = 1,          // luminance (0.299 R + 0.587 G + 0.114 B) in every channel
    KV_IMAGE_FILTER_INVERT = 2,        // every channel c becomes 255 - c
    KV_IMAGE_FILTER_SEPIA = 3,         // the classic sepia matrix over R, G and B
    KV_IMAGE_FILTER_HIGH_CONTRAST = 4, // each channel to 0 below 128, else to 255

    // Margin layouts: how the 3 x 3 regions A B C / D E F / G H I of a cell
    // fill a larger or smaller rectangle. The corners A, C, G and I keep their
    // size (times the ratio). An edge or a direction of the centre with neither
    // flag stretches; a tile flag repeats the region from its top-left corner.
    KV_REGION_B_STRETCH = 1, // top edge
    KV_REGION_B_TILE = 2,
    KV_REGION_D_STRETCH = 4, // left edge
    KV_REGION_D_TILE = 8,
    KV_REGION_F_STRETCH = 16, // right edge
    KV_REGION_F_TILE = 32,
    KV_REGION_H_STRETCH = 64, // bottom edge
    KV_REGION_H_TILE = 128,
    KV_REGION_E_VSTRETCH = 256, // centre, vertically
    KV_REGION_E_VTILE = 512,
    KV_REGION_E_HSTRETCH = 1024, // centre, horizontally
    KV_REGION_E_HTILE = 2048,

    // DrawInto: how a picture fills the rectangle it is drawn into. Without
    // either flag it is stretched over the whole rectangle.
    KV_IMAGE_FIT_KEEP_ASPECT = 1, // scaled by the largest factor at which both sides fit (sides rounded), centred
    KV_IMAGE_FIT_NO_ENLARGE = 2,  // no side drawn longer than the picture's own; what is left is centred

    // Why the last load failed (GetLoadError).
    KV_IMAGE_LOAD_OK = 0,
    KV_IMAGE_LOAD_NO_FILE = 1,      // cannot be opened or read
    KV_IMAGE_LOAD_UNKNOWN_TYPE = 2, // not PNG, JPEG, GIF or BMP by its first bytes
    KV_IMAGE_LOAD_BAD_HEADER = 3,   // the header is cut short or makes no sense
    KV_IMAGE_LOAD_TOO_LARGE = 4,    // the declared size is above the limits
    KV_IMAGE_LOAD_BAD_DATA = 5,     // the decoder refused the data
};

// A transparent colour value that means "none".
const uint32_t KV_IMAGE_NO_TRANSPARENCY = 0xFFFFFFFFu;
// The transparent colour of skin pictures when a skin names none (magenta).
const uint32_t KV_IMAGE_DEFAULT_TRANSPARENCY = 0x00FF00FFu;

// An ARGB32 image with an optional X binding. Made empty by CreateImage;
// holds pixels once Create or a load succeeded. Deleted by its owner through
// the virtual destructor (the library that made it frees it).
class IKvImage
{
public:
    virtual ~IKvImage() {}

    // ---- creation and state ----

    // KV_IMAGE_CREATE_KEEP_PIXELS or 0 (the default); read by Create.
    virtual void SetCreateProperty(int property) = 0;
    virtual int GetCreateProperty() const = 0;
    // (Re)creates the image at width x height (1 to 32767 each), transparent
    // unless the create property keeps the pixels of an image of that size.
    // The target, when given, is remembered for PaintTo without a target
    // (display, drawable and gc may all be null: a plain off-screen image).
    // alpha says the pixels are a picture with its own transparency
    // (HasAlpha); false for a drawing buffer. Resets the clip and the
    // layouts. False (and an empty image) for a refused size.
    virtual bool Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc,
                        bool alpha) = 0;
    // Holds pixels.
    virtual bool IsReady() const = 0;
    // (0, 0, width, height); empty when not ready.
    virtual KvRect GetRect() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The target Create was given (all zero for none).
    virtual KvNativeTarget GetBinding() const = 0;
    // Whether the pixels carry transparency: set by Create's alpha flag, by a
    // loaded file with an alpha channel or a transparent colour, and by Finish.
    virtual bool HasAlpha() const = 0;

    // ---- clipping: every write below stays inside the clip rectangle ----

    // The clip becomes rect cut to the image (null: no clip).
    virtual void SetClipRect(const KvRect* rect) = 0;
    virtual void ResetClipRect() = 0;
    // The clip rectangle, or the whole image when none is set.
    virtual KvRect GetClipRect() const = 0;
    virtual bool HasClipRect() const = 0;

    // ---- drawing (colours are skin colours 0x00BBGGRR) ----

    // One pixel wide, from (x1, y1) up to but not including (x2, y2), as the
    // toolkit's LineTo does; a line of no length draws nothing.
    virtual void DrawLine(int x1, int y1, int x2, int y2, uint32_t colour, int opacity) = 0;
    // The outline of rect: top and left edges in topLeft, bottom and right
    // edges in bottomRight (the top-right and bottom-left corner pixels belong
    // to the bottom-right colour).
    virtual void Draw3dRect(const KvRect& rect, uint32_t topLeft, uint32_t bottomRight, int opacity) = 0;
    // rect blended with the colour at the opacity (255 replaces).
    virtual void FillRect(const KvRect& rect, uint32_t colour, int opacity) = 0;
    // The whole image (inside the clip) as FillRect.
    virtual void Erase(uint32_t colour, int opacity) = 0;
    // rect (null: the whole image) to transparent black, inside the clip.
    virtual void Clear(const KvRect* rect) = 0;

    // ---- pixels (0xAARRGGBB image colours, not premultiplied) ----

    // 0 outside the image.
    virtual uint32_t GetPixel(int x, int y) const = 0;
    // Replaces one pixel; nothing outside the image or the clip.
    virtual void SetPixel(int x, int y, uint32_t argb) = 0;

    // ---- this image as a source ----

    // Multiplies the alpha of every draw from this image (255: as it is).
    virtual void SetOpacity(int opacity) = 0;
    virtual int GetOpacity() const = 0;
    // KV_IMAGE_DRAW_BLEND (the default), KV_IMAGE_DRAW_COPY or
    // KV_IMAGE_DRAW_SHARP; any other value blends.
    virtual void SetDrawMode(int mode) = 0;
    virtual int GetDrawMode() const = 0;
    // source (null: the whole image) at its size, its top-left corner at
    // (x, y) of target. False when nothing could be drawn (no pixels, no
    // target, target is this image).
    virtual bool CopyTo(IKvImage* target, int x, int y, const KvRect* source) const = 0;
    // source (null: the whole image) stretched over destination of target.
    virtual bool StretchTo(IKvImage* target, const KvRect& destination, const KvRect* source) const = 0;
    // source (null: the whole image) at ratio times its size, top-left at (x, y).
    virtual bool ScaleTo(IKvImage* target, int x, int y, double ratio, const KvRect* source) const = 0;

    // ---- size and finishing ----

    // New size round(width x factor) by round(height x factor), at least 1;
    // the picture is scaled. The layouts are dropped. False for a refused size.
    virtual bool Resize(double factor) = 0;
    // KV_IMAGE_FINISH_ALPHA (4); other values do nothing. False when not ready.
    virtual bool Finish(int what) = 0;

    // ---- output to X ----

    // source (null: the whole image) onto the drawable at (x, y) with
    // XPutImage; display null means the binding given to Create. 24- and
    // 32-bit TrueColor targets take the pixels as they are, other visuals
    // get them converted. False without pixels or a target.
    virtual bool PaintTo(_XDisplay* display, unsigned long drawable, _XGC* gc, int x, int y,
                         const KvRect* source) const = 0;

    // ---- picture files: PNG, JPEG, GIF (first frame) and BMP ----

    // Replaces the pixels with the file's (on failure the image is left as
    // it was). The type comes from the first bytes, never from the name; the
    // declared size is checked before any pixel is decoded, and a picture
    // counts only when every row was decoded. Arithmetic-coded JPEGs and
    // JPEGs of more than 500 scans are refused. Pixels of the transparent
    // colour (a skin colour 0x00BBGGRR, KV_IMAGE_NO_TRANSPARENCY for none)
    // become transparent.
    virtual bool LoadFile(const wchar_t* path, uint32_t transparentColour) = 0;
    // The same over bytes in memory.
    virtual bool LoadData(const void* bytes, size_t count, uint32_t transparentColour) = 0;
    // KV_IMAGE_LOAD_...: why the last load failed (KV_IMAGE_LOAD_OK after success).
    virtual int GetLoadError() const = 0;
    // The image scaled to side x side (aspect kept, centred, transparent
    // around) as 0xAARRGGBB values row by row into pixels (side x side
    // values). False when not ready, side is not 1 to 1024 or count is short.
    virtual bool GetARGB(int side, uint32_t* pixels, size_t count) const = 0;

    // ---- skin layouts of a strip of cells side by side ----

    // A cell grid. Each cell is cellWidth x cellHeight; cell n starts at
    // x = n x cellWidth. columns and rows split the cell:
    //   "Columns": widths in pixels separated by ",", one of them may be "*"
    //              (the rest of the cell's width, the part that grows); an
    //              empty text is one growing column. Without a "*" a width
    //              left over becomes a last growing column; widths above the
    //              cell's are refused. Without any growing column the fixed
    //              ones are scaled to fill the rectangle.
    //   "Rows":    the same for heights.
    //   "Cells":   one letter a grid piece, row by row, separated by ",":
    //              S stretch, T tile both ways, H tile across and stretch
    //              down, V tile down and stretch across, N leave out. Missing
    //              letters are S, letters beyond the pieces are ignored, white
    //              space is ignored; any other letter is refused.
    // Fixed columns and rows keep their size times the ratio (shrunk in
    // proportion when they do not fit). False for a text it cannot read.
    virtual bool SetCellGrid(int cellWidth, int cellHeight, const wchar_t* columns, const wchar_t* rows,
                             const wchar_t* cells) = 0;
    // A margin layout: the 3 x 3 grid of the margins (in pixels) with the
    // KV_REGION_ flags. Margins that add up to more than the cell are refused.
    virtual bool SetMargins(int cellWidth, int cellHeight, int left, int top, int right, int bottom,
                            int regionFlags) = 0;
    // Drops the layout: the whole image is one cell that stretches.
    virtual void ResetLayout() = 0;
    // The cell size of the layout ((width, height) without one).
    virtual KvSize GetCellSize() const = 0;
    // Number of whole cells in the image (1 without a layout).
    virtual int GetCellCount() const = 0;
    // Cell n drawn over destination of target by the layout; fixed parts at
    // ratio times their size. False when n is not a cell or nothing is drawn.
    virtual bool DrawCell(IKvImage* target, const KvRect& destination, int cell, double ratio) const = 0;

    // ---- colour filters over the whole image (alpha is kept) ----

    // Adds the offsets (-255 to 255) to the channels.
    virtual void ShiftChannels(int red, int green, int blue) = 0;
    // Each channel c becomes (c - 128) x (1 + contrast) + 128 + brightness x 255,
    // kept within 0 to 255; (0, 0) changes nothing.
    virtual void AdjustBrightnessContrast(double brightness, double contrast) = 0;
    // Toward an image colour 0x00RRGGBB: each channel becomes the pixel's
    // luminance times the colour's channel / 128 (0x808080 gives grey).
    virtual void Tint(uint32_t colour) = 0;
    // The look of an inactive window: every channel halfway toward the skin
    // colour (0x00BBGGRR), rounded up.
    virtual void BlendInactive(uint32_t colour) = 0;
    // One of KV_IMAGE_FILTER_...; other values do nothing.
    virtual void ApplyFilter(int filter) = 0;

    // ---- saving ----

    // The pixels as a baseline JPEG of quality 1 to 100 (libjpeg's scale)
    // written to path. JPEG has no transparency: the pixels are laid over
    // white. A file at path is replaced only by a complete new one and keeps
    // its permission bits. False when not ready, for another quality, or
    // when encoding or writing failed.
    virtual bool SaveJPEG(const wchar_t* path, int quality) const = 0;

    // ---- added in interface version 3 ----

    // Multiplies the alpha (and, the pixels being premultiplied, the
    // colour) of rect (null: the whole image), inside the clip, by a factor
    // that runs linearly from start at its first row (vertical) or column
    // to end at its last one, each held to 0 .. 1. A rectangle one pixel
    // long takes start. The ramp is laid over rect as given, before it is
    // cut to the image and the clip. Scrolled lists fade their edges with it.
    virtual void ApplyAlphaRamp(double start, double end, bool vertical, const KvRect* rect) = 0;

    // ---- added in interface version 4: text ----

    // text laid out in font (null: the default font) inside *rect and drawn
    // in the skin colour (0x00BBGGRR; -1: black) at the opacity (0 to 255;
    // -1: opaque), clipped to *rect and the clip rectangle. The flags are the
    // KV_TEXT_ format flags; without KV_TEXT_SINGLE_LINE lines break between
    // words (inside a word longer than the width) to stay within the
    // rectangle's width. With KV_TEXT_MARKUP the
    // runs <font color="#RRGGBB" bgcolor="#RRGGBB">...</font> (either
    // attribute may be left out) take their colours; every other character,
    // a "<" or "&" included, is drawn as it is written. *rect becomes the
    // bounds of the laid-out text (it may reach past the rectangle it was;
    // an empty text gives zero width at the start of the line, one line
    // high). reserved is -1. False when not ready or rect is null.
    virtual bool DrawText(const wchar_t* text, KvRect* rect, uint32_t colour, IKvFont* font, int flags, int reserved,
                          int opacity) = 0;
    // The alpha of every pixel of rect (cut to the image and the clip) becomes
    // alpha (0 to 255), the colours staying as they are.
    virtual void SetAlphaChannel(int alpha, const KvRect& rect) = 0;

    // ---- added in interface version 5 ----

    // The whole picture drawn into rect of target as the KV_IMAGE_FIT_
    // flags say (other bits are ignored), with this image's draw mode and
    // opacity; the size-changing draw of StretchTo. Nothing is drawn outside
    // rect. False when nothing could be drawn (no pixels, no target, target
    // is this image, an empty rect).
    virtual bool DrawInto(IKvImage* target, const KvRect& rect, int flags) const = 0;
    // The colour adjustment of a highlighted look (a selected tab):
    //  - tint, applied first: a positive value is an image colour 0x00RRGGBB
    //    the picture is tinted toward (Tint); 0 and negative values keep
    //    the hues;
    //  - brightness and contrast in percent, each held to -100 .. 100:
    //    AdjustBrightnessContrast(brightness / 100, contrast / 100).
    // (0, 0, 0) changes nothing. The alpha is kept.
    virtual void AdjustColors(int brightness, int contrast, int tint) = 0;

    // ---- added in interface version 6 ----

    // The frame decoration around inner (the popup's own area): within the
    // KV_IMAGE_FRAME_ margins outside inner, a black shadow of inner moved
    // 2 pixels right and down whose alpha falls from 96 at its edge to
    // nothing 3 pixels out, blended over what is there. Nothing is drawn
    // inside inner nor outside the margins (nor outside the image and the
    // clip). False when not ready or inner is empty.
    virtual bool DrawFrameDecoration(const KvRect& inner) = 0;
    // rect filled with colours (skin colours 0x00BBGGRR) blended at the
    // opacity: each channel runs linearly between the four corners' values
    // (top-left, top-right, bottom-left, bottom-right) across and down,
    // corner pixels taking the corner colours exactly, rounded to the
    // nearest value.
    virtual void FillGradient(const KvRect& rect, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                              uint32_t bottomRight, int opacity) = 0;

protected:
    IKvImage() = default;
    IKvImage(const IKvImage&) = default;
    IKvImage& operator=(const IKvImage&) = default;
};

// The longest type name of a KvFontRecord, its terminator included.
const int KV_FONT_NAME_MAX = 256;

// A font as the toolkit's font descriptor names it: its six fields in the
// descriptor's order, copied in by the controls (the image library knows
// nothing of the toolkit). Read by IKvFontManager::CreateFontFromRecord:
//  - height: 0 is the default size (12 pixels). A negative height is a
//    character size in points, -height x 96 / 72 pixels at 96 dots an inch
//    (-9 gives the default 12 pixels). A positive height is the height of
//    one line in pixels: the face's size is chosen so that its line is that
//    high.
//  - weight: 100 to 1000 as CSS and Pango count (400 normal, 700 bold); 0 is
//    normal, other values are held to 100 .. 1000.
//  - italic: the slanted face. strikeout: kept and read back (text
//    measures the same either way).
//  - typeName: the family name (a family that is not installed gets the
//    closest one fontconfig offers). An empty name and an X logical font
//    description (a name starting with '-', as the toolkit's fallback
//    "-b&h-lucida-...") give the default family, DejaVu Sans. A longer name
//    is cut to KV_FONT_NAME_MAX - 1 characters.
//  - intraLineTrim: kept and read back unchanged; lines are laid out
//    without it.
struct KvFontRecord
{
    int32_t height = 0;
    int32_t weight = 400;
    bool italic = false;
    bool strikeout = false;
    wchar_t typeName[KV_FONT_NAME_MAX] = {};
    int32_t intraLineTrim = 0;
};

// A font of the font service. Fonts from GetScaledFont and
// CreateFontFromRecord belong to the caller, who deletes them; the default
// font belongs to the service.
class IKvFont
{
public:
    virtual ~IKvFont() {}

    // The average width of a character in pixels.
    virtual int GetAverageCharWidth() = 0;
    // The height of one line in pixels.
    virtual int GetLineHeight() = 0;
    // The family name of the face the font resolved to, as UTF-32 into
    // buffer (cut to size - 1 characters and terminated); its full length.
    virtual int GetFamilyName(wchar_t* buffer, int size) = 0;

    // ---- added in interface version 3 ----

    // The font as a record, so a control can fill a descriptor from its
    // font: a font made from a record gives that record back as it was
    // given; the default font and scaled fonts give their size as a
    // character size in points (height -9 for 12 pixels, rounded half away
    // from zero), their weight, italic flag and family. False for null.
    virtual bool GetRecord(KvFontRecord* record) = 0;

protected:
    IKvFont() = default;
};

// Text-format flags of DrawText and MeasureText; every other bit is accepted
// and ignored. The measuring reads only the line and markup flags.
enum
{
    KV_TEXT_CENTER = 0x1,           // centred horizontally
    KV_TEXT_RIGHT = 0x2,            // right-aligned
    KV_TEXT_VCENTER = 0x4,          // centred vertically
    KV_TEXT_BOTTOM = 0x8,           // at the bottom
    KV_TEXT_SINGLE_LINE = 0x100,    // one line: no wrapping, line breaks read as spaces
    // Mnemonic ampersands: "&&" shows one "&", a single "&" is not drawn and
    // underlines the character after it (a final "&" is drawn as it is).
    KV_TEXT_MNEMONIC = 0x400,
    // With KV_TEXT_SINGLE_LINE, DrawText ends a line wider than the rectangle
    // with "…" (U+2026) instead of cutting it off.
    KV_TEXT_END_ELLIPSIS = 0x8000,
    KV_TEXT_MARKUP = 0x10000,       // the <font color bgcolor> runs set their colours
    KV_TEXT_UNDERLINE = 0x400000,   // every character underlined
    // The menus' item texts: mnemonics, colour runs and vertical centring,
    // wrapped or on one line.
    KV_TEXT_MENU_WRAPPED = KV_TEXT_MARKUP | KV_TEXT_MNEMONIC | KV_TEXT_VCENTER,                     // 66564
    KV_TEXT_MENU_LINE = KV_TEXT_MARKUP | KV_TEXT_MNEMONIC | KV_TEXT_SINGLE_LINE | KV_TEXT_VCENTER,  // 66820
};

// The width limit that means "unbounded".
const int KV_TEXT_NO_LIMIT = 0x7FFFFFFF;

// The image library's text and font service (owned by the library, never
// deleted by callers). The default font is DejaVu Sans at a fixed 12 pixels,
// hinting off and 96 dots an inch, so metrics are the same on every machine
// and for every user.
class IKvFontManager
{
public:
    virtual IKvFont* GetDefaultFont() = 0;
    // The default font at sizePercent of its size and weightPercent of its
    // weight (100, 100, false: the normal font; weight 175: bold). A new font
    // owned by the caller; null for values out of range (1 to 1000 each).
    virtual IKvFont* GetScaledFont(int sizePercent, int weightPercent, bool italic) = 0;
    // The laid-out size of text in font (null: the default font). Lines break
    // at line breaks and, unless KV_TEXT_SINGLE_LINE, between words (inside a
    // word longer than the width) to stay within maxWidth pixels (KV_TEXT_NO_LIMIT: unbounded); with
    // KV_TEXT_MARKUP the <font> tags of colour runs take no room, as DrawText
    // draws them. An empty text measures one line: width 0 and the line height.
    virtual KvSize MeasureText(const wchar_t* text, IKvFont* font, int flags, int maxWidth) = 0;
    // A new font from the record (see KvFontRecord), owned by the caller;
    // null for a null record. Added in interface version 3.
    virtual IKvFont* CreateFontFromRecord(const KvFontRecord* record) = 0;

protected:
    ~IKvFontManager() = default;
};

// The application interface of the image library, answered by its export
// "GetKvImageDLL" (owned by the library).
class IKvImageApp
{
public:
    virtual int GetInterfaceVersion() = 0;                                                      // 0
    // A new empty image owned by the caller.
    virtual IKvImage* CreateImage() = 0;                                                        // 1
    // A new image with the file's pixels (see IKvImage::LoadFile), or null.
    virtual IKvImage* LoadImageFile(const wchar_t* path, uint32_t transparentColour) = 0;       // 2
    virtual IKvImage* LoadImageData(const void* bytes, size_t count, uint32_t transparentColour) = 0; // 3
    // The size a picture file declares, read from its header alone.
    virtual bool GetImageFileSize(const wchar_t* path, KvSize* size) = 0;                      // 4
    // Kept free so that later operations leave slots 7 and 9 in place.
    virtual void ReservedSlot5() = 0;                                                           // 5
    virtual void ReservedSlot6() = 0;                                                           // 6
    virtual IKvFontManager* GetFontManager() = 0;                                               // 7
    virtual void ReservedSlot8() = 0;                                                           // 8
    // Whether path is a picture this library opens (by its first bytes).
    virtual bool IsImageFile(const wchar_t* path) = 0;                                          // 9

protected:
    ~IKvImageApp() = default;
};

extern "C" {
typedef IKvImageApp* (*KvGetKvImageDLLProc)();
}
