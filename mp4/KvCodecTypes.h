// Codec type numbers the sample entries report: the MPEG-4 object type
// indication of an "esds" decoder configuration, 0xFE for Apple Lossless,
// and the library's own numbers from 0xFF00 up for codes that carry no
// decoder configuration.
#pragma once

#include <cstdint>

enum : uint32_t
{
    kMP4CodecMPEG4Video = 0x20,
    kMP4CodecMPEG4Audio = 0x40,
    kMP4CodecJPEG = 0x6C,
    kMP4CodecALAC = 0xFE,
    kMP4CodecAVC1 = 0xFF00,
    kMP4CodecAnimation = 0xFF01,
    kMP4CodecSVQ3 = 0xFF02,
    kMP4CodecTwos = 0xFF03,
    kMP4CodecSowt = 0xFF04,
    kMP4CodecSVQ1 = 0xFF05,
    kMP4CodecRaw = 0xFF06,
    kMP4CodecULaw = 0xFF07
};

// The name of a codec type number ("MP4 AAC", "ALAC", "AVC1", ...);
// "Unknown codec" for a number without one.
const wchar_t* GetCodecName(uint32_t codecType);
