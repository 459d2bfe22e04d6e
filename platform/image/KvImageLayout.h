// The skin layouts of an image strip: a cell grid read from the "Columns",
// "Rows" and "Cells" texts, or a margin layout (3 x 3 regions with the
// REGION flags), and the pieces that drawing one cell into a rectangle at a
// ratio needs. Pure geometry: no pixels.
#pragma once

#include "core/KvRect.h"

#include <vector>

namespace kvimage {

// One piece of a cell: where it comes from in the image, where it goes, and
// along which axes it repeats instead of stretching.
struct LayoutPiece
{
    KvRect source;
    KvRect destination;
    bool tileX = false;
    bool tileY = false;
};

class KvImageLayout
{
public:
    // False (and the layout unchanged) for a text it cannot read or a cell
    // that does not fit the image of imageWidth x imageHeight.
    bool SetGrid(int imageWidth, int imageHeight, int cellWidth, int cellHeight, const wchar_t* columns,
                 const wchar_t* rows, const wchar_t* cells);
    bool SetMargins(int imageWidth, int imageHeight, int cellWidth, int cellHeight, int left, int top, int right,
                    int bottom, int regionFlags);
    void Reset();

    bool IsSet() const { return m_set; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }

    // The pieces of cell n of an image laid out like this, drawn over
    // destination with fixed parts at ratio times their size. Pieces with no
    // area are left out.
    std::vector<LayoutPiece> Pieces(int cell, const KvRect& destination, double ratio) const;

private:
    // One column or row of the grid, in the cell's pixels.
    struct Span
    {
        int start = 0;
        int length = 0;
        bool grows = false;
    };
    // The destination boundaries along one axis: spans + 1 values, the last
    // one start + length.
    static std::vector<int> SolveAxis(const std::vector<Span>& spans, int start, int length, double ratio);
    static bool ParseSpans(const wchar_t* text, int total, std::vector<Span>& spans);
    static bool ParseModes(const wchar_t* text, std::vector<char>& modes);

    bool m_set = false;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    std::vector<Span> m_columns;
    std::vector<Span> m_rows;
    // One of 'S', 'T', 'H', 'V', 'N' a piece, row by row (missing: 'S').
    std::vector<char> m_modes;
};

} // namespace kvimage
