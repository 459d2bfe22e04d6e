// The base of the two sound sample entries: the fixed fields of a sound
// description (raw version and compression bytes kept as read, channels,
// sample size, the integer part of the rate), the trailing bytes after the
// last child, and the stream questions the track asks.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CSampleEntryAtom.h"

class CSOUNAtom : public CSampleEntryAtom
{
public:
    // The stream information. The entry's own fields answer unless a
    // descriptor knows better (CSOUNAtomGeneral).
    virtual uint32_t GetChannels() = 0;
    virtual uint32_t GetBitsPerSample() = 0;
    virtual uint32_t GetSampleRate() = 0;
    virtual uint32_t GetCodecType() = 0;
    virtual uint32_t GetAverageBitrate() = 0;
    virtual uint32_t GetMaxBitrate() = 0;
    // True when a decoder configuration was copied into config.
    virtual bool GetDecoderConfig(KvBuffer& config) = 0;

    // Channels, sample size and rate must agree, in that order.
    void AppendRoot(CAtom* other) override;

    // The entry's own fields, as read or built.
    uint16_t GetEntryChannels() const { return m_channels; }
    uint16_t GetEntrySampleSize() const { return m_sampleSize; }
    uint32_t GetEntrySampleRate() const { return m_sampleRate; }
    const KvBuffer& GetTrailingBytes() const { return m_trailing; }

protected:
    // A new entry: no version, compression or trailing bytes.
    CSOUNAtom(uint32_t code, CContainerAtom* parent, uint16_t channels, uint16_t sampleSize, uint32_t sampleRate);
    // Reads the base and the sound fields; the 2 fraction bytes of the rate
    // are skipped, or must be zero when zeroFraction is set.
    CSOUNAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count, bool zeroFraction);
    CSOUNAtom(const CSOUNAtom& source, CContainerAtom* parent);

    // The children over the rest of the body, then what is left as the
    // trailing bytes.
    void ReadChildrenAndTrailing(CGeneralReader& stream, uint64_t& count);
    // 20 bytes of sound fields and the trailing bytes, then the base rule.
    uint64_t CalculateSoundSize(uint64_t extraBytes);
    // The base and the sound fields, the rate written with a zero fraction.
    void WriteSoundFields(CGeneralReader& stream);
    // The children and the trailing bytes.
    void WriteChildrenAndTrailing(CGeneralReader& stream);
    // The dump line with the label, then the container dump two levels deeper.
    void PrintSound(const char* label, int detail, int indent, FILE* out);

    KvByte m_versionBytes[8];
    bool m_hasVersionBytes;
    uint16_t m_channels;
    uint16_t m_sampleSize;
    KvByte m_compressionBytes[4];
    bool m_hasCompressionBytes;
    uint32_t m_sampleRate;
    KvBuffer m_trailing;
};
