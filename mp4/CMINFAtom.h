// The media-information box "minf": the media-type header, the data
// information and the sample table of a track. After VerifyChildren it
// passes the stream questions on to the sample table.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CContainerAtom.h"

class CSTBLAtom;

class CMINFAtom : public CContainerAtom
{
public:
    CMINFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box without children.
    explicit CMINFAtom(CContainerAtom* parent);

    // The copy's sample table is linked again by its track's Verify.
    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box; the children then merge one by one.
    void AppendRoot(CAtom* other) override;
    // Links the one "stbl" child, verifies it with the two values and hands
    // it back in stbl. Throws without exactly one.
    virtual void VerifyChildren(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck, CSTBLAtom*& stbl);

    // Appends the child and adds its current size to this box's.
    void AddChild(CAtom* child);

    // The sample table's answers once linked ('o', 0 before).
    char GetMediaKind() const;
    uint64_t GetMediaDuration() const;
    uint32_t GetChannels() const;
    uint32_t GetBitsPerSample() const;
    uint32_t GetSampleRate() const;
    uint32_t GetCodecType() const;

    CSTBLAtom* GetSampleTable() const { return m_stbl; }

private:
    CMINFAtom(const CMINFAtom& source, CContainerAtom* parent);

    // Not owned: a child, set by VerifyChildren.
    CSTBLAtom* m_stbl;
};
