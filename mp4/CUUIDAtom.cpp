/*
 * Reads, edits and writes a box that is a 16-byte type followed by free payload bytes. The reading
 * constructor splits the body into these two parts, and Write puts them back in the same order.
 * The text methods go through DecodePayloadText and EncodePayloadText, which work on a bare buffer
 * so that CUITSAtom can use them too. The setters change only the payload or the type; m_size
 * follows in CalculateSize.
 */
#include "mp4/CUUIDAtom.h"

#include "core/KvTextConvert.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include <algorithm>
#include <cstring>
#include <new>

const KvByte kUITSUUID[16] = {0x99, 0x45, 0x4E, 0x27, 0x96, 0x3A, 0x4B, 0x56,
                              0x8E, 0x76, 0x1D, 0xB6, 0x8C, 0x89, 0x9C, 0xD4};

CUUIDAtom::CUUIDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CAtom(header)
{
    // A body of exactly 16 bytes passes and gives an empty payload.
    if (count < ExtendedTypeBytes)
        throw new Exception(L"uuid atom must have larger size");
    for (int i = 0; i < ExtendedTypeBytes; ++i)
        m_extendedType[i] = stream.ReadByte();
    // The type's bytes must leave count before the payload is read, because count is the payload
    // length from here on. A 40-byte body adds 16 and then 24 to m_size, and the final zero tells
    // the caller that the body is used up.
    count -= ExtendedTypeBytes;
    m_size += ExtendedTypeBytes;
    stream.ReadPayload(m_payload, count);
    m_size += count;
    count = 0;
}

CUUIDAtom::CUUIDAtom(CContainerAtom* parent) : CAtom(KvFourCC("uuid"), parent)
{
    std::memset(m_extendedType, 0, sizeof(m_extendedType));
}

CUUIDAtom::CUUIDAtom(const CUUIDAtom& source, CContainerAtom* parent) : CAtom(source, parent)
{
    std::memcpy(m_extendedType, source.m_extendedType, sizeof(m_extendedType));
    if (!source.m_payload.IsEmpty() && !m_payload.CopyFrom(source.m_payload))
        throw std::bad_alloc();
}

CAtom* CUUIDAtom::Clone(CContainerAtom* parent) const
{
    return new CUUIDAtom(*this, parent);
}

uint64_t CUUIDAtom::CalculateSize()
{
    m_size += ExtendedTypeBytes + uint64_t(m_payload.GetLength());
    return CAtom::CalculateSize();
}

void CUUIDAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteBytes(m_extendedType, ExtendedTypeBytes);
    stream.WriteBytes(m_payload.GetData(), m_payload.GetLength());
}

void CUUIDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    for (int i = 0; i < ExtendedTypeBytes; ++i)
        std::fprintf(out, "%x", unsigned(m_extendedType[i]));
    std::fprintf(out, "additional data Length: %u\n", unsigned(m_payload.GetLength()));
    PrintPayloadBytes(m_payload, indent + 2, out);
    CAtom::Print(detail, indent + 1, out);
}

bool CUUIDAtom::GetPayloadText(KvString& text)
{
    return DecodePayloadText(m_payload, text);
}

bool CUUIDAtom::SetPayloadText(const wchar_t* text)
{
    EncodePayloadText(m_payload, text);
    // An odd length gains one zero byte, 5 becoming 6; an even length gets none, so the payload
    // need not end in a terminator.
    if (!m_payload.PadToMultiple(2))
        throw std::bad_alloc();
    return true;
}

bool CUUIDAtom::GetPayloadBytes(void* destination, int64_t capacity)
{
    // An empty payload or a capacity of zero or less makes n not positive, and nothing is copied.
    // With 10 payload bytes, a capacity of 4 copies 4 and a capacity of 20 copies 10.
    const int64_t n = std::min<int64_t>(m_payload.GetLength(), capacity);
    if (n <= 0 || !destination)
        return false;
    std::memcpy(destination, m_payload.GetData(), size_t(n));
    return true;
}

bool CUUIDAtom::SetPayloadBytes(const void* bytes, int64_t count)
{
    // The old payload goes first, so null bytes or a count of zero or less empty the box and still
    // return true. For the same reason bytes must not point into this box's own payload.
    m_payload.Free();
    if (bytes && count > 0 && (!m_payload.SetData(bytes, count) || !m_payload.PadToMultiple(2)))
        throw std::bad_alloc();
    return true;
}

void CUUIDAtom::SetExtendedType(const KvByte type[16])
{
    std::memcpy(m_extendedType, type, sizeof(m_extendedType));
}

bool CUUIDAtom::HasExtendedType(const KvByte type[16]) const
{
    // The size comes from the member, since type is a plain pointer here; it must point to 16
    // readable bytes.
    return std::memcmp(m_extendedType, type, sizeof(m_extendedType)) == 0;
}

void PrintPayloadBytes(const KvBuffer& payload, int indent, FILE* out)
{
    PrintIndent(indent, out);
    for (int64_t i = 0; i < payload.GetLength(); ++i)
        std::fprintf(out, "%x ", unsigned(payload.GetData()[i]));
    std::fputc('\n', out);
}

bool DecodePayloadText(const KvBuffer& payload, KvString& text)
{
    text.SetFromBuffer(payload, 0);
    // Judged by the text, not the payload: a payload of padding zeros alone counts as no text.
    return !text.IsEmpty();
}

void EncodePayloadText(KvBuffer& payload, const wchar_t* text)
{
    payload.Free();
    // Measuring and converting must pass the same flag, so that the bytes written match the space
    // added. Text without any bytes leaves the payload empty.
    const int length = GetUTF8Length(text, false);
    if (length <= 0)
        return;
    KvByte* out = payload.AddSpace(length);
    if (!out)
        throw std::bad_alloc();
    WideToUTF8(text, reinterpret_cast<char*>(out), false);
}
