/*
 * Draws on and filters 32-bit pixels in place, through a view that holds just a pointer and sizes.
 * Blended fills, gradients, shadows and lines end in BlendPixel, which mixes straight into the
 * premultiplied values. The colour filters go through ForEachColour, which turns a pixel into
 * plain channels, runs a callback on them, clamps the results and converts back. RampAlpha takes
 * neither route, as it scales the stored channels directly. No state is kept between calls, and
 * areas are not checked against the buffer here, so they must be cut to it beforehand.
 */
#include "platform/image/KvPixels.h"

#include "system/IKvImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

namespace kvimage {

namespace {

static_assert(sizeof(wchar_t) == sizeof(uint32_t), "a row of pixels is filled as wide characters");

// count pixels from row on set to value: the C library's vector fill, as
// wchar_t is a 32-bit unit here (a plain loop is stored pixel by pixel).
inline void FillPixels(uint32_t* row, int count, uint32_t value)
{
    // The count must not be negative, as the cast to size_t would make it huge; FillArea returns
    // on an empty area before it gets here.
    wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(value), static_cast<size_t>(count));
}

inline uint32_t Channel(uint32_t pixel, int shift)
{
    return pixel >> shift & 0xFFu;
}

// The pixel with f applied to its red, green and blue; alpha kept.
template <typename F>
inline uint32_t MapColour(uint32_t pixel, F f)
{
    // f must return 0 to 255: a larger result would spill into the channel above it.
    return (pixel & 0xFF000000u) | f(Channel(pixel, 16)) << 16 | f(Channel(pixel, 8)) << 8 | f(Channel(pixel, 0));
}

inline uint32_t Mix(uint32_t source, uint32_t old, uint32_t opacity)
{
    // Adding 127 rounds to the nearest value. The opacity must be at most 255, or the unsigned 255
    // - opacity wraps. With source 200, old 100 and opacity 128: (25600 + 12700 + 127) / 255 =
    // 150.
    return (source * opacity + old * (255 - opacity) + 127) / 255;
}

inline int Clamp255(long value)
{
    // Takes a long so that an lround result is clamped before it is narrowed to int.
    return static_cast<int>(std::min(255L, std::max(0L, value)));
}

inline uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b)
{
    // The weights add up to 1000, so a grey keeps its value; pure red 255 gives (76245 + 500) /
    // 1000 = 76.
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

inline void BlendPixel(uint32_t& pixel, uint32_t rgb, uint32_t opacity)
{
    // At full opacity the old pixel has no share in the result, so it is replaced without the four
    // divisions.
    if (opacity >= 255)
    {
        pixel = 0xFF000000u | rgb;
        return;
    }
    // The colour is opaque, so its premultiplied channels equal its plain ones and can be mixed
    // with the stored pixel as they are. Alpha is mixed toward 255 in the same way, which keeps
    // the result premultiplied.
    pixel = Mix(255, Channel(pixel, 24), opacity) << 24 | Mix(Channel(rgb, 16), Channel(pixel, 16), opacity) << 16 |
            Mix(Channel(rgb, 8), Channel(pixel, 8), opacity) << 8 | Mix(Channel(rgb, 0), Channel(pixel, 0), opacity);
}

// Runs f(r, g, b) on the unpremultiplied channels of every visible pixel;
// f changes them in place.
template <typename F>
void ForEachColour(const PixelView& view, F f)
{
    for (int y = 0; y < view.height; ++y)
    {
        uint32_t* row = view.Row(y);
        for (int x = 0; x < view.width; ++x)
        {
            const uint32_t pixel = row[x];
            // With alpha 0 there is no colour to recover, and Premultiply would return 0 whatever
            // f did.
            if (!(pixel >> 24))
                continue;
            const uint32_t plain = Unpremultiply(pixel);
            int r = static_cast<int>(Channel(plain, 16));
            int g = static_cast<int>(Channel(plain, 8));
            int b = static_cast<int>(Channel(plain, 0));
            f(r, g, b);
            // f may leave values outside 0 to 255; the clamp here keeps them from running into
            // neighbouring channels. If f changes nothing, the pixel comes back exactly as stored,
            // provided none of its channels exceeded its alpha.
            row[x] = Premultiply((plain & 0xFF000000u) | static_cast<uint32_t>(Clamp255(r)) << 16 |
                                 static_cast<uint32_t>(Clamp255(g)) << 8 | static_cast<uint32_t>(Clamp255(b)));
        }
    }
}

} // namespace

uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    // Opaque pixels are the same in both forms, and every fully transparent one becomes 0,
    // whatever colour it carried.
    if (a == 255 || a == 0)
        return a ? argb : 0;
    return MapColour(argb, [a](uint32_t c) { return (c * a + 127) / 255; });
}

uint32_t Unpremultiply(uint32_t pixel)
{
    const uint32_t a = pixel >> 24;
    // The alpha 0 case also keeps the division below from dividing by zero.
    if (a == 255 || a == 0)
        return a ? pixel : 0;
    // Adding a / 2 rounds to nearest: alpha 128 with a stored 64 gives (16320 + 64) / 128 = 128.
    // The limit of 255 matters for a channel stored larger than its alpha, which would otherwise
    // overflow its byte in MapColour.
    return MapColour(pixel, [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); });
}

void FillArea(const PixelView& view, const KvRect& area, uint32_t rgb, int opacity)
{
    if (opacity <= 0 || area.IsEmpty())
        return;
    const uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
    // BlendPixel and the opaque fill OR the colour under an alpha byte, so stray high bits are
    // dropped first.
    rgb &= 0xFFFFFFu;
    for (int y = area.top; y < area.bottom; ++y)
    {
        uint32_t* row = view.Row(y);
        // Opaque fills replace the pixels: a plain fill, as drawn windows
        // repaint their whole area with them.
        if (alpha == 255)
        {
            FillPixels(row + area.left, area.Width(), 0xFF000000u | rgb);
            continue;
        }
        for (int x = area.left; x < area.right; ++x)
            BlendPixel(row[x], rgb, alpha);
    }
}

void FillGradientArea(const PixelView& view, const KvRect& area, const KvRect& rect, const uint32_t corners[4],
                      int opacity)
{
    if (opacity <= 0 || area.IsEmpty() || rect.IsEmpty())
        return;
    const uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
    // Spans count steps between pixels, so the last column and row land exactly on 1. A rect one
    // pixel wide would give a span of 0; holding it at 1 avoids the division by zero and uses the
    // left corners.
    const double spanX = std::max(1, rect.Width() - 1);
    const double spanY = std::max(1, rect.Height() - 1);
    for (int y = area.top; y < area.bottom; ++y)
    {
        // Positions are measured from rect and not from area, so a partial repaint gets the same
        // colours as a full one.
        const double v = (y - rect.top) / spanY;
        uint32_t* row = view.Row(y);
        for (int x = area.left; x < area.right; ++x)
        {
            const double u = (x - rect.left) / spanX;
            uint32_t rgb = 0;
            for (int shift : {16, 8, 0})
            {
                // Mixes along the top and bottom edges by u, then between the two by v. With u =
                // 0.5, corner channels 0 and 200 give 100 on that edge.
                const double top = Channel(corners[0], shift) * (1 - u) + Channel(corners[1], shift) * u;
                const double bottom = Channel(corners[2], shift) * (1 - u) + Channel(corners[3], shift) * u;
                rgb |= uint32_t(Clamp255(std::lround(top * (1 - v) + bottom * v))) << shift;
            }
            BlendPixel(row[x], rgb, alpha);
        }
    }
}

void DrawShadowArea(const PixelView& view, const KvRect& area, const KvRect& inner, const KvRect& shadow)
{
    for (int y = area.top; y < area.bottom; ++y)
    {
        uint32_t* row = view.Row(y);
        for (int x = area.left; x < area.right; ++x)
        {
            if (inner.Contains(x, y))
                continue;
            // The right and bottom edges are exclusive, hence the + 1: with shadow.right at 20,
            // column 20 is at distance 1, and column 19 at 0.
            const int dx = x < shadow.left ? shadow.left - x : (x >= shadow.right ? x - shadow.right + 1 : 0);
            const int dy = y < shadow.top ? shadow.top - y : (y >= shadow.bottom ? y - shadow.bottom + 1 : 0);
            // Taking the larger of the two distances makes the fading bands square at the corners.
            // Alpha goes 96, 64, 32 for distances 0, 1, 2 and reaches 0 at 3, where nothing is
            // drawn.
            const int distance = std::max(dx, dy);
            const int alpha = 96 - 32 * distance;
            if (alpha > 0)
                BlendPixel(row[x], 0, uint32_t(alpha));
        }
    }
}

void ClearArea(const PixelView& view, const KvRect& area)
{
    // Zero bytes are a fully transparent pixel in premultiplied form, so the rows can be cleared
    // bytewise.
    for (int y = area.top; y < area.bottom; ++y)
        memset(view.Row(y) + area.left, 0, static_cast<size_t>(area.Width()) * 4);
}

void DrawLinePixels(const PixelView& view, const KvRect& clip, int x1, int y1, int x2, int y2, uint32_t rgb,
                    int opacity)
{
    // Returning for equal end points also guarantees that major is at least 1, which the division
    // in the loop relies on.
    if (opacity <= 0 || clip.IsEmpty() || (x1 == x2 && y1 == y2))
        return;
    const uint32_t alpha = static_cast<uint32_t>(std::min(opacity, 255));
    rgb &= 0xFFFFFFu;
    // Step i along the longer axis; the other coordinate is i x minor / major
    // rounded half up. The closed form lets the steps be limited to the clip
    // at once, so a line of any length costs at most the clip's size.
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t start = xMajor ? x1 : y1;
    const int64_t minorStart = xMajor ? y1 : x1;
    const int64_t low = xMajor ? clip.left : clip.top;
    const int64_t high = xMajor ? clip.right : clip.bottom; // exclusive
    // Steps i in [0, major) whose major coordinate start + i x step lies in [low, high).
    int64_t first, last;
    if (majorStep > 0)
    {
        // Going right from x1 = -10 with a clip of 0 to 100 and major 1000, first is 10 and last
        // is min(999, 109) = 109. A line that misses the clip along this axis ends up with first
        // above last, and the loop does not run.
        first = std::max<int64_t>(0, low - start);
        last = std::min<int64_t>(major - 1, high - 1 - start);
    }
    else
    {
        // Running backwards, the clip is entered at its high edge: from 150 with high = 100, first
        // is 51, which lands on 99.
        first = std::max<int64_t>(0, start - (high - 1));
        last = std::min<int64_t>(major - 1, start - low);
    }
    for (int64_t i = first; i <= last; ++i)
    {
        // The product can pass 64 bits, as i and minor may both come close to 2^32. From (0, 0) to
        // (4, 2), steps 0 to 3 give minor offsets 0, 1, 1, 2.
        const __int128 scaled = (__int128(2) * i * minor + major) / (__int128(2) * major);
        const int64_t a = start + i * majorStep;
        const int64_t b = minorStart + static_cast<int64_t>(scaled) * minorStep;
        const int64_t x = xMajor ? a : b;
        const int64_t y = xMajor ? b : a;
        // The step range limits only the longer axis; the other coordinate can still fall outside
        // the clip.
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            BlendPixel(view.Row(static_cast<int>(y))[x], rgb, alpha);
    }
}

void ShiftChannels(const PixelView& view, int red, int green, int blue)
{
    // The sums may leave 0 to 255, as ForEachColour clamps them afterwards.
    ForEachColour(view, [=](int& r, int& g, int& b) {
        r += red;
        g += green;
        b += blue;
    });
}

void AdjustBrightnessContrast(const PixelView& view, double brightness, double contrast)
{
    // With both values practically zero the table would map each channel to itself, so the whole
    // pass is spared.
    if (std::fabs(brightness) < 1e-9 && std::fabs(contrast) < 1e-9)
        return;
    int table[256];
    // Contrast stretches around 128, brightness then shifts by a share of 255: contrast 0.5 takes
    // 64 to -96 + 128 = 32. The table covers every index, since ForEachColour hands over channels
    // of 0 to 255.
    for (int c = 0; c < 256; ++c)
        table[c] = Clamp255(std::lround((c - 128) * (1.0 + contrast) + 128 + brightness * 255));
    ForEachColour(view, [&](int& r, int& g, int& b) {
        r = table[r];
        g = table[g];
        b = table[b];
    });
}

void Tint(const PixelView& view, uint32_t rgb)
{
    const uint32_t tr = Channel(rgb, 16), tg = Channel(rgb, 8), tb = Channel(rgb, 0);
    // The pixel's own hue is dropped and its luminance scaled by each tint channel. A tint of 128
    // keeps the luminance; with luminance 100, a tint of 192 gives (19200 + 64) / 128 = 150.
    // Larger results are clamped afterwards.
    ForEachColour(view, [=](int& r, int& g, int& b) {
        const uint32_t l = Luminance(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
        r = static_cast<int>((l * tr + 64) / 128);
        g = static_cast<int>((l * tg + 64) / 128);
        b = static_cast<int>((l * tb + 64) / 128);
    });
}

void BlendToward(const PixelView& view, uint32_t rgb)
{
    const int tr = static_cast<int>(Channel(rgb, 16)), tg = static_cast<int>(Channel(rgb, 8)),
              tb = static_cast<int>(Channel(rgb, 0));
    ForEachColour(view, [=](int& r, int& g, int& b) {
        // The + 1 rounds halves up: 10 and 21 give 16.
        r = (r + tr + 1) / 2;
        g = (g + tg + 1) / 2;
        b = (b + tb + 1) / 2;
    });
}

void ApplyFilter(const PixelView& view, int filter)
{
    switch (filter)
    {
    case KV_IMAGE_FILTER_GREY:
        ForEachColour(view, [](int& r, int& g, int& b) {
            r = g = b = static_cast<int>(
                Luminance(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b)));
        });
        break;
    case KV_IMAGE_FILTER_INVERT:
        ForEachColour(view, [](int& r, int& g, int& b) {
            r = 255 - r;
            g = 255 - g;
            b = 255 - b;
        });
        break;
    case KV_IMAGE_FILTER_SEPIA:
        ForEachColour(view, [](int& r, int& g, int& b) {
            // Copies are needed because r and g are overwritten before the later sums read them.
            // Bright pixels can exceed 255 (white gives about 344 for red) and are clamped later.
            const double R = r, G = g, B = b;
            r = static_cast<int>(std::lround(0.393 * R + 0.769 * G + 0.189 * B));
            g = static_cast<int>(std::lround(0.349 * R + 0.686 * G + 0.168 * B));
            b = static_cast<int>(std::lround(0.272 * R + 0.534 * G + 0.131 * B));
        });
        break;
    case KV_IMAGE_FILTER_HIGH_CONTRAST:
        ForEachColour(view, [](int& r, int& g, int& b) {
            // The threshold sees plain values, so a half-transparent pixel is judged by its real
            // colour and not by its darker stored one.
            r = r < 128 ? 0 : 255;
            g = g < 128 ? 0 : 255;
            b = b < 128 ? 0 : 255;
        });
        break;
    default:
        // An unknown filter number leaves the pixels untouched.
        break;
    }
}

void RampAlpha(const PixelView& view, const KvRect& area, const KvRect& ramp, double start, double end,
               bool vertical)
{
    // Written so that a NaN fails both comparisons and becomes 0.
    auto held = [](double f) { return f > 1.0 ? 1.0 : (f > 0.0 ? f : 0.0); };
    start = held(start);
    end = held(end);
    const int64_t steps = int64_t(vertical ? ramp.Height() : ramp.Width()) - 1;
    const int64_t from = vertical ? ramp.top : ramp.left;
    // The factor at a row or column in 8-bit fixed point (256 is 1).
    auto factorAt = [&](int at) {
        // For five rows starting at 10, from 1 to 0, row 12 has t = 0.5 and a factor of 128. A
        // single step would divide by zero, so t stays 0 there.
        const double t = steps > 0 ? double(int64_t(at) - from) / double(steps) : 0.0;
        return uint32_t(std::lround(held(start + (end - start) * t) * 256.0));
    };
    // Premultiplied: every channel scales alike; two channels per multiply.
    auto scale = [](uint32_t p, uint32_t f) {
        // The factor must not exceed 256: 255 x 256 + 128 still fits in 16 bits, so the lower
        // channel never carries into the upper one. A channel of 255 at factor 128 gives 32768 >>
        // 8 = 128.
        const uint32_t rb = ((p & 0x00FF00FFu) * f + 0x00800080u) >> 8 & 0x00FF00FFu;
        // Alpha and green were shifted down before the multiply, so their results already sit in
        // their own bytes and need no shift back.
        const uint32_t ag = ((p >> 8 & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
        return rb | ag;
    };
    if (vertical)
    {
        for (int y = area.top; y < area.bottom; ++y)
        {
            uint32_t* row = view.Row(y);
            const uint32_t f = factorAt(y);
            if (f == 256)
                continue;
            for (int x = area.left; x < area.right; ++x)
                row[x] = scale(row[x], f);
        }
        return;
    }
    // Across a row the factor depends only on the column, so it is worked out once per column and
    // reused for every row.
    std::vector<uint32_t> columns;
    for (int x = area.left; x < area.right; ++x)
        columns.push_back(factorAt(x));
    for (int y = area.top; y < area.bottom; ++y)
    {
        uint32_t* row = view.Row(y) + area.left;
        for (size_t i = 0; i < columns.size(); ++i)
            row[i] = scale(row[i], columns[i]);
    }
}

bool HasTransparentPixel(const PixelView& view)
{
    // Stops at the first pixel found; a view without pixels answers false.
    for (int y = 0; y < view.height; ++y)
    {
        const uint32_t* row = view.Row(y);
        for (int x = 0; x < view.width; ++x)
        {
            if ((row[x] >> 24) != 255)
                return true;
        }
    }
    return false;
}

} // namespace kvimage
