// Byte layouts of the Super Audio CD disc image structures the image reader
// uses: each is the 2048 data bytes of one sector (or their head), numbers
// stored big-endian and read through audioinfo/CIFFLayouts.h. Bytes the
// reader does not use are reserved fields.
#pragma once

#include "audioinfo/CIFFLayouts.h"

#include <cstddef>
#include <cstdint>

enum
{
    // The data bytes of every sector, and where they start in a raw one.
    KvSacdSectorData = 2048,
    KvSacdRawSectorSize = 2064,
    KvSacdRawDataOffset = 12,
    // The most tracks an area lists: its track count is one byte.
    KvSacdMaxAreaTracks = 255
};

#pragma pack(push, 1)

// The Master TOC at sector 510: version and where the two area TOCs lie.
struct KvSacdMasterToc
{
    char id[8]; // "SACDMTOC"
    uint8_t majorVersion;
    uint8_t minorVersion;
    uint8_t reserved1[54];
    uint8_t stereoTocStart[4]; // 0: no stereo area
    uint8_t reserved2[4];
    uint8_t multichannelTocStart[4]; // 0: no multichannel area
    uint8_t reserved3[8];
    uint8_t stereoTocLength[2];
    uint8_t multichannelTocLength[2];
};

// One of the eight disc text sectors after the Master TOC. The positions
// count from the sector's start; the text begins at 48.
struct KvSacdDiscText
{
    char id[8]; // "SACDText"
    uint8_t reserved1[24];
    uint8_t titlePosition[2];
    uint8_t artistPosition[2];
    uint8_t reserved2[12];
    uint8_t text[2000];
};

// The first sector of an area TOC; a copy is kept while the Master TOC is
// parsed.
struct SACD_AREA_TOC
{
    char id[8]; // "TWOCHTOC" or "MULCHTOC"
    uint8_t reserved1[24];
    uint8_t channelCount;
    uint8_t reserved2[36];
    uint8_t trackCount;
    uint8_t reserved3[2];
    uint8_t firstAudioSector[4];
    uint8_t lastAudioSector[4];
    uint8_t reserved4[1968];
};

// The head of the track text sector: where each track's text record lies in
// the sector (0: none).
struct KvSacdTrackTextHead
{
    char id[8]; // "SACDTTxt"
    uint8_t position[KvSacdMaxAreaTracks][2];
};

// The first track list: each track's first sector and its length in sectors.
struct KvSacdTrackList1
{
    char id[8]; // "SACDTRL1"
    uint8_t start[KvSacdMaxAreaTracks][4];
    uint8_t length[KvSacdMaxAreaTracks][4];
};

// The second track list: each track's duration as minutes, seconds and
// frames of 1/75 s (the fourth byte is not used).
struct KvSacdTrackList2
{
    char id[8]; // "SACDTRL2"
    uint8_t reserved[KvSacdMaxAreaTracks][4];
    uint8_t duration[KvSacdMaxAreaTracks][4];
};

#pragma pack(pop)

// One packet of an audio sector.
struct SACD_AUDIO_PACKET_INFO
{
    int32_t frameStart;
    int32_t dataType;
    int32_t length;
};

static_assert(sizeof(KvSacdMasterToc) == 88, "Master TOC head");
static_assert(offsetof(KvSacdMasterToc, stereoTocStart) == 64, "stereo TOC start");
static_assert(offsetof(KvSacdMasterToc, multichannelTocStart) == 72, "multichannel TOC start");
static_assert(offsetof(KvSacdMasterToc, stereoTocLength) == 84, "stereo TOC length");
static_assert(offsetof(KvSacdMasterToc, multichannelTocLength) == 86, "multichannel TOC length");
static_assert(sizeof(KvSacdDiscText) == KvSacdSectorData, "disc text sector");
static_assert(offsetof(KvSacdDiscText, titlePosition) == 32, "disc title position");
static_assert(offsetof(KvSacdDiscText, artistPosition) == 34, "disc artist position");
static_assert(offsetof(KvSacdDiscText, text) == 48, "disc text data");
static_assert(sizeof(SACD_AREA_TOC) == KvSacdSectorData, "area TOC sector");
static_assert(offsetof(SACD_AREA_TOC, channelCount) == 32, "area channel count");
static_assert(offsetof(SACD_AREA_TOC, trackCount) == 69, "area track count");
static_assert(offsetof(SACD_AREA_TOC, firstAudioSector) == 72, "area first audio sector");
static_assert(offsetof(SACD_AREA_TOC, lastAudioSector) == 76, "area last audio sector");
static_assert(sizeof(KvSacdTrackTextHead) == 8 + 2 * KvSacdMaxAreaTracks, "track text head");
static_assert(sizeof(KvSacdTrackList1) == KvSacdSectorData, "track list 1");
static_assert(offsetof(KvSacdTrackList1, length) == 1028, "track lengths");
static_assert(sizeof(KvSacdTrackList2) == KvSacdSectorData, "track list 2");
static_assert(offsetof(KvSacdTrackList2, duration) == 1028, "track durations");
