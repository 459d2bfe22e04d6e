// Byte layouts of the DSF and DSDIFF structures the DSD reader uses. The
// structures hold the bytes as stored; numbers come out through the
// byte-order helpers of audioinfo/CIFFLayouts.h (DSF little-endian, DSDIFF
// big-endian).
#pragma once

#include "audioinfo/CIFFLayouts.h"

#include <cstdint>

#pragma pack(push, 1)

// The DSF file header at offset 0: "DSD ", the header chunk's size (28), the
// total file size and the offset of the metadata (an ID3v2 tag), 0 for none.
struct KvDSFHeader
{
    char id[4];
    uint8_t chunkSize[8];
    uint8_t fileSize[8];
    uint8_t metadataOffset[8];
};

// The DSF "fmt " chunk (52 bytes in every file written to the format).
struct KvDSFFormatChunk
{
    char id[4];
    uint8_t chunkSize[8];
    uint8_t formatVersion[4];
    uint8_t formatId[4];
    uint8_t channelType[4];
    uint8_t channelCount[4];
    uint8_t samplingFrequency[4];
    uint8_t bitsPerSample[4];
    uint8_t sampleCount[8];
    uint8_t blockSizePerChannel[4];
    uint8_t reserved[4];
};

// The head of the DSF "data" chunk; its size counts these 12 bytes.
struct KvDSFDataHeader
{
    char id[4];
    uint8_t chunkSize[8];
};

// A DSDIFF chunk head: identifier and 64-bit size of the data that follows
// (no pad byte counted). Also the head of the DSDIFF form itself, whose form
// type follows.
struct KvDFFChunkHeader
{
    char id[4];
    uint8_t size[8];
};

// "FRM8", size, form type "DSD ".
struct KvDFFFormHeader
{
    KvDFFChunkHeader head;
    char formType[4];
};

// The "FRTE" chunk at the start of a "DST " sound chunk: frame count and
// frame rate.
struct KvDFFFrameInfo
{
    KvDFFChunkHeader head;
    uint8_t frameCount[4];
    uint8_t frameRate[2];
};

#pragma pack(pop)

static_assert(sizeof(KvDSFHeader) == 28, "DSF header");
static_assert(sizeof(KvDSFFormatChunk) == 52, "DSF fmt chunk");
static_assert(sizeof(KvDSFDataHeader) == 12, "DSF data chunk head");
static_assert(sizeof(KvDFFChunkHeader) == 12, "DSDIFF chunk head");
static_assert(sizeof(KvDFFFormHeader) == 16, "DSDIFF form head");
static_assert(sizeof(KvDFFFrameInfo) == 18, "DSDIFF FRTE chunk");

inline bool KvIsChunkId(const char* stored, const char* id)
{
    return KvFourCC(stored) == KvFourCC(id);
}

inline void KvPut64LE(uint8_t* p, uint64_t v)
{
    KvPut32LE(p, uint32_t(v));
    KvPut32LE(p + 4, uint32_t(v >> 32));
}
