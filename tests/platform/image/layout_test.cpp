// Skin layouts: margin layouts drawn at several sizes keep their corners
// pixel for pixel and stretch or tile edges and centre as their flags say;
// a cell of a strip lands in its rectangle at a ratio; cell grids read their
// texts and draw each piece as its letter says.
#include "ImageTestSupport.h"

#include <cmath>

using namespace imagetest;

namespace {

const uint32_t kMarker = 0xFF123456u;

class LayoutTest : public ImageTest
{
protected:
    // A target filled with the marker colour.
    static ImagePtr Target(int width, int height)
    {
        ImagePtr target = NewImage(width, height);
        Paint(*target, [](int, int) { return kMarker; });
        return target;
    }
};

// The 12 x 12 margin cell (margins 3): every corner pixel is its own colour;
// edges and centre are two halves along their length, varying across it.
const int kCell = 12, kMargin = 3;
uint32_t MarginCellAt(int x, int y)
{
    const int column = x < kMargin ? 0 : (x < kCell - kMargin ? 1 : 2);
    const int row = y < kMargin ? 0 : (y < kCell - kMargin ? 1 : 2);
    const uint32_t region = uint32_t(row * 3 + column);
    if (column != 1 && row != 1)
        return Argb(255, 20 + uint32_t(x) * 18, 20 + uint32_t(y) * 18, region * 25);
    // Along a stretching axis the picture is two halves; across, each pixel differs.
    const uint32_t halfX = column == 1 ? (x < kCell / 2 ? 0u : 1u) : uint32_t(x);
    const uint32_t halfY = row == 1 ? (y < kCell / 2 ? 0u : 1u) : uint32_t(y);
    return Argb(255, 100 + halfX * 40, 60 + halfY * 40, 200 + region * 5);
}

// One axis of the margin layout: which source pixel(s) a destination pixel
// shows. Fixed parts and tiles give one; a stretch gives the two it mixes.
struct Source
{
    int low, high;
};
Source SourceOf(int d, int length, bool tile)
{
    const int middle = kCell - 2 * kMargin;
    if (d < kMargin)
        return {d, d};
    if (d >= length - kMargin)
        return {d - (length - kMargin) + kCell - kMargin, d - (length - kMargin) + kCell - kMargin};
    const int offset = d - kMargin;
    if (tile)
        return {kMargin + offset % middle, kMargin + offset % middle};
    const double s = (offset + 0.5) * middle / double(length - 2 * kMargin) - 0.5;
    const int low = std::max(0, int(std::floor(s))), high = std::min(middle - 1, int(std::ceil(s)));
    return {kMargin + low, kMargin + high};
}

TEST_F(LayoutTest, MarginLayoutsKeepCornersAndStretchOrTileAsTheFlagsSay)
{
    ImagePtr cell = NewImage(kCell, kCell);
    Paint(*cell, MarginCellAt);
    const struct
    {
        const char* what;
        int flags;
        bool tileB, tileH, tileD, tileF, tileEX, tileEY;
    } modes[] = {
        {"no flags: everything stretches", 0, false, false, false, false, false, false},
        {"stretch flags", KV_REGION_B_STRETCH | KV_REGION_D_STRETCH | KV_REGION_E_HSTRETCH | KV_REGION_E_VSTRETCH,
         false, false, false, false, false, false},
        {"every tile flag",
         KV_REGION_B_TILE | KV_REGION_H_TILE | KV_REGION_D_TILE | KV_REGION_F_TILE | KV_REGION_E_HTILE |
             KV_REGION_E_VTILE,
         true, true, true, true, true, true},
        {"top edge and centre across tile", KV_REGION_B_TILE | KV_REGION_E_HTILE, true, false, false, false, true,
         false},
        {"sides and centre down tile", KV_REGION_D_TILE | KV_REGION_F_TILE | KV_REGION_E_VTILE, false, false, true,
         true, false, true},
    };
    const KvSize sizes[] = {{12, 12}, {30, 20}, {47, 33}};
    for (const auto& m : modes)
    {
        ASSERT_TRUE(cell->SetMargins(kCell, kCell, kMargin, kMargin, kMargin, kMargin, m.flags)) << m.what;
        for (const KvSize& size : sizes)
        {
            ImagePtr target = Target(size.cx + 10, size.cy + 8);
            ASSERT_TRUE(cell->DrawCell(target.get(), KvRect(KvPoint(5, 4), size), 0, 1.0)) << m.what;
            int checked = 0, wrong = 0;
            for (int y = 0; y < target->GetHeight(); ++y)
            {
                for (int x = 0; x < target->GetWidth(); ++x)
                {
                    const int dx = x - 5, dy = y - 4;
                    if (dx < 0 || dy < 0 || dx >= size.cx || dy >= size.cy)
                    {
                        wrong += target->GetPixel(x, y) != kMarker;
                        continue;
                    }
                    const bool midX = dx >= kMargin && dx < size.cx - kMargin;
                    const bool midY = dy >= kMargin && dy < size.cy - kMargin;
                    // The region's tile flag along each axis.
                    const bool tileX = midX && (midY ? m.tileEX : (dy < kMargin ? m.tileB : m.tileH));
                    const bool tileY = midY && (midX ? m.tileEY : (dx < kMargin ? m.tileD : m.tileF));
                    const Source sx = SourceOf(dx, size.cx, tileX), sy = SourceOf(dy, size.cy, tileY);
                    const uint32_t want = MarginCellAt(sx.low, sy.low);
                    if (MarginCellAt(sx.high, sy.low) != want || MarginCellAt(sx.low, sy.high) != want ||
                        MarginCellAt(sx.high, sy.high) != want)
                        continue; // a stretch between two source colours: no single right value
                    ++checked;
                    if (target->GetPixel(x, y) != want && wrong++ < 3)
                        ADD_FAILURE() << m.what << " at " << size.cx << "x" << size.cy << ": (" << dx << ", " << dy
                                      << ") is " << Hex(target->GetPixel(x, y)) << ", expected " << Hex(want);
                }
            }
            EXPECT_EQ(wrong, 0) << m.what << " at " << size.cx << "x" << size.cy;
            EXPECT_GT(checked, size.cx * size.cy * 2 / 3) << m.what << " at " << size.cx << "x" << size.cy;
        }
    }
}

TEST_F(LayoutTest, MarginsShrinkWhenTheRectangleIsSmallerThanThey)
{
    // Solid regions: the frame one colour, the centre another.
    ImagePtr cell = NewImage(20, 10);
    Paint(*cell, [](int x, int y) { return x < 4 || x >= 16 || y < 4 || y >= 6 ? 0xFFFF0000u : 0xFF0000FFu; });
    ASSERT_TRUE(cell->SetMargins(20, 10, 4, 4, 4, 4, 0));
    const struct
    {
        const char* what;
        KvRect destination;
        double ratio;
        int frame; // the width of the frame drawn
    } cases[] = {
        {"ratio 0.5 halves the margins", KvRect(0, 0, 30, 16), 0.5, 2},
        {"smaller than the margins: they shrink in proportion", KvRect(0, 0, 4, 4), 1.0, 2},
        {"ratio 2 doubles them", KvRect(0, 0, 30, 20), 2.0, 8},
    };
    for (const auto& c : cases)
    {
        ImagePtr target = Target(c.destination.right, c.destination.bottom);
        ASSERT_TRUE(cell->DrawCell(target.get(), c.destination, 0, c.ratio)) << c.what;
        for (int y = 0; y < c.destination.bottom; ++y)
        {
            for (int x = 0; x < c.destination.right; ++x)
            {
                const bool frame = x < c.frame || y < c.frame || x >= c.destination.right - c.frame ||
                                   y >= c.destination.bottom - c.frame;
                ASSERT_EQ(target->GetPixel(x, y), frame ? 0xFFFF0000u : 0xFF0000FFu)
                    << c.what << " (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(LayoutTest, CellNOfAStripLandsInItsRectangleAtHalfRatio)
{
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    ImagePtr strip = NewImage(80, 10);
    Paint(*strip, [&](int x, int) { return colours[x / 20]; });
    ASSERT_TRUE(strip->SetMargins(20, 10, 0, 0, 0, 0, 0));
    EXPECT_EQ(strip->GetCellCount(), 4);
    EXPECT_EQ(strip->GetCellSize(), KvSize(20, 10));
    const KvRect place(7, 3, 17, 8); // 10 x 5: the cell at ratio 0.5
    for (int n = 0; n < 4; ++n)
    {
        ImagePtr target = Target(24, 12);
        ASSERT_TRUE(strip->DrawCell(target.get(), place, n, 0.5)) << n;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(target->GetPixel(x, y), place.Contains(x, y) ? colours[n] : kMarker)
                    << "cell " << n << " (" << x << ", " << y << ")";
    }
    ImagePtr target = Target(24, 12);
    for (int n : {-1, 4, 1000})
        EXPECT_FALSE(strip->DrawCell(target.get(), place, n, 0.5)) << n;
    EXPECT_FALSE(strip->DrawCell(target.get(), KvRect(5, 5, 5, 9), 0, 0.5)); // empty
    EXPECT_FALSE(strip->DrawCell(target.get(), place, 0, 0.0));
    EXPECT_FALSE(strip->DrawCell(strip.get(), place, 0, 1.0)); // never into itself
    EXPECT_EQ(PixelsOf(*target), PixelsOf(*Target(24, 12)));

    strip->ResetLayout();
    EXPECT_EQ(strip->GetCellCount(), 1);
    EXPECT_EQ(strip->GetCellSize(), KvSize(80, 10));
}

TEST_F(LayoutTest, CellGridTextsAreReadOrRefused)
{
    ImagePtr image = NewImage(40, 10);
    const struct
    {
        const wchar_t *columns, *rows, *cells;
        int cellWidth, cellHeight;
        bool read;
    } cases[] = {
        {L"", L"", L"", 10, 10, true},
        {L"2,*,3", L"4, *", L"S,T,H,V,N,s", 10, 10, true},
        {L" 2 , * , 3 ", L"*", L"t , h", 10, 10, true},
        {L"4,4", L"10", L"", 10, 10, true},        // the rest becomes a growing column
        {L"10", L"", L"S,S,S,S,S,S,S,S,S", 10, 10, true}, // extra letters are ignored
        {L"2,*,*", L"", L"", 10, 10, false},        // two growing columns
        {L"a", L"", L"", 10, 10, false},
        {L"2,,3", L"", L"", 10, 10, false},
        {L"-1", L"", L"", 10, 10, false},
        {L"11", L"", L"", 10, 10, false},           // wider than the cell
        {L"6,6", L"", L"", 10, 10, false},
        {L"99999999999", L"", L"", 10, 10, false},
        {L"", L"", L"X", 10, 10, false},
        {L"", L"", L"ST", 10, 10, false},
        {L"", L"", L"", 0, 10, false},
        {L"", L"", L"", 41, 10, false},              // larger than the image
        {L"", L"", L"", 10, 11, false},
        {nullptr, nullptr, nullptr, 10, 10, true},
    };
    for (const auto& c : cases)
    {
        image->ResetLayout();
        EXPECT_EQ(image->SetCellGrid(c.cellWidth, c.cellHeight, c.columns, c.rows, c.cells), c.read)
            << (c.columns ? std::string(c.columns, c.columns + wcslen(c.columns)) : "null") << " / "
            << (c.cells ? std::string(c.cells, c.cells + wcslen(c.cells)) : "null");
        EXPECT_EQ(image->GetCellCount(), c.read ? 40 / c.cellWidth : 1);
    }
    const struct
    {
        int left, top, right, bottom;
        bool read;
    } margins[] = {{0, 0, 0, 0, true}, {5, 5, 5, 5, true}, {6, 0, 5, 0, false}, {-1, 0, 0, 0, false}};
    for (const auto& m : margins)
        EXPECT_EQ(image->SetMargins(10, 10, m.left, m.top, m.right, m.bottom, 0), m.read) << m.left << "," << m.right;
}

TEST_F(LayoutTest, CellGridPiecesStretchTileOrStayOut)
{
    // A cell of 8 x 4: columns 2 | 4 | 2. Left varies across only, the middle
    // is a 4 x 4 pattern with every pixel different, the right one colour.
    ImagePtr image = NewImage(8, 4);
    Paint(*image, [](int x, int y) {
        if (x < 2)
            return Argb(255, 50 + uint32_t(x) * 100, 0, 0);
        if (x < 6)
            return Argb(255, 0, 40 + uint32_t(x - 2) * 50, 40 + uint32_t(y) * 50);
        return 0xFFFFFFFFu;
    });
    ASSERT_TRUE(image->SetCellGrid(8, 4, L"2,*,2", L"", L"V,T,N"));
    ImagePtr target = Target(16, 10);
    const KvRect destination(1, 1, 15, 9); // 14 x 8
    ASSERT_TRUE(image->DrawCell(target.get(), destination, 0, 1.0));
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            uint32_t want = kMarker;
            const int dx = x - 1, dy = y - 1;
            if (destination.Contains(x, y) && dx < 2)
                want = image->GetPixel(dx, dy % 4); // tiled down
            else if (destination.Contains(x, y) && dx < 12)
                want = image->GetPixel(2 + (dx - 2) % 4, dy % 4); // tiled both ways
            ASSERT_EQ(target->GetPixel(x, y), want) << "(" << x << ", " << y << ")"; // the right column stays out
        }
    }

    // Without a growing column the fixed ones share the width in proportion.
    ImagePtr halves = NewImage(8, 2);
    Paint(*halves, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF00FF00u; });
    ASSERT_TRUE(halves->SetCellGrid(8, 2, L"4,4", L"2", L""));
    ImagePtr wide = Target(20, 6);
    ASSERT_TRUE(halves->DrawCell(wide.get(), KvRect(2, 1, 18, 5), 0, 1.0));
    for (int x = 2; x < 18; ++x)
        EXPECT_EQ(wide->GetPixel(x, 2), x < 10 ? 0xFFFF0000u : 0xFF00FF00u) << x;
}

} // namespace
