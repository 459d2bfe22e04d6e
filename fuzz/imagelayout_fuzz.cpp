// The skin layouts of an image strip over numbers and texts of the fuzzer's
// making. Sixteen leading bytes give the image's and the cell's sizes, the
// destination rectangle, the ratio, the cell and the form: a grid (the rest
// is the "Columns", "Rows" and "Cells" texts, one a line, UTF-8) or margins
// (the next five bytes: four margins and the region flags). The pieces of a
// cell must come from inside the cell and go inside the destination,
// without two of them overlapping.
#include "FuzzSupport.h"

#include "core/KvString.h"
#include "platform/image/KvImageLayout.h"
#include "system/IKvImage.h"

#include <limits>
#include <string>

namespace {

using fuzzing::Check;

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

KvString Line(const std::string& text, size_t& at)
{
    const size_t end = std::min(text.find('\n', at), text.size());
    KvString line;
    line.SetUTF8(text.data() + at, int(end - at));
    at = end < text.size() ? end + 1 : end;
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > 65536)
        return 0;
    const int imageWidth = 1 + U16(data) % 4096;
    const int imageHeight = 1 + U16(data + 2) % 4096;
    const int cellWidth = 1 + U16(data + 4) % 512;
    const int cellHeight = 1 + U16(data + 6) % 512;
    const int left = int16_t(U16(data + 8)), top = int8_t(data[10]) * 64;
    const KvRect destination(left, top, left + U16(data + 11) % 8192, top + data[13] * 8);
    static const double kRatios[] = {1.0, 0.5, 2.0, 1.5, 0.01, 1e9, -1.0, std::numeric_limits<double>::quiet_NaN()};
    const double ratio = kRatios[data[14] % 8];
    const uint8_t form = data[15];
    const int cells = std::max(1, imageWidth / cellWidth);
    const int cell = (form >> 1) % cells;

    kvimage::KvImageLayout layout;
    if (form & 1)
    {
        if (size < 21)
            return 0;
        const int flags = KV_REGION_B_TILE * (data[20] & 1) | KV_REGION_D_TILE * ((data[20] >> 1) & 1) |
                          KV_REGION_E_HTILE * ((data[20] >> 2) & 1) | KV_REGION_E_VTILE * ((data[20] >> 3) & 1) |
                          KV_REGION_F_TILE * ((data[20] >> 4) & 1) | KV_REGION_H_TILE * ((data[20] >> 5) & 1);
        if (!layout.SetMargins(imageWidth, imageHeight, cellWidth, cellHeight, data[16], data[17], data[18],
                               data[19], flags))
            return 0;
    }
    else
    {
        const std::string text(reinterpret_cast<const char*>(data + 16), size - 16);
        size_t at = 0;
        const KvString columns = Line(text, at), rows = Line(text, at), modes = Line(text, at);
        if (!layout.SetGrid(imageWidth, imageHeight, cellWidth, cellHeight, columns, rows, modes))
            return 0;
    }
    Check(layout.IsSet() && layout.CellWidth() == cellWidth && layout.CellHeight() == cellHeight);
    const std::vector<kvimage::LayoutPiece> pieces = layout.Pieces(cell, destination, ratio);
    const KvRect cellRect(cell * cellWidth, 0, (cell + 1) * cellWidth, cellHeight);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const KvRect& source = pieces[i].source;
        const KvRect& goes = pieces[i].destination;
        Check(!source.IsEmpty() && !goes.IsEmpty());
        Check(source.left >= cellRect.left && source.right <= cellRect.right && source.top >= 0 &&
              source.bottom <= cellRect.bottom);
        Check(goes.left >= destination.left && goes.right <= destination.right && goes.top >= destination.top &&
              goes.bottom <= destination.bottom);
        for (size_t j = 0; j < i && i < 256; ++j)
        {
            const KvRect& other = pieces[j].destination;
            Check(goes.right <= other.left || other.right <= goes.left || goes.bottom <= other.top ||
                  other.bottom <= goes.top);
        }
    }
    return 0;
}
