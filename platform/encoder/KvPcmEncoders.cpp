// "Uncompressed Wave" and "AIFF Encoder": the PCM frames as they come, under
// a RIFF WAVE or an AIFF header whose sizes are filled in at the end.
#include "platform/encoder/KvEncoderBase.h"

#include <cstring>
#include <vector>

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
const uint64_t kMaxChunkData = 0xFFFFFFFFull - 128;

// The layout tag of a CHAN chunk whose speakers are the bits of a WAV
// channel mask.
const uint32_t kChannelLayoutUseBitmap = 0x10000;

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
        // Players read more than two channels, samples that do not fill
        // their containers, or speakers other than those implied for one
        // and two channels (centre; left and right), only from the
        // extensible layout.
        const uint32_t implied = m_format.channels == 1 ? 0x4 : m_format.channels == 2 ? 0x3 : 0;
        m_extensible = m_format.channels > 2 || m_validBits != m_format.bitsPerSample ||
                       (m_channelMask != 0 && m_channelMask != implied);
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
        const bool isFloat = f.formatTag == 3 && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
        if ((f.formatTag == 1 && f.bitsPerSample <= 32) || isFloat)
            return std::wstring();
        return L"Only integer PCM of up to 32 bits and floating-point audio can be written to an AIFF file.";
    }
    bool OpenOutput() override
    {
        m_data = 0;
        const std::vector<uint8_t> header = Header();
        return WriteBytes(header.data(), header.size());
    }
    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        const uint64_t count = uint64_t(frames) * m_format.blockAlign;
        if (m_data + count > kMaxChunkData)
        {
            SetError(L"The audio is too long for an AIFF file.");
            return false;
        }
        // Big-endian (floats too), and 8-bit samples signed.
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
        if (!PadToEvenLength(m_data))
            return false;
        const std::vector<uint8_t> header = Header();
        return RewriteHeader(header.data(), header.size());
    }

private:
    // Floats need AIFF-C, which names them in COMM and starts with FVER.
    bool IsFloat() const { return m_format.formatTag == 3; }
    // The speakers, for more than two channels (one and two are implied),
    // as a CHAN chunk whose layout is given by the channel bitmap.
    bool HasLayout() const { return m_channelMask != 0 && m_format.channels > 2; }

    // The header up to the sample data; its size does not change with it.
    std::vector<uint8_t> Header() const
    {
        static const char kFloat32Name[] = "\x15" "32-bit floating point";
        static const char kFloat64Name[] = "\x15" "64-bit floating point";
        const bool aifc = IsFloat();
        const uint32_t commSize = aifc ? 18 + 4 + 22 : 18;
        const size_t size = 12 + (aifc ? 12 : 0) + 8 + commSize + (HasLayout() ? 20 : 0) + 16;
        std::vector<uint8_t> header(size, 0);
        uint8_t* h = header.data();
        const uint64_t padded = m_data + (m_data & 1);
        std::memcpy(h, "FORM", 4);
        Put32BE(h + 4, uint32_t(size - 8 + padded));
        std::memcpy(h + 8, aifc ? "AIFC" : "AIFF", 4);
        h += 12;
        if (aifc)
        {
            std::memcpy(h, "FVER", 4);
            Put32BE(h + 4, 4);
            Put32BE(h + 8, 0xA2805140u);
            h += 12;
        }
        const uint32_t frames = m_format.blockAlign ? uint32_t(m_data / m_format.blockAlign) : 0;
        std::memcpy(h, "COMM", 4);
        Put32BE(h + 4, commSize);
        Put16BE(h + 8, m_format.channels);
        Put32BE(h + 10, frames);
        // Samples are left-justified; the size says how many bits count.
        Put16BE(h + 14, uint32_t(m_validBits));
        PutExtended(h + 16, m_format.samplesPerSec);
        if (aifc)
        {
            const bool wide = m_format.bitsPerSample == 64;
            std::memcpy(h + 26, wide ? "fl64" : "fl32", 4);
            std::memcpy(h + 30, wide ? kFloat64Name : kFloat32Name, 22);
        }
        h += 8 + commSize;
        if (HasLayout())
        {
            std::memcpy(h, "CHAN", 4);
            Put32BE(h + 4, 12);
            Put32BE(h + 8, kChannelLayoutUseBitmap);
            Put32BE(h + 12, m_channelMask);
            Put32BE(h + 16, 0);
            h += 20;
        }
        std::memcpy(h, "SSND", 4);
        Put32BE(h + 4, uint32_t(8 + m_data));
        return header;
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
