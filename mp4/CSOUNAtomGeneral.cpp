/*
 * Answers questions about a sound stream by asking a descriptor child first and falling back to
 * the entry's fixed fields. FindDescriptor searches the children anew for each question, so no
 * pointer is kept that a changed child list could leave stale. Channels, bits and rate fall back
 * to the entry, whereas codec type and bitrates have no such field and become 0. Reading and
 * writing are left to the base class.
 */
#include "mp4/CSOUNAtomGeneral.h"

#include "mp4/CESDSAtom.h"

namespace {

// The largest rate the 16-bit integer part of the entry's rate can hold.
const uint32_t kLargestEntryRate = 65535;

} // namespace

CSOUNAtomGeneral::CSOUNAtomGeneral(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CSOUNAtom(stream, header, count, false)
{
    // No fields of its own lie between the sound fields and the children, so they are read at
    // once; CalculateSize passes 0 extra bytes for the same reason.
    ReadChildrenAndTrailing(stream, count);
}

CSOUNAtomGeneral::CSOUNAtomGeneral(uint32_t code, CContainerAtom* stsd, uint16_t channels, uint16_t sampleSize,
                                   uint32_t sampleRate)
    : CSOUNAtom(code, stsd, channels, sampleSize, sampleRate)
{
}

CSOUNAtomGeneral::CSOUNAtomGeneral(const CSOUNAtomGeneral& source, CContainerAtom* parent) : CSOUNAtom(source, parent)
{
}

CAtom* CSOUNAtomGeneral::Clone(CContainerAtom* parent) const
{
    return new CSOUNAtomGeneral(*this, parent);
}

uint64_t CSOUNAtomGeneral::CalculateSize()
{
    return CalculateSoundSize(0);
}

void CSOUNAtomGeneral::Write(CGeneralReader& stream)
{
    WriteSoundFields(stream);
    WriteChildrenAndTrailing(stream);
}

void CSOUNAtomGeneral::Print(int detail, int indent, FILE* out)
{
    PrintSound("SOUN", detail, indent, out);
}

CESDescriptorAtom* CSOUNAtomGeneral::FindDescriptor() const
{
    int count = 0;
    CAtom* found = FindChild(KvFourCC("esds"), count);
    if (!found)
    {
        count = 0;
        found = FindChild(KvFourCC("alac"), count);
    }
    // Null also when the child found has the right code but another class; an "esds" of that sort
    // still keeps "alac" from being tried.
    return dynamic_cast<CESDescriptorAtom*>(found);
}

uint32_t CSOUNAtomGeneral::GetChannels()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    if (CESDSAtom* esds = dynamic_cast<CESDSAtom*>(descriptor))
    {
        // Muxers write 2 here whatever the stream carries.
        KvAudioSpecificConfig config;
        // With 2 in the entry and 6 in the config the answer is 6. A config with 0 channels gives
        // no answer and falls through.
        if (esds->GetAudioConfig(config) && config.channels != 0)
            return config.channels;
    }
    const uint32_t channels = descriptor ? descriptor->GetChannels() : 0;
    return channels != 0 ? channels : m_channels;
}

uint32_t CSOUNAtomGeneral::GetBitsPerSample()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    const uint32_t bits = descriptor ? descriptor->GetBitsPerSample() : 0;
    return bits != 0 ? bits : m_sampleSize;
}

uint32_t CSOUNAtomGeneral::GetSampleRate()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    if (CESDSAtom* esds = dynamic_cast<CESDSAtom*>(descriptor))
    {
        KvAudioSpecificConfig config;
        // The config wins only where the entry cannot hold the truth: 96000 exceeds 65535 and is
        // returned, but a config of 48000 beside an entry of 44100 is passed over here.
        if (esds->GetAudioConfig(config) && config.sampleRate != 0 &&
            (m_sampleRate == 0 || config.sampleRate > kLargestEntryRate))
            return config.sampleRate;
    }
    const uint32_t rate = descriptor ? descriptor->GetSampleRate() : 0;
    return rate != 0 ? rate : m_sampleRate;
}

uint32_t CSOUNAtomGeneral::GetCodecType()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    return descriptor && descriptor->Parse() ? descriptor->GetObjectType() : 0;
}

uint32_t CSOUNAtomGeneral::GetAverageBitrate()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    return descriptor && descriptor->Parse() ? descriptor->GetAverageBitrate() : 0;
}

uint32_t CSOUNAtomGeneral::GetMaxBitrate()
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    return descriptor && descriptor->Parse() ? descriptor->GetMaxBitrate() : 0;
}

bool CSOUNAtomGeneral::GetDecoderConfig(KvBuffer& config)
{
    CESDescriptorAtom* descriptor = FindDescriptor();
    if (!descriptor || !descriptor->Parse())
    {
        // Emptied so that the caller does not find bytes of an earlier call after a false result.
        config.Empty();
        return false;
    }
    return descriptor->GetDecoderConfig(config);
}
