/*
 * Reads AIFF and AIFC files and supplies the big-endian details that tag writing needs.
 * ParseHeader walks the chunks once, gathers format, sample position and tags, and accepts the
 * file only if both COMM and SSND were found and the sample type is supported. The data offset,
 * compression and format it leaves behind drive the frame and byte conversions and ConvertSamples,
 * so it must have succeeded before those are used.
 */
#include "audioinfo/CAIFFInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <vector>

namespace {

// The layout tag of an AIFF "CHAN" chunk that gives the speakers as a bitmap
// (the bits of a WAV channel mask).
const uint32_t kChannelLayoutUseBitmap = 0x10000;

} // namespace

CAIFFUITSChunk::CAIFFUITSChunk()
{
    id = KvFourCC("APPL");
}

bool CAIFFUITSChunk::Write(IKvByteWriter& writer)
{
    uint8_t header[12];
    std::memcpy(header, "APPL", 4);
    // The chunk size covers the "UITS" signature but not the 8 header bytes: 100 data bytes give a
    // size of 104.
    KvPut32BE(header + 4, uint32_t(data.GetLength() + 4));
    std::memcpy(header + 8, "UITS", 4);
    return writer.WriteBytes(header, 12) && (data.IsEmpty() || writer.WriteBytes(data.GetData(), data.GetLength()));
}

CAIFFInfo::CAIFFInfo() : m_ssndOffset(0), m_compression(CompressionNone) {}

CAIFFInfo::~CAIFFInfo()
{
    Close();
}

int CAIFFInfo::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_ssndOffset = 0;
    m_compression = CompressionNone;
    m_fileSize = m_reader->GetSize();
    KvRIFFHeader form;
    if (m_fileSize < 12 || !ReadAt(0, &form, 12) || std::memcmp(form.magic, "FORM", 4) != 0)
        return -1;
    const bool aifc = std::memcmp(form.form, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(form.form, "AIFF", 4) != 0)
        return -1;

    bool haveCommon = false;
    bool haveSound = false;
    int channels = 0;
    uint32_t frames = 0;
    int bits = 0;
    uint32_t rate = 0;
    uint32_t blockSize = 0;
    uint32_t channelMask = 0;
    int64_t offset = 12;
    // A chunk header takes 8 bytes; fewer left over at the end are ignored.
    while (m_fileSize - offset >= 8)
    {
        KvIFFChunkHeader header;
        if (!ReadAt(offset, &header, 8))
            break;
        const uint32_t id = KvFourCC(header.id);
        const uint32_t size = KvGet32BE(header.size);
        const int64_t body = offset + 8;
        // A chunk that claims more than the file holds ends the walk. What was read before it
        // still counts, so damage behind COMM and SSND does not reject the file.
        if (int64_t(size) > m_fileSize - body)
            break;
        // Includes the pad byte of an odd-sized chunk, unless the file ends before it.
        const int64_t readable = std::min<int64_t>(int64_t(size) + (size & 1), m_fileSize - body);
        // The position this chunk's record will get from AddChunkRecord below, so it must be taken
        // before that call.
        const int index = m_chunks.GetCount();

        if (id == KvFourCC("COMM") && !haveCommon)
        {
            // A COMM chunk shorter than it says, or too short, makes the file fail.
            if (size < 18 || size > 4096)
                return -1;
            std::vector<uint8_t> comm(size);
            if (!ReadAt(body, comm.data(), size))
                return -1;
            KvAIFFCommonChunk common;
            std::memcpy(&common, comm.data(), 18);
            channels = KvGet16BE(common.channels);
            frames = KvGet32BE(common.frameCount);
            bits = KvGet16BE(common.bitsPerSample);
            rate = ReadExtendedRate(common.sampleRate);
            // AIFC puts a four-character compression type right after the 18 common bytes, so 22
            // bytes are needed to read it.
            if (aifc && size >= 22)
            {
                const uint32_t type = KvFourCC(reinterpret_cast<const char*>(comm.data() + 18));
                if (type == KvFourCC("NONE"))
                    m_compression = CompressionNone;
                else if (type == KvFourCC("sowt"))
                    m_compression = CompressionSowt;
                else if (type == KvFourCC("ACE2"))
                    m_compression = CompressionACE2;
                else if (type == KvFourCC("ACE8"))
                    m_compression = CompressionACE8;
                else if (type == KvFourCC("MAC3"))
                    m_compression = CompressionMAC3;
                else if (type == KvFourCC("MAC6"))
                    m_compression = CompressionMAC6;
                else if (type == KvFourCC("fl32"))
                    m_compression = CompressionFl32;
                else if (type == KvFourCC("fl64"))
                    m_compression = CompressionFl64;
                else
                    m_compression = CompressionOther;
            }
            else if (aifc)
            {
                // An AIFC file that names no type is treated as unsupported and refused after the
                // walk.
                m_compression = CompressionOther;
            }
            haveCommon = true;
        }
        else if (id == KvFourCC("SSND") && !haveSound)
        {
            KvAIFFSoundHeader sound;
            if (size < 8 || !ReadAt(body, &sound, 8))
                break;
            m_ssndOffset = KvGet32BE(sound.offset);
            blockSize = KvGet32BE(sound.blockSize);
            // Points behind the 8-byte sound header. The offset field read above stays separate
            // and is added when frames are converted to bytes.
            m_dataOffset = body + 8;
            m_dataSize = int64_t(size) - 8;
            haveSound = true;
        }
        else if (id == KvFourCC("CHAN") && size >= 12)
        {
            // A channel layout given as a speaker bitmap is the WAV channel
            // mask; named layouts are not read.
            uint8_t layout[8];
            if (!ReadAt(body, layout, 8))
                break;
            if (KvGet32BE(layout) == kChannelLayoutUseBitmap)
                channelMask = KvGet32BE(layout + 4);
        }
        else if (IsID3ChunkID(id) && size <= MaxTagChunkSize)
        {
            if (!TakeID3Chunk(body, size, index))
                break;
        }
        else if (id == KvFourCC("APPL") && size >= 4 && size <= MaxTagChunkSize)
        {
            char signature[4];
            if (!ReadAt(body, signature, 4))
                break;
            // APPL chunks can belong to various applications; only those signed "UITS" are taken,
            // the rest are merely recorded.
            if (std::memcmp(signature, "UITS", 4) == 0)
            {
                if (!TakeUITSChunk(size, offset, index, body + 4, readable - 4))
                    break;
            }
        }

        AddChunkRecord(id, size, offset);
        // Chunks start at even distances: one at 12 with size 5 has its body at 20, and the next
        // begins at 26. A missing final pad byte puts the offset one past the end, which the loop
        // condition handles.
        offset = body + int64_t(size) + (size & 1);
    }

    if (!haveCommon || !haveSound)
        return -1;
    const bool isFloat = m_compression == CompressionFl32 || m_compression == CompressionFl64;
    // ACE and MAC types are recognised above but refused here, along with unknown ones. "NONE",
    // "sowt" and the two float types pass.
    if (aifc && m_compression != CompressionNone && m_compression != CompressionSowt && !isFloat)
        return -1;
    // The float types name their sample size.
    if ((m_compression == CompressionFl32 && bits != 32) || (m_compression == CompressionFl64 && bits != 64))
        return -1;
    if (!IsFormatSane(channels, rate, bits))
        return -1;
    // Uncompressed samples are integers at every size: only the float
    // types hold floats.
    const uint32_t flags = isFloat ? 0 : KvWaveSetInteger;
    m_format.Set(uint32_t(bits) | flags, rate, channels, false, nullptr, true);
    m_format.channelMask = channelMask;
    // A block size from the file replaces the computed one only if it is larger and at most 8
    // bytes per channel, so 16 for stereo. Zero means none was given.
    if (blockSize != 0 && blockSize > m_format.blockAlign && blockSize <= uint32_t(channels) * 8)
    {
        m_format.blockAlign = uint16_t(blockSize);
        // Multiplied in 64 bits before narrowing; a rate of 44100 with 8-byte blocks gives 352800.
        m_format.avgBytesPerSec = uint32_t(uint64_t(rate) * blockSize);
    }
    // COMM's frame count caps the data, so surplus bytes at the end of SSND are not played as
    // samples. Two channels, 1000 frames and 16 bits allow 4000 bytes.
    const int64_t limit = int64_t(channels) * int64_t(frames) * (m_format.bitsPerSample / 8);
    if (m_dataSize > limit)
        m_dataSize = limit;
    FinishParse();
    return 0;
}

int64_t CAIFFInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset + m_ssndOffset) : -1;
}

int64_t CAIFFInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset + m_ssndOffset) : -1;
}

// Turns samples from the file's form into little-endian ones, in place. Widths follow the bytes a
// sample occupies, so 20-bit samples are swapped as 3 bytes.
void CAIFFInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int bits = m_format.bitsPerSample;
    // AIFF stores 8-bit samples signed, while WAV-style output has them unsigned. This comes
    // before the "sowt" test because that type changes only the byte order, not the sign.
    if (bits == 8)
    {
        KvFlipSampleSigns8(data, count);
        return;
    }
    if (m_compression == CompressionSowt)
        return;
    if (bits > 8 && bits <= 16)
        KvSwapSamples(data, count, 2);
    else if (bits > 16 && bits <= 24)
        KvSwapSamples(data, count, 3);
    else if (bits > 24 && bits <= 32)
        KvSwapSamples(data, count, 4);
    else if (bits == 64)
        KvSwapSamples(data, count, 8);
}

uint32_t CAIFFInfo::GetContainerMagic()
{
    return KvFourCC("FORM");
}

uint32_t CAIFFInfo::GetContainerSize(IKvReader* reader)
{
    // The result 0 can mean either a failed read or a stored size of zero.
    uint32_t size = 0;
    return ReadContainerSizeField(reader, size) ? size : 0;
}

bool CAIFFInfo::AddToContainerSize(IKvReader* reader, int64_t delta)
{
    return AddToContainerSizeField(reader, delta);
}

void CAIFFInfo::SwapToFileOrder(uint32_t& value)
{
    // Reverses the four bytes, 0x11223344 becoming 0x44332211. Applying it twice restores the
    // value, so it serves both directions.
    value = ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

// Fills bytes 1 to 5 of an 80-bit extended number: the low exponent byte and the upper half of the
// mantissa. The other bytes keep what the caller put there. For 44100 the highest set bit is 15,
// so the exponent is 16398 (0x400E), byte 1 becomes 0x0E and the mantissa bytes are AC 44 00 00.
void CAIFFInfo::WriteExtendedMantissa(uint32_t value, uint8_t bytes[10])
{
    // Zero has no set bit, so the search below would run past bit 0.
    if (value == 0)
        return;
    int log2 = 31;
    while (!(value & (uint32_t(1) << log2)))
        --log2;
    bytes[1] = uint8_t(16383 + log2);
    // Shifts the highest set bit up to bit 31, because this format stores the leading 1
    // explicitly.
    uint32_t mantissa = value << (31 - log2);
    // Stored big-endian: into the file's order from host order.
    uint32_t field = mantissa;
    SwapToFileOrder(field);
    std::memcpy(bytes + 2, &field, 4);
}

uint32_t CAIFFInfo::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

CUITSChunk* CAIFFInfo::CreateUITSChunk()
{
    return new CAIFFUITSChunk;
}
