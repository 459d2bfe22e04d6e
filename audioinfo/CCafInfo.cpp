/*
 * Walks the chunks of a CAF file, records each accepted one in m_cafChunks, and takes the sample
 * format from "desc" and the sample range from "data". Parsing succeeds only when both were found,
 * whatever else ends the walk. The raw description fields stay in members because ConvertSamples
 * needs the format flags again to decide on sign flips and byte swaps. Offset conversions return
 * -1 while m_open is false, and saving is refused.
 */
#include "audioinfo/CCafInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <climits>
#include <cmath>

CCafInfo::CCafInfo()
    : m_editCount(0), m_sampleRate(0), m_formatId(0), m_formatFlags(0), m_bytesPerPacket(0), m_framesPerPacket(0),
      m_channelsPerFrame(0), m_bitsPerChannel(0)
{
}

CCafInfo::~CCafInfo()
{
    Close();
}

int CCafInfo::ParseHeader(bool pcmOnly)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_cafChunks.RemoveAll();
    m_fileSize = m_reader->GetSize();
    KvCAFHeader header;
    if (m_fileSize < 8 || !ReadAt(0, &header, 8) || std::memcmp(header.magic, "caff", 4) != 0 ||
        KvGet16BE(header.version) != 1)
        return -1;

    bool haveDesc = false;
    bool haveData = false;
    int64_t offset = 8;
    // Each pass moves on by at least the 12 header bytes, so even chunks of size 0 cannot stall
    // the loop.
    while (m_fileSize - offset >= 12)
    {
        KvCAFChunkHeader chunk;
        if (!ReadAt(offset, &chunk, 12))
            break;
        const uint32_t type = KvFourCC(chunk.type);
        const int64_t size = int64_t(KvGet64BE(chunk.size));
        const int64_t body = offset + 12;
        CAFChunk entry;
        entry.type = type;
        entry.size = size;
        entry.offset = offset;

        // A data size of -1 means the samples run to the end of the file. This must be tested
        // before the negative-size check below, and the walk stops here because no chunk can
        // follow; "desc" must therefore have come earlier.
        if (type == KvFourCC("data") && size == -1)
        {
            uint8_t edit[4];
            if (m_fileSize - body < 4 || !ReadAt(body, edit, 4))
                break;
            m_cafChunks.Add(entry);
            m_editCount = KvGet32BE(edit);
            m_dataOffset = body + 4;
            m_dataSize = m_fileSize - m_dataOffset;
            haveData = true;
            break;
        }
        // Comparing with the remaining bytes avoids computing body + size, which could overflow
        // for a huge 64-bit size.
        if (size < 0 || size > m_fileSize - body)
            break;
        m_cafChunks.Add(entry);
        if (type == KvFourCC("desc"))
        {
            KvCAFDescription desc;
            if (size != 32 || !ReadAt(body, &desc, 32))
                break;
            // The rate is stored as a big-endian double, so its bits are put in host order as an
            // integer and then copied into the double.
            const uint64_t rateBits = KvGet64BE(desc.sampleRate);
            std::memcpy(&m_sampleRate, &rateBits, 8);
            m_formatId = KvFourCC(desc.formatId);
            m_formatFlags = KvGet32BE(desc.formatFlags);
            m_bytesPerPacket = KvGet32BE(desc.bytesPerPacket);
            m_framesPerPacket = KvGet32BE(desc.framesPerPacket);
            m_channelsPerFrame = KvGet32BE(desc.channelsPerFrame);
            m_bitsPerChannel = KvGet32BE(desc.bitsPerChannel);
            if (pcmOnly && m_formatId != KvFourCC("lpcm"))
                break;
            // These limits make the rounded rate fit 32 bits and never be 0: 0.5 rounds up to 1,
            // and anything below 4294967295 rounds to at most that value.
            if (!std::isfinite(m_sampleRate) || m_sampleRate < 0.5 || m_sampleRate >= 4294967295.0)
                break;
            const int64_t rate = std::llround(m_sampleRate);
            // The packet size goes into the 16-bit blockAlign below, hence the 0xFFFF limit. A
            // packet size of 0 is refused even when pcmOnly is false.
            if (!IsFormatSane(int(std::min<uint32_t>(m_channelsPerFrame, INT_MAX)), rate, int(m_bitsPerChannel)) ||
                m_bytesPerPacket == 0 || m_bytesPerPacket > 0xFFFF)
                break;
            // The first argument of Set carries the bit depth with option flags added. Bit 0 of
            // the CAF flags marks floats and bit 1 little-endian data, so 32-bit samples with
            // flags 2 become 32 | KvWaveSetInteger.
            uint32_t flags = uint32_t(m_bitsPerChannel);
            if (m_bitsPerChannel >= 32 && !(m_formatFlags & 1))
                flags |= KvWaveSetInteger;
            if (!(m_formatFlags & 2))
                flags |= KvWaveSetBigEndian;
            m_format.Set(flags, uint32_t(rate), int(m_channelsPerFrame), false, nullptr, true);
            // The file's own packet size replaces what Set put here, and the byte rate follows it:
            // 4 bytes per packet at 44100 Hz give 176400.
            m_format.blockAlign = uint16_t(m_bytesPerPacket);
            m_format.avgBytesPerSec = uint32_t(std::llround(double(m_bytesPerPacket) * m_sampleRate));
            haveDesc = true;
        }
        else if (type == KvFourCC("data"))
        {
            // The data chunk begins with a 4-byte edit count, which is not part of the samples.
            if (size < 4)
                break;
            uint8_t edit[4];
            if (!ReadAt(body, edit, 4))
                break;
            m_editCount = KvGet32BE(edit);
            m_dataOffset = body + 4;
            m_dataSize = size - 4;
            haveData = true;
        }
        // The size excludes the 12-byte header, and unlike in IFF files no pad byte follows an odd
        // size.
        offset = body + size;
    }
    if (!haveDesc || !haveData)
        return -1;
    FinishParse();
    return 0;
}

int64_t CCafInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CCafInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

bool CCafInfo::Save(bool)
{
    return false;
}

uint32_t CCafInfo::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

int CCafInfo::CanWriteTags()
{
    return 0;
}

void CCafInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int bits = m_format.bitsPerSample;
    // CAF integers are signed; 8-bit WAV samples are unsigned.
    if (bits == 8 && !(m_formatFlags & 1))
    {
        KvFlipSampleSigns8(data, count);
        return;
    }
    // Little-endian data already has the WAV byte order, and single bytes have no order to change.
    if ((m_formatFlags & 2) || bits <= 8)
        return;
    if (bits == 16)
        KvSwapSamples(data, count, 2);
    else if (bits == 24)
        KvSwapSamples(data, count, 3);
    else if (bits == 32)
        KvSwapSamples(data, count, 4);
}
