// Times and durations of the movie, media and track headers: seconds since
// 1904-01-01 00:00:00, held in 32 bits by a version 0 header and in 64 bits
// by any other version.
#pragma once

#include <cstdint>
#include <initializer_list>

class CGeneralReader;

// The current local time in whole seconds since 1904-01-01 00:00:00, the
// creation and modification time of a new header.
uint64_t KvMP4CurrentTime();

// The width of a time or duration field in a header of that version.
inline int KvTimeFieldBytes(uint8_t version)
{
    return version == 0 ? 4 : 8;
}

// The version a header is written with: a version 0 header whose values no
// longer fit 32 bits (after a merge, or in a long new file) becomes version
// 1, so that no value is written cut to its low 32 bits.
inline uint8_t KvVersionForTimes(uint8_t version, std::initializer_list<uint64_t> values)
{
    if (version != 0)
        return version;
    for (uint64_t value : values)
    {
        if (value > UINT32_MAX)
            return 1;
    }
    return 0;
}

// A time or duration field in the width of the version.
uint64_t KvReadTimeField(CGeneralReader& stream, uint8_t version);
void KvWriteTimeField(CGeneralReader& stream, uint8_t version, uint64_t value);

// The fields that open the movie and the media header, in this order.
struct KvMP4HeaderTimes
{
    uint64_t creation = 0;
    uint64_t modification = 0;
    uint32_t timeScale = 0;
    uint64_t duration = 0;

    // The times of a new header: both now.
    static KvMP4HeaderTimes New(uint32_t timeScale);
    // Their bytes in a header of that version.
    static uint64_t Bytes(uint8_t version) { return 3 * uint64_t(KvTimeFieldBytes(version)) + 4; }
    void Read(CGeneralReader& stream, uint8_t version);
    void Write(CGeneralReader& stream, uint8_t version) const;
    // The version to write them with (KvVersionForTimes).
    uint8_t VersionFor(uint8_t version) const { return KvVersionForTimes(version, {creation, modification, duration}); }
};
