// "FLAC Encoder": integer PCM of 8 to 32 bits through libFLAC++, every
// sample as it comes; float samples become 24-bit integers with dither.
#include "platform/encoder/KvEncoderBase.h"
#include "platform/encoder/KvSampleDepth.h"
#include "platform/encoder/KvSpeakers.h"

#include "runtime/KvLog.h"

#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>

#include <cstdio>
#include <cwchar>
#include <memory>

namespace {

// The settings text holds "Compression Level=<0..8>"; 5 otherwise.
unsigned CompressionLevel(const std::wstring& settings)
{
    // A later duplicate of the key is ignored, because find stops at the first one.
    const wchar_t key[] = L"Compression Level=";
    const size_t at = settings.find(key);
    if (at == std::wstring::npos)
        return 5;
    // The array counts its terminating null, so one is taken off: the key has 18 characters and
    // the digit is read at at + 18.
    const wchar_t* digits = settings.c_str() + at + (sizeof(key) / sizeof(key[0]) - 1);
    // One character decides. A 9, a letter or the end of the text (the terminating null) fails the
    // range and gives 5.
    if (*digits < L'0' || *digits > L'8')
        return 5;
    return unsigned(*digits - L'0');
}

// Hands libFLAC++ a stdio file through callbacks. Seek and tell are needed because finishing goes
// back to the start to fill in the stream information, such as the sample count.
class CFlacStream : public FLAC::Encoder::Stream
{
public:
    // Borrowed: this class never closes the file, so it must stay open until finish has returned.
    explicit CFlacStream(FILE* file) : m_file(file) {}

protected:
    ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t) override
    {
        // A short write, such as on a full disk, is reported as fatal, which makes the running
        // process or finish call fail.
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

// CheckFormat has to run before OpenOutput, which picks the depth and the reducer by the m_float
// it leaves. m_stream exists from a successful OpenOutput until FinishOutput or DiscardOutput.
class CFlacEncoder : public CKvEncoderBase
{
public:
    explicit CFlacEncoder(IKvEncoderCallback* owner) : CKvEncoderBase(L"FLAC Encoder", L"flac", owner)
    {
        m_streaming = L"1";
    }
    // Members are destroyed in reverse order, m_comments before m_stream, so the stream has to be
    // finished here while its comment block still exists. The base destructor could no longer
    // reach this override.
    ~CFlacEncoder() override { DiscardOutput(); }

protected:
    std::wstring CheckFormat(const KvEncoderWaveFormat& f) override
    {
        m_float = f.formatTag == 3;
        if (m_float ? f.bitsPerSample != 32 && f.bitsPerSample != 64 : f.formatTag != 1 || f.bitsPerSample > 32)
            return L"FLAC takes integer PCM of up to 32 bits or floating-point audio.";
        // Floats are exempt, since their depth becomes kFloatTargetBits whatever the container
        // holds.
        if (!m_float && m_validBits < int(FLAC__MIN_BITS_PER_SAMPLE))
            return L"FLAC takes samples of at least 4 bits.";
        if (f.channels > 8)
            return L"FLAC takes at most 8 channels.";
        if (f.samplesPerSec > FLAC__MAX_SAMPLE_RATE)
            return L"The sample rate is too high for FLAC.";
        return std::wstring();
    }
    bool OpenOutput() override
    {
        // FLAC holds integers only: floats become the most bits players
        // commonly take.
        m_bits = m_float ? kFloatTargetBits : m_validBits;
        // Null for integers, which is how WriteFrames picks its path. A new reducer for each
        // output restarts the noise from its fixed seed.
        m_reducer.reset(m_float ? new CKvDitherReducer(kFloatTargetBits) : nullptr);
        if (m_float)
            LogFormat(KV_LOG_ENCODERS, L"CFlacEncoder::Begin",
                      L"%d-bit float samples become %d-bit integers (TPDF dither)", int(m_format.bitsPerSample),
                      kFloatTargetBits);
        m_stream.reset(new CFlacStream(m_file));
        // libFLAC takes these settings only before init. The chain stops at the first one refused.
        bool ok = m_stream->set_channels(m_format.channels) && m_stream->set_bits_per_sample(unsigned(m_bits)) &&
                  m_stream->set_sample_rate(m_format.samplesPerSec) &&
                  m_stream->set_compression_level(CompressionLevel(m_settings)) && NameSpeakers();
        // The estimate counts samples per channel: 1,764,000 bytes at a blockAlign of 4 are
        // 441,000. An unknown length (0 or less) sets none.
        if (ok && m_totalBytes > 0)
            ok = m_stream->set_total_samples_estimate(FLAC__uint64(m_totalBytes) / m_format.blockAlign);
        if (!ok || m_stream->init() != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        {
            SetError(L"The FLAC encoder could not be started.");
            // Leaves nothing for DiscardOutput to finish.
            m_stream.reset();
            return false;
        }
        return true;
    }
    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        // Bytes of the container, not of the valid bits: 20-bit samples in 24-bit containers
        // advance by 3 and are shifted right by 12.
        const int width = m_format.bitsPerSample / 8;
        const size_t samples = size_t(frames) * m_format.channels;
        m_samples.resize(samples);
        for (size_t i = 0; i < samples; ++i, bytes += width)
        {
            // Left-justified samples come back down to the bits that count.
            m_samples[i] = m_reducer ? m_reducer->FromFloat(KvReadFloatSample(bytes, width))
                                     : KvReadLeftJustified(bytes, width) >> (32 - m_bits);
        }
        // The count is per channel, so frames is passed and not samples.
        if (!m_stream->process_interleaved(m_samples.data(), uint32_t(frames)))
        {
            SetError(L"The FLAC encoder failed while encoding.");
            return false;
        }
        return true;
    }
    bool FinishOutput() override
    {
        // Encodes what is still buffered and writes through the callbacks, so it must come before
        // the file is closed.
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
            // The result no longer matters, but the file must still be open, since finish can
            // write to it.
            m_stream->finish();
            m_stream.reset();
        }
    }

private:
    static constexpr int kFloatTargetBits = 24;

    // Speakers other than FLAC's channel assignment go into the comment
    // that the flac tool writes and readers take them from.
    bool NameSpeakers()
    {
        m_comments.reset();
        const unsigned channels = m_format.channels;
        // Six channels with mask 0x3F differ from the implied 0x60F and get the comment "0x003F";
        // stereo with 0x3 gets none.
        if (m_channelMask == 0 || channels > 8 || m_channelMask == KvFlacSpeakers(int(channels)))
            return true;
        char value[16];
        std::snprintf(value, sizeof(value), "0x%04X", unsigned(m_channelMask));
        m_comments.reset(new FLAC::Metadata::VorbisComment);
        FLAC::Metadata::Prototype* blocks[1] = {m_comments.get()};
        const FLAC::Metadata::VorbisComment::Entry entry("WAVEFORMATEXTENSIBLE_CHANNEL_MASK", value);
        return m_comments->append_comment(entry) && m_stream->set_metadata(blocks, 1);
    }

    std::unique_ptr<CFlacStream> m_stream;
    // Lives until the stream is finished, which writes it.
    std::unique_ptr<FLAC::Metadata::VorbisComment> m_comments;
    std::vector<FLAC__int32> m_samples;
    bool m_float = false;
    int m_bits = 0;
    std::unique_ptr<CKvDitherReducer> m_reducer;
};

} // namespace

IKvEncoder* KvNewFlacEncoder(IKvEncoderCallback* owner)
{
    return new CFlacEncoder(owner);
}
