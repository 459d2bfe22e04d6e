// The base of every MP4 box (the library calls them atoms): code, position,
// size and the parent link, the reader that turns stream bytes into a box,
// the header writer and the debugging dump.
#pragma once

#include "core/KvArray.h"
#include "mp4/KvFourCC.h"

#include <cstdint>
#include <cstdio>

class CContainerAtom;
class CGeneralReader;
class CMDATAtom;

// Sizes above this get the 16-byte header with a 64-bit size field.
const uint64_t kMP4LargestShortBox = 2147483646;
// Boxes nested deeper than this end the read with an Exception: real files
// nest about ten levels, and the reader recurses once per level.
const int kMP4MaxNesting = 64;

// The header of a box being read, handed to every reading constructor.
struct CAtomHeader
{
    uint32_t code = 0;
    // The code of the box it sits in; 0 at the top level.
    uint32_t parentCode = 0;
    // Offset of the first header byte.
    uint64_t position = 0;
    // The declared size, header included.
    uint64_t size = 0;
    // 8, or 16 with a 64-bit size field.
    uint32_t headerBytes = 8;
};

class CAtom
{
public:
    // A box built in memory: position 0, size 8.
    explicit CAtom(uint32_t code, CContainerAtom* parent = nullptr);
    virtual ~CAtom();

    CAtom(const CAtom&) = delete;
    CAtom& operator=(const CAtom&) = delete;

    // A new deep copy under the given parent (null allowed).
    virtual CAtom* Clone(CContainerAtom* parent) const = 0;
    // Adds the box's bytes to its size field and gives the new size; the
    // caller sets the field to 0 first (RecomputeSize does both).
    virtual uint64_t CalculateSize();
    // Writes the box; the size field must come from the size pass.
    virtual void Write(CGeneralReader& stream);
    // Debugging dump to a C stream, one blank of indentation per level.
    virtual void Print(int detail, int indent, FILE* out);
    // Links the box to the boxes it depends on after a read.
    virtual void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck);
    virtual void MakeOffsetsRelative();
    virtual void MakeOffsetsAbsolute();
    // Merges the same-coded box of another file into this one.
    virtual void Append(CAtom* other);

    // Reads one box at the stream's position: null at the end of the data
    // or for a header that does not fit in limit bytes (the stream is then
    // back at the header). The box belongs to the caller. Errors inside the
    // box throw an Exception and leave nothing allocated.
    static CAtom* Read(CGeneralReader& stream, CContainerAtom* parent, uint64_t limit);

    // Size pass for one box: field to 0, CalculateSize, 8 more for a box
    // that needs the 64-bit header. Gives the new size.
    uint64_t RecomputeSize();
    // The 8- or 16-byte header for the current size field.
    void WriteHeader(CGeneralReader& stream);
    // The parent when it has the code; throws otherwise.
    CContainerAtom* RequireParent(uint32_t code) const;

    uint32_t GetCode() const { return m_code; }
    uint64_t GetPosition() const { return m_position; }
    uint64_t GetSize() const { return m_size; }
    void SetSize(uint64_t size) { m_size = size; }
    CContainerAtom* GetParent() const { return m_parent; }
    void SetParent(CContainerAtom* parent) { m_parent = parent; }

protected:
    // The reading constructor's part: code, position and the header's bytes.
    explicit CAtom(const CAtomHeader& header);
    // The copy's part: code, position and size of the source, the given parent.
    CAtom(const CAtom& source, CContainerAtom* parent);

    // "Atom: ...\tPosition: ..., length=... \n" at the indentation.
    void PrintLine(int indent, FILE* out) const;

    uint32_t m_code;
    uint64_t m_position;
    uint64_t m_size;
    CContainerAtom* m_parent;
};

// Writes count blanks.
void PrintIndent(int count, FILE* out);
// Writes the code's four bytes.
void PrintFourCC(uint32_t code, FILE* out);
