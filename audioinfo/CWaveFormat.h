// Description of a PCM or float sample stream: the extensible wave format
// block, a channel layout and sample flags. The record is an exchange format
// (1452 bytes, little-endian) handed between the plug-ins and their host.
#pragma once

#include "core/KvString.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The subformat identifier in the usual GUID byte order.
struct CWaveFormatGUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool IsZero() const;
    bool operator==(const CWaveFormatGUID& other) const;
    bool operator!=(const CWaveFormatGUID& other) const { return !(*this == other); }
};

// One entry of the channel layout.
struct CWaveFormatChannel
{
    int32_t speaker;   // speaker code
    uint8_t enabled;   // 1 for a filled entry
    uint8_t reserved1[3];
    float gain;
    uint8_t reserved2[32];
};

#pragma pack(pop)

static_assert(sizeof(CWaveFormatGUID) == 16, "a GUID is 16 bytes");
static_assert(sizeof(CWaveFormatChannel) == 44, "a channel entry is 44 bytes");

// Tags of the format block.
enum
{
    KvWaveFormatPCM = 1,
    KvWaveFormatFloat = 3,
    KvWaveFormatMuLaw = 7,
    KvWaveFormatDTS = 8,
    KvWaveFormatMPEG = 0x50,
    KvWaveFormatDolbyAC3 = 0x92,
    KvWaveFormatExtensible = 0xFFFE
};

// Flags in the upper bits of the first argument of CWaveFormat::Set.
enum
{
    KvWaveSetInteger = 0x10000,     // integer samples even at 32 or 64 bits
    KvWaveSetBigEndian = 0x20000,
    KvWaveSetValidLess4 = 0x40000,
    KvWaveSetValidLess8 = 0x80000,
    KvWaveSetValidLess12 = 0x100000,
    KvWaveSetValidLess14 = 0x200000,
    KvWaveSetValidLess16 = 0x400000,
    KvWaveSetExtraFlag = 0x800000
};

// Bits of the sample flags word.
enum
{
    KvWaveSampleInteger = 4,
    KvWaveSampleBigEndian = 8,
    KvWaveSampleExtra = 16
};

enum
{
    KvWaveMaxLayoutChannels = 32
};

#pragma pack(push, 1)

class CWaveFormat
{
public:
    // 16 bits, 44,100 Hz, 2 channels, PCM.
    CWaveFormat();

    // Builds the whole descriptor. The low 16 bits of bitsAndFlags are the
    // bits per sample, the upper bits the KvWaveSet* flags. subFormat may be null.
    void Set(uint32_t bitsAndFlags, uint32_t sampleRate, int channels, bool extensible,
             const CWaveFormatGUID* subFormat, bool fillLayout);
    // Clears the 32 layout records and fills them for the channel count.
    void SetChannelLayout(int channels);

    bool IsFloat() const { return (sampleFlags & KvWaveSampleInteger) == 0; }
    bool IsBigEndian() const { return (sampleFlags & KvWaveSampleBigEndian) != 0; }
    // Bits of one frame: block align × 8, or channels × bits when the block
    // align is 0 (1-bit streams).
    int64_t GetBitsPerFrame() const;

    // The record's bytes, e.g. to hand it to a host as base64.
    const void* GetBytes() const { return this; }

    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extensionSize;
    uint16_t validBitsPerSample;
    uint32_t channelMask;
    CWaveFormatGUID subFormat;
    CWaveFormatChannel layout[KvWaveMaxLayoutChannels];
    uint32_t sampleFlags;
};

#pragma pack(pop)

static_assert(sizeof(CWaveFormat) == 1452, "the format record is 1452 bytes");
static_assert(offsetof(CWaveFormat, subFormat) == 24, "subformat at 24");
static_assert(offsetof(CWaveFormat, layout) == 40, "channel table at 40");
static_assert(offsetof(CWaveFormat, sampleFlags) == 1448, "flags word at 1448");

// The subformat identifier of a format tag (1, 3, 7, 0x50 and 0x92); all
// zero for every other tag.
CWaveFormatGUID GetSubFormatForTag(int tag);
