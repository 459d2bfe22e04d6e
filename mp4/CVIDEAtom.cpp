/*
 * Reads and writes a video sample entry: the base class's fields, 70 fixed bytes, child boxes,
 * then leftover bytes. The constructor and Write must go through these parts in the same order,
 * and CalculateSize must count the same ones. AppendRoot decides whether another entry describes
 * the same kind of picture, and GetCodecType looks into the children before it falls back on the
 * box code.
 */
#include "mp4/CVIDEAtom.h"

#include "mp4/CESDSAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvCodecTypes.h"
#include "mp4/MP4Exception.h"

#include <cstring>

namespace {

// Leading 16, size 4, resolutions 8, reserved 4, frames 2, name 32, depth 2,
// pre-defined 2.
const uint64_t kVideoBytes = 70;

} // namespace

CVIDEAtom::CVIDEAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CSampleEntryAtom(stream, header, count, false), m_width(0), m_height(0), m_horizontalResolution(0),
      m_verticalResolution(0), m_frameCount(0), m_depth(0), m_predefined(0)
{
    // One check covers the whole fixed part, so it has to come before the first of the reads
    // below.
    KvNeedBodyBytes(m_code, count, kVideoBytes);
    for (int i = 0; i < LeadingBytes; ++i)
        m_leading[i] = stream.ReadByte();
    m_width = uint16_t(stream.ReadValue(2));
    m_height = uint16_t(stream.ReadValue(2));
    m_horizontalResolution = stream.ReadValue(4);
    m_verticalResolution = stream.ReadValue(4);
    // These 4 bytes are not stored; Write puts zeros in their place.
    stream.SkipZero(4);
    m_frameCount = uint16_t(stream.ReadValue(2));
    for (int i = 0; i < NameBytes; ++i)
        m_name[i] = stream.ReadByte();
    m_depth = uint16_t(stream.ReadValue(2));
    m_predefined = uint16_t(stream.ReadValue(2));
    m_size += kVideoBytes;
    // The fixed bytes must leave count before ReadChildren, which works on what is left. If the
    // base class leaves 100 bytes, 30 remain for the children and the trailing bytes.
    count -= kVideoBytes;
    m_size += ReadChildren(stream, count, 0);
    if (count > 0)
        m_size += KvReadRestOfBody(stream, m_trailing, count);
}

CVIDEAtom::CVIDEAtom(const CVIDEAtom& source, CContainerAtom* parent)
    : CSampleEntryAtom(source, parent), m_width(source.m_width), m_height(source.m_height),
      m_horizontalResolution(source.m_horizontalResolution), m_verticalResolution(source.m_verticalResolution),
      m_frameCount(source.m_frameCount), m_depth(source.m_depth), m_predefined(source.m_predefined)
{
    std::memcpy(m_leading, source.m_leading, sizeof(m_leading));
    std::memcpy(m_name, source.m_name, sizeof(m_name));
    KvCopyBytes(m_trailing, source.m_trailing);
}

CAtom* CVIDEAtom::Clone(CContainerAtom* parent) const
{
    return new CVIDEAtom(*this, parent);
}

uint64_t CVIDEAtom::CalculateSize()
{
    // Only the fixed and trailing bytes are added here; the rest of the size is left to the base
    // class.
    m_size += kVideoBytes + uint64_t(m_trailing.GetLength());
    return CSampleEntryAtom::CalculateSize();
}

void CVIDEAtom::Write(CGeneralReader& stream)
{
    WriteBase(stream);
    stream.WriteBytes(m_leading, LeadingBytes);
    stream.WriteValue(m_width, 2);
    stream.WriteValue(m_height, 2);
    stream.WriteValue(m_horizontalResolution, 4);
    stream.WriteValue(m_verticalResolution, 4);
    stream.WriteValue(0, 4);
    stream.WriteValue(m_frameCount, 2);
    stream.WriteBytes(m_name, NameBytes);
    stream.WriteValue(m_depth, 2);
    stream.WriteValue(m_predefined, 2);
    WriteChildren(stream);
    stream.WriteBytes(m_trailing.GetData(), m_trailing.GetLength());
}

void CVIDEAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "VIDE Height %u, Width: %u, Hor. Res. %u, Ver Res %u\n", unsigned(m_height), unsigned(m_width),
                 unsigned(m_horizontalResolution), unsigned(m_verticalResolution));
    PrintIndent(indent + 1, out);
    std::fprintf(out, "Frame count %u, Depth: %u, Compressor: ", unsigned(m_frameCount), unsigned(m_depth));
    // The name is a fixed field of 32 raw bytes that need not end in a zero, so it is written by
    // length and not as a string.
    std::fwrite(m_name, 1, NameBytes, out);
    std::fprintf(out, ", Unknown: %x\n", unsigned(m_predefined));
    CContainerAtom::Print(detail, indent + 1, out);
}

void CVIDEAtom::AppendRoot(CAtom* other)
{
    const CVIDEAtom* theirs = dynamic_cast<const CVIDEAtom*>(other);
    // The cast gives null for a null pointer or another class. The code is compared as well
    // because this one class serves several codes: "avc1" and "mp4v" would both pass the cast.
    if (!theirs || theirs->m_code != m_code)
        throw new Exception(L"VIDEAtom: different types");
    // The leading bytes, compressor name, pre-defined value and trailing bytes are left out, so
    // entries that differ only there still count as equal.
    if (theirs->m_width != m_width || theirs->m_height != m_height ||
        theirs->m_horizontalResolution != m_horizontalResolution ||
        theirs->m_verticalResolution != m_verticalResolution || theirs->m_frameCount != m_frameCount ||
        theirs->m_depth != m_depth)
        throw new Exception(L"VIDEAtom: Different encodings");
}

uint32_t CVIDEAtom::GetCodecType()
{
    int count = 0;
    CESDSAtom* esds = dynamic_cast<CESDSAtom*>(FindChild(KvFourCC("esds"), count));
    // A parsed "esds" wins over the box code, even for a code listed below. Without the child, or
    // when Parse fails, the code decides.
    if (esds && esds->Parse())
        return esds->GetObjectType();
    switch (m_code)
    {
    case KvFourCC("avc1"):
        return kMP4CodecAVC1;
    case KvFourCC("rle "):
        return kMP4CodecAnimation;
    case KvFourCC("SVQ3"):
        return kMP4CodecSVQ3;
    case KvFourCC("SVQ1"):
        return kMP4CodecSVQ1;
    case KvFourCC("jpeg"):
        return kMP4CodecJPEG;
    case KvFourCC("mp4v"):
        return kMP4CodecMPEG4Video;
    // Codes without a case of their own, such as "cvid", give 0.
    default:
        return 0;
    }
}
