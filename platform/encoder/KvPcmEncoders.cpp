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
        uint8_t header[44] = {};
        FillHeader(header);
        return WriteBytes(header, sizeof(header));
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
        uint8_t header[44] = {};
        if (!PadToEvenLength(m_data))
            return false;
        FillHeader(header);
        return RewriteHeader(header, sizeof(header));
    }

private:
    void FillHeader(uint8_t* h) const
    {
        const uint64_t padded = m_data + (m_data & 1);
        std::memcpy(h, "RIFF", 4);
        Put32LE(h + 4, uint32_t(36 + padded));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32LE(h + 16, 16);
        Put16LE(h + 20, m_format.formatTag);
        Put16LE(h + 22, m_format.channels);
        Put32LE(h + 24, m_format.samplesPerSec);
        Put32LE(h + 28, m_format.samplesPerSec * m_format.blockAlign);
        Put16LE(h + 32, m_format.blockAlign);
        Put16LE(h + 34, m_format.bitsPerSample);
        std::memcpy(h + 36, "data", 4);
        Put32LE(h + 40, uint32_t(m_data));
    }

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
        Put16BE(h + 26, m_format.bitsPerSample);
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
