// The sync-sample box "stss": the numbers of the key frames of a video track.
#pragma once

#include "mp4/CFullAtom.h"

class CSTBLAtom;

class CSTSSAtom : public CFullAtom
{
public:
    CSTSSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STSS (%lu samples)", the full-box dump, then one line per number.
    void Print(int detail, int indent, FILE* out) override;
    // Links the box to its parent, which must be an "stbl".
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // The other table's numbers follow, moved past this table's samples.
    void AppendRoot(CAtom* other) override;

    int GetEntryCount() const { return m_numbers.GetCount(); }
    uint32_t GetSyncSample(int entry) const { return m_numbers[entry]; }

private:
    CSTSSAtom(const CSTSSAtom& source, CContainerAtom* parent);

    KvNumberArray<uint32_t> m_numbers;
    // Not owned: the parent, linked by Verify.
    CSTBLAtom* m_stbl;
};
