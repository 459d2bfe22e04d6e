// What the FLAC plug-in's input source and file information share: the PCM
// packing of decoded frames, the track part of a path and the comment keys
// of the host's field names. No data, nothing virtual.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"

#include <cstdint>

namespace flacsource {

class CDecoderCommon
{
public:
    // The bytes of one PCM sample of a bit depth: the depth rounded up to
    // whole bytes, 0 for a depth this plug-in does not deliver (0, or above 32).
    static uint32_t ContainerBytes(uint32_t bitsPerSample);

    // Interleaves samples frames of channelCount channels into destination:
    // 1 to 4 bytes a sample (little-endian, the low bytes of the 32-bit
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

    // The comment key of a host field name (any letter case): "Name" TITLE,
    // "Track #" TRACKNUMBER, "Replay Gain" replaygain_track_gain, "Peak
    // Level" replaygain_track_peak, "Disc #" DISCNUMBER, "ORGANIZATION"
    // KV_ORGANIZATION, "Publisher" ORGANIZATION, "Embedded CUE" cuesheet;
    // any other name is its own key. Each test takes the result of the one
    // before, so Publisher ends at ORGANIZATION, not KV_ORGANIZATION.
    static KvString MapFieldToKey(const KvString& name);
    // A track's own key in a file of several tracks: "Name", "Track #",
    // "Artist", "Genre", "Lyrics", "TITLE" and "TRACKNUMBER" (any letter
    // case) get "[trackNumber]"; every other key is shared by the tracks.
    static KvString AddTrackSuffix(const KvString& key, int trackNumber);
};

} // namespace flacsource
