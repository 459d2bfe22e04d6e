// The few fields of an MPEG-4 AudioSpecificConfig (the decoder-specific
// information of AAC) that say what a decoder will put out: the sampling
// rate and the channel count. Sample entries cannot always say it: their
// 16-bit rate field cannot hold rates above 65535 Hz, and common muxers
// write 2 channels there whatever the stream carries.
#pragma once

#include "core/KvTypes.h"

#include <cstdint>

struct KvAudioSpecificConfig
{
    // The audio object type (2 for AAC LC, 5 for SBR, 29 for PS).
    uint32_t objectType = 0;
    // The output rate: the SBR extension's rate when the config names one.
    uint32_t sampleRate = 0;
    // The output channels; 0 when the config leaves them to a program
    // config element.
    uint32_t channels = 0;
    // Parametric stereo is signalled (explicitly, or by the extension that
    // follows an AAC core's GASpecificConfig): a mono core plays as stereo.
    bool parametricStereo = false;
};

// Parses the start of an AudioSpecificConfig; false when the bytes end
// before the fields or name a reserved sampling-frequency index. The
// backward-compatible SBR and PS signalling after the core's configuration
// is read when the bytes hold it; its absence is no failure.
bool KvParseAudioSpecificConfig(const KvByte* bytes, int64_t length, KvAudioSpecificConfig& config);
