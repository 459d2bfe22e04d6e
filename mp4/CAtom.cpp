/*
 * Reads, sizes, writes and dumps a box on behalf of the classes derived from it. Read checks the
 * header against the space the parent has left, lets the registry choose a factory, and requires
 * that the factory's constructor use up the body exactly. On the way out the order is fixed:
 * RecomputeSize first, then Write, because the header is formed from the size field. Errors are
 * thrown as pointers to Exception, so a handler has to catch the pointer.
 */
#include "mp4/CAtom.h"

#include "mp4/CAtomRegistry.h"
#include "mp4/CContainerAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"
#include "runtime/KvLog.h"

#include <algorithm>
#include <memory>

namespace {

// Bytes after an unread body that the error line shows.
const int kDumpBytes = 24;

// Keeps the stream's nesting count for the box being read.
class CNestingScope
{
public:
    CNestingScope(CGeneralReader& stream, uint64_t position) : m_stream(stream), m_saved(stream.GetNesting())
    {
        // Levels 0 to 63 may open another box; at 64 the read fails. The throw comes before the
        // count is raised, which matters because the destructor does not run for a constructor
        // that throws.
        if (m_saved >= kMP4MaxNesting)
        {
            KvString text;
            text.Format(L"CAtom::Read atoms nested deeper than %d levels, Pos %I64d", kMP4MaxNesting,
                        (long long)position);
            throw new Exception(text);
        }
        m_stream.SetNesting(m_saved + 1);
    }
    // Runs on normal return and during unwinding alike, so the stream's count is right again even
    // after a failed box.
    ~CNestingScope() { m_stream.SetNesting(m_saved); }

    CNestingScope(const CNestingScope&) = delete;
    CNestingScope& operator=(const CNestingScope&) = delete;

private:
    CGeneralReader& m_stream;
    int m_saved;
};

// A box left body bytes unread, or read past its end (count wrapped): log
// the fault with the bytes that follow, then fail the read.
[[noreturn]] void FailUnreadBody(CGeneralReader& stream, const CAtom& atom, uint64_t count)
{
    const uint32_t code = atom.GetCode();
    KvString text;
    text.Format(L"CAtom::Read Expected empty size %I64d, Pos %I64d, Size %I64d, %s\n", (long long)count,
                (long long)atom.GetPosition(), (long long)atom.GetSize(), KvFourCCText(code));
    CLogScope scope(KV_LOG_IMPORT, "CAtom::Read", false);
    scope.Log(text);
    // As a signed number a wrapped count turns negative: reading 8 bytes of a 4-byte body leaves
    // -4, and nothing is dumped.
    const int64_t left = int64_t(count);
    const int dump = left > 0 ? int(std::min<int64_t>(left, kDumpBytes)) : 0;
    for (int i = 0; i < dump; ++i)
    {
        // Each dumped byte is taken from the stream, so its position moves on by up to 24 before
        // the throw.
        const int b = stream.ReadByte();
        if (b >= 32 && b <= 126)
            scope.LogFormatA4("%x %c", b, b);
        else
            scope.LogFormatA4("%x", b);
    }
    throw new Exception(text);
}

} // namespace

CAtom::CAtom(uint32_t code, CContainerAtom* parent) : m_code(code), m_position(0), m_size(8), m_parent(parent) {}

// The size starts as the header's bytes only; reading constructors add what they take from the
// body.
CAtom::CAtom(const CAtomHeader& header)
    : m_code(header.code), m_position(header.position), m_size(header.headerBytes), m_parent(nullptr)
{
}

CAtom::CAtom(const CAtom& source, CContainerAtom* parent)
    : m_code(source.m_code), m_position(source.m_position), m_size(source.m_size), m_parent(parent)
{
}

CAtom::~CAtom() {}

CAtom* CAtom::Read(CGeneralReader& stream, CContainerAtom* parent, uint64_t limit)
{
    if (stream.GetPosition() == stream.GetSize())
        return nullptr;
    CAtomHeader header;
    header.position = stream.GetPosition();
    header.parentCode = parent ? parent->GetCode() : uint32_t(CAtomRow::TopLevel);
    const uint32_t size32 = stream.ReadValue(4);
    header.code = stream.ReadValue(4);
    bool fits;
    if (size32 == 1)
    {
        // A 64-bit size must cover its own header and fit the parent like
        // any other size.
        fits = limit >= 16;
        if (fits)
        {
            header.size = stream.ReadValue64(8);
            header.headerBytes = 16;
            fits = header.size >= 16 && header.size <= limit;
        }
    }
    else
    {
        // 0 does not mean "to the end of the file" here: it ends the list.
        header.size = size32;
        // With 100 bytes left, sizes 8 to 100 pass, while 0, 7 and 108 are refused.
        fits = size32 >= 8 && size32 <= limit;
    }
    if (!fits)
    {
        // Going back to the header lets the caller deal with the bytes that did not form a box.
        stream.Seek(header.position);
        return nullptr;
    }
    // Must be in place before the factory runs, since the factory may read children through this
    // same function.
    CNestingScope nesting(stream, header.position);
    const CAtomFactory factory = KvGetAtomRegistry().Resolve(header.code, header.parentCode);
    // Cannot wrap, as the size was checked to cover the header. Size 36 with an 8-byte header
    // leaves a body of 28.
    uint64_t count = header.size - header.headerBytes;
    // Held by a smart pointer so that the box is freed when the check below throws.
    std::unique_ptr<CAtom> atom(factory(stream, header, count));
    if (count != 0)
        FailUnreadBody(stream, *atom, count);
    // Set only after construction: inside a reading constructor the parent link is still null, and
    // the parent's code has to come from the header.
    atom->m_parent = parent;
    return atom.release();
}

uint64_t CAtom::CalculateSize()
{
    // Adds rather than assigns, so a call without clearing the field first would count the old
    // size as well.
    m_size += 8;
    return m_size;
}

uint64_t CAtom::RecomputeSize()
{
    m_size = 0;
    uint64_t size = CalculateSize();
    // A size of 2147483646 keeps the short header; 2147483647 becomes 2147483655. WriteHeader
    // tests the same limit, so the header written matches the bytes counted here.
    if (size > kMP4LargestShortBox)
    {
        size += 8;
        m_size = size;
    }
    return size;
}

void CAtom::WriteHeader(CGeneralReader& stream)
{
    if (m_size > kMP4LargestShortBox)
    {
        // A 32-bit size of 1 is the mark by which Read recognises the 64-bit field after the code.
        stream.WriteValue(1, 4);
        stream.WriteValue(m_code, 4);
        stream.WriteValue64(m_size, 8);
    }
    else
    {
        stream.WriteValue(uint32_t(m_size), 4);
        stream.WriteValue(m_code, 4);
    }
}

void CAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
}

void CAtom::PrintLine(int indent, FILE* out) const
{
    PrintIndent(indent, out);
    std::fputs("Atom: ", out);
    PrintFourCC(m_code, out);
    std::fprintf(out, "\tPosition: %llu, length=%llu \n", (unsigned long long)m_position, (unsigned long long)m_size);
}

void CAtom::Print(int /*detail*/, int indent, FILE* out)
{
    PrintLine(indent, out);
}

void CAtom::Verify(KvPointerArray<CMDATAtom>* /*mediaData*/, int /*overlapCheck*/)
{
    // The default is a failure, so a class whose boxes get verified has to override this.
    throw new Exception(L"CAtom::Verify not implemented");
}

void CAtom::MakeOffsetsRelative() {}

void CAtom::MakeOffsetsAbsolute() {}

void CAtom::Append(CAtom* /*other*/)
{
    throw new Exception(L"Append not implemented for this atom");
}

CContainerAtom* CAtom::RequireParent(uint32_t code) const
{
    KvString text;
    if (!m_parent)
    {
        text.Format(L"%s Parent is null", KvFourCCText(m_code));
        throw new Exception(text);
    }
    if (m_parent->GetCode() != code)
    {
        text.Format(L"%s Parent is not %s: %s", KvFourCCText(m_code), KvFourCCText(code), KvFourCCText(m_code));
        throw new Exception(text);
    }
    return m_parent;
}

void PrintIndent(int count, FILE* out)
{
    for (int i = 0; i < count; ++i)
        std::fputc(' ', out);
}

void PrintFourCC(uint32_t code, FILE* out)
{
    for (int i = 0; i < 4; ++i)
        std::fputc(uint8_t(KvFourCCChar(code, i)), out);
}
