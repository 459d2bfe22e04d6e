// "Uncompressed Wave" and "AIFF Encoder": the PCM frames as they come, under
// a RIFF WAVE or an AIFF header whose sizes are filled in at the end.
#include "platform/encoder/KvEncoderBase.h"

#include <cstring>

namespace {

void Put16LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16BE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32BE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// The sample rate as the 80-bit extended number of the AIFF COMM chunk.
void PutExtended(uint8_t* p, uint32_t rate)
{
    std::memset(p, 0, 10);
    if (rate == 0)
        return;
    uint64_t mantissa = rate;
    int exponent = 16383 + 63;
    while (!(mantissa & (uint64_t(1) << 63)))
    {
        mantissa <<= 1;
        --exponent;
    }
    Put16BE(p, uint32_t(exponent));
    for (int i = 0; i < 8; ++i)
        p[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// Sizes in the 32-bit size fields: larger outputs are refused, not wrapped.
const uint64_t kMaxChunkData = 0xFFFFFFFFull - 64;

class CWaveEncoder : public CKvEncoderBase
{
public:
    explicit CWaveEncoder(IKvEncoderCallback* owner) : CKvEncoderBase(L"Uncompressed Wave", L"wav", owner), m_data(0)
    {
        m_uncompressedOutput = L"1";
        m_streaming = L"1";
    }

protected:
    std::wstring CheckFormat(const KvEncoderWaveFormat& f) override
    {
        if (f.formatTag == 1 || (f.formatTag == 3 && (f.bitsPerSample == 32 || f.bitsPerSample == 64)))
            return std::wstring();
        return L"Only integer PCM and floating-point audio can be written to a WAV file.";
    }
    bool OpenOutput() override
    {
        m_data = 0;
        // Players read more than two channels, or samples that do not fill
        // their containers, only from the extensible layout.
        m_extensible = m_format.channels > 2 || m_validBits != m_format.bitsPerSample || m_channelMask != 0;
        uint8_t header[kExtensibleHeader] = {};
        return WriteBytes(header, FillHeader(header));
    }
    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        const uint64_t count = uint64_t(frames) * m_format.blockAlign;
        if (m_data + count > kMaxChunkData)
        {
            SetError(L"The audio is too long for a WAV file.");
            return false;
        }
        m_data += count;
        return WriteBytes(bytes, size_t(count));
    }
    bool FinishOutput() override
    {
        uint8_t header[kExtensibleHeader] = {};
        if (!PadToEvenLength(m_data))
            return false;
        return RewriteHeader(header, FillHeader(header));
    }

private:
    static const size_t kPlainHeader = 44;
    static const size_t kExtensibleHeader = 68;

    // The header's size.
    size_t FillHeader(uint8_t* h) const
    {
        const uint64_t padded = m_data + (m_data & 1);
        const uint32_t fmtSize = m_extensible ? 40 : 16;
        std::memcpy(h, "RIFF", 4);
        Put32LE(h + 4, uint32_t(20 + fmtSize + padded));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32LE(h + 16, fmtSize);
        Put16LE(h + 20, m_extensible ? uint32_t(KV_ENCODER_FORMAT_EXTENSIBLE) : m_format.formatTag);
        Put16LE(h + 22, m_format.channels);
        Put32LE(h + 24, m_format.samplesPerSec);
        Put32LE(h + 28, m_format.samplesPerSec * m_format.blockAlign);
        Put16LE(h + 32, m_format.blockAlign);
        Put16LE(h + 34, m_format.bitsPerSample);
        uint8_t* data = h + 36;
        if (m_extensible)
        {
            static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            Put16LE(h + 36, KV_ENCODER_EXTENSIBLE_EXTRA);
            Put16LE(h + 38, uint32_t(m_validBits));
            Put32LE(h + 40, m_channelMask);
            Put16LE(h + 44, m_format.formatTag);
            std::memcpy(h + 46, kGuidTail, sizeof(kGuidTail));
            data = h + 60;
        }
        std::memcpy(data, "data", 4);
        Put32LE(data + 4, uint32_t(m_data));
        return m_extensible ? kExtensibleHeader : kPlainHeader;
    }

    bool m_extensible = false;
    uint64_t m_data;
};

class CAiffEncoder : public CKvEncoderBase
{
public:
    explicit CAiffEncoder(IKvEncoderCallback* owner) : CKvEncoderBase(L"AIFF Encoder", L"aiff", owner), m_data(0) {}

protected:
    std::wstring CheckFormat(const KvEncoderWaveFormat& f) override
    {
        if (f.formatTag == 1 && f.bitsPerSample <= 32)
            return std::wstring();
        return L"Only integer PCM audio of up to 32 bits can be written to an AIFF file.";
    }
    bool OpenOutput() override
    {
        m_data = 0;
        uint8_t header[54] = {};
        FillHeader(header);
        return WriteBytes(header, sizeof(header));
    }
    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        const uint64_t count = uint64_t(frames) * m_format.blockAlign;
        if (m_data + count > kMaxChunkData)
        {
            SetError(L"The audio is too long for an AIFF file.");
            return false;
        }
        // Big-endian, and 8-bit samples signed.
        const int width = m_format.bitsPerSample / 8;
        m_swap.resize(size_t(count));
        for (uint64_t i = 0; i < count; i += uint64_t(width))
        {
            for (int b = 0; b < width; ++b)
                m_swap[size_t(i) + size_t(b)] = bytes[i + uint64_t(width - 1 - b)];
            if (width == 1)
                m_swap[size_t(i)] ^= 0x80;
        }
        m_data += count;
        return WriteBytes(m_swap.data(), m_swap.size());
    }
    bool FinishOutput() override
    {
        uint8_t header[54] = {};
        if (!PadToEvenLength(m_data))
            return false;
        FillHeader(header);
        return RewriteHeader(header, sizeof(header));
    }

private:
    void FillHeader(uint8_t* h) const
    {
        const uint64_t padded = m_data + (m_data & 1);
        const uint32_t frames = m_format.blockAlign ? uint32_t(m_data / m_format.blockAlign) : 0;
        std::memcpy(h, "FORM", 4);
        Put32BE(h + 4, uint32_t(46 + padded));
        std::memcpy(h + 8, "AIFFCOMM", 8);
        Put32BE(h + 16, 18);
        Put16BE(h + 20, m_format.channels);
        Put32BE(h + 22, frames);
        // Samples are left-justified; the size says how many bits count.
        Put16BE(h + 26, uint32_t(m_validBits));
        PutExtended(h + 28, m_format.samplesPerSec);
        std::memcpy(h + 38, "SSND", 4);
        Put32BE(h + 42, uint32_t(8 + m_data));
        Put32BE(h + 46, 0);
        Put32BE(h + 50, 0);
    }

    uint64_t m_data;
    std::vector<uint8_t> m_swap;
};

} // namespace

IKvEncoder* KvNewWaveEncoder(IKvEncoderCallback* owner)
{
    return new CWaveEncoder(owner);
}

IKvEncoder* KvNewAiffEncoder(IKvEncoderCallback* owner)
{
    return new CAiffEncoder(owner);
}
