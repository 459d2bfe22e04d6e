#include "mp4/CTagDataAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/KvBoxBody.h"
#include "mp4/MP4Exception.h"

#include <cstring>

CTagDataAtom::CTagDataAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // The payload length is a 32-bit field: a larger body has no place in
    // the box, and what the file does not hold is not believed.
    const uint64_t at = stream.GetPosition();
    const uint64_t end = count <= UINT64_MAX - at ? at + count : UINT64_MAX;
    if (count > stream.GetBytesLeft() || count > UINT32_MAX)
    {
        const bool tooLarge = count <= stream.GetBytesLeft();
        stream.Seek(end);
        if (!tooLarge)
            throw new Exception(kMP4ReadPastEOF);
        KvString text;
        text.Format(L"data atom of %I64d bytes is too large", (long long)header.size);
        throw new Exception(text);
    }
    m_size += KvReadRestOfBody(stream, m_payload, count);
}

CTagDataAtom::CTagDataAtom(uint8_t version, uint32_t valueType, CContainerAtom* parent)
    : CFullAtom(KvFourCC("data"), parent)
{
    m_version = version;
    SetFlags(valueType);
}

CTagDataAtom::CTagDataAtom(const CTagDataAtom& source, CContainerAtom* parent) : CFullAtom(source, parent)
{
    KvCopyBytes(m_payload, source.m_payload);
}

CAtom* CTagDataAtom::Clone(CContainerAtom* parent) const
{
    return new CTagDataAtom(*this, parent);
}

uint64_t CTagDataAtom::CalculateSize()
{
    m_size += uint64_t(m_payload.GetLength());
    return CFullAtom::CalculateSize();
}

void CTagDataAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteBytes(m_payload.GetData(), m_payload.GetLength());
}

void CTagDataAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "_DATA atom Length: %u\n", GetPayloadLength());
    PrintPayloadBytes(m_payload, indent + 2, out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CTagDataAtom::AppendRoot(CAtom* /*other*/) {}

void CTagDataAtom::SetPayload(const void* bytes, uint32_t count)
{
    m_size = m_size - m_payload.GetLength() + count;
    if (count == 0 || !bytes)
    {
        m_payload.Empty();
        return;
    }
    if (!m_payload.SetData(bytes, count))
        KvThrowOutOfMemory();
}

void CTagDataAtom::ResizePayload(uint32_t count)
{
    const int64_t old = m_payload.GetLength();
    m_size = m_size - old + count;
    if (count <= old)
    {
        m_payload.RemoveFromEnd(old - count);
        return;
    }
    m_payload.Free();
    if (!m_payload.AddSpace(count, true))
        KvThrowOutOfMemory();
}

void CTagDataAtom::CopyToPayload(uint32_t offset, const void* bytes, uint32_t count)
{
    const uint64_t length = m_payload.GetLength();
    if (!bytes || offset >= length || uint64_t(offset) + count > length)
        return;
    std::memcpy(m_payload.GetData() + offset, bytes, count);
}
