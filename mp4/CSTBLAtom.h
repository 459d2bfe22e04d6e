// The sample table "stbl" of a track: the container of the sample
// description, the time-to-sample, sample-to-chunk, sample-size and
// chunk-offset tables (and the sync samples of video). Verify links them and
// fixes how many samples can really be found; the per-sample lookups answer
// where each sample lies, how big it is and how long it plays.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CContainerAtom.h"

class CChunkOffsetAtomBase;
class CSOUNAtom;
class CSTSCAtom;
class CSTSDAtom;
class CSTSSAtom;
class CSTSZAtom;
class CSTTSAtom;
class CVIDEAtom;

class CSTBLAtom : public CContainerAtom
{
public:
    CSTBLAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new table without children.
    explicit CSTBLAtom(CContainerAtom* parent = nullptr);

    // Copies every child and runs Verify on the copy (no media-data list).
    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    // "STBL", " duration %llu" with a linked stts, then the container dump.
    void Print(int detail, int indent, FILE* out) override;
    // Links exactly one stsd, stts, stsc, stsz and stco (or co64), ties the
    // chunk offsets to the media data of the list, fixes the usable sample
    // count and, for video, links the first stss. Throws on a missing or
    // repeated table; links set before the throw stay set.
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // Nothing of its own: the tables merge child by child.
    void AppendRoot(CAtom* other) override;

    // The samples that the tables really place in chunks with offsets.
    uint32_t GetSampleCount() const { return m_sampleCount; }
    // The file offset of sample i; all ones at or past the sample count, or
    // when its chunk's offset or a size before it in the chunk is unknown.
    // Walking the samples in order costs O(1) each.
    uint64_t GetSampleOffset(uint32_t index);
    // Offset, size and duration of sample i; gives the duration.
    uint32_t GetSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration);
    uint32_t GetChunkCount() const;
    // The stts total in media time-scale units.
    uint64_t GetMediaDuration() const;
    // 'a', 'v' or 'o' from the stsd.
    char GetMediaKind() const;

    // The stsd's answers (0, false, null without one).
    uint32_t GetChannels();
    uint32_t GetBitsPerSample();
    uint32_t GetSampleRate();
    uint32_t GetCodecType();
    uint32_t GetAverageBitrate();
    uint32_t GetMaxBitrate();
    bool GetDecoderConfig(KvBuffer& config);
    CVIDEAtom* GetVideoEntry() const;
    CSOUNAtom* GetAudioEntry() const;

    // Append the table and add its current size to this box's size.
    void AddChild(CSTSDAtom* stsd);
    void AddChild(CChunkOffsetAtomBase* offsets);
    void AddChild(CSTSZAtom* stsz);
    void AddChild(CSTSCAtom* stsc);
    void AddChild(CSTTSAtom* stts);

    CSTSDAtom* GetSTSD() const { return m_stsd; }
    CSTTSAtom* GetSTTS() const { return m_stts; }
    CSTSCAtom* GetSTSC() const { return m_stsc; }
    CSTSZAtom* GetSTSZ() const { return m_stsz; }
    CSTSSAtom* GetSTSS() const { return m_stss; }
    CChunkOffsetAtomBase* GetChunkOffsets() const { return m_chunkOffsets; }

private:
    CSTBLAtom(const CSTBLAtom& source, CContainerAtom* parent);
    // Forgets every link and the previous lookup.
    void Unlink();

    // Not owned: children of this box, set by Verify.
    CChunkOffsetAtomBase* m_chunkOffsets;
    CSTSCAtom* m_stsc;
    CSTSDAtom* m_stsd;
    CSTSZAtom* m_stsz;
    CSTTSAtom* m_stts;
    CSTSSAtom* m_stss;
    uint32_t m_sampleCount;

    // The previous GetSampleOffset, so that the next sample of the same
    // chunk adds one size to it.
    bool m_lastValid;
    uint32_t m_lastIndex;
    uint32_t m_lastChunk;
    uint32_t m_lastPosition;
    uint64_t m_lastOffset;
};
