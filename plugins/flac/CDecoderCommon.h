// What the FLAC plug-in's input source and file information share: the PCM
// packing of decoded frames and the track part of a path. No data, nothing
// virtual.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"

#include <cstdint>

namespace flacsource {

class CDecoderCommon
{
public:
    // The bytes of one PCM sample of a bit depth: the depth rounded up to
    // whole bytes, 0 for a depth this plug-in does not deliver (0, or above 24).
    static uint32_t ContainerBytes(uint32_t bitsPerSample);

    // Interleaves samples frames of channelCount channels into destination:
    // 1, 2 or 3 bytes a sample (little-endian, the low bytes of the 32-bit
    // value), 8-bit ones made unsigned (value - 128) when unsigned8 is set.
    // Samples are not rescaled. bytesWritten gets samples * channels *
    // container bytes; false and nothing written for another container width.
    static bool PackSamples(const int32_t* const channels[], uint32_t samples, bool unsigned8, uint32_t channelCount,
                            uint32_t bitsPerSample, KvByte* destination, uint32_t* bytesWritten);

    // "dir/song.flac;3" names track 3 of dir/song.flac: path is the text up to
    // and including the first ".flac;" less its ";" (case matters),
    // trackNumber the number after it. Without it path is the whole text and
    // trackNumber -1. True when a track was named.
    static bool SplitTrackPath(const KvString& text, KvString& path, int& trackNumber);
};

} // namespace flacsource
