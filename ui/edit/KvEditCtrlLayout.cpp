// The layout pass of the edit text: the piece pool, measuring, word
// wrapping, alignment and the geometry queries over lines and pieces.
#include "ui/edit/KvEditCtrlLayout.h"

#include "system/KvSharedTools.h"
#include "ui/edit/KvEditCtrlData.h"
#include "ui/window/CLayoutHelper.h"

#include <cstdlib>
#include <new>

namespace {

// What a piece measures as: the character, '*' in a password field, four
// spaces for a Tab, one space for a line break, nothing for character 0.
const wchar_t* MeasuredText(wchar_t character, bool password, wchar_t (&one)[2])
{
    // Tested before the password option, so an empty piece measures as nothing in a password field
    // too.
    if (character == 0)
        return L"";
    if (password)
        return L"*";
    if (character == L'\t')
        return L"    ";
    // The result points into the caller's array and is good only as long as that array is.
    one[0] = character == L'\n' ? L' ' : character;
    one[1] = 0;
    return one;
}

}  // namespace

KvEditCtrlLayout::KvEditCtrlLayout(KvEditCtrlData* model) : owner(model) {}

KvEditCtrlLayout::~KvEditCtrlLayout()
{
    formats.RemoveAll();
    lines.RemoveAll();
    // The list doesn't own the pieces: they sit in pool memory and go with FreePool, without a
    // destructor call for each.
    pieces.RemoveAll();
    FreePool();
}

// --- the pool ------------------------------------------------------------------------

void* KvEditCtrlLayout::Allocate(size_t bytes)
{
    // Rounds up to the strictest alignment, so that whatever is carved off next starts aligned
    // too. With an alignment of 16, 100 bytes become 112.
    bytes = (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    for (int i = 0; i < m_blocks.GetCount() && i < PoolScanBlocks; ++i)
    {
        Block& block = m_blocks[i];
        if (block.size - block.used >= bytes)
        {
            void* p = block.data + block.used;
            block.used += bytes;
            return p;
        }
        // Nearly full blocks are not looked at again this pass.
        if (block.size - block.used < PoolRetireBytes)
        {
            // Copied before RemoveAt, because block refers to the array element about to go. The
            // copy in m_full keeps the data pointer that FreePool needs.
            m_full.Add(block);
            m_blocks.RemoveAt(i);
            // The next block has moved into this place and would be skipped otherwise.
            --i;
        }
    }
    Block block;
    // A request larger than a standard block gets a block of exactly its own size.
    block.size = bytes > size_t(PoolBlockBytes) ? bytes : size_t(PoolBlockBytes);
    block.data = static_cast<char*>(std::malloc(block.size));
    if (!block.data)
        return nullptr;
    block.used = bytes;
    // New blocks go first: the one with the most room is asked first.
    m_blocks.InsertAt(0, block);
    return block.data;
}

// All pieces live in these blocks, so every piece pointer is dead afterwards; the callers empty
// the piece list first. Retired blocks are freed here as well, since both arrays hold plain
// pointers that nothing else releases.
void KvEditCtrlLayout::FreePool()
{
    for (int i = 0; i < m_blocks.GetCount(); ++i)
        std::free(m_blocks[i].data);
    for (int i = 0; i < m_full.GetCount(); ++i)
        std::free(m_full[i].data);
    m_blocks.RemoveAll(false);
    m_full.RemoveAll(false);
}

// --- building --------------------------------------------------------------------------

KvEditCtrlTextDrawFormat* KvEditCtrlLayout::AddFormat(IKvFont* font, int colour, uint32_t flags)
{
    KvEditCtrlTextDrawFormat* format = new KvEditCtrlTextDrawFormat(owner);
    format->font.Set(font, true);
    format->colour = colour;
    format->flags = flags;
    formats.Add(format);
    return format;
}

// Returns null and leaves the list alone when the pool can't get memory. The piece is measured
// here, so a later change to its character or format needs another MeasurePiece.
KvEditCtrlTextDrawPiece* KvEditCtrlLayout::AddPiece(KvPointerArray<KvEditCtrlTextDrawPiece>* list,
                                                    wchar_t character, KvEditCtrlToken* token, int index,
                                                    int sourcePos, uint32_t flags,
                                                    KvEditCtrlTextDrawFormat* format)
{
    void* memory = Allocate(sizeof(KvEditCtrlTextDrawPiece));
    if (!memory)
        return nullptr;
    KvEditCtrlTextDrawPiece* piece = new (memory) KvEditCtrlTextDrawPiece();
    piece->character = character;
    piece->token = token;
    piece->index = index;
    piece->sourcePos = sourcePos;
    piece->flags = flags;
    piece->format = format ? format : GetDefaultFormat();
    MeasurePiece(piece);
    list->Add(piece);
    return piece;
}

void KvEditCtrlLayout::MeasurePiece(KvEditCtrlTextDrawPiece* piece)
{
    IKvFont* controlFont = owner->GetControlFont();
    IKvFont* font = piece->format && piece->format->font.Get() ? piece->format->font.Get() : controlFont;
    // The cache key holds the character but not the font. Sizes in any other font must stay out of
    // it, or a bold letter would lend its width to the plain one.
    const bool cached = font == controlFont;
    // Keyed by what is measured, so that switching the password option
    // never shows sizes of the other kind.
    const wchar_t key = piece->character == 0 ? 0 : owner->password ? L'*' : piece->character;
    KvSize size;
    if (cached && owner->charWidths.Lookup(key, size))
    {
        piece->width = size.cx;
        piece->height = size.cy;
        return;
    }
    wchar_t one[2];
    IKvFontManager* fonts = GetFontManager();
    if (fonts)
        size = fonts->MeasureText(MeasuredText(piece->character, owner->password, one), font, 0, KV_TEXT_NO_LIMIT);
    // An empty piece takes no room across.
    if (piece->character == 0)
        size.cx = 0;
    piece->width = size.cx;
    piece->height = size.cy;
    // Nothing is stored without a font manager, as a zero size kept now would be found by every
    // later lookup.
    if (cached && fonts)
        owner->charWidths.SetAt(key, size);
}

// --- the pass ----------------------------------------------------------------------------

void KvEditCtrlLayout::NewLine()
{
    m_x = m_rect.left;
    m_xr = m_rect.right;
    // Lines stand one below the other: a line grown by a taller piece
    // pushes the next one down.
    m_top = lines.IsEmpty() ? m_rect.top : lines[lines.GetCount() - 1].bottom;
    // The line starts at the standard height; PlaceWord makes it taller when a piece needs more.
    lines.Add(KvRect(m_rect.left, m_top, m_rect.right, m_top + m_lineHeight));
}

void KvEditCtrlLayout::PlaceWord()
{
    const int line = lines.GetCount() - 1;
    KvRect& rect = lines[line];
    for (int i = 0; i < m_word.GetCount(); ++i)
    {
        KvEditCtrlTextDrawPiece* piece = m_word[i];
        piece->line = line;
        // Right alignment fills the line from the right edge towards the left: with the edge at
        // 100, two pieces 10 wide get x 90 and then 80.
        if (owner->rightAligned)
        {
            piece->x = m_xr - piece->width;
            m_xr -= piece->width;
        }
        else
        {
            piece->x = m_x;
        }
        // Advanced under right alignment too, because WrapPieces judges by m_x how much of the
        // line is used.
        m_x += piece->width;
        // Only the bottom moves. The next line isn't made yet and will start from the new bottom.
        if (piece->height > rect.Height())
            rect.bottom = rect.top + piece->height;
    }
    m_word.RemoveAll(false);
    m_wordWidth = 0;
}

// Pieces gather in m_word until a space, a line break or the end of the list, and only then get a
// line and an x. Until that point the whole word can still move down.
void KvEditCtrlLayout::WrapPieces(int first)
{
    m_word.RemoveAll(false);
    m_wordWidth = 0;
    const int count = pieces.GetCount();
    const bool multiLine = owner->multiLine;
    for (int i = first; i < count; ++i)
    {
        KvEditCtrlTextDrawPiece* piece = pieces[i];
        // The sum is taken in 64 bits so that it can't overflow. In a line from 0 to 100 with m_x
        // at 60 and 30 gathered, a piece of 15 makes 105, and the word goes down whole. With m_x
        // at 0 and 95 gathered, a piece of 10 leaves the 95 here and starts the next line.
        if (multiLine && int64_t(m_x) + m_wordWidth + piece->width > m_rect.right)
        {
            // A word that does not fit on an empty line is broken here; a
            // shorter one moves whole to the next line.
            if (!m_word.IsEmpty() && m_x == m_rect.left)
                PlaceWord();
            NewLine();
        }
        m_word.Add(piece);
        m_wordWidth += piece->width;
        // The space belongs to the word before it and counts towards that word's width.
        if (piece->character == L' ')
        {
            PlaceWord();
        }
        else if (piece->character == L'\n')
        {
            PlaceWord();
            // The line break is the last piece of its own line; what follows starts below.
            NewLine();
        }
        else if (i == count - 1)
        {
            // Places what is left at the end of the token, so no word is carried over into the
            // next token's call.
            PlaceWord();
        }
    }
    // The list ends with the current token's pieces at this point, so its last entry is the
    // token's last. FindPieceIndex relies on the flag to accept an offset past the end.
    if (count > 0)
        pieces[count - 1]->flags |= KvEditCtrlTextDrawPiece::LastOfToken;
}

void KvEditCtrlLayout::Layout(const KvRect& rect)
{
    ++generation;
    lines.RemoveAll(false);
    pieces.RemoveAll(false);
    m_word.RemoveAll(false);
    // The piece lists are emptied above first, as this frees the memory they point into.
    FreePool();
    formats.RemoveAll();
    // Must be the first format added: AddPiece falls back on entry 0, and the token builders run
    // after this.
    AddFormat(nullptr, -1, 0);

    m_rect = rect;
    m_lineHeight = owner->GetLineHeight();
    // Needs m_rect and m_lineHeight, so both are set before it. PlaceWord in turn needs at least
    // one line to be there.
    NewLine();

    int counter = 0;
    const int tokenCount = owner->tokens.GetCount();
    for (int t = 0; t < tokenCount; ++t)
    {
        KvEditCtrlToken* token = owner->tokens[t];
        const int first = pieces.GetCount();
        token->BuildPieces(this, &pieces, &formats, &counter);
        // An empty text still has a place for the caret.
        if (pieces.IsEmpty())
            AddPiece(&pieces, 0, token, 0, -1, 0, nullptr);
        // Each piece gets its token here, whatever the builder put there; the lookups by token
        // depend on it.
        for (int i = first; i < pieces.GetCount(); ++i)
            pieces[i]->token = token;
        WrapPieces(first);
    }
    // Reached when the loop made no piece, as with a text without tokens. The piece then has a
    // null token, which the painting code checks for.
    if (pieces.IsEmpty())
    {
        AddPiece(&pieces, 0, nullptr, 0, -1, 0, nullptr);
        WrapPieces(0);
    }

    if (!owner->multiLine && owner->IsCentred() && tokenCount > 0)
    {
        // After the pass m_x is the right end of the text. With the right edge at 200 and the text
        // ending at 80, every piece moves by 60. Text that fills the field or runs over it stays
        // at the left.
        const int d = (m_rect.right - m_x) / 2;
        if (d > 0)
            for (int i = 0; i < pieces.GetCount(); ++i)
                pieces[i]->x += d;
    }
    if (owner->multiLine)
    {
        // The closing empty line has no pieces. Multi-line text starts at the top, so the vertical
        // centring below is skipped.
        NewLine();
        return;
    }
    if (lines.GetCount() == 1)
    {
        KvRect& line = lines[0];
        const int free = m_rect.Height() - line.Height();
        if (free > 0)
            line.Translate(0, free / 2);
    }
}

// --- geometry ----------------------------------------------------------------------------

KvEditCtrlTextDrawPiece* KvEditCtrlLayout::GetPiece(int index) const
{
    return index >= 0 && index < pieces.GetCount() ? pieces[index] : nullptr;
}

KvRect KvEditCtrlLayout::GetLineRect(int line, bool scrolled) const
{
    if (line < 0 || line >= lines.GetCount())
        return KvRect();
    KvRect rect = lines[line];
    // Only the vertical offset is applied; a caller that scrolls sideways has to subtract scrollX
    // itself.
    if (scrolled && !rect.IsEmpty())
        rect.Translate(0, -owner->scrollY);
    return rect;
}

KvRect KvEditCtrlLayout::GetPieceRect(const KvEditCtrlTextDrawPiece* piece, bool scrolled) const
{
    if (!piece)
        return KvRect();
    // Top and bottom come from the line, not from the piece's own height, so small and tall pieces
    // on a line give rectangles of equal height.
    KvRect rect = GetLineRect(piece->line, scrolled);
    rect.left = piece->x;
    rect.right = piece->x + piece->width;
    return rect;
}

void KvEditCtrlLayout::FindVisiblePieces(int top, int bottom, int* first, int* last) const
{
    *first = 0;
    *last = -1;
    const int count = pieces.GetCount();
    if (count == 0 || top >= bottom)
        return;
    // Lines go down the page and pieces follow their lines, so both ends
    // are found by halving.
    auto overlaps = [&](int line) {
        const KvRect& r = lines[line];
        // Touching is not overlapping: a line that ends exactly at top, or starts exactly at
        // bottom, is left out.
        return r.top < bottom && r.bottom > top;
    };
    int lo = 0;
    int hi = lines.GetCount();
    while (lo < hi)  // first line whose bottom lies below top
    {
        const int mid = (lo + hi) / 2;
        if (lines[mid].bottom > top)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int firstLine = lo;
    // The line found ends below top but may also start at or below bottom, as in a gap above the
    // text; then nothing is visible.
    if (firstLine >= lines.GetCount() || !overlaps(firstLine))
        return;
    lo = firstLine;
    hi = lines.GetCount();
    while (lo < hi)  // first line from there that starts at or below bottom
    {
        const int mid = (lo + hi) / 2;
        if (lines[mid].top >= bottom)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int lastLine = lo - 1;
    auto firstPieceFrom = [&](int line) {
        int a = 0;
        int b = count;
        while (a < b)
        {
            const int mid = (a + b) / 2;
            // Asks for this line or a later one, so a line without pieces gives the first piece
            // after it.
            if (pieces[mid]->line >= line)
                b = mid;
            else
                a = mid + 1;
        }
        return a;
    };
    const int from = firstPieceFrom(firstLine);
    const int to = firstPieceFrom(lastLine + 1) - 1;
    // Happens when the visible lines hold no pieces, such as the closing empty line of a
    // multi-line field.
    if (from > to)
        return;
    *first = from;
    *last = to;
}

int KvEditCtrlLayout::FindPieceIndex(int token, int offset) const
{
    const int count = pieces.GetCount();
    if (count == 0 || token < 0 || token >= owner->tokens.GetCount())
        return -1;
    const KvEditCtrlToken* wanted = owner->tokens[token];
    // With a single token the piece number is often the offset itself, so that place is tried
    // first. Where markup makes the two differ, the check fails and the scan below decides.
    if (owner->tokens.GetCount() == 1)
    {
        const int at = offset < count - 1 ? (offset < 0 ? 0 : offset) : count - 1;
        const KvEditCtrlTextDrawPiece* piece = pieces[at];
        // An empty piece covers no character, so an offset equal to its index passes only through
        // LastOfToken or the scan.
        const int past = piece->character == 0 ? 0 : 1;
        if (piece->token == wanted && piece->index <= offset &&
            ((piece->flags & KvEditCtrlTextDrawPiece::LastOfToken) || offset < piece->index + past))
            return at;
    }
    // Keeps the last piece that starts before the offset. With pieces at 0, 3 and 4, offset 2
    // gives the piece at 0; an offset past the last piece gives that last piece.
    int before = -1;
    for (int i = 0; i < count; ++i)
    {
        const KvEditCtrlTextDrawPiece* piece = pieces[i];
        if (piece->token != wanted)
            continue;
        if (piece->index == offset)
            return i;
        if (piece->index > offset)
            return before;
        before = i;
    }
    return before;
}

KvEditCtrlTextDrawPiece* KvEditCtrlLayout::FindPiece(int token, int offset) const
{
    return GetPiece(FindPieceIndex(token, offset));
}

bool KvEditCtrlLayout::IsNextOnOtherLine(int index) const
{
    const KvEditCtrlTextDrawPiece* piece = GetPiece(index);
    if (!piece)
        return true;
    // Pieces without width show nothing and can't tell where the text goes on, so they are passed
    // over.
    for (int i = index + 1; i < pieces.GetCount(); ++i)
        if (pieces[i]->width > 0)
            return pieces[i]->line != piece->line;
    return true;
}
