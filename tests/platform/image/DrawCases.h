// Drawing cases shared by the off-screen test and the X test: each draws
// into a 16 x 12 image that starts opaque grey, and says the same on a plain
// model of the pixels, so both tests compare every pixel with what the case
// computes.
#pragma once

#include "ImageTestSupport.h"

#include <climits>
#include <functional>

namespace imagetest {

// The pixels an image must hold, as 0xAARRGGBB.
struct Canvas
{
    int width, height;
    std::vector<uint32_t> pixels;

    // Widening the width to size_t before multiplying keeps the pixel count from being computed in
    // int. Pixels lie row by row, so At and Set both index with y * width + x.
    Canvas(int w, int h, uint32_t argb) : width(w), height(h), pixels(size_t(w) * h, argb) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // There is no range check here, unlike in Set: the caller must pass a position for which
    // Inside holds.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    void Set(int x, int y, uint32_t argb)
    {
        if (Inside(x, y))
            pixels[size_t(y) * width + x] = argb;
    }
    // A skin colour at an opacity over the rectangle (cut to the canvas).
    void Fill(int left, int top, int right, int bottom, uint32_t skin, uint32_t opacity = 255)
    {
        // The loops walk the whole requested rectangle and test each position, so a huge rectangle
        // would take very long; cases with extreme coordinates state the visible part instead.
        // BlendOver yields an opaque pixel whatever was there, so results at alpha below 255 have
        // to go through Set.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Inside(x, y))
                    Set(x, y, BlendOver(At(x, y), Opaque(skin), opacity));
    }
    // Overwrites without blending, so it describes lines drawn at opacity 255.
    void Points(const std::vector<std::pair<int, int>>& points, uint32_t skin)
    {
        for (const auto& p : points)
            Set(p.first, p.second, Opaque(skin));
    }
};

// What a pixel looks like on a 24-bit window: the colour over black.
inline uint32_t OnScreen(uint32_t argb)
{
    // Each channel is scaled by alpha and rounded, and the top byte of the result stays 0. For
    // 0x80FF0000, red becomes (255 * 128 + 127) / 255 = 128, giving 0x00800000.
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((argb >> shift & 0xFF) * a + 127) / 255) << shift;
    return out;
}

// Both functions start from the same opaque grey and must perform their steps in the same order,
// because later steps may blend over earlier ones.
struct DrawCase
{
    const char* what;
    std::function<void(IKvImage&)> draw;
    std::function<void(Canvas&)> expect;
};

// The cases spell out coordinates for this size, such as 16 and 12 as right and bottom edges, so
// changing it means revising their expectations.
const int kCaseWidth = 16;
const int kCaseHeight = 12;
const uint32_t kBackground = 0x404040; // skin and image colour alike

// These hold red in the low byte, so kRed is 0x0000FF; they need Opaque before they can be
// compared with a pixel.
const uint32_t kRed = Skin(255, 0, 0);
const uint32_t kBlue = Skin(0, 0, 255);
const uint32_t kYellow = Skin(255, 255, 0);
const uint32_t kWhite = Skin(255, 255, 255);
const uint32_t kNavy = Skin(0, 0, 128);
const uint32_t kGreen = Skin(0, 200, 0);

// A 6 x 4 source: opaque red on the left half, on the right a transparent
// column and white at half alpha (values that survive premultiplication).
inline ImagePtr CopySource()
{
    ImagePtr source(CreateImage());
    source->Create(6, 4, nullptr, 0, nullptr, true);
    // CopySourceAt repeats this formula for the expectation, so the two must change together.
    Paint(*source, [](int x, int) {
        return x < 3 ? Argb(255, 255, 0, 0) : (x == 3 ? 0u : Argb(128, 255, 255, 255));
    });
    return source;
}
inline uint32_t CopySourceAt(int x, int)
{
    return x < 3 ? Argb(255, 255, 0, 0) : (x == 3 ? 0u : Argb(128, 255, 255, 255));
}

// An opaque 8 x 8 gradient, every pixel different.
inline uint32_t GradientAt(int x, int y)
{
    // With x and y up to 7 the channels reach at most 210, 210 and 114, so none spills into its
    // neighbour. Red identifies the column and green the row, which exposes a copy shifted by a
    // single pixel.
    return Argb(255, uint32_t(x * 30), uint32_t(y * 30), uint32_t(100 + x + y));
}
inline ImagePtr GradientSource()
{
    ImagePtr source(CreateImage());
    source->Create(8, 8, nullptr, 0, nullptr, false);
    Paint(*source, GradientAt);
    return source;
}

inline std::vector<DrawCase> DrawCases()
{
    return {
        {"opaque fill", [](IKvImage& i) { i.FillRect(KvRect(2, 3, 9, 7), kRed, 255); },
         [](Canvas& c) { c.Fill(2, 3, 9, 7, kRed); }},
        {"opacity 128 blends half",
         [](IKvImage& i) {
             i.FillRect(KvRect(1, 1, 15, 11), kBlue, 255);
             i.FillRect(KvRect(4, 2, 12, 10), kYellow, 128);
         },
         [](Canvas& c) {
             // In the overlap, yellow at 128 over blue gives red and green (255 * 128 + 127) / 255
             // = 128 and blue (255 * 127 + 127) / 255 = 127, so the pixel is 0xFF80807F.
             c.Fill(1, 1, 15, 11, kBlue);
             c.Fill(4, 2, 12, 10, kYellow, 128);
         }},
        {"opacity 0 draws nothing", [](IKvImage& i) { i.FillRect(KvRect(0, 0, 16, 12), kRed, 0); },
         [](Canvas&) {}},
        {"fills partly and wholly outside the image",
         [](IKvImage& i) {
             i.FillRect(KvRect(-5, -5, 4, 3), kGreen, 255);
             i.FillRect(KvRect(12, 8, 400, 400), kRed, 255);
             // The width of this rectangle does not fit in an int, and its bottom at -1 keeps it
             // wholly above the image.
             i.FillRect(KvRect(INT_MIN, INT_MIN, INT_MAX, -1), kWhite, 255);
             i.FillRect(KvRect(20, 0, 30, 5), kWhite, 255);
         },
         [](Canvas& c) {
             c.Fill(0, 0, 4, 3, kGreen);
             c.Fill(12, 8, 16, 12, kRed);
         }},
        {"a clip outside the rectangle draws nothing",
         [](IKvImage& i) {
             KvRect clip(10, 8, 16, 12);
             i.SetClipRect(&clip);
             i.FillRect(KvRect(0, 0, 6, 6), kWhite, 255);
             i.DrawLine(0, 0, 8, 0, kWhite, 255);
             // Single pixels obey the clip too: (1, 1) is inside the image but outside the clip.
             i.SetPixel(1, 1, Argb(255, 255, 255, 255));
             i.ResetClipRect();
         },
         [](Canvas&) {}},
        {"a clip cuts a fill",
         [](IKvImage& i) {
             KvRect clip(3, 3, 8, 8);
             i.SetClipRect(&clip);
             i.FillRect(KvRect(0, 0, 6, 6), kWhite, 255);
             // Erase covers the whole clip, including the part just painted white, so no white
             // remains in the expectation.
             i.Erase(kNavy, 255);
             i.ResetClipRect();
             // This lies outside the former clip, so it shows up only if the reset worked.
             i.FillRect(KvRect(14, 0, 16, 2), kRed, 255);
         },
         [](Canvas& c) {
             c.Fill(3, 3, 8, 8, kNavy);
             c.Fill(14, 0, 16, 2, kRed);
         }},
        {"a clip beyond the image is empty",
         [](IKvImage& i) {
             // An empty clip must not be taken for no clip, or the Erase would turn the whole
             // image white.
             KvRect clip(20, 20, 30, 30);
             i.SetClipRect(&clip);
             i.Erase(kWhite, 255);
             i.ResetClipRect();
         },
         [](Canvas&) {}},
        {"line end points",
         [](IKvImage& i) {
             i.DrawLine(1, 1, 6, 1, kWhite, 255);   // right, end left out
             i.DrawLine(8, 2, 8, 7, kRed, 255);     // down
             i.DrawLine(2, 4, 6, 8, kYellow, 255);  // diagonal
             i.DrawLine(14, 10, 10, 10, kBlue, 255); // leftwards
             i.DrawLine(12, 3, 12, 3, kWhite, 255); // no length
         },
         [](Canvas& c) {
             c.Points({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, kWhite);
             c.Points({{8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 6}}, kRed);
             c.Points({{2, 4}, {3, 5}, {4, 6}, {5, 7}}, kYellow);
             c.Points({{14, 10}, {13, 10}, {12, 10}, {11, 10}}, kBlue);
         }},
        {"a line far outside draws only its visible part",
         [](IKvImage& i) {
             i.DrawLine(-100000, 5, 100000, 5, kGreen, 255);
             // The distance between the ends exceeds the int range, and the line still has to pass
             // exactly through (0, 0), (1, 1) and so on.
             i.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kWhite, 255);
             i.DrawLine(3, -1000000000, 3, 1000000000, kRed, 128);
         },
         [](Canvas& c) {
             c.Fill(0, 5, 16, 6, kGreen);
             for (int d = 0; d < 12; ++d)
                 c.Set(d, d, Opaque(kWhite));
             // The red column comes last because it blends over what the other lines left: over
             // white at (3, 3) it gives 0xFFFF7F7F, over green at (3, 5) another colour.
             c.Fill(3, 0, 4, 12, kRed, 128);
         }},
        {"3D outline colours",
         [](IKvImage& i) { i.Draw3dRect(KvRect(2, 2, 10, 8), kWhite, kNavy, 255); },
         [](Canvas& c) {
             c.Fill(2, 2, 9, 3, kWhite);  // top, without the top-right corner
             c.Fill(2, 3, 3, 7, kWhite);  // left, without the bottom-left corner
             c.Fill(9, 2, 10, 8, kNavy);  // right
             c.Fill(2, 7, 9, 8, kNavy);   // bottom
         }},
        {"3D outline at half opacity blends every pixel once",
         [](IKvImage& i) { i.Draw3dRect(KvRect(1, 1, 6, 5), kWhite, kRed, 128); },
         [](Canvas& c) {
             // The four strips share no pixel: 4 + 2 + 4 + 4 = 14, the full border of a 5 x 4
             // rectangle. An overlap would blend a corner twice and change its colour.
             c.Fill(1, 1, 5, 2, kWhite, 128);
             c.Fill(1, 2, 2, 4, kWhite, 128);
             c.Fill(5, 1, 6, 5, kRed, 128);
             c.Fill(1, 4, 5, 5, kRed, 128);
         }},
        {"copy mode 1 into another image",
         [](IKvImage& i) {
             ImagePtr source = CopySource();
             source->SetDrawMode(KV_IMAGE_DRAW_COPY);
             source->CopyTo(&i, 3, 2, nullptr);
         },
         [](Canvas& c) {
             // Set stores the source values unchanged, since copy mode replaces the grey even
             // where the source is transparent.
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 6; ++x)
                     c.Set(3 + x, 2 + y, CopySourceAt(x, y));
         }},
        {"sub-rectangle copy",
         [](IKvImage& i) {
             ImagePtr source = GradientSource();
             KvRect part(2, 3, 6, 7);
             source->CopyTo(&i, 9, 1, &part);
             // Cutting two columns and rows off the source moves the destination equally, so
             // source (0, 0) lands on (2, 2) and 3 x 3 pixels remain.
             KvRect cut(-2, -2, 3, 3); // partly outside the source
             source->CopyTo(&i, 0, 0, &cut);
             source->CopyTo(&i, 14, 10, nullptr); // partly outside the target
         },
         [](Canvas& c) {
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     c.Set(9 + x, 1 + y, GradientAt(2 + x, 3 + y));
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     c.Set(2 + x, 2 + y, GradientAt(x, y));
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x)
                     c.Set(14 + x, 10 + y, GradientAt(x, y));
         }},
        {"erase at an opacity and clear to transparent",
         [](IKvImage& i) {
             i.Erase(kGreen, 64);
             KvRect hole(5, 5, 9, 8);
             i.Clear(&hole);
         },
         [](Canvas& c) {
             c.Fill(0, 0, 16, 12, kGreen, 64);
             // The hole is written with Set because Fill would make it opaque again.
             for (int y = 5; y < 8; ++y)
                 for (int x = 5; x < 9; ++x)
                     c.Set(x, y, 0);
         }},
    };
}

// The case's image: opaque grey, then the case drawn (with an optional X
// binding).
inline ImagePtr Drawn(const DrawCase& c, _XDisplay* display = nullptr, unsigned long drawable = 0,
                         _XGC* gc = nullptr)
{
    ImagePtr image(CreateImage());
    if (!image || !image->Create(kCaseWidth, kCaseHeight, display, drawable, gc, false))
        return nullptr;
    // A created image starts transparent, so the grey must be laid down before the case draws;
    // Expected starts from the same value.
    image->Erase(kBackground, 255);
    c.draw(*image);
    return image;
}

inline Canvas Expected(const DrawCase& c)
{
    Canvas canvas(kCaseWidth, kCaseHeight, 0xFF404040u);
    c.expect(canvas);
    return canvas;
}

} // namespace imagetest
