// "Apple Lossless Audio Codec (ALAC)": 1 to 8 channels encoded by
// libavcodec's ALAC encoder, which takes 16 or 24 bits, into frames that the
// MP4 library writes as a new M4A. Integers of up to 24 bits keep every
// sample (8-bit ones in 16); deeper integers and floats become 24-bit with
// dither. The frames go to the base's private output file, which the
// library's finish turns into the complete file; only then does the base
// move it under the target name.
#include "platform/encoder/KvEncoderBase.h"
#include "platform/encoder/KvSampleDepth.h"

#include "runtime/KvLog.h"

#include "core/KvLateLibrary.h"
#include "core/KvString.h"
#include "mp4/CALACDesc.h"
#include "mp4/CMP4File.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <memory>

namespace {

// What the encoder takes from libavcodec (the frame and channel-layout
// functions come from libavutil, which libavcodec loads).
struct CAvcodecApi
{
    decltype(&::avcodec_find_encoder) avcodec_find_encoder;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_send_frame) avcodec_send_frame;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer;
    decltype(&::av_frame_make_writable) av_frame_make_writable;
    decltype(&::av_channel_layout_copy) av_channel_layout_copy;
    decltype(&::av_channel_layout_default) av_channel_layout_default;
};

KvLateLibrary g_avcodec(KV_AVCODEC_SONAME);
CAvcodecApi g_av;

// The functions, libavcodec opened at the first call; null when it cannot be.
const CAvcodecApi* Avcodec()
{
    const bool loaded = g_avcodec.Load([](KvLateLibrary& l) {
        return KV_LATE_RESOLVE(l, g_av, avcodec_find_encoder) && KV_LATE_RESOLVE(l, g_av, avcodec_alloc_context3) &&
               KV_LATE_RESOLVE(l, g_av, avcodec_open2) && KV_LATE_RESOLVE(l, g_av, avcodec_free_context) &&
               KV_LATE_RESOLVE(l, g_av, avcodec_send_frame) && KV_LATE_RESOLVE(l, g_av, avcodec_receive_packet) &&
               KV_LATE_RESOLVE(l, g_av, av_packet_alloc) && KV_LATE_RESOLVE(l, g_av, av_packet_free) &&
               KV_LATE_RESOLVE(l, g_av, av_packet_unref) && KV_LATE_RESOLVE(l, g_av, av_frame_alloc) &&
               KV_LATE_RESOLVE(l, g_av, av_frame_free) && KV_LATE_RESOLVE(l, g_av, av_frame_get_buffer) &&
               KV_LATE_RESOLVE(l, g_av, av_frame_make_writable) &&
               KV_LATE_RESOLVE(l, g_av, av_channel_layout_copy) &&
               KV_LATE_RESOLVE(l, g_av, av_channel_layout_default);
    });
    return loaded ? &g_av : nullptr;
}

// The decoder configuration libavcodec puts in front of the cookie: the
// size, "alac" and the version and flags of the cookie box.
const int kExtradataPrefixBytes = 12;

class CAlacEncoder : public CKvEncoderBase
{
public:
    explicit CAlacEncoder(IKvEncoderCallback* owner)
        : CKvEncoderBase(L"Apple Lossless Audio Codec (ALAC)", L"m4a", owner), m_codec(nullptr), m_frame(nullptr),
          m_packet(nullptr), m_filled(0), m_bytes(0)
    {
        std::memset(&m_cookie, 0, sizeof(m_cookie));
    }
    ~CAlacEncoder() override { DiscardOutput(); }

protected:
    std::wstring CheckFormat(const KvEncoderWaveFormat& f) override
    {
        m_float = f.formatTag == 3;
        if (m_float ? f.bitsPerSample != 32 && f.bitsPerSample != 64 : f.formatTag != 1 || f.bitsPerSample > 32)
            return L"Apple Lossless takes integer PCM of up to 32 bits or floating-point audio.";
        if (f.channels < 1 || f.channels > 8)
            return L"Apple Lossless takes 1 to 8 channels.";
        // The encoder's two depths: the smallest that holds the samples,
        // else 24 with the rest dithered away.
        m_bits = !m_float && m_validBits <= 16 ? 16 : 24;
        m_reducer.reset(m_float || m_validBits > m_bits ? new CKvDitherReducer(m_bits) : nullptr);
        return std::wstring();
    }

    bool OpenOutput() override
    {
        if (m_reducer)
            LogFormat(KV_LOG_ENCODERS, L"CAlacEncoder::Begin",
                      L"%d-bit %s samples become %d-bit integers (TPDF dither)",
                      m_float ? int(m_format.bitsPerSample) : m_validBits, m_float ? L"float" : L"integer", m_bits);
        if (!OpenCodec())
            return false;
        // The MP4 library writes the private file through its own stream.
        if (FILE* file = TakeFile())
            std::fclose(file);
        // The file describes the samples the codec holds.
        KvPCMFormatRecord record;
        record.formatTag = 1;
        record.channels = m_format.channels;
        record.samplesPerSec = m_format.samplesPerSec;
        record.blockAlign = uint16_t(m_format.channels * m_bits / 8);
        record.avgBytesPerSec = m_format.samplesPerSec * record.blockAlign;
        record.bitsPerSample = uint16_t(m_bits);
        m_mp4.reset(new CMP4File(false));
        if (!m_mp4->CreateALACFile(KvString::FromUTF8(GetOutputPath().c_str()), record))
        {
            SetError(L"The output file could not be created.");
            return false;
        }
        m_filled = 0;
        m_bytes = 0;
        return true;
    }

    bool WriteFrames(const uint8_t* bytes, int64_t frames) override
    {
        const int frameSize = m_codec->frame_size;
        while (frames > 0)
        {
            // The encoder may still hold the last frame's buffers.
            if (m_filled == 0 && m_av->av_frame_make_writable(m_frame) < 0)
                return Failed(L"The audio could not be encoded.");
            const int take = int(frames < frameSize - m_filled ? frames : frameSize - m_filled);
            Deinterleave(bytes, take);
            bytes += size_t(take) * m_format.blockAlign;
            frames -= take;
            m_filled += take;
            if (m_filled == frameSize)
            {
                m_frame->nb_samples = frameSize;
                m_filled = 0;
                if (!Encode(m_frame))
                    return false;
            }
        }
        return true;
    }

    bool FinishOutput() override
    {
        if (m_filled > 0)
        {
            m_frame->nb_samples = m_filled;
            m_filled = 0;
            if (!Encode(m_frame))
                return false;
        }
        if (!Encode(nullptr))
            return false;
        const bool done = m_mp4->FinishALACFile(m_cookie, m_bytes);
        if (!done)
        {
            std::wstring text = L"The Apple Lossless file could not be completed";
            if (!m_mp4->GetErrorText().IsEmpty())
                text += std::wstring(L": ") + m_mp4->GetErrorText().GetString();
            SetError(text + L".");
        }
        // Done or not, the file object lets go of the private file now.
        m_mp4.reset();
        FreeCodec();
        return done;
    }

    void DiscardOutput() override
    {
        // Not modified, so closing only releases the private file.
        m_mp4.reset();
        FreeCodec();
    }

private:
    bool Failed(const wchar_t* text)
    {
        SetError(text);
        return false;
    }

    bool OpenCodec()
    {
        FreeCodec();
        m_av = Avcodec();
        if (!m_av)
        {
            std::wstring text(L"The Apple Lossless encoder could not be loaded: ");
            text += KvString::FromUTF8(g_avcodec.GetError().c_str()).GetString();
            SetError(text);
            return false;
        }
        const AVCodec* codec = m_av->avcodec_find_encoder(AV_CODEC_ID_ALAC);
        if (!codec)
            return Failed(L"This build has no Apple Lossless encoder.");
        m_codec = m_av->avcodec_alloc_context3(codec);
        m_frame = m_av->av_frame_alloc();
        m_packet = m_av->av_packet_alloc();
        if (!m_codec || !m_frame || !m_packet)
            return Failed(L"Out of memory.");
        m_codec->sample_fmt = m_bits == 24 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        m_codec->bits_per_raw_sample = m_bits;
        m_codec->sample_rate = int(m_format.samplesPerSec);
        m_codec->time_base = AVRational{1, int(m_format.samplesPerSec)};
        // The encoder's own layout of that many channels: it knows the
        // channel order of Apple Lossless for those.
        const AVChannelLayout* layout = codec->ch_layouts;
        while (layout && layout->nb_channels != 0 && layout->nb_channels != m_format.channels)
            ++layout;
        if (layout && layout->nb_channels == m_format.channels)
            m_av->av_channel_layout_copy(&m_codec->ch_layout, layout);
        else
            m_av->av_channel_layout_default(&m_codec->ch_layout, m_format.channels);
        if (m_format.samplesPerSec > 0x7FFFFFFF || m_av->avcodec_open2(m_codec, codec, nullptr) < 0 ||
            m_codec->frame_size <= 0)
            return Failed(L"The Apple Lossless encoder does not take this audio format.");
        if (m_codec->extradata_size < kExtradataPrefixBytes + int(sizeof(m_cookie)))
            return Failed(L"The Apple Lossless encoder gave no decoder configuration.");
        // The cookie is the last 24 bytes of the configuration.
        std::memcpy(&m_cookie, m_codec->extradata + m_codec->extradata_size - sizeof(m_cookie), sizeof(m_cookie));
        m_frame->format = m_codec->sample_fmt;
        m_frame->nb_samples = m_codec->frame_size;
        if (m_av->av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 ||
            m_av->av_frame_get_buffer(m_frame, 0) < 0)
            return Failed(L"Out of memory.");
        return true;
    }

    void FreeCodec()
    {
        // Nothing was made while libavcodec was not loaded.
        if (m_av)
        {
            m_av->avcodec_free_context(&m_codec);
            m_av->av_frame_free(&m_frame);
            m_av->av_packet_free(&m_packet);
        }
        m_filled = 0;
    }

    // One sample as a value of the codec's depth.
    int32_t TakeSample(const uint8_t* in, int width)
    {
        if (!m_reducer)
            return KvReadLeftJustified(in, width) >> (32 - m_bits);
        return m_float ? m_reducer->FromFloat(KvReadFloatSample(in, width))
                       : m_reducer->FromLeftJustified(KvReadLeftJustified(in, width));
    }

    // Little-endian interleaved frames into the planes at the fill position,
    // channel by channel in time order within each frame, so the dither
    // noise runs the same way whatever the buffer sizes.
    void Deinterleave(const uint8_t* bytes, int frames)
    {
        const int channels = m_format.channels;
        const int width = m_format.bitsPerSample / 8;
        for (int i = 0; i < frames; ++i)
        {
            for (int c = 0; c < channels; ++c, bytes += width)
            {
                const int32_t value = TakeSample(bytes, width);
                if (m_bits == 16)
                    reinterpret_cast<int16_t*>(m_frame->extended_data[c])[m_filled + i] = int16_t(value);
                else
                {
                    // 24-bit samples in the top bits of 32, as the encoder takes them.
                    reinterpret_cast<int32_t*>(m_frame->extended_data[c])[m_filled + i] =
                        int32_t(uint32_t(value) << 8);
                }
            }
        }
    }

    // Sends a frame (null: the end) and hands every packet to the file.
    bool Encode(AVFrame* frame)
    {
        if (m_av->avcodec_send_frame(m_codec, frame) < 0)
            return Failed(L"The audio could not be encoded.");
        for (;;)
        {
            const int got = m_av->avcodec_receive_packet(m_codec, m_packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return Failed(L"The audio could not be encoded.");
            const uint32_t duration = m_packet->duration > 0 ? uint32_t(m_packet->duration)
                                                             : uint32_t(frame ? frame->nb_samples : 0);
            m_mp4->AddSample(m_packet->data, uint32_t(m_packet->size), duration);
            m_bytes += uint64_t(m_packet->size);
            m_av->av_packet_unref(m_packet);
        }
    }

    const CAvcodecApi* m_av = nullptr;
    AVCodecContext* m_codec;
    AVFrame* m_frame;
    AVPacket* m_packet;
    int m_filled;
    uint64_t m_bytes;
    CALACCookie m_cookie;
    std::unique_ptr<CMP4File> m_mp4;
    bool m_float = false;
    // The codec's depth, 16 or 24.
    int m_bits = 16;
    std::unique_ptr<CKvDitherReducer> m_reducer;
};

} // namespace

IKvEncoder* KvNewAlacEncoder(IKvEncoderCallback* owner)
{
    return new CAlacEncoder(owner);
}
