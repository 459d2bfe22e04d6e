// Apple Lossless packet decoder: initialised once from a track's magic
// cookie, then decodes one packet (one MP4 sample) at a time into
// interleaved integer PCM, as AlacSampleWriter lays it out.
#pragma once

#include "plugins/mp4/AlacBitCursor.h"
#include "plugins/mp4/AlacCookieConfig.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class AlacFrameDecoder
{
public:
    // Frame lengths above this are refused: no encoder makes them, and the
    // buffers are sized from it.
    static const uint32_t MaxFrameLength = 1u << 20;

    AlacFrameDecoder() = default;
    AlacFrameDecoder(const AlacFrameDecoder&) = delete;
    AlacFrameDecoder& operator=(const AlacFrameDecoder&) = delete;

    // 0 when ready; AlacParamError for a short cookie, a version other than 0,
    // a frame length of 0 or above MaxFrameLength, a bit depth other than 16,
    // 20, 24 or 32, or a Rice limit above 31; AlacMemoryError for a channel
    // count outside 1 to 8 or when the buffers cannot be had. A refused
    // cookie leaves the decoder unready.
    int Init(const uint8_t* cookie, size_t size);
    const AlacCookieConfig& GetConfig() const { return m_config; }
    bool IsReady() const { return m_mixU != nullptr; }

    // Decodes one packet into output (outputBytes long) for channels output
    // channels, samples per channel as the caller expects (a partial packet
    // says fewer). decoded receives the samples per channel written: 0 when
    // the packet ends before any audio. AlacParamError when the decoder is not
    // ready, samples exceeds the frame length, the output cannot hold samples
    // for every channel, or the packet is malformed (the output may then be
    // partly written).
    int Decode(AlacBitCursor& bits, uint8_t* output, size_t outputBytes, uint32_t samples, uint32_t channels,
               uint32_t* decoded);

    // Instance tags of the audio elements of the last packet, one bit each.
    uint32_t GetActiveElements() const { return m_activeElements; }

private:
    int DecodeElement(AlacBitCursor& bits, bool pair, uint32_t requested, uint32_t& n, class AlacSampleWriter& out,
                      uint32_t channel);

    AlacCookieConfig m_config;
    uint32_t m_activeElements = 0;
    std::unique_ptr<int32_t[]> m_mixU;
    std::unique_ptr<int32_t[]> m_mixV;
    std::unique_ptr<int32_t[]> m_predictor;
    // The low bytes of shifted samples, two per frame for a pair.
    std::unique_ptr<uint16_t[]> m_shifts;
};
