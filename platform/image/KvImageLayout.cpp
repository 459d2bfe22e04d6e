/*
 * Divides an image cell into columns and rows and works out which source rectangle is drawn to
 * which destination rectangle. SetGrid parses texts and SetMargins takes four numbers, but both
 * end in the same spans and mode letters, so Pieces needs no separate case for either. Pieces
 * solves each axis on its own through SolveAxis and then pairs the columns with the rows. Until
 * one of the setters succeeds, or after Reset, Pieces returns nothing.
 */
#include "platform/image/KvImageLayout.h"

#include "system/IKvImage.h"

#include <cmath>
#include <cwctype>
#include <string>

namespace kvimage {

namespace {

std::wstring Trim(const std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The items of a text separated by ','; no items for a blank text.
std::vector<std::wstring> Items(const wchar_t* text)
{
    std::vector<std::wstring> items;
    const std::wstring all = Trim(text ? text : L"");
    if (all.empty())
        return items;
    size_t start = 0;
    while (true)
    {
        const size_t comma = all.find(L',', start);
        // A comma at the end or two in a row yield an empty item, which ParseSpans and ParseModes
        // both refuse: "8,,8" fails, while a blank text is valid.
        items.push_back(Trim(all.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start)));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    return items;
}

bool CellFits(int imageWidth, int imageHeight, int cellWidth, int cellHeight)
{
    return cellWidth >= 1 && cellHeight >= 1 && cellWidth <= imageWidth && cellHeight <= imageHeight;
}

} // namespace

// Turns "8,*,8" with a total of 30 into spans of 8, 14 and 8 starting at 0, 8 and 22. On success
// the spans cover the total exactly. After a failure the list may be half filled, which is why
// SetGrid passes locals.
bool KvImageLayout::ParseSpans(const wchar_t* text, int total, std::vector<Span>& spans)
{
    spans.clear();
    int used = 0;
    int growing = -1;
    for (const std::wstring& item : Items(text))
    {
        Span span;
        span.start = used;
        if (item == L"*")
        {
            if (growing >= 0)
                return false; // one growing span at most
            growing = static_cast<int>(spans.size());
            span.grows = true;
        }
        else
        {
            // Six digits at most keep value below 1,000,000, so the multiplication below cannot
            // overflow an int.
            if (item.empty() || item.size() > 6)
                return false;
            int value = 0;
            for (wchar_t c : item)
            {
                if (c < L'0' || c > L'9')
                    return false;
                value = value * 10 + (c - L'0');
            }
            if (value > total - used)
                return false;
            span.length = value;
            used += value;
        }
        spans.push_back(span);
    }
    const int rest = total - used;
    if (growing >= 0)
    {
        // The growing span takes what the fixed ones leave; those after it move.
        spans[growing].length = rest;
        for (size_t i = static_cast<size_t>(growing) + 1; i < spans.size(); ++i)
            spans[i].start += rest;
    }
    else if (rest > 0 || spans.empty())
    {
        // Without a '*' the uncovered remainder becomes a growing span of its own: "10,10" in a
        // total of 30 adds one of 10 at 20. A blank text gives one growing span for the whole
        // cell.
        Span last;
        last.start = used;
        last.length = rest;
        last.grows = true;
        spans.push_back(last);
    }
    return true;
}

// Letters count in either case. Their number is not compared with the grid: Pieces takes 'S' for
// missing ones and never reads surplus ones.
bool KvImageLayout::ParseModes(const wchar_t* text, std::vector<char>& modes)
{
    modes.clear();
    for (const std::wstring& item : Items(text))
    {
        if (item.size() != 1)
            return false;
        const wchar_t c = static_cast<wchar_t>(std::towupper(item[0]));
        if (c != L'S' && c != L'T' && c != L'H' && c != L'V' && c != L'N')
            return false;
        modes.push_back(static_cast<char>(c));
    }
    return true;
}

bool KvImageLayout::SetGrid(int imageWidth, int imageHeight, int cellWidth, int cellHeight, const wchar_t* columns,
                            const wchar_t* rows, const wchar_t* cells)
{
    if (!CellFits(imageWidth, imageHeight, cellWidth, cellHeight))
        return false;
    std::vector<Span> parsedColumns, parsedRows;
    std::vector<char> modes;
    if (!ParseSpans(columns, cellWidth, parsedColumns) || !ParseSpans(rows, cellHeight, parsedRows) ||
        !ParseModes(cells, modes))
        return false;
    m_columns.swap(parsedColumns);
    m_rows.swap(parsedRows);
    m_modes.swap(modes);
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_set = true;
    return true;
}

bool KvImageLayout::SetMargins(int imageWidth, int imageHeight, int cellWidth, int cellHeight, int left, int top,
                               int right, int bottom, int flags)
{
    // The sums are taken in 64 bits so that huge margins cannot wrap past the check. Margins that
    // meet exactly are allowed and leave a middle span of length 0.
    if (!CellFits(imageWidth, imageHeight, cellWidth, cellHeight) || left < 0 || top < 0 || right < 0 ||
        bottom < 0 || int64_t(left) + right > cellWidth || int64_t(top) + bottom > cellHeight)
        return false;
    auto three = [](int total, int first, int last) {
        std::vector<Span> spans(3);
        spans[0] = {0, first, false};
        spans[1] = {first, total - first - last, true};
        spans[2] = {total - last, last, false};
        return spans;
    };
    m_columns = three(cellWidth, left, right);
    m_rows = three(cellHeight, top, bottom);
    // The edges repeat along their length, the centre either way.
    auto mode = [](bool tileX, bool tileY) { return tileX ? (tileY ? 'T' : 'H') : (tileY ? 'V' : 'S'); };
    // Row by row, the order in which Pieces computes its index; the corners never repeat.
    m_modes = {
        'S', mode(flags & KV_REGION_B_TILE, false), 'S',
        mode(false, flags & KV_REGION_D_TILE), mode(flags & KV_REGION_E_HTILE, flags & KV_REGION_E_VTILE),
        mode(false, flags & KV_REGION_F_TILE),
        'S', mode(flags & KV_REGION_H_TILE, false), 'S',
    };
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_set = true;
    return true;
}

void KvImageLayout::Reset()
{
    m_set = false;
    m_cellWidth = m_cellHeight = 0;
    m_columns.clear();
    m_rows.clear();
    m_modes.clear();
}

// Spans of 8, 14 growing and 8 at ratio 1 over a length of 100 have 16 fixed, so the growing one
// gets 84 and the boundaries lie at start + 0, 8, 92 and 100. Over a length of 10 the fixed ones
// shrink to 5 each and the middle gets 0. Several growing spans share the rest by their source
// lengths.
std::vector<int> KvImageLayout::SolveAxis(const std::vector<Span>& spans, int start, int length, double ratio)
{
    std::vector<double> sizes(spans.size(), 0.0);
    double fixed = 0, growingSource = 0;
    int growingCount = 0;
    // A growing span with no pixels has nothing to stretch: it counts as absent.
    auto grows = [](const Span& s) { return s.grows && s.length > 0; };
    for (const Span& s : spans)
    {
        if (grows(s))
        {
            growingSource += s.length;
            ++growingCount;
        }
        else
        {
            fixed += s.length * ratio;
        }
    }
    if (growingCount == 0)
    {
        // Nothing grows: the spans are scaled to fill the length.
        double total = 0;
        for (const Span& s : spans)
            total += s.length;
        for (size_t i = 0; i < spans.size(); ++i)
            sizes[i] = total > 0 ? spans[i].length * double(length) / total : 0;
    }
    else if (fixed > length)
    {
        // The fixed spans do not fit: they shrink in proportion, the growing ones vanish.
        for (size_t i = 0; i < spans.size(); ++i)
            sizes[i] = grows(spans[i]) ? 0 : spans[i].length * ratio * double(length) / fixed;
    }
    else
    {
        const double rest = length - fixed;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            sizes[i] = grows(spans[i]) ? rest * spans[i].length / growingSource : spans[i].length * ratio;
        }
    }
    // Rounded boundaries of the running sum: no gaps and no overlaps.
    std::vector<int> bounds(spans.size() + 1, start);
    double sum = 0;
    for (size_t i = 0; i < spans.size(); ++i)
    {
        sum += sizes[i];
        // Three spans of 33.33 over 100 end at 33, 67 and 100; rounding each size alone would add
        // up to 99. The cap keeps floating-point drift from passing the end.
        bounds[i + 1] = start + static_cast<int>(std::lround(std::min(sum, double(length))));
    }
    bounds.back() = start + length;
    return bounds;
}

std::vector<LayoutPiece> KvImageLayout::Pieces(int cell, const KvRect& destination, double ratio) const
{
    std::vector<LayoutPiece> pieces;
    // Written as !(ratio > 0) so that a NaN is refused along with zero and negative ratios.
    if (!m_set || destination.IsEmpty() || !(ratio > 0))
        return pieces;
    const std::vector<int> xs = SolveAxis(m_columns, destination.left, destination.Width(), ratio);
    const std::vector<int> ys = SolveAxis(m_rows, destination.top, destination.Height(), ratio);
    // Cells stand side by side, so the number moves the source only in x: cell 2 of width 30
    // begins at 60.
    const int cellLeft = cell * m_cellWidth;
    for (size_t r = 0; r < m_rows.size(); ++r)
    {
        for (size_t c = 0; c < m_columns.size(); ++c)
        {
            const size_t index = r * m_columns.size() + c;
            const char mode = index < m_modes.size() ? m_modes[index] : 'S';
            if (mode == 'N')
                continue;
            LayoutPiece piece;
            piece.source = KvRect(cellLeft + m_columns[c].start, m_rows[r].start,
                                  cellLeft + m_columns[c].start + m_columns[c].length,
                                  m_rows[r].start + m_rows[r].length);
            piece.destination = KvRect(xs[c], ys[r], xs[c + 1], ys[r + 1]);
            // Spans of length 0 and growing spans squeezed out by SolveAxis end here.
            if (piece.source.IsEmpty() || piece.destination.IsEmpty())
                continue;
            piece.tileX = mode == 'T' || mode == 'H';
            piece.tileY = mode == 'T' || mode == 'V';
            pieces.push_back(piece);
        }
    }
    return pieces;
}

} // namespace kvimage
