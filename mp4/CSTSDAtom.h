// The sample-description box "stsd": the track's sample entries. It decides
// the track's media kind ('a' audio, 'v' video, 'o' other), picks the entry
// that describes the content and answers the stream questions through it.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

struct CALACCookie;
class CSampleEntryAtom;
class CSOUNAtom;
class CVIDEAtom;

class CSTSDAtom : public CFullAtom
{
public:
    CSTSDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: the version given, flags 0, no entries, kind 'o'.
    CSTSDAtom(CContainerAtom* parent, uint8_t version);

    // The copy keeps the media kind; its content entry waits for Verify.
    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STSD Type %c, # Children: %u", then the full-box dump.
    void Print(int detail, int indent, FILE* out) override;
    // Classifies the entries; audio and video entries together throw.
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // The entry counts must be equal.
    void AppendRoot(CAtom* other) override;

    // Appends an entry, counts it and adds its current size to this box's.
    void AddEntry(CSampleEntryAtom* entry);

    // The content entry's answers while the kind is 'a'; else 0 (false).
    uint32_t GetChannels();
    uint32_t GetBitsPerSample();
    uint32_t GetSampleRate();
    uint32_t GetCodecType();
    uint32_t GetAverageBitrate();
    uint32_t GetMaxBitrate();
    bool GetDecoderConfig(KvBuffer& config);
    // The content entry's codec type for kind 'a' or 'v', else 0.
    uint32_t GetEntryCodecType();
    // The video entry's picture size for kind 'v', else 0.
    uint32_t GetVideoWidth();
    uint32_t GetVideoHeight();
    // The content entry when it is of that kind, else null.
    CVIDEAtom* GetVideoEntry() const;
    CSOUNAtom* GetAudioEntry() const;

    // Hands the cookie to the "alac" box inside the first "alac" entry;
    // nothing when either is missing.
    void SetALACCookie(const CALACCookie& cookie);

    char GetMediaKind() const { return m_mediaKind; }
    uint32_t GetEntryCount() const { return m_entryCount; }

private:
    CSTSDAtom(const CSTSDAtom& source, CContainerAtom* parent);
    // The sound entry's answer while the kind is 'a', else 0.
    uint32_t AskSound(uint32_t (CSOUNAtom::*question)());

    uint32_t m_entryCount;
    char m_mediaKind;
    // Not owned: one of the children.
    CSampleEntryAtom* m_content;
};
