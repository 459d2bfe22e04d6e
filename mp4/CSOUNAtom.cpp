/*
 * Reads, writes, prints and compares the fixed part of a sound description. The stream constructor
 * takes the base fields and 20 bytes of sound fields. A derived constructor then calls
 * ReadChildrenAndTrailing for the rest, with the same count carried along. Writing mirrors this in
 * two halves, WriteSoundFields and WriteChildrenAndTrailing, so a derived class can put fields of
 * its own between them.
 */
#include "mp4/CSOUNAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <cstring>

namespace {

// Version 8, channels 2, sample size 2, compression 4, rate 2 + 2.
const uint64_t kSoundBytes = 20;

void ReadRaw(CGeneralReader& stream, KvByte* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = stream.ReadByte();
}

} // namespace

CSOUNAtom::CSOUNAtom(uint32_t code, CContainerAtom* parent, uint16_t channels, uint16_t sampleSize,
                     uint32_t sampleRate)
    : CSampleEntryAtom(code, parent), m_hasVersionBytes(false), m_channels(channels), m_sampleSize(sampleSize),
      m_hasCompressionBytes(false), m_sampleRate(sampleRate)
{
    std::memset(m_versionBytes, 0, sizeof(m_versionBytes));
    std::memset(m_compressionBytes, 0, sizeof(m_compressionBytes));
}

CSOUNAtom::CSOUNAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count, bool zeroFraction)
    : CSampleEntryAtom(stream, header, count, false), m_hasVersionBytes(true), m_channels(0), m_sampleSize(0),
      m_hasCompressionBytes(true), m_sampleRate(0)
{
    // This check comes before any read, so that the subtraction from count at the end cannot go
    // below zero.
    KvNeedBodyBytes(m_code, count, kSoundBytes);
    ReadRaw(stream, m_versionBytes, 8);
    m_channels = uint16_t(stream.ReadValue(2));
    m_sampleSize = uint16_t(stream.ReadValue(2));
    ReadRaw(stream, m_compressionBytes, 4);
    // Only the integer half of a 16.16 rate is kept: 44100 Hz is stored as 44100 here, followed by
    // two fraction bytes.
    m_sampleRate = stream.ReadValue(2);
    if (zeroFraction)
        stream.SkipZero(2);
    else
        stream.Skip(2);
    m_size += kSoundBytes;
    count -= kSoundBytes;
}

CSOUNAtom::CSOUNAtom(const CSOUNAtom& source, CContainerAtom* parent)
    : CSampleEntryAtom(source, parent), m_hasVersionBytes(source.m_hasVersionBytes), m_channels(source.m_channels),
      m_sampleSize(source.m_sampleSize), m_hasCompressionBytes(source.m_hasCompressionBytes),
      m_sampleRate(source.m_sampleRate)
{
    std::memcpy(m_versionBytes, source.m_versionBytes, sizeof(m_versionBytes));
    std::memcpy(m_compressionBytes, source.m_compressionBytes, sizeof(m_compressionBytes));
    KvCopyBytes(m_trailing, source.m_trailing);
}

void CSOUNAtom::ReadChildrenAndTrailing(CGeneralReader& stream, uint64_t& count)
{
    // The children must come first: only what they leave in count becomes trailing bytes.
    m_size += ReadChildren(stream, count, 0);
    // Fewer than 8 bytes that begin no child.
    if (count > 0)
        m_size += KvReadRestOfBody(stream, m_trailing, count);
}

uint64_t CSOUNAtom::CalculateSoundSize(uint64_t extraBytes)
{
    // extraBytes stands for what a derived class writes between the two halves. With no extra
    // bytes and 3 trailing bytes this adds 23.
    m_size += kSoundBytes + extraBytes + uint64_t(m_trailing.GetLength());
    return CSampleEntryAtom::CalculateSize();
}

void CSOUNAtom::WriteSoundFields(CGeneralReader& stream)
{
    static const KvByte zeros[8] = {0};
    WriteBase(stream);
    // An entry that was read gives its raw bytes back unchanged, while one that was built writes
    // zeros.
    stream.WriteBytes(m_hasVersionBytes ? m_versionBytes : zeros, 8);
    stream.WriteValue(m_channels, 2);
    stream.WriteValue(m_sampleSize, 2);
    stream.WriteBytes(m_hasCompressionBytes ? m_compressionBytes : zeros, 4);
    stream.WriteValue(m_sampleRate, 2);
    stream.WriteValue(0, 2);
}

void CSOUNAtom::WriteChildrenAndTrailing(CGeneralReader& stream)
{
    WriteChildren(stream);
    stream.WriteBytes(m_trailing.GetData(), m_trailing.GetLength());
}

void CSOUNAtom::PrintSound(const char* label, int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "%s channels %u, sample size %u sample rate %u\n", label, unsigned(m_channels),
                 unsigned(m_sampleSize), unsigned(m_sampleRate));
    // The qualified call matters: a plain Print would dispatch to the derived class, which calls
    // back here.
    CContainerAtom::Print(detail, indent + 2, out);
}

void CSOUNAtom::AppendRoot(CAtom* other)
{
    // An entry of another class is not compared. The checks use the stored fields, not the virtual
    // stream questions, and throw a pointer, so a handler must catch Exception*.
    const CSOUNAtom* theirs = dynamic_cast<const CSOUNAtom*>(other);
    if (!theirs)
        return;
    if (theirs->m_channels != m_channels)
        throw new Exception(L"Sound tracks have different number of channels");
    if (theirs->m_sampleSize != m_sampleSize)
        throw new Exception(L"Sound tracks have different sample sizes");
    if (theirs->m_sampleRate != m_sampleRate)
        throw new Exception(L"Sound tracks have different sample rates");
}
