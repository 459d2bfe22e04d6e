// The laid-out text of an edit model: one draw piece per shown character,
// the formats the pieces are drawn in and the line rectangles, rebuilt by
// every layout pass of the window that shows the model. The model alone is
// never laid out; its layout stays at generation 0.
//
// Layout coordinates are the control's client coordinates before scrolling:
// the model's scroll offsets move them when the text is painted or hit.
// Positions keep only token indices and offsets; a piece index is good until
// the next pass.
#pragma once

#include "core/KvArray.h"
#include "core/KvRect.h"
#include "ui/window/KvWndFont.h"

#include <cstddef>
#include <cstdint>

class CGDIBuffer;
class IKvFont;
class KvEditCtrlData;
class KvEditCtrlToken;

// How a piece is drawn: a font (none: the control's), a colour (-1: the
// model's text colour) and the underline flag. Owned by the layout's format
// list; entry 0 is the default format of every pass.
class KvEditCtrlTextDrawFormat
{
public:
    enum
    {
        Underline = 0x400000,
    };

    explicit KvEditCtrlTextDrawFormat(KvEditCtrlData* model) : owner(model) {}
    KvEditCtrlTextDrawFormat(const KvEditCtrlTextDrawFormat&) = delete;
    KvEditCtrlTextDrawFormat& operator=(const KvEditCtrlTextDrawFormat&) = delete;

    KvEditCtrlData* owner;  // not owned
    KvWndFont font;         // none: the control's font; deleted with the format when owned
    int colour = -1;        // 0x00BBGGRR
    uint32_t flags = 0;     // Underline
};

// One laid-out character. Lives in the layout's block pool and is never
// deleted on its own: the whole pool goes at the start of the next pass.
class KvEditCtrlTextDrawPiece
{
public:
    enum Flags
    {
        LastOfToken = 1,   // the layout marks the last piece of each token
        SpellChecked = 2,  // set while painting
        Misspelled = 4,    // set while painting
        Link = 8,          // inside an "a" element
        CtrlLink = 16,     // a link only while Ctrl is held (a "Website" field)
    };

    wchar_t character = 0;  // 0 shows nothing; Tab shows four spaces; LF ends its line
    KvEditCtrlToken* token = nullptr;  // not owned
    int index = 0;          // in the token's text (the markup source in design view); -1 for a label
    int sourcePos = -1;     // where the unit that made it starts; -1 when it was not read from markup
    int line = 0;           // index of its line rectangle
    int x = 0;              // left edge
    int width = 0;
    int height = 0;
    uint32_t flags = 0;
    KvEditCtrlTextDrawFormat* format = nullptr;  // never null once built; owned by the layout
    int labelPos = -1;      // a label character: where its field element starts
};

class KvEditCtrlLayout
{
public:
    enum
    {
        PoolBlockBytes = 65536,
        // A block with less room than this stops being looked at.
        PoolRetireBytes = 64,
        // Only this many blocks are looked at for room before a new one is made.
        PoolScanBlocks = 8,
    };

    explicit KvEditCtrlLayout(KvEditCtrlData* model);
    // Deletes the formats, frees the lines and the pieces, releases the pool.
    ~KvEditCtrlLayout();
    KvEditCtrlLayout(const KvEditCtrlLayout&) = delete;
    KvEditCtrlLayout& operator=(const KvEditCtrlLayout&) = delete;

    // Rebuilds the pieces and lines of the whole text inside the rectangle:
    // lines as high as the control font's line, words wrapped in a
    // multi-line field (a word longer than the line broken where it
    // overflows), a single line centred vertically and, with the centred
    // option, horizontally. A multi-line layout ends with an empty line.
    void Layout(const KvRect& rect);

    // --- while building (the tokens' piece builders) -------------------------------
    // A new piece of the pool, measured, appended to the list; the format
    // null takes the default one.
    KvEditCtrlTextDrawPiece* AddPiece(KvPointerArray<KvEditCtrlTextDrawPiece>* list, wchar_t character,
                                      KvEditCtrlToken* token, int index, int sourcePos, uint32_t flags,
                                      KvEditCtrlTextDrawFormat* format);
    // The size of the piece: cached by character for the control's font,
    // measured anew in any other.
    void MeasurePiece(KvEditCtrlTextDrawPiece* piece);
    // A new format at the end of the list (the layout keeps it); the font is
    // owned by the format.
    KvEditCtrlTextDrawFormat* AddFormat(IKvFont* font, int colour, uint32_t flags);
    KvEditCtrlTextDrawFormat* GetDefaultFormat() const { return formats.IsEmpty() ? nullptr : formats[0]; }

    // --- geometry ----------------------------------------------------------------------
    int GetLineCount() const { return lines.GetCount(); }
    int GetPieceCount() const { return pieces.GetCount(); }
    // Null out of range.
    KvEditCtrlTextDrawPiece* GetPiece(int index) const;
    // All zero out of range; scrolled moves a non-empty one up by the
    // model's vertical offset.
    KvRect GetLineRect(int line, bool scrolled) const;
    // The piece's line with its own x range.
    KvRect GetPieceRect(const KvEditCtrlTextDrawPiece* piece, bool scrolled) const;
    KvRect GetPieceRect(int index, bool scrolled) const { return GetPieceRect(GetPiece(index), scrolled); }
    // The consecutive pieces whose lines overlap the rows [top, bottom):
    // *first at least 0, *last -1 when there are none.
    void FindVisiblePieces(int top, int bottom, int* first, int* last) const;
    // The piece a position in the token stands on; null when none.
    KvEditCtrlTextDrawPiece* FindPiece(int token, int offset) const;
    int FindPieceIndex(int token, int offset) const;
    // The next piece that has a width lies on another line than the piece
    // at index, or there is none.
    bool IsNextOnOtherLine(int index) const;

    // --- painting ------------------------------------------------------------------------
    // The pieces on the buffer's clip box, with the selection, the link under
    // the pointer (control coordinates; null: none) and the misspelling dots.
    void DrawPieces(CGDIBuffer* buffer, const KvPoint* pointer);

    KvEditCtrlData* owner;  // not owned
    int generation = 0;     // raised by every pass; 0: never laid out
    KvPointerArray<KvEditCtrlTextDrawPiece> pieces;  // into the pool, in text order over all tokens
    KvOwnedPtrArray<KvEditCtrlTextDrawFormat> formats;
    KvArray<KvRect> lines;  // unscrolled, one per line in order

private:
    struct Block
    {
        char* data = nullptr;
        size_t size = 0;
        size_t used = 0;
    };

    void* Allocate(size_t bytes);
    void FreePool();
    // Starts a line below the last one and moves both cursors back to the edges.
    void NewLine();
    // Gives the word's pieces the current line and their x, advancing the cursors.
    void PlaceWord();
    // Wraps the pieces from first to the end of the list.
    void WrapPieces(int first);
    void DrawPiece(CGDIBuffer* buffer, KvEditCtrlTextDrawPiece* piece, const KvRect& rect, bool hovered,
                   int selectionStart, int selectionEnd);
    void CheckSpelling(KvEditCtrlTextDrawPiece* piece);
    // The active link run around the piece under the pointer; false when none.
    bool FindHoveredRun(const KvPoint* pointer, int* first, int* last) const;

    KvArray<Block> m_blocks;  // blocks still looked at for room
    KvArray<Block> m_full;    // blocks with no room to speak of
    // The pass in progress.
    KvRect m_rect;
    int m_lineHeight = 0;
    int m_x = 0;
    int m_xr = 0;
    int m_top = 0;
    KvPointerArray<KvEditCtrlTextDrawPiece> m_word;
    int m_wordWidth = 0;
};

// Whether the piece is a link now: always for links, with Ctrl held for
// Ctrl links.
bool KvEditCtrlIsActiveLink(const KvEditCtrlTextDrawPiece* piece);
