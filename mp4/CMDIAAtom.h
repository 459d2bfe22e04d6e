// The media box "mdia": the media header, the handler and the media
// information of a track. After VerifyChildren it answers the track's time
// scale and duration and passes the stream questions on to the media
// information.
#pragma once

#include "mp4/CContainerAtom.h"

class CMDHDAtom;
class CMINFAtom;
class CSTBLAtom;

class CMDIAAtom : public CContainerAtom
{
public:
    CMDIAAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box without children.
    explicit CMDIAAtom(CContainerAtom* parent);

    // The copy's links are set again by its track's Verify.
    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    // "MDIA", with the duration, time scale and seconds once linked.
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box; the children then merge one by one.
    void AppendRoot(CAtom* other) override;
    // Links the one "mdhd" and the one "minf" child, then verifies the
    // media information (CMINFAtom::VerifyChildren), which hands the sample
    // table back in stbl. Throws without exactly one of each.
    virtual void VerifyChildren(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck, CSTBLAtom*& stbl);

    // Appends the child and adds its current size to this box's.
    void AddChild(CAtom* child);

    // Answers once linked ('o' or 0 before).
    char GetMediaKind() const;
    // The time-to-sample total, in media time-scale units.
    uint64_t GetMediaDuration() const;
    uint32_t GetTimeScale() const;
    // The media duration over the time scale; 0 for a time scale of 0.
    double GetDurationSeconds() const;
    uint32_t GetChannels() const;
    uint32_t GetBitsPerSample() const;
    uint32_t GetSampleRate() const;
    uint32_t GetCodecType() const;

    CMDHDAtom* GetMediaHeader() const { return m_mdhd; }
    CMINFAtom* GetMediaInformation() const { return m_minf; }

private:
    CMDIAAtom(const CMDIAAtom& source, CContainerAtom* parent);

    // Not owned: children, set by VerifyChildren.
    CMINFAtom* m_minf;
    CMDHDAtom* m_mdhd;
};
