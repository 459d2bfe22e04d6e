// "FLAC Encoder": integer PCM of 8, 16 or 24 bits through libFLAC++.
#include "platform/encoder/KvEncoderBase.h"

#include <FLAC++/encoder.h>

#include <cwchar>
#include <memory>

namespace {

// The settings text holds "Compression Level=<0..8>"; 5 otherwise.
unsigned CompressionLevel(const std::wstring& settings)
{
    const wchar_t key[] = L"Compression Level=";
    const size_t at = settings.find(key);
    if (at == std::wstring::npos)
        return 5;
    const wchar_t* digits = settings.c_str() + at + (sizeof(key) / sizeof(key[0]) - 1);
    if (*digits < L'0' || *digits > L'8')
        return 5;
    return unsigned(*digits - L'0');
}

class CFlacStream : public FLAC::Encoder::Stream
{
public:
    explicit CFlacStream(FILE* file) : m_file(file) {}

protected:
    ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t) override
    {
        return std::fwrite(buffer, 1, bytes, m_file) == bytes ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    ::FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override
    {
        return fseeko(m_file, off_t(offset), SEEK_SET) == 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                             : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    ::FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* offset) override
    {
        const off_t at = ftello(m_file);
        if (at < 0)
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = FLAC__uint64(at);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

private:
    FILE* m_file;
};

class CFlacEncoder : public CKvEncoderBase
{
public:
    explicit CFlacEncoder(IKvEncoderCallback* owner) : CKvEncoderBase(L"FLAC Encoder", L"flac", owner)
    {
        m_streaming = L"1";
    }
    ~CFlacEncoder() override { DiscardOutput(); }

protected:
    std::wstring CheckFormat(const KvEncoderWaveFormat& f) override
    {
        if (f.formatTag != 1 || (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24))
            return L"FLAC takes integer PCM of 8, 16 or 24 bits.";
        if (m_validBits < int(FLAC__MIN_BITS_PER_SAMPLE))
            return L"FLAC takes samples of at least 4 bits.";
        if (f.channels > 8)
            return L"FLAC takes at most 8 channels.";
        if (f.samplesPerSec > FLAC__MAX_SAMPLE_RATE)
            return L"The sample rate is too high for FLAC.";
        return std::wstring();
    }
    bool OpenOutput() override
    {
        m_stream.reset(new CFlacStream(m_file));
        bool ok = m_stream->set_channels(m_format.channels) && m_stream->set_bits_per_sample(unsigned(m_validBits)) &&
                  m_stream->set_sample_rate(m_format.samplesPerSec) &&
                  m_stream->set_compression_level(CompressionLevel(m_settings));
        if (ok && m_totalBytes > 0)
            ok = m_stream->set_total_samples_estimate(FLAC__uint64(m_totalBytes) / m_format.blockAlign);
        if (!ok || m_stream->init() != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        {
            SetError(L"The FLAC encoder could not be started.");
            m_stream.reset();
            return false;
        }
        return true;
    }
    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        const int width = m_format.bitsPerSample / 8;
        // Left-justified samples come back down to the bits that count.
        const int shift = m_format.bitsPerSample - m_validBits;
        const size_t samples = size_t(frames) * m_format.channels;
        m_samples.resize(samples);
        for (size_t i = 0; i < samples; ++i, bytes += width)
        {
            if (width == 1)
                m_samples[i] = int32_t(bytes[0]) - 128;
            else if (width == 2)
                m_samples[i] = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
            else
                m_samples[i] = int32_t(uint32_t(bytes[0] << 8 | bytes[1] << 16 | uint32_t(bytes[2]) << 24)) >> 8;
            m_samples[i] >>= shift;
        }
        if (!m_stream->process_interleaved(m_samples.data(), uint32_t(frames)))
        {
            SetError(L"The FLAC encoder failed while encoding.");
            return false;
        }
        return true;
    }
    bool FinishOutput() override
    {
        const bool ok = m_stream->finish();
        m_stream.reset();
        if (!ok)
            SetError(L"The FLAC encoder could not complete the file.");
        return ok;
    }
    void DiscardOutput() override
    {
        if (m_stream)
        {
            m_stream->finish();
            m_stream.reset();
        }
    }

private:
    std::unique_ptr<CFlacStream> m_stream;
    std::vector<FLAC__int32> m_samples;
};

} // namespace

IKvEncoder* KvNewFlacEncoder(IKvEncoderCallback* owner)
{
    return new CFlacEncoder(owner);
}
