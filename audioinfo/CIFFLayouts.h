// Byte layouts of the headers and chunks of the RIFF/IFF audio family, the
// 80-bit extended sample rate of AIFF, byte-order helpers and the test for
// DTS data inside WAV. The structures hold the bytes as stored; the readers
// take each number out in the format's byte order.
#pragma once

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// RIFF / FORM header: magic, container size (file size - 8), form type.
struct KvRIFFHeader
{
    char magic[4];
    uint8_t size[4];
    char form[4];
};

// WAV and AIFF chunk header: id, 32-bit size (pad byte not counted).
struct KvIFFChunkHeader
{
    char id[4];
    uint8_t size[4];
};

// The first 16 bytes of a WAV (and Wave64) "fmt " chunk, little-endian.
struct KvWAVFormatChunk
{
    uint8_t formatTag[2];
    uint8_t channels[2];
    uint8_t sampleRate[4];
    uint8_t avgBytesPerSec[4];
    uint8_t blockAlign[2];
    uint8_t bitsPerSample[2];
};

// The extension of an extensible "fmt " chunk (after the first 16 bytes).
struct KvWAVFormatExtension
{
    uint8_t extensionSize[2];
    uint8_t validBits[2];
    uint8_t channelMask[4];
    uint8_t subFormat[16];
};

// AIFF "COMM", big-endian; AIFF-C adds the compression type and its name.
struct KvAIFFCommonChunk
{
    uint8_t channels[2];
    uint8_t frameCount[4];
    uint8_t bitsPerSample[2];
    uint8_t sampleRate[10];
};

// AIFF "SSND" before the samples.
struct KvAIFFSoundHeader
{
    uint8_t offset[4];
    uint8_t blockSize[4];
};

// Sun/NeXT AU header: six 32-bit numbers.
struct KvAUHeader
{
    char magic[4];
    uint8_t dataOffset[4];
    uint8_t dataSize[4];
    uint8_t encoding[4];
    uint8_t sampleRate[4];
    uint8_t channels[4];
};

// Wave64 header and chunk header, little-endian, 16-byte GUID ids.
struct KvW64Header
{
    uint8_t riff[16];
    uint8_t size[8];
    uint8_t wave[16];
};
struct KvW64ChunkHeader
{
    uint8_t id[16];
    uint8_t size[8]; // includes these 24 bytes
};

// CAF header and chunk header, big-endian.
struct KvCAFHeader
{
    char magic[4];
    uint8_t version[2];
    uint8_t flags[2];
};
struct KvCAFChunkHeader
{
    char type[4];
    uint8_t size[8]; // signed; -1 for a data chunk that runs to the end
};
struct KvCAFDescription
{
    uint8_t sampleRate[8]; // IEEE double
    char formatId[4];
    uint8_t formatFlags[4];
    uint8_t bytesPerPacket[4];
    uint8_t framesPerPacket[4];
    uint8_t channelsPerFrame[4];
    uint8_t bitsPerChannel[4];
};

#pragma pack(pop)

static_assert(sizeof(KvRIFFHeader) == 12, "RIFF header");
static_assert(sizeof(KvIFFChunkHeader) == 8, "chunk header");
static_assert(sizeof(KvWAVFormatChunk) == 16, "fmt chunk");
static_assert(sizeof(KvWAVFormatExtension) == 24, "fmt extension");
static_assert(sizeof(KvAIFFCommonChunk) == 18, "COMM chunk");
static_assert(sizeof(KvAIFFSoundHeader) == 8, "SSND header");
static_assert(sizeof(KvAUHeader) == 24, "AU header");
static_assert(sizeof(KvW64Header) == 40, "Wave64 header");
static_assert(sizeof(KvW64ChunkHeader) == 24, "Wave64 chunk header");
static_assert(sizeof(KvCAFHeader) == 8, "CAF header");
static_assert(sizeof(KvCAFChunkHeader) == 12, "CAF chunk header");
static_assert(sizeof(KvCAFDescription) == 32, "CAF desc chunk");

// The Wave64 identifiers as stored.
extern const uint8_t KvW64GuidRIFF[16];
extern const uint8_t KvW64GuidWAVE[16];
extern const uint8_t KvW64GuidFmt[16];
extern const uint8_t KvW64GuidData[16];

// A four-character code as stored in memory order ("RIFF" → 'R' first).
inline uint32_t KvFourCC(const char* text)
{
    uint32_t v;
    std::memcpy(&v, text, 4);
    return v;
}

inline uint16_t KvGet16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint16_t KvGet16BE(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t KvGet32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t KvGet32BE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t KvGet64LE(const uint8_t* p) { return uint64_t(KvGet32LE(p)) | (uint64_t(KvGet32LE(p + 4)) << 32); }
inline uint64_t KvGet64BE(const uint8_t* p) { return (uint64_t(KvGet32BE(p)) << 32) | uint64_t(KvGet32BE(p + 4)); }
inline void KvPut32LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void KvPut32BE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Reverses the bytes of each sample of width 2, 3, 4 or 8 in place
// (3: first and last byte change places); count is in bytes.
void KvSwapSamples(uint8_t* data, int64_t count, int width);
// Signed 8-bit samples to the unsigned ones of WAV (and back) in place.
void KvFlipSampleSigns8(uint8_t* data, int64_t count);

// AIFF sample rate from the 10 stored bytes of an 80-bit extended number.
// Only the exponent's low byte and the top 32 mantissa bits count. An
// exponent above 30 (a rate of 2^31 or more) gives 0.
uint32_t ReadExtendedRate(const uint8_t bytes[10]);
// A positive integer as an 80-bit extended number (big-endian); 0 gives zeros.
void WriteExtended(uint32_t value, uint8_t bytes[10]);

// DTS detection over the start of WAV data.
struct KvDTSInfo
{
    int syncForm = 0;      // 1 14-bit LE, 2 14-bit BE, 3 16-bit LE, 4 16-bit BE
    int64_t syncOffset = -1;
    uint8_t header[16] = {0}; // first frame header (packed, big-endian)
};
bool IsDTSStream(const uint8_t* data, int64_t length, KvDTSInfo* info = nullptr);
// Of every big-endian 16-bit word the low 14 bits, joined most significant
// bit first: each 8 words give 14 bytes. count is in bytes (a multiple of 16).
int64_t PackDTS14BitWords(const uint8_t* in, int64_t count, uint8_t* out);
// Checks the frame header at data (at least 15 bytes); frameSize receives the
// frame's size in bytes.
bool ReadDTSFrameHeader(const uint8_t* data, int64_t length, int* frameSize);
