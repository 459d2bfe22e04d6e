// The base of the chunk-offset boxes "stco" (32-bit offsets) and "co64"
// (64-bit): each offset is tied to the media-data box whose payload holds
// its chunk, so that a rewrite can make the offsets relative to their
// payload before the file is laid out anew and absolute again afterwards.
#pragma once

#include "mp4/CFullAtom.h"

class CChunkOffsetAtomBase : public CFullAtom
{
public:
    virtual uint32_t GetCount() const = 0;
    // Offset i widened to 64 bits; all ones at or past the count.
    virtual uint64_t GetOffset(uint32_t index) const = 0;
    // Appends the offset (stco keeps its low 32 bits) with its media data.
    virtual void AddOffset(uint64_t offset, CMDATAtom* mediaData) = 0;

    // Ties offset i to the first media-data box whose payload holds it;
    // the first offset that none holds is dropped with all later ones.
    // Without a list nothing changes. Never throws.
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // Chunk-offset boxes cannot be merged: "AppendRoot not implemented".
    void AppendRoot(CAtom* other) override;

    // Offsets that did not fit the box's width: given to AddOffset, or
    // reached by the last MakeOffsetsAbsolute. A save must refuse a tree
    // with any, since their stored values have wrapped.
    uint32_t GetOverflowCount() const { return m_addOverflows + m_fixUpOverflows; }
    // The media-data box of offset i (null when not tied).
    CMDATAtom* GetMediaData(uint32_t index) const;

protected:
    CChunkOffsetAtomBase(uint32_t code, CContainerAtom* parent);
    CChunkOffsetAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // Copies the overflow counts; the assignments stay empty.
    CChunkOffsetAtomBase(const CChunkOffsetAtomBase& source, CContainerAtom* parent);

    // Cuts the offsets to the first count.
    virtual void KeepOffsets(uint32_t count) = 0;
    // Appends the media-data box of a new offset, keeping index for index.
    void AddAssignment(CMDATAtom* mediaData);
    // The label line, the full-box dump, then one line per offset.
    void PrintOffsets(const char* label, int detail, int indent, FILE* out);

    // Not owned: the file's media-data boxes.
    KvPointerArray<CMDATAtom> m_assignments;
    uint32_t m_addOverflows;
    uint32_t m_fixUpOverflows;
};

// Offsets that did not fit their box in every chunk-offset box of the tree.
uint64_t KvCountOverflowingChunkOffsets(const CAtom* root);
